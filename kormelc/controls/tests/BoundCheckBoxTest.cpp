// TBitCheckBox's state cycle and images, and TFDbCheckBox's binding to a code field.

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "controls/FDbChkBox.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

namespace kc {
namespace {

// chkActive reads and writes ACTIVE through dsMain, and its ValueChecked list 'Y;1' lets either
// code read as checked. edOther is a second focusable control, so the focus can leave the box.
constexpr const char* layout = R"(object frmCheck: TForm
  Left = 10
  Top = 10
  Width = 300
  Height = 200
  object dsMain: TDataSource
  end
  object chkActive: TFDbCheckBox
    Left = 8
    Top = 8
    Width = 120
    Caption = 'Active'
    DataSource = dsMain
    DataField = 'ACTIVE'
    ValueChecked = 'Y;1'
    TabOrder = 0
  end
  object edOther: TEdit
    Left = 8
    Top = 60
    TabOrder = 1
  end
end
)";

// Each Space press moves the box to its next state. Without AllowGrayed the box alternates between
// checked and unchecked; with it the cycle is unchecked, grayed, checked, unchecked.
TEST(BitCheckBoxTest, ClickCyclesThroughTheStates) {
    struct Case {
        bool allowGrayed;
        rt::TCheckBoxState expected[3];
    };
    const Case cases[] = {
        {false, {rt::cbChecked, rt::cbUnchecked, rt::cbChecked}},
        {true, {rt::cbGrayed, rt::cbChecked, rt::cbUnchecked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowGrayed);
        // Each case gets its own form and box, so every case starts from the unchecked state.
        rt::TForm form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        auto* box = new TBitCheckBox(&form);
        box->SetParent(&form);
        box->SetAllowGrayed(c.allowGrayed);
        form.Show();
        // Messages are processed after Show, so the shown form is ready before any key is sent to
        // the box.
        rt::testdriver::ProcessMessages();
        EXPECT_EQ(box->State(), rt::cbUnchecked);
        for (rt::TCheckBoxState next : c.expected) {
            rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
            EXPECT_EQ(box->State(), next);
            // Checked is true only in the checked state; grayed counts as not checked.
            EXPECT_EQ(box->Checked(), next == rt::cbChecked);
        }
    }
}

// A new box has the window colour, right alignment and a built-in image for each of its three
// states.
TEST(BitCheckBoxTest, GlyphCountsAreClampedAndAnEmptyGlyphRestoresTheBuiltInImage) {
    TBitCheckBox box(nullptr);
    EXPECT_EQ(box.Color(), rt::clWindow);
    EXPECT_EQ(box.Alignment(), rt::taRightJustify);
    for (rt::TPicture* glyph : {box.CheckedGlyph(), box.UncheckedGlyph(), box.GrayedGlyph()})
        EXPECT_FALSE(glyph->Empty());
    EXPECT_EQ(box.CheckedGlyph()->Data(), DefaultCheckGlyph(rt::cbChecked));
    // The built-in images differ from the unchecked one, so the image alone tells the states
    // apart.
    EXPECT_NE(DefaultCheckGlyph(rt::cbChecked), DefaultCheckGlyph(rt::cbUnchecked));
    EXPECT_NE(DefaultCheckGlyph(rt::cbGrayed), DefaultCheckGlyph(rt::cbUnchecked));

    // Both counts are held in 1..2: 5 comes back as 2 and 0 comes back as 1.
    box.SetCheckedNumGlyphs(5);
    EXPECT_EQ(box.CheckedNumGlyphs(), 2);
    box.SetGrayedNumGlyphs(0);
    EXPECT_EQ(box.GrayedNumGlyphs(), 1);

    rt::TPicture own;
    // A white 26x13 bitmap replaces the unchecked image; the box is unchecked, so this is the
    // image it shows.
    own.SetData(controlstest::WhiteBmp(26, 13));
    box.SetUncheckedGlyph(&own);
    EXPECT_EQ(box.UncheckedGlyph()->Data(), own.Data());
    EXPECT_EQ(box.CurrentGlyph(), box.UncheckedGlyph());
    // An empty picture and a null pointer both put the built-in unchecked image back instead of
    // leaving the box with no image.
    rt::TPicture empty;
    box.SetUncheckedGlyph(&empty);
    EXPECT_EQ(box.UncheckedGlyph()->Data(), DefaultCheckGlyph(rt::cbUnchecked));
    box.SetUncheckedGlyph(nullptr);
    EXPECT_EQ(box.UncheckedGlyph()->Data(), DefaultCheckGlyph(rt::cbUnchecked));
}

class FDbCheckBoxTest : public ::testing::Test {
protected:
    // The dataset has a one-character ACTIVE field and a single record "Y". It is attached to
    // dsMain last, so the box reads a field that already exists.
    void SetUp() override {
        form = rt::TForm::CreateFromLayout<rt::TForm>(nullptr, layout);
        cds = new rt::TClientDataSet(form);
        cds->FieldDefs()->Add("ACTIVE", rt::ftString, 1);
        cds->CreateDataSet();
        cds->AppendRecord({"Y"});
        source = dynamic_cast<rt::TDataSource*>(form->FindComponent("dsMain"));
        source->SetDataSet(cds);
        box = dynamic_cast<TFDbCheckBox*>(form->FindComponent("chkActive"));
        // A missing or differently typed chkActive makes the dynamic_cast return null, and the
        // assertion stops the test there.
        ASSERT_NE(box, nullptr);
    }
    // Only the form is deleted here; the dataset was created with the form as its owner.
    void TearDown() override { delete form; }
    rt::TField* field() { return cds->FieldByName("ACTIVE"); }
    // A null value clears the field instead of setting text. Each call edits and then posts, so
    // the box sees a finished record every time.
    void setField(const char* value) {
        cds->Edit();
        if (value)
            field()->SetAsString(value);
        else
            field()->Clear();
        cds->Post();
    }
    void show() {
        form->Show();
        rt::testdriver::ProcessMessages();
    }

    rt::TForm* form = nullptr;
    rt::TClientDataSet* cds = nullptr;
    rt::TDataSource* source = nullptr;
    TFDbCheckBox* box = nullptr;
};

// "y" and "1" read as checked besides "Y", and "n" reads as unchecked like "N". A code in neither
// list, such as "X", reads as grayed, and a null field reads as unchecked.
TEST_F(FDbCheckBoxTest, FieldValueGivesTheState) {
    struct Case {
        const char* value; // nullptr: null
        rt::TCheckBoxState state;
    };
    const Case cases[] = {{"Y", rt::cbChecked},      {"y", rt::cbChecked},   {"1", rt::cbChecked},
                          {"N", rt::cbUnchecked},    {"n", rt::cbUnchecked}, {"X", rt::cbGrayed},
                          {nullptr, rt::cbUnchecked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "null");
        setField(c.value);
        EXPECT_EQ(box->State(), c.state);
    }
    // Detaching the dataset leaves the box with no field at all.
    source->SetDataSet(nullptr);
    EXPECT_EQ(box->State(), rt::cbUnchecked) << "no field reads as unchecked";
}

TEST_F(FDbCheckBoxTest, DefaultsAndChangingTheValueListsRereadsTheField) {
    TFDbCheckBox fresh(nullptr);
    EXPECT_EQ(fresh.ValueChecked(), "Y");
    EXPECT_EQ(fresh.ValueUnchecked(), "N");
    EXPECT_TRUE(fresh.AutoCaption());
    EXPECT_EQ(fresh.State(), rt::cbUnchecked);

    // "T" is in neither list, so the box shows grayed. Once "T" joins the unchecked list while it
    // is also the checked code, checked still wins. When ValueChecked goes back to "Y", "T"
    // matches only the unchecked list.
    setField("T");
    EXPECT_EQ(box->State(), rt::cbGrayed);
    box->SetValueChecked("T");
    EXPECT_EQ(box->State(), rt::cbChecked);
    box->SetValueUnchecked("T;F");
    EXPECT_EQ(box->State(), rt::cbChecked) << "the checked list is asked first";
    box->SetValueChecked("Y");
    EXPECT_EQ(box->State(), rt::cbUnchecked);
}

// Space on an unchecked box both puts the dataset into edit and checks the box. Posting then
// writes Y, and a second Space followed by a post writes N.
TEST_F(FDbCheckBoxTest, ClickEditsTheRecordAndPostWritesTheFirstAlternative) {
    setField("N");
    show();
    rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
    EXPECT_EQ(cds->State(), rt::dsEdit);
    EXPECT_TRUE(box->Checked());
    cds->Post();
    EXPECT_EQ(field()->AsString(), "Y") << "Y is the first of Y;1";
    rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
    cds->Post();
    EXPECT_EQ(field()->AsString(), "N");
}

// With AllowGrayed, the unchecked box steps to grayed, as in the cycle test. The grayed state is
// written as null, and null is read back as unchecked.
TEST_F(FDbCheckBoxTest, GrayedStatePostsNull) {
    setField("N");
    box->SetAllowGrayed(true);
    show();
    rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
    ASSERT_EQ(box->State(), rt::cbGrayed);
    cds->Post();
    EXPECT_TRUE(field()->IsNull());
    EXPECT_EQ(box->State(), rt::cbUnchecked) << "null reads back as unchecked";
}

// A read-only dataset and the box's own ReadOnly flag each refuse the toggle. The state stays
// unchecked, and the read-only dataset stays in browse.
TEST_F(FDbCheckBoxTest, ReadOnlyRecordKeepsTheState) {
    setField("N");
    show();
    cds->SetReadOnly(true);
    rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
    EXPECT_EQ(box->State(), rt::cbUnchecked);
    EXPECT_EQ(cds->State(), rt::dsBrowse);
    cds->SetReadOnly(false);
    box->SetReadOnly(true);
    rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
    EXPECT_EQ(box->State(), rt::cbUnchecked);
}

// Backspace alone starts editing without changing the state. After Cancel, Space both starts
// editing and toggles the box. Escape then shows "N" again, so moving the focus to edOther leaves
// "N" in the field.
TEST_F(FDbCheckBoxTest, KeysStartEditingAndEscapeResets) {
    setField("N");
    show();
    rt::testdriver::Focus(box);
    rt::testdriver::SendKey(rt::VK_BACK);
    EXPECT_EQ(cds->State(), rt::dsEdit);
    cds->Cancel();
    rt::testdriver::SendKey(rt::VK_SPACE);
    EXPECT_EQ(cds->State(), rt::dsEdit);
    EXPECT_TRUE(box->Checked());
    rt::testdriver::SendKey(rt::VK_ESCAPE);
    EXPECT_EQ(box->State(), rt::cbUnchecked) << "Escape shows the field's value again";
    rt::testdriver::Focus(dynamic_cast<rt::TWinControl*>(form->FindComponent("edOther")));
    EXPECT_EQ(field()->AsString(), "N");
}

// The display label is applied only when AutoCaption is set after the label changed. With no data
// field, setting AutoCaption leaves the caption as it was.
TEST_F(FDbCheckBoxTest, AutoCaptionTakesTheDisplayLabel) {
    field()->SetDisplayLabel("Active flag");
    EXPECT_EQ(box->Caption(), "Active") << "the layout's caption stays until AutoCaption is set";
    box->SetAutoCaption(false);
    EXPECT_EQ(box->Caption(), "Active");
    box->SetAutoCaption(true);
    EXPECT_EQ(box->Caption(), "Active flag");
    box->SetDataField("");
    box->SetCaption("Kept");
    box->SetAutoCaption(true);
    EXPECT_EQ(box->Caption(), "Kept") << "no field, no caption change";
}

// Refuser throws from field validation, so any write to the field fails.
struct Refuser {
    void Validate(rt::TField*) { throw rt::Exception("refused"); }
};

// Only the first DoExit meets the throwing validator; once the validator is removed, leaving
// writes Y, the checked code.
TEST_F(FDbCheckBoxTest, FailedWriteOnExitKeepsTheFocusAndRaises) {
    setField("N");
    Refuser refuser;
    field()->OnValidate = rt::TFieldNotifyEvent::bind<&Refuser::Validate>(&refuser);
    show();
    rt::testdriver::Focus(box);
    rt::testdriver::SendKeyTo(box, rt::VK_SPACE);
    ASSERT_TRUE(box->Checked());
    // DoExit is called directly to leave the control without moving the focus elsewhere.
    EXPECT_THROW(box->DoExit(), rt::Exception);
    EXPECT_TRUE(box->Focused());
    field()->OnValidate = {};
    EXPECT_NO_THROW(box->DoExit());
    EXPECT_EQ(field()->AsString(), "Y");
}

} // namespace
} // namespace kc
