#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kormel/services/LoginThrottle.h"
#include "kormel/store/StoreConfig.h"
#include "rt/automation/SocketServer.h"

namespace kormel::services {

// An INI text as sections of key=value pairs; names compare without case, values are kept as
// written (trimmed). Comments start with ';' or '#'.
struct IniDocument {
    // Section (upper case) -> key (upper case) -> value.
    std::map<std::string, std::map<std::string, std::string>> sections;

    // The value of section/key, or nothing when absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
};

// The result of decoding an INI text: the document, or the first line that could not be read.
struct IniParseResult {
    IniDocument document;
    std::string error; // empty when the text was read
    std::size_t line = 0;
    bool ok() const { return error.empty(); }
};

// Decodes an INI text. Refuses NUL bytes, invalid UTF-8, lines that are neither a section, a
// key=value pair, a comment nor blank, keys before the first section, and texts over 1 MiB.
IniParseResult parseIni(std::string_view text);

// Where the server listens: this computer only unless the settings name another address.
struct ListenAddress {
    std::string host = "127.0.0.1";
    int port = 211;
};

// Parses "ADDR:PORT" (or ":PORT", or "PORT"); nothing when malformed or the port is out of range.
std::optional<ListenAddress> parseListenAddress(std::string_view text);

// The settings of one kormel-server process.
struct ServerConfig {
    store::StoreConfig store;
    ListenAddress listen;
    // Folder of the plain text log; empty: log to standard error only.
    std::string logFolder;
    // Before login: a connection's time without a call, and the connections one address may
    // hold in all and before login (rt::SocketServerOptions).
    int preLoginTimeoutMs = rt::SocketServerOptions{}.PreLoginTimeoutMs;
    int maxConnectionsPerAddress = rt::SocketServerOptions{}.MaxConnectionsPerAddress;
    int maxPreLoginPerAddress = rt::SocketServerOptions{}.MaxPreLoginPerAddress;
    LoginThrottleLimits loginThrottle;
    // PEM certificate (chain) and key of the TLS the server offers; empty: no TLS.
    std::string tlsCertificate;
    std::string tlsKey;
};

// Builds the settings from a decoded configuration file. Sections and keys:
//   [DBPasswordCtrl] ServerPort (the launcher's port, default 211), ComputerName (listen address)
//   [KormelServer] Backend=sqlite|postgres, Folder, Connection, Listen=ADDR:PORT, LogFolder,
//                  StatementTimeoutMs, MaxResultRows, PreLoginTimeoutMs,
//                  MaxConnectionsPerAddress, MaxPreLoginPerAddress, LoginFailuresPerUser,
//                  LoginFailuresPerAddress, LoginLockSeconds, TlsCertificate, TlsKey
// Relative folders are taken from baseFolder (the configuration file's folder). Throws
// std::runtime_error naming the key for a value it cannot use.
ServerConfig configFromIni(const IniDocument& ini, std::string_view baseFolder);

// Reads and decodes a configuration file; throws std::runtime_error naming the file and line.
ServerConfig loadServerConfig(const std::string& path);

} // namespace kormel::services
