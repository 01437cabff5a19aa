// Kept apart from the rest of the host: it includes server headers, which hold UTF-8 text.

#include "InProcessServer.h"

#include <memory>
#include <string>
#include <variant>

#include "kormel/app/Session.h"
#include "kormel/schema/Demo.h"
#include "kormel/services/KormelLogin.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreConfig.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"

namespace host {

// The folder is checked before anything is registered. Login, services and server are all
// registered against the same SQLite configuration.
void RegisterInProcessServer(std::string_view storeFolder) {
    if (storeFolder.empty())
        throw rt::Exception("The in-process server needs a store folder (--store DIR)");
    if (!rt::DirectoryExists(storeFolder))
        throw rt::Exception("Store folder not found: " + std::string(storeFolder));
    kormel::store::StoreConfig config;
    config.backend = kormel::store::Backend::Sqlite;
    config.folder = rt::ToOsPath(storeFolder);
    kormel::services::registerInProcessLogin(config);
    kormel::services::registerInProcessServices(config);
    kormel::app::registerInProcessServer(config);
}

// Creates the folder when needed. Answers true only when initDemo reports Created; any other
// DemoResult gives false.
bool InitDemoStore(std::string_view storeFolder) {
    kormel::store::StoreConfig config;
    config.backend = kormel::store::Backend::Sqlite;
    config.folder = rt::ToOsPath(storeFolder);
    rt::ForceDirectories(storeFolder);
    return kormel::schema::initDemo(config) == kormel::schema::DemoResult::Created;
}

namespace {

// The in-process server's SQLite store with the company's tables reachable.
std::unique_ptr<kormel::store::Database> openStoreDirectly(std::string_view storeFolder,
                                                           std::string_view company) {
    // Only an in-process server has a store folder; over TCP it is "" and the direct route is
    // refused.
    if (storeFolder.empty())
        throw rt::Exception("The store can only be reached directly on the in-process server");
    kormel::store::StoreConfig config;
    config.backend = kormel::store::Backend::Sqlite;
    config.folder = rt::ToOsPath(storeFolder);
    auto db = kormel::store::Database::open(config);
    // Makes sure the company's tables exist before the database is handed back for querying.
    db->ensureCompany(company);
    return db;
}

} // namespace

long long StoreCount(std::string_view storeFolder, std::string_view company, std::string_view sql) {
    try {
        auto db = openStoreDirectly(storeFolder, company);
        // The statement is converted from the process's ANSI text to UTF-8 before it reaches the
        // store.
        const kormel::store::ResultSet result = db->query(rt::AnsiToUtf8(sql));
        // Exactly one row with one column is accepted, as a single aggregate like COUNT(*) gives.
        // A cell that is not a 64-bit integer raises below.
        if (result.rows.size() != 1 || result.rows[0].size() != 1)
            throw rt::Exception("The store query answered no single value: " + std::string(sql));
        const auto* count = std::get_if<std::int64_t>(&result.rows[0][0]);
        if (!count)
            throw rt::Exception("The store query answered no number: " + std::string(sql));
        return *count;
    } catch (const kormel::store::StoreError& e) {
        throw rt::Exception("The store refused the query: " + e.message());
    }
}

long long StoreExecute(std::string_view storeFolder, std::string_view company,
                       std::string_view sql) {
    try {
        // Opens the store for this one statement and answers execute's value; the database is
        // released as soon as the statement returns.
        return openStoreDirectly(storeFolder, company)->execute(rt::AnsiToUtf8(sql));
    } catch (const kormel::store::StoreError& e) {
        throw rt::Exception("The store refused the statement: " + e.message());
    }
}

} // namespace host
