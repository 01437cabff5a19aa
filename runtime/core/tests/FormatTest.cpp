/*
 * Table-driven tests of the Format routine: its conversions, width, precision, argument indexes
 * and '*' arguments, the errors it raises, the ways it can be called, and separators taken from
 * FormatSettings. Every case goes through formatWith, which passes the argument vector as a span
 * together with DefaultFormatSettings. The success table checks each output string exactly. The
 * error table checks only the EConvertError message, which names either the whole format string or
 * the single specifier that ran out of arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Format.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// One call: the format, its arguments and the exact result; the error table leaves expected empty
// because those calls throw.
struct FormatCase {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

// Wraps the three-argument Format form so both tables call it in the same way, always with the
// default separators.
AnsiString formatWith(const FormatCase& c) {
    return Format(c.format, std::span<const FormatArg>(c.args), DefaultFormatSettings());
}

// A named std::string, so the table can check a std::string argument beside literals and
// string_view.
const std::string kText = "from a string";

} // namespace

// Worked results from the table: %f defaults to two decimals; %.0f of 2.5 gives 3, rounding half
// away from zero; %.3e of 12345.678 gives 1.23E+004, so e precision counts significant digits and
// the exponent has three digits; %g switches to exponent form at 1E-6 while 0.00001 stays plain;
// "%1:s %s" prints b then c because an index moves the next-argument position.
TEST(Format, SpecifiersTable) {
    // Typed as int64, so %u of -1 gives 2^64-1 and %x gives sixteen F digits, while the plain int
    // -1 rows give the 32-bit forms.
    const std::int64_t minus1 = -1;
    const FormatCase cases[] = {
        // d / u / x
        {"%d", {42}, "42"},
        {"%d", {-42}, "-42"},
        {"%D", {5}, "5"},
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%.3d", {7}, "007"},
        {"%.3d", {-7}, "-007"},
        {"%.2d", {123}, "123"},
        {"%6.3d", {5}, "   005"},
        {"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"%d", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
        {"%d", {static_cast<short>(-3)}, "-3"},
        {"%u", {-1}, "4294967295"},
        {"%u", {minus1}, "18446744073709551615"},
        {"%u", {5u}, "5"},
        {"%x", {255}, "FF"},
        {"%X", {0xabc}, "ABC"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {minus1}, "FFFFFFFFFFFFFFFF"},
        // s
        {"%s", {"abc"}, "abc"},
        {"%S", {"abc"}, "abc"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%.10s", {"abc"}, "abc"},
        {"%5s", {"ab"}, "   ab"},
        {"%-5s|", {"ab"}, "ab   |"},
        {"%s", {kText}, "from a string"},
        {"%s", {std::string_view("view")}, "view"},
        {"%s", {'c'}, "c"},
        {"%s", {static_cast<const char*>(nullptr)}, ""},
        {"%s", {"\xD6\xD0\xCE\xC4"}, "\xD6\xD0\xCE\xC4"},
        // e f g n m
        {"%f", {1.5}, "1.50"},
        {"%F", {1.5}, "1.50"},
        {"%.3f", {2.0005}, "2.001"},
        {"%.0f", {2.5}, "3"},
        {"%f", {-0.125}, "-0.13"},
        {"%8.2f", {3.14159}, "    3.14"},
        {"%f", {1.5f}, "1.50"},
        {"%e", {1.0}, "1.00000000000000E+000"},
        {"%.3e", {12345.678}, "1.23E+004"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%g", {0.1 + 0.2}, "0.3"},
        {"%g", {1e20}, "1E20"},
        {"%g", {1234567.0}, "1234567"},
        {"%.3g", {1234567.0}, "1.23E6"},
        {"%g", {0.00001}, "0.00001"},
        {"%g", {0.000001}, "1E-6"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {1234.5}, "1,235"},
        {"%n", {-1234.5}, "-1,234.50"},
        {"%m", {1234.5}, "1,234.50"},
        {"%.1m", {1234.56}, "1,234.6"},
        {"%f", {Currency::fromScaled(12345)}, "1.23"},
        {"%.4n", {Currency::fromScaled(12345678901)}, "1,234,567.8901"},
        {"%g", {Currency::fromScaled(-5)}, "-0.0005"},
        // p
        {"%p", {nullptr}, "0000000000000000"},
        {"%p", {reinterpret_cast<const void*>(std::uintptr_t{0x12ab})}, "00000000000012AB"},
        // literals, indexes and '*'
        {"plain", {}, "plain"},
        {"%%", {}, "%"},
        {"100%% of %d", {3}, "100% of 3"},
        {"a%sb%sc", {"1", "2"}, "a1b2c"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"}, // after an index the next argument follows it
        {"%0:s%0:s", {"a"}, "aa"},
        {"%*d", {5, 42}, "   42"},
        {"%-*d|", {4, 7}, "7   |"},
        {"%.*f", {3, 1.0}, "1.000"},
        {"%*.*d", {6, 3, 5}, "   005"},
        {"%*:s", {1, "a", "b"}, "a"},
        {"%s=%d;", {"key", 10}, "key=10;"},
    };
    // The format string goes into the failure message, because many rows share an expected value.
    for (const FormatCase& c : cases)
        EXPECT_EQ(formatWith(c), c.expected) << "format: " << c.format;
}

// An unusable conversion or argument type quotes the whole format string, for example 'x=%s'.
// Running out of arguments quotes only the specifier with its flags, for example '%-5.2s'. A
// nullptr argument is rejected by %s, whereas a null const char* prints as empty in the success
// table.
TEST(Format, ErrorsNameTheFormatOrTheSpecifier) {
    const std::string invalid = "' invalid or incompatible with argument";
    const std::string missing = "No argument for format '";
    struct ErrorCase {
        FormatCase call;
        std::string message;
    };
    const ErrorCase cases[] = {
        {{"%d", {"abc"}, ""}, "Format '%d" + invalid},
        {{"x=%s", {5}, ""}, "Format 'x=%s" + invalid},
        {{"%f", {5}, ""}, "Format '%f" + invalid},
        {{"%d", {1.5}, ""}, "Format '%d" + invalid},
        {{"%d", {'c'}, ""}, "Format '%d" + invalid},
        {{"%x", {Currency::fromScaled(1)}, ""}, "Format '%x" + invalid},
        {{"%p", {"abc"}, ""}, "Format '%p" + invalid},
        {{"%s", {nullptr}, ""}, "Format '%s" + invalid},
        {{"%z", {1}, ""}, "Format '%z" + invalid},
        {{"%", {}, ""}, "Format '%" + invalid},
        {{"abc%", {}, ""}, "Format 'abc%" + invalid},
        {{"%5", {1}, ""}, "Format '%5" + invalid},
        {{"%1-2d", {1}, ""}, "Format '%1-2d" + invalid},
        {{"%*d", {"a", 1}, ""}, "Format '%*d" + invalid},
        {{"%d %d", {1}, ""}, missing + "%d'"},
        {{"%s", {}, ""}, missing + "%s'"},
        {{"%-5.2s", {}, ""}, missing + "%-5.2s'"},
        {{"%3:d", {1, 2}, ""}, missing + "%3:d'"},
        {{"%*d", {5}, ""}, missing + "%*d'"},
    };
    // SCOPED_TRACE labels any failure inside ExpectThrowMessage with the format that caused it.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.call.format);
        ExpectThrowMessage<EConvertError>([&] { formatWith(c.call); }, c.message);
    }
}

TEST(Format, CallForms) {
    // The initializer-list and the variadic forms, including temporaries that live for the call.
    EXPECT_EQ(Format("%s=%d", {"a", 1}), "a=1");
    EXPECT_EQ(Format("%s=%d", "a", 1), "a=1");
    EXPECT_EQ(Format("%s|%s", std::string("tmp"), AnsiString("x") + "y"), "tmp|xy");
    EXPECT_EQ(Format("no arguments"), "no arguments");
    // An enumeration argument is formatted by its numeric value.
    EXPECT_EQ(Format("%d", rfIgnoreCase), "2");

    // Characters are stored inside the argument, so copies stay valid.
    std::vector<FormatArg> copied{FormatArg('q')};
    copied.push_back(copied.front());
    EXPECT_EQ(Format("%s%s", std::span<const FormatArg>(copied), DefaultFormatSettings()), "qq");

    static_assert(!std::is_constructible_v<FormatArg, bool>, "bool is rejected at compile time");
    static_assert(std::is_constructible_v<FormatArg, unsigned char>);
    static_assert(std::is_constructible_v<FormatArg, long double>);
}

// Only the separators are changed, so the test shows how %n and %f use them.
TEST(Format, SettingsChooseTheSeparators) {
    FormatSettings european;
    european.DecimalSeparator = ',';
    european.ThousandSeparator = '.';
    const FormatArg args[] = {1234567.891};
    EXPECT_EQ(Format("%n", args, european), "1.234.567,89");
    // %f uses the decimal separator but inserts no thousand separators, unlike %n.
    EXPECT_EQ(Format("%.1f", args, european), "1234567,9");
}
