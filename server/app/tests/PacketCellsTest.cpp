// Packet rows made from a backend's rows as they are read must carry exactly the fields made
// from the same rows read first into values (moved out or copied), for every kind of field and
// every kind of stored value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kormel/app/CodeBorder.h"
#include "kormel/app/PacketCells.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/store/Database.h"

namespace kormel::app::tests {
namespace {

using store::Value;

rt::PacketFieldDef field(const char* name, rt::PacketFieldType type, int size = 0) {
    rt::PacketFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    return def;
}

std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// A field as the client reads it: its variant type and bytes.
std::string shown(const rt::Variant& v) {
    return std::to_string(v.Type()) + ":" + (v.IsNull() ? std::string("NULL") : v.AsString());
}

std::vector<std::string> shown(const rt::PacketRow& row) {
    std::vector<std::string> out;
    for (const rt::Variant& v : row)
        out.push_back(shown(v));
    return out;
}

TEST(PacketCells, RowReadInPlaceGivesTheFieldsOfTheStoredRow) {
    const store::StoreConfig config = schema::testing::freshStore(store::Backend::Sqlite, "cells");
    auto db = store::Database::open(config);
    db->ensureCompany("demo");
    const rt::PacketFieldDefs defs = {
        field("S4", rt::PacketFieldType::String, 4),
        field("S255", rt::PacketFieldType::String, 255),
        field("S0", rt::PacketFieldType::String),
        field("M", rt::PacketFieldType::Memo),
        field("I", rt::PacketFieldType::Integer),
        field("L", rt::PacketFieldType::Largeint),
        field("F", rt::PacketFieldType::Float),
        field("B", rt::PacketFieldType::Blob),
        field("D", rt::PacketFieldType::DateTime),
    };
    // Untyped columns keep each value as it was bound; every row holds one value in every
    // column, and one column more that no field reads (as a sort value would be).
    std::string create = "CREATE TABLE \"c_demo\".\"T\" (\"ID\" INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO \"c_demo\".\"T\" VALUES (?1";
    for (std::size_t i = 0; i < defs.size(); ++i) {
        create += ", \"" + defs[i].Name + "\"";
        insert += ", ?2";
    }
    db->execute(create + ", \"EXTRA\")");
    const std::vector<Value> values = {
        Value(),
        Value(std::string()),
        Value("abc"),
        Value("abcdefgh"),
        Value("中文字符"),
        Value("a中文"),
        Value("€ and \xF0\x9F\x98\x80"),
        Value("ASCII past sixteen bytes"),
        Value("12345678中文"),
        Value(std::string(300, 'a')),
        Value("x" + repeated("中", 100)), // past the stack buffer of the conversion
        Value(" 12.6 "),
        Value("x"),
        Value(std::int64_t{7}),
        Value(std::int64_t{-1099511627776}),
        Value(2.5),
        Value(-0.5),
        Value(1e300),
        Value(store::Blob{std::string("a\0b", 3)}),
        Value(store::Blob{}),
    };
    std::int64_t id = 0;
    for (const Value& v : values)
        db->execute(insert + ", ?2)", {std::int64_t{++id}, v});
    const std::string select = "SELECT * FROM \"c_demo\".\"T\" ORDER BY \"ID\"";
    const CodeBorder border(936);
    // The ID column is not a field: rows are read from the second column on.
    const auto fields = [&](std::vector<Value> row, bool consume) {
        row.erase(row.begin());
        return shown(packetRowOf(defs, row, consume, border));
    };
    struct Shifted final : store::RowView {
        const store::RowView& row;
        explicit Shifted(const store::RowView& r) : row(r) {}
        std::size_t size() const override { return row.size() - 1; }
        store::CellView cell(std::size_t c) const override { return row.cell(c + 1); }
    };

    const store::ResultSet stored = db->query(select);
    ASSERT_EQ(values.size(), stored.rows.size());
    std::vector<std::vector<std::string>> moved, copied, inPlace, fromResult;
    for (const auto& row : stored.rows) {
        moved.push_back(fields(row, true));
        copied.push_back(fields(row, false));
    }
    db->queryEach(select, {}, [&](const store::RowView& row) {
        inPlace.push_back(shown(packetRowOf(defs, Shifted(row), border)));
    });
    // The base class's reading, which backends without their own use.
    db->store::Database::queryEach(select, {}, [&](const store::RowView& row) {
        fromResult.push_back(shown(packetRowOf(defs, Shifted(row), border)));
    });
    for (std::size_t r = 0; r < values.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        EXPECT_EQ(moved[r], copied[r]);
        ASSERT_LT(r, inPlace.size());
        EXPECT_EQ(moved[r], inPlace[r]);
        ASSERT_LT(r, fromResult.size());
        EXPECT_EQ(moved[r], fromResult[r]);
    }
    EXPECT_EQ(values.size(), inPlace.size());
    EXPECT_EQ(values.size(), fromResult.size());
    db.reset();
    schema::testing::removeStore(config);
}

// A row past the row limit ends the reading with the error query() gives, after the rows
// within it were handed over.
TEST(PacketCells, ReadingInPlaceKeepsTheRowLimit) {
    const store::StoreConfig config = schema::testing::freshStore(store::Backend::Sqlite, "cells");
    auto db = store::Database::open(config);
    const std::string select =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
        "SELECT i FROM n";
    db->setLimits({0, 3});
    int handed = 0;
    store::ErrorKind kind = store::ErrorKind::Usage;
    try {
        db->queryEach(select, {}, [&](const store::RowView&) { ++handed; });
        ADD_FAILURE() << "five rows were read under a limit of three";
    } catch (const store::StoreError& e) {
        kind = e.kind();
    }
    EXPECT_EQ(store::ErrorKind::ResultTooLarge, kind);
    EXPECT_EQ(3, handed);
    EXPECT_THROW(db->query(select), store::StoreError);
    db->setLimits({0, 5});
    handed = 0;
    db->queryEach(select, {}, [&](const store::RowView&) { ++handed; });
    EXPECT_EQ(5, handed);
    db.reset();
    schema::testing::removeStore(config);
}

} // namespace
} // namespace kormel::app::tests
