// TFDBGrid as the window paints it, read back from a grab of the grid: empty ruled rows below
// the last record, the check images of Boolean cells, and ledger amount columns (digit
// columns, rule colours, "#" when an amount does not fit, decimals per field).

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/FDBGrid.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

namespace kc {
namespace {

// Every amount cell is 129 pixels wide: ten digit columns of 12 pixels with a rule of 1 pixel
// between them, so column k (from 0) starts 13 * k pixels right of the cell.
constexpr int amountWidth = 130;
constexpr int digitPitch = 13;
constexpr int digitWidth = 12;

const QColor odd(250, 250, 210);
const QColor even(210, 230, 250);
const QColor focus(250, 210, 210);
const QColor title(230, 230, 140);
const QColor red(255, 0, 0);
const QColor green(0, 128, 0);
const QColor silver(192, 192, 192);

// A shown form with a TFDBGrid over three records (NAME, FLAG, AMT, RATE); AMT is drawn with
// 2 decimals and RATE with 4 in ten digit columns; records in colours easy to tell apart.
class FDBGridPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = new rt::TForm(nullptr);
        form->SetBounds(10, 10, 520, 320);
        cds = new rt::TClientDataSet(form);
        cds->FieldDefs()->Add("NAME", rt::ftString, 10);
        cds->FieldDefs()->Add("FLAG", rt::ftBoolean);
        cds->FieldDefs()->Add("AMT", rt::ftFloat);
        cds->FieldDefs()->Add("RATE", rt::ftFloat);
        cds->CreateDataSet();
        cds->AppendRecord({"a", true, 1234.5, 1.5});
        cds->AppendRecord({"b", false, 5432.1, 2.25});
        cds->AppendRecord({"c", rt::Variant(), 12345678901.5, 0.0});
        cds->First();
        source = new rt::TDataSource(form);
        source->SetDataSet(cds);
        grid = new TFDBGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 500, 250);
        grid->SetTitleColor(rt::RGB(230, 230, 140));
        grid->GridColors()->SetOddRecColor(rt::RGB(250, 250, 210));
        grid->GridColors()->SetEvenRecColor(rt::RGB(210, 230, 250));
        grid->GridColors()->SetFocusRecColor(rt::RGB(250, 210, 210));
        const struct {
            const char* field;
            int width;
        } columns[] = {{"NAME", 60}, {"FLAG", 40}, {"AMT", amountWidth}, {"RATE", amountWidth}};
        for (const auto& c : columns) {
            rt::TColumn* column = grid->Columns()->Add();
            column->SetFieldName(c.field);
            column->SetWidth(c.width);
        }
        TCurrencyStyle& style = *grid->CHNCurrencyFields();
        style.SetFixColWidth(false);
        style.SetCurrencyNames("AMT;RATE=4");
        style.SetEnabled(true);
        grid->SetDataSource(source);
        form->Show();
        rt::testdriver::ProcessMessages();
        grab();
        locateColumns();
    }
    void TearDown() override { delete form; }

    void grab() {
        const std::string path = (dir.path() + "/grid.png").toStdString();
        ASSERT_TRUE(rt::testdriver::GrabToPng(grid, path));
        image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        if (const char* docs = std::getenv("KORMEL_DOCS_SHOT"))
            image.save(QString::fromLocal8Bit(docs));
    }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }

    // Finds the cells' left edges from the red decimal rules in the first record's row: AMT's
    // after its 8th digit column, RATE's after its 6th.
    void locateColumns() {
        recordY = -1;
        for (int y = 0; y < image.height() && recordY < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (at(x, y) == red) {
                    recordY = y + 4;
                    break;
                }
        ASSERT_GE(recordY, 0) << "no decimal rule drawn";
        std::vector<int> reds;
        for (int x = 0; x < image.width(); ++x)
            if (at(x, recordY) == red)
                reds.push_back(x);
        ASSERT_EQ(reds.size(), 2u);
        amtLeft = reds[0] + 1 - 8 * digitPitch;
        rateLeft = reds[1] + 1 - 6 * digitPitch;
        ASSERT_EQ(rateLeft, amtLeft + amountWidth) << "the cells follow each other";
        for (recordTop = recordY; at(rateLeft + 3, recordTop - 1) == focus; --recordTop) {
        }
    }

    // The runs of one pixel column from the first record's top down: a colour and its length.
    struct Run {
        QColor color;
        int length = 0;
    };
    std::vector<Run> runsDown(int x) const {
        std::vector<Run> runs;
        for (int y = recordTop; y < image.height(); ++y) {
            if (runs.empty() || runs.back().color != at(x, y))
                runs.push_back({at(x, y), 0});
            ++runs.back().length;
        }
        return runs;
    }

    // Pixels of digit column k (from 0) of the cell starting at left in the row at y that are
    // not the background, as a mask over the column.
    std::vector<bool> inkOf(int left, int k, int rowTop, const QColor& background) const {
        std::vector<bool> mask;
        for (int y = rowTop; y < rowTop + rowHeight(); ++y)
            for (int x = left + k * digitPitch; x < left + k * digitPitch + digitWidth; ++x)
                mask.push_back(at(x, y) != background);
        return mask;
    }
    static bool blank(const std::vector<bool>& mask) {
        for (bool ink : mask)
            if (ink)
                return false;
        return true;
    }
    int rowHeight() const {
        int y = recordTop;
        while (at(rateLeft + 3, y) == focus)
            ++y;
        return y - recordTop;
    }

    QTemporaryDir dir;
    rt::TForm* form = nullptr;
    rt::TClientDataSet* cds = nullptr;
    rt::TDataSource* source = nullptr;
    TFDBGrid* grid = nullptr;
    QImage image;
    int recordY = -1;
    int recordTop = -1;
    int amtLeft = 0;
    int rateLeft = 0;
};

TEST_F(FDBGridPaintTest, ThreeRecordsWithRoomForFiveAndAHalfRowsGetSixEmptyRuledRows) {
    const int height = rowHeight();
    const int pitch = height + 1;
    // Switched off, nothing but the background lies between the last record's rule and the
    // frame: one run, as high as the area.
    grid->SetGrawGridInBlank(false);
    rt::testdriver::ProcessMessages();
    grab();
    std::vector<Run> runs = runsDown(rateLeft + 3);
    ASSERT_EQ(runs.size(), 8u) << "3 records and their rules, the background, the frame";
    const int area = runs[6].length;
    ASSERT_GT(area, pitch);

    // Make the area five and a half rows high.
    grid->SetHeight(grid->Height() + 5 * pitch + pitch / 2 - area);
    grid->SetGrawGridInBlank(true);
    rt::testdriver::ProcessMessages();
    grab();
    runs = runsDown(rateLeft + 3);
    const QColor rule = runs[1].color;
    ASSERT_EQ(runs[0].color, focus);
    ASSERT_EQ(runs[2].color, even);
    ASSERT_EQ(runs[4].color, odd);
    ASSERT_EQ(runs[5].color, rule) << "the window's own rule below the last record";
    // Below it: rows alternating on from the records, each ruled in the window's colour.
    int rows = 0;
    int rules = 0;
    for (std::size_t i = 6; i < runs.size(); ++i) {
        const Run& run = runs[i];
        if (run.color == (rows % 2 == 0 ? even : odd) && run.length <= height) {
            ++rows;
        } else if (run.color == rule && run.length == 1 && rules < rows) {
            ++rules;
        } else {
            break;
        }
    }
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(rules, 5) << "the sixth row is cut off by the bottom edge";

    // The fixed column takes the title colour; column rules run on down.
    const int emptyMiddle = recordTop + 3 * pitch + height / 2;
    EXPECT_EQ(at(amtLeft - 40 - 60 - 4, emptyMiddle), title);
    EXPECT_EQ(at(amtLeft - 1, emptyMiddle), rule);
    EXPECT_EQ(at(amtLeft + 3, emptyMiddle), even);
}

TEST_F(FDBGridPaintTest, LedgerRulesAreRedAtTheDecimalsAndGreenBetweenThousands) {
    // Rule i (from 1) lies just left of digit column i (from 0).
    const struct {
        const char* what;
        int left;
        int decimals;
    } cells[] = {{"AMT, 2 decimals", amtLeft, 2}, {"RATE=4", rateLeft, 4}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.what);
        for (int i = 1; i < 10; ++i) {
            const int units = 10 - cell.decimals;
            const QColor expected = i == units ? red : (units - i) % 3 == 0 ? green : silver;
            EXPECT_EQ(at(cell.left + i * digitPitch - 1, recordY), expected) << "rule " << i;
        }
    }
}

TEST_F(FDBGridPaintTest, DigitsOf1234Point5FillColumnsFiveToTen) {
    const int pitch = rowHeight() + 1;
    const int first = recordTop;
    const int second = recordTop + pitch;
    // 1234.50 and 5432.10: nothing left of column 5 (counting from 1).
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(blank(inkOf(amtLeft, k, first, focus))) << "column " << k + 1;
        EXPECT_TRUE(blank(inkOf(amtLeft, k, second, even))) << "column " << k + 1;
    }
    // Every digit of the first amount is the one the second amount draws elsewhere.
    const struct {
        int column;      // of 1234.50, from 1
        int sameDigitAt; // the column of 5432.10 holding the same digit
    } digits[] = {{5, 9}, {6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 10}};
    for (const auto& d : digits) {
        SCOPED_TRACE(d.column);
        const std::vector<bool> ink = inkOf(amtLeft, d.column - 1, first, focus);
        EXPECT_FALSE(blank(ink));
        EXPECT_EQ(ink, inkOf(amtLeft, d.sameDigitAt - 1, second, even));
    }
    // Distinct digits look different, so the comparison tells them apart.
    EXPECT_NE(inkOf(amtLeft, 4, first, focus), inkOf(amtLeft, 5, first, focus));

    // RATE=4: 1.5000 in the last five columns.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(blank(inkOf(rateLeft, k, first, focus)), k < 5) << "column " << k + 1;
}

TEST_F(FDBGridPaintTest, AmountCellWithItsEditorOpenShowsTheTypedText) {
    grid->SetSelectedIndex(2);
    rt::testdriver::Focus(grid);
    ASSERT_TRUE(grid->ShowEditor());
    rt::testdriver::TypeText("9");
    grab();
    int reds = 0;
    for (int x = amtLeft; x < amtLeft + amountWidth - 1; ++x)
        reds += at(x, recordY) == red;
    EXPECT_EQ(reds, 0) << "no ledger under the editor";
    EXPECT_EQ(at(rateLeft + 6 * digitPitch - 1, recordY), red) << "the next cell keeps it";
}

TEST_F(FDBGridPaintTest, AmountThatDoesNotFitShowsHashesInEveryColumn) {
    const int third = recordTop + 2 * (rowHeight() + 1);
    const std::vector<bool> hash = inkOf(amtLeft, 0, third, odd);
    EXPECT_FALSE(blank(hash));
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(inkOf(amtLeft, k, third, odd), hash) << "column " << k + 1;
    EXPECT_NE(hash, inkOf(amtLeft, 4, recordTop, focus)) << "not the digit 1";
}

TEST_F(FDBGridPaintTest, NegativeAmountsTakeTheirSignColourAndFont) {
    TCurrencyStyle& style = *grid->CHNCurrencyFields();
    style.SetShowNegativeColor(true);
    style.SetNegativeColor(rt::RGB(255, 220, 220));
    style.SetShowNegativeFont(true);
    style.NegativeFont()->SetColor(rt::clBlue);
    cds->SetRecNo(2);
    cds->Edit();
    cds->FieldByName("AMT")->SetAsFloat(-5432.1);
    cds->Post();
    cds->First();
    rt::testdriver::ProcessMessages();
    grab();
    const QColor negative(255, 220, 220);
    const int second = recordTop + rowHeight() + 1;
    // -5432.10: the sign in column 4, the digits after it, in the negative font's colour.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(blank(inkOf(amtLeft, k, second, negative))) << "column " << k + 1;
    for (int k = 3; k < 10; ++k) {
        SCOPED_TRACE(k + 1);
        const std::vector<bool> ink = inkOf(amtLeft, k, second, negative);
        EXPECT_FALSE(blank(ink));
        int bluish = 0;
        for (int y = second; y < second + rowHeight(); ++y)
            for (int x = amtLeft + k * digitPitch; x < amtLeft + k * digitPitch + digitWidth; ++x)
                bluish += at(x, y).blue() > at(x, y).red() + 60;
        EXPECT_GT(bluish, 0);
    }
    // Positive amounts keep the grid's colours.
    EXPECT_TRUE(blank(inkOf(amtLeft, 0, recordTop, focus)));

    // Without the sign, the same digits stand where they were, the sign's column left empty.
    const std::vector<bool> five = inkOf(amtLeft, 4, second, negative);
    style.SetShowNegativeSign(false);
    rt::testdriver::ProcessMessages();
    grab();
    EXPECT_TRUE(blank(inkOf(amtLeft, 3, second, negative)));
    EXPECT_EQ(inkOf(amtLeft, 4, second, negative), five);
}

TEST_F(FDBGridPaintTest, BooleanCellsShowTheCheckedAndUncheckedImages) {
    const int pitch = rowHeight() + 1;
    const int flagLeft = amtLeft - 40;
    const QColor frame(0x40, 0x40, 0x40);
    const struct {
        const char* what;
        int row;
        QColor background;
        bool ticked;
    } cells[] = {{"true", 0, focus, true}, {"false", 1, even, false}, {"null", 2, odd, false}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.what);
        const int top = recordTop + cell.row * pitch;
        // The image's frame: its bounding box, and what lies inside it.
        int left = 1 << 20;
        int right = -1;
        int upper = 1 << 20;
        int lower = -1;
        int black = 0;
        for (int y = top; y < top + rowHeight(); ++y)
            for (int x = flagLeft; x < flagLeft + 39; ++x) {
                const QColor c = at(x, y);
                if (c == frame) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    upper = std::min(upper, y);
                    lower = std::max(lower, y);
                } else if (c == QColor(0, 0, 0)) {
                    ++black;
                } else if (c != cell.background && c != QColor(255, 255, 255)) {
                    ADD_FAILURE() << "stray colour at " << x << "," << y;
                }
            }
        ASSERT_EQ(right - left + 1, 13);
        ASSERT_EQ(lower - upper + 1, 13);
        // Centred two pixels right of and one below the middle of the 39 x h cell.
        EXPECT_EQ(left, flagLeft + (39 - 13) / 2 + 2);
        EXPECT_EQ(upper, top + (rowHeight() - 13) / 2 + 1);
        EXPECT_EQ(black > 0, cell.ticked);
        // Transparent corners show the cell.
        EXPECT_EQ(at(left, upper), cell.background);
        EXPECT_EQ(at(right, lower), cell.background);
    }
}

} // namespace
} // namespace kc
