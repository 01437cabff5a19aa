#pragma once
// TBitBtn (a button of a standard kind: OK, Cancel, Yes...) and TSpeedButton (a flat tool
// button without focus that can stay down in a group).
//
// Deviations from the platform:
// - TBitBtn draws no glyph; TSpeedButton draws the image a descendant gives (GlyphPicture, its
//   first of NumGlyphs images, the bottom-left pixel's colour transparent). Layout, Margin and
//   Spacing are stored only.
// - bkHelp runs nothing (there is no help system).

#include "rt/ui/StdCtrls.h"

namespace rt {

class TPicture;

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
    RT_CLASS(TBitBtn, TButton)
public:
    explicit TBitBtn(TComponent* owner = nullptr);

    // Setting a kind sets Default (bkOK, bkYes), Cancel (bkCancel, bkNo), ModalResult and the
    // kind's caption (while loading only when the layout gave none).
    TBitBtnKind Kind() const { return m_kind; }
    void SetKind(TBitBtnKind v);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout v) { m_layout = v; }
    int Margin() const { return m_margin; }
    void SetMargin(int v) { m_margin = v; }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int v) { m_spacing = v; }

    // bkClose closes the form (without OnClick); the others click as a TButton.
    void Click() override;

    // The caption a kind brings ("" for bkCustom).
    static AnsiString KindCaption(TBitBtnKind kind);

private:
    TBitBtnKind m_kind = bkCustom;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
};

class TSpeedButton : public TGraphicControl {
    RT_CLASS(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent* owner = nullptr);

    // Buttons of one parent with the same GroupIndex (not 0) are down one at a time.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v);
    // Only a button with a GroupIndex stays down; setting Down releases the group's others.
    bool Down() const { return m_down; }
    void SetDown(bool v);
    // Lets the down button of a group go up when clicked again.
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v) { m_allowAllUp = v; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool v);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout v) { m_layout = v; }
    int Margin() const { return m_margin; }
    void SetMargin(int v) { m_margin = v; }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int v) { m_spacing = v; }

    // Clicks as a person would: a grouped button goes down (or up, with AllowAllUp), then
    // OnClick.
    void Click() override;

    // The glyph a descendant shows (nullptr: none) and how many images lie side by side in it.
    virtual const TPicture* GlyphPicture() const { return nullptr; }
    virtual int GlyphCount() const { return 1; }

protected:
    // Shows a changed glyph.
    void GlyphChanged() { PeerChanged(PeerChange::State); }

private:
    void releaseOthers();

    int m_groupIndex = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    bool m_flat = false;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
};

} // namespace rt
