#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include <iconv.h>

#include "rt/Cp936Literal.h"

namespace {

// What iconv makes of the UTF-8 text in code page 936: the bytes the client's design texts were
// compiled to when the compiler converted every literal.
std::string IconvCp936(std::u8string_view utf8) {
    iconv_t cd = iconv_open("CP936", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in(utf8.begin(), utf8.end());
    std::string out(in.size() * 2 + 1, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    const std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << "errno " << errno;
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

struct LiteralCase {
    const char* name;
    std::u8string_view utf8;
    std::string_view converted;
};

// Texts of the kinds the client holds: captions, messages with format marks, full-width and
// symbol characters outside the unified ideographs, text mixed with ASCII and escapes.
const LiteralCase kCases[] = {
    {"empty", u8"", ""_cp936},
    {"ASCII only", u8"MB001;MB002", "MB001;MB002"_cp936},
    {"caption", u8"单头", "单头"_cp936},
    {"message with format marks", u8"[%s]的值不存在或不正确!", "[%s]的值不存在或不正确!"_cp936},
    {"error code and colon", u8"BaseCD-876(对单身或子单身加基础数据权限时出错):",
     "BaseCD-876(对单身或子单身加基础数据权限时出错):"_cp936},
    {"full-width punctuation", u8"单别：１２３，（取得）。", "单别：１２３，（取得）。"_cp936},
    {"symbols", u8"±×÷°§№☆→€", "±×÷°§№☆→€"_cp936},
    {"first and last unified ideograph", u8"一龥", "一龥"_cp936},
    {"ideographs of the GBK extension", u8"丂亐乥", "丂亐乥"_cp936},
    {"Greek, Cyrillic and kana", u8"αΩЖあア", "αΩЖあア"_cp936},
    {"escapes beside characters", u8"名称\t\"值\"\n", "名称\t\"值\"\n"_cp936},
    {"universal character name", u8"\u4E2D\u6587", "\u4E2D\u6587"_cp936},
    {"adjacent literals are one",
     u8"<!-- 用户设置 -->"
     u8"<MT_User/>",
     "<!-- 用户设置 -->"
     "<MT_User/>"_cp936},
};

TEST(Cp936Literal, BytesAreIconvsCp936) {
    for (const LiteralCase& c : kCases)
        EXPECT_EQ(c.converted, IconvCp936(c.utf8)) << c.name;
}

TEST(Cp936Literal, IsAStaticArrayWithItsTerminator) {
    constexpr std::string_view text = "中文"_cp936;
    static_assert(text.size() == 4);
    static_assert(sizeof("中文"_cp936) == 5);
    EXPECT_EQ(text, "\xD6\xD0\xCE\xC4");
    EXPECT_EQ("中文"_cp936[4], '\0');
    // The same text is one object, so using it in a hot path costs nothing.
    EXPECT_EQ(static_cast<const char*>("中文"_cp936), static_cast<const char*>("中文"_cp936));
}

std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

// Every entry of the compile-time table decodes back to its character through iconv.
TEST(Cp936Literal, TableAgreesWithIconvForEveryCharacter) {
    iconv_t cd = iconv_open("UTF-8", "CP936");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    const auto decode = [&](std::uint16_t bytes) {
        char in[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
        const bool one = bytes <= 0xFF;
        char* src = one ? in + 1 : in;
        std::size_t srcLeft = one ? 1 : 2;
        char out[8];
        char* dst = out;
        std::size_t dstLeft = sizeof(out);
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        return std::string(out, sizeof(out) - dstLeft);
    };
    int wrong = 0;
    int checked = 0;
    for (char32_t c = rt::cp936::kCjkFirst; c <= rt::cp936::kCjkLast; ++c, ++checked)
        wrong += decode(rt::cp936::kCjk[c - rt::cp936::kCjkFirst]) != Utf8Of(c);
    for (const rt::cp936::Mapping& m : rt::cp936::kOther) {
        wrong += decode(m.bytes) != Utf8Of(m.codePoint);
        ++checked;
    }
    iconv_close(cd);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(checked, 21792) << "iconv's CP936 holds 21792 characters above ASCII";
}

} // namespace
