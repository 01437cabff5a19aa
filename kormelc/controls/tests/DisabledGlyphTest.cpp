// The disabled image of single-glyph buttons: which pixels are marked, the embossing, the
// doubled bitmap and the BMP files it goes through.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "controls/DisabledGlyph.h"

namespace kc::testing {
namespace {

// clear is the colour image() gives to '.' pixels and is passed as the transparent colour. light
// is both the colour of 'o' pixels and the highlight, and picture() shows it as 'h'.
constexpr rt::TColor clear = rt::RGB(255, 0, 255);
constexpr rt::TColor face = rt::RGB(212, 208, 200);
constexpr rt::TColor light = rt::RGB(255, 255, 255);
constexpr rt::TColor dark = rt::RGB(128, 128, 128);

// Rows of characters: '.' transparent, '#' dark (sum below 384), 'o' light.
TGlyphImage image(std::initializer_list<const char*> rows) {
    TGlyphImage img;
    img.Height = static_cast<int>(rows.size());
    for (const char* row : rows) {
        img.Width = static_cast<int>(std::string_view(row).size());
        for (const char* c = row; *c; ++c)
            img.Pixels.push_back(*c == '.' ? clear : *c == '#' ? rt::RGB(0, 0, 128) : light);
    }
    return img;
}

// The same notation for a result: 'h' highlight, 's' shadow, ' ' face.
std::vector<std::string> picture(const TGlyphImage& img) {
    std::vector<std::string> rows;
    for (int y = 0; y < img.Height; ++y) {
        std::string row;
        for (int x = 0; x < img.Width; ++x) {
            const rt::TColor c = img.At(x, y);
            // Any other colour shows as '?', so an unexpected colour stands out in the compared
            // rows.
            row += c == light ? 'h' : c == dark ? 's' : c == face ? ' ' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Each marked pixel becomes shadow and puts highlight one pixel right and one pixel down, and a
// marked pixel's shadow wins over highlight. For example, the dark centre at (3,3) is shadow and
// lights (4,4). The interior light pixel (2,2) is not marked and gets highlight from the marked
// edge pixel (1,1).
TEST(DisabledGlyphTest, DarkPixelsAndLightEdgesAreEmbossed) {
    // A light block with a dark centre: its light edge pixels and the dark one are marked, the
    // light pixels surrounded by glyph are not.
    const TGlyphImage glyph = image({
        ".......",
        ".ooooo.",
        ".ooooo.",
        ".oo#oo.",
        ".ooooo.",
        ".ooooo.",
        ".......",
    });
    const TGlyphImage disabled = MakeDisabledImage(glyph, clear, face, light, dark);
    EXPECT_EQ(picture(disabled), (std::vector<std::string>{
                                     "       ",
                                     " sssss ",
                                     " shhhsh",
                                     " shs sh",
                                     " sh hsh",
                                     " sssssh",
                                     "  hhhhh",
                                 }));
}

// The transparent colour is whatever the bottom-left pixel holds, even the light 'o' of the 2x2
// glyph. The disabled copy is built with the system button colours and placed to the right. Widths
// of 4, 2 and 6 give 12, 6 and 18 bytes per row, so rows need 0, 2 and 2 bytes of padding to reach
// a multiple of four.
TEST(DisabledGlyphTest, TheGlyphGetsItsDisabledImageBesideItThroughABitmap) {
    const TGlyphImage glyphs[] = {
        image({"....", ".#o.", ".oo.", "...."}),
        image({"....", ".#o.", ".oo.", "...."}), // asked again
        image({"....", ".o#.", ".oo.", "...."}),
        image({"#o", "o."}),
        image({"......", ".####.", "......"}),
    };
    for (const TGlyphImage& glyph : glyphs) {
        const std::string bmp = EncodeBmp(glyph);
        const std::optional<TGlyphImage> read = DecodeBmp(bmp);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Pixels, glyph.Pixels) << "a round trip keeps every pixel";

        const std::optional<std::string> both = AddDisabledGlyph(bmp);
        ASSERT_TRUE(both);
        const std::optional<TGlyphImage> doubled = DecodeBmp(*both);
        ASSERT_TRUE(doubled);
        EXPECT_EQ(doubled->Width, glyph.Width * 2);
        EXPECT_EQ(doubled->Height, glyph.Height);
        const TGlyphImage expected =
            MakeDisabledImage(glyph, glyph.At(0, glyph.Height - 1), rt::ColorToRGB(rt::clBtnFace),
                              rt::ColorToRGB(rt::clBtnHighlight), rt::ColorToRGB(rt::clBtnShadow));
        for (int y = 0; y < glyph.Height; ++y)
            for (int x = 0; x < glyph.Width; ++x) {
                EXPECT_EQ(doubled->At(x, y), glyph.At(x, y)) << x << "," << y;
                EXPECT_EQ(doubled->At(glyph.Width + x, y), expected.At(x, y)) << x << "," << y;
            }
    }
}

// An empty string and a PNG signature both give nullopt, and they still do on the second pass. A
// BMP cut short by 4 bytes does not decode.
TEST(DisabledGlyphTest, OtherContentIsLeftAlone) {
    for (int again = 0; again < 2; ++again) {
        EXPECT_FALSE(AddDisabledGlyph(""));
        EXPECT_FALSE(AddDisabledGlyph("\x89PNG\r\n\x1a\n"));
    }
    std::string truncated = EncodeBmp(image({"..", ".."}));
    truncated.resize(truncated.size() - 4);
    EXPECT_FALSE(DecodeBmp(truncated));
}

} // namespace
} // namespace kc::testing
