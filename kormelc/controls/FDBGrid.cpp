// TFDBGrid: record colours, appending by a press below the last record, and its drawing:
// empty ruled rows, check images and ledger amount columns.

#include "controls/FDBGrid.h"

#include <algorithm>

#include "controls/AmountCell.h"
#include "controls/BtChkBox.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSource.h"
#include "rt/data/FieldTypes.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/TextMetrics.h"

namespace kc {

namespace {

using G = TFDBGrid;

// The amount a cell's text stands for: its number without thousands separators, else 0.
double amountOf(const rt::AnsiString& text) {
    const rt::FormatSettings& settings = rt::DefaultFormatSettings();
    rt::AnsiString digits = text;
    std::erase(digits, settings.ThousandSeparator);
    double value = 0;
    return rt::TryStrToFloat(rt::Trim(digits), value, settings) ? value : 0;
}

// The text of a Boolean field's true value ("True" of "True;False").
rt::AnsiString trueTextOf(const rt::TBooleanField& field) {
    const rt::AnsiString& values = field.DisplayValues();
    return values.substr(0, values.find(';'));
}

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
      m_currencyFields(std::make_unique<TCurrencyStyle>()),
      m_checkedGlyph(DefaultCheckGlyph(rt::cbChecked)),
      m_uncheckedGlyph(DefaultCheckGlyph(rt::cbUnchecked)) {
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

// ---- drawing ----

bool TFDBGrid::isCheckColumn(int col) const {
    return ColumnControlType(col).kind == rt::TGridControlType::CheckBox ||
           dynamic_cast<const rt::TBooleanField*>(Fields(col));
}

std::optional<int> TFDBGrid::amountDecimals(int col) const {
    if (!m_currencyFields->Enabled())
        return std::nullopt;
    return m_currencyFields->DecimalsOf(ColumnFieldName(col));
}

bool TFDBGrid::DrawsColumnCell(int dataCol) const {
    return isCheckColumn(dataCol) || amountDecimals(dataCol) ||
           rt::TDBGrid::DrawsColumnCell(dataCol);
}

std::optional<bool> TFDBGrid::checkedOf(int row, int col) {
    if (ColumnControlType(col).kind == rt::TGridControlType::CheckBox) {
        switch (CellCheckState(row, col)) {
        case rt::cbChecked:
            return true;
        case rt::cbUnchecked:
            return false;
        default:
            return std::nullopt;
        }
    }
    if (const auto* flag = dynamic_cast<const rt::TBooleanField*>(Fields(col)))
        return CellText(row, col) == trueTextOf(*flag);
    return std::nullopt;
}

void TFDBGrid::drawCheck(rt::TCanvas& canvas, const rt::TRect& rect, bool checked) {
    const std::string& glyph = checked ? m_checkedGlyph : m_uncheckedGlyph;
    int width = 0;
    int height = 0;
    canvas.FillRect(rect);
    if (!rt::imagewindow::MeasureImage(glyph, width, height))
        return;
    // Centred a little right of and below the middle, where the images look centred.
    canvas.Draw((rect.Left + rect.Right - width) / 2 + 2, (rect.Top + rect.Bottom - height) / 2 + 1,
                glyph, true);
}

void TFDBGrid::drawAmount(rt::TCanvas& canvas, const rt::TRect& rect, int decimals, double amount) {
    TCurrencyStyle& style = *m_currencyFields;
    const rt::TFont& font =
        amount < 0 && style.ShowNegativeFont() ? *style.NegativeFont() : *style.CurrencyFont();
    const rt::TTextExtent zero = rt::TextExtent(font, "0", CodePage());
    const TAmountCellLayout cell = LayoutAmountCell(
        style, rect, decimals, amount, false, canvas.Brush()->Color(), {zero.Width, zero.Height});

    rt::TFont savedFont;
    savedFont.Assign(canvas.Font());
    const rt::TColor savedBrush = canvas.Brush()->Color();
    canvas.Brush()->SetColor(cell.Background);
    canvas.FillRect(rect);
    // The rules reach up over the grid's own rule, so a column's rules run on from row to row.
    const int ruleOffset = Options().Contains(rt::dgRowLines) ? 1 : 0;
    for (const TAmountRule& rule : cell.Rules) {
        canvas.Pen()->SetColor(rule.Color);
        canvas.Pen()->SetWidth(rule.Width);
        canvas.MoveTo(rule.Left, rect.Top - ruleOffset);
        canvas.LineTo(rule.Left, rect.Bottom);
    }
    canvas.Font()->Assign(&font);
    for (const TAmountGlyph& glyph : cell.Glyphs) {
        const rt::TRect& column = cell.Columns[static_cast<std::size_t>(glyph.Column)];
        const int x = column.Left + (column.Width() - canvas.TextWidth(glyph.Text)) / 2;
        canvas.TextRect(column, x, cell.TextTop, glyph.Text);
    }
    canvas.Font()->Assign(&savedFont);
    canvas.Brush()->SetColor(savedBrush);
}

void TFDBGrid::DrawColumnCell(int row, const rt::TRect& rect, int dataCol, rt::TColumn* column,
                              rt::TGridDrawState state) {
    // The cell editor shows the text being typed as it is.
    const bool editing = EditorMode() && row == CurrentRow() && dataCol == SelectedIndex();
    if (!editing) {
        rt::TCanvas& canvas = *Canvas();
        if (const std::optional<bool> checked = checkedOf(row, dataCol))
            drawCheck(canvas, rect, *checked);
        else if (const std::optional<int> decimals = amountDecimals(dataCol))
            drawAmount(canvas, rect, *decimals, amountOf(CellText(row, dataCol)));
    }
    // The user's handler draws last.
    rt::TDBGrid::DrawColumnCell(row, rect, dataCol, column, state);
}

void TFDBGrid::DrawEmptyArea(const rt::TGridEmptyArea& area) {
    if (!m_grawGridInBlank || area.RowHeight <= 0)
        return;
    rt::TCanvas& canvas = *Canvas();
    const int line = area.LineWidth;
    const int pitch = area.RowHeight + line;
    // Enough rows to reach the bottom edge; the last one may be cut off there.
    const int rows = (area.Rect.Height() - line) / pitch + 1;
    const int right = area.Columns.empty() ? area.FixedRight : area.Columns.back().Right;
    canvas.Brush()->SetStyle(rt::bsSolid);
    canvas.Pen()->SetColor(area.LineColor);
    canvas.Pen()->SetWidth(std::max(1, line));
    for (int k = 0; k < rows; ++k) {
        const int top = area.Rect.Top + k * pitch;
        const int bottom = top + area.RowHeight;
        // Record numbers go on from the last record, counting from 1.
        const int record = RowCount() + k + 1;
        if (area.FixedRight > area.Rect.Left) {
            canvas.Brush()->SetColor(TitleColor());
            canvas.FillRect(rt::Rect(area.Rect.Left, top, area.FixedRight, bottom + line));
        }
        canvas.Brush()->SetColor(record % 2 == 1 ? m_gridColors->OddRecColor()
                                                 : m_gridColors->EvenRecColor());
        for (const rt::TRect& column : area.Columns)
            canvas.FillRect(rt::Rect(column.Left, top, column.Right - line, bottom));
        if (line == 0)
            continue;
        canvas.MoveTo(area.Rect.Left, bottom);
        canvas.LineTo(right, bottom);
        for (const rt::TRect& column : area.Columns) {
            canvas.MoveTo(column.Right - line, top);
            canvas.LineTo(column.Right - line, bottom);
        }
    }
}

} // namespace kc
