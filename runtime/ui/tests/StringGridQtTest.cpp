// The string grid's widget: the current cell shows selected, and with goRowSelect its whole row.

#include <QTableWidget>
#include <gtest/gtest.h>

#include "rt/ui/Forms.h"
#include "rt/ui/Grids.h"
#include "rt/ui/TestDriver.h"

#include "../src/ControlPeer.h"

namespace rt {
namespace {

// Each case builds a 4×4 grid with one fixed row and focuses column 1 of row 2. It then checks
// every non-fixed cell of the table widget behind the peer. Without goRowSelect only cell (2,1) is
// selected; with it, all of row 2 is.
TEST(StringGridQtTest, TheCurrentCellOrWithRowSelectItsWholeRowShowsSelected) {
    const struct {
        const char* label;
        TGridOptions options;
        bool wholeRow;
    } cases[] = {
        {"cell select", TGridOptions{goFixedHorzLine, goHorzLine}, false},
        {"row select", TGridOptions{goFixedHorzLine, goHorzLine, goRowSelect}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TForm form;
        form.SetBounds(0, 0, 400, 200);
        auto* grid = new TStringGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 380, 180);
        grid->SetColCount(4);
        grid->SetRowCount(4);
        grid->SetFixedCols(0);
        grid->SetFixedRows(1);
        grid->SetOptions(c.options);
        form.Show();
        grid->FocusCell(1, 2);
        // Processing messages lets the focus and selection reach the widget before it is read.
        testdriver::ProcessMessages();
        auto* table =
            qobject_cast<QTableWidget*>(static_cast<QWidget*>(grid->Peer()->NativeWidget()));
        ASSERT_NE(table, nullptr);
        // Row 0 is the fixed row and is not checked.
        for (int row = 1; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                const bool selected = row == 2 && (c.wholeRow || col == 1);
                EXPECT_EQ(table->item(row, col)->isSelected(), selected) << row << "," << col;
            }
        form.Hide();
    }
}

} // namespace
} // namespace rt
