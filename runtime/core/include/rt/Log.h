#pragma once
// Diagnostic logging by category, one category per layer. Quiet by default: the environment
// variable KORMEL_LOG switches categories on, "1" or "all" every one of them, otherwise a list of
// category names separated by commas or blanks ("kormel.server,kormel.module"). An enabled
// line goes to standard error as "category: text".

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// Bytes kept of one text a client supplied (a class name, a user name) in a log line.
inline constexpr std::size_t kLogFieldBytes = 256;
// Bytes kept of a whole log line.
inline constexpr std::size_t kLogLineBytes = 8192;

// The text made safe for one log line: control characters (a line break that would start a
// forged line, terminal escapes) become \xNN, and text beyond maxBytes is cut with a note of
// how many bytes were left out. Other bytes (code page 936 texts) stay as they are.
std::string LogSafe(std::string_view text, std::size_t maxBytes = kLogFieldBytes);

// A named stream of diagnostic lines.
class TLogCategory {
public:
    explicit constexpr TLogCategory(std::string_view name) : m_name(name) {}
    std::string_view Name() const { return m_name; }
    // True when KORMEL_LOG names this category (read at every call, so a test may set it).
    bool Enabled() const;
    // Writes "name: text" to standard error when enabled, as one line (LogSafe, kLogLineBytes);
    // never raises.
    void Write(std::string_view text) const;

private:
    std::string_view m_name;
};

// The layers' categories.
inline constexpr TLogCategory LogRuntime{"kormel.runtime"};
inline constexpr TLogCategory LogModule{"kormel.module"};
inline constexpr TLogCategory LogHost{"kormel.host"};
inline constexpr TLogCategory LogServer{"kormel.server"};

// Whether a KORMEL_LOG value switches the category on.
bool LogSelects(std::string_view selection, std::string_view category);

} // namespace rt
