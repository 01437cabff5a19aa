#pragma once
// TFDBGrid: the module's browse grid. Records alternate between two colours and the current
// one has its own; a press in the empty area below the last record appends a record there;
// amount fields listed in CHNCurrencyFields are meant for the ledger style.

#include <memory>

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

private:
    void colorsChanged(rt::TObject*) { LayoutChanged(); }
    void styleChanged(rt::TObject*) { PeerChanged(rt::PeerChange::State); }
    // The grid allows appending a record: editable dataset, grid and options.
    bool canAppend(const rt::TDataSet& ds) const;

    std::unique_ptr<rt::TStringList> m_selected;
    std::unique_ptr<TFDBGridColors> m_gridColors;
    std::unique_ptr<TCurrencyStyle> m_currencyFields;
    bool m_grawGridInBlank = true;
};

} // namespace kc
