/*
 * Writes time-stamped server log lines, to standard error when no folder is set and otherwise to a
 * daily file in that folder, which is reopened when the local date changes.
 */
#include "kormel/services/ServerLog.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "rt/Log.h"

namespace kormel::services {

namespace {

// Room for the time stamp and the category within one log line.
constexpr std::size_t kMaxMessageBytes = rt::kLogLineBytes - 64;

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}
} // namespace

ServerLog::ServerLog(std::string folder) : m_folder(std::move(folder)) {
    if (!m_folder.empty()) {
        std::error_code ec;
        // Creation errors are ignored; if the folder is missing, fopen later fails and lines skip
        // the file.
        std::filesystem::create_directories(m_folder, ec);
    }
}

ServerLog::~ServerLog() {
    if (m_file)
        std::fclose(m_file);
}

std::string ServerLog::currentFile() const {
    if (m_folder.empty())
        return {};
    std::tm tm = localNow();
    char name[64];
    std::strftime(name, sizeof name, "kormel-server_%Y%m%d.log", &tm);
    return (std::filesystem::path(m_folder) / name).string();
}

void ServerLog::write(std::string_view message) {
    std::tm tm = localNow();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // One line per message whatever a client put in it, and no line without bound.
    std::string line = std::string(stamp) + " " + rt::LogSafe(message, kMaxMessageBytes);
    if (m_folder.empty()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    rt::LogServer.Write(line);
    line += "\n";
    // The lock covers both the file switch and the write, so concurrent writers never close the
    // file under one another.
    std::lock_guard lock(m_lock);
    std::string file = currentFile();
    if (file != m_fileName) {
        if (m_file)
            std::fclose(m_file);
        m_file = std::fopen(file.c_str(), "a");
        m_fileName = file;
    }
    if (m_file) {
        std::fputs(line.c_str(), m_file);
        // Flushing after each line keeps the file current if the process stops.
        std::fflush(m_file);
    }
}

} // namespace kormel::services
