// The TCP server of remote automation: accept loop, handshake, one session per connection.
#include "rt/automation/SocketServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SocketTuning.h"
#include "rt/CallerGone.h"
#include "rt/Exceptions.h"
#include "rt/Log.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/Frame.h"
#include "rt/automation/SocketConnection.h"

namespace rt {

namespace {

// Holds the replaceable log sink with the mutex that guards it; SetServerLog writes the sink and
// serverLog reads it.
struct LogSlot {
    std::mutex Lock;
    std::function<void(const AnsiString&)> Log;
};

// A function-local static, so the slot is built on first use whatever order other globals start
// in.
LogSlot& logSlot() {
    static LogSlot instance;
    return instance;
}

// Copies the sink under the lock and calls it only after releasing the lock, so a slow sink does
// not hold the lock, and a sink that calls SetServerLog does not deadlock. With no sink set, the
// text goes to LogRuntime.
void serverLog(const AnsiString& text) {
    std::function<void(const AnsiString&)> log;
    {
        LogSlot& s = logSlot();
        std::lock_guard guard(s.Lock);
        log = s.Log;
    }
    if (log)
        log(text);
    else
        LogRuntime.Write(text);
}

// The peer's address without its port.
AnsiString peerHost(const sockaddr_storage& addr) {
    // INET6_ADDRSTRLEN fits the text form of either family; the buffer is zero-filled, so a failed
    // inet_ntop yields an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr, text,
                  sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr, text,
                  sizeof text);
    else
        return "unknown peer";
    return text;
}

AnsiString peerName(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET)
        return peerHost(addr) + ":" +
               std::to_string(ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port));
    if (addr.ss_family == AF_INET6)
        return "[" + peerHost(addr) + "]:" +
               std::to_string(ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port));
    return peerHost(addr);
}

// Waits until fd has something to read (or was shut down); false after timeoutMs.
bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        // A time-out of zero or less becomes -1, which poll treats as waiting without limit.
        const int n = poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
        // When a signal interrupts poll, the wait starts over with the full time-out.
        if (n < 0 && errno == EINTR)
            continue;
        // Readiness, hang-up, error and any poll failure other than EINTR all return true; only a
        // time-out returns false, and the caller's following read then reports the failure.
        return n != 0;
    }
}

// Whether the peer has closed its side of the connection (or it broke). A client waiting for an
// answer keeps its side open, so this means nobody waits for the call that runs.
bool peerGone(int fd) {
    // POLLRDHUP reports the peer's half-close without consuming any data still queued on the
    // socket.
    pollfd p{fd, POLLRDHUP, 0};
    for (;;) {
        // A zero time-out takes a snapshot and never waits, so the check can run repeatedly while
        // a call is in progress.
        const int n = poll(&p, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
}

// A best-effort send for greetings and goodbyes: the write error text is discarded and only
// success is reported.
bool sendMessage(int fd, const ProtocolMessage& message) {
    AnsiString ignored;
    return WriteFrame(fd, EncodeMessage(message), ignored);
}

// Rethrows the stored exception and catches it by type, from most to least specific. EOleException
// keeps its own code and source. Other Exception types keep E_UNEXPECTED and use their class name
// as source. Standard and unknown exceptions report the source "Exception".
ErrorMessage errorFor(Integer callId, std::exception_ptr error) {
    ErrorMessage m;
    m.CallId = callId;
    m.ErrorCode = E_UNEXPECTED;
    try {
        std::rethrow_exception(error);
    } catch (const EOleException& e) {
        m.Message = e.Message();
        m.ErrorCode = e.ErrorCode();
        m.Source = e.Source();
    } catch (const Exception& e) {
        m.Message = e.Message();
        m.Source = e.ClassName();
    } catch (const std::exception& e) {
        m.Message = e.what();
        m.Source = "Exception";
    } catch (...) {
        m.Message = "Unknown exception";
        m.Source = "Exception";
    }
    return m;
}

// The answer to one call: a Reply, or an Error when the call or encoding its answer raised.
std::string answer(IDispatch& session, CallMessage& call) {
    // Encoding sits inside the try, so a result that cannot be encoded is still answered, as an
    // Error with the same CallId.
    try {
        ReplyMessage reply;
        reply.CallId = call.CallId;
        reply.Result = session.Invoke(call.Name, call.Kind, call.Args);
        // The argument list after Invoke travels back with the result, so values the session wrote
        // into the arguments reach the client.
        reply.Args = std::move(call.Args);
        return EncodeMessage(reply);
    } catch (...) {
        return EncodeMessage(errorFor(call.CallId, std::current_exception()));
    }
}

} // namespace

// Replaces the sink for every server in the process; an empty function restores the LogRuntime
// fallback. A serverLog already running keeps the sink it copied.
void SetServerLog(std::function<void(const AnsiString&)> log) {
    LogSlot& s = logSlot();
    std::lock_guard guard(s.Lock);
    s.Log = std::move(log);
}

TSocketServer::TSocketServer(AnsiString bindAddress, int port, SessionFactory factory,
                             SocketServerOptions options)
    : m_bindAddress(std::move(bindAddress)), m_port(port), m_factory(std::move(factory)),
      m_options(options) {
    // Without a factory, the ServerName from the client's Hello is created as an OLE object, and
    // its dispatch interface becomes the session.
    if (!m_factory)
        m_factory = [](const HandshakeInfo& info) {
            return CreateOleObject(info.ServerName).AsDispatch();
        };
    // The wake pipe lets other threads interrupt the accept loop's poll. It is non-blocking, so
    // wake never blocks and the loop can drain the pipe until it is empty.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EOSError(AnsiString("Cannot create the server's wake pipe: ") + std::strerror(errno));
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
}

TSocketServer::~TSocketServer() {
    Stop();
    // A session that stopped the server from its own call may still be finishing.
    const auto self = std::this_thread::get_id();
    // A thread cannot join itself, so a connection thread that is the current one is detached; the
    // others are joined before their descriptors are closed.
    for (auto& c : m_connections) {
        if (c->Thread.joinable()) {
            if (c->Thread.get_id() == self)
                c->Thread.detach();
            else
                c->Thread.join();
        }
        if (c->Fd >= 0)
            close(c->Fd);
    }
    close(m_wakeRead);
    close(m_wakeWrite);
}

void TSocketServer::Start() {
    // Calling Start while the server is active does nothing.
    if (m_active)
        return;
    // Joins connections left over from an earlier run before listening again.
    reap(true);
    const AnsiString where = m_bindAddress + ":" + std::to_string(m_port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_PASSIVE and a null node (an empty bind address), getaddrinfo yields wildcard
    // addresses, so the server listens on every interface.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(m_bindAddress.empty() ? nullptr : m_bindAddress.c_str(),
                               std::to_string(m_port).c_str(), &hints, &found);
    if (rc != 0)
        throw ESocketConnectionError("Cannot listen on " + where + ": " + gai_strerror(rc),
                                     kRemoteLinkError, "TSocketServer");
    // Owns the getaddrinfo list, so each throw below still frees it.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    // This is the error reported when the resolved list holds no entry at all.
    int lastError = EADDRNOTAVAIL;
    int fd = -1;
    // Tries the resolved addresses in order and keeps the first one that both binds and listens.
    for (const addrinfo* ai = list.get(); ai && fd < 0; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int one = 1;
        // SO_REUSEADDR lets a restarted server bind the port while earlier connections still
        // linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, 64) != 0) {
            lastError = errno;
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        throw ESocketConnectionError("Cannot listen on " + where + ": " + std::strerror(lastError),
                                     kRemoteLinkError, "TSocketServer");
    // Port 0 asks the system for a free port, and getsockname reads the one chosen; e.g. if the
    // system picks 40123, m_boundPort becomes 40123.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    m_boundPort = bound.ss_family == AF_INET6
                      ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_listenFd = fd;
    // The stop flag is cleared before the loop thread starts, so a flag left by an earlier Stop
    // does not end the new loop at once.
    m_stopping = false;
    m_active = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void TSocketServer::Stop() {
    // exchange lets only one of several concurrent Stop callers continue; an inactive server
    // returns at once.
    if (!m_active.load() || m_stopping.exchange(true))
        return;
    // Cut the links before the server reports itself inactive, so that a session call that
    // ends because the server stops cannot slip its answer through to the client.
    {
        std::lock_guard guard(m_lock);
        for (auto& c : m_connections)
            shutdown(c->Fd, SHUT_RDWR);
    }
    m_active = false;
    // Interrupts the accept loop's poll so it sees m_stopping and returns.
    wake();
    if (m_acceptThread.joinable()) {
        // When Stop runs on the accept thread itself, that thread is detached, because it cannot
        // join itself.
        if (m_acceptThread.get_id() == std::this_thread::get_id())
            m_acceptThread.detach();
        else
            m_acceptThread.join();
    }
    close(m_listenFd);
    m_listenFd = -1;
    {
        std::lock_guard guard(m_lock);
        // A second pass reaches connections the accept loop added after the first pass but before
        // it exited.
        for (auto& c : m_connections)
            shutdown(c->Fd, SHUT_RDWR);
    }
    // Joins every connection thread except the caller's own and closes their descriptors.
    reap(true);
}

AnsiString TSocketServer::admission(const AnsiString& host) const {
    int total = 0;
    int fromHost = 0;
    int preLoginFromHost = 0;
    for (const auto& c : m_connections) {
        if (c->Done)
            continue;
        ++total;
        if (c->Host == host) {
            ++fromHost;
            // A connection counts as pre-login until handshake sets LoggedIn for a session that is
            // not an IPreLoginSession.
            preLoginFromHost += c->LoggedIn ? 0 : 1;
        }
    }
    if (total >= m_options.MaxConnections)
        return "The server has too many connections";
    if (fromHost >= m_options.MaxConnectionsPerAddress)
        return "The server has too many connections from your address";
    if (preLoginFromHost >= m_options.MaxPreLoginPerAddress)
        return "The server has too many connections from your address that have not logged in";
    return {};
}

// Finished connections still waiting to be reaped are not counted.
int TSocketServer::ConnectionCount() const {
    std::lock_guard guard(m_lock);
    int n = 0;
    for (const auto& c : m_connections)
        n += c->Done ? 0 : 1;
    return n;
}

// Any thread may call this. The byte's value does not matter, because the accept loop only drains
// the pipe.
void TSocketServer::wake() {
    const char byte = 1;
    // A full pipe already wakes the loop.
    [[maybe_unused]] const ssize_t n = write(m_wakeWrite, &byte, 1);
}

void TSocketServer::reap(bool all) {
    // Joins finished connections (all of them when stopping), outside the lock.
    std::vector<std::unique_ptr<Connection>> finished;
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // The current thread's own connection is skipped, so it is never asked to join itself
            // and its Connection is not freed while it runs.
            const bool mine = (*it)->Thread.get_id() == self;
            if (!mine && ((*it)->Done || all)) {
                // Joining waits until the lock is released, because a connection thread can itself
                // take m_lock (secure does) and could not finish otherwise.
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->Thread.joinable())
            c->Thread.join();
        // The descriptor is closed only after its thread has ended; serve only shuts it down.
        close(c->Fd);
    }
}

void TSocketServer::acceptLoop() {
    // Slot 0 is the listening socket and slot 1 the wake pipe; polling both lets wake end the
    // unbounded wait.
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    while (!m_stopping) {
        const int n = poll(fds, 2, -1);
        // EINTR simply loops again; any other poll failure ends the accept loop.
        if (n < 0 && errno != EINTR) {
            serverLog(AnsiString("accept loop stopped: ") + std::strerror(errno));
            return;
        }
        // Any wake drains the pipe and reaps finished connections; each connection thread wakes
        // the loop when it ends, so its thread is joined soon after.
        if (fds[1].revents) {
            char drain[64];
            while (read(m_wakeRead, drain, sizeof drain) > 0) {
            }
            reap(false);
        }
        // A round that only woke, or one during a stop, accepts nothing.
        if (m_stopping || !(fds[0].revents & POLLIN))
            continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        // A failed accept is ignored and the loop keeps listening.
        if (fd < 0)
            continue;
        auto connection = std::make_unique<Connection>();
        connection->Fd = fd;
        connection->Peer = peerName(peer);
        connection->Host = peerHost(peer);
        // The lock spans admission and push_back, so Stop, reap and ConnectionCount never see the
        // list half-changed while it is counted and extended.
        std::unique_lock guard(m_lock);
        if (AnsiString refused = admission(connection->Host); !refused.empty()) {
            // Released before the refusal is sent, so a slow send does not hold up other threads.
            guard.unlock();
            serverLog("refused " + connection->Peer + ": " + refused);
            WelcomeMessage refusal;
            refusal.Reason = refused;
            // A peer that does not read must not hold up the accept loop.
            TuneCallSocket(fd, 1000);
            sendMessage(fd, refusal);
            close(fd);
            continue;
        }
        // An admitted socket gets the configured send time-out; secure tunes the plain end of a
        // TLS link again.
        TuneCallSocket(fd, m_options.SendTimeoutMs);
        Connection& c = *connection;
        // Each Connection lives behind a unique_ptr, so the reference the thread captures stays
        // valid as the vector grows; only reap frees it, after joining the thread.
        m_connections.push_back(std::move(connection));
        c.Thread = std::thread([this, &c] {
            serve(c);
            // From here on, admission and ConnectionCount stop counting this connection, and wake
            // tells the loop to reap it.
            c.Done = true;
            wake();
        });
    }
}

bool TSocketServer::secure(Connection& c) {
    // Waits for the first bytes, so the TLS check below has data to peek at.
    if (!waitReadable(c.Fd, m_options.HandshakeTimeoutMs)) {
        serverLog(c.Peer + ": no handshake within " + std::to_string(m_options.HandshakeTimeoutMs) +
                  " ms");
        return false;
    }
    // Peeking consumes nothing, so a plain client's bytes remain for the handshake that follows.
    if (!PeekTlsHandshake(c.Fd, m_options.HandshakeTimeoutMs)) {
        // A plain connection is allowed only from loopback, and it continues unencrypted on the
        // raw socket.
        if (IsLoopbackPeer(c.Fd))
            return true;
        serverLog(c.Peer + ": refused: a plain connection from another computer");
        WelcomeMessage refusal;
        refusal.Reason = "This server accepts connections from other computers only over TLS";
        sendMessage(c.Fd, refusal);
        return false;
    }
    try {
        // On success the relay thread owns the TCP socket and c.Fd switches to the plain end of
        // the pair. The switch happens under m_lock, which Stop and reap hold while they read
        // c.Fd.
        auto link = TlsLink::Accept(*m_options.Tls, c.Fd, m_options.HandshakeTimeoutMs);
        TuneCallSocket(link->PlainFd(), m_options.SendTimeoutMs);
        // The link owns the socket now; the connection reads and writes the plain end.
        std::lock_guard guard(m_lock);
        c.Fd = link->PlainFd();
        c.Tls = std::move(link);
        return true;
    } catch (const Exception& e) {
        serverLog(c.Peer + ": " + LogSafe(e.Message()));
        return false;
    }
}

DispatchRef TSocketServer::handshake(Connection& c) {
    std::string payload;
    AnsiString error;
    // The client is not known yet, so the wait and the read use the handshake time-out and the
    // pre-login limits.
    if (!waitReadable(c.Fd, m_options.HandshakeTimeoutMs)) {
        serverLog(c.Peer + ": no handshake within " + std::to_string(m_options.HandshakeTimeoutMs) +
                  " ms");
        return nullptr;
    }
    const WireLimits& limits = m_options.PreLoginLimits;
    const ReadStatus status =
        ReadFrame(c.Fd, payload, limits.MaxFrameBytes, m_options.HandshakeTimeoutMs, error);
    // A client that closed before sending Hello is dropped without a log line.
    if (status == ReadStatus::Closed)
        return nullptr;
    if (status != ReadStatus::Ok) {
        serverLog(c.Peer + ": bad handshake frame: " + error);
        return nullptr;
    }
    MessageDecodeResult decoded = DecodeMessage(payload, limits);
    // The bytes are no longer needed; the decoded message is all that stays.
    std::string().swap(payload);
    // decoded is false when decoding failed, and its Reason then says why.
    const auto* hello = decoded ? std::get_if<HelloMessage>(&decoded.Message) : nullptr;
    if (!hello) {
        const AnsiString why =
            decoded ? AnsiString("expected Hello, got ") + MessageTagName(TagOf(decoded.Message))
                    : decoded.Reason;
        serverLog(c.Peer + ": bad handshake: " + LogSafe(why));
        CloseMessage bye;
        bye.Reason = "Bad handshake: " + why;
        sendMessage(c.Fd, bye);
        return nullptr;
    }
    WelcomeMessage welcome;
    // A version mismatch is answered with a Welcome carrying a Reason that names both versions,
    // e.g. "Unsupported protocol version 2 (this server speaks 3)".
    if (hello->Version != kProtocolVersion) {
        welcome.Reason = "Unsupported protocol version " + std::to_string(hello->Version) +
                         " (this server speaks " + std::to_string(kProtocolVersion) + ")";
        serverLog(c.Peer + ": refused: " + welcome.Reason);
        sendMessage(c.Fd, welcome);
        return nullptr;
    }
    HandshakeInfo info{hello->ServerName, hello->Ticket, hello->ClientInfo, c.Peer, c.Host};
    DispatchRef session;
    // Any factory failure, including a null session, becomes the Reason of the refusing Welcome.
    try {
        session = m_factory(info);
        if (!session)
            welcome.Reason = "Unknown server class " + info.ServerName;
    } catch (const Exception& e) {
        welcome.Reason = e.Message();
    } catch (const std::exception& e) {
        welcome.Reason = e.what();
    } catch (...) {
        welcome.Reason = "Unknown exception";
    }
    if (!session) {
        serverLog(c.Peer + ": refused " + LogSafe(info.ServerName) + ": " +
                  LogSafe(welcome.Reason, kLogLineBytes / 2));
        sendMessage(c.Fd, welcome);
        return nullptr;
    }
    welcome.Accepted = true;
    // m_sessionCount counts sessions accepted over the server's life; e.g. the third one for class
    // X is "session 3 of X".
    welcome.SessionInfo = "session " + std::to_string(++m_sessionCount) + " of " + info.ServerName;
    // A session that implements IPreLoginSession starts not logged in, and serve then holds it to
    // the pre-login limits and time-outs; any other session is logged in at once.
    c.LoggedIn = dynamic_cast<IPreLoginSession*>(session.get()) == nullptr;
    // If the Welcome cannot be sent, the session is dropped and the connection ends.
    if (!sendMessage(c.Fd, welcome))
        return nullptr;
    return session;
}

void TSocketServer::serve(Connection& c) {
    // Either failure here only shuts the socket down; reap closes it later.
    if (m_options.Tls && !secure(c)) {
        shutdown(c.Fd, SHUT_RDWR);
        return;
    }
    DispatchRef session = handshake(c);
    if (!session) {
        shutdown(c.Fd, SHUT_RDWR);
        return;
    }
    // LoggedIn is read once, so the limits and time-outs chosen here hold for the whole
    // connection.
    const bool loggedIn = c.LoggedIn;
    const WireLimits& limits = loggedIn ? m_options.Limits : m_options.PreLoginLimits;
    const int idleMs = loggedIn ? m_options.IdleTimeoutMs : m_options.PreLoginTimeoutMs;
    const int frameMs = loggedIn ? m_options.ReadTimeoutMs : m_options.HandshakeTimeoutMs;
    std::string payload;
    AnsiString error;
    // Each round waits up to idleMs for a frame, reads it within frameMs, decodes it and answers;
    // only a Call keeps the loop going.
    while (!m_stopping) {
        if (!waitReadable(c.Fd, idleMs)) {
            serverLog(c.Peer + ": closed after " + std::to_string(idleMs) + " ms without a call");
            CloseMessage bye;
            bye.Reason = "Idle time-out";
            sendMessage(c.Fd, bye);
            break;
        }
        const ReadStatus status = ReadFrame(c.Fd, payload, limits.MaxFrameBytes, frameMs, error);
        if (status == ReadStatus::Closed)
            break;
        if (status != ReadStatus::Ok) {
            if (!m_stopping)
                serverLog(c.Peer + ": closed: " + error);
            break;
        }
        MessageDecodeResult decoded = DecodeMessage(payload, limits);
        if (!decoded) {
            serverLog(c.Peer + ": closed: malformed message: " + LogSafe(decoded.Reason));
            CloseMessage bye;
            bye.Reason = "Malformed message: " + decoded.Reason;
            sendMessage(c.Fd, bye);
            break;
        }
        if (auto* call = std::get_if<CallMessage>(&decoded.Message)) {
            std::string reply;
            {
                const int fd = c.Fd;
                // While the call runs, CallerScope carries a check that reports whether the client
                // has closed its side; the scope ends before the reply is written.
                CallerScope caller([fd] { return peerGone(fd); });
                reply = answer(*session, *call);
            }
            // A failed write, including one that hits the send time-out, ends the connection;
            // during Stop such failures are not logged.
            if (!WriteFrame(c.Fd, reply, error)) {
                if (!m_stopping)
                    serverLog(c.Peer + ": closed: " + error);
                break;
            }
            continue;
        }
        // A Close from the client ends the loop without a reply.
        if (std::holds_alternative<CloseMessage>(decoded.Message))
            break;
        // Any other message type is a protocol error, answered with a Close that names the type.
        const AnsiString why =
            AnsiString("unexpected ") + MessageTagName(TagOf(decoded.Message)) + " message";
        serverLog(c.Peer + ": closed: " + why);
        CloseMessage bye;
        bye.Reason = "Protocol error: " + why;
        sendMessage(c.Fd, bye);
        break;
    }
    // The session object goes with its connection; the descriptor is closed by whoever joins.
    session.reset();
    shutdown(c.Fd, SHUT_RDWR);
}

} // namespace rt
