// Field assignment without half characters, controls found by their field, grid column fitting,
// list box copying and the browsing test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/DataUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace kc {
namespace {

using rt::Create;

// 中 in code page 936.
const std::string Zhong = "\xD6\xD0";

// A client data set with a five-byte text, an integer and a float field, in edit mode.
class FieldFixture : public ::testing::Test {
public:
    // An OnSetText handler whose extra digit shows that the edit-text route was taken.
    void appendOne(rt::TField* sender, const AnsiString& text) { sender->SetAsString(text + "1"); }

protected:
    // Builds the data set on acp, which is constructed with KORMEL_ACP and 936, the code page of
    // the double-byte Zhong. The half-character cases below depend on Zhong's two bytes counting
    // as one character.
    FieldFixture() : acp("KORMEL_ACP", "936") {
        ds = Create<rt::TClientDataSet>(&owner);
        ds->FieldDefs()->Add("NAME", rt::ftString, 5);
        ds->FieldDefs()->Add("QTY", rt::ftInteger);
        ds->FieldDefs()->Add("AMT", rt::ftFloat);
        ds->CreateDataSet();
        // The appended record ("x", 1, 1.5) becomes the current record, and Edit leaves it in edit
        // state, so each test assigns straight to its fields.
        ds->AppendRecord({"x", 1, 1.5});
        ds->Edit();
        name = ds->FieldByName("NAME");
        qty = ds->FieldByName("QTY");
        amt = ds->FieldByName("AMT");
    }

    // Declared first, so it is initialised before owner and the data set and destroyed after them.
    rt::test::ScopedEnv acp;
    rt::TComponent owner;
    rt::TClientDataSet* ds = nullptr;
    rt::TField* name = nullptr;
    rt::TField* qty = nullptr;
    rt::TField* amt = nullptr;
};

// NAME holds 5 bytes. "abcd"+Zhong is 6 bytes, and cutting at 5 would keep only Zhong's lead byte,
// so 4 bytes are stored. "abc"+Zhong+"de" has Zhong in bytes 4–5, so it is kept whole. Three Zhong
// need 6 bytes, so only two (4 bytes) are stored.
TEST_F(FieldFixture, SetFieldTextNeverStoresHalfACharacter) {
    struct Case {
        std::string text, stored;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"ab" + Zhong + "c", "ab" + Zhong + "c"},
        {"abcd" + Zhong, "abcd"},
        {"abcd" + Zhong + "e", "abcd"},
        {"abc" + Zhong + "de", "abc" + Zhong},
        {Zhong + Zhong + Zhong, Zhong + Zhong},
        {"abcdefg", "abcde"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // A cut text still counts as success. Each case overwrites the same field, so no case
        // depends on the one before.
        EXPECT_TRUE(SetFieldText(name, c.text, false));
        EXPECT_EQ(name->AsString(), c.stored) << c.text;
    }
    // A null field gives false instead of raising.
    EXPECT_FALSE(SetFieldText(nullptr, "x", false));
}

TEST_F(FieldFixture, SetFieldTextWritesReadOnlyFieldsAndRestoresTheFlag) {
    // The passing write runs first, so the failing pass can show that the earlier value survives.
    for (bool failing : {false, true}) {
        qty->SetReadOnly(true);
        if (failing)
            EXPECT_ANY_THROW(SetFieldText(qty, "not a number", false));
        else
            EXPECT_TRUE(SetFieldText(qty, "42", false));
        // The flag is back in both passes, including after the conversion threw.
        EXPECT_TRUE(qty->ReadOnly()) << failing;
    }
    // The thrown assignment of "not a number" left the 42 from the first pass.
    EXPECT_EQ(qty->AsInteger(), 42);
}

// appendOne adds "1", so a stored "121" for "12" proves the OnSetText route ran. Only the integer
// and float fields take that route when editText is true. NAME stores "ab" unchanged even with the
// flag set.
TEST_F(FieldFixture, EditTextFlagUsesTheFieldsTextParsingOnNumbersOnly) {
    // The handler is bound to NAME as well, so the string case really shows the handler being
    // bypassed.
    for (rt::TField* f : {name, qty, amt})
        f->OnSetText = rt::TFieldSetTextEvent::bind<&FieldFixture::appendOne>(this);
    struct Case {
        rt::TField* field;
        bool editText;
        std::string text, stored;
    };
    const Case cases[] = {
        {qty, true, "12", "121"},   {qty, false, "12", "12"}, {amt, true, "2.5", "2.51"},
        {amt, false, "2.5", "2.5"}, {name, true, "ab", "ab"},
    };
    for (const Case& c : cases) {
        // The return value is ignored here; only the stored text is compared.
        SetFieldText(c.field, c.text, c.editText);
        EXPECT_EQ(c.field->AsString(), c.stored) << c.field->FieldName() << " " << c.editText;
    }
}

// A form-like owner with controls bound to fields.
class ControlsFixture : public ::testing::Test {
protected:
    // Seven data-aware controls and one button, created in the same order controls() lists them.
    // Both expected vectors follow that order. edit2 is bound in lower case to test
    // case-insensitive matching.
    ControlsFixture() {
        edit1 = bound<rt::TDBEdit>("MB001");
        edit2 = bound<rt::TDBEdit>("mb002");
        edit3 = bound<rt::TDBEdit>("MB003");
        // An empty DataField never matches, not even the empty entries in ";;MB009".
        unbound = bound<rt::TDBEdit>("");
        check = bound<rt::TDBCheckBox>("MB004");
        radio = bound<rt::TDBRadioGroup>("MB005");
        combo = bound<rt::TDBComboBox>("MB006");
        // The button has no DataField and keeps its state in every case.
        button = Create<rt::TButton>(&form);
    }

    // Creates a T owned by form and binds it; T must offer SetDataField.
    template <class T> T* bound(const char* field) {
        T* c = Create<T>(&form);
        c->SetDataField(field);
        return c;
    }

    // Enabled flags in the order of controls(), so they compare element by element with the
    // expected lists.
    std::vector<bool> enabledStates() const {
        std::vector<bool> states;
        for (rt::TControl* c : controls())
            states.push_back(c->Enabled());
        return states;
    }
    std::vector<rt::TColor> colours() const {
        std::vector<rt::TColor> result;
        for (rt::TControl* c : controls())
            result.push_back(c->Color());
        return result;
    }
    // This order is the column order of every expected vector in both control tests.
    std::vector<rt::TControl*> controls() const {
        return {edit1, edit2, edit3, unbound, check, radio, combo, button};
    }

    rt::TComponent form;
    rt::TDBEdit *edit1, *edit2, *edit3, *unbound;
    rt::TDBCheckBox* check;
    rt::TDBRadioGroup* radio;
    rt::TDBComboBox* combo;
    rt::TButton* button;
};

// Only the first word of an entry counts ("MB001 nature" matches MB001). Case is ignored, so
// "mb003" hits MB003 and "MB002" hits edit2. Entries are trimmed, and empty or unknown entries
// change nothing. A false last argument disables the matched controls.
TEST_F(ControlsFixture, EnableControlsByFieldsMatchesFirstWordIgnoringCase) {
    struct Case {
        std::string names, sep;
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {"MB001 nature;MB002", ";", {false, false, true, true, true, true, true, true}},
        {"mb003", ";", {true, true, false, true, true, true, true, true}},
        {" MB004, MB005 ,", ",", {true, true, true, true, false, false, true, true}},
        {";;MB009", ";", {true, true, true, true, true, true, true, true}},
        {"MB001|MB006", "|", {false, true, true, true, true, true, false, true}},
        {"", ";", {true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        // Resets every control so each case sees only its own changes.
        for (rt::TControl* ctl : controls())
            ctl->SetEnabled(true);
        EnableControlsByFields(&form, c.names, c.sep, false);
        EXPECT_EQ(enabledStates(), c.enabled) << c.names;
    }
    // Disabling and then calling with true on the same name enables it again, so the last argument
    // sets the state either way.
    EnableControlsByFields(&form, "MB001", ";", false);
    EnableControlsByFields(&form, "MB001", ";", true);
    EXPECT_TRUE(edit1->Enabled());
}

// With clYellow only the DB edits take the colour; check, radio and combo stay clWindow. With
// RequiredFieldColor they take it too: MB001, MB004, MB005 and MB006 all turn r. Entries are
// trimmed and matched without case.
TEST_F(ControlsFixture, ColorControlsByFieldsSparesComboRadioAndCheckControls) {
    const rt::TColor w = rt::clWindow, y = rt::clYellow, r = RequiredFieldColor;
    struct Case {
        std::string names;
        rt::TColor colour;
        std::vector<rt::TColor> expected;
    };
    const Case cases[] = {
        {"MB001,MB004,MB005,MB006", y, {y, w, w, w, w, w, w, w}},
        {"MB001,MB004,MB005,MB006", r, {r, w, w, w, r, r, r, w}},
        {" mb002 , MB003", y, {w, y, y, w, w, w, w, w}},
        // The list ends at its first empty entry.
        {"MB001,,MB002", y, {y, w, w, w, w, w, w, w}},
        {",MB001", y, {w, w, w, w, w, w, w, w}},
    };
    for (const Case& c : cases) {
        // Every control starts each case at clWindow.
        for (rt::TControl* ctl : controls())
            ctl->SetColor(w);
        ColorControlsByFields(&form, c.names, ",", c.colour);
        EXPECT_EQ(colours(), c.expected) << c.names << " " << c.colour;
    }
}

// A grid inside a panel over a two-field data set.
class GridFixture : public ::testing::Test {
protected:
    // The panel is 600 wide, and the grid is its child over an open two-field data set, so the
    // grid shows two columns.
    GridFixture() {
        panel = Create<rt::TPanel>(&owner);
        panel->SetBounds(0, 0, 600, 300);
        ds = Create<rt::TClientDataSet>(&owner);
        ds->FieldDefs()->Add("ID", rt::ftInteger);
        ds->FieldDefs()->Add("NAME", rt::ftString, 5);
        ds->CreateDataSet();
        src = Create<rt::TDataSource>(&owner);
        src->SetDataSet(ds);
        grid = Create<rt::TDBGrid>(&owner);
        grid->SetParent(panel);
        grid->SetDataSource(src);
    }

    // Width the grid needs for its indicator, columns with their lines, scroll bar and border.
    int neededWidth() const {
        // The fixed part is the indicator plus its 1-pixel line, HorizontalScrollBarHeight, and 2
        // for the border. Each column then adds its width plus a 1-pixel line.
        int total = GridIndicatorWidth + 1 + HorizontalScrollBarHeight + 2;
        for (int i = 0; i < grid->FieldCount(); ++i)
            total += grid->ColumnWidth(i) + 1;
        return total;
    }

    rt::TComponent owner;
    rt::TPanel* panel = nullptr;
    rt::TClientDataSet* ds = nullptr;
    rt::TDataSource* src = nullptr;
    rt::TDBGrid* grid = nullptr;
};

// 101 spare pixels split over 2 columns give 101/2 = 50 each, with 1 pixel left. The second call,
// with the grid disabled, finds 1/2 = 0 to add, so the widths still show a single growth of 50.
// Enabled keeps whatever value it had before the call.
TEST_F(GridFixture, FitGridColumnsSpreadsSpareWidthEvenly) {
    ASSERT_EQ(grid->FieldCount(), 2);
    grid->SetWidth(neededWidth() + 101);
    std::vector<int> before = {grid->ColumnWidth(0), grid->ColumnWidth(1)};
    for (bool enabled : {true, false}) {
        grid->SetEnabled(enabled);
        FitGridColumns(grid);
        EXPECT_EQ(grid->Enabled(), enabled);
    }
    int grow = grid->ColumnWidth(0) - before[0];
    EXPECT_EQ(grid->ColumnWidth(1) - before[1], grow);
    // The odd pixel is dropped; a second fit finds no room left for either column.
    EXPECT_EQ(grid->ClientWidth() - neededWidth(), 1);
    EXPECT_EQ(grow, 50);
    EXPECT_EQ(panel->ClientWidth(), 600);
}

// A grid narrower than it needs leaves its columns as they are. Instead, its parent's client width
// becomes exactly the needed width.
TEST_F(GridFixture, FitGridColumnsWidensTheParentOfANarrowGrid) {
    grid->SetWidth(40);
    std::vector<int> before = {grid->ColumnWidth(0), grid->ColumnWidth(1)};
    FitGridColumns(grid);
    EXPECT_EQ(panel->ClientWidth(), neededWidth());
    EXPECT_EQ(grid->ColumnWidth(0), before[0]);
    EXPECT_EQ(grid->ColumnWidth(1), before[1]);
}

// A closed data set leaves the panel at 600, and a null grid is accepted without raising.
TEST_F(GridFixture, FitGridColumnsLeavesAClosedDataSetAlone) {
    ds->Close();
    grid->SetWidth(40);
    FitGridColumns(grid);
    EXPECT_EQ(panel->ClientWidth(), 600);
    FitGridColumns(nullptr);
}

// b and d are selected. "b" is skipped because the target already has "B", so matching ignores
// case. "d" is appended after the existing item. The second copy adds nothing, so the count stays
// 2.
TEST(CopySelectedItemsTest, AppendsSelectedItemsTheTargetLacks) {
    rt::TComponent owner;
    auto* source = Create<rt::TListBox>(&owner);
    auto* target = Create<rt::TListBox>(&owner);
    source->SetMultiSelect(true);
    for (const char* item : {"a", "b", "c", "d"})
        source->Items()->Add(item);
    target->Items()->Add("B");
    source->SetSelected(1, true);
    source->SetSelected(3, true);
    CopySelectedItems(source, target);
    CopySelectedItems(source, target);
    ASSERT_EQ(target->Items()->Count(), 2);
    EXPECT_EQ(target->Items()->Strings(0), "B");
    EXPECT_EQ(target->Items()->Strings(1), "d");
}

// False for null, for a data set with field definitions that is not yet created, and for an open
// but empty one. True with a record, false in edit state, and true again after Cancel, also when
// positioned on the last record.
TEST(IsBrowsingTest, NeedsAnOpenBrowsingDataSetWithRecords) {
    rt::TComponent owner;
    auto* ds = Create<rt::TClientDataSet>(&owner);
    ds->FieldDefs()->Add("ID", rt::ftInteger);
    EXPECT_FALSE(IsBrowsing(nullptr));
    EXPECT_FALSE(IsBrowsing(ds));
    ds->CreateDataSet();
    EXPECT_FALSE(IsBrowsing(ds));
    ds->AppendRecord({1});
    EXPECT_TRUE(IsBrowsing(ds));
    ds->Edit();
    EXPECT_FALSE(IsBrowsing(ds));
    ds->Cancel();
    ds->AppendRecord({2});
    ds->Last();
    EXPECT_TRUE(IsBrowsing(ds));
}

// Returns the set name, or an empty string for null.
TEST(ComponentNameTest, NameOrEmpty) {
    rt::TComponent owner;
    auto* c = Create<rt::TDataSource>(&owner);
    c->SetName("dsMain");
    EXPECT_EQ(ComponentName(c), "dsMain");
    EXPECT_EQ(ComponentName(nullptr), "");
}

} // namespace
} // namespace kc
