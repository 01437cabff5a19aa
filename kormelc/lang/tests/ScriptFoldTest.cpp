// The traditional/simplified fold of the find dialog: by the generated mapping file, in GB and
// in Big5 text, and characters the tables cannot carry there and back.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kc/testing/LangTestSupport.h"
#include "lang/LanguageTable.h"
#include "rt/CodePage.h"

namespace kc {
namespace {

class ScriptFoldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(langtest::GeneratedLanguageFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        s_tables = new TLanguageTables(ParseLanguageText(text.str()));
    }
    static void TearDownTestSuite() {
        delete s_tables;
        s_tables = nullptr;
    }
    // UTF-8 text in code page codePage, folded, back in UTF-8.
    static std::string Fold(std::u8string_view text, unsigned codePage = 936) {
        const rt::AnsiString bytes = rt::WideToAnsi(rt::Utf8ToWide(langtest::U8(text)), codePage);
        return rt::WideToUtf8(
            rt::AnsiToWide(FoldChineseScripts(bytes, s_tables, codePage), codePage));
    }

    static TLanguageTables* s_tables;
};

TLanguageTables* ScriptFoldTest::s_tables = nullptr;

TEST_F(ScriptFoldTest, BothScriptsOfGbTextReadTheSame) {
    struct Case {
        std::u8string_view simplified, traditional;
    };
    const Case cases[] = {
        {u8"国", u8"國"},
        {u8"资产进货单", u8"資產進貨單"},
        {u8"台湾", u8"臺灣"},
        {u8"国内进货", u8"國內進貨"},
        // Letters, digits and blanks pass untouched.
        {u8"AB 12 国", u8"AB 12 國"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(langtest::U8(c.simplified));
        EXPECT_EQ(Fold(c.simplified), Fold(c.traditional));
        EXPECT_EQ(Fold(c.traditional), langtest::U8(c.simplified)) << "GB text folds simplified";
    }
    // Different characters stay different.
    EXPECT_NE(Fold(u8"国"), Fold(u8"图"));
}

TEST_F(ScriptFoldTest, BigFiveTextFoldsToItsTraditionalForm) {
    // Big5 holds both variants of 台; they fold to the one the tables lead back to.
    EXPECT_EQ(Fold(u8"台灣", 950), langtest::U8(u8"臺灣"));
    EXPECT_EQ(Fold(u8"臺灣", 950), langtest::U8(u8"臺灣"));
}

TEST_F(ScriptFoldTest, CharactersWithoutAWayThereAndBackStay) {
    // Symbols and characters Big5 lacks keep their own form instead of becoming one common
    // replacement character that would match any other.
    for (std::u8string_view text : {u8"①", u8"㈠", u8"€"}) {
        SCOPED_TRACE(langtest::U8(text));
        EXPECT_EQ(Fold(text), langtest::U8(text));
    }
    EXPECT_NE(Fold(u8"①"), Fold(u8"㈠"));
    // Other code pages, and no tables, leave the text alone.
    EXPECT_EQ(FoldChineseScripts("\xB9\xFA", s_tables, 1252), "\xB9\xFA");
    EXPECT_EQ(FoldChineseScripts("\x87\xF8", nullptr, 936), "\x87\xF8");
    // A lead byte at the end is copied.
    EXPECT_EQ(FoldChineseScripts("A\xB9", s_tables, 936), "A\xB9");
}

} // namespace
} // namespace kc
