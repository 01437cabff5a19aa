// String helpers of SysUtils: trimming, case, comparison, 1-based positions and copies,
// replacing and quoting.

#include "rt/SysUtils.h"

#include <algorithm>

#include "AsciiChars.h"
#include "rt/CodePage.h"

namespace rt {

namespace {

// Whether pattern occurs in s at byte i. With ignoreCase, only single-byte characters fold: the
// trail byte of a double-byte character must match exactly.
bool matchesAt(std::string_view s, std::size_t i, std::string_view pattern, bool ignoreCase,
               Cardinal codePage) {
    // Returns false when fewer than pattern.size() bytes remain after i. The caller keeps i below
    // s.size(), so the subtraction does not wrap.
    if (s.size() - i < pattern.size())
        return false;
    bool trail = false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        char a = s[i + k];
        char b = pattern[k];
        if (ignoreCase && !trail) {
            a = upperAscii(a);
            b = upperAscii(b);
        }
        if (a != b)
            return false;
        // Which bytes count as trail bytes is decided from the pattern's bytes only. After a lead
        // byte the next byte is taken as its trail, and that trail byte never starts a new pair.
        trail = !trail && IsLeadByte(static_cast<unsigned char>(pattern[k]), codePage);
    }
    return true;
}

} // namespace

const FormatSettings& DefaultFormatSettings() {
    // A function-local static is built on first call, with initialisation the language makes
    // thread-safe, and every caller shares the same object.
    static const FormatSettings settings;
    return settings;
}

AnsiString Trim(std::string_view s) {
    // Blanks, as isBlank defines them, are removed from both ends.
    return TrimRight(TrimLeft(s));
}

AnsiString TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return AnsiString(s.substr(i));
}

AnsiString TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return AnsiString(s.substr(0, n));
}

AnsiString UpperCase(std::string_view s) {
    AnsiString result(s);
    // Each byte is mapped by upperAscii on its own.
    std::transform(result.begin(), result.end(), result.begin(), upperAscii);
    return result;
}

AnsiString LowerCase(std::string_view s) {
    AnsiString result(s);
    std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
    return result;
}

int CompareStr(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Both bytes are folded before subtracting. Example: "a" vs "B" compares 'A' (65) with 'B'
        // (66) and gives -1.
        const auto x = static_cast<unsigned char>(upperAscii(a[i]));
        const auto y = static_cast<unsigned char>(upperAscii(b[i]));
        if (x != y)
            return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) {
    // The length test can end the check before any bytes are folded.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int Pos(std::string_view sub, std::string_view s) {
    // The result is 1-based; 0 means not found, and an empty sub also gives 0. Example:
    // Pos("lo","hello") is 4.
    if (sub.empty())
        return 0;
    const std::size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

AnsiString Copy(std::string_view s, int index, int count) {
    // Indexes below 1 act as 1, an index past the end gives empty, and substr clips the count.
    // Example: Copy("hello",2,3) is "ell".
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<std::size_t>(index) > s.size())
        return {};
    return AnsiString(
        s.substr(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count)));
}

void Delete(AnsiString& s, int index, int count) {
    // Out-of-range requests do nothing, and erase clips the count. Example: Delete on "hello" at 2
    // for 2 leaves "hlo".
    if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size())
        return;
    s.erase(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count));
}

void Insert(std::string_view sub, AnsiString& s, int index) {
    // The position is clamped between the start and the end. Example: inserting "X" into "abc" at
    // 10 gives "abcX", and at 0 puts it at the front.
    const std::size_t at =
        std::clamp<std::size_t>(index < 1 ? 0 : static_cast<std::size_t>(index) - 1, 0, s.size());
    s.insert(at, sub);
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern,
                         std::string_view newPattern, int flags) {
    // An empty pattern returns a copy of s unchanged.
    if (oldPattern.empty())
        return AnsiString(s);
    const bool all = (flags & rfReplaceAll) != 0;
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    const Cardinal codePage = GetACP();
    AnsiString result;
    result.reserve(s.size());
    std::size_t i = 0;
    bool replaced = false;
    // Matches start only on character boundaries, never on the trail byte of a double-byte
    // character.
    while (i < s.size()) {
        // Without rfReplaceAll, only the first match is replaced. Example:
        // StringReplace("aXbX","x","-",rfIgnoreCase) gives "a-bX".
        if ((all || !replaced) && matchesAt(s, i, oldPattern, ignoreCase, codePage)) {
            result += newPattern;
            i += oldPattern.size();
            replaced = true;
            continue;
        }
        const std::size_t step =
            IsLeadByte(static_cast<unsigned char>(s[i]), codePage) && i + 1 < s.size() ? 2 : 1;
        result += s.substr(i, step);
        i += step;
    }
    return result;
}

AnsiString QuotedStr(std::string_view s) {
    return AnsiQuotedStr(s, '\'');
}

AnsiString AnsiQuotedStr(std::string_view s, char quote) {
    AnsiString result;
    result.reserve(s.size() + 2);
    result += quote;
    for (char c : s) {
        result += c;
        // Every quote inside is doubled. Example: "it's" with '\'' gives "'it''s'".
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

AnsiString AnsiDequotedStr(std::string_view s, char quote) {
    // Text not starting with the quote is returned as is. Without a closing quote, everything
    // after the opening one is kept. Example: "'a''b'c" gives "a'b".
    if (s.empty() || s.front() != quote)
        return AnsiString(s);
    AnsiString result;
    std::size_t i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                result += quote;
                i += 2;
                continue;
            }
            break; // closing quote; anything after it is dropped
        }
        result += s[i++];
    }
    return result;
}

AnsiString StringOfChar(char c, int count) {
    // A zero or negative count gives an empty string.
    return count <= 0 ? AnsiString() : AnsiString(static_cast<std::size_t>(count), c);
}

AnsiString AdjustLineBreaks(std::string_view s) {
    AnsiString result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            // Lone CR, lone LF and CRLF each become one CRLF. Example: "a\rb\nc" gives
            // "a\r\nb\r\nc".
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            result += "\r\n";
        } else {
            result += s[i];
        }
    }
    return result;
}

} // namespace rt
