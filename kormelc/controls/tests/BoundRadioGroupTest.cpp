// TZvDBRadioGroup: codes of items, field to selection, clicks, keys and write-back.

#include <gtest/gtest.h>

#include "controls/ZvDBRadioGroup.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

namespace kc {
namespace {

// The three items get the codes "1", "By day" and "C". The empty second Values line falls back to
// its caption, and the third item has no Values line at all. OnChange is found by the name
// rgMethodChange, which is registered below.
constexpr const char* layout = R"(object frmRadio: TForm
  Left = 10
  Top = 10
  Width = 300
  Height = 200
  object dsMain: TDataSource
  end
  object rgMethod: TZvDBRadioGroup
    Left = 8
    Top = 8
    Width = 200
    Height = 100
    Caption = 'Method'
    DataSource = dsMain
    DataField = 'METHOD'
    Items.Strings = (
      'By document'
      'By day'
      'C')
    Values.Strings = (
      '1'
      '')
    OnChange = rgMethodChange
    TabOrder = 0
  end
  object edOther: TEdit
    Left = 8
    Top = 120
    TabOrder = 1
  end
end
)";

// The form records the group's Value each time OnChange fires, so the tests can compare the order
// of the changes.
class TfrmRadio : public rt::TForm {
    RT_CLASS(TfrmRadio, rt::TForm)
public:
    using rt::TForm::TForm;
    void rgMethodChange(rt::TObject*) {
        auto* group = dynamic_cast<TZvDBRadioGroup*>(FindComponent("rgMethod"));
        // "?" is recorded if rgMethod is not found or is not a TZvDBRadioGroup.
        changes.push_back(group ? group->Value() : "?");
    }
    std::vector<rt::AnsiString> changes;
};

} // namespace

// Registering the method under its name is what lets the layout's OnChange line bind to it.
RT_REGISTER_CLASS(TfrmRadio, [](rt::ClassBuilder<TfrmRadio>& b) {
    b.method<&TfrmRadio::rgMethodChange>("rgMethodChange");
})

namespace {

class BoundRadioGroupTest : public ::testing::Test {
protected:
    // The three records cover a code taken from Values, a code taken from a caption, and a code
    // that no item has. The dataset is attached last, after the group has been found, so the group
    // first reads the field on record "1".
    void SetUp() override {
        form = rt::TForm::CreateFromLayout<TfrmRadio>(nullptr, layout);
        cds = new rt::TClientDataSet(form);
        cds->FieldDefs()->Add("METHOD", rt::ftString, 12);
        cds->CreateDataSet();
        cds->AppendRecord({"1"});
        cds->AppendRecord({"By day"});
        cds->AppendRecord({"9"});
        cds->First();
        source = dynamic_cast<rt::TDataSource*>(form->FindComponent("dsMain"));
        group = dynamic_cast<TZvDBRadioGroup*>(form->FindComponent("rgMethod"));
        ASSERT_NE(group, nullptr);
        source->SetDataSet(cds);
    }
    void TearDown() override { delete form; }
    rt::TField* field() { return cds->FieldByName("METHOD"); }
    void show() {
        form->Show();
        rt::testdriver::ProcessMessages();
    }

    TfrmRadio* form = nullptr;
    rt::TClientDataSet* cds = nullptr;
    rt::TDataSource* source = nullptr;
    TZvDBRadioGroup* group = nullptr;
};

TEST_F(BoundRadioGroupTest, ShortOrEmptyValuesFallBackToTheCaptions) {
    EXPECT_EQ(group->CodeOf(0), "1");
    EXPECT_EQ(group->CodeOf(1), "By day") << "an empty Values line";
    EXPECT_EQ(group->CodeOf(2), "C") << "beyond the Values list";
    EXPECT_EQ(group->CodeOf(3), "");
    EXPECT_EQ(group->CodeOf(-1), "");
}

// The item index follows the records as 0, 1 and then -1, while Value still holds "9" with no item
// selected. Posting "9" again adds nothing to the changes, and detaching the dataset clears Value
// to "".
TEST_F(BoundRadioGroupTest, FieldSelectsTheFirstItemWithItsCodeAndFiresOnChange) {
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(group->Value(), "1");
    cds->Next();
    EXPECT_EQ(group->ItemIndex(), 1);
    cds->Next();
    EXPECT_EQ(group->ItemIndex(), -1) << "no item has code 9";
    EXPECT_EQ(group->Value(), "9");
    cds->Edit();
    field()->SetAsString("9");
    cds->Post();
    EXPECT_EQ(form->changes, (std::vector<rt::AnsiString>{"1", "By day", "9"}))
        << "an unchanged code fires nothing";
    source->SetDataSet(nullptr);
    EXPECT_EQ(group->Value(), "");
}

// ItemClickedByWindow(2) acts as a click on item "C". The click starts editing, makes "C" current
// and fires OnChange once; posting then writes the code.
TEST_F(BoundRadioGroupTest, ClickMakesTheCodeCurrentAndPostWritesIt) {
    show();
    form->changes.clear();
    group->ItemClickedByWindow(2);
    EXPECT_EQ(cds->State(), rt::dsEdit);
    EXPECT_EQ(group->Value(), "C");
    EXPECT_EQ(form->changes, (std::vector<rt::AnsiString>{"C"}));
    cds->Post();
    EXPECT_EQ(field()->AsString(), "C");
}

// Both a read-only dataset and the group's own ReadOnly flag refuse the click, so item 0 and its
// code "1" stay current.
TEST_F(BoundRadioGroupTest, ReadOnlyRecordRefusesTheClick) {
    show();
    cds->SetReadOnly(true);
    group->ItemClickedByWindow(1);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(group->Value(), "1");
    cds->SetReadOnly(false);
    group->SetReadOnly(true);
    group->ItemClickedByWindow(1);
    EXPECT_EQ(group->ItemIndex(), 0);
}

// Values stay at their own indexes. With "2", "1" the code "1" is on item 1. Inserting "First" as
// item 0 gives "First" the code "2" and leaves code "1" on item 1, "By document". Inserting "0" at
// the top of Values moves "1" to item 2, "By day".
TEST_F(BoundRadioGroupTest, ChangedItemsOrValuesSelectTheCurrentCodeAgain) {
    // The code stays "1"; new lists put it on another item (a regression: an unchanged code
    // used to keep the old item selected).
    rt::TStringList values;
    values.Add("2");
    values.Add("1");
    group->SetValues(&values);
    EXPECT_EQ(group->ItemIndex(), 1);
    group->Items()->Insert(0, "First");
    EXPECT_EQ(group->ItemIndex(), 1) << "First has code First; item 1 has code 2";
    group->Values()->Insert(0, "0");
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(group->Value(), "1");
}

// Space starts editing, and the click makes "By day" current. Escape goes back to the field's "1"
// and to item 0.
TEST_F(BoundRadioGroupTest, KeysStartEditingAndEscapeResets) {
    show();
    rt::testdriver::Focus(group);
    rt::testdriver::SendKey(rt::VK_SPACE);
    EXPECT_EQ(cds->State(), rt::dsEdit);
    group->ItemClickedByWindow(1);
    EXPECT_EQ(group->Value(), "By day");
    rt::testdriver::SendKey(rt::VK_ESCAPE);
    EXPECT_EQ(group->Value(), "1");
    EXPECT_EQ(group->ItemIndex(), 0);
}

struct Refuser {
    void Validate(rt::TField*) { throw rt::Exception("refused"); }
};

// The first DoExit meets the throwing validator and keeps the focus on the group. With the
// validator removed, leaving writes "C".
TEST_F(BoundRadioGroupTest, FailedWriteOnExitKeepsTheFocusAndRaises) {
    Refuser refuser;
    field()->OnValidate = rt::TFieldNotifyEvent::bind<&Refuser::Validate>(&refuser);
    show();
    rt::testdriver::Focus(group);
    group->ItemClickedByWindow(2);
    EXPECT_THROW(group->DoExit(), rt::Exception);
    EXPECT_TRUE(group->Focused());
    field()->OnValidate = {};
    group->DoExit();
    EXPECT_EQ(field()->AsString(), "C");
}

} // namespace
} // namespace kc
