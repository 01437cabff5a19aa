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

private:
    void reload();
    void filterChange(rt::TObject* sender);
    void gridDblClick(rt::TObject* sender);

    std::shared_ptr<const HostContext> m_context;
    PickRequest m_request;
    rt::TEdit* m_filter = nullptr;
    rt::TStringGrid* m_grid = nullptr;
    rt::TButton* m_ok = nullptr;
    rt::TButton* m_cancel = nullptr;
    std::vector<rt::AnsiString> m_columns;
    std::vector<std::vector<rt::Variant>> m_rows;
};

} // namespace host
