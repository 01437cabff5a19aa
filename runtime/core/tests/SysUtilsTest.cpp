/*
 * Tests SysUtils conversions and string helpers: integer text and hex, float parsing and the
 * FloatToStr, FloatToStrF and FormatFloat layouts, Currency as an Int64 scaled by 10000, and
 * string functions with 1-based indexes. Most conversions are checked in three forms: the raising
 * call, Try, and Def. Try cases preset the out value to show a failure leaves it untouched, and
 * ExpectThrowMessage checks both the exception type and its message. Tests that depend on the ANSI
 * code page set KORMEL_ACP through ScopedEnv, which holds only for that scope.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/TextHash.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

// ---- Integers -----------------------------------------------------------------------------

TEST(SysUtilsInt, IntToStrAndIntToHex) {
    // IntToStr covers the whole Int64 range, including the minimum, which has no positive
    // counterpart.
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-17), "-17");
    EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::max()), "9223372036854775807");

    struct Case {
        Int64 value;
        int digits;
        const char* expected;
    };
    // IntToHex pads with zeros up to digits but never cuts, so 0x1234ABCD prints in full with
    // digits 1. A negative value inside the Integer range prints as a 32-bit pattern: -1 gives
    // FFFFFFFF and INT_MIN gives 80000000. Values below that range print all 64 bits, so
    // -4294967296, which is -2^32, gives FFFFFFFF00000000.
    const Case cases[] = {
        {255, 2, "FF"},
        {255, 4, "00FF"},
        {0, 0, "0"},
        {0x1234ABCD, 1, "1234ABCD"},
        {-1, 2, "FFFFFFFF"}, // an Integer-sized negative value prints with 32 bits
        {INT_MIN, 0, "80000000"},
        {-4294967296LL, 0, "FFFFFFFF00000000"},
        {std::numeric_limits<Int64>::min(), 0, "8000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntToHex(c.value, c.digits), c.expected) << c.value << " / " << c.digits;
}

TEST(SysUtilsInt, StrToIntAcceptsPlatformSyntax) {
    struct Case {
        const char* text;
        Integer expected;
    };
    // Accepted forms: an optional sign, leading spaces, leading zeros, and hex with '$', 0x or 0X,
    // with the sign allowed before '$'. Hex text is read as a 32-bit pattern, so $FFFFFFFF is -1
    // as an Integer.
    const Case cases[] = {
        {"0", 0},
        {"123", 123},
        {"+5", 5},
        {"-5", -5},
        {"   42", 42},
        {"007", 7},
        {"$FF", 255},
        {"$ff", 255},
        {"-$10", -16},
        {"0x1A", 26},
        {"0X1a", 26},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$FFFFFFFF", -1}, // hex uses all 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;
        Integer value = 99;
        EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
        // StrToInt64 reads the same text, but with 64 bits $FFFFFFFF stays 4294967295; this is the
        // only case where the two results differ.
        EXPECT_EQ(StrToInt64(c.text),
                  c.text == std::string("$FFFFFFFF") ? 0xFFFFFFFFLL : Int64{c.expected})
            << c.text;
    }
}

TEST(SysUtilsInt, StrToIntRejectsBadText) {
    // Rejected: trailing blanks, a leading tab, signs alone, doubled or trailing, a decimal point
    // or exponent, a prefix without digits, decimal text outside the Integer range, and hex wider
    // than 32 bits such as $100000000.
    const char* bad[] = {"",    " ",          "-",           "+",          "$",   "12 ", "1 2",
                         "\t5", "--5",        "+-5",         "1.0",        "1e3", "abc", "0x",
                         "$G",  "2147483648", "-2147483649", "$100000000", "5-"};
    for (const char* text : bad) {
        // Presetting 99 proves that a failing TryStrToInt leaves its out parameter untouched.
        Integer value = 99;
        EXPECT_FALSE(TryStrToInt(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 99) << "value changed on failure for \"" << text << '"';
        EXPECT_EQ(StrToIntDef(text, -7), -7) << text;
        // The message quotes the input exactly as given, empty text and blanks included.
        ExpectThrowMessage<EConvertError>(
            [&] { StrToInt(text); }, "'" + std::string(text) + "' is not a valid integer value");
    }
}

TEST(SysUtilsInt, Int64Range) {
    struct Case {
        const char* text;
        std::optional<Int64> expected;
    };
    // Decimal text one past either end of the Int64 range is rejected. Hex of up to 16 digits is
    // read as a signed 64-bit pattern, so $FFFFFFFFFFFFFFFF is -1, while 17 digits are rejected.
    // value_or checks both that a failure keeps 99 and that Def returns its default.
    const Case cases[] = {
        {"9223372036854775807", std::numeric_limits<Int64>::max()},
        {"-9223372036854775808", std::numeric_limits<Int64>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"$10000000000000000", std::nullopt},
        {"2147483648", 2147483648LL},
        {"x", std::nullopt},
    };
    for (const Case& c : cases) {
        Int64 value = 99;
        EXPECT_EQ(TryStrToInt64(c.text, value), c.expected.has_value()) << c.text;
        EXPECT_EQ(value, c.expected.value_or(99)) << c.text;
        EXPECT_EQ(StrToInt64Def(c.text, 5), c.expected.value_or(5)) << c.text;
    }
    ExpectThrowMessage<EConvertError>([] { StrToInt64("9223372036854775808"); },
                                      "'9223372036854775808' is not a valid integer value");
}

// ---- Floats -------------------------------------------------------------------------------

TEST(SysUtilsFloat, StrToFloatAcceptsPlatformSyntax) {
    struct Case {
        const char* text;
        double expected;
    };
    // Accepted forms: surrounding blanks, a sign, a missing integer part or fraction part (though
    // not both), and an exponent with either case of E. Text below the smallest denormal reads as
    // zero, and a long mantissa is scaled by its exponent as a whole.
    const Case cases[] = {
        {"1", 1.0},
        {" 1.5 ", 1.5},
        {"-2.5e3", -2500.0},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1E-3", 0.001},
        {"0.1", 0.1},
        {"000123.4500", 123.45},
        {"123456789012345678", 123456789012345678.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0}, // underflow reads as zero
        {"0.000000000000000000000000000001e30", 1.0},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ compares doubles exactly, so each text must read as the nearest double.
        EXPECT_EQ(StrToFloat(c.text), c.expected) << c.text;
        // Only the success of TryStrToFloat is checked here, not the value it stores.
        double value = 0;
        EXPECT_TRUE(TryStrToFloat(c.text, value)) << c.text;
    }
}

TEST(SysUtilsFloat, StrToFloatRejectsBadText) {
    // Rejected: a thousands separator, an exponent without digits, a lone or second point,
    // overflow such as 1e400, NAN and INF text (even though FloatToStr prints them), and hex
    // forms.
    const char* bad[] = {"",      " ",   "1,000", "1e",  "e5",  ".",   "1.2.3", "abc",
                         "1e400", "NAN", "INF",   "--1", "1 2", "1e+", "$10",   "0x10"};
    for (const char* text : bad) {
        double value = 42;
        EXPECT_FALSE(TryStrToFloat(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 42) << text;
        EXPECT_EQ(StrToFloatDef(text, -1.5), -1.5) << text;
        ExpectThrowMessage<EConvertError>([&] { StrToFloat(text); },
                                          "'" + std::string(text) +
                                              "' is not a valid floating point value");
    }
}

TEST(SysUtilsFloat, FloatToStrLayout) {
    struct Case {
        double value;
        const char* expected;
    };
    // FloatToStr prints the fewest digits that read back to the same double. Plain notation is
    // used while the decimal exponent runs from -5 to 14: 0.00001 and 1e14 print plainly, while
    // 0.000001 and 1e15 switch to E form. That form has no plus sign and no leading zeros in the
    // exponent. Negative zero prints "0".
    const Case cases[] = {
        {1.0, "1"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"}, // shortest round trip, not 15 digits
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {-2.5e16, "-2.5E16"},
        {-0.0, "0"},
        {123456789012345.0, "123456789012345"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {123.456, "123.456"},
        {-1234.5, "-1234.5"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {std::nan(""), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

// Round trips include a denormal, the largest double and values on each side of the switch to E
// form, such as 1e15 - 1; the comparison is exact.
TEST(SysUtilsFloat, FloatToStrReadsBackExactly) {
    const double values[] = {
        0.1,     1.0 / 3.0, 2.0 / 3.0, 1e-300, 6.02214076e23,         -123.456e-10,
        9.99e14, 1e15 - 1,  0.1 + 0.7, 5e-324, 1.7976931348623157e308};
    for (double v : values)
        EXPECT_EQ(StrToFloat(FloatToStr(v)), v) << FloatToStr(v);
}

TEST(SysUtilsFloat, FloatToStrF) {
    struct Case {
        double value;
        TFloatFormat format;
        // Significant digits kept; in ffFixed and ffGeneral it is also the most integer digits
        // allowed before the value falls back to E form.
        int precision;
        // Digits after the point for ffFixed and ffNumber, and the minimum number of exponent
        // digits for ffExponent and ffGeneral.
        int digits;
        const char* expected;
    };
    // Halves round away from zero. 2.675 is stored just below 2.675 yet gives 2.68, so the
    // rounding does not work on the exact binary value. A value that rounds to zero loses its
    // minus sign, and ffNumber adds thousands commas. ffExponent always shows the exponent's sign
    // ("E+000"), while ffGeneral drops trailing zeros and shows only a minus sign ("1.235E6",
    // "1.23E-06").
    const Case cases[] = {
        {1234.5678, ffFixed, 15, 2, "1234.57"},
        {1234.5678, ffNumber, 15, 2, "1,234.57"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {123.0, ffNumber, 15, 0, "123"},
        {0.125, ffFixed, 15, 2, "0.13"}, // half away from zero
        {-0.125, ffFixed, 15, 2, "-0.13"},
        {2.675, ffFixed, 15, 2, "2.68"},
        {-0.001, ffFixed, 15, 2, "0.00"}, // no minus on a value that rounds to zero
        {9.995, ffFixed, 15, 2, "10.00"},
        {1.0, ffExponent, 15, 3, "1.00000000000000E+000"},
        {12345.0, ffExponent, 4, 2, "1.235E+04"},
        {-0.00012345, ffExponent, 3, 0, "-1.23E-4"},
        {0.0, ffExponent, 3, 1, "0.00E+0"},
        {0.1 + 0.2, ffGeneral, 15, 0, "0.3"},
        {1234567.0, ffGeneral, 4, 0, "1.235E6"},
        {123456.0, ffGeneral, 6, 0, "123456"},
        {0.000012345, ffGeneral, 3, 0, "0.0000123"},
        {0.0000012345, ffGeneral, 3, 2, "1.23E-06"},
        {1e20, ffFixed, 15, 2, "1E20"}, // too many integer digits for the precision
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected) << c.expected;
}

TEST(SysUtilsFloat, FormatFloatPatterns) {
    struct Case {
        // Up to three ';'-separated sections: for positive values, for negative values and for
        // zero.
        const char* format;
        double value;
        const char* expected;
    };
    // '0' forces a digit and '#' prints one only when it is significant. A ',' anywhere in the
    // integer part turns on grouping by thousands, and only the first '.' counts. E+ always shows
    // the exponent's sign and E- only a minus, with zeros setting the minimum exponent digits.
    // Text in ' or " quotes, and other characters such as '_' or '-', are copied as they stand.
    // The zero section is chosen when the value rounds to zero under the first section. More than
    // 18 integer digits, or an empty pattern, falls back to general format.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0.00", 0.0, "0.00"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"##0.#######", 1.5, "1.5"},
        {"##0.#######", 0.0, "0"},
        {"##0.#######", 123.45678901, "123.456789"},
        {"##0.#######", 1234.0, "1234"}, // digits beyond the placeholders still print
        {"0.00", 2.675, "2.68"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", -0.001, "0.00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"#,##0", 1234567.0, "1,234,567"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 12.0, "12"},
        {"0_ ", 5.0, "5_ "},
        {"0_ ", -5.0, "-5_ "},
        {"0.00;-0.00;0", 1.5, "1.50"},
        {"0.00;-0.00;0", -1.5, "-1.50"},
        {"0.00;-0.00;0", 0.0, "0"},
        {"0.00;(0.00)", -1.5, "(1.50)"}, // the negative section prints without a minus
        {"0.00;;zero", -1.5, "-1.50"},   // an empty section falls back to the first
        {"0.00;;zero", 0.0, "zero"},
        {"0;-0;'zero'", 0.4, "zero"}, // rounded to zero: the zero section
        {"0;-0;'zero'", -0.4, "zero"},
        {"0.###E+00", 12345.0, "1.235E+04"},
        {"0.###E+00", 0.00012345, "1.235E-04"},
        {"0.###E+00", 1.0, "1E+00"},
        {"0.###E+00", 0.0, "0E+00"},
        {"0.###E+00", -12345.0, "-1.235E+04"},
        {"00.00E-0", 12345.0, "12.35E3"},
        {"0.0e+000", 0.5, "5.0e-001"},
        {"'$'#,##0.00", 1234.5, "$1,234.50"},
        {"\"abc\"0", 5.0, "abc5"},
        {"0' units'", 5.0, "5 units"},
        {"'#0'0", 5.0, "#05"},
        {"#", 0.0, ""},
        {"#.##", 0.5, ".5"},
        {"0000", 12.0, "0012"},
        {"00-00", 1234.0, "12-34"},
        {"0.0", 0.04, "0.0"},
        {"0.0", 0.05, "0.1"},
        {"0.0", 9.96, "10.0"},
        {"0.0000", 0.1, "0.1000"},
        {"0.0.0", 1.25, "1.25"}, // only the first point counts
        {"0", 1e20, "1E20"},     // beyond 18 integer digits: general format
        {"", 1.5, "1.5"},
        {"", 1e20, "1E20"},
        {"0.00", std::nan(""), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected)
            << "FormatFloat(\"" << c.format << "\", " << c.value << ")";
}

// ---- Currency -----------------------------------------------------------------------------

TEST(SysUtilsCurrency, TextConversions) {
    struct Case {
        Int64 scaled;
        const char* text;
    };
    // Scaled values count ten-thousandths: 125000 is 12.5 and -1 is -0.0001. CurrToStr drops
    // trailing zeros and prints both Int64 extremes exactly.
    const Case cases[] = {
        {125000, "12.5"},
        {0, "0"},
        {10000, "1"},
        {-1, "-0.0001"},
        {std::numeric_limits<Int64>::max(), "922337203685477.5807"},
        {std::numeric_limits<Int64>::min(), "-922337203685477.5808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurrToStr(Currency::fromScaled(c.scaled)), c.text);
        Currency back;
        EXPECT_TRUE(TryStrToCurr(c.text, back)) << c.text;
        EXPECT_EQ(back.scaled, c.scaled) << c.text;
    }

    struct Read {
        const char* text;
        std::optional<Int64> scaled;
    };
    // Reading rounds to four places with halves away from zero: 1.23455 gives 12346 and 0.00004
    // gives 0. Exponents and surrounding blanks are accepted, so 1e3 gives 10000000. Text whose
    // scaled value does not fit an Int64, such as 922337203685477.5808 or 1e15, is rejected, and
    // so is a decimal comma.
    const Read reads[] = {
        {"1.23456", 12346},     {"1.23455", 12346}, // half away from zero
        {"-1.23455", -12346},   {"0.00005", 1},        {"0.00004", 0},
        {"1e3", 10000000},      {" 7 ", 70000},        {"922337203685477.5808", std::nullopt},
        {"1e15", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const Read& r : reads) {
        Currency value = Currency::fromScaled(99);
        EXPECT_EQ(TryStrToCurr(r.text, value), r.scaled.has_value()) << r.text;
        EXPECT_EQ(value.scaled, r.scaled.value_or(99)) << r.text;
    }
    // The message for bad currency text calls it a floating point value.
    ExpectThrowMessage<EConvertError>([] { StrToCurr("x1"); },
                                      "'x1' is not a valid floating point value");
    EXPECT_EQ(StrToCurrDef("x1", Currency::fromScaled(5)).scaled, 5);

    // FormatCurr formats the decimal amount, so 12345678 is 1234.5678, which rounds to 1,234.57.
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::fromScaled(12345678)), "1,234.57");
    EXPECT_EQ(FormatCurr("0.0000", Currency::fromScaled(-1)), "-0.0001");
}

// ---- Strings ------------------------------------------------------------------------------

TEST(SysUtilsStrings, Trim) {
    struct Case {
        std::string text, both, left, right;
    };
    // Trimming removes control bytes such as NUL, 0x01, tab, CR and LF as well as spaces, but
    // bytes above 0x7F count as text. An all-blank string trims to empty on either side.
    const Case cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\t\r\nx\x01", "x", "x\x01", "\t\r\nx"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"\xB0\xA1", "\xB0\xA1", "\xB0\xA1", "\xB0\xA1"}, // high bytes are not blanks
        {std::string("\0x\0", 3), "x", std::string("x\0", 2), std::string("\0x", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.text), c.both);
        EXPECT_EQ(TrimLeft(c.text), c.left);
        EXPECT_EQ(TrimRight(c.text), c.right);
    }
}

TEST(SysUtilsStrings, CaseAndComparison) {
    // Case conversion changes only ASCII letters.
    EXPECT_EQ(UpperCase("abcXYZ123_"), "ABCXYZ123_");
    EXPECT_EQ(LowerCase("abcXYZ123_"), "abcxyz123_");
    // Byte-wise: the trail byte 0x61 of a GBK character changes too (AnsiUpperCase does not).
    EXPECT_EQ(UpperCase("\xB0\x61"), "\xB0\x41");

    // Reduces a comparison result of any size to -1, 0 or 1 so the tables can state only the
    // expected sign.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    struct Case {
        const char* a;
        const char* b;
        int str;  // sign of CompareStr
        int text; // sign of CompareText
    };
    // CompareStr compares bytes as unsigned values and is case-sensitive, so "abc" sorts after
    // "ABC". CompareText folds letters to upper case before comparing, so '_' (0x5F) sorts after
    // 'b' folded to 'B' (0x42). A proper prefix always sorts first.
    const Case cases[] = {
        {"abc", "abd", -1, -1},
        {"abc", "ABC", 1, 0},
        {"ab", "abc", -1, -1},
        {"", "", 0, 0},
        {"b", "A", 1, 1},
        {"a_", "aB", 1, 1},  // compared as upper case: '_' (0x5F) > 'B'
        {"\xB0", "a", 1, 1}, // bytes compare unsigned
        // Longer than a word of eight bytes, folded across the words' edges.
        {"NumberFormatLocal", "numberFORMATlocal", -1, 0},
        {"NumberFormatLocal", "NumberFormatLocaL_", 1, -1},
        {"NumberFormatLocal", "NumberFormatLocak", 1, 1},
        // Bytes above 0x7F never fold, not even those whose low seven bits are a letter.
        {"\xE1\xFA", "\xC1\xDA", 1, 1},
        {"\xE1z@[`{", "\xE1Z@[`{", 1, 0},
        // The bytes next to the letters stay as they are.
        {"`{", "@[", 1, 1},
        {"12345678`", "12345678@", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.str) << c.a << " / " << c.b;
        EXPECT_EQ(sign(CompareText(c.a, c.b)), c.text) << c.a << " / " << c.b;
        // Swapping the arguments must flip the sign of CompareText.
        EXPECT_EQ(sign(CompareText(c.b, c.a)), -c.text) << c.b << " / " << c.a;
        // SameText and SameTextEqual must agree with CompareText, returning true exactly when it
        // gives 0.
        EXPECT_EQ(SameText(c.a, c.b), c.text == 0) << c.a << " / " << c.b;
        EXPECT_EQ(SameTextEqual{}(c.a, c.b), c.text == 0) << c.a << " / " << c.b;
        if (c.text == 0) {
            // Texts equal under CompareText must hash alike under TextHash, so a hash container
            // keyed by these texts finds either spelling.
            EXPECT_EQ(TextHash{}(c.a), TextHash{}(c.b)) << c.a << " / " << c.b;
        }
    }
}

// A text's last bytes as one word, loaded in overlapping parts, against byte by byte: every
// length below a word, at every offset of a buffer whose bytes all differ.
TEST(SysUtilsStrings, TextHashTailLoadsEveryByteOnce) {
    std::string bytes;
    for (int i = 0; i < 24; ++i)
        bytes.push_back(static_cast<char>(0x41 + i * 7 + (i % 3) * 0x40));
    // Each start offset leaves at least 8 bytes readable, so a word-sized load at that offset
    // stays inside the buffer.
    for (std::size_t at = 0; at + 8 <= bytes.size(); ++at) {
        for (std::size_t n = 0; n < 8; ++n) {
            std::uint64_t expected = 0;
            // Places byte i at bits 8*i with the upper bytes zero; n = 0 gives 0.
            for (std::size_t i = 0; i < n; ++i)
                expected |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i]))
                            << (8 * i);
            EXPECT_EQ(text_hash_detail::LoadTail(bytes.data() + at, n), expected)
                << "offset " << at << ", " << n << " bytes";
        }
    }
}

TEST(SysUtilsStrings, PosAndCopy) {
    struct PosCase {
        const char* sub;
        const char* s;
        int expected;
    };
    // Pos returns a 1-based index of the first match: "bc" in "abcbc" gives 2. Both a missing
    // substring and an empty one give 0.
    const PosCase positions[] = {{"b", "abc", 2},   {"", "abc", 0},     {"x", "abc", 0},
                                 {"abc", "abc", 1}, {"bc", "abcbc", 2}, {"abcd", "abc", 0},
                                 {"a", "", 0}};
    for (const PosCase& c : positions)
        EXPECT_EQ(Pos(c.sub, c.s), c.expected) << c.sub << " in " << c.s;

    struct CopyCase {
        int index, count;
        const char* expected;
    };
    // Copy uses a 1-based index. An index below 1 reads from the start while keeping the count, so
    // (-5, 2) gives "ab". The count is clamped at the end of the string, and an index past the end
    // or a count of zero or less gives "". Neither INT_MAX nor INT_MIN overflows.
    const CopyCase copies[] = {
        {2, 3, "bcd"}, {0, 3, "abc"}, {-5, 2, "ab"}, {5, 10, "ef"},          {7, 1, ""},
        {3, 0, ""},    {3, -1, ""},   {6, 1, "f"},   {1, INT_MAX, "abcdef"}, {INT_MIN, 1, "a"}};
    for (const CopyCase& c : copies)
        EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected) << c.index << ", " << c.count;
    EXPECT_EQ(Copy("", 1, 1), "");
}

TEST(SysUtilsStrings, DeleteAndInsert) {
    struct DeleteCase {
        int index, count;
        const char* expected;
    };
    // An index of 0 or past the end, or a count of 0, leaves the string as it was; a count running
    // past the end deletes up to the end.
    const DeleteCase deletes[] = {{2, 3, "aef"},    {0, 2, "abcdef"}, {7, 1, "abcdef"},
                                  {5, 100, "abcd"}, {1, 0, "abcdef"}, {6, 1, "abcde"}};
    for (const DeleteCase& c : deletes) {
        AnsiString s = "abcdef";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << ", " << c.count;
    }

    struct InsertCase {
        int index;
        const char* expected;
    };
    // An index of 1 or less inserts at the start, and an index beyond the length appends.
    const InsertCase inserts[] = {
        {2, "aXYbc"}, {1, "XYabc"}, {0, "XYabc"}, {4, "abcXY"}, {99, "abcXY"}};
    for (const InsertCase& c : inserts) {
        AnsiString s = "abc";
        Insert("XY", s, c.index);
        EXPECT_EQ(s, c.expected) << c.index;
    }
}

TEST(SysUtilsStrings, StringReplaceFlags) {
    struct Case {
        const char* s;
        const char* from;
        const char* to;
        int flags;
        const char* expected;
    };
    // Without rfReplaceAll only the first match is replaced, and "HELLO" matches only with
    // rfIgnoreCase. An empty search string changes nothing. Matching runs left to right without
    // overlap, so "aa" in "aaa" gives "ba".
    const Case cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"Hello hello", "HELLO", "x", rfIgnoreCase, "x hello"},
        {"Hello hello", "HELLO", "x", rfIgnoreCase | rfReplaceAll, "x x"},
        {"Hello hello", "HELLO", "x", rfReplaceAll, "Hello hello"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"}, // replaced text is not searched again
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"it's", "'", "''", rfReplaceAll, "it''s"},
        {"abc", "abc", "", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected)
            << c.s << " / " << c.from << " / " << c.flags;
}

// GBK trail bytes can look like '\' or ASCII letters; the platform's StringReplace never matches
// inside a double-byte character.
TEST(SysUtilsStrings, StringReplaceSkipsTrailBytesOfTheAnsiCodePage) {
    struct Case {
        const char* acp;
        const char* s;
        const char* from;
        int flags;
        const char* expected;
    };
    // With 936, the first byte of each pair pulls the next one into a double-byte character. The
    // trailing byte that equals '\' therefore stays, and only the standalone one is replaced,
    // while the pair is neither matched nor folded by rfIgnoreCase. Under 1252 the same bytes are
    // single characters, so both '\' bytes become '/'.
    const Case cases[] = {
        {"936", "\xB1\x5C\\", "\\", rfReplaceAll, "\xB1\x5C/"},
        {"936",
         "\xB0\x61"
         "a",
         "A", rfReplaceAll | rfIgnoreCase, "\xB0\x61/"},
        {"936",
         "\xB0\x61"
         "a",
         "\xB0\x41", rfIgnoreCase,
         "\xB0\x61"
         "a"},
        {"1252", "\xB1\x5C\\", "\\", rfReplaceAll, "\xB1//"},
    };
    for (const Case& c : cases) {
        // Set anew for each case; ScopedEnv holds the value only until the iteration ends.
        ScopedEnv acp("KORMEL_ACP", c.acp);
        EXPECT_EQ(StringReplace(c.s, c.from, "/", c.flags), c.expected) << c.acp;
    }
}

TEST(SysUtilsStrings, QuotingAndFill) {
    // QuotedStr doubles each quote inside the text and wraps the result in quotes, even when the
    // text is empty.
    EXPECT_EQ(QuotedStr("O'Neil"), "'O''Neil'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

    const char* texts[] = {"", "plain", "O'Neil", "''", "x'"};
    for (const char* t : texts)
        EXPECT_EQ(AnsiDequotedStr(QuotedStr(t), '\''), t) << t;
    // AnsiDequotedStr returns text that does not start with the quote unchanged. It stops at the
    // closing quote and drops what follows, and when the quote is never closed it returns the rest
    // with doubled quotes undone.
    EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
    EXPECT_EQ(AnsiDequotedStr("'abc'def", '\''), "abc");
    EXPECT_EQ(AnsiDequotedStr("'ab''c", '\''), "ab'c"); // not closed: the rest

    EXPECT_EQ(StringOfChar('x', 3), "xxx");
    EXPECT_EQ(StringOfChar('x', 0), "");
    // A count of zero or less gives an empty string.
    EXPECT_EQ(StringOfChar('x', -1), "");

    // A lone CR and a lone LF each become CR LF, existing CR LF pairs stay, and LF CR counts as
    // two breaks.
    EXPECT_EQ(AdjustLineBreaks("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(AdjustLineBreaks("\n\r"), "\r\n\r\n");
}
