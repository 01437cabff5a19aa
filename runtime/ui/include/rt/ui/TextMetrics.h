#pragma once
// The size of a text drawn in a font, as the window system measures it.

#include <string_view>

#include "rt/CodePage.h"
#include "rt/Graphics.h"

namespace rt {

struct TTextExtent {
    int Width = 0;
    int Height = 0;
};

// Width and height of text (bytes in codePage) on one line in font.
TTextExtent TextExtent(const TFont& font, std::string_view text, Cardinal codePage = CP_ACP);

} // namespace rt
