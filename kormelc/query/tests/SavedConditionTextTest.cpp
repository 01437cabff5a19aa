// The saved condition text: written and read back exactly, rows saved with gaps coming back
// consecutive, the texts the demo company holds, and altered texts that are read as far as they
// go or refused with a reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/GridCondition.h"
#include "query/SavedConditionText.h"
#include "rt/Cp936Literal.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

// Shorthand that keeps the cases below in field, operator, value, logic order.
GridRow Row(const char* field, const char* op, const char* value, const char* logic) {
    return {field, op, value, logic};
}

TEST(SavedConditionTextTest, GridRowsComeBackConsecutiveAndUnchanged) {
    const std::vector<GridRow> rows = {
        Row("单据性质"_cp936, "等于"_cp936, "C0.取得"_cp936, "OR"),
        Row("", "等于"_cp936, "", "AND"),
        Row("单别"_cp936, "起始于"_cp936, "1'1", ""),
        Row("   ", "", "  ", ""),
    };
    // The rows with an empty field (the second and the blank fourth) are left out of the text, so
    // the two remaining rows are read back as rows 0 and 1.
    const AnsiString text = WriteGridCondition("200", rows);
    // The layout is the row limit, \a, then each row as four CRLF-separated lines ended by \b; the
    // empty logic of the last row leaves an empty line before \b.
    EXPECT_EQ(text, "200\a单据性质\r\n等于\r\nC0.取得\r\nOR\b单别\r\n起始于\r\n1'1\r\n\b"_cp936);
    const SavedConditionRead read = ReadGridCondition(text);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.condition.topRows, "200");
    ASSERT_EQ(read.condition.rows.size(), 2u);
    EXPECT_EQ(read.condition.rows[0], rows[0]);
    EXPECT_EQ(read.condition.rows[1], Row("单别"_cp936, "起始于"_cp936, "1'1", ""));
}

TEST(SavedConditionTextTest, AdvancedContentsComeBackUnchanged) {
    SavedCondition saved;
    saved.topRows = "100";
    saved.mainText = "(AJSMB.MB001 = 'C0')\r\n  OR (AJSMB.MB002 like '1%')";
    saved.sortItems = {{"单别          \tAJSMB.MB002"_cp936, true},
                       {"单据性质\tAJSMB.MB001"_cp936, false}};
    saved.detail = false;
    // Page 1 is the advanced layout; the same page number must be used when reading.
    const AnsiString text = WriteSavedCondition(1, saved);
    const SavedConditionRead read = ReadSavedCondition(1, text);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.condition.topRows, "100");
    EXPECT_EQ(read.condition.mainText, saved.mainText);
    ASSERT_EQ(read.condition.sortItems.size(), 2u);
    // The label's padding spaces and its tab before the expression survive the round trip.
    EXPECT_EQ(read.condition.sortItems[0].item, "单别          \tAJSMB.MB002"_cp936);
    EXPECT_TRUE(read.condition.sortItems[0].descending);
    EXPECT_FALSE(read.condition.sortItems[1].descending);
    EXPECT_FALSE(read.condition.detail);
}

TEST(SavedConditionTextTest, TheDemoCompanysTextsRead) {
    const SavedConditionRead grid =
        ReadSavedCondition(0, "100\a单据性质\r\n等于\r\nC4.出售\r\n并且\b"_cp936);
    ASSERT_TRUE(grid.ok()) << grid.error;
    ASSERT_EQ(grid.condition.rows.size(), 1u);
    EXPECT_EQ(grid.condition.rows[0],
              Row("单据性质"_cp936, "等于"_cp936, "C4.出售"_cp936, "并且"_cp936));
    const SavedConditionRead advanced =
        ReadSavedCondition(1, "200\aAJSMB.MB048='2'\x03单别\tAJSMB.MB002\b0\t\x03"
                              "0\x03"_cp936);
    ASSERT_TRUE(advanced.ok()) << advanced.error;
    EXPECT_EQ(advanced.condition.mainText, "AJSMB.MB048='2'");
    ASSERT_EQ(advanced.condition.sortItems.size(), 1u);
    EXPECT_EQ(advanced.condition.sortItems[0].item, "单别\tAJSMB.MB002"_cp936);
}

TEST(SavedConditionTextTest, SeparatorsTypedIntoCellsCannotBreakTheText) {
    // Separator characters inside cells are removed on writing: "5\a0" becomes "50", "A\bB"
    // becomes "AB" and "x\ry\x03z" becomes "xyz", so the text still splits into one row.
    const AnsiString text = WriteGridCondition("5\a0", {Row("A\bB", "=", "x\ry\x03z", "AND\a")});
    const SavedConditionRead read = ReadGridCondition(text);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.condition.topRows, "50");
    ASSERT_EQ(read.condition.rows.size(), 1u);
    EXPECT_EQ(read.condition.rows[0], Row("AB", "=", "xyz", "AND"));
}

// Texts altered on the server: what was read before the fault stays, the fault is named.
TEST(SavedConditionTextTest, AlteredTextsAreReadAsFarAsTheyGoOrRefused) {
    struct Case {
        const char* what;
        int page;
        std::string text;
        std::size_t rowsRead;
        const char* error;
    };
    // rowsRead counts the rows kept before the fault, e.g. one row when the second row breaks off
    // after two lines.
    const Case cases[] = {
        {"truncated before the row limit ends", 0, "10", 0, "no row limit part"},
        {"truncated inside a row", 0, "10\aA\r\n=\r\nx\bB\r\n=", 1, "Row 2 has 2 lines"},
        {"a row limit that is no number", 0, "1 OR 1\aA\r\n=\r\nx\b", 0, "is no number"},
        {"lines split by LF only", 0, "10\aA\n=\nx\nAND\b", 0, "Row 1 has 1 lines"},
        {"an advanced text read as a grid", 0,
         "10\a(A.X=1)\x03\x03"
         "0\x03",
         0, "another layout"},
        {"a sort item without its mark", 1, "10\a(A.X=1)\x03L\tA.X", 0, "no direction mark"},
        {"a sort item with a bad mark", 1, "10\a\x03L\tA.X\b2\t", 0, "has the mark \"2\""},
        {"a sort item without an expression", 1, "10\a\x03L\b0\t", 0, "label, tab"},
        {"a control character in the memo", 1, "10\aA\x01\x03", 0, "control character"},
        {"too many parts", 1,
         "10\a\x03\x03"
         "0\x03\x03x",
         0, "5 parts"},
        {"a page that does not exist", 7, "10\a", 0, "page 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SavedConditionRead read = ReadSavedCondition(c.page, c.text);
        EXPECT_FALSE(read.ok());
        // Only a fragment of the error is checked, so each case needs the part of the message that
        // names its fault.
        EXPECT_NE(read.error.find(c.error), AnsiString::npos) << read.error;
        EXPECT_EQ(read.condition.rows.size(), c.rowsRead);
    }
}

// The catalogue maps the caption 单别 to the expression AJSMB.MB002, which GridCondition puts in
// place of the caption.
TEST(SavedConditionTextTest, AnInjectedConditionStaysInsideItsLiteral) {
    const SavedConditionRead read =
        ReadGridCondition("10\a单别\r\n等于\r\nx') OR (1=1\r\nAND\b"_cp936);
    ASSERT_TRUE(read.ok()) << read.error;
    TRecordInfoList catalogue;
    TRecordInfo info;
    info.FieldName = "MB002";
    info.Caption = "单别"_cp936;
    info.SqlExpr = "AJSMB.MB002";
    info.DataType = rt::ftString;
    catalogue.Add(info);
    GridConditionContext context;
    context.catalogue = &catalogue;
    context.operators = DefaultGridOperators();
    // The quote in the value is doubled, so the whole of x') OR (1=1 stays inside one string
    // literal compared with MB002.
    EXPECT_EQ(GridCondition(read.condition.rows, context), " (AJSMB.MB002 = 'x'') OR (1=1' ) ");
}

} // namespace
} // namespace kc::testing
