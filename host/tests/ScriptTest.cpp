// Scripted sessions: reading scripts and running them against the module.

#include <filesystem>
#include <string>
#include <vector>

#include "F2WindowService.h"
#include "HostFixture.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "rt/Exceptions.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"

namespace host::testing {
namespace {

TEST(ScriptReader, ReadsCommandsWithQuotedWords) {
    const std::vector<ScriptLine> lines = ParseScript("# a comment\n"
                                                      "\n"
                                                      "open AJSI05\r\n"
                                                      "type edtMB002 \"say \\\"hi\\\" \\\\ \"\n"
                                                      "  key Ctrl+Shift+F12\n"
                                                      "answer yes\n"
                                                      "close");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].Line, 3);
    EXPECT_EQ(lines[0].Words, (std::vector<rt::AnsiString>{"open", "AJSI05"}));
    EXPECT_EQ(lines[1].Words[2], "say \"hi\" \\ ");
    EXPECT_EQ(lines[2].Line, 5);
    EXPECT_EQ(lines[3].Words, (std::vector<rt::AnsiString>{"answer", "yes"}));
    EXPECT_EQ(lines[4].Words, (std::vector<rt::AnsiString>{"close"}));
}

TEST(ScriptReader, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"open A\nfly away", "line 2: unknown command \"fly\""},
        {"open", "line 1: open takes 1 argument(s), not 0"},
        {"type edt", "line 1: type takes 2 argument(s), not 1"},
        {"close now", "line 1: close takes 0 argument(s), not 1"},
        {"type edt \"open", "line 1: unclosed quote"},
        {"key Hyper+F2", "line 1: unknown key \"Hyper+F2\""},
        {"key F13", "line 1: unknown key \"F13\""},
        {"answer maybe", "line 1: unknown modal result \"maybe\""},
        {"answer pick", "line 1: answer pick needs the row number"},
        {"answer pick 0", "line 1: \"0\" is no row number (1 or more)"},
        {"answer pick -2", "line 1: \"-2\" is no row number (1 or more)"},
        {"answer ok 3", "line 1: answer takes a result or \"pick ROW\""},
        {"answer pick 1 2", "line 1: answer takes 1 or 2 argument(s), not 3"},
        {"expect-code X 000001", "line 1: \"X\" is no message kind (C, D, E, I, Q, T, W)"},
        {"expect-code EE 000001", "line 1: \"EE\" is no message kind (C, D, E, I, Q, T, W)"},
        {"expect-code E 38", "line 1: \"38\" is no six-digit message code"},
        {"expect-code E 00003A", "line 1: \"00003A\" is no six-digit message code"},
        {"expect-enabled btnAdd maybe", "line 1: expect-enabled takes yes or no, not \"maybe\""},
        {"expect-visible btnAdd", "line 1: expect-visible takes 2 argument(s), not 1"},
        {"expect-color edt clPurpleish",
         "line 1: \"clPurpleish\" is no colour (a name such as clRed, or a number)"},
        {"expect-mode 3", "line 1: \"3\" is no form mode (0 browse, 1 edit, 2 add)"},
        {"expect-mode browse", "line 1: \"browse\" is no form mode (0 browse, 1 edit, 2 add)"},
        {"expect-status x \"Edit\"", "line 1: \"x\" is no panel number (0 or more)"},
        {"expect-property edt Font..Name \"x\"", "line 1: \"Font..Name\" is no property name"},
        {"expect-property edt \"\" \"x\"", "line 1: \"\" is no property name"},
        {"expect-event 99999999", "line 1: \"99999999\" is no event code"},
        {"open A\nexpect-event\nclose", "line 2: expect-event takes 1 argument(s), not 0"},
    };
    for (const Case& c : cases) {
        try {
            ParseScript(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ScriptReader, ReadsTheExpectationsAndPickAnswers) {
    const std::vector<ScriptLine> lines =
        ParseScript("expect-code e 000038\n"
                    "expect-enabled btnAdd YES\n"
                    "expect-visible pgHead no\n"
                    "expect-color edtMB001 clRed\n"
                    "expect-color edtMB001 $00FF00\n"
                    "expect-color edtMB001 255\n"
                    "expect-mode 2\n"
                    "expect-status 0 \"Insert\"\n"
                    "expect-property frmKormel Font.Name \"SimSun\"\n"
                    "expect-event 272\n"
                    "answer pick 12\n");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0].Words, (std::vector<rt::AnsiString>{"expect-code", "e", "000038"}));
    EXPECT_EQ(lines[7].Words[2], "Insert");
    EXPECT_EQ(lines[8].Words,
              (std::vector<rt::AnsiString>{"expect-property", "frmKormel", "Font.Name", "SimSun"}));
    EXPECT_EQ(lines[10].Words, (std::vector<rt::AnsiString>{"answer", "pick", "12"}));
}

TEST(ScriptReader, KeyWords) {
    struct Case {
        const char* word;
        rt::Word key;
        int shift;
    };
    const Case cases[] = {
        {"F2", rt::VK_F2, 0},
        {"f12", rt::VK_F12, 0},
        {"Ctrl+S", 'S', 1 << rt::ssCtrl},
        {"shift+tab", rt::VK_TAB, 1 << rt::ssShift},
        {"Alt+Ctrl+x", 'X', (1 << rt::ssAlt) | (1 << rt::ssCtrl)},
        {"7", '7', 0},
        {"Enter", rt::VK_RETURN, 0},
    };
    for (const Case& c : cases) {
        rt::Word key = 0;
        int shift = -1;
        ASSERT_TRUE(ParseKeyWord(c.word, key, shift)) << c.word;
        EXPECT_EQ(key, c.key) << c.word;
        EXPECT_EQ(shift, c.shift) << c.word;
    }
    rt::Word key = 0;
    int shift = 0;
    for (const char* bad : {"", "F0", "Ctrl+", "Ctrl+Meta", "!", "FF"})
        EXPECT_FALSE(ParseKeyWord(bad, key, shift)) << bad;
}

class ScriptRunTest : public HostFixture {};

TEST_F(ScriptRunTest, RunsAgainstTheModuleAndStopsAtTheFailingLine) {
    const std::filesystem::path shot = client() / "shot.png";
    struct Case {
        std::string script;
        std::string error; // "" when the script passes
    };
    const Case cases[] = {
        {"open AJSI05\nscreenshot " + shot.string() + "\nkey F1\nclose\n", ""},
        {"open AJSI05\nexpect-message \"saved\"\n", "line 2: no message was shown"},
        {"open AJSI05\nexpect-field nothingHere \"x\"\n", "line 2: no control \"nothingHere\""},
        {"open NOPE01\n", "line 1: cannot open NOPE01 (-1)"},
        {"key F2\n", "line 1: no program window is open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        THostSession session(demoOptions(), ReadHostConfig(), m_log);
        session.LogIn();
        TScriptRunner runner(session, m_log);
        try {
            runner.Run(ParseScript(c.script));
            EXPECT_EQ(c.error, "");
        } catch (const rt::Exception& e) {
            ASSERT_NE(c.error, "") << e.Message();
            EXPECT_EQ(e.Message().rfind(c.error, 0), 0u) << e.Message();
        }
        session.CloseAll();
    }
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(ScriptRunTest, TypesIntoControlsAndChecksTheirText) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    TScriptRunner runner(session, m_log);
    runner.Run(ParseScript("open AJSI05\n"));
    // The program's window gets an edit to type into.
    auto* form = dynamic_cast<rt::TCustomForm*>(
        rt::TWinControl::FindControl(session.MainController()->GetHandle()));
    ASSERT_NE(form, nullptr);
    auto* edit = std::make_unique<rt::TEdit>(form).release();
    edit->SetName("edtProbe");
    edit->SetParent(form);
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"type edtProbe \"1101\"\nexpect-field edtProbe \"1101\"\n", ""},
        {"expect-field edtProbe \"9999\"\n", "line 1: edtProbe holds \"1101\", expected \"9999\""},
        {"key Backspace\nexpect-field edtProbe \"110\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            runner.Run(ParseScript(c.script));
            EXPECT_STREQ(c.error, "");
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
    session.CloseAll();
}

// A button on the program's window that opens the pick window of the document types, as the
// module's code lookups do, and keeps what it answered.
struct PickProbe {
    rt::Variant manager;
    rt::Variant answer;

    void Click(rt::TObject*) {
        rt::Variant request = rt::VarArrayCreate({0, pickreq::Count - 1}, rt::varVariant);
        const rt::Variant parts[pickreq::Count] = {"CMSMQ", "06", rt::VarArrayOf({"C0"}),
                                                   false,   "",   "DEMO",
                                                   "DEMO",  0,    1,
                                                   true,    3,    "",
                                                   "",      "",   "",
                                                   true,    true, manager,
                                                   "DS"};
        for (int i = 0; i < pickreq::Count; ++i)
            request.PutElement({i}, parts[i]);
        answer = manager.Call("Com_F2Window").Call("F2GetData", request);
    }
};

class ScriptExpectTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        session = std::make_unique<THostSession>(demoOptions(), ReadHostConfig(), m_log);
        session->LogIn();
        runner = std::make_unique<TScriptRunner>(*session, m_log);
        runner->Run(ParseScript("open AJSI05\n"));
        form = dynamic_cast<rt::TCustomForm*>(
            rt::TWinControl::FindControl(session->MainController()->GetHandle()));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override {
        runner.reset();
        session.reset();
        HostFixture::TearDown();
    }

    // Runs each script on the open program; error "" when it passes, else the message's start.
    struct Case {
        const char* script;
        const char* error;
    };
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.script);
            try {
                runner->Run(ParseScript(c.script));
                EXPECT_STREQ(c.error, "");
            } catch (const rt::Exception& e) {
                ASSERT_STRNE(c.error, "") << e.Message();
                EXPECT_EQ(e.Message().rfind(c.error, 0), 0u) << e.Message();
            }
        }
    }

    template <class T> T* add(const char* name) {
        auto* c = std::make_unique<T>(form).release();
        c->SetName(name);
        c->SetParent(form);
        return c;
    }

    std::unique_ptr<THostSession> session;
    std::unique_ptr<TScriptRunner> runner;
    rt::TCustomForm* form = nullptr;
};

TEST_F(ScriptExpectTest, ChecksTheProgramsWindowEventsAndMessages) {
    auto* edit = add<rt::TEdit>("edtProbe");
    edit->SetColor(rt::clYellow);
    edit->SetEnabled(false);
    add<rt::TStatusBar>("sbProbe")->Panels()->Add()->SetText("Browse");
    runCases({
        {"expect-event 256\nexpect-event 272\n", ""},
        {"expect-event 304\n", "line 1: the program did not raise event 304 (raised: 256 272)"},
        {"expect-visible frmKormel yes\nexpect-enabled frmKormel yes\n", ""},
        {"expect-property frmKormel Name \"frmKormel\"\n", ""},
        {"expect-enabled edtProbe no\nexpect-visible edtProbe yes\n", ""},
        {"expect-enabled edtProbe yes\n", "line 1: edtProbe is not enabled, expected enabled yes"},
        {"expect-color edtProbe clYellow\n", ""},
        {"\nexpect-color edtProbe clRed\n", "line 2: edtProbe has colour clYellow, expected clRed"},
        {"expect-status 0 \"Browse\"\n", ""},
        {"expect-status 0 \"Edit\"\n",
         "line 1: sbProbe panel 0 shows \"Browse\", expected \"Edit\""},
        // The module's window publishes no mode yet: the reason says so.
        {"expect-mode 0\n", "line 1: frmKormel (TfrmKormel) has no published property FormMode"},
        {"expect-code E 000038\n", "line 1: no coded message was fetched, expected E/000038"},
    });
    // The module fetches a coded message through the manager it was handed.
    session->MainController()->Manager.Call("GetMessage", "E", "000038");
    runCases({
        {"expect-code e 000038\n", ""},
        {"expect-code W 000038\n",
         "line 1: the last coded message was E/000038, expected W/000038"},
        {"close\nexpect-event 304\n", ""},
    });
}

TEST_F(ScriptExpectTest, AnswersAPickWindowByRow) {
    PickProbe probe{session->Manager(), {}};
    auto* button = add<rt::TButton>("btnPick");
    button->OnClick = rt::TNotifyEvent::bind<&PickProbe::Click>(&probe);
    runCases({{"answer pick 3\nclick btnPick\n", ""}});
    EXPECT_EQ(rt::VarToStr(probe.answer.GetElement({0}).GetElement({0})), "1103");

    // A row the list does not have cancels the window and fails the line that showed it.
    probe.answer = rt::Variant();
    runCases({{"answer pick 400\nclick btnPick\n",
               "line 2: frmPickList (TfrmPickList) is no pick window listing row 400"}});
    EXPECT_TRUE(rt::VarIsEmpty(probe.answer));
}

} // namespace
} // namespace host::testing
