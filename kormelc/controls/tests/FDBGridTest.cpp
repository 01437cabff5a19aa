// TFDBGrid on a real window: record colours, appending by a press below the last record, its
// published properties as a layout sets them; the currency style's measured character sizes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/FDBGrid.h"
#include "rt/Streaming.h"
#include "rt/TypInfo.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"
#include "rt/ui/TextMetrics.h"

namespace kc {
namespace {

// A form with a grid over three records (ID, NAME), without the indicator column so that
// column positions are the sums of the column widths.
class FDBGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new rt::TForm(nullptr);
        form->SetBounds(10, 10, 400, 300);
        cds = new rt::TClientDataSet(form);
        cds->FieldDefs()->Add("ID", rt::ftInteger);
        cds->FieldDefs()->Add("NAME", rt::ftString, 10);
        cds->CreateDataSet();
        for (int i = 1; i <= 3; ++i)
            cds->AppendRecord({i, "n" + std::to_string(i)});
        cds->First();
        source = new rt::TDataSource(form);
        source->SetDataSet(cds);
        grid = new TFDBGrid(form);
        // The name matches the "object gdHead" entry of the layout text in
        // LayoutSetsThePublishedProperties, so loading that text sets properties on this grid.
        grid->SetName("gdHead");
        grid->SetParent(form);
        grid->SetBounds(0, 0, 380, 250);
        // Options() is taken by value here, so the indicator is removed only once the changed set
        // is passed back through SetOptions.
        rt::TDBGridOptions options = grid->Options();
        options.Exclude(rt::dgIndicator);
        grid->SetOptions(options);
        grid->SetDataSource(source);
        form->Show();
        // Lets the shown window handle its pending messages before a test reads colours or presses
        // on it.
        rt::testdriver::ProcessMessages();
    }
    void TearDown() override { delete form; }

    // Asks the grid which brush and font a data cell gets; row counts records from 0, so with
    // record 2 current, row 1 is the focused one.
    rt::TColor brushOf(int row, int col, rt::TColor* fontColor = nullptr) {
        rt::TFont font;
        rt::TColor brush = rt::clNone;
        grid->CellColors(row, col, &font, brush);
        if (fontColor)
            *fontColor = font.Color();
        return brush;
    }
    // Presses the empty area under the middle of column col, well below the last record.
    void pressBelowRecords(int col) {
        // x is the width of every column left of col plus half of col, e.g. col 1 gives
        // ColumnWidth(0) + ColumnWidth(1) / 2; y is 20 pixels above the client bottom, under the
        // three short records.
        int x = 0;
        for (int i = 0; i < col; ++i)
            x += grid->ColumnWidth(i);
        x += grid->ColumnWidth(col) / 2;
        rt::testdriver::ClickAt(grid, x, grid->ClientHeight() - 20);
    }

    rt::TForm* form = nullptr;
    rt::TClientDataSet* cds = nullptr;
    rt::TDataSource* source = nullptr;
    TFDBGrid* grid = nullptr;
};

TEST_F(FDBGridTest, RecordsAlternateAndTheCurrentOneHasItsOwnColour) {
    const TFDBGridColors& colors = *grid->GridColors();
    // Defaults of the colour set, checked before anything changes them.
    EXPECT_EQ(colors.OddRecColor(), rt::RGB(251, 255, 236));
    EXPECT_EQ(colors.EvenRecColor(), rt::RGB(206, 249, 231));
    EXPECT_EQ(colors.FocusRecColor(), rt::RGB(183, 220, 242));
    grid->Font()->SetColor(rt::clMaroon);
    cds->SetRecNo(2);
    rt::TColor font = rt::clNone;
    // Record 1 is odd and record 3 is odd again, while record 2, being current, takes the focus
    // colour instead of the even one.
    EXPECT_EQ(brushOf(0, 0), colors.OddRecColor());
    EXPECT_EQ(brushOf(1, 1, &font), colors.FocusRecColor());
    EXPECT_EQ(font, rt::clMaroon) << "the grid's font colour, not the highlight's";
    EXPECT_EQ(brushOf(2, 1), colors.OddRecColor());
    cds->SetRecNo(1);
    // Once record 1 is current, record 2 shows the plain even colour.
    EXPECT_EQ(brushOf(1, 0), colors.EvenRecColor());

    // A new colour is used at once; the user's handler still has the last word.
    grid->GridColors()->SetEvenRecColor(rt::clYellow);
    EXPECT_EQ(brushOf(1, 0), rt::clYellow);
    // Sets every brush to red whatever the cell, so the last check shows the handler's colour wins
    // over the grid's own choice.
    struct Handler {
        void calc(rt::TObject*, rt::TField*, rt::TGridDrawState, bool, rt::TFont*,
                  rt::TColor& brush) {
            brush = rt::clRed;
        }
    } handler;
    grid->OnCalcCellColors = rt::TCalcCellColorsEvent::bind<&Handler::calc>(&handler);
    EXPECT_EQ(brushOf(1, 0), rt::clRed);
}

TEST_F(FDBGridTest, WithoutADataSetTheCellsKeepTheGridColour) {
    // With no data source there are no records to colour, so the grid's own Color is what a cell
    // gets.
    grid->SetDataSource(nullptr);
    grid->SetColor(rt::clAqua);
    EXPECT_EQ(brushOf(0, 0), rt::clAqua);
}

TEST_F(FDBGridTest, PressBelowTheLastRecordAppendsInThatColumn) {
    pressBelowRecords(1);
    EXPECT_EQ(cds->State(), rt::dsInsert);
    // The new record goes in the pressed column (1) and in the row after the three records (row
    // 3).
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->CurrentRow(), 3);

    // The untouched new record is already the row to fill: no second one, only the column.
    pressBelowRecords(0);
    EXPECT_EQ(cds->State(), rt::dsInsert);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    cds->FieldByName("ID")->SetAsInteger(4);
    cds->Post();
    // Four records after posting shows the second press added no record of its own.
    EXPECT_EQ(cds->RecordCount(), 4);
}

TEST_F(FDBGridTest, UntouchedInsertedRecordIsKeptAsTheRowToFill) {
    // The grid shows a record being inserted as its last row, wherever it will be stored.
    cds->SetRecNo(2);
    cds->Insert();
    // The inserted record sits between records 1 and 2 in the data set but is the grid's last row.
    ASSERT_EQ(grid->CurrentRow(), grid->RowCount() - 1);
    pressBelowRecords(1);
    EXPECT_EQ(cds->State(), rt::dsInsert);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    // Three records plus the one being inserted.
    EXPECT_EQ(grid->RowCount(), 4) << "no second new record";

    // Once changed, the record is posted and a new one appended after it.
    cds->FieldByName("ID")->SetAsInteger(9);
    pressBelowRecords(0);
    EXPECT_EQ(cds->State(), rt::dsInsert);
    // RecordCount is 4: the changed record was posted, while the freshly appended one is still
    // unposted and not counted.
    EXPECT_EQ(cds->RecordCount(), 4);
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(FDBGridTest, NoAppendWhereTheGridOrDataSetCannotBeChanged) {
    const struct {
        const char* what;
        std::function<void(TFDBGrid&, rt::TClientDataSet&)> arrange;
    } cases[] = {
        {"read-only grid", [](TFDBGrid& g, rt::TClientDataSet&) { g.SetReadOnly(true); }},
        {"no editing option",
         [](TFDBGrid& g, rt::TClientDataSet&) {
             rt::TDBGridOptions o = g.Options();
             o.Exclude(rt::dgEditing);
             g.SetOptions(o);
         }},
        {"read-only dataset", [](TFDBGrid&, rt::TClientDataSet& d) { d.SetReadOnly(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the whole fixture so one arrangement does not carry into the next;
        // the first pass discards the fixture the test framework built, and the framework's own
        // TearDown frees the last one.
        TearDown();
        SetUp();
        c.arrange(*grid, *cds);
        pressBelowRecords(1);
        EXPECT_EQ(cds->State(), rt::dsBrowse);
        EXPECT_EQ(cds->RecordCount(), 3);
    }
}

TEST_F(FDBGridTest, RegressionPressBelowRecordsKeepsTheOpenEditorsText) {
    cds->Last();
    grid->SetSelectedIndex(1);
    rt::testdriver::Focus(grid);
    ASSERT_TRUE(grid->ShowEditor());
    rt::testdriver::TypeText("x");
    // The editor opened on NAME of the last record, "n3", and the typed "x" follows it.
    ASSERT_EQ(grid->EditText(), "n3x");
    pressBelowRecords(1);
    EXPECT_EQ(cds->State(), rt::dsInsert);
    cds->Cancel();
    cds->Last();
    // After cancelling the appended record, the last record holds "n3x": the press stored the
    // editor's text in the field before appending.
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "n3x");
}

TEST_F(FDBGridTest, LayoutSetsThePublishedProperties) {
    const rt::TClassInfo* info = rt::FindClass("TFDBGrid");
    ASSERT_NE(info, nullptr);
    // Defaults before loading, so the checks after it show the layout changed them.
    EXPECT_TRUE(grid->GrawGridInBlank());
    EXPECT_EQ(grid->CHNCurrencyFields()->CurrencyNames(), ";;");
    rt::LoadComponentFromText(form, R"(object frmTest: TForm
  object gdHead: TFDBGrid
    GridColors.OddRecColor = clRed
    CHNCurrencyFields._Enabled = True
    CHNCurrencyFields.CurrencyNames = 'AMT=4;QTY'
    GrawGridInBlank = False
    Selected.Strings = (
      'ID'
      'NAME')
  end
end
)");
    EXPECT_EQ(grid->GridColors()->OddRecColor(), rt::clRed);
    // A property the text does not name keeps its default.
    EXPECT_EQ(grid->GridColors()->EvenRecColor(), TFDBGridColors::DefaultEven);
    EXPECT_TRUE(grid->CHNCurrencyFields()->Enabled());
    EXPECT_EQ(grid->CHNCurrencyFields()->DecimalsOf("AMT"), 4);
    // A name with no "=n" gets 2 decimals, while "AMT=4" gets 4.
    EXPECT_EQ(grid->CHNCurrencyFields()->DecimalsOf("QTY"), 2);
    EXPECT_FALSE(grid->GrawGridInBlank());
    EXPECT_EQ(grid->Selected()->Count(), 2);
    // Assigning a null object to the style property raises an exception.
    EXPECT_THROW(rt::SetObjectProp(grid, "CHNCurrencyFields", nullptr), rt::Exception)
        << "the style is the grid's own";
}

TEST(CurrencyStyleMeasuresTest, MeasuredInTheCurrencyFontAgainAfterItChanges) {
    TCurrencyStyle style;
    style.CurrencyFont()->SetHeight(-12);
    const int engWidth = style.ENGWidth();
    EXPECT_EQ(engWidth, rt::TextExtent(*style.CurrencyFont(), "0").Width);
    EXPECT_EQ(style.ENGHeight(), rt::TextExtent(*style.CurrencyFont(), "09").Height);
    EXPECT_GT(style.CHNHeight(), 0);
    // One and a half digit widths in integer division, e.g. an ENGWidth of 7 gives 10.
    EXPECT_EQ(style.CHNWidth(), 3 * engWidth / 2);
    EXPECT_EQ(rt::GetOrdProp(&style, "ENGWidth"), engWidth);

    style.CurrencyFont()->SetHeight(-30);
    EXPECT_GT(style.ENGWidth(), engWidth);
    // The negative font is unchanged, so a taller ENGHeight shows the measure follows the enlarged
    // currency font.
    EXPECT_GT(style.ENGHeight(), rt::TextExtent(*style.NegativeFont(), "09").Height);
    EXPECT_EQ(rt::GetOrdProp(&style, "ENGWidth"), style.ENGWidth());
}

} // namespace
} // namespace kc
