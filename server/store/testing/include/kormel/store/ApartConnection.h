// A plain SQLite connection of its own, as another process would open one, for tests that check
// what a server's connections see of changes made outside them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kormel::store::testing {

class ApartConnection {
public:
    // Opens the file (":memory:" for none, then attach what is needed).
    explicit ApartConnection(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            throw std::runtime_error("cannot open " + file);
        }
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~ApartConnection() { sqlite3_close_v2(m_db); }
    ApartConnection(const ApartConnection&) = delete;
    ApartConnection& operator=(const ApartConnection&) = delete;

    // Runs statements; throws with SQLite's message when one fails.
    void run(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        if (rc != SQLITE_OK)
            throw std::runtime_error(sql + ": " + message);
    }

    // The rows of a table, or -1 when it cannot be read.
    std::int64_t count(const std::string& table) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &stmt, nullptr);
        const std::int64_t n =
            stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace kormel::store::testing
