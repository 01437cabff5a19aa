// Two queries run together (PostgreSQL: in one round trip) answer what each would answer alone:
// its rows, or its error, whatever the other gave.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "kormel/store/Transaction.h"

namespace kormel::store::tests {
namespace {

// An answer as text: its rows, or the kind of its error.
std::string shown(const ResultSet& rs) {
    // Text values are quoted and integers written plainly. Every other value, including NULL and
    // doubles, shows as "?", so such values compare equal to one another.
    std::string out;
    for (const auto& row : rs.rows) {
        out += "[";
        for (const Value& v : row) {
            if (const auto* s = std::get_if<std::string>(&v))
                out += "'" + *s + "'";
            else if (const auto* i = std::get_if<std::int64_t>(&v))
                out += std::to_string(*i);
            else
                out += "?";
            out += ",";
        }
        out += "]";
    }
    return out;
}

// An error shows only as its ErrorKind's number, so two answers match when their error kinds
// match, whatever their messages.
std::string shown(const Answer& answer) {
    if (!answer.error)
        return shown(answer.rows);
    try {
        // Rethrowing is how the stored exception's kind is read. An error other than a StoreError
        // would leave this function by its exception.
        std::rethrow_exception(answer.error);
    } catch (const StoreError& e) {
        return "error " + std::to_string(static_cast<int>(e.kind()));
    }
}

// Runs one query by itself and catches its StoreError into an Answer, the same form queryBoth
// gives, so the two can be compared as text.
std::string alone(Database& db, const std::string& sql, const Params& params) {
    Answer answer;
    try {
        answer.rows = db.query(sql, params);
    } catch (const StoreError&) {
        answer.error = std::current_exception();
    }
    return shown(answer);
}

class QueryBoth : public StoreTest {
protected:
    void fill() {
        db->execute("CREATE TABLE \"c_demo\".\"R\" (\"K\" INTEGER PRIMARY KEY, \"T\" TEXT)");
        for (int i = 1; i <= 5; ++i)
            db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (" + std::to_string(i) + ", 't" +
                        std::to_string(i) + "')");
    }
    std::string mark(int n) const {
        return (GetParam() == Backend::Postgres ? "$" : "?") + std::to_string(n);
    }
};

TEST_P(QueryBoth, EachAnswersAsItWouldAlone) {
    fill();
    const std::string byKey = "SELECT \"T\" FROM \"c_demo\".\"R\" WHERE \"K\" = " + mark(1);
    const std::string all = "SELECT \"K\" FROM \"c_demo\".\"R\" ORDER BY \"K\"";
    const std::string missing = "SELECT \"K\" FROM \"c_demo\".\"NOSUCH\"";
    // Prepared fine, fails on its rows (PostgreSQL; SQLite answers NULL).
    const std::string divide = "SELECT 1 / (\"K\" - \"K\") FROM \"c_demo\".\"R\"";
    const std::string star = "SELECT * FROM \"c_demo\".\"R\" WHERE \"K\" = 1";
    struct Case {
        const char* what;
        std::string first;
        Params firstParams;
        std::string second;
        Params secondParams;
        // Zero means no row limit.
        std::uint64_t maxRows = 0;
        bool inTransaction = false;
        bool reshape = false; // the table gains a column after both ran once
    };
    // With a row limit of 3, "all" returns five rows and is refused, while byKey returns one row
    // and answers normally.
    const std::vector<Case> cases = {
        {"both answer", byKey, {std::int64_t{2}}, all, {}},
        {"the first fails", missing, {}, byKey, {std::int64_t{3}}},
        {"the second fails", byKey, {std::int64_t{3}}, missing, {}},
        {"the first fails as it runs", divide, {}, byKey, {std::int64_t{3}}},
        {"the second fails as it runs", byKey, {std::int64_t{3}}, divide, {}},
        {"the second is past the row limit", byKey, {std::int64_t{1}}, all, {}, 3},
        {"the first is past the row limit", all, {}, byKey, {std::int64_t{4}}, 3},
        {"inside a transaction", byKey, {std::int64_t{5}}, all, {}, 0, true},
        {"a table that changed shape", star, {}, byKey, {std::int64_t{1}}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->setLimits({30000, c.maxRows});
        // Both queries first run once on this connection. Then a second connection opened with the
        // same config adds a column, so the later run must answer with the table's new shape, as a
        // fresh query would.
        if (c.reshape) {
            db->queryBoth(c.first, c.firstParams, c.second, c.secondParams);
            // The second connection is closed at the end of this block.
            auto other = Database::open(config);
            other->ensureCompany("DEMO");
            other->execute("ALTER TABLE \"c_demo\".\"R\" ADD COLUMN \"NEW\" TEXT DEFAULT 'n'");
        }
        std::pair<Answer, Answer> both;
        std::string first, second;
        {
            std::optional<Transaction> transaction;
            if (c.inTransaction)
                transaction.emplace(*db);
            both = db->queryBoth(c.first, c.firstParams, c.second, c.secondParams);
        }
        first = alone(*db, c.first, c.firstParams);
        second = alone(*db, c.second, c.secondParams);
        EXPECT_EQ(shown(both.first), first);
        EXPECT_EQ(shown(both.second), second);
        // The connection answers the next statement.
        db->setLimits({30000, 0});
        // Five rows every time: no case changed the table's rows, and the reshape added only a
        // column.
        EXPECT_EQ(Value(std::int64_t{5}),
                  db->query("SELECT COUNT(*) FROM \"c_demo\".\"R\"").rows.at(0).at(0));
    }
}

TEST_P(QueryBoth, ASlowSecondStopsAtTheTimeLimit) {
    fill();
    const std::string slow = GetParam() == Backend::Sqlite
                                 ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                   "FROM n WHERE i < 10000000000) SELECT COUNT(*) FROM n"
                                 : "SELECT pg_sleep(600)";
    db->setLimits({200, 0});
    // The quick first query must still answer while the second one times out.
    const auto both = db->queryBoth("SELECT 1", {}, slow, {});
    EXPECT_FALSE(both.first.error);
    ASSERT_TRUE(both.second.error);
    try {
        std::rethrow_exception(both.second.error);
    } catch (const StoreError& e) {
        EXPECT_EQ(ErrorKind::Timeout, e.kind()) << e.what();
    }
    // After the timeout, the connection still runs a new statement.
    EXPECT_EQ(Value(std::int64_t{7}), db->query("SELECT 7").rows.at(0).at(0));
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryBoth, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
} // namespace kormel::store::tests
