// The labelled entry controls: label placement and following, the lookup button's geometry,
// click and glyph, and creation from a form layout.

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "controls/ZevEdit.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/TestDriver.h"

namespace kc {
namespace {

// KIND items hold a shown text and a stored code separated by a tab; a stored "W" shows as
// "Wholesale". pnlHost serves as a second parent and edOther as somewhere else to put the focus.
constexpr const char* layout = R"(object frmEntry: TForm
  Left = 10
  Top = 10
  Width = 500
  Height = 300
  object dsMain: TDataSource
  end
  object pnlHost: TPanel
    Left = 0
    Top = 150
    Width = 500
    Height = 100
  end
  object edName: TZvDBEdit
    Left = 100
    Top = 10
    Width = 120
    Height = 21
    Caption = 'Name'
    LabelSpacing = 6
    DataSource = dsMain
    DataField = 'NAME'
    TabOrder = 0
  end
  object edAccount: TZvBtnDBEdit
    Left = 100
    Top = 40
    Width = 120
    Height = 21
    Caption = 'Account'
    LabelPosition = lpAbove
    ButtonSpacing = 3
    ButtonHint = 'Pick an account'
    DataSource = dsMain
    DataField = 'ACCOUNT'
    TabOrder = 1
  end
  object cboKind: TZvDBComboBox
    Left = 100
    Top = 80
    Width = 120
    Height = 21
    Caption = 'Kind'
    LabelPosition = lpRight
    DataSource = dsMain
    DataField = 'KIND'
    Items.Strings = (
      'Retail'#9'R'
      'Wholesale'#9'W')
    TabOrder = 2
  end
  object cboPlain: TZvComboBox
    Left = 100
    Top = 110
    Width = 120
    Height = 21
    Caption = 'Plain'
    LabelPosition = lpBelow
    TabOrder = 3
  end
  object edOther: TEdit
    Left = 300
    Top = 10
    TabOrder = 4
  end
end
)";

// An image library with images 1..maxId; index failIndex raises, missing has none.
class TFakeLibrary : public IImageLibrary {
public:
    int maxId = 20;
    // -1 matches no index the tests ask for, so by default LoadBmp neither throws nor reports an
    // image as missing.
    int failIndex = -1;
    int missing = -1;
    int GetMaxBmpID() const override { return maxId; }
    bool LoadBmp(rt::TPicture& bitmap, int index) const override {
        if (index == failIndex)
            throw rt::Exception("damaged image");
        if (index == missing)
            return false;
        // Any other index gets a white 32 x 16 bitmap, which the button takes as two 16-pixel
        // glyphs.
        bitmap.SetData(controlstest::WhiteBmp(32, 16));
        return true;
    }
};

class LabelledControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The controls come from the layout text; the data set is built afterwards and only then
        // attached to dsMain, so the data-aware controls show its record.
        form = rt::TForm::CreateFromLayout<rt::TForm>(nullptr, layout);
        cds = new rt::TClientDataSet(form);
        cds->FieldDefs()->Add("NAME", rt::ftString, 10);
        cds->FieldDefs()->Add("ACCOUNT", rt::ftString, 10);
        cds->FieldDefs()->Add("KIND", rt::ftString, 1);
        cds->CreateDataSet();
        cds->AppendRecord({"Alice", "1001", "W"});
        find<rt::TDataSource>("dsMain")->SetDataSet(cds);
        name = find<TZvDBEdit>("edName");
        account = find<TZvBtnDBEdit>("edAccount");
        kind = find<TZvDBComboBox>("cboKind");
        plain = find<TZvComboBox>("cboPlain");
    }
    void TearDown() override { delete form; }

    // Returns null when the name is missing or the component is of another type; the expectation
    // marks the test failed but lets it go on.
    template <class T> T* find(const char* n) {
        auto* c = dynamic_cast<T*>(form->FindComponent(n));
        EXPECT_NE(c, nullptr) << n;
        return c;
    }

    rt::TForm* form = nullptr;
    rt::TClientDataSet* cds = nullptr;
    TZvDBEdit* name = nullptr;
    TZvBtnDBEdit* account = nullptr;
    TZvDBComboBox* kind = nullptr;
    TZvComboBox* plain = nullptr;
};

// Traced for a 40 x 13 label, spacing 4: above, top is 50 - 13 - 4 = 33; below, 71 + 4 = 75; left,
// left is 100 - 40 - 4 = 56 and top 50 + (21 - 13) / 2 = 54; right, left is 180 + 4 = 184.
TEST(LabelBoundsTest, PlacesTheLabelBesideTheControl) {
    struct Case {
        const char* name;
        TLabelPosition position;
        int labelWidth, labelHeight, spacing;
        int left, top;
    };
    // The control: left 100, top 50, width 80, height 21.
    const Case cases[] = {
        {"above", lpAbove, 40, 13, 4, 100, 33},
        {"below", lpBelow, 40, 13, 4, 100, 75},
        {"left", lpLeft, 40, 13, 4, 56, 54},
        {"right", lpRight, 40, 13, 4, 184, 54},
        // A label taller than the control rises above its top by half the difference,
        // rounded towards zero: (21 - 30) / 2 = -4, not -5.
        {"left, taller label", lpLeft, 40, 30, 4, 56, 46},
        {"right, taller label", lpRight, 40, 30, 0, 180, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TRect r = LabelBounds(c.position, rt::Rect(100, 50, 180, 71), c.labelWidth,
                                  c.labelHeight, c.spacing);
        EXPECT_EQ(r, rt::Rect(c.left, c.top, c.left + c.labelWidth, c.top + c.labelHeight));
    }
}

TEST_F(LabelledControlsTest, LayoutCreatesTheControlsWithTheirOwnedLabels) {
    struct Case {
        rt::TWinControl* control;
        rt::TLabel* label;
        const char* caption;
    };
    const Case cases[] = {{name, name->EditLabel(), "Name"},
                          {account, account->EditLabel(), "Account"},
                          {kind, kind->EditLabel(), "Kind"},
                          {plain, plain->EditLabel(), "Plain"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_NE(c.label, nullptr);
        // Every labelled control names its label "EditLabel" and owns it, while the label's parent
        // is the control's parent.
        EXPECT_EQ(c.label->Name(), "EditLabel");
        EXPECT_EQ(c.label->Owner(), c.control);
        EXPECT_EQ(c.label->Parent(), form) << "the label sits beside the control";
        EXPECT_EQ(c.label->FocusControl(), c.control);
        EXPECT_EQ(c.label->Caption(), c.caption);
        // Read through the published property, the control's Caption is the same text as its
        // label's.
        EXPECT_EQ(rt::GetStrProp(c.control, "Caption"), c.caption);
    }
    // The caption is the label's; the control's own text is the field's.
    EXPECT_EQ(name->Text(), "Alice");
    EXPECT_EQ(kind->Text(), "Wholesale");
    EXPECT_EQ(name->LabelSpacing(), 6);
    EXPECT_EQ(account->LabelPosition(), lpAbove);
    EXPECT_EQ(account->ButtonHint(), "Pick an account");
}

TEST_F(LabelledControlsTest, LabelFollowsBoundsCaptionSpacingAndPosition) {
    rt::TLabel* label = name->EditLabel();
    label->SetBounds(0, 0, 30, 13);
    name->SetBounds(200, 100, 120, 21);
    // The default position is left: with spacing 6 the label's left is 200 - 30 - 6 = 164, its top
    // 100 + (21 - 13) / 2 = 104.
    EXPECT_EQ(label->BoundsRect(), LabelBounds(lpLeft, name->BoundsRect(), 30, 13, 6));
    name->SetLabelSpacing(-1);
    EXPECT_EQ(name->LabelSpacing(), 6) << "a negative spacing is ignored";
    name->SetLabelSpacing(0);
    // With spacing 0 the label ends where the edit starts: 200 - 30 = 170.
    EXPECT_EQ(label->Left(), 170);
    name->SetLabelPosition(lpBelow);
    // Below: top is 100 + 21 = 121, left aligned with the edit at 200.
    EXPECT_EQ(label->BoundsRect(), rt::Rect(200, 121, 230, 134));
    // Setting the position through the published property has the same effect as the setter: above
    // puts the top at 100 - 13.
    rt::SetOrdProp(name, "LabelPosition", lpAbove);
    EXPECT_EQ(label->Top(), 100 - 13);
    // The label keeps its own size when the caption changes.
    name->SetCaption("A much longer caption");
    // The label stays 30 x 13 above the edit rather than growing with the longer text.
    EXPECT_EQ(label->BoundsRect(), rt::Rect(200, 87, 230, 100));
}

TEST_F(LabelledControlsTest, LabelAndButtonFollowParentVisibilityAndEnabled) {
    auto* panel = find<rt::TWinControl>("pnlHost");
    account->SetParent(panel);
    // Moving the edit to the panel takes its label and lookup button with it.
    EXPECT_EQ(account->EditLabel()->Parent(), panel);
    EXPECT_EQ(account->Button()->Parent(), panel);
    account->SetVisible(false);
    EXPECT_FALSE(account->EditLabel()->Visible());
    EXPECT_FALSE(account->Button()->Visible());
    account->SetVisible(true);
    account->SetEnabled(false);
    // Disabling hides nothing: the label stays visible but is disabled, like the button.
    EXPECT_TRUE(account->EditLabel()->Visible());
    EXPECT_FALSE(account->EditLabel()->Enabled());
    EXPECT_FALSE(account->Button()->Enabled());
    plain->SetEnabled(false);
    EXPECT_FALSE(plain->EditLabel()->Enabled());
}

TEST_F(LabelledControlsTest, FreedLabelIsForgotten) {
    delete kind->EditLabel();
    EXPECT_EQ(kind->EditLabel(), nullptr);
    // With its label freed the control reports an empty caption, and the calls below must run with
    // no label to touch.
    EXPECT_EQ(kind->Caption(), "");
    kind->SetCaption("ignored");
    kind->SetBounds(10, 10, 100, 21);
    kind->SetLabelPosition(lpAbove);
    kind->SetVisible(false);
    EXPECT_EQ(kind->Caption(), "");

    delete account->Button();
    EXPECT_EQ(account->Button(), nullptr);
    account->SetButtonHint("ignored");
    // With its button freed the hint reads as empty, and the glyph and bounds calls below run with
    // no button.
    EXPECT_EQ(account->ButtonHint(), "");
    account->SetGlyphIndex(3);
    account->SetBounds(0, 0, 50, 20);
}

TEST_F(LabelledControlsTest, ButtonIsASquareRightOfTheEdit) {
    TGSpeedButton* button = account->Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name(), "F2Button");
    EXPECT_EQ(button->Owner(), account);
    EXPECT_TRUE(button->Flat());
    // Both the edit and its button start at glyph index 8.
    EXPECT_EQ(account->GlyphIndex(), 8);
    EXPECT_EQ(button->GlyphIndex(), 8);
    // The button is a square as high as the edit, ButtonSpacing (3) to its right: left 100 + 120 +
    // 3 = 223, 21 pixels wide and high.
    EXPECT_EQ(button->BoundsRect(), rt::Rect(223, 40, 244, 61));
    account->SetBounds(50, 60, 100, 25);
    // After new bounds: 50 + 100 + 3 = 153, and the square grows to 25 to match the edit's height.
    EXPECT_EQ(button->BoundsRect(), rt::Rect(153, 60, 178, 85));
    account->SetButtonSpacing(10);
    // With spacing 10 the left becomes 50 + 100 + 10 = 160.
    EXPECT_EQ(button->Left(), 160);
}

TEST_F(LabelledControlsTest, ButtonClickCallsOnDialogInsteadOfTheLookupMessage) {
    struct Dialog {
        rt::TObject* sender = nullptr;
        void Open(rt::TObject* s) { sender = s; }
    } dialog;
    int messages = 0;
    // Counts lookup messages reaching the form; it must stay at 0 while OnDialog is set.
    form->SetMessageHandler(WM_ZV_OPENLOOKUP, [&](rt::WPARAM, rt::LPARAM) {
        ++messages;
        return 0;
    });
    account->OnDialog = rt::TNotifyEvent::bind<&Dialog::Open>(&dialog);
    form->Show();
    rt::testdriver::ProcessMessages();
    rt::testdriver::Click(account->Button());
    // The handler receives the edit itself as sender, not the button that was clicked.
    EXPECT_EQ(dialog.sender, account);
    EXPECT_EQ(messages, 0);
}

TEST_F(LabelledControlsTest, ButtonClickFocusesTheEditAndAsksTheFormForTheLookup) {
    std::vector<std::pair<rt::WPARAM, rt::LPARAM>> asked;
    bool focusedWhenAsked = false;
    // Records what the form is asked, and whether the edit already had the focus when the message
    // arrived.
    form->SetMessageHandler(WM_ZV_OPENLOOKUP, [&](rt::WPARAM w, rt::LPARAM l) {
        asked.emplace_back(w, l);
        focusedWhenAsked = account->Focused();
        return 0;
    });
    form->Show();
    // The focus starts on another control, so the click has to move it to the edit.
    rt::testdriver::Focus(find<rt::TEdit>("edOther"));
    rt::testdriver::Click(account->Button());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(WM_ZV_OPENLOOKUP, 1034u);
    EXPECT_EQ(asked[0].first, 0u);
    // WPARAM is 0 and LPARAM carries the address of the edit whose button was pressed.
    EXPECT_EQ(asked[0].second, reinterpret_cast<rt::LPARAM>(account));
    EXPECT_TRUE(focusedWhenAsked);

    // An edit that cannot take the focus asks for nothing.
    account->SetEnabled(false);
    // Called directly, because a click on a disabled control would not reach the button.
    account->ButtonClick(account->Button());
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(LabelledControlsTest, GlyphComesFromTheImageLibraryByIndex) {
    TFakeLibrary library;
    library.missing = 5;
    TGSpeedButton* button = account->Button();
    button->SetImageLibrary(&library);
    // Assigning the library loads the current index (8) at once.
    EXPECT_FALSE(button->Glyph()->Empty());
    EXPECT_EQ(button->NumGlyphs(), 2) << "a 32 x 16 image holds two glyphs";
    EXPECT_EQ(button->Caption(), "");

    struct Case {
        int index;
        bool image;
        const char* caption;
    };
    // 0 and 21 lie outside 1..maxId and give neither image nor caption; 5 is reported missing and
    // shows its number as the caption; 20 is the highest valid index and loads.
    const Case cases[] = {{0, false, ""}, {21, false, ""}, {5, false, "5"}, {20, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        account->SetGlyphIndex(c.index);
        EXPECT_EQ(button->GlyphIndex(), c.index);
        EXPECT_EQ(!button->Glyph()->Empty(), c.image);
        EXPECT_EQ(button->Caption(), c.caption);
    }
}

TEST_F(LabelledControlsTest, DamagedImageShowsTheErrorAndLeavesNoGlyph) {
    TFakeLibrary library;
    library.failIndex = 8;
    // Answers the modal error message with OK and records it, so the test goes on without a user.
    rt::TScopedModalResponder responder;
    responder.Answer(rt::mrOk);
    // Loading index 8 throws inside SetImageLibrary; the exception is shown as an error message
    // instead of leaving the call.
    account->Button()->SetImageLibrary(&library);
    ASSERT_EQ(responder.Asked().size(), 1u);
    EXPECT_EQ(responder.Asked()[0].DlgType, rt::mtError);
    EXPECT_EQ(responder.Asked()[0].Text, "读取 BMP 发生错误"_cp936);
    EXPECT_TRUE(account->Button()->Glyph()->Empty());
    // As with a missing image, the button falls back to showing the index number.
    EXPECT_EQ(account->Button()->Caption(), "8");
}

TEST_F(LabelledControlsTest, DesignModeTakesTheFieldsDisplayLabelAsCaption) {
    cds->FieldByName("ACCOUNT")->SetDisplayLabel("Ledger account");
    cds->FieldByName("KIND")->SetDisplayLabel("Kind of sale");
    account->SetDataField("ACCOUNT");
    kind->SetDataField("KIND");
    // At run time setting the data field keeps the caption from the layout.
    EXPECT_EQ(account->Caption(), "Account") << "at run time the layout's caption stays";
    EXPECT_EQ(kind->Caption(), "Kind");
    account->SetDesigning(true);
    kind->SetDesigning(true);
    // In design mode, setting the field again takes its DisplayLabel as the caption.
    account->SetDataField("ACCOUNT");
    kind->SetDataField("KIND");
    EXPECT_EQ(account->Caption(), "Ledger account");
    EXPECT_EQ(kind->Caption(), "Kind of sale");
}

} // namespace
} // namespace kc
