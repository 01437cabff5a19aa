// Colour menu pictures.

#include "query/ColorSwatch.h"

#include "controls/DisabledGlyph.h"

namespace kc {

std::string ColorConditionSwatch(const TColorCondition& condition, int size) {
    TGlyphImage image;
    image.Width = size;
    image.Height = size;
    image.Pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size),
                        rt::clGray);
    const rt::TColor background = ColorNumber(condition.BkColor).value_or(rt::clWhite);
    const rt::TColor font = ColorNumber(condition.ColorX).value_or(rt::clBlack);
    // Rows and columns 1 to size-2 take the background, leaving a one-pixel grey border.
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x)
            image.Set(x, y, background);
    // The bar is four rows high from size/2-2 and inset four pixels each side: for size 16, rows 6
    // to 9 and columns 4 to 11.
    for (int y = size / 2 - 2; y < size / 2 + 2; ++y)
        for (int x = 4; x < size - 4; ++x)
            image.Set(x, y, font);
    return EncodeBmp(image);
}

} // namespace kc
