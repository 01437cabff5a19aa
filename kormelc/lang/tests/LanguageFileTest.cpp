// The generated "Language" file: checked against the traditional variants of the Unicode Han
// database over the whole GB2312 chart, its preferred forms, and GB text through a Big5 window.

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "UnihanVariants.h"
#include "kc/testing/LangTestSupport.h"
#include "lang/CodeConverter.h"
#include "lang/LanguageTable.h"
#include "rt/CodePage.h"
#include "rt/Variant.h"

namespace kc {
namespace {

using langtest::U8;

// Converts by the table alone: a character the table lacks shows as "?".
rt::AnsiString NoFallback(std::string_view) {
    return "?";
}

// Decodes GB2312 cells (GBK's additions and user areas are no GB2312 characters).
class TGB2312Decoder {
public:
    TGB2312Decoder() : m_cd(iconv_open("UTF-8", "GB2312")) {}
    ~TGB2312Decoder() {
        if (Ready())
            iconv_close(m_cd);
    }
    TGB2312Decoder(const TGB2312Decoder&) = delete;
    TGB2312Decoder& operator=(const TGB2312Decoder&) = delete;

    bool Ready() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The cell's character as UTF-8; "" for a cell GB2312 leaves empty.
    std::string operator()(std::string pair) const {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        char* src = pair.data();
        std::size_t srcLeft = pair.size();
        char* dst = out;
        std::size_t dstLeft = sizeof out;
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return {};
        return std::string(out, dst);
    }

private:
    iconv_t m_cd;
};

class LanguageFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(langtest::GeneratedLanguageFile(), std::ios::binary);
        if (!in)
            return;
        std::ostringstream text;
        text << in.rdbuf();
        s_tables = std::make_unique<TLanguageTables>(ParseLanguageText(text.str()));
    }
    static void TearDownTestSuite() { s_tables.reset(); }
    void SetUp() override { ASSERT_TRUE(s_tables) << langtest::GeneratedLanguageFile(); }

    static rt::AnsiString ToBig5(std::string_view gb) {
        return GBToBig5WithTables(gb, s_tables.get(), NoFallback);
    }
    static rt::AnsiString ToGB(std::string_view big5) {
        return Big5ToGBWithTables(big5, s_tables.get(), NoFallback);
    }

    static std::unique_ptr<TLanguageTables> s_tables;
};

std::unique_ptr<TLanguageTables> LanguageFileTest::s_tables;

TEST_F(LanguageFileTest, EveryGB2312CharacterWithABig5FormGetsOne) {
    // The reference: the traditional forms the Unicode Han database gives each character.
    const std::string unihanFile = KORMEL_UNIHAN_VARIANTS;
    ASSERT_TRUE(std::filesystem::exists(unihanFile))
        << unihanFile << " is missing: install the package unicode-data (scripts/install-deps.sh)";
    const langgen::TVariantMap unihan = langgen::ReadTraditionalVariants(unihanFile);
    TGB2312Decoder decode;
    ASSERT_TRUE(decode.Ready());

    int cells = 0;
    int withBig5Form = 0;
    std::vector<std::string> wrong;
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = decode(pair);
            if (utf8.empty())
                continue;
            ++cells;
            // Its traditional forms, then the character itself, as far as Big5 holds them.
            std::vector<std::string> forms;
            if (auto it = unihan.find(utf8); it != unihan.end())
                forms = it->second;
            forms.push_back(utf8);
            std::vector<rt::AnsiString> big5Forms;
            std::string names;
            for (const std::string& form : forms) {
                rt::AnsiString big5 = rt::Utf8ToAnsi(form, 950);
                if (big5.size() == 2)
                    big5Forms.push_back(big5);
                names += form;
            }
            if (big5Forms.empty())
                continue;
            ++withBig5Form;
            // One of those, or a form OpenCC prefers that the file reads back as the character.
            const rt::AnsiString big5 = ToBig5(pair);
            bool listed = std::find(big5Forms.begin(), big5Forms.end(), big5) != big5Forms.end();
            if (big5 == "?" || (!listed && ToGB(big5) != pair))
                wrong.push_back(utf8 + " -> " + rt::AnsiToUtf8(big5, 950) + " (" + names + ")");
        }
    }
    EXPECT_EQ(cells, 682 + 6763) << "GB2312's symbols and Han characters";
    EXPECT_GT(withBig5Form, 6000) << "most of the chart has a Big5 form";
    std::string list;
    for (std::size_t i = 0; i < wrong.size() && i < 40; ++i)
        list += wrong[i] + "\n";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " characters without their Big5 form:\n" << list;
}

TEST_F(LanguageFileTest, MapsWellKnownCommonAndTaiwanStandardForms) {
    EXPECT_EQ(s_tables->Big5ToGB.size(), std::size_t{(0xF9 - 0xA1 + 1) * 157});
    EXPECT_EQ(s_tables->GBToBig5.size(), std::size_t{22535 + 2 * 97});
    struct Case {
        const char8_t* gb;
        const char8_t* big5;
        bool readsBack; // false where Big5 has one form for two GB characters
    };
    const Case cases[] = {
        {u8"国发中单据", u8"國發中單據", true},
        // Common characters whose first OpenCC candidate Big5 lacks.
        {u8"因为群众启动", u8"因為群眾啟動", true},
        {u8"伪钵缰瘘", u8"偽缽韁瘺", true},
        {u8"床峰灶粽", u8"床峰灶粽", true},
        // Forms only the character itself or the Unicode Han database lead to.
        {u8"着", u8"著", false}, // 著 reads back as the GB 著
        {u8"坂", u8"阪", false},
        {u8"硷", u8"鹼", false}, // 鹼 reads back as the usual 碱
        // Taiwan's usual form among OpenCC's candidates.
        {u8"吃里秘", u8"吃裡秘", true},
        // A form that reads back as the same GB character wins: 齶, not the Taiwan 顎 (颚).
        {u8"腭", u8"齶", true},
    };
    for (const Case& c : cases) {
        const rt::AnsiString gb = rt::Utf8ToAnsi(U8(c.gb), 936);
        const rt::AnsiString big5 = rt::Utf8ToAnsi(U8(c.big5), 950);
        SCOPED_TRACE(U8(c.gb));
        ASSERT_EQ(gb.find('?'), std::string::npos);
        ASSERT_EQ(big5.find('?'), std::string::npos);
        EXPECT_EQ(rt::AnsiToUtf8(ToBig5(gb), 950), U8(c.big5));
        if (c.readsBack) {
            EXPECT_EQ(rt::AnsiToUtf8(ToGB(big5), 936), U8(c.gb));
        }
    }
}

// GB text shown in a Big5 window and saved from it comes back as it was, through the
// translator library the window's converter loads.
TEST(LanguageFileRoundTripTest, GbTextKeepsThroughABig5Window) {
    langtest::TClientFolder folder("936", "950", "936"); // interface in Big5
    TCodeConverter conv;
    ASSERT_NE(conv.Translator(), nullptr);
    struct Case {
        const char8_t* gb;
        const char8_t* shown;
    };
    const Case cases[] = {
        {u8"因为群众启动", u8"因為群眾啟動"},
        {u8"单据已启用，为众人所用", u8"單據已啟用，為眾人所用"},
        {u8"吃饭在里面", u8"吃飯在裡面"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.gb));
        const rt::AnsiString gb = rt::Utf8ToAnsi(U8(c.gb), 936);
        const rt::AnsiString shown = rt::VarToStr(conv.ToUIText(gb));
        EXPECT_EQ(rt::AnsiToUtf8(shown, 950), U8(c.shown));
        EXPECT_EQ(rt::VarToStr(conv.FromUIText(shown)), gb);
    }
}

} // namespace
} // namespace kc
