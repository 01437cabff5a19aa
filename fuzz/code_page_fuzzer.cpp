// Feeds arbitrary bytes to the code-page conversions and the MBCS helpers. The first byte picks
// the code page; the rest is read as ANSI text and as UTF-16 text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rt/CodePage.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr rt::Cardinal kCodePages[] = {936, 950, 1252, 437, rt::CP_UTF8};
    const rt::Cardinal cp = kCodePages[data[0] % std::size(kCodePages)];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const rt::WideString wide = rt::AnsiToWide(text, cp);
    check(wide.size() <= text.size());
    const rt::AnsiString back = rt::WideToAnsi(wide, cp);
    check(rt::Utf8ToAnsi(rt::AnsiToUtf8(text, cp), cp) == back);

    std::u16string units(text.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    }
    const std::string utf8 = rt::WideToUtf8(units);
    // A lone surrogate becomes U+FFFD, so the number of UTF-16 units never changes.
    check(rt::Utf8ToWide(utf8).size() == units.size());
    rt::WideToAnsi(units, cp);

    // Case mapping keeps the length and the text's identity ignoring case.
    const rt::AnsiString upper = rt::AnsiUpperCase(text, cp);
    check(upper.size() == text.size());
    check(rt::AnsiCompareText(text, upper, cp) == 0);
    check(rt::AnsiLowerCase(text, cp).size() == text.size());
    const std::string_view half = text.substr(0, text.size() / 2);
    check(sign(rt::AnsiCompareStr(text, half, cp)) == -sign(rt::AnsiCompareStr(half, text, cp)));
    const int pos = rt::AnsiPos(text.substr(text.size() / 2), text, cp);
    check(pos == 0 || rt::ByteType(text, pos, cp) != rt::mbTrailByte);
    for (int i = 1; i <= static_cast<int>(text.size()) && i <= 64; ++i) {
        rt::ByteType(text, i, cp);
    }
    return 0;
}
