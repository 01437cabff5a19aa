// The host's command line.

#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace host {

namespace {

// from_chars fails on leading blanks, a '+' sign and values outside int. end must reach the end of
// the text, so "12x" is refused. Empty text is refused explicitly.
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
           "                   [--mode N] [--mode-param F=V|...] [--rights N] [--condition TEXT]\n"
           "                   [--modal] [--dependency-version N] [--log FILE] [--script FILE]\n";
}

// The loop runs while start <= size, so empty text or a trailing '|' yields an empty last part,
// which is refused. "A=1|" throws on its second part.
std::vector<std::pair<rt::AnsiString, rt::AnsiString>> ParseModeParam(std::string_view text) {
    std::vector<std::pair<rt::AnsiString, rt::AnsiString>> pairs;
    std::size_t start = 0;
    while (start <= text.size()) {
        // find gives npos after the last '|'. Clamping to the size makes the last part run to the
        // end.
        const std::size_t end = std::min(text.find('|', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        const std::size_t equals = part.find('=');
        const rt::AnsiString field =
            rt::Trim(rt::AnsiString(part.substr(0, std::min(equals, part.size()))));
        if (equals == std::string_view::npos || field.empty())
            throw rt::Exception("The mode parameter \"" + std::string(part) +
                                "\" is no FIELD=VALUE");
        pairs.emplace_back(field, rt::AnsiString(part.substr(equals + 1)));
        // After the last part start passes the size, which ends the loop.
        start = end + 1;
    }
    return pairs;
}

HostOptions ParseCommandLine(const std::vector<std::string>& args) {
    HostOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Whatever follows is consumed as the value, even another option. "--user --modal" makes
        // "--modal" the user name.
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
        else if (arg == "--mode-param") {
            // The parameter is stored as given. ParseModeParam runs only to reject a malformed one
            // while the command line is read, and its pairs are dropped.
            o.ModeParam = rt::AnsiString(value());
            ParseModeParam(o.ModeParam);
        } else if (arg == "--rights")
            o.Rights = parseInt(arg, value());
        else if (arg == "--condition") {
            o.Condition = rt::AnsiString(value());
            // HasCondition tells an explicitly empty --condition "" apart from no condition at
            // all.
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
    // Applied after all arguments, so --company-db may come before or after --company.
    if (o.CompanyDB.empty())
        o.CompanyDB = o.Company;
    return o;
}

} // namespace host
