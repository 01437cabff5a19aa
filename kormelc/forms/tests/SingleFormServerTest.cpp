// The single-table maintenance window against the real application server on a scratch copy of
// the demo company, shown offscreen and driven by keys: the mode machine, saving, cancelling,
// deleting, moving and closing, and a server that refuses or goes away.

#include <gtest/gtest.h>

#include "forms/tests/SingleProbe.h"

namespace kc::testing {
namespace {

// Drives the single-table probe window against the real server with simulated keys, then checks
// what a user would see: FormMode, the data set's state, status-bar panels, enabled menu items and
// buttons, the active page and control, and rows read back from the server. Each test calls start
// to open a fresh window for a user. Answers are queued on the modal responder door before the key
// that raises a dialog, and door.Asked or asked() afterwards shows which message codes came up.
// The socket tests use a loopback server they can stop mid-test, so that a save or delete fails.
// Tests that close the window read its state before pumping messages, because the closed window
// frees itself then.
TEST_F(SingleFormTest, BrowseModeOffersTheActionsOfAFilledList) {
    start("DS");
    EXPECT_EQ(form->FormMode, 0);
    EXPECT_EQ(panel(0), gbk("浏览"));
    // Panel 3 is the current record number over the server's row count, which the navigation test
    // below asserts is 30.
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
    // Enter on the last control saves the record rather than moving on.
    EXPECT_EQ(form->LastControl, form->edAmount);
    // Enter in the grid opens the record's first page.
    key(rt::VK_RETURN);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // The status bar's message panel takes what the form's width leaves.
    form->SetWidth(900);
    // Panel 1 is the form width minus 290, so it follows every change of the form's width one for
    // one.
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
    // Starting a record raises no dialog.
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
    // Without typing, Esc drops the insert with no question. After typing, the confirm dialog
    // appears: mrOk returns to browse (mode 0), while mrCancel stays in add mode (2) with the
    // insert still open.
    const Case cases[] = {
        {"nothing typed", false, rt::mrNone, {}, 0},
        {"typed, confirmed", true, rt::mrOk, {"C;000004"}, 0},
        {"typed, declined", true, rt::mrCancel, {"C;000004"}, 2},
    };
    for (const Case& c : cases) {
        start("DS");
        // Dialogs already recorded before this case's keys are cut off below, so each case
        // compares only its own questions.
        const std::size_t before = door.Asked().size();
        key(rt::VK_F5);
        if (c.type)
            typeInto(form->edMB001, "C0");
        // mrNone marks the case that must ask nothing, so no answer is queued for it.
        if (c.answer != rt::mrNone)
            door.Answer(c.answer);
        key(rt::VK_ESCAPE);
        std::vector<AnsiString> now = asked();
        now.erase(now.begin(), now.begin() + static_cast<long>(before));
        EXPECT_EQ(now, c.asked) << c.name;
        EXPECT_EQ(form->FormMode, c.modeAfter) << c.name;
        EXPECT_EQ(data()->State(), c.modeAfter == 0 ? rt::dsBrowse : rt::dsInsert) << c.name;
        // Zero pending answers shows that every queued answer was used, and that the silent case
        // consumed none.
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
    // Read-only only around one typed key, which must leave MB003 unchanged.
    form->edMB003->SetReadOnly(true);
    typeInto(form->edMB003, "X");
    form->edMB003->SetReadOnly(false);
    // edMB019 sits on the second page, so that page is shown before typing into it.
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edMB019, "X");
    rt::testdriver::Focus(form->edAmount);
    EXPECT_EQ(field("MB003"), voucher);
    EXPECT_EQ(field("MB019"), "X");
    // The key fields keep their values through the edit.
    EXPECT_EQ(field("MB001"), "C0");
    EXPECT_EQ(field("MB002"), "1102");
    expectEnabled(*form, {{"miOK", true}, {"miAdd", false}, {"miDelete", false}}, "edit");
}

TEST_F(SingleFormTest, SavingWithoutTheRequiredRemarkShowsItsLabelAndItsPage) {
    start("DS");
    // The remark is left empty, and it is the form's only required field.
    addRecord("ZR1", "");
    // Starting on page one with focus on edMB002 makes the check visibly move both the page and
    // the focus to the remark.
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
    // serverRows requeries the window's data set with the condition, so zero means the insert
    // never reached the server.
    EXPECT_EQ(serverRows("AJSMB.MB002 = 'ZR1'"), 0);
}

TEST_F(SingleFormTest, AnEmptyKeyIsReportedBeforeTheRequiredFields) {
    start("DS");
    key(rt::VK_F5);
    typeInto(form->edMB001, "C0");
    door.Answer(rt::mrOk);
    key(rt::VK_F12);
    // Only MB001 is filled: the single error leaves focus on edMB002, not edMB019, so the empty
    // key is reported first.
    ASSERT_EQ(asked(), (std::vector<AnsiString>{"E;000003"}));
    EXPECT_EQ(form->ActiveControl(), form->edMB002);
}

TEST_F(SingleFormTest, ASavedNewRecordStartsTheNextOneOnlyWithKeepOnAdd) {
    struct Case {
        bool keepOnAdd;
        int modeAfter;
    };
    // Distinct keys (ZK1, ZK2) keep the two passes' rows apart on the shared scratch server.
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
            // Leaves the blank follow-on insert before the requery below.
            key(rt::VK_ESCAPE);
        } else {
            EXPECT_EQ(data()->State(), rt::dsBrowse);
            EXPECT_EQ(field("MB002"), type);
        }
        EXPECT_EQ(serverRows((std::string("AJSMB.MB002 = '") + type + "'").c_str()), 1);
        // After the requery, the current row is the saved one, and its creator is the user that
        // start logged in with.
        EXPECT_EQ(field("CREATOR"), "DS") << "stamped by the data module";
        // Frees this pass's window before start opens the next one.
        form.reset();
    }
}

TEST_F(SingleFormTest, EnterOnThePageEndMovesOnAndOnTheLastControlSaves) {
    start("DS");
    form->IsKeepOnAdd = false;
    key(rt::VK_F5);
    typeInto(form->edMB001, "C0");
    typeInto(form->edMB002, "ZE1");
    // edMB003 is page one's page-end control, so Enter there moves to the second page.
    rt::testdriver::Focus(form->edMB003);
    key(rt::VK_RETURN);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2) << "the page-end control moves on";
    typeInto(form->edMB019, "by enter");
    key(rt::VK_RETURN);
    EXPECT_EQ(form->ActiveControl(), form->edAmount);
    EXPECT_EQ(form->FormMode, 2);
    // edAmount is LastControl; with IsKeepOnAdd false, the save returns the form to browse mode.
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
    // Cancel keeps the row (one left), while OK removes it (none left).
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
    // ServerRecordCount is the server's total, while RecordCount counts only rows fetched so far,
    // so the counter shows /30 even on the last fetched row.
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
    // Ctrl+P steps back one row, Ctrl+H goes to the first and Ctrl+N to the second.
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
    // Each answer of the save-changes question decides both whether the window closes and whether
    // the typed remark reaches the server.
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
        // Read the window before its posted messages run: a closed window frees itself then.
        form->Close();
        EXPECT_EQ(asked().back(), "D;000002") << c.name;
        EXPECT_EQ(form->Visible(), !c.closed) << c.name;
        if (c.closed) {
            EXPECT_EQ(form->ResultCode, 2) << c.name;
            // The window frees itself when messages are processed, so the pointer is released
            // first; start then opens a new window to read the row back.
            form.release();
            rt::testdriver::ProcessMessages();
            start("DS");
        } else {
            // Cancel keeps the window, and pumping messages shows that it survives them.
            rt::testdriver::ProcessMessages();
            EXPECT_EQ(form->FormMode, 1) << c.name;
            EXPECT_EQ(form->edMB019->Text(), typed) << c.name << ": nothing typed is lost";
            door.Answer(rt::mrOk);
            // Esc with a confirmed discard leaves edit mode without saving, so the server keeps
            // the original remark.
            key(rt::VK_ESCAPE);
        }
        EXPECT_EQ(serverRows("AJSMB.MB001 = 'C0' and AJSMB.MB002 = '1101'"), 1);
        // Only the Yes answer stores the typed remark; No and Cancel leave the original.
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
    // Add mode asks a different question from edit mode's D;000002, and Cancel keeps the new
    // record open.
    EXPECT_EQ(asked().back(), "D;000001");
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->FormMode, 2);
}

// What the rights allow on a record: edit, delete and print, as menu items and buttons show.

TEST_F(SingleFormTest, ARefusedSaveKeepsTheValuesInEditState) {
    start("DS");
    // The key of a stored record: the server refuses the insert.
    addRecord("1101", "twice");
    // Two answers are queued: one for the server's refusal and one for the form's own E;000008
    // that follows it.
    door.Answer(rt::mrOk).Answer(rt::mrOk);
    key(rt::VK_F12);
    ASSERT_EQ(door.Asked().size(), 2u);
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError) << "the server's refusal";
    EXPECT_EQ(asked()[1], "E;000008");
    EXPECT_EQ(form->FormMode, 2);
    // Either state is accepted, as long as the typed values stay in the record buffer.
    EXPECT_TRUE(data()->State() == rt::dsInsert || data()->State() == rt::dsEdit);
    EXPECT_EQ(field("MB019"), "twice");
    EXPECT_EQ(field("MB002"), "1101");
    EXPECT_TRUE(form->miOK->Enabled());
}

class SingleFormSocketTest : public SingleFormTest {
protected:
    // The window talks to a server over loopback, which the test can stop.
    void SetUp() override {
        // Port 0 lets the server pick a free port, which Port() reads back for the launcher file.
        auto server = std::make_unique<rt::TSocketServer>(
            "127.0.0.2", 0, [this](const rt::HandshakeInfo& info) -> rt::DispatchRef {
                // Each client handshake is served by a demo session over the scratch copy.
                return ServeDemoSession(scratch, info);
            });
        server->Start();
        scratch.WriteLauncher("127.0.0.2", server->Port());
        // Kept in servers, so that TearDown stops it and the tests can reach it through
        // servers.front().
        servers.push_back(std::move(server));
    }
};

TEST_F(SingleFormSocketTest, AServerGoneDuringSaveKeepsWhatTheUserTyped) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edMB019, "typed offline");
    // Stopped after the edit is typed, so only the save meets the dead connection; the form stays
    // in edit mode (1).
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
    // Three answers: the delete confirmation, the failure's error and the form's E;000007.
    door.Answer(rt::mrOk).Answer(rt::mrOk).Answer(rt::mrOk);
    key(rt::VK_F8);
    ASSERT_EQ(door.Asked().size(), 3u);
    EXPECT_EQ(door.Asked()[1].DlgType, rt::mtError) << "why the delete failed";
    EXPECT_FALSE(door.Asked()[1].Text.empty());
    EXPECT_EQ(asked()[0], "C;000001");
    EXPECT_EQ(asked()[2], "E;000007");
    EXPECT_EQ(form->FormMode, 0);
    EXPECT_EQ(field("MB002"), "1102") << "the record is still shown";
}

// Learns that a window which frees itself on closing is gone.
class TFreeWatch : public rt::TComponent {
public:
    bool freed = false;
    // Registers this watcher, so it receives opRemove when the window is destroyed.
    void Watch(rt::TComponent* window) { window->FreeNotification(this); }

protected:
    void Notification(rt::TComponent* component, rt::TOperation operation) override {
        rt::TComponent::Notification(component, operation);
        // Any removal counts, since the watcher is registered with one window only.
        if (operation == rt::opRemove)
            freed = true;
    }
};

TEST_F(SingleFormTest, OneRecordOpenModesAnswerOneOnClosing) {
    // Both open modes close with ResultCode 1.
    for (int mode : {7, 8}) {
        start("DS");
        form->OpenMode = mode;
        // Read the window before its posted messages run: a closed window frees itself then.
        form->Close();
        EXPECT_FALSE(form->Visible()) << mode;
        EXPECT_EQ(form->ResultCode, 1) << "open mode " << mode;
        // Released before pumping messages, because the window frees itself then.
        form.release();
        rt::testdriver::ProcessMessages();
    }
}

TEST_F(SingleFormTest, OpenedToEditOneRecordTheWindowClosesAfterTheSave) {
    start("DS");
    form->OpenMode = 7;
    form->CloseAfterSave = true;
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    form->pgHead->SetActivePage(form->tbsHead2);
    typeInto(form->edMB019, "edited once");
    // The save closes the window, which frees itself while the key is delivered.
    TFreeWatch watch;
    watch.Watch(form.get());
    rt::testdriver::SendKey(rt::VK_F12);
    rt::testdriver::ProcessMessages();
    EXPECT_TRUE(watch.freed) << "the window closed after the save";
    // Releases the pointer only if the window freed itself; otherwise reset destroys it here.
    if (watch.freed)
        form.release();
    else
        form.reset();
    // A fresh window reads the row back and shows the remark saved before the close.
    start("DS");
    gotoRecord("C0", "1102");
    EXPECT_EQ(field("MB019"), "edited once");

    // Cancelling such an edit leaves no result and no data behind.
    form->CloseAfterSave = true;
    // A preset result, so the check below sees the cancel clear it.
    form->ResultValue = Variant("C0;1102");
    key(rt::VK_F7);
    // The edit stamp (modifier and date) already counts as a change.
    door.Answer(rt::mrOk);
    key(rt::VK_ESCAPE);
    EXPECT_EQ(asked().back(), "C;000002");
    EXPECT_TRUE(rt::VarIsEmpty(form->ResultValue));
    // Cancelling an edit in this mode also closes the main data set.
    EXPECT_FALSE(data()->Active());
}

} // namespace
} // namespace kc::testing
