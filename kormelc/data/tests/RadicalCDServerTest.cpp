// The root data module's connection against the real application server on a scratch copy of
// the demo company: in this process for 127.0.0.1, over loopback TCP for any other address.
// The sockets are served by the runtime's socket server with the server's sessions, so each
// test sees whether (and how often) a connection reached it.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "FakeHost.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "data/tests/ServerScratch.h"
#include "kormel/app/Session.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"

namespace kc::testing {
namespace {

// Each test writes the launcher it needs, or none at all.
class RadicalConnectTest : public ::testing::Test {
protected:
    // Each test writes the launcher files it needs.
    void SetUp() override {
        GiveDemoIdentity(broker);
        // The module's own data module names the application server (as KormelCD does).
        module = MakeServerModule<TdmRadical>(broker);
    }

    // The module is destroyed before the socket servers stop, so its connections close while the
    // servers still run.
    void TearDown() override {
        module.reset();
        for (auto& server : servers)
            server->Stop();
    }

    // A socket server on address serving the server's sessions on the store; it counts the
    // sessions it opened for each server class.
    rt::TSocketServer& Listen(const char* address, int port = 0) {
        // Port 0 lets the system choose a free port, which the tests read back with Port().
        auto server = std::make_unique<rt::TSocketServer>(
            address, port, [this](const rt::HandshakeInfo& info) -> rt::DispatchRef {
                // Sessions for the lookup ProgID count as lookup and every other server name as
                // app. Either way the session is served from the scratch store.
                ++(info.ServerName == LookupServerProgID ? lookupSessions : appSessions);
                return ServeDemoSession(scratch, info);
            });
        // The server is started before returning, so the caller can write its port into the
        // launcher.
        server->Start();
        servers.push_back(std::move(server));
        return *servers.back();
    }

    ServerScratch scratch{"kc-radical"};
    TBrokers broker;
    std::unique_ptr<TdmRadical> module;
    std::vector<std::unique_ptr<rt::TSocketServer>> servers;
    // Atomic because the handshake callback increments them while the test reads them after
    // connecting.
    std::atomic<int> appSessions{0};
    std::atomic<int> lookupSessions{0};
};

// These settings exist before any connection: callbacks are off on both connections, and the
// lookup connection has a fixed server name, GUID and address. cdsSaveCondition is wired to MIDAS
// with one stored index over three fields. ConnectFlag starts true and AfterConnect false.
TEST_F(RadicalConnectTest, LayoutGivesTheConnectionsAndTheSavedConditions) {
    EXPECT_NE(module->SOB, nullptr);
    EXPECT_FALSE(module->MIDAS->SupportCallbacks());
    EXPECT_FALSE(module->scLookUpData->SupportCallbacks());
    EXPECT_EQ(module->scLookUpData->ServerName(), "F2WindowS.Class1");
    EXPECT_EQ(module->scLookUpData->ServerGUID(), "{BB19C8CE-93C6-11D2-B924-0080C8938389}");
    EXPECT_EQ(module->scLookUpData->Address(), "127.0.0.1");
    EXPECT_EQ(module->cdsSaveCondition->ProviderName(), "pvdConSave");
    EXPECT_EQ(module->cdsSaveCondition->RemoteServer(), module->MIDAS);
    EXPECT_TRUE(module->cdsSaveCondition->StoreDefs());
    EXPECT_EQ(module->cdsSaveCondition->IndexName(), "Index1");
    ASSERT_EQ(module->cdsSaveCondition->IndexDefs()->Count(), 1);
    EXPECT_EQ(module->cdsSaveCondition->IndexDefs()->Items(0)->Fields(),
              "NCONDITION;CREATOR;PROGRAMME");
    EXPECT_TRUE(module->ConnectFlag);
    EXPECT_FALSE(module->AfterConnect());
}

TEST_F(RadicalConnectTest, InProcessAddressLogsInWithoutOpeningASocket) {
    rt::TSocketServer& listening = Listen("127.0.0.1");
    scratch.WriteLauncher("127.0.0.1", listening.Port());
    ASSERT_TRUE(module->ConnectServer());
    EXPECT_EQ(appSessions.load() + lookupSessions.load(), 0);
    EXPECT_EQ(listening.ConnectionCount(), 0);
    EXPECT_TRUE(IsAutomationObject(module->AppServer));
    EXPECT_EQ(module->MIDAS->Address(), "127.0.0.1");
    EXPECT_EQ(module->MIDAS->Port(), listening.Port());
    EXPECT_EQ(module->scLookUpData->Port(), listening.Port());
    EXPECT_TRUE(module->scLookUpData->Connected());
    EXPECT_EQ(module->MIDAS->SessionInfo(), "") << "no socket behind the connection";
    // The settings of the login are the broker's now.
    EXPECT_EQ(broker.ServerSettings()->Values("USER_GROUP"), "ADMIN");
    EXPECT_EQ(broker.ServerSettings()->Values("M11_TABLE"), "AJSMB");
    EXPECT_FALSE(broker.ServerSettings()->Values("POWER_DATA").empty());
    // GetMaxRecord stays 40 even where the server's settings say MAX_RECORD=100, as in the
    // scripted login test below.
    EXPECT_EQ(broker.GetMaxRecord(), 40);
}

TEST_F(RadicalConnectTest, AnyOtherAddressConnectsBothSockets) {
    struct Case {
        const char* computerName;
        const char* bindAddress;
    };
    // "localhost" is not the in-process literal, so it goes over TCP like 127.0.0.2. Counters are
    // reset and a new listener opened each round. Each connect opens exactly one app and one
    // lookup session. The lookup connection keeps the name as written.
    for (const Case c : {Case{"localhost", "127.0.0.1"}, Case{"127.0.0.2", "127.0.0.2"}}) {
        appSessions = 0;
        lookupSessions = 0;
        rt::TSocketServer& listening = Listen(c.bindAddress);
        scratch.WriteLauncher(c.computerName, listening.Port());
        ASSERT_TRUE(module->ConnectServer()) << c.computerName;
        EXPECT_EQ(appSessions.load(), 1) << c.computerName;
        EXPECT_EQ(lookupSessions.load(), 1) << c.computerName;
        EXPECT_EQ(module->scLookUpData->Address(), c.computerName);
        EXPECT_EQ(broker.ServerSettings()->Values("M11_TABLE"), "AJSMB") << c.computerName;
    }
}

// A launcher address may list several addresses separated by ";"; only the first is used.
TEST_F(RadicalConnectTest, OnlyTheFirstOfSeveralAddressesIsUsed) {
    rt::TSocketServer& listening = Listen("127.0.0.2");
    // Nothing listens on 127.0.0.3 at that port.
    scratch.WriteLauncher("127.0.0.2;127.0.0.3", listening.Port());
    ASSERT_TRUE(module->ConnectServer());
    EXPECT_EQ(module->MIDAS->Address(), "127.0.0.2");
    EXPECT_EQ(appSessions.load(), 1);

    // With the dead address first, ConnectServer throws and no second session is opened.
    scratch.WriteLauncher("127.0.0.3;127.0.0.2", listening.Port());
    EXPECT_THROW(module->ConnectServer(), rt::Exception) << "the second address is not tried";
    EXPECT_EQ(appSessions.load(), 1);
}

// An unknown user is refused in the in-process login. ConnectServer returns false and the broker's
// settings stay empty.
TEST_F(RadicalConnectTest, ARefusedLoginAnswersFalseWithoutAskingForSettings) {
    scratch.WriteLauncher("127.0.0.1", 211);
    broker.UserID = "NOBODY";
    EXPECT_FALSE(module->ConnectServer());
    EXPECT_EQ(broker.ServerSettings()->Count(), 0);
}

// With no launcher written, the connect throws and MIDAS keeps an empty address.
TEST_F(RadicalConnectTest, WithoutLauncherConfigurationTheSocketFails) {
    EXPECT_THROW(module->ConnectServer(), rt::Exception);
    EXPECT_EQ(module->MIDAS->Address(), "");
}

// A scripted object registered under AppServerProgID answers the login, so the arguments can be
// checked. Connect answering 0 accepts, and SvrData supplies the settings text.
TEST_F(RadicalConnectTest, LoginArrayHoldsSixTextsWithTheFlagsAsText) {
    auto fake = std::make_shared<TScriptedObject>();
    fake->On("Connect", [](auto&) { return Variant(0); });
    fake->On("SvrData", [](auto&) { return Variant("MAX_RECORD=100\r\nUSER_GROUP=G1\r\n"); });
    rt::RegisterProgID(AppServerProgID, [fake] { return rt::DispatchRef(fake); });
    scratch.WriteLauncher("127.0.0.1", 211);
    broker.ProgramFlagY = true;
    module->ConnectFlag = true;
    ASSERT_TRUE(module->ConnectServer());
    // The login argument must be a zero-based variant array of OLE strings holding six texts. The
    // flags are written as "True" or "False".
    const Variant login = fake->CallsOf("Connect").at(0).Args.at(0);
    EXPECT_EQ(rt::VarType(login), rt::varArray | rt::varOleStr);
    EXPECT_EQ(rt::VarArrayLowBound(login, 1), 0);
    EXPECT_EQ(Texts(login),
              (std::vector<AnsiString>{"AJSI05", "DS", "DEMO", "DEMO", "True", "True"}));
    EXPECT_EQ(broker.GetMaxRecord(), 40);
    EXPECT_EQ(broker.ServerSettings()->Values("USER_GROUP"), "G1");

    // Any answer but 0 is a refusal.
    fake->On("Connect", [](auto&) { return Variant(5); });
    // With ProgramFlagY false and Connect answering 5, the login is refused. The last text reads
    // "False", and SvrData is not called a second time.
    broker.ProgramFlagY = false;
    EXPECT_FALSE(module->ConnectServer());
    EXPECT_EQ(Texts(fake->CallsOf("Connect").at(1).Args.at(0)).back(), "False");
    EXPECT_EQ(fake->CallsOf("SvrData").size(), 1u);
}

// Before any connection RefreshServerDate leaves ServerDate empty. After the in-process connect it
// matches today's local date.
TEST_F(RadicalConnectTest, ServerDateFromTheServerElseTheLocalDate) {
    const AnsiString today = rt::FormatDateTime("yyyymmdd", rt::Date());
    module->RefreshServerDate();
    EXPECT_EQ(module->ServerDate, "") << "no server yet";

    scratch.WriteLauncher("127.0.0.1", 211);
    ASSERT_TRUE(module->ConnectServer());
    module->RefreshServerDate();
    EXPECT_EQ(module->ServerDate, today);

    // The scripted AppServer has no Whatis answer, so after its single Whatis call ServerDate
    // falls back to the local date, replacing "19990101".
    auto failing = std::make_shared<TScriptedObject>();
    module->AppServer = Variant(rt::DispatchRef(failing));
    module->ServerDate = "19990101";
    module->RefreshServerDate();
    EXPECT_EQ(module->ServerDate, today);
    EXPECT_EQ(failing->CallsOf("Whatis").size(), 1u);
}

TEST_F(RadicalConnectTest, ApplyDataSetPostsThePendingEditAndRefusesAllOnAnyRefusal) {
    scratch.WriteLauncher("127.0.0.1", 211);
    ASSERT_TRUE(module->ConnectServer());
    // Each call opens a fresh pvdMain dataset through MIDAS, so the checks see what the server
    // committed rather than the local cache.
    auto open = [&] {
        auto data = std::make_unique<rt::TClientDataSet>(module.get());
        data->SetRemoteServer(module->MIDAS);
        data->SetProviderName("pvdMain");
        data->Open();
        return data;
    };
    auto data = open();
    ASSERT_FALSE(data->IsEmpty());
    const Variant nature = data->FieldByName("MB001")->Value();
    const Variant type = data->FieldByName("MB002")->Value();
    data->Edit();
    data->FieldByName("MB019")->SetAsString("applied");
    // ApplyDataSet posts the pending edit first, so the state returns to browse. After the commit
    // no changes are left.
    EXPECT_TRUE(module->ApplyDataSet(data.get()));
    EXPECT_EQ(data->State(), rt::dsBrowse);
    EXPECT_EQ(data->ChangeCount(), 0);
    EXPECT_EQ(open()->FieldByName("MB019")->AsString(), "applied");

    // A second row with an existing key is refused, and the good change with it.
    data->Edit();
    data->FieldByName("MB019")->SetAsString("not applied");
    data->Post();
    // The appended row copies an existing row's MB001 and MB002 key. The server refuses it, the
    // whole apply fails, and the edit to "not applied" is not stored either.
    data->Append();
    data->FieldByName("MB001")->SetValue(nature);
    data->FieldByName("MB002")->SetValue(type);
    EXPECT_FALSE(module->ApplyDataSet(data.get()));
    EXPECT_EQ(open()->FieldByName("MB019")->AsString(), "applied");
}

} // namespace
} // namespace kc::testing
