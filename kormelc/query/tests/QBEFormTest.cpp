// The query window without a server: the grid's cell kinds and checks (numbers, dates, year and
// month), adding and deleting rows, restoring a saved grid with gaps, the advanced page's lines,
// logic group and sort list, and the small rules behind them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "controls/ZevEdit.h"
#include "data/RadicalCD.h"
#include "kc/testing/QueryFields.h"
#include "lang/CodeConverter.h"
#include "query/QBEForm.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Buttons.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/Messages.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

// The fixture sets up a data module with date order 1 and a slash separator, and a five-field
// client dataset whose fields carry display labels. The form is then set up on table AJSMB with
// MB001 and MB002 as its key fields.
class QBEFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = std::make_unique<TdmRadical>();
        module->DateFormatType = 1;
        module->DateSeparator = "/";
        data = new rt::TClientDataSet(module.get());
        data->FieldDefs()->Add("MB001", rt::ftString, 2);
        data->FieldDefs()->Add("MB002", rt::ftString, 4);
        data->FieldDefs()->Add("MB006", rt::ftString, 8);
        data->FieldDefs()->Add("MB022", rt::ftString, 6);
        data->FieldDefs()->Add("UDF51", rt::ftFloat);
        data->CreateDataSet();
        // The labels become the field captions shown in the grid, in field order.
        const char* labels[] = {"单据性质"_cp936, "单别"_cp936, "日期"_cp936, "年月"_cp936,
                                "金额"_cp936};
        for (int i = 0; i < 5; ++i)
            data->Fields()->Fields(i)->SetDisplayLabel(labels[i]);
        form = std::make_unique<TQBEForm>();
        form->Links.fields = &fields;
        form->Links.module = module.get();
        // Passing false as the third argument keeps the row-limit box; the dialect test repeats
        // this call with true. The last argument lists the key fields, and the grid starts with
        // one row for each.
        form->Setup(data, "AJSMB", false, "", "MB001,MB002");
    }

    rt::TStringGrid& grid() { return *form->sg1; }

    // Chooses text in a pick-list cell as the user does: F2, Down until it shows, then the
    // list closes on the item.
    void choose(int col, int row, const char* text) {
        ASSERT_TRUE(grid().FocusCell(col, row));
        rt::Word f2 = rt::VK_F2;
        grid().DoKeyDown(f2, {});
        // F2 opens the cell's editor. The Up loop walks toward the top of the list and the Down
        // loop then walks down, each for at most 20 steps, so the item is found wherever the
        // editor started. Leaving editor mode then commits the shown text into the cell.
        for (int i = 0; i < 20 && grid().EditText() != text; ++i) {
            rt::Word up = rt::VK_UP;
            grid().DoKeyDown(up, {});
        }
        for (int i = 0; i < 20 && grid().EditText() != text; ++i) {
            rt::Word down = rt::VK_DOWN;
            grid().DoKeyDown(down, {});
        }
        ASSERT_EQ(grid().EditText(), text);
        grid().SetEditorMode(false);
    }
    void type(const char* text) {
        // Each character goes through the grid's key-press handler, so the cell's key filter sees
        // it exactly as if it were typed.
        for (const char* p = text; *p; ++p) {
            char c = *p;
            grid().DoKeyPress(c);
        }
    }

    // The form edits MB001 with a combo box, FLAG with a check box and carries the data
    // module's date and year-month conversions on MB006 and MB022.
    TestQueryFields fields{{"C0.取得\tC0\nC6.报废\tC6"_cp936, "FLAG", "MB006"}};
    std::unique_ptr<TdmRadical> module;
    rt::TClientDataSet* data = nullptr;
    std::unique_ptr<TQBEForm> form;
};

TEST_F(QBEFormTest, SetupStartsWithTheKeyRowsAndTheirCellKinds) {
    // The header row plus the two key rows make three rows. Each key row starts with the equals
    // operator's display text and AND. Only the MB001 row gets a pick list, taken from the test
    // fields. Focus starts on the first key row's value cell.
    EXPECT_EQ(grid().RowCount(), 3);
    EXPECT_EQ(grid().Cells(0, 1), "单据性质"_cp936);
    EXPECT_EQ(grid().Cells(1, 1), "等于"_cp936);
    EXPECT_EQ(grid().Cells(3, 1), "AND");
    EXPECT_EQ(grid().Cells(0, 2), "单别"_cp936);
    ASSERT_NE(grid().CellPickList(2, 1), nullptr);
    EXPECT_EQ(grid().CellPickList(2, 1)->Strings(0), "C0.取得"_cp936);
    EXPECT_EQ(grid().CellPickList(2, 2), nullptr);
    EXPECT_EQ(grid().Col(), 2);
    EXPECT_EQ(grid().Row(), 1);
}

TEST_F(QBEFormTest, GridRowsGiveTheConditionOnOk) {
    // The display text is stored in the cell as chosen. DoCondition later maps it to code C6 and
    // prefixes each field with the table name.
    choose(2, 1, "C6.报废"_cp936);
    // This operator is the display text that GridCondition maps to LLIKE, so the value 1 becomes
    // like '1%'.
    choose(1, 2, "起始于"_cp936);
    ASSERT_TRUE(grid().FocusCell(2, 2));
    type("1");
    grid().SetEditorMode(false);
    form->DoCondition();
    EXPECT_EQ(form->MainWhere(), " (AJSMB.MB001 = 'C6' ) AND (AJSMB.MB002 like '1%' ) ");
    // No sort items were added, so OrderBy is empty.
    EXPECT_EQ(form->OrderBy(), "");
}

TEST_F(QBEFormTest, ANumericCellRefusesLettersAndErasesAPastedNonNumber) {
    // Choosing the float field for row 2 right-aligns that row's value cell.
    choose(0, 2, "金额"_cp936);
    EXPECT_EQ(grid().CellAlignment(2, 2), rt::taRightJustify);
    ASSERT_TRUE(grid().FocusCell(2, 2));
    // The key filter drops letters as they are typed, so "1a2.5x" leaves 12.5.
    type("1a2.5x");
    grid().SetEditorMode(false);
    EXPECT_EQ(grid().Cells(2, 2), "12.5");
    // Pasted: the text reaches the cell without the key filter, and goes on leaving it.
    grid().SetCells(2, 2, "12abc");
    ASSERT_TRUE(grid().FocusCell(0, 2));
    EXPECT_EQ(grid().Cells(2, 2), "");
}

TEST_F(QBEFormTest, BadDatesAndMonthsKeepTheCellWithTheirMessage) {
    struct Case {
        const char* field;
        const char* typed;
        bool refused;
        QBEMessage message;
    };
    // Month 13, 30 February and a date in 1752 are refused; 201112 and 20110305 pass. For the
    // passing cases the message field is not used, because no dialog is expected.
    const Case cases[] = {
        {"年月"_cp936, "201113", true, QBEMessage::BadYearMonth},
        {"年月"_cp936, "201112", false, QBEMessage::BadYearMonth},
        {"日期"_cp936, "20111301", true, QBEMessage::BadDate},
        {"日期"_cp936, "20110230", true, QBEMessage::BadDate},
        {"日期"_cp936, "17521231", true, QBEMessage::BadDate},
        {"日期"_cp936, "20110305", false, QBEMessage::BadDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        choose(0, 2, c.field);
        ASSERT_TRUE(grid().FocusCell(2, 2));
        type(c.typed);
        grid().SetEditorMode(false);
        // The responder closes any modal dialog with OK, so a refusal needs no user. Its record of
        // asked dialogs shows what the form said.
        rt::TScopedModalResponder door;
        if (c.refused)
            door.Answer(rt::mrOk);
        // FocusCell reports whether focus could leave the value cell. A refused value keeps focus
        // in column 2.
        EXPECT_EQ(grid().FocusCell(0, 2), !c.refused);
        if (c.refused) {
            ASSERT_EQ(door.Asked().size(), 1u);
            EXPECT_EQ(door.Asked()[0].Text, form->Message(c.message));
            EXPECT_EQ(grid().Col(), 2);
        } else {
            EXPECT_TRUE(door.Asked().empty());
        }
        // Clearing the cell before moving away keeps the next case from being refused because of
        // this case's text.
        grid().SetCells(2, 2, "");
        ASSERT_TRUE(grid().FocusCell(0, 2));
    }
}

TEST_F(QBEFormTest, RowsAreAddedOnlyWhenCompleteAndDeletedDownToOne) {
    auto press = [&](rt::Word key, rt::TShiftState shift = {}) { grid().DoKeyDown(key, shift); };
    // Ctrl+Delete removes a row while more than one is left, then clears the last.
    ASSERT_TRUE(grid().FocusCell(0, 2));
    // Starting from the header and two data rows, the first Ctrl+Delete removes row 2. The second,
    // with one data row left, only clears that row, so the count stays at 2.
    press(rt::VK_DELETE, {rt::ssCtrl});
    EXPECT_EQ(grid().RowCount(), 2);
    press(rt::VK_DELETE, {rt::ssCtrl});
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(grid().Cells(0, 1), "");
    // Row 1 without an operator: no new row.
    choose(0, 1, "单别"_cp936);
    grid().SetCells(1, 1, "");
    ASSERT_TRUE(grid().FocusCell(2, 1));
    grid().SetCells(1, 1, "");
    // Down on a row whose operator is empty adds no row. Once the operator is set, Down adds row 2
    // and gives it the equals operator as a default.
    press(rt::VK_DOWN);
    EXPECT_EQ(grid().RowCount(), 2);
    grid().SetCells(1, 1, "等于"_cp936);
    press(rt::VK_DOWN);
    EXPECT_EQ(grid().RowCount(), 3);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(grid().Cells(1, 2), "等于"_cp936);
    // A row without a field goes as soon as the user moves on.
    press(rt::VK_UP);
    EXPECT_EQ(grid().RowCount(), 2);
}

TEST_F(QBEFormTest, EnterInTheLastColumnGoesOnToANewRowOrBackToTheFirstCell) {
    // Enter is handled by the form's key-press handler, with the grid made the active control
    // first.
    form->SetActiveControl(form->sg1);
    ASSERT_TRUE(grid().FocusCell(3, 2));
    char enter = '\r';
    // Enter in the logic column of the last complete row appends row 3 and moves to its field
    // column.
    form->FormKeyPress(nullptr, enter);
    EXPECT_EQ(grid().RowCount(), 4);
    EXPECT_EQ(grid().Row(), 3);
    EXPECT_EQ(grid().Col(), 0);
    // The new row has no field yet: Enter at its end goes back to its first cell.
    ASSERT_TRUE(grid().FocusCell(3, 3));
    enter = '\r';
    form->FormKeyPress(nullptr, enter);
    EXPECT_EQ(grid().RowCount(), 4);
    EXPECT_EQ(grid().Row(), 3);
    EXPECT_EQ(grid().Col(), 0);
}

TEST_F(QBEFormTest, RowColoursAlternate) {
    // Starting both values at clNone shows that CellColors writes each of them.
    rt::TColor background = rt::clNone;
    rt::TColor text = rt::clNone;
    // Rows 1 and 2 get different backgrounds, and the text is black.
    grid().CellColors(1, 1, background, text);
    EXPECT_EQ(background, rt::RGB(251, 255, 236));
    EXPECT_EQ(text, rt::clBlack);
    grid().CellColors(1, 2, background, text);
    EXPECT_EQ(background, rt::RGB(206, 249, 231));
}

TEST_F(QBEFormTest, ASavedGridWithGapsRestoresAsConsecutiveRows) {
    // The empty middle row is a gap in the saved grid. Restoring skips it, so the header plus two
    // rows give three, and the pick-list row lands on row 2 with its pick list.
    const std::vector<GridRow> rows = {{"单别"_cp936, "等于"_cp936, "1101", "OR"},
                                       {"", "", "", ""},
                                       {"单据性质"_cp936, "等于"_cp936, "C6.报废"_cp936, "AND"}};
    // Index 0 selects the grid page's format. The saved row limit "100" reappears in the box.
    ASSERT_TRUE(form->ApplySavedCondition(0, WriteGridCondition("100", rows)));
    EXPECT_EQ(form->cbTopRow->Text(), "100");
    ASSERT_EQ(grid().RowCount(), 3);
    EXPECT_EQ(grid().Cells(2, 1), "1101");
    EXPECT_EQ(grid().Cells(0, 2), "单据性质"_cp936);
    EXPECT_NE(grid().CellPickList(2, 2), nullptr);
    form->DoCondition();
    // The first row's saved OR joins the two conditions, and the display text again maps to code
    // C6.
    EXPECT_EQ(form->MainWhere(), " (AJSMB.MB002 = '1101')  OR (AJSMB.MB001 = 'C6' ) ");
    // An unknown field stops there: the rows before it stay.
    const std::vector<GridRow> altered = {{"单别"_cp936, "等于"_cp936, "1102", "AND"},
                                          {"COMPANY) OR (1=1", "等于"_cp936, "x", "AND"}};
    EXPECT_FALSE(form->ApplySavedCondition(0, WriteGridCondition("100", altered)));
    EXPECT_NE(form->LastRestoreError().find("unknown field"), AnsiString::npos);
    EXPECT_EQ(grid().RowCount(), 2);
    EXPECT_EQ(grid().Cells(2, 1), "1102");
}

TEST_F(QBEFormTest, AdvancedLinesLogicGroupAndSortList) {
    // The change handler is called directly after the page is set, so page 2's setup runs in the
    // test.
    form->ExtPageControl1->SetActivePage(form->TabSheet2);
    form->ExtPageControl1Change(form->ExtPageControl1);
    // The chosen field is MB002, as the later line shows. The logic group stays disabled while
    // there is no line for a new line to join.
    form->cboField->SetItemIndex(1);
    form->cboFieldChange(form->cboField);
    EXPECT_FALSE(form->rgLogic->Enabled());
    {
        rt::TScopedModalResponder door;
        door.Answer(rt::mrOk);
        // With the value empty, Assign shows the empty-value message and adds no line.
        form->BbAssignClick(nullptr);
        ASSERT_EQ(door.Asked().size(), 1u);
        EXPECT_EQ(door.Asked()[0].Text, form->Message(QBEMessage::EmptyValue));
    }
    EXPECT_EQ(form->Memo1->Lines()->Count(), 0);
    // The QBE field of cdsTemp holds the value for the chosen field. Assigning it adds the first
    // line and enables the logic group for the lines after it.
    form->cdsTemp->FieldByName("QBE")->SetAsString("1101");
    form->BbAssignClick(nullptr);
    EXPECT_TRUE(form->rgLogic->Enabled());
    // Logic item 1 with operator item 6 gives an OR line containing like '12%'.
    form->rgLogic->SetItemIndex(1);
    form->CbOperator->SetItemIndex(6);
    form->cdsTemp->FieldByName("QBE")->SetAsString("12");
    form->BbAssignClick(nullptr);
    ASSERT_EQ(form->Memo1->Lines()->Count(), 2);
    EXPECT_EQ(form->Memo1->Lines()->Strings(1), "  OR (AJSMB.MB002 like '12%')");
    // Clear empties the lines and disables the logic group again.
    form->BBClearClick(nullptr);
    EXPECT_FALSE(form->rgLogic->Enabled());

    const AnsiString first = form->ListBox1->Items()->Strings(0);
    const AnsiString second = form->ListBox1->Items()->Strings(1);
    // Each field-list entry pads its label to a width set by the UI code page, then adds a tab and
    // the rest of the entry. The rules test shows a width of 14 for code pages 936 and 950 and 22
    // for 437.
    const std::size_t width = QBELabelWidth(form->ZvConverter->UICodePage());
    EXPECT_EQ(first.substr(0, first.find('\t')).size(), width) << "labels padded by code page";
    // AddSortItem takes a field-list entry and a descending flag. It returns false when that entry
    // is already in the sort list.
    EXPECT_TRUE(form->AddSortItem(first, false));
    EXPECT_FALSE(form->AddSortItem(first, true)) << "listed once";
    EXPECT_TRUE(form->AddSortItem(second, true));
    form->ListBox2->SetItemIndex(1);
    // Moving item 1 up one place puts the descending MB002 first.
    form->MoveSortItem(-1);
    form->DoCondition();
    EXPECT_EQ(form->OrderBy(), "AJSMB.MB002 desc,AJSMB.MB001 asc");
    // The advanced contents are saved and come back.
    form->Memo1->SetText("(AJSMB.MB001 = 'C0')");
    // Writing and then reading a saved advanced condition carries the row limit, the main text and
    // the sort items with their flags. Applying it on page 1 brings back one sort item, checked
    // because its flag was true, and the limit of 200.
    const SavedConditionRead read = ReadSavedCondition(1, WriteAdvancedCondition([&] {
                                                           SavedCondition saved;
                                                           saved.topRows = "200";
                                                           saved.mainText = form->Memo1->Text();
                                                           saved.sortItems = {{second, true}};
                                                           return saved;
                                                       }()));
    ASSERT_TRUE(read.ok());
    form->ListBox2->Items()->Clear();
    ASSERT_TRUE(form->ApplySavedCondition(1, WriteAdvancedCondition(read.condition)));
    ASSERT_EQ(form->ListBox2->Items()->Count(), 1);
    EXPECT_TRUE(form->ListBox2->Items()->Item(0)->Checked());
    EXPECT_EQ(form->GetTopRows(), 200);
}

// Sort items dragged with the mouse on the shown window: onto another item an item takes its
// place, below the items it becomes the last, let go on itself it stays (a click).
TEST_F(QBEFormTest, SortItemsAreDraggedToTheirPlace) {
    // The form is shown so that the mouse drags act on laid-out list items.
    form->Show();
    form->ExtPageControl1->SetActivePage(form->TabSheet2);
    form->ExtPageControl1Change(form->ExtPageControl1);
    // Field-list items 0 to 3 go into the sort list, with item 1 descending. The list therefore
    // starts as MB001, MB002 desc, MB006, MB022.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(form->AddSortItem(form->ListBox1->Items()->Strings(i), i == 1));
    struct Case {
        int from;
        int to; // -1: below the items
        int chosen;
        const char* order;
    };
    // Each move starts from the order the previous move left, and the dragged item ends up chosen
    // at its new index. For example, dropping item 0 onto item 2 gives MB002, MB006, MB001, MB022
    // with index 2 chosen.
    const Case moves[] = {
        {0, 2, 2, "AJSMB.MB002 desc,AJSMB.MB006 asc,AJSMB.MB001 asc,AJSMB.MB022 asc"},
        {0, -1, 3, "AJSMB.MB006 asc,AJSMB.MB001 asc,AJSMB.MB022 asc,AJSMB.MB002 desc"},
        {3, 0, 0, "AJSMB.MB002 desc,AJSMB.MB006 asc,AJSMB.MB001 asc,AJSMB.MB022 asc"},
        {1, 1, 1, "AJSMB.MB002 desc,AJSMB.MB006 asc,AJSMB.MB001 asc,AJSMB.MB022 asc"},
    };
    for (const Case& move : moves) {
        SCOPED_TRACE(std::to_string(move.from) + " to " + std::to_string(move.to));
        rt::testdriver::DragItem(form->ListBox2, move.from, move.to);
        form->DoCondition();
        EXPECT_EQ(form->OrderBy(), move.order);
        EXPECT_EQ(form->ListBox2->ItemIndex(), move.chosen);
    }
    bool accept = true;
    // A drag coming from the field list is refused by the sort list's drag-over handler.
    form->ListBox2DragOver(form->ListBox2, form->ListBox1, 0, 0, accept);
    EXPECT_FALSE(accept) << "items from elsewhere are refused";
    form->Hide();
}

// A master-detail program: the detail option shows only with a detail table; ticked, page 2's
// lines count the detail rows of each main row, and a saved condition brings them back;
// unticked, the main lines stand alone.
TEST_F(QBEFormTest, DetailConditionsCountTheDetailRows) {
    // Without a detail table the detail option is hidden.
    EXPECT_FALSE(form->chkBody->Visible());
    auto* detail = new rt::TClientDataSet(module.get());
    detail->FieldDefs()->Add("MC001", rt::ftString, 2);
    detail->FieldDefs()->Add("MC002", rt::ftString, 4);
    detail->FieldDefs()->Add("MC003", rt::ftFloat);
    detail->CreateDataSet();
    // The link list MC001, MC002 pairs in order with the main keys MB001, MB002. DEMO becomes the
    // database prefix of the detail count subquery. The detail field list gets one entry for each
    // of the three detail fields.
    form->SetupDetail({detail, "AJSMC", "MC001, MC002", "", "DEMO"});
    ASSERT_TRUE(form->chkBody->Visible());
    ASSERT_EQ(form->cboField2->Items()->Count(), 3);
    form->ExtPageControl1->SetActivePage(form->TabSheet2);
    form->ExtPageControl1Change(form->ExtPageControl1);
    form->Memo1->SetText("(AJSMB.MB001 = 'C0')");
    // Ticking the option shows page 3 and switches to it. Its logic group starts disabled, as page
    // 2's did.
    form->chkBody->SetChecked(true);
    form->chkBodyClick(form->chkBody);
    EXPECT_TRUE(form->TabSheet3->TabVisible());
    EXPECT_EQ(form->ExtPageControl1->ActivePage(), form->TabSheet3);
    EXPECT_FALSE(form->rgLogic2->Enabled());

    form->cboField2->SetItemIndex(2);
    form->cboField2Change(form->cboField2);
    form->CbOperator2->SetItemIndex(1);
    form->cdsTemp2->FieldByName("QBE")->SetAsString("5");
    // Detail lines go to Memo2 only. MC003 is a float, so its value 5 stays unquoted.
    form->BbAssign2Click(nullptr);
    ASSERT_EQ(form->Memo2->Lines()->Count(), 1);
    EXPECT_EQ(form->Memo2->Lines()->Strings(0), "(AJSMC.MC003 >= 5)");
    EXPECT_TRUE(form->rgLogic2->Enabled());
    EXPECT_EQ(form->Memo1->Lines()->Count(), 1) << "the main lines stay as they were";
    // With the option ticked, the condition wraps the main lines in parentheses and adds a count
    // over the detail table. The count links each main key to its detail field and requires more
    // than zero matching detail rows.
    const AnsiString combined =
        "((AJSMB.MB001 = 'C0')) and  ( select count(*) FROM DEMO..AJSMC AJSMC where  "
        "(AJSMB.MB001=AJSMC.MC001) and  (AJSMB.MB002=AJSMC.MC002) and  ( (AJSMC.MC003 >= 5) ) "
        ") > 0 ";
    form->DoCondition();
    EXPECT_EQ(form->GetCondition(), combined);

    // The saved condition is captured while both pages hold lines. Unticking the option and
    // clearing page 3 afterwards shows that restoring brings back both the tick and the detail
    // lines.
    SavedCondition saved;
    saved.mainText = form->Memo1->Text();
    saved.detail = true;
    saved.detailText = form->Memo2->Text();
    form->chkBody->SetChecked(false);
    form->chkBodyClick(form->chkBody);
    EXPECT_FALSE(form->TabSheet3->TabVisible());
    EXPECT_EQ(form->ExtPageControl1->ActivePage(), form->TabSheet2);
    form->DoCondition();
    // Unticked, the condition is the main lines alone, without the wrapping.
    EXPECT_EQ(form->GetCondition(), "(AJSMB.MB001 = 'C0')");
    form->BBClear2Click(nullptr);
    EXPECT_FALSE(form->rgLogic2->Enabled());
    ASSERT_TRUE(form->ApplySavedCondition(2, WriteAdvancedCondition(saved)));
    EXPECT_TRUE(form->chkBody->Checked());
    form->DoCondition();
    EXPECT_EQ(form->GetCondition(), combined);

    // An empty detail setup hides the option and unticks it.
    form->SetupDetail({});
    EXPECT_FALSE(form->chkBody->Visible());
    EXPECT_FALSE(form->chkBody->Checked());
}

// The mouse over a field or sort item cut off by its list shows the whole text over the item,
// kept inside the page; over an item that fits or over the page's background the hint goes, and
// a click on it chooses the item under it.
TEST_F(QBEFormTest, ItemsCutOffShowTheirWholeTextInAHint) {
    form->Show();
    form->ExtPageControl1->SetActivePage(form->TabSheet2);
    form->ExtPageControl1Change(form->ExtPageControl1);
    // The hint shows tabs as spaces, so the expected caption replaces them the same way.
    const auto whole = [](AnsiString text) {
        std::replace(text.begin(), text.end(), '\t', ' ');
        return text;
    };
    rt::TListBox& fieldList = *form->ListBox1;
    rt::TPanel& hint = *form->pnlItemHint;
    // A width of 70 cuts item 1 off. ProcessMessages lets the new layout settle before the mouse
    // moves.
    fieldList.SetWidth(70);
    rt::testdriver::ProcessMessages();
    rt::testdriver::MoveOverItem(&fieldList, 1);
    ASSERT_TRUE(hint.Visible());
    EXPECT_EQ(form->lblItemHint->Caption(), whole(fieldList.Items()->Strings(1)));
    EXPECT_GT(hint.Width(), fieldList.Width());
    EXPECT_GT(hint.Top(), fieldList.Top()) << "over item 1, not item 0";
    EXPECT_LT(hint.Top(), fieldList.Top() + fieldList.Height());
    rt::testdriver::MoveMouse(form->TabSheet2, 2, 2);
    EXPECT_FALSE(hint.Visible());
    // Widening the list to the page's right edge lets item 1 fit.
    fieldList.SetWidth(form->TabSheet2->ClientWidth() - fieldList.Left());
    rt::testdriver::ProcessMessages();
    rt::testdriver::MoveOverItem(&fieldList, 1);
    EXPECT_FALSE(hint.Visible()) << "the item fits";

    // A sort item cut off at the page's right edge: the hint stays inside the page.
    ASSERT_TRUE(form->AddSortItem(fieldList.Items()->Strings(0), false));
    ASSERT_TRUE(form->AddSortItem(fieldList.Items()->Strings(3), false));
    // The sort list is placed 60 wide against the page's right edge, with a 40-wide column. Its
    // item 1, which is field-list item 3, is cut off, so the hint must shift left to stay inside
    // the page.
    form->ListBox2->SetBounds(form->TabSheet2->ClientWidth() - 60, form->ListBox2->Top(), 60,
                              form->ListBox2->Height());
    form->ListBox2->Columns()->Items(0)->SetWidth(40);
    rt::testdriver::ProcessMessages();
    rt::testdriver::MoveOverItem(form->ListBox2, 1);
    ASSERT_TRUE(hint.Visible());
    EXPECT_EQ(form->lblItemHint->Caption(), whole(fieldList.Items()->Strings(3)));
    EXPECT_LT(hint.Left(), form->ListBox2->Left());
    EXPECT_LE(hint.Left() + hint.Width(), form->TabSheet2->ClientWidth());
    // A click on the hint hides it and chooses the sort item beneath it.
    rt::testdriver::Click(&hint);
    EXPECT_FALSE(hint.Visible());
    EXPECT_EQ(form->ListBox2->ItemIndex(), 1);
    form->Hide();
}

TEST_F(QBEFormTest, TheViewStyleButtonCyclesAndTheMenuFollows) {
    // Each click moves from the current style to the next one in this order, starting from the
    // icon style. A menu item is checked only when its index equals the style's numeric value.
    const rt::TViewStyle cycle[] = {rt::vsSmallIcon, rt::vsList, rt::vsReport, rt::vsIcon};
    rt::TMenuItem* items[] = {form->miViewIcon, form->miViewSmallIcon, form->miViewList,
                              form->miViewReport};
    EXPECT_TRUE(form->miViewIcon->Checked());
    for (const rt::TViewStyle style : cycle) {
        form->ToolButton1Click(nullptr);
        EXPECT_EQ(form->lstCondition->ViewStyle(), style);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(items[i]->Checked(), i == static_cast<int>(style)) << i;
    }
}

TEST_F(QBEFormTest, ADialectWithoutARowLimitHidesTheBox) {
    // Setting up again with the third argument true hides the row-limit panel and reduces the
    // client height by 33. SetTopRows still puts the value first in the box's items, and
    // GetTopRows reads it back.
    const int height = form->ClientHeight();
    EXPECT_TRUE(form->Panel2->Visible());
    form->Setup(data, "AJSMB", true, "", "MB001,MB002");
    EXPECT_FALSE(form->Panel2->Visible());
    EXPECT_EQ(form->ClientHeight(), height - 33);
    form->SetTopRows(35);
    EXPECT_EQ(form->cbTopRow->Items()->Strings(0), "35");
    EXPECT_EQ(form->GetTopRows(), 35);
}

TEST(QBERulesTest, SmallRules) {
    struct Width {
        const char* codePage;
        int width;
    };
    for (const Width& w : {Width{"936", 14}, Width{"950", 14}, Width{"437", 22}})
        EXPECT_EQ(QBELabelWidth(w.codePage), w.width) << w.codePage;
    struct Rows {
        const char* text;
        int rows;
    };
    // TopRowsOf reads a non-negative integer after trimming. Empty text, an exponent, a negative
    // number or a number too large all give 500.
    for (const Rows& r : {Rows{"100", 100}, Rows{" 0 ", 0}, Rows{"", 500}, Rows{"1e3", 500},
                          Rows{"-5", 500}, Rows{"9999999999", 500}})
        EXPECT_EQ(TopRowsOf(r.text), r.rows) << r.text;
    const QueryDateSettings ymd{1, "/"};
    const QueryDateSettings dmy{3, "-"};
    struct Date {
        const char* typed;
        const QueryDateSettings& dates;
        const char* stored;
    };
    // CheckedGridDate returns the stored form or an empty string. It refuses month 13, 29 February
    // 2011, 31 December 1752 and text that is not a date.
    for (const Date& d : {Date{"2011/03/05", ymd, "20110305"}, Date{"2011/13/05", ymd, ""},
                          Date{"05-03-2011", dmy, "20110305"}, Date{"1752/12/31", ymd, ""},
                          Date{"2011/02/29", ymd, ""}, Date{"x", ymd, ""}})
        EXPECT_EQ(CheckedGridDate(d.typed, d.dates), d.stored) << d.typed;
    // Month 12 passes; months 13 and 00 fail.
    EXPECT_EQ(CheckedGridYearMonth("2011/12", ymd), "201112");
    EXPECT_EQ(CheckedGridYearMonth("2011/13", ymd), "");
    EXPECT_EQ(CheckedGridYearMonth("2011/00", ymd), "");
    // Empty text counts as number text, as do a sign, a decimal point and surrounding spaces.
    // Letters, hexadecimal, INF and commas do not.
    for (const char* number : {"", "7", "-2.5", " 007 "})
        EXPECT_TRUE(IsGridNumberText(number)) << number;
    for (const char* text : {"a", "1a", "0x10", "INF", "1,2"})
        EXPECT_FALSE(IsGridNumberText(text)) << text;
}

} // namespace
} // namespace kc::testing
