#pragma once
// Dates and times as the platform keeps them: TDateTime counts days since 1899-12-30 and its
// fraction is the time of day. Before 1899-12-30 the value is negative but the fraction is still
// the time of day counted forward: -1.25 is 1899-12-29 06:00. Years 1..9999.
//
// Deliberate differences from the platform:
// - IncDay, IncMonth and the Inc helpers keep the time of day also when the value crosses
//   1899-12-30, where a plain addition would turn 06:00 into 18:00.
// - Decoding rounds to the nearest millisecond and carries 23:59:59.9996 into the next day
//   instead of returning hour 24.
// - Values outside years 1..9999 (and NaN) decode to 0/0/0 and 00:00:00.000.

#include <string_view>

#include "rt/SysUtils.h"
#include "rt/Types.h"

namespace rt {

// ---- Encoding and decoding ------------------------------------------------------------------

// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(Word year, Word month, Word day);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& value);
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& value);
void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec);
// Date and time in one value; raises EConvertError like EncodeDate/EncodeTime.
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);
bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec);
// Joins a date (whole days) and a time of day (0 <= time < 1), also for dates before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// The date part (midnight) and the time-of-day part (0 <= result < 1) of value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// ---- Clock ----------------------------------------------------------------------------------

// Local date and time now, to the millisecond.
TDateTime Now();
// Today at midnight.
TDateTime Date();
// The local time of day now.
TDateTime Time();

// ---- Calendar -------------------------------------------------------------------------------

TDateTime IncDay(TDateTime value, int days = 1);
// Adds months, clamping the day to the length of the new month (01-31 + 1 month = 02-28/29).
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncHour(TDateTime value, Int64 hours = 1);
TDateTime IncMinute(TDateTime value, Int64 minutes = 1);
TDateTime IncSecond(TDateTime value, Int64 seconds = 1);
bool IsLeapYear(Word year);
// Days of month in year; 0 for a month outside 1..12.
Word DaysInAMonth(Word year, Word month);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// ---- Text -----------------------------------------------------------------------------------

// Formats value by a pattern of case-insensitive specifiers: c d dd ddd dddd ddddd dddddd m mm mmm
// mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted literals; "m" right
// after an hour means minutes. Other characters are copied.
AnsiString FormatDateTime(std::string_view format, TDateTime value);
AnsiString FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings);
// ShortDateFormat text of the date.
AnsiString DateToStr(TDateTime value);
// LongTimeFormat text of the time.
AnsiString TimeToStr(TDateTime value);
// Date and long time; the date alone when the time is midnight.
AnsiString DateTimeToStr(TDateTime value);

// Read texts in the order of ShortDateFormat (year, month, day) with DateSeparator, and
// "h[:n[:s[.z]]] [AM|PM]" with TimeSeparator. A missing year is this year; a year of one or two
// digits is in this century. StrToDateTime also accepts a time alone.
// Raise EConvertError "'<s>' is not a valid date" / "... valid time" / "... valid date and time".
TDateTime StrToDate(std::string_view s);
TDateTime StrToTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
bool TryStrToDate(std::string_view s, TDateTime& value);
bool TryStrToTime(std::string_view s, TDateTime& value);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
bool TryStrToDate(std::string_view s, TDateTime& value, const FormatSettings& settings);
bool TryStrToTime(std::string_view s, TDateTime& value, const FormatSettings& settings);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const FormatSettings& settings);

} // namespace rt
