#include "lang/CodeTables.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "config/VantorIniC.h"
#include "lang/LanguageTable.h"
#include "rt/FileUtils.h"
#include "rt/ui/Dialogs.h"

namespace kc {

namespace {

// The process's tables; kept until the module unloads.
std::mutex g_tablesLock;
std::shared_ptr<const TLanguageTables> g_tables;

rt::AnsiString FindLanguageFile() {
    rt::AnsiString clientPath;
    {
        TVantorIniC ini;
        clientPath = ini.ClientPath();
    }
    if (!clientPath.empty()) {
        rt::AnsiString path =
            rt::IncludeTrailingBackslash(clientPath) + rt::AnsiString(LanguageFileName);
        if (rt::FileExists(path))
            return path;
    }
    rt::AnsiString hostPath =
        rt::ExtractFilePath(rt::GetModuleFileName(nullptr)) + rt::AnsiString(LanguageFileName);
    if (rt::FileExists(hostPath))
        return hostPath;
    return {};
}

} // namespace

std::shared_ptr<const TLanguageTables> LanguageTables() {
    {
        std::lock_guard lock(g_tablesLock);
        if (g_tables)
            return g_tables;
    }
    rt::AnsiString path = FindLanguageFile();
    if (path.empty()) {
        rt::ShowMessage(ErrNoLanguageFile);
        return nullptr;
    }
    std::ifstream in(rt::ToOsPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto tables = std::make_shared<const TLanguageTables>(ParseLanguageText(text.str()));
    std::lock_guard lock(g_tablesLock);
    if (!g_tables)
        g_tables = std::move(tables);
    return g_tables;
}

rt::AnsiString GBToBig5ByTable(std::string_view text) {
    auto tables = LanguageTables();
    return GBToBig5WithTables(text, tables.get());
}

rt::AnsiString Big5ToGBByTable(std::string_view text) {
    auto tables = LanguageTables();
    return Big5ToGBWithTables(text, tables.get());
}

void UnloadLanguageTables() {
    std::lock_guard lock(g_tablesLock);
    g_tables.reset();
}

} // namespace kc
