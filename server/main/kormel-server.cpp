// kormel-server: the application server. Serves the login object, the named services and the
// application server sessions over TCP until SIGTERM or SIGINT.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kormel/app/ErrorLog.h"
#include "kormel/schema/Demo.h"
#include "kormel/schema/Generator.h"
#include "kormel/schema/Login.h"
#include "kormel/schema/Schema.h"
#include "kormel/services/CommandLine.h"
#include "kormel/services/ServerConfig.h"
#include "kormel/services/ServerLog.h"
#include "kormel/services/SessionFactory.h"
#include "kormel/store/ConnectionPool.h"
#include "kormel/store/Database.h"
#include "rt/automation/SocketServer.h"

using namespace kormel;

namespace {

// Creates the demo company in a SQLite store at folder and returns 0 whether it was created now or
// already present, so running it again is harmless.
int runInitDemo(const std::string& folder) {
    store::StoreConfig config;
    config.backend = store::Backend::Sqlite;
    config.folder = folder;
    auto result = schema::initDemo(config);
    std::cout << (result == schema::DemoResult::Created ? "demo company created in "
                                                        : "demo company already present in ")
              << folder << "\n";
    return 0;
}

// Fills the store the configuration names with a synthetic company named cl.company, sized by
// *cl.generate; main calls this only when cl.generate holds a value.
int runGenerate(const services::ServerConfig& config, const services::CommandLine& cl) {
    auto db = store::Database::open(config.store);
    auto counts = schema::generateCompany(*db, cl.company, *cl.generate);
    std::cout << "company " << cl.company << ": " << counts.settings << " document-type rows, "
              << counts.documentTypes << " document types, " << counts.accounts << " accounts\n";
    return 0;
}

// Serves until SIGTERM or SIGINT arrives on the signal descriptor.
int serve(const services::ServerConfig& config, int signalFd) {
    // The three sinks below capture log by reference, so both global sinks are reset to null at
    // the end of serve, before log is destroyed.
    services::ServerLog log(config.logFolder);
    rt::SetServerLog([&log](const rt::AnsiString& line) { log.write(line); });
    app::setErrorLog([&log](const std::string& line) { log.write(line); });

    // The schema is created on every start so a new store is usable at once; tickets that
    // expired while the server was down go.
    {
        // A scoped connection that closes before the server starts serving.
        auto db = store::Database::open(config.store);
        schema::createSystemSchema(*db);
        schema::LoginService(*db).purgeExpired();
    }
    services::ServerContext context;
    context.store = config.store;
    context.log = [&log](const std::string& line) { log.write(line); };
    // One throttle is shared by every login connection, so failed-login counts per user name and
    // address span connections.
    context.throttle = std::make_shared<services::LoginThrottle>(config.loginThrottle);
    rt::SocketServerOptions options;
    options.PreLoginTimeoutMs = config.preLoginTimeoutMs;
    options.MaxConnectionsPerAddress = config.maxConnectionsPerAddress;
    options.MaxPreLoginPerAddress = config.maxPreLoginPerAddress;
    // Without a certificate, options.Tls stays empty and the server speaks plain TCP; the warning
    // below tests that same field.
    if (!config.tlsCertificate.empty())
        options.Tls = rt::TlsServerContext::Load(rt::AnsiString(config.tlsCertificate),
                                                 rt::AnsiString(config.tlsKey));
    rt::TSocketServer server(rt::AnsiString(config.listen.host), config.listen.port,
                             services::makeSessionFactory(context), options);
    server.Start();
    log.write("kormel-server listening on " + config.listen.host + ":" +
              std::to_string(server.Port()) + " (" +
              (config.store.backend == store::Backend::Sqlite ? "sqlite " + config.store.folder
                                                              : std::string("postgres")) +
              ")");
    // The bound port, for scripts that start the server on port 0.
    if (!options.Tls && config.listen.host.rfind("127.", 0) != 0 && config.listen.host != "::1")
        log.write("warning: no TLS certificate is configured: passwords and tickets from other "
                  "computers travel in clear");
    // The port goes to standard output and is flushed at once, so a script reading a pipe sees it
    // without waiting for buffered output.
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);

    // 0 means no stop signal yet. A failed poll, such as one interrupted, just waits again, and a
    // short read leaves signal at 0. Only SIGTERM and SIGINT are in the descriptor's mask, so the
    // message below names one of the two.
    int signal = 0;
    while (signal == 0) {
        pollfd fd{signalFd, POLLIN, 0};
        if (poll(&fd, 1, -1) < 0)
            continue;
        signalfd_siginfo info{};
        if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            signal = static_cast<int>(info.ssi_signo);
    }
    log.write(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    server.Stop();
    // The sessions have ended; the connections they handed back close now, while the log is
    // still there for what closing them reports.
    store::ConnectionPool::shared()->closeIdle();
    log.write("kormel-server stopped");
    // The sinks are cleared after the last write and before log goes out of scope.
    app::setErrorLog(nullptr);
    rt::SetServerLog(nullptr);
    return 0;
}

} // namespace

// Exit status: 0 for help or a finished run, 2 for unusable arguments, 1 when signalfd fails or
// any std::exception escapes.
int main(int argc, char** argv) {
    // Block the stop signals before any thread starts, so only the signal descriptor sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket whose peer has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    // SFD_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
    int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("kormel-server: signalfd");
        return 1;
    }

    services::CommandLine cl =
        services::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cl.help) {
        std::cout << services::usageText();
        return 0;
    }
    if (!cl.error.empty()) {
        std::cerr << "kormel-server: " << cl.error << "\n" << services::usageText();
        return 2;
    }
    try {
        // --init-demo wins over every other option and needs no configuration.
        if (!cl.initDemo.empty())
            return runInitDemo(cl.initDemo);

        services::ServerConfig config;
        if (!cl.configFile.empty()) {
            config = services::loadServerConfig(cl.configFile);
        } else if (!cl.folder.empty()) {
            config.store.backend = store::Backend::Sqlite;
            config.store.folder = cl.folder;
            // With --folder and no configuration file, the log goes to the folder's Log subfolder.
            config.logFolder = cl.folder + "/Log";
        } else {
            std::cerr << "kormel-server: give --config FILE or --folder DIR\n"
                      << services::usageText();
            return 2;
        }
        if (cl.listen) {
            auto address = services::parseListenAddress(*cl.listen);
            if (!address) {
                std::cerr << "kormel-server: --listen must be ADDRESS:PORT\n";
                return 2;
            }
            config.listen = *address;
        }
        // --generate uses the loaded store settings but exits without serving.
        if (cl.generate)
            return runGenerate(config, cl);
        return serve(config, signalFd);
    } catch (const std::exception& e) {
        std::cerr << "kormel-server: " << e.what() << "\n";
        return 1;
    }
}
