#pragma once
// The control model: TControl (anything on a form), TWinControl (a control that can hold
// children and take the focus), and the TGraphicControl / TCustomControl split.
//
// A control keeps its own state (bounds, caption, font, colour, visibility, tab order...) and
// mirrors it into a window-system peer (a Qt widget) created on demand: when Handle is asked
// for, or when the control's form is shown. Input from the peer comes back through the
// ...FromWindow methods, which run the classic key and focus routing.
//
// Deviations from the platform:
// - Every control, windowed or not, gets a peer; only TWinControl has a Handle number.
// - Focused() means "the active control of its form", also while the form is not the active
//   window (the offscreen test platform has no real activation).
// - Anchors apply to controls with Align alNone when their parent's size changes: a control
//   anchored to both sides of a direction stretches, to the far side only moves, to neither
//   keeps its centre (all by the change, not by proportions remembered from design time).
// - Text and Caption are the same bytes for every control (no separate window text).
// - A parent frees its child controls when it is freed, as on the platform; the children are
//   still removed from their owner by their own destructors.

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Component.h"
#include "rt/Graphics.h"
#include "rt/ui/Messages.h"

namespace rt {

class TWinControl;
class TCustomForm;
class ControlPeer;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}

using TMouseEvent =
    TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;

// A handler of one message number, installed per control (see TControl::SetMessageHandler).
using TMessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

// What changed in a control, told to its peer so it can update its widget.
enum class PeerChange { Bounds, Visible, Enabled, Text, Font, Color, Cursor, Hint, ZOrder, State };

class TControl : public TComponent {
    RT_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* owner = nullptr);
    ~TControl() override;

    // ---- Parent and layout ----
    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Rect(m_left, m_top, m_left + m_width, m_top + m_height); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The client area; a plain control's is its whole size.
    virtual int ClientWidth() const { return m_width; }
    virtual int ClientHeight() const { return m_height; }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors) { m_anchors = anchors; }

    // ---- State ----
    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    // True when this control and all its parents are visible.
    bool Showing() const;
    const AnsiString& Caption() const { return m_text; }
    void SetCaption(std::string_view text) { SetText(text); }
    const AnsiString& Text() const { return m_text; }
    void SetText(std::string_view text);
    const AnsiString& Hint() const { return m_hint; }
    void SetHint(std::string_view hint);
    // ShowHint as set, and as taken from the parent while ParentShowHint is true.
    bool ShowHint() const;
    void SetShowHint(bool v);
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool v) { m_parentShowHint = v; }
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* font);
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool v);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool v);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    // The shortcut menu; the menus unit supplies TPopupMenu, any component is accepted here.
    TComponent* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TComponent* menu);
    // The code page of this control's text: its font's character set names it.
    Cardinal CodePage() const;

    // ---- Actions ----
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void Invalidate();
    void Repaint();
    void Update() { Repaint(); }
    void BringToFront();
    void SendToBack();
    // Fires OnClick (buttons do more first).
    virtual void Click();
    // True when this control takes the dialog key (Enter, Escape) of its form; focused is the
    // form's active control. Buttons answer for Default and Cancel.
    virtual bool AnswersDialogKey(Word key, const TWinControl* focused) const {
        (void)key;
        (void)focused;
        return false;
    }
    virtual void DblClick();

    // ---- Messages ----
    // Dispatches msg to the handler installed for it, else to WndProc.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Installs (or, with an empty handler, removes) the handler of one message number.
    void SetMessageHandler(UINT msg, TMessageHandler handler);

    // ---- Streaming ----
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void Loaded() override;

    // The form this control sits on (the control itself for a form), or nullptr.
    TCustomForm* ParentForm() const;

    // ---- The window side ----
    // The peer, or nullptr while none exists.
    ControlPeer* Peer() const { return m_peer.get(); }
    // Creates the peer (and the parent's) when the window system is available.
    void PeerNeeded();
    bool PeerAllocated() const { return m_peer != nullptr; }
    // Input from the peer: mouse buttons and movement in client coordinates.
    void MouseDownFromWindow(TMouseButton button, TShiftState shift, int x, int y);
    void MouseUpFromWindow(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMoveFromWindow(TShiftState shift, int x, int y);
    // The mouse entered or left the control (Application's Hint follows it).
    void MouseEnterFromWindow();
    void MouseLeaveFromWindow();
    // The peer's widget was resized by the window system (client size).
    virtual void ResizedByWindow(int width, int height);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

protected:
    // Default handling of messages without an installed handler.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Tells the peer about a change (no-op without a peer).
    void PeerChanged(PeerChange what);
    // Hooks for descendants.
    virtual void TextChanged() {}
    virtual void Resize() { OnResize(this); }
    virtual void VisibleChanged();
    virtual void EnabledChanged();
    virtual void FontChanged();
    virtual void ColorChanged();
    // The parent's font or colour changed; follow it when ParentFont/ParentColor.
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    // Called once a peer exists for this control (children's are made here by TWinControl).
    virtual void PeerCreated() {}
    // Mouse input in client coordinates; the defaults fire the events.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
        OnMouseDown(this, button, shift, x, y);
    }
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
        OnMouseUp(this, button, shift, x, y);
    }
    virtual void MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }
    void Notification(TComponent* component, TOperation operation) override;
    void DestroyPeer();
    // True while the control is being loaded or freed (no layout, no events).
    bool Quiet() const;
    // Sets the visibility without any effect (a form starts hidden).
    void InitVisible(bool visible) { m_visible = visible; }

private:
    friend class TWinControl;
    void fontOnChange(TObject* sender);
    void requestAlign();

    TWinControl* m_parent = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TAlign m_align = alNone;
    TAnchors m_anchors{akLeft, akTop};
    bool m_visible = true;
    bool m_enabled = true;
    AnsiString m_text;
    AnsiString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    bool m_followingParent = false;
    TColor m_color = clBtnFace;
    bool m_parentColor = false;
    TCursor m_cursor = crDefault;
    TComponent* m_popupMenu = nullptr;
    std::vector<std::pair<UINT, TMessageHandler>> m_handlers;
    std::unique_ptr<ControlPeer> m_peer;
};

// A control without a window of its own on the platform (labels, shapes).
class TGraphicControl : public TControl {
    RT_CLASS(TGraphicControl, TControl)
public:
    using TControl::TControl;
};

class TWinControl : public TControl {
    RT_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* owner = nullptr);
    ~TWinControl() override;

    // ---- Children ----
    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    // The child at index (z-order, the first is the bottom); EListError when out of range.
    TControl* Controls(int index) const;
    // True when control is this one or sits somewhere inside it.
    bool ContainsControl(const TControl* control) const;
    // Inserts/removes a child; SetParent calls these.
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    // ---- Layout ----
    // The area children are aligned in, in client coordinates (panels leave their bevel out).
    virtual TRect AlignRect() const { return ClientRect(); }
    // Lays out the aligned children: top, bottom, left, right, then client.
    void Realign();
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();

    // ---- Tab order and focus ----
    // The position in the parent's tab list (-1 without parent).
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool v) { m_tabStop = v; }
    // The windowed children in tab order.
    const std::vector<TWinControl*>& TabList() const { return m_tabList; }
    // Collects the windowed controls inside this one in tab order, depth first.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // True when this control and all its parents are visible and enabled.
    virtual bool CanFocus() const;
    // Makes this the active control of its form; EInvalidOperation when it cannot take focus.
    virtual void SetFocus();
    bool Focused() const;
    // The control after (or before) current in tab order among this one's descendants;
    // checkTabStop skips controls with TabStop false; checkParent keeps to current's parent.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    // Moves the focus to the next control as Tab does; true when a control took it.
    bool SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    // ---- Handle ----
    // The window handle: a small number > 0, allocated (with the peer) on first use.
    HWND Handle();
    bool HandleAllocated() const { return m_handle != 0; }
    void HandleNeeded() { (void)Handle(); }
    // The control that owns handle, or nullptr.
    static TWinControl* FindControl(HWND handle);

    // ---- Keyboard ----
    // Whether the control handles this key itself rather than the form (arrows in an edit).
    virtual bool WantsKey(Word key) const {
        (void)key;
        return false;
    }
    // The key routing of a key press: the form's key preview, this control's OnKeyDown, then
    // the dialog keys (Tab, arrows, Enter for the default button, Escape for the cancel
    // button). Returns true when the key was used up (the widget must not see it).
    bool KeyDownFromWindow(Word& key, TShiftState shift);
    // The character routing of one byte: key preview, then OnKeyPress; key may come back
    // changed or 0 (swallowed).
    void KeyPressFromWindow(char& key);
    void KeyUpFromWindow(Word& key, TShiftState shift);
    // The window system moved the focus to this control.
    void FocusedByWindow();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

    // Fires the events; the form overrides these to add key preview ordering.
    virtual void DoEnter() { OnEnter(this); }
    virtual void DoExit() { OnExit(this); }
    virtual void DoKeyDown(Word& key, TShiftState shift) { OnKeyDown(this, key, shift); }
    virtual void DoKeyPress(char& key) { OnKeyPress(this, key); }
    virtual void DoKeyUp(Word& key, TShiftState shift) { OnKeyUp(this, key, shift); }

    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override;
    void ResizedByWindow(int width, int height) override;

    // Handles the dialog keys; true when used. The form overrides it.
    virtual bool DialogKey(Word key, TShiftState shift);

protected:
    // A child was inserted, removed, moved or resized.
    virtual void ChildrenChanged() {}
    void PeerCreated() override;
    void VisibleChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TControl;
    void childBoundsChanged(TControl* child);
    void applyAnchors(int dw, int dh);
    void fixupTabList();
    void doAlign();

    std::vector<TControl*> m_controls;
    std::vector<TWinControl*> m_tabList;
    bool m_tabStop = false;
    int m_readTabOrder = -1;
    HWND m_handle = 0;
    int m_alignDisabled = 0;
    bool m_aligning = false;
    bool m_alignPending = false;
};

// A windowed control that paints itself (panels, grids).
class TCustomControl : public TWinControl {
    RT_CLASS(TCustomControl, TWinControl)
public:
    using TWinControl::TWinControl;
};

// The form control sits on (nullptr when none).
TCustomForm* GetParentForm(const TControl* control);

// The parts of a "short|long" hint: the short one is shown by the hint window, the long one
// (the whole hint when it has no '|') goes to Application's Hint.
AnsiString GetShortHint(std::string_view hint);
AnsiString GetLongHint(std::string_view hint);

} // namespace rt
