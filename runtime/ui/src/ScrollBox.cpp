// Scrolling controls: TControlScrollBar, TScrollingWinControl and TScrollBox.

#include <algorithm>

#include "rt/ui/Forms.h"

namespace rt {

RT_REGISTER_CLASS(TControlScrollBar, [](ClassBuilder<TControlScrollBar>& b) {
    b.integer("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition)
        .SetDefault(0);
    b.integer("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).SetDefault(0);
    b.boolean("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).SetDefault(1);
    b.integer("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement)
        .SetDefault(8);
})

RT_REGISTER_CLASS(TScrollingWinControl, [](ClassBuilder<TScrollingWinControl>& b) {
    b.boolean("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll)
        .SetDefault(1);
    b.object("HorzScrollBar", &TScrollingWinControl::HorzScrollBar);
    b.object("VertScrollBar", &TScrollingWinControl::VertScrollBar);
})

RT_REGISTER_CLASS(TScrollBox, [](ClassBuilder<TScrollBox>& b) {
    b.enumeration("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle,
                  {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
        .SetDefault(bsSingle);
})

// ---- TControlScrollBar -----------------------------------------------------------------------

int TControlScrollBar::ClientExtent() const {
    // This is the client size along this bar's axis; the owner's ClientWidth and ClientHeight
    // already subtract the other bar when it shows.
    return m_kind == sbHorizontal ? m_control->ClientWidth() : m_control->ClientHeight();
}

// The range is compared with the outer size less both borders, not with ClientExtent, because
// ClientWidth and ClientHeight call this method themselves. Example: Width 200 with BorderSize 2
// leaves 196, so Range 196 keeps the bar hidden and 197 shows it. A bar with Visible false never
// shows.
bool TControlScrollBar::IsScrollBarVisible() const {
    // The other bar's size counts only when it is shown itself; one round settles it.
    int size = m_kind == sbHorizontal ? m_control->Width() : m_control->Height();
    size -= 2 * m_control->BorderSize();
    return m_visible && m_range > size;
}

void TControlScrollBar::SetPosition(int v) {
    // The largest position puts the end of the range at the client edge. Example: range 500 with a
    // client extent of 180 allows 0..320. A range smaller than the client allows only 0.
    int most = std::max(0, m_range - ClientExtent());
    v = std::clamp(v, 0, most);
    if (v == m_position)
        return;
    // Children move opposite to the position: going from 0 to 40 gives delta -40, which shifts
    // them 40 pixels left or up.
    int delta = m_position - v;
    m_position = v;
    if (m_kind == sbHorizontal)
        m_control->ScrollBy(delta, 0);
    else
        m_control->ScrollBy(0, delta);
}

// Marking the range as set stops updateRanges from overwriting it with the children's extent while
// AutoScroll is on.
void TControlScrollBar::SetRange(int v) {
    if (m_kind == sbHorizontal)
        m_control->m_horzRangeSet = true;
    else
        m_control->m_vertRangeSet = true;
    m_range = std::max(v, 0);
    SetPosition(m_position); // keeps it within the new range
    m_control->PeerChanged(PeerChange::State);
}

void TControlScrollBar::SetVisible(bool v) {
    m_visible = v;
    m_control->PeerChanged(PeerChange::State);
}

// ---- TScrollingWinControl --------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), m_horz(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      m_vert(std::make_unique<TControlScrollBar>(this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() {
    Destroying();
}

void TScrollingWinControl::SetAutoScroll(bool v) {
    m_autoScroll = v;
    updateRanges();
}

// The result never goes below 0. The null check lets this run before m_vert has been built.
int TScrollingWinControl::ClientWidth() const {
    int w = Width() - 2 * BorderSize();
    if (m_vert && m_vert->IsScrollBarVisible())
        w -= ScrollBarSize;
    return std::max(w, 0);
}

int TScrollingWinControl::ClientHeight() const {
    int h = Height() - 2 * BorderSize();
    if (m_horz && m_horz->IsScrollBarVisible())
        h -= ScrollBarSize;
    return std::max(h, 0);
}

// Only children with alNone move; aligned children keep their place. Alignment is disabled during
// the move and re-enabled on both the normal and the exception path. m_scrolling makes
// updateRanges return early while the children are being moved.
void TScrollingWinControl::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    m_scrolling = true;
    DisableAlign();
    try {
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (c->Align() == alNone)
                c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
        }
    } catch (...) {
        EnableAlign();
        m_scrolling = false;
        throw;
    }
    EnableAlign();
    m_scrolling = false;
    PeerChanged(PeerChange::State);
}

// Nothing happens while scrolling or Quiet. With AutoScroll, any range not set explicitly follows
// the extent of the visible unaligned children. Both positions are re-clamped either way.
void TScrollingWinControl::updateRanges() {
    if (m_scrolling || Quiet())
        return;
    if (m_autoScroll) {
        // The extent of the unaligned children, measured from the unscrolled origin.
        int right = 0;
        int bottom = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (!c->Visible() || c->Align() != alNone)
                continue;
            // Adding the current position undoes the scroll shift. Example: a child at Left 10
            // while scrolled by 40, with Width 100, gives right 150.
            right = std::max(right, c->Left() + c->Width() + m_horz->m_position);
            bottom = std::max(bottom, c->Top() + c->Height() + m_vert->m_position);
        }
        if (!m_horzRangeSet)
            m_horz->m_range = right;
        if (!m_vertRangeSet)
            m_vert->m_range = bottom;
    }
    m_horz->SetPosition(m_horz->m_position);
    m_vert->SetPosition(m_vert->m_position);
    PeerChanged(PeerChange::State);
}

void TScrollingWinControl::ChildrenChanged() {
    updateRanges();
}

void TScrollingWinControl::Loaded() {
    TWinControl::Loaded();
    updateRanges();
}

// Each axis scrolls by the least amount that shows the control. If the control starts before the
// client area, the view moves back by that much. If it ends past the edge, the view moves forward
// by the overshoot, capped at its start so the start stays visible. Example: client 200 and
// control 150..260 shift by 60; control 150..500 shifts by 150.
void TScrollingWinControl::ScrollInView(TControl* control) {
    if (!control || control == this || !ContainsControl(control))
        return;
    // The control's rectangle in this one's client coordinates.
    int left = 0;
    int top = 0;
    const TControl* c = control;
    // Offsets are summed up the parent chain; the ContainsControl check above guarantees the walk
    // reaches this control.
    for (; c && c != this; c = c->Parent()) {
        left += c->Left();
        top += c->Top();
    }
    int right = left + control->Width();
    int bottom = top + control->Height();
    auto scroll = [](TControlScrollBar* bar, int start, int end) {
        int extent = bar->ClientExtent();
        if (start < 0)
            bar->SetPosition(bar->Position() + start);
        else if (end > extent)
            bar->SetPosition(bar->Position() + std::min(start, end - extent));
    };
    scroll(m_horz.get(), left, right);
    scroll(m_vert.get(), top, bottom);
}

// Positions reported by the window pass through SetPosition and are clamped just like positions
// set from code.
void TScrollingWinControl::ScrolledByWindow(TScrollBarKind kind, int position) {
    (kind == sbHorizontal ? m_horz : m_vert)->SetPosition(position);
}

// ---- TScrollBox ------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TFormBorderStyle v) {
    // Every style other than bsNone is stored as bsSingle.
    m_borderStyle = v == bsNone ? bsNone : bsSingle;
    Realign();
    PeerChanged(PeerChange::State);
}

TRect TScrollBox::AlignRect() const {
    return ClientRect();
}

} // namespace rt
