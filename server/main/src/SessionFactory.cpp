#include "kormel/services/SessionFactory.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "TextUtil.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/app/Session.h"
#include "kormel/schema/Login.h"
#include "kormel/services/KormelLogin.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/ConnectionPool.h"
#include "kormel/store/Database.h"
#include "rt/Exceptions.h"
#include "rt/Log.h"

namespace kormel::services {

namespace {

constexpr std::string_view kSessionProgID = "DedAD01O.Class1";
constexpr std::string_view kLookupProgID = "F2WindowS.Class1";

[[noreturn]] void refuse(const ServerContext& context, const rt::HandshakeInfo& info,
                         const std::string& reason) {
    if (context.log)
        context.log("refused " + info.PeerAddress + " asking for " + rt::LogSafe(info.ServerName) +
                    ": " + reason);
    throw rt::EOleException(rt::AnsiString(reason));
}

// An object opened with a ticket answers only while the ticket holds: every call checks the
// ticket against its user's current state, so disabling the user, taking the company away or
// logging out ends the connections already open with it. Failures that are not the objects'
// own answers reach the client without their details, which go to the server's log.
class TicketBound : public rt::IDispatch {
public:
    TicketBound(rt::DispatchRef inner, store::PooledConnection db, std::string ticket,
                schema::TicketOwner owner)
        : m_inner(std::move(inner)), m_db(std::move(db)), m_ticket(std::move(ticket)),
          m_owner(std::move(owner)) {}

    rt::Variant Invoke(std::string_view name, rt::DispatchKind kind,
                       std::vector<rt::Variant>& args) override {
        checkTicket();
        try {
            return m_inner->Invoke(name, kind, args);
        } catch (const rt::Exception&) {
            throw;
        } catch (const std::exception& e) {
            throw rt::EOleException(rt::AnsiString(app::hiddenError(name, e)));
        }
    }

private:
    void checkTicket() {
        std::optional<schema::TicketOwner> now;
        {
            std::lock_guard guard(m_lock);
            try {
                now = schema::LoginService(*m_db).verify(m_ticket);
            } catch (const std::exception& e) {
                throw rt::EOleException(
                    rt::AnsiString(app::hiddenError("Checking the login ticket", e)));
            }
        }
        if (!now || now->user != m_owner.user || now->company != m_owner.company)
            throw rt::EOleException(
                rt::AnsiString("The login ticket is no longer valid: log in again"));
    }

    rt::DispatchRef m_inner;
    std::mutex m_lock;
    store::PooledConnection m_db; // the ticket checks' own connection, without a company
    std::string m_ticket;
    schema::TicketOwner m_owner;
};

rt::DispatchRef createFor(const ServerContext& context, const rt::HandshakeInfo& info) {
    std::string name = upperAscii(info.ServerName);
    if (name == upperAscii(kLoginProgID))
        return std::make_shared<TKormelLogin>(store::Database::open(context.store),
                                              context.throttle, info.PeerHost);

    bool known = name == upperAscii(kServicesProgID) || name == upperAscii(kSessionProgID) ||
                 name == upperAscii(kLookupProgID);
    if (!known)
        refuse(context, info, "unknown server class " + rt::LogSafe(info.ServerName));
    if (info.Ticket.empty())
        refuse(context, info, "a login ticket is required for " + info.ServerName);

    // A kept connection of the store without a company: the ticket reads system tables only.
    store::PooledConnection db(store::ConnectionPool::shared(), context.store);
    schema::LoginService login(*db);
    auto owner = login.verify(info.Ticket);
    if (!owner)
        refuse(context, info, "the login ticket is not valid or has expired");

    if (name == upperAscii(kLookupProgID))
        return std::make_shared<app::TLookupServer>();
    rt::DispatchRef object;
    if (name == upperAscii(kServicesProgID)) {
        // The ticket names its company by ID; a database name never stands for it.
        auto company = findCompanyById(*db, owner->company);
        if (!company)
            refuse(context, info, "the ticket's company no longer exists");
        SessionIdentity identity{owner->user, *company, false};
        object = std::make_shared<TKormelServices>(store::Database::open(context.store),
                                                   std::move(identity));
    } else {
        app::SessionContext session;
        session.store = context.store;
        session.authenticatedUser = owner->user;
        session.authenticatedCompany = owner->company;
        session.trusted = false;
        session.peer = info.PeerAddress;
        object = app::createSession(session);
    }
    return std::make_shared<TicketBound>(std::move(object), std::move(db), info.Ticket,
                                         std::move(*owner));
}

} // namespace

rt::SessionFactory makeSessionFactory(ServerContext context) {
    if (!context.throttle)
        context.throttle = std::make_shared<LoginThrottle>();
    return [context = std::move(context)](const rt::HandshakeInfo& info) -> rt::DispatchRef {
        rt::DispatchRef session;
        try {
            session = createFor(context, info);
        } catch (const rt::Exception&) {
            throw;
        } catch (const std::exception& e) {
            // The reason may quote statements; the log has it, the client learns no more.
            if (context.log)
                context.log("session for " + info.PeerAddress + " not created: " + e.what());
            refuse(context, info, "the session could not be created");
        }
        if (context.log)
            context.log("accepted " + info.PeerAddress + " for " + info.ServerName);
        return session;
    };
}

} // namespace kormel::services
