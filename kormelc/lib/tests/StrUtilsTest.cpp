// Text helpers: padding, field splitting, token cutting, replacement, paths and captions.

#include <gtest/gtest.h>

#include <string>

#include "lib/StrUtils.h"
#include "rt/Cp936Literal.h"

namespace kc {
namespace {

// A width at or below the length, or a negative one, returns the text whole. The fill defaults to
// a space.
TEST(StrUtilsTest, PaddingFillsToWidthAndNeverTruncates) {
    struct Case {
        std::string text;
        int width;
        char fill;
        std::string left, right;
    };
    const Case cases[] = {
        {"7", 3, '0', "007", "700"},
        {"ab", 4, ' ', "  ab", "ab  "},
        {"abcdef", 3, '*', "abcdef", "abcdef"},
        {"", 2, '-', "--", "--"},
        {"x", -5, ' ', "x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadLeftStr(c.text, c.width, c.fill), c.left) << c.text;
        EXPECT_EQ(PadRightStr(c.text, c.width, c.fill), c.right) << c.text;
    }
    EXPECT_EQ(PadLeftStr("a", 3), "  a");
}

// Fields are numbered from 1, and index 0 or past the end gives "". A trailing separator adds an
// empty last field, so "a;b;" has 3. Empty text has 0 fields, yet field 1 reads as "". Separators
// may be several characters, and an empty separator makes the whole text one field.
TEST(StrUtilsTest, DelimitedFieldsAndTheirCount) {
    struct Case {
        std::string text, sep;
        int index;
        std::string field;
        int count;
    };
    const Case cases[] = {
        {"a=b", "=", 2, "b", 2},  {"a=b", "=", 3, "", 2},        {"a;b;", ";", 3, "", 3},
        {"a;b;", ";", 2, "b", 3}, {"12:30:00", ":", 3, "00", 3}, {"a::b", ":", 2, "", 3},
        {"a::b", ":", 3, "b", 3}, {"abc", ":", 1, "abc", 1},     {"abc", ":", 0, "", 1},
        {"", ":", 1, "", 0},      {"x<>y<>z", "<>", 2, "y", 3},  {"a-b", "", 1, "a-b", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDelimitedField(c.text, c.sep, c.index), c.field) << c.text << " #" << c.index;
        EXPECT_EQ(CountFields(c.text, c.sep), c.count) << c.text;
    }
}

// head always receives the part before the first separator, and "stale" never survives. text keeps
// what follows that separator. Without a separator, or with an empty one, all of text goes to head
// and text becomes empty.
TEST(StrUtilsTest, CutTokenTakesTheHeadAndLeavesTheRest) {
    struct Case {
        std::string text, sep, head, rest;
    };
    const Case cases[] = {
        {"2023/01/05", "/", "2023", "01/05"},
        {"no separator", "/", "no separator", ""},
        {"/lead", "/", "", "lead"},
        {"a<>b<>c", "<>", "a", "b<>c"},
        {"abc", "", "abc", ""},
        {"", "/", "", ""},
    };
    for (const Case& c : cases) {
        AnsiString text = c.text, head = "stale";
        CutToken(text, c.sep, head);
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// "aaa" with "aa"→"a" first becomes "aa" and then "a". Matching is case-sensitive, and an empty
// old text returns the input unchanged. With trim, spaces, tabs and line breaks are removed from
// both ends.
TEST(StrUtilsTest, ReplaceAllTextRepeatsUntilNoMatchAndAlwaysEnds) {
    struct Case {
        std::string text, oldText, newText;
        bool trim;
        std::string expected;
    };
    const Case cases[] = {
        {"aaa", "aa", "a", false, "a"},
        {"a  b   c", "  ", " ", false, "a b c"},
        // A match that only appears after a replacement is replaced too.
        {"aab", "ab", "b", false, "b"},
        {"Abc", "abc", "ABC", false, "Abc"},
        {"x", "", "y", false, "x"},
        // The replacement contains the old text: each original match is replaced once.
        {"a.b.c", ".", "..", false, "a..b..c"},
        {"ab", "a", "xa", false, "xab"},
        {"  a,b \t", ",", ";", true, "a;b"},
        {" \r\nkeep\n", "q", "w", true, "keep"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAllText(c.text, c.oldText, c.newText, c.trim), c.expected) << c.text;
}

// The width counts digits after the sign, so -5 at 3 gives "-005". Longer values are never cut,
// and a width of 0 or below gives the plain number.
TEST(StrUtilsTest, IntToZeroStrPadsToWidth) {
    struct Case {
        int width;
        std::int64_t value;
        std::string expected;
    };
    const Case cases[] = {
        {4, 7, "0007"},  {2, 123, "123"}, {0, 0, "0"},
        {3, -5, "-005"}, {1, 0, "0"},     {12, 9876543210LL, "009876543210"},
        {-1, 42, "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntToZeroStr(c.width, c.value), c.expected) << c.value;
}

// Only the exact text matches; names, other loopback addresses and padded text do not.
TEST(StrUtilsTest, LocalHostAddressIsOnlyTheLoopbackText) {
    EXPECT_TRUE(IsLocalHostAddress("127.0.0.1"));
    for (const char* other : {"localhost", "127.0.0.2", " 127.0.0.1", ""})
        EXPECT_FALSE(IsLocalHostAddress(other)) << other;
}

// Paths starting with a drive letter (even without a backslash), with "\\\\" or with "/" are
// returned as given. Others are joined to base without doubling the backslash, and an empty path
// gives base itself.
TEST(StrUtilsTest, ResolvePathKeepsAbsolutePaths) {
    struct Case {
        std::string path, expected;
    };
    const std::string base = "D:\\Vantor\\";
    const Case cases[] = {
        {"C:\\Data\\a.ini", "C:\\Data\\a.ini"},
        {"c:rel", "c:rel"},
        {"\\\\server\\share\\x", "\\\\server\\share\\x"},
        {"/opt/kormel/x", "/opt/kormel/x"},
        {"\\Log\\a.log", "D:\\Vantor\\Log\\a.log"},
        {"Log\\a.log", "D:\\Vantor\\Log\\a.log"},
        {"", "D:\\Vantor\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.path, base), c.expected) << c.path;
}

// Only exact, case-sensitive English captions are translated; anything else comes back unchanged.
TEST(StrUtilsTest, ButtonCaptionsAreTranslatedCaseSensitively) {
    struct Case {
        std::string english, chinese;
    };
    const Case cases[] = {
        {"Yes", "是(&Y)"_cp936},
        {"No", "否(&N)"_cp936},
        {"OK", "确定"_cp936},
        {"Cancel", "取消"_cp936},
        {"Abort", "中断(&A)"_cp936},
        {"Retry", "重试(&R)"_cp936},
        {"Ignore", "忽略(&I)"_cp936},
        {"All", "全部(&A)"_cp936},
        {"NoToAll", "全否(&o)"_cp936},
        {"YesToAll", "全是(&A)"_cp936},
        {"Help", "帮助(&H)"_cp936},
        {"yes", "yes"},
        {"Close", "Close"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ButtonCaptionToChinese(c.english), c.chinese) << c.english;
}

// Only plain digits, at most nine, are accepted. "1234567890" fits an int yet gives -1, so the
// limit is the digit count. Signs, spaces, hex prefixes and exponents also give -1.
TEST(StrUtilsTest, ReadDecimalAcceptsOnlyPlainDigits) {
    struct Case {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"0", 0},           {"0042", 42}, {"123456789", 123456789},
        {"1234567890", -1}, {"", -1},     {" 1", -1},
        {"-1", -1},         {"$1A", -1},  {"1e3", -1},
        {"+5", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDecimal(c.text), c.expected) << c.text;
}

} // namespace
} // namespace kc
