// kormel-host: logs in, opens a program by code and runs it until its window is gone.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/ui/Forms.h"

namespace {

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
    std::vector<host::ScriptLine> script;
    if (!options.Script.empty()) {
        std::ifstream in(rt::ToOsPath(options.Script), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kormel-host: cannot read the script %s\n",
                         options.Script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        try {
            script = host::ParseScript(text.str());
        } catch (const rt::Exception& e) {
            std::fprintf(stderr, "kormel-host: %s: %s\n", options.Script.c_str(),
                         e.Message().c_str());
            return 2;
        }
    }
    if (options.Program.empty() && options.Script.empty()) {
        std::fprintf(stderr, "kormel-host: no program given (--program CODE)\n%s",
                     host::UsageText());
        return 2;
    }
    rt::Application()->Initialize(argc, argv);
    const host::HostConfig config = host::ReadHostConfig();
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
        if (!options.Script.empty()) {
            host::TScriptRunner runner(session, log);
            runner.Run(script);
            session.CloseAll();
            log.Line("script " + options.Script + " passed");
            return 0;
        }
        const int opened = session.OpenProgram(options.Program);
        if (opened != 0) {
            log.Line("cannot open " + options.Program + " (" + std::to_string(opened) + ")");
            return 1;
        }
        session.RunMainProgram();
        session.CloseAll();
    } catch (const rt::Exception& e) {
        log.Line(e.Message());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int code = run(argc, argv);
    // The runtime keeps its QApplication in a function-local static, which Qt cannot destroy
    // from the exit handlers (it crashes there); everything the host owns is gone by now.
    std::fflush(nullptr);
    std::_Exit(code);
}
