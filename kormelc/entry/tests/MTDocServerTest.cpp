// The user's settings document read from the real application server through the root data
// module's in-process connection: stored per company, user and program, in UTF-8, answered in
// code page 936 and loaded as the form's document.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../../runtime/core/tests/support/TestSupport.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "entry/MT_DocSource.h"
#include "kormel/app/Session.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/store/Database.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/SocketConnection.h"

namespace kc::testing {
namespace {

namespace fs = std::filesystem;

class MTDocServerTest : public ::testing::Test {
protected:
    // The initializers read dir.path(), so dir must stay declared before registry and acp.
    // KORMEL_REGISTRY names the registry.ini that SetUp writes, and KORMEL_ACP fixes code page 936
    // for the whole test.
    MTDocServerTest()
        : dir("kc-mtdoc"), registry("KORMEL_REGISTRY", (dir.path() + "/registry.ini").c_str()),
          acp("KORMEL_ACP", "936") {}

    void SetUp() override {
        // Each test works on its own copy of the demo store inside the temporary directory, so the
        // rows Store inserts never reach the template.
        store = kormel::schema::testing::copyDemoStore(kormel::schema::testing::demoTemplate(),
                                                       fs::path(dir.path()) / "store");
        kormel::app::registerInProcessServer(store);
        // The launcher names the in-process address, so no socket is opened.
        const fs::path client = fs::path(dir.path()) / "client";
        fs::create_directories(client);
        // The registry file points at the client directory, and that directory's ini gives the
        // server address that the connection reads.
        std::ofstream(fs::path(dir.path()) / "registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << client.string()
            << "\n";
        std::ofstream(client / "VantorC.ini")
            << "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n";
        // These identify the caller. Store rows only match when their user, program and company
        // equal these values.
        broker.ProgID = "AJSI05";
        broker.UserID = "DS";
        broker.CompanyID = "DEMO";
        broker.CompanyDB = "DEMO";
        // The module holds a raw pointer to broker. Broker is declared before module, so it is
        // destroyed after it, and TearDown also resets the module first.
        module = std::make_unique<TdmRadical>();
        module->Brokers = &broker;
        module->MIDAS->SetServerName("DedAD01O.Class1");
    }

    void TearDown() override {
        // The connection is released while the server's ProgIDs are still registered, and only
        // then are both names unregistered.
        module.reset();
        rt::UnregisterProgID(AppServerProgID);
        rt::UnregisterProgID(LookupServerProgID);
    }

    // Stores a document (UTF-8, as the server keeps it) for user and program of DEMO.
    void Store(const char* user, const char* program, const std::string& document) {
        // Each call opens its own handle on the copied store. The three placeholders are bound in
        // order: user, program, document.
        auto db = kormel::store::Database::open(store);
        db->execute(R"(INSERT INTO sys."USER_FORMATS" ("COMPANY_ID","USER_ID","PROGRAM_ID",)"
                    R"("DOCUMENT") VALUES ('DEMO',?,?,?))",
                    {kormel::store::Value(std::string(user)),
                     kormel::store::Value(std::string(program)), kormel::store::Value(document)});
    }

    rt::test::TempDir dir;
    rt::test::ScopedEnv registry;
    rt::test::ScopedEnv acp;
    kormel::store::StoreConfig store;
    TBrokers broker;
    std::unique_ptr<TdmRadical> module;
};

TEST_F(MTDocServerTest, StoredDocumentOfTheUserAndProgramReachesTheForm) {
    // The declared encoding attribute differs from how the text is stored, so the test shows the
    // stored UTF-8 is converted whatever the header says.
    Store("DS", "AJSI05",
          "<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" "
          "ProgID=\"AJSI05\"><Components><Component ID=\"edName\"><Parent>单头</Parent>"
          "<DisplayLabel>名称</DisplayLabel></Component></Components></MT_User>");
    Store("ADMIN", "AJSI05",
          "<MT_User><Components><Component ID=\"edName\"><Width>1</Width></Component>"
          "</Components></MT_User>");
    ASSERT_TRUE(module->ConnectServer());

    // No user is passed here. The row chosen is DS's rather than ADMIN's, which shows the user
    // comes from the connection's broker.
    const TMTDocLoad load = LoadUserSettingsDoc(module->AppServer, "DEMO", "AJSI05");
    EXPECT_EQ(load.Failure, "");
    EXPECT_EQ(load.Doc->ProgID(), "AJSI05");
    // The expected values are raw bytes because the answer arrives in code page 936, not in the
    // UTF-8 that was stored.
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "Parent"), "\xB5\xA5\xCD\xB7");
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "DisplayLabel"), "\xC3\xFB\xB3\xC6");
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "Width"), "") << "another user's settings";
}

TEST_F(MTDocServerTest, OtherProgramsAndCompaniesGiveTheEmptyDocument) {
    Store("DS", "AJSI05", "<MT_User><Components><Component ID=\"a\"/></Components></MT_User>");
    ASSERT_TRUE(module->ConnectServer());
    // DEMO is paired with an unstored program and OTHER with the stored program. Neither matches a
    // row, and both must give an empty document with no failure.
    for (const char* company : {"DEMO", "OTHER"}) {
        const char* program = std::string_view(company) == "DEMO" ? "AJSI06" : "AJSI05";
        const TMTDocLoad load = LoadUserSettingsDoc(module->AppServer, company, program);
        EXPECT_EQ(load.Failure, "") << company;
        EXPECT_TRUE(load.Doc->Components().empty()) << company;
    }
}

TEST_F(MTDocServerTest, AnUnreadableStoredDocumentFallsBackToTheEmptyOne) {
    // A truncated document. The load reports a failure text yet still hands back a non-null, empty
    // document.
    Store("DS", "AJSI05", "<MT_User><Components>");
    ASSERT_TRUE(module->ConnectServer());
    const TMTDocLoad load = LoadUserSettingsDoc(module->AppServer, "DEMO", "AJSI05");
    EXPECT_NE(load.Failure, "");
    ASSERT_NE(load.Doc, nullptr);
    EXPECT_TRUE(load.Doc->Components().empty());
}

} // namespace
} // namespace kc::testing
