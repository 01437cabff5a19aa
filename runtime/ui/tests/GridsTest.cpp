// Edit masks, the masked edit and the string grid (the query grid's cells), driven by keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ui/Forms.h"
#include "rt/ui/Grids.h"
#include "rt/ui/Mask.h"
#include "rt/ui/TestDriver.h"

namespace rt {

class TfrmGrid : public TForm {
    RT_CLASS(TfrmGrid, TForm)
public:
    using TForm::TForm;

    std::vector<std::string> log;
    // The value -1 matches no cell, so by default every cell can be selected.
    int refusedCol = -1;
    int refusedRow = -1;

    // Refuses exactly one cell. Arrow moves onto it fail, and Tab skips over it.
    void GridSelectCell(TObject*, int col, int row, bool& can) {
        can = !(col == refusedCol && row == refusedRow);
    }
    // Fires when an edited value is stored in a cell. Each entry reads col,row=value.
    void GridSetEditText(TObject*, int col, int row, const AnsiString& value) {
        log.push_back("set " + std::to_string(col) + "," + std::to_string(row) + "=" + value);
    }
};

// The string names must match the OnSelectCell and OnSetEditText lines in gridLayout.
RT_REGISTER_CLASS(TfrmGrid, [](ClassBuilder<TfrmGrid>& b) {
    b.method<&TfrmGrid::GridSelectCell>("GridSelectCell");
    b.method<&TfrmGrid::GridSetEditText>("GridSetEditText");
})

namespace {

TEST(EditMaskTest, ParsesFieldsIntoBlankText) {
    struct Case {
        const char* mask;
        const char* blank;
        bool saveLiterals;
    };
    // A mask has the form mask;save-literals;blank. A 0 in the second field drops the literals
    // from the text, and a missing third field means '_'. The escapes \A and \9 are literals. '!',
    // '>', '<' and '<>' take no position, so '>LL<ll<>cc' has six positions.
    const Case cases[] = {
        {"9999/99/99;1; ", "    /  /  ", true},
        {"9999/99/99;0;_", "____/__/__", false},
        {"0000-00-00", "____-__-__", true},
        {"!99:99;1;*", "**:**", true},
        {"\\A\\9LL;0;_", "A9__", false},
        {">LL<ll<>cc", "______", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        TEditMask m(c.mask);
        EXPECT_EQ(m.BlankText(), c.blank) << c.mask;
        EXPECT_EQ(m.SaveLiterals(), c.saveLiterals) << c.mask;
        // Length counts every position, literals included, so it equals the length of the blank
        // text.
        EXPECT_EQ(m.Length(), static_cast<int>(std::string(c.blank).size())) << c.mask;
    }
}

TEST(EditMaskTest, TypingFitsCharactersToTheirPositions) {
    struct Case {
        const char* mask;
        const char* typed;
        const char* editText; // after typing from position 0; refused characters skipped
        const char* text;
    };
    // Traces: 'LL-00' takes a, refuses 1, takes b, steps over '-', refuses c, then takes 1 and 2.
    // '#' accepts '-'. For '00', the 3 and 4 find no room. TextOf turns '_' blanks into spaces
    // when the save flag is 1 and drops the literals when it is 0.
    const Case cases[] = {
        {"9999/99/99;1;_", "20240131", "2024/01/31", "2024/01/31"},
        {"9999/99/99;0;_", "2024x0131", "2024/01/31", "20240131"}, // 'x' refused
        {"9999/99/99;1;_", "2024/01", "2024/01/__", "2024/01/  "}, // typed literal steps over
        {"LL-00;1;_", "a1bc12", "ab-12", "ab-12"},                 // '1' refused for L, 'c' for 0
        {">LL<ll;1;_", "abCD", "ABcd", "ABcd"},
        {"#99;1;_", "-5x", "-5_", "-5 "},
        {"AAA;1;_", "a!1b", "a1b", "a1b"},
        {"00;1;_", "1234", "12", "12"}, // no room left
    };
    for (const Case& c : cases) {
        TEditMask m(c.mask);
        AnsiString edit = m.BlankText();
        int pos = 0;
        for (const char* p = c.typed; *p; ++p) {
            // InsertChar returns the next caret position, or -1 when the character does not fit.
            // pos then stays where it was, so the next character tries the same position.
            int next = m.InsertChar(edit, pos, *p);
            if (next >= 0)
                pos = next;
        }
        EXPECT_EQ(edit, c.editText) << c.mask << " " << c.typed;
        EXPECT_EQ(m.TextOf(edit), c.text) << c.mask << " " << c.typed;
    }
    // A digit never fits a letter position; a double-byte lead byte fits no position.
    TEditMask letters("LLCC");
    AnsiString edit = letters.BlankText();
    EXPECT_EQ(letters.InsertChar(edit, 0, '5'), -1);
    // The letter positions refuse the digit, and the C positions refuse the lead byte. Both calls
    // return -1.
    EXPECT_EQ(letters.InsertChar(edit, 2, '\xD6'), -1);
}

TEST(EditMaskTest, ValuesRoundTripAndCompleteness) {
    TEditMask date("9999/99/99;1;_");
    EXPECT_EQ(date.EditTextOf("2024/01/31"), "2024/01/31");
    // Each value character goes to its own position, and one that does not fit, here 'x' at a 9
    // position, is left blank.
    EXPECT_EQ(date.EditTextOf("2024/1x/31"), "2024/1_/31") << "a bad character stays blank";
    TEditMask bare("0000/00/00;0;_");
    // With save flag 0 the value has no literals, and EditTextOf puts them back in.
    EXPECT_EQ(bare.EditTextOf("20240131"), "2024/01/31") << "a value without literals";
    EXPECT_TRUE(bare.Complete("2024/01/31"));
    // Complete checks only the required positions. 0 is required, so a blank day makes the text
    // incomplete.
    EXPECT_FALSE(bare.Complete("2024/01/3_"));
    EXPECT_TRUE(bare.IsBlank(bare.BlankText()));
    // 9 positions are optional, which is why a blank month and day still pass.
    EXPECT_TRUE(date.Complete("2024/__/__")) << "9 positions are optional";
}

class MaskEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        edit = new TMaskEdit(form);
        edit->SetParent(form);
        // The save flag is 1, so Text keeps the slashes, as the typing test shows.
        edit->SetEditMask("0000/00/00;1;_");
        edit->OnChange = TNotifyEvent::bind<&MaskEditTest::changed>(this);
        form->Show();
        testdriver::Focus(edit);
        edit->SetSelStart(0);
        // Reset after Focus and SetSelStart so that changes counts only typed edits.
        changes = 0;
    }
    void TearDown() override { delete form; }
    void changed(TObject*) { ++changes; }

    TForm* form = nullptr;
    TMaskEdit* edit = nullptr;
    int changes = 0;
};

TEST_F(MaskEditTest, TypedDateFillsTheMaskAndBadCharactersAreRefused) {
    EXPECT_EQ(edit->EditText(), "____/__/__");
    testdriver::TypeText("2024");
    EXPECT_EQ(edit->EditText(), "2024/__/__");
    int before = changes;
    testdriver::TypeText("x");
    EXPECT_EQ(edit->EditText(), "2024/__/__") << "a letter does not fit a digit position";
    // A refused character leaves the text alone and fires no OnChange.
    EXPECT_EQ(changes, before);
    testdriver::TypeText("0131");
    EXPECT_EQ(edit->EditText(), "2024/01/31");
    EXPECT_EQ(edit->Text(), "2024/01/31");
    EXPECT_TRUE(edit->Modified());
    EXPECT_NO_THROW(edit->ValidateEdit());
}

TEST_F(MaskEditTest, BackspaceAndDeleteBlankPositionsAndKeepLiterals) {
    edit->SetText("2024/01/31");
    // Backspace from 5 steps over the '/' at 4 and blanks the 4 at 3, which leaves the caret at 3.
    edit->SetSelStart(5); // after the first '/'
    testdriver::SendKey(VK_BACK);
    EXPECT_EQ(edit->EditText(), "202_/01/31") << "backspace steps over the literal";
    EXPECT_EQ(edit->SelStart(), 3);
    edit->SetSelStart(8);
    // Delete at 8 blanks the 3 at position 8 and leaves the 1 after it.
    testdriver::SendKey(VK_DELETE);
    EXPECT_EQ(edit->EditText(), "202_/01/_1");
    // The required 0 positions at 3 and 8 are blank, so validation throws EMaskError.
    EXPECT_THROW(edit->ValidateEdit(), EMaskError);
}

TEST_F(MaskEditTest, ChangingTheMaskKeepsTheValue) {
    edit->SetText("2024/01/31");
    // The value survives the mask change. EditText shows the new '-' literals, and with flag 0
    // Text drops them.
    edit->SetEditMask("0000-00-00;0;_");
    EXPECT_EQ(edit->EditText(), "2024-01-31");
    EXPECT_EQ(edit->Text(), "20240131");
    // An empty mask keeps the current value as plain text.
    edit->SetEditMask("");
    EXPECT_EQ(edit->Text(), "20240131");
}

constexpr const char* gridLayout = R"(object frmGrid: TfrmGrid
  Width = 400
  Height = 300
  object sgQuery: TStringGrid
    Left = 8
    Top = 8
    Width = 380
    Height = 200
    ColCount = 4
    RowCount = 4
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs]
    TabOrder = 0
    OnSelectCell = GridSelectCell
    OnSetEditText = GridSetEditText
  end
end
)";

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = TForm::CreateFromLayout<TfrmGrid>(nullptr, gridLayout);
        grid = dynamic_cast<TStringGrid*>(form->FindComponent("sgQuery"));
        ASSERT_NE(grid, nullptr);
        TStringList ops;
        ops.Add("=");
        ops.Add("<>");
        ops.Add("like");
        // Cell (2,1) picks from the list. Cell (3,1) takes a date mask with space blanks, and cell
        // (1,2) is a check cell.
        grid->SetCellPickList(2, 1, &ops);
        grid->SetCellEditMask(3, 1, "9999/99/99;1; ");
        grid->SetCellCheck(1, 2);
        form->Show();
        testdriver::Focus(grid);
    }
    void TearDown() override { delete form; }
    // Makes (col,row) current, and fails the test if FocusCell refuses, as it does for a fixed
    // cell. The log is then cleared so each case sees only its own stores.
    void at(int col, int row) {
        ASSERT_TRUE(grid->FocusCell(col, row));
        form->log.clear();
    }

    TfrmGrid* form = nullptr;
    TStringGrid* grid = nullptr;
};

TEST_F(GridTest, LayoutAndCellErrors) {
    EXPECT_EQ(grid->ColCount(), 4);
    // The layout sets no fixed rows or columns, so one of each is fixed and the first current cell
    // is (1,1).
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_TRUE(grid->Options().Contains(goTabs));
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    // With ColCount 4, column indexes run from 0 to 3, so 4 is out of range.
    EXPECT_THROW((void)grid->Cells(4, 0), EListError);
    EXPECT_THROW(grid->SetCells(0, -1, "x"), EListError);
    // Fixing all four columns is refused.
    EXPECT_THROW(grid->SetFixedCols(4), EInvalidOperation);
    EXPECT_FALSE(grid->FocusCell(0, 1)) << "a fixed cell cannot be current";
    // The current row stays 1, and row 2 no longer exists.
    grid->SetRowCount(2);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_THROW((void)grid->Cells(0, 2), EListError);
}

TEST_F(GridTest, ArrowsAndTabMoveTheCurrentCell) {
    struct Case {
        int col, row;
        Word key;
        TShiftState shift;
        int toCol, toRow;
    };
    const Case cases[] = {
        {1, 1, VK_RIGHT, {}, 2, 1},      {1, 1, VK_LEFT, {}, 1, 1}, // fixed column stops it
        {1, 1, VK_UP, {}, 1, 1},         {1, 1, VK_DOWN, {}, 1, 2},
        {3, 3, VK_DOWN, {}, 3, 3},       {3, 1, VK_TAB, {}, 1, 2}, // wraps to the next row
        {1, 2, VK_TAB, {ssShift}, 3, 1}, {3, 3, VK_TAB, {}, 3, 3}, // last cell stays
        {2, 2, VK_HOME, {}, 1, 2},       {2, 2, VK_END, {ssCtrl}, 3, 3},
        {1, 3, VK_RIGHT, {}, 1, 3}, // (2,3) is refused by OnSelectCell
        {1, 3, VK_TAB, {}, 3, 3},   // Tab skips the refused cell
    };
    // Only the last two cases touch the refused cell (2,3).
    form->refusedCol = 2;
    form->refusedRow = 3;
    for (const Case& c : cases) {
        at(c.col, c.row);
        testdriver::SendKey(c.key, c.shift);
        EXPECT_EQ(grid->Col(), c.toCol) << c.col << "," << c.row << " key " << c.key;
        EXPECT_EQ(grid->Row(), c.toRow) << c.col << "," << c.row << " key " << c.key;
    }
    // Without goTabs, Tab leaves the grid to the form.
    grid->SetOptions(grid->Options() - TGridOptions{goTabs});
    at(1, 1);
    testdriver::SendKey(VK_TAB);
    // Col stays at 1 because Tab went to the form, not to the next cell.
    EXPECT_EQ(grid->Col(), 1);
}

TEST_F(GridTest, TypingEditsACellAndEnterStoresIt) {
    at(1, 1);
    // Typing into a current cell opens the editor; the cell itself stays empty until the edit is
    // stored.
    testdriver::TypeText("abc");
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->EditText(), "abc");
    EXPECT_EQ(grid->Cells(1, 1), "") << "not stored before Enter";
    // Enter closes the editor, stores the text and fires OnSetEditText once.
    testdriver::SendKey(VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), "abc");
    EXPECT_EQ(form->log, (std::vector<std::string>{"set 1,1=abc"}));
    // F2 opens with the text; Backspace edits; Escape throws the edit away.
    testdriver::SendKey(VK_F2);
    testdriver::SendKey(VK_BACK);
    EXPECT_EQ(grid->EditText(), "ab");
    testdriver::SendKey(VK_ESCAPE);
    EXPECT_EQ(grid->Cells(1, 1), "abc");
    // Moving away stores the edit.
    testdriver::TypeText("new");
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(grid->Cells(1, 1), "new");
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(GridTest, PickListCellChoosesFromItsList) {
    at(2, 1);
    testdriver::SendKey(VK_F2);
    // The list holds '=', '<>' and 'like', and the second Down lands on '<>'.
    testdriver::SendKey(VK_DOWN);
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(grid->EditText(), "<>");
    EXPECT_EQ(grid->Row(), 1) << "Up/Down choose instead of moving";
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(grid->Cells(2, 1), "<>");
    // Typing 'l' picks 'like', the list item that starts with it.
    testdriver::TypeText("l");
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(grid->Cells(2, 1), "like");
    testdriver::TypeText("z");
    EXPECT_EQ(grid->EditText(), "") << "nothing in the list starts with z";
}

TEST_F(GridTest, DateMaskedCellRefusesBadCharacters) {
    at(3, 1);
    // 'x' is refused at a 9 position. The typed digits fill the year and the month, and the blanks
    // show as spaces, the mask's third field.
    testdriver::TypeText("2024x01");
    EXPECT_EQ(grid->EditText(), "2024/01/  ");
    testdriver::TypeText("31");
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(grid->Cells(3, 1), "2024/01/31");
    testdriver::SendKey(VK_F2);
    testdriver::SendKey(VK_BACK);
    testdriver::SendKey(VK_BACK);
    testdriver::SendKey(VK_BACK);
    // Trace from the end of 2024/01/31: the first Backspace blanks the last 1, the next blanks the
    // 3, and the third steps over '/' to blank the 1 at 6.
    EXPECT_EQ(grid->EditText(), "2024/0 /  ") << "backspace steps over the literal, keeping it";
}

TEST_F(GridTest, CheckCellToggles) {
    at(1, 2);
    // A check cell starts as '0'. Space and Enter each toggle it and store it at once, and each
    // fires OnSetEditText.
    EXPECT_EQ(grid->Cells(1, 2), "0");
    testdriver::TypeText(" ");
    EXPECT_EQ(grid->Cells(1, 2), "1");
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(grid->Cells(1, 2), "0");
    EXPECT_FALSE(grid->EditorMode()) << "a check cell has no text editor";
    EXPECT_EQ(form->log, (std::vector<std::string>{"set 1,2=1", "set 1,2=0"}));
}

TEST_F(GridTest, RowSelectAndReadOnlyGridsDoNotEdit) {
    // Without goEditing, typing opens no editor.
    grid->SetOptions(grid->Options() - TGridOptions{goEditing});
    at(1, 1);
    testdriver::TypeText("x");
    EXPECT_FALSE(grid->EditorMode());
    // Even with editing back on, goRowSelect keeps the editor closed, and Right does not move the
    // column.
    grid->SetOptions(grid->Options() + TGridOptions{goEditing, goRowSelect});
    testdriver::TypeText("x");
    EXPECT_FALSE(grid->EditorMode());
    testdriver::SendKey(VK_RIGHT);
    EXPECT_EQ(grid->Col(), 1) << "row select moves by rows only";
    EXPECT_EQ(grid->Cells(1, 1), "");
}

} // namespace
} // namespace rt
