// TLS links: contexts, handshakes with time-outs, and the relay between the encrypted socket and
// the plain socket pair the frame layer uses.
#include "rt/automation/Tls.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "rt/SysUtils.h"

namespace rt {

namespace {

// A relay with something to send that cannot move it for this long gives the link up.
constexpr int kStalledMs = 60000;

std::mutex& settingsLock() {
    static std::mutex instance;
    return instance;
}

// Process-wide client TLS settings, read and replaced only under settingsLock by ClientTls and
// SetClientTls.
TlsClientSettings& settingsSlot() {
    static TlsClientSettings instance;
    return instance;
}

// The library's reason for the last failure, and the queue cleared.
AnsiString sslReason() {
    AnsiString text;
    // Pops each queued error code and joins their texts with "; ".
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text.empty() ? AnsiString("no reason given") : text;
}

// Monotonic milliseconds are unaffected by wall-clock changes, so deadlines and stall checks stay
// correct.
long long linkClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Keeps the other status flags; if F_GETFL fails, the descriptor is left unchanged.
void setNonBlocking(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

struct CtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFree>;

// The library writes to the socket without MSG_NOSIGNAL: a peer that has gone would raise
// SIGPIPE and end the process. While a guard lives, the calling thread holds SIGPIPE back, and
// one that arose meanwhile is dropped (the write fails with EPIPE instead).
class PipeSignalGuard {
public:
    PipeSignalGuard() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        // Records whether SIGPIPE was already pending, so the destructor discards only one raised
        // while the guard lived.
        m_wasPending = pending();
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalGuard() {
        if (!m_wasPending && pending()) {
            const timespec none{};
            // A zero timespec makes sigtimedwait take the pending SIGPIPE without waiting.
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        // Restores the previous mask, so SIGPIPE is unblocked only if it was unblocked before.
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
    static bool pending() {
        sigset_t set;
        sigpending(&set);
        return sigismember(&set, SIGPIPE) == 1;
    }

    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

// Runs a non-blocking handshake step until it completes or the time is up.
void handshake(SSL* ssl, int fd, int timeoutMs, bool server) {
    const PipeSignalGuard quiet;
    // A time-out of zero or less falls back to 10000 ms.
    const long long deadline = linkClockMs() + (timeoutMs > 0 ? timeoutMs : 10000);
    for (;;) {
        // Clearing the queue first lets SSL_get_error judge this step alone.
        ERR_clear_error();
        const int rc = server ? SSL_accept(ssl) : SSL_connect(ssl);
        if (rc == 1)
            return;
        const int error = SSL_get_error(ssl, rc);
        short events = 0;
        // The library asks to wait until the socket is readable or writable; poll waits for that,
        // and the step is retried.
        if (error == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (error == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        else if (error == SSL_ERROR_SSL && !server && SSL_get_verify_result(ssl) != X509_V_OK)
            throw ETlsError(AnsiString("TLS handshake failed: the server's certificate is not "
                                       "trusted: ") +
                            X509_verify_cert_error_string(SSL_get_verify_result(ssl)));
        else
            throw ETlsError("TLS handshake failed: " +
                            (error == SSL_ERROR_SYSCALL || error == SSL_ERROR_ZERO_RETURN
                                 ? AnsiString("the connection was closed")
                                 : sslReason()));
        // Every retry draws on one deadline; e.g. with 5000 ms and 3000 already spent, the next
        // poll waits at most 2000 ms.
        const long long left = deadline - linkClockMs();
        pollfd p{fd, events, 0};
        if (left <= 0 || (poll(&p, 1, static_cast<int>(left)) == 0))
            throw ETlsError("TLS handshake failed: timed out");
    }
}

} // namespace

void SetClientTls(const TlsClientSettings& settings) {
    std::lock_guard guard(settingsLock());
    settingsSlot() = settings;
}

// Returns a copy, so a caller keeps a consistent snapshot even if SetClientTls runs later.
TlsClientSettings ClientTls() {
    std::lock_guard guard(settingsLock());
    return settingsSlot();
}

TlsMode ParseTlsMode(std::string_view text) {
    // Case and surrounding blanks are ignored; empty means auto, and "required" equals "on".
    // Example: " On " gives Required.
    const AnsiString mode = LowerCase(Trim(AnsiString(text)));
    if (mode == "auto" || mode.empty())
        return TlsMode::Auto;
    if (mode == "on" || mode == "required")
        return TlsMode::Required;
    if (mode == "off")
        return TlsMode::Off;
    throw ETlsError("TLS setting must be auto, on or off, not '" + AnsiString(text) + "'");
}

// Loopback means 127.x.x.x, ::1, or an IPv4-mapped IPv6 address whose IPv4 part starts with 127; a
// failed getpeername counts as not loopback.
bool IsLoopbackPeer(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    if (addr.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr.s_addr) >> 24) == 127;
    if (addr.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a))
            return true;
        // In an IPv4-mapped address, s6_addr[12] holds the first byte of the embedded IPv4
        // address.
        return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    return false;
}

// Looks at the first two bytes without consuming them and is true only for 0x16 followed by 0x03.
// A first byte other than 0x16 decides at once. Otherwise it polls in steps of at most 50 ms until
// two bytes arrive; a close, an error or the deadline gives false.
bool PeekTlsHandshake(int fd, int timeoutMs) {
    const long long deadline = linkClockMs() + (timeoutMs > 0 ? timeoutMs : 10000);
    for (;;) {
        unsigned char head[2];
        // MSG_DONTWAIT keeps the peek from blocking even on a blocking socket, so the deadline
        // holds.
        const ssize_t n = recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
        if (n >= 1 && head[0] != 0x16)
            return false;
        if (n == 2)
            return head[1] == 0x03;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        const long long left = deadline - linkClockMs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
}

// Requires at least TLS 1.2 and checks that the key matches the certificate. The context is handed
// over only after every check passes; until then CtxPtr frees it on any throw.
std::shared_ptr<TlsServerContext> TlsServerContext::Load(const AnsiString& certificateFile,
                                                         const AnsiString& keyFile) {
    CtxPtr ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx)
        throw ETlsError("Cannot create the TLS context: " + sslReason());
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), certificateFile.c_str()) != 1)
        throw ETlsError("Cannot use the TLS certificate " + certificateFile + ": " + sslReason());
    if (SSL_CTX_use_PrivateKey_file(ctx.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw ETlsError("Cannot use the TLS key " + keyFile + ": " + sslReason());
    if (SSL_CTX_check_private_key(ctx.get()) != 1)
        throw ETlsError("The TLS key " + keyFile + " does not belong to the certificate " +
                        certificateFile);
    std::shared_ptr<TlsServerContext> context(new TlsServerContext());
    context->m_ctx = ctx.release();
    return context;
}

TlsServerContext::~TlsServerContext() {
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
}

// The encrypted socket, its session and the relay's end of the socket pair.
struct TlsLink::Relay {
    // Ssl wraps Tcp, and Plain is the relay's end of the pair; -1 marks a descriptor the Relay
    // does not own and will not close.
    SSL* Ssl = nullptr;
    int Tcp = -1;
    int Plain = -1;

    Relay() = default;
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    ~Relay() {
        SSL_free(Ssl);
        if (Tcp >= 0)
            close(Tcp);
        if (Plain >= 0)
            close(Plain);
    }

    // Moves bytes both ways until either side ends or the link stalls.
    void run() {
        // This thread is the relay's own: SIGPIPE stays held back for its whole life.
        const PipeSignalGuard quiet;
        // Both sockets are non-blocking, so one loop can serve both directions without getting
        // stuck on either.
        setNonBlocking(Tcp, true);
        setNonBlocking(Plain, true);
        SSL* ssl = Ssl;
        // toPlain holds decrypted bytes not yet written to the pair; toTls holds plain bytes not
        // yet encrypted.
        std::string toPlain;
        std::string toTls;
        bool tlsDone = false;
        bool plainDone = false;
        // The other end of the pair hung up: poll reports that at once, every time.
        bool plainHungUp = false;
        char buffer[16384];
        long long lastMove = linkClockMs();
        for (;;) {
            bool moved = false;
            short tcpEvents = 0;
            short plainEvents = 0;
            // Turns an SSL error into the socket events to wait for; any other result, including a
            // clean close, ends the TLS side.
            auto want = [&](int error) {
                if (error == SSL_ERROR_WANT_READ)
                    tcpEvents |= POLLIN;
                else if (error == SSL_ERROR_WANT_WRITE)
                    tcpEvents |= POLLOUT;
                else
                    tlsDone = true;
            };
            // TLS reads pause once 65536 bytes (4 × 16384) wait for the plain side, which bounds
            // memory when the local reader is slow.
            if (!tlsDone && toPlain.size() < sizeof buffer * 4) {
                ERR_clear_error();
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n > 0) {
                    toPlain.append(buffer, static_cast<std::size_t>(n));
                    moved = true;
                } else {
                    want(SSL_get_error(ssl, n));
                }
            }
            if (!toPlain.empty()) {
                const ssize_t n = send(Plain, toPlain.data(), toPlain.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    toPlain.erase(0, static_cast<std::size_t>(n));
                    moved = true;
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    plainEvents |= POLLOUT;
                } else {
                    plainDone = true;
                    toPlain.clear();
                }
            }
            // Only one chunk waits for TLS at a time; the pair is read again once toTls is empty.
            if (!plainDone && toTls.empty()) {
                const ssize_t n = recv(Plain, buffer, sizeof buffer, 0);
                if (n > 0) {
                    toTls.assign(buffer, static_cast<std::size_t>(n));
                    moved = true;
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    plainEvents |= POLLIN;
                } else {
                    plainDone = true;
                }
            }
            if (!toTls.empty() && !tlsDone) {
                ERR_clear_error();
                const int n = SSL_write(ssl, toTls.data(), static_cast<int>(toTls.size()));
                if (n > 0) {
                    toTls.erase(0, static_cast<std::size_t>(n));
                    moved = true;
                } else {
                    want(SSL_get_error(ssl, n));
                }
            }
            // Ends when TLS has closed and its data is delivered, or when the pair side has ended
            // and its data went out or can no longer go anywhere.
            if ((tlsDone && toPlain.empty()) || (plainDone && (toTls.empty() || tlsDone)))
                break;
            const long long now = linkClockMs();
            // After any progress the loop tries again without polling, so data keeps flowing until
            // both directions would block.
            if (moved) {
                lastMove = now;
                continue;
            }
            const bool pending = !toPlain.empty() || !toTls.empty();
            // Pending data that has not moved for kStalledMs ends the link; a link with nothing
            // pending waits without limit.
            if (pending && now - lastMove > kStalledMs)
                break;
            pollfd fds[2] = {{Tcp, tcpEvents, 0},
                             {plainDone || plainHungUp ? -1 : Plain, plainEvents, 0}};
            poll(fds, 2, pending ? kStalledMs : -1);
            if (fds[1].revents & (POLLHUP | POLLERR))
                plainHungUp = true;
        }
        // A TLS side that is still open gets a close_notify attempt.
        if (!tlsDone) {
            ERR_clear_error();
            SSL_shutdown(ssl);
        }
        // The other side of the pair sees the end of the link.
        shutdown(Plain, SHUT_RDWR);
        shutdown(Tcp, SHUT_RDWR);
    }
};

// The pair gives the frame layer an ordinary socket: pair[0] is handed out as PlainFd, and pair[1]
// belongs to the relay thread, which starts at once.
TlsLink::TlsLink(std::unique_ptr<Relay> relay) : m_relay(std::move(relay)) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        m_relay->Tcp = -1; // the caller keeps the socket on failure
        throw ETlsError(AnsiString("Cannot create the TLS relay: ") + std::strerror(errno));
    }
    m_plainFd = pair[0];
    m_relayFd = pair[1];
    m_relay->Plain = pair[1];
    m_thread = std::thread([relay = m_relay.get()] { relay->run(); });
}

TlsLink::~TlsLink() {
    // Wakes the relay if its peer is still there.
    shutdown(m_relayFd, SHUT_RDWR);
    // The join comes before m_relay is destroyed, so the Relay outlives the thread that uses it.
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<TlsLink> TlsLink::Accept(const TlsServerContext& context, int tcpFd,
                                         int timeoutMs) {
    // The handshake runs with the TCP socket non-blocking; on failure the socket is made blocking
    // again and left to the caller, because relay->Tcp is still -1 and the Relay will not close
    // it.
    auto relay = std::make_unique<Relay>();
    relay->Ssl = SSL_new(static_cast<SSL_CTX*>(context.Native()));
    if (!relay->Ssl || SSL_set_fd(relay->Ssl, tcpFd) != 1)
        throw ETlsError("Cannot start TLS: " + sslReason());
    setNonBlocking(tcpFd, true);
    try {
        handshake(relay->Ssl, tcpFd, timeoutMs, true);
    } catch (...) {
        setNonBlocking(tcpFd, false);
        throw;
    }
    // The relay takes ownership of tcpFd only after a successful handshake.
    relay->Tcp = tcpFd;
    return std::unique_ptr<TlsLink>(new TlsLink(std::move(relay)));
}

std::unique_ptr<TlsLink> TlsLink::Connect(const TlsClientSettings& settings, int tcpFd,
                                          const AnsiString& host, int timeoutMs) {
    // Builds a fresh client context per call; it verifies the peer against TrustFile, or against
    // the system's default trust paths when TrustFile is empty.
    CtxPtr ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx)
        throw ETlsError("Cannot create the TLS context: " + sslReason());
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // SSL_VERIFY_PEER without a callback makes a failed verification fail the handshake.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const bool trusted =
        settings.TrustFile.empty()
            ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
            : SSL_CTX_load_verify_locations(ctx.get(), settings.TrustFile.c_str(), nullptr) == 1;
    if (!trusted)
        throw ETlsError("Cannot read the TLS trust file " + settings.TrustFile + ": " +
                        sslReason());
    auto relay = std::make_unique<Relay>();
    relay->Ssl = SSL_new(ctx.get());
    SSL* ssl = relay->Ssl;
    if (!ssl || SSL_set_fd(ssl, tcpFd) != 1)
        throw ETlsError("Cannot start TLS: " + sslReason());
    // The certificate must name the address or the host the client asked for.
    in6_addr probe{};
    // An IPv4 or IPv6 literal is matched against the certificate's IP entries; a name is matched
    // as a host name and also sent as SNI.
    const bool isAddress = inet_pton(AF_INET, host.c_str(), &probe) == 1 ||
                           inet_pton(AF_INET6, host.c_str(), &probe) == 1;
    if (isAddress) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set1_host(ssl, host.c_str());
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    setNonBlocking(tcpFd, true);
    try {
        handshake(ssl, tcpFd, timeoutMs, false);
    } catch (...) {
        setNonBlocking(tcpFd, false);
        throw;
    }
    // The relay owns the socket from here on; the SSL object keeps its own reference to the
    // context, so ctx can be freed on return.
    relay->Tcp = tcpFd;
    return std::unique_ptr<TlsLink>(new TlsLink(std::move(relay)));
}

} // namespace rt
