// SIGTERM and SIGINT through a self-pipe polled by the event loop.

#include "Termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "HostLog.h"
#include "HostSession.h"
#include "rt/Exceptions.h"
#include "rt/ui/ExtCtrls.h"

namespace host {

namespace {

// The pipe the handler writes to; a signal handler can reach nothing else.
int g_pipe[2] = {-1, -1};
// The pipe and the saved actions are process-wide, so only one handler may exist at a time.
bool g_installed = false;
// Holds the actions replaced at install, one for each entry of kSignals, which are put back by the
// destructor or by a failed install.
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGTERM, SIGINT};
// How often the event loop looks at the pipe.
constexpr unsigned kPollMs = 50;

// Uses only write and errno, which a signal handler may touch; errno is restored so the
// interrupted code sees its own value.
extern "C" void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request: nothing is lost by dropping this byte.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void raiseErrno(const char* what) {
    throw rt::Exception(std::string("Cannot install the termination handler: ") + what + ": " +
                        std::strerror(errno));
}

} // namespace

TTerminationHandler::TTerminationHandler(THostSession& session, THostLog& log)
    : m_session(session), m_log(log) {
    if (g_installed)
        throw rt::Exception("A termination handler is installed already");
    // Non-blocking, so the handler never stalls on a full pipe and Poll's read loop stops once the
    // pipe is empty; close-on-exec keeps the ends out of started programs.
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        raiseErrno("pipe");
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            // Puts back the signals set so far and closes the pipe; g_installed stays false, so a
            // later install can try again.
            for (int j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            ::close(g_pipe[0]);
            ::close(g_pipe[1]);
            raiseErrno("sigaction");
        }
    g_installed = true;
    m_timer = std::make_unique<rt::TTimer>();
    m_timer->SetInterval(kPollMs);
    m_timer->OnTimer = rt::TNotifyEvent::bind<&TTerminationHandler::tick>(this);
    m_timer->Restart();
}

TTerminationHandler::~TTerminationHandler() {
    // The timer goes first, so no tick reads the pipe while it is being closed.
    m_timer.reset();
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_installed = false;
}

void TTerminationHandler::tick(rt::TObject*) {
    Poll();
}

void TTerminationHandler::Poll() {
    char buffer[16];
    bool signalled = false;
    // Drains every pending byte, so several signals between two ticks make one request.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0)
        signalled = true;
    // Only the first request acts; later signals are drained and ignored.
    if (!signalled || m_requested)
        return;
    m_requested = true;
    m_log.Line("terminated");
    // The session is ended from the event loop's timer, not from inside the signal handler.
    m_session.EndMainProgram();
}

std::unique_ptr<TTerminationHandler> InstallTerminationHandler(THostSession& session,
                                                               THostLog& log) {
    return std::make_unique<TTerminationHandler>(session, log);
}

} // namespace host
