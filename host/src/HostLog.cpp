// The host's log.

#include "HostLog.h"

#include "rt/DateUtils.h"
#include "rt/FileUtils.h"
#include "rt/Log.h"

namespace host {

// ForceDirectories creates the log folder so the append-mode open can succeed. A failed fopen
// leaves m_file null, so Line and Error fall back to standard error.
THostLog::THostLog(const rt::AnsiString& fileName, bool toStderr)
    : m_fileName(fileName), m_toStderr(toStderr) {
    if (fileName.empty())
        return;
    rt::ForceDirectories(rt::ExtractFilePath(fileName));
    m_file.reset(std::fopen(rt::ToOsPath(fileName).c_str(), "a"));
}

void THostLog::toFile(std::string_view text) {
    if (!m_file)
        return;
    const rt::AnsiString stamp = rt::FormatDateTime("yyyy-mm-dd hh:nn:ss", rt::Now());
    std::fprintf(m_file.get(), "%s %.*s\n", stamp.c_str(), static_cast<int>(text.size()),
                 text.data());
    // Flushed after each line, so every line written so far is on disk even if the process ends
    // abruptly.
    std::fflush(m_file.get());
}

void THostLog::Line(std::string_view text) {
    toFile(text);
    if (!m_toStderr)
        return;
    // With a file open, the standard-error copy goes through LogHost and its category. Without
    // one, the line is printed directly with the host prefix.
    if (m_file)
        rt::LogHost.Write(text);
    else
        std::fprintf(stderr, "kormel-host: %.*s\n", static_cast<int>(text.size()), text.data());
}

void THostLog::Error(std::string_view text) {
    toFile(text);
    // Unlike Line, this never goes through LogHost, so the failure reaches standard error whether
    // or not a file is open.
    if (m_toStderr)
        std::fprintf(stderr, "kormel-host: %.*s\n", static_cast<int>(text.size()), text.data());
}

rt::AnsiString DefaultLogFile(const rt::AnsiString& clientPath) {
    if (clientPath.empty())
        return {};
    // The current day in yyyymmdd form is part of the name, so each day gets its own file.
    return rt::IncludeTrailingBackslash(clientPath) + "Log\\kormel-host_" +
           rt::FormatDateTime("yyyymmdd", rt::Now()) + ".log";
}

} // namespace host
