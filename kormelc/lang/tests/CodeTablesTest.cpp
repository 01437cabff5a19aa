// GBToBig5ByTable / Big5ToGBByTable: finding and loading the mapping file.

#include <gtest/gtest.h>

#include "kc/testing/LangTestSupport.h"
#include "lang/CodeTables.h"
#include "lang/LanguageTable.h"
#include "rt/Exceptions.h"
#include "rt/ui/ModalDoor.h"

namespace kc {
namespace {

class CodeTablesTest : public ::testing::Test {
protected:
    void SetUp() override { UnloadLanguageTables(); }
    void TearDown() override { UnloadLanguageTables(); }
    langtest::TClientFolder m_folder{"936", "936"};
};

// Maps GB 国 to a deliberately odd Big5 pair, so the table is seen to be used.
std::string OddLanguageFile() {
    std::string text = "[BIG5]\nBIG5=#B9FA\n[GB]\n";
    for (int i = 0; i <= GBTableIndex(0xB9, 0xFA); ++i)
        text += i == GBTableIndex(0xB9, 0xFA) ? "GB=#A440\n" : "GB=#0000\n";
    return text;
}

TEST_F(CodeTablesTest, UsesTheFileInClientPath) {
    m_folder.Write("Language", OddLanguageFile());
    EXPECT_EQ(GBToBig5ByTable("\xB9\xFA\xD6\xD0\x80"), "\xA4\x40\xA4\xA4\xA3\xE1");
    // Big5 table entry 0 (A1 40) maps to GB 国.
    EXPECT_EQ(Big5ToGBByTable("\xA1\x40\xA3\xE1"), "\xB9\xFA\x80");
}

TEST_F(CodeTablesTest, MissingFileIsReportedAndEveryConversionTriesAgain) {
    rt::TScopedModalResponder responder;
    responder.Answer(rt::mrOk).Answer(rt::mrOk);
    EXPECT_EQ(GBToBig5ByTable("\xD6\xD0"), "\xA4\xA4");
    ASSERT_EQ(responder.Asked().size(), 1u);
    EXPECT_EQ(responder.Asked()[0].Text, "Can't find file Language !!");
    // The file appears: the next conversion loads it without a message.
    m_folder.Write("Language", OddLanguageFile());
    EXPECT_EQ(GBToBig5ByTable("\xB9\xFA"), "\xA4\x40");
    EXPECT_EQ(responder.Asked().size(), 1u);
}

TEST_F(CodeTablesTest, BadValueStopsLoadingWithAConversionError) {
    m_folder.Write("Language", "[BIG5]\nBIG5=#00zz\n");
    EXPECT_THROW(GBToBig5ByTable("\xD6\xD0"), rt::EConvertError);
    m_folder.Write("Language", OddLanguageFile());
    EXPECT_EQ(GBToBig5ByTable("\xB9\xFA"), "\xA4\x40");
}

} // namespace
} // namespace kc
