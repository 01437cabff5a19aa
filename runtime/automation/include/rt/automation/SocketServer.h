#pragma once
// TSocketServer: the TCP side of remote automation. An accept loop runs on its own thread and
// each connection gets a thread that shakes hands (Hello/Welcome), asks the session factory for
// the connection's session object, and serves that object's calls until the client closes,
// the connection stays idle too long, or the server stops. The session object lives exactly as
// long as its connection.
//
// Outside input never brings the server down: a malformed frame or message, an oversized
// length or an unexpected message is logged (SetServerLog) and closes that connection only.
// Texts a client sent reach the log escaped and cut (LogSafe).
//
// A connection is pre-login until its handshake gave a session object that is no
// IPreLoginSession: until then its messages are held to the much smaller PreLoginLimits, it is
// closed after PreLoginTimeoutMs without a call, and one address may hold only
// MaxPreLoginPerAddress such connections (MaxConnectionsPerAddress in all), so that clients
// nobody has authenticated can neither exhaust memory nor take the slots of others.
// An exception raised by a call is answered as an Error message: an EOleException with its
// message, ErrorCode and Source as they are (so the client sees what an in-process caller
// sees); any other exception with its message, E_UNEXPECTED and its class name as source.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "rt/Dispatch.h"
#include "rt/automation/Protocol.h"
#include "rt/automation/Tls.h"
#include "rt/automation/WireFormat.h"

namespace rt {

// What a client said about itself in its Hello, and where it connected from.
struct HandshakeInfo {
    AnsiString ServerName;
    AnsiString Ticket;
    AnsiString ClientInfo;
    AnsiString PeerAddress;
    // The peer's address without the port.
    AnsiString PeerHost;
};

// Implemented by a session object that serves clients who have not logged in (a login object):
// its connection keeps the pre-login limits and time-out.
class IPreLoginSession {
public:
    virtual ~IPreLoginSession() = default;
};

// Creates the session object of a new connection. Raising refuses the connection; the
// exception's message is the reason the client sees. Answering nullptr refuses it too.
using SessionFactory = std::function<DispatchRef(const HandshakeInfo& info)>;

struct SocketServerOptions {
    // Bounds on the messages of logged-in sessions.
    WireLimits Limits;
    // Bounds on the Hello and on the messages of pre-login sessions: enough for a handshake and
    // a login, far too little to make the server allocate much.
    WireLimits PreLoginLimits{64u << 10, 4, 256, 16u << 10};
    // Time a new connection has to send its Hello, and a started frame of a pre-login
    // connection has to arrive completely.
    int HandshakeTimeoutMs = 10000;
    // A pre-login session without a call for this long is closed.
    int PreLoginTimeoutMs = 15000;
    // Time a started frame may take to arrive completely.
    int ReadTimeoutMs = 60000;
    // A connection without a call for this long is closed (<= 0: never).
    int IdleTimeoutMs = 30 * 60 * 1000;
    // Time a blocked answer may wait for a client that does not read.
    int SendTimeoutMs = 60000;
    // Connections beyond this many are closed at once.
    int MaxConnections = 256;
    // Connections from one address (any port) beyond this many are refused.
    int MaxConnectionsPerAddress = 128;
    // Pre-login connections from one address beyond this many are refused.
    int MaxPreLoginPerAddress = 8;
    // With a certificate: connections that open with a TLS handshake are served over TLS, plain
    // ones only from loopback peers (the others are refused).
    std::shared_ptr<TlsServerContext> Tls;
};

// Where the servers of this process report refused connections and faults; nullptr restores
// the default (standard error). Process-wide, thread-safe.
void SetServerLog(std::function<void(const AnsiString&)> log);

class TSocketServer {
public:
    // factory empty: sessions are created with CreateOleObject(ServerName).
    TSocketServer(AnsiString bindAddress, int port, SessionFactory factory = {},
                  SocketServerOptions options = {});
    // Stops the server.
    ~TSocketServer();
    TSocketServer(const TSocketServer&) = delete;
    TSocketServer& operator=(const TSocketServer&) = delete;

    // Binds, listens and starts accepting; ESocketConnectionError when the address cannot be
    // bound. Does nothing when already active.
    void Start();
    // Stops accepting, closes every connection and waits for their threads (a call that is
    // running finishes first). May be called from a session's own call: that thread is then
    // left to finish by itself and joined by a later Stop or the destructor.
    void Stop();

    bool Active() const { return m_active.load(); }
    // The bound port (the chosen one when constructed with port 0); 0 before Start.
    int Port() const { return m_boundPort; }
    const AnsiString& BindAddress() const { return m_bindAddress; }
    // Connections currently being served.
    int ConnectionCount() const;

private:
    struct Connection {
        int Fd = -1;
        AnsiString Peer;
        AnsiString Host;
        // Set once the handshake gave a session that is not pre-login.
        std::atomic<bool> LoggedIn{false};
        // The TLS link whose plain end Fd is, when the client chose TLS.
        std::unique_ptr<TlsLink> Tls;
        std::thread Thread;
        std::atomic<bool> Done{false};
    };

    void acceptLoop();
    void serve(Connection& connection);
    // Waits for the client's Hello and answers it; the session object, or nullptr when refused.
    DispatchRef handshake(Connection& connection);
    // Starts TLS when the client opens with it; false when the connection is to be closed.
    bool secure(Connection& connection);
    void reap(bool all);
    // Why a new connection from host is refused; empty when it may be served.
    AnsiString admission(const AnsiString& host) const;
    void wake();

    AnsiString m_bindAddress;
    int m_port;
    SessionFactory m_factory;
    SocketServerOptions m_options;
    int m_listenFd = -1;
    std::atomic<bool> m_active{false};
    int m_boundPort = 0;
    // Wakes the accept loop (stop, a finished connection).
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<Integer> m_sessionCount{0};
    std::thread m_acceptThread;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace rt
