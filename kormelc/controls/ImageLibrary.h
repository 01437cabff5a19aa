#pragma once
// The shared image library the framework's buttons take their glyphs from. The library is
// outside the module: whoever owns the window hands it to the buttons (see TGSpeedButton).

#include "rt/ui/ImgList.h"

namespace kc {

class IImageLibrary {
public:
    virtual ~IImageLibrary() = default;
    // The highest valid image index.
    virtual int GetMaxBmpID() const = 0;
    // Fills bitmap with image index; false when it has none. May raise on a damaged image.
    virtual bool LoadBmp(rt::TPicture& bitmap, int index) const = 0;
};

} // namespace kc
