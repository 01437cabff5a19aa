#pragma once
// TBitCheckBox: a three-state check box with its own images per state. Clicking or Space
// cycles unchecked -> (grayed when AllowGrayed) -> checked -> unchecked.
//
// The window system draws the platform's check box; the state images are kept for a drawing
// that uses them (each may hold two images side by side, the second for the disabled look).

#include <memory>
#include <string_view>

#include "rt/ui/ImgList.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

class TBitCheckBox : public rt::TCheckBox {
    RT_CLASS(TBitCheckBox, rt::TCheckBox)
public:
    explicit TBitCheckBox(rt::TComponent* owner = nullptr);
    ~TBitCheckBox() override;

    // The image of each state; assigning an empty picture restores the built-in image.
    rt::TPicture* CheckedGlyph() const { return m_glyphs[rt::cbChecked].get(); }
    void SetCheckedGlyph(rt::TPicture* v) { setGlyph(rt::cbChecked, v); }
    rt::TPicture* UncheckedGlyph() const { return m_glyphs[rt::cbUnchecked].get(); }
    void SetUncheckedGlyph(rt::TPicture* v) { setGlyph(rt::cbUnchecked, v); }
    rt::TPicture* GrayedGlyph() const { return m_glyphs[rt::cbGrayed].get(); }
    void SetGrayedGlyph(rt::TPicture* v) { setGlyph(rt::cbGrayed, v); }
    // The number of images in each state's picture, 1 or 2.
    int CheckedNumGlyphs() const { return m_numGlyphs[rt::cbChecked]; }
    void SetCheckedNumGlyphs(int v) { setNumGlyphs(rt::cbChecked, v); }
    int UncheckedNumGlyphs() const { return m_numGlyphs[rt::cbUnchecked]; }
    void SetUncheckedNumGlyphs(int v) { setNumGlyphs(rt::cbUnchecked, v); }
    int GrayedNumGlyphs() const { return m_numGlyphs[rt::cbGrayed]; }
    void SetGrayedNumGlyphs(int v) { setNumGlyphs(rt::cbGrayed, v); }

    // The picture drawn for the current state.
    const rt::TPicture* CurrentGlyph() const { return m_glyphs[State()].get(); }

private:
    void setGlyph(rt::TCheckBoxState state, const rt::TPicture* v);
    void setNumGlyphs(rt::TCheckBoxState state, int v);
    void loadDefault(rt::TCheckBoxState state);

    std::unique_ptr<rt::TPicture> m_glyphs[3];
    int m_numGlyphs[3] = {1, 1, 1};
};

// The built-in image of a state ("CHECKED", "UNCHECKED", "GRAYED"): a 13 x 13 BMP file whose
// corners hold its transparent colour.
std::string DefaultCheckGlyph(rt::TCheckBoxState state);

} // namespace kc
