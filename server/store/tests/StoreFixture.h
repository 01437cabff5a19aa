// A fresh store per test on either backend: a new SQLite folder, or a new database in the
// process's throwaway PostgreSQL cluster.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "kormel/store/Database.h"
#include "kormel/store/PgCluster.h"

namespace kormel::store::tests {

inline StoreConfig freshStore(Backend backend) {
    StoreConfig config;
    config.backend = backend;
    if (backend == Backend::Postgres) {
        config.connection = testing::PgCluster::shared().createDatabase();
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kormel-store-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary SQLite folder");
        config.folder = pattern;
    }
    return config;
}

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Blob column type in each backend's own spelling.
inline std::string blobType(Backend backend) {
    return backend == Backend::Sqlite ? "BLOB" : "BYTEA";
}

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        try {
            config = freshStore(GetParam());
            db = Database::open(config);
            db->ensureCompany("DEMO");
        } catch (const std::exception& e) {
            GTEST_FAIL() << e.what();
        }
    }

    void TearDown() override {
        db.reset();
        if (!config.folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(config.folder, ec);
        }
    }

    // Another connection to the same store, with the company attached.
    std::unique_ptr<Database> openAgain() {
        auto other = Database::open(config);
        other->ensureCompany("DEMO");
        return other;
    }

    std::int64_t countRows(Database& database, const std::string& table) {
        const ResultSet r = database.query("SELECT COUNT(*) FROM " + table);
        return std::get<std::int64_t>(r.rows.at(0).at(0));
    }

    StoreConfig config;
    std::unique_ptr<Database> db;
};

} // namespace kormel::store::tests
