// Kept apart from the rest of the host: it includes server headers, which hold UTF-8 text.

#include "InProcessServer.h"

#include <string>

#include "kormel/app/Session.h"
#include "kormel/schema/Demo.h"
#include "kormel/services/KormelLogin.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/StoreConfig.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"

namespace host {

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

bool InitDemoStore(std::string_view storeFolder) {
    kormel::store::StoreConfig config;
    config.backend = kormel::store::Backend::Sqlite;
    config.folder = rt::ToOsPath(storeFolder);
    rt::ForceDirectories(storeFolder);
    return kormel::schema::initDemo(config) == kormel::schema::DemoResult::Created;
}

} // namespace host
