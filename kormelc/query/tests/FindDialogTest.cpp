// The find dialog: the matching rules of one cell, the walk over a grid's records (origin,
// direction, trailing blanks, the traditional/simplified fold) and the find window itself
// (field list order, messages, origin switching, Esc, the events).

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "kc/testing/LangTestSupport.h"
#include "lang/LangController.h"
#include "lang/LanguageTable.h"
#include "query/SearchMatch.h"
#include "query/ZvSearch.h"
#include "query/ZvSearchDlg.h"
#include "query/ZvUserIntl.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Messages.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

// The generated mapping file's fold of GB text.
TTextFold GbFold() {
    // The language tables are parsed from the generated mapping file once, on first use, and kept
    // in static storage. The returned fold refers to them with code page 936 on every later call.
    static const TLanguageTables tables = [] {
        std::ifstream in(langtest::GeneratedLanguageFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return ParseLanguageText(text.str());
    }();
    return [](std::string_view text) { return FoldChineseScripts(text, &tables, 936); };
}

// Without WholeWords the text must occur inside the cell; with it, the cell without trailing
// blanks must equal the text. Case is ignored unless CaseSensitive is set. Matches must start on
// character boundaries of the double-byte code page.
TEST(SearchCellMatchesTest, CaseWholeWordsBlanksAndCharacterStarts) {
    // Cells are in the process's code page: GB here.
    const langtest::TScopedEnv acp("KORMEL_ACP", "936");
    struct Case {
        const char* cell;
        const char* text;
        bool caseSensitive, wholeWords, expected;
    };
    const Case cases[] = {
        {"xABy", "ab", false, false, true}, // contains, case ignored
        {"xABy", "ab", true, false, false}, // contains, case counts
        {"AB ", "AB", false, true, true},   // trailing blanks do not count
        {" AB", "AB", false, true, false},  // leading ones do
        {"ABC", "AB", false, true, false},  // whole cell only
        {"abc", "ABC", false, true, true},
        {"   ", "", false, true, true},   // a blank text equals a blank cell
        {"   ", "", false, false, false}, // and is found in no cell
        {"x", "", false, false, false},
        // "\xB0\xA1\xB0\xA1" is two characters: the pair across them is no match.
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", false, false, false},
        {"\xB0\xA1\xB0\xA1", "\xB0\xA1", false, false, true},
        // Upper-casing leaves the trail bytes of double-byte characters alone.
        {"\xB0\x61", "\xB0\x41", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.cell << "\" / \"" << c.text << "\"");
        TSearchMatchRule rule;
        rule.CaseSensitive = c.caseSensitive;
        rule.WholeWords = c.wholeWords;
        EXPECT_EQ(SearchCellMatches(c.cell, c.text, rule), c.expected);
    }
}

// With a fold set, both the cell and the text are folded before comparing, so either script
// matches the other. The whole-word rule still holds afterwards, so a four-character text does not
// equal a five-character cell.
TEST(SearchCellMatchesTest, TheFoldMatchesEitherScriptWithTheOther) {
    TSearchMatchRule plain;
    TSearchMatchRule alike;
    alike.Fold = GbFold();
    EXPECT_FALSE(SearchCellMatches("國家"_cp936, "国"_cp936, plain));
    EXPECT_TRUE(SearchCellMatches("國家"_cp936, "国"_cp936, alike));
    EXPECT_TRUE(SearchCellMatches("国家"_cp936, "國"_cp936, alike));
    EXPECT_TRUE(SearchCellMatches("资产进货单"_cp936, "資產進貨"_cp936, alike));
    alike.WholeWords = true;
    EXPECT_TRUE(SearchCellMatches("資產進貨單 "_cp936, "资产进货单"_cp936, alike));
    EXPECT_FALSE(SearchCellMatches("資產進貨單"_cp936, "资产进货"_cp936, alike));
}

// A grid over six records; NOTE is a visible field the grid shows no column for.
class GridSearchTest : public ::testing::Test {
protected:
    // Records 1 to 6 hold the names "AB ", " AB", "xABy", "ab", a Chinese name and "   ", with
    // notes n1 to n6. The grid has columns only for ID and NAME.
    void SetUp() override {
        m_owner = std::make_unique<rt::TComponent>(nullptr);
        m_data = new rt::TClientDataSet(m_owner.get());
        m_data->FieldDefs()->Add("ID", rt::ftInteger);
        m_data->FieldDefs()->Add("NAME", rt::ftString, 10);
        m_data->FieldDefs()->Add("NOTE", rt::ftString, 10);
        m_data->CreateDataSet();
        const char* names[] = {"AB ", " AB", "xABy", "ab", "國家"_cp936, "   "};
        const char* notes[] = {"n1", "n2", "n3", "n4", "n5", "n6"};
        for (int i = 0; i < 6; ++i)
            m_data->AppendRecord({i + 1, names[i], notes[i]});
        m_data->FieldByName("ID")->SetDisplayLabel("Number");
        m_data->FieldByName("NAME")->SetDisplayLabel("Caption");
        m_data->FieldByName("NOTE")->SetDisplayLabel("Annotation");
        m_source = new rt::TDataSource(m_owner.get());
        m_source->SetDataSet(m_data);
        m_grid = new rt::TDBGrid(m_owner.get());
        m_grid->SetDataSource(m_source);
        for (const char* name : {"ID", "NAME"})
            m_grid->Columns()->Add()->SetFieldName(name);
    }
    // Resetting the owner frees the dataset, the source and the grid, which it owns.
    void TearDown() override { m_owner.reset(); }

    void goTo(int recNo) { m_data->SetRecNo(recNo); }
    int recNo() const { return m_data->RecNo(); }

    std::unique_ptr<rt::TComponent> m_owner;
    rt::TClientDataSet* m_data = nullptr;
    rt::TDataSource* m_source = nullptr;
    rt::TDBGrid* m_grid = nullptr;
};

// On a match SearchGridRow moves the cursor there and returns true; otherwise the cursor stays.
// The walk is {from the edge, backward}, and a walk from the cursor skips the current record.
// Trace of the first case: from record 1, " AB" has a leading blank and "xABy" is not whole, so
// the walk stops at 4, "ab".
TEST_F(GridSearchTest, OriginAndDirectionDecideWhereTheWalkGoes) {
    struct Case {
        const char* what;
        int start;
        const char* field;
        const char* text;
        TSearchWalk walk;
        bool caseSensitive, wholeWords;
        int expectedRecNo; // 0: not found, the cursor stays
    };
    const Case cases[] = {
        {"forward from the cursor skips the current record", 1, "NAME", "AB", {}, false, true, 4},
        {"case-sensitive: nothing further", 1, "NAME", "AB", {}, true, true, 0},
        {"from the beginning the first record counts",
         5,
         "NAME",
         "AB",
         {true, false},
         false,
         true,
         1},
        {"contains finds the leading blank's cell", 1, "NAME", "ab", {}, false, false, 2},
        {"contains, case-sensitive", 2, "NAME", "ab", {}, true, false, 4},
        {"backward from the first record finds nothing",
         1,
         "NAME",
         "AB",
         {false, true},
         false,
         false,
         0},
        {"backward from the cursor", 5, "NAME", "AB", {false, true}, false, true, 4},
        {"backward from the end", 3, "NAME", "AB", {true, true}, true, true, 1},
        {"a blank text equals the blank cell", 1, "NAME", "", {}, false, true, 6},
        {"a field without a column is read from the field", 1, "NOTE", "n5", {}, false, true, 5},
        {"a field the dataset lacks", 1, "NONE", "AB", {}, false, false, 0},
        {"forward from the last record finds nothing",
         6,
         "NAME",
         "",
         {true, false},
         false,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goTo(c.start);
        TSearchMatchRule rule;
        rule.CaseSensitive = c.caseSensitive;
        rule.WholeWords = c.wholeWords;
        const bool found = SearchGridRow(*m_grid, c.field, c.text, c.walk, rule);
        EXPECT_EQ(found, c.expectedRecNo != 0);
        EXPECT_EQ(recNo(), c.expectedRecNo != 0 ? c.expectedRecNo : c.start);
        // Whatever the outcome, the dataset's controls are enabled again afterwards.
        EXPECT_FALSE(m_data->ControlsDisabled());
    }
}

// The pending edit is posted before the walk. The dataset returns to browse, and record 2 keeps
// "ZZ".
TEST_F(GridSearchTest, PendingEditsArePostedBeforeTheWalk) {
    goTo(2);
    m_data->Edit();
    m_data->FieldByName("NAME")->SetAsString("ZZ");
    EXPECT_TRUE(SearchGridRow(*m_grid, "NAME", "AB", {true, false}, TSearchMatchRule{}));
    EXPECT_EQ(m_data->State(), rt::dsBrowse);
    goTo(2);
    EXPECT_EQ(m_data->FieldByName("NAME")->AsString(), "ZZ");
}

// The find window over the grid, answered through the modal door.
class FindWindowTest : public GridSearchTest {
protected:
    // The dialog is owned by m_owner and searches the fixture's grid.
    void SetUp() override {
        GridSearchTest::SetUp();
        m_dialog = new TzvSearchDialog(m_owner.get());
        m_dialog->SetSearchGrid(m_grid);
    }
    // Runs Execute with the window handed to act, then closed with Esc in the text box; the
    // messages the window shows meanwhile are answered OK (as many as messageAnswers).
    bool execute(const std::function<void(TfrmSearchDlg&)>& act, int messageAnswers = 0) {
        // This queues the answer for the find window: act works on the window, then Esc in the
        // text box closes it. The message answers are queued after it in order, and after Execute
        // none may be left unused.
        m_door.Answer([&](rt::TCustomForm& form) {
            auto& window = dynamic_cast<TfrmSearchDlg&>(form);
            act(window);
            rt::Word key = rt::VK_ESCAPE;
            window.cbbTextKeyDown(window.cbbText, key, {});
        });
        for (int i = 0; i < messageAnswers; ++i)
            m_door.Answer(rt::mrOk);
        const bool result = m_dialog->Execute();
        EXPECT_EQ(m_door.Pending(), 0);
        return result;
    }
    // The messages shown so far: "E:" for errors, "I:" for the others, and the text.
    std::vector<AnsiString> messages() const {
        std::vector<AnsiString> texts;
        // Only message dialogs are listed, so the find window's own modal request is skipped.
        for (const rt::TModalRequest& r : m_door.Asked())
            if (r.Kind == rt::TModalKind::MessageDialog)
                texts.push_back(AnsiString(r.DlgType == rt::mtError ? "E:" : "I:") + r.Text);
        return texts;
    }

    rt::TScopedModalResponder m_door;
    TzvSearchDialog* m_dialog = nullptr;
};

// Fields are sorted by display label by default, and by field order with sfSortByFieldNo.
// Invisible fields are left out either way. The first listed field is preselected, giving NOTE and
// then ID.
TEST_F(FindWindowTest, FieldsAreListedByLabelOrByFieldOrder) {
    std::vector<AnsiString> byLabel, byNumber, names;
    const auto listInto = [&](std::vector<AnsiString>& items) {
        return [&](TfrmSearchDlg& window) {
            for (int i = 0; i < window.cbbFields->Items()->Count(); ++i)
                items.push_back(window.cbbFields->Items()->Strings(i));
            names.push_back(window.SelectedFieldName());
        };
    };
    execute(listInto(byLabel));
    m_dialog->SortFields = sfSortByFieldNo;
    m_data->FieldByName("NOTE")->SetVisible(false);
    execute(listInto(byNumber));
    EXPECT_EQ(byLabel, (std::vector<AnsiString>{"Annotation", "Caption", "Number"}));
    EXPECT_EQ(byNumber, (std::vector<AnsiString>{"Number", "Caption"}));
    EXPECT_EQ(names, (std::vector<AnsiString>{"NOTE", "ID"})) << "the first field is chosen";
}

// The first click with an empty text shows the error. "zz" then shows the not-found message with
// the text, and both are answered OK. The typed text stays in the dialog and fills the box on the
// next Execute.
TEST_F(FindWindowTest, ABlankTextAndATextNotFoundAreReportedAndTheCursorStays) {
    goTo(3);
    bool found = true;
    const bool result = execute(
        [&](TfrmSearchDlg& window) {
            window.btnNext->Click();
            window.cbbText->SetText("zz");
            found = window.SearchNext();
        },
        2);
    EXPECT_EQ(messages(), (std::vector<AnsiString>{"E:The search string cannot be blank.",
                                                   "I:Search string \"zz\" not found"}));
    EXPECT_FALSE(result) << "no button closes with OK";
    EXPECT_FALSE(found);
    EXPECT_EQ(recNo(), 3);
    EXPECT_EQ(m_dialog->SearchText(), "zz") << "kept for the next time";
    execute([&](TfrmSearchDlg& window) { EXPECT_EQ(window.cbbText->Text(), "zz"); });
}

// The first search starts from record 1 although the cursor is on 4. The window then ticks the
// cursor origin, so the next searches continue and find 1, 2 and 3 in turn.
TEST_F(FindWindowTest, FromTheBeginningTurnsToTheCursorSoNextFindsTheFollowingMatch) {
    goTo(4);
    m_dialog->Origin = soFromBeginning;
    m_dialog->SetSearchText("AB");
    std::vector<int> found;
    execute([&](TfrmSearchDlg& window) {
        ASSERT_EQ(window.SelectedFieldName(), "NOTE");
        ASSERT_TRUE(window.SelectDisplayLabel("Caption"));
        EXPECT_TRUE(window.rbBeginning->Checked());
        for (int i = 0; i < 3; ++i) {
            window.SearchNext();
            found.push_back(recNo());
            EXPECT_TRUE(window.rbCursor->Checked());
        }
    });
    EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_dialog->Origin, soFromBeginning) << "the property keeps its value";
}

// Records the dialog's events.
struct TEventLog {
    std::vector<AnsiString> lines;
    bool foundAfter = false;
    TzvSearchDialog* dialog = nullptr;
    // Records whether the dialog's window already exists when the init event fires.
    void init(rt::TObject*) { lines.push_back(dialog->Window() ? "init" : "init without window"); }
    void select(rt::TObject*, const AnsiString& name, const AnsiString& label) {
        lines.push_back("select " + name + " " + label);
    }
    void before(rt::TObject*, bool&) { lines.push_back("before"); }
    // Logs the flag it receives, then overwrites it with foundAfter, which lets the handler change
    // the outcome the dialog reports.
    void after(rt::TObject*, bool& found) {
        lines.push_back(found ? "after found" : "after not found");
        found = foundAfter;
    }
};

// The expected order is init when the window opens, select when a field is picked, then before and
// after around each search. Index 1 of the label-sorted list is Caption (NAME), so "n9" is not
// found there while "ab" is.
TEST_F(FindWindowTest, EventsRunAroundEachSearchAndAfterSearchDecidesTheMessage) {
    TEventLog log;
    log.dialog = m_dialog;
    log.foundAfter = true;
    // Each bind attaches a TEventLog member to log, which must outlive every Execute that fires
    // these events.
    m_dialog->OnInitDialog = TZvOnInitSearchDlgEvent::bind<&TEventLog::init>(&log);
    m_dialog->OnSelectField = TZvSelectFieldEvent::bind<&TEventLog::select>(&log);
    m_dialog->BeforeSearch = TZvAfterExecuteEvent::bind<&TEventLog::before>(&log);
    m_dialog->AfterSearch = TZvAfterExecuteEvent::bind<&TEventLog::after>(&log);
    goTo(1);
    execute([&](TfrmSearchDlg& window) {
        window.cbbFields->SelectedByWindow(1);
        window.cbbText->SetText("n9");
        window.btnNext->Click();
        window.cbbText->SetText("ab");
        window.btnNext->Click();
    });
    // The handler turned "not found" into found: no message.
    EXPECT_EQ(log.lines, (std::vector<AnsiString>{"init", "select NAME Caption", "before",
                                                  "after not found", "before", "after found"}));
    EXPECT_TRUE(messages().empty());
}

// Execute refuses a grid whose dataset is closed by raising ESearchError with the default text.
// Once a user intl component is attached, its DataSetNotActive text is the message, and
// CheckDataSet raises the same error alone.
TEST_F(FindWindowTest, AGridWithoutAnOpenDatasetIsRefused) {
    m_data->Close();
    try {
        m_dialog->Execute();
        FAIL() << "no error";
    } catch (const ESearchError& e) {
        EXPECT_EQ(e.Message(), "DataSource does not reference an active DataSet");
    }
    auto* intl = new TZvUserIntl(m_owner.get());
    intl->UserMessages()->DataSetNotActive = "closed";
    m_dialog->SetUserIntl(intl);
    EXPECT_THROW(m_dialog->Execute(), ESearchError);
    try {
        m_dialog->CheckDataSet();
    } catch (const ESearchError& e) {
        EXPECT_EQ(e.Message(), "closed");
    }
}

// The controller reads the package entry for the component named ZvUserIntl1 into its texts and
// dialog font. The window then takes its captions, font and message formats from the component,
// and %s in the not-found format receives the search text.
TEST_F(FindWindowTest, ALanguagePackageTranslatesTheTextsAndTheWindowShowsThem) {
    auto* intl = new TZvUserIntl(m_owner.get());
    intl->SetName("ZvUserIntl1");
    m_dialog->SetUserIntl(intl);
    rt::TStringList package;
    package.SetText("<TfrmX><ZvUserIntl1 UserDialogInfo.ChkScriptsAlike=\"Both scripts\" "
                    "UserDialogInfo.BtnNext=\"Go\" UserMessages.SearchedTextNotFound=\"No %s\" "
                    "DialogFont.Name=\"Tahoma\"/></TfrmX>");
    TZvLangController controller(m_owner.get());
    controller.SetXMLText(&package);
    controller.SetActive(true);
    controller.ReadComponent(intl);
    EXPECT_EQ(intl->UserDialogInfo()->ChkScriptsAlike, "Both scripts");
    execute(
        [&](TfrmSearchDlg& window) {
            EXPECT_EQ(window.chkScriptsAlike->Caption(), "Both scripts");
            EXPECT_EQ(window.btnNext->Caption(), "Go");
            EXPECT_EQ(window.chkCase->Caption(), "&Case sentitive") << "untranslated: the default";
            EXPECT_EQ(window.Font()->Name(), "Tahoma");
            window.cbbText->SetText("zz");
            window.SearchNext();
        },
        1);
    EXPECT_EQ(messages(), (std::vector<AnsiString>{"I:No zz"}));
}

} // namespace
} // namespace kc::testing
