// A scratch company for the tests that run the real application server in this process: its own
// folder, the registry and code-page environment pointing there, a copy of the demo store
// registered as the in-process server, and the launcher files naming the server. Plus the demo
// identity and the data modules connected with it.

#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "kormel/app/Session.h"
#include "kormel/schema/testing/DemoStore.h"
#include "rt/DateUtils.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/ClientDataSet.h"
#include "rt/testing/TestSupport.h"

namespace kc::testing {

// The application server class the modules' MIDAS connection names.
inline constexpr const char* DemoServerName = "DedAD01O.Class1";

class ServerScratch {
public:
    // Folder named after prefix; the launcher files are written by WriteLauncher only.
    explicit ServerScratch(std::string_view prefix)
        : m_dir(prefix), m_registry("KORMEL_REGISTRY", (m_dir.path() + "/registry.ini").c_str()),
          m_acp("KORMEL_ACP", "936"),
          m_store(kormel::schema::testing::copyDemoStore(kormel::schema::testing::demoTemplate(),
                                                         Root() / "store")) {
        kormel::app::registerInProcessServer(m_store);
    }

    // The data modules using the server are gone by now (members of the test are destroyed
    // first, and the tests reset their modules in TearDown).
    ~ServerScratch() {
        rt::UnregisterProgID(AppServerProgID);
        rt::UnregisterProgID(LookupServerProgID);
    }

    ServerScratch(const ServerScratch&) = delete;
    ServerScratch& operator=(const ServerScratch&) = delete;

    std::filesystem::path Root() const { return std::filesystem::path(m_dir.path()); }
    std::filesystem::path Client() const { return Root() / "client"; }
    const kormel::store::StoreConfig& Store() const { return m_store; }

    // The launcher's registry key (ClientPath = the client folder) and its VantorC.ini naming
    // the server; 127.0.0.1 means the in-process server, so no socket is opened.
    void WriteLauncher(std::string_view computerName = "127.0.0.1", int port = 211) const {
        std::filesystem::create_directories(Client());
        std::ofstream(Root() / "registry.ini", std::ios::binary)
            << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << Client().string()
            << "/\n";
        std::ofstream(Client() / "VantorC.ini", std::ios::binary)
            << "[Server Information]\nComputerName=" << computerName << "\nServerPort=" << port
            << "\n";
    }

    // Today's alert log of the named program or unit in the client folder.
    std::filesystem::path AlertLogPath(std::string_view name) const {
        return Client() / "Log" /
               ("Alert_" + std::string(name) + "_" + rt::FormatDateTime("yyyymmdd", rt::Date()) +
                ".log");
    }

private:
    rt::test::TempDir m_dir;
    rt::test::ScopedEnv m_registry;
    rt::test::ScopedEnv m_acp;
    kormel::store::StoreConfig m_store;
};

// What a socket server of the scratch company serves a new connection: the lookup server, or
// an application server session on the scratch store.
inline rt::DispatchRef ServeDemoSession(const ServerScratch& scratch,
                                        const rt::HandshakeInfo& info) {
    if (info.ServerName == LookupServerProgID)
        return std::make_shared<kormel::app::TLookupServer>();
    kormel::app::SessionContext context;
    context.store = scratch.Store();
    context.trusted = true;
    context.peer = info.PeerAddress;
    return kormel::app::createSession(context);
}

// The broker logged in as the demo company's DS running the fixed-asset document types.
inline void GiveDemoIdentity(TBrokers& broker) {
    broker.ProgID = "AJSI05";
    broker.UserID = "DS";
    broker.CompanyID = "DEMO";
    broker.CompanyDB = "DEMO";
}

// A data module on broker naming the demo application server, not yet connected.
template <class Module> std::unique_ptr<Module> MakeServerModule(TBrokers& broker) {
    auto module = std::make_unique<Module>();
    module->Brokers = &broker;
    module->MIDAS->SetServerName(DemoServerName);
    return module;
}

// cdsMain of module on the application server's pvdMain (MIDAS), not yet open; module owns it.
inline rt::TClientDataSet* AddMainDataSet(TdmRadical& module) {
    auto* main = new rt::TClientDataSet(&module);
    main->SetName("cdsMain");
    main->SetRemoteServer(module.MIDAS);
    main->SetProviderName("pvdMain");
    return main;
}

} // namespace kc::testing
