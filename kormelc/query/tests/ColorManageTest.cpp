// Colour conditions: the document read into components, the delivered attribute texts, the
// filter's WHERE text, and cells and controls coloured from a colour row.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "query/ColorManage.h"
#include "query/ZvColorQBE.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/FieldDefs.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

// The head area has five components; only gdHead, edPlain and edKey are read, so edOff ("N") and
// edOther (lowercase "y") count as disabled. Each condition carries a WHERE text, a text colour, a
// background colour and an optional message.
constexpr const char* Document = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<colormanager>
  <head>
    <component name="gdHead" enable="Y">
      <condition value="MB001='C4'" colorx="16777215" bkcolor="255" msg="sale"/>
      <condition value="MB048='2'" colorx="0" bkcolor="65535"/>
    </component>
    <component name="edPlain" enable="Y">
      <condition value="MB001='C4'" colorx="255" bkcolor="255"/>
    </component>
    <component name="edKey" enable="Y"><condition value="1=1" bkcolor="255"/></component>
    <component name="edOff" enable="N"><condition value="1=1" bkcolor="255"/></component>
    <component name="edOther" enable="y"><condition value="1=1" bkcolor="255"/></component>
  </head>
  <body>
    <component name="gdBody1" enable="Y"><condition value="1=1" bkcolor="1"/></component>
  </body>
</colormanager>)xml";

// ColorAttribute finds name= only at the start of an entry and returns the text up to the next
// semicolon or the end. A missing name gives an empty value.
TEST(ColorManageTest, AttributesAreReadUpToTheirSemicolon) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"bkcolor=255;colorx=0;bold=Y;italic=N;msg=sale;", "bkcolor", "255"},
        {"bkcolor=255;colorx=0;bold=Y;italic=N;msg=sale;", "colorx", "0"},
        {"bkcolor=255;colorx=0;bold=Y;italic=N;msg=sale;", "msg", "sale"},
        {"bkcolor=255;colorx=0;", "bold", ""},
        // A lone quote is empty; a last value needs no ";".
        {"bkcolor=';colorx=12", "bkcolor", ""},
        {"bkcolor=';colorx=12", "colorx", "12"},
        // A name inside another name is not that name.
        {"xbkcolor=1;bkcolor=2;", "bkcolor", "2"},
        {"", "msg", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorAttribute(c.text, c.name), c.value) << c.text << " " << c.name;
}

// Each red, green and blue part is subtracted from 255, so (10, 200, 255) becomes (245, 55, 0).
TEST(ColorManageTest, InverseColourTurnsEachPart) {
    EXPECT_EQ(InverseColor(rt::clRed), rt::clAqua);
    EXPECT_EQ(InverseColor(rt::clWhite), rt::clBlack);
    EXPECT_EQ(InverseColor(rt::RGB(10, 200, 255)), rt::RGB(245, 55, 0));
}

// Each selected condition is parenthesised and the selected ones are joined with "or". A non-empty
// current condition is parenthesised and anded before the group. "$$" becomes the database name
// followed by "..", so "$$CMSMQ" becomes DEMO..CMSMQ.
TEST(ColorManageTest, TheFilterJoinsTheSelectedConditionsToTheCurrentOne) {
    TColorConditions conditions;
    for (const char* value : {"a", "b", "MB003 IN (SELECT MQ001 FROM $$CMSMQ)"})
        conditions.push_back({value, "", "", "", false});
    struct Case {
        std::vector<bool> selected;
        const char* current;
        const char* where;
    } cases[] = {
        {{true, true, false}, "", " ( a ) or  ( b ) "},
        {{true, true, false}, "w", "(w) and ( ( a ) or  ( b ) )"},
        // The current condition already inside is not joined again.
        {{true, false, false}, "a", " ( a ) "},
        // Nothing ticked: the current condition alone.
        {{false, false, false}, "MB001='C0'", "MB001='C0'"},
        {{false, false, false}, "", ""},
        {{false, false, true}, "", " ( MB003 IN (SELECT MQ001 FROM DEMO..CMSMQ) ) "},
    };
    for (const Case& c : cases) {
        // The same condition list serves every case, so each case resets every Selected flag.
        for (std::size_t i = 0; i < conditions.size(); ++i)
            conditions[i].Selected = c.selected[i];
        EXPECT_EQ(ColorFilterWhere(conditions, c.current, "DEMO"), c.where) << c.current;
    }
}

// The filter window: a box per condition in the condition's colours (a colour that is no number
// leaves the box's own), placed one under the other; unticking colour management unticks them
// all and disables their area.
TEST(ColorQBEFormTest, OneBoxPerConditionInItsColours) {
    TColorConditions conditions;
    conditions.push_back({"MB001='C4'", "16777215", "255", "sale", true});
    conditions.push_back({"MB048='2'", "red", "", "summarised", true});
    TColorQBEForm window(nullptr, conditions, true, nullptr);
    // The window has a fixed caption, and its head panel is hidden.
    EXPECT_EQ(window.Caption(), "颜色筛选"_cp936);
    EXPECT_FALSE(window.pnlHead->Visible());
    ASSERT_EQ(window.ConditionBoxes.size(), 2u);
    rt::TCheckBox* sale = window.ConditionBoxes[0];
    rt::TCheckBox* summarised = window.ConditionBoxes[1];
    EXPECT_EQ(sale->Name(), "chkColor0");
    EXPECT_EQ(summarised->Name(), "chkColor1");
    EXPECT_EQ(sale->Caption(), "sale");
    // bkcolor 255 gives the box clRed and colorx 16777215 gives its font clWhite. The second
    // condition's colour is not a number, so that box keeps the default checkbox colour.
    EXPECT_EQ(sale->Color(), rt::clRed);
    EXPECT_EQ(sale->Font()->Color(), rt::clWhite);
    EXPECT_EQ(summarised->Color(), rt::TCheckBox(nullptr).Color());
    // Boxes start at left 20, top 5, and each following box sits 20 lower.
    EXPECT_EQ(sale->Left(), 20);
    EXPECT_EQ(sale->Top(), 5);
    EXPECT_EQ(summarised->Top(), 25);
    EXPECT_GT(sale->Width(), 4);
    sale->SetChecked(true);
    summarised->SetChecked(true);
    // Setting the check does not run the handler, so the click handler is called directly.
    window.chkColorManage->SetChecked(false);
    window.chkColorManageClick(window.chkColorManage);
    EXPECT_FALSE(sale->Checked());
    EXPECT_FALSE(summarised->Checked());
    EXPECT_FALSE(window.boxMain->Enabled());
    EXPECT_FALSE(window.ColorManage());
}

// A form with the browse grid over a main dataset, entry controls, and the colour rows.
class ColorFormTest : public ::testing::Test {
protected:
    // The main rows are keyed by MB001 and MB002, and one key contains a quote. The colour dataset
    // repeats those keys and adds one attribute-text column named after each component.
    void SetUp() override {
        form = std::make_unique<rt::TForm>(nullptr);
        form->SetName("frmColours");
        main = make<rt::TClientDataSet>("cdsMain");
        for (const char* name : {"MB001", "MB002"})
            main->FieldDefs()->Add(name, rt::ftString, 4);
        main->CreateDataSet();
        // Each key text is split into its first two characters and everything after the bar.
        for (const char* key : {"C4|1501", "C0|1101", "C1|12'1"}) {
            const std::string k = key;
            main->AppendRecord({rt::Variant(k.substr(0, 2)), rt::Variant(k.substr(3))});
        }
        auto* source = make<rt::TDataSource>("dsMain");
        source->SetDataSet(main);
        grid = make<rt::TDBGrid>("gdHead");
        grid->SetParent(form.get());
        grid->SetDataSource(source);
        plain = make<rt::TEdit>("edPlain");
        plain->SetParent(form.get());
        plain->SetColor(rt::clWindow);
        key = make<rt::TEdit>("edKey");
        key->SetParent(form.get());
        key->SetColor(rt::RGB(0, 200, 200));
        colours = make<rt::TClientDataSet>("cdsMainColor");
        for (const char* name : {"MB001", "MB002"})
            colours->FieldDefs()->Add(name, rt::ftString, 4);
        for (const char* name : {"gdHead", "edPlain", "edKey"})
            colours->FieldDefs()->Add(name, rt::ftString, 255);
        colours->CreateDataSet();
        // Row C4/1501 colours all three components, and row C0/1101 has only empty texts. Row
        // C1/12'1 colours just the grid, with a colorx that is not a number.
        colours->AppendRecord({rt::Variant("C4"), rt::Variant("1501"),
                               rt::Variant("bkcolor=255;colorx=255;bold=Y;italic=N;msg=sale;"),
                               rt::Variant("bkcolor=255;colorx=255;bold=N;italic=Y;msg=;"),
                               rt::Variant("bkcolor=255;colorx=;bold=N;italic=N;msg=;")});
        colours->AppendRecord({rt::Variant("C0"), rt::Variant("1101"), rt::Variant(""),
                               rt::Variant(""), rt::Variant("")});
        colours->AppendRecord({rt::Variant("C1"), rt::Variant("12'1"),
                               rt::Variant("bkcolor=65535;colorx=x;bold=N;italic=N;msg=;"),
                               rt::Variant(""), rt::Variant("")});
    }

    // Creates a component owned and later freed by the form, named so that the colour reader can
    // find it by name.
    template <class T> T* make(const char* name) {
        auto* c = new T(form.get());
        c->SetName(name);
        return c;
    }

    std::unique_ptr<rt::TForm> form;
    rt::TClientDataSet* main = nullptr;
    rt::TClientDataSet* colours = nullptr;
    rt::TDBGrid* grid = nullptr;
    rt::TEdit* plain = nullptr;
    rt::TEdit* key = nullptr;
};

// Reading the head area matches each enabled component to the form's component of the same name.
// Find ignores case, so "edplain" is found. FindSub finds no sub-entry for a head component.
TEST_F(ColorFormTest, OnlyEnabledComponentsOfTheAreaAreRead) {
    TColorComponents components(form.get(), "head", Document, "MB001,MB002");
    ASSERT_EQ(components.Count(), 3);
    EXPECT_EQ(components.Items(0).Name, "gdHead");
    EXPECT_EQ(components.Items(0).Component, grid);
    ASSERT_EQ(components.Items(0).Conditions.size(), 2u);
    EXPECT_EQ(components.Items(0).Conditions[0].Value, "MB001='C4'");
    EXPECT_EQ(components.Items(0).Conditions[0].ColorX, "16777215");
    EXPECT_EQ(components.Items(0).Conditions[0].BkColor, "255");
    EXPECT_EQ(components.Items(0).Conditions[0].Msg, "sale");
    EXPECT_EQ(components.Items(0).Conditions[1].Msg, "");
    EXPECT_EQ(components.Find("edplain", ""), &components.Items(1));
    EXPECT_EQ(components.Find("edOff", ""), nullptr);
    EXPECT_EQ(components.FindSub("edPlain"), nullptr);
    // In the body area every component but gdBody1 is a field of gdBody1.
    TColorComponents body(form.get(), "body", Document, "MB001,MB002");
    ASSERT_EQ(body.Count(), 1);
    EXPECT_EQ(body.Items(0).SubName, "");
}

// Each bad text raises EColorManageError with one fixed message: an empty text, an unclosed root,
// plain words, or a DOCTYPE with an entity declaration. The constructor must never return for
// these.
TEST_F(ColorFormTest, ADocumentThatIsNotXmlIsRefused) {
    for (const char* text : {"", "<colormanager><head>", "colours",
                             "<!DOCTYPE colormanager [<!ENTITY e \"x\">]><colormanager/>"}) {
        try {
            TColorComponents components(form.get(), "head", text, "MB001,MB002");
            ADD_FAILURE() << "read: " << text;
        } catch (const EColorManageError& e) {
            EXPECT_EQ(e.Message(), "颜色管理xml格式错误"_cp936) << text;
        }
    }
    // Another root is a document without colours.
    EXPECT_EQ(TColorComponents(form.get(), "head", "<other/>", "MB001").Count(), 0);
}

// ColorCell looks up the colour row by the key values and applies the grid's attribute text.
// bkcolor goes to the brush, colorx to the font colour, and bold and italic to the style. It
// returns true in every case here, even when no row matches.
TEST_F(ColorFormTest, CellsTakeTheirRowsColours) {
    TColorComponents components(form.get(), "head", Document, "MB001,MB002");
    struct Case {
        const char* nature;
        const char* type;
        rt::TColor brush;
        rt::TColor font;
        rt::TFontStyles style;
    } cases[] = {
        // Red on red becomes cyan on red.
        {"C4", "1501", rt::clRed, rt::clAqua, {rt::fsBold}},
        // An empty text keeps the grid's colours.
        {"C0", "1101", rt::clGray, rt::clBlack, {}},
        // A key with a quote is found as it is; a colour that is no number is left.
        {"C1", "12'1", rt::clYellow, rt::clBlack, {}},
        // A row the colour rows do not have.
        {"C9", "9", rt::clGray, rt::clBlack, {}},
    };
    for (const Case& c : cases) {
        // The brush and font start from known colours on each pass, so a case that applies nothing
        // leaves them visibly unchanged.
        rt::TColor brush = rt::clGray;
        rt::TFont font;
        font.SetColor(rt::clBlack);
        EXPECT_TRUE(
            components.ColorCell(grid, main->FieldByName("MB001"), brush, &font, colours,
                                 rt::VarArrayOf({rt::Variant(c.nature), rt::Variant(c.type)})));
        EXPECT_EQ(brush, c.brush) << c.type;
        EXPECT_EQ(font.Color(), c.font) << c.type;
        EXPECT_EQ(font.Style(), c.style) << c.type;
    }
}

// SaveInitialLook must run before ColorControls, so that RestoreInitialLook has the original
// colour, font and style to put back. ColorControls reads the colour dataset's current row, hence
// the Locate first.
TEST_F(ColorFormTest, ControlsTakeTheRowsColoursAndGetTheirLookBack) {
    TColorComponents components(form.get(), "head", Document, "MB001,MB002");
    components.SaveInitialLook();
    ASSERT_TRUE(colours->Locate("MB001;MB002",
                                rt::VarArrayOf({rt::Variant("C4"), rt::Variant("1501")}), {}));
    components.ColorControls(colours);
    EXPECT_EQ(plain->Color(), rt::clRed);
    // The font colour equal to the control's is inverted.
    EXPECT_EQ(plain->Font()->Color(), rt::clAqua);
    EXPECT_EQ(plain->Font()->Style(), rt::TFontStyles{rt::fsItalic});
    // A key control keeps its own colour.
    EXPECT_EQ(key->Color(), rt::RGB(0, 200, 200));
    components.RestoreInitialLook();
    EXPECT_EQ(plain->Color(), rt::clWindow);
    EXPECT_EQ(plain->Font()->Style(), rt::TFontStyles{});
    EXPECT_NE(plain->Font()->Color(), rt::clAqua);
}

} // namespace
} // namespace kc::testing
