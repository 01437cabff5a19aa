// The five typed date layouts (two of them with the Republic-of-China year) and the compact
// "YYYYMMDD" database texts, in both directions.

#include <gtest/gtest.h>

#include <string>

#include "lib/TypedDates.h"
#include "rt/DateUtils.h"

namespace kc {
namespace {

// Builds a TDateTime from plain int parts through rt::EncodeDate, so the case tables can use int
// literals instead of rt::Word casts.
TDateTime Ymd(int y, int m, int d) {
    return rt::EncodeDate(static_cast<rt::Word>(y), static_cast<rt::Word>(m),
                          static_cast<rt::Word>(d));
}

// Types 1 to 3 put year, month and day in different orders. Types 4 and 5 write the
// Republic-of-China year, 2011 − 1911 = 100, padded to two and three digits, so 1920 (year 9)
// gives "09" and "009". An empty separator joins the parts with a four-digit year, as in
// "09991231". A type outside 1..5 or a zero date gives an empty text.
TEST(TypedDatesTest, DateToTypedStrWritesEachLayout) {
    struct Case {
        int type;
        std::string sep;
        TDateTime date;
        std::string expected;
    };
    const Case cases[] = {
        {1, "/", Ymd(2011, 3, 5), "2011/03/05"},
        {2, "-", Ymd(2011, 3, 5), "03-05-2011"},
        {3, ".", Ymd(2011, 3, 5), "05.03.2011"},
        {4, "/", Ymd(2011, 3, 5), "100/03/05"},
        {5, "/", Ymd(2011, 3, 5), "100/03/05"},
        {4, "/", Ymd(1920, 1, 9), "09/01/09"},
        {5, "/", Ymd(1920, 1, 9), "009/01/09"},
        {1, "", Ymd(999, 12, 31), "09991231"},
        // Only the first character of the separator counts.
        {1, "/-", Ymd(2011, 3, 5), "2011/03/05"},
        {0, "/", Ymd(2011, 3, 5), ""},
        {6, "/", Ymd(2011, 3, 5), ""},
        {1, "/", 0, ""},
    };
    // The type and separator go into the failure message, since several cases share one date.
    for (const Case& c : cases)
        EXPECT_EQ(DateToTypedStr(c.type, c.sep, c.date), c.expected) << c.type << " " << c.sep;
}

TEST(TypedDatesTest, DateTimeToTypedStrAppendsMilliseconds) {
    TDateTime value = Ymd(2011, 3, 5) + rt::EncodeTime(7, 8, 9, 45);
    struct Case {
        int type;
        std::string expected;
    };
    // The time follows the date after one space as hours, minutes and seconds, then a colon and
    // the milliseconds padded to three digits (45 gives "045"). Types 2 and 3 take the "/" passed
    // in, and type 9 yields an empty text.
    const Case cases[] = {
        {1, "2011/03/05 07:08:09:045"}, {2, "03/05/2011 07:08:09:045"},
        {3, "05/03/2011 07:08:09:045"}, {4, "100/03/05 07:08:09:045"},
        {5, "100/03/05 07:08:09:045"},  {9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToTypedStr(c.type, "/", value), c.expected) << c.type;
    // A zero value writes an empty text even with a valid type.
    EXPECT_EQ(DateTimeToTypedStr(1, "/", 0), "");
}

TEST(TypedDatesTest, TypedStrToDateReadsLayoutsAndAddsTheDayAsOffset) {
    struct Case {
        std::string text;
        int type;
        std::string sep;
        TDateTime expected;
    };
    // Spaces around the whole text or around a part are skipped. A day past the month's end is
    // added to the first of the month: 2023/2/30 is 1 February plus 29 days, so 2 March, and ROC
    // 100/02/29 is 1 March 2011. Month 0 or 13, day 0, a missing or extra part, a non-number, a
    // five-digit year, a blank text or a type outside 1..5 all give 0.
    const Case cases[] = {
        {"2011/03/05", 1, "/", Ymd(2011, 3, 5)},
        {" 03-05-2011 ", 2, "-", Ymd(2011, 3, 5)},
        {"05.03.2011", 3, ".", Ymd(2011, 3, 5)},
        {"100/03/05", 4, "/", Ymd(2011, 3, 5)},
        {"100/02/29", 5, "/", Ymd(2011, 3, 1)},
        {"2023/2/30", 1, "/", Ymd(2023, 3, 2)},
        {"2023/ 2 / 5", 1, "/", Ymd(2023, 2, 5)},
        {"2023/13/01", 1, "/", 0},
        {"2023/00/01", 1, "/", 0},
        {"2023/01/00", 1, "/", 0},
        {"2023/01", 1, "/", 0},
        {"2023/x/01", 1, "/", 0},
        {"2023/01/05", 0, "/", 0},
        {"2023/01/05", 6, "/", 0},
        {"2023/01/05/09", 1, "/", 0},
        {"", 1, "/", 0},
        {"   ", 1, "/", 0},
        {"10000/01/01", 1, "/", 0},
    };
    // The type is prefixed with "t" in the message to keep it apart from the text's digits.
    for (const Case& c : cases)
        EXPECT_EQ(TypedStrToDate(c.text, c.type, c.sep), c.expected) << c.text << " t" << c.type;
}

// Without a separator the dates of a date field could not be typed at all, and string dates in
// styles 2 to 5 came out of fixed 4-2-2 places whatever the order.
TEST(TypedDatesTest, WithoutSeparatorEachStyleReadsItsOwnOrder) {
    struct Case {
        std::string text;
        int type;
        std::string compact;
    };
    // Each style cuts the digits in its own order. Style 4's ROC year takes what precedes month
    // and day, so "1000305" is year 100 (2011) and "990305" is year 99 (2010). Style 5 reads
    // "0090109" as year 9 (1920). "2011035" reads one trailing digit as day 5, and "201103" is too
    // short and gives "0".
    const Case cases[] = {
        {"20110305", 1, "20110305"}, {"03052011", 2, "20110305"}, {"05032011", 3, "20110305"},
        {"1000305", 4, "20110305"},  {"990305", 4, "20100305"},   {"1000305", 5, "20110305"},
        {"0090109", 5, "19200109"},  {"2011035", 1, "20110305"},  {"201103", 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " t" + std::to_string(c.type));
        EXPECT_EQ(TypedStrToCompactDate(c.text, c.type, ""), c.compact);
        // Both routes must agree: reading the text straight to a date equals going through the
        // compact text. "0" reads as 0 because it is not eight digits.
        EXPECT_EQ(TypedStrToDate(c.text, c.type, ""), CompactStrToDate(c.compact));
    }
}

TEST(TypedDatesTest, StylesKnowTheirOrderAndRocYear) {
    using enum TDatePart;
    struct Case {
        int type;
        std::array<TDatePart, 3> date;
        std::array<TDatePart, 2> yearMonth;
        int year2011;
        const char* yearText1920;
    };
    // Styles 4 and 5 keep year-month-day for a full date but write a year-month as month then
    // year, like styles 2 and 3. Type 0 is not a date style, yet it falls back to style 1's orders
    // and calendar year.
    const Case cases[] = {
        {1, {Year, Month, Day}, {Year, Month}, 2011, "1920"},
        {2, {Month, Day, Year}, {Month, Year}, 2011, "1920"},
        {3, {Day, Month, Year}, {Month, Year}, 2011, "1920"},
        {4, {Year, Month, Day}, {Month, Year}, 100, "09"},
        {5, {Year, Month, Day}, {Month, Year}, 100, "009"},
        {0, {Year, Month, Day}, {Year, Month}, 2011, "1920"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(IsDateStyle(c.type), c.type != 0);
        EXPECT_EQ(DatePartOrder(c.type), c.date);
        EXPECT_EQ(YearMonthPartOrder(c.type), c.yearMonth);
        EXPECT_EQ(StyleYear(c.type, 2011), c.year2011);
        // StyleYear and CalendarYear must invert each other; each style's 2011 value is mapped
        // back here.
        EXPECT_EQ(CalendarYear(c.type, c.year2011), 2011);
        EXPECT_EQ(StyleYearText(c.type, 1920), c.yearText1920);
    }
    // The system setting names the style; blank or no number means style 1.
    const std::pair<const char*, int> settings[] = {{"4", 4}, {" 2 ", 2}, {"", 1}, {"x", 1}};
    for (const auto& [setting, type] : settings)
        EXPECT_EQ(DateFormatTypeOf(setting), type) << setting;
}

TEST(TypedDatesTest, TypedStrToCompactDateReordersWithoutCalendarCheck) {
    struct Case {
        std::string text;
        int type;
        std::string sep;
        std::string expected;
    };
    // Only the parts are reordered and padded, so ROC 100/02/30 becomes "20110230" although no
    // such day exists, and the unknown type 7 is read in style 1's order. A zero day, a missing or
    // non-numeric part, or an empty text gives "0".
    const Case cases[] = {
        {"2011/3/5", 1, "/", "20110305"},
        {"3/5/2011", 2, "/", "20110305"},
        {"5/3/2011", 3, "/", "20110305"},
        {"100/3/5", 4, "/", "20110305"},
        {"100/02/30", 5, "/", "20110230"},
        {"2011/3/5", 7, "/", "20110305"},
        // Without a separator the parts sit at fixed places: 4, 2 and 2 characters.
        {"20110305", 1, "", "20110305"},
        {"2011035", 1, "", "20110305"},
        {"201103", 1, "", "0"},
        {"2011/3/0", 1, "/", "0"},
        {"2011/3", 1, "/", "0"},
        {"2011/a/5", 1, "/", "0"},
        {"", 1, "/", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedStrToCompactDate(c.text, c.type, c.sep), c.expected) << c.text;
}

TEST(TypedDatesTest, CompactStrToDateNeedsEightDigitsOfARealDate) {
    struct Case {
        std::string text;
        TDateTime expected;
    };
    // Exactly eight digits forming a calendar date are needed. 29 February passes in 2024 and
    // fails in 2023, year 0000 fails, and a space, a non-digit, seven digits or nine digits give
    // 0.
    const Case cases[] = {
        {"20110305", Ymd(2011, 3, 5)},
        {"20240229", Ymd(2024, 2, 29)},
        {"20230229", 0},
        {"2011035", 0},
        {"201103051", 0},
        {"00000101", 0},
        {"2011 305", 0},
        {"$7DB0305", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompactStrToDate(c.text), c.expected) << c.text;
}

TEST(TypedDatesTest, CompactStrToDateTimeTakesDateAndTimeOrTimeAlone) {
    struct Case {
        std::string text;
        TDateTime expected;
    };
    // Seventeen digits are the eight of the date, then hours, minutes, seconds and three of
    // milliseconds. An all-zero date leaves the time alone, and eight digits give the date alone.
    // An impossible month or hour 25 voids the whole value, while a time that is not digits is
    // dropped and the date kept.
    const Case cases[] = {
        {"20110305070809045", Ymd(2011, 3, 5) + rt::EncodeTime(7, 8, 9, 45)},
        {"00000000120000000", rt::EncodeTime(12, 0, 0, 0)},
        {"20110305", Ymd(2011, 3, 5)},
        {"20111305070809045", 0},
        {"20110305250000000", 0},
        {"20110305xx0000000", Ymd(2011, 3, 5)},
        {"", 0},
    };
    // The sums of date and time are compared with EXPECT_DOUBLE_EQ, which accepts a difference of
    // a few units in the last place.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CompactStrToDateTime(c.text), c.expected) << c.text;
}

TEST(TypedDatesTest, IsValidCompactDateChecksCalendarAndRange) {
    struct Case {
        std::string text;
        bool valid;
    };
    // An empty text counts as valid here, unlike for CompactStrToDate. Otherwise the text must be
    // eight digits between 17530101 and 99991231 forming a real date, so 17521231, a trailing
    // space or a ninth digit fail.
    const Case cases[] = {
        {"", true},           {"17530101", true},   {"99991231", true},  {"20240229", true},
        {"17521231", false},  {"20230229", false},  {"20231301", false}, {"2023010", false},
        {"202301011", false}, {"20230101 ", false}, {"abcdefgh", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCompactDate(c.text), c.valid) << c.text;
}

} // namespace
} // namespace kc
