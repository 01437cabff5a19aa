// The single-table data module against the real application server in this process, on a
// scratch copy of the demo company: a change the server refuses is shown once and logged, the
// send answers false and the record keeps its values; a saved new record's values are carried
// into the next one.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "kc/testing/ServerScratch.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

class SingleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        broker.UserGroup = "ADMIN";
        module = MakeServerModule<TdmSingle>(broker);
        module->cdsMain->SetProviderName("pvdMain");
        module->FormHooks.Mode = [this] { return mode; };
        module->SingleHooks.ShowError = [this](std::string_view message) {
            shown.emplace_back(message);
        };
        ASSERT_TRUE(module->ConnectServer());
        module->RefreshServerDate();
    }

    void TearDown() override { module.reset(); }

    rt::TField* Field(std::string_view name) { return module->cdsMain->FieldByName(name); }

    // Today's alert log of the program.
    std::string Log() const {
        std::ostringstream text;
        text << std::ifstream(scratch.AlertLogPath("AJSI05")).rdbuf();
        return text.str();
    }

    ServerScratch scratch{"kc-single"};
    TBrokers broker;
    std::unique_ptr<TdmSingle> module;
    TFormMode mode = TFormMode::Browse;
    std::vector<AnsiString> shown;
};

TEST_F(SingleServerTest, ARefusedInsertIsShownOnceLoggedTwiceAndNotReportedAsSaved) {
    rt::TClientDataSet* main = module->cdsMain;
    ASSERT_GT(main->RecordCount(), 0);
    main->First();
    const AnsiString nature = Field("MB001")->AsString();
    const AnsiString type = Field("MB002")->AsString();
    module->CarryOver()->Add("MB019");

    // The same key again: the server refuses the change set.
    mode = TFormMode::Add;
    main->Append();
    Field("MB001")->SetAsString(nature);
    Field("MB002")->SetAsString(type);
    Field("MB019")->SetAsString("twice");
    main->Post();
    EXPECT_FALSE(module->ApplyDataSet(main));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].empty());
    EXPECT_GT(main->ChangeCount(), 0) << "the refused record keeps its change";
    EXPECT_EQ(Field("MB019")->AsString(), "twice");
    EXPECT_EQ(module->CarryOver()->Values("MB019"), "") << "nothing carried from a failed save";

    const std::string log = Log();
    std::istringstream lines(log);
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);)
        entries.push_back(line);
    ASSERT_EQ(entries.size(), 2u) << log;
    // Design text of the program's code page: "保存失败" in code page 936.
    const std::string failed = "\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC";
    EXPECT_NE(entries[0].find("Single" + failed + "Context :"), std::string::npos) << log;
    EXPECT_NE(entries[1].find("Single" + failed + "PreviousError :"), std::string::npos) << log;
}

TEST_F(SingleServerTest, ASavedNewRecordsValuesStartTheNextOne) {
    rt::TClientDataSet* main = module->cdsMain;
    module->CarryOver()->Add("MB001");
    module->CarryOver()->Add("MB019");
    mode = TFormMode::Add;
    main->Append();
    Field("MB001")->SetAsString("C0");
    Field("MB002")->SetAsString("ZS1");
    Field("MB019")->SetAsString("carried remark");
    main->Post();
    ASSERT_TRUE(module->ApplyDataSet(main));
    EXPECT_TRUE(shown.empty());

    main->Append();
    EXPECT_EQ(Field("MB001")->AsString(), "C0");
    EXPECT_EQ(Field("MB019")->AsString(), "carried remark");
    EXPECT_EQ(Field("MB002")->AsString(), "");
    main->Cancel();

    // An edited record saved in edit mode carries nothing.
    ReQuery(main, "AJSMB.MB002 = 'ZS1'", "");
    ASSERT_EQ(main->RecordCount(), 1);
    mode = TFormMode::Edit;
    main->Edit();
    Field("MB019")->SetAsString("edited");
    ASSERT_TRUE(module->ApplyDataSet(main));
    EXPECT_EQ(module->CarryOver()->Values("MB019"), "carried remark ");
}

TEST_F(SingleServerTest, FetchAllBringsEveryRowOfTheQuery) {
    rt::TClientDataSet* main = module->cdsMain;
    main->SetPacketRecords(4);
    ReQuery(main, "", "");
    ASSERT_GT(module->ServerRecordCount, 8);
    ASSERT_EQ(main->RecordCount(), 4);
    main->Last();
    module->FetchAll(main);
    EXPECT_EQ(main->RecordCount(), module->ServerRecordCount);
    EXPECT_EQ(main->RecNo(), 1);
}

} // namespace
} // namespace kc::testing
