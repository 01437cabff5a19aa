// The advanced pages' texts: condition lines for every operator and field kind, memo lines, the
// field list, the ORDER BY text and the detail subquery.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kc/testing/QueryFields.h"
#include "query/AdvancedCondition.h"
#include "query/FieldCatalogue.h"
#include "query/QuerySql.h"
#include "rt/Component.h"
#include "rt/data/ClientDataSet.h"
#include "rt/testing/TestSupport.h"

namespace kc::testing {
namespace {

using rt::AnsiString;

AnsiString Line(const char* field, const char* expr, rt::TFieldType type, int op, const char* value,
                const AdvancedLineContext& context) {
    return AdvancedLine({field, expr, type, op, value}, context).value_or("<none>");
}

// As asserted, the operator indexes run 0 "=", 1 ">=", 2 "<=", 3 ">", 4 "<", 5 "<>", 6
// starts-with, 7 ends-with and 8 contains. The three like forms put % after, before or around the
// value.
TEST(AdvancedLineTest, EveryOperatorOnTextAndNumericKinds) {
    // The context holds the table name that prefixes each field, the select list and a third
    // value, here an empty select list and 0.
    const AdvancedLineContext context{"AJSMB", "", 0};
    const char* textExpected[] = {
        "(AJSMB.MB002 = 'T1')",     "(AJSMB.MB002 >= 'T1')",    "(AJSMB.MB002 <= 'T1')",
        "(AJSMB.MB002 > 'T1')",     "(AJSMB.MB002 < 'T1')",     "(AJSMB.MB002 <> 'T1')",
        "(AJSMB.MB002 like 'T1%')", "(AJSMB.MB002 like '%T1')", "(AJSMB.MB002 like '%T1%')",
    };
    const char* numberExpected[] = {
        "(AJSMB.UDF51 = 7)",       "(AJSMB.UDF51 >= 7)",      "(AJSMB.UDF51 <= 7)",
        "(AJSMB.UDF51 > 7)",       "(AJSMB.UDF51 < 7)",       "(AJSMB.UDF51 <> 7)",
        "(AJSMB.UDF51 like '7%')", "(AJSMB.UDF51 like '%7')", "(AJSMB.UDF51 like '%7%')",
    };
    // The loop below walks indexes 0 to 8, so the operator list must hold exactly nine entries in
    // this order.
    ASSERT_EQ(AdvancedOperators().size(), 9U);
    for (int op = 0; op < 9; ++op) {
        // Every type outside the numeric column is quoted, ftCurrency, ftBCD and ftLargeint too.
        for (const rt::TFieldType type : {rt::ftString, rt::ftFixedChar, rt::ftWideString,
                                          rt::ftMemo, rt::ftCurrency, rt::ftBCD, rt::ftLargeint})
            EXPECT_EQ(Line("MB002", "MB002", type, op, "T1", context), textExpected[op])
                << type << " " << op;
        // On numeric kinds the typed "007" is written short as 7 and left unquoted. The like
        // operators still quote it as text, giving '7%'.
        for (const rt::TFieldType type :
             {rt::ftSmallint, rt::ftInteger, rt::ftWord, rt::ftFloat, rt::ftBytes})
            EXPECT_EQ(Line("UDF51", "UDF51", type, op, "007", context), numberExpected[op])
                << type << " " << op;
    }
}

TEST(AdvancedLineTest, ExpressionsTablesAndAuditDates) {
    // When the field is an alias in the select list, the line uses the expression the alias stands
    // for, as it is and without the table prefix. A plain field in the same context, such as
    // UDF51, still gets the table name.
    const AdvancedLineContext joined{"AJSMB", "AJSMB.MB001, CMSMQ.MQ002 MB002C", 0};
    EXPECT_EQ(Line("MB002C", "CMSMQ.MQ002", rt::ftString, 0, "X", joined), "(CMSMQ.MQ002 = 'X')")
        << "the aliased expression, never the table joined to the alias";
    EXPECT_EQ(Line("UDF51", "UDF51", rt::ftFloat, 1, "2", joined), "(AJSMB.UDF51 >= 2)");
    // With no table name, both text and numeric fields appear bare.
    const AdvancedLineContext noTable{"", "", 0};
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, 0, "X", noTable), "(MB002 = 'X')");
    EXPECT_EQ(Line("UDF51", "UDF51", rt::ftFloat, 0, "2", noTable), "(UDF51 = 2)");
    // A CREATE_DATE or modi_date field is compared on its first eight characters through
    // SUBSTRING, and the typed value stays quoted. Both spellings are shown here.
    EXPECT_EQ(Line("CREATE_DATE", "CREATE_DATE", rt::ftString, 1, "20110101", noTable),
              "(SUBSTRING(CREATE_DATE ,1,8 ) >= '20110101')");
    const AdvancedLineContext table{"AJSMB", "", 0};
    EXPECT_EQ(Line("modi_date", "modi_date", rt::ftString, 0, "20110101", table),
              "(SUBSTRING(AJSMB.modi_date ,1,8 ) = '20110101')");
    // With the third context value set to 1, the date-cutting line is refused whole, while an
    // ordinary field is built as before.
    const AdvancedLineContext otherServer{"AJSMB", "", 1};
    EXPECT_EQ(Line("CREATE_DATE", "CREATE_DATE", rt::ftString, 0, "20110101", otherServer),
              "<none>")
        << "no half line for a server that cannot cut the date";
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, 0, "X", otherServer), "(AJSMB.MB002 = 'X')");
}

// Refused: an empty value, an operator index outside 0 to 8, and a numeric value that is not a
// number. A text value is kept instead, with each quote doubled so that it stays inside one
// literal.
TEST(AdvancedLineTest, RefusedAndHostileValues) {
    const AdvancedLineContext context{"AJSMB", "", 0};
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, 0, "", context), "<none>");
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, 9, "X", context), "<none>");
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, -1, "X", context), "<none>");
    EXPECT_EQ(Line("UDF51", "UDF51", rt::ftFloat, 0, "-", context), "<none>");
    EXPECT_EQ(Line("UDF51", "UDF51", rt::ftFloat, 0, "1 OR 1=1", context), "<none>");
    // Even a like operator on a numeric field refuses a value that is not a number, so the quoted
    // text never reaches the line.
    EXPECT_EQ(Line("UDF51", "UDF51", rt::ftInteger, 6, "1') OR ('1", context), "<none>");
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, 0, "x') OR ('1'='1", context),
              "(AJSMB.MB002 = 'x'') OR (''1''=''1')");
    // The contains operator wraps the value in %, keeps a typed % and doubles the quote, so "50%'"
    // becomes '%50%''%'.
    EXPECT_EQ(Line("MB002", "MB002", rt::ftString, 8, "50%'", context),
              "(AJSMB.MB002 like '%50%''%')");
    EXPECT_EQ(Line("CREATE_DATE", "CREATE_DATE", rt::ftString, 0, "2011'--", context),
              "(SUBSTRING(AJSMB.CREATE_DATE ,1,8 ) = '2011''--')");
}

// The first line goes into the memo bare. Each later line is indented two spaces and starts with
// the logic word, and "AND 1=1 OR" contributes only AND.
TEST(AdvancedLineTest, MemoLinesStartWithTheLogicWordAfterTheFirst) {
    std::vector<AnsiString> memo;
    AppendConditionLine(memo, "OR", "(A = 1)");
    AppendConditionLine(memo, "OR", "(B = 2)");
    AppendConditionLine(memo, "AND", "(C = 3)");
    AppendConditionLine(memo, "AND 1=1 OR", "(D = 4)");
    EXPECT_EQ(memo, (std::vector<AnsiString>{"(A = 1)", "  OR (B = 2)", "  AND (C = 3)",
                                             "  AND (D = 4)"}));
}

// OrderByText joins the entries with commas, each entry followed by asc or desc from its flag, and
// no entries give an empty string. A field gets the table prefix, but an expression found whole in
// the select list, such as CMSMQ.MQ002, is written as is.
TEST(OrderByTextTest, DirectionsTablesAndSelectListWords) {
    EXPECT_EQ(OrderByText({}, "A", ""), "");
    EXPECT_EQ(OrderByText({{"MB001", false}, {"MB003", true}}, "A", ""),
              "A.MB001 asc,A.MB003 desc");
    EXPECT_EQ(OrderByText({{"MB001", false}}, "", ""), "MB001 asc");
    EXPECT_EQ(OrderByText({{"CMSMQ.MQ002", true}, {"MB001", false}}, "AJSMB",
                          "AJSMB.MB001,CMSMQ.MQ002 MB002C"),
              "CMSMQ.MQ002 desc,AJSMB.MB001 asc");
}

// CombinedWhere trims the main condition and returns it alone when the detail condition is blank.
// Otherwise it parenthesises the main condition and ands it with a count(*) subquery over the
// detail table. The subquery has one equality per key pair (A.K1=D.DK1, A.K2=D.DK2) and requires
// more than zero matching detail rows.
TEST(CombinedWhereTest, DetailRowsAreCountedBySubquery) {
    DetailJoin join{"A", {"K1", "K2"}, "D", {"DK1", "DK2"}, "DEMO"};
    EXPECT_EQ(CombinedWhere(" x = 1 ", "  ", join), "x = 1");
    EXPECT_EQ(CombinedWhere("x = 1", "y = 2", join),
              "(x = 1) and  ( select count(*) FROM DEMO..D D where  (A.K1=D.DK1) and  "
              "(A.K2=D.DK2) and  ( y = 2 ) ) > 0 ");
    join.companyDB = "";
    // With an empty company database the detail table is named alone instead of DEMO..D. With an
    // empty main condition the subquery stands alone, without a leading "and".
    EXPECT_EQ(CombinedWhere("", "y = 2", {"A", {"K1"}, "D", {"DK1"}, ""}),
              " ( select count(*) FROM D D where  (A.K1=D.DK1) and  ( y = 2 ) ) > 0 ");
}

// IsWholeWordIn gives a 1-based position, with 0 for no whole-word match. For example, "B.X"
// starts at 10 in "A.MB001, B.X" and at 9 without the blank. CR LF separates words too, while
// "MB001" after a dot or "B.X" inside "B.XY" is no whole word.
TEST(QuerySqlTest, WholeWordsOfTheSelectList) {
    struct Case {
        const char* expression;
        const char* selectList;
        std::size_t expected;
    };
    const Case cases[] = {
        {"A.MB001", "A.MB001, B.X", 1},
        {"B.X", "A.MB001, B.X", 10},
        {"B.X", "A.MB001,B.X", 9},
        {"B.X", "A.MB001\r\nB.X Y", 10},
        {"MB001", "A.MB001", 0},
        {"B.X", "B.XY, B.X", 0},
        {"", "A", 0},
        {"A", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWholeWordIn(c.expression, c.selectList), c.expected)
            << c.expression << " in " << c.selectList;
}

// An entry written as NAME=expression is turned round into "expression NAME". Entries whose equals
// sign has blanks around it, or starts the entry, are left as they are, and a blank list yields no
// entries.
TEST(QuerySqlTest, SelectListEntriesPutTheAliasLast) {
    EXPECT_EQ(SelectListEntries(" NAME=B.MA002 , A.MB001 , C.X Y, Z = 1, =Q"),
              (std::vector<AnsiString>{"B.MA002 NAME", " A.MB001", "C.X Y", "Z = 1", "=Q"}));
    EXPECT_TRUE(SelectListEntries("  ").empty());
}

// SqlNumberText writes accepted numbers in their shortest form, so " 1.50 " becomes 1.5 and "1e3"
// becomes 1000. A comma decimal, a currency sign, a trailing semicolon, a lone sign or NAN yields
// no value.
TEST(QuerySqlTest, NumbersAreWrittenShortOrRefused) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {{"007", "7"},     {" 1.50 ", "1.5"}, {"-0.25", "-0.25"}, {"1e3", "1000"},
                          {"", nullptr},    {"-", nullptr},    {"1,2", nullptr},   {"NAN", nullptr},
                          {"$10", nullptr}, {"1;", nullptr}};
    for (const Case& c : cases) {
        const auto text = SqlNumberText(c.typed);
        if (c.expected)
            EXPECT_EQ(text.value_or("<none>"), c.expected) << c.typed;
        else
            EXPECT_FALSE(text) << c.typed;
    }
}

// The fixture dataset has seven text fields, a float, a memo, CREATOR and a hidden field. MB001
// gets a label with blanks around it, which shows how labels are trimmed or padded.
class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest() {
        ds = rt::Create<rt::TClientDataSet>(&owner);
        for (const char* name : {"MB001", "MB002", "MB002C", "MB018", "MB020", "MB022", "NOTE"})
            ds->FieldDefs()->Add(name, rt::ftString, 20);
        ds->FieldDefs()->Add("UDF51", rt::ftFloat);
        ds->FieldDefs()->Add("MEMO", rt::ftMemo);
        ds->FieldDefs()->Add("CREATOR", rt::ftString, 10);
        ds->FieldDefs()->Add("HIDDEN01", rt::ftString, 10);
        ds->CreateDataSet();
        ds->FieldByName("MB001")->SetDisplayLabel(" Nature ");
        ds->FieldByName("HIDDEN01")->SetVisible(false);
    }

    // Owns ds, so the dataset is freed with the fixture.
    rt::TComponent owner;
    rt::TClientDataSet* ds = nullptr;
    // A form that binds a combo box to MB001, a check box to MB020 and the date conversion to
    // MB018.
    TestQueryFields form{{"Sale\tC0\nScrap\tC6", "MB020", "MB018"}};
};

TEST_F(CatalogueTest, SqlExpressionRules) {
    // MB001 stays on the table even when the select list gives that name to another expression.
    EXPECT_EQ(CatalogueSqlExpr("MB001", "AJSMB", "CMSMQ.MQ002 MB001"), "AJSMB.MB001");
    EXPECT_EQ(CatalogueSqlExpr("Note", "ATTACH", ""), "ATTACH.Note");
    // NOTE resolves to nothing with an empty select list but to AJSMB.NOTE once any select list is
    // given. The lowercase Note under ATTACH is prefixed even without one.
    EXPECT_EQ(CatalogueSqlExpr("NOTE", "AJSMB", ""), "");
    EXPECT_EQ(CatalogueSqlExpr("NOTE", "AJSMB", "AJSMB.MB001"), "AJSMB.NOTE");
    EXPECT_EQ(CatalogueSqlExpr("MB002C", "AJSMB", "CMSMQ.MQ002 MB002C"), "CMSMQ.MQ002");
    // With several select-list entries, the resolved expression keeps the blanks that surround it
    // in the list.
    EXPECT_EQ(CatalogueSqlExpr("MB002C", "AJSMB", "AJSMB.MB001, CMSMQ.MQ002 MB002C"),
              " CMSMQ.MQ002 ");
}

// The catalogue holds one name=label line per visible string or float field, with labels trimmed.
// The memo and the hidden field are left out. The form's bindings supply the pick list and the
// check-box flag, and the two masks go to MB018 and MB022 as asserted.
TEST_F(CatalogueTest, BuildsOneEntryPerVisibleTextOrNumberField) {
    const TRecordInfoList list = BuildFieldCatalogue(
        *ds, "AJSMB", "AJSMB.MB001, CMSMQ.MQ002 MB002C", form, {"9999/99/99", "9999/99"});
    EXPECT_EQ(list.Lines(),
              (std::vector<AnsiString>{"MB001=Nature", "MB002=MB002", "MB002C=MB002C",
                                       "MB018=MB018", "MB020=MB020", "MB022=MB022", "NOTE=NOTE",
                                       "UDF51=UDF51", "CREATOR=CREATOR"}));
    // FindCaption compares labels trimmed and ignoring case, so "NATURE" finds " Nature ".
    const TRecordInfo* nature = list.FindCaption("NATURE");
    ASSERT_NE(nature, nullptr);
    EXPECT_EQ(nature->PickList, "Sale\tC0\nScrap\tC6");
    EXPECT_EQ(list.FindCaption("MB002C")->SqlExpr, " CMSMQ.MQ002 ");
    EXPECT_EQ(list.FindCaption("MB018")->EditMask, "9999/99/99");
    EXPECT_EQ(list.FindCaption("MB022")->EditMask, "9999/99");
    EXPECT_EQ(list.FindCaption("MB002")->EditMask, "");
    EXPECT_TRUE(list.FindCaption("MB020")->IsCheckBox);
    EXPECT_EQ(list.FindCaption("UDF51")->DataType, rt::ftFloat);
    // CREATOR gets the table prefix even though no select list names it.
    EXPECT_EQ(list.FindCaption("CREATOR")->SqlExpr, "AJSMB.CREATOR");

    // Without a select list NOTE drops out, matching CatalogueSqlExpr's empty result for it.
    const TRecordInfoList bare = BuildFieldCatalogue(*ds, "AJSMB", "", form, {});
    EXPECT_EQ(bare.FindCaption("NOTE"), nullptr) << "no select list names it";
    EXPECT_NE(bare.FindCaption("MB002"), nullptr);
}

// The field list places CREATOR after all other fields and does include the memo. Each item is the
// label padded to the given width (14 here), then a tab, then the bare name or, for an alias, the
// select list's expression.
TEST_F(CatalogueTest, AdvancedFieldListPutsAuditFieldsLast) {
    const AdvancedFieldList list = FillFieldLists(*ds, "AJSMB", "CMSMQ.MQ002 MB002C", 14);
    EXPECT_EQ(list.fieldNames,
              (std::vector<AnsiString>{"MB001", "MB002", "MB002C", "MB018", "MB020", "MB022",
                                       "NOTE", "UDF51", "MEMO", "CREATOR"}));
    ASSERT_EQ(list.items.size(), list.fieldNames.size());
    EXPECT_EQ(list.items[0], " Nature       \tMB001");
    EXPECT_EQ(list.items[2], "MB002C        \tCMSMQ.MQ002");
    EXPECT_EQ(list.items[6], "NOTE          \tNOTE");
    EXPECT_EQ(FillFieldLists(*ds, "", "", 22).items.size(), 7U) << "NOTE and MEMO not offered";
}

} // namespace
} // namespace kc::testing
