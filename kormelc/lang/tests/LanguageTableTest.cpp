// The "Language" file parser, the chart indices and the table-driven conversions.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "kc/testing/LangTestSupport.h"
#include "lang/LanguageTable.h"
#include "rt/Exceptions.h"

namespace kc {
namespace {

// A mapping file with the given entries (index -> code) and "0000" everywhere else below the
// given table sizes.
std::string LanguageText(int big5Size, const std::map<int, std::string>& big5, int gbSize,
                         const std::map<int, std::string>& gb) {
    std::ostringstream out;
    out << "[BIG5]\r\n";
    for (int i = 0; i < big5Size; ++i)
        out << "BIG5" << i << "=#" << (big5.contains(i) ? big5.at(i) : "0000") << "\r\n";
    out << "\n[GB]\n";
    for (int i = 0; i < gbSize; ++i)
        out << "GB" << i << "=#" << (gb.contains(i) ? gb.at(i) : "0000") << "\n";
    return out.str();
}

TEST(LanguageTableTest, ChartIndicesFollowTheGbkAndBig5Charts) {
    struct Case {
        unsigned char lead, trail;
        int gb, big5;
    };
    const Case cases[] = {
        {0xA1, 0xA1, 0, 63},                  // first GB2312 cell; Big5's first A1 cell
        {0xB0, 0xA1, 15 * 94, 15 * 157 + 63}, // GB2312 rows 0xAA-0xAF keep their place
        {0xF7, 0xFE, 86 * 94 + 93, 86 * 157 + 156},
        {0x81, 0x40, 8178, -1}, // GBK/3 starts; no Big5 lead below 0xA1
        {0xA0, 0xFE, 8178 + 31 * 191 + 190, -1},
        {0xAA, 0x40, 14290, 9 * 157},           // GBK/4
        {0xFE, 0xA0, 14290 + 84 * 97 + 96, -1}, // 0xA0 is no Big5 trail byte
        {0xA8, 0x40, 22535, 7 * 157},           // GBK/5
        {0xA9, 0xA0, 22535 + 97 + 96, -1},
        {0xA1, 0x40, -1, 0},            // a Big5 symbol, no GB cell
        {0xAA, 0xA1, -1, 9 * 157 + 63}, // GB2312's unused rows
        {0xF8, 0xA1, -1, 87 * 157 + 63},
        {0xA4, 0x7F, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.lead) << " " << int(c.trail));
        EXPECT_EQ(GBTableIndex(c.lead, c.trail), c.gb);
        EXPECT_EQ(Big5TableIndex(c.lead, c.trail), c.big5);
    }
}

TEST(LanguageTableTest, ParsesSectionsBlankLinesAndBothLineEnds) {
    TLanguageTables t =
        ParseLanguageText(LanguageText(3, {{1, "B0EA"}}, 2, {{0, "A4A4"}}) + "\n   \n[tail]\n");
    EXPECT_EQ(t.Big5ToGB, (std::vector<std::uint16_t>{0, 0xB0EA, 0}));
    EXPECT_EQ(t.GBToBig5, (std::vector<std::uint16_t>{0xA4A4, 0}));
    // Only the second "=" field counts, and what follows its four digits is not read.
    t = ParseLanguageText("BIG5 anything=xD6D0 trailing=ignored\nGB=?A4A4");
    EXPECT_EQ(t.Big5ToGB, (std::vector<std::uint16_t>{0xD6D0}));
    EXPECT_EQ(t.GBToBig5, (std::vector<std::uint16_t>{0xA4A4}));
    EXPECT_TRUE(ParseLanguageText("").GBToBig5.empty());
}

TEST(LanguageTableTest, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"BIG5=#a4a4\n", "line 1"},     // lower-case digits
        {"[GB]\nGB=#A4G4\n", "line 2"}, // not hexadecimal
        {"GB=#A4\n", "line 1"},         // too short
        {"GB #A4A4\n", "line 1"},       // no "="
        {"BIG5=#0000\nXX=#0000\n", "line 2"},
        {"GB=#0000\nBIG5=#0000\n", "line 2"}, // Big5 entries must come first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseLanguageText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const rt::EConvertError& e) {
            EXPECT_NE(e.Message().find(c.line), std::string::npos) << e.Message();
        }
    }
}

TEST(LanguageTableTest, ConvertsByTableWithEuroLoneLeadByteAndFallback) {
    // GB 国 (B9FA) -> Big5 國 (B0EA); GB 中 (D6D0) has a zero entry; Big5 國 -> GB 国.
    const TLanguageTables tables = ParseLanguageText(
        LanguageText(Big5TableIndex(0xB0, 0xEA) + 1, {{Big5TableIndex(0xB0, 0xEA), "B9FA"}},
                     GBTableIndex(0xD6, 0xD0) + 1, {{GBTableIndex(0xB9, 0xFA), "B0EA"}}));
    struct Case {
        const char* name;
        std::string gb;
        std::string big5;
    };
    const Case toBig5[] = {
        {"table entry",
         "A\xB9\xFA"
         "B",
         "A\xB0\xEA"
         "B"},
        {"zero entry takes the platform route", "\xD6\xD0", "\xA4\xA4"},
        {"outside the table takes the platform route", "\xD7\xD3", "\xA4\x6C"},
        {"euro", "1\x80", "1\xA3\xE1"},
        {"lone lead byte at the end is copied", "\xB9\xFA\xB9", "\xB0\xEA\xB9"},
        {"0x7F is no trail byte", "\xB9\x7F", "\xB9\x7F"},
    };
    for (const Case& c : toBig5) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GBToBig5WithTables(c.gb, &tables), c.big5);
    }
    const Case toGB[] = {
        {"table entry", "x\xB9\xFAy", "x\xB0\xEAy"},
        {"zero entry takes the platform route", "\xD6\xD0", "\xA4\xA4"},
        {"euro", "\x80", "\xA3\xE1"},
        {"lone lead byte at the end is copied", "\xB9\xFA\xB0", "\xB0\xEA\xB0"},
    };
    for (const Case& c : toGB) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Big5ToGBWithTables(c.big5, &tables), c.gb);
    }
    // Without tables every character takes the platform route.
    EXPECT_EQ(GBToBig5WithTables("\xD6\xD0\x80", nullptr), "\xA4\xA4\xA3\xE1");
}

} // namespace
} // namespace kc
