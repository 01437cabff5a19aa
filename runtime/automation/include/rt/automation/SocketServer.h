#pragma once
// TSocketServer: the TCP side of remote automation. An accept loop runs on its own thread and
// each connection gets a thread that shakes hands (Hello/Welcome), asks the session factory for
// the connection's session object, and serves that object's calls until the client closes,
// the connection stays idle too long, or the server stops. The session object lives exactly as
// long as its connection.
//
// Outside input never brings the server down: a malformed frame or message, an oversized
// length or an unexpected message is logged (SetServerLog) and closes that connection only.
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
#include "rt/automation/WireFormat.h"

namespace rt {

// What a client said about itself in its Hello, and where it connected from.
struct HandshakeInfo {
    AnsiString ServerName;
    AnsiString Ticket;
    AnsiString ClientInfo;
    AnsiString PeerAddress;
};

// Creates the session object of a new connection. Raising refuses the connection; the
// exception's message is the reason the client sees. Answering nullptr refuses it too.
using SessionFactory = std::function<DispatchRef(const HandshakeInfo& info)>;

struct SocketServerOptions {
    WireLimits Limits;
    // Time a new connection has to send its Hello.
    int HandshakeTimeoutMs = 10000;
    // Time a started frame may take to arrive completely.
    int ReadTimeoutMs = 60000;
    // A connection without a call for this long is closed (<= 0: never).
    int IdleTimeoutMs = 30 * 60 * 1000;
    // Time a blocked answer may wait for a client that does not read.
    int SendTimeoutMs = 60000;
    // Connections beyond this many are closed at once.
    int MaxConnections = 256;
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
        std::thread Thread;
        std::atomic<bool> Done{false};
    };

    void acceptLoop();
    void serve(Connection& connection);
    // Waits for the client's Hello and answers it; the session object, or nullptr when refused.
    DispatchRef handshake(Connection& connection);
    void reap(bool all);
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
