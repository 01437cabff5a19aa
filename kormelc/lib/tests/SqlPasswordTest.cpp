// Scrambled database passwords: round trips, the empty-password marker and malformed texts.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "LogTestSupport.h"
#include "lib/SqlPassword.h"
#include "rt/Cp936Literal.h"

namespace kc {
namespace {

using SqlPasswordTest = test::LogFixture;

// Bytes 1 to 255. The zero byte is covered by its own case.
std::string allBytes() {
    std::string s;
    for (int b = 1; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

TEST_F(SqlPasswordTest, EncodingIsUpperHexAndDecodesBack) {
    const std::string cases[] = {
        "sa",
        "Secret#2011",
        "a",
        std::string(40, 'x'),
        "\xC3\xDC\xC2\xEB",
        allBytes(),
        std::string(1, '\0') + "z",
    };
    // Each byte becomes two upper-case hex digits, so the length doubles. Decoding returns high
    // bytes and an embedded zero byte intact.
    for (const std::string& password : cases) {
        AnsiString scrambled = EncodeSQLPassword(password);
        EXPECT_EQ(scrambled.size(), password.size() * 2) << password;
        for (char c : scrambled)
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) &&
                        !std::islower(static_cast<unsigned char>(c)))
                << scrambled;
        EXPECT_EQ(DecodeSQLSa(scrambled), password) << scrambled;
    }
}

// Equal bytes at different positions scramble differently, and the first pair is not the plain hex
// "61" of 'a'.
TEST_F(SqlPasswordTest, ScramblingDependsOnThePosition) {
    AnsiString scrambled = EncodeSQLPassword("aaaa");
    EXPECT_NE(scrambled.substr(0, 2), scrambled.substr(2, 2));
    EXPECT_NE(scrambled.find("61"), 0u) << "the plain byte shows through";
}

// An empty password is encoded as NoPasswordMarker and decodes back to empty. An empty text also
// decodes to empty.
TEST_F(SqlPasswordTest, EmptyPasswordTravelsAsTheMarker) {
    AnsiString scrambled = EncodeSQLPassword("");
    EXPECT_EQ(scrambled, EncodeSQLPassword(NoPasswordMarker));
    EXPECT_EQ(DecodeSQLSa(scrambled), "");
    EXPECT_EQ(DecodeSQLSa(""), "");
}

// A trailing odd digit is dropped, and lower-case hex decodes like upper case.
TEST_F(SqlPasswordTest, DecodingIgnoresAnOddLastDigitAndAcceptsLowerCase) {
    AnsiString scrambled = EncodeSQLPassword("sa");
    EXPECT_EQ(DecodeSQLSa(scrambled + "7"), "sa");
    std::string lower = scrambled;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(DecodeSQLSa(lower), "sa");
}

// Non-hex text, a bad pair after valid ones, a space and a minus sign all give
// PasswordErrorMarker. The log is removed before each case so that only that decode's block is
// read; generatorLogEntries strips the time prefixes.
TEST_F(SqlPasswordTest, MalformedTextGivesTheErrorMarkerAndOneLogBlock) {
    const std::string cases[] = {"ZZ", EncodeSQLPassword("sa") + "G1", "1 ", "-1"};
    for (const std::string& text : cases) {
        std::remove(generatorLogPath().c_str());
        EXPECT_EQ(DecodeSQLSa(text), PasswordErrorMarker) << text;
        std::string log = generatorLogEntries();
        std::string header = "---------------------------------- on " +
                             EncodeSQLPassword("DecodeSQLSa") +
                             " ----------------------------------\r\n";
        EXPECT_EQ(log.rfind(header, 0), 0u) << log;
        EXPECT_NE(log.find("Exception is EConvertError\r\nMessage 01: '$"), std::string::npos)
            << log;
        EXPECT_NE(log.find("ErrorMessage Count: 1\r\n"), std::string::npos) << log;
        // The rfind position plus the line's length equals the log size, so this message line ends
        // the block.
        EXPECT_EQ(log.size() - log.rfind("Programer Message: 解析 Sa 时发生错误!\r\n"_cp936),
                  std::string("Programer Message: 解析 Sa 时发生错误!\r\n"_cp936).size())
            << log;
        EXPECT_EQ(log.find(header, 1), std::string::npos) << "one block only";
    }
}

} // namespace
} // namespace kc
