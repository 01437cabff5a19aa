// TWinControl: children, aligned layout, tab order, focus, handles and key routing.

#include <algorithm>

#include "ControlPeer.h"
#include "HandleTable.h"
#include "rt/ui/Controls.h"
#include "rt/ui/Forms.h"

namespace rt {

// Keeps a windowed control's children, lays them out and routes focus and keys. Inserting or
// removing a child updates the child list and the tab list, and an aligned child triggers Realign,
// which doAlign carries out in the order top, bottom, left, right, client while m_aligning blocks
// re-entry. Resizes move anchored children before realigning. Tab order is each parent's
// m_tabList, fixed up after loading. Focus changes go through the parent form, and keys reach a
// previewing form before the control.
RT_REGISTER_CLASS(TWinControl, [](ClassBuilder<TWinControl>& b) {
    b.integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
    b.boolean("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
    b.event("OnEnter", &TWinControl::OnEnter);
    b.event("OnExit", &TWinControl::OnExit);
    b.event("OnKeyDown", &TWinControl::OnKeyDown);
    b.event("OnKeyPress", &TWinControl::OnKeyPress);
    b.event("OnKeyUp", &TWinControl::OnKeyUp);
})

RT_REGISTER_CLASS(TCustomControl)

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    Destroying();
    // Children go first, each taking its widget with it, as the platform frees them.
    while (!m_controls.empty())
        delete m_controls.back();
    if (m_handle) {
        handles::Release(m_handle);
        m_handle = 0;
    }
}

TControl* TWinControl::Controls(int index) const {
    // Only 0..ControlCount()-1 is accepted; -1 or ControlCount() throws EListError.
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_controls[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
    // Walks up through the parents, so the result is true for this control itself and for any
    // descendant, not only direct children; null gives false.
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::InsertControl(TControl* control) {
    // The child goes to the end of the z-order, and a windowed child joins the end of the tab list
    // once. Only an aligned child forces a Realign.
    m_controls.push_back(control);
    control->m_parent = this;
    if (auto* w = dynamic_cast<TWinControl*>(control))
        if (std::find(m_tabList.begin(), m_tabList.end(), w) == m_tabList.end())
            m_tabList.push_back(w);
    if (control->Align() != alNone)
        Realign();
    ChildrenChanged();
}

void TWinControl::RemoveControl(TControl* control) {
    // Unknown controls are ignored. The form is told while the control is still listed and
    // parented. While this control is destroying, no realign or change notice follows.
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    if (TCustomForm* form = ParentForm())
        form->ControlRemoved(control);
    m_controls.erase(it);
    if (auto* w = dynamic_cast<TWinControl*>(control))
        std::erase(m_tabList, w);
    control->m_parent = nullptr;
    if (ComponentState().Contains(csDestroying))
        return;
    if (control->Align() != alNone)
        Realign();
    ChildrenChanged();
}

void TWinControl::Notification(TComponent* component, TOperation operation) {
    TControl::Notification(component, operation);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Drops the popup-menu reference when that menu announces its removal.
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
}

// ---- Layout ----------------------------------------------------------------------------------

void TWinControl::EnableAlign() {
    // Only the call that brings the count to zero realigns, and only if a realign was asked for
    // meanwhile; calls at zero do nothing.
    if (m_alignDisabled > 0 && --m_alignDisabled == 0 && m_alignPending)
        Realign();
}

void TWinControl::Realign() {
    // While alignment is disabled or the component is loading or destroying, the request is only
    // recorded for EnableAlign or Loaded.
    if (m_alignDisabled > 0 || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csDestroying)) {
        m_alignPending = true;
        return;
    }
    // doAlign moves children, whose bound changes can ask for a realign again; this stops that
    // nested request.
    if (m_aligning)
        return;
    m_alignPending = false;
    m_aligning = true;
    try {
        doAlign();
    } catch (...) {
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

namespace {

// True when a is placed before b among controls of the same alignment.
bool placedBefore(const TControl* a, const TControl* b, TAlign align) {
    // Top and left compare leading edges strictly; bottom and right compare trailing edges with
    // >=, so the control reaching furthest down or right is taken first and docks against that
    // edge.
    switch (align) {
    case alTop:
        return a->Top() < b->Top();
    case alBottom:
        return a->Top() + a->Height() >= b->Top() + b->Height();
    case alLeft:
        return a->Left() < b->Left();
    case alRight:
        return a->Left() + a->Width() >= b->Left() + b->Width();
    default:
        return false;
    }
}

} // namespace

void TWinControl::doAlign() {
    TRect r = AlignRect();
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : m_controls) {
            if (c->Align() != align || !c->Visible())
                continue;
            // Insertion by position; equal positions keep the z-order.
            auto at = std::find_if(list.begin(), list.end(),
                                   [&](TControl* other) { return placedBefore(c, other, align); });
            list.insert(at, c);
        }
        for (TControl* c : list) {
            int w = c->Width();
            int h = c->Height();
            switch (align) {
            case alTop:
                c->SetBounds(r.Left, r.Top, r.Width(), h);
                // r advances by the height the child has after SetBounds.
                r.Top += c->Height();
                break;
            case alBottom:
                r.Bottom -= h;
                c->SetBounds(r.Left, r.Bottom, r.Width(), h);
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, w, r.Height());
                r.Left += c->Width();
                break;
            case alRight:
                r.Right -= w;
                c->SetBounds(r.Right, r.Top, w, r.Height());
                break;
            default:
                c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
                break;
            }
        }
    }
}

void TWinControl::childBoundsChanged(TControl* child) {
    // Changes made by doAlign itself are not realigned again.
    if (child->Align() != alNone && !m_aligning)
        Realign();
    if (!Quiet())
        ChildrenChanged();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // The old sizes are read before the base call changes them. A pure move returns early, as
    // neither anchors nor alignment depend on position.
    bool resized = width != Width() || height != Height();
    int oldClientWidth = ClientWidth();
    int oldClientHeight = ClientHeight();
    TControl::SetBounds(left, top, width, height);
    if (!resized)
        return;
    if (!Quiet())
        applyAnchors(ClientWidth() - oldClientWidth, ClientHeight() - oldClientHeight);
    Realign();
}

// Aligned children and those with the default left/top anchors are skipped. Per axis, both edges
// anchored stretches the size, only the far edge moves the control, and neither edge moves it by
// half. Example with dw 20: akRight alone adds 20 to Left, akLeft with akRight adds 20 to Width,
// and no horizontal anchor adds 10 to Left.
void TWinControl::applyAnchors(int dw, int dh) {
    if (dw == 0 && dh == 0)
        return;
    // A copy: a child's resize handler may add or remove controls.
    std::vector<TControl*> children = m_controls;
    for (TControl* c : children) {
        TAnchors a = c->Anchors();
        if (c->Align() != alNone || a == TAnchors{akLeft, akTop})
            continue;
        int left = c->Left();
        int top = c->Top();
        int width = c->Width();
        int height = c->Height();
        if (a.Contains(akRight))
            (a.Contains(akLeft) ? width : left) += dw;
        else if (!a.Contains(akLeft))
            left += dw / 2;
        if (a.Contains(akBottom))
            (a.Contains(akTop) ? height : top) += dh;
        else if (!a.Contains(akTop))
            top += dh / 2;
        c->SetBounds(left, top, width, height);
    }
}

void TWinControl::ResizedByWindow(int width, int height) {
    // A resize reported by the window system goes through SetBounds, so anchors and alignment
    // follow it.
    SetBounds(Left(), Top(), width, height);
}

void TWinControl::VisibleChanged() {
    TControl::VisibleChanged();
    if (!Visible())
        if (TCustomForm* form = ParentForm(); form && form != this)
            form->ControlRemoved(this);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* c : m_controls)
        c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    for (TControl* c : m_controls)
        c->ParentColorChanged();
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Runs after all children are read, then any realign deferred while loading.
    fixupTabList();
    if (m_alignPending)
        Realign();
}

// ---- Tab order -------------------------------------------------------------------------------

int TWinControl::TabOrder() const {
    // Returns the position in the parent's tab list, or -1 with no parent or when this control is
    // not in it.
    if (!Parent())
        return -1;
    const auto& list = Parent()->m_tabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (ComponentState().Contains(csReading)) {
        // Applied once the parent's children are all read, as the platform fixes up its list.
        m_readTabOrder = order;
        return;
    }
    if (!Parent())
        return;
    auto& list = Parent()->m_tabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    int count = static_cast<int>(list.size());
    // With three entries, 7 becomes 2 and -5 becomes 0; the count taken before the erase equals
    // the length after reinsertion.
    order = std::clamp(order, 0, count - 1);
    list.erase(it);
    list.insert(list.begin() + order, this);
}

// Entries with a read order come first, sorted by it with ties kept in list order, then the rest
// in their previous order. Example: A(2), B(none), C(0) gives C, A, B. Read orders are reset so a
// later fix-up leaves them alone.
void TWinControl::fixupTabList() {
    auto key = [](const TWinControl* c) { return c->m_readTabOrder; };
    std::vector<TWinControl*> ordered;
    std::vector<TWinControl*> unordered;
    for (TWinControl* c : m_tabList)
        (key(c) >= 0 ? ordered : unordered).push_back(c);
    if (ordered.empty())
        return;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](TWinControl* a, TWinControl* b) { return key(a) < key(b); });
    for (TWinControl* c : ordered)
        c->m_readTabOrder = -1;
    m_tabList = std::move(ordered);
    m_tabList.insert(m_tabList.end(), unordered.begin(), unordered.end());
}

// Depth first: each windowed child, then its own tab list. The list is appended to, not cleared.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* c : m_tabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    // Inside a form, focus goes through the form's FocusControl; the form itself, or a control
    // without one, checks CanFocus and focuses its peer.
    TCustomForm* form = ParentForm();
    if (form && form != this) {
        form->FocusControl(this);
        return;
    }
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (ControlPeer* p = Peer())
        p->SetFocus();
}

bool TWinControl::Focused() const {
    TCustomForm* form = ParentForm();
    if (!form)
        return false;
    // A form counts as focused when it has no active control.
    return form == this ? form->ActiveControl() == nullptr : form->ActiveControl() == this;
}

// Steps round the flattened tab list from current, wrapping at both ends, and returns the first
// focusable control other than current that passes the tab-stop and direct-child tests, or null
// after one turn. Example: list A, B, C, current C, forward: start is 2 and the first step gives
// A. An unlisted current starts at the first entry forward, or the last going back.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    int count = static_cast<int>(list.size());
    if (count == 0)
        return nullptr;
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    if (start == count)
        start = goForward ? count - 1 : 0;
    int i = start;
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        if (c == current)
            continue;
        if ((!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this) &&
            c->CanFocus())
            return c;
    } while (i != start);
    return nullptr;
}

bool TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    // Without tab-stop checks, only direct children are candidates.
    TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
    if (!next)
        return false;
    next->SetFocus();
    return true;
}

// ---- Handle and peer -------------------------------------------------------------------------

HWND TWinControl::Handle() {
    // Allocated on first request, when the peer is also asked for.
    if (!m_handle) {
        m_handle = handles::Allocate(this);
        PeerNeeded();
    }
    return m_handle;
}

void TWinControl::PeerCreated() {
    // A hidden child gets its widget when it is first shown (VisibleChanged) or asked for.
    for (TControl* c : m_controls)
        if (c->Visible())
            c->PeerNeeded();
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS:
        if (CanFocus())
            SetFocus();
        return 0;
    default:
        return TControl::WndProc(msg, wParam, lParam);
    }
}

// ---- Keys and focus from the window system ---------------------------------------------------

bool TWinControl::KeyDownFromWindow(Word& key, TShiftState shift) {
    // Returns true when the key was consumed, shown by a handler setting it to 0; a previewing
    // form sees it first. A key the control wants returns false for its widget; others go to the
    // form's DialogKey, or the control's own without a form.
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->DoKeyDown(key, shift);
        if (key == 0)
            return true;
    }
    DoKeyDown(key, shift);
    if (key == 0)
        return true;
    if (WantsKey(key))
        return false;
    return form ? form->DialogKey(key, shift) : DialogKey(key, shift);
}

void TWinControl::KeyPressFromWindow(char& key) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->DoKeyPress(key);
        if (key == 0)
            return;
    }
    DoKeyPress(key);
}

void TWinControl::KeyUpFromWindow(Word& key, TShiftState shift) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->DoKeyUp(key, shift);
        if (key == 0)
            return;
    }
    DoKeyUp(key, shift);
}

bool TWinControl::DialogKey(Word, TShiftState) {
    return false;
}

// The form keeps the active control, so it is told of focus from the window system; nothing is
// reported while Quiet().
void TWinControl::FocusedByWindow() {
    if (Quiet())
        return;
    TCustomForm* form = ParentForm();
    if (form && form != this)
        form->FocusChangedByWindow(this);
}

} // namespace rt
