#include "kormel/services/SessionFactory.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "TextUtil.h"
#include "kormel/app/Session.h"
#include "kormel/schema/Login.h"
#include "kormel/services/KormelLogin.h"
#include "kormel/services/KormelServices.h"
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

    auto db = store::Database::open(context.store);
    schema::LoginService login(*db);
    auto owner = login.verify(info.Ticket);
    if (!owner)
        refuse(context, info, "the login ticket is not valid or has expired");

    if (name == upperAscii(kServicesProgID)) {
        auto company = findCompany(*db, owner->companyDatabase);
        if (!company)
            refuse(context, info, "the ticket's company no longer exists");
        SessionIdentity identity{owner->user, *company, false};
        return std::make_shared<TKormelServices>(std::move(db), std::move(identity));
    }
    if (name == upperAscii(kLookupProgID))
        return std::make_shared<app::TLookupServer>();
    app::SessionContext session;
    session.store = context.store;
    session.authenticatedUser = owner->user;
    session.authenticatedCompany = owner->company;
    session.trusted = false;
    session.peer = info.PeerAddress;
    return app::createSession(session);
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
            refuse(context, info, std::string("the session could not be created: ") + e.what());
        }
        if (context.log)
            context.log("accepted " + info.PeerAddress + " for " + info.ServerName);
        return session;
    };
}

} // namespace kormel::services
