// Launcher settings of the host.

#include "HostConfig.h"

#include <string_view>

#include "DataText.h"
#include "HostLanguage.h"
#include "rt/CodePage.h"
#include "rt/FileUtils.h"
#include "rt/IniFiles.h"
#include "rt/Log.h"
#include "rt/Registry.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"

namespace host {

using rt::AnsiString;

namespace {

// Registry key under HKEY_LOCAL_MACHINE that holds ClientPath and ServerPath. It is only opened
// read-only, so a missing key just leaves every default in place.
constexpr std::string_view launcherKey = "Software\\ZEV\\Vantor";

// Picks the interface code page used when the INI gives no UICodePage. An ACP of 936 or 950 keeps
// its own number; any other ACP, for example 1252, falls back to "437".
AnsiString systemCodePage() {
    switch (rt::GetACP()) {
    case 936:
        return "936";
    case 950:
        return "950";
    default:
        return "437";
    }
}

// Splits a ";"-separated host list, trimming each piece and dropping empty ones: " a ; ;b;" gives
// {"a", "b"}, and "" gives an empty vector. When no ";" is left, substr with npos takes the rest
// of the text as the last piece and the loop stops.
std::vector<AnsiString> splitHosts(std::string_view text) {
    std::vector<AnsiString> hosts;
    while (true) {
        const auto semi = text.find(';');
        AnsiString host = rt::Trim(text.substr(0, semi));
        if (!host.empty())
            hosts.push_back(std::move(host));
        if (semi == std::string_view::npos)
            break;
        text.remove_prefix(semi + 1);
    }
    return hosts;
}

} // namespace

// The interface code page is checked before the database's, so it wins. ("950", "936") gives 950,
// ("437", "936") gives 936, and ("437", "1252") gives 0.
rt::Cardinal SettingsCodePage(std::string_view uiCodePage, std::string_view dbCodePage) {
    for (std::string_view codePage : {uiCodePage, dbCodePage}) {
        if (codePage == "936")
            return 936;
        if (codePage == "950")
            return 950;
    }
    return 0;
}

AnsiString HostConfig::Address() const {
    return ServerHosts.empty() ? AnsiString("127.0.0.1") : ServerHosts.front();
}

HostConfig ReadHostConfig() {
    HostConfig config;
    // Language packages and data conversion are reset first. An early return for a missing key or
    // client folder then leaves neither pointing at a previous configuration.
    SetHostLanguage("", "");
    SetDataConversion("", "", {});
    // Without settings the database's default code page counts.
    const auto useCodePages = [&config](std::string_view uiCodePage) {
        // DBCodePage is read when the lambda is called. Early returns therefore use the default
        // "936", while the INI path sets DBCodePage before calling. The process code page is set
        // before UICodePage takes its ACP default.
        config.ProcessCodePage = SettingsCodePage(uiCodePage, config.DBCodePage);
        rt::SetProcessCodePage(config.ProcessCodePage);
        config.UICodePage = uiCodePage.empty() ? systemCodePage() : AnsiString(uiCodePage);
    };
    rt::TRegistry reg;
    reg.SetRootKey(rt::HKEY_LOCAL_MACHINE);
    // Without the key there are no folders, and the code pages come from the defaults alone.
    if (!reg.OpenKeyReadOnly(launcherKey)) {
        useCodePages("");
        return config;
    }
    const AnsiString client = reg.ReadString("ClientPath");
    const AnsiString server = reg.ReadString("ServerPath");
    if (!server.empty())
        config.ServerPath = rt::IncludeTrailingBackslash(server);
    // A server folder alone is kept, but without a client folder there is no VantorC.ini to read.
    if (client.empty()) {
        useCodePages("");
        return config;
    }
    config.ClientPath = rt::IncludeTrailingBackslash(client);

    rt::TIniFile ini(config.ClientPath + "VantorC.ini");
    config.ServerHosts =
        splitHosts(ini.ReadString("Server Information", "ComputerName", "127.0.0.1"));
    config.ServerPort = ini.ReadInteger("Server Information", "ServerPort", 211);
    // An unrecognised Tls value is logged, and Tls keeps its Auto default.
    try {
        config.Tls = rt::ParseTlsMode(ini.ReadString("Server Information", "Tls", "auto"));
    } catch (const rt::ETlsError& e) {
        // The default already asks TLS of every other computer.
        rt::LogHost.Write(e.Message() + "; TLS stays auto");
    }
    const AnsiString trust = ini.ReadString("Server Information", "TlsTrustFile", "");
    if (!trust.empty())
        config.TlsTrustFile = rt::IsAbsolutePath(trust) ? trust : config.ClientPath + trust;
    config.DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
    useCodePages(ini.ReadString("CodePage", "UICodePage", ""));
    rt::TStringList entries;
    ini.ReadSectionValues("WorkDLLPath", &entries);
    // Only the value of each key=value line is used as a folder; the keys are ignored. The
    // trailing backslash is added before the absolute-path test.
    for (int i = 0; i < entries.Count(); ++i) {
        const AnsiString folder = rt::IncludeTrailingBackslash(entries.ValueFromIndex(i));
        config.WorkDLLPaths.push_back(rt::IsAbsolutePath(folder) ? folder
                                                                 : config.ClientPath + folder);
    }
    if (config.WorkDLLPaths.empty())
        config.WorkDLLPaths.push_back(config.ClientPath + "C_PKG\\");
    // The host's own windows take the packages of the interface language.
    SetHostLanguage(config.ClientPath, config.UICodePage);
    // Language and conversion are set again only now, when every folder and code page is known.
    SetDataConversion(config.UICodePage, config.DBCodePage, config.WorkDLLPaths);
    return config;
}

} // namespace host
