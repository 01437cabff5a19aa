// TCodeConverter: value conversions, whole forms, exception lists and the message dialog.

#include <gtest/gtest.h>

#include "kc/testing/LangTestSupport.h"
#include "lang/CodeConverter.h"
#include "lang/Translator.h"
#include "rt/Variant.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ListView.h"
#include "rt/ui/Menus.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"

namespace kc {
namespace {

// Design texts (GB) and what the translator makes of them in Big5.
const std::string gbZhongGuo = "\xD6\xD0\xB9\xFA", big5ZhongGuo = "\xA4\xA4\xB0\xEA"; // 中国
const std::string gbFaPiao = "\xB7\xA2\xC6\xB1", big5FaPiao = "\xB5\x6F\xB2\xBC";     // 发票
const std::string gbDanJu = "\xB5\xA5\xBE\xDD", big5DanJu = "\xB3\xE6\xBE\xDA";       // 单据
const std::string gbJiuXu = "\xBE\xCD\xD0\xF7", big5JiuXu = "\xB4\x4E\xBA\xFC";       // 就绪

TEST(CodeConverterTest, ValueConversionsFollowTheConvertModes) {
    // The folder is set up as a GB system, a Big5 interface and a GB database. The UI calls and
    // the DB calls therefore each convert between the two encodings, and the direct text helpers
    // do the same.
    langtest::TClientFolder folder("936", "950", "936"); // UI mode 2, DB mode 2
    TCodeConverter conv;
    ASSERT_EQ(conv.UIConvertMode(), 2);
    ASSERT_EQ(conv.DBConvertMode(), 2);
    ASSERT_NE(conv.Translator(), nullptr);
    EXPECT_EQ(rt::VarToStr(conv.ToUIText(gbZhongGuo)), big5ZhongGuo);
    EXPECT_EQ(rt::VarToStr(conv.FromUIText(big5ZhongGuo)), gbZhongGuo);
    EXPECT_EQ(rt::VarToStr(conv.FromDBText(gbFaPiao)), big5FaPiao);
    EXPECT_EQ(rt::VarToStr(conv.ToDBText(big5FaPiao)), gbFaPiao);
    EXPECT_EQ(conv.GBToBig5Text(gbDanJu), big5DanJu);
    EXPECT_EQ(conv.Big5ToGBText(big5DanJu), gbDanJu);
    // An empty text gives an empty text and no translator call result is needed.
    EXPECT_EQ(conv.GBToBig5Text(""), "");

    struct Case {
        const char* name;
        int direction;
        rt::Variant in;
    };
    // Each case must come back with its variant type kept as well as its text. The cases are
    // direction 0, an unknown direction 3, Null, Empty and an empty string.
    const Case unchanged[] = {
        {"direction 0", cdNone, gbZhongGuo},
        {"direction 3", 3, gbZhongGuo},
        {"null", cdGBToBig5, rt::Variant::Null()},
        {"empty", cdGBToBig5, rt::Variant()},
        {"empty text", cdGBToBig5, ""},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.name);
        rt::Variant out = conv.Convert(c.direction, c.in);
        EXPECT_EQ(out.Type(), c.in.Type());
        EXPECT_EQ(rt::VarToStr(out), rt::VarToStr(c.in));
    }

    // Arrays: element by element, nested arrays recursively, numbers as text; 2-D by cell.
    rt::Variant list = rt::VarArrayOf({gbZhongGuo, rt::VarArrayOf({gbFaPiao}), 7});
    // The nested array is converted level by level into a new array. The number 7 comes back as
    // the text "7", and the input array still holds its GB text.
    rt::Variant out = conv.Convert(cdGBToBig5, list);
    EXPECT_EQ(rt::VarToStr(out.GetElement({0})), big5ZhongGuo);
    EXPECT_EQ(rt::VarToStr(out.GetElement({1}).GetElement({0})), big5FaPiao);
    EXPECT_EQ(rt::VarToStr(out.GetElement({2})), "7");
    EXPECT_EQ(rt::VarToStr(list.GetElement({0})), gbZhongGuo) << "the input is a copy";
    // Bounds {0, 1, 1, 2} give rows 0..1 and columns 1..2. Only two cells are filled, so the unset
    // cell (0, 2) must still be Empty after conversion, not an empty string.
    rt::Variant grid = rt::VarArrayCreate({0, 1, 1, 2}, rt::varVariant);
    grid.PutElement({0, 1}, gbDanJu);
    grid.PutElement({1, 2}, gbJiuXu);
    out = conv.Convert(cdGBToBig5, grid);
    EXPECT_EQ(rt::VarToStr(out.GetElement({0, 1})), big5DanJu);
    EXPECT_EQ(rt::VarToStr(out.GetElement({1, 2})), big5JiuXu);
    EXPECT_TRUE(rt::VarIsEmpty(out.GetElement({0, 2})));
}

// System and interface share code page 936, so the mode is 0 and no translator exists. Even an
// explicit GB-to-Big5 direction then returns the text as given.
TEST(CodeConverterTest, WithoutConversionNoTranslatorAndValuesStay) {
    langtest::TClientFolder folder("936", "936");
    TCodeConverter conv;
    EXPECT_EQ(conv.UIConvertMode(), 0);
    EXPECT_EQ(conv.Translator(), nullptr);
    EXPECT_EQ(rt::VarToStr(conv.Convert(cdGBToBig5, gbZhongGuo)), gbZhongGuo);
    EXPECT_EQ(conv.GBToBig5Text(gbZhongGuo), gbZhongGuo);
}

// A form with the controls whose texts the converter handles.
struct SampleForm {
    // All sample texts are GB. The combo keeps its default csDropDown style, which test
    // ExceptionLines sees kept, while list is csDropDownList, so the style rules for the two can
    // be told apart.
    rt::TForm form;
    rt::TLabel* label = new rt::TLabel(&form);
    rt::TEdit* edit = new rt::TEdit(&form);
    rt::TComboBox* combo = new rt::TComboBox(&form);
    rt::TComboBox* list = new rt::TComboBox(&form);
    rt::TStringGrid* grid = new rt::TStringGrid(&form);
    rt::TStatusBar* status = new rt::TStatusBar(&form);
    rt::TListBox* listBox = new rt::TListBox(&form);
    rt::TPopupMenu* popup = new rt::TPopupMenu(&form);
    TCodeConverter* conv = nullptr;

    SampleForm() {
        form.SetCaption(gbZhongGuo);
        label->SetName("lblTitle");
        label->SetCaption(gbFaPiao);
        label->SetHint(gbDanJu);
        edit->SetName("edCode");
        edit->SetHint(gbJiuXu);
        edit->SetText(gbDanJu);
        combo->SetName("cboKind");
        combo->Items()->SetText(gbZhongGuo + "\r\n" + gbFaPiao + "\r\n");
        // Item 1 is selected so the tests can see that converting the items keeps the selection.
        combo->SetItemIndex(1);
        list->SetName("cboList");
        // List has no selection; the Big5-interface test expects item 0 to be selected afterwards.
        list->SetStyle(rt::csDropDownList);
        list->Items()->SetText(gbDanJu + "\n");
        grid->SetName("gdLines");
        // A 2 by 2 grid with text in cell (1, 1) only.
        grid->SetColCount(2);
        grid->SetRowCount(2);
        grid->SetCells(1, 1, gbFaPiao);
        status->SetName("sbMain");
        status->Panels()->Add()->SetText(gbJiuXu);
        listBox->SetName("lbKinds");
        listBox->Items()->SetText(gbFaPiao + "\n" + gbDanJu + "\n");
        listBox->SetItemIndex(1);
        popup->SetName("pmGrid");
        conv = new TCodeConverter(&form);
        conv->SetName("ZvConverter");
    }
};

// This is mode 2, a GB system with a Big5 interface. Labels, hints, edit texts, combo items, grid
// cells and status panels become Big5, but the form caption stays GB. Both combos become
// csOwnerDrawFixed, and the converted controls and the screen's hint font take the Big5 charset
// with SimSun.
TEST(CodeConverterTest, Big5InterfaceOnGbSystemConvertsControlsButNotTheCaption) {
    langtest::TClientFolder folder("936", "950");
    SampleForm f;
    ASSERT_EQ(f.conv->UIConvertMode(), 2);
    f.conv->ConvertForm(&f.form, "");
    EXPECT_EQ(f.form.Caption(), gbZhongGuo);
    EXPECT_EQ(f.label->Caption(), big5FaPiao);
    EXPECT_EQ(f.label->Hint(), big5DanJu);
    EXPECT_EQ(f.edit->Hint(), big5JiuXu);
    EXPECT_EQ(f.edit->Text(), big5DanJu);
    EXPECT_EQ(f.combo->Items()->Text(), big5ZhongGuo + "\r\n" + big5FaPiao + "\r\n");
    EXPECT_EQ(f.combo->ItemIndex(), 1);
    EXPECT_EQ(f.combo->Style(), rt::csOwnerDrawFixed);
    EXPECT_EQ(f.list->Style(), rt::csOwnerDrawFixed);
    EXPECT_EQ(f.list->ItemIndex(), 0) << "the first item is selected when none is";
    EXPECT_EQ(f.grid->Cells(1, 1), big5FaPiao);
    EXPECT_EQ(f.status->Panels()->Items(0)->Text(), big5JiuXu);
    for (rt::TControl* c : {static_cast<rt::TControl*>(f.label), static_cast<rt::TControl*>(f.edit),
                            static_cast<rt::TControl*>(f.grid)}) {
        SCOPED_TRACE(c->Name());
        EXPECT_EQ(c->Font()->Charset(), rt::CHINESEBIG5_CHARSET);
        EXPECT_EQ(c->Font()->Name(), "SimSun");
    }
    EXPECT_EQ(rt::Screen()->HintFont()->Charset(), rt::CHINESEBIG5_CHARSET);
}

// One list view and one tree view are built under 936/950 and again under 950/936. Pick selects
// the Big5 expectations only for the first case, so columns, item captions, sub-items and tree
// nodes convert only for a Big5 interface.
TEST(CodeConverterTest, ListAndTreeViewsAreConvertedOnlyForABig5Interface) {
    struct Case {
        const char* acp;
        const char* ui;
        bool big5;
    };
    const Case cases[] = {{"936", "950", true}, {"950", "936", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ui);
        langtest::TClientFolder folder(c.acp, c.ui);
        rt::TForm form;
        auto* list = new rt::TListView(&form);
        list->SetName("lvDocs");
        list->Columns()->Add()->SetCaption(gbDanJu);
        rt::TListItem* item = list->Items()->Add();
        item->SetCaption(gbFaPiao);
        item->SubItems()->Add(gbJiuXu);
        item->SubItems()->Add(gbZhongGuo);
        auto* tree = new rt::TTreeView(&form);
        tree->SetName("tvKinds");
        rt::TTreeNode* root = tree->Items()->Add(nullptr, gbZhongGuo);
        // Each AddChild returns the node the next call hangs under, giving root, child and
        // grandchild as items 0, 1 and 2.
        tree->Items()->AddChild(tree->Items()->AddChild(root, gbDanJu), gbFaPiao);
        auto* conv = new TCodeConverter(&form);
        conv->ConvertForm(&form, "");
        auto pick = [&](const std::string& gb, const std::string& big5) {
            return c.big5 ? big5 : gb;
        };
        EXPECT_EQ(list->Columns()->Items(0)->Caption(), pick(gbDanJu, big5DanJu));
        EXPECT_EQ(item->Caption(), pick(gbFaPiao, big5FaPiao));
        ASSERT_EQ(item->SubItems()->Count(), 2);
        EXPECT_EQ(item->SubItems()->Strings(0), pick(gbJiuXu, big5JiuXu));
        EXPECT_EQ(item->SubItems()->Strings(1), pick(gbZhongGuo, big5ZhongGuo));
        // Every node, at any depth.
        ASSERT_EQ(tree->Items()->Count(), 3);
        EXPECT_EQ(tree->Items()->Item(0)->Text(), pick(gbZhongGuo, big5ZhongGuo));
        EXPECT_EQ(tree->Items()->Item(1)->Text(), pick(gbDanJu, big5DanJu));
        EXPECT_EQ(tree->Items()->Item(2)->Text(), pick(gbFaPiao, big5FaPiao));
    }
}

// This is mode 4, a Big5 system with a GB interface, and the roles flip. Only the form caption
// becomes Big5 and every control text stays GB. The editable combo becomes csOwnerDrawVariable,
// the drop-down list csOwnerDrawFixed, the list box lbOwnerDrawFixed and the popup owner-drawn,
// with selections kept and the GB2312 charset.
TEST(CodeConverterTest, GbInterfaceOnBig5SystemKeepsTextsAndConvertsTheCaption) {
    langtest::TClientFolder folder("950", "936");
    SampleForm f;
    ASSERT_EQ(f.conv->UIConvertMode(), 4);
    f.conv->ConvertForm(&f.form, "");
    EXPECT_EQ(f.form.Caption(), big5ZhongGuo);
    EXPECT_EQ(f.label->Caption(), gbFaPiao);
    EXPECT_EQ(f.edit->Hint(), gbJiuXu);
    EXPECT_EQ(f.combo->Items()->Text(), gbZhongGuo + "\r\n" + gbFaPiao + "\r\n");
    EXPECT_EQ(f.combo->ItemIndex(), 1);
    EXPECT_EQ(f.combo->Style(), rt::csOwnerDrawVariable);
    EXPECT_EQ(f.list->Style(), rt::csOwnerDrawFixed);
    EXPECT_EQ(f.listBox->Style(), rt::lbOwnerDrawFixed);
    EXPECT_EQ(f.listBox->ItemIndex(), 1);
    EXPECT_TRUE(f.popup->OwnerDraw());
    EXPECT_EQ(f.grid->Cells(1, 1), gbFaPiao);
    EXPECT_EQ(f.label->Font()->Charset(), rt::GB2312_CHARSET);
    EXPECT_EQ(f.status->Font()->Charset(), rt::GB2312_CHARSET);
}

// Exception lines come as a variant array in three shapes: a name joined to a property by \x03, a
// bare name, and a nested array of a name followed by properties. LBLTITLE matching lblTitle shows
// that names match regardless of case, and all three lines land in ExceptionList.
TEST(CodeConverterTest, ExceptionLinesLeaveNamedComponentsOrProperties) {
    langtest::TClientFolder folder("936", "950");
    SampleForm f;
    // ParentFont is switched on first so the test can see the converter clear it, even on the edit
    // that is otherwise left alone.
    f.label->SetParentFont(true);
    f.edit->SetParentFont(true);
    f.conv->ConvertQBEForm(&f.form,
                           rt::VarArrayOf({std::string("LBLTITLE\x03") + "Caption", "edCode",
                                           rt::VarArrayOf({"cboKind", "Items", "Style"})}));
    ASSERT_EQ(f.conv->ExceptionList()->Count(), 3);
    // Caption named: only the caption stays; hint and font are converted.
    EXPECT_EQ(f.label->Caption(), gbFaPiao);
    EXPECT_EQ(f.label->Hint(), big5DanJu);
    EXPECT_EQ(f.label->Font()->Charset(), rt::CHINESEBIG5_CHARSET);
    EXPECT_FALSE(f.label->ParentFont());
    // Name alone: untouched but for ParentFont.
    EXPECT_EQ(f.edit->Hint(), gbJiuXu);
    EXPECT_EQ(f.edit->Text(), gbDanJu);
    EXPECT_NE(f.edit->Font()->Charset(), rt::CHINESEBIG5_CHARSET);
    EXPECT_FALSE(f.edit->ParentFont());
    // Items and Style named: items and style stay, and the class steps are skipped.
    EXPECT_EQ(f.combo->Items()->Text(), gbZhongGuo + "\r\n" + gbFaPiao + "\r\n");
    EXPECT_EQ(f.combo->Style(), rt::csDropDown);
    // Components not listed are converted as usual.
    EXPECT_EQ(f.grid->Cells(1, 1), big5FaPiao);
}

// ConvertedMessageDlg must show exactly one modal dialog, answered mrYes here, with the form's
// caption as its caption. The dialog's font charset follows the interface code page, and the
// minimized form is back to normal afterwards. On the GB interface the message text arrives padded
// with six spaces; on Big5 it arrives as given.
TEST(CodeConverterTest, ConvertedMessageDlgTakesTheFormsCaptionAndFont) {
    struct Case {
        const char* acp;
        const char* ui;
        std::string text;
        rt::TFontCharset charset;
    };
    const Case cases[] = {
        {"950", "950", "msg", rt::CHINESEBIG5_CHARSET},
        {"936", "936", "msg      ", rt::GB2312_CHARSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ui);
        langtest::TClientFolder folder(c.acp, c.ui);
        SampleForm f;
        // Starting minimized lets the test check that showing the dialog restores the form to
        // wsNormal.
        f.form.SetWindowState(rt::wsMinimized);
        rt::TScopedModalResponder responder;
        int charset = -1;
        // The handler runs on the dialog itself, so the charset recorded is the one the dialog was
        // shown with.
        responder.Answer([&](rt::TCustomForm& dlg) {
            charset = dlg.Font()->Charset();
            dlg.SetModalResult(rt::mrYes);
        });
        EXPECT_EQ(f.conv->ConvertedMessageDlg("msg", rt::mtConfirmation, rt::mbYesNoCancel),
                  rt::mrYes);
        ASSERT_EQ(responder.Asked().size(), 1u);
        EXPECT_EQ(responder.Asked()[0].Text, c.text);
        EXPECT_EQ(responder.Asked()[0].Caption, gbZhongGuo);
        EXPECT_EQ(charset, c.charset);
        EXPECT_EQ(f.form.WindowState(), rt::wsNormal);
    }
}

// DesignType is reachable by name through the published-property calls. It reads dtClient by
// default, and setting the text dtServer changes the enum value.
TEST(CodeConverterTest, DesignTypeIsPublished) {
    langtest::TClientFolder folder("936", "936");
    TCodeConverter conv;
    EXPECT_EQ(rt::GetEnumProp(&conv, "DesignType"), "dtClient");
    rt::SetEnumProp(&conv, "DesignType", "dtServer");
    EXPECT_EQ(conv.DesignType(), dtServer);
}

} // namespace
} // namespace kc
