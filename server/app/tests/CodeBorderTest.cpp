// The border's UTF-8 -> client conversion: the table path for code page 936 must give exactly
// the bytes iconv gives, whichever path a text takes.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "kormel/app/CodeBorder.h"

namespace kormel::app::tests {

namespace {

// The reference: glibc's CP936 converter, '?' for what it cannot convert (as the border).
std::string iconvTo936(const std::string& utf8) {
    iconv_t cd = iconv_open("CP936", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            break;
        *outPtr++ = '?';
        --outLeft;
        ++in;
        --inLeft;
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

TEST(CodeBorder, EveryUnifiedIdeographConvertsAsIconvDoes) {
    const CodeBorder border(936);
    // The block and its neighbours on both sides (which take the iconv path).
    for (char32_t c = 0x4DF0; c <= 0x9FB0; ++c) {
        const std::string text =
            "A" + wideToStore(std::u16string(1, static_cast<char16_t>(c))) + "z";
        ASSERT_EQ(border.toClient(text), iconvTo936(text))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(CodeBorder, MixedTextsConvertAsIconvDoes) {
    const CodeBorder border(936);
    std::vector<std::string> texts = {
        "",
        "plain ASCII 123",
        "\xE4\xB8\xAD\xE6\x96\x87", // two ideographs
        "\xE4\xB8\xAD"
        "A\xE6\x96\x87"
        "b",                             // ideographs between letters
        "\xE2\x82\xAC 5",                // euro sign: outside the block
        "\xEF\xBC\x8C\xE4\xB8\xAD",      // full-width comma then an ideograph
        "\xC3\xA9t\xC3\xA9",             // Latin-1 letters
        "\xF0\x9F\x98\x80 \xE4\xB8\xAD", // a character code page 936 lacks
        "\xE4\xB8",                      // a cut sequence at the end
        "\xE4\xB8\xAD\xFF\xE6\x96\x87",  // a byte that starts nothing
        "\xE4\x41\x42",                  // a lead byte without continuation bytes
        "\xED\xA0\x80",                  // an encoded surrogate
        "12345678\xE4\xB8\xAD",          // ideographs after a run of ASCII read eight at a time
        "1234567\xE4\xB8\xAD",
        "ASCII past sixteen bytes \xE6\x96\x87",
    };
    // Texts past the conversion's buffer on the stack.
    std::string ideographs, mixed;
    for (int i = 0; i < 100; ++i) {
        ideographs += "\xE4\xB8\xAD";
        mixed += "ab\xE6\x96\x87";
    }
    texts.push_back(ideographs);
    texts.push_back(mixed);
    texts.push_back(mixed + "\xE2\x82\xAC");
    for (const std::string& text : texts) {
        EXPECT_EQ(border.toClient(text), iconvTo936(text)) << text;
        std::string moved = text;
        EXPECT_EQ(border.intoClient(std::move(moved)), iconvTo936(text)) << text;
    }
}

} // namespace kormel::app::tests
