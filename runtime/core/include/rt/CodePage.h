#pragma once
// Code pages: the process's ANSI code page (ACP), conversions between code pages, UTF-8 and
// UTF-16 (through iconv), and the MBCS-aware text helpers of the platform (AnsiUpperCase,
// AnsiPos, ByteType...).
//
// Conversions follow the platform's MultiByteToWideChar/WideCharToMultiByte: they never throw.
//  - Wide -> ANSI: a character the target code page cannot hold becomes '?', one '?' per code
//    point (a surrogate pair gives one '?'); a lone surrogate gives '?' too.
//  - ANSI -> Wide: a byte sequence that does not decode becomes U+FFFD. In a double-byte code
//    page a lead byte followed by a byte of the trail range counts as one (unknown) character;
//    any other bad byte, and a lead byte at the very end, becomes one U+FFFD on its own.
//  - UTF-8 -> Wide: each byte that starts no valid sequence becomes U+FFFD.
//  - Wide -> UTF-8: a lone surrogate becomes U+FFFD.
//  - Code page 1252: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
//    map to and from U+0081... like the platform does, so every byte survives a round trip.
//  - A code page iconv does not know is read as ASCII (other bytes become U+FFFD / '?').
// Deviation: AnsiCompareStr/AnsiCompareText compare in three levels (letters, accents, case) like
// the platform's default sort, but do not ignore hyphens and apostrophes the way its word sort
// does, and order double-byte characters by their code page bytes (GBK: pinyin for the common
// characters; Big5: stroke count).

#include <functional>
#include <string>
#include <string_view>

#include "rt/Types.h"

namespace rt {

// "The process's ANSI code page" wherever a code page is asked for.
constexpr Cardinal CP_ACP = 0;
// UTF-8 as a code page number.
constexpr Cardinal CP_UTF8 = 65001;

// The process's ANSI code page: KORMEL_ACP when it holds a positive number (the user's choice),
// else the code page the application set from its settings (SetProcessCodePage), else from the
// locale environment (LC_ALL, then LC_CTYPE, then LANG): zh_CN/zh_SG -> 936,
// zh_TW/zh_HK/zh_MO -> 950, anything else -> 1252. Read anew on each call.
Cardinal GetACP();

// The code page the application's settings give the process (0 forgets it, so the locale
// counts again); KORMEL_ACP still wins over it.
void SetProcessCodePage(Cardinal codePage);
// What SetProcessCodePage set; 0 when nothing is set.
Cardinal ProcessCodePage();

// codePage itself, or GetACP() for CP_ACP.
Cardinal ResolveCodePage(Cardinal codePage);

// True for the double-byte code pages the runtime knows (936, 950).
bool IsDoubleByteCodePage(Cardinal codePage);

// The code page that text in a font of the given character set is written in:
// GB2312_CHARSET (134) -> 936, CHINESEBIG5_CHARSET (136) -> 950, any other -> the ACP.
Cardinal CodePageOfCharset(int charset);

// Replacement conversions the framework installs (e.g. to keep GBK characters in a Big5
// process). A function that is set and returns true supplies the result; otherwise the iconv
// route is used. The code page passed in is already resolved (never CP_ACP).
struct ConversionHook {
    std::function<bool(std::string_view in, Cardinal cp, WideString& out)> ansiToWide;
    std::function<bool(std::u16string_view in, Cardinal cp, AnsiString& out)> wideToAnsi;
};

// Installs the conversion hook for the whole process (thread-safe; a conversion running on
// another thread finishes with the hook it started with).
void SetConversionHook(ConversionHook hook);
// Removes the conversion hook.
void ClearConversionHook();

// ANSI bytes in codePage to UTF-16 (through the hook when one is installed).
WideString AnsiToWide(std::string_view text, Cardinal codePage = CP_ACP);
// UTF-16 to ANSI bytes in codePage (through the hook when one is installed).
AnsiString WideToAnsi(std::u16string_view text, Cardinal codePage = CP_ACP);
// The iconv routes of AnsiToWide/WideToAnsi without the hook, for hooks that fall back on them.
WideString SystemAnsiToWide(std::string_view text, Cardinal codePage = CP_ACP);
AnsiString SystemWideToAnsi(std::u16string_view text, Cardinal codePage = CP_ACP);

// ANSI bytes in codePage to UTF-8, and back.
std::string AnsiToUtf8(std::string_view text, Cardinal codePage = CP_ACP);
AnsiString Utf8ToAnsi(std::string_view utf8, Cardinal codePage = CP_ACP);
// UTF-8 to UTF-16, and back.
WideString Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view text);
// ANSI bytes from one code page to another ('?' for characters the target cannot hold).
AnsiString ConvertCodePage(std::string_view text, Cardinal fromCodePage, Cardinal toCodePage);

// Kind of a byte inside MBCS text, as the platform's ByteType reports it.
enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };

// True when c starts a double-byte character in codePage (0x81-0xFE in 936 and 950).
bool IsLeadByte(unsigned char c, Cardinal codePage = CP_ACP);
// True when c may follow a lead byte in codePage (936: 0x40-0xFE but 0x7F; 950: 0x40-0x7E and
// 0xA1-0xFE). Text is split into characters only where a lead byte meets such a byte.
bool IsTrailByte(unsigned char c, Cardinal codePage = CP_ACP);
// Kind of the byte at the 1-based index; mbSingleByte outside the text.
TMbcsByteType ByteType(std::string_view s, int index, Cardinal codePage = CP_ACP);
// Byte length (1 or 2) of the character starting at the 1-based index; 0 outside the text.
int CharLength(std::string_view s, int index, Cardinal codePage = CP_ACP);

// Upper/lower case of ASCII letters (and of the Latin-1 letters in code page 1252); the bytes of
// double-byte characters are never touched, even a trail byte that looks like a letter.
AnsiString AnsiUpperCase(std::string_view s, Cardinal codePage = CP_ACP);
AnsiString AnsiLowerCase(std::string_view s, Cardinal codePage = CP_ACP);

// Compares like the platform's default sort, case-sensitive: < 0, 0 or > 0.
int AnsiCompareStr(std::string_view a, std::string_view b, Cardinal codePage = CP_ACP);
// Compares like the platform's default sort, ignoring case: < 0, 0 or > 0.
int AnsiCompareText(std::string_view a, std::string_view b, Cardinal codePage = CP_ACP);
// AnsiCompareText(a, b) == 0.
bool AnsiSameText(std::string_view a, std::string_view b, Cardinal codePage = CP_ACP);
// AnsiCompareStr(a, b) == 0.
bool AnsiSameStr(std::string_view a, std::string_view b, Cardinal codePage = CP_ACP);
// 1-based position of sub in s, found only at character starts (never on a trail byte);
// 0 when absent or when sub is empty.
int AnsiPos(std::string_view sub, std::string_view s, Cardinal codePage = CP_ACP);

} // namespace rt
