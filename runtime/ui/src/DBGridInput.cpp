// TDBGrid input: the cell editor, check-box cells, multi-select, clicks and keys.

#include <algorithm>
#include <cctype>

#include "rt/SysUtils.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Forms.h"

namespace rt {

// ---- editing ---------------------------------------------------------------------------------

bool TDBGrid::canEditCell(int col) const {
    return linkedDataSet() != nullptr && !ColumnReadOnly(col) &&
           ColumnControlType(col).kind != TGridControlType::CheckBox;
}

// Succeeds at once if the editor is already open, and refuses any cell that canEditCell rejects.
// Otherwise it loads the field's current text into m_editText before marking the editor open.
bool TDBGrid::ShowEditor() {
    if (m_editorMode)
        return true;
    if (!canEditCell(m_col))
        return false;
    TField* f = Fields(m_col);
    TDBComboBox* combo = ColumnCombo(m_col);
    // For a combo column the editor holds the item's display text, not the stored code, so
    // CommitEditor has to map it back through CodeOfDisplay.
    m_editText = combo ? combo->DisplayOfCode(f->Text()) : f->Text();
    m_editorMode = true;
    PeerChanged(PeerChange::State);
    return true;
}

void TDBGrid::HideEditor() {
    if (!m_editorMode)
        return;
    m_editorMode = false;
    PeerChanged(PeerChange::State);
}

// Writes m_editText back to the field and closes the editor. If the data set ends up in neither
// dsEdit nor dsInsert, nothing is stored, but the editor still closes.
void TDBGrid::CommitEditor() {
    if (!m_editorMode)
        return;
    TField* f = Fields(m_col);
    TDataSet* ds = linkedDataSet();
    AnsiString value = m_editText;
    bool store = true;
    if (TDBComboBox* combo = ColumnCombo(m_col)) {
        // The editor holds a display text; the field stores its item's code.
        bool found = false;
        // If the text names no item and the combo is not list-only, the typed text itself is
        // stored as the field value. Empty text is stored as empty even when the combo is
        // list-only.
        AnsiString code = combo->CodeOfDisplay(m_editText, &found);
        if (found)
            value = code;
        else if (!m_editText.empty() && combo->IsListOnly())
            store = false; // names no item: the field keeps its code
    }
    if (f && ds && store) {
        // Edit is started only when the value differs, so committing unchanged text leaves a
        // browsing data set in dsBrowse.
        if (ds->State() == dsBrowse && f->Text() != value)
            ds->Edit();
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            if (f->Text() != value)
                f->SetText(value); // raising keeps the editor open
        }
    }
    // This line is reached only if SetText returned normally. A throw from SetText leaves
    // m_editorMode set.
    m_editorMode = false;
    PeerChanged(PeerChange::State);
}

// Returns without a change for non-check-box columns, a missing field, a read-only column, or when
// editRecord() reports false.
void TDBGrid::ToggleCheck(int col) {
    TGridControlType t = ColumnControlType(col);
    TField* f = Fields(col);
    if (t.kind != TGridControlType::CheckBox || !f || ColumnReadOnly(col))
        return;
    if (!editRecord())
        return;
    bool checked = MatchesValueList(f->Text(), t.checkedValue);
    AnsiString value = checked ? t.uncheckedValue : t.checkedValue;
    // Only the part before the first ';' is written. For example, an uncheckedValue of "N;0"
    // stores "N", and a value with no ';' is stored whole.
    f->SetText(value.substr(0, value.find(';')));
}

// Steps the combo editor through its items without wrapping. With no matching item, Down picks the
// first item and Up the last. With 3 items at index 2, +1 clamps to 2.
void TDBGrid::stepComboEditor(int delta) {
    TDBComboBox* combo = ColumnCombo(m_col);
    const TStrings* shown = combo ? combo->TCustomComboBox::Items() : nullptr;
    if (!shown || shown->Count() == 0)
        return;
    int at = -1;
    // The loop does not break, so when several items match the text, the last one wins.
    for (int i = 0; i < shown->Count(); ++i)
        if (SameText(shown->Strings(i), m_editText))
            at = i;
    at = at < 0 ? (delta > 0 ? 0 : shown->Count() - 1)
                : std::clamp(at + delta, 0, shown->Count() - 1);
    m_editText = shown->Strings(at);
    PeerChanged(PeerChange::State);
}

// Reached only from DoKeyPress after a non-null list-only combo was confirmed. With zero items the
// search loop never runs, so the modulus never divides by zero.
void TDBGrid::typeIntoComboEditor(char key) {
    TDBComboBox* combo = ColumnCombo(m_col);
    const TStrings* shown = combo->TCustomComboBox::Items();
    int n = shown->Count();
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (SameText(shown->Strings(i), m_editText))
            at = i;
    // The next item after the current one whose display text starts with the character.
    for (int step = 1; step <= n; ++step) {
        // With n = 4 and at = 2 this visits indexes 3, 0, 1, 2, so the current item is tried last.
        // With at = -1 the search starts at index 0.
        const AnsiString& text = shown->Strings((at + step + n) % n);
        if (!text.empty() && std::toupper(static_cast<unsigned char>(text[0])) ==
                                 std::toupper(static_cast<unsigned char>(key))) {
            m_editText = text;
            PeerChanged(PeerChange::State);
            return;
        }
    }
}

// ---- multi-select ----------------------------------------------------------------------------

bool TDBGrid::RowSelected(TBookmark bookmark) const {
    // Linear search comparing bookmarks with ==.
    return std::find(m_selected.begin(), m_selected.end(), bookmark) != m_selected.end();
}

void TDBGrid::ToggleCurrentRowSelected() {
    TDataSet* ds = linkedDataSet();
    // Acts only with dgMultiSelect on and a current record present, so an empty data set adds no
    // bookmark.
    if (!ds || ds->IsEmpty() || !m_options.Contains(dgMultiSelect))
        return;
    TBookmark b = ds->GetBookmark();
    // Toggling membership means this path never stores the same bookmark twice.
    auto it = std::find(m_selected.begin(), m_selected.end(), b);
    if (it != m_selected.end())
        m_selected.erase(it);
    else
        m_selected.push_back(b);
    PeerChanged(PeerChange::State);
}

void TDBGrid::UnselectAll() {
    // Clears the selection whether or not dgMultiSelect is set.
    m_selected.clear();
    PeerChanged(PeerChange::State);
}

// ---- input -----------------------------------------------------------------------------------

void TDBGrid::moveRow(int distance) {
    TDataSet* ds = linkedDataSet();
    if (!ds)
        return;
    // Commits first so the edited text lands on the record being left rather than on the one the
    // cursor moves to.
    if (m_editorMode)
        CommitEditor();
    ds->MoveBy(distance);
}

// Treats row as an index below RecordCount and reaches it by moving the difference from
// CurrentRow.
void TDBGrid::CellClickedByWindow(int row, int col, TShiftState shift) {
    TDataSet* ds = linkedDataSet();
    if (!ds || row < 0 || row >= ds->RecordCount())
        return;
    if (row != CurrentRow())
        moveRow(row - CurrentRow());
    if (col >= 0 && col < FieldCount() && col != m_col)
        moveCol(col);
    // Fires after the move, so the handler sees the clicked record and column as current.
    OnCellClick(this, shift);
    // Ctrl with multi-select takes precedence. A check box toggles only if the click's column
    // actually became current.
    if (shift.Contains(ssCtrl) && m_options.Contains(dgMultiSelect))
        ToggleCurrentRowSelected();
    else if (col == m_col && ColumnControlType(col).kind == TGridControlType::CheckBox)
        ToggleCheck(col);
}

void TDBGrid::CellHoveredByWindow(int row, int col, TShiftState shift) {
    TDataSet* ds = linkedDataSet();
    if (!ds || row < 0 || row >= ds->RecordCount() || col < 0 || col >= FieldCount())
        row = col = -1;
    OnCellHover(this, row, col, shift);
}

void TDBGrid::TitleClickedByWindow(int col) {
    if (m_titleButtons && col >= 0 && col < FieldCount())
        OnTitleButtonClick(this, ColumnFieldName(col));
}

void TDBGrid::ColumnResizedByWindow(int col, int width) {
    if (col < 0 || col >= FieldCount())
        return;
    // m_widths is indexed by data column. m_shown maps a data column to its index in m_columns, or
    // to a negative value when it has no column object.
    m_widths[static_cast<std::size_t>(col)] = width;
    int s = m_shown[static_cast<std::size_t>(col)];
    if (s >= 0) {
        m_reading = true; // no relayout for our own change
        m_columns->Items(s)->SetWidth(width);
        m_reading = false;
    }
}

bool TDBGrid::WantsKey(Word key) const {
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_RETURN:
    case VK_INSERT:
    case VK_DELETE:
        return true;
    case VK_ESCAPE:
        // Escape is claimed only while there is an editor or record edit to drop, matching
        // DoKeyDown, which otherwise hands it back.
        return m_editorMode || (recordEditing());
    case VK_TAB:
        return m_options.Contains(dgTabs);
    default:
        return false;
    }
}

void TDBGrid::deleteRecord() {
    TDataSet* ds = linkedDataSet();
    if (!ds || ds->IsEmpty() || m_readOnly || !ds->CanModify())
        return;
    if (m_options.Contains(dgConfirmDelete) &&
        MessageDlg("Delete record?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
        return;
    // The open editor is dropped without a commit, so its text is discarded before the record is
    // deleted.
    m_editorMode = false;
    ds->Delete();
}

void TDBGrid::DoKeyDown(Word& key, TShiftState shift) {
    TCustomControl::DoKeyDown(key, shift);
    TDataSet* ds = linkedDataSet();
    if (key == 0 || !ds)
        return;
    // Page size is the height over 18 pixels, minus one, and never below 1. For example, a height
    // of 200 gives 10 rows.
    int pageRows = std::max(1, Height() / 18 - 1);
    Word k = key;
    // key is cleared up front so every handled case consumes it. Cases that leave the key to the
    // form restore it from k.
    key = 0;
    // Up and Down in an open combo editor change the item instead of the row.
    if (m_editorMode && (k == VK_UP || k == VK_DOWN) && ColumnCombo(m_col)) {
        stepComboEditor(k == VK_UP ? -1 : 1);
        return;
    }
    switch (k) {
    case VK_UP:
        moveRow(-1);
        break;
    case VK_DOWN:
        // Down on an appended record that has not been changed cancels the append instead of
        // moving.
        if (ds->State() == dsInsert && !ds->Modified())
            ds->Cancel();
        else
            moveRow(1);
        break;
    case VK_PRIOR:
        moveRow(-pageRows);
        break;
    case VK_NEXT:
        moveRow(pageRows);
        break;
    case VK_HOME:
        if (shift.Contains(ssCtrl)) {
            if (m_editorMode)
                CommitEditor();
            ds->First();
        } else if (!m_editorMode && FieldCount() > 0) {
            moveCol(0);
        }
        break;
    case VK_END:
        if (shift.Contains(ssCtrl)) {
            if (m_editorMode)
                CommitEditor();
            ds->Last();
        } else if (!m_editorMode && FieldCount() > 0) {
            moveCol(FieldCount() - 1);
        }
        break;
    case VK_LEFT:
        // dgRowSelect blocks moving between columns with Left and Right.
        if (m_col > 0 && !m_options.Contains(dgRowSelect))
            moveCol(m_col - 1);
        break;
    case VK_RIGHT:
        if (m_col + 1 < FieldCount() && !m_options.Contains(dgRowSelect))
            moveCol(m_col + 1);
        break;
    case VK_TAB:
        if (!m_options.Contains(dgTabs)) {
            key = k; // the form moves the focus
        } else if (shift.Contains(ssShift)) {
            if (m_col > 0)
                moveCol(m_col - 1);
        } else if (m_col + 1 < FieldCount()) {
            moveCol(m_col + 1);
        }
        break;
    case VK_RETURN:
        if (m_editorMode) {
            CommitEditor();
            ds->CheckBrowseMode();
        } else if (!ShowEditor()) {
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Post();
            else
                key = k; // nothing to edit: the form's default button may take it
        }
        break;
    case VK_F2:
        ShowEditor();
        break;
    case VK_ESCAPE:
        if (m_editorMode)
            HideEditor();
        else if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
        else
            key = k; // nothing to drop: the form's cancel button may take it
        break;
    case VK_INSERT:
        if (!m_readOnly && m_options.Contains(dgEditing) && ds->CanModify()) {
            if (m_editorMode)
                CommitEditor();
            ds->Append();
        }
        break;
    case VK_DELETE:
        if (shift.Contains(ssCtrl))
            deleteRecord();
        else if (m_editorMode) {
            // Plain Delete empties the whole editor text. Ctrl+Delete deletes the record.
            m_editText.clear();
            PeerChanged(PeerChange::State);
        }
        break;
    default:
        key = k; // not ours
        break;
    }
}

void TDBGrid::DoKeyPress(char& key) {
    TCustomControl::DoKeyPress(key);
    if (key == 0 || !linkedDataSet())
        return;
    // Space toggles a check-box cell first, then the row selection. If neither applies, it falls
    // through as a typed character.
    if (key == ' ' && !m_editorMode) {
        if (ColumnControlType(m_col).kind == TGridControlType::CheckBox) {
            ToggleCheck(m_col);
            key = 0;
            return;
        }
        if (m_options.Contains(dgMultiSelect)) {
            ToggleCurrentRowSelected();
            key = 0;
            return;
        }
    }
    unsigned char c = static_cast<unsigned char>(key);
    if (key == '\b') {
        if (m_editorMode && !m_editText.empty()) {
            m_editText.pop_back();
            PeerChanged(PeerChange::State);
        }
        // Backspace is always consumed, even with the editor closed.
        key = 0;
        return;
    }
    // Other control characters stay in key for the form.
    if (c < 32)
        return;
    if (!m_editorMode) {
        if (!canEditCell(m_col) || !editRecord())
            return;
        if (!ShowEditor())
            return;
        // Typing replaces the cell's text; a list-only combo's picks from where it stands.
        TDBComboBox* combo = ColumnCombo(m_col);
        // A list-only combo keeps its current display text so that typeIntoComboEditor searches
        // onward from it.
        if (!combo || !combo->IsListOnly())
            m_editText.clear();
    }
    if (TDBComboBox* combo = ColumnCombo(m_col); combo && combo->IsListOnly()) {
        typeIntoComboEditor(key);
        key = 0;
        return;
    }
    // Combo columns hold display texts, so the field's size limit is not applied to them.
    TField* f = ColumnCombo(m_col) ? nullptr : Fields(m_col); // display texts are not codes
    // With Size 10 and 10 characters already typed, the key is returned unconsumed and the text
    // does not grow.
    if (f && f->Size() > 0 && static_cast<int>(m_editText.size()) >= f->Size() &&
        (f->DataType() == ftString || f->DataType() == ftFixedChar))
        return;
    m_editText += key;
    key = 0;
    PeerChanged(PeerChange::State);
}

void TDBGrid::DoExit() {
    // Leaving the grid commits an open editor so typed text is not lost.
    if (m_editorMode)
        CommitEditor();
    TCustomControl::DoExit();
}

} // namespace rt
