// TDBGrid: the drawing steps the window calls while it paints.

#include "rt/ui/DBGrids.h"

namespace rt {

namespace {

// Sets the grid's canvas for the length of one drawing step.
class CanvasScope {
public:
    // Points the grid's canvas slot at the given canvas. The destructor nulls it again, so
    // m_canvas is set only during one drawing step, even if that step throws.
    CanvasScope(TCanvas*& slot, TCanvas& canvas) : m_slot(slot) { m_slot = &canvas; }
    ~CanvasScope() { m_slot = nullptr; }
    CanvasScope(const CanvasScope&) = delete;
    CanvasScope& operator=(const CanvasScope&) = delete;

private:
    TCanvas*& m_slot;
};

} // namespace

void TDBGrid::DrawCellByWindow(TCanvas& canvas, int row, int col, const TRect& rect) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= FieldCount() || !DrawsColumnCell(col))
        return;
    CanvasScope scope(m_canvas, canvas);
    TColor brush = clWindow;
    CellColors(row, col, canvas.Font(), brush);
    canvas.Brush()->SetColor(brush);
    canvas.Brush()->SetStyle(bsSolid);
    // A negative entry means the data column has no TColumn, so null is passed.
    int s = m_shown[static_cast<std::size_t>(col)];
    DrawColumnCell(row, rect, col, s >= 0 ? m_columns->Items(s) : nullptr, cellState(row, col));
}

void TDBGrid::DrawEmptyAreaByWindow(TCanvas& canvas, const TGridEmptyArea& area) {
    if (area.Rect.Width() <= 0 || area.Rect.Height() <= 0)
        return;
    CanvasScope scope(m_canvas, canvas);
    DrawEmptyArea(area);
}

void TDBGrid::DrawColumnCell(int row, const TRect& rect, int dataCol, TColumn* column,
                             TGridDrawState state) {
    // Nothing is drawn here unless OnDrawColumnCell is assigned. The handler runs through
    // atRecordOf for the drawn row.
    if (Assigned(OnDrawColumnCell))
        atRecordOf(row, [&] { OnDrawColumnCell(this, rect, dataCol, column, state); });
}

} // namespace rt
