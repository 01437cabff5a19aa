// TBitCheckBox: state images and their built-in defaults.

#include "controls/BtChkBox.h"

#include <algorithm>
#include <cstdint>

namespace kc {

// The three NumGlyphs counts default to 1. The pictures have no default, since each state reloads
// its built-in image.
RT_REGISTER_CLASS(TBitCheckBox, [](rt::ClassBuilder<TBitCheckBox>& b) {
    b.object("CheckedGlyph", &TBitCheckBox::CheckedGlyph, &TBitCheckBox::SetCheckedGlyph);
    b.object("UncheckedGlyph", &TBitCheckBox::UncheckedGlyph, &TBitCheckBox::SetUncheckedGlyph);
    b.object("GrayedGlyph", &TBitCheckBox::GrayedGlyph, &TBitCheckBox::SetGrayedGlyph);
    b.integer("CheckedNumGlyphs", &TBitCheckBox::CheckedNumGlyphs,
              &TBitCheckBox::SetCheckedNumGlyphs)
        .SetDefault(1);
    b.integer("UncheckedNumGlyphs", &TBitCheckBox::UncheckedNumGlyphs,
              &TBitCheckBox::SetUncheckedNumGlyphs)
        .SetDefault(1);
    b.integer("GrayedNumGlyphs", &TBitCheckBox::GrayedNumGlyphs, &TBitCheckBox::SetGrayedNumGlyphs)
        .SetDefault(1);
})

namespace {

constexpr int glyphSize = 13;

// Values are written low byte first, as the BMP format stores them.
void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// The colour a transparent drawing leaves out (the bottom-left pixel's).
constexpr std::uint32_t transparentPixel = 0xFF00FF;

// The colour of one pixel of a state's image (x, y from the top left): a dark frame with
// transparent corners, a white box, a tick for checked and a grey fill for grayed.
std::uint32_t pixel(rt::TCheckBoxState state, int x, int y) {
    const int last = glyphSize - 1;
    if ((x == 0 || x == last) && (y == 0 || y == last))
        return transparentPixel;
    if (x == 0 || y == 0 || x == last || y == last)
        return 0x404040;
    if (state == rt::cbGrayed)
        return 0xC0C0C0;
    if (state == rt::cbChecked) {
        // A tick: down from (3, 6) to (5, 8), then up to (9, 4), three pixels thick.
        const int tickY = x <= 5 ? x + 3 : 13 - x;
        if (x >= 3 && x <= 9 && y >= tickY && y <= tickY + 2)
            return 0x000000;
    }
    return 0xFFFFFF;
}

} // namespace

std::string DefaultCheckGlyph(rt::TCheckBoxState state) {
    // Each 24-bit row is padded to a multiple of 4 bytes: 13 * 3 = 39 becomes 40, so the image
    // takes 520 bytes.
    const int rowBytes = (glyphSize * 3 + 3) / 4 * 4;
    const int imageBytes = rowBytes * glyphSize;
    std::string bmp = "BM";
    // The 14-byte file header plus the 40-byte info header put the pixels at offset 54, so the
    // file size is 54 + 520 = 574.
    put32(bmp, static_cast<std::uint32_t>(54 + imageBytes));
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, glyphSize);
    // A positive height means rows are stored bottom-up, which is why the loop below starts at the
    // last row.
    put32(bmp, glyphSize);
    put16(bmp, 1);
    // One plane, 24 bits per pixel, no compression, and no palette entries in the two zero fields
    // after the resolution.
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, static_cast<std::uint32_t>(imageBytes));
    // Resolution in pixels per metre for both axes.
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    // Rows bottom-up, pixels blue, green, red.
    for (int y = glyphSize - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < glyphSize; ++x) {
            const std::uint32_t rgb = pixel(state, x, y);
            row += static_cast<char>(rgb & 0xFF);
            row += static_cast<char>((rgb >> 8) & 0xFF);
            row += static_cast<char>((rgb >> 16) & 0xFF);
        }
        // The three padding bytes of each row are zeros.
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        bmp += row;
    }
    return bmp;
}

// All three pictures are created before loadDefault runs, because loadDefault dereferences the
// state's picture.
TBitCheckBox::TBitCheckBox(rt::TComponent* owner) : rt::TCheckBox(owner) {
    SetColor(rt::clWindow);
    for (auto state : {rt::cbUnchecked, rt::cbChecked, rt::cbGrayed}) {
        m_glyphs[state] = std::make_unique<rt::TPicture>();
        loadDefault(state);
    }
}

TBitCheckBox::~TBitCheckBox() = default;

// The caller's picture is only read through Assign and is not kept. A null or empty one makes the
// state reload its built-in image.
void TBitCheckBox::setGlyph(rt::TCheckBoxState state, const rt::TPicture* v) {
    if (v && !v->Empty())
        m_glyphs[state]->Assign(v);
    else
        loadDefault(state);
    Invalidate();
}

void TBitCheckBox::setNumGlyphs(rt::TCheckBoxState state, int v) {
    // Out-of-range counts are clamped, not rejected: 0 becomes 1 and 5 becomes 2.
    m_numGlyphs[state] = std::clamp(v, 1, 2);
    Invalidate();
}

void TBitCheckBox::loadDefault(rt::TCheckBoxState state) {
    rt::TPicture& glyph = *m_glyphs[state];
    glyph.SetData(DefaultCheckGlyph(state));
    const int w = glyph.Width();
    const int h = glyph.Height();
    // The count is inferred only when the width is a whole multiple of the height. The 13 x 13
    // default gives 1, and otherwise the previous count stays.
    if (h > 0 && w % h == 0)
        m_numGlyphs[state] = std::clamp(w / h, 1, 2);
}

} // namespace kc
