// kormel-host: logs in, opens a program by code (or one chosen in the work-centre window) and
// runs it until its window is gone.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostConfig.h"
#include "HostLog.h"
#include "HostSession.h"
#include "InProcessServer.h"
#include "LoginDialog.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "Termination.h"
#include "WorkCentreWindow.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Forms.h"

namespace {

// Without --program: the work-centre window lists the user's programs; each one chosen runs
// until its window is gone, then the list comes back until it is closed.
int runWorkCentre(host::THostSession& session, host::THostLog& log,
                  const host::TTerminationHandler& termination) {
    // ListUserPrograms only reads the context; the session hands it out as const.
    auto& context = const_cast<host::HostContext&>(session.Context());
    while (true) {
        const rt::AnsiString program = host::ChooseProgram(host::ListUserPrograms(context));
        if (program.empty())
            return 0;
        const int opened = session.OpenProgram(program);
        if (opened != 0) {
            log.Line("cannot open " + program + " (" + std::to_string(opened) + ")");
            rt::ShowMessage("Cannot open " + program + " (" + std::to_string(opened) + ")");
            session.CloseAll();
            continue;
        }
        session.RunMainProgram();
        session.CloseAll();
        if (termination.Requested())
            return 0;
    }
}

int run(int argc, char** argv) {
    host::HostOptions options;
    try {
        options = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "kormel-host: %s\n%s", e.Message().c_str(), host::UsageText());
        return 2;
    }
    if (options.Help) {
        std::fputs(host::UsageText(), stdout);
        return 0;
    }
    // The settings decide the code page the script's texts are read into.
    const host::HostConfig config = host::ReadHostConfig();
    std::vector<host::ScriptLine> script;
    if (!options.Script.empty()) {
        const std::optional<rt::AnsiString> text = rt::ReadFileBytes(options.Script);
        if (!text) {
            std::fprintf(stderr, "kormel-host: cannot read the script %s\n",
                         options.Script.c_str());
            return 2;
        }
        try {
            script = host::ParseScript(*text);
        } catch (const rt::Exception& e) {
            std::fprintf(stderr, "kormel-host: %s: %s\n", options.Script.c_str(),
                         e.Message().c_str());
            return 2;
        }
        host::ApplyScriptOptions(script, options);
    }
    rt::Application()->Initialize(argc, argv);
    host::THostLog log(options.LogFile.empty() ? host::DefaultLogFile(config.ClientPath)
                                               : options.LogFile);
    try {
        if (config.InProcess())
            host::RegisterInProcessServer(options.Store.empty() && !config.ServerPath.empty()
                                              ? config.ServerPath
                                              : options.Store);
        if ((options.User.empty() || options.Password.empty()) && !host::AskLogin(options))
            return 1;
        host::THostSession session(options, config, log);
        session.LogIn();
        // SIGTERM/SIGINT close the program as its window's Close would.
        const auto termination = host::InstallTerminationHandler(session, log);
        if (!options.Script.empty()) {
            host::TScriptRunner runner(session, log);
            runner.Run(script);
            session.CloseAll();
            log.Line("script " + options.Script + " passed");
            return 0;
        }
        if (options.Program.empty())
            return runWorkCentre(session, log, *termination);
        const int opened = session.OpenProgram(options.Program);
        if (opened != 0) {
            log.Error("cannot open " + options.Program + " (" + std::to_string(opened) + ")");
            return 1;
        }
        session.RunMainProgram();
        session.CloseAll();
    } catch (const rt::Exception& e) {
        log.Error(e.Message());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
