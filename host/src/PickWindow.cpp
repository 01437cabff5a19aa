// The pick window.

#include "PickWindow.h"

#include <algorithm>
#include <memory>

#include "HostLanguage.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace host {

using rt::Variant;

RT_REGISTER_CLASS(TfrmPickList)

TfrmPickList::TfrmPickList(std::shared_ptr<const HostContext> context, PickRequest request)
    : TfrmPickList(std::move(context), std::move(request), true) {}

// Builds the filter edit at the top, the grid below it and the OK and Cancel buttons. Each control
// is released to this form as its owner.
TfrmPickList::TfrmPickList(std::shared_ptr<const HostContext> context, PickRequest request,
                           bool load)
    : rt::TForm(nullptr), m_context(std::move(context)), m_request(std::move(request)) {
    SetName("frmPickList");
    SetCaption(m_request.Service + " " + m_request.Key);
    SetPosition(rt::poScreenCenter);
    SetBounds(0, 0, 560, 420);

    m_filter = std::make_unique<rt::TEdit>(this).release();
    m_filter->SetName("edtFilter");
    m_filter->SetParent(this);
    m_filter->SetAlign(rt::alTop);

    m_ok = std::make_unique<rt::TButton>(this).release();
    m_ok->SetName("btnOK");
    m_ok->SetCaption("OK");
    m_ok->SetModalResult(rt::mrOk);
    m_ok->SetDefault(true);
    m_ok->SetParent(this);
    m_ok->SetBounds(380, 388, 80, 26);
    m_cancel = std::make_unique<rt::TButton>(this).release();
    m_cancel->SetName("btnCancel");
    m_cancel->SetCaption("Cancel");
    m_cancel->SetModalResult(rt::mrCancel);
    m_cancel->SetCancel(true);
    m_cancel->SetParent(this);
    m_cancel->SetBounds(470, 388, 80, 26);

    m_grid = std::make_unique<rt::TStringGrid>(this).release();
    m_grid->SetName("grdRows");
    m_grid->SetParent(this);
    m_grid->SetBounds(0, 24, 560, 358);
    rt::TGridOptions options = m_grid->Options();
    // Whole rows are selected and cells cannot be edited.
    options << rt::goRowSelect;
    options >> rt::goEditing;
    m_grid->SetOptions(options);
    m_grid->SetFixedCols(0);
    m_grid->OnDblClick = rt::TNotifyEvent::bind<&TfrmPickList::gridDblClick>(this);
    m_grid->OnKeyDown = rt::TKeyEvent::bind<&TfrmPickList::gridKeyDown>(this);
    m_filter->OnKeyDown = rt::TKeyEvent::bind<&TfrmPickList::filterKeyDown>(this);

    // The text is set before OnChange is bound, so filling in the request's text does not reload.
    // The first load is left to the load flag.
    m_filter->SetText(m_request.TypedText);
    m_filter->OnChange = rt::TNotifyEvent::bind<&TfrmPickList::filterChange>(this);
    TranslateHostWindow(*this, "TfrmPickList");
    SetActiveControl(m_filter);
    if (load)
        reload();
}

TfrmPickList::~TfrmPickList() = default;

// Every change to the edit's text becomes the request's TypedText and asks for the rows again.
void TfrmPickList::filterChange(rt::TObject*) {
    m_request.TypedText = m_filter->Text();
    reload();
}

void TfrmPickList::gridDblClick(rt::TObject*) {
    // One row: a double click picks it; several: it marks or unmarks the row.
    if (m_request.MultiSelect)
        ToggleMark(ChosenRow());
    else if (ChosenRow() >= 0)
        SetModalResult(rt::mrOk);
}

void TfrmPickList::filterKeyDown(rt::TObject*, rt::Word& key, rt::TShiftState) {
    // The typed text stays in the edit while the arrows move through the list below it.
    const int rows = RowCount();
    if (rows == 0)
        return;
    int target = -1;
    // With no chosen row, moves start from row 0. For example, with 25 rows and row 20 chosen,
    // Page Down goes to min(30, 24) = 24.
    const int current = std::max(ChosenRow(), 0);
    const int page = 10;
    switch (key) {
    case rt::VK_UP:
        target = std::max(current - 1, 0);
        break;
    case rt::VK_DOWN:
        target = std::min(current + 1, rows - 1);
        break;
    case rt::VK_PRIOR:
        target = std::max(current - page, 0);
        break;
    case rt::VK_NEXT:
        target = std::min(current + page, rows - 1);
        break;
    case rt::VK_INSERT:
        // Marks the row and steps on, so a run of rows is marked by holding the key.
        if (m_request.MultiSelect) {
            ToggleMark(current);
            target = std::min(current + 1, rows - 1);
        }
        break;
    default:
        break;
    }
    // Only a key handled here is cleared to 0, so the edit does not also act on it. Every other
    // key reaches the edit as usual.
    if (target >= 0) {
        ChooseRow(target);
        key = 0;
    }
}

// In a single-pick window the grid's keys are left alone. Space marks or unmarks the chosen row,
// and Insert also steps to the next row when there is one.
void TfrmPickList::gridKeyDown(rt::TObject*, rt::Word& key, rt::TShiftState) {
    if (!m_request.MultiSelect)
        return;
    if (key == rt::VK_SPACE || key == rt::VK_INSERT) {
        const int current = ChosenRow();
        ToggleMark(current);
        if (key == rt::VK_INSERT && current + 1 < RowCount())
            ChooseRow(current + 1);
        key = 0;
    }
}

void TfrmPickList::SetFilter(std::string_view text) {
    // The edit's OnChange reloads; setting the same text again still asks the server.
    if (m_filter->Text() == text) {
        reload();
        return;
    }
    m_filter->SetText(text);
}

// Sends the service, key, company database, the request's values, the typed text and the interface
// code page to F2Data.
Variant TfrmPickList::FetchRows() {
    std::vector<Variant> args{Variant(m_request.Service),   Variant(m_request.Key),
                              Variant(m_request.CompanyDB), m_request.Values,
                              Variant(m_request.TypedText), Variant(m_context->UICodePage)};
    return ForwardToServices(*m_context, "F2Data", args);
}

// Parts beyond the fourth are ignored. A short answer raises before any member is cleared, so the
// window keeps the rows it showed.
void TfrmPickList::reload() {
    const std::vector<Variant> parts = rt::VarArrayItems(FetchRows());
    if (parts.size() < 4)
        throw rt::Exception("The server's pick list answer is not [columns, captions, widths, "
                            "rows]");
    m_columns.clear();
    for (const Variant& c : rt::VarArrayItems(parts[0]))
        m_columns.push_back(rt::VarToStr(c));
    const std::vector<Variant> captions = rt::VarArrayItems(parts[1]);
    const std::vector<Variant> widths = rt::VarArrayItems(parts[2]);
    m_rows.clear();
    for (const Variant& row : rt::VarArrayItems(parts[3]))
        m_rows.push_back(rt::VarArrayItems(row));

    // There is always at least one data column. In multi-select, grid column 0 holds the marks and
    // data starts at column 1, so 3 columns become 4 grid columns.
    const int cols = std::max<int>(1, static_cast<int>(m_columns.size()));
    const int first = firstDataCol();
    m_grid->SetColCount(cols + first);
    // The grid keeps one (blank) row below the captions even when nothing is listed.
    m_grid->SetRowCount(std::max<int>(2, static_cast<int>(m_rows.size()) + 1));
    m_grid->SetFixedRows(1);
    // Row 1 is blanked first so that an empty answer does not leave the previous first row's texts
    // under the captions.
    for (int c = 0; c < cols + first; ++c)
        m_grid->SetCells(c, 1, "");
    if (first > 0) {
        m_grid->SetCells(0, 0, "");
        m_grid->SetColWidths(0, 24);
    }
    for (int c = 0; c < cols; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        // The caption falls back to the column's name, and then to "".
        m_grid->SetCells(c + first, 0,
                         k < captions.size() ? rt::VarToStr(captions[k])
                                             : (k < m_columns.size() ? m_columns[k] : ""));
        // Only positive numeric widths are applied; any other column keeps the grid's width.
        if (k < widths.size() && rt::VarIsNumeric(widths[k]) && widths[k].AsInteger() > 0)
            m_grid->SetColWidths(c + first, widths[k].AsInteger());
    }
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            // A row shorter than the column list shows "" in its missing cells.
            m_grid->SetCells(c + first, static_cast<int>(r) + 1,
                             k < m_rows[r].size() ? rt::VarToStr(m_rows[r][k]) : "");
        }
    // Marks are drawn after the cells are filled, so the mark column shows m_marked for the new
    // rows.
    showMarks();
    // When rows exist, the first one is chosen.
    if (!m_rows.empty())
        m_grid->SetRow(1);
}

void TfrmPickList::showMarks() {
    if (!m_request.MultiSelect)
        return;
    for (int r = 0; r < RowCount(); ++r)
        m_grid->SetCells(0, r + 1, IsMarked(r) ? "*" : "");
}

// A mark is matched by the row's values, not its index. It therefore survives a reload or a filter
// when the same row comes back, and rows with identical values share one mark.
bool TfrmPickList::IsMarked(int index) const {
    if (index < 0 || index >= RowCount())
        return false;
    const std::vector<Variant>& row = m_rows[static_cast<std::size_t>(index)];
    return std::find(m_marked.begin(), m_marked.end(), row) != m_marked.end();
}

// Adds the row's values to m_marked or removes them, then redraws the mark column.
bool TfrmPickList::ToggleMark(int index) {
    if (!m_request.MultiSelect || index < 0 || index >= RowCount())
        return false;
    const std::vector<Variant>& row = m_rows[static_cast<std::size_t>(index)];
    const auto found = std::find(m_marked.begin(), m_marked.end(), row);
    if (found != m_marked.end())
        m_marked.erase(found);
    else
        m_marked.push_back(row);
    showMarks();
    return true;
}

// In multi-select with marks, the marks are answered and the chosen row is ignored.
std::vector<std::vector<Variant>> TfrmPickList::AnsweredRows() const {
    if (m_request.MultiSelect && !m_marked.empty())
        return m_marked;
    const int chosen = ChosenRow();
    if (chosen < 0)
        return {};
    return {m_rows[static_cast<std::size_t>(chosen)]};
}

const std::vector<Variant>& TfrmPickList::Row(int index) const {
    if (index < 0 || index >= RowCount())
        throw rt::EListError("Pick list row out of range");
    return m_rows[static_cast<std::size_t>(index)];
}

// The grid row is index + 1 because row 0 holds the captions.
bool TfrmPickList::ChooseRow(int index) {
    if (index < 0 || index >= RowCount())
        return false;
    m_grid->SetRow(index + 1);
    return true;
}

// Returns -1 for an empty list even though the grid still shows its blank row 1.
int TfrmPickList::ChosenRow() const {
    if (m_rows.empty())
        return -1;
    const int row = m_grid->Row() - 1;
    return row >= 0 && row < RowCount() ? row : -1;
}

// Grid row 1 is list index 0. The row is marked only when not marked yet, so a second call does
// not unmark it.
bool SelectPickRow(rt::TForm& form, int row) {
    auto* pick = dynamic_cast<TfrmPickList*>(&form);
    if (pick == nullptr || !pick->ChooseRow(row - 1))
        return false;
    if (pick->MultiSelect() && !pick->IsMarked(row - 1))
        pick->ToggleMark(row - 1);
    return true;
}

} // namespace host
