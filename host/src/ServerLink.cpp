// Login and the services object.

#include "ServerLink.h"

#include "rt/automation/ComObj.h"
#include "rt/automation/Credentials.h"
#include "rt/automation/SocketConnection.h"

namespace host {

TServerLink::TServerLink(HostConfig config) : m_config(std::move(config)) {}

TServerLink::~TServerLink() {
    m_services = rt::Variant();
    m_servicesLink.reset();
    m_loginLink.reset();
}

rt::Variant TServerLink::remoteObject(std::unique_ptr<rt::TSocketConnection>& slot,
                                      const char* serverName) {
    slot = std::make_unique<rt::TSocketConnection>();
    slot->SetAddress(m_config.Address());
    slot->SetPort(m_config.ServerPort);
    slot->SetServerName(serverName);
    slot->Open();
    return slot->AppServer();
}

void TServerLink::LogIn(const rt::AnsiString& user, const rt::AnsiString& password,
                        const rt::AnsiString& company) {
    m_services = rt::Variant();
    if (m_config.InProcess()) {
        const rt::Variant login = rt::CreateOleObject("KormelServer.Login");
        m_ticket = rt::VarToStr(login.Call("Login", user, password, company));
        m_services = rt::CreateOleObject("KormelServer.Services");
        return;
    }
    // Every connection of this process (login, services, the module's sessions) uses TLS as the
    // settings say.
    rt::SetClientTls({m_config.Tls, m_config.TlsTrustFile});
    const rt::Variant login = remoteObject(m_loginLink, "KormelServer.Login");
    m_ticket = rt::VarToStr(login.Call("Login", user, password, company));
    m_loginLink.reset();
    // Every later connection of this process (services, the module's sessions) shows it.
    rt::SetCredentialProvider(
        [ticket = m_ticket](const rt::AnsiString&, int, const rt::AnsiString&) { return ticket; });
    m_services = remoteObject(m_servicesLink, "KormelServer.Services");
}

} // namespace host
