// TFDBGrid: record colours and appending by a press below the last record.

#include "controls/FDBGrid.h"

#include "rt/data/DataSource.h"

namespace kc {

namespace {

using G = TFDBGrid;

} // namespace

RT_REGISTER_CLASS(TFDBGrid, [](rt::ClassBuilder<TFDBGrid>& b) {
    b.object("Selected", &G::Selected, &G::SetSelected);
    b.object("GridColors", &G::GridColors, &G::SetGridColors);
    b.object("CHNCurrencyFields", &G::CHNCurrencyFields);
    b.boolean("GrawGridInBlank", &G::GrawGridInBlank, &G::SetGrawGridInBlank).SetDefault(1);
})

TFDBGrid::TFDBGrid(rt::TComponent* owner)
    : rt::TDBGrid(owner), m_selected(std::make_unique<rt::TStringList>()),
      m_gridColors(std::make_unique<TFDBGridColors>()),
      m_currencyFields(std::make_unique<TCurrencyStyle>()) {
    m_gridColors->OnChange = rt::TNotifyEvent::bind<&TFDBGrid::colorsChanged>(this);
    m_currencyFields->OnChange = rt::TNotifyEvent::bind<&TFDBGrid::styleChanged>(this);
}

TFDBGrid::~TFDBGrid() {
    m_gridColors->OnChange = {};
    m_currencyFields->OnChange = {};
}

void TFDBGrid::SetGrawGridInBlank(bool v) {
    if (m_grawGridInBlank == v)
        return;
    m_grawGridInBlank = v;
    PeerChanged(rt::PeerChange::State);
}

void TFDBGrid::CalcCellColors(int row, rt::TField*, rt::TGridDrawState, bool, rt::TFont* font,
                              rt::TColor& brush) {
    const rt::TDataSource* source = DataSource();
    if (!source || !source->DataSet())
        return;
    // Rows count from 0, record numbers from 1.
    if (row == CurrentRow())
        brush = m_gridColors->FocusRecColor();
    else
        brush = (row + 1) % 2 == 1 ? m_gridColors->OddRecColor() : m_gridColors->EvenRecColor();
    font->SetColor(Font()->Color());
}

bool TFDBGrid::canAppend(const rt::TDataSet& ds) const {
    return ds.CanModify() && !ReadOnly() && Options().Contains(rt::dgEditing);
}

void TFDBGrid::EmptyAreaClicked(int col, rt::TShiftState) {
    rt::TDataSource* source = DataSource();
    rt::TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    // An untouched new record: at the end it already is the row to fill, elsewhere it goes.
    if (ds->State() == rt::dsInsert && !ds->Modified()) {
        if (CurrentRow() >= RowCount() - 1) {
            SetSelectedIndex(col);
            return;
        }
        ds->Cancel();
    }
    if (!canAppend(*ds))
        return;
    // The editor's text is kept, as the Insert key keeps it, before the new record starts.
    if (EditorMode())
        CommitEditor();
    ds->Append();
    SetSelectedIndex(col);
}

} // namespace kc
