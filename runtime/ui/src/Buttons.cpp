// TBitBtn and TSpeedButton.

#include "rt/ui/Buttons.h"

#include "rt/ui/Forms.h"

namespace rt {

namespace {
// Both registrations below read their Layout names from this one list, so a change here renames
// the Layout values of TBitBtn and TSpeedButton alike.
const std::vector<AnsiString> layoutNames{"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                          "blGlyphBottom"};
}

RT_REGISTER_CLASS(TBitBtn, [](ClassBuilder<TBitBtn>& b) {
    b.enumeration("Kind", &TBitBtn::Kind, &TBitBtn::SetKind,
                  {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort",
                   "bkRetry", "bkIgnore", "bkAll"})
        .SetDefault(bkCustom);
    b.enumeration("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout, layoutNames)
        .SetDefault(blGlyphLeft);
    b.integer("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).SetDefault(-1);
    b.integer("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).SetDefault(4);
})

RT_REGISTER_CLASS(TSpeedButton, [](ClassBuilder<TSpeedButton>& b) {
    b.integer("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).SetDefault(0);
    b.boolean("Down", &TSpeedButton::Down, &TSpeedButton::SetDown);
    b.boolean("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp);
    b.boolean("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat);
    b.enumeration("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout, layoutNames)
        .SetDefault(blGlyphLeft);
    b.integer("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).SetDefault(-1);
    b.integer("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).SetDefault(4);
})

// ---- TBitBtn -----------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

// The table is indexed by the kind's value, so it follows the order of the Kind names registered
// above: bkCustom gives an empty caption and bkHelp gives "&Help".
AnsiString TBitBtn::KindCaption(TBitBtnKind kind) {
    static const char* const captions[] = {"",       "OK",    "Cancel", "&Help",   "&Yes", "&No",
                                           "&Close", "Abort", "&Retry", "&Ignore", "&All"};
    return captions[kind];
}

void TBitBtn::SetKind(TBitBtnKind v) {
    if (v == m_kind)
        return;
    m_kind = v;
    if (v == bkCustom)
        return;
    // The modal results are indexed the same way as the captions, so bkHelp and bkClose both get
    // mrNone.
    static const int results[] = {mrNone, mrOk,    mrCancel, mrNone,   mrYes, mrNo,
                                  mrNone, mrAbort, mrRetry,  mrIgnore, mrAll};
    // Default is set for OK and Yes, and Cancel is set for Cancel and No. Every other kind clears
    // both flags.
    SetDefault(v == bkOK || v == bkYes);
    SetCancel(v == bkCancel || v == bkNo);
    // While loading, a caption already read from the layout is kept and only an empty one is
    // filled. At run time the kind's caption always replaces the current one.
    bool loading = ComponentState().Contains(csLoading);
    if (!loading || Caption().empty())
        SetCaption(KindCaption(v));
    SetModalResult(results[v]);
}

// A bkClose button with no parent form falls back to the ordinary click.
void TBitBtn::Click() {
    // A close button closes its form instead of clicking.
    if (m_kind == bkClose) {
        if (TCustomForm* form = ParentForm()) {
            form->Close();
            return;
        }
    }
    TButton::Click();
}

// ---- TSpeedButton ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
}

// Moving a down button out of every group (index 0) lifts it, except while loading or destroying.
// In those states Down may arrive from the layout before GroupIndex does.
void TSpeedButton::SetGroupIndex(int v) {
    m_groupIndex = v;
    if (v == 0 && m_down && !Quiet())
        SetDown(false);
}

void TSpeedButton::SetDown(bool v) {
    // Only grouped buttons stay down (the layout may give Down before GroupIndex).
    if (m_groupIndex == 0 && !Quiet())
        v = false;
    if (v == m_down)
        return;
    // Pressing a button releases the other buttons of its group under the same parent. Every real
    // change refreshes the widget.
    m_down = v;
    if (v)
        releaseOthers();
    PeerChanged(PeerChange::State);
}

// The released siblings have their fields written directly, not through SetDown, so releasing them
// cannot recurse back into releaseOthers.
void TSpeedButton::releaseOthers() {
    TWinControl* parent = Parent();
    if (!parent || m_groupIndex == 0)
        return;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
            other && other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
            other->m_down = false;
            other->PeerChanged(PeerChange::State);
        }
}

void TSpeedButton::SetFlat(bool v) {
    m_flat = v;
    PeerChanged(PeerChange::State);
}

// In a group, a click presses an up button. A down button goes up only with AllowAllUp, so without
// it one button of the group stays down. The base click runs in every case.
void TSpeedButton::Click() {
    if (m_groupIndex != 0) {
        if (!m_down)
            SetDown(true);
        else if (m_allowAllUp)
            SetDown(false);
    }
    TGraphicControl::Click();
}

} // namespace rt
