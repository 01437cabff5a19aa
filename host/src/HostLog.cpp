// The host's log.

#include "HostLog.h"

#include "rt/DateUtils.h"
#include "rt/FileUtils.h"

namespace host {

THostLog::THostLog(const rt::AnsiString& fileName, bool toStderr)
    : m_fileName(fileName), m_toStderr(toStderr) {
    if (fileName.empty())
        return;
    rt::ForceDirectories(rt::ExtractFilePath(fileName));
    m_file.reset(std::fopen(rt::ToOsPath(fileName).c_str(), "a"));
}

void THostLog::Line(std::string_view text) {
    const rt::AnsiString stamp = rt::FormatDateTime("yyyy-mm-dd hh:nn:ss", rt::Now());
    if (m_toStderr)
        std::fprintf(stderr, "kormel-host: %.*s\n", static_cast<int>(text.size()), text.data());
    if (m_file) {
        std::fprintf(m_file.get(), "%s %.*s\n", stamp.c_str(), static_cast<int>(text.size()),
                     text.data());
        std::fflush(m_file.get());
    }
}

rt::AnsiString DefaultLogFile(const rt::AnsiString& clientPath) {
    if (clientPath.empty())
        return {};
    return rt::IncludeTrailingBackslash(clientPath) + "Log\\kormel-host_" +
           rt::FormatDateTime("yyyymmdd", rt::Now()) + ".log";
}

} // namespace host
