#pragma once
// The common controls: TPageControl/TTabSheet, TToolBar/TToolButton, TStatusBar,
// TProgressBar and TTreeView (TListView lives in ListView.h, included here).
//
// Deviations from the platform:
// - Ctrl+Tab / Ctrl+Shift+Tab with the focus inside a page control turn its pages before the
//   form's key preview sees the key (the platform turns them after OnKeyDown, as a dialog key).
// - Tool buttons are laid out in one row in child order (no Wrap, no AutoSize measuring);
//   a separator or divider is Width wide (8 by default).
// - TStatusPanel.Style psOwnerDraw draws as text; Bevel is stored only.
// - TTreeView: nodes are not streamed from layouts (the platform's binary Items.Data); no
//   in-place editing, drag and drop, state images or sorting yet.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Alignment.h"
#include "rt/Collection.h"
#include "rt/ui/Controls.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/ListView.h"

namespace rt {

class TPageControl;
class TPopupMenu;

// ---- Page control ----------------------------------------------------------------------------

class TTabSheet : public TWinControl {
    RT_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* owner = nullptr);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return m_pageControl; }
    // Moves the sheet into pageControl (at the end), or out of any with nullptr.
    void SetPageControl(TPageControl* pageControl);
    // The position among its page control's pages (-1 without one).
    int PageIndex() const;
    void SetPageIndex(int v);
    // The position among the visible tabs (-1 when its tab is hidden).
    int TabIndex() const;
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool v);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);

    void SetParent(TWinControl* parent) override;
    // Inside a page control the sheet always covers its display area, whatever bounds it is
    // given (SetWidth, SetClientWidth, ...); without one it takes them as any control.
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void TextChanged() override;
    // The widgets of a page's controls are made when the page is first shown, not with the
    // window: a page never brought to the front costs nothing to open.
    void PeerCreated() override;
    void VisibleChanged() override;

private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr;
    bool m_tabVisible = true;
    int m_imageIndex = -1;
};

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
    RT_CLASS(TPageControl, TWinControl)
public:
    explicit TPageControl(TComponent* owner = nullptr);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // EListError when out of range.
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return m_activePage; }
    // Shows page (nullptr: none). From code: no OnChanging/OnChange.
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return m_activePage ? m_activePage->PageIndex() : -1; }
    void SetActivePageIndex(int v);
    // The next (or previous) page with a visible tab, wrapping around; nullptr when none.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
    // Moves to the next visible page as Ctrl+Tab does: OnChanging may refuse, then OnChange.
    void SelectNextPage(bool goForward);
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int v);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int v);
    TCustomImageList* Images() const { return m_images.Get(); }
    void SetImages(TCustomImageList* v) { m_images.Set(v); }
    // The area the sheets fill (below the tabs), in client coordinates.
    TRect DisplayRect() const;

    // The user picked the tab at tabIndex (visible tabs only); false when OnChanging refused.
    bool TabClickedByWindow(int tabIndex);

    void SetBounds(int left, int top, int width, int height) override;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    // Asks OnChanging; true when the page may change.
    virtual bool CanChange();
    virtual void Change() { OnChange(this); }
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTabSheet;
    void insertPage(TTabSheet* page);
    void removePage(TTabSheet* page);
    bool changeActivePage(TTabSheet* page);
    void layoutSheets();

    std::vector<TTabSheet*> m_pages;
    TTabSheet* m_activePage = nullptr;
    int m_tabWidth = 0;
    int m_tabHeight = 0;
    TImageListRef m_images;
};

// ---- Tool bar --------------------------------------------------------------------------------

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
    RT_CLASS(TToolButton, TGraphicControl)
public:
    explicit TToolButton(TComponent* owner = nullptr);
    ~TToolButton() override;

    TToolButtonStyle Style() const { return m_style; }
    void SetStyle(TToolButtonStyle v);
    // The pressed state of a check button; a Grouped one releases the others of its group
    // (neighbouring Grouped check buttons).
    bool Down() const { return m_down; }
    void SetDown(bool v);
    bool Grouped() const { return m_grouped; }
    void SetGrouped(bool v) { m_grouped = v; }
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v) { m_allowAllUp = v; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    TPopupMenu* DropdownMenu() const { return m_dropdownMenu; }
    void SetDropdownMenu(TPopupMenu* v);
    bool IsSeparator() const { return m_style == tbsSeparator || m_style == tbsDivider; }
    // A tbsDropDown button is this much wider than ButtonWidth; its right end opens the menu.
    static constexpr int DropDownArrowWidth = 14;
    // The tool bar the button sits on, or nullptr.
    class TToolBar* ToolBar() const;

    // Clicks as a person would: a check button toggles Down (as its group allows), then OnClick.
    void Click() override;
    // Opens the drop-down menu under the button (the arrow part of tbsDropDown).
    void ClickDropDown();

    void SetParent(TWinControl* parent) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TToolButtonStyle m_style = tbsButton;
    bool m_down = false;
    bool m_grouped = false;
    bool m_allowAllUp = false;
    int m_imageIndex = -1;
    TPopupMenu* m_dropdownMenu = nullptr;
};

class TToolBar : public TWinControl {
    RT_CLASS(TToolBar, TWinControl)
public:
    explicit TToolBar(TComponent* owner = nullptr);

    int ButtonCount() const;
    // The index-th tool button among the children; EListError when out of range.
    TToolButton* Buttons(int index) const;
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int v);
    int ButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int v);
    bool ShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool v);
    bool Flat() const { return m_flat; }
    void SetFlat(bool v);
    TCustomImageList* Images() const { return m_images.Get(); }
    void SetImages(TCustomImageList* v) { m_images.Set(v); }
    // Places the buttons left to right.
    void LayoutButtons();

    void Loaded() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    int m_buttonWidth = 23;
    int m_buttonHeight = 22;
    bool m_showCaptions = false;
    bool m_flat = false;
    TImageListRef m_images;
};

// ---- Status bar ------------------------------------------------------------------------------

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TCollectionItem {
    RT_CLASS(TStatusPanel, TCollectionItem)
public:
    explicit TStatusPanel(TCollection* collection);

    const AnsiString& Text() const { return m_text; }
    void SetText(std::string_view v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    TStatusPanelStyle Style() const { return m_style; }
    void SetStyle(TStatusPanelStyle v);
    TStatusPanelBevel Bevel() const { return m_bevel; }
    void SetBevel(TStatusPanelBevel v) { m_bevel = v; }
    AnsiString DisplayName() const override { return m_text.empty() ? ClassName() : m_text; }
    void Assign(const TPersistent* source) override;

private:
    AnsiString m_text;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    TStatusPanelStyle m_style = psText;
    TStatusPanelBevel m_bevel = pbLowered;
};

class TStatusBar;

class TStatusPanels : public TCollection {
    RT_CLASS(TStatusPanels, TCollection)
public:
    explicit TStatusPanels(TStatusBar* bar);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* Items(int index) const {
        return static_cast<TStatusPanel*>(TCollection::Items(index));
    }

protected:
    TPersistent* GetOwner() const override;
    void Update(TCollectionItem* item) override;

private:
    TStatusBar* m_bar;
};

class TStatusBar : public TWinControl {
    RT_CLASS(TStatusBar, TWinControl)
public:
    explicit TStatusBar(TComponent* owner = nullptr);
    ~TStatusBar() override;

    TStatusPanels* Panels() const { return m_panels.get(); }
    void SetPanels(TStatusPanels* v) { m_panels->Assign(v); }
    // One panel showing SimpleText instead of Panels.
    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool v);
    const AnsiString& SimpleText() const { return m_simpleText; }
    void SetSimpleText(std::string_view v);
    bool SizeGrip() const { return m_sizeGrip; }
    void SetSizeGrip(bool v);

    // Called by the panels collection when a panel changed.
    void PanelsChanged() { PeerChanged(PeerChange::State); }

private:
    std::unique_ptr<TStatusPanels> m_panels;
    bool m_simplePanel = false;
    AnsiString m_simpleText;
    bool m_sizeGrip = true;
};

// ---- Progress bar ----------------------------------------------------------------------------

class TProgressBar : public TWinControl {
    RT_CLASS(TProgressBar, TWinControl)
public:
    explicit TProgressBar(TComponent* owner = nullptr);

    int Min() const { return m_min; }
    void SetMin(int v);
    int Max() const { return m_max; }
    void SetMax(int v);
    // Kept within Min..Max.
    int Position() const { return m_position; }
    void SetPosition(int v);
    int Step() const { return m_step; }
    void SetStep(int v) { m_step = v; }
    // Advances Position by Step; past Max it starts again from Min, as the platform's bar.
    void StepIt();
    void StepBy(int delta);

private:
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_step = 10;
};

// ---- Tree view -------------------------------------------------------------------------------

class TTreeView;
class TTreeNodes;

// A node of a tree view; owned by its TTreeNodes.
class TTreeNode {
public:
    TTreeNode(TTreeNodes* owner, TTreeNode* parent) : m_owner(owner), m_parent(parent) {}
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    const AnsiString& Text() const { return m_text; }
    void SetText(std::string_view v);
    void* Data() const { return m_data; }
    void SetData(void* v) { m_data = v; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int v) { m_selectedIndex = v; }
    TTreeNode* Parent() const { return m_parent; }
    int Count() const { return static_cast<int>(m_children.size()); }
    // EListError when out of range.
    TTreeNode* Item(int index) const;
    bool HasChildren() const { return !m_children.empty(); }
    // The position among its siblings.
    int Index() const;
    // 0 for a top node.
    int Level() const;
    // Expanding asks OnExpanding, collapsing OnCollapsing; a refusal leaves the node as it is.
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool v);
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const;
    void SetSelected(bool v);
    // Frees the node and its children.
    void Delete();
    TTreeNodes* Owner() const { return m_owner; }
    TTreeView* TreeView() const;
    // The neighbouring siblings (nullptr at the ends).
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // True when every parent is expanded.
    bool IsVisible() const;

private:
    friend class TTreeNodes;
    TTreeNodes* m_owner;
    TTreeNode* m_parent;
    AnsiString m_text;
    void* m_data = nullptr;
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    bool m_expanded = false;
    std::vector<std::unique_ptr<TTreeNode>> m_children;
};

class TTreeNodes : public TPersistent {
    RT_CLASS(TTreeNodes, TPersistent)
public:
    explicit TTreeNodes(TTreeView* view) : m_view(view) {}
    ~TTreeNodes() override;

    // All nodes in display order (depth first).
    int Count() const;
    TTreeNode* Item(int index) const;
    // A node after the last sibling of sibling (a top node when sibling is nullptr).
    TTreeNode* Add(TTreeNode* sibling, std::string_view text);
    TTreeNode* AddObject(TTreeNode* sibling, std::string_view text, void* data);
    // A node after parent's last child (a top node when parent is nullptr).
    TTreeNode* AddChild(TTreeNode* parent, std::string_view text);
    TTreeNode* AddChildObject(TTreeNode* parent, std::string_view text, void* data);
    TTreeNode* AddChildFirst(TTreeNode* parent, std::string_view text);
    // Before sibling.
    TTreeNode* Insert(TTreeNode* sibling, std::string_view text);
    void Delete(TTreeNode* node);
    void Clear();
    TTreeNode* GetFirstNode() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    TTreeView* Owner() const { return m_view; }
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

private:
    friend class TTreeNode;
    std::vector<std::unique_ptr<TTreeNode>>& siblingsOf(TTreeNode* parent);
    TTreeNode* insertAt(TTreeNode* parent, std::size_t index, std::string_view text, void* data);
    void changed();

    TTreeView* m_view;
    std::vector<std::unique_ptr<TTreeNode>> m_roots;
    int m_updating = 0;
};

using TTVChangedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;

class TTreeView : public TWinControl {
    RT_CLASS(TTreeView, TWinControl)
public:
    explicit TTreeView(TComponent* owner = nullptr);
    ~TTreeView() override;

    TTreeNodes* Items() const { return m_items.get(); }
    TTreeNode* Selected() const { return m_selected; }
    // Selects node (nullptr: none) after OnChanging agrees; fires OnChange.
    void SetSelected(TTreeNode* node);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool ShowLines() const { return m_showLines; }
    void SetShowLines(bool v);
    bool ShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool v);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool v) { m_hideSelection = v; }
    TCustomImageList* Images() const { return m_images.Get(); }
    void SetImages(TCustomImageList* v) { m_images.Set(v); }
    void FullExpand();
    void FullCollapse();

    bool WantsKey(Word key) const override;
    // Up/Down move among the visible nodes, Right expands or enters, Left collapses or leaves,
    // Home/End go to the first/last visible node.
    void DoKeyDown(Word& key, TShiftState shift) override;

    // ---- From the peer ----
    void NodeClickedByWindow(TTreeNode* node) { SetSelected(node); }
    void NodeExpandedByWindow(TTreeNode* node, bool expanded) { node->SetExpanded(expanded); }
    // Called by the nodes.
    void NodesChanged() { PeerChanged(PeerChange::State); }
    void NodeDeleting(TTreeNode* node);
    bool CanExpand(TTreeNode* node);
    bool CanCollapse(TTreeNode* node);

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::vector<TTreeNode*> visibleNodes() const;

    std::unique_ptr<TTreeNodes> m_items;
    TTreeNode* m_selected = nullptr;
    bool m_readOnly = false;
    bool m_showLines = true;
    bool m_showRoot = true;
    bool m_hideSelection = true;
    TImageListRef m_images;
};

namespace testdriver {
// Clicks the tool button named by path ("tbSave" or "frmMain.tbSave"); with dropDown, its
// drop-down arrow. False when it is not found, not showing or disabled.
bool ClickToolButton(TCustomForm* form, std::string_view path, bool dropDown = false);
} // namespace testdriver

} // namespace rt
