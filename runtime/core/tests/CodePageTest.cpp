/*
 * Tests the runtime's code-page layer: how the ANSI code page is chosen from KORMEL_ACP, the
 * locale variables and the process setting, and conversions between UTF-16, UTF-8 and the code
 * pages 936, 950, 1252 and 437. It also covers the replacement of invalid or unmappable input, the
 * conversion hook, and double-byte aware byte classification, case mapping, search, comparison and
 * sort keys. Tests that depend on the environment first create a CodePageEnv, which clears the
 * four variables, and then set only what their case needs. The samples table holds reference bytes
 * per code page; a code page missing from a sample's map is one expected to turn its characters
 * into '?'.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "rt/CodePage.h"
#include "rt/SortKey.h"
#include "rt/SysUtils.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// Clears the variables that choose the ANSI code page for one test and restores their previous
// values afterwards.
class CodePageEnv {
public:
    // Sets one of the variables; nullptr leaves it unset.
    void set(const char* name, const char* value) {
        // Only a non-null value is written. The ScopedEnv members already removed all four
        // variables when this object was built, so skipping nullptr leaves the variable unset, and
        // their destructors restore what was there before.
        if (value) {
            ::setenv(name, value, 1);
        }
    }

private:
    // Built with nullptr, each member removes its variable at construction, before any set() call,
    // and puts the earlier value back in its destructor.
    ScopedEnv m_forced{"KORMEL_ACP", nullptr};
    ScopedEnv m_lcAll{"LC_ALL", nullptr};
    ScopedEnv m_lcCtype{"LC_CTYPE", nullptr};
    ScopedEnv m_lang{"LANG", nullptr};
};

// Reduces a comparison result of any size to -1, 0 or 1 so that it can be checked against the
// tables; e.g. sign(-7) is 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

// Checks GetACP's choice. KORMEL_ACP wins when it is a whole positive number. Otherwise the first
// non-empty of LC_ALL, LC_CTYPE and LANG decides by its territory, matched in any case: CN and SG
// give 936, TW, HK and MO give 950, anything else gives 1252. Trace: "0" is not positive, so LANG
// zh_TW gives 950; "936x" is not a whole number and no locale is set, so 1252.
TEST(CodePage, GetAcpFromEnvironment) {
    struct Case {
        const char* forced;
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        Cardinal expected;
    };
    // Rows are forced, LC_ALL, LC_CTYPE, LANG, expected. "zh" and "zh_CNX" both give 1252, so a
    // territory must match exactly and not as a prefix.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 1252},
        {nullptr, nullptr, nullptr, "C", 1252},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", 1252},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 936},
        {nullptr, nullptr, nullptr, "zh_SG", 936},
        {nullptr, nullptr, nullptr, "zh_cn.gbk", 936},
        {nullptr, nullptr, nullptr, "zh_TW.Big5", 950},
        {nullptr, nullptr, nullptr, "zh_HK.UTF-8", 950},
        {nullptr, nullptr, nullptr, "zh_MO", 950},
        {nullptr, nullptr, nullptr, "zh", 1252},
        {nullptr, nullptr, nullptr, "zh_CNX", 1252},
        // LC_ALL wins over LC_CTYPE, which wins over LANG; empty values do not count.
        {nullptr, "zh_TW", "en_US", "zh_CN", 950},
        {nullptr, nullptr, "zh_CN.GB18030", "en_US", 936},
        {nullptr, "", "zh_HK", "en_US", 950},
        {nullptr, "C", "zh_CN", "zh_CN", 1252},
        // KORMEL_ACP forces the code page when it is a positive number.
        {"950", nullptr, nullptr, "zh_CN.UTF-8", 950},
        {"437", nullptr, nullptr, nullptr, 437},
        {"abc", nullptr, nullptr, "zh_CN", 936},
        {"936x", nullptr, nullptr, nullptr, 1252},
        {"0", nullptr, nullptr, "zh_TW", 950},
        {"", nullptr, nullptr, "zh_TW", 950},
    };
    for (const Case& c : cases) {
        // A fresh CodePageEnv per case keeps one case's variables from leaking into the next.
        CodePageEnv env;
        env.set("KORMEL_ACP", c.forced);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_CTYPE", c.lcCtype);
        env.set("LANG", c.lang);
        // The message names every variable of a failing case, with '-' for unset.
        EXPECT_EQ(GetACP(), c.expected)
            << "KORMEL_ACP=" << (c.forced ? c.forced : "-")
            << " LC_ALL=" << (c.lcAll ? c.lcAll : "-")
            << " LC_CTYPE=" << (c.lcCtype ? c.lcCtype : "-") << " LANG=" << (c.lang ? c.lang : "-");
    }
}

// SetProcessCodePage overrides the locale but not KORMEL_ACP, and 0 means nothing is set.
// ProcessCodePage reports the stored value whatever GetACP answers: KORMEL_ACP 1252 with process
// 936 gives GetACP 1252 while ProcessCodePage stays 936.
TEST(CodePage, TheApplicationsCodePageWinsOverTheLocaleNotOverKormelAcp) {
    struct Case {
        const char* forced;
        const char* lang;
        Cardinal set;
        Cardinal expected;
    };
    const Case cases[] = {
        {nullptr, "C.UTF-8", 936, 936},
        {nullptr, "en_US.UTF-8", 950, 950},
        {nullptr, "zh_TW.UTF-8", 936, 936},
        {"1252", "C.UTF-8", 936, 1252},
        {"950", nullptr, 936, 950},
        // Nothing set: the locale again.
        {nullptr, "zh_TW", 0, 950},
        {nullptr, "C.UTF-8", 0, 1252},
    };
    for (const Case& c : cases) {
        CodePageEnv env;
        env.set("KORMEL_ACP", c.forced);
        env.set("LANG", c.lang);
        // The process code page stays until it is set again, so every row sets it, 0 included.
        SetProcessCodePage(c.set);
        EXPECT_EQ(GetACP(), c.expected)
            << (c.forced ? c.forced : "-") << " " << (c.lang ? c.lang : "-") << " " << c.set;
        EXPECT_EQ(ProcessCodePage(), c.set);
    }
    SetProcessCodePage(0);
    CodePageEnv env;
    env.set("LANG", "C.UTF-8");
    // LANG C.UTF-8 alone would give 1252, so decoding D6 D0 as one character shows that the
    // process's 936 is used.
    SetProcessCodePage(936);
    // The conversions that default to the process's code page follow it.
    EXPECT_EQ(AnsiToWide("\xD6\xD0"), u"\u4E2D");
    // Back at 0, the locale's 1252 decodes the same two bytes as two characters, U+00D6 and
    // U+00D0. This also leaves no process code page behind for later tests.
    SetProcessCodePage(0);
    EXPECT_EQ(AnsiToWide("\xD6\xD0"), u"\u00D6\u00D0");
}

// Conversions without a code page argument follow the environment as it is at the call. The same
// character is D6 D0 under zh_CN and A4 A4 once KORMEL_ACP forces 950.
TEST(CodePage, DefaultCodePageFollowsTheEnvironment) {
    CodePageEnv env;
    env.set("LANG", "zh_CN.UTF-8");
    EXPECT_EQ(AnsiToWide("\xD6\xD0"), u"\u4E2D");
    EXPECT_EQ(WideToAnsi(u"\u4E2D"), "\xD6\xD0");
    env.set("KORMEL_ACP", "950");
    EXPECT_EQ(AnsiToWide("\xA4\xA4"), u"\u4E2D");
    // IsLeadByte without a code page follows the current one too: 0xA4 leads a pair in 950 but is
    // a single character once 1252 is forced.
    EXPECT_TRUE(IsLeadByte(0xA4));
    env.set("KORMEL_ACP", "1252");
    EXPECT_FALSE(IsLeadByte(0xA4));
    EXPECT_EQ(AnsiToWide("\xE9"), u"\u00E9");
}

// Charsets 134 and 136 map to fixed code pages. Charset 1 follows the current ANSI code page,
// since its answer changes from 1252 to 950 when KORMEL_ACP does.
TEST(CodePage, CodePageOfCharset) {
    CodePageEnv env;
    env.set("KORMEL_ACP", "1252");
    EXPECT_EQ(CodePageOfCharset(134), 936u);
    EXPECT_EQ(CodePageOfCharset(136), 950u);
    EXPECT_EQ(CodePageOfCharset(0), 1252u);
    EXPECT_EQ(CodePageOfCharset(1), 1252u);
    env.set("KORMEL_ACP", "950");
    EXPECT_EQ(CodePageOfCharset(1), 950u);
}

// Samples with their bytes in each code page that can hold them (reference encodings, checked
// against an independent encoder).
struct Sample {
    std::u16string wide;
    // Every code page in kCodePages that is absent here is expected to produce '?' for the
    // sample's non-ASCII characters. A sample must therefore list each code page that can encode
    // it, and always CP_UTF8, which the tests read with at() and which throws when missing.
    std::map<Cardinal, std::string> bytes;
};

// The function-local static builds the table once, on first use, and every test shares it.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> list = {
        {u"Hello, World 123",
         {{936, "Hello, World 123"},
          {950, "Hello, World 123"},
          {1252, "Hello, World 123"},
          {437, "Hello, World 123"},
          {CP_UTF8, "Hello, World 123"}}},
        {u"\u4E2D\u6587", // zhong wen
         {{936, "\xD6\xD0\xCE\xC4"},
          {950, "\xA4\xA4\xA4\xE5"},
          {CP_UTF8, "\xE4\xB8\xAD\xE6\x96\x87"}}},
        {u"caf\u00E9",
         {{936, "caf\xA8\xA6"}, {1252, "caf\xE9"}, {437, "caf\x82"}, {CP_UTF8, "caf\xC3\xA9"}}},
        {u"\u20AC"
         u"5",
         {{936, "\x80"
                "5"},
          {950, "\xA3\xE1"
                "5"},
          {1252, "\x80"
                 "5"},
          {CP_UTF8, "\xE2\x82\xAC"
                    "5"}}},
        // Big5 trail bytes 0x5C, GBK trail bytes 'S' and 'w'.
        {u"\u8A31\u529F\u84CB",
         {{936, "\xD4\x53\xB9\xA6\xC9\x77"},
          {950, "\xB3\x5C\xA5\x5C\xBB\x5C"},
          {CP_UTF8, "\xE8\xA8\xB1\xE5\x8A\x9F\xE8\x93\x8B"}}},
        {u"\u8CC7\u6599", // traditional zi liao, in GBK too
         {{936, "\xD9\x59\xC1\xCF"},
          {950, "\xB8\xEA\xAE\xC6"},
          {CP_UTF8, "\xE8\xB3\x87\xE6\x96\x99"}}},
        {u"\u2591\u2592", {{437, "\xB0\xB1"}, {CP_UTF8, "\xE2\x96\x91\xE2\x96\x92"}}},
        {u"\U0001F600!", {{CP_UTF8, "\xF0\x9F\x98\x80!"}}},
    };
    return list;
}

// The code pages the unmappable test tries for each sample.
const Cardinal kCodePages[] = {936, 950, 1252, 437, CP_UTF8};

// For each listed encoding, checks both directions against the reference bytes, and checks the
// UTF-8 bridges against the sample's UTF-8 form. The UTF-8 to UTF-16 pair is checked once per
// sample after the inner loop. HexBytes on both sides makes a mismatch print as byte pairs.
TEST(CodePage, SamplesEncodeAndDecodeInEveryCodePage) {
    for (const Sample& s : samples()) {
        for (const auto& [cp, bytes] : s.bytes) {
            SCOPED_TRACE("code page " + std::to_string(cp) + ": " + HexBytes(bytes));
            EXPECT_EQ(HexBytes(WideToAnsi(s.wide, cp)), HexBytes(bytes));
            EXPECT_TRUE(AnsiToWide(bytes, cp) == s.wide);
            EXPECT_EQ(HexBytes(AnsiToUtf8(bytes, cp)), HexBytes(s.bytes.at(CP_UTF8)));
            EXPECT_EQ(HexBytes(Utf8ToAnsi(s.bytes.at(CP_UTF8), cp)), HexBytes(bytes));
        }
        EXPECT_TRUE(Utf8ToWide(s.bytes.at(CP_UTF8)) == s.wide);
        EXPECT_EQ(HexBytes(WideToUtf8(s.wide)), HexBytes(s.bytes.at(CP_UTF8)));
    }
}

// ConvertCodePage must give the reference bytes for every ordered pair, a code page to itself
// included. A sample held in n code pages thus yields n*n checks; "café", held in four, gives 16.
TEST(CodePage, SamplesConvertBetweenEveryPairOfCodePages) {
    for (const Sample& s : samples()) {
        for (const auto& [from, fromBytes] : s.bytes) {
            for (const auto& [to, toBytes] : s.bytes) {
                SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to) + ": " +
                             HexBytes(fromBytes));
                EXPECT_EQ(HexBytes(ConvertCodePage(fromBytes, from, to)), HexBytes(toBytes));
            }
        }
    }
}

// For each code page a sample lacks, the expected text is built from the UTF-16 units: ASCII units
// stay as they are, and each other character becomes one '?'.
TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
    for (const Sample& s : samples()) {
        for (Cardinal cp : kCodePages) {
            if (s.bytes.count(cp) != 0) {
                continue;
            }
            // One '?' per character the code page lacks; ASCII stays.
            std::string expected;
            for (std::size_t i = 0; i < s.wide.size(); ++i) {
                const char16_t c = s.wide[i];
                // A surrogate pair is one character, so its low half is skipped and the pair
                // yields one '?'; U+1F600 followed by '!' gives "?!" in 936.
                if (c >= 0xDC00 && c <= 0xDFFF) {
                    continue;
                }
                expected += c < 0x80 ? static_cast<char>(c) : '?';
            }
            SCOPED_TRACE("code page " + std::to_string(cp));
            EXPECT_EQ(WideToAnsi(s.wide, cp), expected);
            // Converting from the UTF-8 form must give the same '?' text as converting from
            // UTF-16.
            EXPECT_EQ(ConvertCodePage(s.bytes.at(CP_UTF8), CP_UTF8, cp), expected);
        }
    }
    // Simplified shu and men are not in Big5; ju is.
    EXPECT_EQ(WideToAnsi(u"\u6570\u95E8\u636E", 950), "??\xD5\x75");
    // The same three characters as GBK bytes converted to Big5. The two that Big5 lacks become one
    // '?' each, and the one it has becomes D5 75.
    EXPECT_EQ(ConvertCodePage("\xCA\xFD\xC3\xC5\xBE\xDD", 936, 950), "??\xD5\x75");
}

// An unpaired surrogate becomes '?' in a code page and EF BF BD, the UTF-8 form of U+FFFD, in
// UTF-8. A low unit before a high one is not a pair, so swapped gives two '?'.
TEST(CodePage, LoneSurrogatesAreReplaced) {
    const std::u16string high = u"a\xD800"
                                u"b";
    const std::u16string low = u"a\xDC00";
    const std::u16string swapped = u"\xDE00\xD83D";
    EXPECT_EQ(WideToAnsi(high, 936), "a?b");
    EXPECT_EQ(WideToAnsi(low, 1252), "a?");
    EXPECT_EQ(WideToAnsi(swapped, 950), "??");
    EXPECT_EQ(WideToUtf8(high), "a\xEF\xBF\xBD"
                                "b");
    EXPECT_EQ(WideToUtf8(low), "a\xEF\xBF\xBD");
}

// Invalid input decodes to U+FFFD instead of failing. A lead byte never takes a blank or 0x7F as
// its trail, so those bytes come out as themselves. Each byte of a cut-off, overlong or surrogate
// UTF-8 sequence becomes its own U+FFFD; e.g. ED A0 80 gives three.
TEST(CodePage, InvalidBytesDecodeToReplacementCharacters) {
    struct Case {
        std::string bytes;
        Cardinal cp;
        std::u16string expected;
    };
    // The last case builds an embedded zero byte with explicit lengths, and that byte must come
    // through as U+0000 rather than end the text.
    const std::vector<Case> cases = {
        {"\xD6", 936, u"\xFFFD"}, // lead byte at the end
        {"a\xD6", 936, u"a\xFFFD"},
        {"\xD6 x", 936, u"\xFFFD x"}, // a lead byte does not swallow a blank
        {"\xFF"
         "A",
         936,
         u"\xFFFD"
         u"A"}, // 0xFF starts no character
        {"\xAA\xA1z", 936,
         u"\xFFFD"
         u"z"}, // well-formed pair without a character
        {"\xA4", 950, u"\xFFFD"},
        {"\xA4\x7F", 950, u"\xFFFD\x7F"},       // 0x7F is no Big5 trail byte
        {"\xE4\xB8", CP_UTF8, u"\xFFFD\xFFFD"}, // cut-off sequence
        {"a\xC3(", CP_UTF8, u"a\xFFFD("},
        {"\xC0\xAF", CP_UTF8, u"\xFFFD\xFFFD"},           // overlong '/'
        {"\xED\xA0\x80", CP_UTF8, u"\xFFFD\xFFFD\xFFFD"}, // encoded surrogate
        {std::string("a\0b", 3), 936, std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cp) + ": " + HexBytes(c.bytes));
        EXPECT_TRUE(AnsiToWide(c.bytes, c.cp) == c.expected);
    }
    // Utf8ToWide replaces a cut-off sequence the same way AnsiToWide does with CP_UTF8.
    EXPECT_TRUE(Utf8ToWide("\xE4\xB8") == u"\xFFFD\xFFFD");
}

// In 1252 and 437, each of the 256 bytes must decode to exactly one character other than U+FFFD
// and encode back to the same byte, so these code pages round-trip any byte string.
TEST(CodePage, EverySingleByteSurvivesSingleByteCodePages) {
    for (Cardinal cp : {1252u, 437u}) {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const WideString wide = AnsiToWide(byte, cp);
            // ASSERT rather than EXPECT, because the next lines read wide[0], which needs exactly
            // one unit.
            ASSERT_EQ(wide.size(), 1u) << cp << " byte " << b;
            EXPECT_NE(wide[0], u'\xFFFD') << cp << " byte " << b;
            EXPECT_EQ(WideToAnsi(wide, cp), byte) << cp << " byte " << b;
        }
    }
    // The bytes 1252 leaves undefined pass through as the C1 controls, as on the platform.
    EXPECT_TRUE(AnsiToWide("\x81\x8D\x8F\x90\x9D", 1252) == u"\x81\x8D\x8F\x90\x9D");
}

// Tries all 65,536 byte pairs followed by '0' in each of the five code pages, 327,680 conversions
// in all. Decoding must neither drop nor merge the '0'. That gives 2 units when the pair forms one
// character or one replacement, or 3 when the two bytes stay separate, and encoding back must
// still end in '0'.
TEST(CodePage, ArbitraryBytePairsNeverFail) {
    for (Cardinal cp : kCodePages) {
        for (int pair = 0; pair < 0x10000; ++pair) {
            // '0' can follow no lead byte, so it must always come out as itself.
            const char bytes[] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF),
                                  '0'};
            const std::string_view text(bytes, 3);
            const WideString wide = AnsiToWide(text, cp);
            ASSERT_GE(wide.size(), 2u) << cp << " " << HexBytes(text);
            ASSERT_LE(wide.size(), 3u) << cp << " " << HexBytes(text);
            ASSERT_EQ(wide.back(), u'0') << cp << " " << HexBytes(text);
            const AnsiString back = WideToAnsi(wide, cp);
            ASSERT_EQ(back.back(), '0');
        }
    }
}

// 5000 repeats make 15,000 UTF-16 units and 25,000 GBK bytes. The UTF-8 round trip then checks
// that nothing is cut off in either direction.
TEST(CodePage, LongTextConvertsCompletely) {
    // Longer than the conversion's internal buffers.
    std::u16string wide;
    std::string gbk;
    for (int i = 0; i < 5000; ++i) {
        wide += u"\u4E2D"
                u"a\u6587";
        gbk += "\xD6\xD0"
               "a\xCE\xC4";
    }
    EXPECT_EQ(WideToAnsi(wide, 936), gbk);
    EXPECT_TRUE(AnsiToWide(gbk, 936) == wide);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(gbk, 936), 936), gbk);
}

TEST(CodePage, UnknownCodePageKeepsAscii) {
    EXPECT_TRUE(AnsiToWide("ab\xC3", 99999) == u"ab\xFFFD");
    EXPECT_EQ(WideToAnsi(u"ab\u00E9\U0001F600", 99999), "ab??");
}

class ConversionHookTest : public ::testing::Test {
protected:
    // Clears the hook after each test, even after an assertion ended it early, so a hook never
    // reaches other tests.
    void TearDown() override { ClearConversionHook(); }
};

// The hook is asked first; false sends the call on to the normal conversion, and true makes out
// the result. This one takes only 950 and records in seen every code page it is asked about.
TEST_F(ConversionHookTest, HookResultIsUsedWhenItAccepts) {
    std::vector<Cardinal> seen;
    ConversionHook hook;
    // Takes over Big5 only, the way the framework keeps GBK text in a Big5 process.
    hook.ansiToWide = [&seen](std::string_view in, Cardinal cp, WideString& out) {
        seen.push_back(cp);
        if (cp != 950) {
            return false;
        }
        // SystemAnsiToWide bypasses the hook, as checked below, so this call cannot come back into
        // the lambda.
        out = u"hook:" + SystemAnsiToWide(in, 936);
        return true;
    };
    hook.wideToAnsi = [&seen](std::u16string_view in, Cardinal cp, AnsiString& out) {
        seen.push_back(cp);
        if (cp != 950) {
            return false;
        }
        out = "hook:" + SystemWideToAnsi(in, 936);
        return true;
    };
    SetConversionHook(hook);

    EXPECT_TRUE(AnsiToWide("\xD6\xD0", 950) == u"hook:\u4E2D");
    EXPECT_EQ(WideToAnsi(u"\u6570", 950), "hook:\xCA\xFD");
    EXPECT_TRUE(AnsiToWide("\xD6\xD0", 936) == u"\u4E2D");
    EXPECT_EQ(WideToAnsi(u"\u4E2D", 936), "\xD6\xD0");
    // Composite conversions go through the hook too, even for plain ASCII.
    EXPECT_EQ(AnsiToUtf8("ab", 950), "hook:ab");
    // Utf8ToAnsi to 950 passes through wideToAnsi, which adds the prefix on the way out.
    EXPECT_EQ(Utf8ToAnsi("ab", 950), "hook:ab");
    // The system routes bypass it.
    EXPECT_TRUE(SystemAnsiToWide("\xA4\xA4", 950) == u"\u4E2D");
    EXPECT_EQ(SystemWideToAnsi(u"\u4E2D", 950), "\xA4\xA4");

    // The hook is told the resolved code page, never CP_ACP.
    CodePageEnv env;
    env.set("KORMEL_ACP", "950");
    seen.clear();
    // A call without a code page resolves CP_ACP to 950 before the hook sees it. The single entry
    // in seen shows the hook is asked once for this conversion.
    EXPECT_TRUE(AnsiToWide("x") == u"hook:x");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 950u);

    // Once the hook is cleared, 950 decodes A4 A4 normally again and ASCII passes through
    // AnsiToUtf8 unchanged.
    ClearConversionHook();
    EXPECT_TRUE(AnsiToWide("\xA4\xA4", 950) == u"\u4E2D");
    EXPECT_EQ(AnsiToUtf8("ab", 950), "ab");
}

// With only wideToAnsi set, that direction is replaced, and AnsiToWide keeps the normal route, so
// an unset member counts as declining.
TEST_F(ConversionHookTest, HookWithOnlyOneDirectionLeavesTheOther) {
    ConversionHook hook;
    hook.wideToAnsi = [](std::u16string_view, Cardinal, AnsiString& out) {
        out = "replaced";
        return true;
    };
    SetConversionHook(hook);
    EXPECT_EQ(WideToAnsi(u"abc", 1252), "replaced");
    EXPECT_TRUE(AnsiToWide("abc", 1252) == u"abc");
}

// Sample bytes fix the edges. In 936, 0x81 and 0xFE lead while 0x80 and 0xFF do not, and 0x40 and
// 0x80 trail while 0x7F and 0x20 do not. In 950, 0xA0 leads yet cannot trail. 0x5C trails in both,
// where a trail byte equals the backslash. 1252, 437 and UTF-8 mark none of the tried bytes as
// lead or trail.
TEST(Mbcs, LeadAndTrailBytes) {
    struct Case {
        unsigned char c;
        Cardinal cp;
        bool lead;
        bool trail;
    };
    const Case cases[] = {
        {0x80, 936, false, true},   {0x81, 936, true, true},   {0xFE, 936, true, true},
        {0xFF, 936, false, false},  {0x40, 936, false, true},  {0x7F, 936, false, false},
        {0x5C, 936, false, true},   {0x20, 936, false, false}, {0xA4, 950, true, true},
        {0x5C, 950, false, true},   {0x80, 950, false, false}, {0xA0, 950, true, false},
        {0xA4, 1252, false, false}, {0xA4, 437, false, false}, {0xE4, CP_UTF8, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLeadByte(c.c, c.cp), c.lead) << int(c.c) << " in " << c.cp;
        EXPECT_EQ(IsTrailByte(c.c, c.cp), c.trail) << int(c.c) << " in " << c.cp;
    }
}

// ByteType takes a 1-based index and classifies by walking pairs from the start, since a byte
// alone can be either lead or trail. A lead byte before a blank or at the end counts as single.
// CharLength gives 2 at a lead byte, 1 at a single byte and 0 past the end.
TEST(Mbcs, ByteTypeWalksCharactersFromTheStart) {
    // 'A', gai (C9 77: trail 'w'), 'b', ji (D4 53: trail 'S'), lead byte + blank, lone lead.
    const std::string gbk = "A\xC9\x77"
                            "b\xD4\x53\x81 \xD6";
    const TMbcsByteType expected[] = {mbSingleByte, mbLeadByte,   mbTrailByte,
                                      mbSingleByte, mbLeadByte,   mbTrailByte,
                                      mbSingleByte, mbSingleByte, mbSingleByte};
    ASSERT_EQ(gbk.size(), std::size(expected));
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        EXPECT_EQ(ByteType(gbk, static_cast<int>(i + 1), 936), expected[i]) << "index " << i + 1;
        EXPECT_EQ(ByteType(gbk, static_cast<int>(i + 1), 1252), mbSingleByte);
    }
    // The same bytes read as Big5: 0xC9 0x77 and 0xD4 0x53 are pairs there too.
    EXPECT_EQ(ByteType(gbk, 3, 950), mbTrailByte);
    // A lead byte pairs with the next byte even when that byte is also a lead byte.
    EXPECT_EQ(ByteType("\xB3\xB3\xB3\x5C", 3, 950), mbLeadByte);
    // Walking from the start pairs bytes 1-2 and 3-4, so the fourth byte, 5C, is the trail of the
    // third.
    EXPECT_EQ(ByteType("\xB3\xB3\xB3\x5C", 4, 950), mbTrailByte);
    // Index 0 and an index past the nine bytes lie outside the text and answer mbSingleByte.
    EXPECT_EQ(ByteType(gbk, 0, 936), mbSingleByte);
    EXPECT_EQ(ByteType(gbk, 100, 936), mbSingleByte);
    EXPECT_EQ(CharLength(gbk, 2, 936), 2);
    EXPECT_EQ(CharLength(gbk, 1, 936), 1);
    EXPECT_EQ(CharLength(gbk, 10, 936), 0);
}

// AnsiUpperCase and AnsiLowerCase change only single-byte letters. Trail bytes that equal ASCII
// letters stay, so the GBK characters keep their bytes while x, y and Z change.
TEST(Mbcs, CaseMappingLeavesDoubleByteCharactersAlone) {
    // gai (C9 77), luan (81 79) and xia (82 62) have trail bytes that look like 'w', 'y', 'b';
    // shang (81 41) has 'A'.
    const std::string gbk = "x\xC9\x77\x81\x79"
                            "y\x82\x62\x81\x41"
                            "Z";
    EXPECT_EQ(HexBytes(AnsiUpperCase(gbk, 936)), HexBytes("X\xC9\x77\x81\x79"
                                                          "Y\x82\x62\x81\x41"
                                                          "Z"));
    EXPECT_EQ(HexBytes(AnsiLowerCase(gbk, 936)), HexBytes("x\xC9\x77\x81\x79"
                                                          "y\x82\x62\x81\x41"
                                                          "z"));
    // The plain ASCII UpperCase breaks these characters; this is why AnsiUpperCase exists.
    EXPECT_NE(UpperCase(gbk), AnsiUpperCase(gbk, 936));
    // Read back, the text differs from the original only in its ASCII letters.
    std::u16string upperWide = AnsiToWide(gbk, 936);
    // The expected wide text upper-cases only ASCII letters. Comparing after decoding thus shows
    // that every Chinese character decodes unchanged.
    for (char16_t& c : upperWide) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    EXPECT_TRUE(AnsiToWide(AnsiUpperCase(gbk, 936), 936) == upperWide);
    // Big5 ji (B3 5C) keeps its trail byte too; a lone lead byte does not protect 'a'.
    EXPECT_EQ(AnsiUpperCase("\xB3\x5C"
                            "a\xB3",
                            950),
              "\xB3\x5C"
              "A\xB3");
    EXPECT_EQ(AnsiUpperCase("\xD6 a", 936), "\xD6 A");
}

// In 1252, the mapping covers accented letters and the pairs 9A/8A, 9C/8C and 9E/8E. y-diaeresis
// FF upper-cases to 9F, and 9F lower-cases back to FF.
TEST(Mbcs, CaseMappingOfLatinLetters) {
    struct Case {
        Cardinal cp;
        std::string lower;
        std::string upper;
    };
    const std::vector<Case> cases = {
        // a-grave e-acute i-circumflex o-tilde u-diaeresis y-diaeresis s-caron oe z-caron
        {1252, "abc\xE0\xE9\xEE\xF5\xFC\xFF\x9A\x9C\x9E",
         "ABC\xC0\xC9\xCE\xD5\xDC\x9F\x8A\x8C\x8E"},
        // In code page 437 only ASCII letters change.
        {437, "abc\x82\x84", "ABC\x82\x84"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexBytes(AnsiUpperCase(c.lower, c.cp)), HexBytes(c.upper)) << c.cp;
        EXPECT_EQ(HexBytes(AnsiLowerCase(c.upper, c.cp)), HexBytes(c.lower)) << c.cp;
    }
    // Sharp s, micro, division and multiplication signs have no other case.
    const std::string fixed = "\xDF\xB5\xF7\xD7";
    EXPECT_EQ(AnsiUpperCase(fixed, 1252), fixed);
    EXPECT_EQ(AnsiLowerCase(fixed, 1252), fixed);
}

// AnsiPos gives the 1-based byte position of the first match that starts on a character boundary,
// and 0 when there is none, an empty sub included. In 936 the 'A' inside 81 41 is a trail byte, so
// the match is the lone 'A' at 3, while 1252 finds 2. D0 CE straddles two characters, so it gives
// 0 in 936 and 2 in 1252.
TEST(Mbcs, AnsiPosNeverMatchesOnATrailByte) {
    struct Case {
        std::string sub;
        std::string s;
        Cardinal cp;
        int expected;
    };
    const std::vector<Case> cases = {
        {"A",
         "\x81\x41"
         "A",
         936, 3},
        {"A",
         "\x81\x41"
         "A",
         1252, 2},
        {"\\", "\xB3\x5C\\", 950, 3},
        {"\xD0\xCE", "\xD6\xD0\xCE\xC4", 936, 0}, // straddles zhong and wen
        {"\xD0\xCE", "\xD6\xD0\xCE\xC4", 1252, 2},
        {"\xCE\xC4", "\xD6\xD0\xCE\xC4", 936, 3},
        {"w", "\xC9\x77", 936, 0},
        {"", "abc", 936, 0},
        {"abcd", "abc", 936, 0},
        {"bc", "abc", 936, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiPos(c.sub, c.s, c.cp), c.expected)
            << HexBytes(c.sub) << "in " << HexBytes(c.s);
    }
}

TEST(Mbcs, ComparisonFollowsThePlatformSortOrder) {
    struct Case {
        std::string a;
        std::string b;
        Cardinal cp;
        int str;  // sign of AnsiCompareStr
        int text; // sign of AnsiCompareText
    };
    // Case decides only when the letters are equal throughout, and then the first position where
    // case differs settles it. "Ab" against "aB" gives 1 because 'A' comes after 'a'. "abc"
    // against "ABD" gives -1 from c before d, before any case is looked at.
    const std::vector<Case> cases = {
        {"", "", 1252, 0, 0},
        {"abc", "abc", 1252, 0, 0},
        {"a", "A", 1252, -1, 0},  // lower case first, unlike byte order
        {"a", "B", 1252, -1, -1}, // letters before case
        {"Ab", "aB", 1252, 1, 0},
        {"abc", "ABD", 1252, -1, -1},
        {"ab", "abc", 1252, -1, -1},
        {"_a", "a", 1252, -1, -1}, // punctuation before letters
        {"z", "1", 1252, 1, 1},    // digits before letters
        {"#", "9", 1252, -1, -1},
        {"\xE9", "f", 1252, -1, -1},   // e-acute sorts with e
        {"e", "\xE9", 1252, -1, -1},   // accents after the plain letter
        {"\xE9", "\xC9", 1252, -1, 0}, // e-acute / E-acute differ by case only
        {"\xE9z", "fa", 1252, -1, -1},
        {"\xD6\xD0", "\xCE\xC4", 936, 1, 1}, // zhong after wen (pinyin)
        {"a\xD6\xD0", "A\xD6\xD0", 936, -1, 0},
        {"\xD6\xD0", "z", 936, 1, 1},          // Chinese after Latin letters
        {"x\xC9\x77", "X\xC9\x57", 936, 1, 1}, // trail bytes are not case-folded
    };
    // Each case is checked in both argument orders, so every comparison must be antisymmetric.
    // AnsiSameStr and AnsiSameText must agree with a zero result.
    for (const Case& c : cases) {
        SCOPED_TRACE(HexBytes(c.a) + "vs " + HexBytes(c.b) + "in " + std::to_string(c.cp));
        EXPECT_EQ(sign(AnsiCompareStr(c.a, c.b, c.cp)), c.str);
        EXPECT_EQ(sign(AnsiCompareStr(c.b, c.a, c.cp)), -c.str);
        EXPECT_EQ(sign(AnsiCompareText(c.a, c.b, c.cp)), c.text);
        EXPECT_EQ(sign(AnsiCompareText(c.b, c.a, c.cp)), -c.text);
        EXPECT_EQ(AnsiSameText(c.a, c.b, c.cp), c.text == 0);
        EXPECT_EQ(AnsiSameStr(c.a, c.b, c.cp), c.str == 0);
        // A key built with true must order like AnsiCompareStr, and one built with false like
        // AnsiCompareText, so texts can be sorted by comparing keys alone.
        EXPECT_EQ(sign(AnsiSortKey(c.a, true, c.cp).compare(AnsiSortKey(c.b, true, c.cp))), c.str);
        EXPECT_EQ(sign(AnsiSortKey(c.a, false, c.cp).compare(AnsiSortKey(c.b, false, c.cp))),
                  c.text);
    }
}

// Sort keys order every pair of a mixed set of texts as the comparisons do, in each code page.
TEST(CodePageTest, SortKeysOrderEveryPairAsTheComparisons) {
    // The texts mix case pairs, punctuation, digits, a control byte, high single bytes, valid
    // double-byte pairs, a lone lead byte and B0 7F, whose 7F is no Big5 trail byte. Each code
    // page thus sees both well-formed and malformed input.
    const std::vector<std::string> texts = {"",
                                            "a",
                                            "A",
                                            "ab",
                                            "aB",
                                            "Ab",
                                            "abc",
                                            "b",
                                            "_a",
                                            "#",
                                            "9",
                                            "10",
                                            "z",
                                            "Z",
                                            " ",
                                            "\x01",
                                            "\xE9",
                                            "\xC9",
                                            "e",
                                            "\xE9z",
                                            "\x8A",
                                            "\xFF",
                                            "\x9F",
                                            "\xDE",
                                            "\xDF",
                                            "\xD6\xD0",
                                            "\xCE\xC4",
                                            "a\xD6\xD0",
                                            "A\xD6\xD0",
                                            "\xD6",
                                            "x\xC9\x77",
                                            "X\xC9\x57",
                                            "\xA4\x40",
                                            "\xA4\x40"
                                            "a",
                                            "\xB0\x7F",
                                            "\x81\x40"};
    // 36 texts give 1,296 ordered pairs per code page and 5,184 in all, each checked for both
    // kinds of key.
    for (const Cardinal cp : {1252u, 936u, 950u, 437u}) {
        for (const std::string& a : texts) {
            for (const std::string& b : texts) {
                SCOPED_TRACE(HexBytes(a) + "vs " + HexBytes(b) + "in " + std::to_string(cp));
                // ASSERT stops at the first mismatch, so one broken key does not flood the output
                // with thousands of failures.
                ASSERT_EQ(sign(AnsiSortKey(a, true, cp).compare(AnsiSortKey(b, true, cp))),
                          sign(AnsiCompareStr(a, b, cp)));
                ASSERT_EQ(sign(AnsiSortKey(a, false, cp).compare(AnsiSortKey(b, false, cp))),
                          sign(AnsiCompareText(a, b, cp)));
            }
        }
    }
}
