#pragma once

#include <cstdint>
#include <string>

#include "kormel/sql/Policy.h"
#include "kormel/store/StoreError.h"

namespace kormel::store {

// Bounds on one statement; 0 means no bound.
struct StatementLimits {
    std::uint32_t timeoutMs = 30000;
    std::uint64_t maxRows = 100000;
};

// The executor's part of the front end's limits.
StatementLimits limitsOf(const sql::Limits& limits);

// How to reach a store.
struct StoreConfig {
    Backend backend = Backend::Sqlite;
    // SQLite: folder holding sys.db and one c_<company>.db per company (created when missing).
    std::string folder;
    // SQLite: how long a statement waits for another connection's lock.
    std::uint32_t busyTimeoutMs = 5000;
    // PostgreSQL: a libpq connection string ("host=… port=… dbname=… user=…").
    std::string connection;
    StatementLimits limits;
};

} // namespace kormel::store
