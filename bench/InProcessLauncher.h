// What a benchmark of the module needs to reach the application server in its own process: the
// synthetic company's SQLite store, and the launcher files naming the in-process address.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SyntheticStore.h"
#include "rt/ui/Forms.h"

namespace kormel::bench {

// Starts the application object for the program name, on the offscreen platform unless
// QT_QPA_PLATFORM names another.
inline void startOffscreenApplication(const char* name) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static std::string program;
    program = name;
    static char* argv[] = {program.data(), nullptr};
    rt::Application()->Initialize(argc, argv);
}

// The SQLite store in kSyntheticSqliteFolder, prepared; companyFile receives the company's file.
inline store::StoreConfig syntheticSqliteStore(std::string& companyFile) {
    store::StoreConfig config;
    config.backend = store::Backend::Sqlite;
    config.folder = kSyntheticSqliteFolder;
    std::filesystem::create_directories(config.folder);
    prepareSyntheticStore(config);
    companyFile = (std::filesystem::path(config.folder) /
                   (store::Database::companySchema(kSyntheticCompany) + ".db"))
                      .string();
    return config;
}

// The launcher's registry key and settings under folder, where 127.0.0.1 is the in-process
// server, made the process's (KORMEL_REGISTRY) with code page 936.
inline void writeInProcessLauncher(const std::string& folder) {
    const std::filesystem::path client = std::filesystem::path(folder) / "client";
    std::filesystem::create_directories(client);
    const std::filesystem::path registry = std::filesystem::path(folder) / "registry.ini";
    std::ofstream(registry, std::ios::binary)
        << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << client.string() << "/\n";
    std::ofstream(client / "VantorC.ini", std::ios::binary)
        << "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n";
    setenv("KORMEL_REGISTRY", registry.c_str(), 1);
    setenv("KORMEL_ACP", "936", 1);
}

} // namespace kormel::bench
