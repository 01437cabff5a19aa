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

namespace kormel::schema::tests {

using store::Backend;

inline store::StoreConfig freshStore(Backend backend) {
    store::StoreConfig config;
    config.backend = backend;
    if (backend == Backend::Postgres) {
        config.connection = store::testing::PgCluster::shared().createDatabase();
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kormel-schema-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary SQLite folder");
        config.folder = pattern;
    }
    return config;
}

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        try {
            config = freshStore(GetParam());
            db = store::Database::open(config);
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

    // The SQL text with ?n placeholders written for this backend.
    std::string sql(std::string text) const {
        if (GetParam() == Backend::Postgres)
            for (std::size_t i = 0; i + 1 < text.size(); ++i)
                if (text[i] == '?' && text[i + 1] >= '0' && text[i + 1] <= '9')
                    text[i] = '$';
        return text;
    }

    std::int64_t scalar(const std::string& text, const store::Params& params = {}) {
        const store::ResultSet r = db->query(sql(text), params);
        return std::get<std::int64_t>(r.rows.at(0).at(0));
    }

    store::StoreConfig config;
    std::unique_ptr<store::Database> db;
};

#define KORMEL_BOTH_BACKENDS(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                      \
                             ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName)

} // namespace kormel::schema::tests
