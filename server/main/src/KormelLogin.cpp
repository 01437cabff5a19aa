/*
 * Provides the automation login object with two members. Login asks the shared throttle first,
 * then asks the schema LoginService for a ticket, and reports every admitted attempt back to the
 * throttle. Logout ends a ticket through the same service. Store failures reach the client only as
 * hidden errors, and every refusal carries one message.
 */
#include "kormel/services/KormelLogin.h"

#include <utility>

#include "kormel/app/CodeBorder.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/schema/Login.h"
#include "kormel/services/LoginThrottle.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"
#include "rt/Exceptions.h"
#include "rt/Log.h"
#include "rt/automation/ComObj.h"

namespace kormel::services {

// The members are registered by name for dispatch. When throttle is null, logins are never refused
// or counted.
TKormelLogin::TKormelLogin(std::unique_ptr<store::Database> db,
                           std::shared_ptr<LoginThrottle> throttle, std::string peerHost)
    : m_db(std::move(db)), m_throttle(std::move(throttle)), m_peerHost(std::move(peerHost)) {
    method("Login", &TKormelLogin::Login);
    method("Logout", &TKormelLogin::Logout);
}

TKormelLogin::~TKormelLogin() = default;

rt::AnsiString TKormelLogin::Login(const rt::AnsiString& user, const rt::AnsiString& password,
                                   const rt::AnsiString& company) {
    if (m_throttle) {
        // A non-empty answer is the refusal reason; it is logged with the peer host and the
        // escaped user name, and sent to the client.
        const std::string refusal = m_throttle->admit(user, m_peerHost);
        if (!refusal.empty()) {
            rt::LogServer.Write("login of " + rt::LogSafe(user) + " from " + m_peerHost +
                                " refused: " + refusal);
            throw rt::EOleException(rt::AnsiString(refusal), rt::E_UNEXPECTED,
                                    "KormelServer.Login");
        }
    }
    // Ends the admitted attempt however the login goes; only a ticket counts as success.
    struct Outcome {
        LoginThrottle* throttle;
        const rt::AnsiString& user;
        const std::string& peer;
        bool succeeded = false;
        // The destructor runs on every exit after admission, including the throws below, so each
        // admitted attempt is finished exactly once. Only the line setting succeeded makes it
        // count as a success.
        ~Outcome() {
            if (throttle)
                throttle->finish(user, peer, succeeded);
        }
    } outcome{m_throttle.get(), user, m_peerHost};

    // Names and passwords are converted with code page 936 for every login, whatever the company's
    // own code page.
    app::CodeBorder border(936);
    std::optional<std::string> ticket;
    try {
        schema::LoginService login(*m_db);
        // A BorderError leaves ticket empty and so ends in the same refusal as a wrong password. A
        // store error instead becomes a hidden error, which the throttle still records as a
        // failure.
        ticket =
            login.login(border.toStore(user), border.toStore(password), border.toStore(company));
    } catch (const app::BorderError& e) {
        // Bytes that are no text cannot be anyone's name or password.
        app::logError(std::string("login refused: ") + rt::LogSafe(e.what()));
    } catch (const store::StoreError& e) {
        throw rt::EOleException(rt::AnsiString(app::hiddenError("Login", e)), rt::E_UNEXPECTED,
                                "KormelServer.Login");
    }
    if (!ticket)
        throw rt::EOleException(rt::AnsiString(kLoginRefused), rt::E_UNEXPECTED,
                                "KormelServer.Login");
    outcome.succeeded = true;
    return rt::AnsiString(*ticket);
}

void TKormelLogin::Logout(const rt::AnsiString& ticket) {
    try {
        schema::LoginService login(*m_db);
        // Store errors are hidden as in Login; any other exception passes through unchanged.
        login.logout(ticket);
    } catch (const store::StoreError& e) {
        throw rt::EOleException(rt::AnsiString(app::hiddenError("Logout", e)), rt::E_UNEXPECTED,
                                "KormelServer.Login");
    }
}

void registerInProcessLogin(const store::StoreConfig& config) {
    rt::RegisterProgID(kLoginProgID, [config] {
        // Each object created under the ProgID opens its own database from the captured copy of
        // config and is given only that database.
        return rt::DispatchRef(std::make_shared<TKormelLogin>(store::Database::open(config)));
    });
}

} // namespace kormel::services
