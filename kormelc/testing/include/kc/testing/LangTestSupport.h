#pragma once
// A scratch client folder for the code-converter tests: a registry store naming it as
// ClientPath, a VantorC.ini with the chosen code pages, and a forced ANSI code page. The
// environment is put back when it goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "rt/testing/TestSupport.h"

namespace kc::langtest {

using rt::test::U8;

// Sets an environment variable for a scope.
class TScopedEnv : public rt::test::ScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
};

// A fresh folder under the temporary directory, removed with everything in it.
class TScratchDir {
public:
    explicit TScratchDir(const std::string& prefix) : m_dir(prefix), m_path(m_dir.path()) {}

    const std::filesystem::path& Path() const { return m_path; }

private:
    rt::test::TempDir m_dir;
    std::filesystem::path m_path;
};

// A temporary client folder with the launcher's settings.
class TClientFolder {
public:
    // acp: the process's ANSI code page; uiCodePage/dbCodePage: VantorC.ini [CodePage].
    TClientFolder(const std::string& acp, const std::string& uiCodePage,
                  const std::string& dbCodePage = "936")
        : m_scratch("kclang"), m_dir(m_scratch.Path()),
          m_registry("KORMEL_REGISTRY", (m_dir / "registry.ini").string()),
          m_acp("KORMEL_ACP", acp) {
        std::ofstream(m_dir / "registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << m_dir.string()
            << "/\n";
        std::ofstream(m_dir / "VantorC.ini")
            << "[CodePage]\nUICodePage=" << uiCodePage << "\nDBCodePage=" << dbCodePage << "\n";
    }
    TClientFolder(const TClientFolder&) = delete;
    TClientFolder& operator=(const TClientFolder&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    // Writes a file into the folder.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

private:
    TScratchDir m_scratch;
    std::filesystem::path m_dir;
    TScopedEnv m_registry;
    TScopedEnv m_acp;
};

// The generated mapping file of the build tree, found from the module's file.
inline std::filesystem::path GeneratedLanguageFile() {
    return std::filesystem::path(KORMELC_MODULE_FILE).parent_path().parent_path() / "share" /
           "Language";
}

} // namespace kc::langtest
