// The condition grid's texts: every operator on every field kind, date and year-month values,
// pick-list mapping, and values that try to leave their literal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/GridCondition.h"
#include "rt/Cp936Literal.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

// Builds one catalogue entry whose field name and caption are both the given caption, so a row can
// refer to it by caption. Pick list and entry kind default to empty and plain.
TRecordInfo Entry(const char* caption, const char* expr, rt::TFieldType type,
                  const char* pickList = "", FieldEntryKind entry = FieldEntryKind::Plain) {
    TRecordInfo info;
    info.FieldName = caption;
    info.Caption = caption;
    info.SqlExpr = expr;
    info.DataType = type;
    info.PickList = pickList;
    info.Entry = entry;
    return info;
}

// The fixture holds a catalogue of seven fields: three text kinds, a text field with a two-item
// pick list, a float, and two text fields entered as a date and as a year-month. Every test
// resolves its row captions against this catalogue unless it points the context elsewhere.
class GridConditionTest : public ::testing::Test {
protected:
    GridConditionTest() {
        catalogue.Add(Entry("Type", "A.MB002", rt::ftString));
        catalogue.Add(Entry("Fixed", "A.MB003", rt::ftFixedChar));
        catalogue.Add(Entry("Wide", "A.MB004", rt::ftWideString));
        // The pick list has one item per line, each a display text and a code separated by a tab.
        // So "Sale" maps to code C0 and "Scrap" to C6.
        catalogue.Add(Entry("Nature", "A.MB001", rt::ftString, "Sale\tC0\nScrap\tC6"));
        catalogue.Add(Entry("Flag", "A.FLAG", rt::ftFloat));
        catalogue.Add(Entry("Date", "A.MB018", rt::ftString, "", FieldEntryKind::Date));
        catalogue.Add(Entry("Month", "A.MB022", rt::ftString, "", FieldEntryKind::YearMonth));
        context.catalogue = &catalogue;
        context.operators = DefaultGridOperators();
    }

    // Builds the condition text for one grid row. The logic cell defaults to AND, and every
    // non-empty result ends with that word, which GridCondition later uses to join rows or drops.
    AnsiString Row(const char* field, const char* op, const char* value,
                   const char* logic = "AND") {
        return RowCondition(GridRow{field, op, value, logic}, context);
    }

    TRecordInfoList catalogue;
    GridConditionContext context;
};

// Operator codes, as a saved or restored cell may carry them, and the display texts of the
// pick list.
TEST_F(GridConditionTest, EveryOperatorOnTextFields) {
    struct Case {
        const char* op;
        const char* value;
        const char* expected;
    };
    // Each operator appears twice, once as its code and once as its display text, and both must
    // give the same SQL. For IN the value is split on commas and each piece is trimmed, so "a, b"
    // gives ('a','b').
    const Case cases[] = {
        {"=", "T1", "A.MB002 = 'T1' AND"},
        {">=", "T1", "A.MB002 >= 'T1' AND"},
        {"<=", "T1", "A.MB002 <= 'T1' AND"},
        {">", "T1", "A.MB002 > 'T1' AND"},
        {"<", "T1", "A.MB002 < 'T1' AND"},
        {"<>", "T1", "A.MB002 <> 'T1' AND"},
        {"LLIKE", "ab", "A.MB002 like 'ab%' AND"},
        {"RLIKE", "ab", "A.MB002 like '%ab' AND"},
        {"ILIKE", "ab", "A.MB002 like '%ab%' AND"},
        {"IN", "a, b", "A.MB002 IN ('a','b') AND"},
        {"等于"_cp936, "T1", "A.MB002 = 'T1' AND"},
        {"大于或等于"_cp936, "T1", "A.MB002 >= 'T1' AND"},
        {"小于或等于"_cp936, "T1", "A.MB002 <= 'T1' AND"},
        {"大于"_cp936, "T1", "A.MB002 > 'T1' AND"},
        {"小于"_cp936, "T1", "A.MB002 < 'T1' AND"},
        {"不等于"_cp936, "T1", "A.MB002 <> 'T1' AND"},
        {"起始于"_cp936, "ab", "A.MB002 like 'ab%' AND"},
        {"终止于"_cp936, "ab", "A.MB002 like '%ab' AND"},
        {"包含"_cp936, "ab", "A.MB002 like '%ab%' AND"},
        {"存在于"_cp936, "a,b", "A.MB002 IN ('a','b') AND"},
    };
    for (const char* field : {"Type", "Fixed", "Wide"}) {
        const AnsiString expr = catalogue.FindCaption(field)->SqlExpr;
        for (const Case& c : cases) {
            AnsiString expected = c.expected;
            // The expected texts are written for A.MB002, which is seven characters long. replace
            // swaps those first seven characters for the field's own expression, for example
            // A.MB003 for Fixed.
            expected.replace(0, 7, expr);
            EXPECT_EQ(Row(field, c.op, c.value), expected) << field << " " << c.op;
        }
    }
}

TEST_F(GridConditionTest, EveryOperatorOnNumericFields) {
    struct Case {
        const char* op;
        const char* value;
        const char* expected;
    };
    // A numeric value is rewritten as the number it reads as: "007" becomes 7, "1.50" becomes 1.5,
    // and "2.0" inside an IN list becomes 2. An empty trailing IN piece is dropped. The like
    // operators still quote the number, so "05" gives '%5%'.
    const Case cases[] = {
        {"=", "007", "A.X = 7 AND"},
        {">=", "1.50", "A.X >= 1.5 AND"},
        {"<=", "-2", "A.X <= -2 AND"},
        {">", "0", "A.X > 0 AND"},
        {"<", "3", "A.X < 3 AND"},
        {"<>", "3", "A.X <> 3 AND"},
        {"LLIKE", "5", "A.X like '5%' AND"},
        {"RLIKE", "5", "A.X like '%5' AND"},
        {"ILIKE", "05", "A.X like '%5%' AND"},
        {"IN", "1,2", "A.X IN (1,2) AND"},
        {"IN", " 1 , 2.0 ,", "A.X IN (1,2) AND"},
    };
    // The same cases run for every numeric field type. Each pass uses a one-field catalogue, so
    // the caption X resolves to A.X.
    for (const rt::TFieldType type :
         {rt::ftSmallint, rt::ftInteger, rt::ftWord, rt::ftFloat, rt::ftCurrency, rt::ftBCD,
          rt::ftBytes, rt::ftVarBytes, rt::ftLargeint}) {
        TRecordInfoList numbers;
        numbers.Add(Entry("X", "A.X", type));
        context.catalogue = &numbers;
        for (const Case& c : cases)
            EXPECT_EQ(Row("X", c.op, c.value), c.expected) << type << " " << c.op;
    }
}

TEST_F(GridConditionTest, RowsThatGiveNoCondition) {
    struct Case {
        GridRow row;
        const char* why;
    };
    // Each of these rows must give an empty string. They cover missing parts, a caption absent
    // from the catalogue, values that do not parse for the field's kind, and operator texts
    // outside the grid's list, including one that carries SQL of its own.
    const Case cases[] = {
        {{"Type", "=", "   ", "AND"}, "blank value"},
        {{"", "=", "x", "AND"}, "no field"},
        {{"Type", "", "x", "AND"}, "no operator"},
        {{"Nobody", "=", "x", "AND"}, "not in the catalogue"},
        {{"Flag", "=", "abc", "AND"}, "numeric value that is not a number"},
        {{"Flag", "=", "0x10", "AND"}, "hexadecimal is no number to the server"},
        {{"Flag", "=", "INF", "AND"}, "infinity"},
        {{"Flag", "IN", "1,x", "AND"}, "IN piece that is not a number"},
        {{"Flag", "IN", " , ", "AND"}, "empty numeric IN list"},
        {{"Date", "=", "2011/3", "AND"}, "date that does not split into three"},
        {{"Date", "=", "2011/x/5", "AND"}, "date part that is not a number"},
        {{"Month", "=", "abc", "AND"}, "unreadable year-month"},
        {{"Type", "= 'x' OR 1 =", "x", "AND"}, "unknown operator"},
        {{"Type", "BETWEEN", "x", "AND"}, "operator the grid does not offer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowCondition(c.row, context), "") << c.why;
}

// A pick-list display text becomes its code before quoting, also inside like patterns and in each
// IN piece. A value that matches no display text, such as a code or "b", passes unchanged. The
// caption lookup ignores case.
TEST_F(GridConditionTest, PickListValuesBecomeCodes) {
    EXPECT_EQ(Row("Nature", "=", "Scrap"), "A.MB001 = 'C6' AND");
    EXPECT_EQ(Row("Nature", "=", "C0"), "A.MB001 = 'C0' AND") << "a code stays";
    EXPECT_EQ(Row("Nature", "ILIKE", "Sale"), "A.MB001 like '%C0%' AND");
    EXPECT_EQ(Row("Nature", "IN", "Sale, b"), "A.MB001 IN ('C0','b') AND");
    EXPECT_EQ(Row("Nature", "IN", "Sale,Scrap"), "A.MB001 IN ('C0','C6') AND");
    EXPECT_EQ(Row("nature", "=", "Sale"), "A.MB001 = 'C0' AND") << "captions ignore case";
}

// With the default date settings, a slashed date becomes the eight-digit stored form and a
// year-month becomes six digits. Single-digit parts are padded, so 2011/3/5 gives 20110305.
TEST_F(GridConditionTest, DatesAndYearMonthsAreStoredForms) {
    EXPECT_EQ(Row("Date", "=", "2011/03/05"), "A.MB018 = '20110305' AND");
    EXPECT_EQ(Row("Date", "LLIKE", "2011/3/5"), "A.MB018 like '20110305%' AND");
    EXPECT_EQ(Row("Month", ">=", "2011/03"), "A.MB022 >= '201103' AND");
    // Order 3 reads day/month/year, so 5/3/2011 still stores as 20110305.
    context.dates = {3, "/"};
    EXPECT_EQ(Row("Date", "=", "5/3/2011"), "A.MB018 = '20110305' AND");
    // Under order 4 a three-digit year 100 stores as 2011. The year-month field takes its parts
    // month first here, so 06/100 gives 201106 and 100/06 reads as month 100 and fails.
    context.dates = {4, "/"};
    EXPECT_EQ(Row("Date", "=", "100/01/02"), "A.MB018 = '20110102' AND");
    EXPECT_EQ(Row("Month", ">=", "06/100"), "A.MB022 >= '201106' AND") << "as the field shows it";
    EXPECT_EQ(Row("Month", ">=", "100/06"), "") << "month 100 gives no condition";
}

TEST_F(GridConditionTest, HostileValuesStayInsideTheirLiteral) {
    struct Case {
        const char* field;
        const char* op;
        const char* value;
        const char* expected;
    };
    // A single quote inside a value is doubled. The whole value, SQL words and parentheses
    // included, therefore stays one quoted literal. A pick-list IN still maps its other pieces to
    // codes.
    const Case cases[] = {
        {"Type", "=", "O'Brien", "A.MB002 = 'O''Brien' AND"},
        {"Type", "=", "x' OR '1'='1", "A.MB002 = 'x'' OR ''1''=''1' AND"},
        {"Type", "ILIKE", "a'b", "A.MB002 like '%a''b%' AND"},
        {"Type", "IN", "a') OR (1=1", "A.MB002 IN ('a'') OR (1=1') AND"},
        {"Type", "=", "'; DELETE FROM AJSMB --", "A.MB002 = '''; DELETE FROM AJSMB --' AND"},
        {"Nature", "IN", "Sale,x'y", "A.MB001 IN ('C0','x''y') AND"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Row(c.field, c.op, c.value), c.expected) << c.value;
    // A numeric value is written as the number it reads as, or not at all.
    EXPECT_EQ(Row("Flag", "=", "1 OR 1=1"), "");
    EXPECT_EQ(Row("Flag", "IN", "1) OR (1=1"), "");
    EXPECT_EQ(Row("Flag", "ILIKE", "1' OR '1"), "");
    // The logic cell joins rows with one of its two words only.
    EXPECT_EQ(Row("Type", "=", "x", "OR 1=1 OR"), "A.MB002 = 'x' AND");
    EXPECT_EQ(Row("Type", "=", "x", " or "), "A.MB002 = 'x' OR");
}

// GridCondition wraps each non-empty row in parentheses and joins rows by each row's own logic
// word, dropping the last row's word. Skipped rows leave nothing. No rows, or only empty ones,
// give an empty string.
TEST_F(GridConditionTest, RowsAreJoinedByTheirLogicAndTheLastWordIsDropped) {
    EXPECT_EQ(GridCondition({}, context), "");
    EXPECT_EQ(GridCondition({{"Type", "=", "", "AND"}}, context), "");
    EXPECT_EQ(GridCondition({{"Type", "=", "X", "AND"}, {"Flag", ">=", "5", "OR"}}, context),
              " (A.MB002 = 'X' ) AND (A.FLAG >= 5) ");
    EXPECT_EQ(GridCondition({{"Type", "=", "X", "OR"},
                             {"Type", "", "skipped", "AND"},
                             {"Flag", "=", "1", "AND"},
                             {"Fixed", "<>", "Z", "OR"}},
                            context),
              " (A.MB002 = 'X')  OR (A.FLAG = 1 ) AND (A.MB003 <> 'Z') ");
}

// ToStorageDate accepts orders 1 to 5; orders 0 and 6 fail. Order 2 reads month/day/year, and
// orders 4 and 5 take a three-digit year first. The separator is whatever text the settings give,
// and surrounding spaces are trimmed. Two or four parts fail, as does a part that is not a number.
TEST(ToStorageDateTest, EveryOrderAndFailure) {
    struct Case {
        int order;
        const char* separator;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {1, "/", "2011/03/05", "20110305"},
        {1, "-", " 2011-3-5 ", "20110305"},
        {2, "/", "3/5/2011", "20110305"},
        {3, "/", "5/3/2011", "20110305"},
        {4, "/", "100/01/02", "20110102"},
        {5, ".", "100.1.2", "20110102"},
        {1, "/", "", ""},
        {1, "/", "2011/03", ""},
        {1, "/", "2011/03/05/01", ""},
        {1, "/", "2011/a/05", ""},
        {6, "/", "2011/03/05", ""},
        {0, "/", "2011/03/05", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToStorageDate(c.typed, {c.order, c.separator}), c.expected)
            << c.order << " " << c.typed;
}

} // namespace
} // namespace kc::testing
