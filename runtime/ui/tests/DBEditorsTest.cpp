// Data-aware editing beyond the plain edit: the field's edit mask in a TDBEdit, TDBMemo, a
// grid column edited through its named combo, and the grid's title images.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/data/ClientDataSet.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Mask.h"
#include "rt/ui/TestDriver.h"

namespace rt {
namespace {

// Builds a form with a masked date edit, a memo and a grid whose ControlType lines tie the KIND
// and FREE columns to two combos placed off-screen, then checks editing through each of them.
// SetUp defines four fields, sets DAY's edit mask before adding two records, links the data source
// and shows the form. Keys reach the controls directly through the KeyDownFromWindow and
// KeyPressFromWindow calls rather than real window input. onePixelBitmap builds image data so the
// grid's title image list can be filled.
constexpr const char* layout = R"(object frmEditors: TForm
  Width = 500
  Height = 400
  object dsMain: TDataSource
  end
  object edtDate: TDBEdit
    Left = 8
    Top = 8
    DataSource = dsMain
    DataField = 'DAY'
    TabOrder = 0
  end
  object memNote: TDBMemo
    Left = 8
    Top = 40
    DataSource = dsMain
    DataField = 'NOTE'
    TabOrder = 1
  end
  object grdMain: TDBGrid
    Left = 8
    Top = 140
    Width = 480
    Height = 150
    DataSource = dsMain
    ControlType.Strings = (
      'KIND;CustomEdit;cboKind'
      'FREE;CustomEdit;cboFree')
    TabOrder = 2
  end
  object cboKind: TDBComboBox
    Left = -1000
    Style = csDropDownList
    Items.Strings = (
      'Retail'#9'R'
      'Wholesale'#9'W'
      'Web'#9'N')
  end
  object cboFree: TDBComboBox
    Left = -1000
    Items.Strings = (
      'Small'#9'S'
      'Large'#9'L')
  end
  object imgSort: TImageList
  end
end
)";

// A 1 x 1 24-bit BMP file.
std::string onePixelBitmap() {
    // Appends v in little-endian order over the given byte count; put(s, 0x0102, 2) appends 0x02
    // then 0x01.
    auto put = [](std::string& s, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string b = "BM";
    put(b, 58, 4);
    put(b, 0, 4);
    put(b, 54, 4);
    for (auto [v, n] : {std::pair{40u, 4},
                        {1u, 4},
                        {1u, 4},
                        {1u, 2},
                        {24u, 2},
                        {0u, 4},
                        {4u, 4},
                        {2835u, 4},
                        {2835u, 4},
                        {0u, 4},
                        {0u, 4}})
        put(b, v, n);
    put(b, 0x0000FF, 4); // one red pixel and the row's padding
    return b;
}

class DBEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = TForm::CreateFromLayout<TForm>(nullptr, layout);
        cds = new TClientDataSet(form);
        cds->FieldDefs()->Add("DAY", ftString, 10);
        cds->FieldDefs()->Add("NOTE", ftMemo, 0);
        cds->FieldDefs()->Add("KIND", ftString, 1);
        cds->FieldDefs()->Add("FREE", ftString, 8);
        cds->CreateDataSet();
        // Per the mask, literals are kept in the stored value, which is why both the stored
        // "2024/01/31" and the typed results keep their slashes.
        cds->FieldByName("DAY")->SetEditMask("9999/99/99;1; ");
        cds->AppendRecord({"2024/01/31", "first\r\nnote", "R", "S"});
        cds->AppendRecord({"", "", "W", "L"});
        cds->First();
        find<TDataSource>("dsMain")->SetDataSet(cds);
        day = find<TDBEdit>("edtDate");
        memo = find<TDBMemo>("memNote");
        grid = find<TDBGrid>("grdMain");
        form->Show();
        // The form is shown in SetUp, so every test starts with live controls.
        testdriver::ProcessMessages();
    }
    void TearDown() override { delete form; }

    template <class T> T* find(const char* n) {
        auto* c = dynamic_cast<T*>(form->FindComponent(n));
        EXPECT_NE(c, nullptr) << n;
        return c;
    }
    void gridKey(Word key) { grid->KeyDownFromWindow(key, {}); }
    void gridChar(char c) { grid->KeyPressFromWindow(c); }

    TForm* form = nullptr;
    TClientDataSet* cds = nullptr;
    TDBEdit* day = nullptr;
    TDBMemo* memo = nullptr;
    TDBGrid* grid = nullptr;
};

TEST_F(DBEditorsTest, ADBEditTypesThroughTheFieldsEditMask) {
    EXPECT_EQ(day->EditMask(), "9999/99/99;1; ");
    EXPECT_EQ(day->EditText(), "2024/01/31");
    testdriver::Focus(day);
    // Typing starts at the first position, and the mask skips the slashes: "20250615" becomes
    // "2025/06/15".
    day->SetSelStart(0);
    for (char c : std::string("20250615"))
        day->KeyPressFromWindow(c);
    EXPECT_EQ(day->EditText(), "2025/06/15");
    EXPECT_EQ(cds->State(), dsEdit);
    testdriver::Focus(memo);
    // Leaving for the memo writes the masked text to DAY.
    EXPECT_EQ(cds->FieldByName("DAY")->AsString(), "2025/06/15");
}

TEST_F(DBEditorsTest, AnIncompleteRequiredMaskStaysInTheEditAndIsNotStored) {
    // '0' positions are required ('9' ones are not).
    cds->FieldByName("DAY")->SetEditMask("0000/00/00;1;_");
    // Moving away and back makes the edit reload the field, so it picks up the new mask.
    cds->Next();
    cds->First();
    ASSERT_EQ(day->EditMask(), "0000/00/00;1;_");
    testdriver::Focus(day);
    // Position 5 is the first month digit, just after "2024/".
    day->SetSelStart(5);
    Word del = VK_DELETE;
    day->KeyDownFromWindow(del, {});
    EXPECT_EQ(day->EditText(), "2024/_1/31");
    // The required month digit is blank, so exit raises EMaskError and DAY keeps its old value.
    EXPECT_THROW(day->DoExit(), EMaskError);
    EXPECT_EQ(cds->FieldByName("DAY")->AsString(), "2024/01/31");
    cds->Cancel();
    cds->Next();
    // The second record's empty DAY shows the mask with every position blank.
    EXPECT_EQ(day->EditText(), "____/__/__");
}

TEST_F(DBEditorsTest, ADBMemoShowsAndStoresTheWholeText) {
    // The memo splits the stored "first\r\nnote" into two lines.
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(1), "note");
    testdriver::Focus(memo);
    memo->Lines()->Add("third");
    EXPECT_EQ(cds->State(), dsEdit);
    testdriver::Focus(day);
    // On exit the lines are joined with CRLF and stored whole.
    EXPECT_EQ(cds->FieldByName("NOTE")->AsString(), "first\r\nnote\r\nthird");
    cds->Next();
    EXPECT_EQ(memo->Text(), "");
    memo->SetReadOnly(true);
    // Through the TCustomEdit base, ReadOnly reflects the value set on the memo.
    EXPECT_TRUE(memo->TCustomEdit::ReadOnly());
}

TEST_F(DBEditorsTest, ACustomEditColumnEditsThroughItsCombosItems) {
    struct Case {
        const char* column;
        std::vector<Word> keys; // VK_ codes, or a character typed when >= 0x100 (char + 0x100)
        const char* stored;     // the field's code afterwards
    };
    constexpr Word ch = 0x100;
    const Case cases[] = {
        {"KIND", {VK_F2, VK_DOWN, VK_RETURN}, "W"},
        {"KIND", {VK_F2, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, "N"}, // stops at the last
        {"KIND", {ch + 'w', VK_RETURN}, "W"},
        {"KIND", {ch + 'w', ch + 'w', VK_RETURN}, "N"}, // the next item starting with W
        {"KIND", {ch + 'x', VK_RETURN}, "R"},           // names no item: nothing changes
        {"FREE", {ch + 'L', ch + 'a', ch + 'r', ch + 'g', ch + 'e', VK_RETURN}, "L"},
        {"FREE", {ch + 'x', ch + 'l', VK_RETURN}, "xl"}, // a drop-down combo keeps typed text
    };
    for (const Case& c : cases) {
        cds->First();
        // Each case resets the first record to "R" and "S" and posts, so every case starts from
        // the same stored codes.
        cds->Edit();
        cds->FieldByName("KIND")->SetAsString("R");
        cds->FieldByName("FREE")->SetAsString("S");
        cds->Post();
        grid->SetSelectedField(cds->FieldByName(c.column));
        for (Word k : c.keys) {
            if (k >= ch)
                gridChar(static_cast<char>(k - ch));
            else
                gridKey(k);
        }
        // For KIND, a drop-down-list combo, F2 opens the editor, Down moves one item and Return
        // commits; a typed letter selects the next item whose display starts with it. FREE keeps
        // typed text, storing a matching display's code or the text itself.
        EXPECT_EQ(cds->FieldByName(c.column)->AsString(), c.stored) << c.column << " " << c.stored;
    }
    // Cells show the display text of the stored code.
    cds->First();
    // The first row's KIND cell shows "Retail", the display of the code "R" set by the reset
    // above.
    EXPECT_EQ(grid->CellText(0, grid->FieldCount() > 2 ? 2 : 0), "Retail");
}

TEST_F(DBEditorsTest, TitleImagesComeFromTheHandlerAndTheImageList) {
    struct Sorter {
        AnsiString sorted = "KIND";
        bool ascending = true;
        // Only the column of the sorted field gets an image: index 0 for ascending and 1 for
        // descending.
        void CalcTitleImage(TObject*, TField* field, TTitleImageAttributes& a) {
            if (field && field->FieldName() == sorted)
                a.ImageIndex = ascending ? 0 : 1;
        }
    } sorter;
    grid->OnCalcTitleImage = TCalcTitleImageEvent::bind<&Sorter::CalcTitleImage>(&sorter);
    TTitleImageAttributes a;
    int kind = 2; // DAY, NOTE, KIND, FREE
    ASSERT_EQ(grid->ColumnFieldName(kind), "KIND");
    // Without an image list the handler's index is ignored.
    EXPECT_EQ(grid->TitleImage(kind, a), -1) << "no image list: no image";
    auto* images = find<TImageList>("imgSort");
    grid->SetTitleImageList(images);
    // The handler asks for index 0 while the list is still empty, so no image results.
    EXPECT_EQ(grid->TitleImage(kind, a), -1) << "an index the list does not have";
    images->Add(onePixelBitmap());
    images->Add(onePixelBitmap());
    EXPECT_EQ(grid->TitleImage(kind, a), 0);
    sorter.ascending = false;
    EXPECT_EQ(grid->TitleImage(kind, a), 1);
    // Column 0 is DAY, which the handler leaves without an image.
    EXPECT_EQ(grid->TitleImage(0, a), -1);
    delete images;
    // The test expects the grid to drop its reference once the list is destroyed.
    EXPECT_EQ(grid->TitleImageList(), nullptr);
}

} // namespace
} // namespace rt
