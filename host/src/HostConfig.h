#pragma once
// The launcher settings the host needs: the registry store's folders and the client VantorC.ini.

#include <vector>

#include "rt/Types.h"

namespace host {

// What the host reads from the registry store and VantorC.ini at start-up.
struct HostConfig {
    // The client folder (registry value ClientPath), ending in "\"; "" when not configured.
    rt::AnsiString ClientPath;
    rt::AnsiString ServerPath;
    // [Server Information] ComputerName split at ";" (first one is used) and ServerPort.
    std::vector<rt::AnsiString> ServerHosts;
    int ServerPort = 211;
    // [CodePage] UICodePage (default from the ACP: "936", "950" or "437") and DBCodePage.
    rt::AnsiString UICodePage;
    rt::AnsiString DBCodePage = "936";
    // [WorkDLLPath] folders, resolved against the client folder; C_PKG\ when none is listed.
    std::vector<rt::AnsiString> WorkDLLPaths;

    // The address the host talks to: the first host, "127.0.0.1" when none is listed.
    rt::AnsiString Address() const;
    // True when the server runs in this process.
    bool InProcess() const { return Address() == "127.0.0.1"; }
};

// Reads the registry store and the client INI; missing pieces keep their defaults.
HostConfig ReadHostConfig();

} // namespace host
