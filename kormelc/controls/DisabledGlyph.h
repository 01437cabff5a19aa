#pragma once
// The disabled image of a single-glyph button, made from the glyph itself: its dark pixels and
// the light pixels at its edges, embossed onto the button face. The glyph's bitmap then holds
// both images side by side, as buttons with two glyphs expect.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Graphics.h"

namespace kc {

// An image as RGB colours (rt::RGB values), rows from the top.
struct TGlyphImage {
    int Width = 0;
    int Height = 0;
    std::vector<rt::TColor> Pixels;

    rt::TColor At(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
    void Set(int x, int y, rt::TColor c) {
        Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
               static_cast<std::size_t>(x)] = c;
    }
};

// Decodes an uncompressed 24- or 32-bit BMP file; nothing for any other content.
std::optional<TGlyphImage> DecodeBmp(std::string_view bytes);
// A 24-bit BMP file of image.
std::string EncodeBmp(const TGlyphImage& image);

// The disabled image of glyph: a pixel other than transparent is marked when its red, green and
// blue add up to less than 384, or when it is light and one of its four neighbours (clamped at
// the edges) is transparent. The marks are drawn on face in highlight one pixel down and right,
// then in shadow in place.
TGlyphImage MakeDisabledImage(const TGlyphImage& glyph, rt::TColor transparent, rt::TColor face,
                              rt::TColor highlight, rt::TColor shadow);

// The glyph followed by its disabled image, twice as wide; the transparent colour is the
// bottom-left pixel, as the buttons take it. Nothing for a bitmap that is not a 24- or 32-bit
// BMP.
std::optional<std::string> AddDisabledGlyph(std::string_view bmp);

} // namespace kc
