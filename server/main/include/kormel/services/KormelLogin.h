#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kormel/store/StoreConfig.h"
#include "rt/Types.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/SocketServer.h"

namespace kormel::store {
class Database;
}

namespace kormel::services {

class LoginThrottle;

// ProgID of the login object; a connection asking for it needs no ticket.
inline constexpr std::string_view kLoginProgID = "KormelServer.Login";

// The dispatch object "KormelServer.Login": Login(user, password, company) answers a ticket
// for the handshake of later connections (a refused login raises one message whatever the
// cause); Logout(ticket) ends it. Texts arrive in code page 936. With a throttle, a login is
// refused without checking the password while its user name or the peer's address is locked
// for failed logins, with the throttle's text. Its connection stays a pre-login one.
class TKormelLogin : public rt::TAutoObject<TKormelLogin>, public rt::IPreLoginSession {
public:
    explicit TKormelLogin(std::unique_ptr<store::Database> db,
                          std::shared_ptr<LoginThrottle> throttle = nullptr,
                          std::string peerHost = {});
    ~TKormelLogin() override;

    rt::AnsiString Login(const rt::AnsiString& user, const rt::AnsiString& password,
                         const rt::AnsiString& company);
    void Logout(const rt::AnsiString& ticket);

private:
    std::unique_ptr<store::Database> m_db;
    std::shared_ptr<LoginThrottle> m_throttle;
    std::string m_peerHost;
};

// The text a refused login raises.
inline constexpr std::string_view kLoginRefused =
    "Login refused: unknown user, wrong password or company not allowed";

// Registers "KormelServer.Login" for in-process creation on the store config names (the host
// at address 127.0.0.1 logs in through it the same way as over TCP).
void registerInProcessLogin(const store::StoreConfig& config);

} // namespace kormel::services
