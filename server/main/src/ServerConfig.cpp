/*
 * Reads the server's INI configuration into a ServerConfig. loadServerConfig reads the file,
 * parseIni checks the text and splits it into upper-cased sections and keys, and configFromIni
 * reads the known keys, checks their ranges and resolves relative paths against the file's folder.
 * parseIni reports a fault as a message and a line in its result, while configFromIni throws
 * std::runtime_error, which loadServerConfig prefixes with the file path. Lookups ignore ASCII
 * case because both the stored names and the asked names are upper-cased.
 */
#include "kormel/services/ServerConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "TextUtil.h"

namespace kormel::services {

namespace {

constexpr std::size_t kMaxIniText = 1024 * 1024;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A trailing '\r' is trimmed as well, so files with CRLF line ends parse like LF ones.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<long long> toInteger(std::string_view text) {
    long long value = 0;
    // The whole text must be digits with an optional leading minus: "80x", " 80" and "" all give
    // nullopt, and values beyond long long fail through ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string resolveFolder(std::string_view folder, std::string_view baseFolder) {
    std::filesystem::path path{std::string(folder)};
    // Only a relative path takes the base: with base /srv/k, "Log" becomes /srv/k/Log and "../x"
    // normalizes to /srv/x.
    if (path.is_relative() && !baseFolder.empty())
        path = std::filesystem::path(std::string(baseFolder)) / path;
    return path.lexically_normal().string();
}

} // namespace

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    auto s = sections.find(upperAscii(section));
    if (s == sections.end())
        return std::nullopt;
    auto k = s->second.find(upperAscii(key));
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

IniParseResult parseIni(std::string_view text) {
    IniParseResult result;
    if (text.size() > kMaxIniText) {
        result.error = "configuration text longer than 1 MiB";
        return result;
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) {
        result.error = "configuration text holds a NUL byte";
        return result;
    }
    if (!isValidUtf8(text)) {
        result.error = "configuration text is not valid UTF-8";
        return result;
    }
    std::string section;
    bool haveSection = false;
    // Every line is counted, blank and comment lines included, so the reported line matches the
    // file.
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        std::size_t eol = text.find('\n');
        std::string_view line = trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // A line of just "[" or "[]" fails here; "[ ]" passes and is caught below as an empty
            // name.
            if (line.back() != ']' || line.size() < 3) {
                result.error = "section header without closing ']'";
                result.line = lineNo;
                return result;
            }
            section = upperAscii(trim(line.substr(1, line.size() - 2)));
            if (section.empty()) {
                result.error = "empty section name";
                result.line = lineNo;
                return result;
            }
            haveSection = true;
            // Creates the section even if no key follows, and a repeated header reopens the same
            // section so that its keys merge.
            result.document.sections[section];
            continue;
        }
        // Only the first '=' splits, so "A=b=c" gives key A and value "b=c"; nothing after the
        // value is treated as a comment.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty()) {
            result.error = "line is neither a section, a key=value pair nor a comment";
            result.line = lineNo;
            return result;
        }
        if (!haveSection) {
            result.error = "key before the first section";
            result.line = lineNo;
            return result;
        }
        std::string key = upperAscii(trim(line.substr(0, eq)));
        // A key given twice keeps its last value; an empty value after '=' is stored as an empty
        // string.
        result.document.sections[section][key] = std::string(trim(line.substr(eq + 1)));
    }
    return result;
}

std::optional<ListenAddress> parseListenAddress(std::string_view text) {
    text = trim(text);
    ListenAddress address;
    std::string_view portText = text;
    // The last colon splits host from port, so "[::1]:8080" gives host ::1 and port 8080; text
    // without a colon is all port and keeps the default host.
    std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view host = text.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        if (!host.empty())
            address.host = std::string(host);
        portText = text.substr(colon + 1);
    }
    auto port = toInteger(portText);
    // Port 0 is accepted; an empty port, as in "host:", fails toInteger.
    if (!port || *port < 0 || *port > 65535)
        return std::nullopt;
    if (address.host.find_first_of(" \t/") != std::string::npos)
        return std::nullopt;
    address.port = static_cast<int>(*port);
    return address;
}

ServerConfig configFromIni(const IniDocument& ini, std::string_view baseFolder) {
    ServerConfig config;
    auto fail = [](const std::string& what) { throw std::runtime_error(what); };

    // The DBPasswordCtrl keys are read first, so a KormelServer Listen value read later replaces
    // both the host and the port.
    if (auto port = ini.value("DBPasswordCtrl", "ServerPort")) {
        auto n = toInteger(*port);
        // The launcher takes its default for a port that is not a number.
        if (n && *n >= 0 && *n <= 65535)
            config.listen.port = static_cast<int>(*n);
    }
    if (auto host = ini.value("DBPasswordCtrl", "ComputerName"); host && !host->empty())
        config.listen.host = *host;

    if (auto backend = ini.value("KormelServer", "Backend")) {
        std::string b = upperAscii(*backend);
        if (b == "SQLITE")
            config.store.backend = store::Backend::Sqlite;
        else if (b == "POSTGRES" || b == "POSTGRESQL")
            config.store.backend = store::Backend::Postgres;
        else
            fail("[KormelServer] Backend must be sqlite or postgres, not '" + *backend + "'");
    }
    if (auto folder = ini.value("KormelServer", "Folder"); folder && !folder->empty())
        config.store.folder = resolveFolder(*folder, baseFolder);
    if (auto connection = ini.value("KormelServer", "Connection"))
        config.store.connection = *connection;
    if (auto listen = ini.value("KormelServer", "Listen"); listen && !listen->empty()) {
        auto parsed = parseListenAddress(*listen);
        if (!parsed)
            fail("[KormelServer] Listen must be ADDRESS:PORT, not '" + *listen + "'");
        // The whole address is replaced, so a Listen value without a host also drops a
        // ComputerName set above.
        config.listen = *parsed;
    }
    if (auto log = ini.value("KormelServer", "LogFolder"); log && !log->empty())
        config.logFolder = resolveFolder(*log, baseFolder);
    else if (!baseFolder.empty())
        config.logFolder = resolveFolder("Log", baseFolder);
    if (auto ms = ini.value("KormelServer", "StatementTimeoutMs")) {
        auto n = toInteger(*ms);
        // The upper bound is one day, 24 × 3600 × 1000 = 86,400,000 milliseconds; 0 is allowed.
        if (!n || *n < 0 || *n > 24LL * 3600 * 1000)
            fail("[KormelServer] StatementTimeoutMs must be a number of milliseconds");
        config.store.limits.timeoutMs = static_cast<std::uint32_t>(*n);
    }
    if (auto rows = ini.value("KormelServer", "MaxResultRows")) {
        auto n = toInteger(*rows);
        if (!n || *n < 0)
            fail("[KormelServer] MaxResultRows must be a number");
        config.store.limits.maxRows = static_cast<std::uint64_t>(*n);
    }
    // Positive whole numbers up to max.
    auto positive = [&](std::string_view key, int max, int& out) {
        // An absent key leaves the field's default, and a present one out of range throws.
        if (auto text = ini.value("KormelServer", key)) {
            auto n = toInteger(*text);
            if (!n || *n < 1 || *n > max)
                fail("[KormelServer] " + std::string(key) + " must be a number from 1 to " +
                     std::to_string(max));
            out = static_cast<int>(*n);
        }
    };
    positive("PreLoginTimeoutMs", 3600 * 1000, config.preLoginTimeoutMs);
    positive("MaxConnectionsPerAddress", 100000, config.maxConnectionsPerAddress);
    positive("MaxPreLoginPerAddress", 100000, config.maxPreLoginPerAddress);
    positive("LoginFailuresPerUser", 1000, config.loginThrottle.failuresPerUser);
    positive("LoginFailuresPerAddress", 100000, config.loginThrottle.failuresPerAddress);
    positive("LoginLockSeconds", 24 * 3600, config.loginThrottle.lockSeconds);
    // Keeps the maximum lock at least as long as the base lock: a LoginLockSeconds of 600 lifts a
    // smaller maxLockSeconds to 600.
    config.loginThrottle.maxLockSeconds =
        std::max(config.loginThrottle.maxLockSeconds, config.loginThrottle.lockSeconds);
    if (auto cert = ini.value("KormelServer", "TlsCertificate"); cert && !cert->empty())
        config.tlsCertificate = resolveFolder(*cert, baseFolder);
    if (auto key = ini.value("KormelServer", "TlsKey"); key && !key->empty())
        config.tlsKey = resolveFolder(*key, baseFolder);
    if (config.tlsCertificate.empty() != config.tlsKey.empty())
        fail("[KormelServer] TlsCertificate and TlsKey go together");
    // These checks come after every key is read, so Folder and Connection are judged against the
    // final backend.
    if (config.store.backend == store::Backend::Sqlite && config.store.folder.empty())
        fail("[KormelServer] Folder is needed for the sqlite backend");
    if (config.store.backend == store::Backend::Postgres && config.store.connection.empty())
        fail("[KormelServer] Connection is needed for the postgres backend");
    return config;
}

ServerConfig loadServerConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read configuration file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    IniParseResult parsed = parseIni(text.str());
    if (!parsed.ok()) {
        // parseIni sets a line only for faults found within a line, which gives "path:12:
        // message".
        std::string where = parsed.line ? ":" + std::to_string(parsed.line) : std::string();
        throw std::runtime_error(path + where + ": " + parsed.error);
    }
    // Relative paths in the file resolve against the file's own folder, which is made absolute
    // from the working directory when the path itself is relative.
    std::string base = std::filesystem::absolute(path).parent_path().string();
    try {
        return configFromIni(parsed.document, base);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

} // namespace kormel::services
