// The expectations of scripted sessions on a window with a mode, a status bar and controls.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ScriptChecks.h"
#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/TypInfo.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace host::testing {

// A maintenance-like window publishing its mode.
class TfrmModeProbe : public rt::TForm {
    RT_CLASS(TfrmModeProbe, rt::TForm)
public:
    using TForm::TForm;
    // Published through the registration below; ExpectFormMode reads it by name, which is why a
    // plain TForm answers "has no published property FormMode".
    rt::Integer FormMode = 0;
};

} // namespace host::testing

namespace host::testing {
// Registers FormMode as an integer property under that name, so the checks can find it by name
// instead of through the C++ type.
RT_REGISTER_CLASS(TfrmModeProbe, [](rt::ClassBuilder<TfrmModeProbe>& b) {
    b.integer("FormMode", &TfrmModeProbe::FormMode);
})
} // namespace host::testing

namespace host::testing {
namespace {

// Runs each check: "" when it holds, else the reason it gives.
struct CheckCase {
    // what names the case in the trace; error "" means check must not throw, and otherwise it is
    // the exact message expected.
    const char* what;
    std::function<void()> check;
    const char* error;
};

// A case passes when check returns and error is "", or when it throws rt::Exception whose
// Message() equals error exactly; other exception types are not caught here.
void runChecks(const std::vector<CheckCase>& cases) {
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.check();
            EXPECT_STREQ(c.error, "");
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

class ScriptChecksTest : public ::testing::Test {
protected:
    // The probe form frmProbe is in mode 1 and holds a disabled red edit with the text "C0" and a
    // status bar with the two panels "Edit" and "3 rows"; frmPlain has neither a mode nor a status
    // bar.
    void SetUp() override {
        form = std::make_unique<TfrmModeProbe>(nullptr);
        form->SetName("frmProbe");
        form->FormMode = 1;
        edit = make<rt::TEdit>("edtCode");
        edit->SetColor(rt::clRed);
        edit->SetEnabled(false);
        edit->SetText("C0");
        bar = make<rt::TStatusBar>("sbMain");
        bar->Panels()->Add()->SetText("Edit");
        bar->Panels()->Add()->SetText("3 rows");
        plain = std::make_unique<rt::TForm>(nullptr);
        plain->SetName("frmPlain");
    }

    template <class T> T* make(const char* name) {
        // release() leaves the unique_ptr empty; the test keeps only the raw pointer, with form
        // given as owner and parent.
        auto* c = std::make_unique<T>(form.get()).release();
        c->SetName(name);
        c->SetParent(form.get());
        return c;
    }

    std::unique_ptr<TfrmModeProbe> form;
    std::unique_ptr<rt::TForm> plain;
    rt::TEdit* edit = nullptr;
    rt::TStatusBar* bar = nullptr;
};

TEST_F(ScriptChecksTest, ExpectationsPassOrNameWhatTheyFound) {
    // Red passes by name, by the number 255 and by "$000000FF"; each failure message names the
    // component, what it found and what was expected.
    runChecks({
        {"disabled", [&] { ExpectEnabled(*edit, false); }, ""},
        {"not enabled", [&] { ExpectEnabled(*edit, true); },
         "edtCode is not enabled, expected enabled yes"},
        {"visible", [&] { ExpectVisible(*edit, true); }, ""},
        {"not hidden", [&] { ExpectVisible(*edit, false); },
         "edtCode is visible, expected visible no"},
        {"colour by name", [&] { ExpectColor(*edit, "clRed"); }, ""},
        {"colour by number", [&] { ExpectColor(*edit, "255"); }, ""},
        {"colour by hex", [&] { ExpectColor(*edit, "$000000FF"); }, ""},
        {"another colour", [&] { ExpectColor(*edit, "clBlue"); },
         "edtCode has colour clRed, expected clBlue"},
        {"no colour", [&] { ExpectColor(*edit, "reddish"); }, "\"reddish\" is not a colour"},
        {"mode", [&] { ExpectFormMode(*form, 1); }, ""},
        {"another mode", [&] { ExpectFormMode(*form, 2); }, "frmProbe is in mode 1, expected 2"},
        {"no mode", [&] { ExpectFormMode(*plain, 0); },
         "frmPlain (TForm) has no published property FormMode"},
        {"panel 0", [&] { ExpectStatusText(*form, 0, "Edit"); }, ""},
        {"panel 1", [&] { ExpectStatusText(*form, 1, "3 rows"); }, ""},
        {"other text", [&] { ExpectStatusText(*form, 0, "Browse"); },
         "sbMain panel 0 shows \"Edit\", expected \"Browse\""},
        {"no such panel", [&] { ExpectStatusText(*form, 2, ""); },
         "sbMain has 2 panel(s), not panel 2"},
        {"no status bar", [&] { ExpectStatusText(*plain, 0, ""); }, "frmPlain has no status bar"},
        {"text property", [&] { ExpectProperty(*edit, "Text", "C0"); }, ""},
        {"property path", [&] { ExpectProperty(*edit, "Font.Name", edit->Font()->Name()); }, ""},
        {"other value", [&] { ExpectProperty(*form, "Name", "frmOther"); },
         "frmProbe.Name is \"frmProbe\", expected \"frmOther\""},
    });
}

TEST_F(ScriptChecksTest, SimplePanelAndUnknownProperties) {
    // With SimplePanel set, panel 0 reads SimpleText, and asking for panel 1 throws.
    bar->SetSimplePanel(true);
    bar->SetSimpleText("Ready");
    EXPECT_NO_THROW(ExpectStatusText(*form, 0, "Ready"));
    EXPECT_THROW(ExpectStatusText(*form, 1, "Ready"), rt::Exception);
    // The reason names the component and the property asked for.
    try {
        ExpectProperty(*edit, "NoSuchThing", "x");
        ADD_FAILURE() << "accepted an unknown property";
    } catch (const rt::Exception& e) {
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with "edtCode.NoSuchThing: ".
        EXPECT_EQ(e.Message().rfind("edtCode.NoSuchThing: ", 0), 0u) << e.Message();
    }
}

TEST_F(ScriptChecksTest, FindsTheFormItsComponentsAndRefusesTheRest) {
    // The form's own name matches regardless of case: "FRMPROBE" finds frmProbe.
    EXPECT_EQ(&FindScriptComponent(*form, "FRMPROBE"), form.get());
    EXPECT_EQ(&FindScriptControl(*form, "edtCode"), edit);
    EXPECT_THROW(FindScriptControl(*form, "edtNothing"), rt::Exception);
    // A component that is no control is found, but not as a control.
    auto* plainComponent = std::make_unique<rt::TComponent>(form.get()).release();
    plainComponent->SetName("cmpData");
    EXPECT_EQ(&FindScriptComponent(*form, "cmpData"), plainComponent);
    EXPECT_THROW(FindScriptControl(*form, "cmpData"), rt::Exception);
}

// A window over a data module with cdsMain (three document types), a data grid and a string
// grid with a title row, and the three kinds of item controls.
class ScriptDataChecksTest : public ScriptChecksTest {
protected:
    // Adds the data module dmProbe holding cdsMain with MQ001 (size 4) and MQ002 (size 20), a data
    // grid over dsMain, a string grid and three item controls whose change events are recorded.
    void SetUp() override {
        ScriptChecksTest::SetUp();
        auto* module = std::make_unique<rt::TDataModule>(form.get()).release();
        module->SetName("dmProbe");
        cds = std::make_unique<rt::TClientDataSet>(module).release();
        cds->SetName("cdsMain");
        cds->FieldDefs()->Add("MQ001", rt::ftString, 4);
        cds->FieldDefs()->Add("MQ002", rt::ftString, 20);
        cds->CreateDataSet();
        cds->AppendRecord({"A1", "Purchase"});
        cds->AppendRecord({"B2", "Sale"});
        cds->AppendRecord({"C3", ""});
        // First then Next leaves record 2 (B2, Sale) current, which is the record ExpectData
        // reads.
        cds->First();
        cds->Next();
        auto* source = std::make_unique<rt::TDataSource>(form.get()).release();
        source->SetName("dsMain");
        source->SetDataSet(cds);
        dbGrid = make<rt::TDBGrid>("grdBrowse");
        dbGrid->SetDataSource(source);
        strings = make<rt::TStringGrid>("grdList");
        strings->SetColCount(3);
        strings->SetRowCount(3);
        strings->SetFixedCols(1);
        strings->SetFixedRows(1);
        // Row 0 holds the titles, "Code" in column 1 and "Name" elsewhere; every other cell reads
        // "r/c", so cell (2,2) is "2/2".
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                strings->SetCells(c, r,
                                  r == 0 ? (c == 1 ? "Code" : "Name")
                                         : std::to_string(r) + "/" + std::to_string(c));
        combo = make<rt::TComboBox>("cboKind");
        list = make<rt::TListBox>("lstKind");
        group = make<rt::TRadioGroup>("rgKind");
        for (rt::TStrings* items : {combo->Items(), list->Items(), group->Items()}) {
            items->Add("Purchase");
            items->Add("Sale");
        }
        // All three events go to changed, so the test can see which control's own event ran.
        combo->OnChange = rt::TNotifyEvent::bind<&ScriptDataChecksTest::changed>(this);
        list->OnClick = rt::TNotifyEvent::bind<&ScriptDataChecksTest::changed>(this);
        group->OnClick = rt::TNotifyEvent::bind<&ScriptDataChecksTest::changed>(this);
    }
    // Records the sender; dynamic_cast leaves nullptr when the sender is no TComponent.
    void changed(rt::TObject* sender) { changedBy = dynamic_cast<rt::TComponent*>(sender); }

    rt::TClientDataSet* cds = nullptr;
    rt::TDBGrid* dbGrid = nullptr;
    rt::TStringGrid* strings = nullptr;
    rt::TComboBox* combo = nullptr;
    rt::TListBox* list = nullptr;
    rt::TRadioGroup* group = nullptr;
    rt::TComponent* changedBy = nullptr;
};

TEST_F(ScriptDataChecksTest, DataOfTheCurrentRecord) {
    // cdsMain is used when no dataset is named, and a dotted path may start at the form and pass
    // through the data module.
    runChecks({
        {"cdsMain by default", [&] { ExpectData(*form, "MQ002", "Sale"); }, ""},
        {"named dataset", [&] { ExpectData(*form, "cdsMain.MQ001", "B2"); }, ""},
        {"dotted path", [&] { ExpectData(*form, "frmProbe.dmProbe.cdsMain.MQ001", "B2"); }, ""},
        {"other value", [&] { ExpectData(*form, "MQ002", "Purchase"); },
         "cdsMain.MQ002 is \"Sale\", expected \"Purchase\""},
        {"no field", [&] { ExpectData(*form, "MQ009", ""); }, "cdsMain has no field \"MQ009\""},
        {"no dataset", [&] { ExpectData(*form, "cdsOther.MQ001", ""); },
         "no dataset \"cdsOther\" on frmProbe or its data modules"},
        {"no data module", [&] { ExpectData(*plain, "MQ001", ""); },
         "no dataset \"cdsMain\" on frmPlain or its data modules"},
    });
    // The last record, C3, has an empty MQ002, so "" matches; once the dataset is closed, the read
    // throws.
    cds->Last();
    EXPECT_NO_THROW(ExpectData(*form, "MQ002", ""));
    cds->Close();
    EXPECT_THROW(ExpectData(*form, "MQ002", ""), rt::Exception);
}

TEST_F(ScriptDataChecksTest, ItemsOfCombosListsAndRadioGroupsAndChoosingThem) {
    for (rt::TControl* control : std::initializer_list<rt::TControl*>{combo, list, group}) {
        SCOPED_TRACE(control->Name());
        const std::string name(control->Name());
        // The expected messages are built from the control's name; the temporaries behind c_str()
        // live until runChecks returns, since the whole call is one full expression.
        runChecks({
            {"item 1", [&] { ExpectItem(*control, 1, "Sale"); }, ""},
            {"another text", [&] { ExpectItem(*control, 0, "Sale"); },
             (name + " item 0 is \"Purchase\", expected \"Sale\"").c_str()},
            {"past the end", [&] { ExpectItem(*control, 2, ""); },
             (name + " has 2 item(s), not item 2").c_str()},
            {"no such item", [&] { SelectItem(*control, "sale"); },
             (name + " has no item \"sale\" (items: \"Purchase\", \"Sale\")").c_str()},
        });
        // Choosing runs the control's own event, as the user's click does.
        changedBy = nullptr;
        SelectItem(*control, "Sale");
        EXPECT_EQ(changedBy, control);
    }
    // After the loop each control stands on item 1, and the combo box's Text follows its index.
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "Sale");
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(group->ItemIndex(), 1);
    // A disabled radio group refuses SelectItem, and its index stays at 1.
    group->SetEnabled(false);
    runChecks({
        {"disabled", [&] { SelectItem(*group, "Purchase"); }, "rgKind is disabled"},
        {"no item control", [&] { ExpectItem(*edit, 0, ""); },
         "edtCode (TEdit) is no combo box, list box or radio group"},
    });
    EXPECT_EQ(group->ItemIndex(), 1);
}

// Each data combo item is "display<TAB>code": scripts name and read only the display part, while
// choosing writes the code into the field.
TEST_F(ScriptDataChecksTest, ChoosingInADataComboStoresTheItemsCode) {
    auto* source = dynamic_cast<rt::TDataSource*>(form->FindComponent("dsMain"));
    ASSERT_NE(source, nullptr);
    auto* kind = make<rt::TDBComboBox>("cboCode");
    kind->SetDataSource(source);
    kind->SetDataField("MQ001");
    kind->Items()->Add("Purchase\tA1");
    kind->Items()->Add("Sale\tB2");
    kind->Items()->Add("Other\tC3");
    // The list shows the display parts: they are what a script names and reads.
    EXPECT_NO_THROW(ExpectItem(*kind, 2, "Other"));
    SelectItem(*kind, "Purchase");
    // As after the user's pick: the record is being edited, and saving it stores the code.
    EXPECT_EQ(cds->State(), rt::dsEdit);
    // Post stores A1 into the current record, which held B2 before the pick.
    cds->Post();
    EXPECT_NO_THROW(ExpectData(*form, "MQ001", "A1"));
    // A code is no display text, so naming "A1" finds no item and throws.
    EXPECT_THROW(SelectItem(*kind, "A1"), rt::Exception);
}

TEST_F(ScriptDataChecksTest, GridCellsAndRows) {
    // In the data grid, row 0 is the titles and rows 1 to 3 are the records; columns are 1-based
    // numbers or field names in any case, so row 3, column MQ001 shows C3. In the string grid, row
    // 2, column 2 reads grid cell (2,2).
    runChecks({
        {"data grid cell", [&] { ExpectCell(*dbGrid, 2, "2", "Sale"); }, ""},
        {"data grid by field", [&] { ExpectCell(*dbGrid, 1, "mq001", "A1"); }, ""},
        {"data grid title", [&] { ExpectCell(*dbGrid, 0, "1", "MQ001"); }, ""},
        {"data grid other text", [&] { ExpectCell(*dbGrid, 3, "MQ001", "B2"); },
         "grdBrowse row 3 column MQ001 shows \"C3\", expected \"B2\""},
        {"data grid past the rows", [&] { ExpectCell(*dbGrid, 4, "1", ""); },
         "grdBrowse has 3 row(s), not row 4"},
        {"data grid past the columns", [&] { ExpectCell(*dbGrid, 1, "3", ""); },
         "grdBrowse has 2 column(s), not column 3"},
        {"data grid no such field", [&] { ExpectCell(*dbGrid, 1, "MQ009", ""); },
         "grdBrowse has no column for \"MQ009\""},
        {"data grid rows", [&] { ExpectRows(*dbGrid, 3); }, ""},
        {"data grid other rows", [&] { ExpectRows(*dbGrid, 40); },
         "grdBrowse has 3 row(s), expected 40"},
        // The string grid's fixed column and title row are not counted.
        {"string grid cell", [&] { ExpectCell(*strings, 2, "2", "2/2"); }, ""},
        {"string grid by title", [&] { ExpectCell(*strings, 1, "Code", "1/1"); }, ""},
        {"string grid title", [&] { ExpectCell(*strings, 0, "1", "Code"); }, ""},
        {"string grid no title", [&] { ExpectCell(*strings, 1, "Kind", ""); },
         "grdList has no column titled \"Kind\""},
        {"string grid past the rows", [&] { ExpectCell(*strings, 3, "1", ""); },
         "grdList has 2 row(s), not row 3"},
        {"string grid rows", [&] { ExpectRows(*strings, 2); }, ""},
        {"no grid", [&] { ExpectRows(*edit, 0); }, "edtCode (TEdit) is no grid"},
    });
    strings->SetFixedRows(0);
    // With no fixed row left there is no title row, so asking for row 0 throws.
    EXPECT_THROW(ExpectCell(*strings, 0, "1", ""), rt::Exception);
}

} // namespace
} // namespace host::testing
