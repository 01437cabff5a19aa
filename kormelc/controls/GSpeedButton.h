#pragma once
// TGSpeedButton: a speed button whose glyph comes from the shared image library by index.

#include <memory>

#include "controls/ImageLibrary.h"
#include "rt/ui/Buttons.h"

namespace kc {

class TGSpeedButton : public rt::TSpeedButton {
    RT_CLASS(TGSpeedButton, rt::TSpeedButton)
public:
    explicit TGSpeedButton(rt::TComponent* owner = nullptr);
    ~TGSpeedButton() override;

    // The library images come from (not owned; nullptr: none). Setting it reloads the glyph.
    const IImageLibrary* ImageLibrary() const { return m_library; }
    void SetImageLibrary(const IImageLibrary* library);
    // The image index: 0 or above the library's highest index clears the glyph. While an
    // index is set and no image is loaded the button shows the index as its text.
    int GlyphIndex() const { return m_glyphIndex; }
    void SetGlyphIndex(int index);
    // The loaded image (empty when none) and the number of images side by side in it.
    const rt::TPicture* Glyph() const { return m_glyph.get(); }
    int NumGlyphs() const { return m_numGlyphs; }
    // A single glyph gets its generated disabled image beside it (see DisabledGlyph.h); a
    // glyph that is no 24- or 32-bit bitmap stays as it is.
    void AddDisabledImage();

    // The window draws the loaded image.
    const rt::TPicture* GlyphPicture() const override;
    int GlyphCount() const override { return m_numGlyphs; }

private:
    void loadGlyph();
    void clearGlyph();

    const IImageLibrary* m_library = nullptr;
    int m_glyphIndex = 0;
    std::unique_ptr<rt::TPicture> m_glyph;
    int m_numGlyphs = 1;
};

} // namespace kc
