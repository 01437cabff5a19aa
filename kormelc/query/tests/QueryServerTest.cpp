// The condition and order texts of the query window sent to the real application server in this
// process, on a scratch copy of the demo company: pvdMain accepts every operator's text and
// selects the expected document types, and hostile values match nothing instead of widening
// the query.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/RadicalCD.h"
#include "kc/testing/QueryFields.h"
#include "kc/testing/ServerScratch.h"
#include "query/AdvancedCondition.h"
#include "query/FieldCatalogue.h"
#include "query/GridCondition.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"

namespace kc::testing {
namespace {

using Types = std::vector<std::string>;

class QueryServerTest : public ::testing::Test {
protected:
    // The rows are appended, posted and applied to the server before the catalogue is built from
    // the data set's fields.
    void SetUp() override {
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        module = MakeServerModule<TdmRadical>(broker);
        ASSERT_TRUE(module->ConnectServer());
        main = AddMainDataSet(*module);
        main->Open();
        struct Row {
            const char* nature;
            const char* type;
            const char* name;
            const char* date;
            const char* month;
            double number;
        };
        // Types beginning with Q, so that the demo company's own rows never match.
        const Row rows[] = {
            {"C0", "Q1", "Gamma", "20110305", "201103", 7},
            {"C0", "Q2", "O'Brien", "20110306", "201104", 7.5},
            {"C0", "Q3", "alpha beta", "20110401", "201104", -2},
            {"C6", "Q4", "100%", "20120101", "201201", 0},
            {"C6", "Q5", "", "20120102", "201201", 1000},
        };
        // Every row sets the same six fields; fields not set keep whatever defaults the data set
        // gives them.
        for (const Row& row : rows) {
            main->Append();
            main->FieldByName("MB001")->SetAsString(row.nature);
            main->FieldByName("MB002")->SetAsString(row.type);
            main->FieldByName("MB019")->SetAsString(row.name);
            main->FieldByName("MB006")->SetAsString(row.date);
            main->FieldByName("MB022")->SetAsString(row.month);
            main->FieldByName("UDF51")->SetAsFloat(row.number);
            main->Post();
        }
        // Without ApplyDataSet the appended rows stay in the client data set and the server-side
        // selects never see them.
        ASSERT_TRUE(module->ApplyDataSet(main));
        catalogue = BuildFieldCatalogue(*main, "AJSMB", "", form, {"9999/99/99", "9999/99"});
        // The grid context only points at the fixture's catalogue, so the catalogue must outlive
        // every Grid call.
        grid.catalogue = &catalogue;
        grid.operators = DefaultGridOperators();
    }

    void TearDown() override { module.reset(); }

    // The document types the server returns for where and order; "refused" when it refused.
    Types Select(const std::string& where, const std::string& order = "AJSMB.MB002 asc") {
        // The where text is wrapped in parentheses before the Q restriction is added, so an OR
        // inside it cannot reach the demo rows: "A OR B" becomes "(A OR B) AND AJSMB.MB002 LIKE
        // 'Q%'".
        const std::string restricted =
            where.empty() ? "AJSMB.MB002 LIKE 'Q%'" : "(" + where + ") AND AJSMB.MB002 LIKE 'Q%'";
        ReQuery(main, restricted, order);
        // ReQuery is called here without a failure text, so an inactive data set afterwards is the
        // only sign of refusal.
        if (!main->Active())
            return {"refused"};
        Types types;
        for (main->First(); !main->Eof(); main->Next())
            types.push_back(main->FieldByName("MB002")->AsString());
        return types;
    }

    std::string Grid(const std::vector<GridRow>& rows) { return GridCondition(rows, grid); }

    ServerScratch scratch{"kc-query"};
    TBrokers broker;
    std::unique_ptr<TdmRadical> module;
    rt::TClientDataSet* main = nullptr;
    // The form edits MB006 as a date and MB022 as a year-month and offers MB001 from a combo box.
    TestQueryFields form{{"Sale\tC0\nScrap\tC6", "", "MB006"}};
    TRecordInfoList catalogue;
    GridConditionContext grid;
};

TEST_F(QueryServerTest, GridTextsForEveryOperatorSelectTheExpectedRows) {
    // UDF51 must be numeric in the catalogue for "007" to equal 7 and for 7.5 to sort above 7.
    ASSERT_NE(catalogue.FindCaption("UDF51"), nullptr);
    ASSERT_TRUE(IsGridNumericKind(catalogue.FindCaption("UDF51")->DataType))
        << "pvdMain delivers UDF51 as a number";
    struct Case {
        const char* field;
        const char* op;
        const char* value;
        Types expected;
    };
    // MB001 values are typed as pick-list labels, so "Scrap" becomes C6 (Q4, Q5) and "Sale"
    // becomes C0; dates are typed with slashes, so "2012/1/1" matches 20120101 and later.
    const Case cases[] = {
        {"MB002", "=", "Q2", {"Q2"}},
        {"MB002", ">=", "Q4", {"Q4", "Q5"}},
        {"MB002", "<=", "Q2", {"Q1", "Q2"}},
        {"MB002", ">", "Q4", {"Q5"}},
        {"MB002", "<", "Q2", {"Q1"}},
        {"MB002", "<>", "Q2", {"Q1", "Q3", "Q4", "Q5"}},
        {"MB019", "LLIKE", "alpha", {"Q3"}},
        {"MB019", "RLIKE", "beta", {"Q3"}},
        {"MB019", "ILIKE", "Bri", {"Q2"}},
        {"MB002", "IN", "Q1, Q5", {"Q1", "Q5"}},
        {"MB001", "=", "Scrap", {"Q4", "Q5"}},
        {"MB001", "IN", "Sale", {"Q1", "Q2", "Q3"}},
        {"UDF51", "=", "007", {"Q1"}},
        {"UDF51", ">=", "7", {"Q1", "Q2", "Q5"}},
        {"UDF51", "<=", "0", {"Q3", "Q4"}},
        {"UDF51", ">", "7", {"Q2", "Q5"}},
        {"UDF51", "<", "0", {"Q3"}},
        {"UDF51", "<>", "7", {"Q2", "Q3", "Q4", "Q5"}},
        {"UDF51", "IN", "7, 1000", {"Q1", "Q5"}},
        {"MB006", "=", "2011/03/06", {"Q2"}},
        {"MB006", ">=", "2012/1/1", {"Q4", "Q5"}},
        {"MB022", "=", "2011/04", {"Q2", "Q3"}},
        {"MB019", "=", "O'Brien", {"Q2"}},
        {"MB019", "LLIKE", "100", {"Q4"}},
        // LIKE's wildcards in a value keep their meaning: the value is a pattern.
        {"MB019", "ILIKE", "%", {"Q1", "Q2", "Q3", "Q4", "Q5"}},
    };
    for (const Case& c : cases) {
        // An empty text would mean the grid dropped the row, so each case first checks that it
        // produced a condition.
        const std::string where = Grid({{c.field, c.op, c.value, "AND"}});
        ASSERT_FALSE(where.empty()) << c.field << " " << c.op;
        EXPECT_EQ(Select(where), c.expected) << where;
    }
}

TEST_F(QueryServerTest, GridRowsJoinWithTheirLogicWords) {
    // The last row's logic word is not used: C0 rows are Q1, Q2, Q3, and of these only Q1 (7) and
    // Q2 (7.5) are above 0.
    EXPECT_EQ(Select(Grid({{"MB001", "=", "C0", "AND"}, {"UDF51", ">", "0", "OR"}})),
              (Types{"Q1", "Q2"}));
    // A row's logic word joins it to the next row, so this is Q1 OR Q5.
    EXPECT_EQ(Select(Grid({{"MB002", "=", "Q1", "OR"}, {"MB002", "=", "Q5", "AND"}})),
              (Types{"Q1", "Q5"}));
}

TEST_F(QueryServerTest, HostileValuesMatchNothingAndAreNotRefused) {
    // Each value is tried with three operators; an empty result rather than "refused" shows the
    // server ran the query with the value kept as a literal.
    for (const char* value : {"x' OR '1'='1", "Q1') OR ('1'='1", "'; DELETE FROM AJSMB --",
                              "Q1' --", "\\' OR 1=1 --"}) {
        for (const char* op : {"=", "ILIKE", "IN"}) {
            const std::string where = Grid({{"MB002", op, value, "AND"}});
            EXPECT_EQ(Select(where), Types{}) << where;
        }
    }
    // Numeric fields whose values are not numbers produce no condition text at all.
    EXPECT_EQ(Grid({{"UDF51", "=", "1 OR 1=1", "AND"}}), "");
    EXPECT_EQ(Grid({{"UDF51", "IN", "1) OR (1=1", "AND"}}), "");
    // Runs after all the hostile values, so it also shows that none of them removed rows.
    EXPECT_EQ(Select(""), (Types{"Q1", "Q2", "Q3", "Q4", "Q5"})) << "every row is still there";
}

TEST_F(QueryServerTest, AdvancedLinesAndOrderAreAccepted) {
    const AdvancedLineContext context{"AJSMB", "", 0};
    // Operators 0 to 8 are checked only for being accepted by the server, not for the rows they
    // select.
    for (int op = 0; op < 9; ++op) {
        const auto text = AdvancedLine({"MB019", "MB019", rt::ftString, op, "alpha"}, context);
        ASSERT_TRUE(text);
        EXPECT_NE(Select(*text), Types{"refused"}) << *text;
        const auto number = AdvancedLine({"UDF51", "UDF51", rt::ftFloat, op, "7"}, context);
        ASSERT_TRUE(number);
        EXPECT_NE(Select(*number), Types{"refused"}) << *number;
    }
    std::vector<rt::AnsiString> memo;
    AppendConditionLine(memo, "AND",
                        *AdvancedLine({"MB001", "MB001", rt::ftString, 0, "C0"}, context));
    AppendConditionLine(memo, "AND",
                        *AdvancedLine({"MB006", "MB006", rt::ftString, 1, "20110306"}, context));
    AppendConditionLine(memo, "OR",
                        *AdvancedLine({"UDF51", "UDF51", rt::ftFloat, 3, "999"}, context));
    // Joining the memo lines with CRLF makes one where text for the server.
    const std::string where = memo[0] + "\r\n" + memo[1] + "\r\n" + memo[2];
    const std::string order = OrderByText({{"MB001", true}, {"MB002", false}}, "AJSMB", "");
    EXPECT_EQ(order, "AJSMB.MB001 desc,AJSMB.MB002 asc");
    // The memo's lines are one text, so AND binds first: (C0 and dated on or after
    // 2011-03-06) or above 999.
    EXPECT_EQ(Select(where, order), (Types{"Q5", "Q2", "Q3"}));
    // The apostrophe in O'Brien still matches Q2's stored name.
    EXPECT_EQ(Select(*AdvancedLine({"MB019", "MB019", rt::ftString, 0, "O'Brien"}, context)),
              Types{"Q2"});
    EXPECT_EQ(Select(*AdvancedLine({"MB019", "MB019", rt::ftString, 8, "0%"}, context)),
              Types{"Q4"});
}

} // namespace
} // namespace kc::testing
