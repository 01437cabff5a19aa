/*
 * Turns the argument list into a CommandLine and gives the help text. Parsing stops at the first
 * error, and what was read before it stays in the result. usageText documents the options the
 * parser accepts.
 */
#include "kormel/services/CommandLine.h"

#include <charconv>

namespace kormel::services {

// A repeated option keeps its last value. Combinations of options are not checked here.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following argument as the value and moves i past it. A missing or empty
        // following argument is an error, so "--folder" at the end of the list, or followed by "",
        // fails.
        auto next = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                cl.error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string value;
        // Help only sets a flag and parsing goes on, so an unknown argument after it still ends in
        // an error.
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--config") {
            if (!next(cl.configFile))
                return cl;
        } else if (a == "--listen") {
            if (!next(value))
                return cl;
            // The address is kept as given; its form is not checked here.
            cl.listen = value;
        } else if (a == "--folder") {
            if (!next(cl.folder))
                return cl;
        } else if (a == "--init-demo") {
            if (!next(cl.initDemo))
                return cl;
        } else if (a == "--company") {
            if (!next(cl.company))
                return cl;
        } else if (a == "--generate") {
            if (!next(value))
                return cl;
            std::size_t n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole text must be a number above zero. "10" passes; "10x", "0" and "-5" fail,
            // because from_chars into an unsigned type rejects a sign, as does a value too large
            // for size_t.
            if (ec != std::errc() || end != value.data() + value.size() || n == 0) {
                cl.error = "--generate needs a positive number of rows";
                return cl;
            }
            cl.generate = n;
        } else {
            cl.error = "unknown argument " + a;
            return cl;
        }
    }
    return cl;
}

std::string usageText() {
    return "usage: kormel-server [--config FILE] [--folder DIR] [--listen ADDR:PORT]\n"
           "       kormel-server --init-demo DIR\n"
           "       kormel-server (--config FILE | --folder DIR) --generate N [--company NAME]\n"
           "  --config FILE      server settings (INI): [KormelServer] Backend, Folder,\n"
           "                     Connection, Listen, LogFolder, TlsCertificate, TlsKey, ...;\n"
           "                     [DBPasswordCtrl] ServerPort\n"
           "  --folder DIR       serve the SQLite store in DIR (no configuration file)\n"
           "  --listen ADDR:PORT listen there instead of the configured address (default\n"
           "                     127.0.0.1:211, this computer only)\n"
           "  --init-demo DIR    create the demo company in the SQLite folder DIR and exit\n"
           "  --generate N       add a synthetic company with N rows to the store and exit\n";
}

} // namespace kormel::services
