// The steps a grid descendant overrides: its own cell colouring before OnCalcCellColors and
// presses below the last row; and text measuring in a font.

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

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

// Colours odd rows green and records what its steps saw.
class StepGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    std::vector<std::pair<int, int>> colourCalls; // row, RecNo at the call
    std::vector<int> emptyClicks;

protected:
    void CalcCellColors(int row, TField* field, TGridDrawState, bool, TFont*,
                        TColor& brush) override {
        colourCalls.emplace_back(row, field->DataSet()->RecNo());
        if (row % 2 == 1)
            brush = clGreen;
    }
    void EmptyAreaClicked(int col, TShiftState) override { emptyClicks.push_back(col); }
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

} // namespace
} // namespace rt
