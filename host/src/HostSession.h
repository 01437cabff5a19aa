#pragma once
// One run of the host: login, the manager, the programs it opened and their controllers.

#include <memory>
#include <vector>

#include "CommandLine.h"
#include "HostConfig.h"
#include "HostContext.h"
#include "HostLog.h"
#include "ModuleLoader.h"
#include "ServerLink.h"
#include "rt/Variant.h"
#include "rt/automation/ComObj.h"

namespace host {

// Drives modules as the work centre does; used by main, scripts and tests alike.
class THostSession {
public:
    THostSession(HostOptions options, HostConfig config, THostLog& log);
    ~THostSession();
    THostSession(const THostSession&) = delete;
    THostSession& operator=(const THostSession&) = delete;

    // Logs in with the options' user, password and company; raises the server's refusal.
    void LogIn();
    bool LoggedIn() const { return !m_context->User.empty(); }
    // The manager handed to controllers (a dispatch Variant).
    const rt::Variant& Manager() const { return m_manager; }
    const HostContext& Context() const { return *m_context; }
    const HostConfig& Config() const { return m_server.Config(); }

    // Opens program: 0 when its window was created, else -1 (no file), -2 (not loadable),
    // -3 (loaded, but GetController is missing, raised or answered no controller), -4 (the
    // user's programs cannot be read from the server), -5 (the user may not run it), -6
    // (Initialize refused) or -7 (it raised; the reason is logged). The options' mode, rights
    // and condition apply to the first program only; others get condition. Rights are the
    // user's for the program, narrowed by the options' rights.
    int OpenProgram(const rt::AnsiString& program, const rt::Variant& condition = {});
    // The first program's controller (nullptr when none opened).
    kc::TDLLBaseController* MainController() const;
    // The controller of the index-th program opened (0 the first); nullptr beyond the last.
    kc::TDLLBaseController* Controller(std::size_t index) const;
    // Shows the first program as the options ask and runs until its window is gone.
    void RunMainProgram();
    // Ends RunMainProgram now or, when it has not started its loop yet, as soon as it would:
    // the host's loop is terminated and a modal main window is cancelled.
    void EndMainProgram();
    bool EndRequested() const { return m_endRequested; }
    // Closes every program (CloseForm(0), then the controller is freed).
    void CloseAll();

    // The SQLite folder of the in-process server; "" when the server is reached over TCP.
    const rt::AnsiString& StoreFolder() const { return m_storeFolder; }

    // Event codes the controllers raised, in order.
    const std::vector<rt::Integer>& Events() const { return m_events; }

private:
    struct OpenedProgram;
    void onEvent(rt::Integer code, kc::TDLLBaseController* controller);
    std::vector<rt::AnsiString> moduleFolders() const;
    // Reads the coded messages of the interface's language into the context (GetMessages).
    void keepMessageTexts();

    HostOptions m_options;
    THostLog& m_log;
    TServerLink m_server;
    std::shared_ptr<HostContext> m_context;
    rt::Variant m_manager;
    // The spreadsheet automation the programs' exports drive, while the session lives.
    std::unique_ptr<rt::TProgIDRegistrar> m_excel;
    std::vector<std::unique_ptr<OpenedProgram>> m_programs;
    std::vector<rt::Integer> m_events;
    bool m_running = false;
    bool m_endRequested = false;
    rt::AnsiString m_storeFolder;
};

} // namespace host
