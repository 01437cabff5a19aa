// The data-aware grid on a streamed form: columns, the current row both ways, keys, the cell
// editor, check-box columns, title buttons, multi-select and confirmed deletes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/data/ClientDataSet.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace rt {
namespace {

// grdMain has no Columns collection, so its columns come from the dataset's visible fields. Its
// ControlType entry makes FLAG a check box, whose cells read checked for "Y" and unchecked for
// "N". grdCols lists three items but hides FLAG and marks ID read-only. In cboName's items the
// display text comes before the tab and the stored value after it, so a stored "Ann" shows as
// "Anna". btnCancel takes Escape for the form.
constexpr const char* layout = R"(object frmGrid: TForm
  Left = 10
  Top = 10
  Width = 500
  Height = 400
  object dsMain: TDataSource
  end
  object grdMain: TDBGrid
    Left = 0
    Top = 0
    Width = 480
    Height = 200
    DataSource = dsMain
    ControlType.Strings = (
      'FLAG;CheckBox;Y;N')
    TabOrder = 0
  end
  object grdCols: TDBGrid
    Left = 0
    Top = 210
    Width = 480
    Height = 100
    DataSource = dsMain
    Columns = <
      item
        FieldName = 'NAME'
        Title.Caption = 'Nm'
        Width = 50
      end
      item
        FieldName = 'FLAG'
        Visible = False
      end
      item
        FieldName = 'ID'
        ReadOnly = True
      end>
    TabOrder = 1
  end
  object cboName: TDBComboBox
    Left = 200
    Top = 320
    Items.Strings = (
      'Anna'#9'Ann'
      'Benjamin'#9'Ben')
    TabOrder = 3
  end
  object btnCancel: TButton
    Left = 300
    Top = 350
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 4
  end
  object edtOther: TEdit
    Left = 8
    Top = 320
    TabOrder = 2
  end
end
)";

// TitleClick keeps each reported field name in call order. AfterScroll counts scrolls, so a test
// can zero the count and then check that nothing moved the record.
struct Recorder {
    std::vector<std::string> titles;
    int scrolls = 0;
    void TitleClick(TObject*, AnsiString name) { titles.push_back(name); }
    void AfterScroll(TDataSet*) { ++scrolls; }
};

class DBGridTest : public ::testing::Test {
protected:
    // The fields and records are all set up before the dataset is attached to dsMain, so the
    // grid's first layout already has SECRET hidden and NAME labelled "Name". TearDown deletes
    // only the form, which is passed as the dataset's owner.
    void SetUp() override {
        form = TForm::CreateFromLayout<TForm>(nullptr, layout);
        cds = new TClientDataSet(form);
        cds->FieldDefs()->Add("ID", ftInteger);
        cds->FieldDefs()->Add("NAME", ftString, 10);
        cds->FieldDefs()->Add("FLAG", ftString, 1);
        cds->FieldDefs()->Add("SECRET", ftString, 5);
        cds->CreateDataSet();
        const char* names[] = {"Ann", "Ben", "Cid", "Dan", "Eve"};
        // Record i+1 gets ID i+1, the i-th name and FLAG "Y" for even i. So records 1, 3 and 5
        // hold "Y" and records 2 and 4 hold "N"; for example, i = 1 gives {2, "Ben", "N", "x"}.
        for (int i = 0; i < 5; ++i)
            cds->AppendRecord({i + 1, names[i], i % 2 ? "N" : "Y", "x"});
        cds->First();
        cds->FieldByName("SECRET")->SetVisible(false);
        cds->FieldByName("NAME")->SetDisplayLabel("Name");
        dynamic_cast<TDataSource*>(form->FindComponent("dsMain"))->SetDataSet(cds);
        grid = dynamic_cast<TDBGrid*>(form->FindComponent("grdMain"));
        cols = dynamic_cast<TDBGrid*>(form->FindComponent("grdCols"));
        // A fatal failure in SetUp keeps the test body from running, so the tests use grid and
        // cols without null checks.
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(cols, nullptr);
    }
    void TearDown() override { delete form; }

    // Only tests that send keys need this: the form must be shown and its messages processed
    // before the grid can take focus. CellClickedByWindow and CellText work on the unshown form.
    void showAndFocus() {
        form->Show();
        testdriver::ProcessMessages();
        testdriver::Focus(grid);
    }
    // Reads the stored field of the current record, not the cell editor's text, so it shows
    // whether an edit reached the field.
    AnsiString name() const { return cds->FieldByName("NAME")->AsString(); }

    TForm* form = nullptr;
    TClientDataSet* cds = nullptr;
    TDBGrid* grid = nullptr;
    TDBGrid* cols = nullptr;
};

TEST_F(DBGridTest, ColumnsComeFromVisibleFieldsOrTheColumnsCollection) {
    // Four fields minus the hidden SECRET. Titles use DisplayLabel when it is set ("Name") and the
    // field name otherwise.
    ASSERT_EQ(grid->FieldCount(), 3) << "SECRET is hidden";
    std::vector<AnsiString> titles;
    for (int i = 0; i < grid->FieldCount(); ++i)
        titles.push_back(grid->ColumnTitle(i));
    EXPECT_EQ(titles, (std::vector<AnsiString>{"ID", "Name", "FLAG"}));
    EXPECT_EQ(grid->Fields(1), cds->FieldByName("NAME"));
    // A field's DisplayWidth counts characters: the wider field gets the wider column.
    EXPECT_GT(grid->ColumnWidth(1), grid->ColumnWidth(2));

    // FLAG is invisible, so the indexes close up: index 0 is NAME and index 1 is ID.
    ASSERT_EQ(cols->FieldCount(), 2) << "the invisible column is left out";
    EXPECT_EQ(cols->ColumnTitle(0), "Nm");
    EXPECT_EQ(cols->ColumnWidth(0), 50);
    EXPECT_EQ(cols->Fields(1), cds->FieldByName("ID"));
    EXPECT_EQ(cols->ColumnTitle(1), "ID") << "no caption: the field's label";
    EXPECT_TRUE(cols->ColumnReadOnly(1));
    EXPECT_FALSE(cols->ColumnReadOnly(0));

    // Hiding a field relayouts the default columns.
    cds->FieldByName("FLAG")->SetVisible(false);
    // With no Columns collection, grdMain rebuilds from the fields, leaving ID and Name.
    EXPECT_EQ(grid->FieldCount(), 2);
}

TEST_F(DBGridTest, CellsShowEachRowWithoutMovingTheDataset) {
    Recorder rec;
    cds->AfterScroll = TDataSetNotifyEvent::bind<&Recorder::AfterScroll>(&rec);
    // SetRecNo scrolls by itself, so the counter is zeroed after it and only what the grid does is
    // counted.
    cds->SetRecNo(2);
    rec.scrolls = 0;
    EXPECT_EQ(grid->RowCount(), 5);
    const char* expected[] = {"Ann", "Ben", "Cid", "Dan", "Eve"};
    // Rows are 0-based while RecNo is 1-based. Reading upward from row 4 to row 0 passes the
    // current record (row 1), so rows on both sides of it are read.
    for (int row = 4; row >= 0; --row)
        EXPECT_EQ(grid->CellText(row, 1), expected[row]) << row;
    EXPECT_EQ(cds->RecNo(), 2);
    EXPECT_EQ(rec.scrolls, 0) << "reading rows is not scrolling";
    // A changed value shows once the dataset reports it.
    cds->SetRecNo(4);
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("Dot");
    cds->Post();
    cds->First();
    EXPECT_EQ(grid->CellText(3, 1), "Dot");
}

TEST_F(DBGridTest, CurrentRowFollowsTheDatasetAndClicksMoveIt) {
    // CurrentRow is RecNo minus one: record 3 is row 2, and the last of five records is row 4.
    cds->SetRecNo(3);
    EXPECT_EQ(grid->CurrentRow(), 2);
    cds->Last();
    EXPECT_EQ(grid->CurrentRow(), 4);
    // The arguments are row, column and shift state: row 1 moves to record 2, and column 1 selects
    // NAME.
    grid->CellClickedByWindow(1, 1, {});
    EXPECT_EQ(cds->RecNo(), 2);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->SelectedField(), cds->FieldByName("NAME"));
}

TEST_F(DBGridTest, KeysMoveTheRecordAndTheColumn) {
    struct Step {
        Word key;
        TShiftState shift;
        int recNo;
        int col;
    };
    // Traced from record 1, column 0. Down, Down and Up give records 2, 3 and 2. Right and Tab
    // reach columns 1 and 2, and a second Tab on the last column stays there. Shift+Tab returns to
    // column 1. Ctrl+End and Ctrl+Home jump to records 5 and 1 and keep the column. End and Home
    // jump to the last and first column. PageDown and PageUp reach records 5 and 1. Left on column
    // 0 stays put.
    const Step steps[] = {
        {VK_DOWN, {}, 2, 0},       {VK_DOWN, {}, 3, 0},      {VK_UP, {}, 2, 0},
        {VK_RIGHT, {}, 2, 1},      {VK_TAB, {}, 2, 2},       {VK_TAB, {}, 2, 2},
        {VK_TAB, {ssShift}, 2, 1}, {VK_END, {ssCtrl}, 5, 1}, {VK_HOME, {ssCtrl}, 1, 1},
        {VK_END, {}, 1, 2},        {VK_HOME, {}, 1, 0},      {VK_NEXT, {}, 5, 0},
        {VK_PRIOR, {}, 1, 0},      {VK_LEFT, {}, 1, 0},
    };
    showAndFocus();
    for (const Step& s : steps) {
        testdriver::SendKey(s.key, s.shift);
        EXPECT_EQ(cds->RecNo(), s.recNo) << "key " << s.key;
        EXPECT_EQ(grid->SelectedIndex(), s.col) << "key " << s.key;
        EXPECT_EQ(testdriver::FocusedControl(), grid) << "key " << s.key;
    }
}

TEST_F(DBGridTest, KeysTheGridDoesNotUseGoToTheForm) {
    showAndFocus();
    // Escape while browsing is the form's: the cancel button takes it.
    testdriver::SendKey(VK_ESCAPE);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    form->SetModalResult(mrNone);
    // While editing, Escape cancels the edit and stays in the grid.
    cds->Edit();
    // SendKeyTo delivers the key to the grid itself. With the record in dsEdit, the grid cancels
    // that edit and the form's result stays mrNone.
    testdriver::SendKeyTo(grid, VK_ESCAPE);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(form->ModalResult(), mrNone);
    // Tab moves between columns with dgTabs, else to the next control.
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTabs});
    testdriver::SendKeyTo(grid, VK_TAB);
    EXPECT_NE(testdriver::FocusedControl(), grid);
    // Tab left the grid instead of moving to column 1.
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(DBGridTest, TypingInACellAndEnterPostsThroughTheField) {
    showAndFocus();
    // Set after focusing, so the grid starts on record 2 ("Ben") and Right picks NAME.
    cds->SetRecNo(2);
    testdriver::SendKey(VK_RIGHT);
    // Typing opens the cell editor and puts the record into dsEdit. "Bo" replaces the cell's "Ben"
    // rather than being added to it.
    testdriver::TypeText("Bo");
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_EQ(grid->CellText(1, 1), "Bo");
    EXPECT_EQ(name(), "Ben") << "the field changes when the cell is left";
    // Enter closes the editor, writes "Bo" to the field and posts, staying on record 2.
    testdriver::SendKey(VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(name(), "Bo");
    EXPECT_EQ(cds->RecNo(), 2);
}

TEST_F(DBGridTest, EscapeDropsTheCellThenTheRecordEdit) {
    showAndFocus();
    testdriver::SendKey(VK_RIGHT);
    testdriver::TypeText("Zz");
    // The first Escape throws away the editor's "Zz" but leaves the record in dsEdit with NAME
    // still "Ann". The second Escape cancels the record edit.
    testdriver::SendKey(VK_ESCAPE);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_EQ(name(), "Ann");
    testdriver::SendKey(VK_ESCAPE);
    EXPECT_EQ(cds->State(), dsBrowse);
    // Leaving a row posts what the cell editor holds.
    testdriver::TypeText("Al");
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(cds->State(), dsBrowse);
    cds->First();
    EXPECT_EQ(name(), "Al");
}

TEST_F(DBGridTest, ReadOnlyGridOrColumnDoesNotEdit) {
    showAndFocus();
    testdriver::Focus(cols);
    cols->SetSelectedIndex(1); // ID: a read-only column
    // Typing in the read-only column opens no editor and leaves the dataset browsing.
    testdriver::TypeText("9");
    EXPECT_FALSE(cols->EditorMode());
    EXPECT_EQ(cds->State(), dsBrowse);
    testdriver::Focus(grid);
    // With the whole grid read-only, neither typing in NAME nor Insert changes the state or the
    // field.
    grid->SetReadOnly(true);
    testdriver::SendKey(VK_RIGHT);
    testdriver::TypeText("Q");
    testdriver::SendKey(VK_INSERT);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(name(), "Ann");
}

TEST_F(DBGridTest, CheckBoxColumnTogglesWithSpaceAndClick) {
    showAndFocus();
    // Column 2 is FLAG, which the layout's ControlType entry makes a check box.
    grid->SetSelectedIndex(2);
    ASSERT_EQ(grid->ColumnControlType(2).kind, TGridControlType::CheckBox);
    EXPECT_EQ(grid->CellCheckState(0, 2), cbChecked);
    EXPECT_EQ(grid->CellCheckState(1, 2), cbUnchecked);
    // Space writes the other value straight into the field, with no editor to leave. "Y" becomes
    // "N", and a second Space brings "Y" back.
    testdriver::SendKey(VK_SPACE);
    EXPECT_EQ(cds->FieldByName("FLAG")->AsString(), "N");
    EXPECT_EQ(grid->CellCheckState(0, 2), cbUnchecked);
    testdriver::SendKey(VK_SPACE);
    EXPECT_EQ(cds->FieldByName("FLAG")->AsString(), "Y");
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(cds->RecNo(), 2);
    cds->First();
    EXPECT_EQ(cds->FieldByName("FLAG")->AsString(), "Y");
    // A click on the current check cell toggles it too.
    grid->CellClickedByWindow(1, 2, {});
    EXPECT_EQ(cds->FieldByName("FLAG")->AsString(), "Y");
    EXPECT_EQ(cds->RecNo(), 2);
}

TEST_F(DBGridTest, CustomEditColumnShowsTheNamedCombosDisplayText) {
    // Each entry names a field, a kind and a combo on the form. NAME cells show the item whose
    // stored value matches, so "Ann" shows as "Anna".
    grid->ControlType()->Add("NAME;CustomEdit;cboName");
    grid->ControlType()->Add("ID;CustomEdit;cboMissing");
    EXPECT_EQ(grid->CellText(0, 1), "Anna");
    EXPECT_EQ(grid->CellText(1, 1), "Benjamin");
    EXPECT_EQ(grid->CellText(2, 1), "Cid") << "a code without item stays as it is";
    EXPECT_EQ(grid->CellText(3, 0), "4") << "no such combo on the form: the raw value";
}

TEST_F(DBGridTest, TitleButtonsReportTheFieldName) {
    Recorder rec;
    grid->OnTitleButtonClick = TTitleButtonClickEvent::bind<&Recorder::TitleClick>(&rec);
    grid->TitleClickedByWindow(1);
    EXPECT_TRUE(rec.titles.empty()) << "TitleButtons off";
    grid->SetTitleButtons(true);
    // Column 1 reports the field name NAME, not its label "Name". Column 7 is past the three
    // columns and reports nothing.
    grid->TitleClickedByWindow(1);
    grid->TitleClickedByWindow(2);
    grid->TitleClickedByWindow(7);
    EXPECT_EQ(rec.titles, (std::vector<std::string>{"NAME", "FLAG"}));
}

TEST_F(DBGridTest, MultiSelectKeepsBookmarksOfToggledRows) {
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    TBookmark first = cds->GetBookmark();
    // A Ctrl+click toggles the clicked row's bookmark and also moves there. So after the click on
    // row 2, the current bookmark is the third record's.
    grid->CellClickedByWindow(0, 0, {ssCtrl});
    grid->CellClickedByWindow(2, 0, {ssCtrl});
    TBookmark third = cds->GetBookmark();
    EXPECT_EQ(grid->SelectedRows(), (std::vector<TBookmark>{first, third}));
    // A second Ctrl+click on row 0 removes its bookmark, leaving only the third.
    grid->CellClickedByWindow(0, 0, {ssCtrl});
    EXPECT_EQ(grid->SelectedRows(), (std::vector<TBookmark>{third}));
    grid->CellClickedByWindow(1, 0, {});
    EXPECT_EQ(grid->SelectedCount(), 1) << "a plain click moves without selecting";
    showAndFocus();
    // Space toggles the current row into the selection; after the plain click on row 1, that row
    // is record 2.
    testdriver::SendKey(VK_SPACE);
    EXPECT_TRUE(grid->RowSelected(cds->GetBookmark()));
    grid->SetOptions(grid->Options() - TDBGridOptions{dgMultiSelect});
    EXPECT_EQ(grid->SelectedCount(), 0);
}

TEST_F(DBGridTest, CtrlDeleteAsksThroughTheModalDoor) {
    struct Case {
        bool confirm;
        TModalResult answer;
        int recordsLeft;
        int asked;
    };
    // The cases share one dataset, so the counts carry over. No keeps 5 records, Yes deletes down
    // to 4, and with dgConfirmDelete off the delete runs without asking, down to 3.
    const Case cases[] = {{true, mrNo, 5, 1}, {true, mrYes, 4, 1}, {false, mrNone, 3, 0}};
    showAndFocus();
    for (const Case& c : cases) {
        grid->SetOptions(c.confirm ? grid->Options() + TDBGridOptions{dgConfirmDelete}
                                   : grid->Options() - TDBGridOptions{dgConfirmDelete});
        // A new responder on each pass, so Asked holds only this pass's questions.
        TScopedModalResponder responder;
        if (c.confirm)
            responder.Answer(c.answer);
        testdriver::SendKeyTo(grid, VK_DELETE, {ssCtrl});
        EXPECT_EQ(cds->RecordCount(), c.recordsLeft);
        ASSERT_EQ(static_cast<int>(responder.Asked().size()), c.asked);
        if (c.asked) {
            EXPECT_EQ(responder.Asked()[0].Text, "Delete record?");
        }
    }
}

TEST_F(DBGridTest, InsertAppendsARowAndDownDropsItUntouched) {
    showAndFocus();
    // Insert adds a sixth row at the end and makes it current (row 5).
    testdriver::SendKey(VK_INSERT);
    EXPECT_EQ(cds->State(), dsInsert);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->CurrentRow(), 5);
    // Down from the untouched new row drops it rather than posting, so five records remain.
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(cds->RecordCount(), 5);
    testdriver::SendKey(VK_INSERT);
    // Column 0 is ID, so "7" goes into the new record's ID, and Enter posts it as a sixth record.
    testdriver::TypeText("7");
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(cds->RecordCount(), 6);
    EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 7);
}

} // namespace
} // namespace rt
