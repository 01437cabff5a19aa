#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kormel::services {

// What kormel-server was asked to do.
struct CommandLine {
    std::string configFile;              // --config FILE
    std::optional<std::string> listen;   // --listen ADDR:PORT
    std::string folder;                  // --folder DIR: SQLite folder without a config file
    std::string initDemo;                // --init-demo DIR: create the demo company and exit
    std::optional<std::size_t> generate; // --generate N: synthetic company and exit
    std::string company = "GEN";         // --company NAME for --generate
    bool help = false;                   // --help
    std::string error;                   // why the arguments were refused; empty when accepted
};

// Reads the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text.
std::string usageText();

} // namespace kormel::services
