#pragma once
// Menus: TMenuItem trees, the form's TMainMenu, TPopupMenu, and shortcut keys.
//
// A key pressed on a form is first offered to the menus: the focused control's popup menu
// (and its parents'), then the form's main menu. The first enabled, visible item (whose parent
// items are enabled and visible too) with that shortcut runs its Click and the key is used up.
// As on the platform this happens before the form's key preview and the control's OnKeyDown.
// An item with a sub-menu runs its OnClick as the sub-menu opens (from the bar or a menu), so a
// handler can fill it first.
//
// Deviations from the platform:
// - A form without a Menu property set takes the first TMainMenu it owns as its main menu.
// - The main menu is drawn as a bar at the top of its form's window, above the client area
//   (Height does not count it). Its keyboard loop is the menu's own state: Alt+letter (after
//   the form's key preview, as a dialog key) opens the top item with that accelerator; while a
//   menu is open the arrows move, Enter or an item's accelerator letter chooses, Escape closes
//   the menu. The open menus are drawn inside the form's window (not as separate windows).
// - TPopupMenu::Popup does not block: it fires OnPopup and shows the menu; an item picked
//   later runs its OnClick. On the offscreen (test) platform nothing is shown.
// - Menu items have no Action, Bitmap or owner-draw support.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Component.h"
#include "rt/ui/Controls.h"
#include "rt/ui/ImgList.h"

namespace rt {

class TCustomForm;
class TMenu;

// A shortcut key: virtual key in the low byte, shift keys as flags.
using TShortCut = Word;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// "Ctrl+S", "Shift+F5", "Ctrl+Alt+Del", "F5", "Ins"...; scNone when the text names no key.
TShortCut TextToShortCut(std::string_view text);
// The text TextToShortCut reads ("" for scNone).
AnsiString ShortCutToText(TShortCut shortCut);
// A caption without its '&' accelerator marks ("&&" stays one '&').
AnsiString StripHotkey(std::string_view caption);
// The accelerator letter of a caption (upper-cased), or 0.
char GetHotkey(std::string_view caption);

class TMenuItem : public TComponent {
    RT_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* owner = nullptr);
    ~TMenuItem() override;

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(std::string_view v);
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut v);
    // Checking a RadioItem unchecks the other radio items of its GroupIndex among its siblings.
    bool Checked() const { return m_checked; }
    void SetChecked(bool v);
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool v);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v) { m_groupIndex = v; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    const AnsiString& Hint() const { return m_hint; }
    void SetHint(std::string_view v) { m_hint = AnsiString(v); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    bool Default() const { return m_default; }
    void SetDefault(bool v) { m_default = v; }
    // True for a separator ("-" caption).
    bool IsLine() const { return m_caption == "-"; }

    // ---- Sub-items (owned by their parent item's owner, kept in order here) ----
    int Count() const { return static_cast<int>(m_items.size()); }
    // EListError when out of range.
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const { return m_parent; }
    // The menu the item belongs to (through its parents), or nullptr.
    TMenu* GetParentMenu() const;
    // Appends item (taking it from its current parent); EInvalidOperation for an item that is
    // this one or one of its parents.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Removes the sub-item at index without freeing it; EListError when out of range.
    void Delete(int index);
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;
    // The first sub-item whose caption, without accelerator marks, is caption (ignoring case).
    TMenuItem* Find(std::string_view caption) const;
    // Frees the sub-items.
    void Clear();

    // Fires OnClick when enabled.
    virtual void Click();
    // The enabled, visible item at or below this one with that shortcut, or nullptr.
    TMenuItem* FindShortCut(TShortCut shortCut) const;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void changed();

    AnsiString m_caption;
    TShortCut m_shortCut = scNone;
    bool m_checked = false;
    bool m_radioItem = false;
    int m_groupIndex = 0;
    bool m_enabled = true;
    bool m_visible = true;
    AnsiString m_hint;
    int m_imageIndex = -1;
    bool m_default = false;
    TMenuItem* m_parent = nullptr;
    TMenu* m_menu = nullptr; // set on a menu's root item
    std::vector<TMenuItem*> m_items;

    friend class TMenu;
};

// Common base of TMainMenu and TPopupMenu: an invisible root item holding the top items.
class TMenu : public TComponent {
    RT_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* owner = nullptr);
    ~TMenu() override;

    TMenuItem* Items() const { return m_items.get(); }
    // The image list of the items' ImageIndex.
    TCustomImageList* Images() const { return m_images.Get(); }
    void SetImages(TCustomImageList* v) { m_images.Set(v); }
    // Stored only: the items are drawn the same either way.
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool v) { m_ownerDraw = v; }
    // Runs the item with this key's shortcut; true when one ran.
    bool IsShortCut(Word key, TShiftState shift);
    // The item with that shortcut (enabled and visible), or nullptr.
    TMenuItem* FindShortCutItem(TShortCut shortCut) const {
        return m_items->FindShortCut(shortCut);
    }

    // The state of an item changed (the window side updates what it shows).
    virtual void ItemChanged(TMenuItem* item) { (void)item; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<TMenuItem> m_items;
    TImageListRef m_images;
    bool m_ownerDraw = false;
};

class TMainMenu : public TMenu {
    RT_CLASS(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent* owner = nullptr);
    ~TMainMenu() override;

    // ---- The menu bar's keyboard loop ----
    // True while one of the bar's menus is open.
    bool MenuOpen() const { return !m_open.empty(); }
    // The open menus, the bar's item first, then each open sub-menu.
    const std::vector<TMenuItem*>& OpenItems() const { return m_open; }
    // The highlighted item of the innermost open menu (nullptr: none).
    TMenuItem* HotItem() const;
    // Opens a top item's menu with its first selectable item highlighted; a top item without
    // sub-items runs at once. False when the item cannot be chosen (hidden or disabled).
    bool OpenMenu(TMenuItem* topItem);
    // Opens the top item whose caption has letter as its accelerator; false when none has.
    bool OpenByHotkey(char letter);
    void CloseMenu();
    // A key while a menu is open: Up/Down move, Right opens a sub-menu or moves to the next
    // bar item, Left closes a sub-menu or moves to the previous bar item, Enter or an
    // accelerator letter chooses, Escape closes. True when the key was used (always while a
    // menu is open).
    bool MenuKey(Word key, TShiftState shift);
    // The user picked item with the mouse (a bar item or one of an open menu).
    void ItemPickedByWindow(TMenuItem* item);

    void ItemChanged(TMenuItem* item) override;

private:
    // Runs item after closing the menus; opens it when it has sub-items.
    void choose(TMenuItem* item);
    void moveHot(int step);
    // Tells the window side: item's own state changed, or (nullptr) the open menus did.
    void changed(const TMenuItem* item = nullptr);

    std::vector<TMenuItem*> m_open;
    int m_hot = -1;
};

// True when the item can be highlighted and chosen in an open menu.
bool MenuItemSelectable(const TMenuItem* item);

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
    RT_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* owner = nullptr);
    ~TPopupMenu() override;

    // Fires OnPopup, then shows the menu at screen point (x, y); does not wait for a choice.
    virtual void Popup(int x, int y);
    // The point of the last Popup.
    int PopupX() const { return m_popupX; }
    int PopupY() const { return m_popupY; }
    // The control whose shortcut menu this is while it pops up (nullptr otherwise).
    TComponent* PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent* v) { m_popupComponent = v; }
    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool v) { m_autoPopup = v; }
    TPopupAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TPopupAlignment v) { m_alignment = v; }

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    int m_popupX = 0;
    int m_popupY = 0;
    TComponent* m_popupComponent = nullptr;
    bool m_autoPopup = true;
    TPopupAlignment m_alignment = paLeft;
};

// The main menu of form: its Menu property, else the first TMainMenu it owns.
TMainMenu* FormMenu(const TCustomForm* form);
void SetFormMenu(TCustomForm* form, TMainMenu* menu);

// Offers a key pressed while control (or the form itself) has the focus to the menus: the
// popup menus of control and its parents, then the form's main menu. True when an item ran.
bool DispatchShortCut(TWinControl* control, Word key, TShiftState shift);

namespace menuwindow {
// Set by the window system: shows popup at screen point (x, y) without blocking.
using PopupShower = void (*)(TPopupMenu& popup, int x, int y);
// Set by the window system: starts routing key presses through DispatchShortCut; false when
// the window system is not running yet (asked again for the next menu).
using KeyHookInstaller = bool (*)();
void SetWindowHooks(PopupShower shower, KeyHookInstaller installer);
// Set by the window system: a main menu's item changed (its state, or its sub-items when they
// were added or removed), or with item nullptr, the open menus or the highlighted item did.
// Setting a property to the value it has calls nothing.
using BarChanged = void (*)(TMainMenu& menu, const TMenuItem* item);
void SetBarHook(BarChanged changed);
} // namespace menuwindow

namespace testdriver {
// Clicks the menu item found by path: "miSave", "miFile.miSave" (item names below the form's
// components) or "frmMain.miFile.miSave". Only an enabled, visible item (with enabled,
// visible parents) can be clicked; false otherwise or when the item is not found.
bool ClickMenuItem(TCustomForm* form, std::string_view path);
} // namespace testdriver

} // namespace rt
