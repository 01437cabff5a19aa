// The executor's bounds: a statement past its time limit and a result past its row limit are
// refused with a clear error, and the connection stays usable.
#include <gtest/gtest.h>

#include <string>

#include "StoreFixture.h"
#include "kormel/store/Transaction.h"

namespace kormel::store::tests {
namespace {

class Limits : public StoreTest {
protected:
    // A statement that would run for minutes: counting high in SQLite, sleeping in PostgreSQL
    // (pg_sleep is no function the front end lets through; the store is called directly).
    std::string slowStatement() const {
        return GetParam() == Backend::Sqlite
                   ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 10000000000) SELECT COUNT(*) FROM n"
                   : "SELECT pg_sleep(600)";
    }

    void fillRows(int count) {
        db->execute("CREATE TABLE \"c_demo\".\"R\" (\"K\" INTEGER PRIMARY KEY)");
        for (int i = 1; i <= count; ++i)
            db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (" + std::to_string(i) + ")");
    }
};

TEST_P(Limits, SlowStatementIsStoppedAtItsTimeLimit) {
    db->setLimits({200, 0});
    try {
        db->query(slowStatement());
        FAIL() << "the slow statement finished";
    } catch (const StoreError& e) {
        EXPECT_EQ(ErrorKind::Timeout, e.kind()) << e.what();
        EXPECT_EQ(slowStatement(), e.statement());
        EXPECT_NE(std::string::npos, e.message().find("200 ms")) << e.message();
    }
    // The limit applies to each statement anew, and a quick one still runs.
    const ResultSet r = db->query("SELECT 7");
    EXPECT_EQ(Value(std::int64_t{7}), r.rows.at(0).at(0));
}

TEST_P(Limits, ResultPastTheRowLimitIsRefusedNotCut) {
    fillRows(5);
    const std::string all = "SELECT \"K\" FROM \"c_demo\".\"R\" ORDER BY \"K\"";
    struct Case {
        std::uint64_t maxRows;
        bool refused;
    };
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{5, false}, Case{0, false}}) {
        SCOPED_TRACE("maxRows " + std::to_string(c.maxRows));
        db->setLimits({30000, c.maxRows});
        if (c.refused) {
            try {
                db->query(all);
                ADD_FAILURE() << "no error";
            } catch (const StoreError& e) {
                EXPECT_EQ(ErrorKind::ResultTooLarge, e.kind());
                EXPECT_NE(std::string::npos, e.message().find("result too large")) << e.what();
                EXPECT_EQ(all, e.statement());
            }
        } else {
            EXPECT_EQ(5u, db->query(all).rows.size());
        }
        // The connection answers the next statement correctly (no stray cancel).
        EXPECT_EQ(Value(std::int64_t{5}),
                  db->query("SELECT COUNT(*) FROM \"c_demo\".\"R\"").rows.at(0).at(0));
    }
}

TEST_P(Limits, RefusedResultInsideATransactionKeepsTheTransaction) {
    fillRows(5);
    db->setLimits({30000, 2});
    Transaction t(*db);
    db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (6)");
    EXPECT_THROW(db->query("SELECT \"K\" FROM \"c_demo\".\"R\""), StoreError);
    db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (7)");
    t.commit();
    EXPECT_EQ(7, countRows(*db, "\"c_demo\".\"R\""));
}

INSTANTIATE_TEST_SUITE_P(Backends, Limits, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
} // namespace kormel::store::tests
