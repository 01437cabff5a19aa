#pragma once
// A shown form with a data-aware grid of type Grid over a four-record client dataset (ID 1..4,
// NAME n1..n4), and the grid's Qt view and model.

#include <QAbstractItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <string>

#include "rt/data/ClientDataSet.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"

namespace rt {

template <class Grid, int GridHeight = 200> class DBGridQtFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 400, 300);
        cds = new TClientDataSet(form);
        cds->FieldDefs()->Add("ID", ftInteger);
        cds->FieldDefs()->Add("NAME", ftString, 10);
        cds->CreateDataSet();
        for (int i = 1; i <= 4; ++i)
            cds->AppendRecord({i, "n" + std::to_string(i)});
        cds->First();
        source = new TDataSource(form);
        source->SetDataSet(cds);
        grid = new Grid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 380, GridHeight);
        grid->SetDataSource(source);
        form->Show();
        testdriver::ProcessMessages();
        view = qobject_cast<QTableView*>(static_cast<QWidget*>(grid->Peer()->NativeWidget()));
        ASSERT_NE(view, nullptr);
        model = view->model();
    }
    void TearDown() override { delete form; }

    TForm* form = nullptr;
    TClientDataSet* cds = nullptr;
    TDataSource* source = nullptr;
    Grid* grid = nullptr;
    QTableView* view = nullptr;
    QAbstractItemModel* model = nullptr;
};

} // namespace rt
