#pragma once
// TSocketConnection: a connection component that reaches an application server over TCP. On
// connect it opens the socket, sends a Hello with the ServerName and the credential provider's
// ticket, and AppServer() then answers a proxy dispatch object whose calls travel as messages
// (Protocol.h) and block until the server answers, one at a time per connection.
// TSimpleObjectBroker hands out server addresses when the connection has none of its own.
//
// Deviations from the platform:
// - Callbacks from the server are never accepted; SupportCallbacks is kept for layouts only.
// - Address and Host are alternatives as on the platform (setting one clears the other); both
//   go through the resolver, so Address may also hold a name like "localhost".
// - A connection that is lost (server gone, time-out, protocol fault) reports Connected false
//   at once, without BeforeDisconnect/AfterDisconnect events; the call that found out raises.
// - An object installed with SetAppServer is served as TCustomRemoteServer does: no socket.
// - The destructor closes the socket without events.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/StringList.h"
#include "rt/automation/Tls.h"
#include "rt/automation/WireFormat.h"
#include "rt/data/RemoteServer.h"

namespace rt {

// The socket could not be opened or the server could not be reached.
RT_DECLARE_EXCEPTION(ESocketConnectionError, EOleException);

// The SCODE of errors of the link itself (connect, lost connection, refused handshake).
inline constexpr Integer kRemoteLinkError = static_cast<Integer>(0x80004005u);

// What a client needs to open a channel.
struct SocketChannelParams {
    AnsiString Address;
    int Port = 211;
    AnsiString ServerName;
    AnsiString Ticket;
    AnsiString ClientInfo;
    int ConnectTimeoutMs = 10000;
    // How long a call may wait for its answer; -1 waits forever.
    int ReadTimeoutMs = 300000;
    WireLimits Limits;
    // Whether and how the link uses TLS; empty: the process's settings (ClientTls()).
    std::optional<TlsClientSettings> Tls;
};

// One TCP link to a server session after an accepted handshake. Calls are serialised; a link
// fault closes the channel for good (Alive() false) and raises EOleException.
class SocketChannel : public std::enable_shared_from_this<SocketChannel> {
public:
    // Connects, starts TLS when the settings ask for it, and shakes hands.
    // ESocketConnectionError when the server cannot be reached or TLS fails (a server that does
    // not offer it, a certificate that is not trusted), EOleException "Connection refused by
    // server: <reason>" when it refuses.
    static std::shared_ptr<SocketChannel> Open(const SocketChannelParams& params);
    ~SocketChannel();
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    // Sends a call and waits for its answer; writes the arguments back from the reply. A
    // server error raises EOleException(message, code, source).
    Variant Call(std::string_view name, DispatchKind kind, std::vector<Variant>& args);
    // Sends Close (when no call is in flight) and shuts the socket; safe from any thread.
    void Close(std::string_view reason = "client disconnect");
    bool Alive() const { return m_alive.load(); }
    // What the server said about the session in its Welcome.
    const AnsiString& SessionInfo() const { return m_sessionInfo; }
    // The proxy whose Invoke goes through this channel.
    DispatchRef Dispatch();

private:
    SocketChannel(int fd, SocketChannelParams params, std::unique_ptr<TlsLink> tls);
    [[noreturn]] void fail(const AnsiString& message);
    void closeLocked();

    std::mutex m_callLock;
    // The TLS link whose plain end m_fd is; null for a plain link.
    std::unique_ptr<TlsLink> m_tls;
    int m_fd;
    std::atomic<bool> m_alive{true};
    SocketChannelParams m_params;
    AnsiString m_sessionInfo;
    Integer m_nextCallId = 1;
};

// Hands out the addresses of application servers, for connections without one.
class TSimpleObjectBroker : public TComponent {
    RT_CLASS(TSimpleObjectBroker, TComponent)
public:
    explicit TSimpleObjectBroker(TComponent* owner = nullptr);
    ~TSimpleObjectBroker() override;

    // One server address (or host name) per line.
    TStrings* Servers() const { return m_servers.get(); }
    void SetServers(TStrings* value) { m_servers->Assign(value); }
    // Whether successive requests rotate through the servers instead of taking the first.
    bool LoadBalanced() const { return m_loadBalanced; }
    void SetLoadBalanced(bool value) { m_loadBalanced = value; }

    // An address for a server class; empty when every server failed or there are none.
    AnsiString GetComputerForGUID(std::string_view guid);
    AnsiString GetComputerForProgID(std::string_view progId);
    // Told whether connecting to a computer it handed out worked; failed ones are skipped until
    // all have failed, then all are tried again.
    void SetConnectStatus(std::string_view computerName, bool success);

private:
    AnsiString nextComputer();

    std::unique_ptr<TStringList> m_servers;
    bool m_loadBalanced = false;
    std::size_t m_next = 0;
    std::vector<AnsiString> m_failed;
};

class TSocketConnection : public TCustomRemoteServer {
    RT_CLASS(TSocketConnection, TCustomRemoteServer)
public:
    explicit TSocketConnection(TComponent* owner = nullptr);
    ~TSocketConnection() override;

    const AnsiString& Address() const { return m_address; }
    // Clears Host.
    void SetAddress(std::string_view value);
    const AnsiString& Host() const { return m_host; }
    // Clears Address.
    void SetHost(std::string_view value);
    int Port() const { return m_port; }
    void SetPort(int value) { m_port = value; }
    // The ProgID of the server class, e.g. "DedAD01O.Class1".
    const AnsiString& ServerName() const { return m_serverName; }
    void SetServerName(std::string_view value) { m_serverName = AnsiString(value); }
    const AnsiString& ServerGUID() const { return m_serverGUID; }
    void SetServerGUID(std::string_view value) { m_serverGUID = AnsiString(value); }
    bool SupportCallbacks() const { return m_supportCallbacks; }
    void SetSupportCallbacks(bool value) { m_supportCallbacks = value; }
    TSimpleObjectBroker* ObjectBroker() const { return m_objectBroker; }
    void SetObjectBroker(TSimpleObjectBroker* value);
    // Time allowed to open the socket, in milliseconds.
    int ConnectTimeout() const { return m_connectTimeoutMs; }
    void SetConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    // Time a call may wait for its answer, in milliseconds (-1: forever).
    int ReadTimeout() const { return m_readTimeoutMs; }
    void SetReadTimeout(int ms) { m_readTimeoutMs = ms; }

    // The installed object, or the proxy of the open socket; connects first when needed.
    Variant GetServer() override;
    // The Welcome's session information of the open socket (empty without one).
    AnsiString SessionInfo() const;

protected:
    bool GetConnected() const override;
    void DoConnect() override;
    void DoDisconnect() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    AnsiString m_address;
    AnsiString m_host;
    int m_port = 211;
    AnsiString m_serverName;
    AnsiString m_serverGUID;
    bool m_supportCallbacks = true;
    TSimpleObjectBroker* m_objectBroker = nullptr;
    int m_connectTimeoutMs = 10000;
    int m_readTimeoutMs = 300000;
    std::shared_ptr<SocketChannel> m_channel;
    Variant m_proxy;
};

} // namespace rt
