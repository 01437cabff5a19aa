/*
 * Loads the GB/Big5 mapping file once per process and shares it, together with the direct lookup
 * tables built from it, as one reference-counted snapshot. LoadedTables checks the cached snapshot
 * under the lock, then finds and parses the file without holding it. The conversion functions use
 * the snapshot's direct tables, or the with-tables route with nullptr when nothing loads.
 * UnloadLanguageTables drops only the cache, so callers that still hold a snapshot keep it alive.
 */
#include "lang/CodeTables.h"

#include <memory>
#include <mutex>
#include <optional>

#include "config/VantorIniC.h"
#include "lang/DirectCodeTable.h"
#include "lang/LanguageTable.h"
#include "rt/FileUtils.h"
#include "rt/ui/Dialogs.h"

namespace kc {

namespace {

// The mapping tables and the direct tables made from them, loaded together.
struct TLoadedTables {
    TLanguageTables tables;
    TDirectCodeTables direct;
};

// The process's tables; kept until the module unloads.
std::mutex g_tablesLock;
std::shared_ptr<const TLoadedTables> g_tables;

// Tries the ClientPath folder first, then the folder of the host executable; an empty result means
// neither holds the file.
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

namespace {

std::shared_ptr<const TLoadedTables> LoadedTables() {
    {
        std::lock_guard lock(g_tablesLock);
        if (g_tables)
            return g_tables;
    }
    // Two threads arriving here together may both read and parse the file.
    const rt::AnsiString path = FindLanguageFile();
    // A file that is there but cannot be read is as good as missing.
    const std::optional<rt::AnsiString> text =
        path.empty() ? std::nullopt : rt::ReadFileBytes(path);
    if (!text) {
        // Nothing is cached on failure, so every later call searches again and shows the message
        // again.
        rt::ShowMessage(ErrNoLanguageFile);
        return nullptr;
    }
    auto loaded = std::make_shared<TLoadedTables>();
    loaded->tables = ParseLanguageText(*text);
    loaded->direct = MakeDirectCodeTables(&loaded->tables);
    std::lock_guard lock(g_tablesLock);
    // The first snapshot stored wins; a thread that parsed too late drops its own and returns the
    // stored one.
    if (!g_tables)
        g_tables = std::move(loaded);
    return g_tables;
}

} // namespace

std::shared_ptr<const TLanguageTables> LanguageTables() {
    auto loaded = LoadedTables();
    if (!loaded)
        return nullptr;
    // Aliasing constructor: the returned pointer addresses the tables member but keeps the whole
    // snapshot, direct tables included, alive.
    return std::shared_ptr<const TLanguageTables>(loaded, &loaded->tables);
}

rt::AnsiString GBToBig5ByTable(std::string_view text) {
    auto loaded = LoadedTables();
    if (!loaded)
        return GBToBig5WithTables(text, nullptr);
    return GBToBig5Direct(text, loaded->direct);
}

rt::AnsiString Big5ToGBByTable(std::string_view text) {
    auto loaded = LoadedTables();
    if (!loaded)
        return Big5ToGBWithTables(text, nullptr);
    return Big5ToGBDirect(text, loaded->direct);
}

void UnloadLanguageTables() {
    std::lock_guard lock(g_tablesLock);
    // Snapshots already handed out stay valid; the next conversion reloads the file.
    g_tables.reset();
}

} // namespace kc
