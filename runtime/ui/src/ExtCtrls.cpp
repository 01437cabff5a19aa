// TPanel.

#include "rt/ui/ExtCtrls.h"

#include <algorithm>

namespace rt {

namespace {
const std::vector<AnsiString> bevelNames{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
}

RT_REGISTER_CLASS(TCustomPanel, [](ClassBuilder<TCustomPanel>& b) {
    b.enumeration("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, bevelNames)
        .SetDefault(bvNone);
    b.enumeration("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bevelNames)
        .SetDefault(bvRaised);
    b.integer("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).SetDefault(1);
    b.integer("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
        .SetDefault(0);
    b.enumeration("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment,
                  {"taLeftJustify", "taRightJustify", "taCenter"})
        .SetDefault(taCenter);
})

RT_REGISTER_CLASS(TPanel)

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TPanelBevel v) {
    m_bevelInner = v;
    PeerChanged(PeerChange::State);
    Realign();
}

void TCustomPanel::SetBevelOuter(TPanelBevel v) {
    m_bevelOuter = v;
    PeerChanged(PeerChange::State);
    Realign();
}

void TCustomPanel::SetBevelWidth(int v) {
    m_bevelWidth = std::max(v, 1);
    PeerChanged(PeerChange::State);
    Realign();
}

void TCustomPanel::SetBorderWidth(int v) {
    m_borderWidth = std::max(v, 0);
    Realign();
}

void TCustomPanel::SetAlignment(TAlignment v) {
    m_alignment = v;
    PeerChanged(PeerChange::State);
}

TRect TCustomPanel::AlignRect() const {
    int inset = m_borderWidth;
    if (m_bevelOuter != bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != bvNone)
        inset += m_bevelWidth;
    TRect r = ClientRect();
    r.Left += inset;
    r.Top += inset;
    r.Right = std::max(r.Left, r.Right - inset);
    r.Bottom = std::max(r.Top, r.Bottom - inset);
    return r;
}

} // namespace rt
