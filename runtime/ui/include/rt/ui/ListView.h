#pragma once
// TListView: items with a caption, sub-items and an image, shown as icons, small icons, a list
// or a report with columns; in-place editing of captions.
//
// The caption editor is the list view's own state (IsEditing, EditText), like the grids':
// keys reach it through the list view's key handling, so the window system and tests drive
// the same path. F2, or a click on the item that is already selected and focused, starts it
// (OnEditing may refuse); Enter or leaving the control ends it (OnEdited may change the text,
// an empty text keeps the old caption); Escape drops it.
//
// Deviations from the platform:
// - Items are not streamed from layouts (the platform's binary Items.Data); columns are.
// - The editor's caret is always at the end of its text; Backspace removes the last
//   character (a double-byte character as a whole).
// - No sorting, grouping, drag and drop, state images or owner drawing; vsIcon and
//   vsSmallIcon arrange items in rows, vsList in columns, as the window system lays them out.
// - Left/Right move like Up/Down in the icon and list views (one item back/forward).

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Alignment.h"
#include "rt/Collection.h"
#include "rt/StringList.h"
#include "rt/ui/Controls.h"
#include "rt/ui/ImgList.h"

namespace rt {

class TListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListColumn : public TCollectionItem {
    RT_CLASS(TListColumn, TCollectionItem)
public:
    explicit TListColumn(TCollection* collection);

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(std::string_view v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    AnsiString DisplayName() const override { return m_caption; }
    void Assign(const TPersistent* source) override;

private:
    AnsiString m_caption;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
};

class TListColumns : public TOwnedCollection {
    RT_CLASS(TListColumns, TOwnedCollection)
public:
    explicit TListColumns(TListView* view);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int index) const {
        return static_cast<TListColumn*>(TCollection::Items(index));
    }

protected:
    void Update(TCollectionItem* item) override;

private:
    TListView* m_view;
};

// One item of a list view; owned by its TListItems.
class TListItem {
public:
    explicit TListItem(TListItems* owner);
    ~TListItem();
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(std::string_view v);
    // The texts of the report view's further columns.
    TStrings* SubItems() const { return m_subItems.get(); }
    void SetSubItems(TStrings* v) { m_subItems->Assign(v); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    void* Data() const { return m_data; }
    void SetData(void* v) { m_data = v; }
    bool Selected() const { return m_selected; }
    // Selecting fires OnSelectItem (and, without MultiSelect, unselects the others).
    void SetSelected(bool v);
    bool Checked() const { return m_checked; }
    void SetChecked(bool v);
    // The item with the keyboard focus of its view.
    bool Focused() const;
    void SetFocused(bool v);
    // The position among the items.
    int Index() const;
    TListItems* Owner() const { return m_owner; }
    TListView* ListView() const;
    // Frees the item.
    void Delete();
    // Starts the caption editor on this item; false when the view is read-only or OnEditing
    // refuses.
    bool EditCaption();
    // Brings the item into view.
    void MakeVisible();

private:
    friend class TListItems;
    friend class TListView;
    void subItemsChanged(TObject* sender);
    void changed();

    TListItems* m_owner;
    AnsiString m_caption;
    std::unique_ptr<TStringList> m_subItems;
    int m_imageIndex = -1;
    void* m_data = nullptr;
    bool m_selected = false;
    bool m_checked = false;
    int m_index = 0;
};

class TListItems : public TPersistent {
    RT_CLASS(TListItems, TPersistent)
public:
    explicit TListItems(TListView* view) : m_view(view) {}
    ~TListItems() override;

    int Count() const { return static_cast<int>(m_items.size()); }
    // EListError when out of range.
    TListItem* Item(int index) const;
    TListItem* operator[](int index) const { return Item(index); }
    TListItem* Add();
    // A new item at index (at the end when index is Count).
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TListItem* item) const;
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    TListView* Owner() const { return m_view; }

private:
    friend class TListItem;
    void renumber(std::size_t from);
    void changed(bool structure);

    TListView* m_view;
    std::vector<std::unique_ptr<TListItem>> m_items;
    int m_updating = 0;
    bool m_pendingStructure = false;
    bool m_pending = false;
};

using TLVEditingEvent = TEvent<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TEvent<void(TObject* Sender, TListItem* Item, AnsiString& S)>;
using TLVSelectItemEvent = TEvent<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = TEvent<void(TObject* Sender, TListColumn* Column)>;
using TLVDeletedEvent = TEvent<void(TObject* Sender, TListItem* Item)>;

class TListView : public TWinControl {
    RT_CLASS(TListView, TWinControl)
public:
    explicit TListView(TComponent* owner = nullptr);
    ~TListView() override;

    // ---- published ----
    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle v);
    TListColumns* Columns() const { return m_columns.get(); }
    TListItems* Items() const { return m_items.get(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool v);
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool v);
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool v);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool v);
    bool ShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool v);
    // Column titles act as buttons (OnColumnClick).
    bool ColumnClick() const { return m_columnClick; }
    void SetColumnClick(bool v) { m_columnClick = v; }
    TCustomImageList* SmallImages() const { return m_smallImages.Get(); }
    void SetSmallImages(TCustomImageList* v) { m_smallImages.Set(v); }
    TCustomImageList* LargeImages() const { return m_largeImages.Get(); }
    void SetLargeImages(TCustomImageList* v) { m_largeImages.Set(v); }

    // ---- selection ----
    // The first selected item (nullptr: none); setting it selects only that item.
    TListItem* Selected() const;
    void SetSelected(TListItem* item);
    // The index of Selected (-1: none).
    int ItemIndex() const;
    void SetItemIndex(int v);
    int SelCount() const;
    TListItem* ItemFocused() const { return m_focused; }
    void SetItemFocused(TListItem* item);
    void ClearSelection();
    void SelectAll();
    // The top item shown (the window system reports it; 0 before it has).
    int TopIndex() const { return m_topIndex; }
    // The item at x, y of the item area, as the list's mouse events give them; nullptr where
    // no item lies. Rows are known in the report style only (the window reports them).
    TListItem* GetItemAt(int x, int y) const;

    // ---- caption editor ----
    bool IsEditing() const { return m_editItem != nullptr; }
    TListItem* EditItem() const { return m_editItem; }
    const AnsiString& EditText() const { return m_editText; }
    // Ends the editor: accept writes the text through OnEdited, otherwise it is dropped.
    void EndEdit(bool accept);

    // ---- keys ----
    bool WantsKey(Word key) const override;
    void DoKeyDown(Word& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;
    void DoExit() override;

    // ---- from the peer ----
    // A click on item (nullptr: empty space) with the shift state of the click.
    void ItemClickedByWindow(TListItem* item, TShiftState shift);
    void ItemDblClickedByWindow(TListItem* item);
    void ItemCheckedByWindow(TListItem* item, bool checked);
    void ColumnClickedByWindow(int column);
    void ColumnResizedByWindow(int column, int width);
    void TopIndexFromWindow(int index) { m_topIndex = index; }
    // Where the report style's rows lie in the item area: the first row's top (negative when
    // scrolled) and a row's height (0: unknown).
    void RowsFromWindow(int firstTop, int rowHeight) {
        m_firstRowTop = firstTop;
        m_rowHeight = rowHeight;
    }
    // What changed since the window last looked: the structure (items added or removed,
    // columns, view style) or only contents.
    int StructureVersion() const { return m_structureVersion; }
    // The item the window should bring into view (-1: none), reset once read.
    int TakeScrollRequest();

    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TLVDeletedEvent OnDeletion;
    TNotifyEvent OnChange;

    // ---- used by the items and columns ----
    void ItemsChanged(bool structure);
    void ColumnsChanged();
    void ItemDeleting(TListItem* item);
    void ItemSelectionChanged(TListItem* item);
    bool StartEdit(TListItem* item);
    void RequestScroll(TListItem* item);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    virtual bool CanEdit(TListItem* item);
    virtual void Edit(TListItem* item, AnsiString& text) { OnEdited(this, item, text); }

private:
    void moveFocus(int index, TShiftState shift);
    void imagesChanged();

    TViewStyle m_viewStyle = vsIcon;
    std::unique_ptr<TListColumns> m_columns;
    std::unique_ptr<TListItems> m_items;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_gridLines = false;
    bool m_checkboxes = false;
    bool m_multiSelect = false;
    bool m_hideSelection = true;
    bool m_showColumnHeaders = true;
    bool m_columnClick = true;
    TImageListRef m_smallImages;
    TImageListRef m_largeImages;
    TListItem* m_focused = nullptr;
    TListItem* m_editItem = nullptr;
    AnsiString m_editText;
    // The item a click found already selected and focused (a second click edits it).
    TListItem* m_clickArmed = nullptr;
    int m_topIndex = 0;
    int m_firstRowTop = 0;
    int m_rowHeight = 0;
    int m_scrollRequest = -1;
    int m_structureVersion = 0;
    bool m_selecting = false;
    bool m_columnFromWindow = false;
};

} // namespace rt
