/*
 * Text helpers for the services: ASCII blank trimming, strict UTF-8 validation, splitting a
 * separated list, accepting plain SQL names and quoting T-SQL literals. splitList trims each item
 * through trimBlanks; the other helpers stand alone.
 */
#include "TextUtil.h"

namespace kormel::services {

std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    // The result is a view into the caller's storage, so it is valid only while s is.
    return s;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned cp;
        // The lead byte's high bits give the sequence length (110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4), and its low bits start the code point; a stray continuation byte or a
        // lead of 0xF8 and above reaches the else.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // This rejects overlong forms (C0 80 decodes to 0 with len 2, which is below 0x80), values
        // past U+10FFFF, and the UTF-16 surrogate range.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::vector<std::string> splitList(std::string_view s, char separator) {
    std::vector<std::string> items;
    // A blank-only input gives no items, while "a,,b" gives three items with an empty middle one
    // and "a," gives "a" and "".
    if (trimBlanks(s).empty())
        return items;
    std::size_t start = 0;
    while (true) {
        // For the last item end is npos, so end - start wraps around and substr takes the rest of
        // s.
        std::size_t end = s.find(separator, start);
        items.emplace_back(trimBlanks(s.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return items;
}

bool isPlainName(std::string_view s) {
    // Longer names are refused even when every character is allowed.
    if (s.empty() || s.size() > 64)
        return false;
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(s.front()))
        return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

std::string quoteLiteral(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        // A quote is written twice, so it's becomes 'it''s'.
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

} // namespace kormel::services
