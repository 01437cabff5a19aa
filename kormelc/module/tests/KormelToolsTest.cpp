// The document-type tools' rules without a server: which saved records the completeness check
// reports and why, the posting shape of each nature against the accounts the window lets it
// use, the summary text, and the check window's rows and choice.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kc/testing/LangControllerTestSupport.h"
#include "module/KormelCD.h"
#include "module/KormelCheckWindow.h"
#include "module/KormelCompleteness.h"
#include "module/KormelNatureRules.h"
#include "module/KormelPosting.h"
#include "rt/VariantItems.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

using rt::AnsiString;
using Fields = std::map<std::string, std::string>;

// The lambda captures a copy of the map, so the returned reader outlives the argument. A field
// absent from the map reads as an empty AnsiString.
TRecordText recordOf(const Fields& fields) {
    return [fields](std::string_view name) {
        const auto found = fields.find(std::string(name));
        return found == fields.end() ? AnsiString() : AnsiString(found->second);
    };
}

// Copies the string_views into strings so gtest compares and prints the values themselves.
std::vector<std::string> names(const std::vector<std::string_view>& fields) {
    return {fields.begin(), fields.end()};
}

TEST(KormelCompleteness, ReportsMissingAndUnusedAccountsByNature) {
    // reported says whether a finding is expected. missing and unused give the expected fields in
    // order and default to none.
    struct Case {
        const char* what;
        Fields record;
        bool reported;
        std::vector<std::string> missing = {};
        std::vector<std::string> unused = {};
    };
    // Three blanks in MB006 still count as missing. C4 with MB008 and a stray MB007 reports MB014
    // missing and MB007 unused. C3 with MB006 and MB016 passes. C1 holding MB013 reports it as
    // unused.
    const Case cases[] = {
        {"acquisition with its counter account", {{"MB001", "C0"}, {"MB006", "1002"}}, false},
        {"acquisition without it", {{"MB001", "C0"}}, true, {"MB006"}},
        {"blanks are no account", {{"MB001", "C5"}, {"MB006", "   "}}, true, {"MB006"}},
        {"purchase with payables only", {{"MB001", "CC"}, {"MB012", "2202"}}, true, {"MB013"}},
        {"purchase with nothing", {{"MB001", "CC"}}, true, {"MB012", "MB013"}},
        {"sale with a purchase account",
         {{"MB001", "C4"}, {"MB008", "6301"}, {"MB007", "2221"}},
         true,
         {"MB014"},
         {"MB007"}},
        {"depreciation holding a counter account",
         {{"MB001", "C6"}, {"MB006", "1606"}},
         true,
         {},
         {"MB006"}},
        {"scrapping with its disposal tax",
         {{"MB001", "C3"}, {"MB006", "1606"}, {"MB016", "2221"}},
         false},
        {"construction in progress needs nothing", {{"MB001", "CE"}}, false},
        {"improvement with a fees account",
         {{"MB001", "C1"}, {"MB013", "6602"}},
         true,
         {},
         {"MB013"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TTypeFinding> finding = CheckTypeAccounts(recordOf(c.record));
        // ASSERT so the dereferences below run only when a finding exists; the continue skips rows
        // expected to pass.
        ASSERT_EQ(finding.has_value(), c.reported);
        if (!finding)
            continue;
        EXPECT_FALSE(finding->UnknownNature);
        EXPECT_EQ(names(finding->Missing), c.missing);
        EXPECT_EQ(names(finding->Unused), c.unused);
    }
    // An unknown nature (CZ) is still reported, flagged as unknown, with the type code taken from
    // MB002.
    const std::optional<TTypeFinding> unknown =
        CheckTypeAccounts(recordOf({{"MB001", "CZ"}, {"MB002", "9001"}}));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->UnknownNature);
    EXPECT_EQ(unknown->Type, "9001");
}

TEST(KormelCompleteness, ReadsTheValidatorsRowsInOrder) {
    // Rows as the validator answers them: SavedTypeColumns; a short row lacks its last accounts.
    const auto row = [](std::initializer_list<const char*> cells) {
        std::vector<rt::Variant> values;
        for (const char* cell : cells)
            values.emplace_back(AnsiString(cell));
        return rt::VarArrayOf(values);
    };
    // Cells run nature, type, name, then the accounts. The first row has MB006 and passes. The
    // second lacks it. The short third row has a value only in its sixth cell, and only MB013 is
    // reported missing.
    const rt::Variant rows =
        rt::VarArrayOf({row({"C0", "1101", "A", "1002", "", "", "", "", "", "", ""}),
                        row({"C0", "1102", "B", "", "", "", "", "", "", "", ""}),
                        row({"CC", "1801", "C", "", "", "2202"})});
    // The complete first row yields nothing, and the two findings keep the order of their rows.
    const std::vector<TTypeFinding> findings = FindIncompleteTypes(rows);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].Type, "1102");
    EXPECT_EQ(findings[0].TypeName, "B");
    EXPECT_EQ(names(findings[0].Missing), std::vector<std::string>{"MB006"});
    EXPECT_EQ(findings[1].Type, "1801");
    EXPECT_EQ(names(findings[1].Missing), std::vector<std::string>{"MB013"});
    // An empty Variant holds no rows, so there is nothing to report.
    EXPECT_TRUE(FindIncompleteTypes(rt::Variant()).empty());
}

// The posting shape names exactly the record accounts the window lets the nature enter, so the
// preview and the window cannot drift apart.
TEST(KormelPosting, EachNaturePostsTheAccountsItUses) {
    for (std::string_view nature : DocumentNatures) {
        SCOPED_TRACE(std::string(nature));
        std::set<std::string_view> posted;
        // Lines whose Outside is None post a record account. The others name an account outside
        // the record and are left out of the comparison.
        for (const TPostingLine& line : NaturePostingShape(nature))
            if (line.Outside == TOutsideAccount::None)
                posted.insert(line.Field);
        std::set<std::string_view> used;
        for (std::string_view field : KormelAccountFields)
            if (NatureUsesAccount(nature, field))
                used.insert(field);
        // Comparing sets makes the check ignore line order and repeated fields.
        EXPECT_EQ(posted, used);
        const std::vector<TPostingLine> shape = NaturePostingShape(nature);
        // Debits come first.
        EXPECT_TRUE(std::is_partitioned(shape.begin(), shape.end(), [](const TPostingLine& l) {
            return l.Side == TPostingSide::Debit;
        }));
        EXPECT_TRUE(std::any_of(shape.begin(), shape.end(), [](const TPostingLine& l) {
            return l.Side == TPostingSide::Credit;
        }));
    }
    // A nature outside DocumentNatures has no posting shape at all.
    EXPECT_TRUE(NaturePostingShape("CZ").empty());
}

TEST(KormelPosting, LinesSkipEmptyOptionalAccountsAndKeepRequiredOnes) {
    const std::vector<TPostingLine> lines =
        PostingLines("C4", recordOf({{"MB008", "6301"}, {"MB016", "222103"}}));
    std::vector<std::string> fields;
    for (const TPostingLine& line : lines)
        fields.push_back(line.Outside == TOutsideAccount::None ? std::string(line.Field) : "*");
    // Receivable, accumulated depreciation, disposal fees (needed, empty), asset, proceeds,
    // disposal tax; no sale tax.
    EXPECT_EQ(fields, (std::vector<std::string>{"*", "*", "MB014", "*", "MB008", "MB016"}));
    // CD posts MB006 as its debit and the outside impairment provision as its credit.
    const std::vector<TPostingLine> counter = PostingLines("CD", recordOf({{"MB006", "6701"}}));
    ASSERT_EQ(counter.size(), 2u);
    EXPECT_EQ(counter[0].Side, TPostingSide::Debit);
    EXPECT_EQ(counter[0].Field, "MB006");
    EXPECT_EQ(counter[1].Outside, TOutsideAccount::ImpairmentProvision);
}

TEST(KormelPosting, SummaryTextJoinsTheSourcesInTheirOrder) {
    // Stands in for the record reading each source digit. Digits without a case give an empty
    // value.
    const auto datum = [](char digit) -> AnsiString {
        switch (digit) {
        case '1':
            return "1101-001";
        case '3':
            return "lathe";
        case '7':
            return " A7 ";
        default:
            return "";
        }
    };
    // For "713", 7 gives " A7 " trimmed to "A7", then 1 and 3 follow, joined by single spaces. In
    // "41", the empty source 4 is dropped without leaving a leading space.
    EXPECT_EQ(SummaryText("713", datum), "A7 1101-001 lathe");
    EXPECT_EQ(SummaryText("41", datum), "1101-001");
    EXPECT_EQ(SummaryText("", datum), "");
}

TEST(KormelCheckWindow, ListsTheFindingsAndAnswersTheChosenOne) {
    TTypeFinding missing;
    missing.Nature = "CC";
    missing.Type = "1802";
    missing.TypeName = "N";
    missing.Missing = {"MB012", "MB013"};
    TTypeFinding unused;
    unused.Nature = "C6";
    unused.Type = "1703";
    unused.Unused = {"MB006"};
    unused.Missing = {};
    // Brackets and the ".x" suffix make it visible in the grid which cells came from these
    // callbacks.
    TKormelCheckNames names;
    names.FieldLabel = [](std::string_view field) { return "<" + AnsiString(field) + ">"; };
    names.NatureText = [](std::string_view nature) { return AnsiString(nature) + ".x"; };
    TfrmKormelCheck window({missing, unused}, names);
    // One header row plus one row per finding, so two findings give 3.
    EXPECT_EQ(window.grdTypes->RowCount(), 3);
    // Column 0 holds the nature text, column 1 the type code and column 3 the reason.
    EXPECT_EQ(window.grdTypes->Cells(0, 1), "CC.x");
    EXPECT_EQ(window.grdTypes->Cells(1, 2), "1703");
    // The reason's words are the window's texts around the fields' labels.
    const AnsiString reason = window.grdTypes->Cells(3, 1);
    EXPECT_NE(reason.find("<MB012>"), AnsiString::npos);
    // Missing fields appear in the reason in the finding's order.
    EXPECT_LT(reason.find("<MB012>"), reason.find("<MB013>"));
    EXPECT_NE(window.grdTypes->Cells(3, 2).find("<MB006>"), AnsiString::npos);
    // With findings present, the first data row is chosen without any selection.
    ASSERT_TRUE(window.Chosen());
    EXPECT_EQ(window.Chosen()->Type, "1802");
    // Moving the grid row changes which finding Chosen returns.
    window.grdTypes->SetRow(2);
    EXPECT_EQ(window.Chosen()->Type, "1703");
    EXPECT_TRUE(window.btnOK->Enabled());

    TfrmKormelCheck empty({}, names);
    // With no findings the grid still has 2 rows, yet nothing is chosen and OK stays disabled.
    EXPECT_EQ(empty.grdTypes->RowCount(), 2);
    EXPECT_FALSE(empty.Chosen());
    EXPECT_FALSE(empty.btnOK->Enabled());
}

// The window's texts come from its language package like every window's: titles, reasons and the
// summary line are read from the translated texts when it is shown.
TEST(KormelCheckWindow, SpeaksTheLanguageOfItsPackage) {
    const langtest::TLauncherFolders folders("1252", "437");
    // Texts are keyed by the window's class name. Lines_n entries replace the hidden memo's lines,
    // which hold the title, the reason pattern, the joiner and the summary pattern.
    folders.WritePackage(
        "TfrmKormelCheck",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<frmKormelCheck Caption=\"Document type check\">\n"
        "  <memTexts Lines_3=\"Problem\" Lines_4=\"Missing %s\" Lines_9=\" and \"\n"
        "            Lines_7=\"%d document types break their nature's rules\"/>\n"
        "</frmKormelCheck>\n",
        "ENG");
    TTypeFinding finding;
    finding.Nature = "CC";
    finding.Type = "1802";
    finding.Missing = {"MB012", "MB013"};
    TKormelCheckNames names;
    names.FieldLabel = [](std::string_view field) { return AnsiString(field); };
    TfrmKormelCheck window({finding}, names);
    // FormShow is called directly because the translated texts are applied when the window is
    // shown.
    window.FormShow(&window);
    EXPECT_EQ(window.Caption(), "Document type check");
    EXPECT_EQ(window.grdTypes->Cells(3, 0), "Problem");
    // "Missing %s" is filled with the labels joined by the translated " and ".
    EXPECT_EQ(window.grdTypes->Cells(3, 1), "Missing MB012 and MB013");
    // %d receives the number of findings, here 1.
    EXPECT_EQ(window.lblSummary->Caption(), "1 document types break their nature's rules");
}

// On a Big5 interface the window's design texts (code page 936) are converted before they are
// shown, as every window's are.
TEST(KormelCheckWindow, ConvertsItsTextsForABig5Interface) {
    const langtest::TLauncherFolders folders("950", "950");
    TfrmKormelCheck window({}, {});
    // "问题" (the reason column's title) in Big5.
    EXPECT_EQ(window.grdTypes->Cells(3, 0), "\xB0\xDD\xC3\x44");
}

} // namespace
} // namespace kc::testing
