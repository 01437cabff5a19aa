#pragma once
// The pick window of the pick-list service: the catalogue query's rows, filtered by typed text.

#include <memory>
#include <vector>

#include "HostContext.h"
#include "rt/ui/Forms.h"

namespace rt {
class TEdit;
class TStringGrid;
class TButton;
} // namespace rt

namespace host {

// What one pick asks the server for.
struct PickRequest {
    rt::AnsiString Service;
    rt::AnsiString Key;
    rt::AnsiString CompanyDB;
    rt::Variant Values;
    rt::AnsiString TypedText;
    // Several rows may be marked and answered at once.
    bool MultiSelect = false;
};

// A modal window with a filter edit over a grid of the rows the server's F2Data answers.
class TfrmPickList : public rt::TForm {
    RT_CLASS(TfrmPickList, rt::TForm)
public:
    TfrmPickList(std::shared_ptr<const HostContext> context, PickRequest request);
    ~TfrmPickList() override;

    // Asks the server again with text as the filter (the edit's OnChange does the same).
    void SetFilter(std::string_view text);
    rt::TEdit* FilterEdit() const { return m_filter; }
    rt::TStringGrid* Grid() const { return m_grid; }
    // The column names of the answer, in the catalogue's order.
    const std::vector<rt::AnsiString>& Columns() const { return m_columns; }
    // Rows shown now (each one value per column).
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<rt::Variant>& Row(int index) const;
    // Makes row index (0-based) the chosen one; false when there is no such row.
    bool ChooseRow(int index);
    // The chosen row (0-based), -1 when the list is empty.
    int ChosenRow() const;

    bool MultiSelect() const { return m_request.MultiSelect; }
    // Multi-select: marks or unmarks row index (0-based) of the listed rows; false when there
    // is no such row or the window picks one row only.
    bool ToggleMark(int index);
    bool IsMarked(int index) const;
    // The rows to answer: the marked ones in the order they were marked (they stay marked
    // while the filter hides them), else the chosen row; empty when nothing is listed.
    std::vector<std::vector<rt::Variant>> AnsweredRows() const;

protected:
    // For windows listing rows of their own: with load false the rows are read by the derived
    // constructor calling Reload().
    TfrmPickList(std::shared_ptr<const HostContext> context, PickRequest request, bool load);
    // [columns, captions, widths, rows] for the current request (the server's F2Data here).
    virtual rt::Variant FetchRows();
    void Reload() { reload(); }
    const PickRequest& Request() const { return m_request; }
    const HostContext& Context() const { return *m_context; }

private:
    void reload();
    void filterChange(rt::TObject* sender);
    void gridDblClick(rt::TObject* sender);
    void filterKeyDown(rt::TObject* sender, rt::Word& key, rt::TShiftState shift);
    void gridKeyDown(rt::TObject* sender, rt::Word& key, rt::TShiftState shift);
    void showMarks();
    int firstDataCol() const { return m_request.MultiSelect ? 1 : 0; }

    std::shared_ptr<const HostContext> m_context;
    PickRequest m_request;
    rt::TEdit* m_filter = nullptr;
    rt::TStringGrid* m_grid = nullptr;
    rt::TButton* m_ok = nullptr;
    rt::TButton* m_cancel = nullptr;
    std::vector<rt::AnsiString> m_columns;
    std::vector<std::vector<rt::Variant>> m_rows;
    // Marked rows (their values), in marking order.
    std::vector<std::vector<rt::Variant>> m_marked;
};

// Chooses row (1-based, as the grid numbers its rows below the captions) in a pick window;
// in a multi-select window the row is marked as well. The window stays open: the caller sets
// its ModalResult. False when form is not a pick window or there is no such row.
bool SelectPickRow(rt::TForm& form, int row);

} // namespace host
