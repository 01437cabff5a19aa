#pragma once
// "..."_cp936: a UTF-8 string literal in the source, code page 936 (GBK) bytes in the program.
// The design texts of the client are written in Chinese in UTF-8 sources and are held in code
// page 936 at run time, the way the forms were designed. The conversion runs in the compiler:
// the result is a reference to a static char array (terminating NUL included), so it costs
// nothing at run time and can stand wherever a literal stands (const char*, std::string_view,
// constexpr). A character code page 936 cannot hold stops the compile.
//
// Escapes are converted like the characters they name, so a byte written as "\xB1" is read as
// UTF-8 too: write a literal either in characters with the suffix or in byte escapes without.
// tools/cp936_literals.py adds the suffix to plain literals and checks that none is left.

#include <cstddef>
#include <cstdint>

#include "rt/Cp936Table.h"

namespace rt::cp936 {

// The literal's UTF-8 bytes as a template argument.
template <std::size_t N> struct Utf8Literal {
    char bytes[N];
    constexpr Utf8Literal(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = text[i];
    }
};

template <std::size_t N> struct Text { char bytes[N]; };

// Not constexpr: reaching it during the conversion names the fault in the compiler's message.
void LiteralIsNotValidUtf8();
void CharacterNotInCodePage936();

constexpr std::uint16_t Encode(char32_t c) {
    if (c < 0x80)
        return static_cast<std::uint16_t>(c);
    if (c >= kCjkFirst && c <= kCjkLast)
        return kCjk[c - kCjkFirst];
    std::size_t lo = 0;
    std::size_t hi = sizeof(kOther) / sizeof(kOther[0]);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kOther[mid].codePoint < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == sizeof(kOther) / sizeof(kOther[0]) || kOther[lo].codePoint != c)
        CharacterNotInCodePage936();
    return kOther[lo].bytes;
}

// Decodes the UTF-8 character at text[i], advancing i past it.
constexpr char32_t Decode(const char* text, std::size_t size, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || lead >= 0xF8 || i + more > size)
        LiteralIsNotValidUtf8();
    char32_t c = lead & (0x3F >> more);
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    const std::size_t length = more;
    for (; more > 0; --more) {
        if ((byte(i) & 0xC0) != 0x80)
            LiteralIsNotValidUtf8();
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        LiteralIsNotValidUtf8();
    return c;
}

// Bytes of the converted text, terminating NUL included.
template <std::size_t N> constexpr std::size_t EncodedSize(const Utf8Literal<N>& s) {
    std::size_t size = 1;
    for (std::size_t i = 0; i < N - 1;)
        size += Encode(Decode(s.bytes, N - 1, i)) > 0xFF ? 2 : 1;
    return size;
}

template <Utf8Literal S> constexpr auto Convert() {
    Text<EncodedSize(S)> out{};
    std::size_t o = 0;
    constexpr std::size_t n = sizeof(S.bytes) - 1;
    for (std::size_t i = 0; i < n;) {
        const std::uint16_t b = Encode(Decode(S.bytes, n, i));
        if (b > 0xFF)
            out.bytes[o++] = static_cast<char>(b >> 8);
        out.bytes[o++] = static_cast<char>(b & 0xFF);
    }
    return out;
}

template <Utf8Literal S> inline constexpr auto kConverted = Convert<S>();

} // namespace rt::cp936

// Global, like the literal it replaces, so that no using-directive is needed where it is used.
template <rt::cp936::Utf8Literal S> constexpr const auto& operator""_cp936() {
    return rt::cp936::kConverted<S>.bytes;
}
