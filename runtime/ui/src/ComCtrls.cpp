// Page controls, tool bars, status bars and progress bars.

#include "rt/ui/ComCtrls.h"

#include <algorithm>

#include "rt/SysUtils.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/TestDriver.h"

namespace rt {

namespace {

// The helper never returns, so a caller such as Buttons needs no value after calling it.
[[noreturn]] void indexError(int index) {
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}
} // namespace

RT_REGISTER_CLASS(TTabSheet, [](ClassBuilder<TTabSheet>& b) {
    b.object("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl);
    b.boolean("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).SetDefault(1);
    b.integer("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).SetDefault(-1);
    // PageIndex is a position in the page control's list. Setting it on a sheet that has no page
    // control does nothing.
    b.integer("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex);
})

RT_REGISTER_CLASS(TPageControl, [](ClassBuilder<TPageControl>& b) {
    b.object("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
    b.integer("TabWidth", &TPageControl::TabWidth, &TPageControl::SetTabWidth).SetDefault(0);
    b.integer("TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight).SetDefault(0);
    b.object("Images", &TPageControl::Images, &TPageControl::SetImages);
    b.event("OnChange", &TPageControl::OnChange);
    b.event("OnChanging", &TPageControl::OnChanging);
})

RT_REGISTER_CLASS(TToolButton, [](ClassBuilder<TToolButton>& b) {
    b.enumeration("Style", &TToolButton::Style, &TToolButton::SetStyle,
                  {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"})
        .SetDefault(tbsButton);
    b.boolean("Down", &TToolButton::Down, &TToolButton::SetDown);
    b.boolean("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped);
    b.boolean("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp);
    b.integer("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).SetDefault(-1);
    b.object("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
})

RT_REGISTER_CLASS(TToolBar, [](ClassBuilder<TToolBar>& b) {
    b.integer("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).SetDefault(23);
    b.integer("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).SetDefault(22);
    b.boolean("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions);
    b.boolean("Flat", &TToolBar::Flat, &TToolBar::SetFlat);
    b.object("Images", &TToolBar::Images, &TToolBar::SetImages);
})

RT_REGISTER_CLASS(TStatusPanel, [](ClassBuilder<TStatusPanel>& b) {
    b.string("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
    b.integer("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).SetDefault(50);
    b.enumeration("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment,
                  AlignmentNames())
        .SetDefault(taLeftJustify);
    b.enumeration("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle, {"psText", "psOwnerDraw"})
        .SetDefault(psText);
    b.enumeration("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel,
                  {"pbNone", "pbLowered", "pbRaised"})
        .SetDefault(pbLowered);
})

RT_REGISTER_CLASS(TStatusPanels)

RT_REGISTER_CLASS(TStatusBar, [](ClassBuilder<TStatusBar>& b) {
    b.object("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
    b.boolean("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel);
    b.string("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
    b.boolean("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).SetDefault(1);
})

RT_REGISTER_CLASS(TProgressBar, [](ClassBuilder<TProgressBar>& b) {
    b.integer("Min", &TProgressBar::Min, &TProgressBar::SetMin).SetDefault(0);
    b.integer("Max", &TProgressBar::Max, &TProgressBar::SetMax).SetDefault(100);
    b.integer("Position", &TProgressBar::Position, &TProgressBar::SetPosition).SetDefault(0);
    b.integer("Step", &TProgressBar::Step, &TProgressBar::SetStep).SetDefault(10);
})

// ---- TTabSheet ---------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    // Sheets start hidden. SetActivePage is what makes the active sheet visible.
    SetVisible(false);
}

// Removal may choose a new active page, but only when the page control itself is not being
// destroyed.
TTabSheet::~TTabSheet() {
    if (m_pageControl)
        m_pageControl->removePage(this);
}

// Attaching goes through SetParent, so the page control and the parent change together.
void TTabSheet::SetPageControl(TPageControl* pageControl) {
    SetParent(pageControl);
}

// The old page control drops the sheet before the parent changes, and the new one adds it
// afterwards. That way insertPage lays out a sheet that is already parented there. A parent that
// is not a page control leaves the sheet with none.
void TTabSheet::SetParent(TWinControl* parent) {
    TPageControl* old = m_pageControl;
    auto* pc = dynamic_cast<TPageControl*>(parent);
    if (old && old != pc)
        old->removePage(this);
    TWinControl::SetParent(parent);
    if (pc && pc != old)
        pc->insertPage(this);
}

// A hidden sheet makes no widgets for its controls. VisibleChanged makes them when the sheet is
// first shown, so only pages that have been shown create them.
void TTabSheet::PeerCreated() {
    if (Visible())
        TWinControl::PeerCreated();
}

void TTabSheet::VisibleChanged() {
    // The controls' widgets first, so that the page is shown once with them in place.
    if (Visible() && PeerAllocated())
        TWinControl::PeerCreated();
    TWinControl::VisibleChanged();
}

// For example, with pages [A, B, C], B gives 1.
int TTabSheet::PageIndex() const {
    if (!m_pageControl)
        return -1;
    auto& pages = m_pageControl->m_pages;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int v) {
    if (!m_pageControl)
        return;
    auto& pages = m_pageControl->m_pages;
    // The index is clamped to the list, so with three pages, 7 becomes 2 and -1 becomes 0. The
    // sheet is taken out and put back at the new place, and the sheets between the two places
    // shift by one.
    v = std::clamp(v, 0, static_cast<int>(pages.size()) - 1);
    pages.erase(pages.begin() + PageIndex());
    pages.insert(pages.begin() + v, this);
    m_pageControl->PeerChanged(PeerChange::State);
}

// Only sheets with visible tabs are counted. For pages [A, B with its tab hidden, C], C gives 1,
// and B itself gives -1.
int TTabSheet::TabIndex() const {
    if (!m_pageControl || !m_tabVisible)
        return -1;
    int index = 0;
    for (TTabSheet* p : m_pageControl->m_pages) {
        if (p == this)
            return index;
        if (p->m_tabVisible)
            ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool v) {
    if (m_tabVisible == v)
        return;
    m_tabVisible = v;
    if (m_pageControl)
        m_pageControl->PeerChanged(PeerChange::State);
}

void TTabSheet::SetImageIndex(int v) {
    m_imageIndex = v;
    if (m_pageControl)
        m_pageControl->PeerChanged(PeerChange::State);
}

void TTabSheet::SetBounds(int left, int top, int width, int height) {
    if (m_pageControl) {
        // The page control owns its sheets' bounds: a sheet widened here would push its
        // controls' right edges out of the window.
        TRect r = m_pageControl->DisplayRect();
        // Whatever bounds were asked for, a sheet inside a page control takes the display
        // rectangle.
        TWinControl::SetBounds(r.Left, r.Top, r.Width(), r.Height());
        return;
    }
    TWinControl::SetBounds(left, top, width, height);
}

// The tab shows the sheet's caption, so a new caption refreshes the page control's widget.
void TTabSheet::TextChanged() {
    if (m_pageControl)
        m_pageControl->PeerChanged(PeerChange::State);
}

// ---- TPageControl ------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner)
    : TWinControl(owner), m_images(this, [this] { PeerChanged(PeerChange::State); }) {
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

// Sheets still listed are cut loose without going through removePage. Their own destructors then
// skip calling back into this control.
TPageControl::~TPageControl() {
    // Destroying comes first, so a removePage reached during teardown sees csDestroying and picks
    // no new page.
    Destroying();
    for (TTabSheet* p : m_pages)
        p->m_pageControl = nullptr;
    m_pages.clear();
    m_activePage = nullptr;
}

// An index outside 0..PageCount()-1 throws EListError.
TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount())
        indexError(index);
    return m_pages[static_cast<std::size_t>(index)];
}

void TPageControl::insertPage(TTabSheet* page) {
    // New pages go to the end of the list and are sized to the display rectangle at once.
    m_pages.push_back(page);
    page->m_pageControl = this;
    layoutSheets();
    // The first page shows itself once loading is over (ActivePage may name another).
    if (!m_activePage && !Quiet())
        SetActivePage(page);
    PeerChanged(PeerChange::State);
}

// A page that is not listed is ignored. When the active page leaves, the first page with a visible
// tab takes its place.
void TPageControl::removePage(TTabSheet* page) {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    m_pages.erase(it);
    page->m_pageControl = nullptr;
    if (m_activePage == page) {
        m_activePage = nullptr;
        if (!ComponentState().Contains(csDestroying))
            SetActivePage(FindNextPage(nullptr, true, true));
    }
    PeerChanged(PeerChange::State);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page that belongs to another control is ignored. Null hides every sheet. Otherwise only
    // the chosen sheet is left visible.
    if (page && page->m_pageControl != this)
        return;
    m_activePage = page;
    for (TTabSheet* p : m_pages)
        p->SetVisible(p == page);
    // The focus must not stay on a hidden page: it goes to the page control.
    TCustomForm* form = ParentForm();
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    // Focus moves only when the form's active control lies inside this page control but outside
    // the new page. If the page control cannot take focus, the form is left with no active
    // control.
    if (active && !Quiet() && active != this && ContainsControl(active) &&
        !(page && page->ContainsControl(active))) {
        if (CanFocus())
            form->FocusControl(this);
        else
            form->SetActiveControl(nullptr);
    }
    PeerChanged(PeerChange::State);
}

void TPageControl::SetActivePageIndex(int v) {
    // Indices out of range, including -1, clear the active page.
    SetActivePage(v >= 0 && v < PageCount() ? m_pages[static_cast<std::size_t>(v)] : nullptr);
}

// The search wraps around and looks at each page at most once, starting after current. With no
// current page, a forward search starts at n-1, so its first step lands on 0; a backward search
// starts at 0, so it lands on n-1. For example, with 4 pages and current at 3, a forward search
// tries 0, 1 and 2, and tries 3 last. The current page is therefore returned when it is the only
// page with a visible tab.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward,
                                      bool checkTabVisible) const {
    int n = PageCount();
    if (n == 0)
        return nullptr;
    int start = current ? current->PageIndex() : -1;
    if (start < 0)
        start = goForward ? n - 1 : 0;
    int i = start;
    for (int step = 0; step < n; ++step) {
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TTabSheet* p = m_pages[static_cast<std::size_t>(i)];
        if (!checkTabVisible || p->TabVisible())
            return p;
    }
    return nullptr;
}

bool TPageControl::CanChange() {
    bool allow = true;
    // A handler can set allow to false to veto the change.
    OnChanging(this, allow);
    return allow;
}

// Null and the current page both count as success and fire no events. Otherwise OnChanging can
// veto, and Change runs only after the switch.
bool TPageControl::changeActivePage(TTabSheet* page) {
    if (!page || page == m_activePage)
        return true;
    if (!CanChange())
        return false;
    SetActivePage(page);
    Change();
    return true;
}

void TPageControl::SelectNextPage(bool goForward) {
    changeActivePage(FindNextPage(m_activePage, goForward, true));
}

// Maps the window's tab index, which counts only visible tabs, back to a sheet. The widget is
// refreshed even after a veto, so it shows the page that stayed active again. An unknown index
// returns false.
bool TPageControl::TabClickedByWindow(int tabIndex) {
    for (TTabSheet* p : m_pages)
        if (p->TabIndex() == tabIndex) {
            bool done = changeActivePage(p);
            PeerChanged(PeerChange::State);
            return done;
        }
    return false;
}

void TPageControl::SetTabWidth(int v) {
    // Negative widths become 0.
    m_tabWidth = std::max(v, 0);
    PeerChanged(PeerChange::State);
}

// Unlike the width, the height moves the sheets, because DisplayRect reserves it for the tab
// strip. A height of 0 makes DisplayRect use 20.
void TPageControl::SetTabHeight(int v) {
    m_tabHeight = std::max(v, 0);
    layoutSheets();
    PeerChanged(PeerChange::State);
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    m_images.Notify(component, operation);
}

// For example, a client rectangle (0, 0, 289, 193) with TabHeight 0 gives Left 2, Top 22, Right
// 287, Bottom 191. The max calls keep Right and Bottom from falling below Left and Top on a very
// small control.
TRect TPageControl::DisplayRect() const {
    // The tab strip, then a 2 px frame around the sheets.
    int tabs = m_tabHeight > 0 ? m_tabHeight : 20;
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += tabs + 2;
    r.Right = std::max(r.Left, r.Right - 2);
    r.Bottom = std::max(r.Top, r.Bottom - 2);
    return r;
}

void TPageControl::layoutSheets() {
    TRect r = DisplayRect();
    for (TTabSheet* p : m_pages)
        p->SetBoundsRect(r);
}

void TPageControl::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    layoutSheets();
}

// After loading, the ActivePage from the layout wins, because insertPage chose none while loading.
// Without one, the first page with a visible tab becomes active.
void TPageControl::Loaded() {
    TWinControl::Loaded();
    layoutSheets();
    SetActivePage(m_activePage ? m_activePage : FindNextPage(nullptr, true, true));
}

// ---- TToolButton -------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() = default;

TToolBar* TToolButton::ToolBar() const {
    return dynamic_cast<TToolBar*>(Parent());
}

void TToolButton::SetStyle(TToolButtonStyle v) {
    bool wasSeparator = IsSeparator();
    m_style = v;
    // A separator is narrow unless the layout gave it a width of its own.
    if (IsSeparator() && !wasSeparator && (!Quiet() || Width() == 23))
        SetWidth(8);
    PeerChanged(PeerChange::State);
    // The style changes the button's width in LayoutButtons, so the bar lays its buttons out
    // again.
    if (TToolBar* bar = ToolBar())
        bar->LayoutButtons();
}

void TToolButton::SetDown(bool v) {
    if (v == m_down)
        return;
    // The last pressed button of a group that must keep one down stays down.
    if (!v && m_grouped && !m_allowAllUp && m_style == tbsCheck && !Quiet())
        return;
    m_down = v;
    // Pressing a grouped button releases the unbroken run of grouped check buttons on each side of
    // it. Each run stops at the first button that is not one. For example, with [G1, G2, plain,
    // G3] and G2 pressed, only G1 is released.
    if (v && m_grouped && ToolBar()) {
        // The group: the neighbouring grouped check buttons on either side.
        TToolBar* bar = ToolBar();
        int me = -1;
        for (int i = 0; i < bar->ButtonCount(); ++i)
            if (bar->Buttons(i) == this)
                me = i;
        auto release = [&](int i) {
            TToolButton* b = bar->Buttons(i);
            if (!b->m_grouped || b->m_style != tbsCheck)
                return false;
            // Only buttons that are down are written and refreshed, but buttons that are already
            // up still let the walk continue.
            if (b->m_down) {
                b->m_down = false;
                b->PeerChanged(PeerChange::State);
            }
            return true;
        };
        for (int i = me - 1; i >= 0 && release(i); --i) {
        }
        for (int i = me + 1; i < bar->ButtonCount() && release(i); ++i) {
        }
    }
    PeerChanged(PeerChange::State);
}

void TToolButton::SetImageIndex(int v) {
    m_imageIndex = v;
    PeerChanged(PeerChange::State);
}

// Free notification makes Notification clear the reference when the menu is destroyed.
void TToolButton::SetDropdownMenu(TPopupMenu* v) {
    if (m_dropdownMenu)
        m_dropdownMenu->RemoveFreeNotification(this);
    m_dropdownMenu = v;
    if (v)
        v->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == m_dropdownMenu)
        m_dropdownMenu = nullptr;
}

// Separators ignore clicks. A check button toggles, except that a grouped one without AllowAllUp
// only goes down. The base click runs after any toggle.
void TToolButton::Click() {
    if (IsSeparator())
        return;
    if (m_style == tbsCheck) {
        if (!m_down)
            SetDown(true);
        else if (!m_grouped || m_allowAllUp)
            SetDown(false);
    }
    TGraphicControl::Click();
}

void TToolButton::ClickDropDown() {
    if (!m_dropdownMenu)
        return;
    m_dropdownMenu->SetPopupComponent(this);
    // Popup receives the button's left edge and its bottom edge, Top + Height.
    m_dropdownMenu->Popup(Left(), Top() + Height());
}

// The bar lays its buttons out again after a button joins it.
void TToolButton::SetParent(TWinControl* parent) {
    TGraphicControl::SetParent(parent);
    if (TToolBar* bar = ToolBar())
        bar->LayoutButtons();
}

// ---- TToolBar ----------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner)
    : TWinControl(owner), m_images(this, [this] {
          // The buttons show the list's images.
          for (int i = 0; i < ButtonCount(); ++i)
              Buttons(i)->SetImageIndex(Buttons(i)->ImageIndex());
      }) {
    // A new tool bar docks at the top of its parent.
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

// Only tool buttons are counted, so an index here can differ from the same button's index in
// Controls.
int TToolBar::ButtonCount() const {
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i)))
            ++n;
    return n;
}

TToolButton* TToolBar::Buttons(int index) const {
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && n++ == index)
            return b;
    indexError(index);
}

void TToolBar::SetButtonWidth(int v) {
    // Sizes below 1 become 1.
    m_buttonWidth = std::max(v, 1);
    LayoutButtons();
}

void TToolBar::SetButtonHeight(int v) {
    m_buttonHeight = std::max(v, 1);
    LayoutButtons();
}

// Every button is redrawn, so captions appear or disappear together.
void TToolBar::SetShowCaptions(bool v) {
    m_showCaptions = v;
    for (int i = 0; i < ButtonCount(); ++i)
        Buttons(i)->Invalidate();
}

void TToolBar::SetFlat(bool v) {
    m_flat = v;
    PeerChanged(PeerChange::State);
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    m_images.Notify(component, operation);
}

// Skipped while loading; Loaded runs it once afterwards. Visible buttons are placed left to right
// from x = 0, 2 pixels down, and hidden ones take no space. Separators keep their own width, and
// drop-down buttons get the arrow width added to ButtonWidth.
void TToolBar::LayoutButtons() {
    if (Quiet())
        return;
    int x = 0;
    for (int i = 0; i < ButtonCount(); ++i) {
        TToolButton* b = Buttons(i);
        if (!b->Visible())
            continue;
        int w = b->IsSeparator()            ? b->Width()
                : b->Style() == tbsDropDown ? m_buttonWidth + TToolButton::DropDownArrowWidth
                                            : m_buttonWidth;
        b->SetBounds(x, 2, w, m_buttonHeight);
        x += w;
    }
}

void TToolBar::Loaded() {
    TWinControl::Loaded();
    LayoutButtons();
}

// ---- Status bar --------------------------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(std::string_view v) {
    if (m_text == v)
        return;
    m_text = AnsiString(v);
    // The width uses Changed(true) and the other fields use Changed(false). Either way,
    // TStatusPanels::Update refreshes every panel of the bar.
    Changed(false);
}

void TStatusPanel::SetWidth(int v) {
    m_width = v;
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment v) {
    m_alignment = v;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle v) {
    m_style = v;
    Changed(false);
}

// Copies all five fields and sends one change notification. Sources that are not panels go to the
// base Assign.
void TStatusPanel::Assign(const TPersistent* source) {
    if (auto* p = dynamic_cast<const TStatusPanel*>(source)) {
        m_text = p->m_text;
        m_width = p->m_width;
        m_alignment = p->m_alignment;
        m_style = p->m_style;
        m_bevel = p->m_bevel;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

TStatusPanels::TStatusPanels(TStatusBar* bar)
    : TCollection(TStatusPanel::StaticClass()), m_bar(bar) {}

TPersistent* TStatusPanels::GetOwner() const {
    return m_bar;
}

// The changed item is ignored: the bar refreshes all its panels.
void TStatusPanels::Update(TCollectionItem*) {
    m_bar->PanelsChanged();
}

// The bar owns its panel collection and docks at the bottom of its parent.
TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), m_panels(std::make_unique<TStatusPanels>(this)) {
    SetBounds(0, 0, 100, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool v) {
    m_simplePanel = v;
    PeerChanged(PeerChange::State);
}

void TStatusBar::SetSimpleText(std::string_view v) {
    m_simpleText = AnsiString(v);
    PeerChanged(PeerChange::State);
}

void TStatusBar::SetSizeGrip(bool v) {
    m_sizeGrip = v;
    PeerChanged(PeerChange::State);
}

// ---- TProgressBar ------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 16);
}

// Raising Min above Max pulls Max along, and the position is clamped into the new range. For
// example, with Min 0, Max 100 and Position 50, SetMin(120) gives Max 120 and Position 120.
void TProgressBar::SetMin(int v) {
    m_min = v;
    if (m_max < m_min)
        m_max = m_min;
    m_position = std::clamp(m_position, m_min, m_max);
    PeerChanged(PeerChange::State);
}

// Lowering Max below Min pulls Min down, so Min <= Position <= Max still holds.
void TProgressBar::SetMax(int v) {
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    m_position = std::clamp(m_position, m_min, m_max);
    PeerChanged(PeerChange::State);
}

void TProgressBar::SetPosition(int v) {
    m_position = std::clamp(v, m_min, m_max);
    PeerChanged(PeerChange::State);
}

// Going past Max wraps back from Min. With Min 0, Max 100, Step 10 and Position 95, pos 105
// becomes 0 + 105 % 100 = 5. Landing exactly on Max does not wrap. With an empty range,
// SetPosition clamps instead.
void TProgressBar::StepIt() {
    int range = m_max - m_min;
    int pos = m_position + m_step;
    if (range > 0 && pos > m_max)
        pos = m_min + (pos - m_min) % range;
    SetPosition(pos);
}

// Unlike StepIt, StepBy never wraps; the result is clamped to the range.
void TProgressBar::StepBy(int delta) {
    SetPosition(m_position + delta);
}

// ---- Test driver -------------------------------------------------------------------------------

namespace testdriver {

// Only the part after the last dot names the component, so "a.b.c" looks up c on the form. It
// returns false for a missing, hidden, disabled or separator button, or for any disabled ancestor.
// Otherwise it clicks, processes queued messages and returns true.
bool ClickToolButton(TCustomForm* form, std::string_view path, bool dropDown) {
    if (!form)
        return false;
    std::string_view name =
        path.substr(path.rfind('.') == std::string_view::npos ? 0 : path.rfind('.') + 1);
    auto* button = dynamic_cast<TToolButton*>(form->FindComponent(name));
    if (!button || !button->Showing() || !button->Enabled() || button->IsSeparator())
        return false;
    for (TControl* c = button->Parent(); c; c = c->Parent())
        if (!c->Enabled())
            return false;
    if (dropDown)
        button->ClickDropDown();
    else
        Click(button);
    ProcessMessages();
    return true;
}

} // namespace testdriver

} // namespace rt
