// A fresh store per test on either backend: a new SQLite folder, or a new database in the
// process's throwaway PostgreSQL cluster.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kormel/schema/testing/DemoStore.h"
#include "kormel/store/Database.h"

namespace kormel::schema::tests {

using store::Backend;
using testing::backendName;

// A new, empty store for this program's tests.
inline store::StoreConfig freshStore(Backend backend) {
    return testing::freshStore(backend, "kormel-schema");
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
        testing::removeStore(config);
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
