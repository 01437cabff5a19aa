// TGSpeedButton: glyphs by index from the image library.

#include "controls/GSpeedButton.h"

#include "controls/DisabledGlyph.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/ui/Dialogs.h"

namespace kc {

// GlyphIndex defaults to 0, the index that loads no glyph.
RT_REGISTER_CLASS(TGSpeedButton, [](rt::ClassBuilder<TGSpeedButton>& b) {
    b.integer("GlyphIndex", &TGSpeedButton::GlyphIndex, &TGSpeedButton::SetGlyphIndex)
        .SetDefault(0);
})

TGSpeedButton::TGSpeedButton(rt::TComponent* owner)
    : rt::TSpeedButton(owner), m_glyph(std::make_unique<rt::TPicture>()) {}

TGSpeedButton::~TGSpeedButton() = default;

void TGSpeedButton::SetImageLibrary(const IImageLibrary* library) {
    m_library = library;
    loadGlyph();
}

void TGSpeedButton::SetGlyphIndex(int index) {
    m_glyphIndex = index;
    loadGlyph();
}

const rt::TPicture* TGSpeedButton::GlyphPicture() const {
    return m_glyph->Empty() ? nullptr : m_glyph.get();
}

void TGSpeedButton::AddDisabledImage() {
    // Only a single-image glyph is widened. Once widened the count is 2, so a second call returns
    // here. When AddDisabledGlyph yields nothing, the glyph and count stay as they were.
    if (m_numGlyphs != 1 || m_glyph->Empty())
        return;
    if (const std::optional<std::string> both = AddDisabledGlyph(m_glyph->Data())) {
        m_glyph->SetData(*both);
        m_numGlyphs = 2;
    }
}

// The count is reset with the picture so an empty picture never keeps the previous image's count.
void TGSpeedButton::clearGlyph() {
    m_glyph->SetData("");
    m_numGlyphs = 1;
}

void TGSpeedButton::loadGlyph() {
    clearGlyph();
    // Without a library only index 0 returns here. Any other index falls through, loads nothing
    // and shows its number as the caption.
    if (m_glyphIndex == 0 || (m_library && m_glyphIndex > m_library->GetMaxBmpID())) {
        SetCaption("");
        return;
    }
    bool loaded = false;
    if (m_library) {
        try {
            rt::TPicture bitmap;
            loaded = m_library->LoadBmp(bitmap, m_glyphIndex) && !bitmap.Empty();
            if (loaded) {
                m_glyph->Assign(&bitmap);
                const int height = m_glyph->Height();
                // The count is width divided by height, for a strip of square images: 48×16 gives
                // 3. A zero-height image or one taller than wide counts as 1.
                m_numGlyphs =
                    height > 0 && m_glyph->Width() >= height ? m_glyph->Width() / height : 1;
            }
        } catch (const rt::Exception&) {
            // A failed load leaves an empty glyph and a message box instead of an exception, and
            // the caption then shows the index.
            clearGlyph();
            loaded = false;
            rt::MessageDlg("读取 BMP 发生错误"_cp936, rt::mtError, {rt::mbOK});
        }
    }
    SetCaption(loaded ? rt::AnsiString() : rt::IntToStr(m_glyphIndex));
    GlyphChanged();
}

} // namespace kc
