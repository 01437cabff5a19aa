// SIGTERM and SIGINT end the host's loop through the self-pipe, in this process.

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "HostFixture.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "Termination.h"
#include "rt/Exceptions.h"

namespace host::testing {
namespace {

// The fixture's own log and helpers are shared by all three tests; the class adds nothing of its
// own.
class TerminationTest : public HostFixture {};

TEST_F(TerminationTest, ASignalEndsTheMainProgramWhetherItCameBeforeOrDuringTheLoop) {
    struct Case {
        const char* what;
        int signal;
        bool beforeLoop;
    };
    // Each case signals this same process: with beforeLoop the signal is sent before
    // RunMainProgram, so it is already pending when the loop starts; otherwise a thread sends it
    // 300 ms into the loop.
    const Case cases[] = {
        {"SIGTERM while the loop runs", SIGTERM, false},
        {"SIGINT while the loop runs", SIGINT, false},
        {"SIGTERM before the loop starts", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = client() / "Log" / "term.log";
        // The log is removed first so the "terminated" check below can only pass on this case's
        // own text.
        std::filesystem::remove(file);
        {
            // The block ends the handler, session and log before the file is read back, so the
            // log's writes are finished and the next case can install a handler again, since only
            // one may exist at a time.
            THostLog log(file.string(), false);
            THostSession session(demoOptions(), ReadHostConfig(), log);
            std::unique_ptr<TTerminationHandler> handler = InstallTerminationHandler(session, log);
            session.LogIn();
            ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
            // When the signal is sent directly this thread is never started and stays unjoinable,
            // so the join below is skipped.
            std::thread sender;
            if (c.beforeLoop)
                ::kill(::getpid(), c.signal);
            else
                sender = std::thread([&c] {
                    ::usleep(300000);
                    ::kill(::getpid(), c.signal);
                });
            session.RunMainProgram();
            if (sender.joinable())
                sender.join();
            EXPECT_TRUE(handler->Requested());
            EXPECT_TRUE(session.EndRequested());
            session.CloseAll();
            // The same event sequence is expected whether the signal came before or during the
            // loop.
            EXPECT_EQ(session.Events(), (std::vector<rt::Integer>{256, 272, 320, 304}));
        }
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("terminated"), std::string::npos) << text.str();
    }
}

TEST_F(TerminationTest, ASignalStopsAScriptAtTheLineItArrivedIn) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    auto handler = InstallTerminationHandler(session, m_log);
    session.LogIn();
    TScriptRunner runner(session, m_log);
    // The program is opened by a first script that finishes before the signal is sent.
    runner.Run(ParseScript("open AJSI05\n"));
    ::kill(::getpid(), SIGTERM);
    // What the event loop's timer does next.
    handler->Poll();
    try {
        runner.Run(ParseScript("key F1\nclose\n"));
        ADD_FAILURE() << "the script ran on";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(), "line 1: terminated");
    }
    // Stopping the script leaves the opened program in place; closing it stays with the caller.
    EXPECT_NE(session.MainController(), nullptr) << "the caller closes the program";
    session.CloseAll();
}

TEST_F(TerminationTest, OneHandlerAtATimeAndTheSignalsAreGivenBack) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    // The disposition before any handler is recorded so it can be compared after the handler's
    // scope ends.
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        auto handler = InstallTerminationHandler(session, m_log);
        // A second install while the first handler lives must throw rather than replace it.
        EXPECT_THROW(InstallTerminationHandler(session, m_log), rt::Exception);
        struct sigaction during {};
        ::sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    // Destroying the handler must restore the earlier disposition.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // A new one may be installed once the first is gone.
    EXPECT_NO_THROW(InstallTerminationHandler(session, m_log));
}

} // namespace
} // namespace host::testing
