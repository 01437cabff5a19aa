#pragma once
// The host's log: time-stamped lines in a log file, copied to standard error under the host's
// logging category (KORMEL_LOG=kormel.host).

#include <cstdio>
#include <memory>
#include <string_view>

#include "rt/Types.h"

namespace host {

// Appends time-stamped lines; a file that cannot be opened leaves standard error only.
class THostLog {
public:
    // fileName "" logs to standard error only; toStderr false never writes there (tests).
    explicit THostLog(const rt::AnsiString& fileName, bool toStderr = true);
    // A line of the session's course.
    void Line(std::string_view text);
    // A failure that ends the run: also always on standard error, for the user.
    void Error(std::string_view text);
    const rt::AnsiString& FileName() const { return m_fileName; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void toFile(std::string_view text);
    rt::AnsiString m_fileName;
    bool m_toStderr;
    std::unique_ptr<std::FILE, Closer> m_file;
};

// Log/kormel-host_YYYYMMDD.log under clientPath ("" when clientPath is "").
rt::AnsiString DefaultLogFile(const rt::AnsiString& clientPath);

} // namespace host
