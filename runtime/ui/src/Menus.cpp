// Menu items, menus, shortcut texts and shortcut dispatch.

#include "rt/ui/Menus.h"

#include <algorithm>
#include <cctype>

#include "rt/SysUtils.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

namespace rt {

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
})

RT_REGISTER_CLASS(TMainMenu)

RT_REGISTER_CLASS(TPopupMenu, [](ClassBuilder<TPopupMenu>& b) {
    b.boolean("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).SetDefault(1);
    b.enumeration("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment,
                  {"paLeft", "paRight", "paCenter"})
        .SetDefault(paLeft);
    b.event("OnPopup", &TPopupMenu::OnPopup);
})

namespace {

// The window system's side of menus; set once by the Qt layer.
struct MenuWindowHooks {
    menuwindow::PopupShower shower = nullptr;
    menuwindow::KeyHookInstaller installer = nullptr;
    bool installed = false;
};

MenuWindowHooks& hooks() {
    static MenuWindowHooks h;
    return h;
}

void installKeyHook() {
    MenuWindowHooks& h = hooks();
    if (!h.installed && h.installer)
        h.installed = h.installer();
}

struct KeyName {
    Word key;
    const char* name;
};

const KeyName keyNames[] = {
    {VK_BACK, "BkSp"},     {VK_TAB, "Tab"},       {VK_ESCAPE, "Esc"},    {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},   {VK_PRIOR, "PgUp"},    {VK_NEXT, "PgDn"},     {VK_END, "End"},
    {VK_HOME, "Home"},     {VK_LEFT, "Left"},     {VK_UP, "Up"},         {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},     {VK_INSERT, "Ins"},    {VK_DELETE, "Del"},    {VK_INSERT, "Insert"},
    {VK_DELETE, "Delete"}, {VK_ESCAPE, "Escape"}, {VK_NEXT, "PageDown"}, {VK_PRIOR, "PageUp"},
};

bool itemShowing(const TMenuItem* item) {
    for (const TMenuItem* i = item; i && i->Parent(); i = i->Parent())
        if (!i->Enabled() || !i->Visible())
            return false;
    return true;
}

} // namespace

// ---- Shortcut texts ----------------------------------------------------------------------------

TShortCut ShortCut(Word key, TShiftState shift) {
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
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        key = static_cast<Word>(std::toupper(static_cast<unsigned char>(text[0])));
    } else if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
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
    return key ? static_cast<TShortCut>(key | flags) : scNone;
}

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

TMenuItem::~TMenuItem() {
    Destroying();
    // Sub-items go with their parent, as on the platform (they leave their owner themselves).
    while (!m_items.empty())
        delete m_items.back();
    if (m_parent)
        m_parent->Remove(this);
}

void TMenuItem::changed() {
    if (TMenu* menu = GetParentMenu())
        menu->ItemChanged(this);
}

void TMenuItem::SetCaption(std::string_view v) {
    m_caption = AnsiString(v);
    changed();
}

void TMenuItem::SetShortCut(TShortCut v) {
    m_shortCut = v;
    changed();
}

void TMenuItem::SetChecked(bool v) {
    m_checked = v;
    if (v && m_radioItem && m_parent)
        for (TMenuItem* sibling : m_parent->m_items)
            if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
                sibling->m_checked = false;
    changed();
}

void TMenuItem::SetRadioItem(bool v) {
    m_radioItem = v;
    changed();
}

void TMenuItem::SetEnabled(bool v) {
    m_enabled = v;
    changed();
}

void TMenuItem::SetVisible(bool v) {
    m_visible = v;
    changed();
}

void TMenuItem::SetImageIndex(int v) {
    m_imageIndex = v;
    changed();
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return m_items[static_cast<std::size_t>(index)];
}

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
    for (const TMenuItem* p = this; p; p = p->m_parent)
        if (p == item)
            throw EInvalidOperation("Menu inserted twice");
    if (item->m_parent)
        item->m_parent->Remove(item);
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    changed();
}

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

TMenu::TMenu(TComponent* owner) : TComponent(owner), m_items(std::make_unique<TMenuItem>()) {
    m_items->m_menu = this;
    installKeyHook();
}

TMenu::~TMenu() {
    Destroying();
    m_items.reset();
}

void TMenu::SetImages(TComponent* v) {
    if (m_images)
        m_images->RemoveFreeNotification(this);
    m_images = v;
    if (v)
        v->FreeNotification(this);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_images)
        m_images = nullptr;
}

bool TMenu::IsShortCut(Word key, TShiftState shift) {
    TMenuItem* item = FindShortCutItem(ShortCut(key, shift));
    if (!item || !itemShowing(item))
        return false;
    item->Click();
    return true;
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() = default;

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y) {
    m_popupX = x;
    m_popupY = y;
    OnPopup(this);
    if (hooks().shower)
        hooks().shower(*this, x, y);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation == opRemove && component == m_popupComponent)
        m_popupComponent = nullptr;
}

// ---- Forms and keys ----------------------------------------------------------------------------

TMainMenu* FormMenu(const TCustomForm* form) {
    if (!form)
        return nullptr;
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
} // namespace menuwindow

namespace testdriver {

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
    ProcessMessages();
    return true;
}

} // namespace testdriver

} // namespace rt
