// The grid's Qt view: the model's cells, colours from OnCalcCellColors, the header with its
// title images, and the current index kept in step with the dataset.

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "DBGridQtFixture.h"
#include "ImageBytesQt.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/TestDriver.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"
#include "../src/qt/QtShapedTexts.h"

namespace rt {
namespace {

// Paints ID 2 red and records which field and record each call saw.
struct Painter {
    struct Call {
        AnsiString field;
        int id;
        bool highlight;
    };
    std::vector<Call> calls;
    void CalcCellColors(TObject*, TField* field, TGridDrawState, bool highlight, TFont* font,
                        TColor& brush) {
        int id = field->DataSet()->FieldByName("ID")->AsInteger();
        calls.push_back({field->FieldName(), id, highlight});
        if (id == 2)
            brush = clRed;
        if (field->FieldName() == "NAME")
            font->SetColor(clBlue);
    }
    void CalcTitle(TObject*, AnsiString name, TFont*, TAlignment& alignment, TColor& color) {
        if (name == "NAME") {
            alignment = taCenter;
            color = clYellow;
        }
    }
};

class DBGridQtTest : public DBGridQtFixture<TDBGrid> {};

TEST_F(DBGridQtTest, ModelShowsFieldsTitlesAndCells) {
    ASSERT_EQ(model->rowCount(), 4);
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), QStringLiteral("n3"));
    EXPECT_EQ(model->data(model->index(3, 0)).toString(), QStringLiteral("4"));
    cds->AppendRecord({5, "n5"});
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->data(model->index(4, 1)).toString(), QStringLiteral("n5"));
    // Widths follow DisplayWidth (characters) of the measured font.
    EXPECT_EQ(view->columnWidth(1), grid->ColumnWidth(1));
}

TEST_F(DBGridQtTest, CalcCellColorsSeesEachCellsRecordAndSetsItsBrush) {
    Painter painter;
    grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&Painter::CalcCellColors>(&painter);
    QColor red = model->data(model->index(1, 0), Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_EQ(red, QColor(255, 0, 0));
    ASSERT_FALSE(painter.calls.empty());
    EXPECT_EQ(painter.calls.back().field, "ID");
    EXPECT_EQ(painter.calls.back().id, 2) << "the handler sees the painted row as current";
    EXPECT_EQ(cds->RecNo(), 1) << "and the cursor comes back";
    QColor other = model->data(model->index(2, 1), Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_NE(other, QColor(255, 0, 0));
    EXPECT_EQ(painter.calls.back().field, "NAME");
    EXPECT_EQ(painter.calls.back().id, 3);
    QColor text = model->data(model->index(2, 1), Qt::ForegroundRole).value<QBrush>().color();
    EXPECT_EQ(text, QColor(0, 0, 255));

    grid->OnCalcTitleAttributes = TCalcTitleAttributesEvent::bind<&Painter::CalcTitle>(&painter);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 255, 0));
    EXPECT_NE(model->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 255, 0));
}

// Painting the other rows is a visit: the dataset stays at its end (the Last command of a
// window fetches the next packet only at Eof) and controls on the current record hear nothing.
TEST_F(DBGridQtTest, PaintingOtherRowsLeavesEofAndTheOtherControlsAlone) {
    Painter painter;
    grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&Painter::CalcCellColors>(&painter);
    auto* other = new TDataSource(form);
    other->SetDataSet(cds);
    struct Counter {
        int changes = 0;
        void Changed(TObject*, TField*) { ++changes; }
    } counter;
    other->OnDataChange = TDataChangeEvent::bind<&Counter::Changed>(&counter);
    cds->Last();
    testdriver::ProcessMessages();
    counter.changes = 0;
    painter.calls.clear();
    view->viewport()->repaint();
    std::vector<int> ids;
    for (const Painter::Call& c : painter.calls)
        ids.push_back(c.id);
    for (int id : {1, 2, 3})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "row " << id;
    EXPECT_TRUE(cds->Eof());
    EXPECT_EQ(cds->RecNo(), 4);
    EXPECT_EQ(counter.changes, 0);
}

// While the view paints, the colour event runs once a row for all its cells: each painted row
// still shows its own record's colours, and the next paint sees records changed since.
TEST_F(DBGridQtTest, PaintedRowsShowTheirOwnRecordsColours) {
    Painter painter;
    grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&Painter::CalcCellColors>(&painter);
    const auto paintedRed = [this](int row) {
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(model->index(row, 1));
        const QPoint inside(cell.right() - 2, cell.center().y());
        return image.pixelColor(inside) == QColor(255, 0, 0);
    };
    for (int row : {0, 1, 2, 3})
        EXPECT_EQ(paintedRed(row), row == 1) << "row " << row;
    painter.calls.clear();
    view->viewport()->repaint();
    int visitsOfRow3 = 0;
    for (const Painter::Call& c : painter.calls)
        visitsOfRow3 += c.id == 3 && c.field == "ID" ? 1 : 0;
    EXPECT_EQ(visitsOfRow3, 1) << "one run a row and field in a paint";

    // The fourth record takes ID 2 too; the cursor goes back to the first.
    cds->SetRecNo(4);
    cds->Edit();
    cds->FieldByName("ID")->SetAsInteger(2);
    cds->Post();
    cds->First();
    testdriver::ProcessMessages();
    for (int row : {0, 1, 2, 3})
        EXPECT_EQ(paintedRed(row), row == 1 || row == 3) << "row " << row << " after the change";
}

// Colours ID 2 red and ID 4 in the cells' own background colour; the NAME cell of ID 3 bold.
struct MixedLook {
    void CalcCellColors(TObject*, TField* field, TGridDrawState, bool, TFont* font, TColor& brush) {
        const int id = field->DataSet()->FieldByName("ID")->AsInteger();
        if (id == 2)
            brush = clRed;
        if (id == 4)
            brush = clWindow;
        if (id == 3 && field->FieldName() == "NAME")
            font->SetStyle({fsBold});
    }
};

// The pixels of the view's cells as the window shows them.
QImage cellsOnScreen(QTableView& view) {
    // Timers started while the change's events were handled (the view's and the header's
    // delayed layouts) run before the picture is taken.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QWidget& port = *view.viewport();
    const QPoint origin = port.mapTo(port.window(), QPoint(0, 0));
    return view.screen()
        ->grabWindow(port.window()->winId(), origin.x(), origin.y(), port.width(), port.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The cells painted afresh, as a picture: no text laid out before, the background filled
// under every cell.
QImage cellsPaintedAfresh(QTableView& view) {
    qt::ForgetShapedTexts();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// On the screen the cells draw texts laid out before and leave a cell whose colour the
// viewport's background already is unfilled: what the window shows is what painting them
// afresh gives, through changes of the data, the colours, the fonts and the column widths.
TEST_F(DBGridQtTest, CellsOnTheScreenAreTheCellsPaintedAfresh) {
    MixedLook look;
    testdriver::Focus(grid);
    testdriver::ProcessMessages();
    ASSERT_TRUE(grid->Focused());
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"as first shown", [] {}},
        {"colour events",
         [&] {
             grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&MixedLook::CalcCellColors>(&look);
         }},
        {"a text changed",
         [&] {
             cds->SetRecNo(3);
             cds->Edit();
             cds->FieldByName("NAME")->SetAsString("changed");
             cds->Post();
             cds->First();
         }},
        {"a record added",
         [&] {
             cds->AppendRecord({5, "n1"});
         }},
        {"the grid's colour", [&] { grid->SetColor(clYellow); }},
        {"a narrow column", [&] { view->horizontalHeader()->resizeSection(1, 16); }},
        {"a larger font",
         [&] {
             TFont& f = *grid->Font();
             f.SetHeight(f.Height() < 0 ? f.Height() - 3 : f.Height() + 3);
         }},
        {"another current row", [&] { cds->SetRecNo(2); }},
        {"whole rows selected",
         [&] {
             TDBGridOptions options = grid->Options();
             options.Include(dgRowSelect);
             grid->SetOptions(options);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        testdriver::ProcessMessages();
        view->viewport()->update();
        const QImage shown = cellsOnScreen(*view);
        ASSERT_FALSE(shown.isNull());
        // Each cell of another row than the current one shows its brush (at its top right,
        // clear of its text), also in the selected column and with whole rows selected: the
        // focused grid highlights only the current row.
        for (int row = 0; row < model->rowCount(); ++row) {
            if (row == grid->CurrentRow())
                continue;
            for (int col = 0; col < model->columnCount(); ++col) {
                const QModelIndex index = model->index(row, col);
                const QRect cell = view->visualRect(index);
                const QColor brush = model->data(index, Qt::BackgroundRole).value<QBrush>().color();
                EXPECT_EQ(shown.pixelColor(cell.right() - 1, cell.top() + 1), brush)
                    << "row " << row << ", column " << col;
            }
        }
        EXPECT_EQ(shown, cellsPaintedAfresh(*view));
    }
}

// With colour events a painted row's texts are read in the visit that works out its colours;
// they are the texts a grid without colour events reads alone, through changes of the records.
TEST_F(DBGridQtTest, TextsReadWithARowsColoursAreTheRowsTexts) {
    Painter painter;
    grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&Painter::CalcCellColors>(&painter);
    auto* plain = new TDBGrid(form);
    plain->SetParent(form);
    plain->SetBounds(0, 205, 380, 90);
    plain->SetDataSource(source);
    testdriver::ProcessMessages();
    auto* plainView = static_cast<QTableView*>(plain->Peer()->NativeWidget());
    const auto texts = [](QTableView& shown) {
        shown.viewport()->repaint();
        const QAbstractItemModel& m = *shown.model();
        std::vector<QString> all;
        for (int row = 0; row < m.rowCount(); ++row)
            for (int col = 0; col < m.columnCount(); ++col)
                all.push_back(m.data(m.index(row, col)).toString());
        return all;
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"as first shown", [] {}},
        {"a record edited",
         [&] {
             cds->SetRecNo(2);
             cds->Edit();
             cds->FieldByName("NAME")->SetAsString("edited");
             cds->Post();
             cds->First();
         }},
        {"a record added",
         [&] {
             cds->AppendRecord({5, "n5"});
         }},
        {"a record deleted",
         [&] {
             cds->SetRecNo(3);
             cds->Delete();
         }},
        {"the current record moved", [&] { cds->Last(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        testdriver::ProcessMessages();
        painter.calls.clear();
        const std::vector<QString> coloured = texts(*view);
        EXPECT_FALSE(painter.calls.empty());
        EXPECT_EQ(coloured, texts(*plainView));
    }
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), QStringLiteral("edited"));
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A grid on a page brought to the front gets its widget then, with the dataset's rows already
// there, and paints its cells once: neither the rows getting their height nor the columns
// their widths may make the view repaint a moment after its first paint.
TEST_F(DBGridQtTest, OnAPageBroughtToTheFrontTheCellsPaintOnce) {
    // Put together before it joins the shown form, the second page hidden.
    auto* pages = new TPageControl(form);
    pages->SetBounds(0, 0, 390, 280);
    for (int i = 0; i < 2; ++i)
        (new TTabSheet(form))->SetPageControl(pages);
    auto* hidden = new TDBGrid(form);
    hidden->SetParent(pages->Pages(1));
    hidden->SetAlign(alClient);
    hidden->SetDataSource(source);
    pages->SetActivePageIndex(0);
    pages->SetParent(form);
    testdriver::ProcessMessages();
    ASSERT_FALSE(hidden->PeerAllocated());
    pages->SetActivePageIndex(1);
    ASSERT_TRUE(hidden->PeerAllocated());
    auto* shown = static_cast<QTableView*>(hidden->Peer()->NativeWidget());
    ASSERT_EQ(shown->model()->rowCount(), 4);
    PaintCount count;
    shown->viewport()->installEventFilter(&count);
    testdriver::Focus(hidden);
    testdriver::ProcessMessages();
    EXPECT_EQ(count.paints, 1);
    shown->viewport()->removeEventFilter(&count);
}

// Changes the font of the NAME cells of the records whose ID is in `changed`; with `everyCell`,
// of every cell instead.
struct NameFont {
    std::function<void(TFont&)> change;
    std::vector<int> changed;
    bool everyCell = false;
    void CalcCellColors(TObject*, TField* field, TGridDrawState, bool, TFont* font, TColor&) {
        const int id = field->DataSet()->FieldByName("ID")->AsInteger();
        if (everyCell || (field->FieldName() == "NAME" &&
                          std::find(changed.begin(), changed.end(), id) != changed.end()))
            change(*font);
    }
};

// The cells keep laid-out texts per font. The same text in two fonts, in turn along the
// column, is drawn (and placed by its width) as a grid drawing every cell in one font draws it.
TEST_F(DBGridQtTest, ATextInTwoFontsIsDrawnInEachAsInOne) {
    for (int id : {5, 6, 7, 8})
        cds->AppendRecord({id, "n1"});
    // Placed by its width in its font.
    cds->FieldByName("NAME")->SetAlignment(taRightJustify);
    cds->First();
    testdriver::ProcessMessages();
    // A grid of its own each time: its cells start with no laid-out texts.
    const auto nameCells = [this](NameFont fonts) {
        auto* fresh = new TDBGrid(form);
        fresh->SetParent(form);
        fresh->SetBounds(0, 0, 380, 200);
        fresh->OnCalcCellColors = TCalcCellColorsEvent::bind<&NameFont::CalcCellColors>(&fonts);
        fresh->SetDataSource(source);
        testdriver::ProcessMessages();
        auto* shown = static_cast<QTableView*>(fresh->Peer()->NativeWidget());
        const QImage image = shown->viewport()->grab().toImage();
        std::vector<QImage> cells;
        for (int row = 4; row < 8; ++row)
            cells.push_back(image.copy(shown->visualRect(shown->model()->index(row, 1))));
        delete fresh;
        return cells;
    };
    struct Case {
        const char* font;
        std::function<void(TFont&)> change;
    };
    const Case cases[] = {
        {"bold", [](TFont& f) { f.SetStyle({fsBold}); }},
        {"underlined", [](TFont& f) { f.SetStyle({fsUnderline}); }},
        {"larger", [](TFont& f) { f.SetHeight(f.Height() < 0 ? f.Height() - 3 : f.Height() + 3); }},
    };
    for (const Case& c : cases) {
        const std::vector<QImage> mixed = nameCells({c.change, {6, 8}, false});
        const std::vector<QImage> all = nameCells({c.change, {}, true});
        const std::vector<QImage> none = nameCells({c.change, {}, false});
        for (int i = 0; i < 4; ++i) // IDs 6 and 8 changed
            EXPECT_EQ(mixed[i], i % 2 == 1 ? all[i] : none[i]) << c.font << ", row " << i + 4;
        EXPECT_NE(all[0], none[0]) << c.font << " shows";
    }
}

TEST_F(DBGridQtTest, CurrentIndexAndDatasetFollowEachOther) {
    cds->SetRecNo(3);
    testdriver::ProcessMessages();
    EXPECT_EQ(view->currentIndex().row(), 2);
    // A click in the view moves the dataset.
    QRect cell = view->visualRect(model->index(1, 1));
    ASSERT_TRUE(cell.isValid());
    grid->CellClickedByWindow(view->rowAt(cell.center().y()), view->columnAt(cell.center().x()),
                              {});
    EXPECT_EQ(cds->RecNo(), 2);
    EXPECT_EQ(view->currentIndex(), model->index(1, 1));
}

TEST_F(DBGridQtTest, LargeDatasetIsReadOnlyForVisibleRows) {
    cds->DisableControls();
    for (int i = 5; i <= 20000; ++i)
        cds->AppendRecord({i, "r"});
    cds->First();
    cds->EnableControls();
    testdriver::ProcessMessages();
    Painter painter;
    grid->OnCalcCellColors = TCalcCellColorsEvent::bind<&Painter::CalcCellColors>(&painter);
    view->viewport()->repaint();
    EXPECT_EQ(model->rowCount(), 20000);
    EXPECT_FALSE(painter.calls.empty());
    // Only rows on screen were painted, not the whole dataset.
    for (const Painter::Call& c : painter.calls)
        EXPECT_LT(c.id, 100) << "row " << c.id << " is far off screen";
}

TEST_F(DBGridQtTest, TitleImagesGoWhereTheirAttributesSay) {
    auto* images = new TImageList(form);
    images->SetWidth(8);
    images->SetHeight(8);
    images->Add(Png(8, 8, Qt::red));
    grid->SetTitleImageList(images);
    struct Sorter {
        TTitleImageAttributes given;
        void Calc(TObject*, TField* field, TTitleImageAttributes& a) {
            if (field && field->FieldName() == "NAME")
                a = given;
        }
    } sorter;
    grid->OnCalcTitleImage = TCalcTitleImageEvent::bind<&Sorter::Calc>(&sorter);
    const QHeaderView& titles = *view->horizontalHeader();
    const QPoint origin = titles.viewport()->mapTo(view, QPoint(0, 0));
    const int left = origin.x() + titles.sectionViewportPosition(1);
    const int width = titles.sectionSize(1);
    const int y = origin.y() + titles.height() / 2;
    const struct {
        const char* what;
        TAlignment alignment;
        int margin;
        int firstRed; // from the title's left edge
    } cases[] = {
        {"left", taLeftJustify, 3, 3},
        {"right", taRightJustify, 4, width - 4 - 8},
        {"centred", taCenter, 9, (width - 8) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sorter.given = {0, c.alignment, c.margin};
        const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<int> reds;
        for (int x = origin.x(); x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0))
                reds.push_back(x - left);
        ASSERT_EQ(reds.size(), 8u) << "one image, in the NAME title only";
        EXPECT_EQ(reds.front(), c.firstRed);
    }
}

} // namespace
} // namespace rt
