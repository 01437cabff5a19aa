#pragma once
// TLS for the links of remote automation (OpenSSL). After the handshake a relay thread carries
// the link between the encrypted socket and one end of a local socket pair, so the frame layer
// keeps reading and writing a plain descriptor with its time-outs.
//
// The server offers TLS when it has a certificate (TlsServerContext); a client uses it as its
// settings say: by default for every server that is not on this computer (loopback), and it
// then checks the server's certificate against its trust file (or the system's authorities) and
// the address or name it connected to.

#include <memory>
#include <string_view>
#include <thread>

#include "rt/Exceptions.h"
#include "rt/Types.h"

namespace rt {

// A TLS setting or handshake failed; the message says why.
RT_DECLARE_EXCEPTION(ETlsError, Exception);

enum class TlsMode {
    // TLS for every server address but loopback ones.
    Auto,
    // TLS for every server, loopback included.
    Required,
    // Never TLS (a plain link even to another computer).
    Off
};

struct TlsClientSettings {
    TlsMode Mode = TlsMode::Auto;
    // PEM file of the authorities (or of the server's own certificate) the client trusts;
    // empty: the system's authorities.
    AnsiString TrustFile;
};

// The client settings of this process (the host installs them from its settings; thread-safe).
void SetClientTls(const TlsClientSettings& settings);
TlsClientSettings ClientTls();
// "auto", "on" or "off" (any case) as a mode; ETlsError for anything else.
TlsMode ParseTlsMode(std::string_view text);

// True when the connected peer of fd is a loopback address (127.0.0.0/8, ::1).
bool IsLoopbackPeer(int fd);

// The server's certificate and key, loaded once and shared by every connection.
class TlsServerContext {
public:
    // ETlsError naming the file when the certificate or the key cannot be used.
    static std::shared_ptr<TlsServerContext> Load(const AnsiString& certificateFile,
                                                  const AnsiString& keyFile);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    void* Native() const { return m_ctx; }

private:
    TlsServerContext() = default;
    void* m_ctx = nullptr;
};

// One TLS link and its relay. The plain descriptor belongs to the caller (who closes it as it
// would close the socket); the relay ends when that descriptor is shut down or closed, or the
// peer ends the link. The destructor waits for the relay.
class TlsLink {
public:
    // Server side of the handshake on the connected socket tcpFd, within timeoutMs. On success
    // the link owns tcpFd; on failure (ETlsError) the caller still does.
    static std::unique_ptr<TlsLink> Accept(const TlsServerContext& context, int tcpFd,
                                           int timeoutMs);
    // Client side: checks the server's certificate for host (an address or a name).
    static std::unique_ptr<TlsLink> Connect(const TlsClientSettings& settings, int tcpFd,
                                            const AnsiString& host, int timeoutMs);
    ~TlsLink();
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    int PlainFd() const { return m_plainFd; }

private:
    struct Relay;
    explicit TlsLink(std::unique_ptr<Relay> relay);

    std::unique_ptr<Relay> m_relay;
    int m_plainFd = -1;
    int m_relayFd = -1;
    std::thread m_thread;
};

// True when the first bytes waiting on fd open a TLS handshake (a plain Hello frame never
// starts that way within the limits before login). Waits up to timeoutMs for two bytes.
bool PeekTlsHandshake(int fd, int timeoutMs);

} // namespace rt
