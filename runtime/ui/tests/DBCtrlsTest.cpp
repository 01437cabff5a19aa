// Data-aware edits, labels and check boxes on a streamed form over a client dataset.

#include <gtest/gtest.h>

#include "rt/data/ClientDataSet.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

namespace rt {
namespace {

// Builds a form from a streamed layout whose data-aware edits, check box, date combo, combo box,
// radio group and label share one data source, then checks how each control shows and writes
// fields of a two-record client dataset. SetUp creates the dataset, binds a get-text handler to
// NAME and only then links the source, so every control's first read already sees display text.
// Tests move the record, switch dataset states and simulate typing, focus changes and clicks
// through the test driver, then compare control text with stored field values.
constexpr const char* layout = R"(object frmDB: TForm
  Left = 10
  Top = 10
  Width = 400
  Height = 300
  object dsMain: TDataSource
  end
  object edtName: TDBEdit
    Left = 8
    Top = 8
    DataSource = dsMain
    DataField = 'NAME'
    TabOrder = 0
  end
  object edtCode: TDBEdit
    Left = 8
    Top = 36
    DataSource = dsMain
    DataField = 'CODE'
    TabOrder = 1
  end
  object chkActive: TDBCheckBox
    Left = 8
    Top = 64
    DataSource = dsMain
    DataField = 'ACTIVE'
    ValueChecked = 'Y'
    ValueUnchecked = 'N'
    TabOrder = 2
  end
  object edtBorn: TDBDateTimeCombo
    Left = 8
    Top = 92
    DataSource = dsMain
    DataField = 'BORN'
    TabOrder = 3
  end
  object edtOther: TEdit
    Left = 8
    Top = 120
    TabOrder = 4
  end
  object cboKind: TDBComboBox
    Left = 8
    Top = 148
    DataSource = dsMain
    DataField = 'KIND'
    Items.Strings = (
      'Retail'#9'R'
      'Wholesale'#9'W'
      'Other')
    TabOrder = 5
  end
  object rgKind: TDBRadioGroup
    Left = 200
    Top = 64
    DataSource = dsMain
    DataField = 'KIND'
    Items.Strings = (
      'Retail'
      'Wholesale')
    Values.Strings = (
      'R'
      'W')
    TabOrder = 6
  end
  object txtName: TDBText
    Left = 200
    Top = 8
    DataSource = dsMain
    DataField = 'NAME'
  end
end
)";

// The display text of NAME is bracketed so display and edit texts differ.
struct NameText {
    // With displayText true, "Alice" becomes "<Alice>"; for edit text it stays "Alice", which lets
    // tests tell which of the two texts a control is showing.
    void GetText(TField* sender, AnsiString& text, bool displayText) {
        text = displayText ? "<" + sender->AsString() + ">" : sender->AsString();
    }
};

class DBCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout's object names are what find looks up later, and the form is created with no
        // owner.
        form = TForm::CreateFromLayout<TForm>(nullptr, layout);
        // Only form is deleted in TearDown; the dataset is constructed with form as its owner
        // argument.
        cds = new TClientDataSet(form);
        cds->FieldDefs()->Add("NAME", ftString, 10);
        cds->FieldDefs()->Add("CODE", ftString, 4);
        cds->FieldDefs()->Add("ACTIVE", ftString, 1);
        cds->FieldDefs()->Add("BORN", ftString, 8);
        cds->FieldDefs()->Add("KIND", ftString, 5);
        cds->CreateDataSet();
        // Field order follows the FieldDefs above; Bob's empty BORN and the KIND code "Z", which
        // no combo item or radio value carries, feed the empty and unmatched cases.
        cds->AppendRecord({"Alice", "A1", "Y", "19800102", "W"});
        cds->AppendRecord({"Bob", "B2", "N", "", "Z"});
        // Makes Alice current before any control is linked, so the initial expectations are
        // Alice's values.
        cds->First();
        // The handler points at the fixture's text member, which lives as long as the fixture.
        cds->FieldByName("NAME")->OnGetText = TFieldGetTextEvent::bind<&NameText::GetText>(&text);
        source = find<TDataSource>("dsMain");
        // Linking the dataset is the step that loads every bound control.
        source->SetDataSet(cds);
        name = find<TDBEdit>("edtName");
        code = find<TDBEdit>("edtCode");
        check = find<TDBCheckBox>("chkActive");
        born = find<TDBDateTimeCombo>("edtBorn");
        other = find<TEdit>("edtOther");
        combo = find<TDBComboBox>("cboKind");
        radio = find<TDBRadioGroup>("rgKind");
    }
    void TearDown() override { delete form; }

    template <class T> T* find(const char* n) {
        // A missing name or a component of another class gives a non-fatal failure that names it,
        // and null is returned.
        auto* c = dynamic_cast<T*>(form->FindComponent(n));
        EXPECT_NE(c, nullptr) << n;
        return c;
    }
    void show() {
        form->Show();
        // Lets queued window messages run so the shown form can take focus and keys.
        testdriver::ProcessMessages();
    }

    NameText text;
    TForm* form = nullptr;
    TClientDataSet* cds = nullptr;
    TDataSource* source = nullptr;
    TDBEdit* name = nullptr;
    TDBEdit* code = nullptr;
    TDBCheckBox* check = nullptr;
    TDBDateTimeCombo* born = nullptr;
    TEdit* other = nullptr;
    TDBComboBox* combo = nullptr;
    TDBRadioGroup* radio = nullptr;
};

TEST_F(DBCtrlsTest, ControlsShowTheDisplayTextAndFollowTheRecord) {
    EXPECT_EQ(name->Text(), "<Alice>");
    EXPECT_EQ(find<TDBText>("txtName")->Caption(), "<Alice>");
    // MaxLength comes from NAME's declared size of 10.
    EXPECT_EQ(name->MaxLength(), 10) << "a string field limits typing to its size";
    EXPECT_TRUE(check->Checked());
    cds->Next();
    EXPECT_EQ(name->Text(), "<Bob>");
    EXPECT_EQ(find<TDBText>("txtName")->Caption(), "<Bob>");
    EXPECT_EQ(check->State(), cbUnchecked);
    // Editing shows the edit text; cancelling the display text again.
    cds->Edit();
    // Entering edit mode switches the edit to the handler's edit text, without brackets.
    EXPECT_EQ(name->Text(), "Bob");
    cds->Cancel();
    EXPECT_EQ(name->Text(), "<Bob>");
    source->SetDataSet(nullptr);
    // Detaching the dataset empties the control.
    EXPECT_EQ(name->Text(), "");
}

TEST_F(DBCtrlsTest, TypingEditsTheDatasetAndExitWritesTheEditText) {
    show();
    testdriver::Focus(name);
    // The text lands at the caret, so the tests below look for "Zed" inside the result rather than
    // comparing it whole.
    testdriver::TypeText("Zed");
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Alice") << "written on exit, not per key";
    AnsiString typed = name->Text();
    EXPECT_NE(typed.find("Zed"), AnsiString::npos) << typed;
    testdriver::Focus(other);
    // Leaving the control writes its unbracketed edit text to the field.
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), typed);
    cds->Post();
    // After the post the edit is back in browse display, so the handler brackets the new value.
    EXPECT_EQ(name->Text(), "<" + typed + ">");
}

TEST_F(DBCtrlsTest, PostWritesAPendingTypedValue) {
    show();
    testdriver::Focus(name);
    // Selecting everything first means typing replaces "Alice" entirely.
    name->SelectAll();
    testdriver::TypeText("Max");
    AnsiString typed = name->Text();
    EXPECT_NE(typed, "Alice");
    cds->Post(); // still focused: the post asks the controls for their values
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), typed);
}

TEST_F(DBCtrlsTest, EscapeDropsTheTypedChange) {
    show();
    testdriver::Focus(name);
    testdriver::TypeText("Q");
    ASSERT_NE(name->Text(), "Alice");
    testdriver::SendKey(VK_ESCAPE);
    // Escape restores the field's edit text, and the following exit writes nothing, leaving the
    // record unmodified.
    EXPECT_EQ(name->Text(), "Alice");
    testdriver::Focus(other);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Alice");
    EXPECT_FALSE(cds->Modified());
}

TEST_F(DBCtrlsTest, ReadOnlyFieldDatasetOrControlRefusesTyping) {
    struct Case {
        const char* what;
        bool fieldReadOnly;
        bool dataSetReadOnly;
        bool controlReadOnly;
    };
    const Case cases[] = {
        {"field", true, false, false},
        {"dataset", false, true, false},
        {"control", false, false, true},
    };
    show();
    // Each case sets all three flags, so the previous case's read-only source is cleared before
    // the next one applies.
    for (const Case& c : cases) {
        cds->FieldByName("CODE")->SetReadOnly(c.fieldReadOnly);
        cds->SetReadOnly(c.dataSetReadOnly);
        code->SetReadOnly(c.controlReadOnly);
        source->DataEvent(deDataSetChange, nullptr); // read-only changes are not notified
        testdriver::Focus(code);
        testdriver::TypeText("X");
        // Typing into a read-only target must not put the dataset into edit mode or change the
        // text.
        EXPECT_EQ(cds->State(), dsBrowse) << c.what;
        EXPECT_EQ(code->Text(), "A1") << c.what;
        // Through the TCustomEdit base, ReadOnly reports the effective state, which is true
        // whichever of the three sources set it.
        EXPECT_TRUE(static_cast<TCustomEdit*>(code)->ReadOnly()) << c.what;
        testdriver::Focus(other);
    }
    // Clearing all three sources must make the edit writable again.
    cds->FieldByName("CODE")->SetReadOnly(false);
    cds->SetReadOnly(false);
    code->SetReadOnly(false);
    EXPECT_FALSE(static_cast<TCustomEdit*>(code)->ReadOnly());
}

TEST_F(DBCtrlsTest, CheckBoxMapsFieldValuesToStates) {
    struct Case {
        const char* value;
        TCheckBoxState state;
    };
    // Matching is case-insensitive, so "y" checks the box; "X" and "" match neither ValueChecked
    // 'Y' nor ValueUnchecked 'N' and give the grayed state.
    const Case cases[] = {
        {"Y", cbChecked}, {"N", cbUnchecked}, {"y", cbChecked}, {"X", cbGrayed}, {"", cbGrayed}};
    cds->Edit();
    for (const Case& c : cases) {
        cds->FieldByName("ACTIVE")->SetAsString(c.value);
        EXPECT_EQ(check->State(), c.state) << c.value;
    }
    // Cancelling discards the values set in the loop.
    cds->Cancel();
}

TEST_F(DBCtrlsTest, CheckBoxClickTogglesTheStoredValue) {
    show();
    ASSERT_TRUE(check->Checked());
    // Space toggles the box and puts the dataset into edit mode.
    testdriver::SendKeyTo(check, VK_SPACE);
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_FALSE(check->Checked());
    cds->Post();
    EXPECT_EQ(cds->FieldByName("ACTIVE")->AsString(), "N");
    testdriver::SendKeyTo(check, VK_SPACE);
    // The second toggle has not been posted; leaving the box writes "Y".
    testdriver::Focus(other);
    EXPECT_EQ(cds->FieldByName("ACTIVE")->AsString(), "Y");
    // A read-only field keeps the box where the value is.
    cds->Post();
    cds->FieldByName("ACTIVE")->SetReadOnly(true);
    testdriver::SendKeyTo(check, VK_SPACE);
    // With the field read-only, the key leaves the box where the stored value puts it and starts
    // no edit.
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(cds->State(), dsBrowse);
}

TEST_F(DBCtrlsTest, DateComboShowsAndStoresYyyymmddStrings) {
    // The stored "19800102" is shown as year/month/day with slashes, and Bob's empty value shows
    // as empty.
    EXPECT_EQ(born->Text(), "1980/01/02");
    cds->Next();
    EXPECT_EQ(born->Text(), "");
    cds->First();
    cds->Edit();
    born->SetText("2001/2/3");
    cds->Post();
    // "2001/2/3" is parsed and stored zero-padded as "20010203", then shown back as "2001/02/03".
    EXPECT_EQ(cds->FieldByName("BORN")->AsString(), "20010203");
    EXPECT_EQ(born->Text(), "2001/02/03");
    // Not a date: the post fails and the record keeps its value.
    cds->Edit();
    born->SetText("2001/13/40");
    // Month 13 and day 40 fail conversion, so the post throws and the dataset stays in edit mode
    // with the field unchanged.
    EXPECT_THROW(cds->Post(), EConvertError);
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_EQ(cds->FieldByName("BORN")->AsString(), "20010203");
    // Cleared text clears the field.
    born->SetText("");
    cds->Post();
    EXPECT_TRUE(cds->FieldByName("BORN")->IsNull());
    // Stored eight characters that are no date show as they are.
    for (const char* stored : {"20011340", "2001AB03", "ABCD0102"}) {
        cds->Edit();
        cds->FieldByName("BORN")->SetAsString(stored);
        cds->Post();
        EXPECT_EQ(born->Text(), stored);
    }
}

TEST_F(DBCtrlsTest, ComboShowsTheDisplayTextOfTheStoredCode) {
    ASSERT_EQ(combo->Items()->Count(), 3);
    // The base-class Items list holds only the part before each tab, the part the user sees.
    EXPECT_EQ(combo->TCustomComboBox::Items()->Strings(0), "Retail") << "the list shows displays";
    // The stored code "W" is the part after the tab in "Wholesale", so its display and index 1 are
    // shown.
    EXPECT_EQ(combo->Text(), "Wholesale");
    EXPECT_EQ(combo->ItemIndex(), 1);
    cds->Next(); // "Z": no item has it
    EXPECT_EQ(combo->Text(), "Z");
    EXPECT_EQ(combo->ItemIndex(), -1);
    // In drop-down-list style an unmatched code such as Bob's "Z" shows as empty text; First then
    // Next reloads the record under the new style.
    combo->SetStyle(csDropDownList);
    cds->First();
    cds->Next();
    EXPECT_EQ(combo->Text(), "");
    // The style is restored so later checks use the drop-down behaviour.
    combo->SetStyle(csDropDown);
    // A line without a tab is its own code.
    EXPECT_EQ(combo->DisplayOfCode("Other"), "Other");
    EXPECT_EQ(combo->IndexOfCode("Other"), 2);
}

TEST_F(DBCtrlsTest, ComboStoresTheCodeOfTheChosenOrTypedText) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Typed text: the code of a matching display (any case), else the text itself.
    const Case typedCases[] = {{"retail", "R"}, {"Wholesale", "W"}, {"Misc", "Misc"}};
    show();
    // Simulates the user choosing item 0, which starts an edit whose value is the code "R".
    combo->SelectedByWindow(0);
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_EQ(combo->Text(), "Retail") << "entering edit mode keeps the choice";
    cds->Post();
    EXPECT_EQ(cds->FieldByName("KIND")->AsString(), "R");
    for (const Case& c : typedCases) {
        // "retail" matches the display "Retail" ignoring case and stores "R"; "Misc" matches no
        // display and is stored as typed, within KIND's five characters.
        ASSERT_TRUE(combo->TextEditedByWindow(c.typed)) << c.typed;
        cds->Post();
        EXPECT_EQ(cds->FieldByName("KIND")->AsString(), c.stored) << c.typed;
    }
    // A read-only field refuses the choice and shows the stored value again.
    cds->FieldByName("KIND")->SetReadOnly(true);
    combo->SelectedByWindow(1);
    EXPECT_EQ(cds->State(), dsBrowse);
    // The refused choice leaves the text at "Misc", the value stored by the last typed case.
    EXPECT_EQ(combo->Text(), "Misc");
}

TEST_F(DBCtrlsTest, RadioGroupMapsValuesToItems) {
    // Stored "W" sits at index 1 of Values.
    EXPECT_EQ(radio->ItemIndex(), 1);
    EXPECT_EQ(radio->Value(), "W");
    cds->Next(); // "Z" has no item
    EXPECT_EQ(radio->ItemIndex(), -1);
    radio->ItemClickedByWindow(0);
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_EQ(radio->ItemIndex(), 0);
    cds->Post();
    EXPECT_EQ(cds->FieldByName("KIND")->AsString(), "R");
    // Without a Values line the item's caption is the value.
    radio->Values()->Clear();
    EXPECT_EQ(radio->ItemIndex(), -1);
    radio->ItemClickedByWindow(1);
    cds->Post();
    // The caption "Wholesale" is cut to KIND's five characters.
    EXPECT_EQ(cds->FieldByName("KIND")->AsString(), "Whole") << "truncated to the field size";
    cds->FieldByName("KIND")->SetReadOnly(true);
    radio->ItemClickedByWindow(0);
    // The click is refused on the read-only field, and the stored "Whole" matches no full caption,
    // so the index stays -1.
    EXPECT_EQ(radio->ItemIndex(), -1);
    EXPECT_EQ(cds->State(), dsBrowse);
}

TEST(DBCtrlsValueListTest, MatchesAnyListedValueIgnoringCase) {
    struct Case {
        const char* text;
        const char* values;
        bool match;
    };
    // Entries are separated by ';' and compared whole, ignoring case: "YT" matches neither "Y" nor
    // "T", and "Y;" contains an empty entry that "" matches.
    const Case cases[] = {{"Y", "Y", true},      {"y", "Y", true},    {"T", "Y;T", true},
                          {"", "Y;", true},      {"N", "Y;T", false}, {"YT", "Y;T", false},
                          {"True", "True", true}};
    for (const Case& c : cases)
        EXPECT_EQ(MatchesValueList(c.text, c.values), c.match) << c.text << " in " << c.values;
}

} // namespace
} // namespace rt
