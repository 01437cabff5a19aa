// The synthetic company the benchmarks read: company BENCH (database BENCH, schema c_bench)
// with kSyntheticRows AJSMB rows, generated once into a store and reused by later runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kormel/schema/Demo.h"
#include "kormel/schema/Generator.h"
#include "kormel/store/Database.h"

namespace kormel::bench {

inline constexpr std::int64_t kSyntheticRows = 100000;
// Code, database name and schema c_bench.
inline constexpr const char* kSyntheticCompany = "BENCH";
// The demo's administrator, who gets access to every generated company.
inline constexpr const char* kSyntheticUser = "DS";
inline constexpr const char* kSyntheticPassword = "ds-demo";
// The SQLite store the benchmarks share (a folder in /tmp).
inline constexpr const char* kSyntheticSqliteFolder = "/tmp/kormel-bench-100k";

inline std::int64_t countSyntheticRows(store::Database& db) {
    const store::ResultSet r =
        db.query("SELECT COUNT(*) FROM \"" + store::Database::companySchema(kSyntheticCompany) +
                 "\".\"AJSMB\"");
    return std::get<std::int64_t>(r.rows.at(0).at(0));
}

// Makes the store hold the demo users and the synthetic company with all its rows. A company
// left with another row count (an older run, another size) is emptied and generated again.
inline void prepareSyntheticStore(const store::StoreConfig& config) {
    schema::initDemo(config);
    auto db = store::Database::open(config);
    db->ensureCompany(kSyntheticCompany);
    const std::string schema = store::Database::companySchema(kSyntheticCompany);
    if (db->tableExists(schema, "AJSMB")) {
        if (countSyntheticRows(*db) == kSyntheticRows)
            return;
        for (const char* table : {"AJSMB", "CMSMQ", "ACTMA"})
            db->execute("DELETE FROM \"" + schema + "\".\"" + table + "\"");
    }
    schema::generateCompany(*db, kSyntheticCompany, static_cast<std::size_t>(kSyntheticRows));
}

} // namespace kormel::bench
