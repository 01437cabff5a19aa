#pragma once
// The platform's SysUtils string and number routines: 1-based string helpers, integer and float
// conversions with the platform's texts and error messages, FormatFloat patterns.
//
// Deliberate differences from the platform:
// - FloatToStr writes the shortest text that reads back to the same double instead of rounding
//   to 15 significant digits (0.1 + 0.2 gives "0.30000000000000004"); the layout rules (when to
//   use an exponent, "1E20", no trailing zeros) are the platform's.
// - Float formatting with a fixed number of digits (FormatFloat, FloatToStrF, Format %f...) rounds
//   the shortest decimal text of the double half away from zero, so 2.675 gives "2.68".
// - Negative zero, and a negative value that rounds to zero, print without a minus sign ("0",
//   "0.00"); NaN and the infinities print as "NAN", "INF" and "-INF".
// - IntToHex prints a negative value that fits in 32 bits as the 32-bit two's complement (what
//   the platform gives for an Integer argument), other negative values with 64 bits.
// - Integer texts accept the hexadecimal prefixes "$", "0x" and "0X".

#include <array>
#include <string_view>

#include "rt/Types.h"

namespace rt {

// Separators and names used when formatting and reading numbers, dates and times. Constant: the
// runtime does not follow the user's regional settings.
struct FormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string_view ShortDateFormat = "yyyy/mm/dd";
    std::string_view LongDateFormat = "yyyy/mm/dd";
    std::string_view ShortTimeFormat = "hh:nn";
    std::string_view LongTimeFormat = "hh:nn:ss";
    std::string_view TimeAMString = "AM";
    std::string_view TimePMString = "PM";
    std::array<std::string_view, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string_view, 12> LongMonthNames = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    // Index 0 is Sunday.
    std::array<std::string_view, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};
    std::array<std::string_view, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
    // Decimals of Format's %m.
    int CurrencyDecimals = 2;
};

// The settings every routine without a settings argument uses.
const FormatSettings& DefaultFormatSettings();

// ---- Integers -------------------------------------------------------------------------------

// Decimal text of value.
AnsiString IntToStr(Int64 value);
// Upper-case hexadecimal text of value, padded with zeros to at least digits digits.
AnsiString IntToHex(Int64 value, int digits);

// Reads an integer: leading spaces, optional sign, decimal digits or hex after "$"/"0x".
// Raises EConvertError "'<s>' is not a valid integer value".
Integer StrToInt(std::string_view s);
// StrToInt, returning def instead of raising.
Integer StrToIntDef(std::string_view s, Integer def);
// StrToInt without raising; value is left alone on failure.
bool TryStrToInt(std::string_view s, Integer& value);
// 64-bit forms of StrToInt.
Int64 StrToInt64(std::string_view s);
Int64 StrToInt64Def(std::string_view s, Int64 def);
bool TryStrToInt64(std::string_view s, Int64& value);

// ---- Floats and currency --------------------------------------------------------------------

// Reads a float: surrounding spaces, sign, digits with '.', optional exponent; no thousands
// separators. Raises EConvertError "'<s>' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const FormatSettings& settings);

// The platform's general text of a float: "1", "0.1", "1E20", "1.5E-7", "NAN", "INF".
AnsiString FloatToStr(double value);
AnsiString FloatToStr(double value, const FormatSettings& settings);

// Layouts of FloatToStrF and Format's float types.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Formats value with precision significant digits (ffGeneral, ffExponent) or digits decimals
// (ffFixed, ffNumber, ffCurrency); digits is the minimum exponent width for the first two.
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const FormatSettings& settings);

// Formats value with a pattern such as "#,##0.00", "0.###E+00" or "0.00;(0.00);zero".
AnsiString FormatFloat(std::string_view format, double value);
AnsiString FormatFloat(std::string_view format, double value, const FormatSettings& settings);
// FormatFloat over the exact decimal value of a currency.
AnsiString FormatCurr(std::string_view format, Currency value);

// The exact text of a currency value without trailing zeros: "12.5", "-0.0001".
AnsiString CurrToStr(Currency value);
// Reads a currency like StrToFloat, rounding half away from zero to four decimals.
// Raises EConvertError "'<s>' is not a valid floating point value".
Currency StrToCurr(std::string_view s);
Currency StrToCurrDef(std::string_view s, Currency def);
bool TryStrToCurr(std::string_view s, Currency& value);

// ---- Strings --------------------------------------------------------------------------------

// Remove bytes <= ' ' (blanks and control characters) from both ends, the start or the end.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// Change ASCII letters only; AnsiUpperCase/AnsiLowerCase in CodePage.h know double-byte text.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);

// Byte-wise comparison: <0, 0 or >0.
int CompareStr(std::string_view a, std::string_view b);
// Comparison ignoring the case of ASCII letters (compared as upper case, as the platform).
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// 1-based position of sub in s; 0 when absent or when sub is empty.
int Pos(std::string_view sub, std::string_view s);
// count bytes of s from the 1-based index; index < 1 counts as 1, count is clamped. Never throws.
AnsiString Copy(std::string_view s, int index, int count);
// Removes count bytes from the 1-based index; out-of-range parts are ignored.
void Delete(AnsiString& s, int index, int count);
// Inserts sub before the 1-based index (clamped to the ends of s).
void Insert(std::string_view sub, AnsiString& s, int index);

// Flags of StringReplace.
enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first (or, with rfReplaceAll, every) occurrence of oldPattern.
AnsiString StringReplace(std::string_view s, std::string_view oldPattern,
                         std::string_view newPattern, int flags);

// s in single quotes with inner quotes doubled: O'Neil -> 'O''Neil'.
AnsiString QuotedStr(std::string_view s);
// s in the given quotes with inner quote characters doubled.
AnsiString AnsiQuotedStr(std::string_view s, char quote);
// Reverses AnsiQuotedStr; text that does not start with quote is returned unchanged.
AnsiString AnsiDequotedStr(std::string_view s, char quote);
// count copies of c ("" when count <= 0).
AnsiString StringOfChar(char c, int count);

// Turns every CR, LF or CR LF into CR LF.
AnsiString AdjustLineBreaks(std::string_view s);

} // namespace rt
