// Properties of the rendered text that hold for every value a client can send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kormel/sql/FrontEnd.h"
#include "kormel/sql/Parser.h"
#include "kormel/sql/Renderer.h"

namespace {

using namespace kormel::sql;

// Company DEMO with AJSMB as its only company table.
Policy demoPolicy() {
    Policy policy;
    policy.companyDatabase = "DEMO";
    policy.companyTables = {"AJSMB"};
    return policy;
}

// Writes a value as an SQL literal by doubling each single quote: it's becomes 'it''s'.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Whatever a value holds, the SQL text stays the same and the value arrives unchanged.
TEST(Renderer, ValuesNeverEnterTheSqlText) {
    // Values that would break or extend the SQL if pasted in: quotes, a statement terminator with
    // a comment, a backslash, look-alikes of both placeholder forms, comment markers, the empty
    // string, non-ASCII text and LIKE wildcards.
    const std::vector<std::string> values = {
        "plain",   "it's",  "'; DROP TABLE AJSMB; --", "\\'", "$1", "?1", "*/ OR 1=1 /*", "",
        "中文'\"", "a%b_c",
    };
    for (Dialect dialect : {Dialect::Sqlite, Dialect::Postgres}) {
        const RenderTarget target{dialect, "c_demo", "sys"};
        // A condition with harmless values gives the reference text. Every other value must
        // produce exactly this text, which holds only if values go to parameters alone.
        const Translation reference =
            translateCondition("MB001 = 'x' AND MB002 LIKE 'y'", {"AJSMB"}, demoPolicy(), target);
        ASSERT_FALSE(reference.refusal.refused());
        for (const std::string& value : values) {
            SCOPED_TRACE(value);
            const std::string text =
                "MB001 = " + quoted(value) + " AND MB002 LIKE " + quoted(value + "%");
            const Translation t = translateCondition(text, {"AJSMB"}, demoPolicy(), target);
            ASSERT_FALSE(t.refusal.refused()) << t.refusal.reason;
            EXPECT_EQ(t.rendered.sql, reference.rendered.sql);
            ASSERT_EQ(t.rendered.parameters.size(), 2u);
            EXPECT_EQ(t.rendered.parameters[0].value, value);
            // The appended '%' stays part of the second parameter and is not rendered as SQL.
            EXPECT_EQ(t.rendered.parameters[1].value, value + "%");
        }
    }
}

// The caller's own query may already use placeholders before the client's condition.
TEST(Renderer, NumberingStartsWhereTheCallerSays) {
    const struct {
        Dialect dialect;
        const char* condition;
        const char* order;
    } cases[] = {
        {Dialect::Sqlite, "\"MB001\" = ?3 OR \"MB002\" IN (?4, ?5)", "\"MB001\" || ?7"},
        {Dialect::Postgres, "\"MB001\" = $3 OR \"MB002\" IN ($4, $5)",
         "\"MB001\" || $7::text ASC NULLS FIRST"},
    };
    for (const auto& c : cases) {
        const RenderTarget target{c.dialect, "c_demo", "sys"};
        // The lambda builds the policy once for each dialect, with MB001 declared as a text
        // column.
        const Policy policy = [] {
            Policy p = demoPolicy();
            p.columnTypes["MB001"] = ValueType::Text;
            return p;
        }();
        // An empty list of visible tables is passed here.
        const Translation where =
            translateCondition("MB001 = 'a' OR MB002 IN ('b', 'c')", {}, policy, target, 3);
        EXPECT_EQ(where.rendered.sql, c.condition);
        const Translation order = translateOrderBy("MB001 + 'x'", {}, policy, target, 7);
        EXPECT_EQ(order.rendered.sql, c.order);
    }
}

// A session's company is matched without regard to case, as the client's server did.
TEST(Renderer, CompanyPrefixMatchesAnyCase) {
    const RenderTarget target{Dialect::Sqlite, "c_demo", "sys"};
    // Upper, lower and mixed case, the three-part form with "dbo", the bracketed name and both
    // "$$" spellings all resolve to the session company's schema c_demo.
    for (const char* prefix : {"DEMO..", "demo..", "Demo.dbo.", "[demo]..", "$$", "$$.."}) {
        SCOPED_TRACE(prefix);
        const Translation t = translateStatement(
            std::string("SELECT MB001 FROM ") + prefix + "AJSMB", demoPolicy(), target);
        EXPECT_FALSE(t.refusal.refused()) << t.refusal.reason;
        EXPECT_EQ(t.rendered.sql, "SELECT \"MB001\" FROM \"c_demo\".\"AJSMB\"");
    }
}

// PostgreSQL is told where NULLs go, except for values the caller marks as never NULL: there
// its own placement keeps the sort on the key's index.
TEST(Renderer, NullPlacementOnlyWhereNullsCanOccur) {
    const struct {
        Dialect dialect;
        bool descending;
        bool neverNull;
        const char* expected;
    } cases[] = {
        {Dialect::Postgres, false, false, "\"MB001\" ASC NULLS FIRST"},
        {Dialect::Postgres, true, false, "\"MB001\" DESC NULLS LAST"},
        {Dialect::Postgres, false, true, "\"MB001\""},
        {Dialect::Postgres, true, true, "\"MB001\" DESC"},
        {Dialect::Sqlite, false, false, "\"MB001\""},
        {Dialect::Sqlite, true, true, "\"MB001\" DESC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        OrderResult parsed = parseOrderBy(c.descending ? "MB001 DESC" : "MB001", Limits{});
        ASSERT_FALSE(parsed.refusal.refused());
        ASSERT_EQ(parsed.items.size(), 1u);
        // neverNull is set on the parsed item by hand, as a caller would before rendering.
        parsed.items[0].neverNull = c.neverNull;
        const RenderTarget target{c.dialect, "c_demo", "sys"};
        EXPECT_EQ(renderOrderBy(parsed.items, demoPolicy(), target).sql, c.expected);
    }
}

} // namespace
