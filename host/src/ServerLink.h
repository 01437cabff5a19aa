#pragma once
// The host's link to the application server: the login and the named-services object its
// validator, pick-list and counter services forward to.

#include <memory>

#include "HostConfig.h"
#include "rt/Types.h"
#include "rt/Variant.h"

namespace rt {
class TSocketConnection;
}

namespace host {

// Logs in and holds the services object for the rest of the session.
class TServerLink {
public:
    explicit TServerLink(HostConfig config);
    ~TServerLink();
    TServerLink(const TServerLink&) = delete;
    TServerLink& operator=(const TServerLink&) = delete;

    // Logs in through "KormelServer.Login" (in this process at 127.0.0.1, else over TCP) and
    // opens "KormelServer.Services". Over TCP the ticket becomes the process's credential, so
    // the module's own connections pass the handshake. A refusal raises the server's message.
    void LogIn(const rt::AnsiString& user, const rt::AnsiString& password,
               const rt::AnsiString& company);
    // "KormelServer.Services" as a dispatch Variant; Empty before LogIn.
    const rt::Variant& Services() const { return m_services; }
    const HostConfig& Config() const { return m_config; }
    const rt::AnsiString& Ticket() const { return m_ticket; }

private:
    rt::Variant remoteObject(std::unique_ptr<rt::TSocketConnection>& slot, const char* serverName);

    HostConfig m_config;
    rt::AnsiString m_ticket;
    rt::Variant m_services;
    std::unique_ptr<rt::TSocketConnection> m_loginLink;
    std::unique_ptr<rt::TSocketConnection> m_servicesLink;
};

} // namespace host
