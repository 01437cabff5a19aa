#pragma once
// Stores for the server's test programs: scratch folders, a fresh empty store on either backend,
// and per-test copies of the demo company built once per program.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

#include "kormel/schema/Demo.h"
#include "kormel/store/Database.h"
#include "kormel/store/PgCluster.h"

namespace kormel::schema::testing {

using store::Backend;

// A fresh folder under the temporary directory (<prefix>-<pid>-<n>), removed with the object.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "kormel-test") {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 (std::string(prefix) + "-" + std::to_string(getpid()) + "-" +
                  std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A new, empty store: a new SQLite folder <prefix>-XXXXXX under the temporary directory, or a
// new database in the process's throwaway PostgreSQL cluster.
inline store::StoreConfig freshStore(Backend backend, std::string_view prefix) {
    store::StoreConfig config;
    config.backend = backend;
    if (backend == Backend::Postgres) {
        config.connection = store::testing::PgCluster::shared().createDatabase();
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary SQLite folder");
        config.folder = pattern;
    }
    return config;
}

// Removes what freshStore made on disk (a PostgreSQL database goes with its cluster).
inline void removeStore(const store::StoreConfig& config) {
    if (config.folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(config.folder, ec);
}

// Names the instances of a test parameterised by backend.
inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The demo company (SQLite), built once per test program in a folder of its own. `extend` runs
// once on the new store (e.g. to add another company); the first call's `extend` is the one
// that counts.
inline const std::filesystem::path&
demoTemplate(const std::function<void(store::Database&)>& extend = {}) {
    static TempFolder folder("kormel-demo");
    static const bool built = [&] {
        store::StoreConfig config;
        config.folder = folder.path().string();
        initDemo(config);
        if (extend) {
            auto db = store::Database::open(config);
            extend(*db);
        }
        return true;
    }();
    (void)built;
    return folder.path();
}

// Copies a demo template into a folder (replacing what is there) and answers the SQLite store
// configuration for it.
inline store::StoreConfig copyDemoStore(const std::filesystem::path& templateFolder,
                                        const std::filesystem::path& folder) {
    std::filesystem::copy(templateFolder, folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    store::StoreConfig config;
    config.backend = Backend::Sqlite;
    config.folder = folder.string();
    return config;
}

} // namespace kormel::schema::testing
