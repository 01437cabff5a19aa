// TSplitter: resizes the aligned control next to it while dragged.

#include <algorithm>

#include "rt/ui/ExtCtrls.h"

namespace rt {

RT_REGISTER_CLASS(TSplitter, [](ClassBuilder<TSplitter>& b) {
    b.integer("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).SetDefault(30);
    b.boolean("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).SetDefault(1);
    b.boolean("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled);
    b.enumeration("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle,
                  {"rsNone", "rsLine", "rsUpdate", "rsPattern"})
        .SetDefault(rsPattern);
    b.event("OnCanResize", &TSplitter::OnCanResize);
    b.event("OnMoved", &TSplitter::OnMoved);
})

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool v) {
    m_beveled = v;
    PeerChanged(PeerChange::State);
}

// The result is the first visible sibling, in control order, with the same Align whose facing edge
// meets the splitter exactly. For alLeft that means the sibling's right edge equals the splitter's
// Left. It is null when the splitter has no parent, when Align is alNone or alClient, or when no
// sibling touches.
TControl* TSplitter::ResizeControl() const {
    TWinControl* parent = Parent();
    if (!parent || Align() == alNone || Align() == alClient)
        return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        bool touches = false;
        switch (Align()) {
        case alLeft:
            touches = c->Left() + c->Width() == Left();
            break;
        case alRight:
            touches = c->Left() == Left() + Width();
            break;
        case alTop:
            touches = c->Top() + c->Height() == Top();
            break;
        case alBottom:
            touches = c->Top() == Top() + Height();
            break;
        default:
            break;
        }
        if (touches)
            return c;
    }
    return nullptr;
}

// For alLeft and alTop the size grows with delta; for alRight and alBottom the sign flips. The
// size is capped so MinSize stays free in the remaining room. Below MinSize it becomes MinSize, or
// 0 under AutoSnap when it is under half of MinSize. Example: MinSize 30 turns 12 into 0 and 20
// into 30.
int TSplitter::sizeFor(TControl* control, int startSize, int delta) const {
    bool grows = Align() == alLeft || Align() == alTop;
    int size = startSize + (grows ? delta : -delta);
    // What the other controls along the axis take; the space left over keeps MinSize.
    TRect area = Parent()->AlignRect();
    int room = vertical() ? area.Height() : area.Width();
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c == control || !c->Visible())
            continue;
        bool along = vertical() ? (c->Align() == alTop || c->Align() == alBottom)
                                : (c->Align() == alLeft || c->Align() == alRight);
        if (along)
            room -= vertical() ? c->Height() : c->Width();
    }
    size = std::min(size, room - m_minSize);
    if (size < m_minSize)
        size = m_autoSnap && size < m_minSize / 2 ? 0 : m_minSize;
    return std::max(size, 0);
}

// OnCanResize may veto the size or replace it. The second size check catches a handler that set it
// back to the current size. The result is false whenever nothing changed.
bool TSplitter::applySize(TControl* control, int size) {
    int current = vertical() ? control->Height() : control->Width();
    if (size == current)
        return false;
    bool accept = true;
    OnCanResize(this, size, accept);
    if (!accept || size == current || size < 0)
        return false;
    switch (Align()) {
    case alLeft:
    case alRight:
        control->SetWidth(size);
        break;
    default:
        control->SetHeight(size);
        break;
    }
    return true;
}

// The size is changed relative to the current size, not to a drag start; OnMoved fires once for
// each change that is applied.
bool TSplitter::DragBy(int delta) {
    TControl* control = ResizeControl();
    if (!control || delta == 0)
        return false;
    int start = vertical() ? control->Height() : control->Width();
    if (!applySize(control, sizeFor(control, start, delta)))
        return false;
    OnMoved(this);
    return true;
}

// The start size and the pointer position are recorded in parent coordinates. With no target,
// m_dragControl stays null and later moves are ignored.
void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    m_dragControl = ResizeControl();
    if (!m_dragControl)
        return;
    m_dragStartSize = vertical() ? m_dragControl->Height() : m_dragControl->Width();
    m_dragStartPos = vertical() ? Top() + y : Left() + x;
    m_dragMoved = false;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragControl)
        return;
    if (m_dragControl->Parent() != Parent()) {
        m_dragControl = nullptr; // the control left while dragged
        return;
    }
    // In parent coordinates: the splitter itself moves while the control resizes.
    int pos = vertical() ? Top() + y : Left() + x;
    // Each move is computed from the drag start rather than the previous step, so clamping on one
    // move leaves no error behind for later moves.
    int size = sizeFor(m_dragControl, m_dragStartSize, pos - m_dragStartPos);
    if (applySize(m_dragControl, size))
        m_dragMoved = true;
}

// The drag state is read and cleared before the base handler runs. OnMoved then fires once per
// drag, and only when some move changed the size.
void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    bool moved = m_dragControl && m_dragMoved;
    m_dragControl = nullptr;
    TGraphicControl::MouseUp(button, shift, x, y);
    if (moved)
        OnMoved(this);
}

} // namespace rt
