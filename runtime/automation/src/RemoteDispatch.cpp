// The client side of a remote session: opening the socket, the handshake, and the proxy whose
// calls travel as messages.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SocketTuning.h"
#include "rt/automation/Frame.h"
#include "rt/automation/Protocol.h"
#include "rt/automation/SocketConnection.h"

namespace rt {

namespace {

// Source name attached to every link error raised here.
constexpr const char* kLinkSource = "TSocketConnection";

long long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

AnsiString errnoText(int error) {
    return std::strerror(error);
}

// Clears O_NONBLOCK after the connect so later reads and writes block; the frame functions bound
// them with poll.
void setBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Waits for a non-blocking connect; 0 or the errno it failed with.
int finishConnect(int fd, long long deadline) {
    for (;;) {
        const long long left = deadline - monotonicMs();
        if (left <= 0)
            return ETIMEDOUT;
        // Writability signals that the non-blocking connect has finished, successfully or not;
        // SO_ERROR then gives its result, 0 on success.
        pollfd p{fd, POLLOUT, 0};
        const int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A poll time-out means the deadline has been reached.
        if (n == 0)
            return ETIMEDOUT;
        int error = 0;
        socklen_t len = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            return errno;
        return error;
    }
}

// Opens a TCP connection to the first address of host that answers within the time-out.
int connectTcp(const SocketChannelParams& params) {
    const AnsiString where = params.Address + ":" + std::to_string(params.Port);
    auto unable = [&](const AnsiString& why) {
        return ESocketConnectionError("Unable to connect to " + where + ": " + why,
                                      kRemoteLinkError, kLinkSource);
    };
    if (params.Address.empty())
        throw ESocketConnectionError("Unable to connect: no server address given", kRemoteLinkError,
                                     kLinkSource);
    // The port range is checked before any name resolution.
    if (params.Port <= 0 || params.Port > 65535)
        throw unable("invalid port");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Passes the port as the service string, so each returned address already carries it.
    const int rc =
        getaddrinfo(params.Address.c_str(), std::to_string(params.Port).c_str(), &hints, &found);
    if (rc != 0)
        throw unable(gai_strerror(rc));
    // Frees the address list on every exit, including the throws below.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);

    // One deadline is shared by all addresses; a ConnectTimeoutMs of zero or less means 10000 ms.
    const long long deadline =
        monotonicMs() + (params.ConnectTimeoutMs > 0 ? params.ConnectTimeoutMs : 10000);
    // Reported only if no address produced its own error.
    int lastError = ECONNREFUSED;
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        // Non-blocking, so connect returns EINPROGRESS and finishConnect can bound the wait by the
        // deadline.
        const int fd =
            socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0)
            error = errno == EINPROGRESS ? finishConnect(fd, deadline) : errno;
        if (error == 0) {
            setBlocking(fd);
            TuneCallSocket(fd, params.ReadTimeoutMs);
            return fd;
        }
        lastError = error;
        close(fd);
        // A time-out means the shared deadline is spent, so the remaining addresses are not tried.
        if (error == ETIMEDOUT)
            break;
    }
    throw unable(errnoText(lastError));
}

AnsiString clientInfo() {
    return "Kormel client, process " + std::to_string(getpid());
}

// A dispatch object whose calls go through a channel.
class RemoteDispatch : public IDispatch {
public:
    explicit RemoteDispatch(std::shared_ptr<SocketChannel> channel)
        : m_channel(std::move(channel)) {}

    // args are in-out: the channel writes the returned argument values back into them.
    Variant Invoke(std::string_view name, DispatchKind kind, std::vector<Variant>& args) override {
        return m_channel->Call(name, kind, args);
    }

private:
    std::shared_ptr<SocketChannel> m_channel;
};

} // namespace

SocketChannel::SocketChannel(int fd, SocketChannelParams params, std::unique_ptr<TlsLink> tls)
    : m_tls(std::move(tls)), m_fd(fd), m_params(std::move(params)) {}

SocketChannel::~SocketChannel() {
    // Closing the plain end ends the TLS relay, which m_tls then waits for.
    if (m_fd >= 0)
        close(m_fd);
}

// Connects, optionally wraps the socket in TLS, then sends Hello and requires an accepted Welcome.
// Any failure throws, and the partly built channel is destroyed, which closes its descriptor.
std::shared_ptr<SocketChannel> SocketChannel::Open(const SocketChannelParams& params) {
    SocketChannelParams p = params;
    if (p.ClientInfo.empty())
        p.ClientInfo = clientInfo();
    int fd = connectTcp(p);
    // Settings given in params take precedence over ClientTls().
    const TlsClientSettings tlsSettings = p.Tls ? *p.Tls : ClientTls();
    std::unique_ptr<TlsLink> tls;
    // TLS is used when Required, or in Auto mode unless the peer is on loopback.
    if (tlsSettings.Mode == TlsMode::Required ||
        (tlsSettings.Mode == TlsMode::Auto && !IsLoopbackPeer(fd))) {
        try {
            tls = TlsLink::Connect(tlsSettings, fd, p.Address, p.ConnectTimeoutMs);
        } catch (const Exception& e) {
            // The TCP descriptor is closed here because no channel owns it yet.
            close(fd);
            throw ESocketConnectionError("Unable to connect to " + p.Address + ":" +
                                             std::to_string(p.Port) + ": " + e.Message(),
                                         kRemoteLinkError, kLinkSource);
        }
        // From here on, the channel talks through the TLS link's plain descriptor, which gets the
        // same call tuning as the TCP one.
        fd = tls->PlainFd();
        TuneCallSocket(fd, p.ReadTimeoutMs);
    }
    std::shared_ptr<SocketChannel> channel(new SocketChannel(fd, p, std::move(tls)));
    // The handshake runs under the call lock, as Call does, so fail and closeLocked run under the
    // same conditions.
    std::lock_guard guard(channel->m_callLock);

    HelloMessage hello;
    hello.ServerName = p.ServerName;
    hello.Ticket = p.Ticket;
    hello.ClientInfo = p.ClientInfo;
    AnsiString error;
    if (!WriteFrame(fd, EncodeMessage(hello), error))
        channel->fail("Unable to connect to " + p.Address + ":" + std::to_string(p.Port) + ": " +
                      error);
    std::string payload;
    const ReadStatus status =
        ReadFrame(fd, payload, p.Limits.MaxFrameBytes, p.ReadTimeoutMs, error);
    // A close before any byte of the answer is reported as a refusal by the server.
    if (status == ReadStatus::Closed)
        channel->fail("Connection refused by server: the connection was closed");
    if (status != ReadStatus::Ok)
        channel->fail("No answer from the application server: " + error);
    MessageDecodeResult decoded = DecodeMessage(payload, p.Limits);
    if (!decoded)
        channel->fail("Invalid answer from the application server: " + decoded.Reason);
    const auto* welcome = std::get_if<WelcomeMessage>(&decoded.Message);
    if (!welcome)
        channel->fail(AnsiString("Invalid answer from the application server: unexpected ") +
                      MessageTagName(TagOf(decoded.Message)) + " message");
    if (!welcome->Accepted)
        channel->fail("Connection refused by server: " + welcome->Reason);
    channel->m_sessionInfo = welcome->SessionInfo;
    return channel;
}

// exchange makes the shutdown happen only once even if Close and a failing call race; the shutdown
// also wakes a thread blocked reading m_fd.
void SocketChannel::closeLocked() {
    // The descriptor stays open until destruction so another thread may still shut it down.
    if (m_alive.exchange(false))
        shutdown(m_fd, SHUT_RDWR);
}

// Marks the channel dead before throwing, so every later Call is refused with "Not connected".
void SocketChannel::fail(const AnsiString& message) {
    closeLocked();
    throw EOleException(message, kRemoteLinkError, kLinkSource);
}

// m_callLock serialises calls, so each request is followed by exactly one read of its answer.
Variant SocketChannel::Call(std::string_view name, DispatchKind kind, std::vector<Variant>& args) {
    std::lock_guard guard(m_callLock);
    if (!m_alive)
        throw EOleException("Not connected to the application server", kRemoteLinkError,
                            kLinkSource);
    CallMessage call;
    // Ids increase per channel, so an answer meant for another call is detected below.
    call.CallId = m_nextCallId++;
    call.Name = AnsiString(name);
    call.Kind = kind;
    call.Args = args;
    // Values that cannot be sent raise here, before anything went out: the link stays usable.
    const std::string request = EncodeMessage(call);

    AnsiString error;
    if (!WriteFrame(m_fd, request, error))
        fail("Connection to the application server was lost: " + error);
    std::string payload;
    // fail throws, so no case falls through to the next.
    switch (
        ReadFrame(m_fd, payload, m_params.Limits.MaxFrameBytes, m_params.ReadTimeoutMs, error)) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::Closed:
        fail("Connection to the application server was lost: closed by the server");
    case ReadStatus::Timeout:
        fail("The application server did not answer within " +
             std::to_string(m_params.ReadTimeoutMs) + " ms");
    case ReadStatus::TooLarge:
        fail("Invalid answer from the application server: " + error);
    case ReadStatus::Error:
        fail("Connection to the application server was lost: " + error);
    }

    MessageDecodeResult decoded = DecodeMessage(payload, m_params.Limits);
    if (!decoded)
        fail("Invalid answer from the application server: " + decoded.Reason);
    if (auto* reply = std::get_if<ReplyMessage>(&decoded.Message)) {
        if (reply->CallId != call.CallId)
            fail("Invalid answer from the application server: reply to call " +
                 std::to_string(reply->CallId) + " instead of " + std::to_string(call.CallId));
        // Arguments are in-out, so the reply must return exactly as many as were sent; they then
        // replace the caller's values in place.
        if (reply->Args.size() != args.size())
            fail("Invalid answer from the application server: " +
                 std::to_string(reply->Args.size()) + " arguments returned for " +
                 std::to_string(args.size()));
        for (std::size_t i = 0; i < args.size(); ++i)
            args[i] = std::move(reply->Args[i]);
        return std::move(reply->Result);
    }
    if (auto* err = std::get_if<ErrorMessage>(&decoded.Message)) {
        if (err->CallId != call.CallId)
            fail("Invalid answer from the application server: error for call " +
                 std::to_string(err->CallId) + " instead of " + std::to_string(call.CallId));
        // An error answer for this call is raised as the server's own exception; the link stays
        // alive for further calls.
        throw EOleException(err->Message, err->ErrorCode, err->Source);
    }
    if (auto* closing = std::get_if<CloseMessage>(&decoded.Message))
        fail("The application server closed the connection: " + closing->Reason);
    fail(AnsiString("Invalid answer from the application server: unexpected ") +
         MessageTagName(TagOf(decoded.Message)) + " message");
}

// If the lock is free, a Close message is sent on a best-effort basis before the shutdown; if a
// call holds the lock, no message is sent.
void SocketChannel::Close(std::string_view reason) {
    std::unique_lock guard(m_callLock, std::try_to_lock);
    if (!guard.owns_lock()) {
        // A call is waiting for its answer: wake it, it fails and releases the lock.
        if (m_alive.exchange(false))
            shutdown(m_fd, SHUT_RDWR);
        // Waits until the interrupted call has released the lock, so no call is still using the
        // socket when Close returns.
        guard.lock();
        return;
    }
    if (!m_alive)
        return;
    CloseMessage message;
    message.Reason = AnsiString(reason);
    AnsiString ignored;
    WriteFrame(m_fd, EncodeMessage(message), ignored);
    closeLocked();
}

// RemoteDispatch holds a shared_ptr, so the channel lives as long as any proxy; shared_from_this
// requires the channel to be owned by a shared_ptr, which Open ensures.
DispatchRef SocketChannel::Dispatch() {
    return std::make_shared<RemoteDispatch>(shared_from_this());
}

} // namespace rt
