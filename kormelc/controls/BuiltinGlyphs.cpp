// The built-in glyphs: 16 x 16 pictures from character maps, on a transparent corner colour.

#include "controls/BuiltinGlyphs.h"

#include <array>
#include <string>
#include <string_view>

#include "controls/DisabledGlyph.h"

namespace kc {

namespace {

// The colour of the bottom-left pixel is the buttons' transparent colour.
constexpr rt::TColor transparent = rt::RGB(255, 0, 255);

// '.' transparent, 'k' black, 'b' blue, 'y' yellow, 'w' white, 'g' grey, 'n' navy.
rt::TColor colourOf(char c) {
    switch (c) {
    case 'k':
        return rt::RGB(0, 0, 0);
    case 'b':
        return rt::RGB(40, 100, 210);
    case 'y':
        return rt::RGB(240, 200, 60);
    case 'w':
        return rt::RGB(255, 255, 255);
    case 'g':
        return rt::RGB(128, 128, 128);
    case 'n':
        return rt::RGB(0, 0, 128);
    default:
        return transparent;
    }
}

using TMap = std::array<std::string_view, 16>;

// A magnifying glass: look a code up.
constexpr TMap lookup = {
    "................", "................", "....kkkk........", "...kwwwwk.......",
    "..kwwbbwwk......", "..kwbwwwwk......", "..kwbwwwwk......", "..kwwwwwwk......",
    "...kwwwwk.......", "....kkkkkk......", ".........kk.....", "..........kk....",
    "...........kk...", "............kk..", "................", "................"};
// A page of text: the common phrases.
constexpr TMap phrases = {
    "................", "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwnnnnnwwkk...",
    "..kwwwwwwwwwk...", "..kwnnnnnnnwk...", "..kwwwwwwwwwk...", "..kwnnnnnnwwk...",
    "..kwwwwwwwwwk...", "..kwnnnnnnnwk...", "..kwwwwwwwwwk...", "..kwnnnnwwwwk...",
    "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................", "................"};
// A tree of folders: the chart of accounts.
constexpr TMap tree = {
    "................", ".kkkk...........", ".kyyk...........", ".kkkk...........",
    "..g.............", "..g...kkkk......", "..ggggkyyk......", "..g...kkkk......",
    "..g.......g.....", "..g.......ggkkkk", "..g.........kbbk", "..g.........kkkk",
    "..g.............", "..ggggkkkk......", "......kyyk......", "......kkkk......"};

std::string encode(const TMap& map) {
    TGlyphImage image;
    image.Width = 16;
    image.Height = 16;
    image.Pixels.resize(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.Set(x, y,
                      colourOf(map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
    return EncodeBmp(image);
}

// The BMP file of a glyph; nullptr for an index without one. The maps are constants: each is
// encoded once, for all the buttons after.
const std::string* bmpOf(int index) {
    static const std::array<std::string, 3> files = {encode(lookup), encode(phrases), encode(tree)};
    switch (index) {
    case 8:
        return &files[0];
    case 11:
        return &files[1];
    case 84:
        return &files[2];
    default:
        return nullptr;
    }
}

} // namespace

int TBuiltinGlyphs::GetMaxBmpID() const {
    return 84;
}

bool TBuiltinGlyphs::LoadBmp(rt::TPicture& bitmap, int index) const {
    const std::string* file = bmpOf(index);
    if (!file)
        return false;
    bitmap.SetData(*file);
    return true;
}

const IImageLibrary& BuiltinGlyphs() {
    static const TBuiltinGlyphs glyphs;
    return glyphs;
}

} // namespace kc
