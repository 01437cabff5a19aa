// Sessions one after another on the connections the server keeps: each sees its own company
// only, and the rows and columns as they are now, whoever changed them in between.
#include <functional>

#include "AppFixture.h"
#include "kormel/store/ApartConnection.h"
#include "kormel/store/ConnectionPool.h"

namespace kormel::app::tests {

namespace {

class SessionPoolTest : public AppSqliteTest {
public:
    std::string demoFile() const {
        return (std::filesystem::path(config.folder) / "c_demo.db").string();
    }
};

// Runs a statement on the store as another session (a connection of its own) or another
// process (a plain SQLite connection to the company's file) would.
struct Writer {
    const char* name;
    std::function<void(SessionPoolTest& test, const std::string& sql)> run;
};

// A plain SQLite connection's run of one statement, the company's file attached as c_demo.
void runApart(const std::string& file, const std::string& sql) {
    store::testing::ApartConnection apart(":memory:");
    apart.run("ATTACH DATABASE '" + file + "' AS c_demo");
    apart.run(sql);
}

} // namespace

TEST_F(SessionPoolTest, ASessionOfAnotherCompanyNeverHoldsTheFirstCompanysConnection) {
    schema::createCompanySchema(*db, "OTHERDB");
    db->execute(
        R"(INSERT INTO sys."USER_COMPANIES" ("USER_ID","COMPANY_ID") VALUES ('ADMIN','OTHER'))");
    db->execute(R"(INSERT INTO "c_otherdb"."AJSMB" ("MB001","MB002","FLAG") VALUES ('O1','X',1))");
    addRow("D1", "A", nullptr);
    addRow("D1", "B", nullptr);
    const auto pool = store::ConnectionPool::shared();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            auto demo = session();
            EXPECT_EQ(demo->GetRecCount(), 2);
        }
        SessionContext context;
        context.store = config;
        context.trusted = true;
        auto other = std::make_shared<TKormelSession>(context);
        ASSERT_EQ(other->Connect(loginArray("AJSI05", "ADMIN", "OTHER", "OTHERDB")), 0);
        auto c = client(other);
        c.data->Open();
        EXPECT_EQ(other->GetRecCount(), 1);
        EXPECT_EQ(c.data->FieldByName("MB001")->AsString(), "O1");
        // The first company's connection still waits for its company, untouched.
        auto kept = pool->take(config, "DEMO");
        EXPECT_EQ(kept->companySchemas(), std::vector<std::string>{"c_demo"});
        pool->giveBack(config, std::move(kept));
    }
    // Each company's connection went back under its own company.
    for (const char* company : {"DEMO", "OTHERDB"}) {
        auto kept = pool->take(config, company);
        EXPECT_EQ(kept->companySchemas(),
                  std::vector<std::string>{store::Database::companySchema(company)});
    }
}

TEST_F(SessionPoolTest, CountAndFieldsFollowWhatOthersChangedBetweenSessions) {
    const Writer writers[] = {
        {"another session", [](SessionPoolTest& t, const std::string& sql) { t.db->execute(sql); }},
        {"another process",
         [](SessionPoolTest& t, const std::string& sql) { runApart(t.demoFile(), sql); }},
    };
    addRow("D1", "A", nullptr);
    int written = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        std::int64_t before = 0;
        {
            auto s = session();
            auto c = client(s);
            c.data->Open();
            before = s->GetRecCount();
            EXPECT_EQ(before, count());
        }
        const std::string column = "EXTRA" + std::to_string(++written);
        w.run(*this, R"(INSERT INTO "c_demo"."AJSMB" ("MB001","MB002","FLAG") VALUES ('W',')" +
                         column + "',1)");
        {
            auto s = session();
            EXPECT_EQ(s->GetRecCount(), before + 1);
        }
        w.run(*this, R"(ALTER TABLE "c_demo"."AJSMB" ADD COLUMN ")" + column + R"(" VARCHAR(10))");
        w.run(*this, R"(DELETE FROM "c_demo"."AJSMB" WHERE "MB001" = 'W')");
        {
            auto s = session();
            auto c = client(s);
            c.data->Open();
            EXPECT_NE(c.data->FindField(column), nullptr);
            EXPECT_EQ(s->GetRecCount(), before);
        }
    }
}

} // namespace kormel::app::tests
