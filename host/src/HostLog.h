#pragma once
// The host's log: each line to standard error and to a log file.

#include <cstdio>
#include <memory>
#include <string_view>

#include "rt/Types.h"

namespace host {

// Appends time-stamped lines; a file that cannot be opened leaves standard error only.
class THostLog {
public:
    // fileName "" logs to standard error only.
    explicit THostLog(const rt::AnsiString& fileName, bool toStderr = true);
    void Line(std::string_view text);
    const rt::AnsiString& FileName() const { return m_fileName; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    rt::AnsiString m_fileName;
    bool m_toStderr;
    std::unique_ptr<std::FILE, Closer> m_file;
};

// Log/kormel-host_YYYYMMDD.log under clientPath ("" when clientPath is "").
rt::AnsiString DefaultLogFile(const rt::AnsiString& clientPath);

} // namespace host
