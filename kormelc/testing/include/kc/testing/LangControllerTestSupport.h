#pragma once
// A scratch launcher layout for the language-controller tests: a client and a server folder
// named in a registry store, their INI files with the chosen interface code pages, a forced
// ANSI code page, and helpers to write package files. Everything is put back when it goes.

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kc/testing/LangTestSupport.h"

namespace kc::langtest {

// Client and server launcher folders with their settings.
class TLauncherFolders {
public:
    TLauncherFolders(const std::string& acp, const std::string& clientUICodePage,
                     const std::string& serverUICodePage = "936")
        : m_scratch("kclng"), m_dir(m_scratch.Path()),
          m_registry("KORMEL_REGISTRY", (m_dir / "registry.ini").string()),
          m_acp("KORMEL_ACP", acp) {
        std::filesystem::create_directories(Client());
        std::filesystem::create_directories(Server());
        std::ofstream(m_dir / "registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << Client().string()
            << "/\nServerPath=" << Server().string() << "/\n";
        std::ofstream(Client() / "VantorC.ini")
            << "[CodePage]\nUICodePage=" << clientUICodePage << "\nDBCodePage=936\n";
        std::ofstream(Server() / "VantorS.ini")
            << "[CodePage]\nUICodePage=" << serverUICodePage << "\nDBCodePage=936\n";
    }
    TLauncherFolders(const TLauncherFolders&) = delete;
    TLauncherFolders& operator=(const TLauncherFolders&) = delete;

    std::filesystem::path Client() const { return m_dir / "client"; }
    std::filesystem::path Server() const { return m_dir / "server"; }
    // root/MultiLanguage/<language>, created on demand.
    std::filesystem::path LanguageDir(const std::filesystem::path& root,
                                      const std::string& language) const {
        std::filesystem::path dir = root / "MultiLanguage" / language;
        std::filesystem::create_directories(dir);
        return dir;
    }
    // Writes <package>.Lng into the client's folder for language.
    void WritePackage(const std::string& package, const std::string& bytes,
                      const std::string& language = "CHS") const {
        std::ofstream(LanguageDir(Client(), language) / (package + ".Lng"), std::ios::binary)
            << bytes;
    }

private:
    TScratchDir m_scratch;
    std::filesystem::path m_dir;
    TScopedEnv m_registry;
    TScopedEnv m_acp;
};

} // namespace kc::langtest
