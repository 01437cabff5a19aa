#pragma once
// The ERP's date layouts: the five typed layouts chosen by DateFormatType (1 y-m-d, 2 m-d-y,
// 3 d-m-y, 4 and 5 y-m-d with the Republic-of-China year, calendar year - 1911, in at least two
// or three digits) and the compact "YYYYMMDD" texts of the database. Only the first character
// of a separator text counts; an empty one means no separator. Date 0 means no date. None of
// these functions raises. This is the one home of the styles' part orders and of the ROC year:
// the field formats and the query window build on it.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "rt/Types.h"

namespace kc {

using rt::AnsiString;
using rt::TDateTime;

// First and last compact dates the database accepts.
inline constexpr std::string_view MinCompactDate = "17530101";
inline constexpr std::string_view MaxCompactDate = "99991231";

// ---- The styles ----

// A part of a date as typed.
enum class TDatePart { Year, Month, Day };
// The texts of a typed date by part (Day stays empty for a year-month).
struct TTypedParts {
    AnsiString Year;
    AnsiString Month;
    AnsiString Day;
};

// The style named by the system setting text ("SYS001"): its number, 1 when blank or no number.
int DateFormatTypeOf(std::string_view setting);
// True for the styles 1 to 5.
bool IsDateStyle(int dateFormatType);
// The year a style writes for a calendar year: the Republic-of-China year (calendar year - 1911)
// in styles 4 and 5, the calendar year in the others.
int StyleYear(int dateFormatType, int calendarYear);
// The calendar year of a year written in a style.
int CalendarYear(int dateFormatType, int styleYear);
// The fewest digits a style writes a date's year with: 4 in styles 1 to 3, 2 in 4, 3 in 5; 0 for
// other values.
int StyleYearDigits(int dateFormatType);
// The year of a date as the style writes it, zero-padded to StyleYearDigits.
AnsiString StyleYearText(int dateFormatType, int calendarYear);
// The order a style writes a date in: year month day in 1, 4 and 5 (and other values), month day
// year in 2, day month year in 3.
std::array<TDatePart, 3> DatePartOrder(int dateFormatType);
// The order a style writes a year-month in: the year first in style 1 (and other values), the
// month first in styles 2 to 5.
std::array<TDatePart, 2> YearMonthPartOrder(int dateFormatType);
// The parts in order, joined by the separator's first character.
AnsiString JoinTypedParts(std::span<const TDatePart> order, const TTypedParts& parts,
                          std::string_view separator);
// The parts of a text typed in order, trimmed: cut at the separator's first character or,
// without a separator, two characters for a month or a day and the rest (at least yearDigits)
// for the year. nullopt when the text has another number of parts.
std::optional<TTypedParts> SplitTypedParts(std::string_view text, std::span<const TDatePart> order,
                                           std::string_view separator, int yearDigits);

// ---- Dates ----

// The date in layout dateFormatType; "" for date 0 or a type outside 1..5.
AnsiString DateToTypedStr(int dateFormatType, std::string_view separator, TDateTime date);
// DateToTypedStr followed by " hh:mm:ss:zzz".
AnsiString DateTimeToTypedStr(int dateFormatType, std::string_view separator, TDateTime value);
// Reads a date typed in layout dateFormatType (split as SplitTypedParts does); the day is added
// as an offset to the first of the month (2023/02/30 is 2 March). 0 when the text cannot be read.
TDateTime TypedStrToDate(std::string_view text, int dateFormatType, std::string_view separator);
// A date typed in layout dateFormatType (other values read as 1) as "YYYYMMDD" (not checked
// against the calendar); "0" when a part is missing or not positive.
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
