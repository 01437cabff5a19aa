// Forms streamed from layouts, driven through the real key and mouse path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Cp936Literal.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace rt {

// A small maintenance-like form; its handlers log what happened.
class TfrmProbe : public TForm {
    // RT_CLASS ties TfrmProbe into the runtime's class machinery, which the layout's object line
    // relies on when it names TfrmProbe as the class to build.
    RT_CLASS(TfrmProbe, TForm)
public:
    using TForm::TForm;

    // Each handler appends one entry. Tests clear the log after setting up and then compare it as
    // an ordered list, so the order of the entries is what gets checked.
    std::vector<std::string> log;
    // While true, FormKeyDown swallows F5 by zeroing the key. Because the layout sets KeyPreview,
    // the focused control then never sees it.
    bool clearF5 = true;
    // FormCloseQuery answers with the opposite of this, so true blocks both a plain Close and a
    // modal close.
    bool refuseClose = false;
    // Written back by FormClose, so each close case chooses what Close does after the query
    // passes.
    TCloseAction closeAction = caHide;

    // KeyPreview makes this run before the focused control's own OnKeyDown. Setting key to 0 is
    // how a key gets swallowed, and the F5 cases see that as a missing edtCode.keydown entry.
    void FormKeyDown(TObject*, Word& key, TShiftState) {
        log.push_back("form.keydown " + std::to_string(key));
        if (key == VK_F5 && clearF5)
            key = 0;
    }
    // The key is logged as unsigned so that the two bytes of a double-byte character appear as 214
    // and 208 and not as negative numbers.
    void FormKeyPress(TObject*, char& key) {
        log.push_back("form.keypress " + std::to_string(static_cast<unsigned char>(key)));
    }
    // The sender's Name tells which control fired. In probeLayout only edtCode is wired to this
    // handler, which is why buttons log no keydown entry.
    void ControlKeyDown(TObject* sender, Word& key, TShiftState) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".keydown " + std::to_string(key));
    }
    // Wired to edtName, edtCode and btnOk, so focus moves between those three show up as enter and
    // exit pairs.
    void ControlEnter(TObject* sender) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".enter");
    }
    void ControlExit(TObject* sender) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".exit");
    }
    // Only edtName uses it. The typing test counts one change per character, including a
    // double-byte one.
    void EditChange(TObject* sender) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".change");
    }
    // btnOk and btnCancel share it, and the sender's Name tells the Enter and Escape cases apart.
    void ButtonClick(TObject* sender) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".click");
    }
    // The layout test expects this to be the only entry right after CreateFromLayout, which means
    // OnCreate fires once, after the whole tree is streamed.
    void FormCreate(TObject*) { log.push_back("create"); }
    // The first step of every close. When it refuses, FormClose is not reached, and the close test
    // checks this by log size.
    void FormCloseQuery(TObject*, bool& canClose) {
        log.push_back("closequery");
        canClose = !refuseClose;
    }
    // Runs only after FormCloseQuery allows the close. The action it writes decides between
    // hiding, minimizing, freeing and doing nothing.
    void FormClose(TObject*, TCloseAction& action) {
        log.push_back("close");
        action = closeAction;
    }
    // This entry can never be read, because the log is destroyed with the form. The Release test
    // uses a watcher object outside the form for that reason.
    void FormDestroy(TObject*) { log.push_back("destroy"); }
};

// The string names must match the handler names used in probeLayout's OnCreate, OnKeyDown and
// other event lines, since the layout refers to handlers by these strings.
RT_REGISTER_CLASS(TfrmProbe, [](ClassBuilder<TfrmProbe>& b) {
    b.method<&TfrmProbe::FormKeyDown>("FormKeyDown");
    b.method<&TfrmProbe::FormKeyPress>("FormKeyPress");
    b.method<&TfrmProbe::ControlKeyDown>("ControlKeyDown");
    b.method<&TfrmProbe::ControlEnter>("ControlEnter");
    b.method<&TfrmProbe::ControlExit>("ControlExit");
    b.method<&TfrmProbe::EditChange>("EditChange");
    b.method<&TfrmProbe::ButtonClick>("ButtonClick");
    b.method<&TfrmProbe::FormCreate>("FormCreate");
    b.method<&TfrmProbe::FormCloseQuery>("FormCloseQuery");
    b.method<&TfrmProbe::FormClose>("FormClose");
    b.method<&TfrmProbe::FormDestroy>("FormDestroy");
})

namespace {

// Tab order is declared out of reading order on purpose: edtName is read last but comes first.
constexpr const char* probeLayout = R"(object frmProbe: TfrmProbe
  Left = 10
  Top = 10
  Width = 408
  Height = 327
  Caption = 'Probe'
  KeyPreview = True
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  OnCloseQuery = FormCloseQuery
  OnClose = FormClose
  OnDestroy = FormDestroy
  object pnlTop: TPanel
    Height = 41
    Align = alTop
    object lblTitle: TLabel
      Left = 8
      Top = 8
      Caption = #20013#25991#26631#39064
      Font.Charset = GB2312_CHARSET
      Font.Name = 'SimSun'
      Font.Height = -12
    end
  end
  object edtCode: TEdit
    Left = 8
    Top = 60
    TabOrder = 1
    OnEnter = ControlEnter
    OnExit = ControlExit
    OnKeyDown = ControlKeyDown
  end
  object edtOff: TEdit
    Left = 8
    Top = 90
    Enabled = False
    TabOrder = 2
  end
  object chkNoStop: TCheckBox
    Left = 8
    Top = 120
    TabStop = False
    TabOrder = 3
  end
  object btnOk: TButton
    Left = 8
    Top = 150
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 4
    OnClick = ButtonClick
    OnEnter = ControlEnter
    OnExit = ControlExit
  end
  object btnCancel: TButton
    Left = 100
    Top = 150
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 5
    OnClick = ButtonClick
  end
  object edtName: TEdit
    Left = 8
    Top = 30
    Font.Charset = GB2312_CHARSET
    MaxLength = 6
    TabOrder = 0
    OnChange = EditChange
    OnEnter = ControlEnter
    OnExit = ControlExit
  end
end
)";

// Each test starts from a newly streamed frmProbe that is not yet shown. A test that frees or
// deletes the form itself sets form to nullptr so that TearDown does not delete it a second time.
class FormsTest : public ::testing::Test {
protected:
    // The nullptr owner leaves the form to the fixture, which deletes it in TearDown.
    void SetUp() override { form = TForm::CreateFromLayout<TfrmProbe>(nullptr, probeLayout); }
    void TearDown() override {
        // form is null here after the close and Release tests, which free the form themselves.
        if (form)
            delete form;
    }

    // Looks the name up among the form's owned components and casts it to T. A missing name or a
    // wrong type fails the test but still returns null, so callers that dereference the result
    // must be sure of both.
    template <class T> T* find(const char* name) {
        auto* c = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Draining the queued messages lets focus and activation settle. Clearing the log afterwards
    // leaves only the entries caused by the test's own input.
    void show() {
        form->Show();
        testdriver::ProcessMessages();
        form->log.clear();
    }

    TfrmProbe* form = nullptr;
};

TEST_F(FormsTest, LayoutBuildsTheControlTreeAndFiresCreateAfterLoading) {
    // SetUp has already streamed the form, so OnCreate has fired exactly once and nothing else has
    // been logged.
    ASSERT_EQ(form->log, (std::vector<std::string>{"create"}));
    auto* panel = find<TPanel>("pnlTop");
    auto* label = find<TLabel>("lblTitle");
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(panel->Parent(), form);
    // The caption was streamed as character codes and is stored in the label's code page. With
    // GB2312_CHARSET that page is 936, as the next two checks confirm.
    EXPECT_EQ(label->Caption(), "中文标题"_cp936);
    EXPECT_EQ(label->Font()->Charset(), GB2312_CHARSET);
    EXPECT_EQ(label->CodePage(), 936u);
    // The panel took the top of the client area.
    EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, form->ClientWidth(), 41));
    // Tab order as declared, not as read.
    std::vector<AnsiString> order;
    // TabList is ordered by TabOrder, not by reading order. edtName (0) comes first although it is
    // read last, disabled and non-stop controls are still listed, and pnlTop, which sets no
    // TabOrder, ends up last.
    for (TWinControl* c : form->TabList())
        order.push_back(c->Name());
    EXPECT_EQ(order, (std::vector<AnsiString>{"edtName", "edtCode", "edtOff", "chkNoStop", "btnOk",
                                              "btnCancel", "pnlTop"}));
    EXPECT_EQ(testdriver::FindByPath("frmProbe.pnlTop.lblTitle"), nullptr)
        << "components are owned by the form, not by the panel";
    // Path segments follow owners, so the label nested in pnlTop is found one level below
    // frmProbe.
    EXPECT_EQ(testdriver::FindByPath("frmProbe.lblTitle"), label);
}

TEST_F(FormsTest, ShowFocusesTheFirstTabStopAndTabSkipsDisabledAndNonStops) {
    // The test shows the form by hand instead of calling show(), because it checks activation
    // before the log is cleared.
    form->Show();
    testdriver::ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), find<TEdit>("edtName"));
    EXPECT_EQ(Screen()->ActiveForm(), form);
    EXPECT_EQ(Screen()->ActiveControl(), find<TEdit>("edtName"));
    form->log.clear();

    // Trace with TabOrder 0 to 5: the first Tab goes from edtName to edtCode. The next passes
    // edtOff (disabled) and chkNoStop (TabStop false) to land on btnOk. Shift+Tab then goes back
    // to edtCode.
    testdriver::SendKey(VK_TAB);
    EXPECT_EQ(form->ActiveControl(), find<TEdit>("edtCode"));
    // Because edtCode has its own OnKeyDown, this Tab is logged a second time as edtCode.keydown,
    // after the form's preview entry.
    testdriver::SendKey(VK_TAB);
    EXPECT_EQ(form->ActiveControl(), find<TButton>("btnOk")) << "edtOff and chkNoStop skipped";
    testdriver::SendKey(VK_TAB, {ssShift});
    EXPECT_EQ(form->ActiveControl(), find<TEdit>("edtCode"));
    // Exit of the old control before Enter of the new one, and key preview saw Tab first.
    EXPECT_EQ(form->log, (std::vector<std::string>{
                             "form.keydown 9", "edtName.exit", "edtCode.enter", "form.keydown 9",
                             "edtCode.keydown 9", "edtCode.exit", "btnOk.enter", "form.keydown 9",
                             "btnOk.exit", "edtCode.enter"}));
}

TEST_F(FormsTest, KeyPreviewSeesFunctionKeysFirstAndCanClearThem) {
    show();
    // edtCode is focused because it has its own OnKeyDown, so the second case can show F5 reaching
    // it.
    testdriver::Focus(find<TEdit>("edtCode"));
    form->log.clear();
    struct Case {
        bool clear;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, {"form.keydown 116"}},
        {false, {"form.keydown 116", "edtCode.keydown 116"}},
    };
    for (const Case& c : cases) {
        // With clear true, FormKeyDown zeroes F5 (116) and the control's entry is missing. With
        // false, the key goes on to edtCode.
        form->clearF5 = c.clear;
        form->log.clear();
        testdriver::SendKey(VK_F5);
        EXPECT_EQ(form->log, c.expected) << "clear=" << c.clear;
    }
}

TEST_F(FormsTest, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
    show();
    // edtName holds the focus, so Enter clicks btnOk, the Default button. Its ModalResult of 1
    // becomes the form's mrOk.
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(form->log, (std::vector<std::string>{"form.keydown 13", "btnOk.click"}));
    EXPECT_EQ(form->ModalResult(), mrOk);
    form->log.clear();
    // Escape clicks btnCancel, the Cancel button, and its ModalResult of 2 becomes mrCancel.
    testdriver::SendKey(VK_ESCAPE);
    EXPECT_EQ(form->log, (std::vector<std::string>{"form.keydown 27", "btnCancel.click"}));
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // A focused button takes Enter itself.
    testdriver::Focus(find<TButton>("btnCancel"));
    form->log.clear();
    // A focused btnCancel takes Enter ahead of the default btnOk, while key preview still logs the
    // key first.
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(form->log, (std::vector<std::string>{"form.keydown 13", "btnCancel.click"}));
}

TEST_F(FormsTest, TypingChangesTheTextInTheFontsCodePageAndFiresOnChange) {
    show();
    auto* edit = find<TEdit>("edtName");
    // Each ASCII character goes through a key down and then a key press. For 'a' that is keydown
    // 65 followed by keypress 97.
    testdriver::TypeText("ab");
    EXPECT_EQ(edit->Text(), "ab");
    // The double-byte character arrives as two key presses with no key down, and OnChange fires
    // once, only after both bytes are in.
    testdriver::TypeText("中"_cp936);
    EXPECT_EQ(edit->Text(), "ab中"_cp936);
    EXPECT_EQ(edit->Text(), std::string("ab\xD6\xD0"));
    // 2 ASCII bytes plus the 2 bytes of the character give a caret position of 4.
    EXPECT_EQ(edit->SelStart(), 4) << "the caret counts bytes";
    // The double-byte character reached OnKeyPress as its two bytes.
    EXPECT_EQ(form->log, (std::vector<std::string>{
                             "form.keydown 65", "form.keypress 97", "edtName.change",
                             "form.keydown 66", "form.keypress 98", "edtName.change",
                             "form.keypress 214", "form.keypress 208", "edtName.change"}));
    // MaxLength counts bytes: one more double-byte character would pass 6.
    testdriver::TypeText("x中"_cp936);
    // edtName's MaxLength is 6. 'ab' plus one double-byte character is 4 bytes, 'x' makes 5, and
    // the next character would make 7, so it is refused whole.
    EXPECT_EQ(edit->Text(), "ab中x"_cp936);
    EXPECT_TRUE(edit->Modified());
}

TEST_F(FormsTest, CloseRunsCloseQueryAndTheChosenAction) {
    struct Case {
        bool refuse;
        TCloseAction action;
        bool visibleAfter;
        bool freed;
    };
    // A refused close stops at closequery, so the log has 1 entry; otherwise FormClose adds a
    // second. caNone and caMinimize leave the form visible, caHide and caFree hide it, and only
    // caFree frees it.
    const Case cases[] = {
        {true, caHide, true, false},   {false, caNone, true, false},
        {false, caHide, false, false}, {false, caMinimize, true, false},
        {false, caFree, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "refuse=" << c.refuse << " action=" << c.action);
        // The first case uses the form from SetUp. Each earlier case freed or deleted its form, so
        // the later cases stream a new one here.
        if (!form)
            form = TForm::CreateFromLayout<TfrmProbe>(nullptr, probeLayout);
        show();
        form->refuseClose = c.refuse;
        form->closeAction = c.action;
        // The handle is saved before Close because the form may be freed, and after that only the
        // handle can show whether it still exists.
        HWND handle = form->Handle();
        form->Close();
        EXPECT_EQ(form->log.front(), "closequery");
        EXPECT_EQ(form->log.size(), c.refuse ? 1u : 2u);
        EXPECT_EQ(form->Visible(), c.visibleAfter);
        if (c.action == caMinimize && !c.refuse) {
            EXPECT_EQ(form->WindowState(), wsMinimized);
        }
        // caFree frees the form only once queued messages are handled.
        EXPECT_NE(TWinControl::FindControl(handle), nullptr);
        testdriver::ProcessMessages();
        EXPECT_EQ(TWinControl::FindControl(handle) == nullptr, c.freed);
        if (c.freed)
            form = nullptr;
        else {
            // Forms that were not freed are deleted here so the next case streams a fresh one with
            // default fields.
            delete form;
            form = nullptr;
        }
    }
}

// Regression: hiding the active form (a closed dialog) left no active form, so keys sent
// afterwards had nowhere to go.
TEST_F(FormsTest, HidingTheActiveFormActivatesThePreviousOneAgain) {
    show();
    ASSERT_EQ(Screen()->ActiveForm(), form);
    // A second form from the same layout with no owner, which the test deletes at its end.
    auto* other = TForm::CreateFromLayout<TfrmProbe>(nullptr, probeLayout);
    other->Show();
    testdriver::ProcessMessages();
    EXPECT_EQ(Screen()->ActiveForm(), other);
    // Activation returns to form as soon as other is hidden, without any messages being processed.
    other->Hide();
    EXPECT_EQ(Screen()->ActiveForm(), form);
    EXPECT_TRUE(form->Active());
    delete other;
}

TEST_F(FormsTest, ReleaseFiresOnDestroyAndPostMessageWaitsForTheLoop) {
    show();
    std::vector<std::string> seen;
    // Installs a handler for a user message id on this form. Its return value of 42 becomes the
    // result of SendMessage.
    form->SetMessageHandler(WM_USER + 10, [&](WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back("user10 " + std::to_string(w) + " " + std::to_string(l));
        return 42;
    });
    HWND h = form->Handle();
    EXPECT_GT(h, 0);
    // SendMessage runs the handler at once, while PostMessage only queues the message. seen
    // therefore holds one entry until ProcessMessages handles the posted one.
    EXPECT_EQ(SendMessage(h, WM_USER + 10, 1, 2), 42);
    EXPECT_TRUE(PostMessage(h, WM_USER + 10, 3, 4));
    EXPECT_EQ(seen, (std::vector<std::string>{"user10 1 2"}));
    testdriver::ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"user10 1 2", "user10 3 4"}));

    // WM_NEXTDLGCTL moves the focus like Tab.
    EXPECT_EQ(SendMessage(h, WM_NEXTDLGCTL, 0, 0), 0);
    EXPECT_EQ(form->ActiveControl(), find<TEdit>("edtCode"));

    // The log dies with the form: watch OnDestroy from outside.
    struct Watcher {
        bool destroyed = false;
        void FormDestroy(TObject*) { destroyed = true; }
    } watcher;
    // The assignment replaces the layout's FormDestroy binding, so the form's own handler no
    // longer runs.
    form->OnDestroy = TNotifyEvent::bind<&Watcher::FormDestroy>(&watcher);
    // Release defers the free, just as caFree does, so the handle stays findable until the queued
    // messages are processed.
    form->Release();
    EXPECT_NE(TWinControl::FindControl(h), nullptr);
    testdriver::ProcessMessages();
    EXPECT_EQ(TWinControl::FindControl(h), nullptr);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0)) << "a freed form's handle is gone";
    EXPECT_TRUE(watcher.destroyed);
    // Release has already freed the form, so the pointer is cleared to keep TearDown from deleting
    // it again.
    form = nullptr;
}

TEST_F(FormsTest, ShowModalIsAnsweredByTheDoorWithAResultOrACallback) {
    // While door is alive, ShowModal calls are answered from its queue in order instead of waiting
    // for a user: first a plain result, then a callback that drives the shown form.
    TScopedModalResponder door;
    door.Answer(mrCancel);
    // The callback types into edtName and clicks btnOk. btnOk's ModalResult of 1 ends the modal
    // with mrOk, and the typed text outlives the close.
    door.Answer([](TCustomForm& f) {
        auto* name = dynamic_cast<TEdit*>(f.FindComponent("edtName"));
        ASSERT_NE(name, nullptr);
        testdriver::Focus(name);
        testdriver::TypeText("Li");
        testdriver::Click(
            f.FindComponent("btnOk") ? dynamic_cast<TControl*>(f.FindComponent("btnOk")) : nullptr);
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(find<TEdit>("edtName")->Text(), "Li");
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Modal());
    // The door records every modal request along with the class and name of the form that asked.
    ASSERT_EQ(door.Asked().size(), 2u);
    EXPECT_EQ(door.Asked()[0].Kind, TModalKind::Form);
    EXPECT_EQ(door.Asked()[0].FormClass, "TfrmProbe");
    EXPECT_EQ(door.Asked()[0].FormName, "frmProbe");
    // The modal close steps ran: OnCloseQuery, then OnClose, for each.
    EXPECT_EQ(std::count(form->log.begin(), form->log.end(), "closequery"), 2);
}

TEST_F(FormsTest, ModalCloseRefusedByCloseQueryFailsTheAnswer) {
    TScopedModalResponder door;
    door.Answer(mrOk);
    form->refuseClose = true;
    // OnCloseQuery refuses, so the mrOk answer cannot close the form and ShowModal throws.
    // Afterwards the form is still left hidden and not modal.
    EXPECT_THROW(form->ShowModal(), EInvalidOperation);
    EXPECT_FALSE(form->Modal());
    EXPECT_FALSE(form->Visible());
}

TEST(ModalDoorTest, UnexpectedModalRaisesWithItsText) {
    // Outside a TScopedModalResponder no responder is installed, so a message dialog raises
    // EUnexpectedModal instead of blocking.
    ASSERT_EQ(ModalDoor().Responder(), nullptr);
    try {
        MessageDlg("Delete this record?", mtConfirmation, {mbYes, mbNo});
        FAIL() << "no exception";
    } catch (const EUnexpectedModal& e) {
        EXPECT_NE(e.Message().find("Delete this record?"), AnsiString::npos) << e.Message();
        EXPECT_EQ(e.Request().DlgType, mtConfirmation);
    }
    // A responder whose queue ran dry fails the same way and still records the question.
    TScopedModalResponder door;
    // The request is recorded before the empty queue makes it fail, which is why Asked still holds
    // it.
    EXPECT_THROW(ShowMessage("saved"), EUnexpectedModal);
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].Text, "saved");
}

TEST(ModalDoorTest, MessageDialogsAreRecordedAndAnswered) {
    TScopedModalResponder door;
    // Answer returns the responder, so calls chain, and answers are used in call order. mrNo goes
    // to the first MessageDlg, mrOk to the MessageBox, which returns it as IDOK, and the callback
    // to the third dialog, where it clicks the button named Retry.
    door.Answer(mrNo).Answer(mrOk).Answer([](TCustomForm& dialog) {
        testdriver::Click(dynamic_cast<TControl*>(dialog.FindComponent("Retry")));
    });
    EXPECT_EQ(MessageDlg("Save changes?", mtConfirmation, mbYesNoCancel), mrNo);
    EXPECT_EQ(Application()->MessageBox("Disk full", "Error!!", MB_OKCANCEL | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageDlg("Try again?", mtWarning, mbAbortRetryIgnore), mrRetry);
    ASSERT_EQ(door.Asked().size(), 3u);
    struct Expect {
        TMsgDlgType type;
        const char* text;
        const char* caption;
        TMsgDlgButtons buttons;
    };
    // Captions that were not passed come from the dialog type: Confirm for mtConfirmation and
    // Warning for mtWarning. MessageBox keeps its own caption and maps MB_ICONERROR to mtError and
    // MB_OKCANCEL to mbOKCancel.
    const Expect expected[] = {
        {mtConfirmation, "Save changes?", "Confirm", mbYesNoCancel},
        {mtError, "Disk full", "Error!!", mbOKCancel},
        {mtWarning, "Try again?", "Warning", mbAbortRetryIgnore},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const TModalRequest& r = door.Asked()[i];
        EXPECT_EQ(r.Kind, TModalKind::MessageDialog) << i;
        EXPECT_EQ(r.DlgType, expected[i].type) << i;
        EXPECT_EQ(r.Text, expected[i].text) << i;
        EXPECT_EQ(r.Caption, expected[i].caption) << i;
        EXPECT_EQ(r.Buttons, expected[i].buttons) << i;
    }
    // All three queued answers were used, so nothing remains.
    EXPECT_EQ(door.Pending(), 0);
}

TEST(ModalDoorTest, CreateMessageDialogCanBeChangedBeforeShowing) {
    // The dialog is built without being shown, so its buttons, which are named after their kinds,
    // can be changed first. The unique_ptr frees it at the end of the test.
    std::unique_ptr<TForm> dialog(CreateMessageDialog("Continue?", mtConfirmation, {mbYes, mbNo}));
    auto* yes = dynamic_cast<TButton*>(dialog->FindComponent("Yes"));
    auto* no = dynamic_cast<TButton*>(dialog->FindComponent("No"));
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(dialog->FindComponent("OK"), nullptr);
    EXPECT_TRUE(yes->Default());
    EXPECT_TRUE(no->Cancel()) << "No cancels when there is no Cancel button";
    yes->SetCaption("&Continue");
    dialog->SetCaption("Import");

    TScopedModalResponder door;
    AnsiString seenCaption;
    door.Answer([&](TCustomForm& f) {
        seenCaption = dynamic_cast<TButton*>(f.FindComponent("Yes"))->Caption();
        // Escape presses the cancel button.
        testdriver::SendKey(VK_ESCAPE);
    });
    // The callback's Escape presses No, the cancel button, which gives mrNo. The caption it read
    // shows the change made before showing.
    EXPECT_EQ(dialog->ShowModal(), mrNo);
    EXPECT_EQ(seenCaption, "&Continue");
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].Kind, TModalKind::MessageDialog);
    // The request carries the caption as changed, not the one that came from the dialog type.
    EXPECT_EQ(door.Asked()[0].Caption, "Import");
    EXPECT_EQ(door.Asked()[0].Text, "Continue?");
}

TEST(AlignTest, ChildrenAreLaidOutTopBottomLeftRightThenClient) {
    TForm form;
    // bsNone keeps the client area equal to the 300 by 200 bounds, which makes the expected
    // rectangles exact.
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    // The size is set before Align, so a top or bottom panel keeps its height and a left or right
    // panel keeps its width.
    auto make = [&](TAlign align, int w, int h) {
        auto* p = new TPanel(&form);
        p->SetBounds(0, 0, w, h);
        p->SetParent(&form);
        p->SetAlign(align);
        return p;
    };
    // Created in an order different from the layout order to show the sequence is by kind.
    TPanel* client = make(alClient, 10, 10);
    TPanel* right = make(alRight, 40, 10);
    TPanel* left = make(alLeft, 30, 10);
    TPanel* bottom = make(alBottom, 10, 20);
    TPanel* top = make(alTop, 10, 25);
    TPanel* top2 = make(alTop, 10, 15);
    TPanel* free = make(alNone, 7, 8);
    struct Case {
        TPanel* panel;
        TRect bounds;
    };
    // Trace in 300 by 200: top takes rows 0 to 25 and top2 takes 25 to 40, and bottom's 20 takes
    // 180 to 200. Left is 30 wide and right is 40 wide within the band from 40 to 180, client
    // fills 30 to 260 across that band, and the alNone panel keeps its own bounds.
    const Case cases[] = {
        {top, Rect(0, 0, 300, 25)},       {top2, Rect(0, 25, 300, 40)},
        {bottom, Rect(0, 180, 300, 200)}, {left, Rect(0, 40, 30, 180)},
        {right, Rect(260, 40, 300, 180)}, {client, Rect(30, 40, 260, 180)},
        {free, Rect(0, 0, 7, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.panel->BoundsRect(), c.bounds) << c.panel->Name();

    // Resizing the parent and hiding an aligned child lay the others out again.
    form.SetBounds(0, 0, 400, 300);
    top2->Hide();
    EXPECT_EQ(client->BoundsRect(), Rect(30, 25, 360, 280));
    EXPECT_EQ(right->BoundsRect(), Rect(360, 25, 400, 280));

    // A panel's aligned children stay inside its bevel.
    auto* inner = new TPanel(&form);
    inner->SetParent(client);
    inner->SetAlign(alClient);
    // Trace: the inner panel is inset by 1 on every side of client.
    EXPECT_EQ(inner->BoundsRect(), Rect(1, 1, client->Width() - 1, client->Height() - 1));
}

TEST(ControlTest, ParentFontAndColorFollowUntilSetAndOwnerDiffersFromParent) {
    TForm form;
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* label = new TLabel(&form);
    label->SetParent(panel);
    // The label follows panel, which follows form. The BIG5 charset maps to code page 950.
    form.Font()->SetCharset(CHINESEBIG5_CHARSET);
    EXPECT_EQ(label->Font()->Charset(), CHINESEBIG5_CHARSET);
    EXPECT_EQ(label->CodePage(), 950u);
    // Setting the label's own font clears ParentFont.
    label->Font()->SetCharset(GB2312_CHARSET);
    EXPECT_FALSE(label->ParentFont());
    form.Font()->SetCharset(ANSI_CHARSET);
    EXPECT_EQ(label->Font()->Charset(), GB2312_CHARSET) << "an own font no longer follows";

    panel->SetColor(clRed);
    EXPECT_EQ(label->Color(), clRed) << "labels take the parent's colour";
    EXPECT_EQ(label->Owner(), &form);
    EXPECT_EQ(label->Parent(), panel);
    // Making a control its own parent is refused with EInvalidOperation.
    EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);

    // Freeing the parent frees its children, which leave their owner.
    int before = form.ComponentCount();
    delete panel;
    EXPECT_EQ(form.ComponentCount(), before - 2);
}

TEST(ControlTest, FocusRulesFollowVisibilityAndEnabledOfAllParents) {
    TForm form;
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* edit = new TEdit(&form);
    edit->SetParent(panel);
    form.Show();
    EXPECT_TRUE(edit->CanFocus());
    // Disabling only the panel is enough: the edit is still enabled itself but can no longer take
    // the focus, and SetFocus throws.
    panel->SetEnabled(false);
    EXPECT_FALSE(edit->CanFocus());
    EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
    panel->SetEnabled(true);
    edit->SetFocus();
    EXPECT_TRUE(edit->Focused());
    // Hiding the container takes the focus away from the control inside it.
    panel->Hide();
    EXPECT_EQ(form.ActiveControl(), nullptr);
    form.Hide();
}

} // namespace
} // namespace rt
