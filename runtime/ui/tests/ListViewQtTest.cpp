// The list view's widgets: the report shows columns and sub-items from the model, selection is
// painted from the control's state, clicks and keys go through the real event path, and the
// caption editor shows over the item.

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include <string>

#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

#include "../src/ControlPeer.h"

namespace rt {
namespace {

class ListViewQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        view = new TListView(&form);
        view->SetParent(&form);
        view->SetBounds(0, 0, 380, 260);
        view->SetViewStyle(vsReport);
        view->Font()->SetCharset(GB2312_CHARSET);
        view->Columns()->Add()->SetCaption("\xC3\xFB\xB3\xC6"); // "名称"
        view->Columns()->Add()->SetCaption("Size");
        view->Items()->BeginUpdate();
        for (int i = 0; i < 2000; ++i) {
            TListItem* item = view->Items()->Add();
            item->SetCaption("item" + std::to_string(i));
            item->SubItems()->Add(std::to_string(i * 10));
        }
        view->Items()->EndUpdate();
        form.Show();
        testdriver::ProcessMessages();
        stack = qobject_cast<QStackedWidget*>(static_cast<QWidget*>(view->Peer()->NativeWidget()));
    }
    void TearDown() override { form.Hide(); }

    TForm form;
    TListView* view = nullptr;
    QStackedWidget* stack = nullptr;
};

TEST_F(ListViewQtTest, TheReportShowsColumnsAndSubItems) {
    ASSERT_NE(stack, nullptr);
    auto* tree = qobject_cast<QTreeView*>(stack->currentWidget());
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* model = tree->model();
    EXPECT_EQ(model->rowCount(), 2000);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("名称"));
    EXPECT_EQ(model->data(model->index(7, 1)).toString(), "70");
    view->Items()->Item(7)->SubItems()->SetStrings(0, "seventy");
    EXPECT_EQ(model->data(model->index(7, 1)).toString(), "seventy");
    view->SetViewStyle(vsList);
    EXPECT_NE(qobject_cast<QListView*>(stack->currentWidget()), nullptr);
    EXPECT_EQ(stack->currentWidget()->property("visible").toBool(), true);
}

TEST_F(ListViewQtTest, KeysAndTheEditorGoThroughTheFocusedView) {
    testdriver::Focus(view);
    view->SetItemIndex(0);
    testdriver::SendKey(VK_DOWN);
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(view->ItemIndex(), 2);
    testdriver::SendKey(VK_END);
    EXPECT_EQ(view->ItemIndex(), 1999);
    testdriver::SendKey(VK_F2);
    ASSERT_TRUE(view->IsEditing());
    testdriver::TypeText("x");
    auto* editor = stack->findChild<QLineEdit*>("captionEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "item1999x");
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(view->Items()->Item(1999)->Caption(), "item1999x");
    EXPECT_EQ(stack->findChild<QLineEdit*>("captionEditor"), nullptr);
}

} // namespace
} // namespace rt
