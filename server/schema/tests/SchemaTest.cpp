// Creating the system and company tables on both backends, the DDL splitter, and registered parts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SchemaFixture.h"
#include "kormel/schema/Resources.h"
#include "kormel/schema/Schema.h"

namespace kormel::schema::tests {
namespace {

// splitDdl drops comment and blank lines and cuts at semicolons outside quotes, so the ';' default
// survives. It strips trailing spaces, CR and the final semicolon, keeps a last statement that has
// no semicolon, and replaces {schema} with the quoted name.
TEST(SplitDdl, StatementsCommentsAndSchemaName) {
    const std::string ddl = "-- a comment\n"
                            "CREATE TABLE {schema}.\"A\" (\n"
                            "    \"X\" TEXT DEFAULT ';'\n"
                            ");\n"
                            "\n"
                            "  -- indented comment\n"
                            "CREATE TABLE IF NOT EXISTS {schema}.\"B\" (\"Y\" INTEGER);  \r\n"
                            "INSERT INTO {schema}.\"B\" VALUES (1)";
    const std::vector<std::string> expected = {
        "CREATE TABLE \"c_x\".\"A\" (\n    \"X\" TEXT DEFAULT ';'\n)",
        "CREATE TABLE IF NOT EXISTS \"c_x\".\"B\" (\"Y\" INTEGER)",
        "INSERT INTO \"c_x\".\"B\" VALUES (1)"};
    EXPECT_EQ(expected, splitDdl(ddl, "c_x"));
    // Text with only comments and blank lines gives no statements.
    EXPECT_TRUE(splitDdl("-- only\n\n", "s").empty());
}

TEST(EmbeddedFiles, DdlAndDemoDataAreCompiledIn) {
    for (const char* path : {"ddl/sys/00_core.sql", "ddl/company/00_core.sql",
                             "demo/company/AJSMB.tsv", "demo/sys/ADMMB.tsv"}) {
        SCOPED_TRACE(path);
        // embeddedFile looks paths up in data built into the program, not on disk.
        const auto data = embeddedFile(path);
        ASSERT_TRUE(data.has_value());
        EXPECT_FALSE(data->empty());
    }
    // An unknown path gives an empty optional rather than an exception.
    EXPECT_FALSE(embeddedFile("demo/nope.tsv").has_value());
    // embeddedFolder must return only entries under the folder asked for.
    for (const EmbeddedFile& f : embeddedFolder("demo/company"))
        EXPECT_TRUE(f.path.starts_with("demo/company/")) << f.path;
}

class SchemaCreation : public StoreTest {};

TEST_P(SchemaCreation, EveryTableExistsInItsSchemaAndCreationIsRepeatable) {
    // Two rounds check that creating over existing tables does not fail.
    for (int round = 0; round < 2; ++round) {
        createSystemSchema(*db);
        createCompanySchema(*db, "DEMO");
    }
    // System tables must exist only in sys, and company tables only in c_demo.
    for (std::string_view t : systemTables()) {
        EXPECT_TRUE(db->tableExists("sys", std::string(t))) << t;
        EXPECT_FALSE(db->tableExists("c_demo", std::string(t))) << t;
    }
    for (std::string_view t : companyTables()) {
        EXPECT_TRUE(db->tableExists("c_demo", std::string(t))) << t;
        EXPECT_FALSE(db->tableExists("sys", std::string(t))) << t;
    }
}

// The module's record: every field it declares (except the calculated MB005C) with its size;
// 0 marks a floating-point field.
TEST_P(SchemaCreation, DocumentTypeTableHoldsEveryFieldOfTheRecordWithItsSize) {
    createCompanySchema(*db, "DEMO");
    // Each size is the n expected in a declared type such as VARCHAR(n). 0 instead expects a Real
    // column, whatever its declared spelling.
    std::map<std::string, int> expected = {
        {"MB001", 2},     {"MB002", 4},        {"MB002C", 10},    {"MB003", 4},
        {"MB003C", 10},   {"MB004", 1},        {"MB005", 1},      {"MB006", 20},
        {"MB006C", 60},   {"MB007", 20},       {"MB007C", 60},    {"MB008", 20},
        {"MB008C", 60},   {"MB009", 20},       {"MB010", 20},     {"MB011", 20},
        {"MB012", 20},    {"MB012C", 60},      {"MB013", 20},     {"MB013C", 60},
        {"MB014", 20},    {"MB014C", 60},      {"MB015", 20},     {"MB015C", 60},
        {"MB016", 20},    {"MB016C", 60},      {"MB017", 20},     {"MB018", 6},
        {"MB019", 255},   {"MB020", 1},        {"MB021", 1},      {"MB022", 6},
        {"MB048", 1},     {"COMPANY", 10},     {"CREATOR", 10},   {"USR_GROUP", 10},
        {"MODIFIER", 10}, {"CREATE_DATE", 17}, {"MODI_DATE", 17}, {"FLAG", 0}};
    // Adds UDF01 to UDF12 as 255-character text and UDF51 to UDF62 as floating-point fields. For
    // example, i = 3 gives UDF03 and UDF53.
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        expected[(i < 10 ? "UDF0" : "UDF") + n] = 255;
        expected["UDF" + std::to_string(50 + i)] = 0;
    }
    const std::vector<store::ColumnInfo> columns = db->columns("c_demo", "AJSMB");
    std::map<std::string, const store::ColumnInfo*> byName;
    for (const store::ColumnInfo& c : columns)
        byName[c.name] = &c;
    // Matching counts, together with the name checks below, rule out any extra column.
    EXPECT_EQ(expected.size(), columns.size());
    for (const auto& [name, size] : expected) {
        SCOPED_TRACE(name);
        const auto found = byName.find(name);
        ASSERT_NE(byName.end(), found);
        const store::ColumnInfo& c = *found->second;
        if (size == 0) {
            EXPECT_EQ(store::ColumnType::Real, c.type) << c.declaredType;
        } else {
            EXPECT_EQ(store::ColumnType::Text, c.type) << c.declaredType;
            // The size is searched as "(n)" anywhere in the declared type, such as "(20)" in
            // VARCHAR(20).
            EXPECT_NE(std::string::npos, c.declaredType.find("(" + std::to_string(size) + ")"))
                << c.declaredType;
        }
        // Only MB001 and MB002 may be flagged as primary key.
        EXPECT_EQ(name == "MB001" || name == "MB002", c.primaryKey);
    }
}

TEST_P(SchemaCreation, RegisteredPartsJoinTheirSchemaKind) {
    // Parts are keyed by kind and name. The second company registration under "zz_test" replaces
    // ZZ_OLD with ZZ_CO before any schema is created.
    registerSchemaPart(
        SchemaKind::System, "zz_test",
        "-- test part\nCREATE TABLE IF NOT EXISTS {schema}.\"ZZ_SYS\" (\"A\" TEXT);\n");
    registerSchemaPart(SchemaKind::Company, "zz_test",
                       "CREATE TABLE IF NOT EXISTS {schema}.\"ZZ_OLD\" (\"A\" TEXT);\n");
    // The same name again replaces the part.
    registerSchemaPart(SchemaKind::Company, "zz_test",
                       "CREATE TABLE IF NOT EXISTS {schema}.\"ZZ_CO\" (\"A\" TEXT);\n");
    createSystemSchema(*db);
    createCompanySchema(*db, "ACME");
    // The parts are re-registered as empty text only after creation. The checks below show that
    // the tables already created stay.
    registerSchemaPart(SchemaKind::System, "zz_test", "");
    registerSchemaPart(SchemaKind::Company, "zz_test", "");
    EXPECT_TRUE(db->tableExists("sys", "ZZ_SYS"));
    // A missing ZZ_OLD proves the replacement. A missing ZZ_CO in sys proves a company part never
    // reaches the system schema.
    EXPECT_TRUE(db->tableExists("c_acme", "ZZ_CO"));
    EXPECT_FALSE(db->tableExists("c_acme", "ZZ_OLD"));
    EXPECT_FALSE(db->tableExists("sys", "ZZ_CO"));
}

TEST_P(SchemaCreation, CompanySchemasAreSeparate) {
    createCompanySchema(*db, "DEMO");
    createCompanySchema(*db, "ACME");
    // The row goes only into ACME's CMSMQ, and DEMO's copy of the table must stay empty.
    db->execute("INSERT INTO \"c_acme\".\"CMSMQ\" (\"MQ001\", \"MQ002\") VALUES ('1101', 'x')");
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_demo\".\"CMSMQ\""));
    EXPECT_EQ(1, scalar("SELECT COUNT(*) FROM \"c_acme\".\"CMSMQ\""));
}

KORMEL_BOTH_BACKENDS(SchemaCreation);

} // namespace
} // namespace kormel::schema::tests
