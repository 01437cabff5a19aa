// The steps a grid descendant overrides: its own cell colouring before OnCalcCellColors,
// presses below the last row, drawing over cells and below the last row; and text measuring
// in a font.

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTableView>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "DBGridQtFixture.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"
#include "rt/ui/TextMetrics.h"

#include "../src/ControlPeer.h"

namespace rt {
namespace {

// Colours odd rows green, draws over column 1 (cell (2, 1) blue) and the area below the last
// row (fuchsia), and records what its steps saw.
class StepGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    std::vector<std::pair<int, int>> colourCalls; // row, RecNo at the call
    std::vector<int> emptyClicks;
    struct Drawn {
        TColor brush;
        TGridDrawState state;
    };
    std::map<std::pair<int, int>, Drawn> drawnCells; // by row, column
    std::vector<TGridEmptyArea> emptyAreas;

protected:
    void CalcCellColors(int row, TField* field, TGridDrawState, bool, TFont*,
                        TColor& brush) override {
        colourCalls.emplace_back(row, field->DataSet()->RecNo());
        if (row % 2 == 1)
            brush = clGreen;
    }
    void EmptyAreaClicked(int col, TShiftState) override { emptyClicks.push_back(col); }
    // Column 1 always; column 0 only for OnDrawColumnCell.
    bool DrawsColumnCell(int col) const override {
        return col == 1 || TDBGrid::DrawsColumnCell(col);
    }
    void DrawColumnCell(int row, const TRect& rect, int dataCol, TColumn* column,
                        TGridDrawState state) override {
        drawnCells[{row, dataCol}] = {Canvas()->Brush()->Color(), state};
        if (row == 2 && dataCol == 1) {
            Canvas()->Brush()->SetColor(clBlue);
            Canvas()->FillRect(rect);
        }
        TDBGrid::DrawColumnCell(row, rect, dataCol, column, state);
    }
    void DrawEmptyArea(const TGridEmptyArea& area) override {
        emptyAreas.push_back(area);
        Canvas()->Brush()->SetColor(clFuchsia);
        Canvas()->FillRect(area.Rect);
    }
};

// Records the record current while OnDrawColumnCell runs, and whether a canvas was there.
struct CellDrawer {
    std::vector<std::pair<int, int>> calls; // column, ID
    bool canvas = true;
    void Draw(TObject* sender, const TRect&, int dataCol, TColumn*, TGridDrawState) {
        auto* grid = static_cast<TDBGrid*>(sender);
        canvas = canvas && grid->Canvas();
        calls.emplace_back(dataCol, grid->DataSource()->DataSet()->FieldByName("ID")->AsInteger());
    }
};

struct Handler {
    TColor seen = clNone;
    void Calc(TObject*, TField* field, TGridDrawState, bool, TFont*, TColor& brush) {
        seen = brush;
        if (field->DataSet()->FieldByName("ID")->AsInteger() == 4)
            brush = clRed;
    }
};

class DBGridHooksQtTest : public DBGridQtFixture<StepGrid, 250> {
protected:
    QColor background(int row, int col) const {
        return model->data(model->index(row, col), Qt::BackgroundRole).value<QBrush>().color();
    }
    // A point of the grid's client area in the viewport's coordinates (x, y).
    QPoint inGrid(int x, int y) const { return view->viewport()->mapTo(view, QPoint(x, y)); }
    // The grid as the window paints it, in the grid's client coordinates.
    QImage paint() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(DBGridHooksQtTest, OwnColourStepRunsBeforeTheHandlerWithoutMovingTheCursor) {
    grid->colourCalls.clear();
    EXPECT_EQ(background(1, 0), QColor(0, 128, 0));
    ASSERT_FALSE(grid->colourCalls.empty());
    EXPECT_EQ(grid->colourCalls.back(), std::make_pair(1, 1)) << "the cursor stays on record 1";
    EXPECT_NE(background(2, 0), QColor(0, 128, 0));

    // The handler sees the step's brush and has the last word.
    Handler handler;
    grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&Handler::Calc>(&handler);
    EXPECT_EQ(background(3, 1), QColor(255, 0, 0));
    EXPECT_EQ(handler.seen, clGreen);
    EXPECT_EQ(background(1, 1), QColor(0, 128, 0));
}

TEST_F(DBGridHooksQtTest, PressesBelowTheLastRowReachTheGridWithTheirColumn) {
    QRect last = view->visualRect(model->index(3, 1));
    ASSERT_TRUE(last.isValid());
    ASSERT_LT(last.bottom() + 20, view->viewport()->height());
    QPoint below = inGrid(last.center().x(), last.bottom() + 20);
    testdriver::ClickAt(grid, below.x(), below.y());
    EXPECT_EQ(grid->emptyClicks, std::vector<int>{1});

    // A cell, and the area right of the last column, are not the empty area.
    QPoint cell = inGrid(last.center().x(), last.center().y());
    testdriver::ClickAt(grid, cell.x(), cell.y());
    EXPECT_EQ(cds->RecNo(), 4);
    int right = view->columnViewportPosition(1) + view->columnWidth(1) + 5;
    ASSERT_LT(right, view->viewport()->width());
    QPoint beside = inGrid(right, last.bottom() + 20);
    testdriver::ClickAt(grid, beside.x(), beside.y());
    EXPECT_EQ(grid->emptyClicks, std::vector<int>{1});
}

TEST_F(DBGridHooksQtTest, CellDrawingStepDrawsOverTheCellWithItsColours) {
    grid->SetSelectedIndex(1);
    const QImage image = paint();
    const QRect cell = view->visualRect(model->index(2, 1)).translated(inGrid(0, 0));
    ASSERT_TRUE(cell.isValid());
    const QColor blue(0, 0, 255);
    EXPECT_EQ(image.pixelColor(cell.topLeft()), blue);
    EXPECT_EQ(image.pixelColor(cell.bottomRight()), blue);
    EXPECT_NE(image.pixelColor(cell.right() + 1, cell.center().y()), blue) << "the rule stays";
    EXPECT_NE(image.pixelColor(cell.center().x(), cell.bottom() + 1), blue);
    EXPECT_NE(image.pixelColor(cell.center().x(), cell.top() - 1), blue);

    // The step saw the cell's colours and state, and only where it draws.
    auto drawn = [this](int row, int col) { return grid->drawnCells.at({row, col}); };
    EXPECT_EQ(drawn(1, 1).brush, clGreen);
    EXPECT_EQ(drawn(2, 1).brush, grid->Color());
    EXPECT_TRUE(drawn(0, 1).state.Contains(gdSelected));
    EXPECT_FALSE(drawn(1, 1).state.Contains(gdSelected));
    EXPECT_EQ(grid->drawnCells.count({0, 0}), 0u) << "column 0 is not drawn over";
    EXPECT_EQ(grid->Canvas(), nullptr) << "only while painting";
}

TEST_F(DBGridHooksQtTest, DrawColumnCellHandlerSeesTheCellsRecord) {
    CellDrawer drawer;
    grid->OnDrawColumnCell = TDrawColumnCellEvent::bind<&CellDrawer::Draw>(&drawer);
    paint();
    EXPECT_TRUE(drawer.canvas);
    for (int id = 1; id <= 4; ++id)
        for (int col = 0; col < 2; ++col)
            EXPECT_NE(std::find(drawer.calls.begin(), drawer.calls.end(), std::make_pair(col, id)),
                      drawer.calls.end())
                << "column " << col << ", ID " << id;
    EXPECT_EQ(cds->RecNo(), 1) << "back on the current record";
}

TEST_F(DBGridHooksQtTest, EmptyAreaStepGetsTheAreaBelowTheLastRowAsLaidOut) {
    grid->emptyAreas.clear();
    const QImage image = paint();
    ASSERT_FALSE(grid->emptyAreas.empty());
    const TGridEmptyArea area = grid->emptyAreas.back();
    const QPoint port = inGrid(0, 0);
    const QRect last = view->visualRect(model->index(3, 0)).translated(port);
    EXPECT_EQ(area.Rect.Top, last.bottom() + 2) << "below the last row's rule";
    EXPECT_EQ(area.Rect.Bottom, port.y() + view->viewport()->height());
    EXPECT_EQ(area.Rect.Right, port.x() + view->viewport()->width());
    EXPECT_EQ(area.FixedRight, port.x());
    EXPECT_LT(area.Rect.Left, area.FixedRight) << "the indicator column";
    ASSERT_EQ(area.Columns.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(area.Columns[i].Left, port.x() + view->columnViewportPosition(i));
        EXPECT_EQ(area.Columns[i].Width(), view->columnWidth(i));
    }
    EXPECT_EQ(area.RowHeight, view->rowHeight(0) - 1);
    EXPECT_EQ(area.LineWidth, 1);

    // What it draws shows below the rows, in the indicator column too.
    const QColor fuchsia(255, 0, 255);
    EXPECT_EQ(image.pixelColor(last.center().x(), last.bottom() + 2), fuchsia);
    EXPECT_EQ(image.pixelColor(last.center().x(), area.Rect.Bottom - 1), fuchsia);
    EXPECT_EQ(image.pixelColor(area.Rect.Left + 2, area.Rect.Top + 5), fuchsia);
    EXPECT_NE(image.pixelColor(last.center().x(), last.bottom()), fuchsia);

    // Rows reaching the bottom leave no area.
    grid->emptyAreas.clear();
    grid->SetHeight(60);
    testdriver::ProcessMessages();
    paint();
    EXPECT_TRUE(grid->emptyAreas.empty());
}

TEST(TextExtentTest, MeasuresInTheFontGiven) {
    TFont small;
    small.SetHeight(-12);
    TFont large;
    large.SetHeight(-24);
    TTextExtent zero = TextExtent(small, "0");
    EXPECT_GT(zero.Width, 0);
    EXPECT_GT(zero.Height, 0);
    // Advances may be fractional, so four digits come within a pixel per digit.
    EXPECT_NEAR(TextExtent(small, "0000").Width, 4 * zero.Width, 4);
    EXPECT_GT(TextExtent(large, "0").Height, zero.Height);
    EXPECT_EQ(TextExtent(small, "").Width, 0);
    // Bytes are read in the code page given: one GBK character is one glyph.
    TTextExtent han = TextExtent(small, "\xB7\xD6", 936);
    EXPECT_GT(han.Width, 0);
    EXPECT_NE(han.Width, TextExtent(small, "\xB7\xD6", 1252).Width);
}

// The window reports where the mouse rests (cell, or none) and the keys held, and a click's keys.
TEST_F(DBGridHooksQtTest, MovesAndClicksReachTheGridWithTheirCellAndKeys) {
    struct Seen {
        std::vector<std::tuple<int, int, bool>> hovers;
        std::vector<bool> clicks;
        void Hover(TObject*, int row, int col, TShiftState shift) {
            hovers.emplace_back(row, col, shift.Contains(ssCtrl));
        }
        void Click(TObject*, TShiftState shift) { clicks.push_back(shift.Contains(ssCtrl)); }
    } seen;
    grid->OnCellHover = TGridCellHoverEvent::bind<&Seen::Hover>(&seen);
    grid->OnCellClick = TGridCellClickEvent::bind<&Seen::Click>(&seen);
    QWidget* port = view->viewport();
    auto move = [&](QPoint at, Qt::KeyboardModifiers keys) {
        QMouseEvent event(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          keys);
        QCoreApplication::sendEvent(port, &event);
    };
    const QRect cell = view->visualRect(model->index(2, 1));
    move(cell.center(), Qt::NoModifier);
    move(cell.center(), Qt::ControlModifier);
    const QRect last = view->visualRect(model->index(3, 1));
    move(QPoint(last.center().x(), last.bottom() + 20), Qt::NoModifier);
    EXPECT_EQ(seen.hovers, (std::vector<std::tuple<int, int, bool>>{
                               {2, 1, false}, {2, 1, true}, {-1, -1, false}}));

    QMouseEvent press(QEvent::MouseButtonPress, cell.center(), port->mapToGlobal(cell.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(port, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), port->mapToGlobal(cell.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(port, &release);
    testdriver::ProcessMessages();
    EXPECT_EQ(seen.clicks, std::vector<bool>{true});
    EXPECT_EQ(cds->RecNo(), 3);
}

} // namespace
} // namespace rt
