// The socket connection component and the simple object broker.
#include "rt/automation/SocketConnection.h"

#include <algorithm>

#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/automation/Credentials.h"

namespace rt {

// Publishes the broker's properties to the class registry; LoadBalanced defaults to false.
RT_REGISTER_CLASS(TSimpleObjectBroker, [](ClassBuilder<TSimpleObjectBroker>& b) {
    b.object("Servers", &TSimpleObjectBroker::Servers, &TSimpleObjectBroker::SetServers);
    b.boolean("LoadBalanced", &TSimpleObjectBroker::LoadBalanced,
              &TSimpleObjectBroker::SetLoadBalanced)
        .SetDefault(0);
})

RT_REGISTER_CLASS(TSocketConnection, [](ClassBuilder<TSocketConnection>& b) {
    b.string("Address", &TSocketConnection::Address,
             [](TSocketConnection& c, const AnsiString& v) { c.SetAddress(v); });
    b.string("Host", &TSocketConnection::Host,
             [](TSocketConnection& c, const AnsiString& v) { c.SetHost(v); });
    // Port defaults to 211; SupportCallbacks below defaults to true.
    b.integer("Port", &TSocketConnection::Port, &TSocketConnection::SetPort).SetDefault(211);
    b.string("ServerName", &TSocketConnection::ServerName,
             [](TSocketConnection& c, const AnsiString& v) { c.SetServerName(v); });
    b.string("ServerGUID", &TSocketConnection::ServerGUID,
             [](TSocketConnection& c, const AnsiString& v) { c.SetServerGUID(v); });
    b.boolean("SupportCallbacks", &TSocketConnection::SupportCallbacks,
              &TSocketConnection::SetSupportCallbacks)
        .SetDefault(1);
    b.object("ObjectBroker", &TSocketConnection::ObjectBroker, &TSocketConnection::SetObjectBroker);
})

// ---- TSimpleObjectBroker ----

TSimpleObjectBroker::TSimpleObjectBroker(TComponent* owner)
    : TComponent(owner), m_servers(std::make_unique<TStringList>()) {}

TSimpleObjectBroker::~TSimpleObjectBroker() = default;

// The guid is ignored; every listed server is a candidate.
AnsiString TSimpleObjectBroker::GetComputerForGUID(std::string_view guid) {
    (void)guid; // every listed server offers every class
    return nextComputer();
}

AnsiString TSimpleObjectBroker::GetComputerForProgID(std::string_view progId) {
    (void)progId;
    return nextComputer();
}

// Keeps m_failed free of duplicates and compares names case-insensitively: a failure adds a name
// once, and a success removes it.
void TSimpleObjectBroker::SetConnectStatus(std::string_view computerName, bool success) {
    auto same = [&](const AnsiString& s) { return SameText(s, computerName); };
    auto it = std::find_if(m_failed.begin(), m_failed.end(), same);
    if (success && it != m_failed.end())
        m_failed.erase(it);
    else if (!success && it == m_failed.end())
        m_failed.emplace_back(computerName);
}

// Trims the listed names, drops blanks and skips names marked failed. If every one has failed, the
// marks are cleared and all candidates are used; an empty list yields an empty name.
AnsiString TSimpleObjectBroker::nextComputer() {
    std::vector<AnsiString> candidates;
    for (int i = 0; i < m_servers->Count(); ++i) {
        AnsiString name = Trim(m_servers->Strings(i));
        if (!name.empty())
            candidates.push_back(std::move(name));
    }
    if (candidates.empty())
        return {};
    std::vector<AnsiString> usable;
    for (const AnsiString& c : candidates)
        if (std::none_of(m_failed.begin(), m_failed.end(),
                         [&](const AnsiString& f) { return SameText(f, c); }))
            usable.push_back(c);
    if (usable.empty()) {
        // All failed once: give them all another chance.
        m_failed.clear();
        usable = std::move(candidates);
    }
    if (!m_loadBalanced)
        return usable.front();
    // Round robin by counter: with 3 usable names and m_next at 4, index 1 is returned. The usable
    // set can change between calls, so the rotation does not track names.
    return usable[m_next++ % usable.size()];
}

// ---- TSocketConnection ----

TSocketConnection::TSocketConnection(TComponent* owner) : TCustomRemoteServer(owner) {}

// Sends a Close with a reason when a channel exists.
TSocketConnection::~TSocketConnection() {
    if (m_channel)
        m_channel->Close("connection freed");
}

// Address and Host exclude each other: a non-empty value clears the other, while an empty value
// leaves the other untouched.
void TSocketConnection::SetAddress(std::string_view value) {
    m_address = AnsiString(value);
    if (!m_address.empty())
        m_host.clear();
}

void TSocketConnection::SetHost(std::string_view value) {
    m_host = AnsiString(value);
    if (!m_host.empty())
        m_address.clear();
}

// Registers for free notification so that Notification clears the pointer when the broker is
// destroyed.
void TSocketConnection::SetObjectBroker(TSimpleObjectBroker* value) {
    if (m_objectBroker == value)
        return;
    if (m_objectBroker)
        m_objectBroker->RemoveFreeNotification(this);
    m_objectBroker = value;
    if (m_objectBroker)
        m_objectBroker->FreeNotification(this);
}

void TSocketConnection::Notification(TComponent* component, TOperation operation) {
    TCustomRemoteServer::Notification(component, operation);
    if (operation == opRemove && component == m_objectBroker)
        m_objectBroker = nullptr;
}

// After SetConnected(true), returns the remote proxy if the channel is alive, otherwise
// InstalledServer's value.
Variant TSocketConnection::GetServer() {
    SetConnected(true);
    if (m_channel && m_channel->Alive())
        return m_proxy;
    return InstalledServer();
}

AnsiString TSocketConnection::SessionInfo() const {
    return m_channel && m_channel->Alive() ? m_channel->SessionInfo() : AnsiString();
}

bool TSocketConnection::GetConnected() const {
    if (m_channel && m_channel->Alive())
        return true;
    return TCustomRemoteServer::GetConnected();
}

// An installed server takes precedence. Otherwise the address comes from Address, then Host, then
// the broker, which is asked by GUID when one is set and by ServerName otherwise.
void TSocketConnection::DoConnect() {
    if (!VarIsEmptyOrNull(InstalledServer())) {
        TCustomRemoteServer::DoConnect();
        return;
    }
    SocketChannelParams params;
    params.Address = m_address.empty() ? m_host : m_address;
    bool fromBroker = false;
    if (params.Address.empty() && m_objectBroker) {
        params.Address = m_serverGUID.empty() ? m_objectBroker->GetComputerForProgID(m_serverName)
                                              : m_objectBroker->GetComputerForGUID(m_serverGUID);
        fromBroker = true;
    }
    params.Port = m_port;
    params.ServerName = m_serverName;
    params.ConnectTimeoutMs = m_connectTimeoutMs;
    params.ReadTimeoutMs = m_readTimeoutMs;
    // The ticket comes from the registered credential provider for this address, port and server
    // name, and is empty when no provider is set.
    params.Ticket = CurrentTicket(params.Address, m_port, m_serverName);

    // The previous proxy and channel are dropped before opening, so a failed open leaves neither
    // behind.
    m_proxy.Clear();
    m_channel.reset();
    try {
        m_channel = SocketChannel::Open(params);
    } catch (...) {
        // Only an address chosen by the broker is marked failed, so nextComputer passes over it
        // next time; the exception is then rethrown.
        if (fromBroker && !params.Address.empty())
            m_objectBroker->SetConnectStatus(params.Address, false);
        throw;
    }
    if (fromBroker)
        m_objectBroker->SetConnectStatus(params.Address, true);
    m_proxy = Variant(m_channel->Dispatch());
}

// Closes the channel before dropping it, so a Close message can be sent before the base disconnect
// runs.
void TSocketConnection::DoDisconnect() {
    if (m_channel) {
        m_channel->Close();
        m_channel.reset();
    }
    m_proxy.Clear();
    TCustomRemoteServer::DoDisconnect();
}

} // namespace rt
