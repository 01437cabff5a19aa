// Menu items, menus, shortcut texts and shortcut dispatch.

#include "rt/ui/Menus.h"

#include <algorithm>
#include <cctype>

#include "rt/SysUtils.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

namespace rt {

// Registers the streamed properties. Enabled and Visible default to true and ImageIndex to -1, so
// only values that differ from these need storing.
RT_REGISTER_CLASS(TMenuItem, [](ClassBuilder<TMenuItem>& b) {
    b.string("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    b.integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).SetDefault(0);
    b.boolean("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked);
    b.boolean("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem);
    b.integer("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).SetDefault(0);
    b.boolean("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).SetDefault(1);
    b.boolean("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).SetDefault(1);
    b.string("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
    b.integer("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).SetDefault(-1);
    b.boolean("Default", &TMenuItem::Default, &TMenuItem::SetDefault);
    b.event("OnClick", &TMenuItem::OnClick);
})

RT_REGISTER_CLASS(TMenu, [](ClassBuilder<TMenu>& b) {
    b.object("Images", &TMenu::Images, &TMenu::SetImages);
    b.boolean("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw);
})

RT_REGISTER_CLASS(TMainMenu)

RT_REGISTER_CLASS(TPopupMenu, [](ClassBuilder<TPopupMenu>& b) {
    b.boolean("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).SetDefault(1);
    // The names map, in order, to the alignment values used in streams.
    b.enumeration("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment,
                  {"paLeft", "paRight", "paCenter"})
        .SetDefault(paLeft);
    b.event("OnPopup", &TPopupMenu::OnPopup);
})

namespace {

// The window system's side of menus; set once by the Qt layer.
struct MenuWindowHooks {
    // Each hook stays null until the window layer sets it, and every caller checks for null before
    // calling.
    menuwindow::PopupShower shower = nullptr;
    menuwindow::KeyHookInstaller installer = nullptr;
    menuwindow::BarChanged barChanged = nullptr;
    bool installed = false;
};

// The function-local static gives one shared hook set, created on first use.
MenuWindowHooks& hooks() {
    static MenuWindowHooks h;
    return h;
}

// The installer is retried on each call until it reports success. If no installer is set yet,
// nothing happens. Each TMenu constructor calls this.
void installKeyHook() {
    MenuWindowHooks& h = hooks();
    if (!h.installed && h.installer)
        h.installed = h.installer();
}

struct KeyName {
    Word key;
    const char* name;
};

// Some keys appear twice under a short and a long name. TextToShortCut accepts both, and
// ShortCutToText takes the first match, so it writes the short names such as "Del" and "PgUp".
const KeyName keyNames[] = {
    {VK_BACK, "BkSp"},     {VK_TAB, "Tab"},       {VK_ESCAPE, "Esc"},    {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},   {VK_PRIOR, "PgUp"},    {VK_NEXT, "PgDn"},     {VK_END, "End"},
    {VK_HOME, "Home"},     {VK_LEFT, "Left"},     {VK_UP, "Up"},         {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},     {VK_INSERT, "Ins"},    {VK_DELETE, "Del"},    {VK_INSERT, "Insert"},
    {VK_DELETE, "Delete"}, {VK_ESCAPE, "Escape"}, {VK_NEXT, "PageDown"}, {VK_PRIOR, "PageUp"},
};

// Walks the item and its ancestors but stops before the root item, which has no parent. The hidden
// root's own flags therefore never block a shortcut.
bool itemShowing(const TMenuItem* item) {
    for (const TMenuItem* i = item; i && i->Parent(); i = i->Parent())
        if (!i->Enabled() || !i->Visible())
            return false;
    return true;
}

} // namespace

// ---- Shortcut texts ----------------------------------------------------------------------------

TShortCut ShortCut(Word key, TShiftState shift) {
    // A key code above 0xFF cannot be packed into the low byte, so it gives scNone.
    if (key & 0xFF00)
        return scNone;
    TShortCut s = key;
    if (shift.Contains(ssShift))
        s |= scShift;
    if (shift.Contains(ssCtrl))
        s |= scCtrl;
    if (shift.Contains(ssAlt))
        s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & scShift)
        shift.Include(ssShift);
    if (shortCut & scCtrl)
        shift.Include(ssCtrl);
    if (shortCut & scAlt)
        shift.Include(ssAlt);
}

// Modifier prefixes are stripped case-insensitively, in any order and repeatedly, until none
// match. A prefix must leave at least one character. For example, "ctrl+shift+f5" becomes "f5"
// with scCtrl|scShift and gives VK_F1+4 plus those flags.
TShortCut TextToShortCut(std::string_view text) {
    TShortCut flags = 0;
    struct Prefix {
        const char* text;
        TShortCut flag;
    };
    const Prefix prefixes[] = {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
    for (bool found = true; found;) {
        found = false;
        for (const Prefix& p : prefixes) {
            std::string_view pt(p.text);
            if (text.size() > pt.size() && SameText(text.substr(0, pt.size()), pt)) {
                flags |= p.flag;
                text.remove_prefix(pt.size());
                found = true;
            }
        }
    }
    Word key = 0;
    // Single letters are uppercased, so "a" and "A" give the same key.
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        key = static_cast<Word>(std::toupper(static_cast<unsigned char>(text[0])));
    } else if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
        // A number outside 1..12, or text that is not a number, sets no key, and the name table is
        // tried instead.
        int n = StrToIntDef(text.substr(1), 0);
        if (n >= 1 && n <= 12)
            key = static_cast<Word>(VK_F1 + n - 1);
    }
    if (!key)
        for (const KeyName& k : keyNames)
            if (SameText(text, k.name)) {
                key = k.key;
                break;
            }
    // An unknown key name gives scNone and discards any modifiers already parsed.
    return key ? static_cast<TShortCut>(key | flags) : scNone;
}

// Keys without a name give an empty string. Modifiers are written as Shift, Ctrl, Alt, which are
// prefixes TextToShortCut parses back.
AnsiString ShortCutToText(TShortCut shortCut) {
    Word key = shortCut & 0xFF;
    AnsiString name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = AnsiString(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F12)
        name = "F" + IntToStr(key - VK_F1 + 1);
    else
        for (const KeyName& k : keyNames)
            if (k.key == key) {
                name = k.name;
                break;
            }
    if (name.empty())
        return "";
    AnsiString out;
    if (shortCut & scShift)
        out += "Shift+";
    if (shortCut & scCtrl)
        out += "Ctrl+";
    if (shortCut & scAlt)
        out += "Alt+";
    return out + name;
}

// Each '&' is dropped and the next character is kept as it is. So "Save && &Exit" becomes "Save &
// Exit", and a trailing '&' disappears.
AnsiString StripHotkey(std::string_view caption) {
    AnsiString out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            ++i;
            if (i >= caption.size())
                break;
        }
        out += caption[i];
    }
    return out;
}

// Returns the uppercased character after the first single '&'. A "&&" pair is skipped as a whole,
// so "R&&D &Tools" gives 'T'. Returns 0 when there is none.
char GetHotkey(std::string_view caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == '&') {
            if (caption[i + 1] != '&')
                return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
            ++i;
        }
    return 0;
}

// ---- TMenuItem ---------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Each deleted child removes itself from m_items through its own destructor, so this loop ends.
// The item then detaches from its own parent.
TMenuItem::~TMenuItem() {
    Destroying();
    // Sub-items go with their parent, as on the platform (they leave their owner themselves).
    while (!m_items.empty())
        delete m_items.back();
    if (m_parent)
        m_parent->Remove(this);
}

// Changes reach the menu only through the root item's m_menu. An item not attached to a menu
// notifies nobody.
void TMenuItem::changed() {
    if (TMenu* menu = GetParentMenu())
        menu->ItemChanged(this);
}

void TMenuItem::SetCaption(std::string_view v) {
    if (m_caption == v)
        return;
    m_caption = AnsiString(v);
    changed();
}

void TMenuItem::SetShortCut(TShortCut v) {
    if (m_shortCut == v)
        return;
    m_shortCut = v;
    changed();
}

void TMenuItem::SetChecked(bool v) {
    // Checking a radio item again still unchecks its group.
    if (m_checked == v && !(v && m_radioItem))
        return;
    m_checked = v;
    // Only siblings under the same parent with the same GroupIndex are unchecked. They are changed
    // directly, so only this item reports the change.
    if (v && m_radioItem && m_parent)
        for (TMenuItem* sibling : m_parent->m_items)
            if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
                sibling->m_checked = false;
    changed();
}

void TMenuItem::SetRadioItem(bool v) {
    if (m_radioItem == v)
        return;
    m_radioItem = v;
    changed();
}

void TMenuItem::SetEnabled(bool v) {
    if (m_enabled == v)
        return;
    m_enabled = v;
    changed();
}

void TMenuItem::SetVisible(bool v) {
    if (m_visible == v)
        return;
    m_visible = v;
    changed();
}

void TMenuItem::SetImageIndex(int v) {
    if (m_imageIndex == v)
        return;
    m_imageIndex = v;
    changed();
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return m_items[static_cast<std::size_t>(index)];
}

// Only the root item has m_menu set, by the TMenu constructor.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* i = this;
    while (i->m_parent)
        i = i->m_parent;
    return i->m_menu;
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item)
        return;
    // Refuses to insert an item into itself or into any of its own descendants, which would create
    // a cycle.
    for (const TMenuItem* p = this; p; p = p->m_parent)
        if (p == item)
            throw EInvalidOperation("Menu inserted twice");
    if (item->m_parent)
        item->m_parent->Remove(item);
    // Out-of-range indexes are clamped, so Insert(99, item) on three children appends at index 3.
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    changed();
}

// Detaches the item without deleting it, so the caller becomes responsible for it.
void TMenuItem::Delete(int index) {
    TMenuItem* item = Items(index);
    m_items.erase(m_items.begin() + index);
    item->m_parent = nullptr;
    changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// Hotkey markers and case are ignored, so Find("exit") matches "E&xit". The search covers direct
// children only.
TMenuItem* TMenuItem::Find(std::string_view caption) const {
    AnsiString wanted = StripHotkey(caption);
    for (TMenuItem* i : m_items)
        if (SameText(StripHotkey(i->Caption()), wanted))
            return i;
    return nullptr;
}

void TMenuItem::Clear() {
    while (!m_items.empty())
        delete m_items.back();
}

void TMenuItem::Click() {
    if (m_enabled)
        OnClick(this);
}

// Depth-first search in item order. A hidden or disabled item is skipped together with its whole
// subtree, and the first match wins.
TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) const {
    if (shortCut == scNone)
        return nullptr;
    for (TMenuItem* i : m_items) {
        if (!i->m_visible || !i->m_enabled)
            continue;
        if (i->m_shortCut == shortCut)
            return i;
        if (TMenuItem* found = i->FindShortCut(shortCut))
            return found;
    }
    return nullptr;
}

// Top-level items report the menu as their parent component, and deeper items report their parent
// item.
TComponent* TMenuItem::GetParentComponent() const {
    if (m_parent && m_parent->m_menu)
        return m_parent->m_menu;
    return m_parent;
}

void TMenuItem::SetParentComponent(TComponent* parent) {
    if (auto* menu = dynamic_cast<TMenu*>(parent))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(parent))
        item->Add(this);
    else if (parent)
        throw EInvalidOperation("A menu item belongs to a menu or a menu item");
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
}

// ---- TMenu -------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner)
    : TComponent(owner), m_items(std::make_unique<TMenuItem>()),
      m_images(this, [this] { ItemChanged(m_items.get()); }) {
    m_items->m_menu = this;
    installKeyHook();
}

TMenu::~TMenu() {
    Destroying();
    m_items.reset();
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    m_images.Notify(component, operation);
}

// Clicks the matching item only when it and all its ancestors are enabled and visible, and returns
// true only then.
bool TMenu::IsShortCut(Word key, TShiftState shift) {
    TMenuItem* item = FindShortCutItem(ShortCut(key, shift));
    if (!item || !itemShowing(item))
        return false;
    item->Click();
    return true;
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() {
    m_open.clear();
}

bool MenuItemSelectable(const TMenuItem* item) {
    return item && item->Visible() && item->Enabled() && !item->IsLine();
}

// Nothing is reported while the menu is being destroyed.
void TMainMenu::changed(const TMenuItem* item) {
    if (ComponentState().Contains(csDestroying))
        return;
    // The highlighted item speaks for itself in Application's Hint (a status bar shows it).
    if (TMenuItem* hot = HotItem())
        Application()->SetHint(GetLongHint(hot->Hint()));
    if (hooks().barChanged)
        hooks().barChanged(*this, item);
}

void TMainMenu::ItemChanged(TMenuItem* item) {
    TMenu::ItemChanged(item);
    // An open menu whose items changed under it is closed rather than left pointing anywhere.
    if (!m_open.empty() && item && item != Items()) {
        bool stillThere = true;
        for (TMenuItem* open : m_open)
            stillThere = stillThere && open->GetParentMenu() == this && MenuItemSelectable(open);
        if (!stillThere) {
            m_open.clear();
            m_hot = -1;
        } else if (m_hot >= m_open.back()->Count()) {
            m_hot = -1;
        }
    }
    changed(item);
}

// m_hot indexes into the deepest open menu, which is m_open.back().
TMenuItem* TMainMenu::HotItem() const {
    if (m_open.empty() || m_hot < 0 || m_hot >= m_open.back()->Count())
        return nullptr;
    return m_open.back()->Items(m_hot);
}

void TMainMenu::moveHot(int step) {
    TMenuItem* menu = m_open.back();
    int n = menu->Count();
    if (n == 0)
        return;
    int i = m_hot;
    for (int tries = 0; tries < n; ++tries) {
        // Movement wraps around. From -1 it starts at the first item (step > 0) or the last. For
        // example, with n=4, hot 3 and step 1, it goes to 0. If no item is selectable after n
        // tries, m_hot stays unchanged.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (MenuItemSelectable(menu->Items(i))) {
            m_hot = i;
            return;
        }
    }
}

bool TMainMenu::OpenMenu(TMenuItem* topItem) {
    if (!topItem || topItem->Parent() != Items() || !MenuItemSelectable(topItem))
        return false;
    // A bar item without sub-items acts as a command: the menu closes and then the item is
    // clicked.
    if (topItem->Count() == 0) {
        CloseMenu();
        topItem->Click();
        return true;
    }
    // As on the platform, an item's OnClick runs as its sub-menu opens (it may fill it).
    topItem->Click();
    // OnClick may have emptied or disabled the item, so it is checked again. The call still counts
    // as handled.
    if (topItem->Count() == 0 || !MenuItemSelectable(topItem))
        return true;
    // Replaces any open chain with this one item and highlights its first selectable entry.
    m_open.assign(1, topItem);
    m_hot = -1;
    moveHot(1);
    changed();
    return true;
}

bool TMainMenu::OpenByHotkey(char letter) {
    char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (int i = 0; i < Items()->Count(); ++i) {
        TMenuItem* item = Items()->Items(i);
        if (MenuItemSelectable(item) && GetHotkey(item->Caption()) == wanted)
            return OpenMenu(item);
    }
    return false;
}

void TMainMenu::CloseMenu() {
    if (m_open.empty())
        return;
    m_open.clear();
    m_hot = -1;
    Application()->SetHint("");
    changed();
}

// An item with sub-items opens as a deeper menu after its OnClick. A leaf closes the whole menu
// before its OnClick runs.
void TMainMenu::choose(TMenuItem* item) {
    if (!MenuItemSelectable(item))
        return;
    if (item->Count() > 0) {
        item->Click();
        if (item->Count() == 0 || !MenuItemSelectable(item))
            return;
        m_open.push_back(item);
        m_hot = -1;
        moveHot(1);
        changed();
        return;
    }
    CloseMenu();
    item->Click();
}

bool TMainMenu::MenuKey(Word key, TShiftState shift) {
    // Returns false only when no menu is open. Once one is open, every key is consumed.
    if (m_open.empty())
        return false;
    // Moves to the nearest selectable bar item that has sub-items, wrapping around, starting from
    // the open top-level item.
    auto topStep = [this](int step) {
        // The neighbouring selectable bar item, wrapping around.
        TMenuItem* bar = Items();
        int n = bar->Count();
        int i = bar->IndexOf(m_open.front());
        for (int tries = 0; tries < n; ++tries) {
            i = (i + step + n) % n;
            TMenuItem* item = bar->Items(i);
            if (MenuItemSelectable(item) && item->Count() > 0) {
                OpenMenu(item);
                return;
            }
        }
    };
    switch (key) {
    case VK_UP:
        moveHot(-1);
        break;
    case VK_DOWN:
        moveHot(1);
        break;
    case VK_RIGHT:
        if (TMenuItem* hot = HotItem(); hot && hot->Count() > 0)
            choose(hot);
        else
            topStep(1);
        return true;
    case VK_LEFT:
        // Left closes the deepest sub-menu and highlights the item that opened it. At the top
        // level, it opens the bar neighbour instead.
        if (m_open.size() > 1) {
            TMenuItem* closed = m_open.back();
            m_open.pop_back();
            m_hot = m_open.back()->IndexOf(closed);
        } else {
            topStep(-1);
            return true;
        }
        break;
    case VK_RETURN:
        if (TMenuItem* hot = HotItem())
            choose(hot);
        return true;
    case VK_ESCAPE:
        CloseMenu();
        return true;
    case VK_MENU:
    case VK_SHIFT:
    case VK_CONTROL:
        return true;
    default: {
        // A letter or digit without Ctrl picks the item with that hotkey in the deepest open menu.
        // GetHotkey uppercases, so the comparison matches the uppercase key code. Unmatched
        // letters are still swallowed.
        bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
        if (letter && !shift.Contains(ssCtrl)) {
            TMenuItem* menu = m_open.back();
            for (int i = 0; i < menu->Count(); ++i)
                if (TMenuItem* item = menu->Items(i);
                    MenuItemSelectable(item) &&
                    GetHotkey(item->Caption()) == static_cast<char>(key)) {
                    choose(item);
                    return true;
                }
        }
        return true;
    }
    }
    // Only Up, Down and a Left that closes a sub-menu reach here. The other branches report
    // through OpenMenu, CloseMenu or choose.
    changed();
    return true;
}

void TMainMenu::ItemPickedByWindow(TMenuItem* item) {
    if (!item || item->GetParentMenu() != this)
        return;
    if (item->Parent() == Items()) {
        if (!m_open.empty() && m_open.front() == item)
            CloseMenu(); // a second click on the open bar item closes it
        else
            OpenMenu(item);
        return;
    }
    // Picking an item of a shallower open menu closes the deeper ones first.
    while (!m_open.empty() && m_open.back() != item->Parent())
        m_open.pop_back();
    if (m_open.empty())
        return;
    m_hot = m_open.back()->IndexOf(item);
    choose(item);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() = default;

// The position is stored and OnPopup runs before the window is shown, so the handler can adjust
// the items first. Without a shower hook, nothing appears.
void TPopupMenu::Popup(int x, int y) {
    m_popupX = x;
    m_popupY = y;
    OnPopup(this);
    if (hooks().shower)
        hooks().shower(*this, x, y);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    // Clears the stored component when it is removed, so the pointer does not outlive it.
    if (operation == opRemove && component == m_popupComponent)
        m_popupComponent = nullptr;
}

// ---- Forms and keys ----------------------------------------------------------------------------

TMainMenu* FormMenu(const TCustomForm* form) {
    if (!form)
        return nullptr;
    // The form's Menu property wins. Otherwise the first TMainMenu among the form's owned
    // components is used.
    if (TMainMenu* menu = form->Menu())
        return menu;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TMainMenu*>(form->Components(i)))
            return menu;
    return nullptr;
}

void SetFormMenu(TCustomForm* form, TMainMenu* menu) {
    if (form)
        form->SetMenu(menu);
}

bool DispatchShortCut(TWinControl* control, Word key, TShiftState shift) {
    if (!control || ShortCut(key, shift) == scNone)
        return false;
    // Popup menus on the control and its parents are tried nearest first. The form's main menu is
    // tried only after them, and only when the form is enabled.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* popup = dynamic_cast<TPopupMenu*>(c->PopupMenu()))
            if (popup->IsShortCut(key, shift))
                return true;
    TCustomForm* form = control->ParentForm();
    if (!form || !form->Enabled())
        return false;
    if (TMainMenu* menu = FormMenu(form))
        return menu->IsShortCut(key, shift);
    return false;
}

namespace menuwindow {
void SetWindowHooks(PopupShower shower, KeyHookInstaller installer) {
    hooks().shower = shower;
    hooks().installer = installer;
}
void SetBarHook(BarChanged changed) {
    hooks().barChanged = changed;
}
} // namespace menuwindow

namespace testdriver {

// The path is a set of dot-separated names, with an optional leading form name that is dropped
// only when more steps follow. The last name is looked up among the form's components, and each
// earlier name must match an ancestor, in order, though other ancestors may lie between. For
// example, "MainForm.FileMenu.OpenItem" finds OpenItem, then walks up until it meets FileMenu.
bool ClickMenuItem(TCustomForm* form, std::string_view path) {
    if (!form)
        return false;
    std::vector<std::string_view> steps;
    for (std::size_t dot; (dot = path.find('.')) != std::string_view::npos;) {
        steps.push_back(path.substr(0, dot));
        path.remove_prefix(dot + 1);
    }
    steps.push_back(path);
    if (steps.size() > 1 && SameText(steps.front(), form->Name()))
        steps.erase(steps.begin());
    auto* item = dynamic_cast<TMenuItem*>(form->FindComponent(steps.back()));
    if (!item)
        return false;
    // Every named step must be an ancestor of the item, in order.
    const TMenuItem* p = item;
    for (auto it = steps.rbegin() + 1; it != steps.rend(); ++it) {
        do
            p = p->Parent();
        while (p && !SameText(p->Name(), *it));
        if (!p)
            return false;
    }
    if (!item->Enabled() || !item->Visible() || !itemShowing(item))
        return false;
    item->Click();
    // Messages are processed after the click so work the handler posted has run before the call
    // returns.
    ProcessMessages();
    return true;
}

} // namespace testdriver

} // namespace rt
