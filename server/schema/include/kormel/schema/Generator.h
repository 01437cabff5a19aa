#pragma once

#include <cstddef>
#include <string_view>

namespace kormel::store {
class Database;
}

namespace kormel::schema {

// What generateCompany wrote.
struct GeneratedCounts {
    std::size_t settings = 0;      // AJSMB rows
    std::size_t documentTypes = 0; // CMSMQ rows
    std::size_t accounts = 0;      // ACTMA rows
};

// Creates a synthetic company for benchmarks: the system and company schemas, `rows` AJSMB
// rows whose document types (CMSMQ) and accounts (ACTMA) all exist, registered in COMPANIES
// (database name = company) with access for user DS when present. The company tables must
// be empty. One transaction per schema; multi-row inserts.
GeneratedCounts generateCompany(store::Database& db, std::string_view company, std::size_t rows);

} // namespace kormel::schema
