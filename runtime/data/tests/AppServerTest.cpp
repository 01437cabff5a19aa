/*
 * Tests the client-side app server calls against a scripted dispatch object, then the local
 * connection's Connected state, events and deferral while loading. ScriptedServer records each
 * call's name and arguments, writes scripted values into the by-reference slots the client reads
 * back, and answers with a settable value. ConnectionLog binds to the four connection events and
 * records their order, so each test can check which fired and how often.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/TypInfo.h"
#include "rt/data/AppServer.h"
#include "rt/data/RemoteServer.h"

using namespace rt;

namespace {

// Records each call and answers with scripted values written into the by-reference slots.
class ScriptedServer : public IDispatch {
public:
    // The slots written are those the client wrappers read back: for AS_GetRecords 2 record count,
    // 5 params and 6 owner data; for AS_ApplyUpdates 3 error count and 4 owner data. Names are
    // compared exactly here, with no case folding.
    Variant Invoke(std::string_view name, DispatchKind, std::vector<Variant>& args) override {
        calls.emplace_back(name);
        received = args;
        if (name == "AS_GetRecords") {
            args[2] = Variant(17);
            args[5] = Variant("params back");
            args[6] = Variant("owner back");
        } else if (name == "AS_ApplyUpdates") {
            args[3] = Variant(2);
            args[4] = Variant("owner back");
        } else if (name == "AS_GetProviderNames") {
            return VarArrayOf({Variant("pvdMain"), Variant("pvdColor")});
        } else if (name == "Fail") {
            throw EOleException("server says no", 7, "srv");
        }
        return answer;
    }
    std::vector<AnsiString> calls;
    std::vector<Variant> received;
    Variant answer;
};

} // namespace

TEST(AppServerCalls, MarshalArgumentsAndWriteBackOuts) {
    auto server = std::make_shared<ScriptedServer>();
    const Variant app(server);
    int recsOut = 0;
    Variant params = Variant("params"), ownerData = Variant("owner");
    AppServerGetRecords(app, "pvdMain", 20, recsOut, GetRecordOptions::Reset, "select", params,
                        ownerData);
    // Seven slots in order: provider name, count, out count, options, command text, params, owner
    // data; the scripted 17 and "back" values show the out slots are copied into the caller's
    // variables.
    ASSERT_EQ(server->received.size(), 7u);
    EXPECT_EQ(server->received[0].AsString(), "pvdMain");
    EXPECT_EQ(server->received[1].AsInteger(), 20);
    EXPECT_EQ(server->received[3].AsInteger(), GetRecordOptions::Reset);
    EXPECT_EQ(server->received[4].AsString(), "select");
    EXPECT_EQ(server->received[5].AsString(), "params");
    EXPECT_EQ(server->received[6].AsString(), "owner");
    EXPECT_EQ(recsOut, 17);
    EXPECT_EQ(params.AsString(), "params back");
    EXPECT_EQ(ownerData.AsString(), "owner back");

    int errorCount = 0;
    AppServerApplyUpdates(app, "pvdMain", Variant("delta"), -1, errorCount, ownerData);
    // ApplyUpdates sends five slots: name, delta, maximum errors, out error count and owner data;
    // -1 passes through as given.
    ASSERT_EQ(server->received.size(), 5u);
    EXPECT_EQ(server->received[1].AsString(), "delta");
    EXPECT_EQ(server->received[2].AsInteger(), -1);
    EXPECT_EQ(errorCount, 2);

    server->answer = Variant("ok");
    EXPECT_EQ(AppServerDataRequest(app, "pvdMain", Variant("cond")).AsString(), "ok");
    EXPECT_EQ(server->received[1].AsString(), "cond");

    // The server's variant array comes back as a vector of names in order.
    EXPECT_EQ(AppServerGetProviderNames(app), (std::vector<AnsiString>{"pvdMain", "pvdColor"}));
    AppServerExecute(app, "pvdMain", "cmd", params, ownerData);
    // AS_Execute is called with four slots.
    EXPECT_EQ(server->received.size(), 4u);
    EXPECT_EQ(server->calls.back(), "AS_Execute");
}

TEST(AppServerCalls, ServerErrorsPropagate) {
    auto server = std::make_shared<ScriptedServer>();
    std::vector<Variant> none;
    try {
        // The server's exception reaches the caller with its message and error code intact.
        OleInvoke(Variant(server), "Fail", none);
        FAIL() << "no exception";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "server says no");
        EXPECT_EQ(e.ErrorCode(), 7);
    }
    int recsOut = 0;
    Variant params, ownerData;
    // An empty variant as the server fails with a variant error before any dispatch.
    EXPECT_THROW(AppServerGetRecords(Variant(), "p", 1, recsOut, 0, "", params, ownerData),
                 EVariantError)
        << "no server object";
}

TEST(AppServerCalls, ClientRefusesAPacketThatDoesNotDecode) {
    auto server = std::make_shared<ScriptedServer>();
    // An answer that does not decode as a data packet; the client's error names the provider and
    // mentions the version.
    server->answer = VarArrayOf({Variant("KDP"), Variant(99)});
    TAppServerClient client(Variant(server), "pvdMain");
    try {
        client.GetRecords(5);
        FAIL() << "no exception";
    } catch (const EPacketError& e) {
        EXPECT_NE(e.Message().find("pvdMain"), AnsiString::npos) << e.Message();
        EXPECT_NE(e.Message().find("version"), AnsiString::npos) << e.Message();
    }
    int errors = 0;
    EXPECT_THROW(client.ApplyUpdates(DeltaPacket{}, 0, errors), EPacketError);
    // An empty answer decodes as an errors packet with no entries.
    server->answer = Variant();
    EXPECT_TRUE(client.ApplyUpdates(DeltaPacket{}, 0, errors).Entries.empty())
        << "no errors packet means no errors";
}

namespace {

// Logs the connection events in order.
class ConnectionLog : public TObject {
public:
    void beforeConnect(TObject*) { events.push_back("BeforeConnect"); }
    void afterConnect(TObject*) { events.push_back("AfterConnect"); }
    void beforeDisconnect(TObject*) { events.push_back("BeforeDisconnect"); }
    void afterDisconnect(TObject*) { events.push_back("AfterDisconnect"); }
    void attach(TCustomRemoteServer& c) {
        c.BeforeConnect = TNotifyEvent::bind<&ConnectionLog::beforeConnect>(this);
        c.AfterConnect = TNotifyEvent::bind<&ConnectionLog::afterConnect>(this);
        c.BeforeDisconnect = TNotifyEvent::bind<&ConnectionLog::beforeDisconnect>(this);
        c.AfterDisconnect = TNotifyEvent::bind<&ConnectionLog::afterDisconnect>(this);
    }
    std::vector<AnsiString> events;
};

} // namespace

// The second SetConnected(true) and the second Close change nothing, so each event appears once.
TEST(LocalConnection, ConnectAndDisconnectFireTheirEventsOnce) {
    TLocalConnection conn;
    ConnectionLog log;
    log.attach(conn);
    conn.SetAppServer(Variant(std::make_shared<ScriptedServer>()));
    conn.SetConnected(true);
    conn.SetConnected(true);
    EXPECT_TRUE(conn.Connected());
    conn.Close();
    conn.Close();
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(log.events, (std::vector<AnsiString>{"BeforeConnect", "AfterConnect",
                                                   "BeforeDisconnect", "AfterDisconnect"}));
}

// Asking for the server connects on demand and hands back the very object installed.
TEST(LocalConnection, AppServerConnectsOnDemand) {
    TLocalConnection conn;
    auto server = std::make_shared<ScriptedServer>();
    conn.SetAppServer(Variant(server));
    const Variant app = conn.AppServer();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(app.AsDispatch().get(), server.get());
    EXPECT_EQ(AppServerGetProviderNames(app).size(), 2u);
}

// Without a server, DoConnect throws after BeforeConnect, the state stays disconnected, and asking
// for the server throws too.
TEST(LocalConnection, WithoutAnInstalledServerConnectingFailsBeforeAfterConnect) {
    TLocalConnection conn;
    conn.SetName("MIDAS");
    ConnectionLog log;
    log.attach(conn);
    try {
        conn.Open();
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_NE(e.Message().find("MIDAS"), AnsiString::npos) << e.Message();
    }
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(log.events, (std::vector<AnsiString>{"BeforeConnect"}));
    EXPECT_THROW(conn.AppServer(), EInvalidOperation);
}

// Creates the component through its registered class; Connected set while loading is only stored,
// and the server is installed before Loaded so the deferred connect succeeds.
TEST(LocalConnection, PublishedConnectedIsDeferredWhileLoading) {
    TComponent owner;
    TComponent* created = GetClass("TLocalConnection").CreateComponent(&owner);
    auto* conn = dynamic_cast<TLocalConnection*>(created);
    ASSERT_NE(conn, nullptr);
    ASSERT_NE(GetPropInfo(conn, "BeforeConnect"), nullptr);
    ASSERT_NE(GetPropInfo(conn, "AfterDisconnect"), nullptr);

    conn->Loading();
    SetPropString(conn, "Connected", "True");
    EXPECT_FALSE(conn->Connected()) << "applied only once loading ends";
    conn->SetAppServer(Variant(std::make_shared<ScriptedServer>()));
    conn->Loaded();
    EXPECT_TRUE(conn->Connected());
    EXPECT_EQ(GetPropString(conn, "Connected"), "True");
    SetPropString(conn, "Connected", "False");
    EXPECT_FALSE(conn->Connected());
}
