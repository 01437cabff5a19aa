// Scripted sessions: reading scripts and running them against the module.

#include <filesystem>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "rt/Exceptions.h"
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

} // namespace
} // namespace host::testing
