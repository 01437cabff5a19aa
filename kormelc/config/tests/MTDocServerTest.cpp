// The user's settings document read from the real application server through the root data
// module's in-process connection: stored per company, user and program, in UTF-8, answered in
// code page 936 and loaded as the form's document.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/MT_DocSource.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "kc/testing/ServerScratch.h"
#include "kormel/store/Database.h"
#include "rt/automation/SocketConnection.h"

namespace kc::testing {
namespace {

class MTDocServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The launcher names the in-process address, so no socket is opened.
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        module = MakeServerModule<TdmRadical>(broker);
    }

    void TearDown() override { module.reset(); }

    // Stores a document (UTF-8, as the server keeps it) for user and program of DEMO.
    void Store(const char* user, const char* program, const std::string& document) {
        auto db = kormel::store::Database::open(scratch.Store());
        db->execute(R"(INSERT INTO sys."USER_FORMATS" ("COMPANY_ID","USER_ID","PROGRAM_ID",)"
                    R"("DOCUMENT") VALUES ('DEMO',?,?,?))",
                    {kormel::store::Value(std::string(user)),
                     kormel::store::Value(std::string(program)), kormel::store::Value(document)});
    }

    ServerScratch scratch{"kc-mtdoc"};
    TBrokers broker;
    std::unique_ptr<TdmRadical> module;
};

TEST_F(MTDocServerTest, StoredDocumentOfTheUserAndProgramReachesTheForm) {
    Store("DS", "AJSI05",
          "<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" "
          "ProgID=\"AJSI05\"><Components><Component ID=\"edName\"><Parent>单头</Parent>"
          "<DisplayLabel>名称</DisplayLabel></Component></Components></MT_User>");
    Store("ADMIN", "AJSI05",
          "<MT_User><Components><Component ID=\"edName\"><Width>1</Width></Component>"
          "</Components></MT_User>");
    ASSERT_TRUE(module->ConnectServer());

    const TMTDocLoad load = LoadUserSettingsDoc(module->AppServer, "DEMO", "AJSI05");
    EXPECT_EQ(load.Failure, "");
    EXPECT_EQ(load.Doc->ProgID(), "AJSI05");
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "Parent"), "\xB5\xA5\xCD\xB7");
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "DisplayLabel"), "\xC3\xFB\xB3\xC6");
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "Width"), "") << "another user's settings";
}

TEST_F(MTDocServerTest, OtherProgramsAndCompaniesGiveTheEmptyDocument) {
    Store("DS", "AJSI05", "<MT_User><Components><Component ID=\"a\"/></Components></MT_User>");
    ASSERT_TRUE(module->ConnectServer());
    for (const char* company : {"DEMO", "OTHER"}) {
        const char* program = std::string_view(company) == "DEMO" ? "AJSI06" : "AJSI05";
        const TMTDocLoad load = LoadUserSettingsDoc(module->AppServer, company, program);
        EXPECT_EQ(load.Failure, "") << company;
        EXPECT_TRUE(load.Doc->Components().empty()) << company;
    }
}

TEST_F(MTDocServerTest, AnUnreadableStoredDocumentFallsBackToTheEmptyOne) {
    Store("DS", "AJSI05", "<MT_User><Components>");
    ASSERT_TRUE(module->ConnectServer());
    const TMTDocLoad load = LoadUserSettingsDoc(module->AppServer, "DEMO", "AJSI05");
    EXPECT_NE(load.Failure, "");
    ASSERT_NE(load.Doc, nullptr);
    EXPECT_TRUE(load.Doc->Components().empty());
}

} // namespace
} // namespace kc::testing
