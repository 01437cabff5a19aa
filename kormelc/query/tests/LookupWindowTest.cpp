// The lookup window's layout streams whole: each grid on its own dataset, each dataset on its
// own connection and broker to the lookup server, the detail grid's look and the grid menu.

#include <gtest/gtest.h>

#include <memory>

#include "controls/FDBGrid.h"
#include "query/SearchCF.h"
#include "rt/Cp936Literal.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Menus.h"

namespace kc::testing {
namespace {

// The window's two grids, main and detail, are checked side by side. Each forms a chain of grid,
// data source, client dataset, socket connection and object broker. Both sides share the same
// provider, a packet size of 20, the same server name and one popup menu.
TEST(LookupWindowTest, EachGridHasItsOwnDatasetConnectionAndBroker) {
    auto window = std::make_unique<TfrmSearch>();
    EXPECT_EQ(window->Caption(), "查询窗口"_cp936);
    struct Side {
        TFDBGrid* grid;
        rt::TDataSource* source;
        rt::TClientDataSet* data;
        rt::TSocketConnection* connection;
        rt::TSimpleObjectBroker* broker;
    };
    for (const Side& side :
         {Side{window->gdMain, window->dsMain, window->cdsMain, window->scMain, window->sobMain},
          Side{window->gdbody, window->dsbody, window->cdsbody, window->scbody, window->sobbody}}) {
        // Naming the grid in the trace shows which side a failed expectation belongs to.
        SCOPED_TRACE(side.grid->Name());
        EXPECT_EQ(side.grid->DataSource(), side.source);
        EXPECT_EQ(side.source->DataSet(), side.data);
        EXPECT_EQ(side.data->ProviderName(), "pvdF2Win");
        EXPECT_EQ(side.data->PacketRecords(), 20);
        EXPECT_EQ(side.data->RemoteServer(), side.connection);
        EXPECT_EQ(side.connection->ServerName(), "F2WindowS.Class1");
        EXPECT_EQ(side.connection->ObjectBroker(), side.broker);
        EXPECT_EQ(side.grid->PopupMenu(), window->pmGrid);
    }
    // Only the detail grid is coloured and selects whole rows. In the grid menu, the save and load
    // items show while the delete item is hidden.
    EXPECT_EQ(window->gdbody->Color(), rt::TColor(0x00ECFFFB));
    EXPECT_TRUE(window->gdbody->Options().Contains(rt::dgRowSelect));
    EXPECT_FALSE(window->gdMain->Options().Contains(rt::dgRowSelect));
    EXPECT_EQ(window->btnExit->Caption(), "退出"_cp936);
    EXPECT_TRUE(window->miSaveView->Visible());
    EXPECT_TRUE(window->miLoadView->Visible());
    EXPECT_FALSE(window->miDeleteView->Visible());
    EXPECT_EQ(window->miDeleteView->Caption(), "删除检视格式(&D)"_cp936);
}

} // namespace
} // namespace kc::testing
