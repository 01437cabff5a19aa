// Failures carry the backend's code, message and statement; constraint breaks are classified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreFixture.h"

namespace kormel::store::tests {
namespace {

// Checks, on each backend the suite is instantiated with, that a failed statement throws
// StoreError carrying the backend, an ErrorKind, the backend's own code, the statement text and a
// non-empty message. Constraint failures must also name their ConstraintKind and, for NOT NULL,
// the column. SetUp builds a parent table P and a child table C in which each column carries one
// constraint, with one valid row in each, so each later statement breaks exactly one rule. Both
// tests end by counting rows, showing that the failures left the data and the connection as they
// were.
class Errors : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A fatal failure in the base setup leaves db unusable, so nothing more is run.
        if (HasFatalFailure())
            return;
        db->execute("CREATE TABLE \"c_demo\".\"P\" (\"K\" INTEGER PRIMARY KEY)");
        // SQLite's REFERENCES names a table of the same file, without its schema.
        const std::string parent = GetParam() == Backend::Sqlite ? "\"P\"" : "\"c_demo\".\"P\"";
        db->execute("CREATE TABLE \"c_demo\".\"C\" (\"K\" INTEGER PRIMARY KEY, "
                    "\"P\" INTEGER REFERENCES " +
                    parent +
                    " (\"K\"), "
                    "\"N\" VARCHAR(10) NOT NULL, \"Q\" INTEGER CHECK (\"Q\" > 0), "
                    "\"U\" VARCHAR(10) UNIQUE)");
        // P's row 1 must exist before C's row refers to it through "P".
        db->execute("INSERT INTO \"c_demo\".\"P\" VALUES (1)");
        // The seed row gives later statements something to collide with: key 1 for the primary key
        // and 'u' for UNIQUE.
        db->execute("INSERT INTO \"c_demo\".\"C\" VALUES (1, 1, 'n', 1, 'u')");
    }
};

// One expected failure: a label, the statement, its classification and its code on each backend.
struct Violation {
    const char* what;
    const char* statement;
    ConstraintKind kind;
    const char* sqliteCode;
    const char* sqlState;
    // An empty string means the error is expected to name no column.
    const char* column; // the column the error names
};

TEST_P(Errors, ConstraintBreaksAreClassifiedWithCodeAndStatement) {
    // Primary key and UNIQUE both classify as Unique with SQLSTATE 23505, while SQLite gives each
    // its own extended code.
    const std::vector<Violation> violations = {
        {"primary key", "INSERT INTO \"c_demo\".\"C\" VALUES (1, 1, 'n', 1, 'x')",
         ConstraintKind::Unique, "1555", "23505", ""},
        {"unique", "INSERT INTO \"c_demo\".\"C\" VALUES (2, 1, 'n', 1, 'u')",
         ConstraintKind::Unique, "2067", "23505", ""},
        {"foreign key", "INSERT INTO \"c_demo\".\"C\" VALUES (2, 99, 'n', 1, 'x')",
         ConstraintKind::ForeignKey, "787", "23503", ""},
        {"not null", "INSERT INTO \"c_demo\".\"C\" VALUES (2, 1, NULL, 1, 'x')",
         ConstraintKind::NotNull, "1299", "23502", "N"},
        {"not null by update", "UPDATE \"c_demo\".\"C\" SET \"N\" = NULL WHERE \"K\" = 1",
         ConstraintKind::NotNull, "1299", "23502", "N"},
        {"check", "INSERT INTO \"c_demo\".\"C\" VALUES (2, 1, 'n', 0, 'x')", ConstraintKind::Check,
         "275", "23514", ""},
    };
    for (const Violation& v : violations) {
        SCOPED_TRACE(v.what);
        try {
            db->execute(v.statement);
            // Reached only when the statement ran without throwing, so a missing error is a
            // failure.
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_EQ(GetParam(), e.backend());
            EXPECT_EQ(ErrorKind::Constraint, e.kind());
            EXPECT_EQ(v.kind, e.constraint());
            // The code is compared as a string: SQLite's numeric code in decimal, or PostgreSQL's
            // SQLSTATE.
            EXPECT_EQ(GetParam() == Backend::Sqlite ? v.sqliteCode : v.sqlState, e.code());
            EXPECT_EQ(v.statement, e.statement());
            EXPECT_EQ(v.column, e.column());
            EXPECT_FALSE(e.message().empty());
            const std::string what = e.what();
            // what() must carry both the code and the statement, not only the message.
            EXPECT_NE(std::string::npos, what.find(e.code())) << what;
            EXPECT_NE(std::string::npos, what.find(v.statement)) << what;
        }
    }
    // Only the seed row is left: every insert failed, and the UPDATE left row 1 as it was.
    EXPECT_EQ(1, countRows(*db, "\"c_demo\".\"C\""));
}

TEST_P(Errors, OtherFailuresKeepTheBackendCode) {
    struct Case {
        const char* what;
        const char* sql;
        ErrorKind kind;
        const char* sqliteCode;
        const char* sqlState;
    };
    const std::vector<Case> cases = {
        {"syntax", "SELEC 1", ErrorKind::Backend, "1", "42601"},
        {"missing table", "SELECT * FROM \"c_demo\".\"NOPE\"", ErrorKind::Backend, "1", "42P01"},
        {"two statements", "SELECT 1; SELECT 2", ErrorKind::Usage, "", "42601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db->query(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            const bool sqlite = GetParam() == Backend::Sqlite;
            // On PostgreSQL every case is Backend; on SQLite, two statements in one text are a
            // Usage error with an empty code.
            EXPECT_EQ(sqlite ? c.kind : ErrorKind::Backend, e.kind());
            EXPECT_EQ(sqlite ? c.sqliteCode : c.sqlState, e.code());
            EXPECT_EQ(c.sql, e.statement());
        }
    }
    // None of them broke the connection.
    EXPECT_EQ(1, countRows(*db, "\"c_demo\".\"P\""));
}

// backendName gives each instance a readable name.
INSTANTIATE_TEST_SUITE_P(Backends, Errors, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
} // namespace kormel::store::tests
