// The texts behind the field display and entry handlers, style by style.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/FieldFormats.h"
#include "lib/TypedDates.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"

namespace kc {
namespace {

TEST(FieldFormatsTest, MasksFollowTheDateStyle) {
    struct Case {
        int style;
        const char* date;
        const char* yearMonth;
        const char* year;
    };
    // Styles 1 to 3 use a four-digit year, style 4 two digits and style 5 three. Style 1 puts the
    // year first in both masks, and styles 2 and 3 put it last. Style 5 puts it first in the date
    // mask but after the month in the year-month mask. Style 0 gets no year digits at all, only
    // the separators.
    const Case cases[] = {
        {1, "9999/99/99;1; ", "9999/99;1; ", "9999;1; "},
        {2, "99/99/9999;1; ", "99/9999;1; ", "9999;1; "},
        {3, "99/99/9999;1; ", "99/9999;1; ", "9999;1; "},
        {4, "99/99/99;1; ", "99/99;1; ", "99;1; "},
        {5, "999/99/99;1; ", "99/999;1; ", "999;1; "},
        {0, "/99/99;1; ", "/99;1; ", ";1; "},
    };
    for (const Case& c : cases) {
        // The trace labels a failure with the style, so each table row can be told apart in the
        // output.
        SCOPED_TRACE(c.style);
        EXPECT_EQ(DateEditMask(c.style, "/"), c.date);
        EXPECT_EQ(YearMonthEditMask(c.style, "/"), c.yearMonth);
        EXPECT_EQ(YearEditMask(c.style), c.year);
    }
    // A separator of more than one character contributes only its first character to the mask, so
    // "-." builds the same mask as "-".
    EXPECT_EQ(DateEditMask(1, "-."), "9999-99-99;1; ") << "only the first separator character";
    EXPECT_EQ(MonthDayEditMask("-"), "99-99;1; ");
}

// Entry is loose: parts are padded to two digits and non-digits read as 0. The check is strict:
// IsValidTimeText wants exactly four digits, hours 00 to 23 and minutes 00 to 59.
TEST(FieldFormatsTest, TimesAreTypedLooselyAndCheckedStrictly) {
    EXPECT_EQ(TimeDisplayText("0705"), "07:05");
    // "7:5" is split at the colon and each part is left-padded, so hours "07" and minutes "05"
    // make "0705".
    EXPECT_EQ(TimeStoredText("7:5"), "0705");
    EXPECT_EQ(TimeStoredText(" 23 : 59 "), "2359");
    EXPECT_EQ(TimeStoredText("ab:3"), "0003") << "non-numbers read as 0";
    // With both parts blank the result is nullopt rather than "0000", so clearing the field stores
    // nothing.
    EXPECT_EQ(TimeStoredText("  :  "), std::nullopt);
    const std::pair<const char*, bool> checks[] = {{"2359", true},  {"0000", true},
                                                   {"2400", false}, {"1260", false},
                                                   {"123", false},  {"12:3", false}};
    for (const auto& [stored, valid] : checks)
        EXPECT_EQ(IsValidTimeText(stored), valid) << stored;
}

// TwoDigitStoredText trims and left-pads to two digits, and blank text clears. A non-number throws
// rt::EConvertError, unlike times, where it reads as 0.
TEST(FieldFormatsTest, DaysAndMonthsArePaddedAndANonNumberRaises) {
    EXPECT_EQ(TwoDigitStoredText(" 7 "), "07");
    EXPECT_EQ(TwoDigitStoredText("  "), std::nullopt);
    EXPECT_THROW(TwoDigitStoredText("x"), rt::EConvertError);
    // Both ends of the range are inclusive, so 31 passes for 1..31. "00" reads as 0 and fails the
    // lower bound of 1.
    EXPECT_TRUE(IsNumberBetween("31", 1, 31));
    EXPECT_FALSE(IsNumberBetween("32", 1, 31));
    EXPECT_FALSE(IsNumberBetween("00", 1, 12));
    EXPECT_FALSE(IsNumberBetween("a", 1, 12));
}

// The stored month-day is always MMDD. Style 1 shows and reads the month first, style 3 the day
// first, and both store "0626".
TEST(FieldFormatsTest, MonthDaysShowDayFirstOnlyInStyleThree) {
    EXPECT_EQ(MonthDayDisplayText(1, "/", "0626"), "06/26");
    EXPECT_EQ(MonthDayDisplayText(3, "/", "0626"), "26/06");
    EXPECT_EQ(MonthDayStoredText(1, "/", "6/26"), "0626");
    EXPECT_EQ(MonthDayStoredText(3, "/", "26/6"), "0626");
    // Text holding only the separator and spaces clears the field.
    EXPECT_EQ(MonthDayStoredText(1, "-", "  -  "), std::nullopt);
}

TEST(FieldFormatsTest, YearMonthsRoundTripInEveryStyle) {
    struct Case {
        int style;
        const char* stored;
        const char* shown;
    };
    // The ROC styles show the year minus 1911: 2011 becomes "100" and 2000 becomes "89", and style
    // 5 pads "89" to three digits as "089". Every row must also read back from the shown text to
    // the same six stored digits.
    const Case cases[] = {
        {1, "201106", "2011/06"}, {2, "201106", "06/2011"}, {3, "201106", "06/2011"},
        {4, "201106", "06/100"},  {4, "200001", "01/89"},   {5, "200001", "01/089"},
        {5, "201106", "06/100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(YearMonthDisplayText(c.style, "/", c.stored), c.shown);
        EXPECT_EQ(YearMonthStoredText(c.style, "/", c.shown).Stored, c.stored);
    }
    // Short parts are padded on entry, so month "6" becomes "06". In style 5, "1/89" is January of
    // 89 + 1911 = 2000.
    EXPECT_EQ(YearMonthStoredText(1, "/", "2011/6").Stored, "201106");
    EXPECT_EQ(YearMonthStoredText(5, "/", "1/89").Stored, "200001");
    // Each of these gives an empty result with no error code: empty text, a missing or zero year,
    // a missing month, a non-digit part, or a third part.
    for (const char* cleared : {"", "/06", "2011/", "0/06", "x1/06", "2011/x", "2011/06/01"}) {
        const TYearMonthEntry entry = YearMonthStoredText(1, "/", cleared);
        EXPECT_EQ(entry.Stored, std::nullopt) << cleared;
        EXPECT_EQ(entry.Error, "") << cleared;
    }
    // Stored text with a blank or missing part shows as nothing rather than as a half-filled mask.
    EXPECT_EQ(YearMonthDisplayText(1, "/", "      "), "");
    EXPECT_EQ(YearMonthDisplayText(1, "/", "    06"), "") << "a blank year compares below \"0\"";
    EXPECT_EQ(YearMonthDisplayText(1, "/", "2011"), "") << "no month";

    // A valid six-digit value gets "". "200820" covers a value that is too short or a year before
    // 1753, and "100002" covers a month outside 1..12.
    EXPECT_EQ(YearMonthError("201106"), "");
    EXPECT_EQ(YearMonthError("20110"), "200820");
    EXPECT_EQ(YearMonthError("175212"), "200820");
    EXPECT_EQ(YearMonthError("201113"), "100002");
    EXPECT_EQ(YearMonthError("201100"), "100002");
}

// Styles 4 and 5 show the month first but read the ROC year first: "06/100" typed back in
// style 5 was stored as October 1917 without a word.
TEST(FieldFormatsTest, RocYearMonthsTypedBackAsShownOrRefused) {
    // A nullptr in stored means the entry is refused and nothing is stored; error then holds the
    // code the handler reports.
    struct Case {
        int style;
        const char* typed;
        const char* stored;
        const char* error;
    };
    // In styles 4 and 5 only the shown order, month first, is accepted. The year-first "100/06" is
    // refused with the month code because 100 is not a month. "12/99" in style 4 is December of 99
    // + 1911 = 2010. Years past four digits are refused with the year code: "01/8089" in style 5
    // is 8089 + 1911 = 10000.
    const Case cases[] = {
        {5, "06/100", "201106", ""},        {4, "06/100", "201106", ""},
        {4, "12/99", "201012", ""},         {5, "100/06", nullptr, "100002"},
        {4, "100/06", nullptr, "100002"},   {4, "13/100", nullptr, "100002"},
        {1, "2011/13", nullptr, "100002"},  {2, "00/2011", nullptr, "100002"},
        {1, "1752/12", nullptr, "200820"},  {1, "12011/01", nullptr, "200820"},
        {3, "01/10000", nullptr, "200820"}, {5, "01/8089", nullptr, "200820"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + c.typed);
        const TYearMonthEntry entry = YearMonthStoredText(c.style, "/", c.typed);
        // An absent stored value must compare as nullopt, not as an empty string.
        EXPECT_EQ(entry.Stored, c.stored ? std::optional<AnsiString>(c.stored) : std::nullopt);
        EXPECT_EQ(entry.Error, c.error);
    }
}

// What every style shows of a stored date or year-month reads back to the same stored value,
// with a separator and without one (where a ROC year has two, three or four digits).
TEST(FieldFormatsTest, EveryStyleReadsBackWhatItShows) {
    // The dates cover the earliest accepted year 1753, the first ROC year 1912, a leap day and the
    // last day of year 9999.
    const int dates[][3] = {{1753, 1, 1},   {1912, 1, 1},  {1920, 1, 9},  {1999, 12, 31},
                            {2010, 12, 31}, {2011, 6, 26}, {2024, 2, 29}, {9999, 12, 31}};
    for (int style = 1; style <= 5; ++style)
        for (const char* separator : {"/", "-", ""})
            for (const auto& [y, m, d] : dates) {
                // The ROC styles count from 1912.
                if (style >= 4 && y < 1912)
                    continue;
                // The stored form is the compact yyyymmdd text. Whatever DateToTypedStr shows must
                // parse back both to that text and to the same TDateTime.
                const rt::TDateTime date = rt::EncodeDate(
                    static_cast<rt::Word>(y), static_cast<rt::Word>(m), static_cast<rt::Word>(d));
                const AnsiString compact = rt::FormatDateTime("yyyymmdd", date);
                const AnsiString shownDate = DateToTypedStr(style, separator, date);
                SCOPED_TRACE("style " + std::to_string(style) + " \"" + separator + "\" " +
                             compact + " shown " + shownDate);
                EXPECT_EQ(TypedStrToCompactDate(shownDate, style, separator), compact);
                EXPECT_EQ(TypedStrToDate(shownDate, style, separator), date);

                // The first six compact digits are the year-month. This round trip also runs with
                // an empty separator, where a ROC year may have two, three or four digits.
                const AnsiString yearMonth = compact.substr(0, 6);
                const AnsiString shownMonth = YearMonthDisplayText(style, separator, yearMonth);
                EXPECT_EQ(YearMonthStoredText(style, separator, shownMonth).Stored, yearMonth)
                    << "shown " << shownMonth;
            }
}

TEST(FieldFormatsTest, YearsInGregorianAndRocStyles) {
    // Style 1 keeps four digits with leading zeros. Style 4 shows year − 1911 unpadded ("89"), and
    // style 5 pads it to three ("089").
    EXPECT_EQ(YearDisplayText(1, "0999"), "0999");
    EXPECT_EQ(YearDisplayText(4, "2011"), "100");
    EXPECT_EQ(YearDisplayText(4, "2000"), "89");
    EXPECT_EQ(YearDisplayText(5, "2000"), "089");
    // Entry pads a Gregorian year to four digits and adds 1911 to a ROC year: "100" gives 2011 and
    // "89" gives 2000.
    EXPECT_EQ(YearStoredText(1, "999"), "0999");
    EXPECT_EQ(YearStoredText(4, "100"), "2011");
    EXPECT_EQ(YearStoredText(5, "89"), "2000");
    // A style outside the known ones stores nothing.
    EXPECT_EQ(YearStoredText(6, "2011"), std::nullopt);
}

// Blanking a ROC year must clear it rather than store year 0 + 1911.
TEST(FieldFormatsTest, BlankYearClearsInsteadOfStoring1911) {
    EXPECT_EQ(YearStoredText(4, "   "), std::nullopt);
    EXPECT_EQ(YearStoredText(1, ""), std::nullopt);
}

// Display multiplies by 100 and keeps two decimals, so 0.125 shows as "12.50%". PercentValue drops
// spaces and the percent sign and divides by 100. Blank or non-numeric text reads as 0 rather than
// raising.
TEST(FieldFormatsTest, PercentagesShowTwoDecimalsAndReadBack) {
    EXPECT_EQ(PercentDisplayText(0.125), "12.50%");
    EXPECT_EQ(PercentDisplayText(0), "0.00%");
    EXPECT_EQ(PercentDisplayText(1.5), "150.00%");
    const std::pair<const char*, double> typed[] = {
        {"12.50%", 0.125}, {" 12. 5 %", 0.125}, {"150%", 1.5}, {"  .  %", 0}, {"abc", 0}};
    for (const auto& [text, value] : typed)
        EXPECT_DOUBLE_EQ(PercentValue(text), value) << text;
}

// Durations show as hours:minutes:seconds with hours padded to four digits. 3725 = 1·3600 + 2·60 +
// 5 shows as "0001:02:05". A negative value shows its absolute value after a minus, so −61 becomes
// "-0000:01:01".
TEST(FieldFormatsTest, SecondsAsDurations) {
    EXPECT_EQ(SecondsDisplayText(3725), "0001:02:05");
    EXPECT_EQ(SecondsDisplayText(-61), "-0000:01:01");
    EXPECT_EQ(SecondsDisplayText(0), "0000:00:00");
    // Reading accepts spaces, unpadded parts and a bare "0".
    EXPECT_EQ(SecondsValue("0001:02:05"), 3725);
    EXPECT_EQ(SecondsValue(" 1: 2: 5"), 3725);
    EXPECT_EQ(SecondsValue("0"), 0);
    // 9999:59:59 is the largest accepted value, 35999999 seconds.
    EXPECT_EQ(SecondsValue("9999:59:59"), 9999 * 3600 + 59 * 60 + 59);
    // Minutes or seconds of 60, a negative hour part and five-digit hours are all refused with
    // nullopt.
    for (const char* refused : {"0001:60:00", "0001:00:60", "-001:00:00", "10000:00:00"})
        EXPECT_EQ(SecondsValue(refused), std::nullopt) << refused;
}

// A negative minute fits the width of the text and would have stored less than typed.
TEST(FieldFormatsTest, NegativeMinutesOrSecondsAreRefused) {
    EXPECT_EQ(SecondsValue("0001:-5:00"), std::nullopt);
    EXPECT_EQ(SecondsValue("0001:00:-9"), std::nullopt);
}

// Zero decimals gives optional fraction digits, and a positive count gives that many fixed zeros.
// The count is capped at 11, so 15 gives the same format as 11. A negative count gives nullopt.
TEST(FieldFormatsTest, NumberDisplayFormatsByDecimals) {
    EXPECT_EQ(NumberDisplayFormat(0), "#,##0.#######");
    EXPECT_EQ(NumberDisplayFormat(3), "#,##0.000");
    EXPECT_EQ(NumberDisplayFormat(11), "#,##0.00000000000");
    EXPECT_EQ(NumberDisplayFormat(15), "#,##0.00000000000");
    EXPECT_EQ(NumberDisplayFormat(-1), std::nullopt);
}

} // namespace
} // namespace kc
