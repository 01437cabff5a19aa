// The executor's bounds: a statement past its time limit and a result past its row limit are
// refused with a clear error, and the connection stays usable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// One comparison that alone would run for most of a minute: the time limit ends it too.
TEST_P(Limits, OneExpensiveComparisonIsStoppedAtItsTimeLimit) {
    const std::string text(100000, 'a');
    const std::string pattern = "%" + std::string(49000, 'a') + "b%";
    db->setLimits({500, 0});
    const std::string like =
        GetParam() == Backend::Sqlite ? "SELECT ?1 LIKE ?2" : "SELECT $1::text LIKE $2::text";
    try {
        db->query(like, {text, pattern});
        FAIL() << "the comparison finished";
    } catch (const StoreError& e) {
        EXPECT_EQ(ErrorKind::Timeout, e.kind()) << e.what();
    }
    const ResultSet r = db->query(like, {std::string("abc"), std::string("a%")});
    EXPECT_EQ(Value(std::int64_t{1}), r.rows.at(0).at(0));
}

// PostgreSQL goes on matching one pair of texts after its cancel: the statement's connection is
// closed, and the transaction it ran in goes with it. Nothing more runs in that transaction and
// its commit fails, so none of it is kept unawares. SQLite stops the comparison itself and the
// transaction goes on.
TEST_P(Limits, TransactionOfAStatementTheServerWentOnWithIsNotKeptUnawares) {
    fillRows(5);
    const std::string text(200000, 'a');
    const std::string pattern = "%a" + std::string(49900, '_') + "b%";
    const std::string like =
        GetParam() == Backend::Sqlite ? "SELECT ?1 LIKE ?2" : "SELECT $1::text LIKE $2::text";
    db->setLimits({500, 0});
    Transaction t(*db);
    db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (6)");
    try {
        db->query(like, {text, pattern});
        FAIL() << "the comparison finished";
    } catch (const StoreError& e) {
        EXPECT_EQ(ErrorKind::Timeout, e.kind()) << e.what();
        EXPECT_EQ(like, e.statement());
    }
    if (GetParam() == Backend::Postgres) {
        EXPECT_THROW(db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (7)"), StoreError);
        EXPECT_THROW(t.commit(), StoreError);
        EXPECT_EQ(5, countRows(*db, "\"c_demo\".\"R\""));
    } else {
        db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (7)");
        t.commit();
        EXPECT_EQ(7, countRows(*db, "\"c_demo\".\"R\""));
    }
    // The connection serves the next transaction.
    Transaction next(*db);
    db->execute("INSERT INTO \"c_demo\".\"R\" VALUES (8)");
    next.commit();
    EXPECT_EQ(Value(std::int64_t{1}),
              db->query(like, {std::string("abc"), std::string("a%")}).rows.at(0).at(0));
}

INSTANTIATE_TEST_SUITE_P(Backends, Limits, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
} // namespace kormel::store::tests

namespace kormel::store::tests {
namespace {

// SQLite's LIKE is the server's own, bounded one; it answers as SQLite's own did.
TEST(SqliteLike, AnswersAsSqlitesOwn) {
    const StoreConfig config = freshStore(Backend::Sqlite);
    auto db = Database::open(config);
    struct Case {
        Value text;
        Value pattern;
        const char* escape;
        Value answer;
    };
    const Value null;
    const Value yes(std::int64_t{1});
    const Value no(std::int64_t{0});
    const Case cases[] = {
        {Value("abc"), Value("abc"), nullptr, yes},
        {Value("ABC"), Value("a%"), nullptr, yes},
        {Value("abc"), Value("a_c"), nullptr, yes},
        {Value("ac"), Value("a_c"), nullptr, no},
        {Value(""), Value("%"), nullptr, yes},
        {Value(""), Value("_"), nullptr, no},
        {Value(""), Value(""), nullptr, yes},
        {Value("abc"), Value("%b%"), nullptr, yes},
        {Value("abc"), Value("%B"), nullptr, no},
        {Value("a%"), Value("a\\%"), "\\", yes},
        {Value("ab"), Value("a\\%"), "\\", no},
        {Value("a"), Value("a\\"), "\\", no},
        {Value("中文"), Value("中_"), nullptr, yes},
        {Value("中文"), Value("%文"), nullptr, yes},
        {Value("中文"), Value("_"), nullptr, no},
        {Value("Ä"), Value("ä"), nullptr, no}, // only ASCII letters ignore case
        {Value("abc"), Value("a%%c"), nullptr, yes},
        {Value(std::int64_t{12}), Value("1%"), nullptr, yes},
        {null, Value("a"), nullptr, null},
        {Value("a"), null, nullptr, null},
        {Value("aXbXc"), Value("a%b%c"), nullptr, yes},
        {Value("abcabd"), Value("%abd"), nullptr, yes},
        {Value("mississippi"), Value("%iss%ipp%"), nullptr, yes},
        {Value("mississippi"), Value("m%issip"), nullptr, no},
    };
    auto show = [](const Value& v) {
        if (const auto* text = std::get_if<std::string>(&v))
            return *text;
        if (const auto* number = std::get_if<std::int64_t>(&v))
            return std::to_string(*number);
        return std::string("NULL");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.text) + " LIKE " + show(c.pattern));
        const ResultSet r = c.escape ? db->query("SELECT ?1 LIKE ?2 ESCAPE ?3",
                                                 {c.text, c.pattern, std::string(c.escape)})
                                     : db->query("SELECT ?1 LIKE ?2", {c.text, c.pattern});
        EXPECT_EQ(c.answer, r.rows.at(0).at(0));
    }
    EXPECT_THROW(db->query("SELECT 'a' LIKE 'a' ESCAPE 'ab'"), StoreError);
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(config.folder, ec);
}

// A pattern that stays the same over a statement's rows is read once and kept; it answers, row
// for row, as the same pattern read anew for each row (taken from a column), also when the
// escape character changes from row to row.
TEST(SqliteLike, PatternKeptOverRowsAnswersAsReadForEachRow) {
    const StoreConfig config = freshStore(Backend::Sqlite);
    auto db = Database::open(config);
    db->ensureCompany("demo");
    db->execute("CREATE TABLE \"c_demo\".\"L\" (\"ID\" INTEGER PRIMARY KEY, \"V\", \"P\", "
                "\"E\")");
    const std::vector<Value> texts = {
        Value("abc"),
        Value("ABC"),
        Value("a%c"),
        Value("a_c"),
        Value(""),
        Value("中文abc"),
        Value("文中"),
        Value("x\xff\xc3y"),
        Value("\xc3\x84"
              "b"),
        Value("\\a"),
        Value(std::int64_t{121}),
        Value(),
        Value("mississippi"),
    };
    const char* const escapes[] = {"\\", "a", "%", "中"};
    int id = 0;
    for (const Value& text : texts)
        for (const char* escape : escapes)
            db->execute("INSERT INTO \"c_demo\".\"L\" VALUES (?1, ?2, ?3, ?4)",
                        {std::int64_t{++id}, text, Value(), std::string(escape)});
    const std::vector<std::string> patterns = {
        "",      "%",   "_",           "a%",   "%B%",  "a\\%c", "a\\_c",
        "%\\%%", "中%", "%文",         "_中%", "x%y",  "\xc3%", "%\xff%",
        "aa%",   "%a",  "m%iss%ipp%i", "a\\",  "%1_1", "%%%c",  "中中%",
    };
    auto answers = [&](const std::string& sql, const Params& params) {
        std::vector<Value> out;
        for (auto& row : db->query(sql, params).rows)
            out.push_back(std::move(row.at(0)));
        return out;
    };
    const std::string table = " FROM \"c_demo\".\"L\" ORDER BY \"ID\"";
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE("pattern " + pattern);
        db->execute("UPDATE \"c_demo\".\"L\" SET \"P\" = ?1", {pattern});
        EXPECT_EQ(answers("SELECT \"V\" LIKE \"P\"" + table, {}),
                  answers("SELECT \"V\" LIKE ?1" + table, {pattern}));
        EXPECT_EQ(answers("SELECT \"V\" LIKE \"P\" ESCAPE \"E\"" + table, {}),
                  answers("SELECT \"V\" LIKE ?1 ESCAPE \"E\"" + table, {pattern}));
        EXPECT_EQ(answers("SELECT \"V\" LIKE \"P\" ESCAPE '\\'" + table, {}),
                  answers("SELECT \"V\" LIKE ?1 ESCAPE '\\'" + table, {pattern}));
    }
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(config.folder, ec);
}

// "%text%" of ASCII text, the grid's "contains", is looked for byte by byte in ASCII values;
// it answers as the same pattern read character by character (which a pattern with an escape
// character always is), for values of every kind: ASCII in either case, other characters, and
// bytes that are no UTF-8 but decode to ASCII characters.
TEST(SqliteLike, ContainsOfAsciiTextAnswersAsReadCharacterByCharacter) {
    const StoreConfig config = freshStore(Backend::Sqlite);
    auto db = Database::open(config);
    db->ensureCompany("demo");
    db->execute("CREATE TABLE \"c_demo\".\"L\" (\"ID\" INTEGER PRIMARY KEY, \"V\")");
    const std::vector<Value> values = {
        Value("abc"),
        Value("xABCx"),
        Value("ab"),
        Value(""),
        Value("aab"),
        Value("abab"),
        Value("0001"),
        Value("1"),
        Value("中abc"),
        Value("ab中c"),
        Value("a%_c"),
        Value("x\xC1\xA1y"),   // an overlong "a"
        Value("b\xE0\xA1"),    // a cut sequence that reads as "!"
        Value("\xF1\x81\x62"), // a cut sequence that reads as "A", then "b"
        Value(std::int64_t{121}),
        Value(2.5),
        Value(),
    };
    int id = 0;
    for (const Value& v : values)
        db->execute("INSERT INTO \"c_demo\".\"L\" VALUES (?1, ?2)", {std::int64_t{++id}, v});
    const std::vector<std::string> patterns = {
        "%a%", "%A%",  "%abc%", "%b%", "%ba%", "%abcd%",     "%1%",  "%2.%",
        "%!%", "%ab%", "%%a%%", "%y%", "%%%",  "%\xC1\xA1%", "%%_%", "%c%",
    };
    auto answers = [&](const std::string& sql, const std::string& pattern) {
        std::vector<Value> out;
        for (auto& row : db->query(sql, {pattern}).rows)
            out.push_back(std::move(row.at(0)));
        return out;
    };
    const std::string table = " FROM \"c_demo\".\"L\" ORDER BY \"ID\"";
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE("pattern " + pattern);
        const std::vector<Value> read =
            answers("SELECT \"V\" LIKE ?1 ESCAPE '\\'" + table, pattern);
        EXPECT_EQ(answers("SELECT \"V\" LIKE ?1" + table, pattern), read);
        EXPECT_EQ(values.size(), read.size());
    }
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(config.folder, ec);
}

} // namespace
} // namespace kormel::store::tests
