// Texts of the field display and entry handlers.

#include "data/FieldFormats.h"

#include <algorithm>

#include "lib/NumUtils.h"
#include "lib/StrUtils.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

constexpr int rocYearOffset = 1911;

std::string_view firstChar(std::string_view separator) {
    return separator.substr(0, 1);
}

AnsiString zero(int width, std::int64_t value) {
    return IntToZeroStr(width, value);
}

// The n-th part of text split at the separator's first character, trimmed.
AnsiString part(std::string_view text, std::string_view separator, int n) {
    return rt::Trim(GetDelimitedField(text, firstChar(separator), n));
}

int numberOr(std::string_view text, int fallback) {
    return rt::StrToIntDef(rt::Trim(text), fallback);
}

bool isStyle(int dateFormatType) {
    return dateFormatType >= 1 && dateFormatType <= 5;
}

} // namespace

AnsiString YearMaskPart(int dateFormatType) {
    switch (dateFormatType) {
    case 1:
    case 2:
    case 3:
        return "9999";
    case 4:
        return "99";
    case 5:
        return "999";
    default:
        return {};
    }
}

AnsiString DateEditMask(int dateFormatType, std::string_view separator) {
    const AnsiString sep(firstChar(separator));
    const AnsiString year = YearMaskPart(dateFormatType);
    if (dateFormatType == 2 || dateFormatType == 3)
        return "99" + sep + "99" + sep + year + AnsiString(MaskSuffix);
    return year + sep + "99" + sep + "99" + AnsiString(MaskSuffix);
}

AnsiString YearMonthEditMask(int dateFormatType, std::string_view separator) {
    const AnsiString sep(firstChar(separator));
    const AnsiString year = YearMaskPart(dateFormatType);
    if (dateFormatType == 2 || dateFormatType == 3)
        return "99" + sep + year + AnsiString(MaskSuffix);
    return year + sep + "99" + AnsiString(MaskSuffix);
}

AnsiString MonthDayEditMask(std::string_view separator) {
    return "99" + AnsiString(firstChar(separator)) + "99" + AnsiString(MaskSuffix);
}

AnsiString YearEditMask(int dateFormatType) {
    return YearMaskPart(dateFormatType) + AnsiString(MaskSuffix);
}

// ---- Time ----

AnsiString TimeDisplayText(std::string_view stored) {
    if (stored.size() <= 2)
        return AnsiString(stored);
    return AnsiString(stored.substr(0, 2)) + ":" + AnsiString(stored.substr(2));
}

std::optional<AnsiString> TimeStoredText(std::string_view typed) {
    if (typed == BlankTimeText)
        return std::nullopt;
    return zero(2, numberOr(part(typed, ":", 1), 0)) + zero(2, numberOr(part(typed, ":", 2), 0));
}

bool IsValidTimeText(std::string_view stored) {
    if (stored.size() != 4)
        return false;
    const int hours = ReadDecimal(stored.substr(0, 2));
    const int minutes = ReadDecimal(stored.substr(2, 2));
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

// ---- Day and month ----

std::optional<AnsiString> TwoDigitStoredText(std::string_view typed) {
    const AnsiString trimmed = rt::Trim(typed);
    if (trimmed.empty())
        return std::nullopt;
    return zero(2, rt::StrToInt(trimmed));
}

bool IsNumberBetween(std::string_view stored, int low, int high) {
    int value = 0;
    if (!rt::TryStrToInt(rt::Trim(stored), value))
        return false;
    return value >= low && value <= high;
}

// ---- Month-day ----

AnsiString MonthDayDisplayText(int dateFormatType, std::string_view separator,
                               std::string_view stored) {
    const AnsiString sep(firstChar(separator));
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
    if (dateFormatType == 3)
        return zero(2, second) + zero(2, first);
    return zero(2, first) + zero(2, second);
}

// ---- Year-month ----

AnsiString YearMonthDisplayText(int dateFormatType, std::string_view separator,
                                std::string_view stored) {
    if (rt::Trim(stored).empty() || !isStyle(dateFormatType))
        return {};
    const AnsiString yearText(stored.substr(0, std::min<std::size_t>(4, stored.size())));
    const AnsiString month(stored.size() > 4 ? stored.substr(4, 2) : std::string_view());
    if (yearText <= "0" || month <= "0")
        return {};
    const AnsiString sep(firstChar(separator));
    const int year = numberOr(yearText, 0);
    switch (dateFormatType) {
    case 1:
        return zero(4, year) + sep + month;
    case 4:
        return month + sep + rt::IntToStr(year - rocYearOffset);
    case 5:
        return month + sep + zero(3, year - rocYearOffset);
    default:
        return month + sep + yearText;
    }
}

std::optional<AnsiString> YearMonthStoredText(int dateFormatType, std::string_view separator,
                                              std::string_view typed) {
    const AnsiString first = part(typed, separator, 1);
    const AnsiString second = part(typed, separator, 2);
    if (!(first > "0") || !(second > "0") || !isStyle(dateFormatType))
        return std::nullopt;
    int a = 0, b = 0;
    if (!rt::TryStrToInt(first, a) || !rt::TryStrToInt(second, b))
        return std::nullopt;
    int year = a, month = b;
    if (dateFormatType == 2 || dateFormatType == 3) {
        year = b;
        month = a;
    } else if (dateFormatType >= 4) {
        year = a + rocYearOffset;
    }
    return zero(4, year) + zero(2, month);
}

AnsiString YearMonthError(std::string_view stored) {
    if (stored.size() < 6 || !IsNumberBetween(stored.substr(0, 4), 1753, 9999))
        return AnsiString(MsgInvalidYearMonth);
    if (!IsNumberBetween(stored.substr(4, 2), 1, 12))
        return AnsiString(MsgInvalidMonth);
    return {};
}

// ---- Year ----

AnsiString YearDisplayText(int dateFormatType, std::string_view stored) {
    int year = 0;
    if (!rt::TryStrToInt(rt::Trim(stored), year))
        return AnsiString(stored);
    switch (dateFormatType) {
    case 1:
    case 2:
    case 3:
        return zero(4, year);
    case 4:
        return rt::IntToStr(year - rocYearOffset);
    case 5:
        return zero(3, year - rocYearOffset);
    default:
        return AnsiString(stored);
    }
}

std::optional<AnsiString> YearStoredText(int dateFormatType, std::string_view typed) {
    const AnsiString trimmed = rt::Trim(typed);
    if (trimmed.empty() || !isStyle(dateFormatType))
        return std::nullopt;
    const int year = rt::StrToIntDef(trimmed, 0);
    return zero(4, dateFormatType >= 4 ? year + rocYearOffset : year);
}

// ---- Percent ----

AnsiString PercentDisplayText(double fraction) {
    return rt::Format("%3.2f%%", {fraction * 100});
}

double PercentValue(std::string_view typed) {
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
    if (!rt::TryStrToFloat(number, value))
        return 0;
    return value / 100;
}

// ---- Seconds ----

AnsiString SecondsDisplayText(std::int64_t seconds) {
    return SecondsToDuration(seconds);
}

std::optional<std::int64_t> SecondsValue(std::string_view typed) {
    if (typed == "0")
        return 0;
    const int hours = numberOr(part(typed, ":", 1), 0);
    const int minutes = numberOr(part(typed, ":", 2), 0);
    const int seconds = numberOr(part(typed, ":", 3), 0);
    const AnsiString text = zero(4, hours) + ":" + zero(2, minutes) + ":" + zero(2, seconds);
    // Negative minutes or seconds would fit the width and store less than was typed.
    if (text.size() != 10 || hours < 0 || minutes < 0 || minutes >= 60 || seconds < 0 ||
        seconds >= 60)
        return std::nullopt;
    return std::int64_t{hours} * 3600 + minutes * 60 + seconds;
}

// ---- Number formats ----

std::optional<AnsiString> NumberDisplayFormat(int decimals) {
    if (decimals < 0)
        return std::nullopt;
    if (decimals == 0)
        return AnsiString("#,##0.#######");
    return "#,##0." + AnsiString(static_cast<std::size_t>(std::min(decimals, 11)), '0');
}

} // namespace kc
