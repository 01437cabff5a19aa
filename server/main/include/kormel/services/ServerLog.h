#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace kormel::services {

// The server's plain text log: one line per event, "YYYY-MM-DD HH:MM:SS message", appended to
// <folder>/kormel-server_YYYYMMDD.log (a new file each day) and copied to standard error under
// the server's logging category (KORMEL_LOG=kormel.server). Thread-safe.
class ServerLog {
public:
    // folder empty: standard error only. The folder is created when missing.
    explicit ServerLog(std::string folder);
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Control characters in message are escaped and a long message is cut (rt::LogSafe), so a
    // client text inside it can neither forge a line nor fill the disk.
    void write(std::string_view message);
    // The file written today ("" without a folder).
    std::string currentFile() const;

private:
    std::string m_folder;
    mutable std::mutex m_lock;
    std::FILE* m_file = nullptr;
    std::string m_fileName;
};

} // namespace kormel::services
