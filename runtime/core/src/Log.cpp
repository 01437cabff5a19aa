/*
 * Writes lines of named log categories to stderr, but only for the categories that an environment
 * variable selects, and that variable is read on every call. LogSelects splits its value at
 * commas, spaces and tabs. Write cuts and escapes the text with LogSafe, then sends the whole line
 * in one fwrite.
 */
#include "rt/Log.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace rt {

namespace {

constexpr std::string_view Separators = ", \t";

} // namespace

// Bytes of 0x80 and up pass through unchanged. For example, "a\nb" with maxBytes 2 gives a\x0A...
// (1 more bytes).
std::string LogSafe(std::string_view text, std::size_t maxBytes) {
    static const char digits[] = "0123456789ABCDEF";
    const std::string_view kept = text.substr(0, maxBytes);
    std::string out;
    out.reserve(kept.size() + 16);
    for (const char c : kept) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0xF];
        } else {
            out += c;
        }
    }
    if (kept.size() < text.size())
        out += "... (" + std::to_string(text.size() - kept.size()) + " more bytes)";
    return out;
}

bool LogSelects(std::string_view selection, std::string_view category) {
    std::size_t at = selection.find_first_not_of(Separators);
    while (at != std::string_view::npos) {
        const std::size_t end = selection.find_first_of(Separators, at);
        const std::string_view name = selection.substr(at, end - at);
        // "1" and "all" select every category. Category names compare case-sensitively.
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
        line += LogSafe(text, kLogLineBytes);
        line += '\n';
        // One call per line, so lines of several threads do not interleave.
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("kormel: a log line was lost (out of memory)\n", stderr);
    }
}

} // namespace rt
