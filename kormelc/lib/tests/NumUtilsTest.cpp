// Rounding and comparison of amounts, and duration texts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lib/NumUtils.h"

namespace kc {
namespace {

// 2.675 lies slightly below its decimal text in binary yet rounds to 2.68, as do 1.005 and 1.0005.
// Negative decimal counts behave like 0: -2 turns 7.6 into 8.
TEST(NumUtilsTest, RoundFloatRoundsHalvesAwayFromZero) {
    struct Case {
        int decimals;
        double value, expected;
    };
    const Case cases[] = {
        {2, 2.675, 2.68},
        {2, -2.675, -2.68},
        {2, 1.005, 1.01},
        {0, 0.5, 1},
        {0, -0.5, -1},
        {0, 2.4999, 2},
        {3, 1.0005, 1.001},
        {2, 0, 0},
        {1, 0.04, 0},
        {-2, 7.6, 8},
        {4, 123456.78915, 123456.7892},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundFloat(c.decimals, c.value), c.expected) << c.value << " @" << c.decimals;
    // -0.001 rounds to zero without a negative sign; NaN and infinity pass through unchanged.
    EXPECT_FALSE(std::signbit(RoundFloat(2, -0.001)));
    EXPECT_TRUE(std::isnan(RoundFloat(2, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(RoundFloat(2, std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
}

// Returns -1, 0 or 1. A difference of 5e-11 counts as equal and 2e-10 does not, so the tolerance
// lies between them. 0.1+0.2 equals 0.3, and 0 equals -0.0.
TEST(NumUtilsTest, CompareFloatToleratesRepresentationNoise) {
    struct Case {
        double a, b;
        int expected;
    };
    const Case cases[] = {
        {0.1 + 0.2, 0.3, 0}, {1.0, 1.0 + 5e-11, 0}, {1.0, 1.0 + 2e-10, -1},
        {2.5, 2.4, 1},       {-1, 1, -1},           {0, -0.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareFloat(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Hours have at least four digits and widen when needed (36000000 s is 10000 h). The int64 minimum
// is handled without overflow: 9223372036854775808 s is 2562047788015215 h with 1808 s left, which
// is 30 min 8 s.
TEST(NumUtilsTest, SecondsToDurationWritesSignedHoursMinutesSeconds) {
    struct Case {
        std::int64_t seconds;
        std::string expected;
    };
    const Case cases[] = {
        {0, "0000:00:00"},
        {59, "0000:00:59"},
        {3661, "0001:01:01"},
        {-3661, "-0001:01:01"},
        {365400, "0101:30:00"},
        {36000000, "10000:00:00"},
        {std::numeric_limits<std::int64_t>::min(), "-2562047788015215:30:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsToDuration(c.seconds), c.expected) << c.seconds;
}

// The result is a one-dimensional variant array: element 0 holds total seconds and element 1 the
// text. Sign -1 subtracts and 1 adds; "100:00:00" plus "01:30:00" is 360000 + 5400 = 365400. Any
// other sign, a one-digit or signed hour, a wrong separator, extra or empty parts, or hours whose
// seconds overflow int64 give 0 and "000:00:00". 9999999999999999 h times 3600 exceeds the int64
// range.
TEST(NumUtilsTest, AddDurationsValidatesEachTextAndSign) {
    struct Case {
        std::string a, b;
        int sign;
        std::int64_t total;
        std::string text;
    };
    const Case cases[] = {
        {"01:00:00", "00:30:00", -1, 1800, "0000:30:00"},
        {"01:00:00", "00:30:00", 1, 5400, "0001:30:00"},
        {"100:00:00", "01:30:00", 1, 365400, "0101:30:00"},
        {"00:00:00", "01:00:01", -1, -3601, "-0001:00:01"},
        {" 01:00:00 ", "00:00:01", 1, 3601, "0001:00:01"},
        // Rejected: the start value comes back.
        {"01:00:00", "00:30:00", 0, 0, "000:00:00"},
        {"01:00:00", "00:30:00", 2, 0, "000:00:00"},
        {"1:00:00", "00:30:00", 1, 0, "000:00:00"},
        {"01:00:00", "00-30-00", 1, 0, "000:00:00"},
        {"01:00:00:00", "00:30:00", 1, 0, "000:00:00"},
        {"-1:00:00", "00:30:00", 1, 0, "000:00:00"},
        {"::123456", "00:30:00", 1, 0, "000:00:00"},
        {"99999999999999999999:00:00", "00:00:00", 1, 0, "000:00:00"},
        {"9999999999999999:00:00", "00:00:00", 1, 0, "000:00:00"},
    };
    for (const Case& c : cases) {
        rt::Variant r = AddDurations(c.a, c.b, c.sign);
        ASSERT_EQ(rt::VarArrayDimCount(r), 1) << c.a;
        EXPECT_EQ(r.GetElement({0}).AsInt64(), c.total) << c.a << " " << c.b << " " << c.sign;
        EXPECT_EQ(r.GetElement({1}).AsString(), c.text) << c.a << " " << c.b << " " << c.sign;
    }
}

} // namespace
} // namespace kc
