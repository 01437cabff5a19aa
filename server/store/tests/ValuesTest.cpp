// Values go in through bound parameters and come back with the same type and bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "StoreFixture.h"

namespace kormel::store::tests {
namespace {

class Values : public StoreTest {};

// A label for the trace and a value that is bound, stored and expected back unchanged.
struct RoundTrip {
    const char* what;
    Value value;
};

TEST_P(Values, EveryKindOfValueRoundTripsThroughItsColumn) {
    // One column per kind of value; each row fills only ID and the column under test.
    db->execute("CREATE TABLE \"c_demo\".\"V\" (\"ID\" INTEGER PRIMARY KEY, \"T\" VARCHAR(200), "
                "\"I\" BIGINT, \"R\" DOUBLE PRECISION, \"B\" " +
                blobType(GetParam()) + ")");
    // The quotes, SQL text and placeholder-like texts must pass through binding unchanged, as none
    // of them is ever spliced into the statement.
    const std::vector<RoundTrip> texts = {
        {"chinese", std::string("客户名称：北京公司")},
        {"quotes", std::string("it's \"quoted\" '' \\")},
        {"injection", std::string("'); DROP TABLE \"c_demo\".\"V\"; --")},
        {"empty", std::string()},
        {"placeholder look-alikes", std::string("$1 ?1 :a @b")},
        {"null", std::monostate{}},
    };
    // The int64 extremes must come back with no narrowing.
    const std::vector<RoundTrip> integers = {
        {"zero", std::int64_t{0}},
        {"negative", std::int64_t{-42}},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"null", std::monostate{}},
    };
    // 0.1 and 1/3 are inexact and 4.9e-320 is subnormal; the comparison is exact, so every bit
    // must survive.
    const std::vector<RoundTrip> reals = {
        {"tenth", 0.1},     {"third", 1.0 / 3.0}, {"large", -1.5e300},
        {"tiny", 4.9e-320}, {"whole", 2.0},       {"null", std::monostate{}},
    };
    // The length 5 keeps the embedded zero bytes, which a C-string constructor would cut at the
    // first one.
    const std::vector<RoundTrip> blobs = {
        {"bytes with zeros", Blob{std::string("\x00\x01\xff\x00x", 5)}},
        {"empty blob", Blob{}},
        {"null", std::monostate{}},
    };
    // Holds references to the case vectors above, which stay alive for the whole loop.
    struct Column {
        const char* name;
        const std::vector<RoundTrip>& cases;
        ColumnType type;
    };
    const std::vector<Column> columns = {{"T", texts, ColumnType::Text},
                                         {"I", integers, ColumnType::Integer},
                                         {"R", reals, ColumnType::Real},
                                         {"B", blobs, ColumnType::Blob}};
    // Incremented once per case, so every insert gets a new key and the select by ID finds just
    // that row.
    std::int64_t id = 0;
    for (const Column& column : columns) {
        for (const RoundTrip& c : column.cases) {
            SCOPED_TRACE(std::string(column.name) + ": " + c.what);
            ++id;
            const std::string col = "\"" + std::string(column.name) + "\"";
            // execute returns the number of affected rows.
            ASSERT_EQ(1,
                      db->execute("INSERT INTO \"c_demo\".\"V\" (\"ID\", " + col + ") VALUES (" +
                                      (GetParam() == Backend::Sqlite ? "?1, ?2" : "$1, $2") + ")",
                                  {id, c.value}));
            // Only the ID, an integer the test counts itself, is written into the SQL as digits.
            const ResultSet r = db->query(
                "SELECT " + col + " FROM \"c_demo\".\"V\" WHERE \"ID\" = " + std::to_string(id));
            ASSERT_EQ(1u, r.rows.size());
            // Even for the null cases, the result type is expected to be the column's kind.
            EXPECT_EQ(column.type, r.types.at(0));
            // Value equality compares the variant alternative too, so "" differs from NULL and 2.0
            // from integer 2.
            EXPECT_EQ(c.value, r.rows[0][0]);
        }
    }
}

TEST_P(Values, TextParameterMatchesStoredTextExactly) {
    const std::string p1 = GetParam() == Backend::Sqlite ? "?1" : "$1";
    db->execute("CREATE TABLE \"c_demo\".\"K\" (\"K\" VARCHAR(20))");
    // The keys differ only by case, a trailing space, or one character against two.
    for (const char* key : {"A", "a", "A ", "中", "中文"})
        db->execute("INSERT INTO \"c_demo\".\"K\" VALUES (" + p1 + ")", {std::string(key)});
    struct Case {
        const char* key;
        std::int64_t matches;
    };
    // "A" must match only "A", neither "a" nor "A ", and "中" must not match "中文".
    for (const Case& c : {Case{"A", 1}, Case{"中", 1}, Case{"中文", 1}, Case{"B", 0}}) {
        SCOPED_TRACE(c.key);
        const ResultSet r = db->query("SELECT COUNT(*) FROM \"c_demo\".\"K\" WHERE \"K\" = " + p1,
                                      {std::string(c.key)});
        // COUNT(*) comes back as an int64 Value.
        EXPECT_EQ(Value(c.matches), r.rows.at(0).at(0));
    }
}

// No table is involved, so every result type comes from the computed values alone.
TEST_P(Values, ExpressionColumnsTakeTheTypeOfTheirValues) {
    const ResultSet r = db->query("SELECT 1 + 2 AS \"N\", 'x' || 'y' AS \"S\", 1.5 * 2 AS \"R\"");
    ASSERT_EQ(1u, r.rows.size());
    EXPECT_EQ((std::vector<std::string>{"N", "S", "R"}), r.columns);
    EXPECT_EQ(1u, r.columnIndex("S"));
    // The lookup is by exact case; a name it cannot find gives columns.size().
    EXPECT_EQ(r.columns.size(), r.columnIndex("s"));
    EXPECT_EQ((std::vector<ColumnType>{ColumnType::Integer, ColumnType::Text, ColumnType::Real}),
              r.types);
    // 1.5 * 2 must come back as Real 3.0, not as Integer 3.
    EXPECT_EQ((std::vector<Value>{std::int64_t{3}, std::string("xy"), 3.0}), r.rows[0]);
}

// Runs every Values test once per backend, named Sqlite or Postgres.
INSTANTIATE_TEST_SUITE_P(Backends, Values, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

} // namespace
} // namespace kormel::store::tests
