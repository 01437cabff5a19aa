// Single-byte character classes and case folding of the runtime's text code. Multi-byte code
// page characters never fold: their bytes are all outside these ranges or are trail bytes that
// callers skip.
#pragma once

namespace rt {

inline bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace rt
