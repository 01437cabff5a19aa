// The maintenance data module against the real application server in this process, on a
// scratch copy of the demo company: the login opens cdsMain on pvdMain in packets of the
// server's row limit, new and edited records reach the server with their revision counter,
// scrolling past the fetched rows fetches on, and the permission check asks the server.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "kc/testing/ServerScratch.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

class BaseServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        broker.UserGroup = "ADMIN";
        // The module's own data module names the server and the provider (as KormelCD does).
        module = MakeServerModule<TdmBase>(broker);
        module->cdsMain->SetProviderName("pvdMain");
        ASSERT_TRUE(module->ConnectServer());
        module->RefreshServerDate();
    }

    void TearDown() override { module.reset(); }

    rt::TField* Field(std::string_view name) { return module->cdsMain->FieldByName(name); }

    // cdsMain again with only the document type typed, from the server.
    void ShowType(std::string_view type) {
        ReQuery(module->cdsMain, "AJSMB.MB002 = '" + AnsiString(type) + "'", "");
        ASSERT_EQ(module->cdsMain->RecordCount(), 1) << type;
    }

    // Edits the current record as the window in edit mode does, and posts it.
    void EditAndPost(std::string_view text) {
        module->cdsMain->Edit();
        Field("MB019")->SetAsString(text);
        module->cdsMain->Post();
    }

    ServerScratch scratch{"kc-base"};
    TBrokers broker;
    std::unique_ptr<TdmBase> module;
};

TEST_F(BaseServerTest, TheLoginOpensTheMainRowsInPacketsOfTheCappedRowLimit) {
    rt::TClientDataSet* main = module->cdsMain;
    ASSERT_TRUE(main->Active());
    EXPECT_EQ(main->PacketRecords(), 40) << "MAX_RECORD is capped at 40";
    EXPECT_EQ(module->MainTable, "AJSMB");
    EXPECT_EQ(module->KeyFields, broker.ServerSettings()->Values("M11_KEY"));
    EXPECT_FALSE(module->KeyFields.empty());
    EXPECT_GT(module->ServerRecordCount, 0);
    EXPECT_EQ(module->ServerRecordCount, main->RecordCount());
    EXPECT_NE(Field("CREATOR")->DisplayLabel(), "CREATOR") << "the audit labels are set";
    EXPECT_EQ(module->cdsMainColor->ProviderName(), "pvdColor");
    EXPECT_EQ(module->cdsMainColor->PacketRecords(), 40);
    EXPECT_TRUE(module->IsLocalServer());

    ReQuery(main, "AJSMB.MB001 = 'NO'", "");
    EXPECT_EQ(module->ServerRecordCount, 0) << "read again at every open";
}

TEST_F(BaseServerTest, ThePacketSizeIsTheRowLimitAtMost40AndNeverZero) {
    struct Case {
        const char* maxRecord;
        int packet;
    };
    for (const Case c : {Case{"100", 40}, Case{"5", 5}, Case{"", 5}, Case{"abc", 5}, Case{"-3", 5},
                         Case{"40", 40}}) {
        module->cdsMain->Close();
        module->cdsMainColor->Close();
        broker.ServerSettings()->SetValues("MAX_RECORD", c.maxRecord);
        ASSERT_TRUE(module->AfterConnect()) << c.maxRecord;
        EXPECT_EQ(module->cdsMain->PacketRecords(), c.packet) << c.maxRecord;
        EXPECT_EQ(module->cdsMainColor->PacketRecords(), c.packet) << c.maxRecord;
        EXPECT_EQ(module->cdsMain->RecordCount(), std::min(c.packet, module->ServerRecordCount))
            << "rows, not only field definitions: " << c.maxRecord;
    }
}

TEST_F(BaseServerTest, NewAndEditedRecordsReachTheServerWithTheirRevision) {
    ASSERT_EQ(module->ServerDate.size(), 8u);
    module->FormHooks.Mode = [] { return TFormMode::Add; };
    rt::TClientDataSet* main = module->cdsMain;
    main->Append();
    Field("MB001")->SetAsString("C0");
    Field("MB002")->SetAsString("ZT1");
    EXPECT_EQ(Field("FLAG")->AsInteger(), -1);
    main->Post();
    ASSERT_TRUE(module->ApplyDataSet(main));
    ShowType("ZT1");
    EXPECT_EQ(Field("FLAG")->AsInteger(), 1);
    EXPECT_EQ(Field("CREATOR")->AsString(), "DS");
    EXPECT_EQ(Field("COMPANY")->AsString(), "DEMO");
    EXPECT_EQ(Field("USR_GROUP")->AsString(), "ADMIN");
    EXPECT_EQ(Field("CREATE_DATE")->AsString(), module->ServerDate);

    // A stored revision of 998, edited twice before sending, is counted once.
    module->FormHooks.Mode = [] { return TFormMode::Edit; };
    const auto stamp = main->AfterEdit;
    main->AfterEdit.Clear();
    main->Edit();
    Field("FLAG")->SetAsFloat(998);
    main->Post();
    ASSERT_TRUE(module->ApplyDataSet(main));
    main->AfterEdit = stamp;
    struct Step {
        int pending;
        int sent;
    };
    for (const Step step : {Step{-999, 999}, Step{-1000, 0}, Step{-1, 1}}) {
        ShowType("ZT1");
        EditAndPost("first");
        EXPECT_EQ(Field("FLAG")->AsInteger(), step.pending);
        EditAndPost("second");
        EXPECT_EQ(Field("FLAG")->AsInteger(), step.pending);
        EXPECT_EQ(Field("MODIFIER")->AsString(), "DS");
        ASSERT_TRUE(module->ApplyDataSet(main));
        ShowType("ZT1");
        EXPECT_EQ(Field("FLAG")->AsInteger(), step.sent);
        EXPECT_EQ(Field("MODI_DATE")->AsString(), module->ServerDate);
    }
}

TEST_F(BaseServerTest, ScrollingPastTheFetchedRowsFetchesTheNextPacket) {
    rt::TClientDataSet* main = module->cdsMain;
    const int total = module->ServerRecordCount;
    ASSERT_GT(total, 6) << "the demo company has enough rows for two packets";
    main->SetPacketRecords(3);
    ReQuery(main, "", "");
    ASSERT_EQ(main->RecordCount(), 3);
    main->Next();
    EXPECT_EQ(main->RecordCount(), 3) << "a step inside the fetched rows fetches nothing";
    // Last leaves the dataset at its end: the next step fetches on.
    main->Last();
    main->Next();
    EXPECT_EQ(main->RecordCount(), 6);
    EXPECT_EQ(main->RecNo(), 4);
    EXPECT_FALSE(main->ControlsDisabled());

    module->FetchOnScroll = false;
    main->Last();
    main->Next();
    EXPECT_EQ(main->RecordCount(), 6);
}

TEST_F(BaseServerTest, ThePermissionCheckAsksTheServerAndPasses) {
    AnsiString denied;
    EXPECT_TRUE(module->CheckBaseLimited(module->cdsMain, "M11", denied));
    EXPECT_EQ(denied, "");
}

} // namespace
} // namespace kc::testing
