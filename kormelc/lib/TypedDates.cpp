/*
 * Converts dates between TDateTime, the typed text layouts chosen by a numeric date format type,
 * and compact YYYYMMDD strings. The style helpers map a type to its part order, minimum year width
 * and year shift; types 4 and 5 write the calendar year minus 1911. JoinTypedParts and
 * SplitTypedParts build or cut text in that order. Output runs DecodeDate, then style parts, then
 * join; input runs split, then ReadDecimal, then calendar year, then encode. Failures come back as
 * 0, "0" or an empty string.
 */
#include "lib/TypedDates.h"

#include <algorithm>
#include <vector>

#include "lib/StrUtils.h"
#include "rt/DateUtils.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// Years of the Republic-of-China calendar count from 1912.
constexpr int RocYearOffset = 1911;

// substr(0, 1) on an empty separator stays empty, and an empty separator selects the fixed-width
// split in SplitTypedParts.
std::string_view firstChar(std::string_view separator) {
    return separator.substr(0, 1);
}

bool isRocStyle(int type) {
    return type == 4 || type == 5;
}

// Where a part's text is kept.
AnsiString TTypedParts::*partText(TDatePart part) {
    // Returns a pointer to member so that Join and Split can reach a part's text slot by enum
    // value; any value other than Year or Month lands on Day.
    switch (part) {
    case TDatePart::Year:
        return &TTypedParts::Year;
    case TDatePart::Month:
        return &TTypedParts::Month;
    default:
        return &TTypedParts::Day;
    }
}

// The pieces of text cut at every occurrence of separator, each trimmed.
std::vector<AnsiString> cutAll(std::string_view text, char separator) {
    std::vector<AnsiString> pieces;
    std::size_t start = 0;
    while (true) {
        // A doubled or trailing separator yields empty pieces: "2023//05" cut at '/' gives "2023",
        // "" and "05".
        const std::size_t at = text.find(separator, start);
        pieces.push_back(
            rt::Trim(text.substr(start, at == std::string_view::npos ? at : at - start)));
        if (at == std::string_view::npos)
            return pieces;
        start = at + 1;
    }
}

// The calendar year, month and day of a date typed in a style, or nullopt when a part is no
// positive number.
std::optional<std::array<int, 3>> positiveParts(std::string_view text, int type,
                                                std::string_view separator) {
    // yearDigits only matters on the unseparated path, where it sets the smallest year width.
    const std::optional<TTypedParts> parts =
        SplitTypedParts(rt::Trim(text), DatePartOrder(type), separator, StyleYearDigits(type));
    if (!parts)
        return std::nullopt;
    const int year = ReadDecimal(parts->Year), month = ReadDecimal(parts->Month),
              day = ReadDecimal(parts->Day);
    // Only non-positive parts are rejected here; a month above 12 or an oversized day is left to
    // the callers.
    if (year <= 0 || month <= 0 || day <= 0)
        return std::nullopt;
    // The year is shifted back to the calendar: a year of 112 typed in type 5 becomes 2023.
    return std::array<int, 3>{CalendarYear(type, year), month, day};
}

} // namespace

int DateFormatTypeOf(std::string_view setting) {
    // A number outside 1..5 is returned as it is; callers check it with IsDateStyle.
    return rt::StrToIntDef(rt::Trim(setting), 1);
}

bool IsDateStyle(int dateFormatType) {
    return dateFormatType >= 1 && dateFormatType <= 5;
}

int StyleYear(int dateFormatType, int calendarYear) {
    // Example: type 4 with 2023 gives 112; types 1 to 3 return 2023 unchanged.
    return isRocStyle(dateFormatType) ? calendarYear - RocYearOffset : calendarYear;
}

int CalendarYear(int dateFormatType, int styleYear) {
    return isRocStyle(dateFormatType) ? styleYear + RocYearOffset : styleYear;
}

int StyleYearDigits(int dateFormatType) {
    switch (dateFormatType) {
    case 1:
    case 2:
    case 3:
        return 4;
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

AnsiString StyleYearText(int dateFormatType, int calendarYear) {
    // Example: type 4 with 1920 gives ROC year 9, padded to two digits as "09".
    return IntToZeroStr(StyleYearDigits(dateFormatType), StyleYear(dateFormatType, calendarYear));
}

std::array<TDatePart, 3> DatePartOrder(int dateFormatType) {
    using enum TDatePart;
    switch (dateFormatType) {
    case 2:
        return {Month, Day, Year};
    case 3:
        return {Day, Month, Year};
    default:
        return {Year, Month, Day};
    }
}

// Types 4 and 5 lead with the month here, unlike DatePartOrder, where they lead with the year.
std::array<TDatePart, 2> YearMonthPartOrder(int dateFormatType) {
    using enum TDatePart;
    if (dateFormatType >= 2 && dateFormatType <= 5)
        return {Month, Year};
    return {Year, Month};
}

AnsiString JoinTypedParts(std::span<const TDatePart> order, const TTypedParts& parts,
                          std::string_view separator) {
    AnsiString text;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A separator goes only between parts, so an empty separator simply concatenates the
        // parts, e.g. "20230305".
        if (i > 0)
            text += firstChar(separator);
        text += parts.*partText(order[i]);
    }
    return text;
}

std::optional<TTypedParts> SplitTypedParts(std::string_view text, std::span<const TDatePart> order,
                                           std::string_view separator, int yearDigits) {
    const std::string_view sep = firstChar(separator);
    std::vector<AnsiString> pieces;
    if (!sep.empty()) {
        pieces = cutAll(text, sep[0]);
        // The piece count must match exactly, so "2023/03" fails against a three-part date order.
        if (pieces.size() != order.size())
            return std::nullopt;
    } else {
        // Month and day take two characters each; the year all the others, so that a ROC year
        // of two or three digits reads back either way.
        const AnsiString packed = rt::Trim(text);
        // Month and day take two characters each: 4 characters for a date and 2 for a year-month.
        const std::size_t others = 2 * (order.size() - 1);
        // Example: "1120305" with yearDigits 2 has 7 characters, so the year width is max(2, 7 -
        // 4) = 3 and the year reads as "112". The text "0305" with yearDigits 4 gives a width of
        // 4.
        const std::size_t yearWidth =
            std::max<std::size_t>(static_cast<std::size_t>(std::max(yearDigits, 0)),
                                  packed.size() > others ? packed.size() - others : 0);
        std::size_t at = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const bool last = i + 1 == order.size();
            // The last part takes everything that remains, so surplus characters end up in it
            // rather than being rejected.
            const std::size_t width = last                          ? AnsiString::npos
                                      : order[i] == TDatePart::Year ? yearWidth
                                                                    : 2;
            // Clamping the start to the text length makes a text that is too short give empty
            // trailing pieces instead of starting past the end.
            pieces.push_back(rt::Trim(packed.substr(std::min(at, packed.size()), width)));
            if (!last)
                at += width;
        }
    }
    // Both paths reach here with exactly order.size() pieces, so the unseparated path never
    // returns nullopt.
    TTypedParts parts;
    for (std::size_t i = 0; i < order.size(); ++i)
        parts.*partText(order[i]) = pieces[i];
    return parts;
}

AnsiString DateToTypedStr(int dateFormatType, std::string_view separator, TDateTime date) {
    if (date == 0 || !IsDateStyle(dateFormatType))
        return {};
    rt::Word y, m, d;
    rt::DecodeDate(date, y, m, d);
    const TTypedParts parts{StyleYearText(dateFormatType, y), IntToZeroStr(2, m),
                            IntToZeroStr(2, d)};
    return JoinTypedParts(DatePartOrder(dateFormatType), parts, separator);
}

AnsiString DateTimeToTypedStr(int dateFormatType, std::string_view separator, TDateTime value) {
    AnsiString date = DateToTypedStr(dateFormatType, separator, value);
    // An empty date is passed on, so date 0 or an unknown type never yields a bare time.
    if (date.empty())
        return {};
    rt::Word h, n, s, z;
    rt::DecodeTime(value, h, n, s, z);
    // Example suffix: " 09:05:07:042", with the milliseconds in three digits.
    return date + rt::Format(" %.2d:%.2d:%.2d:%.3d", h, n, s, z);
}

TDateTime TypedStrToDate(std::string_view text, int dateFormatType, std::string_view separator) {
    if (!IsDateStyle(dateFormatType))
        return 0;
    const auto ymd = positiveParts(text, dateFormatType, separator);
    if (!ymd)
        return 0;
    const auto [year, month, day] = *ymd;
    TDateTime first = 0;
    // Year and month are bounded before the casts to rt::Word. Only the first of the month is
    // encoded, so the day itself is never checked against the month's length.
    if (year > 9999 || month > 12 ||
        !rt::TryEncodeDate(static_cast<rt::Word>(year), static_cast<rt::Word>(month), 1, first))
        return 0;
    // Day 30 of February 2023 is 1 February plus 29 days, which is 2 March.
    return first + (day - 1);
}

AnsiString TypedStrToCompactDate(std::string_view text, int dateFormatType,
                                 std::string_view separator) {
    // An unknown type falls back to layout 1 here, whereas TypedStrToDate returns 0 for it.
    const int type = IsDateStyle(dateFormatType) ? dateFormatType : 1;
    const auto ymd = positiveParts(text, type, separator);
    if (!ymd)
        return "0";
    const auto [year, month, day] = *ymd;
    // No calendar check is made: "2023/02/30" in type 1 becomes "20230230".
    return IntToZeroStr(4, year) + IntToZeroStr(2, month) + IntToZeroStr(2, day);
}

TDateTime CompactStrToDate(std::string_view text) {
    if (text.size() != 8)
        return 0;
    int y = ReadDecimal(text.substr(0, 4));
    int m = ReadDecimal(text.substr(4, 2));
    int d = ReadDecimal(text.substr(6, 2));
    TDateTime date = 0;
    // TryEncodeDate rejects dates the calendar lacks, such as "20230230".
    if (y <= 0 || m <= 0 || d <= 0 ||
        !rt::TryEncodeDate(static_cast<rt::Word>(y), static_cast<rt::Word>(m),
                           static_cast<rt::Word>(d), date))
        return 0;
    return date;
}

TDateTime CompactStrToDateTime(std::string_view text) {
    auto part = [text](std::size_t at, std::size_t count) {
        // Positions past the end read as -1 and are then clamped to 0, so "20230305" alone gives a
        // midnight time.
        int v = at < text.size() ? ReadDecimal(text.substr(at, count)) : -1;
        return static_cast<rt::Word>(v < 0 ? 0 : v);
    };
    rt::Word y = part(0, 4), m = part(4, 2), d = part(6, 2);
    rt::Word h = part(8, 2), n = part(10, 2), s = part(12, 2), z = part(14, 3);
    TDateTime time = 0;
    // The time is checked first, so a bad time fails even when the date part is zero.
    if (!rt::TryEncodeTime(h, n, s, z, time))
        return 0;
    // Example: "00000000123000000" has an all-zero date and returns 12:30 on its own.
    if (y == 0 || m == 0 || d == 0)
        return time;
    TDateTime date = 0;
    if (!rt::TryEncodeDate(y, m, d, date))
        return 0;
    return date + time;
}

bool IsValidCompactDate(std::string_view text) {
    // Empty means "no date" and is accepted. Any other text must pass CompactStrToDate, which
    // requires exactly eight characters, so the lexicographic range test below agrees with a
    // numeric one.
    if (text.empty())
        return true;
    // Only the eight-digit form is a compact date; longer or shorter texts used to slip
    // through the range comparison.
    return CompactStrToDate(text) != 0 && text >= MinCompactDate && text <= MaxCompactDate;
}

} // namespace kc
