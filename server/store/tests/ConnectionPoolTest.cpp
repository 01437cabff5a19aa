// Connections kept between sessions, and what a kept SQLite connection remembers: each must be
// as good as a new connection whatever the session before left or another writer changed.
#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "StoreFixture.h"
#include "kormel/store/ApartConnection.h"
#include "kormel/store/ConnectionPool.h"

namespace kormel::store::tests {

namespace {

const Params kNoParams;

// Rows this connection changed since it was opened: a new connection has changed none, so a
// connection that did shows it was kept.
std::int64_t ownChanges(Database& db) {
    // The change stamp of the system schema; its own field counts this connection's writes, which
    // mark() raises.
    return db.changeStamp(std::string(Database::systemSchema)).value().own;
}

// First column of the first row. at() throws on an empty result, and get throws when that cell is
// not an integer.
std::int64_t number(const ResultSet& r) {
    return std::get<std::int64_t>(r.rows.at(0).at(0));
}

// Each column is flattened to one string, so comparing lists also catches a changed type,
// nullability or key.
std::vector<std::string> columnNames(const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> names;
    for (const ColumnInfo& c : columns)
        names.push_back(c.name + " " + c.declaredType + (c.notNull ? " not null" : "") +
                        (c.primaryKey ? " key" : ""));
    return names;
}

using RawConnection = testing::ApartConnection;

class SqlitePoolTest : public ::testing::Test {
protected:
    // Each company gets table T with three rows, and sys.S gets the single row that mark()
    // rewrites.
    void SetUp() override {
        config = freshStore(Backend::Sqlite);
        auto db = Database::open(config);
        for (const char* company : {"DEMO", "OTHER"}) {
            db->ensureCompany(company);
            const std::string table = Database::companySchema(company) + ".T";
            db->execute("CREATE TABLE " + table + " (K INTEGER PRIMARY KEY, V TEXT NOT NULL)");
            db->execute("INSERT INTO " + table + " (V) VALUES ('a'), ('b'), ('c')");
        }
        db->execute("CREATE TABLE sys.S (X INTEGER)");
        db->execute("INSERT INTO sys.S VALUES (1)");
    }
    void TearDown() override {
        // Kept connections are closed before the folder goes, so no open handle outlives its
        // files.
        pool.closeIdle();
        std::error_code ec;
        std::filesystem::remove_all(config.folder, ec);
    }

public:
    std::string file(const char* company) const {
        return (std::filesystem::path(config.folder) / (Database::companySchema(company) + ".db"))
            .string();
    }

    // A connection as a session of the company gets it, its company attached.
    std::unique_ptr<Database> take(const char* company) {
        auto db = pool.take(config, company);
        db->ensureCompany(company);
        return db;
    }

    // Changes a row through the connection, so that it shows when it is handed out again.
    static void mark(Database& db) { db.execute("UPDATE sys.S SET X = X"); }

    StoreConfig config;

protected:
    ConnectionPool pool{4, 16};
};

// The ways another session or process, or the connection itself, changes the store: each runs
// a statement on the company DEMO's file.
struct Writer {
    const char* name;
    std::function<void(SqlitePoolTest& test, Database& self, const std::string& sql)> run;
};

// The third writer attaches DEMO's file under the same schema name c_demo, so one SQL text works
// for all three writers.
const Writer kWriters[] = {
    {"this connection",
     [](SqlitePoolTest&, Database& self, const std::string& sql) { self.execute(sql); }},
    {"another connection",
     [](SqlitePoolTest& t, Database&, const std::string& sql) {
         auto other = Database::open(t.config);
         other->ensureCompany("DEMO");
         other->execute(sql);
     }},
    {"another process",
     [](SqlitePoolTest& t, Database&, const std::string& sql) {
         RawConnection raw(":memory:");
         raw.run("ATTACH DATABASE '" + t.file("DEMO") + "' AS c_demo");
         raw.run(sql);
     }},
};

} // namespace

TEST_F(SqlitePoolTest, AConnectionGoesOnlyToSessionsOfItsCompany) {
    auto demo = take("DEMO");
    mark(*demo);
    pool.giveBack(config, std::move(demo));

    // Another company, or none, gets a new connection without the first company's schema.
    for (const char* company : {"OTHER", "", "not a name"}) {
        SCOPED_TRACE(company);
        auto db = pool.take(config, company);
        EXPECT_TRUE(db->companySchemas().empty());
        EXPECT_EQ(ownChanges(*db), 0);
        EXPECT_FALSE(db->tableExists("c_demo", "T"));
        if (std::string_view(company) == "OTHER") {
            db->ensureCompany(company);
            mark(*db);
            pool.giveBack(config, std::move(db));
        }
    }
    // Each company finds its own again, whatever case its name is written in.
    for (const auto& [company, schema] : {std::pair{"demo", "c_demo"}, {"OTHER", "c_other"}}) {
        SCOPED_TRACE(company);
        auto db = pool.take(config, company);
        EXPECT_EQ(db->companySchemas(), std::vector<std::string>{schema});
        EXPECT_GT(ownChanges(*db), 0);
    }
    // Both kept connections are out again and not returned, so nothing is idle.
    EXPECT_EQ(pool.idle(), 0u);
}

TEST_F(SqlitePoolTest, AConnectionWithoutACompanyServesTheCompanyThatAttachesItsOwn) {
    auto plain = pool.take(config, "");
    mark(*plain);
    pool.giveBack(config, std::move(plain));
    auto other = pool.take(config, "OTHER");
    EXPECT_TRUE(other->companySchemas().empty());
    EXPECT_GT(ownChanges(*other), 0);
    other->ensureCompany("OTHER");
    EXPECT_EQ(other->companySchemas(), std::vector<std::string>{"c_other"});
    EXPECT_EQ(number(other->query("SELECT COUNT(*) FROM c_other.T")), 3);
}

// kept says whether the same connection comes back, shown by its own changes. When false, the pool
// must have closed it and opened a new one.
TEST_F(SqlitePoolTest, WhatASessionLeftIsUndoneOrTheConnectionIsClosed) {
    struct Case {
        const char* name;
        std::function<void(Database&)> leave;
        bool kept;
    };
    const Case cases[] = {
        {"an open transaction",
         [](Database& db) {
             db.begin();
             db.execute("INSERT INTO c_demo.T (V) VALUES ('left')");
         },
         true},
        {"other limits",
         [](Database& db) {
             db.setLimits(StatementLimits{1, 1});
         },
         true},
        {"a failed statement",
         [](Database& db) {
             EXPECT_THROW(db.execute("INSERT INTO c_demo.T (K, V) VALUES (1, 'twice')"),
                          StoreError);
         },
         true},
        {"a temporary table", [](Database& db) { db.execute("CREATE TEMP TABLE left_over (X)"); },
         false},
        {"a table in the main database",
         [](Database& db) { db.execute("CREATE TABLE main.left_over (X)"); }, false},
        {"foreign keys off", [](Database& db) { db.execute("PRAGMA foreign_keys = OFF"); }, false},
        {"another file attached",
         [](Database& db) { db.execute("ATTACH DATABASE ':memory:' AS extra"); }, false},
        {"a second company", [](Database& db) { db.ensureCompany("OTHER"); }, false},
        {"a statement that ran out of time",
         [](Database& db) {
             db.setLimits(StatementLimits{20, 0});
             try {
                 db.query("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                          "SELECT count(*) FROM r");
                 ADD_FAILURE() << "the endless statement ended";
             } catch (const StoreError& e) {
                 EXPECT_EQ(e.kind(), ErrorKind::Timeout);
             }
             // The session went on working after it.
             EXPECT_EQ(number(db.query("SELECT COUNT(*) FROM c_demo.T")), 3);
         },
         false},
    };
    // closeIdle at the end of each case makes every case start from an empty pool.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = take("DEMO");
        mark(*db);
        c.leave(*db);
        pool.giveBack(config, std::move(db));

        auto next = pool.take(config, "DEMO");
        next->ensureCompany("DEMO");
        EXPECT_EQ(ownChanges(*next) > 0, c.kept);
        // Either way as a new connection would be.
        EXPECT_FALSE(next->inTransaction());
        EXPECT_EQ(next->limits().timeoutMs, config.limits.timeoutMs);
        EXPECT_EQ(next->limits().maxRows, config.limits.maxRows);
        EXPECT_EQ(number(next->query("SELECT COUNT(*) FROM c_demo.T WHERE V = 'left'")), 0);
        // No temporary or main-database tables are left, foreign keys are on, and exactly main,
        // sys and c_demo are attached.
        EXPECT_EQ(number(next->query("SELECT COUNT(*) FROM temp.sqlite_schema")), 0);
        EXPECT_EQ(number(next->query("SELECT COUNT(*) FROM main.sqlite_schema")), 0);
        EXPECT_EQ(number(next->query("PRAGMA foreign_keys")), 1);
        std::set<std::string> files;
        for (const auto& row : next->query("PRAGMA database_list").rows)
            files.insert(std::get<std::string>(row.at(1)));
        files.erase("temp");
        EXPECT_EQ(files, (std::set<std::string>{"main", "sys", "c_demo"}));
        EXPECT_EQ(number(next->query("SELECT COUNT(*) FROM c_demo.T")), 3);
        pool.closeIdle();
    }
}

// The connection is kept while its company's file and that file's WAL and shared-memory files are
// deleted and replaced.
TEST_F(SqlitePoolTest, AFileReplacedWhileItsConnectionWaitedIsReadAfresh) {
    auto db = take("DEMO");
    mark(*db);
    pool.giveBack(config, std::move(db));

    // Another file takes the name, its rows still in its write-ahead log while the kept
    // connection is closed: the close must leave the new file's log alone.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file("DEMO") + suffix);
    RawConnection replacement(file("DEMO"));
    replacement.run("PRAGMA journal_mode = WAL");
    // With automatic checkpoints off, the new row stays in the replacement's WAL file, so losing
    // that file would lose the row.
    replacement.run("PRAGMA wal_autocheckpoint = 0");
    replacement.run("CREATE TABLE T (K INTEGER PRIMARY KEY, V TEXT NOT NULL)");
    replacement.run("INSERT INTO T (V) VALUES ('new')");

    auto next = take("DEMO");
    // No own changes: the pool did not hand out the connection opened on the old file.
    EXPECT_EQ(ownChanges(*next), 0);
    EXPECT_EQ(number(next->query("SELECT COUNT(*) FROM c_demo.T")), 1);
    next.reset();
    RawConnection reader(file("DEMO"));
    // After the pooled connection closes, a new reader still finds the row, so that close left the
    // new WAL in place.
    EXPECT_EQ(reader.count("T"), 1);
}

// For each writer, the columns a kept connection reports must follow an added column and a table
// rebuilt under the same name, matching a new connection.
TEST_F(SqlitePoolTest, KeptColumnsFollowTheTableThroughEveryWriter) {
    int added = 0;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        auto db = take("DEMO");
        const auto before = columnNames(db->columns("c_demo", "T"));
        // Asked twice in a row, the answer must be the same.
        EXPECT_EQ(before, columnNames(db->columns("c_demo", "T")));
        const std::string column = "ADDED" + std::to_string(++added);
        w.run(*this, *db, "ALTER TABLE c_demo.T ADD COLUMN " + column + " VARCHAR(8)");
        const auto after = columnNames(db->columns("c_demo", "T"));
        auto fresh = Database::open(config);
        fresh->ensureCompany("DEMO");
        EXPECT_EQ(after, columnNames(fresh->columns("c_demo", "T")));
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back(), column + " VARCHAR(8)");
        // The table renamed away and made again with its first columns.
        w.run(*this, *db, "ALTER TABLE c_demo.T RENAME TO T_OLD");
        EXPECT_TRUE(db->columns("c_demo", "T").empty());
        w.run(*this, *db, "CREATE TABLE c_demo.T (K INTEGER PRIMARY KEY, V TEXT NOT NULL)");
        w.run(*this, *db, "INSERT INTO c_demo.T (V) SELECT V FROM c_demo.T_OLD");
        w.run(*this, *db, "DROP TABLE c_demo.T_OLD");
        EXPECT_EQ(columnNames(db->columns("c_demo", "T")),
                  columnNames(fresh->columns("c_demo", "T")));
        EXPECT_EQ(columnNames(db->columns("c_demo", "T")), before);
        EXPECT_TRUE(db->columns("c_demo", "T_OLD").empty());
        pool.giveBack(config, std::move(db));
    }
}

// For each writer, queryStable must give the same count as a plain query after each write,
// including a drop and re-create of the table.
TEST_F(SqlitePoolTest, AStableAnswerFollowsEveryWriteAndEveryWriter) {
    // Each changes what the count below answers.
    const char* writes[] = {
        "INSERT INTO c_demo.T (V) VALUES ('x')",
        "UPDATE c_demo.T SET V = 'skip' WHERE K = (SELECT MIN(K) FROM c_demo.T WHERE V <> 'skip')",
        "DELETE FROM c_demo.T WHERE V = 'skip'",
        "DROP TABLE c_demo.T",
        "CREATE TABLE c_demo.T (K INTEGER PRIMARY KEY, V TEXT NOT NULL)",
        "INSERT INTO c_demo.T (V) VALUES ('y'), ('z')",
    };
    const std::string count = "SELECT COUNT(*) FROM c_demo.T WHERE V <> ?1";
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        auto db = take("DEMO");
        auto check = [&](const char* after) {
            SCOPED_TRACE(after);
            // Two parameter values, so an answer kept for one binding is never returned for the
            // other.
            for (const char* value : {"skip", "y"}) {
                const Params params{std::string(value)};
                const std::int64_t kept = number(db->queryStable(count, params));
                EXPECT_EQ(kept, number(db->query(count, params)));
                EXPECT_EQ(kept, number(db->queryStable(count, params)));
            }
        };
        check("first");
        for (const char* sql : writes) {
            // The table is gone between the drop and the create.
            if (std::string_view(sql).substr(0, 6) != "CREATE")
                check(sql);
            w.run(*this, *db, sql);
        }
        check("last");
        pool.giveBack(config, std::move(db));
    }
}

// The count of 4 seen inside the transaction must not be returned again after the rollback
// restores 3 rows.
TEST_F(SqlitePoolTest, AStableAnswerInsideATransactionIsNotKeptPastItsRollback) {
    auto db = take("DEMO");
    const std::string count = "SELECT COUNT(*) FROM c_demo.T";
    EXPECT_EQ(number(db->queryStable(count, kNoParams)), 3);
    db->begin();
    db->execute("INSERT INTO c_demo.T (V) VALUES ('uncommitted')");
    EXPECT_EQ(number(db->queryStable(count, kNoParams)), 4);
    db->rollback();
    EXPECT_EQ(number(db->queryStable(count, kNoParams)), 3);
}

TEST_F(SqlitePoolTest, ThreadsNeverShareAConnection) {
    std::mutex lock;
    std::set<Database*> held;
    std::atomic<int> shared{0};
    std::atomic<int> failed{0};
    // Four threads, two per company, each take and return a connection 20 times. The held set
    // records which connections are out, so the same pointer held twice at once counts as shared.
    auto work = [&](const char* company) {
        for (int i = 0; i < 20; ++i) {
            try {
                auto db = take(company);
                {
                    std::lock_guard guard(lock);
                    if (!held.insert(db.get()).second)
                        ++shared;
                }
                if (number(db->queryStable("SELECT COUNT(*) FROM " +
                                               Database::companySchema(company) + ".T",
                                           kNoParams)) != 3)
                    ++failed;
                {
                    std::lock_guard guard(lock);
                    held.erase(db.get());
                }
                pool.giveBack(config, std::move(db));
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failed;
            }
        }
    };
    std::vector<std::thread> threads;
    for (const char* company : {"DEMO", "OTHER", "DEMO", "OTHER"})
        threads.emplace_back(work, company);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(failed, 0);
    // The pool keeps at most 4 idle connections after all the returns.
    EXPECT_LE(pool.idle(), 4u);
}

TEST(StorePool, PostgresConnectionsAreNotKept) {
    StoreConfig config;
    try {
        // A cluster that cannot start makes this fail with its reason instead of passing silently.
        config = freshStore(Backend::Postgres);
    } catch (const std::exception& e) {
        GTEST_FAIL() << e.what();
    }
    const auto pool = std::make_shared<ConnectionPool>(4, 16);
    {
        PooledConnection session(pool, config);
        session.forCompany("DEMO");
        session->ensureCompany("DEMO");
        session->execute("CREATE TABLE c_demo.t (k INTEGER)");
        EXPECT_EQ(number(session->queryStable("SELECT COUNT(*) FROM c_demo.t", kNoParams)), 0);
        session->execute("INSERT INTO c_demo.t VALUES (1)");
        EXPECT_EQ(number(session->queryStable("SELECT COUNT(*) FROM c_demo.t", kNoParams)), 1);
    }
    // Even after the session's connection has been used, the pool holds no idle PostgreSQL
    // connection.
    EXPECT_EQ(pool->idle(), 0u);
}

} // namespace kormel::store::tests
