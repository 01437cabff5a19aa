#pragma once
// A scratch copy of the demo company for each test: the demo store is built once per test
// program and copied, so every test starts from the same data and may write.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kormel/schema/Generator.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/services/NamedServices.h"
#include "kormel/store/Database.h"

namespace kormel::services::testing {

// A fresh folder of this test program, removed with the object.
class TempFolder : public schema::testing::TempFolder {
public:
    TempFolder() : schema::testing::TempFolder("kormel-srvmain") {}
};

// The demo company plus a second company OTHER (for confinement tests), built once.
inline const std::filesystem::path& demoTemplate() {
    return schema::testing::demoTemplate(
        [](store::Database& db) { schema::generateCompany(db, "OTHER", 5); });
}

// A test with its own copy of the demo store and named services for user DS of DEMO.
class DemoStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_config = schema::testing::copyDemoStore(demoTemplate(), m_folder.path());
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
