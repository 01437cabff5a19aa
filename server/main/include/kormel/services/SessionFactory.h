#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kormel/services/LoginThrottle.h"
#include "kormel/store/StoreConfig.h"
#include "rt/automation/SocketServer.h"

namespace kormel::services {

// What the server's connections share.
struct ServerContext {
    store::StoreConfig store;
    // Where accepted and refused connections are reported (may be empty).
    std::function<void(const std::string&)> log;
    // Failed logins of every login connection; made with the default limits when empty.
    std::shared_ptr<LoginThrottle> throttle;
};

// The handshake policy of kormel-server. "KormelServer.Login" needs no ticket; every other
// class needs a valid ticket, and its session is created for the ticket's user and company:
// "KormelServer.Services" (named services), "DedAD01O.Class1" (application server session),
// "F2WindowS.Class1" (lookup server). Anything else is refused. Client texts reach the log and
// the refusal escaped and cut (rt::LogSafe).
rt::SessionFactory makeSessionFactory(ServerContext context);

} // namespace kormel::services
