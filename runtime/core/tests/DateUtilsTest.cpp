/*
 * Exercises the date runtime's serial-day model, in which a TDateTime counts days from 1899-12-30
 * and keeps the time of day as the fraction. The tests fall into three groups: encoding and
 * decoding, calendar arithmetic with the system clock, and formatting and parsing text. The
 * helpers at the top wrap the out-parameter decoders in small structs so that each case can be
 * compared field by field. Most tests walk a table of cases in a loop and stream the failing input
 * into the assertion message. Expectations for short years and for the clock come from the local
 * clock at run time, so they hold in any year.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// Holds a decoded date in the Word fields that DecodeDate and EncodeDate use; all zeros is what an
// undecodable value yields.
struct Ymd {
    Word year, month, day;
};

// Holds a decoded time of day to the millisecond, in the order that EncodeTime and DecodeTime take
// their arguments.
struct Hms {
    Word hour, minute, second, msec;
};

// Value-initialised, so every field is defined before DecodeDate writes to it.
Ymd decodeDate(TDateTime value) {
    Ymd d{};
    DecodeDate(value, d.year, d.month, d.day);
    return d;
}

Hms decodeTime(TDateTime value) {
    Hms t{};
    DecodeTime(value, t.hour, t.minute, t.second, t.msec);
    return t;
}

// localtime_r gives the local year rather than the UTC one; tm_year counts from 1900, hence the
// addition.
Word thisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<Word>(local.tm_year + 1900);
}

} // namespace

// ---- Encoding and decoding ----------------------------------------------------------------

TEST(DateUtilsEncode, KnownSerials) {
    struct Case {
        Ymd date;
        double serial;
    };
    // Serial 0 is 1899-12-30. 1900-01-01 is 2, and 1900-03-01 is 61 because 1900 has no Feb 29, so
    // 60 and 61 are neighbouring days. 0001-01-01 and 9999-12-31 are the two ends of the range
    // that EncodeDate accepts.
    const Case cases[] = {
        {{1899, 12, 30}, 0},    {{1899, 12, 29}, -1}, {{1900, 1, 1}, 2},
        {{1900, 2, 28}, 60},    {{1900, 3, 1}, 61},   {{2000, 1, 1}, 36526},
        {{2024, 2, 29}, 45351}, {{1, 1, 1}, -693593}, {{9999, 12, 31}, 2958465},
    };
    for (const Case& c : cases) {
        // Each case checks both directions: it encodes the date, then decodes the serial back to
        // the same fields.
        EXPECT_EQ(EncodeDate(c.date.year, c.date.month, c.date.day), c.serial) << c.serial;
        const Ymd back = decodeDate(c.serial);
        EXPECT_EQ(back.year, c.date.year) << c.serial;
        EXPECT_EQ(back.month, c.date.month) << c.serial;
        EXPECT_EQ(back.day, c.date.day) << c.serial;
    }
}

// Walks every day of four centuries (with 1600, 2000 leap and 1700-1900, 2100 not) and checks that
// consecutive days get consecutive serials that decode back.
TEST(DateUtilsEncode, EveryDayRoundTripsAcrossLeapRules) {
    // The test starts one day before 1600-01-01 and adds one for each valid day, so a skipped or
    // doubled day in TryEncodeDate shows up as a mismatch at that date.
    double expected = EncodeDate(1599, 12, 31);
    for (Word year = 1600; year <= 2400; ++year) {
        for (Word month = 1; month <= 12; ++month) {
            // DaysInAMonth bounds the inner loop, so it must agree with TryEncodeDate; a Feb 29 in
            // a common year would fail the ASSERT_TRUE below.
            for (Word day = 1; day <= DaysInAMonth(year, month); ++day) {
                expected += 1;
                TDateTime value = 0;
                ASSERT_TRUE(TryEncodeDate(year, month, day, value)) << year << '-' << month;
                ASSERT_EQ(value, expected) << year << '-' << month << '-' << day;
                // Adding 0.75 (18:00) checks that a time fraction never shifts the decoded date.
                const Ymd back = decodeDate(ComposeDateTime(value, 0.75));
                ASSERT_TRUE(back.year == year && back.month == month && back.day == day)
                    << year << '-' << month << '-' << day;
            }
        }
    }
    // The ends of the range decode too.
    for (double serial = -693593; serial <= 2958465; serial += 997) {
        // Steps of 997 days from the first to the last serial sample the whole range, including
        // years outside 1600-2400, without walking every day.
        const Ymd d = decodeDate(serial);
        EXPECT_EQ(EncodeDate(d.year, d.month, d.day), serial);
    }
}

TEST(DateUtilsEncode, LeapYearsAndMonthLengths) {
    struct Case {
        Word year;
        bool leap;
    };
    // 1900 and 2100 are divisible by 100 but not by 400, so they are common years; 1600 and 2000
    // are divisible by 400 and are leap years; year 4 is a leap year and year 1 is not.
    const Case cases[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false},
                          {2100, false}, {1600, true}, {4, true},    {1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInAMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    }
    EXPECT_EQ(DaysInAMonth(2023, 4), 30);
    EXPECT_EQ(DaysInAMonth(2023, 12), 31);
    // A month out of range gives 0 days rather than throwing.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
    EXPECT_EQ(DaysInAMonth(2023, 0), 0);
}

TEST(DateUtilsEncode, InvalidArgumentsRaise) {
    // Each date is wrong in exactly one field: a nonexistent Feb 29, year 0 or 10000, month 0 or
    // 13, April 31, or day 0.
    const Ymd dates[] = {{1900, 2, 29}, {2023, 2, 29}, {0, 1, 1},     {10000, 1, 1},
                         {2023, 0, 1},  {2023, 13, 1}, {2023, 4, 31}, {2023, 1, 0}};
    for (const Ymd& d : dates) {
        TDateTime value = 123;
        EXPECT_FALSE(TryEncodeDate(d.year, d.month, d.day, value)) << d.year << '-' << d.month;
        // A failed TryEncodeDate leaves the output untouched, so a caller can preset a default.
        EXPECT_EQ(value, 123);
        ExpectThrowMessage<EConvertError>([&] { EncodeDate(d.year, d.month, d.day); },
                                          "Invalid argument to date encode");
    }
    // Each time has one field just past its maximum: hour 24, minute 60, second 60 or msec 1000.
    const Hms times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const Hms& t : times) {
        TDateTime value = 123;
        EXPECT_FALSE(TryEncodeTime(t.hour, t.minute, t.second, t.msec, value));
        ExpectThrowMessage<EConvertError>([&] { EncodeTime(t.hour, t.minute, t.second, t.msec); },
                                          "Invalid argument to time encode");
    }
}

TEST(DateUtilsEncode, TimesRoundTripToTheMillisecond) {
    // A whole day is 1.0, so noon is 0.5 and 06:00 is 0.25.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    for (Word hour = 0; hour < 24; ++hour) {
        for (Word minute = 0; minute < 60; minute += 7) {
            for (Word second = 0; second < 60; second += 13) {
                for (Word msec : {0, 1, 499, 500, 999}) {
                    const TDateTime time = EncodeTime(hour, minute, second, msec);
                    // Negative days are included because the time must still decode forward there,
                    // the way EncodeDateTime writes day -1 at 06:00 as -1.25.
                    for (TDateTime date : {0.0, 45351.0, -1.0, -36522.0}) {
                        const Hms t = decodeTime(ComposeDateTime(date, time));
                        ASSERT_TRUE(t.hour == hour && t.minute == minute && t.second == second &&
                                    t.msec == msec)
                            << hour << ':' << minute << ':' << second << '.' << msec << " on day "
                            << date;
                    }
                }
            }
        }
    }
}

// Before 1899-12-30 the fraction still counts the time of day forward.
TEST(DateUtilsEncode, NegativeValuesKeepTheTimeOfDay) {
    struct Case {
        TDateTime value;
        Ymd date;
        Hms time;
    };
    // For -1.25 the whole part -1 gives 1899-12-29 and the 0.25 gives 06:00, not 18:00; in the
    // same way -1.75 gives 18:00.
    const Case cases[] = {
        {-1.25, {1899, 12, 29}, {6, 0, 0, 0}},         {-0.5, {1899, 12, 30}, {12, 0, 0, 0}},
        {-1.75, {1899, 12, 29}, {18, 0, 0, 0}},        {-2.0, {1899, 12, 28}, {0, 0, 0, 0}},
        {-1.9999999999, {1899, 12, 30}, {0, 0, 0, 0}}, // rounds into the next day
        {0.9999999999, {1899, 12, 31}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Ymd d = decodeDate(c.value);
        const Hms t = decodeTime(c.value);
        EXPECT_TRUE(d.year == c.date.year && d.month == c.date.month && d.day == c.date.day)
            << c.value << " -> " << d.year << '-' << d.month << '-' << d.day;
        EXPECT_TRUE(t.hour == c.time.hour && t.minute == c.time.minute && t.msec == c.time.msec)
            << c.value << " -> " << t.hour << ':' << t.minute;
    }
    // EncodeDateTime builds the negative form itself: day -1 plus 06:00 becomes -1.25, while day 0
    // plus 06:00 is 0.25.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
    // DateOf cuts toward zero and TimeOf returns the positive fraction, so -1.25 splits into -1.0
    // and 0.25.
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateUtilsEncode, ValuesOutsideTheCalendarDecodeToZero) {
    // Values far past either end of the calendar, NaN and infinity all decode to zero fields
    // instead of throwing.
    for (double value : {1e10, -1e10, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const Ymd d = decodeDate(value);
        const Hms t = decodeTime(value);
        EXPECT_TRUE(d.year == 0 && d.month == 0 && d.day == 0) << value;
        EXPECT_TRUE(t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0) << value;
    }
}

// ---- Calendar -----------------------------------------------------------------------------

TEST(DateUtilsCalendar, DayOfWeek) {
    // DayOfWeek counts 1 for Sunday through 7 for Saturday.
    EXPECT_EQ(DayOfWeek(0), 7);                      // 1899-12-30, Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2); // Monday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(-1.25), 6);                  // 1899-12-29, Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);    // Monday
    // Comparing each day with the day a week later across serial 0 checks that negative serials
    // keep the same weekday cycle.
    for (double day = -800; day < 800; ++day)
        EXPECT_EQ(DayOfWeek(day + 7), DayOfWeek(day));
}

TEST(DateUtilsCalendar, IncDayAndIncMonth) {
    struct Case {
        TDateTime from;
        TDateTime expected;
        TDateTime actual;
    };
    // Adding a time of day to several cases checks that IncYear and IncMonth carry it over
    // unchanged.
    const TDateTime t = EncodeTime(6, 30, 0, 0);
    // IncMonth keeps the day of the month where it exists and otherwise clamps to the last day:
    // Jan 31 plus one month is Feb 29 in 2024 and Feb 28 in 2023. Negative counts work the same
    // way: -13 months from 2024-01-15 crosses a year boundary back to 2022-12-15.
    const Case cases[] = {
        {EncodeDate(2024, 2, 28), EncodeDate(2024, 2, 29), IncDay(EncodeDate(2024, 2, 28))},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 28), IncDay(EncodeDate(2024, 3, 1), -2)},
        // Across 1899-12-30 the time of day stays.
        {-1.25, EncodeDateTime(1899, 12, 31, 6, 0, 0, 0), IncDay(-1.25, 2)},
        {0.25, -1.25, IncDay(0.25, -1)},
        {EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29), IncMonth(EncodeDate(2024, 1, 31))},
        {EncodeDate(2023, 1, 31), EncodeDate(2023, 2, 28), IncMonth(EncodeDate(2023, 1, 31))},
        {EncodeDate(2024, 3, 31), EncodeDate(2024, 2, 29), IncMonth(EncodeDate(2024, 3, 31), -1)},
        {EncodeDate(2024, 12, 15), EncodeDate(2025, 1, 15), IncMonth(EncodeDate(2024, 12, 15))},
        {EncodeDate(2024, 1, 15), EncodeDate(2022, 12, 15), IncMonth(EncodeDate(2024, 1, 15), -13)},
        {EncodeDate(2024, 2, 29) + t, EncodeDate(2025, 2, 28) + t,
         IncYear(EncodeDate(2024, 2, 29) + t)},
        {ComposeDateTime(EncodeDate(1899, 11, 30), t), ComposeDateTime(EncodeDate(1900, 1, 30), t),
         IncMonth(ComposeDateTime(EncodeDate(1899, 11, 30), t), 2)},
        {EncodeDateTime(2024, 1, 1, 1, 0, 0, 0), EncodeDateTime(2023, 12, 31, 23, 0, 0, 0),
         IncHour(EncodeDateTime(2024, 1, 1, 1, 0, 0, 0), -2)},
        {EncodeTime(1, 0, 0, 0), EncodeDateTime(1899, 12, 29, 23, 0, 0, 0),
         IncHour(EncodeTime(1, 0, 0, 0), -2)},
        {0, EncodeDateTime(1899, 12, 31, 0, 1, 0, 0), IncMinute(0, 24 * 60 + 1)},
        {-1.25, EncodeDateTime(1899, 12, 29, 6, 0, 1, 0), IncSecond(-1.25)},
    };
    // EXPECT_NEAR with 1e-9 of a day absorbs floating-point rounding in the stepped results.
    for (const Case& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-9) << "from " << c.from;

    // One month past 9999-12 would fall in year 10000, which EncodeDate rejects, so IncMonth
    // raises the same error.
    ExpectThrowMessage<EConvertError>([] { IncMonth(EncodeDate(9999, 12, 1)); },
                                      "Invalid argument to date encode");
}

TEST(DateUtilsCalendar, ClockAgreesWithTheSystem) {
    // Now, Date and Time are separate calls, so the clock may tick between them.
    const TDateTime now = Now();
    const TDateTime today = Date();
    const TDateTime time = Time();
    EXPECT_EQ(decodeDate(now).year, thisYear());
    EXPECT_EQ(today, std::floor(today));
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    // The three calls are a moment apart (or straddle midnight).
    const double secondsApart = std::fabs(now - (today + time)) * 86400;
    // A gap just under 86400 seconds means Date was read on one side of midnight and Time on the
    // other.
    EXPECT_TRUE(secondsApart < 5 || secondsApart > 86390) << secondsApart;
}

// ---- Text ---------------------------------------------------------------------------------

TEST(DateUtilsText, FormatDateTimeTable) {
    // A Friday afternoon with nonzero milliseconds makes each specifier's output distinct, for
    // example hour 13 against 1 under am/pm.
    const TDateTime friday = EncodeDateTime(2024, 1, 5, 13, 4, 5, 123);
    struct Case {
        const char* format;
        TDateTime value;
        const char* expected;
    };
    // Specifiers match without regard to case. zzz pads milliseconds to three digits (7 becomes
    // 007) while z does not. With am/pm the hour is on a 12-hour clock, where 0 shows as 12 am and
    // 12 as 12 pm. c leaves out the time at midnight, an empty format prints what c prints, quoted
    // text in either quote style is copied as written, and years below 1000 are zero-padded.
    const Case cases[] = {
        // The framework's patterns.
        {"yyyymmddhhnnss", friday, "20240105130405"},
        {"YYYYMMDD", friday, "20240105"},
        {"YYYY/MM/DD hh:nn:ss:zzz", friday, "2024/01/05 13:04:05:123"},
        {"yyyy-mm-dd", friday, "2024-01-05"},
        {"hh:nn:ss", friday, "13:04:05"},
        // Every specifier.
        {"d/m/yy", friday, "5/1/24"},
        {"dd mm yyyy", friday, "05 01 2024"},
        {"ddd dddd", friday, "Fri Friday"},
        {"mmm mmmm", friday, "Jan January"},
        {"MMM", EncodeDate(2024, 12, 1), "Dec"},
        {"h:mm", friday, "13:04"}, // m after h is minutes
        {"hh:mm:ss", friday, "13:04:05"},
        {"yyyy/mm/dd hh:mm", friday, "2024/01/05 13:04"},
        {"n:s", EncodeTime(1, 2, 3, 0), "2:3"},
        {"z zzz", friday, "123 123"},
        {"z zzz", EncodeTime(0, 0, 0, 7), "7 007"},
        {"h:nn am/pm", friday, "1:04 pm"},
        {"h:nn AM/PM", friday, "1:04 PM"},
        {"hh a/p", friday, "01 p"},
        {"h ampm", friday, "1 PM"},
        {"h:nn am/pm", EncodeTime(0, 30, 0, 0), "12:30 am"},
        {"h:nn am/pm", EncodeTime(12, 0, 0, 0), "12:00 pm"},
        {"c", friday, "2024/01/05 13:04:05"},
        {"c", EncodeDate(2024, 1, 5), "2024/01/05"},
        {"ddddd", friday, "2024/01/05"},
        {"dddddd", friday, "2024/01/05"},
        {"t", friday, "13:04"},
        {"tt", friday, "13:04:05"},
        {"'yyyy'yyyy", friday, "yyyy2024"},
        {"\"at\" hh", friday, "at 13"},
        {"Day", friday, "5a24"}, // unquoted letters are specifiers
        {"yyyy/mm/dd", EncodeDate(5, 3, 1), "0005/03/01"},
        {"yy", EncodeDate(5, 3, 1), "05"},
        {"yyyy/mm/dd hh:nn", -1.25, "1899/12/29 06:00"},
        {"", friday, "2024/01/05 13:04:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;

    // DateTimeToStr drops the time part when it is zero, as c does.
    EXPECT_EQ(DateToStr(friday), "2024/01/05");
    EXPECT_EQ(TimeToStr(friday), "13:04:05");
    EXPECT_EQ(DateTimeToStr(friday), "2024/01/05 13:04:05");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 1, 5)), "2024/01/05");

    // The settings passed in change only what / and : produce in the output.
    FormatSettings dashed;
    dashed.DateSeparator = '-';
    dashed.TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", friday, dashed), "2024-01-05 13.04");
}

TEST(DateUtilsText, StrToDateReadsYearMonthDay) {
    // Expected years for short inputs are computed from today, so the two-digit cases stay right
    // in any century.
    const Word year = thisYear();
    const Word century = static_cast<Word>(year / 100 * 100);
    struct Case {
        const char* text;
        Ymd expected;
    };
    // Years of one or two digits go into the current century (24 becomes century + 24), while four
    // digits are kept as written, so 0024 is year 24. With only two fields, they are month and day
    // in the current year. Spaces around numbers and separators are allowed.
    const Case cases[] = {
        {"2024/1/5", {2024, 1, 5}},
        {" 2024 / 01 / 05 ", {2024, 1, 5}},
        {"24/1/5", {static_cast<Word>(century + 24), 1, 5}},
        {"0024/1/5", {24, 1, 5}}, // four digits: taken as written
        {"1/5", {year, 1, 5}},
        {"2000/2/29", {2000, 2, 29}},
        {"1/1/1", {static_cast<Word>(century + 1), 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToDate(c.text), EncodeDate(c.expected.year, c.expected.month, c.expected.day))
            << c.text;
    }

    // Rejected are impossible dates, other separators, trailing text, empty or non-numeric input,
    // five-digit years, empty fields and any time part.
    const char* bad[] = {"2024/2/30",  "2024-01-05", "2024/01/05x", "",          "abc",
                         "2024/13/01", "2024//01",   "12345/1/1",   "1900/2/29", "2024/1/5 13:00"};
    for (const char* text : bad) {
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToDate(text, value)) << text;
        // As with TryEncodeDate, a failure leaves the output value unchanged.
        EXPECT_EQ(value, 7);
        ExpectThrowMessage<EConvertError>([&] { StrToDate(text); },
                                          "'" + std::string(text) + "' is not a valid date");
    }

    // The round trips include both ends of the range and a date before serial 0; year 1 would be
    // misread as century + 1 unless DateToStr writes it with four digits.
    const Ymd roundTrips[] = {
        {1, 1, 1}, {9999, 12, 31}, {1900, 2, 28}, {2000, 2, 29}, {1899, 12, 29}};
    for (const Ymd& d : roundTrips) {
        const TDateTime date = EncodeDate(d.year, d.month, d.day);
        EXPECT_EQ(StrToDate(DateToStr(date)), date) << DateToStr(date);
    }
}

TEST(DateUtilsText, StrToTimeAndStrToDateTime) {
    struct Case {
        const char* text;
        Hms expected;
    };
    // 12 am is midnight and 12 pm is noon. The am/pm mark may come before the time, a bare hour is
    // allowed, and digits after a dot following the seconds are milliseconds.
    const Case times[] = {
        {"13:04:05", {13, 4, 5, 0}},       {"1:04 pm", {13, 4, 0, 0}},  {"12:00 am", {0, 0, 0, 0}},
        {"12:00 PM", {12, 0, 0, 0}},       {"13", {13, 0, 0, 0}},       {"5 pm", {17, 0, 0, 0}},
        {"13:04:05.123", {13, 4, 5, 123}}, {"PM 1:30", {13, 30, 0, 0}}, {" 7:08 ", {7, 8, 0, 0}},
    };
    for (const Case& c : times) {
        EXPECT_EQ(StrToTime(c.text), EncodeTime(c.expected.hour, c.expected.minute,
                                                c.expected.second, c.expected.msec))
            << c.text;
    }
    // With am/pm the hour must lie in 1-12, so 13 pm and 0:30 am fail; a fourth colon field and a
    // trailing colon are rejected too.
    const char* badTimes[] = {"24:00", "13:60",        "13 pm", "0:30 am",
                              "abc",   "13:04:05:123", "",      "1:"};
    for (const char* text : badTimes) {
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToTime(text, value)) << text;
        ExpectThrowMessage<EConvertError>([&] { StrToTime(text); },
                                          "'" + std::string(text) + "' is not a valid time");
    }

    struct DateTimeCase {
        const char* text;
        TDateTime expected;
    };
    // A date alone or a time alone is accepted, and a date before serial 0 with a time reads to
    // the negative form -1.25.
    const DateTimeCase dateTimes[] = {
        {"2024/01/05 13:04:05", EncodeDateTime(2024, 1, 5, 13, 4, 5, 0)},
        {"2024/01/05", EncodeDate(2024, 1, 5)},
        {"13:04", EncodeTime(13, 4, 0, 0)},
        {"1899/12/29 06:00", -1.25},
        {"2024/1/5 1:00 pm", EncodeDateTime(2024, 1, 5, 13, 0, 0, 0)},
    };
    for (const DateTimeCase& c : dateTimes)
        EXPECT_EQ(StrToDateTime(c.text), c.expected) << c.text;
    // A bad part on either side of the space fails the whole text.
    const char* badDateTimes[] = {"2024/01/05 25:00", "2024/01/05 x", "x 13:00", ""};
    for (const char* text : badDateTimes) {
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToDateTime(text, value)) << text;
        ExpectThrowMessage<EConvertError>([&] { StrToDateTime(text); },
                                          "'" + std::string(text) +
                                              "' is not a valid date and time");
    }

    // What DateTimeToStr writes reads back, before and after 1899-12-30.
    for (TDateTime value :
         {EncodeDateTime(2024, 1, 5, 13, 4, 5, 0), EncodeDate(2024, 1, 5),
          EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), EncodeDateTime(1, 1, 1, 23, 59, 59, 0)}) {
        // The last value pairs the earliest date with a late time, the largest fraction on a
        // negative serial.
        EXPECT_EQ(StrToDateTime(DateTimeToStr(value)), value) << DateTimeToStr(value);
    }
}
