#pragma once
// Ending the host cleanly on SIGTERM and SIGINT. The signal handler only writes a byte to a
// pipe; the event loop polls the pipe and ends the program there, so no window code ever runs
// inside the handler.

#include <memory>

namespace rt {
class TTimer;
class TObject;
} // namespace rt

namespace host {

class THostSession;
class THostLog;

// While it exists, SIGTERM and SIGINT end the session's main program: "terminated" is logged,
// the program's modal window is cancelled and the event loop ends, so the caller closes the
// program (CloseForm, the controller freed) and exits 0. Destroying it restores the signals'
// previous actions. One at a time per process.
class TTerminationHandler {
public:
    TTerminationHandler(THostSession& session, THostLog& log);
    ~TTerminationHandler();
    TTerminationHandler(const TTerminationHandler&) = delete;
    TTerminationHandler& operator=(const TTerminationHandler&) = delete;

    // True once a signal arrived and was handled by the event loop.
    bool Requested() const { return m_requested; }
    // Reads the pipe; ends the program when a signal arrived. The timer calls it.
    void Poll();

private:
    void tick(rt::TObject* sender);

    THostSession& m_session;
    THostLog& m_log;
    std::unique_ptr<rt::TTimer> m_timer;
    bool m_requested = false;
};

// Installs the handler for session (see TTerminationHandler); keep it alive as long as the
// session runs. Raises when the signals cannot be taken over.
std::unique_ptr<TTerminationHandler> InstallTerminationHandler(THostSession& session,
                                                               THostLog& log);

} // namespace host
