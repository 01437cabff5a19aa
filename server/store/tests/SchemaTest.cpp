// Company schemas, table and column lookup, and the statement cache across shape changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreFixture.h"

namespace kormel::store::tests {
namespace {

// Each test gets a fresh store from StoreTest, with company "DEMO" already ensured, and runs once
// for each backend listed at the bottom of the file.
class Schema : public StoreTest {};

TEST_P(Schema, CompanyTablesAndColumnsAreFoundWhereTheyWereCreated) {
    // SetUp already ensured "DEMO", so this repeated call must succeed and change nothing.
    db->ensureCompany("DEMO"); // again: nothing changes
    db->ensureCompany("Other_2");
    // Checked before the CREATE, so the later true result can only come from that statement.
    EXPECT_FALSE(db->tableExists("c_demo", "ITEM"));
    // Identifiers are quoted, so the table and column names keep their upper case; the blob column
    // uses each backend's own type name.
    db->execute("CREATE TABLE \"c_demo\".\"ITEM\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, "
                "\"NAME\" VARCHAR(40) NOT NULL, \"PRICE\" NUMERIC(12,2), \"NOTE\" TEXT, "
                "\"PIC\" " +
                blobType(GetParam()) + ")");
    // A same-shaped name in a second schema, so the lookups below can show they never cross
    // schemas.
    db->execute("CREATE TABLE \"sys\".\"USERS\" (\"ID\" INTEGER)");

    struct Lookup {
        const char* schema;
        const char* table;
        bool exists;
    };
    // Cases: the same table in another company, in sys, the name in lower case (a quoted name is
    // matched by exact case), and a schema that was never created.
    for (const Lookup& l : {Lookup{"c_demo", "ITEM", true}, Lookup{"c_other_2", "ITEM", false},
                            Lookup{"sys", "ITEM", false}, Lookup{"sys", "USERS", true},
                            Lookup{"c_demo", "item", false}, Lookup{"c_absent", "ITEM", false}}) {
        SCOPED_TRACE(std::string(l.schema) + "." + l.table);
        EXPECT_EQ(l.exists, db->tableExists(l.schema, l.table));
    }

    // Columns are expected in declaration order, which the index loop below relies on.
    const std::vector<ColumnInfo> columns = db->columns("c_demo", "ITEM");
    struct Expected {
        const char* name;
        ColumnType type;
        bool notNull;
        bool primaryKey;
    };
    // Declared types fold into coarse kinds: VARCHAR and TEXT both give Text, NUMERIC(12,2) gives
    // Real, and either blob spelling gives Blob.
    const std::vector<Expected> expected = {{"ID", ColumnType::Integer, true, true},
                                            {"NAME", ColumnType::Text, true, false},
                                            {"PRICE", ColumnType::Real, false, false},
                                            {"NOTE", ColumnType::Text, false, false},
                                            {"PIC", ColumnType::Blob, false, false}};
    // ASSERT rather than EXPECT, so the loop never indexes past the returned columns.
    ASSERT_EQ(expected.size(), columns.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, columns[i].name);
        // Prints the backend's declared type when the kind does not match.
        EXPECT_EQ(expected[i].type, columns[i].type) << columns[i].declaredType;
        EXPECT_EQ(expected[i].notNull, columns[i].notNull);
        EXPECT_EQ(expected[i].primaryKey, columns[i].primaryKey);
    }
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(db->columns("c_demo", "NOPE").empty());
}

TEST_P(Schema, CompanyDataStaysInItsOwnSchemaAcrossConnections) {
    db->ensureCompany("ACME");
    for (const char* schema : {"c_demo", "c_acme"})
        db->execute("CREATE TABLE \"" + std::string(schema) + "\".\"T\" (\"V\" TEXT)");
    db->execute("INSERT INTO \"c_acme\".\"T\" VALUES ('acme')");
    // A second connection to the same store, opened after the insert, with no transaction open on
    // either side.
    auto other = openAgain();
    other->ensureCompany("acme"); // the same schema whatever the case of the name
    // The row shows up in c_acme only, so each company's table T is a separate table.
    EXPECT_EQ(0, countRows(*other, "\"c_demo\".\"T\""));
    EXPECT_EQ(1, countRows(*other, "\"c_acme\".\"T\""));
}

// The same SQL text is run before and after an ALTER; the second result must show the table's new
// shape, not the one-column shape of the first run.
TEST_P(Schema, CachedStatementFollowsATableThatChangedShape) {
    db->execute("CREATE TABLE \"c_demo\".\"S\" (\"A\" INTEGER)");
    db->execute("INSERT INTO \"c_demo\".\"S\" VALUES (1)");
    const std::string all = "SELECT * FROM \"c_demo\".\"S\"";
    EXPECT_EQ(1u, db->query(all).columns.size());
    db->execute("ALTER TABLE \"c_demo\".\"S\" ADD COLUMN \"B\" TEXT");
    const ResultSet r = db->query(all);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), r.columns);
    ASSERT_EQ(1u, r.rows.size());
    // The row that existed before the ALTER reads NULL in the new column, which Value holds as
    // std::monostate.
    EXPECT_EQ(Value(std::monostate{}), r.rows[0][1]);
}

// A plain TEST with no database: companySchema is static and only maps a name to a schema name.
TEST(CompanySchema, NamesAreCheckedAndFolded) {
    // Folding adds "c_" and lowers the case: "DEMO" gives "c_demo", "A_1" gives "c_a_1".
    EXPECT_EQ("c_demo", Database::companySchema("DEMO"));
    EXPECT_EQ("c_a_1", Database::companySchema("A_1"));
    // Refused: empty, space, quote, semicolon, non-ASCII, dot, and a 61-character name.
    for (const char* bad : {"", "a b", "x\"y", "a;b", "中文", "a.b",
                            "0123456789012345678901234567890123456789012345678901234567890"}) {
        SCOPED_TRACE(bad);
        try {
            Database::companySchema(bad);
            // ADD_FAILURE rather than FAIL, so the remaining names are still checked.
            ADD_FAILURE() << "accepted";
        } catch (const StoreError& e) {
            // Only a StoreError is caught; any other exception escapes and fails the test.
            EXPECT_EQ(ErrorKind::Usage, e.kind());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Schema, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
} // namespace kormel::store::tests
