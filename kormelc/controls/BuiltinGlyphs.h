#pragma once
// The glyphs this module's windows use, drawn in code: the lookup button (8), the common
// phrases (11) and the account tree (84). Buttons without an image library of their owner's
// take them from here, so they never show a bare image number.

#include "controls/ImageLibrary.h"

namespace kc {

class TBuiltinGlyphs : public IImageLibrary {
public:
    int GetMaxBmpID() const override;
    bool LoadBmp(rt::TPicture& bitmap, int index) const override;
};

// The one instance the windows hand to their buttons.
const IImageLibrary& BuiltinGlyphs();

} // namespace kc
