#pragma once
// The launcher settings the host needs: the registry store's folders and the client VantorC.ini.

#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/automation/Tls.h"

namespace host {

// What the host reads from the registry store and VantorC.ini at start-up.
struct HostConfig {
    // The client folder (registry value ClientPath), ending in "\"; "" when not configured.
    rt::AnsiString ClientPath;
    rt::AnsiString ServerPath;
    // [Server Information] ComputerName split at ";" (first one is used) and ServerPort.
    std::vector<rt::AnsiString> ServerHosts;
    int ServerPort = 211;
    // [Server Information] Tls (auto, on, off: TLS to every server but this computer's, to
    // every server, to none) and TlsTrustFile (PEM authorities or the server's certificate,
    // resolved against the client folder; empty: the system's).
    rt::TlsMode Tls = rt::TlsMode::Auto;
    rt::AnsiString TlsTrustFile;
    // [CodePage] UICodePage (default from the ACP: "936", "950" or "437") and DBCodePage.
    rt::AnsiString UICodePage;
    rt::AnsiString DBCodePage = "936";
    // The code page the settings give the process (SettingsCodePage); 0 when they give none.
    rt::Cardinal ProcessCodePage = 936;
    // [WorkDLLPath] folders, resolved against the client folder; C_PKG\ when none is listed.
    std::vector<rt::AnsiString> WorkDLLPaths;

    // The address the host talks to: the first host, "127.0.0.1" when none is listed.
    rt::AnsiString Address() const;
    // True when the server runs in this process.
    bool InProcess() const { return Address() == "127.0.0.1"; }
};

// The code page the process shows texts in for the client settings, whatever the desktop's
// locale: the interface's Chinese code page ("936" or "950"), else the database's; 0 when neither
// is Chinese (the locale decides then).
rt::Cardinal SettingsCodePage(std::string_view uiCodePage, std::string_view dbCodePage);

// Reads the registry store and the client INI; missing pieces keep their defaults. The settings'
// code page becomes the process's (rt::SetProcessCodePage; KORMEL_ACP still overrides it) before
// UICodePage takes its default from the ACP, so the module reading the same settings agrees.
HostConfig ReadHostConfig();

} // namespace host
