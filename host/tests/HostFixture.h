#pragma once
// A scratch host installation per test: a copy of the demo company (SQLite), a client folder
// with VantorC.ini, a registry store naming it, and the in-process server registered on it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandLine.h"
#include "HostConfig.h"
#include "HostLog.h"
#include "HostSession.h"
#include "InProcessServer.h"
#include "rt/CodePage.h"

namespace host::testing {

// A fresh folder under the temporary directory, removed with the object.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("kormel-host-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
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

// The demo company built once per test program.
inline const std::filesystem::path& demoTemplate() {
    static TempFolder folder;
    static bool built = InitDemoStore(folder.path().string());
    (void)built;
    return folder.path();
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The folder the built module lives in.
inline std::string moduleFolder() {
    return std::filesystem::path(KORMELC_MODULE_FILE).parent_path().string();
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(demoTemplate(), store(), std::filesystem::copy_options::recursive);
        writeFile(client() / "VantorC.ini", "[Server Information]\nComputerName=127.0.0.1\n"
                                            "ServerPort=211\n[CodePage]\nUICodePage=936\n"
                                            "DBCodePage=936\n[WorkDLLPath]\nPath1=" +
                                                moduleFolder() + "\n");
        // The GB/Big5 mapping file, as an installation has it in the client folder.
        const std::filesystem::path language =
            std::filesystem::path(moduleFolder()).parent_path() / "share" / "Language";
        if (std::filesystem::exists(language))
            std::filesystem::copy_file(language, client() / "Language");
        writeRegistry(client().string());
        RegisterInProcessServer(store().string());
    }
    void TearDown() override {
        ::unsetenv("KORMEL_REGISTRY");
        // Reading the settings set the process's code page; the next test reads its own.
        rt::SetProcessCodePage(0);
    }

    void writeRegistry(const std::string& clientPath) {
        writeFile(m_root.path() / "registry.ini",
                  "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" + clientPath +
                      "\nServerPath=" + store().string() + "\n");
        ::setenv("KORMEL_REGISTRY", (m_root.path() / "registry.ini").c_str(), 1);
    }

    std::filesystem::path store() const { return m_root.path() / "server"; }
    std::filesystem::path client() const { return m_root.path() / "client"; }

    // Options of the demo user DS on the demo company for program AJSI05.
    static HostOptions demoOptions() {
        HostOptions o;
        o.User = "DS";
        o.Password = "ds-demo";
        o.Company = "DEMO";
        o.CompanyDB = "DEMO";
        o.Program = "AJSI05";
        return o;
    }

    TempFolder m_root;
    THostLog m_log{"", false};
};

} // namespace host::testing
