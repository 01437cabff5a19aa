// TSocketConnection: the same calls in-process (SetAppServer) and through a loopback socket
// give the same answers, and link failures arrive as clear errors.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "rt/TypInfo.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/Credentials.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/AppServer.h"
#include "rt/data/MemoryAppServer.h"

using namespace rt;

namespace {

// ProgID under which each fixture's SetUp registers TCalc; the loopback tests also send it as the
// server name in the handshake.
constexpr const char* kCalcProgID = "KormelSocketTest.Calc";

// Waits for cond in small steps, at most timeoutMs.
template <class F> bool waitUntil(F cond, int timeoutMs = 5000) {
    // Checks cond every 5 ms, so the default 5000 ms allows up to 1000 checks; the extra check
    // after the loop still counts a condition that became true during the last sleep.
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (cond())
            return true;
        usleep(5000);
    }
    return cond();
}

// Automation object whose members are bound by name in the constructor; the parity tests reach
// them only through Variant calls, which look these names up.
class TCalc : public TAutoObject<TCalc> {
public:
    TCalc() {
        method("Add", &TCalc::Add);
        method("Echo", &TCalc::Echo);
        method("CheckValue", &TCalc::CheckValue);
        method("Fail", &TCalc::Fail);
        property("Counter", &TCalc::GetCounter, &TCalc::SetCounter);
    }
    Integer Add(Integer a, Integer b) { return a + b; }
    Variant Echo(const Variant& v) { return v; }
    // Fills its by-reference arguments as the host's validator does.
    bool CheckValue(const AnsiString& service, const AnsiString& key, Variant& companyDb,
                    Variant& values, Variant& result) {
        // For the call traced below, result becomes {"ADMMB/06", 1}, since values has two elements
        // and its first-dimension high bound is 1.
        result = VarArrayOf({Variant(service + "/" + key), Variant(VarArrayHighBound(values, 1))});
        // These three writes land in the caller's argument vector, so the test can see whether
        // by-reference changes come back through the link.
        values.PutElement({0}, Variant("changed"));
        companyDb = Variant("DB_" + companyDb.AsString());
        return service == "ADMMB";
    }
    void Fail(const AnsiString& kind) {
        // Three kinds of failure: a conversion error, an EOleException with its own code and
        // source, and Abort() for any other kind.
        if (kind == "convert")
            throw EConvertError("'x' is not a valid integer value");
        if (kind == "ole")
            throw EOleException("Login refused", 1234, "DedAD01O.Class1");
        Abort();
    }
    Integer GetCounter() { return m_counter; }
    void SetCounter(Integer v) { m_counter = v; }

private:
    // Each new object starts at 0, so the reconnect test can tell a fresh session (0) from the old
    // one (5).
    Integer m_counter = 0;
};

// A provider table of three rows keyed by CODE.
MemoryTable sampleTable() {
    MemoryTable t;
    PacketFieldDef code;
    code.Name = "CODE";
    code.DataType = PacketFieldType::String;
    code.Size = 10;
    // InKey makes CODE the key, so the stale update below is matched to row A1 by key and then
    // fails on its differing old NAME.
    code.ProviderFlags |= PacketProviderFlags::InKey;
    PacketFieldDef name;
    name.Name = "NAME";
    name.DataType = PacketFieldType::String;
    name.Size = 40;
    t.Defs = {code, name};
    // The Null NAME in the third row makes the round trip carry a null value as well.
    t.Rows = {{Variant("A1"), Variant("\xb9\xcc\xb6\xa8")},
              {Variant("B2"), Variant("Second")},
              {Variant("C3"), Variant::Null()}};
    return t;
}

// Each TEST_P of SocketParity runs once per value, so every assertion must hold both with the
// object installed directly and through a loopback socket.
enum class Route { InProcess, Loopback };

class SocketParity : public ::testing::TestWithParam<Route> {
protected:
    // Runs before each test, so CreateOleObject(kCalcProgID) resolves inside the test and inside
    // the server's session factory.
    void SetUp() override { RegisterAutoClass<TCalc>(kCalcProgID); }

    // Puts make's objects behind the connection, in-process or through a server.
    void Serve(std::function<DispatchRef()> make) {
        connection.SetServerName(kCalcProgID);
        // In-process, the object is installed with SetAppServer, so no socket is opened and no
        // server is started.
        if (GetParam() == Route::InProcess) {
            connection.SetAppServer(Variant(make()));
            return;
        }
        // Port 0 lets the system choose a free port, which Port() reports after Start; the factory
        // ignores the handshake and calls make per session, so each connection gets its own
        // object.
        server = std::make_unique<TSocketServer>("127.0.0.1", 0,
                                                 [make](const HandshakeInfo&) { return make(); });
        server->Start();
        connection.SetAddress("127.0.0.1");
        connection.SetPort(server->Port());
    }

    std::unique_ptr<TSocketServer> server;
    TSocketConnection connection;
};

INSTANTIATE_TEST_SUITE_P(Routes, SocketParity, ::testing::Values(Route::InProcess, Route::Loopback),
                         [](const auto& info) {
                             // Gives the two instantiations readable names in the test output
                             // instead of numeric indexes.
                             return info.param == Route::InProcess ? "InProcess" : "Loopback";
                         });

TEST_P(SocketParity, CallsAnswerAndWriteBackByReference) {
    Serve([] { return CreateOleObject(kCalcProgID).AsDispatch(); });
    // AppServer() opens the link when needed; Connected() is true right after it without an
    // explicit Open.
    const Variant app = connection.AppServer();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(app.Call("Add", 2, 40).AsInteger(), 42);
    // "add" still reaches Add, so member lookup must ignore case on both routes.
    EXPECT_EQ(app.Call("add", -5, 5).AsInteger(), 0);

    // A nested array with a string, a null and an inner array; VarTreeEqual compares the whole
    // tree, so element types and nesting must survive the route.
    const Variant tree = VarArrayOf({Variant(1), Variant("\xd6\xd0"), Variant::Null(),
                                     VarArrayOf({Variant(2.5), Variant(true)})});
    EXPECT_TRUE(VarTreeEqual(app.Call("Echo", tree), tree));

    // Traced through CheckValue: args[2] "COMP" becomes "DB_COMP", args[3][0] becomes "changed"
    // while [1] stays "COMP", args[4] becomes {"ADMMB/06", 1}, and the call returns true because
    // the service is "ADMMB".
    std::vector<Variant> args{Variant("ADMMB"), Variant("06"), Variant("COMP"),
                              VarArrayOf({Variant("AJSI05"), Variant("COMP")}), Variant()};
    EXPECT_TRUE(app.Invoke("CheckValue", args).AsBoolean());
    EXPECT_EQ(args[2].AsString(), "DB_COMP");
    EXPECT_EQ(args[3].GetElement({0}).AsString(), "changed");
    EXPECT_EQ(args[3].GetElement({1}).AsString(), "COMP");
    EXPECT_EQ(args[4].GetElement({0}).AsString(), "ADMMB/06");
    EXPECT_EQ(args[4].GetElement({1}).AsInteger(), 1);

    // The property set and read back must travel as property accesses.
    app.SetProperty("Counter", Variant(7));
    EXPECT_EQ(app.GetProperty("Counter").AsInteger(), 7);
}

TEST_P(SocketParity, ServerErrorsKeepMessageCodeAndSource) {
    Serve([] { return CreateOleObject(kCalcProgID).AsDispatch(); });
    const Variant app = connection.AppServer();
    // The reference: the same call on an object of this process, without any connection.
    const Variant direct = CreateOleObject(kCalcProgID);
    struct Case {
        const char* name;
        std::vector<Variant> args;
    };
    // Cases: the three Fail kinds, a member that does not exist, and Add with one argument too
    // many; the try blocks catch only EOleException, so every case must reach this test as one on
    // both paths.
    const Case cases[] = {{"Fail", {Variant("convert")}},
                          {"Fail", {Variant("ole")}},
                          {"Fail", {Variant("abort")}},
                          {"NoSuchMember", {}},
                          {"Add", {Variant(1), Variant(2), Variant(3)}}};
    for (const Case& c : cases) {
        // Labels the trace with the name plus the first argument, e.g. "Failconvert".
        SCOPED_TRACE(c.name + (c.args.empty() ? AnsiString() : VarToStr(c.args[0])));
        AnsiString expectedMessage, expectedSource;
        Integer expectedCode = 0;
        try {
            // A fresh copy per call, since Invoke may write back into its arguments and the second
            // call must see the same input.
            std::vector<Variant> args = c.args;
            direct.Invoke(c.name, args);
            // The reference must raise; otherwise the expected values stay empty and the
            // comparison means nothing.
            FAIL() << "the reference call did not raise";
        } catch (const EOleException& e) {
            expectedMessage = e.Message();
            expectedCode = e.ErrorCode();
            expectedSource = e.Source();
        }
        try {
            std::vector<Variant> args = c.args;
            app.Invoke(c.name, args);
            ADD_FAILURE() << "no exception";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), expectedMessage);
            EXPECT_EQ(e.ErrorCode(), expectedCode);
            EXPECT_EQ(e.Source(), expectedSource);
        }
    }
    // The session survives its errors.
    EXPECT_EQ(app.Call("Add", 1, 1).AsInteger(), 2);
    // A failed call must not drop the link: the following Add still answers and the connection
    // stays open.
    EXPECT_TRUE(connection.Connected());
}

TEST_P(SocketParity, ProviderRoundTripThroughAppServerClient) {
    // The factory captures this one shared server, so every session works on the same table and
    // the test can read the stored rows directly afterwards.
    auto memory = std::make_shared<MemoryAppServer>();
    memory->AddProvider("pvdMain", sampleTable());
    Serve([memory] { return DispatchRef(memory); });

    TAppServerClient client(connection.AppServer(), "pvdMain");
    // Three rows in all: asking for 2 gives two rows with more to come, and -1 then fetches the
    // remaining one with none left.
    const DataPacket first = client.GetRecords(2);
    EXPECT_EQ(first.Defs, sampleTable().Defs);
    ASSERT_EQ(first.Rows.size(), 2u);
    EXPECT_TRUE(first.MoreRows());
    const DataPacket rest = client.GetRecords(-1);
    ASSERT_EQ(rest.Rows.size(), 1u);
    EXPECT_FALSE(rest.MoreRows());
    std::vector<PacketRow> all = first.Rows;
    all.push_back(rest.Rows[0]);
    // The two packets joined must equal the source rows, the Null NAME included.
    EXPECT_TRUE(PacketRowsEqual(all, sampleTable().Rows));

    // Two Modify entries: the first renames row B2 from its true old values, the second claims an
    // old NAME for A1 that the table does not hold.
    DeltaPacket delta;
    delta.Defs = first.Defs;
    DeltaEntry modify;
    modify.Kind = PacketUpdateKind::Modify;
    modify.OldValues = first.Rows[1];
    modify.NewValues = {Variant(), Variant("Renamed")};
    DeltaEntry stale;
    stale.Kind = PacketUpdateKind::Modify;
    stale.OldValues = {Variant("A1"), Variant("not what the server holds")};
    stale.NewValues = {Variant(), Variant("X")};
    delta.Entries = {modify, stale};
    // Starts at -1 so the check below proves ApplyUpdates wrote the count.
    int errorCount = -1;
    const ErrorsPacket errors = client.ApplyUpdates(delta, kUnlimitedErrors, errorCount);
    EXPECT_EQ(errorCount, 1);
    ASSERT_EQ(errors.Entries.size(), 1u);
    // Only the stale entry fails: index 1 with RecordChanged, while entry 0 is applied.
    EXPECT_EQ(errors.Entries[0].DeltaIndex, 1);
    EXPECT_EQ(errors.Entries[0].ErrorCode, MemoryApplyError::RecordChanged);
    // Row 1, field 1 is B2's NAME in the server's own table.
    EXPECT_EQ(memory->Table("pvdMain").Rows[1][1].AsString(), "Renamed");
}

// ---- link failures (socket only) ----

class SocketLink : public ::testing::Test {
protected:
    void SetUp() override { RegisterAutoClass<TCalc>(kCalcProgID); }
    // The credential provider is process-wide and one test installs it, so it is cleared after
    // every test to keep it out of later ones.
    void TearDown() override { ClearCredentialProvider(); }

    // Same port-0 setup as the parity fixture, with options passed through and the server name set
    // for the handshake.
    void StartServer(SessionFactory factory, SocketServerOptions options = {}) {
        server = std::make_unique<TSocketServer>("127.0.0.1", 0, std::move(factory), options);
        server->Start();
        connection.SetAddress("127.0.0.1");
        connection.SetPort(server->Port());
        connection.SetServerName(kCalcProgID);
    }

    std::unique_ptr<TSocketServer> server;
    TSocketConnection connection;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
    // Binds a loopback socket to port 0 so the system picks a port, reads that port back, then
    // closes the socket so nothing listens there; connecting to it is then refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

TEST_F(SocketLink, UnreachableServersRaiseClearErrors) {
    const int port = closedPort();
    struct Case {
        AnsiString address;
        int port;
        AnsiString expected;
    };
    // A refused port gives the system's ECONNREFUSED text; an empty address is refused before any
    // connect; 70000 is above the largest TCP port, 65535, and is reported as invalid.
    const Case cases[] = {
        {"127.0.0.1", port,
         "Unable to connect to 127.0.0.1:" + std::to_string(port) + ": " +
             std::strerror(ECONNREFUSED)},
        {"", 211, "Unable to connect: no server address given"},
        {"127.0.0.1", 70000, "Unable to connect to 127.0.0.1:70000: invalid port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new connection per case, so no case inherits state from the one before.
        TSocketConnection conn;
        conn.SetAddress(c.address);
        conn.SetPort(c.port);
        try {
            conn.Open();
            ADD_FAILURE() << "connected";
        } catch (const ESocketConnectionError& e) {
            EXPECT_EQ(e.Message(), c.expected);
        }
        // A failed Open must leave the connection closed.
        EXPECT_FALSE(conn.Connected());
    }
}

TEST_F(SocketLink, RefusedHandshakeGivesTheServersReason) {
    // The factory's exception text comes back to the client after the "Connection refused by
    // server: " prefix.
    StartServer([](const HandshakeInfo&) -> DispatchRef { throw EOleException("bad ticket"); });
    try {
        connection.Open();
        ADD_FAILURE() << "connected";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "Connection refused by server: bad ticket");
    }
    EXPECT_FALSE(connection.Connected());
    // An unknown class with the default factory is refused the same way.
    server = std::make_unique<TSocketServer>("127.0.0.1", 0);
    server->Start();
    connection.SetPort(server->Port());
    connection.SetServerName("No.SuchClass");
    try {
        connection.Open();
        ADD_FAILURE() << "connected";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "Connection refused by server: Invalid class string");
    }
}

TEST_F(SocketLink, TicketOfTheCredentialProviderReachesTheFactory) {
    // The factory runs on the server's side of the link, so the recorded handshakes are guarded by
    // this mutex and read only under it.
    std::mutex lock;
    std::vector<HandshakeInfo> seen;
    StartServer([&](const HandshakeInfo& info) {
        std::lock_guard guard(lock);
        seen.push_back(info);
        return CreateOleObject(info.ServerName).AsDispatch();
    });
    // The first session opens with no provider installed, so its ticket is empty.
    connection.Open();
    connection.Close();
    SetCredentialProvider([](const AnsiString& address, int port, const AnsiString& serverName) {
        return "T:" + address + ":" + std::to_string(port) + ":" + serverName;
    });
    connection.Open();
    EXPECT_EQ(connection.AppServer().Call("Add", 1, 2).AsInteger(), 3);
    connection.Close();

    std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Ticket, "");
    EXPECT_EQ(seen[1].Ticket,
              "T:127.0.0.1:" + std::to_string(server->Port()) + ":" + AnsiString(kCalcProgID));
    EXPECT_EQ(seen[1].ServerName, kCalcProgID);
    EXPECT_EQ(seen[1].PeerAddress.rfind("127.0.0.1:", 0), 0u);
    EXPECT_FALSE(seen[1].ClientInfo.empty());
}

// A session whose call ends the server or waits for it to go away.
class TDoomed : public TAutoObject<TDoomed> {
public:
    // Holds a pointer to the test's server pointer, so the test can fill it in after StartServer
    // has built the server.
    explicit TDoomed(TSocketServer** server = nullptr) : m_server(server) {
        method("StopServer", &TDoomed::StopServer);
        method("WaitForStop", &TDoomed::WaitForStop);
        method("Ping", &TDoomed::Ping);
    }
    // Stops the server from inside the call, so the reply to this call cannot be sent.
    void StopServer() { (*m_server)->Stop(); }
    // Returns once the server stopped (or after a bounded wait).
    void WaitForStop() {
        // Waits at most waitUntil's 5000 ms; m_release lets a test end the wait without stopping
        // the server.
        waitUntil([this] { return m_release || !(*m_server)->Active(); });
    }
    Integer Ping() { return 1; }
    // Atomic because the test thread sets it while the session's call polls it.
    std::atomic<bool> m_release{false};

private:
    TSocketServer** m_server;
};

TEST_F(SocketLink, ServerGoneMidCallIsReportedPromptly) {
    struct Case {
        const char* method;
        bool stopFromOutside;
    };
    // Two ways to lose the server mid-call: the call stops it itself, or the call waits while
    // another thread stops it 50 ms later.
    const Case cases[] = {{"StopServer", false}, {"WaitForStop", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        TSocketServer* raw = nullptr;
        // raw is captured by reference and set on the next line; sessions read it only when a call
        // runs, which is after that.
        StartServer([&raw](const HandshakeInfo&) { return std::make_shared<TDoomed>(&raw); });
        raw = server.get();
        const Variant app = connection.AppServer();
        // A first Ping proves the link works before the failing call.
        EXPECT_EQ(app.Call("Ping").AsInteger(), 1);
        std::thread stopper;
        if (c.stopFromOutside)
            stopper = std::thread([&] {
                usleep(50000);
                server->Stop();
            });
        try {
            app.Call(c.method);
            ADD_FAILURE() << "the call came back";
        } catch (const EOleException& e) {
            EXPECT_NE(e.Message().find("Connection to the application server was lost"),
                      AnsiString::npos)
                << e.Message();
        }
        // Joined before the next case, since the thread uses the fixture's server member.
        if (stopper.joinable())
            stopper.join();
        EXPECT_FALSE(connection.Connected());
        // After the loss, calls through the old Variant report that no link is open instead of
        // reconnecting.
        try {
            app.Call("Ping");
            ADD_FAILURE() << "a call went through a lost link";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), "Not connected to the application server");
        }
        // Drops the stopped server before the next case creates another.
        server.reset();
    }
}

TEST_F(SocketLink, SlowAnswerTimesOutAndDropsTheLink) {
    // The session may still look at the server pointer after the test body, until the
    // fixture's server is gone: keep the pointer alive as long as the object.
    auto raw = std::make_shared<TSocketServer*>(nullptr);
    // The factory hands this same object to every session, so the reconnect below reaches it
    // again.
    auto doomed = std::make_shared<TDoomed>(raw.get());
    StartServer([doomed, raw](const HandshakeInfo&) { return DispatchRef(doomed); });
    *raw = server.get();
    // WaitForStop can take up to 5000 ms, so this 100 ms read time-out fires first; its value
    // appears in the message checked below.
    connection.SetReadTimeout(100);
    const Variant app = connection.AppServer();
    try {
        app.Call("WaitForStop");
        ADD_FAILURE() << "no time-out";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "The application server did not answer within 100 ms");
    }
    EXPECT_FALSE(connection.Connected());
    // Lets the still-running WaitForStop on the server return now instead of after its full wait.
    doomed->m_release = true;
    // Reconnecting gives a working link again.
    connection.SetReadTimeout(5000);
    // AppServer() opens a new link after the drop, and the same object answers Ping.
    EXPECT_EQ(connection.AppServer().Call("Ping").AsInteger(), 1);
}

TEST_F(SocketLink, DisconnectEndsTheSessionAndReconnectStartsANewOne) {
    std::mutex lock;
    // weak_ptr records each session without keeping it alive, so expiry shows whether the server
    // released it.
    std::vector<std::weak_ptr<IDispatch>> sessions;
    StartServer([&](const HandshakeInfo&) {
        DispatchRef s = CreateOleObject(kCalcProgID).AsDispatch();
        std::lock_guard guard(lock);
        sessions.push_back(s);
        return s;
    });
    const Variant first = connection.AppServer();
    first.SetProperty("Counter", Variant(5));
    const AnsiString firstInfo = connection.SessionInfo();
    connection.Close();
    EXPECT_FALSE(connection.Connected());
    // The server notices the close on its own side, so the count is polled before checking that
    // the first session's object is gone.
    EXPECT_TRUE(waitUntil([&] { return server->ConnectionCount() == 0; }));
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(sessions[0].expired());
    }
    // A Variant from the closed session must fail rather than reach the new one.
    EXPECT_THROW(first.Call("Add", 1, 1), EOleException);

    const Variant second = connection.AppServer();
    // The new session has different session info and a new TCalc whose Counter is 0, not the 5 set
    // before.
    EXPECT_NE(connection.SessionInfo(), firstInfo);
    EXPECT_EQ(second.GetProperty("Counter").AsInteger(), 0);
}

TEST_F(SocketLink, InstalledObjectNeedsNoSocket) {
    // No server and an address that is closed: the installed object is used, as on the base.
    connection.SetAddress("127.0.0.1");
    // A closed port, so any attempt to open a socket here would fail; the installed object answers
    // instead and no session info is given.
    connection.SetPort(closedPort());
    connection.SetAppServer(CreateOleObject(kCalcProgID));
    EXPECT_EQ(connection.AppServer().Call("Add", 3, 4).AsInteger(), 7);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.SessionInfo(), "");
}

// ---- published properties and the broker ----

TEST(SocketConnectionProperties, PublishedWithPlatformDefaults) {
    TSocketConnection c;
    struct Case {
        const char* name;
        const char* initial;
        const char* set;
    };
    // Each published property is read as a string, set, and read back; the initial strings are the
    // defaults.
    const Case cases[] = {{"Address", "", "127.0.0.1"},
                          {"Port", "211", "4000"},
                          {"ServerName", "", "DedAD01O.Class1"},
                          {"ServerGUID", "", "{BB19C8CE-93C6-11D2-B924-0080C8938389}"},
                          {"SupportCallbacks", "True", "False"},
                          {"Connected", "False", "False"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(GetPropString(&c, k.name), k.initial);
        SetPropString(&c, k.name, k.set);
        EXPECT_EQ(GetPropString(&c, k.name), k.set);
    }
    EXPECT_EQ(c.Port(), 4000);
    EXPECT_FALSE(c.SupportCallbacks());
    // The declared default of Port matches the initial string "211".
    const TPropInfo* port = GetPropInfo(&c, "Port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Default, 211);

    // Address and Host exclude each other.
    SetPropString(&c, "Host", "localhost");
    // Setting Host cleared the Address set by the loop, and setting Address in turn clears Host.
    EXPECT_EQ(c.Address(), "");
    c.SetAddress("127.0.0.1");
    EXPECT_EQ(c.Host(), "");
}

TEST(SocketConnectionProperties, ObjectBrokerReferenceIsClearedWhenFreed) {
    TComponent owner;
    // Both are owned by owner; freeing the broker must clear the connection's reference, so
    // ObjectBroker() reads nullptr afterwards.
    auto* broker = new TSimpleObjectBroker(&owner);
    broker->SetName("SOB");
    auto* conn = new TSocketConnection(&owner);
    SetObjectProp(conn, "ObjectBroker", broker);
    EXPECT_EQ(conn->ObjectBroker(), broker);
    delete broker;
    EXPECT_EQ(conn->ObjectBroker(), nullptr);
}

TEST(SimpleObjectBroker, HandsOutServersSkippingFailedOnes) {
    struct Case {
        const char* label;
        bool loadBalanced;
        std::vector<const char*> failed;
        std::vector<const char*> expected;
    };
    // The server list below is "alpha", " beta ", an empty entry and "gamma": the blank is trimmed
    // from beta and the empty entry is never handed out. Without balancing the first good server
    // is returned every time, with balancing they rotate, failed ones are skipped, and when all
    // have failed the broker starts again from alpha.
    const Case cases[] = {
        {"first server", false, {}, {"alpha", "alpha", "alpha"}},
        {"rotating", true, {}, {"alpha", "beta", "gamma", "alpha"}},
        {"skip failed", false, {"alpha"}, {"beta", "beta"}},
        {"rotate over the good", true, {"beta"}, {"alpha", "gamma", "alpha"}},
        {"all failed: try again", false, {"alpha", "beta", "gamma"}, {"alpha", "alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TSimpleObjectBroker broker;
        broker.Servers()->Add("alpha");
        broker.Servers()->Add(" beta ");
        broker.Servers()->Add("");
        broker.Servers()->Add("gamma");
        broker.SetLoadBalanced(c.loadBalanced);
        for (const char* f : c.failed)
            broker.SetConnectStatus(f, false);
        for (const char* e : c.expected)
            EXPECT_EQ(broker.GetComputerForGUID("{guid}"), e);
    }
    TSimpleObjectBroker empty;
    // An empty list hands out an empty name.
    EXPECT_EQ(empty.GetComputerForProgID("X.Y"), "");
    // Success clears a failure mark.
    TSimpleObjectBroker broker;
    broker.Servers()->Add("alpha");
    broker.Servers()->Add("beta");
    // "ALPHA" marks alpha as failed, so names match ignoring case; marking it good again makes
    // alpha first once more.
    broker.SetConnectStatus("ALPHA", false);
    EXPECT_EQ(broker.GetComputerForGUID(""), "beta");
    broker.SetConnectStatus("alpha", true);
    EXPECT_EQ(broker.GetComputerForGUID(""), "alpha");
}

TEST_F(SocketLink, BrokerSuppliesTheAddressWhenNoneIsSet) {
    StartServer(
        [](const HandshakeInfo& info) { return CreateOleObject(info.ServerName).AsDispatch(); });
    TSimpleObjectBroker broker;
    // The address is left empty, so the broker's only entry supplies it; the port still comes from
    // StartServer.
    broker.Servers()->Add("127.0.0.1");
    connection.SetAddress("");
    connection.SetObjectBroker(&broker);
    EXPECT_EQ(connection.AppServer().Call("Add", 20, 22).AsInteger(), 42);
    connection.Close();
    // Detached because the broker is a local that is destroyed before the fixture's connection.
    connection.SetObjectBroker(nullptr);
}

} // namespace
