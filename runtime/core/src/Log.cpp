#include "rt/Log.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace rt {

namespace {

constexpr std::string_view Separators = ", \t";

} // namespace

bool LogSelects(std::string_view selection, std::string_view category) {
    std::size_t at = selection.find_first_not_of(Separators);
    while (at != std::string_view::npos) {
        const std::size_t end = selection.find_first_of(Separators, at);
        const std::string_view name = selection.substr(at, end - at);
        if (name == "1" || name == "all" || name == category)
            return true;
        at = selection.find_first_not_of(Separators, end);
    }
    return false;
}

bool TLogCategory::Enabled() const {
    const char* selection = std::getenv("KORMEL_LOG");
    return selection != nullptr && LogSelects(selection, m_name);
}

void TLogCategory::Write(std::string_view text) const {
    if (!Enabled())
        return;
    try {
        std::string line(m_name);
        line += ": ";
        line += text;
        line += '\n';
        // One call per line, so lines of several threads do not interleave.
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("kormel: a log line was lost (out of memory)\n", stderr);
    }
}

} // namespace rt
