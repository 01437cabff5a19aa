// The host's own windows against the demo company: common phrases, special characters, the
// calculator, the account tree and the work-centre window, each answered through the modal
// door by working its controls.

#include <string>
#include <vector>

#include "AccountTree.h"
#include "CalculatorWindow.h"
#include "CharacterWindow.h"
#include "HostFixture.h"
#include "PhraseWindow.h"
#include "Programs.h"
#include "WorkCentreWindow.h"
#include "rt/Cp936Literal.h"
#include "rt/automation/ComObj.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace host::testing {
namespace {

using rt::Variant;
namespace td = rt::testdriver;

// Each test logs in with the demo options and fetches the manager's Com_F2Window object into f2,
// which the phrase, character and calculator tests invoke.
class HostWindowsTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        session = std::make_unique<THostSession>(demoOptions(), ReadHostConfig(), m_log);
        session->LogIn();
        f2 = session->Manager().Call("Com_F2Window");
    }
    void TearDown() override {
        // The session is reset before HostFixture::TearDown, because it was built with the
        // fixture's m_log and must end first.
        session.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<THostSession> session;
    Variant f2;
};

// The dynamic_cast on a reference throws std::bad_cast when the responder is handed another window
// class, so a wrong window fails the test instead of being worked as the wrong type.
template <class T> T& shown(rt::TCustomForm& form) {
    return dynamic_cast<T&>(form);
}

TEST_F(HostWindowsTest, PhraseWindowListsTheUsersOwnAndSharedPhrases) {
    struct Case {
        const char* name;
        const char* current; // the field's text handed in
        const char* filter;  // typed into the window ("" types nothing)
        int row;             // 1-based row chosen, 0 keeps the window's choice
        rt::Word key;        // how the window is left
        int listed;
        int answer;
        const char* text; // the text argument afterwards
    };
    // DS sees six phrases: row 1 is one of DS's own and row 6 a shared one; the filter leaves two
    // rows; a field's text is chosen without picking a row; Escape or an empty list answers -1 and
    // leaves the text unchanged.
    const Case cases[] = {
        {"own phrases come first", "", "", 1, rt::VK_RETURN, 6, 0, "月底结转"_cp936},
        {"then the company's and everyone's", "", "", 6, rt::VK_RETURN, 6, 0, "详见附件"_cp936},
        {"typing filters", "", "固定"_cp936, 2, rt::VK_RETURN, 2, 0, "固定资产处分"_cp936},
        {"the field's text is chosen at first", "请主管核准后过账"_cp936, "", 0, rt::VK_RETURN, 6,
         0, "请主管核准后过账"_cp936},
        {"Escape keeps the text", "abc", "", 3, rt::VK_ESCAPE, 6, -1, "abc"},
        {"nothing listed", "abc", "ZZZZ", 0, rt::VK_RETURN, 0, -1, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        // -1 stays when the handler never runs, so a window that was not shown cannot pass a case
        // that expects a count.
        int listed = -1;
        // The row count is read after typing the filter and before the row is picked, so it is the
        // filtered count.
        responder.Answer([&](rt::TCustomForm& form) {
            auto& window = shown<TfrmPhrases>(form);
            td::Focus(window.FilterEdit());
            td::TypeText(c.filter);
            listed = window.RowCount();
            if (c.row > 0) {
                // SelectPickRow takes the 1-based row from the case; a row of 0 leaves the
                // window's own choice.
                EXPECT_TRUE(SelectPickRow(window, c.row));
            }
            td::SendKey(c.key);
        });
        // args[3] is both the field's current text and the result: it is read back after the call.
        std::vector<Variant> args{Variant("DS"), Variant("DEMO"), Variant(0), Variant(c.current)};
        EXPECT_EQ(f2.Invoke("GetPhrase2", args).AsInteger(), c.answer);
        ASSERT_EQ(responder.Asked().size(), 1u);
        EXPECT_EQ(responder.Asked()[0].FormClass, "TfrmPhrases");
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(rt::VarToStr(args[3]), c.text);
    }
}

// Asks in LIN's name from DS's session and expects the six DS phrases, none of them LIN's own.
TEST_F(HostWindowsTest, PhraseWindowShowsOnlyTheSessionUsersPhrases) {
    // LIN has a phrase of his own; DS asking in LIN's name still sees only DS's list.
    rt::TScopedModalResponder responder;
    std::vector<rt::AnsiString> phrases;
    responder.Answer([&](rt::TCustomForm& form) {
        auto& window = shown<TfrmPhrases>(form);
        // The first column of each row holds the phrase text.
        for (int i = 0; i < window.RowCount(); ++i)
            phrases.push_back(rt::VarToStr(window.Row(i).front()));
        // Cancelling ends the modal loop without choosing, since only the listing is checked.
        window.SetModalResult(rt::mrCancel);
    });
    std::vector<Variant> args{Variant("LIN"), Variant("DEMO"), Variant(0), Variant("")};
    f2.Invoke("GetPhrase2", args);
    ASSERT_EQ(phrases.size(), 6u);
    for (const rt::AnsiString& p : phrases)
        EXPECT_NE(p, "林会计常用摘要"_cp936);
}

// The code page comes in args[3] and is written back: 936 and 950 answer as given, while 0 and an
// empty value fall back to 936; the answer is the star's bytes in that code page.
TEST_F(HostWindowsTest, CharacterWindowAnswersInTheAskedCodePage) {
    struct Case {
        const char* name;
        Variant codePage;
        int answeredCodePage;
        const char* star; // U+2605 in that code page
    };
    const Case cases[] = {
        {"GB", Variant(936), 936, "\xA1\xEF"},
        {"Big5", Variant(950), 950, "\xA1\xB9"},
        {"the interface's", Variant(0), 936, "\xA1\xEF"},
        {"not given", Variant(), 936, "\xA1\xEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        responder.Answer([&](rt::TCustomForm& form) {
            auto& window = shown<TfrmCharacters>(form);
            rt::TStringGrid* grid = window.Grid();
            bool found = false;
            // The scan stops at the first cell holding the star; found takes FocusCell's result,
            // so a cell that cannot be focused counts as not found.
            for (int r = 0; r < grid->RowCount() && !found; ++r)
                for (int col = 0; col < grid->ColCount() && !found; ++col)
                    if (grid->Cells(col, r) == c.star)
                        found = grid->FocusCell(col, r);
            EXPECT_TRUE(found) << "the star is not in the grid";
            // Each listed character must be other than "?".
            for (int i = 0; i < window.CharCount(); ++i)
                EXPECT_NE(window.Char(i), "?") << i;
            td::Focus(grid);
            td::SendKey(rt::VK_RETURN);
        });
        std::vector<Variant> args{Variant("DEMO"), Variant("DS"), Variant(0), c.codePage,
                                  Variant(false)};
        const Variant answer = f2.Invoke("ShowCharaters", args);
        EXPECT_EQ(rt::VarToStr(answer), c.star);
        EXPECT_EQ(args[3].AsInteger(), c.answeredCodePage);
    }

    // Big5 lacks some of the symbols (the ratio sign U+2236 among them): they are left out.
    EXPECT_EQ(TfrmCharacters(936).CharCount(), static_cast<int>(SpecialCharacters().size()));
    // The Big5 window lists fewer characters than the GB one, which lists all of
    // SpecialCharacters().
    EXPECT_LT(TfrmCharacters(950).CharCount(), TfrmCharacters(936).CharCount());

    // Escape answers Empty.
    rt::TScopedModalResponder responder;
    // Escape on the grid closes the window without a character, so the call answers an empty
    // Variant.
    responder.Answer([](rt::TCustomForm& form) {
        td::Focus(shown<TfrmCharacters>(form).Grid());
        td::SendKey(rt::VK_ESCAPE);
    });
    std::vector<Variant> args{Variant("DEMO"), Variant("DS"), Variant(0), Variant(936),
                              Variant(false)};
    EXPECT_TRUE(rt::VarIsEmpty(f2.Invoke("ShowCharaters", args)));
}

// Each case types into the display, clicks buttons by component name and presses keys; the answer
// is the evaluated text, or "" after Escape, and a faulty expression's error text is read while
// the window is still open.
TEST_F(HostWindowsTest, CalculatorWindowEvaluatesWhatIsTypedOrClicked) {
    struct Case {
        const char* name;
        const char* typed;                // typed into the display
        std::vector<const char*> buttons; // then clicked
        std::vector<rt::Word> keys;       // then pressed
        const char* answer;
        const char* error; // shown before Escape, when the expression is faulty
    };
    // Traced: 12+8 gives 20; 7*(2+1) gives 21; 125 with Backspace gives 12; clearing 99, typing 56
    // and backing one gives 5, and 5/2 gives 2.5; the letters in "1a+b2" are dropped, leaving
    // 1+2=3; "(1+" keeps the window open on Enter.
    const Case cases[] = {
        {"typed", "12+8", {}, {rt::VK_RETURN}, "20", ""},
        {"clicked",
         "",
         {"btn7", "btnMultiply", "btnOpen", "btn2", "btnPlus", "btn1", "btnClose", "btnEquals"},
         {},
         "21",
         ""},
        {"Backspace", "125", {}, {rt::VK_BACK, rt::VK_RETURN}, "12", ""},
        {"the back button and clear",
         "99",
         {"btnClear", "btn5", "btn6", "btnBack", "btnDivide", "btn2"},
         {rt::VK_RETURN},
         "2.5",
         ""},
        {"letters are refused", "1a+b2", {}, {rt::VK_RETURN}, "3", ""},
        {"a faulty expression stays open",
         "(1+",
         {},
         {rt::VK_RETURN, rt::VK_ESCAPE},
         "",
         "unexpected end"},
        {"Escape", "5", {}, {rt::VK_ESCAPE}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        rt::AnsiString error;
        responder.Answer([&](rt::TCustomForm& form) {
            auto& calc = shown<TfrmCalculator>(form);
            td::Focus(calc.Display());
            td::TypeText(c.typed);
            for (const char* name : c.buttons) {
                auto* button = dynamic_cast<rt::TButton*>(calc.FindComponent(name));
                // An ASSERT inside the lambda returns only from the lambda, so a missing button
                // skips the rest of that window's handling.
                ASSERT_NE(button, nullptr) << name;
                td::Click(button);
            }
            for (rt::Word key : c.keys) {
                // The error is read only when the window is still open at an Escape, which happens
                // only after Enter was refused.
                if (calc.ModalResult() == rt::mrNone && key == rt::VK_ESCAPE)
                    error = calc.Error();
                td::SendKey(key);
            }
        });
        // GetCalcValue takes an empty text and 0 here; its answer is compared as a string.
        std::vector<Variant> args{Variant(""), Variant(0)};
        EXPECT_EQ(f2.Invoke("GetCalcValue", args).AsString(), c.answer);
        ASSERT_EQ(responder.Asked().size(), 1u);
        EXPECT_EQ(responder.Asked()[0].FormClass, "TfrmCalculator");
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// Builds the six ShowTree values; the fifth is ["ACTMA","01",["N"]] when a summary account may be
// picked, else ["ACTMA","09",""].
class AccountTreeTest : public HostWindowsTest {
protected:
    // The module's call: [table, company, company DB, current code, [table, key, values], user].
    static Variant treeArgs(const char* current, bool summaryAllowed) {
        const Variant check =
            summaryAllowed
                ? rt::VarArrayOf({Variant("ACTMA"), Variant("01"), rt::VarArrayOf({Variant("N")})})
                : rt::VarArrayOf({Variant("ACTMA"), Variant("09"), Variant("")});
        return rt::VarArrayOf({Variant("ACTMA"), Variant("DEMO"), Variant("DEMO"), Variant(current),
                               check, Variant("DS")});
    }
};

TEST_F(AccountTreeTest, ShowTreeAnswersTheChosenAccount) {
    struct Case {
        const char* name;
        const char* current;
        bool summaryAllowed;
        const char* typed;
        std::vector<rt::Word> keys;
        const char* selectedFirst; // after typing
        const char* answer;
    };
    // Traced: current 160102 is preselected; typing 2221 selects it and Down moves to 2241; Enter
    // on the summary account 1601 opens it, and two Downs reach 160102; with the summary allowed,
    // 1601 itself is answered; Escape answers the current 2241 although 1001 was selected.
    const Case cases[] = {
        {"the current account is chosen", "160102", false, "", {rt::VK_RETURN}, "160102", "160102"},
        {"Down moves to the next shown account",
         "",
         false,
         "2221",
         {rt::VK_DOWN, rt::VK_RETURN},
         "2221",
         "2241"},
        {"a summary account opens instead of closing",
         "",
         false,
         "1601",
         {rt::VK_RETURN, rt::VK_DOWN, rt::VK_DOWN, rt::VK_RETURN},
         "1601",
         "160102"},
        {"a summary account may be picked when allowed",
         "",
         true,
         "1601",
         {rt::VK_RETURN},
         "1601",
         "1601"},
        {"typing finds by name", "", false, "工商"_cp936, {rt::VK_RETURN}, "100201", "100201"},
        {"Escape keeps the current account",
         "2241",
         false,
         "1001",
         {rt::VK_ESCAPE},
         "1001",
         "2241"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        rt::AnsiString selected;
        responder.Answer([&](rt::TCustomForm& form) {
            auto& tree = shown<TfrmAccountTree>(form);
            td::Focus(tree.FindEdit());
            td::TypeText(c.typed);
            // selectedFirst records the account selected by typing alone, before any key is sent.
            if (tree.SelectedAccount() != nullptr)
                selected = tree.SelectedAccount()->Code;
            // Keys stop once ModalResult is set, so the Enter that closes the window is the last
            // one sent.
            for (rt::Word key : c.keys)
                if (tree.ModalResult() == rt::mrNone)
                    td::SendKey(key);
        });
        // Each case creates a new tree object from its ProgID and passes the six values as one
        // array argument.
        const Variant treeObject = rt::CreateOleObject(kAccountTreeProgID);
        EXPECT_EQ(treeObject.Call("ShowTree", treeArgs(c.current, c.summaryAllowed)).AsString(),
                  c.answer);
        EXPECT_EQ(selected, c.selectedFirst);
        ASSERT_EQ(responder.Asked().size(), 1u);
        EXPECT_EQ(responder.Asked()[0].FormClass, "TfrmAccountTree");
    }
}

// Every root node's account must have an empty Parent, and every child's Parent must equal its
// parent node's Code; at least one root and fewer roots than nodes means some accounts are nested.
TEST_F(AccountTreeTest, TreeGroupsAccountsUnderTheirParents) {
    rt::TScopedModalResponder responder;
    responder.Answer([](rt::TCustomForm& form) {
        auto& tree = shown<TfrmAccountTree>(form);
        rt::TTreeNodes* items = tree.Tree()->Items();
        int top = 0;
        for (int i = 0; i < items->Count(); ++i) {
            rt::TTreeNode* node = items->Item(i);
            // Each node's Data() holds a pointer to its AccountEntry.
            const auto* account = static_cast<const AccountEntry*>(node->Data());
            if (node->Parent() == nullptr) {
                ++top;
                EXPECT_TRUE(account->Parent.empty()) << account->Code;
            } else {
                const auto* parent = static_cast<const AccountEntry*>(node->Parent()->Data());
                EXPECT_EQ(account->Parent, parent->Code) << account->Code;
            }
        }
        EXPECT_GT(top, 0);
        EXPECT_LT(top, items->Count());
        tree.SetModalResult(rt::mrCancel);
    });
    // The six values may also come as six arguments.
    const Variant args = treeArgs("", false);
    // The same six values are passed as six separate arguments; after the cancel, the call answers
    // "".
    std::vector<Variant> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(args.GetElement({i}));
    EXPECT_EQ(rt::CreateOleObject(kAccountTreeProgID).Invoke("ShowTree", six).AsString(), "");
    // Pending() of 0 shows that the handler ran, so the checks inside it were reached.
    EXPECT_EQ(responder.Pending(), 0);
}

// The ProgID stays registered, and ShowTree with one argument throws; once the session is reset,
// creating the object throws.
TEST_F(AccountTreeTest, TreeIsCreatableOnlyWhileTheSessionLives) {
    EXPECT_TRUE(rt::IsProgIDRegistered(kAccountTreeProgID));
    const Variant early = rt::CreateOleObject(kAccountTreeProgID);
    std::vector<Variant> tooFew{Variant("ACTMA")};
    EXPECT_THROW(early.Invoke("ShowTree", tooFew), rt::Exception);
    // TearDown resets the pointer again, which does nothing on an empty unique_ptr.
    session.reset();
    EXPECT_THROW(rt::CreateOleObject(kAccountTreeProgID), rt::Exception);
}

TEST_F(HostWindowsTest, WorkCentreWindowOpensTheChosenProgram) {
    auto& context = const_cast<HostContext&>(session->Context());
    // The list of programs the user may run is built once and handed to ChooseProgram in every
    // case.
    const std::vector<ProgramEntry> programs = ListUserPrograms(context);
    ASSERT_NE(FindProgramEntry(programs, "AJSI05"), nullptr);
    struct Case {
        const char* name;
        const char* typed;
        std::vector<rt::Word> keys;
        int listed; // -1: all of them
        const char* answer;
    };
    // Lowercase "ajs" still matches AJSI05 by code, and a name matches ACTI03; Down, Up, Down
    // leaves the second program, or "" when only one is listed; with nothing listed, Enter does
    // not close and Escape answers "".
    const Case cases[] = {
        {"typing filters by code", "ajs", {rt::VK_RETURN}, 1, "AJSI05"},
        {"typing filters by name", "会计科目"_cp936, {rt::VK_RETURN}, 1, "ACTI03"},
        {"arrows move",
         "",
         {rt::VK_DOWN, rt::VK_UP, rt::VK_DOWN, rt::VK_RETURN},
         -1,
         programs.size() > 1 ? programs[1].Code.c_str() : ""},
        {"Escape closes", "", {rt::VK_ESCAPE}, -1, ""},
        {"nothing listed", "QQQQ", {rt::VK_RETURN, rt::VK_ESCAPE}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        // -2 never equals an expected count, so a window that was not shown fails the count check.
        int listed = -2;
        responder.Answer([&](rt::TCustomForm& form) {
            auto& window = shown<TfrmWorkCentre>(form);
            td::Focus(window.FilterEdit());
            td::TypeText(c.typed);
            listed = window.RowCount();
            for (rt::Word key : c.keys)
                if (window.ModalResult() == rt::mrNone)
                    td::SendKey(key);
        });
        EXPECT_EQ(ChooseProgram(programs), c.answer);
        // A listed value of -1 in the case stands for every program in the list.
        EXPECT_EQ(listed, c.listed < 0 ? static_cast<int>(programs.size()) : c.listed);
        ASSERT_EQ(responder.Asked().size(), 1u);
        EXPECT_EQ(responder.Asked()[0].FormClass, "TfrmWorkCentre");
    }
}

} // namespace
} // namespace host::testing
