// TControl: state, parent relation, messages, and the mirror into the peer.

#include "rt/ui/Controls.h"

#include <algorithm>

#include "ControlPeer.h"
#include "rt/CodePage.h"
#include "rt/ui/Forms.h"

namespace rt {

RT_REGISTER_CLASS(TControl, [](ClassBuilder<TControl>& b) {
    b.integer("Left", &TControl::Left, &TControl::SetLeft);
    b.integer("Top", &TControl::Top, &TControl::SetTop);
    b.integer("Width", &TControl::Width, &TControl::SetWidth);
    b.integer("Height", &TControl::Height, &TControl::SetHeight);
    b.integer(
        "ClientWidth", [](const TControl& c) { return c.ClientWidth(); },
        [](TControl& c, int v) { c.SetClientWidth(v); });
    b.integer(
        "ClientHeight", [](const TControl& c) { return c.ClientHeight(); },
        [](TControl& c, int v) { c.SetClientHeight(v); });
    b.enumeration("Align", &TControl::Align, &TControl::SetAlign,
                  {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
        .SetDefault(alNone);
    b.set("Anchors", &TControl::Anchors, &TControl::SetAnchors,
          {"akLeft", "akTop", "akRight", "akBottom"});
    b.boolean("Visible", &TControl::Visible, [](TControl& c, bool v) {
         c.SetVisible(v);
     }).SetDefault(1);
    b.boolean("Enabled", &TControl::Enabled, [](TControl& c, bool v) {
         c.SetEnabled(v);
     }).SetDefault(1);
    // Caption and Text both write through SetText, so they name the same stored string.
    b.string("Caption", &TControl::Caption, [](TControl& c, const AnsiString& v) { c.SetText(v); });
    b.string("Text", &TControl::Text, [](TControl& c, const AnsiString& v) { c.SetText(v); });
    b.string("Hint", &TControl::Hint, [](TControl& c, const AnsiString& v) { c.SetHint(v); });
    b.boolean("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
    b.boolean("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
        .SetDefault(1);
    b.object("Font", &TControl::Font, &TControl::SetFont);
    b.boolean("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).SetDefault(1);
    b.integer("Color", &TControl::Color, &TControl::SetColor, ColorIdents());
    b.boolean("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
    b.integer("Cursor", &TControl::Cursor, &TControl::SetCursor, CursorIdents())
        .SetDefault(crDefault);
    b.object("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    b.event("OnClick", &TControl::OnClick);
    b.event("OnDblClick", &TControl::OnDblClick);
    b.event("OnMouseDown", &TControl::OnMouseDown);
    b.event("OnMouseUp", &TControl::OnMouseUp);
    b.event("OnMouseMove", &TControl::OnMouseMove);
    b.event("OnResize", &TControl::OnResize);
})

RT_REGISTER_CLASS(TGraphicControl)

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(std::make_unique<TFont>()) {
    // Every font change arrives through fontOnChange, which decides whether ParentFont is dropped.
    m_font->OnChange = TNotifyEvent::bind<&TControl::fontOnChange>(this);
}

// The application is told first, then the widget is detached, then the control leaves its parent's
// list.
TControl::~TControl() {
    Application()->ControlDestroying(this);
    DestroyPeer();
    if (m_parent)
        m_parent->RemoveControl(this);
}

void TControl::DestroyPeer() {
    if (m_peer) {
        m_peer->Detach();
        m_peer.reset();
    }
}

// Setters use Quiet to skip effects that depend on other properties, which may not have their
// final values while loading or destroying.
bool TControl::Quiet() const {
    TComponentState s = ComponentState();
    return s.Contains(csLoading) || s.Contains(csDestroying);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent)
        return;
    // Both checks run before any change, so a rejected parent leaves the control as it was. The
    // second check keeps the parent chain free of cycles.
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (auto* self = dynamic_cast<TWinControl*>(this);
        self && parent && self->ContainsControl(parent))
        throw EInvalidOperation("A control cannot have one of its children as its parent");
    // The widget belongs under the old parent's widget: make a new one under the new parent.
    DestroyPeer();
    if (m_parent)
        m_parent->RemoveControl(this);
    // Inherited font and colour are read again from the new parent. A widget is made only if the
    // new parent already has one.
    if (parent) {
        parent->InsertControl(this);
        if (m_parentFont)
            ParentFontChanged();
        if (m_parentColor)
            ParentColorChanged();
        if (parent->PeerAllocated())
            PeerNeeded();
    }
}

// Negative sizes become 0, and unchanged bounds do nothing. The parent hears of every move, but
// Resize runs only when the size changes and not while the control is quiet.
void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    bool resized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    PeerChanged(PeerChange::Bounds);
    if (m_parent)
        m_parent->childBoundsChanged(this);
    if (resized && !Quiet())
        Resize();
}

// The window reports only a size, so the position is kept.
void TControl::ResizedByWindow(int width, int height) {
    SetBounds(m_left, m_top, width, height);
}

void TControl::SetAlign(TAlign align) {
    if (align == m_align)
        return;
    m_align = align;
    requestAlign();
}

void TControl::requestAlign() {
    if (m_parent)
        m_parent->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    VisibleChanged();
}

// A control shown under a parent that has a widget gets its own widget on first show. Aligned
// controls make the parent realign.
void TControl::VisibleChanged() {
    if (m_visible && !m_peer && m_parent && m_parent->PeerAllocated())
        PeerNeeded();
    PeerChanged(PeerChange::Visible);
    if (m_align != alNone)
        requestAlign();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EnabledChanged();
}

void TControl::EnabledChanged() {
    PeerChanged(PeerChange::Enabled);
}

// True only when this control and every ancestor are visible.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->m_parent)
        if (!c->m_visible)
            return false;
    return true;
}

// Equal text returns early, so TextChanged runs only on a real change and after the widget has
// been told.
void TControl::SetText(std::string_view text) {
    if (text == m_text)
        return;
    m_text = AnsiString(text);
    PeerChanged(PeerChange::Text);
    TextChanged();
}

void TControl::SetHint(std::string_view hint) {
    m_hint = AnsiString(hint);
    PeerChanged(PeerChange::Hint);
}

// With ParentShowHint set, the value comes from the nearest ancestor that does not inherit. A
// control with no parent uses its own flag.
bool TControl::ShowHint() const {
    if (m_parentShowHint && m_parent)
        return m_parent->ShowHint();
    return m_showHint;
}

void TControl::SetShowHint(bool v) {
    m_showHint = v;
    // Setting ShowHint explicitly stops the inheritance.
    m_parentShowHint = false;
    PeerChanged(PeerChange::Hint);
}

// Null is ignored. Otherwise the values are assigned into the control's own font object.
void TControl::SetFont(TFont* font) {
    if (font)
        m_font->Assign(font);
}

void TControl::fontOnChange(TObject*) {
    // m_followingParent marks changes made by ParentFontChanged. Any other change means the
    // control now has its own font and stops following its parent.
    if (!m_followingParent)
        m_parentFont = false;
    FontChanged();
}

void TControl::FontChanged() {
    PeerChanged(PeerChange::Font);
    // Text bytes are read in the font's code page: a new charset means new characters.
    PeerChanged(PeerChange::Text);
}

void TControl::SetParentFont(bool v) {
    const bool was = m_parentFont;
    m_parentFont = v;
    if (v)
        ParentFontChanged();
    else if (was)
        PeerChanged(PeerChange::Font); // the widget may have followed its parent's font
}

void TControl::ParentFontChanged() {
    if (!m_parentFont || !m_parent)
        return;
    // The flag keeps fontOnChange from clearing m_parentFont for this inherited change.
    m_followingParent = true;
    m_font->Assign(m_parent->Font());
    m_followingParent = false;
}

void TControl::SetColor(TColor color) {
    // An equal colour returns before ParentColor is cleared, so setting the colour the control
    // already has keeps the inheritance.
    if (color == m_color)
        return;
    m_color = color;
    if (!m_followingParent)
        m_parentColor = false;
    ColorChanged();
}

void TControl::ColorChanged() {
    PeerChanged(PeerChange::Color);
}

void TControl::SetParentColor(bool v) {
    const bool was = m_parentColor;
    m_parentColor = v;
    if (v)
        ParentColorChanged();
    else if (was)
        PeerChanged(PeerChange::Color); // the widget may have followed its parent's colour
}

void TControl::ParentColorChanged() {
    if (!m_parentColor || !m_parent)
        return;
    m_followingParent = true;
    SetColor(m_parent->Color());
    m_followingParent = false;
}

void TControl::SetCursor(TCursor cursor) {
    m_cursor = cursor;
    PeerChanged(PeerChange::Cursor);
}

void TControl::SetPopupMenu(TComponent* menu) {
    if (m_popupMenu)
        m_popupMenu->RemoveFreeNotification(this);
    m_popupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

// The code page comes from the font's charset and is passed through ResolveCodePage.
Cardinal TControl::CodePage() const {
    return ResolveCodePage(CodePageOfCharset(m_font->Charset()));
}

void TControl::Invalidate() {
    if (m_peer)
        m_peer->Invalidate();
}

void TControl::Repaint() {
    if (m_peer)
        m_peer->Repaint();
}

void TControl::BringToFront() {
    // Only the stacking changes: the parent, the tab order and the focus stay.
    if (m_parent) {
        // The order of m_controls is the stacking order: the end of the list is the front.
        auto& list = m_parent->m_controls;
        list.erase(std::find(list.begin(), list.end(), this));
        list.push_back(this);
    }
    PeerChanged(PeerChange::ZOrder);
}

void TControl::SendToBack() {
    if (m_parent) {
        auto& list = m_parent->m_controls;
        list.erase(std::find(list.begin(), list.end(), this));
        list.insert(list.begin(), this);
    }
    PeerChanged(PeerChange::ZOrder);
}

void TControl::Click() {
    OnClick(this);
}

void TControl::DblClick() {
    OnDblClick(this);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // At most one handler exists per message, so the first match is the only one. Messages without
    // a handler go to WndProc.
    for (auto& [number, handler] : m_handlers)
        if (number == msg) {
            // A copy: the handler may replace itself or free the control.
            TMessageHandler h = handler;
            return h(wParam, lParam);
        }
    return WndProc(msg, wParam, lParam);
}

void TControl::SetMessageHandler(UINT msg, TMessageHandler handler) {
    // Any handler already set for msg is replaced. An empty handler only removes the old one.
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                           [msg](const auto& e) { return e.first == msg; });
    if (it != m_handlers.end())
        m_handlers.erase(it);
    if (handler)
        m_handlers.emplace_back(msg, std::move(handler));
}

LRESULT TControl::WndProc(UINT msg, WPARAM, LPARAM) {
    // WM_PAINT repaints the widget. Every message, painted or not, returns 0.
    switch (msg) {
    case WM_PAINT:
        Repaint();
        return 0;
    default:
        return 0;
    }
}

TComponent* TControl::GetParentComponent() const {
    return m_parent;
}

void TControl::SetParentComponent(TComponent* parent) {
    // Components that are not window controls are ignored as parents.
    if (auto* p = dynamic_cast<TWinControl*>(parent))
        SetParent(p);
}

// After loading, inherited font and colour are applied again, now that the parent's own values are
// in place.
void TControl::Loaded() {
    TComponent::Loaded();
    if (m_parentFont)
        ParentFontChanged();
    if (m_parentColor)
        ParentColorChanged();
}

TCustomForm* TControl::ParentForm() const {
    return GetParentForm(this);
}

// Walks up to the root control. Returns null when the root is not a form or the control is null.
TCustomForm* GetParentForm(const TControl* control) {
    const TControl* c = control;
    while (c && c->Parent())
        c = c->Parent();
    return c ? dynamic_cast<TCustomForm*>(const_cast<TControl*>(c)) : nullptr;
}

void TControl::PeerNeeded() {
    // Ancestors get their widgets first, from the top down.
    if (m_peer || ComponentState().Contains(csDestroying))
        return;
    if (m_parent)
        m_parent->PeerNeeded();
    if (m_peer) // the parent's creation made this one's
        return;
    m_peer = CreatePeerFor(*this);
    // A new widget is first synced with the control's whole state, and only then does PeerCreated
    // run.
    if (m_peer) {
        m_peer->SyncAll();
        PeerCreated();
    }
}

// Changes made before a widget exists are dropped. SyncAll copies the full state once the widget
// is made.
void TControl::PeerChanged(PeerChange what) {
    if (m_peer)
        m_peer->Changed(what);
}

void TControl::MouseDownFromWindow(TMouseButton button, TShiftState shift, int x, int y) {
    MouseDown(button, shift, x, y);
}

void TControl::MouseUpFromWindow(TMouseButton button, TShiftState shift, int x, int y) {
    MouseUp(button, shift, x, y);
}

void TControl::MouseMoveFromWindow(TShiftState shift, int x, int y) {
    MouseMove(shift, x, y);
}

void TControl::MouseEnterFromWindow() {
    Application()->HintMouseEnter(this);
}

void TControl::MouseLeaveFromWindow() {
    Application()->HintMouseLeave(this);
}

// Returns the text before the first '|', or the whole hint when there is none.
AnsiString GetShortHint(std::string_view hint) {
    return AnsiString(hint.substr(0, hint.find('|')));
}

// Returns the text after the first '|', or the whole hint when there is none. For example,
// "Save|Saves the file" gives "Saves the file".
AnsiString GetLongHint(std::string_view hint) {
    std::size_t bar = hint.find('|');
    return AnsiString(bar == std::string_view::npos ? hint : hint.substr(bar + 1));
}

} // namespace rt
