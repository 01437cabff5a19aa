// The user's settings document: parsing and refusals, lookups by ID, the boolean rule, and its
// application to a form's controls, data-aware combo boxes and grid fields.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/MT_Doc.h"
#include "rt/Exceptions.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/FieldDefs.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace {

using kc::TMT_Doc;

// Wraps the given components in Components under an MT_User root with CompanyID DEMO and ProgID
// AJSI05. The rest follows Components as sibling elements, such as a grid element.
std::string Doc(const std::string& components, const std::string& rest = "") {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" "
           "ProgID=\"AJSI05\"><Components>" +
           components + "</Components>" + rest + "</MT_User>";
}

class MTDocTest : public ::testing::Test {
protected:
    // Every test in these fixtures runs with KORMEL_ACP set to "936".
    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
};

TEST_F(MTDocTest, EmptyDocumentIsTheStandardTextWithAComponentsElement) {
    // A default-built document is the empty one, with no IDs and no components.
    TMT_Doc doc;
    EXPECT_EQ(doc.CompanyID(), "");
    EXPECT_EQ(doc.ProgID(), "");
    EXPECT_TRUE(doc.Components().empty());
    EXPECT_EQ(doc.ListIDSuffixes("/MT_User/Components"), "");
    EXPECT_NE(kc::MTEmptyDocument().find("<!-- HovantoERP\xD3\xC3\xBB\xA7\xC9\xE8\xD6\xC3 -->"),
              std::string_view::npos)
        << "the comment is design text in code page 936";
}

TEST_F(MTDocTest, LoadingAddsComponentsWhenTheRootHasNone) {
    // The [Components] predicate matches only because loading added the element. Taking the last
    // five characters of "xxROOT1" gives "ROOT1".
    TMT_Doc doc("<MT_User ID=\"xxROOT1\"><Grid1/></MT_User>");
    EXPECT_EQ(doc.ListIDSuffixes("/MT_User[Components]"), "ROOT1");
    // HasGrid checks for a child element of the root with the given name.
    EXPECT_TRUE(doc.HasGrid("Grid1"));
    EXPECT_FALSE(doc.HasGrid("Grid2"));
}

TEST_F(MTDocTest, ChineseValuesComeBackInTheProcessCodePage) {
    // "单头" as GB bytes in a GB2312-declared document held as process text.
    TMT_Doc doc(Doc("<Component ID=\"edName\"><Parent>\xB5\xA5\xCD\xB7</Parent></Component>"));
    EXPECT_EQ(doc.CompanyID(), "DEMO");
    EXPECT_EQ(doc.ProgID(), "AJSI05");
    EXPECT_EQ(doc.GetComponentValue("edName", "Parent"), "\xB5\xA5\xCD\xB7");
    EXPECT_EQ(doc.GetComponentValue("edName", "Parent"), kc::MTHeaderText());
}

TEST_F(MTDocTest, RefusedTextsRaiseAndKeepThePreviousDocument) {
    // The refused texts are: empty, unclosed, plain text, a comment alone, and a DTD whose
    // entities expand into one another.
    const char* refused[] = {
        "",
        "<MT_User><Components>",
        "just text",
        "<!-- only a comment -->",
        "<?xml version=\"1.0\"?><!DOCTYPE MT_User [<!ENTITY a \"aaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;\">]><MT_User><Components><Component ID=\"x\"><Caption>&b;</Caption>"
        "</Component></Components></MT_User>",
    };
    TMT_Doc doc(Doc("<Component ID=\"btnAdd\"><Caption>Add</Caption></Component>"));
    for (const char* text : refused) {
        // After a refused LoadXml the document still holds the component loaded before it.
        EXPECT_THROW(doc.LoadXml(text), kc::EMTDocError) << text;
        EXPECT_EQ(doc.GetComponentValue("btnAdd", "Caption"), "Add") << text;
        // The constructor refuses the same texts with the same exception.
        EXPECT_THROW(TMT_Doc{text}, kc::EMTDocError) << text;
    }
}

TEST_F(MTDocTest, ParseErrorNamesLineAndColumn) {
    try {
        TMT_Doc doc("<MT_User>\n<Components>\n  <Component ID=\"a></Components></MT_User>");
        FAIL() << "malformed text was accepted";
    } catch (const kc::EMTDocError& e) {
        EXPECT_NE(e.Message().find("line 3"), std::string::npos) << e.Message();
    }
}

TEST_F(MTDocTest, LookupsByIDMatchTheIDExactly) {
    const TMT_Doc doc(Doc("<Component ID=\"edA\"><Caption>A</Caption><Width>80</Width></Component>"
                          "<Component ID=\"it's\"><Caption>quoted</Caption></Component>"
                          "<Component ID=\"edB\"><Caption>B<b>bold</b></Caption></Component>",
                          "<gdMain><Field ID=\"MB001\"><DisplayLabel>Nature</DisplayLabel>"
                          "<Index>2</Index></Field></gdMain>"));
    struct Case {
        const char* id;
        const char* property;
        const char* expected;
    };
    // IDs match exactly: case counts ("eda" misses), an apostrophe in an ID still matches, and a
    // quoted expression used as an ID finds nothing. Nested markup contributes its text, so
    // "B<b>bold</b>" reads "Bbold".
    const Case components[] = {
        {"edA", "Caption", "A"},         {"edA", "Width", "80"},      {"edA", "Visible", ""},
        {"eda", "Caption", ""},          {"edC", "Caption", ""},      {"it's", "Caption", "quoted"},
        {"x' or '1'='1", "Caption", ""}, {"edB", "Caption", "Bbold"},
    };
    for (const Case& c : components)
        EXPECT_EQ(doc.GetComponentValue(c.id, c.property), c.expected) << c.id << "/" << c.property;

    EXPECT_EQ(doc.GetFieldValue("gdMain", "MB001", "DisplayLabel"), "Nature");
    EXPECT_EQ(doc.GetFieldValue("gdMain", "MB001", "Index"), "2");
    // A field lookup needs the grid element, the field ID and the property all to match.
    // "Components" is not taken as a grid.
    EXPECT_EQ(doc.GetFieldValue("gdMain", "MB002", "DisplayLabel"), "");
    EXPECT_EQ(doc.GetFieldValue("gdOther", "MB001", "DisplayLabel"), "");
    EXPECT_EQ(doc.GetFieldValue("Components", "MB001", "DisplayLabel"), "");
}

TEST_F(MTDocTest, ListIDSuffixesGivesTheLastFiveCharactersInDocumentOrder) {
    const TMT_Doc doc(Doc("<Component ID=\"cboUDF01\"/><Component ID=\"edName\"/>"
                          "<Component ID=\"cboUDF02\"/><Component ID=\"ab\"/>"
                          "<Component ID=\"cbo\xB5\xA5\xCD\xB7\xB5\xA5\xCD\xB7\"/>"));
    // Suffixes are joined with commas in document order, and edName and ab do not match the
    // predicate.
    EXPECT_EQ(doc.ListIDSuffixes("//Component[contains(@ID,'UDF')]"), "UDF01,UDF02");
    // An ID shorter than five characters comes back whole.
    EXPECT_EQ(doc.ListIDSuffixes("//Component[@ID='ab']"), "ab");
    // The last ID is "cbo" followed by eight double-byte bytes, which are four characters. Five
    // characters back therefore gives "o" plus those four.
    EXPECT_EQ(doc.ListIDSuffixes("//Component[starts-with(@ID,'cbo')]"),
              "UDF01,UDF02,o\xB5\xA5\xCD\xB7\xB5\xA5\xCD\xB7")
        << "characters, not bytes, of a Chinese ID";
    EXPECT_EQ(doc.ListIDSuffixes("//Component[@ID='none']"), "");
    // A malformed XPath raises EMTDocError rather than giving "".
    EXPECT_THROW(doc.ListIDSuffixes("//Component[@ID="), kc::EMTDocError);
}

TEST(MTSettingBooleanTest, FalseIsAnyPieceOfTheFalseTexts) {
    struct Case {
        const char* value;
        bool isFalse;
    };
    // Pieces such as "ALS", "||" and "N||F" count as false. Whole words such as "NO" and "00" do
    // not, and "" is not false.
    const Case cases[] = {{"N", true},   {"n", true},   {"FALSE", true}, {"false", true},
                          {"0", true},   {"ALS", true}, {"||", true},    {"N||F", true},
                          {"", false},   {"Y", false},  {"TRUE", false}, {"1", false},
                          {"NO", false}, {"00", false}, {"yes", false}};
    for (const Case& c : cases)
        EXPECT_EQ(kc::MTSettingIsFalse(c.value), c.isFalse) << '"' << c.value << '"';
}

// A form with the panels and page control the settings move controls between.
class MTDocFormTest : public MTDocTest {
protected:
    // Builds a form with head and foot panels and a page control whose two sheets have the
    // captions Main and More. edName starts on tbsMain.
    MTDocFormTest() {
        form->SetName("frmTest");
        pnlHead = Make<rt::TPanel>("pnlHead");
        pnlFoot = Make<rt::TPanel>("pnlFoot");
        pgHead = Make<rt::TPageControl>("pgHead");
        tbsMain = Make<rt::TTabSheet>("tbsMain");
        tbsMain->SetPageControl(pgHead);
        tbsMain->SetCaption("Main");
        tbsMore = Make<rt::TTabSheet>("tbsMore");
        tbsMore->SetPageControl(pgHead);
        tbsMore->SetCaption("More");
        edName = Make<rt::TEdit>("edName");
        edName->SetParent(tbsMain);
    }

    // The form is passed as owner. A control without a parent is placed on the form so that it
    // belongs to the window tree.
    template <class T> T* Make(const char* name) {
        auto* c = new T(form.get());
        c->SetName(name);
        if (auto* control = dynamic_cast<rt::TControl*>(c); control && !control->Parent())
            control->SetParent(form.get());
        return c;
    }

    std::unique_ptr<rt::TForm> form = std::make_unique<rt::TForm>(nullptr);
    rt::TPanel* pnlHead;
    rt::TPanel* pnlFoot;
    rt::TPageControl* pgHead;
    rt::TTabSheet* tbsMain;
    rt::TTabSheet* tbsMore;
    rt::TEdit* edName;
    TMT_Doc doc;
};

TEST_F(MTDocFormTest, DCVisibleHidesOnFalseTextsAndShowsOtherwise) {
    struct Case {
        const char* value;
        bool visible;
    };
    const Case cases[] = {{"n", false}, {"Y", true}, {"0", false}, {"", true}, {"False", false}};
    for (const Case& c : cases) {
        // Each case first sets the opposite state, so passing shows that ApplyProperty changed it.
        edName->SetVisible(!c.visible);
        doc.ApplyProperty(edName, "DCVisible", c.value);
        EXPECT_EQ(edName->Visible(), c.visible) << c.value;
        tbsMore->SetTabVisible(!c.visible);
        // On a tab sheet, DCVisible drives TabVisible as well as Visible.
        doc.ApplyProperty(tbsMore, "DCVisible", c.value);
        EXPECT_EQ(tbsMore->TabVisible(), c.visible) << "tab sheet " << c.value;
        // A shown value must leave the tab sheet showing through Visible or TabVisible.
        EXPECT_TRUE(tbsMore->Visible() || !c.visible || tbsMore->TabVisible());
    }
}

TEST_F(MTDocFormTest, ParentMovesToPanelsAndPagesByNameOrCaption) {
    // Values match a panel's heading text or a sheet's name or caption, case-sensitively. That is
    // why "header" and any unknown value go to pnlFoot.
    const std::pair<const char*, rt::TWinControl*> cases[] = {
        {"Header", pnlHead},
        {"More", tbsMore},
        {"Tail", pnlFoot},
        {"tbsMain", tbsMain},
        {"\xB5\xA5\xCD\xB7", pnlHead},
        {"\xB5\xA5\xCE\xB2", pnlFoot},
        {"header", pnlFoot},
        {"NoSuchPage", pnlFoot},
    };
    // The cases run in order, so each move starts from the parent the previous case left.
    for (const auto& [value, expected] : cases) {
        doc.ApplyProperty(edName, "Parent", value);
        EXPECT_EQ(edName->Parent(), expected) << value;
    }
}

TEST_F(MTDocFormTest, PublishedPropertiesTakeTheValueByKind) {
    // The value is converted by the property's kind: integer for Width, text for Hint, and boolean
    // for Enabled.
    doc.ApplyProperty(edName, "Width", "123");
    EXPECT_EQ(edName->Width(), 123);
    doc.ApplyProperty(edName, "Hint", "a hint");
    EXPECT_EQ(edName->Hint(), "a hint");
    doc.ApplyProperty(edName, "Enabled", "FALSE");
    EXPECT_FALSE(edName->Enabled());
    // The property name is matched ignoring case, and an empty value is not false, so Enabled
    // becomes true.
    doc.ApplyProperty(edName, "ENABLED", "");
    EXPECT_TRUE(edName->Enabled()) << "property names ignore case; empty is true";
    // DisplayLabel goes to the control's Caption.
    doc.ApplyProperty(edName, "DisplayLabel", "Name:");
    EXPECT_EQ(edName->Caption(), "Name:");
    // A failed conversion throws EConvertError and leaves the earlier Width of 123 in place.
    EXPECT_THROW(doc.ApplyProperty(edName, "Width", "wide"), rt::EConvertError);
    EXPECT_EQ(edName->Width(), 123);
    // Names that are neither published nor special are left alone.
    doc.ApplyProperty(edName, "NoSuchProperty", "1");
    // None of these three calls may throw: an unknown name, RefFileID and a null component are all
    // ignored.
    doc.ApplyProperty(edName, "RefFileID", "ACTMA");
    doc.ApplyProperty(nullptr, "Width", "1");
}

TEST_F(MTDocFormTest, ItemsFillOnlyCombosNamedWithUDF) {
    auto* cboUDF01 = Make<rt::TComboBox>("cboUDF01");
    auto* cboKind = Make<rt::TComboBox>("cboKind");
    cboKind->Items()->SetText("x");
    // Only combo boxes whose names contain UDF take Items; cboKind keeps its single "x".
    doc.ApplyProperty(cboUDF01, "Items", "a\nb\nc");
    doc.ApplyProperty(cboKind, "Items", "a\nb");
    EXPECT_EQ(cboUDF01->Items()->Count(), 3);
    EXPECT_EQ(cboUDF01->Items()->Strings(2), "c");
    EXPECT_EQ(cboKind->Items()->Count(), 1);
    // Only "\n" separates items; "\r\n" becomes a tab inside one item, giving "one\ttwo".
    doc.ApplyProperty(cboUDF01, "Items", "one\r\ntwo");
    ASSERT_EQ(cboUDF01->Items()->Count(), 1);
    EXPECT_EQ(cboUDF01->Items()->Strings(0), "one\ttwo");
}

TEST_F(MTDocFormTest, ComponentSettingsReachTheFormAndItsNamedComponents) {
    doc.LoadXml(Doc("<Component ID=\"frmTest\"><Caption>Types</Caption></Component>"
                    "<Component ID=\"edName\"><DCVisible>N</DCVisible><Parent>Header</Parent>"
                    "<Width>77</Width></Component>"
                    "<Component ID=\"edMissing\"><Width>1</Width></Component>"
                    "<Component ID=\"tbsMore\"><DCVisible>0</DCVisible>"
                    "<DisplayLabel>Extra</DisplayLabel></Component>"));
    // The form itself is found by its own name, and edMissing names no component and is skipped.
    doc.ApplyComponentSettings(form.get());
    EXPECT_EQ(form->Caption(), "Types");
    EXPECT_FALSE(edName->Visible());
    EXPECT_EQ(edName->Parent(), pnlHead);
    EXPECT_EQ(edName->Width(), 77);
    // "0" hides the sheet's tab, and DisplayLabel sets its Caption.
    EXPECT_FALSE(tbsMore->TabVisible());
    EXPECT_EQ(tbsMore->Caption(), "Extra");
}

class MTDocDataTest : public MTDocFormTest {
protected:
    // The dataset has three four- and twenty-character string fields and one memo field, MB004,
    // behind the data source dsMain.
    MTDocDataTest() {
        data = Make<rt::TClientDataSet>("cdsMain");
        data->FieldDefs()->Add("MB001", rt::ftString, 4);
        data->FieldDefs()->Add("MB002", rt::ftString, 4);
        data->FieldDefs()->Add("MB003", rt::ftString, 20);
        data->FieldDefs()->Add("MB004", rt::ftMemo);
        data->CreateDataSet();
        source = Make<rt::TDataSource>("dsMain");
        source->SetDataSet(data);
    }

    // Makes a data-aware combo box on the form bound to dsMain and the given field name.
    rt::TDBComboBox* Combo(const char* name, const char* field) {
        auto* combo = Make<rt::TDBComboBox>(name);
        combo->SetDataSource(source);
        combo->SetDataField(field);
        return combo;
    }

    // The field names in the dataset's order.
    std::string FieldOrder() const {
        // Walks Fields by position, so the result shows the current order after any Index moves.
        std::string order;
        for (int i = 0; i < data->FieldCount(); ++i)
            order += (i ? "," : "") + data->Fields()->Fields(i)->FieldName();
        return order;
    }

    rt::TClientDataSet* data;
    rt::TDataSource* source;
};

TEST_F(MTDocDataTest, DefaultTextsFillVisibleBoundCombosOnly) {
    Combo("cboNature", "MB001");
    Combo("cboHidden", "MB002")->SetVisible(false);
    Combo("cboNoField", "NOFIELD");
    auto* unbound = Make<rt::TDBComboBox>("cboUnbound");
    (void)unbound;
    Combo("cboKind", "MB003");
    doc.LoadXml(Doc("<Component ID=\"cboNature\"><DefaultText>\xB9\xCC</DefaultText></Component>"
                    "<Component ID=\"cboHidden\"><DEFAULTTEXT>2</DEFAULTTEXT></Component>"
                    "<Component ID=\"cboNoField\"><DEFAULTTEXT>3</DEFAULTTEXT></Component>"
                    "<Component ID=\"cboUnbound\"><DEFAULTTEXT>4</DEFAULTTEXT></Component>"
                    "<Component ID=\"cboKind\"><Caption>no default</Caption></Component>"));
    // Append opens a new record, so the default texts have a record to write into.
    data->Append();
    doc.ApplyDefaultTexts(form.get());
    EXPECT_EQ(data->FieldByName("MB001")->AsString(), "\xB9\xCC");
    // cboHidden is invisible, so MB002 stays empty; cboNoField and cboUnbound have no usable
    // field.
    EXPECT_EQ(data->FieldByName("MB002")->AsString(), "");
    // cboKind has no DefaultText, so MB003 is not touched.
    EXPECT_EQ(data->FieldByName("MB003")->AsString(), "");
}

TEST_F(MTDocDataTest, GridIndicesAreAppliedInTextOrder) {
    auto* grid = Make<rt::TDBGrid>("gdMain");
    grid->SetDataSource(source);
    doc.LoadXml(Doc("", "<gdMain>"
                        "<Field ID=\"MB001\"><Index>10</Index><DisplayLabel>Nature</DisplayLabel>"
                        "</Field>"
                        "<Field ID=\"MB002\"><Index>1</Index></Field>"
                        "<Field ID=\"MB003\"><Index>2</Index><Visible>N</Visible></Field>"
                        "<Field ID=\"MB004\"><DisplayLabel>Memo</DisplayLabel></Field>"
                        "</gdMain>"));
    // A grid name that matches no element changes nothing.
    doc.ApplyGridSettings(grid, "gdOther");
    EXPECT_EQ(FieldOrder(), "MB001,MB002,MB003,MB004");

    doc.ApplyGridSettings(grid, "gdMain");
    // "1" < "10" < "2": MB002 to 1, MB001 to 10 (the end), then MB003 to 2.
    EXPECT_EQ(FieldOrder(), "MB002,MB004,MB003,MB001");
    EXPECT_EQ(data->FieldByName("MB001")->DisplayLabel(), "Nature");
    EXPECT_FALSE(data->FieldByName("MB003")->Visible());
    // MB004 is a memo field, so its DisplayLabel setting is not applied and the label stays
    // "MB004".
    EXPECT_EQ(data->FieldByName("MB004")->DisplayLabel(), "MB004") << "memo fields keep theirs";
}

TEST_F(MTDocDataTest, GridSettingsReachEveryFieldWhileIndicesMove) {
    auto* grid = Make<rt::TDBGrid>("gdMain");
    grid->SetDataSource(source);
    // Every field moves; each must still get its label exactly once.
    doc.LoadXml(Doc("", "<gdMain>"
                        "<Field ID=\"MB001\"><Index>3</Index><DisplayLabel>A</DisplayLabel></Field>"
                        "<Field ID=\"MB002\"><Index>2</Index><DisplayLabel>B</DisplayLabel></Field>"
                        "<Field ID=\"MB003\"><Index>1</Index><DisplayLabel>C</DisplayLabel></Field>"
                        "<Field ID=\"MB004\"><Index>0</Index></Field>"
                        "</gdMain>"));
    // Indices are applied in text order "0","1","2","3". MB004 to 0 gives MB004,MB001,MB002,MB003,
    // and MB003 to 1 gives MB004,MB003,MB001,MB002. MB002 to 2 gives MB004,MB003,MB002,MB001, and
    // MB001 is already at 3.
    doc.ApplyGridSettings(grid, "gdMain");
    EXPECT_EQ(FieldOrder(), "MB004,MB003,MB002,MB001");
    // Labels are matched by field ID, not position, so each one lands on its own field despite the
    // moves.
    EXPECT_EQ(data->FieldByName("MB001")->DisplayLabel(), "A");
    EXPECT_EQ(data->FieldByName("MB002")->DisplayLabel(), "B");
    EXPECT_EQ(data->FieldByName("MB003")->DisplayLabel(), "C");
}

} // namespace
