// The direct-table conversions give byte for byte what the simple table conversions give.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "kc/testing/LangTestSupport.h"
#include "lang/DirectCodeTable.h"
#include "lang/LanguageTable.h"

namespace kc {
namespace {

// A fallback whose answer length depends on the pair (none, one byte, six bytes), so the
// output may shrink or grow well past twice the input.
rt::AnsiString VaryingFallback(std::string_view pair) {
    const auto lead = static_cast<unsigned char>(pair[0]);
    const auto trail = static_cast<unsigned char>(pair[1]);
    switch ((lead + trail) % 3) {
    case 0:
        return {};
    case 1:
        return "?";
    default: {
        static const char hex[] = "0123456789ABCDEF";
        return std::string{'<', hex[lead >> 4], hex[lead & 15], hex[trail >> 4], hex[trail & 15],
                           '>'};
    }
    }
}

// Small tables: GB 国 (B9FA) <-> Big5 國 (B0EA), GB D6D0 with an unusable entry, a usable
// entry at the Big5 euro's place (the euro wins), and entries whose target has a low byte.
TLanguageTables SmallTables() {
    TLanguageTables tables;
    tables.GBToBig5.assign(static_cast<std::size_t>(GBTableIndex(0xFE, 0xA0)) + 1, 0);
    tables.Big5ToGB.assign(static_cast<std::size_t>(Big5TableIndex(0xF9, 0xFE)) + 1, 0);
    tables.GBToBig5[static_cast<std::size_t>(GBTableIndex(0xB9, 0xFA))] = 0xB0EA;
    tables.GBToBig5[static_cast<std::size_t>(GBTableIndex(0xD6, 0xD0))] = 0x2020;
    tables.GBToBig5[static_cast<std::size_t>(GBTableIndex(0x81, 0x40))] = 0x0041;
    tables.Big5ToGB[static_cast<std::size_t>(Big5TableIndex(0xB0, 0xEA))] = 0xB9FA;
    tables.Big5ToGB[static_cast<std::size_t>(Big5TableIndex(0xA3, 0xE1))] = 0xA2E3;
    tables.Big5ToGB[static_cast<std::size_t>(Big5TableIndex(0xA4, 0x40))] = 0x4100;
    return tables;
}

// A named sample text of a table of cases.
struct TextCase {
    const char* name;
    std::string text;
};

void ExpectSameBothWays(std::string_view text, const TLanguageTables* tables,
                        const TDirectCodeTables& direct, const TPairFallback& fallback) {
    EXPECT_EQ(GBToBig5Direct(text, direct, fallback), GBToBig5WithTables(text, tables, fallback));
    EXPECT_EQ(Big5ToGBDirect(text, direct, fallback), Big5ToGBWithTables(text, tables, fallback));
}

TEST(DirectCodeTableTest, MatchesTheSimpleConversionOverEdgeCases) {
    const TLanguageTables tables = SmallTables();
    const TDirectCodeTables direct = MakeDirectCodeTables(&tables);
    const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123456789";
    const TextCase cases[] = {
        {"empty", ""},
        {"one ASCII byte", "a"},
        {"seven, eight and nine ASCII bytes", ascii.substr(0, 7) + "|" + ascii.substr(0, 8)},
        {"ASCII run then a pair inside the eight-byte window", "abcde\xB9\xFA"
                                                               "fgh"},
        {"table entries", "\xB9\xFA\xB0\xEA"},
        {"unusable and missing entries", "\xD6\xD0\xD7\xD3\xA4\xA4"},
        {"target pairs with a low byte", "\x81\x40\xA4\x40"},
        {"euro alone, first, last", "\x80"},
        {"euros among text", "\x80"
                             "a\x80\xB9\xFA\x80"},
        {"Big5 euro pair", "\xA3\xE1\xA3\xE1x"},
        {"lone lead byte at the end", "\xB9\xFA\xB9"},
        {"0x7F after a lead byte", "\xB9\x7F\xB9\x7F\x7F"},
        {"Big5 trail bytes out of range", "\xB0\x30\xB0\x80\xB0\xFF\xB0\xA0"},
        {"lead bytes 0x80 and 0xFF", "\x80\x40\xFF\x40\xFF\xA1\xFF"},
        {"ASCII trail after a GB lead", "\x81"
                                        "A\x81\x20"},
        {"NUL bytes", std::string("a\0\xB9\xFA\0", 5)},
        {"pairs overlapping odd positions", "a\xB9\xFA\xB9\xFA\xB9\xFA\xB9"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameBothWays(c.text, &tables, direct, VaryingFallback);
        ExpectSameBothWays(c.text, &tables, direct, GBPairToBig5ByPlatform);
    }
    // A few outputs spelled out, so both paths cannot agree on a wrong answer.
    EXPECT_EQ(GBToBig5Direct("A\xB9\xFA\x80", direct, VaryingFallback), "A\xB0\xEA\xA3\xE1");
    EXPECT_EQ(Big5ToGBDirect("\xB0\xEA\xA3\xE1z", direct, VaryingFallback), "\xB9\xFA\x80z");
    EXPECT_EQ(GBToBig5Direct(std::string("\x81\x40", 2), direct, VaryingFallback),
              std::string("\x00\x41", 2));
}

TEST(DirectCodeTableTest, MatchesOverLongTextsAcrossItsChunksAndGrowth) {
    const TLanguageTables tables = SmallTables();
    const TDirectCodeTables direct = MakeDirectCodeTables(&tables);
    const TextCase cases[] = {
        // A pair that straddles 32 KiB, and the converter's 4 KiB passes, at both parities.
        {"pair across a chunk, even", std::string(32767, 'a') + "\xB9\xFA" + "b"},
        {"pair across a chunk, odd", std::string(32766, 'a') + "\xB9\xFA\xB9\xFA" + "b"},
        {"pair across a pass, even", std::string(4095, 'a') + "\xB9\xFA" + std::string(200, 'b')},
        {"pair across a pass, odd",
         std::string(4094, 'a') + "\xB9\xFA\xB9\xFA" + std::string(200, 'b')},
        {"euros only: twice the bytes", std::string(100000, '\x80')},
        {"six-byte fallbacks: three times the bytes",
         [] {
             std::string s;
             for (int i = 0; i < 40000; ++i)
                 s += "\xC8\xC8"; // (0xC8 + 0xC8) % 3 == 2: the six-byte answer
             return s;
         }()},
        {"Big5 euros shrink to single bytes",
         [] {
             std::string s;
             for (int i = 0; i < 40000; ++i)
                 s += "\xA3\xE1";
             return s;
         }()},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameBothWays(c.text, &tables, direct, VaryingFallback);
    }
}

// The block loop converts whole passes of blocks and puts in afterwards the characters its
// table lookups cannot convert; each awkward sequence is set among table characters at places
// that fall inside a block, on a block's last bytes and across a pass's end.
TEST(DirectCodeTableTest, MatchesWithAwkwardSequencesInsideTheBlockLoop) {
    const TLanguageTables tables = SmallTables();
    const TDirectCodeTables direct = MakeDirectCodeTables(&tables);
    const TextCase cases[] = {
        {"unusable and missing entries", "\xD6\xD0\xD7\xD3\xA4\xA4"},
        {"target pairs with a low byte", "\x81\x40\xA4\x40"},
        {"euro then a low byte", "\x80"
                                 "a"},
        {"euro then a pair", "\x80\xB9\xFA"},
        {"euros in a row", "\x80\x80\x80"},
        {"Big5 euro pair", "\xA3\xE1\xB0\xEA"},
        {"0x7F after a lead byte", "\xB9\x7F\xB9\xFA"},
        {"Big5 trail bytes out of range", "\xB0\x30\xB0\x80\xB0\xEA\xB0\xFF\xB0\xEA"},
        {"lead bytes 0x80 and 0xFF", "\x80\x40\xFF\x40\xFF\xA1\xFF"},
        {"a missing entry then a low byte", "\xD7\xD3z"},
    };
    std::string around;
    for (int i = 0; i < 3000; ++i)
        around += i % 7 == 0 ? "ab" : "\xB9\xFA\xB0\xEA";
    for (const TextCase& c : cases) {
        for (const std::size_t at : {std::size_t{5}, std::size_t{62}, std::size_t{63},
                                     std::size_t{127}, std::size_t{4093}, std::size_t{4095}}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            const std::string text = around.substr(0, at) + c.text + around.substr(at);
            ExpectSameBothWays(text, &tables, direct, VaryingFallback);
        }
    }
}

TEST(DirectCodeTableTest, MatchesForEveryTwoByteValueAndRandomTextWithTheGeneratedFile) {
    std::ifstream in(langtest::GeneratedLanguageFile(), std::ios::binary);
    ASSERT_TRUE(in) << langtest::GeneratedLanguageFile();
    std::ostringstream text;
    text << in.rdbuf();
    const TLanguageTables tables = ParseLanguageText(text.str());
    const TDirectCodeTables direct = MakeDirectCodeTables(&tables);

    // Every two-byte value between ASCII neighbours, through a cheap fallback.
    for (unsigned value = 0; value < 0x10000; ++value) {
        const std::string sample{'x', static_cast<char>(value >> 8),
                                 static_cast<char>(value & 0xFF), 'y'};
        ASSERT_EQ(GBToBig5Direct(sample, direct, VaryingFallback),
                  GBToBig5WithTables(sample, &tables, VaryingFallback))
            << std::hex << value;
        ASSERT_EQ(Big5ToGBDirect(sample, direct, VaryingFallback),
                  Big5ToGBWithTables(sample, &tables, VaryingFallback))
            << std::hex << value;
    }

    // Random bytes weighted towards ASCII runs and high bytes, with the platform fallback.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    const auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<unsigned>((state * 0x2545F4914F6CDD1DULL) >> 32);
    };
    std::string sample;
    while (sample.size() < 200000) {
        const unsigned roll = next() % 10;
        if (roll < 3)
            sample.append(next() % 20, static_cast<char>('a' + next() % 26));
        else
            sample += static_cast<char>(0x80 + next() % 0x80);
        if (roll == 9)
            sample += static_cast<char>(next() % 0x100);
    }
    EXPECT_EQ(GBToBig5Direct(sample, direct), GBToBig5WithTables(sample, &tables));
    EXPECT_EQ(Big5ToGBDirect(sample, direct), Big5ToGBWithTables(sample, &tables));
}

TEST(DirectCodeTableTest, WithoutTablesEveryPairTakesTheFallback) {
    const TDirectCodeTables direct = MakeDirectCodeTables(nullptr);
    ExpectSameBothWays("a\xD6\xD0\x80\xA3\xE1", nullptr, direct, GBPairToBig5ByPlatform);
    EXPECT_EQ(GBToBig5Direct("\xD6\xD0\x80", direct), "\xA4\xA4\xA3\xE1");
}

} // namespace
} // namespace kc
