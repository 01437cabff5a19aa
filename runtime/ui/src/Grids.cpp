// TStringGrid: cells, the current cell, keyboard navigation and the in-place editor.

#include "rt/ui/Grids.h"

#include <algorithm>
#include <cctype>

#include "rt/SysUtils.h"

namespace rt {

namespace {
// The texts of a check cell (built once: GCC 12 misreports short literal assignments).
const AnsiString& checkedText() {
    // A check cell stores its state as cell text, "1" for checked and "0" for unchecked.
    static const AnsiString text(1, '1');
    return text;
}
const AnsiString& uncheckedText() {
    static const AnsiString text(1, '0');
    return text;
}
} // namespace

RT_REGISTER_CLASS(TStringGrid, [](ClassBuilder<TStringGrid>& b) {
    b.integer("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount).SetDefault(5);
    b.integer("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount).SetDefault(5);
    b.integer("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols).SetDefault(1);
    b.integer("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows).SetDefault(1);
    b.integer("DefaultColWidth", &TStringGrid::DefaultColWidth, &TStringGrid::SetDefaultColWidth)
        .SetDefault(64);
    b.integer("DefaultRowHeight", &TStringGrid::DefaultRowHeight, &TStringGrid::SetDefaultRowHeight)
        .SetDefault(24);
    b.set("Options", &TStringGrid::Options, &TStringGrid::SetOptions,
          {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
           "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
           "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"});
    b.event("OnSelectCell", &TStringGrid::OnSelectCell);
    b.event("OnGetEditText", &TStringGrid::OnGetEditText);
    b.event("OnSetEditText", &TStringGrid::OnSetEditText);
    b.event("OnCalcCellColors", &TStringGrid::OnCalcCellColors);
})

TStringGrid::TStringGrid(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetColor(clWindow);
    // Builds the 5x5 cell array and clamps the current cell and scroll position to it.
    resize();
}

TStringGrid::~TStringGrid() = default;

// Throws EListError for any index outside the grid, fixed cells included.
void TStringGrid::checkCell(int col, int row) const {
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        throw EListError("Grid index out of range");
}

// Cells are stored by row, then by column. The const_cast lets const readers share the same
// checked lookup.
TStringGrid::Cell* TStringGrid::findCell(int col, int row) const {
    checkCell(col, row);
    auto& line = const_cast<std::vector<Cell>&>(m_cells[static_cast<std::size_t>(row)]);
    return &line[static_cast<std::size_t>(col)];
}

TStringGrid::Cell& TStringGrid::cell(int col, int row) {
    return *findCell(col, row);
}

// Shrinking drops the text of the cut-off cells. The min and max keep each clamp's lower bound at
// or below its upper bound, even while Quiet lets a fixed count reach the full count. Example:
// RowCount 5 to 3 with the current row 4 moves the current row to 2.
void TStringGrid::resize() {
    m_cells.resize(static_cast<std::size_t>(m_rowCount));
    for (auto& line : m_cells)
        line.resize(static_cast<std::size_t>(m_colCount));
    m_col = std::clamp(m_col, std::min(m_fixedCols, m_colCount - 1), m_colCount - 1);
    m_row = std::clamp(m_row, std::min(m_fixedRows, m_rowCount - 1), m_rowCount - 1);
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
    changed();
}

void TStringGrid::changed() {
    PeerChanged(PeerChange::State);
}

// Outside Quiet, a fixed count that no longer fits becomes count - 1; during loading, Loaded does
// this instead.
void TStringGrid::SetColCount(int v) {
    m_colCount = std::max(v, 1);
    if (m_fixedCols >= m_colCount && !Quiet())
        m_fixedCols = m_colCount - 1;
    resize();
}

void TStringGrid::SetRowCount(int v) {
    m_rowCount = std::max(v, 1);
    if (m_fixedRows >= m_rowCount && !Quiet())
        m_fixedRows = m_rowCount - 1;
    resize();
}

// With ColCount 5, FixedCols 5 throws outside Quiet, but it is kept while loading until Loaded
// cuts it to 4.
void TStringGrid::SetFixedCols(int v) {
    if (v < 0 || (v >= m_colCount && !Quiet()))
        throw EInvalidOperation("Fixed column count must be less than column count");
    m_fixedCols = v;
    m_col = std::max(m_col, v);
    resize();
}

void TStringGrid::SetFixedRows(int v) {
    if (v < 0 || (v >= m_rowCount && !Quiet()))
        throw EInvalidOperation("Fixed row count must be less than row count");
    m_fixedRows = v;
    m_row = std::max(m_row, v);
    resize();
}

void TStringGrid::SetDefaultColWidth(int v) {
    m_defaultColWidth = std::max(v, 0);
    // All per-column overrides are dropped, so every column reports the new default.
    m_colWidths.clear();
    changed();
}

void TStringGrid::SetDefaultRowHeight(int v) {
    m_defaultRowHeight = std::max(v, 0);
    m_rowHeights.clear();
    changed();
}

// checkCell(col, 0) checks only the column range. The map holds only the columns given their own
// width.
int TStringGrid::ColWidths(int col) const {
    checkCell(col, 0);
    auto it = m_colWidths.find(col);
    return it == m_colWidths.end() ? m_defaultColWidth : it->second;
}

void TStringGrid::SetColWidths(int col, int v) {
    checkCell(col, 0);
    m_colWidths[col] = std::max(v, 0);
    changed();
}

int TStringGrid::RowHeights(int row) const {
    checkCell(0, row);
    auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? m_defaultRowHeight : it->second;
}

void TStringGrid::SetRowHeights(int row, int v) {
    checkCell(0, row);
    m_rowHeights[row] = std::max(v, 0);
    changed();
}

// goRowSelect removes goAlwaysShowEditor. The editor closes when editing is no longer allowed and,
// outside Quiet, opens when goAlwaysShowEditor is set.
void TStringGrid::SetOptions(TGridOptions v) {
    m_options = v;
    if (v.Contains(goRowSelect))
        m_options.Exclude(goAlwaysShowEditor);
    if (!CanEditShow() && m_editorMode)
        SetEditorMode(false);
    else if (m_options.Contains(goAlwaysShowEditor) && !Quiet())
        SetEditorMode(true);
    changed();
}

// ---- Cells -------------------------------------------------------------------------------------

AnsiString TStringGrid::Cells(int col, int row) const {
    return findCell(col, row)->text;
}

void TStringGrid::SetCells(int col, int row, std::string_view v) {
    cell(col, row).text = AnsiString(v);
    changed();
}

TObject* TStringGrid::Objects(int col, int row) const {
    return findCell(col, row)->object;
}

// The object is only stored; nothing is repainted.
void TStringGrid::SetObjects(int col, int row, TObject* v) {
    cell(col, row).object = v;
}

// The list is copied, so the caller keeps ownership of its own; null removes the cell's pick list.
void TStringGrid::SetCellPickList(int col, int row, const TStrings* list) {
    Cell& c = cell(col, row);
    if (!list) {
        c.pickList.reset();
        return;
    }
    c.pickList = std::make_unique<TStringList>();
    c.pickList->Assign(list);
}

const TStrings* TStringGrid::CellPickList(int col, int row) const {
    return findCell(col, row)->pickList.get();
}

// Turning the check on normalizes the text: anything but "1", such as "yes", becomes "0". Turning
// it off leaves the text as it is.
void TStringGrid::SetCellCheck(int col, int row, bool check) {
    Cell& c = cell(col, row);
    c.check = check;
    if (check && c.text != checkedText())
        c.text = uncheckedText();
    changed();
}

bool TStringGrid::CellCheck(int col, int row) const {
    return findCell(col, row)->check;
}

void TStringGrid::SetCellEditMask(int col, int row, std::string_view mask) {
    cell(col, row).mask = AnsiString(mask);
}

AnsiString TStringGrid::CellEditMask(int col, int row) const {
    return findCell(col, row)->mask;
}

void TStringGrid::SetCellAlignment(int col, int row, TAlignment a) {
    Cell& c = cell(col, row);
    c.alignment = a;
    // hasAlignment records that this cell was given its own alignment.
    c.hasAlignment = true;
    changed();
}

TAlignment TStringGrid::CellAlignment(int col, int row) const {
    return findCell(col, row)->alignment;
}

// ---- Current cell ------------------------------------------------------------------------------

bool TStringGrid::SelectCell(int col, int row) {
    // OnSelectCell may veto the move by clearing the flag.
    bool can = true;
    OnSelectCell(this, col, row, can);
    return can;
}

bool TStringGrid::FocusCell(int col, int row) {
    // Fixed or out-of-range cells are refused. Moving to the current cell succeeds without firing
    // OnSelectCell.
    if (col < m_fixedCols || col >= m_colCount || row < m_fixedRows || row >= m_rowCount)
        return false;
    if (col == m_col && row == m_row)
        return true;
    if (!SelectCell(col, row))
        return false;
    // The editor is closed before the move so an edit is written to the old cell, then reopened on
    // the new one when goAlwaysShowEditor is set.
    bool reopen = m_options.Contains(goAlwaysShowEditor);
    if (m_editorMode)
        SetEditorMode(false);
    m_col = col;
    m_row = row;
    // Only scrolls up to bring the new row into view; a row below the visible area leaves TopRow
    // unchanged.
    if (m_row < m_topRow)
        m_topRow = m_row;
    changed();
    if (reopen)
        SetEditorMode(true);
    return true;
}

void TStringGrid::SetTopRow(int v) {
    m_topRow = std::clamp(v, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    changed();
}

void TStringGrid::Loaded() {
    TCustomControl::Loaded();
    // Fixed counts that Quiet let through are cut after streaming, so ColCount 3 with FixedCols 3
    // ends with FixedCols 2.
    m_fixedCols = std::min(m_fixedCols, m_colCount - 1);
    m_fixedRows = std::min(m_fixedRows, m_rowCount - 1);
    m_col = std::max(m_col, m_fixedCols);
    m_row = std::max(m_row, m_fixedRows);
    resize();
}

// ---- Editor ------------------------------------------------------------------------------------

bool TStringGrid::CanEditShow() const {
    // Editing needs goEditing, no goRowSelect and a current cell outside the fixed rows and
    // columns.
    return m_options.Contains(goEditing) && !m_options.Contains(goRowSelect) &&
           m_col >= m_fixedCols && m_row >= m_fixedRows;
}

AnsiString TStringGrid::GetEditText(int col, int row) {
    AnsiString value = Cells(col, row);
    // OnGetEditText may replace the text the editor starts with.
    OnGetEditText(this, col, row, value);
    return value;
}

void TStringGrid::SetEditText(int col, int row, const AnsiString& value) {
    cell(col, row).text = value;
    OnSetEditText(this, col, row, value);
    changed();
}

// Opening is skipped for check cells; a masked cell's text is converted to its editor form and the
// caret is put at the end. Closing converts back and writes only a changed value, so OnSetEditText
// fires only for real edits.
void TStringGrid::SetEditorMode(bool v) {
    if (v == m_editorMode)
        return;
    if (v) {
        if (!CanEditShow() || cell(m_col, m_row).check)
            return;
        m_editText = GetEditText(m_col, m_row);
        const AnsiString& mask = cell(m_col, m_row).mask;
        if (!mask.empty())
            m_editText = TEditMask(mask).EditTextOf(m_editText);
        m_editCaret = static_cast<int>(m_editText.size());
        m_editorMode = true;
    } else {
        m_editorMode = false;
        const AnsiString& mask = cell(m_col, m_row).mask;
        AnsiString value = mask.empty() ? m_editText : TEditMask(mask).TextOf(m_editText);
        if (value != Cells(m_col, m_row))
            SetEditText(m_col, m_row, value);
    }
    changed();
}

// Discards the editor text; the cell keeps its old value and OnSetEditText does not fire.
void TStringGrid::CancelEdit() {
    if (!m_editorMode)
        return;
    m_editorMode = false;
    changed();
}

// With a pick list, the typed character picks the first item starting with it, ignoring case: 'b'
// in apple, Banana, berry gives Banana, and no match is ignored. With a mask, InsertChar's caret
// is kept only when it is not negative. Otherwise the character is appended.
void TStringGrid::typeInto(char ch) {
    Cell& c = cell(m_col, m_row);
    if (c.pickList) {
        for (int i = 0; i < c.pickList->Count(); ++i) {
            AnsiString item = c.pickList->Strings(i);
            if (!item.empty() && std::toupper(static_cast<unsigned char>(item[0])) ==
                                     std::toupper(static_cast<unsigned char>(ch))) {
                m_editText = item;
                changed();
                return;
            }
        }
        return;
    }
    if (!c.mask.empty()) {
        TEditMask mask(c.mask);
        int next = mask.InsertChar(m_editText, m_editCaret, ch);
        if (next >= 0)
            m_editCaret = next;
        changed();
        return;
    }
    m_editText += ch;
    m_editCaret = static_cast<int>(m_editText.size());
    changed();
}

void TStringGrid::stepPick(int delta) {
    const TStringList* list = cell(m_col, m_row).pickList.get();
    if (!list || list->Count() == 0)
        return;
    // Text not in the list starts at the first item going down and the last going up. Otherwise
    // the index moves and stops at the ends: with three items, index 2 plus 1 stays 2.
    int index = list->IndexOf(m_editText);
    index = index < 0 ? (delta > 0 ? 0 : list->Count() - 1)
                      : std::clamp(index + delta, 0, list->Count() - 1);
    m_editText = list->Strings(index);
    changed();
}

void TStringGrid::toggleCheck() {
    if (!m_options.Contains(goEditing))
        return;
    // "1" becomes "0" and any other text becomes "1". The change goes through SetEditText, so
    // OnSetEditText fires.
    SetEditText(m_col, m_row,
                Cells(m_col, m_row) == checkedText() ? uncheckedText() : checkedText());
}

// ---- Keys --------------------------------------------------------------------------------------

bool TStringGrid::WantsKey(Word key) const {
    // Tab is taken only with goTabs, Enter and Backspace only with goEditing, and Escape only
    // while editing; other keys are left for dialog handling.
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F2:
        return true;
    case VK_TAB:
        return m_options.Contains(goTabs);
    case VK_RETURN:
    case VK_BACK:
        return m_options.Contains(goEditing);
    case VK_ESCAPE:
        return m_editorMode;
    default:
        return false;
    }
}

void TStringGrid::moveBy(int dcol, int drow) {
    // goRowSelect ignores horizontal moves. The target is clamped to the non-fixed cells, and
    // FocusCell can still refuse it.
    if (m_options.Contains(goRowSelect))
        dcol = 0;
    int col = std::clamp(m_col + dcol, m_fixedCols, m_colCount - 1);
    int row = std::clamp(m_row + drow, m_fixedRows, m_rowCount - 1);
    FocusCell(col, row);
}

// Example: with 5 columns and 1 fixed, tabbing forward from column 4 of row 2 goes to column 1 of
// row 3. Vetoed cells are skipped, and the search stops at either end of the grid.
void TStringGrid::tabMove(bool forward) {
    int col = m_col;
    int row = m_row;
    // The next (previous) cell in reading order that OnSelectCell allows.
    for (;;) {
        col += forward ? 1 : -1;
        if (col >= m_colCount) {
            col = m_fixedCols;
            ++row;
        } else if (col < m_fixedCols) {
            col = m_colCount - 1;
            --row;
        }
        if (row < m_fixedRows || row >= m_rowCount)
            return;
        if (FocusCell(col, row))
            return;
    }
}

void TStringGrid::DoKeyDown(Word& key, TShiftState shift) {
    // The base call runs first, and a handler that zeroes the key stops the grid's handling.
    TCustomControl::DoKeyDown(key, shift);
    if (key == 0)
        return;
    Word handled = key;
    // The key is zeroed to mark it handled and restored on every path that leaves it to the form.
    key = 0;
    switch (handled) {
    case VK_UP:
    case VK_DOWN:
        // While editing a pick-list cell, Up and Down step through the list instead of moving.
        if (m_editorMode && cell(m_col, m_row).pickList) {
            stepPick(handled == VK_DOWN ? 1 : -1);
            break;
        }
        moveBy(0, handled == VK_DOWN ? 1 : -1);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // Left and Right are still consumed while editing, but move nothing.
        if (!m_editorMode)
            moveBy(handled == VK_RIGHT ? 1 : -1, 0);
        break;
    case VK_HOME:
        if (!m_editorMode)
            FocusCell(m_fixedCols, shift.Contains(ssCtrl) ? m_fixedRows : m_row);
        break;
    case VK_END:
        if (!m_editorMode)
            FocusCell(m_colCount - 1, shift.Contains(ssCtrl) ? m_rowCount - 1 : m_row);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        // Page keys move ten rows, clamped to the last or first non-fixed row.
        moveBy(0, handled == VK_NEXT ? 10 : -10);
        break;
    case VK_TAB:
        if (!m_options.Contains(goTabs) || shift.Contains(ssCtrl)) {
            key = handled;
            return;
        }
        tabMove(!shift.Contains(ssShift));
        break;
    case VK_RETURN:
    case VK_F2:
        if (!m_options.Contains(goEditing)) {
            key = handled;
            return;
        }
        // On a check cell, Enter or F2 toggles it. Enter while editing commits the edit. Otherwise
        // the editor opens, and F2 while editing is a no-op because the editor is already open.
        if (cell(m_col, m_row).check)
            toggleCheck();
        else if (m_editorMode && handled == VK_RETURN)
            SetEditorMode(false);
        else
            SetEditorMode(true);
        break;
    case VK_ESCAPE:
        if (!m_editorMode) {
            key = handled;
            return;
        }
        CancelEdit();
        break;
    case VK_BACK:
        // Without a mask, the last character is removed. With a mask, the caret first steps back
        // over literal positions, then the character before it is cleared and the caret moves
        // there.
        if (m_editorMode && !cell(m_col, m_row).pickList) {
            const AnsiString& mask = cell(m_col, m_row).mask;
            if (mask.empty()) {
                if (!m_editText.empty())
                    m_editText.pop_back();
                m_editCaret = static_cast<int>(m_editText.size());
            } else {
                TEditMask m(mask);
                int pos = m_editCaret;
                while (pos > 0 && m.IsLiteral(pos - 1))
                    --pos;
                if (pos > 0)
                    m.ClearChar(m_editText, --pos);
                m_editCaret = pos;
            }
            changed();
        }
        break;
    default:
        key = handled;
        break;
    }
}

void TStringGrid::DoKeyPress(char& key) {
    TCustomControl::DoKeyPress(key);
    // Characters below space and typing without goEditing are left unhandled.
    if (key == 0 || static_cast<unsigned char>(key) < ' ' || !m_options.Contains(goEditing))
        return;
    char typed = key;
    key = 0;
    Cell& c = cell(m_col, m_row);
    // On a check cell, only space does anything: it toggles the check.
    if (c.check) {
        if (typed == ' ')
            toggleCheck();
        return;
    }
    if (!m_editorMode) {
        // Typing starts the editor with the typed character replacing the cell's text.
        SetEditorMode(true);
        if (!m_editorMode)
            return;
        // The typed character replaces the cell's text: the editor restarts from an empty or
        // mask-blank text with the caret at 0.
        m_editText = c.mask.empty() ? AnsiString() : TEditMask(c.mask).BlankText();
        m_editCaret = 0;
    }
    typeInto(typed);
}

void TStringGrid::CellColors(int col, int row, TColor& background, TColor& text) const {
    background = Color();
    text = Font()->Color();
    // The defaults come from the grid's Color and font; the const_cast is there because the event
    // takes a non-const sender.
    OnCalcCellColors(const_cast<TStringGrid*>(this), col, row, background, text);
}

// A click commits any edit, then moves to the cell. If the clicked cell is now current and is a
// check cell, it toggles, including when it was already current.
void TStringGrid::CellClickedByWindow(int col, int row) {
    if (m_editorMode)
        SetEditorMode(false);
    FocusCell(col, row);
    if (col == m_col && row == m_row && col >= m_fixedCols && row >= m_fixedRows &&
        cell(col, row).check)
        toggleCheck();
}

} // namespace rt
