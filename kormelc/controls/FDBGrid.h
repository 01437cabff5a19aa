#pragma once
// TFDBGrid: the module's browse grid. Records alternate between two colours and the current
// one has its own; empty ruled rows fill the area below the last record, and a press there
// appends a record; Boolean cells show the "CHECKED"/"UNCHECKED" images; amount fields listed
// in CHNCurrencyFields are drawn in the ledger style, one digit per ruled column.

#include <memory>
#include <optional>
#include <string>

#include "controls/CurrencyStyle.h"
#include "controls/FDBGridColors.h"
#include "rt/StringList.h"
#include "rt/ui/DBGrids.h"

namespace kc {

class TFDBGrid : public rt::TDBGrid {
    RT_CLASS(TFDBGrid, rt::TDBGrid)
public:
    explicit TFDBGrid(rt::TComponent* owner = nullptr);
    ~TFDBGrid() override;

    // ---- published ----
    // The grid's selection list.
    rt::TStrings* Selected() const { return m_selected.get(); }
    void SetSelected(rt::TStrings* v) { m_selected->Assign(v); }
    TFDBGridColors* GridColors() const { return m_gridColors.get(); }
    void SetGridColors(TFDBGridColors* v) { m_gridColors->Assign(v); }
    // The ledger display of amount columns (the grid's own; read-only reference).
    TCurrencyStyle* CHNCurrencyFields() const { return m_currencyFields.get(); }
    // Empty ruled rows below the last record.
    bool GrawGridInBlank() const { return m_grawGridInBlank; }
    void SetGrawGridInBlank(bool v);

protected:
    void CalcCellColors(int row, rt::TField* field, rt::TGridDrawState state, bool highlight,
                        rt::TFont* font, rt::TColor& brush) override;
    void EmptyAreaClicked(int col, rt::TShiftState shift) override;
    void DrawColumnCell(int row, const rt::TRect& rect, int dataCol, rt::TColumn* column,
                        rt::TGridDrawState state) override;
    bool DrawsColumnCell(int dataCol) const override;
    void DrawEmptyArea(const rt::TGridEmptyArea& area) override;

private:
    void colorsChanged(rt::TObject*) { LayoutChanged(); }
    void styleChanged(rt::TObject*) { PeerChanged(rt::PeerChange::State); }
    // The grid allows appending a record: editable dataset, grid and options.
    bool canAppend(const rt::TDataSet& ds) const;
    // A CheckBox column of ControlType or a Boolean field's.
    bool isCheckColumn(int col) const;
    // A field listed in CHNCurrencyFields, while the style is on: its decimals.
    std::optional<int> amountDecimals(int col) const;
    // Whether a Boolean cell is checked (nullopt for other cells and undecided check boxes).
    std::optional<bool> checkedOf(int row, int col);
    void drawCheck(rt::TCanvas& canvas, const rt::TRect& rect, bool checked);
    // The ledger drawing of amount with decimals over the cell in rect.
    void drawAmount(rt::TCanvas& canvas, const rt::TRect& rect, int decimals, double amount);

    std::unique_ptr<rt::TStringList> m_selected;
    std::unique_ptr<TFDBGridColors> m_gridColors;
    std::unique_ptr<TCurrencyStyle> m_currencyFields;
    bool m_grawGridInBlank = true;
    // The module's "CHECKED" and "UNCHECKED" images.
    std::string m_checkedGlyph;
    std::string m_uncheckedGlyph;
};

} // namespace kc
