/*
 * Runs the named services against a fresh PostgreSQL database from the shared test cluster,
 * building the demo data in place rather than copying a prepared store. Each service is then
 * called once: value checks, a named query, confined SQL, a transactional delete, option storage,
 * a UDF query and a message lookup.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "kormel/schema/Demo.h"
#include "kormel/store/PgCluster.h"

namespace kormel::services {
namespace {

using testing::text;

// The same services on PostgreSQL: the catalogue's LIKE with "+", "$$" names, the confined
// delete and the upsert of options render and run there too.
TEST(PostgresServicesTest, ServicesRunOnPostgres) {
    store::StoreConfig config;
    config.backend = store::Backend::Postgres;
    config.connection = store::testing::PgCluster::shared().createDatabase();
    // The new database is empty, so initDemo and ensureCompany must run before findCompany. The
    // lookup is given lower-case "demo" and is expected to find the company created as "DEMO".
    auto db = store::Database::open(config);
    schema::initDemo(*db);
    db->ensureCompany("DEMO");
    NamedServices services(*db, SessionIdentity{"DS", *findCompany(*db, "demo"), false});

    auto name = services.checkValue("CMSMQ", "08", {"1101", "C0"});
    ASSERT_TRUE(name);
    EXPECT_EQ(text(name->front()), "资产取得单");
    // A lookup that matches nothing gives a result that tests false instead of throwing.
    EXPECT_FALSE(services.checkValue("ACTMA", "06", {"1002"}));
    EXPECT_EQ(text(services.checkValue("ACTMA", "78", {"1601"})->front()), "160101");
    EXPECT_EQ(text(services.checkValue("ACTMA", "69", {"工商"})->front()), "100201");
    EXPECT_EQ(services.queryData("NUMFD", "01", {"ajsmb"}).size(), 3u);

    Rows rows = services.simpleSql(
        "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='RMB'",
        {"MF001", "MF004"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(rows[0][1]), "2");
    EXPECT_ANY_THROW(services.simpleSql("SELECT * FROM USERS", {}));

    services.transactionSql({"DELETE FROM ATTACH WHERE Parent = 'AJSI05' AND 1 = 1"});
    // This counts the whole ATTACH table, not just the AJSI05 rows, so it also shows nothing else
    // was left in it.
    auto left = db->query("SELECT COUNT(*) FROM \"sys\".\"ATTACH\"");
    EXPECT_EQ(text(left.rows[0][0]), "0");

    // The same path is written twice, and the section reads back with a single element holding the
    // second value, so the second write replaces the option rather than adding one.
    services.setUserDefine("DS", "AJSI05", "InputSettings001/IsFocusPageOne", "False");
    services.setUserDefine("DS", "AJSI05", "InputSettings001/IsFocusPageOne", "True");
    EXPECT_EQ(services.userDefine("DS", "AJSI05", "InputSettings001"),
              "<InputSettings001><IsFocusPageOne>True</IsFocusPageOne></InputSettings001>");
    EXPECT_EQ(text(services.queryUdfData("SELECT 5 ", {}).front().front()), "5");
    EXPECT_EQ(services.message("E", "100009", "437"),
              "The account does not exist or is not a detail account!");
}

} // namespace
} // namespace kormel::services
