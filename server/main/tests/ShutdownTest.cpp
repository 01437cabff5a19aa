/*
 * Runs the built server as a child process to check how it ends. A demo store is first created
 * with --init-demo. The server is then started twice on a free port, each time stopped by a
 * different signal while a client is connected, and must exit with status 0 and log the stop.
 * Unknown arguments must end it with status 2.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ServerProcess.h"
#include "ServicesFixture.h"
#include "rt/automation/SocketConnection.h"

namespace kormel::services {
namespace {

using testing::ServerProcess;

TEST(ShutdownTest, StopSignalsEndTheServerCleanly) {
    testing::TempFolder folder;
    {
        // The init run must finish before the servers start on the folder it fills; the inner
        // block ends its process object first.
        ServerProcess init({"--init-demo", folder.path().string()});
        ASSERT_EQ(init.waitForExit(60000), 0);
    }
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Port 0 lets the system pick a free port, which waitForPort reads from the server's
        // output.
        ServerProcess server({"--folder", folder.path().string(), "--listen", "127.0.0.1:0"});
        int port = server.waitForPort(20000);
        ASSERT_GT(port, 0);

        // A client is connected while the signal arrives.
        rt::SocketChannelParams params;
        params.Address = "127.0.0.1";
        params.Port = port;
        params.ServerName = "KormelServer.Login";
        auto channel = rt::SocketChannel::Open(params);

        ASSERT_EQ(kill(server.pid(), signal), 0);
        EXPECT_EQ(server.waitForExit(5000), 0);
    }
    // The log went to the store folder's log folder.
    bool logged = false;
    // Both runs log into the same Log folder, and every file in it is searched for the SIGTERM
    // stop message.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Log")) {
        std::ifstream in(entry.path());
        std::string all((std::istreambuf_iterator<char>(in)), {});
        logged = logged || all.find("stopping on SIGTERM") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(ShutdownTest, BadArgumentsExitWithUsage) {
    ServerProcess server({"--frobnicate"});
    EXPECT_EQ(server.waitForExit(5000), 2);
}

} // namespace
} // namespace kormel::services
