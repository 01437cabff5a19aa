#pragma once
// The ERP's date layouts: the five typed layouts chosen by DateFormatType (1 y-m-d, 2 m-d-y,
// 3 d-m-y, 4 and 5 y-m-d with the Republic-of-China year, calendar year - 1911, in at least two
// or three digits) and the compact "YYYYMMDD" texts of the database. Only the first character
// of a separator text counts; an empty one means no separator. Date 0 means no date. None of
// these functions raises.

#include <string_view>

#include "rt/Types.h"

namespace kc {

using rt::AnsiString;
using rt::TDateTime;

// First and last compact dates the database accepts.
inline constexpr std::string_view MinCompactDate = "17530101";
inline constexpr std::string_view MaxCompactDate = "99991231";

// The date in layout dateFormatType; "" for date 0 or a type outside 1..5.
AnsiString DateToTypedStr(int dateFormatType, std::string_view separator, TDateTime date);
// DateToTypedStr followed by " hh:mm:ss:zzz".
AnsiString DateTimeToTypedStr(int dateFormatType, std::string_view separator, TDateTime value);
// Reads a date typed in layout dateFormatType; the day is added as an offset to the first of
// the month (2023/02/30 is 2 March). 0 when the text cannot be read.
TDateTime TypedStrToDate(std::string_view text, int dateFormatType, std::string_view separator);
// A date typed in layout dateFormatType as "YYYYMMDD" (not checked against the calendar); "0"
// when a part is missing or not positive.
AnsiString TypedStrToCompactDate(std::string_view text, int dateFormatType,
                                 std::string_view separator);
// "YYYYMMDD" as a date; 0 unless it is eight digits forming a real date.
TDateTime CompactStrToDate(std::string_view text);
// "YYYYMMDDhhnnsszzz" as a date-time, or the time alone when the date part is zero; 0 for an
// invalid part.
TDateTime CompactStrToDateTime(std::string_view text);
// True for "" and for eight digits forming a real date between MinCompactDate and
// MaxCompactDate.
bool IsValidCompactDate(std::string_view text);

} // namespace kc
