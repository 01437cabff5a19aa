// The user's rights from the server's POWER_DATA text.

#include <gtest/gtest.h>

#include <initializer_list>

#include "forms/RadicalCF.h"

namespace {

using kc::PowerBit;

// ORs PowerBit of each listed right number into one mask.
std::uint64_t bits(std::initializer_list<int> rights) {
    std::uint64_t mask = 0;
    for (int n : rights)
        mask |= PowerBit(n);
    return mask;
}

// The range is inclusive at both ends, so range(15, 29) sets 15 bits.
std::uint64_t range(int from, int to) {
    std::uint64_t mask = 0;
    for (int n = from; n <= to; ++n)
        mask |= PowerBit(n);
    return mask;
}

// What every parsed text grants: 0 to 14 and query; the page locks 15 to 29 held before are gone.
const std::uint64_t always = range(0, 14) | PowerBit(37);

TEST(RadicalRightsTest, PowerDataPiecesGrantTheirRights) {
    struct Case {
        const char* name;
        const char* powerData;
        std::uint64_t granted;
    };
    const Case cases[] = {
        {"edit, print, A read-only, B visible and add, no delete",
         "a,Y,N,NYNNNYRYY,NNNNNNN,NNNNNNN", bits({30, 38, 42, 34, 33, 36})},
        {"every action character", "x,N,N,YYYYYYYYYYYY",
         bits({38, 39, 40, 41, 42, 32, 33, 36, 43, 44, 45})},
        {"read-only marks count only on the column groups", "x,N,N,RRRRRRRRRRRR", bits({34, 35})},
        {"owner rule and right 30 accept lower case", "x,y,y", bits({30, 31})},
        {"other answers than Y do not grant", "x,YES,1,nnnnnnnnnnnn,yyyyyyy,yyyyyyy", 0},
        {"same group's and other groups' records", "x,N,N,,YNYNYNY,NYNYNYN",
         bits({46, 48, 50, 52, 54, 56, 58})},
        {"only the first seven characters of pieces 4 and 5", "x,N,N,,NNNNNNNY,NNNNNNNY", 0},
        {"missing pieces grant nothing", "x", 0},
        {"a short action piece stops at its end", "x,N,N,NY", bits({38})},
    };
    for (const Case& c : cases) {
        // Every case starts from the unparsed mask, rights 15 to 29. The result equal to always |
        // granted therefore shows that any non-empty text clears those rights, even "x" with no
        // further pieces.
        const std::uint64_t powers = kc::ParsePowerData(c.powerData, kc::UnparsedUserPowers());
        EXPECT_EQ(powers, always | c.granted) << c.name;
    }
}

TEST(RadicalRightsTest, EmptyPowerDataLeavesTheRightsAsTheyAre) {
    // Empty text returns the start mask unchanged, without adding the rights that every parsed
    // text grants.
    EXPECT_EQ(kc::ParsePowerData("", kc::UnparsedUserPowers()), kc::UnparsedUserPowers());
    EXPECT_EQ(kc::UnparsedUserPowers(), range(15, 29));
}

TEST(RadicalRightsTest, ANewFormHoldsAllButTheReservedRights) {
    // All rights except 15 to 21 and 60 to 63. CreationGivesAllRightsButTheReservedOnes checks the
    // same rule bit by bit on a created form.
    EXPECT_EQ(kc::InitialUserPowers(), ~(range(15, 21) | range(60, 63)));
}

} // namespace
