// TListView: columns, items, selection, keys and the caption editor.

#include "rt/ui/ListView.h"

#include <algorithm>

#include "rt/CodePage.h"
#include "rt/SysUtils.h"

namespace rt {

RT_REGISTER_CLASS(TListColumn, [](ClassBuilder<TListColumn>& b) {
    // A lambda adapts SetCaption, which takes a string_view, to the string setter form.
    b.string("Caption", &TListColumn::Caption,
             [](TListColumn& c, const AnsiString& v) { c.SetCaption(v); });
    b.integer("Width", &TListColumn::Width, &TListColumn::SetWidth).SetDefault(50);
    b.enumeration("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment,
                  AlignmentNames())
        .SetDefault(taLeftJustify);
})

RT_REGISTER_CLASS(TListColumns)
RT_REGISTER_CLASS(TListItems)

RT_REGISTER_CLASS(TListView, [](ClassBuilder<TListView>& b) {
    b.enumeration("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle,
                  {"vsIcon", "vsSmallIcon", "vsList", "vsReport"})
        .SetDefault(vsIcon);
    b.object("Columns", &TListView::Columns);
    b.boolean("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly);
    b.boolean("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect);
    b.boolean("GridLines", &TListView::GridLines, &TListView::SetGridLines);
    b.boolean("Checkboxes", &TListView::Checkboxes, &TListView::SetCheckboxes);
    b.boolean("MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect);
    // For booleans the default 1 means true.
    b.boolean("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection)
        .SetDefault(1);
    b.boolean("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders)
        .SetDefault(1);
    b.boolean("ColumnClick", &TListView::ColumnClick, &TListView::SetColumnClick).SetDefault(1);
    b.object("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages);
    b.object("LargeImages", &TListView::LargeImages, &TListView::SetLargeImages);
    // The default of -1 means no item is selected.
    b.integer("ItemIndex", &TListView::ItemIndex, &TListView::SetItemIndex).SetDefault(-1);
    b.event("OnEditing", &TListView::OnEditing);
    b.event("OnEdited", &TListView::OnEdited);
    b.event("OnSelectItem", &TListView::OnSelectItem);
    b.event("OnColumnClick", &TListView::OnColumnClick);
    b.event("OnDeletion", &TListView::OnDeletion);
    b.event("OnChange", &TListView::OnChange);
})

// ---- Columns ---------------------------------------------------------------------------------

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

void TListColumn::SetCaption(std::string_view v) {
    m_caption = AnsiString(v);
    // Each column change reaches the view through TListColumns::Update and ColumnsChanged.
    Changed(false);
}

void TListColumn::SetWidth(int v) {
    m_width = v;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment v) {
    m_alignment = v;
    Changed(false);
}

void TListColumn::Assign(const TPersistent* source) {
    if (auto* c = dynamic_cast<const TListColumn*>(source)) {
        m_caption = c->m_caption;
        m_width = c->m_width;
        m_alignment = c->m_alignment;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

TListColumns::TListColumns(TListView* view)
    : TOwnedCollection(view, TListColumn::StaticClass()), m_view(view) {}

// Any column's change is reported to the view as a whole; ColumnsChanged decides whether it counts
// as a structure change.
void TListColumns::Update(TCollectionItem*) {
    m_view->ColumnsChanged();
}

// ---- TListItem -------------------------------------------------------------------------------

TListItem::TListItem(TListItems* owner)
    : m_owner(owner), m_subItems(std::make_unique<TStringList>()) {
    // Editing sub-items counts as a content change of the item, the same as a new caption.
    m_subItems->OnChange = TNotifyEvent::bind<&TListItem::subItemsChanged>(this);
}

TListItem::~TListItem() {
    // The binding points at this item, which is finished before m_subItems is destroyed.
    m_subItems->OnChange = {};
}

TListView* TListItem::ListView() const {
    return m_owner->Owner();
}

// A content change, never a structure change; TListItems defers it during BeginUpdate.
void TListItem::changed() {
    m_owner->changed(false);
}

void TListItem::subItemsChanged(TObject*) {
    changed();
}

void TListItem::SetCaption(std::string_view v) {
    if (v == m_caption)
        return;
    m_caption = AnsiString(v);
    changed();
}

void TListItem::SetImageIndex(int v) {
    m_imageIndex = v;
    changed();
}

// Goes to the view rather than to changed(), because the view enforces single selection and fires
// OnSelectItem.
void TListItem::SetSelected(bool v) {
    if (v == m_selected)
        return;
    m_selected = v;
    ListView()->ItemSelectionChanged(this);
}

void TListItem::SetChecked(bool v) {
    if (v == m_checked)
        return;
    m_checked = v;
    changed();
}

bool TListItem::Focused() const {
    return ListView()->ItemFocused() == this;
}

// SetFocused(false) clears the focus only when this item holds it.
void TListItem::SetFocused(bool v) {
    if (v)
        ListView()->SetItemFocused(this);
    else if (Focused())
        ListView()->SetItemFocused(nullptr);
}

// Kept up to date by TListItems::renumber after every insert and delete.
int TListItem::Index() const {
    return m_index;
}

void TListItem::Delete() {
    m_owner->Delete(m_index);
}

bool TListItem::EditCaption() {
    return ListView()->StartEdit(this);
}

void TListItem::MakeVisible() {
    ListView()->RequestScroll(this);
}

// ---- TListItems ------------------------------------------------------------------------------

TListItems::~TListItems() {
    // Items destroyed here do not go through Delete, so no OnDeletion or ItemDeleting happens for
    // them.
    m_items.clear();
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return m_items[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::Add() {
    return Insert(Count());
}

TListItem* TListItems::Insert(int index) {
    // Out-of-range positions are clamped: Insert(-5) inserts at 0, and Insert(100) on three items
    // appends at 3.
    index = std::clamp(index, 0, Count());
    auto item = std::make_unique<TListItem>(this);
    TListItem* raw = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    // Items after the insertion point move up by one and get their new indexes.
    renumber(static_cast<std::size_t>(index));
    changed(true);
    return raw;
}

void TListItems::Delete(int index) {
    // Item() throws on a bad index before anything changes.
    TListItem* item = Item(index);
    // Runs while the item is still in the list and valid: the view drops its pointers to it and
    // OnDeletion sees the live item.
    m_view->ItemDeleting(item);
    // Out of the list before it is freed: a handler must not find it any more.
    std::unique_ptr<TListItem> gone = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    renumber(static_cast<std::size_t>(index));
    gone.reset();
    // Reported as a structure change only after the item is freed.
    changed(true);
}

void TListItems::Clear() {
    if (m_items.empty())
        return;
    // Each item still fires OnDeletion, but the view gets a single ItemsChanged(true) at
    // EndUpdate; deleting from the end means no item needs renumbering.
    BeginUpdate();
    while (!m_items.empty())
        Delete(Count() - 1);
    EndUpdate();
}

int TListItems::IndexOf(const TListItem* item) const {
    // By address only: item may be one a handler has just freed.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TListItems::EndUpdate() {
    // Updates nest: only the outermost EndUpdate reports, and only if something changed, as a
    // structure change if any deferred change was one. An EndUpdate without a matching BeginUpdate
    // is ignored.
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        m_pending = false;
        bool structure = m_pendingStructure;
        m_pendingStructure = false;
        m_view->ItemsChanged(structure);
    }
}

void TListItems::renumber(std::size_t from) {
    for (std::size_t i = from; i < m_items.size(); ++i)
        m_items[i]->m_index = static_cast<int>(i);
}

// While updating, changes are only recorded; a structure change is never downgraded by a later
// content change.
void TListItems::changed(bool structure) {
    if (m_updating > 0) {
        m_pending = true;
        m_pendingStructure = m_pendingStructure || structure;
        return;
    }
    m_view->ItemsChanged(structure);
}

// ---- TListView -------------------------------------------------------------------------------

TListView::TListView(TComponent* owner)
    : TWinControl(owner), m_columns(std::make_unique<TListColumns>(this)),
      m_items(std::make_unique<TListItems>(this)), m_smallImages(this, [this] { imagesChanged(); }),
      m_largeImages(this, [this] { imagesChanged(); }) {
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    SetColor(clWindow);
}

TListView::~TListView() {
    // The peer goes first because it reads the items.
    Destroying();
    // The widget reads the items: it goes before them.
    DestroyPeer();
    m_editItem = nullptr;
    m_focused = nullptr;
    m_clickArmed = nullptr;
    // Items go first: their deletion must not call back into a half-destroyed view.
    OnDeletion = {};
    OnSelectItem = {};
    OnChange = {};
    // The update is never ended, so any change reported while the items are destroyed is only
    // recorded and never reaches this half-destroyed view.
    m_items->BeginUpdate();
    m_items.reset();
}

void TListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Passed to both references, so an image list that is being freed is dropped from either one.
    m_smallImages.Notify(component, operation);
    m_largeImages.Notify(component, operation);
}

void TListView::imagesChanged() {
    PeerChanged(PeerChange::State);
}

void TListView::SetViewStyle(TViewStyle v) {
    if (v == m_viewStyle)
        return;
    m_viewStyle = v;
    // Switching view style counts as a structure change, so no OnChange fires for it.
    ItemsChanged(true);
}

void TListView::SetRowSelect(bool v) {
    m_rowSelect = v;
    PeerChanged(PeerChange::State);
}

void TListView::SetGridLines(bool v) {
    m_gridLines = v;
    PeerChanged(PeerChange::State);
}

void TListView::SetCheckboxes(bool v) {
    m_checkboxes = v;
    // Showing or hiding checkboxes counts as a content change, so OnChange fires unless the view
    // is Quiet.
    ItemsChanged(false);
}

void TListView::SetMultiSelect(bool v) {
    m_multiSelect = v;
    if (!v) {
        // One selected item at most: the focused one if it is selected, else the first.
        TListItem* keep = m_focused && m_focused->Selected() ? m_focused : Selected();
        for (int i = 0; i < m_items->Count(); ++i)
            if (TListItem* item = m_items->Item(i); item != keep)
                item->SetSelected(false);
    }
    PeerChanged(PeerChange::State);
}

void TListView::SetHideSelection(bool v) {
    m_hideSelection = v;
    PeerChanged(PeerChange::State);
}

void TListView::SetShowColumnHeaders(bool v) {
    m_showColumnHeaders = v;
    PeerChanged(PeerChange::State);
}

// m_structureVersion counts structure changes; OnChange fires only for content changes, and only
// when the view is not Quiet.
void TListView::ItemsChanged(bool structure) {
    if (structure)
        ++m_structureVersion;
    PeerChanged(PeerChange::State);
    if (!Quiet() && !structure)
        OnChange(this);
}

// Clears every pointer the view holds to the item, including a running caption edit, before
// OnDeletion and before the item is freed.
void TListView::ItemDeleting(TListItem* item) {
    if (item == m_editItem) {
        m_editItem = nullptr;
        m_editText.clear();
    }
    if (item == m_focused)
        m_focused = nullptr;
    if (item == m_clickArmed)
        m_clickArmed = nullptr;
    OnDeletion(this, item);
}

// When an item's selection changes, other items are deselected with m_selecting set, so those
// nested calls only fire their own OnSelectItem. Example in single-select mode with B selected:
// selecting A deselects B (OnSelectItem B, false), then OnSelectItem A, true, then one redraw and
// one OnChange.
void TListView::ItemSelectionChanged(TListItem* item) {
    if (m_selecting) {
        OnSelectItem(this, item, item->Selected());
        return;
    }
    m_selecting = true;
    try {
        if (item->Selected() && !m_multiSelect)
            for (int i = 0; i < m_items->Count(); ++i)
                if (TListItem* other = m_items->Item(i); other != item && other->Selected())
                    other->SetSelected(false);
        // The first item to become selected takes the focus only when no item has it.
        if (item->Selected() && !m_focused)
            m_focused = item;
        OnSelectItem(this, item, item->Selected());
    } catch (...) {
        m_selecting = false;
        throw;
    }
    m_selecting = false;
    PeerChanged(PeerChange::State);
    if (!Quiet())
        OnChange(this);
}

// The lowest-indexed selected item, or nullptr.
TListItem* TListView::Selected() const {
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->Item(i)->Selected())
            return m_items->Item(i);
    return nullptr;
}

// An item of another view is ignored. nullptr clears the whole selection. The other items are
// deselected before this one is selected, so single-select mode never sees two selected items.
void TListView::SetSelected(TListItem* item) {
    if (item && item->ListView() != this)
        return;
    for (int i = 0; i < m_items->Count(); ++i)
        if (TListItem* other = m_items->Item(i); other != item)
            other->SetSelected(false);
    if (item) {
        item->SetSelected(true);
        SetItemFocused(item);
    }
}

int TListView::ItemIndex() const {
    TListItem* s = Selected();
    return s ? s->Index() : -1;
}

void TListView::SetItemIndex(int v) {
    // An index out of range clears the selection rather than throwing.
    SetSelected(v >= 0 && v < m_items->Count() ? m_items->Item(v) : nullptr);
}

int TListView::SelCount() const {
    int n = 0;
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->Item(i)->Selected())
            ++n;
    return n;
}

void TListView::SetItemFocused(TListItem* item) {
    // Focus needs no selection; a non-null item is also scrolled into view.
    m_focused = item;
    if (item)
        RequestScroll(item);
    PeerChanged(PeerChange::State);
}

void TListView::ClearSelection() {
    SetSelected(nullptr);
}

void TListView::SelectAll() {
    // Does nothing unless MultiSelect is on.
    if (!m_multiSelect)
        return;
    for (int i = 0; i < m_items->Count(); ++i)
        m_items->Item(i)->SetSelected(true);
}

void TListView::RequestScroll(TListItem* item) {
    // Only the latest request is kept, as an index; TakeScrollRequest hands it out once and resets
    // it to -1.
    m_scrollRequest = item ? item->Index() : -1;
    PeerChanged(PeerChange::State);
}

TListItem* TListView::GetItemAt(int x, int y) const {
    if (m_viewStyle != vsReport || m_rowHeight <= 0 || x < 0 || y < m_firstRowTop)
        return nullptr;
    // Report view only. Example with m_firstRowTop 20 and m_rowHeight 17: y = 60 gives row (60 -
    // 20) / 17 = 2; rows past the last item give nullptr.
    const int row = (y - m_firstRowTop) / m_rowHeight;
    return row < m_items->Count() ? m_items->Item(row) : nullptr;
}

int TListView::TakeScrollRequest() {
    int r = m_scrollRequest;
    m_scrollRequest = -1;
    return r;
}

// ---- caption editor --------------------------------------------------------------------------

bool TListView::CanEdit(TListItem* item) {
    // Starts as true, so editing is allowed unless an OnEditing handler clears it.
    bool allow = true;
    OnEditing(this, item, allow);
    return allow;
}

// Refused for a null item, an item of another view, or a read-only view. An open edit is committed
// first, even if OnEditing then vetoes the new one.
bool TListView::StartEdit(TListItem* item) {
    if (!item || item->ListView() != this || m_readOnly)
        return false;
    if (m_editItem)
        EndEdit(true);
    if (!CanEdit(item))
        return false;
    m_editItem = item;
    m_editText = item->Caption();
    RequestScroll(item);
    return true;
}

void TListView::EndEdit(bool accept) {
    // The editor state is cleared before Edit runs, so a handler sees no edit in progress and can
    // start a new one.
    TListItem* item = m_editItem;
    if (!item)
        return;
    AnsiString text = m_editText;
    m_editItem = nullptr;
    m_editText.clear();
    if (accept) {
        Edit(item, text);
        // The handler may have deleted the item; an empty text keeps the caption.
        if (m_items->IndexOf(item) >= 0 && !text.empty())
            item->SetCaption(text);
    }
    PeerChanged(PeerChange::State);
}

// ---- keys ------------------------------------------------------------------------------------

bool TListView::WantsKey(Word key) const {
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_SPACE:
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        return IsEditing();
    default:
        return false;
    }
}

// The index is clamped to the items: -1 goes to 0, and Count() goes to the last item. Ctrl and
// Shift act only in multi-select mode; otherwise the target item becomes the only selected one.
void TListView::moveFocus(int index, TShiftState shift) {
    int count = m_items->Count();
    if (count == 0)
        return;
    TListItem* item = m_items->Item(std::clamp(index, 0, count - 1));
    if (m_multiSelect && shift.Contains(ssCtrl)) {
        SetItemFocused(item); // Ctrl moves the focus only; Space then selects
        return;
    }
    if (m_multiSelect && shift.Contains(ssShift)) {
        item->SetSelected(true);
        SetItemFocused(item);
        return;
    }
    SetSelected(item);
}

void TListView::DoKeyDown(Word& key, TShiftState shift) {
    TWinControl::DoKeyDown(key, shift);
    if (key == 0)
        return;
    if (IsEditing()) {
        switch (key) {
        case VK_RETURN:
            EndEdit(true);
            key = 0;
            break;
        case VK_ESCAPE:
            EndEdit(false);
            key = 0;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            key = 0; // the editor keeps its caret at the end
            break;
        default:
            break;
        }
        return;
    }
    int current = m_focused ? m_focused->Index() : -1;
    // A page is the number of 17-pixel rows that fit, less one, and at least 1: a height of 150
    // gives 150/17 - 1 = 7.
    int pageRows = std::max(1, Height() / 17 - 1);
    int last = m_items->Count() - 1;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        // With no focused item, both Up and Down go to item 0 (Down through -1 + 1).
        moveFocus(current < 0 ? 0 : current - 1, shift);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        moveFocus(current + 1, shift);
        break;
    case VK_HOME:
        moveFocus(0, shift);
        break;
    case VK_END:
        moveFocus(last, shift);
        break;
    case VK_PRIOR:
        // With no focused item, Page Up goes from -1 - 7, which is clamped to item 0.
        moveFocus(current - pageRows, shift);
        break;
    case VK_NEXT:
        moveFocus(current + pageRows, shift);
        break;
    case VK_F2:
        StartEdit(m_focused ? m_focused : Selected());
        break;
    case 'A':
        // Ctrl+A selects all only in multi-select mode; otherwise the key is left unconsumed.
        if (!shift.Contains(ssCtrl) || !m_multiSelect)
            return;
        SelectAll();
        break;
    default:
        return;
    }
    // Reached only for keys that were acted on, which are then consumed.
    key = 0;
}

void TListView::DoKeyPress(char& key) {
    TWinControl::DoKeyPress(key);
    if (key == 0)
        return;
    if (IsEditing()) {
        if (key == '\b') {
            // A double-byte character goes as a whole.
            if (!m_editText.empty()) {
                // Example: a trailing double-byte character occupies the last two bytes; if the
                // last byte is a trail byte, cut moves back one more so both bytes are erased.
                std::size_t cut = m_editText.size() - 1;
                // ByteType counts from 1: the last byte is at size().
                if (cut > 0 &&
                    ByteType(m_editText, static_cast<int>(cut) + 1, CodePage()) == mbTrailByte)
                    --cut;
                m_editText.erase(cut);
            }
        } else if (static_cast<unsigned char>(key) >= 32) {
            m_editText += key;
        } else {
            return;
        }
        key = 0;
        PeerChanged(PeerChange::State);
        return;
    }
    // Space toggles the check mark when checkboxes are shown, else the selection in multi-select
    // mode; otherwise it is not consumed.
    if (key == ' ' && m_focused) {
        if (m_checkboxes)
            m_focused->SetChecked(!m_focused->Checked());
        else if (m_multiSelect)
            m_focused->SetSelected(!m_focused->Selected());
        else
            return;
        key = 0;
    }
}

void TListView::DoExit() {
    // Leaving the control commits the edit instead of discarding it.
    EndEdit(true);
    TWinControl::DoExit();
}

// ---- from the window -------------------------------------------------------------------------

void TListView::ItemClickedByWindow(TListItem* item, TShiftState shift) {
    if (item && item->ListView() != this)
        return;
    // Decided before the click changes anything: the item must already be selected, focused and
    // armed by the previous click, so a second single click on it opens the caption editor.
    bool armed = item && item == m_clickArmed && item->Selected() && item == m_focused;
    if (IsEditing() && m_editItem != item)
        EndEdit(true);
    if (!item) {
        if (!(m_multiSelect && shift.Contains(ssCtrl)))
            ClearSelection();
    } else if (m_multiSelect && shift.Contains(ssCtrl)) {
        item->SetSelected(!item->Selected());
        SetItemFocused(item);
    } else {
        SetSelected(item);
    }
    // Only an item left selected by this click arms the next one.
    m_clickArmed = item && item->Selected() ? item : nullptr;
    Click();
    // Click handlers may delete the item or start an edit, so both are checked before the editor
    // opens.
    if (armed && !IsEditing() && m_items->IndexOf(item) >= 0)
        StartEdit(item);
}

void TListView::ItemDblClickedByWindow(TListItem* item) {
    (void)item;
    // A double click never leaves an editor open.
    if (IsEditing())
        EndEdit(false);
    // Disarmed so the next single click does not open the editor.
    m_clickArmed = nullptr;
    DblClick();
}

void TListView::ItemCheckedByWindow(TListItem* item, bool checked) {
    // Ignored unless checkboxes are shown and the item belongs to this view.
    if (item && item->ListView() == this && m_checkboxes)
        item->SetChecked(checked);
}

void TListView::ColumnClickedByWindow(int column) {
    // Ignored when ColumnClick is off or the column index is out of range.
    if (!m_columnClick || column < 0 || column >= m_columns->Count())
        return;
    OnColumnClick(this, m_columns->Items(column));
}

void TListView::ColumnResizedByWindow(int column, int width) {
    if (column < 0 || column >= m_columns->Count())
        return;
    // The window already shows it: no structure change for its own report.
    m_columnFromWindow = true;
    m_columns->Items(column)->SetWidth(width);
    m_columnFromWindow = false;
}

void TListView::ColumnsChanged() {
    if (!m_columnFromWindow)
        ItemsChanged(true);
}

} // namespace rt
