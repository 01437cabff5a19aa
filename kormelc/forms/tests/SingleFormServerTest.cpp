// The single-table maintenance window against the real application server on a scratch copy of
// the demo company (AJSI05 over AJSMB), shown offscreen and driven by keys: the mode machine,
// the actions it enables for each user's rights, saving, cancelling, deleting, paging and
// closing, and a server that refuses or goes away.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../data/tests/FakeHost.h"
#include "controls/FDBGrid.h"
#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "data/tests/ServerScratch.h"
#include "forms/SingleCF.h"
#include "rt/CodePage.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Beep.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {

// The single-table data module of the probe window: the program's main table through pvdMain.
class TdmSingleProbe : public TdmSingle {
    RT_CLASS(TdmSingleProbe, TdmSingle)
public:
    explicit TdmSingleProbe(rt::TComponent* owner = nullptr) : TdmSingle(owner) {
        SetName("dmSingleProbe");
        cdsMain->SetProviderName("pvdMain");
        MIDAS->SetServerName(DemoServerName);
    }
};

// A small single-table window over the demo company's document types: the two key fields and
// a name on the first page; a remark (required) and an amount on a second page.
class TfrmSingleProbe : public TfrmSingle {
    RT_CLASS(TfrmSingleProbe, TfrmSingle)
public:
    explicit TfrmSingleProbe(rt::TComponent* owner = nullptr) : TfrmSingle(owner) {
        LoadLayout(R"(inherited frmSingleProbe: TfrmSingleProbe
  inherited pgHead: TPageControl
    inherited tbsHead1: TTabSheet
      object edMB001: TZvDBEdit
        Left = 90
        Top = 10
        Width = 60
        Height = 22
        Caption = '性质'
        DataSource = dsMain
        DataField = 'MB001'
        TabOrder = 0
      end
      object edMB002: TZvDBEdit
        Left = 90
        Top = 40
        Width = 60
        Height = 22
        Caption = '单据性质'
        DataSource = dsMain
        DataField = 'MB002'
        TabOrder = 1
      end
      object edMB003: TZvDBEdit
        Left = 90
        Top = 70
        Width = 60
        Height = 22
        Caption = '凭证'
        DataSource = dsMain
        DataField = 'MB003'
        TabOrder = 2
      end
    end
    object tbsHead2: TTabSheet
      Caption = '其他'
      PageIndex = 1
      object edMB019: TZvDBEdit
        Left = 90
        Top = 10
        Width = 200
        Height = 22
        Caption = '备注'
        DataSource = dsMain
        DataField = 'MB019'
        TabOrder = 0
      end
      object edAmount: TZvDBEdit
        Left = 90
        Top = 40
        Width = 100
        Height = 22
        Caption = '金额'
        DataSource = dsMain
        DataField = 'UDF53'
        TabOrder = 1
      end
    end
  end
end
)",
                   false);
        edMB001 = static_cast<TZvDBEdit*>(FindComponent("edMB001"));
        edMB002 = static_cast<TZvDBEdit*>(FindComponent("edMB002"));
        edMB003 = static_cast<TZvDBEdit*>(FindComponent("edMB003"));
        edMB019 = static_cast<TZvDBEdit*>(FindComponent("edMB019"));
        edAmount = static_cast<TZvDBEdit*>(FindComponent("edAmount"));
        tbsHead2 = static_cast<rt::TTabSheet*>(FindComponent("tbsHead2"));
    }

    void FormCreate(rt::TObject* Sender) override {
        DataModule = std::make_unique<TdmSingleProbe>(this).release();
        FirstAddControl = edMB001;
        FirstEditControl = edMB003;
        RequiredFields = "cdsMain:MB019";
        TfrmSingle::FormCreate(Sender);
    }

    TZvDBEdit* edMB001 = nullptr;
    TZvDBEdit* edMB002 = nullptr;
    TZvDBEdit* edMB003 = nullptr;
    TZvDBEdit* edMB019 = nullptr;
    TZvDBEdit* edAmount = nullptr;
    rt::TTabSheet* tbsHead2 = nullptr;
};

RT_REGISTER_CLASS(TdmSingleProbe)
RT_REGISTER_CLASS(TfrmSingleProbe)

namespace {

using rt::AnsiString;
using rt::Variant;

constexpr rt::TShiftState ctrl{rt::ssCtrl};

// A text of the window (code page 936) from a UTF-8 literal.
AnsiString gbk(const char* utf8) {
    return rt::Utf8ToAnsi(utf8, 936);
}

class SingleFormTest : public ::testing::Test {
protected:
    void SetUp() override { scratch.WriteLauncher(); }

    void TearDown() override {
        form.reset();
        rt::testdriver::ProcessMessages();
        for (auto& server : servers)
            server->Stop();
    }

    // Opens the window for user as the host does and shows it with the focus in the grid.
    void start(const char* user) {
        form.reset(static_cast<TfrmSingleProbe*>(
            CreateRadicalForm(TfrmSingleProbe::StaticClass(), "/opt/kormel/AJSI05C.so")));
        ASSERT_TRUE(form->InitializeForm(rt::VarArrayOf(
            {Variant(user), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant("")})));
        form->SetBounds(0, 0, 800, 560);
        form->Show();
        rt::testdriver::ProcessMessages();
        form->pgHead->SetActivePage(form->tbsBrowse);
        rt::testdriver::Focus(form->gdHead);
    }

    rt::TClientDataSet* data() const { return form->MainDataSet(); }
    AnsiString field(const char* name) const { return data()->FieldByName(name)->AsString(); }
    AnsiString panel(int index) const { return form->Status->Panels()->Items(index)->Text(); }

    void key(rt::Word k, rt::TShiftState shift = {}) {
        rt::testdriver::SendKey(k, shift);
        rt::testdriver::ProcessMessages();
    }
    // Types text over the control's own, as after selecting it all.
    void typeInto(rt::TWinControl* control, const char* text) {
        rt::testdriver::Focus(control);
        if (auto* edit = dynamic_cast<rt::TCustomEdit*>(control))
            edit->SelectAll();
        rt::testdriver::TypeText(text);
        rt::testdriver::ProcessMessages();
    }
    // Moves to the record with the given keys.
    void gotoRecord(const char* nature, const char* type) {
        ASSERT_TRUE(
            data()->Locate("MB001;MB002", rt::VarArrayOf({Variant(nature), Variant(type)}), {}))
            << nature << type;
        rt::testdriver::ProcessMessages();
    }
    // The rows the server holds for a condition, asked through a fresh query of the window.
    int serverRows(const char* condition) {
        ReQuery(data(), condition, "");
        return data()->RecordCount();
    }
    // Starts a new record with its keys and remark typed in.
    void addRecord(const char* type, const char* remark) {
        key(rt::VK_F5);
        typeInto(form->edMB001, "C0");
        typeInto(form->edMB002, type);
        form->pgHead->SetActivePage(form->tbsHead2);
        if (*remark)
            typeInto(form->edMB019, remark);
    }
    // The codes of the messages asked so far ("E;000003"...): the broker's text without the
    // host's templates is kind;code.
    std::vector<AnsiString> asked() const {
        std::vector<AnsiString> codes;
        for (const rt::TModalRequest& r : door.Asked())
            codes.push_back(r.Text.substr(0, r.Text.find(' ')));
        return codes;
    }

    ServerScratch scratch{"kc-singleform"};
    rt::TScopedBeepCounter beeps;
    rt::TScopedModalResponder door;
    std::unique_ptr<TfrmSingleProbe> form;
    std::vector<std::unique_ptr<rt::TSocketServer>> servers;
};

struct ActionState {
    const char* name;
    bool enabled;
};

void expectEnabled(TfrmSingleProbe& form, std::initializer_list<ActionState> states,
                   const std::string& context) {
    for (const ActionState& s : states) {
        rt::TComponent* c = form.FindComponent(s.name);
        ASSERT_NE(c, nullptr) << s.name;
        bool enabled = false;
        if (auto* item = dynamic_cast<rt::TMenuItem*>(c))
            enabled = item->Enabled();
        else if (auto* control = dynamic_cast<rt::TControl*>(c))
            enabled = control->Enabled();
        EXPECT_EQ(enabled, s.enabled) << context << ": " << s.name;
    }
}

TEST_F(SingleFormTest, BrowseModeOffersTheActionsOfAFilledList) {
    start("DS");
    EXPECT_EQ(form->FormMode, 0);
    EXPECT_EQ(panel(0), gbk("浏览"));
    EXPECT_EQ(panel(3), "1/30");
    EXPECT_EQ(panel(4), "127.0.0.1 - 211");
    expectEnabled(*form,
                  {{"miAdd", true},
                   {"btnAdd", true},
                   {"miQuery", true},
                   {"miEdit", true},
                   {"miDelete", true},
                   {"miFirst", true},
                   {"miLast", true},
                   {"miExit", true},
                   {"miOK", false},
                   {"btnOK", false},
                   {"miCancel", false},
                   {"btnCancel", false}},
                  "browse");
    EXPECT_TRUE(form->tbsBrowse->TabVisible());
    EXPECT_FALSE(form->tbsUDF->TabVisible());
    EXPECT_FALSE(form->tbsHead1->Enabled()) << "detail pages are for edit and add mode";
    auto* udfEdit = static_cast<TZvBtnDBEdit*>(form->FindComponent("edUDF01"));
    EXPECT_FALSE(udfEdit->Button()->Enabled()) << "the pages' speed buttons wait for an edit";
    EXPECT_EQ(form->PageEndControls,
              (std::vector<rt::TWinControl*>{form->edMB003, form->edAmount}));
    EXPECT_EQ(form->LastControl, form->edAmount);
    // Enter in the grid opens the record's first page.
    key(rt::VK_RETURN);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // The status bar's message panel takes what the form's width leaves.
    form->SetWidth(900);
    EXPECT_EQ(form->Status->Panels()->Items(1)->Width(), 900 - 290);
}

TEST_F(SingleFormTest, F5StartsANewRecordWithOnlySaveAndCancelEnabled) {
    start("DS");
    key(rt::VK_F5);
    EXPECT_EQ(form->FormMode, 2);
    EXPECT_EQ(data()->State(), rt::dsInsert);
    EXPECT_EQ(panel(0), gbk("新增"));
    expectEnabled(
        *form, {{"miAdd", false},    {"btnAdd", false},  {"miQuery", false},  {"btnQuery", false},
                {"miEdit", false},   {"btnEdit", false}, {"miDelete", false}, {"btnDelete", false},
                {"btnPrint", false}, {"miFirst", false}, {"btnFirst", false}, {"miPrior", false},
                {"miNext", false},   {"miLast", false},  {"btnLast", false},  {"miExit", false},
                {"miOK", true},      {"btnOK", true},    {"miCancel", true},  {"btnCancel", true}},
        "add");
    EXPECT_FALSE(form->tbsBrowse->TabVisible());
    EXPECT_TRUE(form->tbsHead1->Enabled());
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    EXPECT_EQ(form->ActiveControl(), form->edMB001);
    EXPECT_TRUE(door.Asked().empty());
}

TEST_F(SingleFormTest, EscLeavesAddModeAskingOnlyAfterAChange) {
    struct Case {
        const char* name;
        bool type;
        rt::TModalResult answer;
        std::vector<AnsiString> asked;
        int modeAfter;
    };
    const Case cases[] = {
        {"nothing typed", false, rt::mrNone, {}, 0},
        {"typed, confirmed", true, rt::mrOk, {"C;000004"}, 0},
        {"typed, declined", true, rt::mrCancel, {"C;000004"}, 2},
    };
    for (const Case& c : cases) {
        start("DS");
        const std::size_t before = door.Asked().size();
        key(rt::VK_F5);
        if (c.type)
            typeInto(form->edMB001, "C0");
        if (c.answer != rt::mrNone)
            door.Answer(c.answer);
        key(rt::VK_ESCAPE);
        std::vector<AnsiString> now = asked();
        now.erase(now.begin(), now.begin() + static_cast<long>(before));
        EXPECT_EQ(now, c.asked) << c.name;
        EXPECT_EQ(form->FormMode, c.modeAfter) << c.name;
        EXPECT_EQ(data()->State(), c.modeAfter == 0 ? rt::dsBrowse : rt::dsInsert) << c.name;
        EXPECT_EQ(door.Pending(), 0) << c.name;
    }
}

TEST_F(SingleFormTest, F7EditsTheRecordWithItsKeysLocked) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    EXPECT_EQ(form->FormMode, 1);
    EXPECT_EQ(data()->State(), rt::dsEdit);
    EXPECT_EQ(panel(0), gbk("更改"));
    EXPECT_EQ(form->ActiveControl(), form->edMB003) << "the first-edit control";
    EXPECT_FALSE(form->edMB001->Enabled()) << "key fields do not change in edit mode";
    EXPECT_FALSE(form->edMB001->CanFocus()) << "so no key reaches them";
    EXPECT_TRUE(form->edMB003->Enabled());
    EXPECT_TRUE(static_cast<TZvBtnDBEdit*>(form->FindComponent("edUDF01"))->Button()->Enabled());
    // Typing into a read-only control changes nothing; the focused writable one takes it.
    const AnsiString voucher = field("MB003");
    form->edMB003->SetReadOnly(true);
    typeInto(form->edMB003, "X");
    form->edMB003->SetReadOnly(false);
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edMB019, "X");
    rt::testdriver::Focus(form->edAmount);
    EXPECT_EQ(field("MB003"), voucher);
    EXPECT_EQ(field("MB019"), "X");
    EXPECT_EQ(field("MB001"), "C0");
    EXPECT_EQ(field("MB002"), "1102");
    expectEnabled(*form, {{"miOK", true}, {"miAdd", false}, {"miDelete", false}}, "edit");
}

TEST_F(SingleFormTest, SavingWithoutTheRequiredRemarkShowsItsLabelAndItsPage) {
    start("DS");
    addRecord("ZR1", "");
    form->pgHead->SetActivePage(form->tbsHead1);
    rt::testdriver::Focus(form->edMB002);
    door.Answer(rt::mrOk);
    key(rt::VK_F12);
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
    EXPECT_EQ(asked()[0], "E;000003");
    const AnsiString label = data()->FieldByName("MB019")->DisplayLabel();
    EXPECT_NE(door.Asked()[0].Text.find(label), AnsiString::npos) << door.Asked()[0].Text;
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2);
    EXPECT_EQ(form->ActiveControl(), form->edMB019);
    EXPECT_EQ(form->FormMode, 2);
    EXPECT_EQ(data()->State(), rt::dsInsert);
    EXPECT_EQ(serverRows("AJSMB.MB002 = 'ZR1'"), 0);
}

TEST_F(SingleFormTest, AnEmptyKeyIsReportedBeforeTheRequiredFields) {
    start("DS");
    key(rt::VK_F5);
    typeInto(form->edMB001, "C0");
    door.Answer(rt::mrOk);
    key(rt::VK_F12);
    ASSERT_EQ(asked(), (std::vector<AnsiString>{"E;000003"}));
    EXPECT_EQ(form->ActiveControl(), form->edMB002);
}

TEST_F(SingleFormTest, ASavedNewRecordStartsTheNextOneOnlyWithKeepOnAdd) {
    struct Case {
        bool keepOnAdd;
        int modeAfter;
    };
    for (const Case c : {Case{true, 2}, Case{false, 0}}) {
        start("DS");
        form->IsKeepOnAdd = c.keepOnAdd;
        const char* type = c.keepOnAdd ? "ZK1" : "ZK2";
        addRecord(type, "kept");
        key(rt::VK_F12);
        EXPECT_TRUE(door.Asked().empty()) << c.keepOnAdd;
        EXPECT_EQ(form->FormMode, c.modeAfter) << c.keepOnAdd;
        if (c.keepOnAdd) {
            EXPECT_EQ(data()->State(), rt::dsInsert);
            EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
            EXPECT_EQ(form->ActiveControl(), form->edMB001);
            EXPECT_EQ(field("MB002"), "");
            key(rt::VK_ESCAPE);
        } else {
            EXPECT_EQ(data()->State(), rt::dsBrowse);
            EXPECT_EQ(field("MB002"), type);
        }
        EXPECT_EQ(serverRows((std::string("AJSMB.MB002 = '") + type + "'").c_str()), 1);
        EXPECT_EQ(field("CREATOR"), "DS") << "stamped by the data module";
        form.reset();
    }
}

TEST_F(SingleFormTest, EnterOnThePageEndMovesOnAndOnTheLastControlSaves) {
    start("DS");
    form->IsKeepOnAdd = false;
    key(rt::VK_F5);
    typeInto(form->edMB001, "C0");
    typeInto(form->edMB002, "ZE1");
    rt::testdriver::Focus(form->edMB003);
    key(rt::VK_RETURN);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2) << "the page-end control moves on";
    typeInto(form->edMB019, "by enter");
    key(rt::VK_RETURN);
    EXPECT_EQ(form->ActiveControl(), form->edAmount);
    EXPECT_EQ(form->FormMode, 2);
    key(rt::VK_RETURN);
    EXPECT_EQ(form->FormMode, 0) << "the last control saves";
    EXPECT_TRUE(door.Asked().empty());
    EXPECT_EQ(serverRows("AJSMB.MB002 = 'ZE1'"), 1);
    EXPECT_EQ(field("MB019"), "by enter");
}

TEST_F(SingleFormTest, F8AsksAndDeletesTheRowOnTheServer) {
    struct Case {
        rt::TModalResult answer;
        int rowsAfter;
    };
    for (const Case c : {Case{rt::mrCancel, 1}, Case{rt::mrOk, 0}}) {
        start("DS");
        gotoRecord("C1", "1201");
        door.Answer(c.answer);
        key(rt::VK_F8);
        EXPECT_EQ(asked().back(), "C;000001");
        EXPECT_EQ(form->FormMode, 0);
        EXPECT_EQ(serverRows("AJSMB.MB001 = 'C1' and AJSMB.MB002 = '1201'"), c.rowsAfter)
            << c.answer;
        form.reset();
    }
}

TEST_F(SingleFormTest, NavigationKeysMoveAndTheCounterFollows) {
    start("DS");
    const int total = form->BaseModule()->ServerRecordCount;
    ASSERT_EQ(total, 30);
    struct Step {
        rt::Word key;
        int recNo;
    };
    key('E', ctrl);
    const int last = data()->RecNo();
    EXPECT_EQ(last, data()->RecordCount()) << "the last fetched row";
    EXPECT_EQ(panel(3), rt::IntToStr(last) + "/30");
    const Step steps[] = {{'P', last - 1}, {'H', 1}, {'N', 2}};
    for (const Step& s : steps) {
        key(s.key, ctrl);
        EXPECT_EQ(panel(3), rt::IntToStr(s.recNo) + "/30") << static_cast<char>(s.key);
    }
    EXPECT_EQ(panel(2), gbk("单据笔数"));
}

TEST_F(SingleFormTest, ClosingInEditModeAsksYesNoCancel) {
    struct Case {
        const char* name;
        rt::TModalResult answer;
        bool closed;
        bool saved;
    };
    const Case cases[] = {
        {"yes saves and closes", rt::mrYes, true, true},
        {"no drops the change and closes", rt::mrNo, true, false},
        {"cancel stays", rt::mrCancel, false, false},
    };
    for (const Case& c : cases) {
        start("DS");
        gotoRecord("C0", "1101");
        const AnsiString original = field("MB019");
        key(rt::VK_F7);
        form->pgHead->SetActivePage(form->tbsHead2);
        const AnsiString typed = AnsiString("closing ") + c.name;
        typeInto(form->edMB019, typed.c_str());
        door.Answer(c.answer);
        form->Close();
        rt::testdriver::ProcessMessages();
        EXPECT_EQ(asked().back(), "D;000002") << c.name;
        EXPECT_EQ(form->Visible(), !c.closed) << c.name;
        if (c.closed) {
            EXPECT_EQ(form->ResultCode, 2) << c.name;
            // A closed window frees itself.
            form.release();
            rt::testdriver::ProcessMessages();
            start("DS");
        } else {
            EXPECT_EQ(form->FormMode, 1) << c.name;
            EXPECT_EQ(form->edMB019->Text(), typed) << c.name << ": nothing typed is lost";
            door.Answer(rt::mrOk);
            key(rt::VK_ESCAPE);
        }
        EXPECT_EQ(serverRows("AJSMB.MB001 = 'C0' and AJSMB.MB002 = '1101'"), 1);
        EXPECT_EQ(field("MB019"), c.saved ? typed : original) << c.name;
        EXPECT_EQ(door.Pending(), 0) << c.name;
        form.reset();
    }
}

TEST_F(SingleFormTest, AddModeClosingAsksItsOwnQuestion) {
    start("DS");
    key(rt::VK_F5);
    door.Answer(rt::mrCancel);
    form->Close();
    EXPECT_EQ(asked().back(), "D;000001");
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->FormMode, 2);
}

// What the rights allow on a record: edit, delete and print, as menu items and buttons show.
struct RightsCase {
    const char* name;
    const char* user;
    const char* nature;
    const char* type;
    bool add;
    bool edit;
    bool remove;
    bool print;
};

TEST_F(SingleFormTest, RightsOfTheUserAndOfTheRecordsOwnerDecideTheActions) {
    const RightsCase cases[] = {
        {"administrator", "DS", "C0", "1102", true, true, true, true},
        {"owner rights: own record", "LIN", "C0", "1102", true, true, true, true},
        {"owner rights: same group's record", "LIN", "C0", "1103", true, true, false, true},
        {"owner rights: other group's record", "LIN", "C0", "1101", true, false, false, true},
        {"read-only user with EX_POWER", "ZHAO", "C0", "1102", false, false, false, true},
    };
    for (const RightsCase& c : cases) {
        start(c.user);
        form->PrintReportName = "AJSR05";
        gotoRecord(c.nature, c.type);
        form->RefreshActionStates();
        expectEnabled(*form,
                      {{"miAdd", c.add},
                       {"btnAdd", c.add},
                       {"miEdit", c.edit},
                       {"btnEdit", c.edit},
                       {"miDelete", c.remove},
                       {"btnDelete", c.remove},
                       {"btnPrint", c.print},
                       {"miQuery", true}},
                      c.name);
        form.reset();
    }
}

TEST_F(SingleFormTest, ScrollingToAnotherOwnersRecordSwitchesTheRights) {
    start("LIN");
    gotoRecord("C0", "1102");
    EXPECT_TRUE(form->miDelete->Enabled());
    gotoRecord("C0", "1101");
    EXPECT_FALSE(form->miEdit->Enabled());
    EXPECT_FALSE(form->miDelete->Enabled());
    gotoRecord("C0", "1103");
    EXPECT_TRUE(form->miEdit->Enabled());
    EXPECT_FALSE(form->miDelete->Enabled());
}

TEST_F(SingleFormTest, ExPowerAndTheActionMaskOverrideTheRights) {
    start("ZHAO");
    // ZHAO's server settings disable add and delete by EX_POWER.
    EXPECT_EQ(form->ExPower, "btnDelete=N;btnAdd=N");
    form->ExPower = "btnEdit=Y;btnDelete=N;miOK=Y";
    form->RefreshActionStates();
    EXPECT_TRUE(form->btnEdit->Enabled()) << "EX_POWER enables what the rights do not";
    EXPECT_FALSE(form->miEdit->Enabled()) << "only the named component";
    EXPECT_TRUE(form->miOK->Enabled()) << "also over the single-table form's own actions";
    form.reset();

    start("DS");
    form->Rights = RIGHTS_ALL & ~RIGHT_DELETE & ~RIGHT_ADD;
    form->RefreshActionStates();
    expectEnabled(*form, {{"miDelete", false}, {"miAdd", false}, {"miEdit", true}}, "mask");
}

TEST_F(SingleFormTest, CtrlTabInEditModeNeverReachesTheBrowsePage) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    std::vector<rt::TTabSheet*> seen;
    for (int i = 0; i < 5; ++i) {
        key(rt::VK_TAB, ctrl);
        seen.push_back(form->pgHead->ActivePage());
    }
    EXPECT_EQ(seen, (std::vector<rt::TTabSheet*>{form->tbsHead2, form->tbsHead1, form->tbsHead2,
                                                 form->tbsHead1, form->tbsHead2}));
    key(rt::VK_NEXT, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // Backwards from the first page: the last detail page whose tab shows.
    key(rt::VK_TAB, rt::TShiftState{rt::ssCtrl, rt::ssShift});
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2);
    key(rt::VK_PRIOR, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // A click on the browse tab in edit mode goes back.
    form->pgHead->TabClickedByWindow(form->pgHead->PageCount() - 1);
    EXPECT_NE(form->pgHead->ActivePage(), form->tbsBrowse);
}

TEST_F(SingleFormTest, ARefusedSaveKeepsTheValuesInEditState) {
    start("DS");
    // The key of a stored record: the server refuses the insert.
    addRecord("1101", "twice");
    door.Answer(rt::mrOk).Answer(rt::mrOk);
    key(rt::VK_F12);
    ASSERT_EQ(door.Asked().size(), 2u);
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError) << "the server's refusal";
    EXPECT_EQ(asked()[1], "E;000008");
    EXPECT_EQ(form->FormMode, 2);
    EXPECT_TRUE(data()->State() == rt::dsInsert || data()->State() == rt::dsEdit);
    EXPECT_EQ(field("MB019"), "twice");
    EXPECT_EQ(field("MB002"), "1101");
    EXPECT_TRUE(form->miOK->Enabled());
}

class SingleFormSocketTest : public SingleFormTest {
protected:
    // The window talks to a server over loopback, which the test can stop.
    void SetUp() override {
        auto server = std::make_unique<rt::TSocketServer>(
            "127.0.0.2", 0, [this](const rt::HandshakeInfo& info) -> rt::DispatchRef {
                return ServeDemoSession(scratch, info);
            });
        server->Start();
        scratch.WriteLauncher("127.0.0.2", server->Port());
        servers.push_back(std::move(server));
    }
};

TEST_F(SingleFormSocketTest, AServerGoneDuringSaveKeepsWhatTheUserTyped) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edMB019, "typed offline");
    servers.front()->Stop();
    door.Answer(rt::mrOk).Answer(rt::mrOk);
    key(rt::VK_F12);
    ASSERT_EQ(door.Asked().size(), 2u);
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
    EXPECT_FALSE(door.Asked()[0].Text.empty()) << "the failure's own text";
    EXPECT_EQ(asked()[1], "E;000008");
    EXPECT_EQ(form->FormMode, 1);
    EXPECT_EQ(field("MB019"), "typed offline");
    EXPECT_TRUE(form->miOK->Enabled());
}

TEST_F(SingleFormSocketTest, AServerGoneDuringDeleteKeepsTheRecord) {
    start("DS");
    gotoRecord("C0", "1102");
    servers.front()->Stop();
    door.Answer(rt::mrOk).Answer(rt::mrOk);
    key(rt::VK_F8);
    EXPECT_EQ(asked(), (std::vector<AnsiString>{"C;000001", "E;000007"}));
    EXPECT_EQ(form->FormMode, 0);
    EXPECT_EQ(field("MB002"), "1102") << "the record is still shown";
}

TEST_F(SingleFormTest, PlusInANumericFieldOpensTheCalculatorOnIt) {
    start("DS");
    auto calculator = std::make_shared<TScriptedObject>();
    std::vector<AnsiString> expressions;
    calculator->On("GetCalcValue", [&](std::vector<Variant>& a) {
        expressions.push_back(rt::VarToStr(a.at(0)));
        return Variant("12.5");
    });
    form->Brokers()->F2Window = Variant(rt::DispatchRef(calculator));
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edAmount, "+");
    ASSERT_EQ(expressions.size(), 1u);
    EXPECT_EQ(data()->FieldByName("UDF53")->AsFloat(), 12.5);
    EXPECT_EQ(form->edAmount->Text().find('+'), AnsiString::npos) << "the key is not typed";
    // A text field takes the key as typed.
    typeInto(form->edMB019, "+");
    EXPECT_EQ(expressions.size(), 1u);
    // The menu command works on the focused control.
    rt::testdriver::Focus(form->edAmount);
    form->miCacl->Click();
    EXPECT_EQ(expressions.size(), 2u);
    EXPECT_EQ(expressions[1], "12.5");
}

TEST_F(SingleFormTest, TitleClicksSortByTheColumnBothWays) {
    start("DS");
    TdmSingle* module = form->SingleModule();
    form->gdHeadTitleButtonClick(form->gdHead, "MB002");
    ASSERT_NE(module->SortField(), nullptr);
    rt::TTitleImageAttributes image;
    form->gdHeadCalcTitleImage(form->gdHead, module->SortField(), image);
    EXPECT_EQ(image.ImageIndex, 0);
    form->gdHeadTitleButtonClick(form->gdHead, "MB002");
    rt::TTitleImageAttributes again;
    form->gdHeadCalcTitleImage(form->gdHead, module->SortField(), again);
    EXPECT_EQ(again.ImageIndex, 1);
    // Key titles take the key colour.
    rt::TColor colour = rt::clWindow;
    rt::TAlignment alignment = rt::taCenter;
    form->gdHeadCalcTitleAttributes(form->gdHead, "MB001", nullptr, alignment, colour);
    EXPECT_EQ(colour, KeyFieldColor);
}

TEST_F(SingleFormTest, F2OnAReadOnlyControlOpensNothing) {
    start("DS");
    form->edMB003->SetReadOnly(true);
    rt::Word k = rt::VK_F2;
    form->OpenF2Window(k, form->edMB003);
    EXPECT_EQ(k, 0);
    k = rt::VK_F2;
    form->OpenF2Window(k, form->edMB002);
    EXPECT_EQ(k, rt::VK_F2);
    k = rt::VK_F11;
    form->OpenF11Window(k, form->edMB002);
    EXPECT_EQ(k, 0) << "no document references in this program";
}

TEST_F(SingleFormTest, PageLocksSendTheUserBack) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    // Right 16 locks page 1; page 0 is never locked.
    form->UserPowers |= PowerBit(16);
    key(rt::VK_TAB, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    form->UserPowers &= ~PowerBit(16);
    key(rt::VK_TAB, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2);
}

TEST_F(SingleFormTest, QuickFindIsOfferedOnlyInAGrid) {
    start("DS");
    form->MenuItem11Click(form->MenuItem11);
    EXPECT_TRUE(form->mnSearch->Enabled());
    key(rt::VK_F5);
    form->MenuItem11Click(form->MenuItem11);
    EXPECT_FALSE(form->mnSearch->Enabled());
}

TEST_F(SingleFormTest, EntryControlsShowKeysRequiredFieldsAndUserFieldLabels) {
    start("DS");
    EXPECT_EQ(form->edMB001->Color(), KeyFieldColor);
    EXPECT_EQ(form->edMB002->Color(), KeyFieldColor);
    EXPECT_EQ(form->edMB019->Color(), RequiredEntryColor);
    EXPECT_NE(form->edMB003->Color(), RequiredEntryColor);
    // The user-defined fields bind to their edits, leave the grid and take a label.
    auto* udf = static_cast<TZvDBEdit*>(form->FindComponent("edUDF01"));
    ASSERT_NE(udf, nullptr);
    rt::TField* udf01 = data()->FieldByName("UDF01");
    EXPECT_EQ(udf->Field(), udf01);
    EXPECT_FALSE(udf01->Visible());
    EXPECT_EQ(udf->Caption(), udf01->DisplayLabel());
    EXPECT_EQ(udf01->DisplayLabel(), gbk("自定义项1")) << "no definition answered";
}

TEST_F(SingleFormTest, AKeyNumberThatCannotBeHadIsUnknownAndReported) {
    start("DS");
    door.Answer(rt::mrOk);
    AnsiString number;
    form->NextKeyNumber(number);
    EXPECT_EQ(number, "unknown");
    EXPECT_EQ(asked(), (std::vector<AnsiString>{"E;000033"}));
}

TEST_F(SingleFormTest, InputSettingsComeFromTheUsersDefinitions) {
    start("DS");
    auto counter = std::make_shared<TScriptedObject>();
    // The counter's services are called by name with their argument array.
    counter->On("GETCOUNTER", [](std::vector<Variant>& a) {
        if (rt::VarToStr(a.at(0)) != "GetUserDefine")
            return Variant();
        const AnsiString section = rt::VarToStr(a.at(1).GetElement({3}));
        if (section == "InputSettings001")
            return Variant("<Settings><IsFocusPageOne>False</IsFocusPageOne></Settings>");
        if (section == "InputSettings002")
            throw rt::EOleException("no settings", rt::DISP_E_UNKNOWNNAME);
        return Variant("");
    });
    form->Brokers()->Counter = Variant(rt::DispatchRef(counter));
    form->IsKeepOnAdd = false;
    form->LoadUserInputSettings();
    EXPECT_FALSE(form->IsFocusPageOne);
    EXPECT_TRUE(form->IsKeepOnAdd) << "a failing call gives the default";
    const auto calls = counter->CallsOf("GETCOUNTER");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Texts(calls[0].Args.at(1)),
              (std::vector<AnsiString>{"DEMO", "DS", "AJSI05", "InputSettings001"}));
}

TEST_F(SingleFormTest, ColourRowsOfTheCurrentRecordAreAskedByItsKeys) {
    start("DS");
    gotoRecord("C0", "1102");
    EXPECT_TRUE(form->QueryColorsForCurrent());
    EXPECT_EQ(form->LastWhere, "AJSMB.MB001='C0' and AJSMB.MB002='1102'");
    rt::TClientDataSet* colours = form->BaseModule()->cdsMainColor;
    EXPECT_TRUE(colours->Active());
    EXPECT_EQ(colours->RecordCount(), 1);

    // With colour management on, a save after a cancel fetches the colour rows of "1=1".
    form->IsColorManage = true;
    key(rt::VK_F7);
    door.Answer(rt::mrOk);
    key(rt::VK_ESCAPE);
    EXPECT_EQ(form->LastWhere, "1=1");
    key(rt::VK_F7);
    key(rt::VK_F12);
    EXPECT_EQ(form->FormMode, 0);
    EXPECT_GT(colours->RecordCount(), 1);
}

TEST_F(SingleFormTest, SavedViewsGoToTheUsersLayoutFile) {
    start("DS");
    form->NG->Click();
    const auto file = scratch.Client() / "c_Data" / "DS" / "AJSI05C.ugs";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[cdsMain]"), std::string::npos) << text;
    EXPECT_NE(text.find("MB002="), std::string::npos) << text;
}

TEST_F(SingleFormTest, OpenedToEditOneRecordTheWindowClosesAfterTheSave) {
    start("DS");
    form->OpenMode = 7;
    form->CloseAfterSave = true;
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edMB019, "edited once");
    key(rt::VK_F12);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->ResultCode, 1) << "open modes 7 and 8 answer 1";
    form.release();
    rt::testdriver::ProcessMessages();
    start("DS");
    gotoRecord("C0", "1102");
    EXPECT_EQ(field("MB019"), "edited once");

    // Cancelling such an edit leaves no result and no data behind.
    form->CloseAfterSave = true;
    form->ResultValue = Variant("C0;1102");
    key(rt::VK_F7);
    // The edit stamp (modifier and date) already counts as a change.
    door.Answer(rt::mrOk);
    key(rt::VK_ESCAPE);
    EXPECT_EQ(asked().back(), "C;000002");
    EXPECT_TRUE(rt::VarIsEmpty(form->ResultValue));
    EXPECT_FALSE(data()->Active());
}

TEST_F(SingleFormTest, ToolBarAndAuditColumnsToggle) {
    start("DS");
    EXPECT_FALSE(data()->FieldByName("CREATOR")->Visible());
    key('M', ctrl);
    EXPECT_TRUE(form->miManager->Checked());
    EXPECT_TRUE(data()->FieldByName("CREATOR")->Visible());
    key('S', ctrl);
    EXPECT_FALSE(form->miToolBar->Checked());
    EXPECT_FALSE(form->ToolBar1->Visible());
}

} // namespace
} // namespace kc::testing
