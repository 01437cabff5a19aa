// Texts of the field display and entry handlers.

#include "data/FieldFormats.h"

#include <algorithm>

#include "lib/NumUtils.h"
#include "lib/StrUtils.h"
#include "lib/TypedDates.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// An empty separator stays empty, and a longer one is cut to its first character.
std::string_view firstChar(std::string_view separator) {
    return separator.substr(0, 1);
}

AnsiString zero(int width, std::int64_t value) {
    return IntToZeroStr(width, value);
}

// The n-th part of text split at the separator's first character, trimmed.
AnsiString part(std::string_view text, std::string_view separator, int n) {
    // n counts from 1, as the time readers use 1 and 2. Each part is trimmed, so " 5" reads as
    // "5".
    return rt::Trim(GetDelimitedField(text, firstChar(separator), n));
}

// The text is trimmed before parsing, so " 7 " reads 7, and any unreadable text gives the
// fallback.
int numberOr(std::string_view text, int fallback) {
    return rt::StrToIntDef(rt::Trim(text), fallback);
}

// The year of a year or year-month field as shown: style 4 writes the ROC year unpadded.
AnsiString shownYear(int dateFormatType, int year) {
    // Other styles go through StyleYearText; only style 4 uses the plain number.
    return dateFormatType == 4 ? rt::IntToStr(StyleYear(dateFormatType, year))
                               : StyleYearText(dateFormatType, year);
}

// The message code refusing a year and month; "" when both fit.
AnsiString yearMonthError(int year, int month) {
    // The year is checked before the month, so year 1700 with month 13 reports the year-month
    // code, not the month code.
    if (year < 1753 || year > 9999)
        return AnsiString(MsgInvalidYearMonth);
    if (month < 1 || month > 12)
        return AnsiString(MsgInvalidMonth);
    return {};
}

} // namespace

AnsiString YearMaskPart(int dateFormatType) {
    return AnsiString(static_cast<std::size_t>(StyleYearDigits(dateFormatType)), '9');
}

AnsiString DateEditMask(int dateFormatType, std::string_view separator) {
    // The parts follow DatePartOrder. For example, a year-first style with "/" gives
    // "9999/99/99;1; ".
    const TTypedParts mask{YearMaskPart(dateFormatType), "99", "99"};
    return JoinTypedParts(DatePartOrder(dateFormatType), mask, separator) + AnsiString(MaskSuffix);
}

AnsiString YearMonthEditMask(int dateFormatType, std::string_view separator) {
    // The day part is empty, so only the year and month masks are joined.
    const TTypedParts mask{YearMaskPart(dateFormatType), "99", {}};
    return JoinTypedParts(YearMonthPartOrder(dateFormatType), mask, separator) +
           AnsiString(MaskSuffix);
}

AnsiString MonthDayEditMask(std::string_view separator) {
    // The mask is always two pairs of digits, which also fits style 3's day-first display.
    return "99" + AnsiString(firstChar(separator)) + "99" + AnsiString(MaskSuffix);
}

AnsiString YearEditMask(int dateFormatType) {
    return YearMaskPart(dateFormatType) + AnsiString(MaskSuffix);
}

// ---- Time ----

AnsiString TimeDisplayText(std::string_view stored) {
    // The split is fixed after two characters: "0930" shows "09:30", "930" shows "93:0", and "93"
    // stays "93".
    if (stored.size() <= 2)
        return AnsiString(stored);
    return AnsiString(stored.substr(0, 2)) + ":" + AnsiString(stored.substr(2));
}

std::optional<AnsiString> TimeStoredText(std::string_view typed) {
    // Only the exact blank mask clears the field. For example, " 9:  " reads hours 9 and minutes 0
    // and stores "0900".
    if (typed == BlankTimeText)
        return std::nullopt;
    // Ranges are not checked here; "25:70" stores "2570" and is left for IsValidTimeText to
    // refuse.
    return zero(2, numberOr(part(typed, ":", 1), 0)) + zero(2, numberOr(part(typed, ":", 2), 0));
}

bool IsValidTimeText(std::string_view stored) {
    if (stored.size() != 4)
        return false;
    const int hours = ReadDecimal(stored.substr(0, 2));
    const int minutes = ReadDecimal(stored.substr(2, 2));
    // "2359" passes, while "2400" and "1260" fail.
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

// ---- Day and month ----

std::optional<AnsiString> TwoDigitStoredText(std::string_view typed) {
    const AnsiString trimmed = rt::Trim(typed);
    // A blank text clears the field, and "7" stores "07".
    if (trimmed.empty())
        return std::nullopt;
    return zero(2, rt::StrToInt(trimmed));
}

bool IsNumberBetween(std::string_view stored, int low, int high) {
    int value = 0;
    // A non-number gives false rather than raising. For example, (" 12", 1, 12) is true.
    if (!rt::TryStrToInt(rt::Trim(stored), value))
        return false;
    return value >= low && value <= high;
}

// ---- Month-day ----

AnsiString MonthDayDisplayText(int dateFormatType, std::string_view separator,
                               std::string_view stored) {
    const AnsiString sep(firstChar(separator));
    // Stored "1225" gives month "12" and day "25"; style 3 with "/" shows "25/12". A text of two
    // characters or fewer leaves the day empty.
    const AnsiString month(stored.substr(0, std::min<std::size_t>(2, stored.size())));
    const AnsiString day(stored.size() > 2 ? stored.substr(2, 2) : std::string_view());
    if (dateFormatType == 3)
        return day + sep + month;
    return month + sep + day;
}

std::optional<AnsiString> MonthDayStoredText(int dateFormatType, std::string_view separator,
                                             std::string_view typed) {
    const AnsiString sep(firstChar(separator));
    if (typed == "  " + sep + "  ")
        return std::nullopt;
    const int first = numberOr(part(typed, sep, 1), 0);
    const int second = numberOr(part(typed, sep, 2), 0);
    // Style 3 reads the day first, so a typed "25/12" stores "1225" with the month leading.
    if (dateFormatType == 3)
        return zero(2, second) + zero(2, first);
    return zero(2, first) + zero(2, second);
}

// ---- Year-month ----

AnsiString YearMonthDisplayText(int dateFormatType, std::string_view separator,
                                std::string_view stored) {
    if (rt::Trim(stored).empty() || !IsDateStyle(dateFormatType))
        return {};
    const AnsiString yearText(stored.substr(0, std::min<std::size_t>(4, stored.size())));
    const AnsiString month(stored.size() > 4 ? stored.substr(4, 2) : std::string_view());
    // The comparison is on text. A month read from a stored text of four or fewer characters is
    // empty, so nothing is shown.
    if (yearText <= "0" || month <= "0")
        return {};
    // The year is read as a number and shown again in the style's form; the month keeps its two
    // stored characters.
    const TTypedParts shown{shownYear(dateFormatType, numberOr(yearText, 0)), month, {}};
    return JoinTypedParts(YearMonthPartOrder(dateFormatType), shown, separator);
}

TYearMonthEntry YearMonthStoredText(int dateFormatType, std::string_view separator,
                                    std::string_view typed) {
    if (!IsDateStyle(dateFormatType))
        return {};
    const std::optional<TTypedParts> parts = SplitTypedParts(
        typed, YearMonthPartOrder(dateFormatType), separator, StyleYearDigits(dateFormatType));
    int year = 0, month = 0;
    if (!parts || !(parts->Year > "0") || !(parts->Month > "0") ||
        !rt::TryStrToInt(parts->Year, year) || !rt::TryStrToInt(parts->Month, month))
        return {};
    // The typed year is converted to the calendar year before the range check, so the limits apply
    // to calendar years.
    year = CalendarYear(dateFormatType, year);
    // A number that does not fit would be stored as another month of another year.
    AnsiString error = yearMonthError(year, month);
    if (!error.empty())
        return {std::nullopt, std::move(error)};
    // For example, year 2024 and month 3 store "202403".
    return {zero(4, year) + zero(2, month), {}};
}

AnsiString YearMonthError(std::string_view stored) {
    // Checks run in order: length, then the year text, then the month text, then the ranges. For
    // example, "2024AB" gives MsgInvalidMonth.
    if (stored.size() < 6)
        return AnsiString(MsgInvalidYearMonth);
    int year = 0, month = 0;
    if (!rt::TryStrToInt(rt::Trim(stored.substr(0, 4)), year))
        return AnsiString(MsgInvalidYearMonth);
    if (!rt::TryStrToInt(rt::Trim(stored.substr(4, 2)), month))
        return AnsiString(MsgInvalidMonth);
    return yearMonthError(year, month);
}

// ---- Year ----

AnsiString YearDisplayText(int dateFormatType, std::string_view stored) {
    int year = 0;
    // An unreadable number or an unknown style shows the stored text as it is.
    if (!rt::TryStrToInt(rt::Trim(stored), year) || !IsDateStyle(dateFormatType))
        return AnsiString(stored);
    return shownYear(dateFormatType, year);
}

std::optional<AnsiString> YearStoredText(int dateFormatType, std::string_view typed) {
    const AnsiString trimmed = rt::Trim(typed);
    if (trimmed.empty() || !IsDateStyle(dateFormatType))
        return std::nullopt;
    // A typed non-number is read as 0 before the calendar conversion, so it still gives a padded
    // value rather than nothing.
    return zero(4, CalendarYear(dateFormatType, rt::StrToIntDef(trimmed, 0)));
}

// ---- Percent ----

AnsiString PercentDisplayText(double fraction) {
    // 0.125 shows "12.50%". The "%%" in the format writes a single "%".
    return rt::Format("%3.2f%%", {fraction * 100});
}

double PercentValue(std::string_view typed) {
    // Splits at the first dot and cuts each side at "%". For example, "12.50%" gives "12" and
    // "50", which join as 12.50 and give 0.125, and "12%" gives 0.12.
    const std::size_t dot = typed.find('.');
    const std::string_view whole = typed.substr(0, dot);
    std::string_view decimals;
    if (dot != std::string_view::npos) {
        decimals = typed.substr(dot + 1);
        decimals = decimals.substr(0, decimals.find('%'));
    }
    AnsiString number = rt::Trim(whole.substr(0, whole.find('%')));
    if (!rt::Trim(decimals).empty())
        number += "." + rt::Trim(decimals);
    double value = 0;
    // An unreadable text gives 0, the same as a typed zero.
    if (!rt::TryStrToFloat(number, value))
        return 0;
    return value / 100;
}

// ---- Seconds ----

AnsiString SecondsDisplayText(std::int64_t seconds) {
    return SecondsToDuration(seconds);
}

std::optional<std::int64_t> SecondsValue(std::string_view typed) {
    // Only the exact text "0" takes the shortcut. "1:2:3" gives 3600 + 120 + 3 = 3723.
    if (typed == "0")
        return 0;
    const int hours = numberOr(part(typed, ":", 1), 0);
    const int minutes = numberOr(part(typed, ":", 2), 0);
    const int seconds = numberOr(part(typed, ":", 3), 0);
    // Hours wider than four digits make the text longer than ten characters. For example, 12345
    // hours give 11 characters, and the value is refused.
    const AnsiString text = zero(4, hours) + ":" + zero(2, minutes) + ":" + zero(2, seconds);
    // Negative minutes or seconds would fit the width and store less than was typed.
    if (text.size() != 10 || hours < 0 || minutes < 0 || minutes >= 60 || seconds < 0 ||
        seconds >= 60)
        return std::nullopt;
    // The hours are widened to 64 bits before the sum.
    return std::int64_t{hours} * 3600 + minutes * 60 + seconds;
}

// ---- Number formats ----

std::optional<AnsiString> NumberDisplayFormat(int decimals) {
    if (decimals < 0)
        return std::nullopt;
    if (decimals == 0)
        return AnsiString("#,##0.#######");
    // For example, 2 decimals give "#,##0.00", and 15 decimals are capped at 11 zeros.
    return "#,##0." + AnsiString(static_cast<std::size_t>(std::min(decimals, 11)), '0');
}

} // namespace kc
