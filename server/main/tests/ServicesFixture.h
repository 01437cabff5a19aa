#pragma once
// A scratch copy of the demo company for each test: the demo store is built once per test
// program and copied, so every test starts from the same data and may write.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "kormel/schema/Demo.h"
#include "kormel/schema/Generator.h"
#include "kormel/services/NamedServices.h"
#include "kormel/store/Database.h"

namespace kormel::services::testing {

// A fresh folder under the temporary directory, removed with the object.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("kormel-srvmain-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The demo company plus a second company OTHER (for confinement tests), built once.
inline const std::filesystem::path& demoTemplate() {
    static TempFolder folder;
    static bool built = [] {
        store::StoreConfig config;
        config.folder = folder.path().string();
        schema::initDemo(config);
        auto db = store::Database::open(config);
        schema::generateCompany(*db, "OTHER", 5);
        return true;
    }();
    (void)built;
    return folder.path();
}

// A test with its own copy of the demo store and named services for user DS of DEMO.
class DemoStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(demoTemplate(), m_folder.path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        m_config.backend = store::Backend::Sqlite;
        m_config.folder = m_folder.path().string();
        m_db = store::Database::open(m_config);
        m_db->ensureCompany("DEMO");
        auto company = findCompany(*m_db, "DEMO");
        ASSERT_TRUE(company);
        m_services = std::make_unique<NamedServices>(*m_db, SessionIdentity{"DS", *company, false});
    }

    TempFolder m_folder;
    store::StoreConfig m_config;
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<NamedServices> m_services;
};

// The text of a stored value, for comparisons.
inline std::string text(const store::Value& v) {
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    if (auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    return {};
}

} // namespace kormel::services::testing
