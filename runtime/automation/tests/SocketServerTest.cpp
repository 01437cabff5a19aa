// TSocketServer against raw sockets: bad input closes only the connection that sent it, call
// errors come back as Error messages, and stopping ends every connection.
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "rt/automation/AutoObject.h"
#include "rt/automation/Frame.h"
#include "rt/automation/Protocol.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"

using namespace rt;

namespace {

// Polls cond every 5 ms up to timeoutMs, with a last check after the loop, for effects that server
// threads produce later.
template <class F> bool eventually(F cond, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (cond())
            return true;
        usleep(5000);
    }
    return cond();
}

// A raw client that sends whatever bytes a test gives it.
class RawClient {
public:
    explicit RawClient(int port) {
        // A failed connect is recorded rather than thrown, so tests assert on Connected().
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(m_fd); }
    bool Connected() const { return m_connected; }
    void Send(std::string_view bytes) {
        // The whole buffer must go in one send; MSG_NOSIGNAL turns a peer that closed into an
        // error return instead of SIGPIPE.
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    void SendMessage(const ProtocolMessage& m) { Send(EncodeFrame(EncodeMessage(m))); }
    void Hello() {
        // Completes a handshake for the server name "Echo" and asserts that it was accepted, so
        // tests can start from a logged-in connection.
        SendMessage(HelloMessage{kProtocolVersion, "Echo", "", "raw"});
        const ProtocolMessage answer = Receive();
        ASSERT_TRUE(std::holds_alternative<WelcomeMessage>(answer));
        ASSERT_TRUE(std::get<WelcomeMessage>(answer).Accepted);
    }
    // Half-closes: the server reads end of input while this client can still read the server's
    // answer.
    void ShutdownWrite() { shutdown(m_fd, SHUT_WR); }
    // The next message from the server (Close with "EOF" when there is none).
    ProtocolMessage Receive() {
        std::string payload;
        AnsiString error;
        // Reads one frame of at most 1 MiB within 5000 ms; any failure becomes a Close "EOF", and
        // an undecodable payload becomes a Close carrying the reason, so type assertions fail with
        // readable content.
        if (ReadFrame(m_fd, payload, 1u << 20, 5000, error) != ReadStatus::Ok)
            return CloseMessage{"EOF"};
        MessageDecodeResult r = DecodeMessage(payload);
        return r ? r.Message : ProtocolMessage(CloseMessage{"undecodable: " + r.Reason});
    }
    // True when the server closes the connection within a few seconds, skipping what it sends.
    bool ClosedByServer() {
        char buffer[4096];
        // Reads and discards whatever arrives; five seconds with no data means false, recv
        // returning 0 or ECONNRESET means the server closed, and another error means false.
        for (int i = 0; i < 1000; ++i) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return true;
            if (n < 0)
                return false;
        }
        return false;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// A plain dispatch object whose members raise what the tests need.
class TEcho : public IDispatch {
public:
    // Each name picks one behaviour: Echo returns its first argument, three names throw different
    // exception kinds, Self returns a dispatch object, Swap exchanges its two by-reference
    // arguments, and anything else raises DISP_E_UNKNOWNNAME.
    Variant Invoke(std::string_view name, DispatchKind, std::vector<Variant>& args) override {
        if (name == "Echo")
            return args.empty() ? Variant() : args[0];
        if (name == "Invalid")
            throw EInvalidArgument("bad argument");
        if (name == "Std")
            throw std::runtime_error("plain C++ failure");
        if (name == "Int")
            throw 42;
        if (name == "Self")
            return Variant(std::make_shared<TEcho>());
        if (name == "Swap") {
            std::swap(args[0], args[1]);
            return {};
        }
        throw EOleException("Unknown name: " + AnsiString(name), DISP_E_UNKNOWNNAME, "TEcho");
    }
};

class SocketServing : public ::testing::Test {
protected:
    void SetUp() override {
        // The server writes its log from its own threads, so lines are collected under logLock.
        SetServerLog([this](const AnsiString& line) {
            std::lock_guard guard(logLock);
            log.push_back(line);
        });
    }
    void TearDown() override {
        // The server goes first so that no server thread can log after the hook that captures this
        // fixture is removed.
        server.reset();
        SetServerLog(nullptr);
    }
    void Start(SocketServerOptions options = {}) {
        // Every session gets a new TEcho, whatever the handshake asks for.
        server = std::make_unique<TSocketServer>(
            "127.0.0.1", 0, [](const HandshakeInfo&) { return std::make_shared<TEcho>(); },
            options);
        server->Start();
    }
    void Connect(TSocketConnection& c) {
        c.SetAddress("127.0.0.1");
        c.SetPort(server->Port());
        c.SetServerName("Echo");
        c.SetReadTimeout(5000);
        c.Open();
    }
    bool Logged(std::string_view part) {
        // Polls, because the log line may be written after the client already saw the close.
        return eventually([&] {
            std::lock_guard guard(logLock);
            for (const AnsiString& line : log)
                if (line.find(part) != AnsiString::npos)
                    return true;
            return false;
        });
    }

    std::unique_ptr<TSocketServer> server;
    std::mutex logLock;
    std::vector<AnsiString> log;
};

std::string frameHeader(std::uint32_t length) {
    // Four bytes of length, lowest byte first: 100 gives 0x64 0 0 0, and 0xFFFFFFF0 gives 0xF0
    // 0xFF 0xFF 0xFF.
    std::string h(4, '\0');
    for (int i = 0; i < 4; ++i)
        h[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return h;
}

TEST_F(SocketServing, BadInputClosesOnlyThatConnection) {
    SocketServerOptions options;
    // A 64 KiB frame limit, so the header announcing 0xFFFFFFF0 bytes is over it.
    options.Limits.MaxFrameBytes = 1u << 16;
    options.ReadTimeoutMs = 2000;
    Start(options);
    TSocketConnection bystander;
    Connect(bystander);
    // The bystander stays connected through all cases and must keep answering.
    const Variant app = bystander.AppServer();

    struct Case {
        const char* label;
        bool hello;
        std::string bytes;
        bool closeAfter;
        const char* logged;
    };
    const CallMessage call{1, "Echo", DispatchKind::Method, {Variant(1)}};
    // Each case: whether to handshake first, the bytes to send, whether to half-close after them,
    // and a fragment expected in the server log; the truncated case announces 100 bytes, sends
    // ten, then half-closes.
    const Case cases[] = {
        {"garbage payload", true, EncodeFrame("\x01\xee garbage"), false, "malformed message"},
        {"garbage before hello", false, EncodeFrame("not a message"), false, "bad handshake"},
        {"length over the limit", true, frameHeader(0xFFFFFFF0u) + "xxxx", false, "closed"},
        {"truncated frame then close", true, frameHeader(100) + "only ten b", true, "closed"},
        {"value that is no message", true, EncodeFrame(EncodeVariant(Variant(5))), false,
         "must be an array"},
        {"call before hello", false, EncodeFrame(EncodeMessage(call)), false,
         "expected Hello, got Call"},
        {"second hello", true,
         EncodeFrame(EncodeMessage(HelloMessage{kProtocolVersion, "Echo", "", ""})), false,
         "unexpected Hello message"},
        {"reply from a client", true, EncodeFrame(EncodeMessage(ReplyMessage{1, Variant(), {}})),
         false, "unexpected Reply message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RawClient raw(server->Port());
        ASSERT_TRUE(raw.Connected());
        if (c.hello)
            raw.Hello();
        raw.Send(c.bytes);
        if (c.closeAfter)
            raw.ShutdownWrite();
        // Each bad input must end this raw connection.
        EXPECT_TRUE(raw.ClosedByServer());
        EXPECT_TRUE(Logged(c.logged));
        // The other client is still served.
        EXPECT_EQ(app.Call("Echo", c.label).AsString(), c.label);
    }
    // The server itself keeps running after all the bad input.
    EXPECT_TRUE(server->Active());
}

TEST_F(SocketServing, OtherProtocolVersionsAreRefused) {
    Start();
    RawClient raw(server->Port());
    // One version above the supported one: the server answers with a refused Welcome naming that
    // version, then closes.
    raw.SendMessage(HelloMessage{kProtocolVersion + 1, "Echo", "", ""});
    const ProtocolMessage answer = raw.Receive();
    ASSERT_TRUE(std::holds_alternative<WelcomeMessage>(answer));
    const auto& welcome = std::get<WelcomeMessage>(answer);
    EXPECT_FALSE(welcome.Accepted);
    EXPECT_NE(
        welcome.Reason.find("Unsupported protocol version " + std::to_string(kProtocolVersion + 1)),
        AnsiString::npos);
    EXPECT_TRUE(raw.ClosedByServer());
}

TEST_F(SocketServing, CallErrorsBecomeErrorMessages) {
    Start();
    RawClient raw(server->Port());
    raw.Hello();
    struct Case {
        const char* name;
        const char* message;
        Integer code;
        const char* source;
    };
    // Non-OLE exceptions come back as E_UNEXPECTED, with "Exception" as the source for a plain
    // std::runtime_error, and a thrown int as "Unknown exception"; Self fails while the reply is
    // built, and its null source skips the code and source checks.
    const Case cases[] = {
        {"Invalid", "bad argument", E_UNEXPECTED, "EInvalidArgument"},
        {"Std", "plain C++ failure", E_UNEXPECTED, "Exception"},
        {"Int", "Unknown exception", E_UNEXPECTED, "Exception"},
        {"Self", "Dispatch objects cannot be sent", -1, nullptr},
        {"Nope", "Unknown name: Nope", DISP_E_UNKNOWNNAME, "TEcho"},
    };
    // Ids start at 11 and rise, so each Error's CallId proves it answers its own call.
    Integer id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raw.SendMessage(CallMessage{++id, c.name, DispatchKind::Method, {}});
        const ProtocolMessage answer = raw.Receive();
        ASSERT_TRUE(std::holds_alternative<ErrorMessage>(answer));
        const auto& e = std::get<ErrorMessage>(answer);
        EXPECT_EQ(e.CallId, id);
        EXPECT_NE(e.Message.find(c.message), AnsiString::npos) << e.Message;
        if (c.source) {
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_EQ(e.Source, c.source);
        }
    }
    // By-reference changes come back in the reply's arguments.
    raw.SendMessage(CallMessage{99, "Swap", DispatchKind::Method, {Variant("a"), Variant(2)}});
    // Swap exchanged its arguments, so the reply carries [2, "a"] for the ["a", 2] sent.
    const ProtocolMessage answer = raw.Receive();
    ASSERT_TRUE(std::holds_alternative<ReplyMessage>(answer));
    const auto& reply = std::get<ReplyMessage>(answer);
    EXPECT_EQ(reply.CallId, 99);
    ASSERT_EQ(reply.Args.size(), 2u);
    EXPECT_EQ(reply.Args[0].AsInteger(), 2);
    EXPECT_EQ(reply.Args[1].AsString(), "a");
}

TEST_F(SocketServing, IdleConnectionsAreClosed) {
    SocketServerOptions options;
    // With a 100 ms idle limit the server closes the connection after the first call; the client
    // then fails its next call and reports itself closed.
    options.IdleTimeoutMs = 100;
    Start(options);
    TSocketConnection c;
    Connect(c);
    const Variant app = c.AppServer();
    EXPECT_EQ(app.Call("Echo", 1).AsInteger(), 1);
    EXPECT_TRUE(eventually([&] { return server->ConnectionCount() == 0; }));
    EXPECT_TRUE(Logged("without a call"));
    EXPECT_THROW(app.Call("Echo", 2), EOleException);
    EXPECT_FALSE(c.Connected());
}

TEST_F(SocketServing, ConnectionsBeyondTheLimitAreRefused) {
    SocketServerOptions options;
    // One connection at most: the second handshake is refused while the first is still served.
    options.MaxConnections = 1;
    Start(options);
    TSocketConnection first;
    Connect(first);
    TSocketConnection second;
    try {
        Connect(second);
        ADD_FAILURE() << "second connection accepted";
    } catch (const EOleException& e) {
        EXPECT_NE(e.Message().find("Connection refused by server"), AnsiString::npos)
            << e.Message();
    }
    EXPECT_EQ(first.AppServer().Call("Echo", "still here").AsString(), "still here");
}

// A login object: its connection stays pre-login.
class TPreLoginEcho : public TEcho, public IPreLoginSession {};

// Before login the small limits and the short time-out hold, also for the calls of a pre-login
// session; a logged-in session gets the full limits. One address may hold only a few
// connections that have not logged in.
TEST_F(SocketServing, PreLoginConnectionsAreHeldToTheSmallLimits) {
    SocketServerOptions options;
    // The pre-login string limit of 1024 bytes stops the 10000-byte argument and the
    // 5000-character server name, while the logged-in "Echo" session echoes the same argument in
    // full.
    options.PreLoginLimits.MaxStringBytes = 1024;
    // Well below the client's five-second wait for the close, also on a busy machine. The
    // connections without a handshake below are held by the handshake time-out (ten seconds).
    options.PreLoginTimeoutMs = 1000;
    // At most two connections per address that have not logged in.
    options.MaxPreLoginPerAddress = 2;
    server = std::make_unique<TSocketServer>(
        "127.0.0.1", 0,
        [](const HandshakeInfo& info) -> DispatchRef {
            // Only "Login" gets a pre-login session; other names get a plain TEcho, so that
            // connection counts as logged in.
            if (info.ServerName == "Login")
                return std::make_shared<TPreLoginEcho>();
            return std::make_shared<TEcho>();
        },
        options);
    server->Start();
    const Variant big(AnsiString(10000, 'x'));

    RawClient loggedIn(server->Port());
    loggedIn.Hello();
    loggedIn.SendMessage(CallMessage{1, "Echo", DispatchKind::Method, {big}});
    const ProtocolMessage echoed = loggedIn.Receive();
    ASSERT_TRUE(std::holds_alternative<ReplyMessage>(echoed));
    EXPECT_EQ(std::get<ReplyMessage>(echoed).Result.AsString().size(), 10000u);

    {
        RawClient preLogin(server->Port());
        preLogin.SendMessage(HelloMessage{kProtocolVersion, "Login", "", "raw"});
        ASSERT_TRUE(std::holds_alternative<WelcomeMessage>(preLogin.Receive()));
        preLogin.SendMessage(CallMessage{1, "Echo", DispatchKind::Method, {big}});
        EXPECT_TRUE(preLogin.ClosedByServer());
        EXPECT_TRUE(Logged("exceeds the limit of 1024"));
    }
    {
        RawClient bigHello(server->Port());
        bigHello.SendMessage(HelloMessage{kProtocolVersion, AnsiString(5000, 'L'), "", "raw"});
        EXPECT_TRUE(bigHello.ClosedByServer());
    }
    {
        RawClient idle(server->Port());
        idle.SendMessage(HelloMessage{kProtocolVersion, "Login", "", "raw"});
        ASSERT_TRUE(std::holds_alternative<WelcomeMessage>(idle.Receive()));
        EXPECT_TRUE(idle.ClosedByServer());
        EXPECT_TRUE(Logged("closed after 1000 ms without a call"));
    }

    // The connections above must be gone before the slots are counted.
    ASSERT_TRUE(eventually([&] { return server->ConnectionCount() == 1; }));
    // Two connections without a handshake fill this address's pre-login slots; the logged-in
    // one does not count.
    RawClient first(server->Port());
    RawClient second(server->Port());
    // The logged-in connection plus the two without a handshake make three.
    EXPECT_TRUE(eventually([&] { return server->ConnectionCount() == 3; }));
    RawClient third(server->Port());
    // The third one from this address is refused at once with a Welcome whose reason says it is
    // not logged in.
    const ProtocolMessage refusal = third.Receive();
    ASSERT_TRUE(std::holds_alternative<WelcomeMessage>(refusal));
    EXPECT_NE(std::get<WelcomeMessage>(refusal).Reason.find("not logged in"), AnsiString::npos);
    EXPECT_TRUE(third.ClosedByServer());
    // The logged-in connection is still served after the refusal.
    loggedIn.SendMessage(CallMessage{2, "Echo", DispatchKind::Method, {Variant(7)}});
    EXPECT_TRUE(std::holds_alternative<ReplyMessage>(loggedIn.Receive()));
}

TEST_F(SocketServing, StopEndsConnectedClients) {
    Start();
    TSocketConnection clients[3];
    for (auto& c : clients)
        Connect(c);
    RawClient halfway(server->Port());
    halfway.Hello();
    // A 50-byte header with no payload leaves this connection in the middle of a frame when Stop
    // runs.
    halfway.Send(frameHeader(50));
    EXPECT_TRUE(eventually([&] { return server->ConnectionCount() == 4; }));
    server->Stop();
    EXPECT_FALSE(server->Active());
    // Checked right after Stop without polling, so Stop returns only once every connection is
    // gone.
    EXPECT_EQ(server->ConnectionCount(), 0);
    EXPECT_TRUE(halfway.ClosedByServer());
    for (auto& c : clients)
        EXPECT_THROW(c.AppServer().Call("Echo", 1), EOleException);
    // A stopped server can start again.
    server->Start();
    // The restarted server may listen on a different port, which Connect reads again.
    TSocketConnection again;
    Connect(again);
    EXPECT_EQ(again.AppServer().Call("Echo", 5).AsInteger(), 5);
}

TEST_F(SocketServing, BusyPortIsReported) {
    Start();
    // A second server on the port the first one holds; its Start must fail with an error naming
    // the address.
    TSocketServer second("127.0.0.1", server->Port(),
                         [](const HandshakeInfo&) { return std::make_shared<TEcho>(); });
    try {
        second.Start();
        ADD_FAILURE() << "bound twice";
    } catch (const ESocketConnectionError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot listen on 127.0.0.1:", 0), 0u) << e.Message();
    }
    EXPECT_FALSE(second.Active());
}

} // namespace
