// The query window's condition grid: cell kinds by field, value checks on leaving a cell, row
// adding and deleting, row colours.

#include <algorithm>
#include <cctype>
#include <utility>

#include "data/FieldFormats.h"
#include "data/RadicalCD.h"
#include "lib/TypedDates.h"
#include "query/QBEForm.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Dialogs.h"

namespace kc {

using rt::AnsiString;

namespace {

// The four columns of sg1, left to right: field, operator, value and logic word. Condition rows
// start at row 1, and row 0 is never read or written as a condition.
constexpr int kField = 0;
constexpr int kOperator = 1;
constexpr int kValue = 2;
constexpr int kLogic = 3;

// The value cell of row takes only numbers.
bool isNumericEntry(const TRecordInfo* entry) {
    // A null entry gives false. A numeric field type counts only when the form gives the field no
    // pick list and no check box. A numeric field with a code list is therefore shaped as a list
    // cell, not right-aligned and filtered to digits.
    return entry && IsGridNumericKind(entry->DataType) && entry->PickList.empty() &&
           !entry->IsCheckBox;
}

// A text that holds only the mask's literals and blanks.
bool isEmptyMaskText(std::string_view text) {
    // Digits count as content, and so does any byte above a space that the classifier does not
    // call punctuation, which includes letters and bytes above 127. Blanks, control bytes and
    // separators such as '/' or '-' do not count, so a mask shown as "    /  /  " is empty.
    for (char c : text)
        if (c >= '0' && c <= '9')
            return false;
        else if (static_cast<unsigned char>(c) > ' ' &&
                 !std::ispunct(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

// The typed text goes through the date style to yyyymmdd. It must then be eight characters, a real
// calendar date and within 17530101..99991231. Comparing as strings works because equal-length
// digit strings sort like numbers. Any failure returns "", e.g. "20240230" fails the calendar
// check.
AnsiString CheckedGridDate(std::string_view typed, const QueryDateSettings& dates) {
    const AnsiString stored = ToStorageDate(typed, dates);
    if (stored.size() != 8 || !IsValidCompactDate(stored) || stored < "17530101" ||
        stored > "99991231")
        return {};
    return stored;
}

AnsiString CheckedGridYearMonth(std::string_view typed, const QueryDateSettings& dates) {
    const TYearMonthEntry entry =
        YearMonthStoredText(dates.DateFormatType, dates.DateSeparator, rt::Trim(typed));
    // Both a parse error and an absent stored value make the text invalid.
    if (!entry.Error.empty() || !entry.Stored)
        return {};
    const AnsiString& stored = *entry.Stored;
    // Only an all-digit text longer than five characters reaches stoi. Characters 4 and 5 are the
    // month, so "202413" is refused and "202412" is kept.
    if (stored.size() <= 5 || stored.find_first_not_of("0123456789") != AnsiString::npos)
        return {};
    const int month = std::stoi(stored.substr(4, 2));
    return month >= 1 && month <= 12 ? stored : AnsiString();
}

bool IsGridNumberText(std::string_view text) {
    const AnsiString trimmed = rt::Trim(text);
    // A blank value counts as a number, so an empty value cell is always accepted.
    return trimmed.empty() || SqlNumberText(trimmed).has_value();
}

// Copies rows 1 onward, four cells each. A check-box value cell holds "1" when ticked and becomes
// "Y", and anything else becomes "N". ApplySavedCondition maps these back.
std::vector<GridRow> TQBEForm::GridRows() const {
    std::vector<GridRow> rows;
    for (int r = 1; r < sg1->RowCount(); ++r) {
        GridRow row;
        for (int c = 0; c < 4; ++c)
            row[static_cast<std::size_t>(c)] = sg1->Cells(c, r);
        if (sg1->CellCheck(kValue, r)) {
            const bool ticked = row[kValue] == "1";
            row[kValue].assign(1, ticked ? 'Y' : 'N');
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const TRecordInfo* TQBEForm::rowEntry(int row) const {
    // Returns null for row 0, a row past the end, or a trimmed caption the catalogue does not
    // know.
    if (row < 1 || row >= sg1->RowCount())
        return nullptr;
    return m_catalogue.FindCaption(rt::Trim(sg1->Cells(kField, row)));
}

// The value column gets no list here; fieldChosen gives it one per field.
void TQBEForm::prepareRow(int row) {
    sg1->SetCellPickList(kField, row, m_fieldPick.get());
    sg1->SetCellPickList(kOperator, row, m_operatorPick.get());
    sg1->SetCellPickList(kLogic, row, m_logicPick.get());
}

// The value cell is first reset to plain, left-aligned, unmasked text, so a check box, mask or
// list from the previous field cannot carry over. A blank operator gets the first operator and a
// blank logic word gets "AND". Only after that is the value cell shaped for the field's kind. An
// unknown field leaves the plain cell and keeps m_lastField.
void TQBEForm::fieldChosen(int row) {
    sg1->SetCells(kValue, row, "");
    sg1->SetCellPickList(kValue, row, nullptr);
    sg1->SetCellCheck(kValue, row, false);
    sg1->SetCellEditMask(kValue, row, "");
    sg1->SetCellAlignment(kValue, row, rt::taLeftJustify);
    if (rt::Trim(sg1->Cells(kOperator, row)).empty() && m_operatorPick->Count() > 0)
        sg1->SetCells(kOperator, row, m_operatorPick->Strings(0));
    if (rt::Trim(sg1->Cells(kLogic, row)).empty())
        sg1->SetCells(kLogic, row, "AND");
    const TRecordInfo* entry = rowEntry(row);
    if (!entry)
        return;
    m_lastField = entry->Caption;
    if (isNumericEntry(entry)) {
        sg1->SetCellAlignment(kValue, row, rt::taRightJustify);
    } else if (entry->IsCheckBox) {
        sg1->SetCellCheck(kValue, row, true);
        sg1->SetCells(kValue, row, "0");
    } else {
        sg1->SetCellEditMask(kValue, row, entry->EditMask);
        if (!entry->PickList.empty()) {
            rt::TStringList lines;
            // Each pick-list line is "display<TAB>code" and only the display part is offered. A
            // line without a tab is offered whole, because find gives npos and substr then takes
            // the rest.
            lines.SetText(entry->PickList);
            rt::TStringList displays;
            for (int i = 0; i < lines.Count(); ++i) {
                const AnsiString line = lines.Strings(i);
                displays.Add(line.substr(0, line.find('\t')));
            }
            sg1->SetCellPickList(kValue, row, &displays);
        }
    }
}

void TQBEForm::fillKeyRows(std::string_view keyFields) {
    // Each key field yields one row only if the main dataset has it and it is visible. Skipped
    // fields leave no gap, because row advances only on a filled row. Focus goes to the first
    // value cell even when no row was filled.
    clearRows();
    int row = 1;
    for (const AnsiString& name : SplitKeyFields(keyFields)) {
        rt::TField* field = m_mainDataSet ? m_mainDataSet->FindField(name) : nullptr;
        if (!field || !field->Visible())
            continue;
        if (row >= sg1->RowCount()) {
            sg1->SetRowCount(row + 1);
            prepareRow(row);
        }
        sg1->SetCells(kField, row, rt::Trim(field->DisplayLabel()));
        fieldChosen(row);
        ++row;
    }
    sg1->FocusCell(kValue, 1);
}

void TQBEForm::clearRows() {
    // Cancelling first keeps a pending edit from being written back into the row being cleared.
    if (sg1->EditorMode())
        sg1->CancelEdit();
    // With m_restoring set, the focus move skips sg1SelectCell's value check and defaults.
    // std::exchange keeps a caller that was already restoring, such as ApplySavedCondition, still
    // restoring afterwards.
    const bool restoring = std::exchange(m_restoring, true);
    sg1->FocusCell(kField, 1);
    m_restoring = restoring;
    sg1->SetRowCount(2);
    for (int c = 0; c < 4; ++c)
        sg1->SetCells(c, 1, "");
    sg1->SetCellCheck(kValue, 1, false);
    sg1->SetCellPickList(kValue, 1, nullptr);
    sg1->SetCellEditMask(kValue, 1, "");
    sg1->SetCellAlignment(kValue, 1, rt::taLeftJustify);
    prepareRow(1);
    m_lastField.clear();
}

bool TQBEForm::canAddRow() const {
    // Refuses when there is no field to offer or any row has a blank field. A lone row also needs
    // an operator and a logic word.
    if (m_fieldPick->Count() == 0)
        return false;
    for (int r = 1; r < sg1->RowCount(); ++r)
        if (rt::Trim(sg1->Cells(kField, r)).empty())
            return false;
    if (sg1->RowCount() == 2)
        return !rt::Trim(sg1->Cells(kOperator, 1)).empty() &&
               !rt::Trim(sg1->Cells(kLogic, 1)).empty();
    return true;
}

void TQBEForm::addRow() {
    // The new row's index is the old RowCount, because rows are zero-based.
    const int row = sg1->RowCount();
    sg1->SetRowCount(row + 1);
    prepareRow(row);
    if (m_operatorPick->Count() > 0)
        sg1->SetCells(kOperator, row, m_operatorPick->Strings(0));
    sg1->SetCells(kLogic, row, "AND");
    sg1->FocusCell(kField, row);
}

void TQBEForm::deleteRow(int row) {
    if (sg1->EditorMode())
        sg1->CancelEdit();
    const int last = sg1->RowCount() - 1;
    // A row outside 1..last is ignored. Deleting the only condition row clears it instead, so at
    // least one condition row always remains.
    if (row < 1 || row > last)
        return;
    if (last == 1) {
        clearRows();
        return;
    }
    // Every property of each cell below moves up one row. With rows 1..3, deleting row 2 copies
    // row 3 into row 2, and RowCount then drops from 4 to 3.
    for (int r = row; r < last; ++r) {
        for (int c = 0; c < 4; ++c) {
            sg1->SetCellCheck(c, r, sg1->CellCheck(c, r + 1));
            sg1->SetCells(c, r, sg1->Cells(c, r + 1));
            sg1->SetCellPickList(c, r, sg1->CellPickList(c, r + 1));
            sg1->SetCellEditMask(c, r, sg1->CellEditMask(c, r + 1));
            sg1->SetCellAlignment(c, r, sg1->CellAlignment(c, r + 1));
        }
    }
    // The row the cursor stays on is not checked again: its value was not left.
    const bool restoring = std::exchange(m_restoring, true);
    // A cursor on the removed last row moves to last-1. This is done before the grid shrinks.
    sg1->FocusCell(sg1->Col(), std::min(sg1->Row(), last - 1));
    m_restoring = restoring;
    sg1->SetRowCount(last);
}

bool TQBEForm::dropEmptyRows() {
    bool dropped = false;
    // Walks bottom-up so deleting a row does not shift rows not yet visited. A lone blank row is
    // cleared and does not count as dropped.
    for (int r = sg1->RowCount() - 1; r >= 1; --r) {
        if (!rt::Trim(sg1->Cells(kField, r)).empty())
            continue;
        if (sg1->RowCount() == 2) {
            clearRows();
            break;
        }
        deleteRow(r);
        dropped = true;
    }
    return dropped;
}

bool TQBEForm::validateValueCell(int row) {
    // True lets the cursor leave the cell. An unknown field or an unmasked text field always
    // passes.
    const TRecordInfo* entry = rowEntry(row);
    if (!entry)
        return true;
    const AnsiString text = sg1->Cells(kValue, row);
    if (isNumericEntry(entry)) {
        // An IN list of numbers is a number list; anything else that is not a number goes.
        const bool inList = rt::SameText(rt::Trim(sg1->Cells(kOperator, row)), "IN") ||
                            rt::Trim(sg1->Cells(kOperator, row)) == "存在于"_cp936;
        // Numeric cells never block. Text that fails as one number, or as a comma list under IN,
        // is erased.
        bool ok = IsGridNumberText(text);
        if (!ok && inList) {
            ok = true;
            std::size_t start = 0;
            // With "1,2": the first piece is 0..1 giving "1", then start=2 gives "2" ending at
            // size 3, and start=4 stops the loop. An empty piece between commas passes because
            // blank counts as a number.
            while (ok && start <= text.size()) {
                const std::size_t end = std::min(text.find(',', start), text.size());
                ok = IsGridNumberText(text.substr(start, end - start));
                start = end + 1;
            }
        }
        if (!ok)
            sg1->SetCells(kValue, row, "");
        return true;
    }
    if (entry->EditMask.empty() || isEmptyMaskText(text))
        return true;
    // Without a data module the default-constructed settings are used.
    QueryDateSettings dates;
    if (Links.module)
        dates = {Links.module->DateFormatType, Links.module->DateSeparator};
    if (entry->Entry == FieldEntryKind::Date && CheckedGridDate(text, dates).empty()) {
        showMessage(QBEMessage::BadDate);
        return false;
    }
    if (entry->Entry == FieldEntryKind::YearMonth && CheckedGridYearMonth(text, dates).empty()) {
        showMessage(QBEMessage::BadYearMonth);
        return false;
    }
    return true;
}

// ---- Handlers ----

void TQBEForm::sg1SelectCell(rt::TObject*, int ACol, int ARow, bool& CanSelect) {
    // Cell moves made while restoring skip every check and default.
    if (m_restoring)
        return;
    // The check runs only when leaving the value cell for another cell. The editor is closed first
    // so the typed text is in Cells. A refusal keeps the cursor where it is.
    if (sg1->Col() == kValue && (ACol != kValue || ARow != sg1->Row())) {
        if (sg1->EditorMode())
            sg1->SetEditorMode(false);
        if (!validateValueCell(sg1->Row())) {
            CanSelect = false;
            return;
        }
    }
    // Entering any condition row fills a blank operator and logic word.
    if (ARow >= 1 && ARow < sg1->RowCount()) {
        if (rt::Trim(sg1->Cells(kOperator, ARow)).empty() && m_operatorPick->Count() > 0)
            sg1->SetCells(kOperator, ARow, m_operatorPick->Strings(0));
        if (rt::Trim(sg1->Cells(kLogic, ARow)).empty())
            sg1->SetCells(kLogic, ARow, "AND");
    }
    if (ACol == kField) {
        const TRecordInfo* entry = rowEntry(ARow);
        m_lastField = entry ? entry->Caption : AnsiString();
    }
    // Set on entering a cell; sg1KeyPress recomputes it from the current cell.
    m_numericEntry = ACol == kValue && isNumericEntry(rowEntry(ARow));
}

void TQBEForm::sg1SetEditText(rt::TObject*, int ACol, int ARow, const AnsiString&) {
    // Each edit of the field text reshapes the row and clears its value. While restoring,
    // ApplySavedCondition calls fieldChosen itself.
    if (!m_restoring && ACol == kField)
        fieldChosen(ARow);
}

void TQBEForm::sg1KeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState Shift) {
    // With a pick-list editor open, Up and Down stay with the list, so row handling is skipped.
    const bool pickEditing = sg1->EditorMode() && sg1->CellPickList(sg1->Col(), sg1->Row());
    if ((Key == rt::VK_UP || Key == rt::VK_DOWN) && !pickEditing) {
        // When blank rows were removed, the key is swallowed so the grid does not also move the
        // cursor over rows that just shifted.
        if (dropEmptyRows()) {
            Key = 0;
            return;
        }
        // Down on the last row validates a value cell first, then adds a row if canAddRow allows.
        // The key is swallowed either way.
        if (Key == rt::VK_DOWN && sg1->Row() == sg1->RowCount() - 1) {
            if (sg1->Col() == kValue && !validateValueCell(sg1->Row())) {
                Key = 0;
                return;
            }
            if (canAddRow())
                addRow();
            Key = 0;
        }
        return;
    }
    // Ctrl+Delete removes the cursor's row.
    if (Key == rt::VK_DELETE && Shift.Contains(rt::ssCtrl)) {
        Key = 0;
        deleteRow(sg1->Row());
    }
}

void TQBEForm::sg1KeyPress(rt::TObject*, char& Key) {
    m_numericEntry = sg1->Col() == kValue && isNumericEntry(rowEntry(sg1->Row()));
    // Backspace, Enter and Escape always pass so the editor can still erase, commit and cancel.
    if (!m_numericEntry || Key == '\b' || Key == '\r' || Key == '\x1b')
        return;
    // Digits and the decimal point; the minus sign and the comma of an IN list too.
    if ((Key < '0' || Key > '9') && Key != '.' && Key != '-' && Key != ',')
        Key = 0;
}

void TQBEForm::sg1CalcCellColors(rt::TObject*, int, int ARow, rt::TColor& Background,
                                 rt::TColor& TextColor) {
    if (ARow < 1)
        return;
    // Odd condition rows get the first colour and even rows the second. Row 0 keeps the grid's own
    // colours.
    Background = ARow % 2 == 1 ? rt::RGB(251, 255, 236) : rt::RGB(206, 249, 231);
    TextColor = rt::clBlack;
}

} // namespace kc
