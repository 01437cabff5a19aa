// Expectations of scripted sessions.

#include "ScriptChecks.h"

#include <glob.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ListView.h"
#include "rt/ui/Menus.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"
#include "rt/ui/TextMetrics.h"

namespace host {

namespace {

// Renders a flag as the script's yes/no words for error messages.
const char* yesNo(bool v) {
    return v ? "yes" : "no";
}

// Wraps text in double quotes for messages; inner quotes are not escaped.
rt::AnsiString quoted(std::string_view text) {
    return "\"" + rt::AnsiString(text) + "\"";
}

// The first status bar among the form's components, depth first in creation order.
rt::TStatusBar* firstStatusBar(const rt::TComponent& owner) {
    // Each component is tested before its own components are searched, so a bar inside an earlier
    // owned component is found before a later bar on the form. Returns null when there is none.
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        rt::TComponent* c = owner.Components(i);
        if (auto* bar = dynamic_cast<rt::TStatusBar*>(c))
            return bar;
        if (rt::TStatusBar* inner = firstStatusBar(*c))
            return inner;
    }
    return nullptr;
}

// The dataset named name: on the form, in a data module the form owns, or by a dotted path.
rt::TDataSet* findDataSet(rt::TCustomForm& form, const rt::AnsiString& name) {
    // A dotted name such as "dmOrders.cdsLines" goes straight to FindByPath, past the form.
    // Otherwise the form's own components come first, then each data module the form directly
    // owns, in order; deeper modules are not searched.
    if (name.find('.') != rt::AnsiString::npos)
        return dynamic_cast<rt::TDataSet*>(rt::testdriver::FindByPath(name));
    if (auto* own = dynamic_cast<rt::TDataSet*>(form.FindComponent(name)))
        return own;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* module = dynamic_cast<rt::TDataModule*>(form.Components(i)))
            if (auto* found = dynamic_cast<rt::TDataSet*>(module->FindComponent(name)))
                return found;
    return nullptr;
}

// The items of a combo box, list box or radio group; raises for any other control.
rt::TStrings& itemsOf(const rt::TControl& control) {
    // Tested in the order combo box, list box, radio group. The returned reference is the
    // control's own list.
    if (auto* combo = dynamic_cast<const rt::TCustomComboBox*>(&control))
        return *combo->Items();
    if (auto* list = dynamic_cast<const rt::TCustomListBox*>(&control))
        return *list->Items();
    if (auto* group = dynamic_cast<const rt::TCustomRadioGroup*>(&control))
        return *group->Items();
    throw rt::Exception(control.Name() + " (" + control.ClassName() +
                        ") is no combo box, list box or radio group");
}

// Quoted, comma-separated items for error messages, or "none" for an empty list.
rt::AnsiString listItems(const rt::TStrings& items) {
    rt::AnsiString list;
    for (int i = 0; i < items.Count(); ++i)
        list += (i == 0 ? "" : ", ") + quoted(items.Strings(i));
    return list.empty() ? rt::AnsiString("none") : list;
}

rt::AnsiString rowsText(int rows) {
    return std::to_string(rows) + " row(s)";
}

// The column of a string grid (grid index): a number from 1 after the fixed columns, or the
// title in the last fixed row.
int stringGridColumn(const rt::TStringGrid& grid, std::string_view column) {
    // A word starting with a digit is a number counted after the fixed columns: with 1 fixed
    // column and ColCount 5, columns 1..4 exist and "2" gives grid index 2. Otherwise the title is
    // matched, ignoring case, in the last fixed row, so a grid without fixed rows accepts only
    // numbers.
    int number = 0;
    if (!column.empty() && column[0] >= '0' && column[0] <= '9') {
        for (char c : column)
            number = number * 10 + (c - '0');
        const int shown = grid.ColCount() - grid.FixedCols();
        if (number < 1 || number > shown)
            throw rt::Exception(grid.Name() + " has " + std::to_string(shown) +
                                " column(s), not column " + rt::AnsiString(column));
        return grid.FixedCols() + number - 1;
    }
    if (grid.FixedRows() > 0)
        for (int c = grid.FixedCols(); c < grid.ColCount(); ++c)
            if (rt::SameText(grid.Cells(c, grid.FixedRows() - 1), column))
                return c;
    throw rt::Exception(grid.Name() + " has no column titled " + quoted(column));
}

// The shown column of a data grid (0-based): a number from 1, else a field name or title.
int dataGridColumn(rt::TDBGrid& grid, std::string_view column) {
    // Unlike stringGridColumn, the result is a 0-based index among the shown fields. Field names
    // are tried before titles, so a field name wins over another column whose title is the same
    // text.
    if (!column.empty() && column[0] >= '0' && column[0] <= '9') {
        int number = 0;
        for (char c : column)
            number = number * 10 + (c - '0');
        if (number < 1 || number > grid.FieldCount())
            throw rt::Exception(grid.Name() + " has " + std::to_string(grid.FieldCount()) +
                                " column(s), not column " + rt::AnsiString(column));
        return number - 1;
    }
    for (int c = 0; c < grid.FieldCount(); ++c)
        if (rt::SameText(grid.ColumnFieldName(c), column))
            return c;
    for (int c = 0; c < grid.FieldCount(); ++c)
        if (rt::SameText(grid.ColumnTitle(c), column))
            return c;
    throw rt::Exception(grid.Name() + " has no column for " + quoted(column));
}

// Only the upper bound is tested; row 0 and the lower bound are left to callers and to the parser.
// rows excludes the title row.
void checkRow(const rt::TControl& grid, int row, int rows) {
    if (row > rows)
        throw rt::Exception(grid.Name() + " has " + rowsText(rows) + ", not row " +
                            std::to_string(row));
}

} // namespace

// The form's own name, in any case, means the form; then its owned components are searched, then
// FindByPath, which can reach beyond the form. Raises instead of returning null.
rt::TComponent& FindScriptComponent(rt::TCustomForm& form, const rt::AnsiString& name) {
    if (rt::SameText(form.Name(), name))
        return form;
    rt::TComponent* found = form.FindComponent(name);
    if (!found)
        found = rt::testdriver::FindByPath(name);
    if (!found)
        throw rt::Exception("no control " + quoted(name) + " on " + form.Name());
    return *found;
}

// Components that are not controls, such as datasets or menus, are refused here.
rt::TControl& FindScriptControl(rt::TCustomForm& form, const rt::AnsiString& name) {
    auto* control = dynamic_cast<rt::TControl*>(&FindScriptComponent(form, name));
    if (!control)
        throw rt::Exception(quoted(name) + " is not a control");
    return *control;
}

namespace {

// glob with no flags; no match or a failure gives an empty list. found starts zeroed so globfree
// runs in every case.
std::vector<std::string> matchingFiles(const std::string& pattern) {
    std::vector<std::string> files;
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            files.emplace_back(found.gl_pathv[i]);
    ::globfree(&found);
    return files;
}

} // namespace

// A relative pattern is joined to the client folder once both are OS paths. Any match of the
// pattern plus ".part" fails both expect-file and expect-no-file. expect-file needs exactly one
// match of non-zero size, and a failing stat counts as empty.
void ExpectFiles(std::string_view clientFolder, std::string_view pattern, bool present) {
    std::string full = rt::ToOsPath(pattern);
    if (full.empty() || full[0] != '/')
        full = rt::ToOsPath(rt::IncludeTrailingBackslash(clientFolder)) + full;
    const std::vector<std::string> files = matchingFiles(full);
    const std::vector<std::string> partial = matchingFiles(full + ".part");
    if (!partial.empty())
        throw rt::Exception("a half-written file was left: " + partial.front());
    if (!present) {
        if (!files.empty())
            throw rt::Exception("expected no file " + full + ", found " + files.front());
        return;
    }
    if (files.size() != 1)
        throw rt::Exception("expected one file " + full + ", found " +
                            std::to_string(files.size()));
    struct stat st {};
    if (::stat(files.front().c_str(), &st) != 0 || st.st_size == 0)
        throw rt::Exception("the file " + files.front() + " is empty");
}

// The message gives both states, e.g. "btnSave is not enabled, expected enabled yes".
void ExpectEnabled(const rt::TControl& control, bool expected) {
    if (control.Enabled() != expected)
        throw rt::Exception(control.Name() + " is " + (control.Enabled() ? "" : "not ") +
                            "enabled, expected enabled " + yesNo(expected));
}

void ExpectVisible(const rt::TControl& control, bool expected) {
    if (control.Visible() != expected)
        throw rt::Exception(control.Name() + " is " + (control.Visible() ? "" : "not ") +
                            "visible, expected visible " + yesNo(expected));
}

// The colour text accepts whatever StringToColor does, names or numbers; both sides are shown
// through ColorToString in the message.
void ExpectColor(const rt::TControl& control, std::string_view colour) {
    rt::TColor expected = 0;
    try {
        expected = rt::StringToColor(colour);
    } catch (const rt::Exception&) {
        throw rt::Exception(quoted(colour) + " is not a colour");
    }
    if (control.Color() != expected)
        throw rt::Exception(control.Name() + " has colour " + rt::ColorToString(control.Color()) +
                            ", expected " + rt::ColorToString(expected));
}

// FormMode is read through published-property type information, so any form class publishing it
// works and any other fails here. The value is compared as an ordinal.
void ExpectFormMode(const rt::TCustomForm& form, int mode) {
    if (!rt::IsPublishedProp(&form, "FormMode"))
        throw rt::Exception(form.Name() + " (" + form.ClassName() +
                            ") has no published property FormMode");
    const rt::Int64 actual = rt::GetPropOrdinal(&form, "FormMode");
    if (actual != mode)
        throw rt::Exception(form.Name() + " is in mode " + std::to_string(actual) + ", expected " +
                            std::to_string(mode));
}

// With SimplePanel on, only panel 0 exists and reads SimpleText; otherwise panel must be below the
// panel count. Panel is never negative, since the parser accepts only 0..999.
void ExpectStatusText(const rt::TCustomForm& form, int panel, std::string_view text) {
    rt::TStatusBar* bar = firstStatusBar(form);
    if (!bar)
        throw rt::Exception(form.Name() + " has no status bar");
    rt::AnsiString actual;
    if (bar->SimplePanel()) {
        if (panel != 0)
            throw rt::Exception(bar->Name() + " shows one simple panel, not panel " +
                                std::to_string(panel));
        actual = bar->SimpleText();
    } else {
        if (panel >= bar->Panels()->Count())
            throw rt::Exception(bar->Name() + " has " + std::to_string(bar->Panels()->Count()) +
                                " panel(s), not panel " + std::to_string(panel));
        actual = bar->Panels()->Items(panel)->Text();
    }
    if (actual != text)
        throw rt::Exception(bar->Name() + " panel " + std::to_string(panel) + " shows " +
                            quoted(actual) + ", expected " + quoted(text));
}

// Dotted paths such as Font.Name are resolved by GetPropPath. Its error is rethrown prefixed with
// COMPONENT.PROPERTY, and the text is compared exactly.
void ExpectProperty(const rt::TComponent& component, std::string_view property,
                    std::string_view text) {
    rt::AnsiString actual;
    try {
        actual = rt::GetPropPath(&component, property);
    } catch (const rt::Exception& e) {
        throw rt::Exception(component.Name() + "." + rt::AnsiString(property) + ": " + e.Message());
    }
    if (actual != text)
        throw rt::Exception(component.Name() + "." + rt::AnsiString(property) + " is " +
                            quoted(actual) + ", expected " + quoted(text));
}

// The last dot splits dataset from field: "dmOrders.cdsLines.Qty" reads field Qty of
// "dmOrders.cdsLines", found by path, while a bare "Qty" reads cdsMain. The dataset must be open
// before its field is looked up, and AsString is compared.
void ExpectData(rt::TCustomForm& form, std::string_view field, std::string_view text) {
    const auto dot = field.rfind('.');
    const rt::AnsiString dataSetName(dot == std::string_view::npos ? std::string_view("cdsMain")
                                                                   : field.substr(0, dot));
    const rt::AnsiString fieldName(dot == std::string_view::npos ? field : field.substr(dot + 1));
    rt::TDataSet* dataSet = findDataSet(form, dataSetName);
    if (!dataSet)
        throw rt::Exception("no dataset " + quoted(dataSetName) + " on " + form.Name() +
                            " or its data modules");
    if (!dataSet->Active())
        throw rt::Exception(dataSetName + " is not open");
    rt::TField* f = dataSet->FindField(fieldName);
    if (!f)
        throw rt::Exception(dataSetName + " has no field " + quoted(fieldName));
    const rt::AnsiString actual = f->AsString();
    if (actual != text)
        throw rt::Exception(dataSetName + "." + fieldName + " is " + quoted(actual) +
                            ", expected " + quoted(text));
}

// The parser allows only indexes of 0 or more, so only the upper bound is tested here.
void ExpectItem(const rt::TControl& control, int index, std::string_view text) {
    const rt::TStrings& items = itemsOf(control);
    if (index >= items.Count())
        throw rt::Exception(control.Name() + " has " + std::to_string(items.Count()) +
                            " item(s), not item " + std::to_string(index));
    if (items.Strings(index) != text)
        throw rt::Exception(control.Name() + " item " + std::to_string(index) + " is " +
                            quoted(items.Strings(index)) + ", expected " + quoted(text));
}

namespace {

// An item's display part: the text before its tab, without trailing blanks.
rt::AnsiString displayPart(std::string_view item) {
    // "Red\t1" and "Red  \t1" both give "Red"; text without a tab is only trimmed on the right.
    return rt::TrimRight(item.substr(0, item.find('\t')));
}

} // namespace

// Page controls and list views are handled before itemsOf, which would refuse them. The item is
// found first and only then must the control be enabled, so an unknown item is reported even on a
// disabled control.
void SelectItem(rt::TControl& control, std::string_view item) {
    if (auto* pages = dynamic_cast<rt::TPageControl*>(&control)) {
        rt::AnsiString tabs;
        // Only visible tabs count: with pages A (hidden), B and C, choosing C passes tab 1.
        for (int i = 0, tab = 0; i < pages->PageCount(); ++i) {
            const rt::TTabSheet* page = pages->Pages(i);
            if (!page->TabVisible())
                continue;
            if (page->Caption() == item) {
                if (!pages->TabClickedByWindow(tab))
                    throw rt::Exception(control.Name() + " refused the page " + quoted(item));
                return;
            }
            tabs += (tab++ == 0 ? "" : ", ") + quoted(page->Caption());
        }
        throw rt::Exception(control.Name() + " has no page " + quoted(item) +
                            " (pages: " + (tabs.empty() ? rt::AnsiString("none") : tabs) + ")");
    }
    if (auto* view = dynamic_cast<rt::TListView*>(&control)) {
        rt::AnsiString captions;
        for (int i = 0; i < view->Items()->Count(); ++i) {
            rt::TListItem* listed = view->Items()->Item(i);
            // A list-view item matches by its whole caption or by its display part.
            if (listed->Caption() == item || displayPart(listed->Caption()) == item) {
                if (!control.Enabled())
                    throw rt::Exception(control.Name() + " is disabled");
                view->ItemClickedByWindow(listed, {});
                return;
            }
            captions += (i == 0 ? "" : ", ") + quoted(listed->Caption());
        }
        throw rt::Exception(control.Name() + " has no item " + quoted(item) + " (items: " +
                            (captions.empty() ? rt::AnsiString("none") : captions) + ")");
    }
    // itemsOf raises for any control without items.
    const rt::TStrings& items = itemsOf(control);
    int index = 0;
    while (index < items.Count() && items.Strings(index) != item)
        ++index;
    // Items of "display<TAB>value" are chosen by their display part.
    if (index == items.Count())
        for (index = 0; index < items.Count() && displayPart(items.Strings(index)) != item;)
            ++index;
    if (index == items.Count())
        throw rt::Exception(control.Name() + " has no item " + quoted(item) +
                            " (items: " + listItems(items) + ")");
    if (!control.Enabled())
        throw rt::Exception(control.Name() + " is disabled");
    // Only these three types reach this point, since itemsOf accepted the control.
    if (auto* combo = dynamic_cast<rt::TCustomComboBox*>(&control))
        combo->SelectedByWindow(index);
    else if (auto* list = dynamic_cast<rt::TCustomListBox*>(&control))
        list->ItemClickedByWindow(index);
    else if (auto* group = dynamic_cast<rt::TCustomRadioGroup*>(&control))
        group->ItemClickedByWindow(index);
}

// A string grid's row index is FixedRows - 1 + row, so row 0 is the last fixed row: with one fixed
// row, row 3 is grid row 3. A data grid's row 0 is the column title and row n is CellText(n - 1).
// The column is resolved before the row is checked.
void ExpectCell(rt::TControl& grid, int row, std::string_view column, std::string_view text) {
    rt::AnsiString actual;
    if (auto* strings = dynamic_cast<rt::TStringGrid*>(&grid)) {
        const int col = stringGridColumn(*strings, column);
        if (row == 0 && strings->FixedRows() == 0)
            throw rt::Exception(grid.Name() + " has no title row");
        checkRow(grid, row, strings->RowCount() - strings->FixedRows());
        actual = strings->Cells(col, strings->FixedRows() - 1 + row);
    } else if (auto* data = dynamic_cast<rt::TDBGrid*>(&grid)) {
        const int col = dataGridColumn(*data, column);
        checkRow(grid, row, data->RowCount());
        actual = row == 0 ? data->ColumnTitle(col) : data->CellText(row - 1, col);
    } else {
        throw rt::Exception(grid.Name() + " (" + grid.ClassName() + ") is no grid");
    }
    if (actual != text)
        throw rt::Exception(grid.Name() + " row " + std::to_string(row) + " column " +
                            rt::AnsiString(column) + " shows " + quoted(actual) + ", expected " +
                            quoted(text));
}

namespace {

// The data grid, its shown column and the shift state of a cell command.
struct CellTarget {
    rt::TDBGrid* grid;
    int col;
    // Empty, or ssCtrl alone when the command ended in ctrl.
    rt::TShiftState shift;
};

// Only data grids are accepted. The column is resolved before the row is checked, so an unknown
// column is reported before a row past the last.
CellTarget cellTarget(rt::TControl& control, int row, std::string_view column, bool ctrl) {
    auto* grid = dynamic_cast<rt::TDBGrid*>(&control);
    if (!grid)
        throw rt::Exception(control.Name() + " (" + control.ClassName() + ") is no data grid");
    CellTarget target{grid, dataGridColumn(*grid, column), {}};
    checkRow(*grid, row, grid->RowCount());
    if (ctrl)
        target.shift.Include(rt::ssCtrl);
    return target;
}

} // namespace

// The grid gets the focus first, and pending messages are processed afterwards so the click's
// effects are in place for the next command. row - 1 because script rows start at 1, which the
// parser enforces.
void ClickCell(rt::TControl& control, int row, std::string_view column, bool ctrl) {
    const CellTarget t = cellTarget(control, row, column, ctrl);
    rt::testdriver::Focus(t.grid);
    t.grid->CellClickedByWindow(row - 1, t.col, t.shift);
    rt::testdriver::ProcessMessages();
}

// Unlike ClickCell, the focus is left where it is.
void HoverCell(rt::TControl& control, int row, std::string_view column, bool ctrl) {
    const CellTarget t = cellTarget(control, row, column, ctrl);
    t.grid->CellHoveredByWindow(row - 1, t.col, t.shift);
    rt::testdriver::ProcessMessages();
}

// Enters text into a string grid cell by one of three routes: a check cell, a cell with a pick
// list, or a plain cell. Whatever the route, the cell must hold text afterwards or this raises.
void EnterCell(rt::TControl& control, int row, std::string_view column, std::string_view text) {
    auto* grid = dynamic_cast<rt::TStringGrid*>(&control);
    if (!grid)
        throw rt::Exception(control.Name() + " (" + control.ClassName() + ") is no string grid");
    const int col = stringGridColumn(*grid, column);
    checkRow(*grid, row, grid->RowCount() - grid->FixedRows());
    const int r = grid->FixedRows() - 1 + row;
    rt::testdriver::Focus(grid);
    // This call takes the column before the row, unlike the data grid's CellClickedByWindow.
    grid->CellClickedByWindow(col, r);
    rt::testdriver::ProcessMessages();
    // If the grid did not move to the cell, nothing is entered.
    if (grid->Col() != col || grid->Row() != r)
        throw rt::Exception(grid->Name() + " did not move to row " + std::to_string(row) +
                            " column " + rt::AnsiString(column));
    // A check cell holds 1 or 0; a space is typed only when the cell differs, toggling it once.
    if (grid->CellCheck(col, r)) {
        if (text != "1" && text != "0")
            throw rt::Exception("a check cell reads 1 or 0, not " + quoted(text));
        if (grid->Cells(col, r) != text)
            rt::testdriver::TypeText(" ");
    } else if (const rt::TStrings* list = grid->CellPickList(col, r)) {
        int index = 0;
        while (index < list->Count() && list->Strings(index) != text)
            ++index;
        if (index == list->Count())
            throw rt::Exception(grid->Name() + " row " + std::to_string(row) + " column " +
                                rt::AnsiString(column) + " offers no " + quoted(text) +
                                " (items: " + listItems(*list) + ")");
        // F2 opens the editor when it is not already open.
        if (!grid->EditorMode())
            rt::testdriver::SendKeyTo(grid, rt::VK_F2);
        // shown is the list position of the current edit text, or Count when that text is not
        // listed.
        int shown = 0;
        while (shown < list->Count() && list->Strings(shown) != grid->EditText())
            ++shown;
        // Steps up only when the current item lies below the target, otherwise down. For list a,
        // b, c showing c with target a, two Up presses. The loop stops after Count + 1 presses,
        // and the final check raises if text was never reached.
        const rt::Word step = shown < list->Count() && shown > index ? rt::VK_UP : rt::VK_DOWN;
        for (int n = 0; n <= list->Count() && grid->EditText() != text; ++n)
            rt::testdriver::SendKeyTo(grid, step);
        // Choosing from the drop-down list ends the edit, as a click on the item does.
        if (grid->EditorMode())
            grid->SetEditorMode(false);
    } else {
        // A plain cell takes the typed text, and Enter ends the edit.
        rt::testdriver::TypeText(text);
        rt::testdriver::SendKeyTo(grid, rt::VK_RETURN);
    }
    rt::testdriver::ProcessMessages();
    // One final check covers all three routes.
    if (grid->Cells(col, r) != text)
        throw rt::Exception(grid->Name() + " row " + std::to_string(row) + " column " +
                            rt::AnsiString(column) + " holds " + quoted(grid->Cells(col, r)) +
                            " after entering " + quoted(text));
}

// Titles are not counted: a string grid's fixed rows are subtracted, and a data grid's RowCount is
// used as it is.
void ExpectRows(rt::TControl& grid, int rows) {
    int actual = 0;
    if (auto* strings = dynamic_cast<rt::TStringGrid*>(&grid))
        actual = strings->RowCount() - strings->FixedRows();
    else if (auto* data = dynamic_cast<rt::TDBGrid*>(&grid))
        actual = data->RowCount();
    else
        throw rt::Exception(grid.Name() + " (" + grid.ClassName() + ") is no grid");
    if (actual != rows)
        throw rt::Exception(grid.Name() + " has " + rowsText(actual) + ", expected " +
                            std::to_string(rows));
}

namespace {

// The room the window draws around a cell's text and a title's: margins on both sides and the
// rule between columns.
constexpr int kCellTextRoom = 6;
// Added to the measured text width: a title 50 pixels wide needs 56, so a column 55 pixels wide
// fails.
constexpr int kTitleTextRoom = 6;

} // namespace

namespace {

std::string describeRect(const rt::TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")-(" +
           std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
}

} // namespace

// With no column given, only the current cell's visibility is checked; with one, the grid must
// first be in that column. The cell must lie wholly inside the shown part and have positive width
// and height.
void ExpectCellShown(rt::TControl& grid, std::string_view column) {
    int current = 0;
    int wanted = -1;
    if (auto* strings = dynamic_cast<rt::TStringGrid*>(&grid)) {
        current = strings->Col();
        if (!column.empty())
            wanted = stringGridColumn(*strings, column);
    } else if (auto* data = dynamic_cast<rt::TDBGrid*>(&grid)) {
        current = data->SelectedIndex();
        if (!column.empty())
            wanted = dataGridColumn(*data, column);
    } else {
        throw rt::Exception(grid.Name() + " (" + grid.ClassName() + ") is no grid");
    }
    if (wanted >= 0 && current != wanted)
        throw rt::Exception(grid.Name() + " is in column " + std::to_string(current + 1) +
                            ", expected " + rt::AnsiString(column) + " (" +
                            std::to_string(wanted + 1) + ")");
    rt::TRect cell;
    rt::TRect shown;
    if (!rt::testdriver::CurrentCellInWindow(&grid, cell, shown))
        throw rt::Exception(grid.Name() + " shows no current cell");
    if (cell.Left < shown.Left || cell.Top < shown.Top || cell.Right > shown.Right ||
        cell.Bottom > shown.Bottom || cell.Width() <= 0 || cell.Height() <= 0)
        throw rt::Exception(grid.Name() + "'s current cell " + describeRect(cell) +
                            " is not whole in the part of the grid its window shows " +
                            describeRect(shown));
}

// Texts are measured in the grid's code page. The title uses a font copied from the grid's that
// TitleAttributes may change, while alignment and colour go unused. Each row uses the grid's own
// font. The first text too wide raises, and messages number rows from 1.
void ExpectColumnFits(rt::TControl& control, std::string_view column) {
    auto* grid = dynamic_cast<rt::TDBGrid*>(&control);
    if (!grid)
        throw rt::Exception(control.Name() + " (" + control.ClassName() + ") is no data grid");
    const int col = dataGridColumn(*grid, column);
    const int width = grid->ColumnWidth(col);
    auto check = [&](const rt::TFont& font, const rt::AnsiString& text, int room,
                     const std::string& what) {
        // needed is the text width plus room; it fails only when strictly wider than the column.
        const int needed = rt::TextExtent(font, text, grid->CodePage()).Width + room;
        if (needed > width)
            throw rt::Exception(grid->Name() + " column " + rt::AnsiString(column) + " is " +
                                std::to_string(width) + " pixels wide, " + what + " " +
                                quoted(text) + " needs " + std::to_string(needed));
    };
    rt::TFont titleFont;
    titleFont.Assign(grid->Font());
    rt::TAlignment alignment = rt::taLeftJustify;
    rt::TColor colour = rt::clBtnFace;
    grid->TitleAttributes(col, &titleFont, alignment, colour);
    check(titleFont, grid->ColumnTitle(col), kTitleTextRoom, "its title");
    for (int row = 0; row < grid->RowCount(); ++row)
        check(*grid->Font(), grid->CellText(row, col), kCellTextRoom,
              "row " + std::to_string(row + 1));
}

namespace {

// A menu item is its own root, and a whole menu is rooted at its Items. The const_cast lets one
// lookup serve both reading and clicking.
rt::TMenuItem* menuRoot(const rt::TComponent& menu) {
    if (auto* item = dynamic_cast<const rt::TMenuItem*>(&menu))
        return const_cast<rt::TMenuItem*>(item);
    if (auto* whole = dynamic_cast<const rt::TMenu*>(&menu))
        return whole->Items();
    throw rt::Exception(quoted(menu.Name()) + " is no menu or menu item");
}

} // namespace

// Lists only the direct, visible sub-items, with hotkey markers removed, e.g. "Open|Save
// [off]|Wrap [x]". A checked and disabled item reads "Wrap [x] [off]".
rt::AnsiString MenuItemsText(const rt::TComponent& menu) {
    const rt::TMenuItem* root = menuRoot(menu);
    rt::AnsiString text;
    bool first = true;
    for (int i = 0; i < root->Count(); ++i) {
        const rt::TMenuItem* item = root->Items(i);
        if (!item->Visible())
            continue;
        text += (first ? "" : "|") + rt::StripHotkey(item->Caption());
        if (item->Checked())
            text += " [x]";
        if (!item->Enabled())
            text += " [off]";
        first = false;
    }
    return text;
}

// The whole string must match exactly, order and markers included.
void ExpectMenu(const rt::TComponent& menu, std::string_view text) {
    const rt::AnsiString items = MenuItemsText(menu);
    if (items != text)
        throw rt::Exception(menu.Name() + " lists " + quoted(items) + ", expected " + quoted(text));
}

// Picks the first visible sub-item whose caption, without its hotkey marker, equals caption
// exactly, case included. A disabled match raises rather than trying later items, and a miss lists
// the items through MenuItemsText.
void ClickMenuSubItem(rt::TComponent& menu, std::string_view caption) {
    rt::TMenuItem* root = menuRoot(menu);
    for (int i = 0; i < root->Count(); ++i) {
        rt::TMenuItem* item = root->Items(i);
        if (!item->Visible() || rt::StripHotkey(item->Caption()) != caption)
            continue;
        if (!item->Enabled())
            throw rt::Exception(quoted(caption) + " of " + menu.Name() + " is disabled");
        item->Click();
        return;
    }
    throw rt::Exception(menu.Name() + " has no item " + quoted(caption) + " (it lists " +
                        quoted(MenuItemsText(menu)) + ")");
}

} // namespace host
