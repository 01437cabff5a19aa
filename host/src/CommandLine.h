#pragma once
// The host's command line: who logs in, which program opens and how.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Types.h"

namespace host {

// What the command line asks of the host.
struct HostOptions {
    rt::AnsiString User;
    rt::AnsiString Password;
    rt::AnsiString Company;
    // The company's database name; the company ID when not given.
    rt::AnsiString CompanyDB;
    rt::AnsiString Program;
    // Folders searched for the module before the work-DLL folders of VantorC.ini.
    std::vector<rt::AnsiString> ModuleDirs;
    // SQLite folder of the in-process server (address 127.0.0.1).
    rt::AnsiString Store;
    int Mode = 0;
    int Rights = 255;
    bool HasCondition = false;
    rt::AnsiString Condition;
    // The open mode's parameter as "FIELD=VALUE|FIELD=VALUE" (the new records' values of
    // modes 7 and 8); empty: none.
    rt::AnsiString ModeParam;
    bool Modal = false;
    int DependencyVersion = 8000;
    // Log file; empty: Log/kormel-host_YYYYMMDD.log under the client folder.
    rt::AnsiString LogFile;
    rt::AnsiString Script;
    bool Help = false;
};

// The fields and values of a mode parameter "FIELD=VALUE|FIELD=VALUE" in order; raises
// rt::Exception when a part has no "=" or no field name.
std::vector<std::pair<rt::AnsiString, rt::AnsiString>> ParseModeParam(std::string_view text);

// Parses argv[1..]; raises rt::Exception naming the offending argument.
HostOptions ParseCommandLine(const std::vector<std::string>& args);

// The usage text printed for --help and after a bad argument.
const char* UsageText();

} // namespace host
