// The document-type window as it is laid out (pages, controls with their captions, hints,
// glyphs, tab order and fields, the grid's editors) and its rules that need no server: the
// summary-source keys and the accounts each nature needs before a save.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "controls/FDBGrid.h"
#include "controls/FDbChkBox.h"
#include "controls/ZevEdit.h"
#include "controls/ZvDBRadioGroup.h"
#include "module/KormelCD.h"
#include "module/KormelCF.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

// Package path handed to CreateRadicalForm in SetUp, so both fixtures in this file build their
// form from it.
constexpr const char* modulePath = "/opt/kormel/C_PKG/AJSI05C.so";

// Each test gets a fresh form owned by the unique_ptr below, so it is destroyed after every test
// and no control or record state carries over to the next one.
class KormelFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // dynamic_cast yields null when the created form is not a TfrmKormel. The assert below
        // turns that into a failed setup, and gtest then skips the test body instead of letting it
        // dereference null.
        form.reset(
            dynamic_cast<TfrmKormel*>(CreateRadicalForm(TfrmKormel::StaticClass(), modulePath)));
        ASSERT_NE(form, nullptr);
    }
    std::unique_ptr<TfrmKormel> form;
};

// The form's data module must exist, be owned by the form itself (so it is freed with it) and be
// of the TdmKormel class.
TEST_F(KormelFormTest, CreatesItsDataModuleAndVersion) {
    EXPECT_EQ(form->VersionText, "890626-1.00.00");
    ASSERT_NE(form->KormelModule(), nullptr);
    EXPECT_EQ(form->KormelModule()->Owner(), form.get());
    // Compares the addresses of the class descriptors, so only the very same class passes, not a
    // look-alike.
    EXPECT_EQ(&form->DataModuleClass(), &TdmKormel::StaticClass());
    // The grid shows codes through the browse page's combos.
    EXPECT_EQ(form->gdHead->ControlType()->Text(), form->KormelModule()->ControlType()->Text());
}

TEST_F(KormelFormTest, PagesInOrder) {
    // Each row holds a page's component name and then its caption, listed in the order the page
    // control is expected to hold them.
    const char* pages[][2] = {{"tbsHead1", "详细字段"_cp936},
                              {"TabSheet1", "进货/改良科目"_cp936},
                              {"TabSheet2", "出售/报废科目"_cp936},
                              {"tbsUDF", "自定义信息"_cp936},
                              {"tbsBrowse", "信息浏览"_cp936}};
    // ASSERT rather than EXPECT, so the loop below never asks for a page index the control does
    // not have.
    ASSERT_EQ(form->pgHead->PageCount(), 5);
    EXPECT_EQ(form->pgHead->TabWidth(), 100);
    // Name and caption are both checked at each index, so a page moved to another position fails
    // even if every page still exists.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->pgHead->Pages(i)->Name(), pages[i][0]);
        EXPECT_EQ(form->pgHead->Pages(i)->Caption(), pages[i][1]);
    }
}

TEST_F(KormelFormTest, EntryControlsCarryTheirCaptionsHintsGlyphsAndTabOrder) {
    // One row per button edit. The tab order is counted within the edit's parent page, which is
    // why the TabSheet1 and TabSheet2 rows start again at 0.
    struct Case {
        const char* name;
        const char* page;
        const char* caption;
        const char* field;
        const char* hint;
        const char* buttonHint;
        // Image index expected on the edit's button, compared exactly as listed.
        int glyph;
        int tabOrder;
    };
    // Shared text for the account-lookup button hint, used by every account edit in the table.
    const char* account = "会计科目信息查询"_cp936;
    // On tbsHead1 these rows fill tab orders 1 to 3 and 7 to 9. The combo and the three other
    // controls checked below take 0 and 4 to 6, so together they cover 0 to 9 with no gaps.
    const Case cases[] = {
        {"edMB002", "tbsHead1", "单别"_cp936, "MB002", "[F2]单别信息查询"_cp936,
         "单别信息查询"_cp936, 8, 1},
        {"edMB003", "tbsHead1", "凭证单别"_cp936, "MB003", "[F2]凭证单别信息查询"_cp936,
         "凭证单别信息查询"_cp936, 8, 2},
        {"edMB006", "tbsHead1", "对方科目"_cp936, "MB006", "[F2]会计科目信息查询"_cp936, account,
         84, 3},
        {"edMB018", "tbsHead1", "借方摘要来源"_cp936, "MB018", "[F2]摘要来源信息查询"_cp936,
         "摘要来源信息查询"_cp936, 8, 7},
        {"edMB022", "tbsHead1", "贷方摘要来源"_cp936, "MB022", "[F2]摘要来源信息查询"_cp936,
         "摘要来源信息查询"_cp936, 8, 8},
        {"edMB019", "tbsHead1", "备注"_cp936, "MB019", "[F2]常用语开窗"_cp936, "常用语开窗"_cp936,
         11, 9},
        {"edMB007", "TabSheet1", "借方会计科目(税额)"_cp936, "MB007", "[F2]会计科目信息查询"_cp936,
         account, 84, 0},
        {"edMB012", "TabSheet1", "贷方会计科目(账款)"_cp936, "MB012", "[F2]会计科目信息查询"_cp936,
         account, 84, 1},
        {"edMB013", "TabSheet1", "贷方会计科目(费用)"_cp936, "MB013", "[F2]会计科目信息查询"_cp936,
         account, 84, 2},
        {"edMB008", "TabSheet2", "出售收入科目"_cp936, "MB008", "[F2]会计科目信息查询"_cp936,
         account, 84, 0},
        {"edMB015", "TabSheet2", "出售税额科目"_cp936, "MB015", "[F2]会计科目信息查询"_cp936,
         account, 84, 1},
        {"edMB014", "TabSheet2", "清理费用科目"_cp936, "MB014", "[F2] 会计科目信息查询"_cp936,
         account, 84, 2},
        {"edMB016", "TabSheet2", "清理税额科目"_cp936, "MB016", "[F2] 会计科目信息查询"_cp936,
         account, 84, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FindComponent looks the edit up by name. The cast gives null for a control of another
        // class, so the assert checks both that it exists and that it is a TZvBtnDBEdit.
        auto* edit = dynamic_cast<TZvBtnDBEdit*>(form->FindComponent(c.name));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->Parent()->Name(), c.page);
        EXPECT_EQ(edit->Caption(), c.caption);
        EXPECT_EQ(edit->DataField(), c.field);
        EXPECT_EQ(edit->Hint(), c.hint);
        EXPECT_EQ(edit->ButtonHint(), c.buttonHint);
        EXPECT_EQ(edit->GlyphIndex(), c.glyph);
        EXPECT_EQ(edit->TabOrder(), c.tabOrder);
        // The name of the code beside it.
        if (std::string(c.field) != "MB018" && std::string(c.field) != "MB022" &&
            std::string(c.field) != "MB019") {
            // For edMB006 this looks up txtMB006C and expects it bound to MB006C on the same page,
            // tbsHead1. The summary-source edits and the remark edit have no such label, so the
            // condition above skips them.
            auto* name =
                dynamic_cast<rt::TDBText*>(form->FindComponent("txt" + AnsiString(c.field) + "C"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->DataField(), AnsiString(c.field) + "C");
            EXPECT_EQ(name->Parent(), edit->Parent());
        }
    }
    // The nature combo comes first in the head page's tab order, ahead of edMB002 at 1.
    EXPECT_EQ(form->cboMB001->TabOrder(), 0);
    EXPECT_EQ(form->cboMB001->Caption(), "单据性质"_cp936);
    // Each item is display text, a tab, then the nature code. Index 7 is the CC entry.
    EXPECT_EQ(form->cboMB001->Items()->Count(), 10);
    EXPECT_EQ(form->cboMB001->Items()->Strings(7), "CC.资产进货\tCC"_cp936);
    EXPECT_EQ(form->rgMB048->TabOrder(), 4);
    EXPECT_EQ(form->rgMB048->Columns(), 2);
    // Values text ends every value with CRLF, so this string means exactly two values, "1" then
    // "2".
    EXPECT_EQ(form->rgMB048->Values()->Text(), "1\r\n2\r\n");
    EXPECT_EQ(form->rgMB005->TabOrder(), 5);
    EXPECT_EQ(form->rgMB005->Items()->Text(), "供应商基本信息\r\n分录性质设置\r\n"_cp936);
    EXPECT_EQ(form->chkMB021->TabOrder(), 6);
    // The check box writes Y or N into its field rather than a boolean.
    EXPECT_EQ(form->chkMB021->ValueChecked(), "Y");
    EXPECT_EQ(form->chkMB021->ValueUnchecked(), "N");
    // Both memos exist on the form but stay hidden. Memo1 is checked only for its 12 lines and the
    // text at index 9.
    EXPECT_FALSE(form->memolng->Visible());
    EXPECT_FALSE(form->Memo1->Visible());
    EXPECT_EQ(form->Memo1->Lines()->Count(), 12);
    EXPECT_EQ(form->Memo1->Lines()->Strings(9), "供应商简称"_cp936);
}

TEST_F(KormelFormTest, GridEditorsMapCodesToTexts) {
    // DisplayOfCode turns a stored code into the text the grid shows. For example, CE on the
    // nature editor and 3 on the payables-source editor.
    EXPECT_EQ(form->cboMB001G->DisplayOfCode("CE"), "在建工程"_cp936);
    EXPECT_EQ(form->cboMB048G->DisplayOfCode("2"), "汇总"_cp936);
    EXPECT_EQ(form->cboMB005G->DisplayOfCode("3"), "客户基本信息"_cp936);
    EXPECT_EQ(form->cboMB005G->DataField(), "MB005");
    // No grid editor exists for MB004; FindComponent returns null for a name it does not hold.
    EXPECT_EQ(form->FindComponent("cboMB004G"), nullptr);
    // Each pointer is cast to TControl* so the braced list deduces a single element type.
    for (rt::TControl* combo :
         {static_cast<rt::TControl*>(form->cboMB001G), static_cast<rt::TControl*>(form->cboMB048G),
          static_cast<rt::TControl*>(form->cboMB005G)}) {
        // The grid editors are hidden controls parented on the browse page; the grid uses them for
        // display only.
        EXPECT_FALSE(combo->Visible());
        EXPECT_EQ(combo->Parent(), form->tbsBrowse);
    }
}

TEST(KormelRulesTest, SummarySourceKeys) {
    // One row gives the summary-source text typed so far, the key pressed, the nature, and whether
    // the key is accepted.
    struct Case {
        const char* text;
        char key;
        const char* nature;
        bool allowed;
    };
    // Under C0, the key 1 is accepted, 5 and a letter are refused, and 2 after "2" is refused.
    // Backspace is accepted even after "12". The key 3 passes for C6 but not CC, 8 passes for CC
    // but not C4, and with no nature the key 7 is accepted.
    const Case cases[] = {
        {"", '1', "C0", true},   {"", '5', "C0", false},   {"", 'a', "C0", false},
        {"2", '2', "C0", false}, {"12", '\b', "C0", true}, {"", '3', "C6", true},
        {"", '3', "CC", false},  {"", '8', "CC", true},    {"", '8', "C4", false},
        {"1", '\b', "CC", true}, {"", '7', "", true},
    };
    // The streamed message names the text, the key and the nature of a failing row.
    for (const Case& c : cases)
        EXPECT_EQ(SummarySourceKeyAllowed(c.text, c.key, c.nature), c.allowed)
            << c.text << " + " << c.key << " for " << c.nature;
}

TEST(KormelRulesTest, AccountsEachNatureNeeds) {
    // filled lists the account fields holding a value, separated by commas. missing is the one
    // field expected back, or empty when nothing is lacking.
    struct Case {
        const char* nature;
        const char* filled;
        const char* missing;
    };
    // Only one field comes back at a time. CC reports MB012 first, then MB013 once MB012 is
    // filled. C4 reports whichever of MB008 and MB014 is empty. C1, C6 and CE need nothing, and an
    // empty nature asks for MB006 like C0.
    const Case cases[] = {
        {"C0", "", "MB006"},      {"C0", "MB006", ""},      {"C2", "", "MB006"},
        {"C3", "", "MB006"},      {"C5", "", "MB006"},      {"CD", "", "MB006"},
        {"C1", "", ""},           {"C6", "", ""},           {"CE", "", ""},
        {"CC", "", "MB012"},      {"CC", "MB012", "MB013"}, {"CC", "MB012,MB013", ""},
        {"C4", "MB014", "MB008"}, {"C4", "MB008", "MB014"}, {"C4", "MB008,MB014", ""},
        {"", "", "MB006"},
    };
    for (const Case& c : cases) {
        const std::string filled = c.filled;
        // The callback answers "X" for a field named in filled and two blanks otherwise, so a
        // blank-only value must count as empty. Substring search lets "MB012,MB013" match both
        // fields.
        const AnsiString missing = MissingNatureAccount(c.nature, [&](std::string_view field) {
            return filled.find(field) != std::string::npos ? AnsiString("X") : AnsiString("  ");
        });
        EXPECT_EQ(missing, c.missing) << c.nature << " with " << c.filled;
    }
}

} // namespace
} // namespace kc::testing

namespace kc::testing {
namespace {

// The window over a local copy of its dataset, one record in insert state.
class KormelNatureTest : public KormelFormTest {
protected:
    // CreateDataSet must come before Append. Append leaves one record in insert state, so the
    // tests can write fields without a server.
    void SetUp() override {
        KormelFormTest::SetUp();
        data = form->KormelModule()->cdsMain;
        data->CreateDataSet();
        data->Append();
    }
    // Mirrors a user's choice. It sets the combo index from the code, calls the change handler
    // explicitly, then writes the nature into the record's MB001.
    void setNature(const char* nature) {
        form->cboMB001->SetItemIndex(form->cboMB001->IndexOfCode(nature));
        form->cboMB001Change(form->cboMB001);
        data->FieldByName("MB001")->SetAsString(nature);
    }
    // The enabled states as a word: counter, payables source, summarising, MB007, MB012, MB013,
    // MB008, MB015, MB014, MB016 (1 enabled, 0 disabled).
    std::string enabledStates() const {
        // Builds one character per control, in the order of the list below. For example,
        // "1000000011" means the counter account and the MB014 and MB016 edits are enabled.
        std::string states;
        for (rt::TControl* c : std::initializer_list<rt::TControl*>{
                 form->edMB006, form->rgMB005, form->chkMB021, form->edMB007, form->edMB012,
                 form->edMB013, form->edMB008, form->edMB015, form->edMB014, form->edMB016})
            states += c->Enabled() ? '1' : '0';
        return states;
    }
    // Borrowed from the form's data module and not owned here; it stays valid only while the form
    // lives.
    rt::TClientDataSet* data = nullptr;
};

TEST_F(KormelNatureTest, ChoosingANatureSettlesEveryAccount) {
    struct Case {
        const char* nature;
        const char* enabled;
        rt::TColor counter;
        const char* firstPayables;
    };
    // Colour the counter-account edit is expected to take under natures that require it.
    const rt::TColor required = NatureRequiredColor;
    // CC enables the payables source, the summarising box and MB007, MB012 and MB013. C3 enables
    // the counter account and the last two sale accounts (MB014 and MB016). Only C4 switches the
    // payables group's first item to the customer text.
    const Case cases[] = {
        {"CC", "0111110000", rt::clBtnFace, "供应商基本信息"_cp936},
        {"C1", "0101100000", rt::clBtnFace, "供应商基本信息"_cp936},
        {"C4", "0100001111", rt::clBtnFace, "客户基本信息"_cp936},
        {"C6", "0010000000", rt::clBtnFace, "供应商基本信息"_cp936},
        {"CE", "0101101100", rt::clBtnFace, "供应商基本信息"_cp936},
        {"C3", "1000000011", required, "供应商基本信息"_cp936},
        {"C0", "1000000000", required, "供应商基本信息"_cp936},
        {"C2", "1000000000", required, "供应商基本信息"_cp936},
        {"C5", "1000000000", required, "供应商基本信息"_cp936},
        {"CD", "1000000000", required, "供应商基本信息"_cp936},
    };
    // All natures are applied one after another to the same record, so each row also checks that
    // the states left by the previous nature are reset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nature);
        setNature(c.nature);
        EXPECT_EQ(enabledStates(), c.enabled);
        EXPECT_EQ(form->edMB006->Color(), c.counter);
        EXPECT_EQ(form->rgMB005->Items()->Strings(0), c.firstPayables);
    }
}

TEST_F(KormelNatureTest, AChangedNatureClearsWhatItDoesNotUse) {
    // The order of these fields is the order of the kept strings below. For example, "01110000"
    // keeps MB007, MB012 and MB013.
    const char* accounts[] = {"MB006", "MB007", "MB012", "MB013",
                              "MB008", "MB015", "MB014", "MB016"};
    struct Case {
        const char* nature;
        // The accounts that stay, in the order above: the natures that take a counter account
        // keep it (CE too, whose record then shows it disabled).
        const char* kept;
        const char* summarise;
    };
    const Case cases[] = {
        {"CC", "01110000", "Y"}, {"C1", "01100000", "N"}, {"C4", "00001111", "N"},
        {"C6", "00000000", "Y"}, {"C0", "10000000", "N"}, {"CE", "10000000", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nature);
        // Written straight into the record, past the code checks the window would run.
        for (const char* field : accounts)
            data->FieldByName(field)->OnValidate = {};
        data->FieldByName("MB002")->OnValidate = {};
        // Every account is refilled before each case, so the kept string reflects only the current
        // nature's clearing.
        for (const char* field : accounts)
            data->FieldByName(field)->SetAsString("X");
        data->FieldByName("MB002")->SetAsString("1101");
        data->FieldByName("MB021")->SetAsString("Y");
        // Unlike setNature, this path never writes MB001; only the combo and its handler act on
        // the record.
        form->cboMB001->SetItemIndex(form->cboMB001->IndexOfCode(c.nature));
        form->cboMB001Change(form->cboMB001);
        std::string kept;
        for (const char* field : accounts)
            kept += data->FieldByName(field)->AsString().empty() ? '0' : '1';
        EXPECT_EQ(kept, c.kept);
        // Each case expects the document type MB002 to be emptied by the nature change.
        EXPECT_EQ(data->FieldByName("MB002")->AsString(), "");
        // Summarising (MB021) stays Y under CC and C6 and is reset to N under the other natures
        // listed.
        EXPECT_EQ(data->FieldByName("MB021")->AsString(), c.summarise);
    }
}

} // namespace
} // namespace kc::testing
