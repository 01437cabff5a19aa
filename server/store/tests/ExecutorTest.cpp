// The SQL front end's output run on both backends: the same client text gives the same rows.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "kormel/sql/FrontEnd.h"
#include "kormel/store/Executor.h"

namespace kormel::store::tests {
namespace {

sql::Policy demoPolicy() {
    sql::Policy policy;
    policy.companyDatabase = "DEMO";
    policy.companyTables = {"AJSMB"};
    policy.systemTables = {"ADMMR"};
    policy.writes = {{sql::StatementKind::Update, "AJSMB"}};
    return policy;
}

class Executor : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            // Index 0 is SQLite and index 1 is PostgreSQL, which the comparison in the first test
            // relies on.
            for (Backend backend : {Backend::Sqlite, Backend::Postgres}) {
                // The entry is added before opening, so TearDown also sees a store whose open or
                // fill throws.
                Store& s = stores.emplace_back();
                s.config = freshStore(backend);
                s.db = Database::open(s.config);
                s.db->ensureCompany("DEMO");
                fill(*s.db);
            }
        } catch (const std::exception& e) {
            // Any failure to create, open or fill a store ends the test before it runs.
            GTEST_FAIL() << e.what();
        }
    }

    void TearDown() override {
        for (Store& s : stores) {
            // The connection is closed before its folder is removed.
            s.db.reset();
            // The error_code overload keeps a failed removal from throwing out of TearDown.
            std::error_code ec;
            // A store whose config was never set has an empty folder and is skipped.
            if (!s.config.folder.empty())
                std::filesystem::remove_all(s.config.folder, ec);
        }
    }

    static void fill(Database& db) {
        db.execute("CREATE TABLE \"c_demo\".\"AJSMB\" (\"MB001\" VARCHAR(20) PRIMARY KEY, "
                   "\"MB002\" VARCHAR(60), \"MB003\" DOUBLE PRECISION, \"MB004\" INTEGER)");
        // A table in the "sys" schema, used as the join's other side.
        db.execute("CREATE TABLE \"sys\".\"ADMMR\" (\"MR001\" VARCHAR(20), \"MR002\" TEXT)");
        // Placeholders are ?N on SQLite and $N on PostgreSQL.
        const std::string p = db.backend() == Backend::Sqlite ? "?" : "$";
        const std::string insert = "INSERT INTO \"c_demo\".\"AJSMB\" VALUES (" + p + "1, " + p +
                                   "2, " + p + "3, " + p + "4)";
        // The rows hold a quote, non-ASCII text, a negative and a zero double, and a NULL in each
        // of MB002 to MB004, so the cases cover all of these.
        const std::vector<Params> rows = {
            {std::string("A1"), std::string("北京公司"), 1.5, std::int64_t{5}},
            {std::string("A'2"), std::string("It's"), std::monostate{}, std::int64_t{7}},
            {std::string("B1"), std::string("上海分公司"), -2.25, std::monostate{}},
            {std::string("B2"), std::monostate{}, 0.0, std::int64_t{5}},
        };
        for (const Params& row : rows)
            db.execute(insert, row);
        db.execute("INSERT INTO \"sys\".\"ADMMR\" VALUES ('A1', '管理员'), ('B1', 'guest')");
    }

    struct Store {
        StoreConfig config;
        std::unique_ptr<Database> db;
    };
    std::vector<Store> stores;
};

TEST_F(Executor, ClientTextsGiveTheSameRowsOnBothBackends) {
    struct Case {
        const char* text;
        std::size_t rows;
    };
    // Traced against fill: '%公司%' matches A1 and B1 (B2's MB002 is NULL); MB004 = '5' matches A1
    // and B2; GROUP BY MB004 gives the three groups 5, 7 and NULL; UPPER(MB001) LIKE 'a%' expects
    // A1 and A'2.
    const std::vector<Case> cases = {
        {"SELECT MB001, MB002 FROM AJSMB WHERE MB002 LIKE '%公司%' ORDER BY MB001", 2},
        {"select top 2 MB001 from $$AJSMB order by MB001 desc", 2},
        {"SELECT MB001, MB002 + '-' + MB001 FROM DEMO..AJSMB WHERE MB001 IN ('A1', 'A''2') "
         "ORDER BY MB001",
         2},
        {"SELECT MB001 FROM AJSMB WHERE MB002 IS NULL OR MB002 = 'It''s' ORDER BY MB001", 2},
        {"SELECT MB001, MB003 FROM AJSMB ORDER BY MB003, MB001", 4},
        {"SELECT MB001 FROM AJSMB WHERE MB004 = '5' ORDER BY MB001", 2},
        {"SELECT MB004, COUNT(*) FROM AJSMB GROUP BY MB004 ORDER BY MB004", 3},
        {"SELECT A.MB001, R.MR002 FROM AJSMB A JOIN ADMMR R ON A.MB001 = R.MR001 "
         "ORDER BY A.MB001",
         2},
        {"SELECT MB001 FROM AJSMB WHERE UPPER(MB001) LIKE 'a%' ORDER BY MB001", 2},
    };
    const sql::Policy policy = demoPolicy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<ResultSet, 2> results;
        for (std::size_t i = 0; i < stores.size(); ++i) {
            Database& db = *stores[i].db;
            const sql::Translation t =
                sql::translateStatement(c.text, policy, db.renderTarget("DEMO"));
            // A refused text would leave nothing to run, so the test stops here.
            ASSERT_FALSE(t.refusal.refused()) << t.refusal.reason;
            results[i] = runQuery(db, t, policy.limits);
        }
        EXPECT_EQ(c.rows, results[0].rows.size());
        // Equality of values alone is not enough: the reported column types must match too.
        EXPECT_EQ(results[0].rows, results[1].rows);
        EXPECT_EQ(results[0].types, results[1].types);
    }
}

TEST_F(Executor, BoundValuesReachTheRightRowsAndWritesCountThem) {
    const sql::Policy policy = demoPolicy();
    for (Store& s : stores) {
        SCOPED_TRACE(s.db->backend() == Backend::Sqlite ? "sqlite" : "postgres");
        const sql::RenderTarget target = s.db->renderTarget("DEMO");
        const sql::Translation update = sql::translateStatement(
            "UPDATE AJSMB SET MB002 = '改名''s' WHERE MB004 = 5", policy, target);
        ASSERT_FALSE(update.refusal.refused()) << update.refusal.reason;
        EXPECT_EQ(2, runStatement(*s.db, update));

        const sql::Translation read = sql::translateStatement(
            "SELECT MB001 FROM AJSMB WHERE MB002 = '改名''s' ORDER BY MB001", policy, target);
        const ResultSet r = runQuery(*s.db, read);
        EXPECT_EQ((std::vector<std::vector<Value>>{{std::string("A1")}, {std::string("B2")}}),
                  r.rows);
    }
}

TEST_F(Executor, PolicyLimitsAndRefusalsStopTheStatement) {
    sql::Policy policy = demoPolicy();
    // Four rows are stored, so a whole-table read is one past this limit.
    policy.limits.maxResultRows = 3;
    for (Store& s : stores) {
        SCOPED_TRACE(s.db->backend() == Backend::Sqlite ? "sqlite" : "postgres");
        const sql::RenderTarget target = s.db->renderTarget("DEMO");
        const auto all = sql::translateStatement("SELECT * FROM AJSMB", policy, target);
        try {
            // The limits are passed with this call only.
            runQuery(*s.db, all, policy.limits);
            ADD_FAILURE() << "four rows passed a limit of three";
        } catch (const StoreError& e) {
            EXPECT_EQ(ErrorKind::ResultTooLarge, e.kind());
        }
        // The policy's limits held for that call only.
        EXPECT_EQ(4u, runQuery(*s.db, all).rows.size());

        const auto write =
            sql::translateStatement("DELETE FROM AJSMB WHERE MB001 = 'A1'", policy, target);
        // The policy allows UPDATE on AJSMB and no DELETE, so the front end refuses this text.
        ASSERT_TRUE(write.refusal.refused());
        try {
            runStatement(*s.db, write);
            ADD_FAILURE() << "a refused text ran";
        } catch (const StoreError& e) {
            EXPECT_EQ(ErrorKind::Refused, e.kind());
            // The error's message carries the front end's reason for refusing.
            EXPECT_NE(std::string::npos, e.message().find(write.refusal.reason)) << e.what();
        }
        // Still four rows: the refused DELETE did not reach the database.
        EXPECT_EQ(4u, runQuery(*s.db, all).rows.size());
    }
}

} // namespace
} // namespace kormel::store::tests
