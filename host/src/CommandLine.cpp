// The host's command line.

#include "CommandLine.h"

#include <charconv>
#include <string_view>

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace host {

namespace {

int parseInt(std::string_view option, std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw rt::Exception("Option " + std::string(option) + " needs a whole number, not \"" +
                            std::string(text) + "\"");
    return value;
}

} // namespace

const char* UsageText() {
    return "usage: kormel-host [--user U --password P --company C] [--company-db DB]\n"
           "                   [--program CODE] [--module-dir DIR]... [--store DIR]\n"
           "                   [--mode N] [--rights N] [--condition TEXT] [--modal]\n"
           "                   [--dependency-version N] [--log FILE] [--script FILE]\n";
}

HostOptions ParseCommandLine(const std::vector<std::string>& args) {
    HostOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size())
                throw rt::Exception("Option " + std::string(arg) + " needs a value");
            return args[++i];
        };
        if (arg == "--user")
            o.User = rt::AnsiString(value());
        else if (arg == "--password")
            o.Password = rt::AnsiString(value());
        else if (arg == "--company")
            o.Company = rt::AnsiString(value());
        else if (arg == "--company-db")
            o.CompanyDB = rt::AnsiString(value());
        else if (arg == "--program")
            o.Program = rt::UpperCase(value());
        else if (arg == "--module-dir")
            o.ModuleDirs.emplace_back(value());
        else if (arg == "--store")
            o.Store = rt::AnsiString(value());
        else if (arg == "--mode")
            o.Mode = parseInt(arg, value());
        else if (arg == "--rights")
            o.Rights = parseInt(arg, value());
        else if (arg == "--condition") {
            o.Condition = rt::AnsiString(value());
            o.HasCondition = true;
        } else if (arg == "--modal")
            o.Modal = true;
        else if (arg == "--dependency-version")
            o.DependencyVersion = parseInt(arg, value());
        else if (arg == "--log")
            o.LogFile = rt::AnsiString(value());
        else if (arg == "--script")
            o.Script = rt::AnsiString(value());
        else if (arg == "--help" || arg == "-h")
            o.Help = true;
        else
            throw rt::Exception("Unknown argument \"" + std::string(arg) + "\"");
    }
    if (o.CompanyDB.empty())
        o.CompanyDB = o.Company;
    return o;
}

} // namespace host
