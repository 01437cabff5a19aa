// GBK preservation: GBK text that Big5 lacks survives UTF-16 on a code page 950 process.

#include <gtest/gtest.h>

#include "kc/testing/LangTestSupport.h"
#include "lang/GbkPreserve.h"
#include "rt/CodePage.h"

namespace kc {
namespace {

class GbkPreserveTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveGbkPreservation(); }
    langtest::TScopedEnv m_acp{"KORMEL_ACP", "950"};
};

TEST_F(GbkPreserveTest, KeptPairsMapToTheirCharactersAndBack) {
    struct Case {
        std::string bytes;
        char16_t kept;
    };
    const Case cases[] = {
        {"\x81\x80", u'\xA001'}, {"\xFE\xA0", u'\xC07E'}, {"\xB0\x90", u'\xB030'},
        {"\xA3\xC0", u'\xC101'}, {"\xA3\xE0", u'\xC121'}, {"\xA3\xE2", u'\xC123'},
        {"\xA3\xFE", u'\xC13F'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.kept));
        EXPECT_EQ(PreservingAnsiToWide(c.bytes), std::u16string(1, c.kept));
        EXPECT_EQ(PreservingWideToAnsi(std::u16string(1, c.kept)), c.bytes);
    }
    // 0xA3 0xE1 is the euro sign of code page 950, not a kept pair, both ways.
    EXPECT_EQ(PreservingAnsiToWide("\xA3\xE1"), u"\x20AC");
    EXPECT_EQ(PreservingWideToAnsi(u"\x20AC"), "\xA3\xE1");
    EXPECT_EQ(PreservingWideToAnsi(u"\xC122"), "?");
}

TEST_F(GbkPreserveTest, GbkTextSurvivesTheRoundTripOnlyWithTheHook) {
    const std::string texts[] = {
        "\x81\x80\x81\x90",         // GBK characters with trail bytes 0x80-0x90
        "abc\xA3\xC1\xA3\xC2xyz",   // full-width letters, absent from Big5
        "\xA4\xA4\x81\x80\xB0\xEA", // Big5 characters around a GBK one
        "\xA3\xE1 euro",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        InstallGbkPreservation();
        EXPECT_TRUE(GbkPreservationInstalled());
        EXPECT_EQ(rt::WideToAnsi(rt::AnsiToWide(text)), text);
        EXPECT_EQ(rt::WideToAnsi(rt::AnsiToWide(text, 950), 950), text);
        RemoveGbkPreservation();
        EXPECT_FALSE(GbkPreservationInstalled());
    }
    // Without the hook the GBK characters are lost.
    EXPECT_NE(rt::WideToAnsi(rt::AnsiToWide(texts[0])), texts[0]);
    EXPECT_NE(rt::WideToAnsi(rt::AnsiToWide(texts[1])), texts[1]);
}

TEST_F(GbkPreserveTest, OtherCodePagesKeepThePlatformRoute) {
    InstallGbkPreservation();
    EXPECT_EQ(rt::AnsiToWide("\xD6\xD0", 936), u"\x4E2D");
    EXPECT_EQ(rt::WideToAnsi(u"\xA001", 936), "?");
    EXPECT_EQ(rt::AnsiToWide("\xA4\xA4", 950), u"\x4E2D");
}

TEST_F(GbkPreserveTest, WantedOnlyOnBig5ProcessesWithUseKBig5On) {
    struct Case {
        const char* acp;
        const char* useKBig5; // nullptr: no such value
        bool wanted;
    };
    const Case cases[] = {
        {"950", nullptr, true},
        {"950", "1", true},
        {"950", "0", false},
        {"936", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.acp << " " << (c.useKBig5 ? c.useKBig5 : "-"));
        langtest::TClientFolder folder(c.acp, "950");
        if (c.useKBig5)
            folder.Write("registry.ini",
                         std::string("[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nUseKBIG5=") +
                             c.useKBig5 + "\n");
        EXPECT_EQ(GbkPreservationWanted(), c.wanted);
    }
}

} // namespace
} // namespace kc
