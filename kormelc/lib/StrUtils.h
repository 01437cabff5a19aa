#pragma once
// Text helpers of the framework: padding, field splitting, replacement, paths and the Chinese
// captions of dialog buttons. Texts are bytes in the interface code page; positions are 1-based.
// None of them raises.

#include <cstdint>
#include <string_view>

#include "rt/Types.h"

namespace kc {

using rt::AnsiString;

// text preceded by fill characters up to width; never truncates.
AnsiString PadLeftStr(std::string_view text, int width, char fill = ' ');
// text followed by fill characters up to width; never truncates.
AnsiString PadRightStr(std::string_view text, int width, char fill = ' ');

// The n-th (1-based) field of text split at every occurrence of separator; "" when there are
// fewer fields.
AnsiString GetDelimitedField(std::string_view text, std::string_view separator, int n);
// 0 for an empty text, else the number of separators plus 1.
int CountFields(std::string_view text, std::string_view separator);
// Moves the part of text before the first separator into head and drops it and the separator
// from text; without a separator head takes the whole text.
void CutToken(AnsiString& text, std::string_view separator, AnsiString& head);

// Replaces oldText by newText until oldText no longer occurs; nothing when the two are equal
// ignoring case. Always ends: when newText contains oldText each occurrence in the input is
// replaced once. trim removes blanks and control characters at both ends of the result.
AnsiString ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText,
                          bool trim);

// Decimal digits of value, zero-padded to at least width digits.
AnsiString IntToZeroStr(int width, std::int64_t value);
// True exactly for "127.0.0.1".
bool IsLocalHostAddress(std::string_view address);
// path made absolute against base (which ends in "\"): drive letters, shares and "/" paths stay.
AnsiString ResolvePath(std::string_view path, std::string_view base);
// The Chinese caption of a standard English button caption; other texts unchanged.
AnsiString ButtonCaptionToChinese(std::string_view caption);

// A whole text of decimal digits (at most nine) as a number; -1 for anything else.
int ReadDecimal(std::string_view text);

} // namespace kc
