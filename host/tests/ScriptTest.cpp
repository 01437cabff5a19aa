// Scripted sessions: reading scripts and running them against the module.

#include <filesystem>
#include <string>
#include <vector>

#include "F2WindowService.h"
#include "HostFixture.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"

namespace host::testing {
namespace {

TEST(ScriptReader, ReadsCommandsWithQuotedWordsAndSkipsCommentsWhole) {
    // Quotes in a comment are no words: an odd number of them does not make the script unreadable.
    const std::vector<ScriptLine> lines = ParseScript("# it's the \"odd quote\n"
                                                      "\n"
                                                      "open AJSI05\r\n"
                                                      "type edtMB002 \"say \\\"hi\\\" \\\\ \"\n"
                                                      "  key Ctrl+Shift+F12\n"
                                                      "   # an indented \"comment\n"
                                                      "answer yes\n"
                                                      "\t#\n"
                                                      "close");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].Line, 3);
    // The "\r" of the CRLF ending is not part of the last word, so Windows line endings read the
    // same as "\n".
    EXPECT_EQ(lines[0].Words, (std::vector<rt::AnsiString>{"open", "AJSI05"}));
    EXPECT_EQ(lines[1].Words[2], "say \"hi\" \\ ");
    EXPECT_EQ(lines[2].Line, 5);
    EXPECT_EQ(lines[3].Line, 7);
    EXPECT_EQ(lines[3].Words, (std::vector<rt::AnsiString>{"answer", "yes"}));
    EXPECT_EQ(lines[4].Line, 9);
    EXPECT_EQ(lines[4].Words, (std::vector<rt::AnsiString>{"close"}));
}

// Each malformed script must throw rt::Exception whose whole message starts with "line N: ", where
// N is where the problem is reported.
TEST(ScriptReader, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Messages show the rules ParseScript keeps: argument counts per command, and ranges such as
    // rights 0 to 65535, mode 0 to 255 and rows from 1. Options must come before the first
    // command, and some commands are refused inside in-modal. A block without its own end is
    // reported at its in-modal line; a nested block takes the outer block's end, so the outer one
    // reports "has no end". Bytes that are not UTF-8 are refused.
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
        {"popup pop.Print", "line 1: \"pop.Print\" is no menu name"},
        {"expect-menu \"\" \"x\"", "line 1: \"\" is no menu name"},
        {"expect-counter-calls SetUserDefine -1", "line 1: \"-1\" is no call count"},
        {"expect-counter-calls \"Set User\" 1", "line 1: \"Set User\" is no counter service name"},
        {"click a \"b\" c", "line 1: click takes 1 or 2 argument(s), not 3"},
        {"open A\nexpect-event\nclose", "line 2: expect-event takes 1 argument(s), not 0"},
        {"option rights 70000", "line 1: \"70000\" is no rights mask (0 to 65535)"},
        {"option mode x", "line 1: \"x\" is no open mode (0 to 255)"},
        {"option colour 1", "line 1: unknown option \"colour\" (rights, mode, mode-param, "
                            "condition, user or password)"},
        {"option mode-param \"MB001=C6|MB002\"",
         "line 1: The mode parameter \"MB002\" is no FIELD=VALUE"},
        {"option mode-param \"=C6\"", "line 1: The mode parameter \"=C6\" is no FIELD=VALUE"},
        {"window 0", "line 1: \"0\" is no program number (1 the first opened)"},
        {"in-modal TfrmX\n  window 2\nend", "line 2: window cannot run inside an in-modal block"},
        {"click-cell grd 0 MB002", "line 1: click-cell takes a data row (1 or more), not \"0\""},
        {"click-cell grd 1 MB002 shift",
         "line 1: click-cell holds down ctrl or nothing, not \"shift\""},
        {"expect-store \"SELECT 1\" one", "line 1: \"one\" is no count"},
        {"option user \"L I N\"", "line 1: \"L I N\" is no user ID"},
        {"await", "line 1: await takes 1 argument(s), not 0"},
        {"in-modal TfrmX\n  await go\nend", "line 2: await cannot run inside an in-modal block"},
        {"option rights", "line 1: option takes 2 argument(s), not 1"},
        {"open A\noption rights 1", "line 2: options come before the first command"},
        {"select cboKind", "line 1: select takes 2 argument(s), not 1"},
        {"in-modal Tfrm.X\nkey F1\nend", "line 1: \"Tfrm.X\" is no window class or name"},
        {"in-modal TfrmX\nkey F1", "line 1: in-modal has no end"},
        {"in-modal TfrmX\n  in-modal TfrmY\n  key F1\nend", "line 1: in-modal has no end"},
        {"in-modal TfrmX\n# only a comment\nend", "line 1: the in-modal block is empty"},
        {"key F1\nend", "line 2: end without in-modal"},
        {"in-modal TfrmX\n  close\nend", "line 2: close cannot run inside an in-modal block"},
        {"in-modal TfrmX\n  close-window\nend",
         "line 2: close-window cannot run inside an in-modal block"},
        {"close-window now", "line 1: close-window takes 0 argument(s), not 1"},
        {"in-modal TfrmX\n  open AJSI05\nend", "line 2: open cannot run inside an in-modal block"},
        {"in-modal TfrmX\n  option mode 1\nend",
         "line 2: option cannot run inside an in-modal block"},
        {"expect-modal", "line 1: expect-modal takes 1 argument(s), not 0"},
        {"expect-modal \"a b\"", "line 1: \"a b\" is no window class or name"},
        {"when-shown TfrmShowStatus", "line 1: when-shown takes 2 or 3 argument(s), not 1"},
        {"when-shown TfrmShowStatus btnCancel FRA",
         "line 1: \"FRA\" is no language (ENG, CHS, CHT)"},
        {"login-window now", "line 1: login-window takes 0 argument(s), not 1"},
        {"characters-window 936", "line 1: characters-window takes 0 argument(s), not 1"},
        {"drag ListBox2 x 0", "line 1: \"x\" is no item index (0 or more)"},
        {"drag ListBox2 0 last", "line 1: \"last\" is no item index (0 or more) nor end"},
        {"hover ListBox1 -1", "line 1: \"-1\" is no item index (0 or more)"},
        {"when-shown Tfrm.X btnCancel",
         "line 1: when-shown takes a window class or name and a control name"},
        {"expect-all-answered now", "line 1: expect-all-answered takes 0 argument(s), not 1"},
        {"expect-data \"MQ 001\" \"x\"",
         "line 1: \"MQ 001\" is no field name (FIELD or DATASET.FIELD)"},
        {"expect-data cdsMain. \"x\"",
         "line 1: \"cdsMain.\" is no field name (FIELD or DATASET.FIELD)"},
        {"expect-item cboKind -1 \"x\"", "line 1: \"-1\" is no item index (0 or more)"},
        {"expect-item cboKind \"x\"", "line 1: expect-item takes 3 argument(s), not 2"},
        {"expect-cell grd x 1 \"a\"",
         "line 1: \"x\" is no row number (0 for the titles, rows from 1)"},
        {"expect-cell grd 1 0 \"a\"",
         "line 1: \"0\" is no column (a number from 1, or a field name)"},
        {"expect-cell grd 1 2x \"a\"",
         "line 1: \"2x\" is no column (a number from 1, or a field name)"},
        {"expect-cell grd 1 \"Code Name\" \"a\"",
         "line 1: \"Code Name\" is no column (a number from 1, or a field name)"},
        {"expect-cell-shown grd 0",
         "line 1: \"0\" is no column (a number from 1, or a field name)"},
        {"expect-cell-shown grd 1 2", "line 1: expect-cell-shown takes 1 or 2 argument(s), not 3"},
        {"expect-rows grd many", "line 1: \"many\" is no row count"},
        {"cell grd 0 1 \"a\"", "line 1: cell takes a data row (1 or more), not \"0\""},
        {"cell grd 1 0 \"a\"", "line 1: \"0\" is no column (a number from 1, or a field name)"},
        {"expect-store-count grd", "line 1: expect-store-count takes 2 argument(s), not 1"},
        {"store-exec \"UPDATE t SET a = 1\" 2", "line 1: store-exec takes 1 argument(s), not 2"},
        {"type edt \"\xFF\xFE\"", "line 1: \"\xFF\xFE\" is not UTF-8 text"},
        {"type edt \"\xC3\"", "line 1: \"\xC3\" is not UTF-8 text"},
    };
    // A script that parses without throwing is itself a failure, and the message is compared in
    // full, not as a prefix.
    for (const Case& c : cases) {
        try {
            ParseScript(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Words are kept as written ("e", "YES"), and the lowercase kind and uppercase yes are accepted.
// Colours may be given as a name, a $-hex value or a decimal number, and the quotes around
// "Insert" are removed.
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

// The second argument to ParseScript is the code page the words are converted into. The script
// text itself is always read as UTF-8.
TEST(ScriptReader, TextsAreUtf8ReadIntoTheWindowsCodePage) {
    // "会计" (accounting) and "café" as UTF-8, whatever this file's literals are compiled to.
    const std::string accounting = "\xE4\xBC\x9A\xE8\xAE\xA1";
    // A byte-order mark is skipped.
    std::vector<ScriptLine> lines =
        ParseScript("\xEF\xBB\xBFtype edtName \"" + accounting + "\"\n", 936);
    ASSERT_EQ(lines.size(), 1u);
    // The two UTF-8 characters, six bytes in all, come out as the four bytes code page 936 uses
    // for them.
    EXPECT_EQ(lines[0].Words, (std::vector<rt::AnsiString>{"type", "edtName", "\xBB\xE1\xBC\xC6"}));
    // Unquoted words are converted too: in code page 1252 the two-byte é becomes the single byte
    // E9.
    lines = ParseScript("expect-field edtName caf\xC3\xA9\n", 1252);
    EXPECT_EQ(lines[0].Words[2], "caf\xE9");
    struct Case {
        rt::Cardinal codePage;
        std::string message;
    };
    // A character the target code page has no form for refuses the line. The message quotes the
    // text in its original UTF-8.
    const Case cases[] = {
        // Big5 has no simplified "会"; Latin-1 no Chinese at all.
        {950, "line 1: \"" + accounting + "\" holds characters code page 950 cannot show"},
        {1252, "line 1: \"" + accounting + "\" holds characters code page 1252 cannot show"},
    };
    for (const Case& c : cases) {
        try {
            ParseScript("type edtName \"" + accounting + "\"", c.codePage);
            ADD_FAILURE() << "accepted in " << c.codePage;
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The six option lines, open, the outer in-modal and key F9 make 9 top-level lines. end lines are
// not kept, and each block's lines hang in Block of its in-modal line. There they keep their file
// line numbers (9, 11, 13), so errors inside blocks can name them.
TEST(ScriptReader, ModalBlocksNestAndOptionsComeFirst) {
    const std::vector<ScriptLine> lines = ParseScript("option rights 511\n"
                                                      "option condition \"MQ001 = 'A'\"\n"
                                                      "option mode 2\n"
                                                      "option user LIN\n"
                                                      "option mode-param \"MB001=C6|MB019=a=b\"\n"
                                                      "option password \"lin demo\"\n"
                                                      "open AJSI05\n"
                                                      "in-modal TfrmCalculator\n"
                                                      "  type edtDisplay \"1+2\"\n"
                                                      "  in-modal TMessageForm\n"
                                                      "    click OK\n"
                                                      "  end\n"
                                                      "  click btnEquals\n"
                                                      "end\n"
                                                      "key F9\n");
    ASSERT_EQ(lines.size(), 9u);
    const ScriptLine& block = lines[7];
    EXPECT_EQ(block.Words, (std::vector<rt::AnsiString>{"in-modal", "TfrmCalculator"}));
    ASSERT_EQ(block.Block.size(), 3u);
    EXPECT_EQ(block.Block[0].Line, 9);
    ASSERT_EQ(block.Block[1].Block.size(), 1u);
    EXPECT_EQ(block.Block[1].Block[0].Words, (std::vector<rt::AnsiString>{"click", "OK"}));
    EXPECT_EQ(block.Block[1].Block[0].Line, 11);
    EXPECT_EQ(block.Block[2].Line, 13);
    EXPECT_EQ(lines[8].Line, 15);
    EXPECT_TRUE(lines[8].Block.empty());

    // ApplyScriptOptions overwrites only what the script sets: the command line's Rights of 3
    // becomes the script's 511.
    HostOptions options;
    options.Rights = 3;
    ApplyScriptOptions(lines, options);
    EXPECT_EQ(options.Rights, 511);
    EXPECT_EQ(options.Mode, 2);
    EXPECT_TRUE(options.HasCondition);
    EXPECT_EQ(options.Condition, "MQ001 = 'A'");
    EXPECT_EQ(options.User, "LIN");
    EXPECT_EQ(options.Password, "lin demo");
    // ModeParam stays the raw text; it is split into pairs only by ParseModeParam.
    EXPECT_EQ(options.ModeParam, "MB001=C6|MB019=a=b");
    // The parameter's pairs: the value is everything after the first "=".
    EXPECT_EQ(ParseModeParam(options.ModeParam),
              (std::vector<std::pair<rt::AnsiString, rt::AnsiString>>{{"MB001", "C6"},
                                                                      {"MB019", "a=b"}}));
    // Without option lines the command line's options stay.
    HostOptions unchanged;
    // A script with no option lines leaves every field as it was, HasCondition included.
    unchanged.Rights = 7;
    ApplyScriptOptions(ParseScript("open AJSI05\n"), unchanged);
    EXPECT_EQ(unchanged.Rights, 7);
    EXPECT_FALSE(unchanged.HasCondition);
}

// ParseKeyWord ignores case and joins modifiers with "+". A letter becomes its uppercase character
// code, and shift is a bit mask built from rt's shift-state bit numbers, e.g. Alt+Ctrl+x gives 'X'
// with the Alt and Ctrl bits.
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
        // shift starts at -1 so the check proves ParseKeyWord wrote it, even for the keys with no
        // modifier.
        int shift = -1;
        ASSERT_TRUE(ParseKeyWord(c.word, key, shift)) << c.word;
        EXPECT_EQ(key, c.key) << c.word;
        EXPECT_EQ(shift, c.shift) << c.word;
    }
    rt::Word key = 0;
    int shift = 0;
    // Function keys start at F1, a trailing "+" or an unknown modifier is refused, and "FF" is
    // neither a letter nor a key name.
    for (const char* bad : {"", "F0", "Ctrl+", "Ctrl+Meta", "!", "FF"})
        EXPECT_FALSE(ParseKeyWord(bad, key, shift)) << bad;
}

class ScriptRunTest : public HostFixture {};

// Each case gets a fresh logged-in session and runner, so a script that fails midway leaves no
// window behind for the next one. CloseAll ends each case.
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
            // rfind with position 0 matches only at the start, so this is a prefix check: the
            // runner may add detail after the expected text.
            EXPECT_EQ(e.Message().rfind(c.error, 0), 0u) << e.Message();
        }
        session.CloseAll();
    }
    // Only the first script takes the screenshot, so the file exists only if that case ran its
    // screenshot line.
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// One runner and session serve all three cases, and the cases depend on their order. The first
// types 1101, the second must see that text, and Backspace in the third removes the last digit,
// leaving 110.
TEST_F(ScriptRunTest, TypesIntoControlsAndChecksTheirText) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    TScriptRunner runner(session, m_log);
    runner.Run(ParseScript("open AJSI05\n"));
    // The program's window gets an edit to type into.
    auto* form = dynamic_cast<rt::TCustomForm*>(
        rt::TWinControl::FindControl(session.MainController()->GetHandle()));
    ASSERT_NE(form, nullptr);
    // The edit is released from the unique_ptr at once and created with the form as owner, so the
    // test never deletes it itself.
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
    // The session's manager, passed to the pick window as well as called.
    rt::Variant manager;
    // What F2GetData returned, or an empty Variant when nothing was picked.
    rt::Variant answer;

    void Click(rt::TObject*) {
        // The request is a Variant array indexed 0 to pickreq::Count - 1, filled element by
        // element below.
        rt::Variant request = rt::VarArrayCreate({0, pickreq::Count - 1}, rt::varVariant);
        // The values follow the element order pickreq defines. The manager itself travels as one
        // element.
        const rt::Variant parts[pickreq::Count] = {"CMSMQ", "06", rt::VarArrayOf({"C0"}),
                                                   false,   "",   "DEMO",
                                                   "DEMO",  0,    1,
                                                   true,    3,    "",
                                                   "",      "",   "",
                                                   true,    true, manager,
                                                   "DS"};
        for (int i = 0; i < pickreq::Count; ++i)
            request.PutElement({i}, parts[i]);
        // The answer is an array of rows whose [0][0] is the first value of the picked row, as the
        // pick test reads it.
        answer = manager.Call("Com_F2Window").Call("F2GetData", request);
    }
};

// A button on the program's window that opens the calculator, as the calculator command does,
// and keeps what it answered.
struct CalcProbe {
    rt::Variant manager;
    rt::AnsiString answer;

    // The answer is the calculator's result as a string. It is "" when the modal was cancelled,
    // which the failure cases rely on.
    void Click(rt::TObject*) {
        answer = rt::VarToStr(
            manager.Call("Com_F2Window").Call("GetCalcValue", rt::Variant(""), rt::Variant(0)));
    }
};

// A button whose handler shows a message and keeps the error a missing answer raises, as a
// program that handles its own errors would.
struct CaughtMessageProbe {
    // The message of the exception ShowMessage raised when no answer was queued; it stays empty
    // when the dialog was answered.
    rt::AnsiString caught;

    void Click(rt::TObject*) {
        try {
            rt::ShowMessage("Saved");
        } catch (const rt::Exception& e) {
            caught = e.Message();
        }
    }
};

// Every test starts with AJSI05 open in a logged-in session, and the runner persists across
// runCases calls. Queued answers, raised events, the last modal and the last coded message
// therefore carry from one case to the next.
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
        // An assertion failing inside SetUp stops the test before its body runs.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override {
        // The runner was built on *session, so it goes first.
        runner.reset();
        session.reset();
        HostFixture::TearDown();
    }

    // Runs each script on the open program; error "" when it passes, else the message's start.
    struct Case {
        const char* script;
        const char* error;
    };
    // Each case runs one script. A pass needs error "", and a failure must have a message that
    // begins with error.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.script);
            try {
                runner->Run(ParseScript(c.script));
                EXPECT_STREQ(c.error, "");
            } catch (const rt::Exception& e) {
                // An unexpected throw stops the loop, so later cases would not run against a state
                // this one left.
                ASSERT_STRNE(c.error, "") << e.Message();
                EXPECT_EQ(e.Message().rfind(c.error, 0), 0u) << e.Message();
            }
        }
    }

    // Creates a control owned by the form and parents it there under name, so scripts can find it.
    // The raw pointer lets the test set it up.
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
    // The window's own status bar.
    auto* status = dynamic_cast<rt::TStatusBar*>(form->FindComponent("Status"));
    ASSERT_NE(status, nullptr);
    status->Panels()->Items(0)->SetText("Browse");
    // Opening AJSI05 raised events 256 and 272 and no 304. The window is in mode 0 (browse), and
    // no coded message has been fetched yet.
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
         "line 1: Status panel 0 shows \"Browse\", expected \"Edit\""},
        {"expect-mode 0\n", ""},
        {"expect-mode 2\n", "line 1: frmKormel is in mode 0, expected 2"},
        {"expect-code E 000038\n", "line 1: no coded message was fetched, expected E/000038"},
    });
    // The module fetches a coded message through the manager it was handed.
    session->MainController()->Manager.Call("GetMessage", "E", "000038");
    // close-window raises event 320. Once the window has closed, mode expectations find no program
    // window.
    runCases({
        {"expect-code e 000038\n", ""},
        {"expect-code W 000038\n",
         "line 1: the last coded message was E/000038, expected W/000038"},
        // In browse mode the window closes without a question, as by its close box.
        {"close-window\nexpect-event 320\n", ""},
        {"expect-mode 0\n", "line 1: no program window is open"},
    });
}

// The answer is queued before the click that opens the window, and is spent when the pick window
// appears. Row 3 of the document types gives 1103 as its first value.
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

// An in-modal block waits until a later line opens its window. Its lines then run inside that
// modal, whose own button or key must close it. expect-modal accepts a class or a form name, the
// name ignoring case.
TEST_F(ScriptExpectTest, WorksInsideAModalBeforeItIsAnswered) {
    CalcProbe probe{session->Manager(), {}};
    add<rt::TButton>("btnCalcProbe")->OnClick = rt::TNotifyEvent::bind<&CalcProbe::Click>(&probe);
    // The modal's own buttons and keys end it: its OK handler computes the answer.
    runCases({{"in-modal TfrmCalculator\n"
               "  type edtDisplay \"12+8\"\n"
               "  expect-field edtDisplay \"12+8\"\n"
               "  click btnEquals\n"
               "end\n"
               "click btnCalcProbe\n"
               "expect-modal TfrmCalculator\n"
               "expect-modal frmcalculator\n"
               "expect-all-answered\n",
               ""}});
    EXPECT_EQ(probe.answer, "20");
    // The block names the form instead of the class, and Enter closes the calculator in place of
    // btnEquals.
    runCases({{"in-modal frmCalculator\n  type edtDisplay \"7*6\"\n  key Enter\nend\nclick "
               "btnCalcProbe\n",
               ""}});
    EXPECT_EQ(probe.answer, "42");
    // A block that fails, meets another window or leaves its window open cancels it and fails
    // the line that showed it.
    const Case failures[] = {
        {"in-modal TfrmPickList\n  key Enter\nend\nclick btnCalcProbe\n",
         "line 4: frmCalculator (TfrmCalculator) opened, not TfrmPickList (in-modal of line 1)"},
        {"in-modal TfrmCalculator\n  type edtDisplay \"1\"\nend\nclick btnCalcProbe\n",
         "line 4: TfrmCalculator is still open after its in-modal block (line 1)"},
        {"in-modal TfrmCalculator\n"
         "  expect-field edtDisplay \"9\"\n"
         "  click btnEquals\n"
         "end\n"
         "click btnCalcProbe\n",
         "line 5: in TfrmCalculator, line 2: edtDisplay holds \"\", expected \"9\""},
        {"in-modal TfrmCalculator\n  click btnNothing\nend\nclick btnCalcProbe\n",
         "line 4: in TfrmCalculator, line 2: no control \"btnNothing\""},
    };
    // The answer is set to "unset" first, so an "" afterwards proves the modal was cancelled and
    // answered nothing. Each failure is put on the click line and names the block's line.
    for (const Case& c : failures) {
        probe.answer = "unset";
        runCases({c});
        EXPECT_EQ(probe.answer, "") << c.script;
    }
    // A cancelled modal still counts as the last one shown, and no answers are left queued.
    runCases({{"expect-modal TfrmPickList\n",
               "line 1: the last modal was the form frmCalculator: TfrmCalculator "
               "\"Calculator\", expected TfrmPickList"},
              {"expect-all-answered\n", ""}});
}

// A dialog with no queued answer fails its line even when the program catches the exception.
TEST_F(ScriptExpectTest, AModalWithoutAnswerOrAnAnswerLeftUnusedFails) {
    CaughtMessageProbe probe;
    add<rt::TButton>("btnSave")->OnClick =
        rt::TNotifyEvent::bind<&CaughtMessageProbe::Click>(&probe);
    // The program caught the error of the unanswered message; the line fails all the same.
    runCases({{"click btnSave\n", "line 1: no answer was queued for the message dialog"}});
    // The probe kept the exception's message, so the program saw the error.
    EXPECT_NE(probe.caught, "");
    probe.caught.clear();
    // The queued ok answers the dialog, so the probe catches nothing.
    runCases({{"answer ok\nclick btnSave\nexpect-modal TMessageForm\nexpect-all-answered\n", ""}});
    EXPECT_EQ(probe.caught, "");
    runCases({{"answer ok\nanswer yes\nclick btnSave\nexpect-all-answered\n",
               "line 4: the answer queued at line 2 was not used"}});
    // The answer of line 2 is still queued when the next script ends.
    runCases(
        {{"answer cancel\n", "end of script: the answers queued at lines 2, 1 were not used"}});
}

// A client dataset on a data module feeds a grid through a data source, next to a combo box. Their
// texts are GBK, while the script gives UTF-8 that the runner converts before comparing.
TEST_F(ScriptExpectTest, ReadsDataItemsAndGridsOfTheProgramsWindow) {
    auto* module = std::make_unique<rt::TDataModule>(form).release();
    module->SetName("dmProbe");
    auto* cds = std::make_unique<rt::TClientDataSet>(module).release();
    cds->SetName("cdsProbe");
    cds->FieldDefs()->Add("MQ001", rt::ftString, 4);
    cds->FieldDefs()->Add("MQ002", rt::ftString, 20);
    cds->CreateDataSet();
    cds->AppendRecord({"A1", "采购"_cp936});
    cds->AppendRecord({"B2", "销售"_cp936});
    // The first record is made current, so expect-data reads A1 and the grid's current row is row
    // 1.
    cds->First();
    auto* source = std::make_unique<rt::TDataSource>(form).release();
    source->SetDataSet(cds);
    auto* grid = add<rt::TDBGrid>("grdBrowse");
    grid->SetDataSource(source);
    auto* combo = add<rt::TComboBox>("cboKind");
    combo->Items()->Add("采购"_cp936);
    combo->Items()->Add("销售"_cp936);
    // The script is UTF-8 ("采购" purchase, "销售" sale); the window holds GBK.
    const std::string purchase = "\xE9\x87\x87\xE8\xB4\xAD";
    const std::string sale = "\xE9\x94\x80\xE5\x94\xAE";
    // A field is either DATASET.FIELD or a bare FIELD, which the window's cdsMain answers, as the
    // failure message below shows. In expect-cell, row 0 is the titles and column 1 the first
    // field.
    const std::string scripts[] = {
        "expect-data cdsProbe.MQ001 \"A1\"\nexpect-data cdsProbe.MQ002 \"" + purchase + "\"\n",
        // The window's own main dataset: the first document type of the demo company.
        "expect-data MB001 \"C0\"\nexpect-data cdsMain.MB002 \"1101\"\n",
        "select cboKind \"" + sale + "\"\nexpect-field cboKind \"" + sale +
            "\"\nexpect-item cboKind 0 \"" + purchase + "\"\n",
        "expect-rows grdBrowse 2\nexpect-cell grdBrowse 2 MQ002 \"" + sale +
            "\"\nexpect-cell grdBrowse 0 1 \"MQ001\"\n",
    };
    for (const std::string& script : scripts)
        runCases({{script.c_str(), ""}});
    // select moved the combo to the sale item, index 1.
    EXPECT_EQ(combo->ItemIndex(), 1);
    runCases({
        {"expect-data cdsProbe.MQ001 \"B2\"\n",
         "line 1: cdsProbe.MQ001 is \"A1\", expected \"B2\""},
        {"expect-data MB001 \"C6\"\n", "line 1: cdsMain.MB001 is \"C0\", expected \"C6\""},
        {"select cboKind \"Sale\"\n", "line 1: cboKind has no item \"Sale\""},
        {"expect-rows grdBrowse 3\n", "line 1: grdBrowse has 2 row(s), expected 3"},
    });
    // The current cell shows in the window until the grid is moved out of it.
    runCases({
        {"expect-cell-shown grdBrowse\nexpect-cell-shown grdBrowse MQ001\n", ""},
        {"expect-cell-shown grdBrowse MQ002\n",
         "line 1: grdBrowse is in column 1, expected MQ002 (2)"},
        {"expect-cell-shown cboKind\n", "line 1: cboKind (TComboBox) is no grid"},
    });
    // Moving the grid past the form's client width takes its current cell out of the window; only
    // the message's start is checked.
    grid->SetLeft(form->ClientWidth() + 10);
    runCases({{"expect-cell-shown grdBrowse\n", "line 1: grdBrowse's current cell"}});
}

// The block is armed before work-centre opens the list. Filtering leaves one row, and Enter
// chooses AJSI05, which raises event 272 when it opens.
TEST_F(ScriptRunTest, ChoosesTheProgramInTheWorkCentreWindow) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    TScriptRunner runner(session, m_log);
    runner.Run(ParseScript("in-modal TfrmWorkCentre\n"
                           "  type edtFilter \"AJSI\"\n"
                           "  expect-rows grdPrograms 1\n"
                           "  expect-cell grdPrograms 1 Program \"AJSI05\"\n"
                           "  key Enter\n"
                           "end\n"
                           "work-centre\n"
                           "expect-modal TfrmWorkCentre\n"
                           "expect-event 272\n"
                           "close\n"));
    // close leaves the session with no main controller.
    EXPECT_EQ(session.MainController(), nullptr);
    // Closing the list opens nothing.
    EXPECT_NO_THROW(runner.Run(ParseScript("answer cancel\nwork-centre\n")));
    EXPECT_EQ(session.MainController(), nullptr);
}

} // namespace
} // namespace host::testing
