// Transactions: the guard rolls back unless committed; two connections see only commits.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "StoreFixture.h"
#include "kormel/store/Transaction.h"

namespace kormel::store::tests {
namespace {

// Each test starts with an empty table T in c_demo whose key K is a primary key.
class Transactions : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // When the base SetUp failed, db may be null, so return before using it.
        if (HasFatalFailure())
            return;
        db->execute("CREATE TABLE \"c_demo\".\"T\" (\"K\" INTEGER PRIMARY KEY, \"V\" TEXT)");
    }

    // The key is bound as a parameter, with ?1 on SQLite and $1 on PostgreSQL; V is always 'v'.
    void insert(Database& database, std::int64_t key) {
        database.execute(std::string("INSERT INTO \"c_demo\".\"T\" VALUES (") +
                             (GetParam() == Backend::Sqlite ? "?1" : "$1") + ", 'v')",
                         {key});
    }
};

TEST_P(Transactions, GuardKeepsOnlyCommittedWork) {
    {
        // Constructing the guard opens the transaction, as the inTransaction check shows.
        Transaction t(*db);
        insert(*db, 1);
        EXPECT_TRUE(db->inTransaction());
    } // left without commit
    // Leaving the scope without commit rolls back: no transaction is open and no row remains.
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(0, countRows(*db, "\"c_demo\".\"T\""));

    // A guard unwound by an exception rolls back in the same way.
    try {
        Transaction t(*db);
        insert(*db, 2);
        throw std::runtime_error("change set refused");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, countRows(*db, "\"c_demo\".\"T\""));

    {
        Transaction t(*db);
        insert(*db, 3);
        insert(*db, 4);
        // After commit the guard is no longer active, so its destructor leaves keys 3 and 4 in
        // place.
        t.commit();
        EXPECT_FALSE(t.active());
    }
    EXPECT_EQ(2, countRows(*db, "\"c_demo\".\"T\""));

    {
        Transaction t(*db);
        insert(*db, 5);
        // An explicit rollback discards key 5; the count stays at 2.
        t.rollback();
    }
    EXPECT_EQ(2, countRows(*db, "\"c_demo\".\"T\""));
}

TEST_P(Transactions, FailedStatementLeavesNothingOfTheChangeSet) {
    // Key 1 is stored outside any transaction.
    insert(*db, 1);
    {
        Transaction t(*db);
        insert(*db, 2);
        // Reusing key 1 throws inside the guard; the guard's rollback then removes key 2 as well,
        // leaving one row.
        EXPECT_THROW(insert(*db, 1), StoreError); // key violation
    }
    EXPECT_EQ(1, countRows(*db, "\"c_demo\".\"T\""));
    // The connection is usable again after the rollback.
    Transaction t(*db);
    insert(*db, 3);
    t.commit();
    EXPECT_EQ(2, countRows(*db, "\"c_demo\".\"T\""));
}

TEST_P(Transactions, MisuseIsRefusedWithoutTouchingTheOpenTransaction) {
    Transaction t(*db);
    insert(*db, 1);
    try {
        // A second begin on the same connection is refused as Usage, and the outer transaction
        // stays open with key 1.
        Transaction nested(*db);
        FAIL() << "a second begin was accepted";
    } catch (const StoreError& e) {
        EXPECT_EQ(ErrorKind::Usage, e.kind());
    }
    EXPECT_TRUE(db->inTransaction());
    t.commit();
    // Committing the same guard twice throws, and the count of 1 shows the first commit held.
    EXPECT_THROW(t.commit(), StoreError);
    EXPECT_EQ(1, countRows(*db, "\"c_demo\".\"T\""));
}

TEST_P(Transactions, SecondConnectionSeesOnlyCommittedRows) {
    auto other = openAgain();
    Transaction t(*db);
    insert(*db, 1);
    // The other connection cannot see the uncommitted insert.
    EXPECT_EQ(0, countRows(*other, "\"c_demo\".\"T\""));
    t.commit();
    EXPECT_EQ(1, countRows(*other, "\"c_demo\".\"T\""));

    // And the other way round, through a guard that commits on the second connection.
    {
        // Named t2 because the committed guard t is still in scope.
        Transaction t2(*other);
        insert(*other, 2);
        t2.commit();
    }
    EXPECT_EQ(2, countRows(*db, "\"c_demo\".\"T\""));
}

INSTANTIATE_TEST_SUITE_P(Backends, Transactions,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

} // namespace
} // namespace kormel::store::tests
