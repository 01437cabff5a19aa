// The maintenance forms' rules that need no server: merging required-field lists, EX_POWER,
// the user-setting answers, the calculator's percent rule and the page-end controls.

#include <gtest/gtest.h>

#include <memory>

#include "controls/FDBGrid.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {

// A single-table window over a local dataset with declared fields, as a concrete module
// declares them: the data module gives it the selection column.
class TfrmSelectProbe : public TfrmSingle {
    RT_CLASS(TfrmSelectProbe, TfrmSingle)
public:
    using TfrmSingle::TfrmSingle;
    // The data module is created, owned by the form, before the base FormCreate runs, so the base
    // finds DataModule already set.
    void FormCreate(rt::TObject* Sender) override {
        DataModule = std::make_unique<TdmSingle>(this).release();
        TfrmSingle::FormCreate(Sender);
    }
};

RT_REGISTER_CLASS(TfrmSelectProbe)

namespace {

using rt::AnsiString;

// Dataset names match without regard to case, and a merged entry moves to the end under the added
// spelling; for example CDSMAIN:MB003,mb001 merged into cdsMain:MB001,MB002 gives
// CDSMAIN:MB001,MB002,MB003, with mb001 dropped as a duplicate.
TEST(BaseFormTest, RequiredFieldListsMergeByDataSet) {
    struct Case {
        const char* name;
        const char* current;
        const char* added;
        const char* merged;
    };
    // Entries with an empty dataset name or an empty field list are dropped, spaces around field
    // names are trimmed, and the current list's fields stay ahead of the added ones.
    const Case cases[] = {
        {"appended", "cdsMain:MB001", "cdsBody:ITEM", "cdsMain:MB001;cdsBody:ITEM"},
        {"same dataset moves to the end with both lists", "cdsMain:MB001,MB002;cdsBody:ITEM",
         "CDSMAIN:MB003,mb001", "cdsBody:ITEM;CDSMAIN:MB001,MB002,MB003"},
        {"empty names and lists dropped", "", ";cdsMain:;:MB001;cdsMain:MB019;", "cdsMain:MB019"},
        {"duplicates inside one entry", "", "cdsMain:MB001, MB001 ,MB002", "cdsMain:MB001,MB002"},
        {"merging the list itself changes nothing", "cdsMain:MB001;cdsBody:ITEM",
         "cdsMain:MB001;cdsBody:ITEM", "cdsMain:MB001;cdsBody:ITEM"},
        {"the user's fields after the form's", "cdsMain:MB001", ";cdsMain:MB019,MB003",
         "cdsMain:MB001,MB019,MB003"},
        {"nothing", "", "", ""},
    };
    // The case name is streamed so a failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(MergeRequiredFields(c.current, c.added), c.merged) << c.name;
}

// Y enables btnDelete and N disables btnAdd; the empty entry, the unknown name and the entry
// without "=" change nothing.
TEST(BaseFormTest, ExPowerSetsEnabledOfTheNamedComponents) {
    rt::TForm form(nullptr);
    auto* add = std::make_unique<rt::TButton>(&form).release();
    add->SetName("btnAdd");
    auto* remove = std::make_unique<rt::TButton>(&form).release();
    remove->SetName("btnDelete");
    remove->SetEnabled(false);
    ApplyExPower(form, "btnDelete=Y;;btnAdd=N;missing=Y;btnEdit");
    EXPECT_FALSE(add->Enabled());
    EXPECT_TRUE(remove->Enabled());
    // A lower-case y counts as not Y, so btnAdd stays disabled.
    ApplyExPower(form, "btnAdd=y");
    EXPECT_FALSE(add->Enabled()) << "only an upper-case Y enables";
}

// Only the exact text True in the named child of the root gives true, and other text gives false;
// a missing element or unreadable XML gives the default, and a nested element is not read as True.
TEST(BaseFormTest, UserSettingAnswersGiveTheFlagOrTheDefault) {
    struct Case {
        const char* name;
        const char* xml;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {"true", "<Settings><IsKeepOnAdd>True</IsKeepOnAdd></Settings>", false, true},
        {"other text", "<Settings><IsKeepOnAdd>False</IsKeepOnAdd></Settings>", true, false},
        {"lower case is not true", "<Settings><IsKeepOnAdd>true</IsKeepOnAdd></Settings>", true,
         false},
        {"element missing", "<Settings><Other>True</Other></Settings>", true, true},
        {"not a child of the root", "<S><x><IsKeepOnAdd>True</IsKeepOnAdd></x></S>", false, false},
        {"unreadable", "<Settings><IsKeepOnAdd>", true, true},
        {"empty answer", "", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDefineFlag(c.xml, "IsKeepOnAdd", c.defaultValue), c.expected) << c.name;
}

// A float field shown as a percentage when edited, as the percent format handlers do.
class TPercentProbe : public rt::TComponent {
public:
    using rt::TComponent::TComponent;
    // The edit text, where DisplayText is false, shows the value times a hundred with a percent
    // sign, so 0.2 is edited as "20%", while the display text stays "0.2".
    void GetText(rt::TField* Sender, AnsiString& Text, bool DisplayText) {
        const double value = Sender->AsFloat();
        Text = DisplayText ? rt::FloatToStr(value) : rt::FloatToStr(value * 100) + "%";
    }
};

// The calculator's 0.15 is written as "15" (0.15 × 100) to the field with the percent text handler
// and unchanged to the plain field.
TEST(BaseFormTest, TheCalculatorWritesPercentFieldsTimesAHundred) {
    TPercentProbe owner(nullptr);
    rt::TClientDataSet data(&owner);
    data.FieldDefs()->Add("RATE", rt::ftFloat);
    data.FieldDefs()->Add("PLAIN", rt::ftFloat);
    data.CreateDataSet();
    data.FieldByName("RATE")->OnGetText =
        rt::TFieldGetTextEvent::bind<&TPercentProbe::GetText>(&owner);
    data.Append();
    // Both fields hold a value in an appended record, so only the text handler tells them apart.
    data.FieldByName("RATE")->SetAsFloat(0.2);
    data.FieldByName("PLAIN")->SetAsFloat(0.2);
    EXPECT_EQ(CalculatorFieldValue(*data.FieldByName("RATE"), "0.15"), "15");
    EXPECT_EQ(CalculatorFieldValue(*data.FieldByName("PLAIN"), "0.15"), "0.15");
}

// Only a page's direct children count, and invisible ones are left out: the first page ends at tab
// order 1 because its tab order 2 edit is hidden.
TEST(BaseFormTest, EachPageEndsWithItsHighestTabOrderAmongItsOwnControls) {
    rt::TForm form(nullptr);
    auto* pages = std::make_unique<rt::TPageControl>(&form).release();
    pages->SetParent(&form);
    // Each sheet is owned by the form and joined to the page control; the page names decide which
    // pages are left out.
    auto page = [&](const char* name) {
        auto* sheet = std::make_unique<rt::TTabSheet>(&form).release();
        sheet->SetName(name);
        sheet->SetPageControl(pages);
        return sheet;
    };
    auto edit = [&](rt::TWinControl* parent, int tabOrder) {
        auto* e = std::make_unique<rt::TEdit>(&form).release();
        e->SetParent(parent);
        e->SetTabOrder(tabOrder);
        return e;
    };
    rt::TTabSheet* first = page("tbsHead1");
    rt::TTabSheet* second = page("tbsHead2");
    rt::TTabSheet* udf = page("tbsUDF");
    rt::TTabSheet* browse = page("tbsBrowse");
    edit(first, 0);
    rt::TEdit* firstEnd = edit(first, 1);
    rt::TEdit* hidden = edit(first, 2);
    hidden->SetVisible(false);
    auto* panel = std::make_unique<rt::TPanel>(&form).release();
    panel->SetParent(second);
    panel->SetTabOrder(0);
    // The panel's edit has tab order 5, but it sits one level down, so it cannot end the second
    // page.
    edit(panel, 5);
    auto* group = std::make_unique<rt::TRadioGroup>(&form).release();
    group->SetParent(second);
    group->SetTabOrder(1);
    edit(udf, 0);
    edit(browse, 0);
    // The panel counts as one control (its edit does not), the radio group as one; the
    // user-defined and browse pages are left out.
    EXPECT_EQ(FindPageEndControls(*pages), (std::vector<rt::TWinControl*>{firstEnd, group}));
}

TEST(SingleGridTest, SpaceOnTheSelectionColumnSelectsAndADoubleClickElsewhereOpensPageOne) {
    // The form is created by class together with the module's library path and cast to the
    // single-table window it derives from.
    std::unique_ptr<TfrmSingle> form(static_cast<TfrmSingle*>(
        CreateRadicalForm(TfrmSelectProbe::StaticClass(), "/opt/kormel/AJSI05C.so")));
    auto* module = form->SingleModule();
    rt::TClientDataSet* data = module->cdsMain;
    // The string fields are declared before CreateDataSet, so the dataset is built from them as a
    // concrete module declares them.
    for (const char* name : {"MB001", "MB002"}) {
        auto* field = std::make_unique<rt::TStringField>(module).release();
        field->SetFieldName(name);
        field->SetSize(4);
        field->SetDataSet(data);
    }
    data->CreateDataSet();
    // Three records that differ only in MB002.
    for (const char* type : {"1101", "1102", "1103"})
        data->AppendRecord({rt::Variant("C0"), rt::Variant(type)});
    data->First();
    // Asserted, not expected, because every later step dereferences the selection field.
    ASSERT_NE(module->MultiSelectField(), nullptr);
    // Grid and controls are moved to the module's data source before the form is shown.
    form->RelinkDataSources(module->dsMain);
    form->SetBounds(0, 0, 600, 400);
    form->Show();
    form->pgHead->SetActivePage(form->tbsBrowse);
    rt::testdriver::Focus(form->gdHead);
    form->gdHead->SetSelectedField(module->MultiSelectField());
    // Space on the selection column marks the current record Y; the next record stays N.
    rt::testdriver::SendKey(rt::VK_SPACE);
    EXPECT_EQ(module->MultiSelectField()->DisplayText(), "Y");
    data->Next();
    EXPECT_EQ(module->MultiSelectField()->DisplayText(), "N");
    // A double click on the selection column also selects, and the browse page stays active.
    form->gdHeadDblClick(form->gdHead);
    EXPECT_EQ(module->MultiSelectField()->DisplayText(), "Y") << "a double click selects too";
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsBrowse);
    // A click on a title of the selection column does not sort.
    form->gdHeadTitleButtonClick(form->gdHead, "MultiSelected");
    EXPECT_EQ(module->SortField(), nullptr);
    // A double click on an ordinary column switches to the first head page instead.
    form->gdHead->SetSelectedField(data->FieldByName("MB002"));
    form->gdHeadDblClick(form->gdHead);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // Two records are selected at this point; unselecting all brings the count to 0.
    form->miUnSelectAllClick(nullptr);
    EXPECT_EQ(form->gdHead->SelectedCount(), 0);
}

} // namespace
} // namespace kc::testing
