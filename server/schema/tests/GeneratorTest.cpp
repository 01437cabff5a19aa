// The synthetic company: row counts, every reference resolvable, registration, and refusals.
#include <gtest/gtest.h>

#include <string>

#include "SchemaFixture.h"
#include "kormel/schema/Generator.h"
#include "kormel/schema/Schema.h"
#include "kormel/store/StoreError.h"

namespace kormel::schema::tests {
namespace {

// A fixture with no members of its own. Each test gets StoreTest's fresh store and db, and
// KORMEL_BOTH_BACKENDS at the end runs it on SQLite and PostgreSQL.
class SyntheticCompany : public StoreTest {};

TEST_P(SyntheticCompany, RowsAndTheirReferencesExist) {
    const std::size_t rows = 2345;
    // With 2345 rows requested, the returned settings count must equal the request. The other
    // returned counts are checked against the real table sizes rather than against fixed numbers.
    const GeneratedCounts counts = generateCompany(*db, "BENCH", rows);
    EXPECT_EQ(rows, counts.settings);
    EXPECT_EQ(static_cast<std::int64_t>(rows),
              scalar("SELECT COUNT(*) FROM \"c_bench\".\"AJSMB\""));
    EXPECT_EQ(static_cast<std::int64_t>(counts.documentTypes),
              scalar("SELECT COUNT(*) FROM \"c_bench\".\"CMSMQ\""));
    EXPECT_EQ(static_cast<std::int64_t>(counts.accounts),
              scalar("SELECT COUNT(*) FROM \"c_bench\".\"ACTMA\""));
    // Every nature is present in turn.
    EXPECT_EQ(10, scalar("SELECT COUNT(DISTINCT \"MB001\") FROM \"c_bench\".\"AJSMB\""));
    // This counts AJSMB rows whose MB002 and MB001 match no CMSMQ row on MQ001 and MQ003. Zero
    // means every such pair resolves.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_bench\".\"AJSMB\" m WHERE NOT EXISTS (SELECT 1 "
                        "FROM \"c_bench\".\"CMSMQ\" q WHERE q.\"MQ001\" = m.\"MB002\" AND "
                        "q.\"MQ003\" = m.\"MB001\")"));
    // Every MB003 must name a CMSMQ row whose MQ003 is '91'.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_bench\".\"AJSMB\" m WHERE NOT EXISTS (SELECT 1 "
                        "FROM \"c_bench\".\"CMSMQ\" q WHERE q.\"MQ001\" = m.\"MB003\" AND "
                        "q.\"MQ003\" = '91')"));
    // Each of these three fields must name an existing ACTMA row by MA001. SCOPED_TRACE reports
    // which field failed.
    for (const char* field : {"MB006", "MB007", "MB012"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(0, scalar(std::string("SELECT COUNT(*) FROM \"c_bench\".\"AJSMB\" m WHERE NOT "
                                        "EXISTS (SELECT 1 FROM \"c_bench\".\"ACTMA\" a WHERE "
                                        "a.\"MA001\" = m.\"") +
                            field + "\")"));
    }
    // Generation also registers the company in sys.COMPANIES, with the company id used as the
    // database name.
    EXPECT_EQ(1, scalar("SELECT COUNT(*) FROM \"sys\".\"COMPANIES\" WHERE \"COMPANY_ID\" = 'BENCH' "
                        "AND \"DB_NAME\" = 'BENCH'"));
}

// The first call leaves 10 rows. A second generation into the same company throws StoreError and
// leaves those 10 rows untouched. A request for 10*36*36*36+1 = 466561 rows is refused even for a
// company that holds nothing.
TEST_P(SyntheticCompany, RefusesACompanyThatHoldsDataAndTooManyRows) {
    generateCompany(*db, "BENCH", 10);
    EXPECT_THROW(generateCompany(*db, "BENCH", 10), store::StoreError);
    EXPECT_EQ(10, scalar("SELECT COUNT(*) FROM \"c_bench\".\"AJSMB\""));
    EXPECT_THROW(generateCompany(*db, "HUGE", 10 * 36 * 36 * 36 + 1), store::StoreError);
}

// The benchmark size, on the embedded backend only (CI time).
TEST(GeneratorSize, HundredThousandRowsOnSqlite) {
    // This test is not parameterized, so StoreTest's SetUp and TearDown do not run. It opens its
    // own SQLite store and deletes the folder itself.
    store::StoreConfig config = freshStore(Backend::Sqlite);
    {
        // The inner block destroys db before remove_all deletes the folder that holds its files.
        auto db = store::Database::open(config);
        generateCompany(*db, "BENCH", 100000);
        const store::ResultSet r = db->query("SELECT COUNT(*), COUNT(DISTINCT \"MB002\") FROM "
                                             "\"c_bench\".\"AJSMB\"");
        EXPECT_EQ(store::Value(std::int64_t{100000}), r.rows[0][0]);
        // A distinct MB002 count equal to the row count means all 100000 rows have different MB002
        // values.
        EXPECT_EQ(store::Value(std::int64_t{100000}), r.rows[0][1]);
    }
    std::filesystem::remove_all(config.folder);
}

KORMEL_BOTH_BACKENDS(SyntheticCompany);

} // namespace
} // namespace kormel::schema::tests
