#pragma once
// The texts behind the data module's field display and entry handlers: edit masks, stored
// values to display texts and typed texts to stored values, for times, days, months, dates,
// month-days, year-months, years, percentages, durations in seconds and number formats. A date
// style is DateFormatType 1 to 5 (TypedDates.h); only the first character of a separator
// counts. None of these raises unless it says so.

#include <cstdint>
#include <optional>
#include <string_view>

#include "rt/Types.h"

namespace kc {

using rt::AnsiString;

// The mask suffix: literals are stored with the value, blanks show as spaces.
inline constexpr std::string_view MaskSuffix = ";1; ";
// The typed text that clears a time field.
inline constexpr std::string_view BlankTimeText = "  :  ";

// Message codes the validators show (kind "E").
inline constexpr std::string_view MsgInvalidTime = "100187";
inline constexpr std::string_view MsgInvalidDate = "000005";
inline constexpr std::string_view MsgInvalidMonth = "100002";
inline constexpr std::string_view MsgInvalidYearMonth = "200820";

// ---- Edit masks ----
// The year digits of a style: "9999" for 1 to 3, "99" for 4, "999" for 5, "" otherwise. Masks
// follow the order the style shows its parts in.
AnsiString YearMaskPart(int dateFormatType);
AnsiString DateEditMask(int dateFormatType, std::string_view separator);
AnsiString YearMonthEditMask(int dateFormatType, std::string_view separator);
AnsiString MonthDayEditMask(std::string_view separator);
AnsiString YearEditMask(int dateFormatType);

// ---- Time, HHMM ----
// ":" after the first two characters.
AnsiString TimeDisplayText(std::string_view stored);
// Hours and minutes zero-padded to 2 (non-numbers read as 0); nullopt for BlankTimeText.
std::optional<AnsiString> TimeStoredText(std::string_view typed);
// Four characters, hours 0 to 23, minutes 0 to 59.
bool IsValidTimeText(std::string_view stored);

// ---- Day and month, DD and MM ----
// The trimmed number zero-padded to 2; nullopt for an empty text. A non-number raises
// EConvertError.
std::optional<AnsiString> TwoDigitStoredText(std::string_view typed);
// The stored text's number lies in low..high.
bool IsNumberBetween(std::string_view stored, int low, int high);

// ---- Month-day, MMDD ----
// Style 3 shows day, separator, month; all others month, separator, day.
AnsiString MonthDayDisplayText(int dateFormatType, std::string_view separator,
                               std::string_view stored);
// Stored month first; nullopt for two blanks, the separator and two blanks.
std::optional<AnsiString> MonthDayStoredText(int dateFormatType, std::string_view separator,
                                             std::string_view typed);

// ---- Year-month, YYYYMM ----
// Style 1 shows and reads the year first, styles 2 to 5 the month first (YearMonthPartOrder), so
// a shown text reads back to the value it shows.
// "" for blank texts and when the year or month is not above "0" as text.
AnsiString YearMonthDisplayText(int dateFormatType, std::string_view separator,
                                std::string_view stored);
// What a typed year-month gives: the YYYYMM to store, or nothing, which clears the field unless
// Error holds the code of the message refusing a year or month that does not fit.
struct TYearMonthEntry {
    std::optional<AnsiString> Stored;
    AnsiString Error;
};
// Nothing when a part is missing or unreadable; an error for a year outside 1753 to 9999 or a
// month outside 1 to 12.
TYearMonthEntry YearMonthStoredText(int dateFormatType, std::string_view separator,
                                    std::string_view typed);
// The message code refusing a stored year-month; "" when it is valid.
AnsiString YearMonthError(std::string_view stored);

// ---- Year, YYYY ----
AnsiString YearDisplayText(int dateFormatType, std::string_view stored);
// The year zero-padded to 4 (ROC years + 1911); nullopt for a blank text or another style.
std::optional<AnsiString> YearStoredText(int dateFormatType, std::string_view typed);

// ---- Percent, a fraction ----
// value * 100 with two decimals and "%".
AnsiString PercentDisplayText(double fraction);
// "12.50%" gives 0.125; unreadable text gives 0.
double PercentValue(std::string_view typed);

// ---- Seconds ----
// [-]HHHH:MM:SS.
AnsiString SecondsDisplayText(std::int64_t seconds);
// "0" gives 0; else hours, minutes and seconds separated by ":"; nullopt when the hours are
// negative or wider than four digits, or minutes or seconds are not 0 to 59.
std::optional<std::int64_t> SecondsValue(std::string_view typed);

// ---- Number formats ----
// "#,##0.#######" for 0 decimals, "#,##0." and decimals zeros (at most 11) above; nullopt for
// negative decimals (the format stays).
std::optional<AnsiString> NumberDisplayFormat(int decimals);
inline constexpr std::string_view NumberEditFormatText = "##0.#######";

} // namespace kc
