// The part of the launcher readers shared by the client and the server reader.

#include "config/VantorIni.h"

#include <algorithm>

#include "lib/StrUtils.h"

#include "rt/CodePage.h"
#include "rt/FileUtils.h"
#include "rt/IniFiles.h"
#include "rt/Registry.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

// Only code pages 936 and 950 keep their own number; every other ANSI code page falls back to the
// text "437". For example, 1252 and 65001 both give "437".
AnsiString SystemCodePageText() {
    const rt::Cardinal acp = rt::GetACP();
    if (acp == 936 || acp == 950)
        return rt::IntToStr(acp);
    return "437";
}

// The "950" interface page wins whatever the system page is. A "936" interface gives 4 on a "950"
// system but 0 on a "936" or "437" system.
rt::Byte UIConvertModeOf(std::string_view uiCodePage, std::string_view systemCodePage) {
    if (uiCodePage == "950")
        return 2;
    if (uiCodePage == "936" && systemCodePage == "950")
        return 4;
    return 0;
}

// The pair's order matters: "950" over "936" gives 2, "936" over "950" gives 1, and equal pages or
// any "437" side give 0.
rt::Byte DBConvertModeOf(std::string_view uiCodePage, std::string_view dbCodePage) {
    if (uiCodePage == "950" && dbCodePage == "936")
        return 2;
    if (uiCodePage == "936" && dbCodePage == "950")
        return 1;
    return 0;
}

AnsiString LanguageCodeOf(std::string_view codePage) {
    if (codePage == "936")
        return "CHS";
    if (codePage == "950")
        return "CHT";
    if (codePage == "437")
        return "ENG";
    return {};
}

// The text is upper-cased before the comparison, so "yes" and "True" count. Anything else,
// including "" and "on", is false.
bool LauncherFlag(std::string_view text) {
    const AnsiString upper = rt::UpperCase(text);
    return upper == "1" || upper == "Y" || upper == "YES" || upper == "TRUE";
}

bool ReadUseKBIG5() {
    // The result compares text, so any value other than exactly "0" reads as true.
    return rt::ReadRegistryString(rt::HKEY_LOCAL_MACHINE, VantorRegistryKey, "UseKBIG5") != "0";
}

void TLauncherSources::Stamp(const AnsiString& fileName) {
    // Stamps are appended in call order and never merged, so one path stamped twice is checked
    // twice by Settled and Current.
    files.emplace_back(fileName, FileStamp::Of(fileName));
}

bool TLauncherSources::Settled() const {
    // all_of over an empty list is true, so a reader that stamped no file counts as settled.
    return std::ranges::all_of(files, [](const auto& file) { return file.second.settled; });
}

bool TLauncherSources::Current() const {
    // The code page and the store's path are compared before any file is stamped again, so these
    // cheap mismatches return early.
    if (rt::GetACP() != codePage || rt::RegistryStorePath() != registryStore)
        return false;
    // Only a reader that chose the user's own profile folder records a name. A reader using the
    // shared folder stays current when another user runs it.
    if (userName && rt::GetUserName() != *userName)
        return false;
    // Every kept path is stamped again, including a path that did not exist when first stamped. A
    // user's INI file created later therefore makes the settings stale.
    return std::ranges::all_of(
        files, [](const auto& file) { return FileStamp::Of(file.first).SameFile(file.second); });
}

TVantorIni::TVantorIni() {
    // Step 1: defaults that hold even when nothing can be read.
    m_sources.codePage = rt::GetACP();
    m_systemCodePage = SystemCodePageText();
    // The interface page follows the system page until ReadCodePages reads [CodePage] UICodePage.
    m_uiCodePage = m_systemCodePage;
    // Derived here so that the modes match the defaults even when Locate stops early. Readers
    // derive them again after reading the code pages.
    ComputeConvertModes();
}

TVantorIni::TVantorIni(std::string_view rootValue, std::string_view iniName) : TVantorIni() {
    Locate(rootValue, iniName);
}

void TVantorIni::Locate(std::string_view rootValue, std::string_view iniName) {
    // The store's path is kept for comparison and is also stamped as the first file, so both its
    // place and its stamp are checked later.
    m_sources.registryStore = rt::RegistryStorePath();
    m_sources.Stamp(m_sources.registryStore);
    rt::TRegistry reg;
    reg.SetRootKey(rt::HKEY_LOCAL_MACHINE);
    // When the key is missing, only the error code is set. RootFound() stays false, so the readers
    // skip their read().
    if (!reg.OpenKeyReadOnly(VantorRegistryKey)) {
        m_errorCode = AnsiString(ErrNoLauncherKey);
        return;
    }
    m_root = reg.ReadString(rootValue);
    if (reg.ValueExists("ProfileType"))
        m_profileType = reg.ReadString("ProfileType");
    // An empty root value returns without an error code, and RootFound() stays false.
    if (m_root.empty())
        return;
    m_root = rt::IncludeTrailingBackslash(m_root);

    // Any ProfileType other than "" or "0" selects a per-user folder. For example, root "C:\V\"
    // and user "ann" give "C:\V\Profile\ann\".
    if (!m_profileType.empty() && m_profileType != "0") {
        m_profileName = rt::GetUserName();
        m_sources.userName = m_profileName;
        m_profileFolder = m_root + "Profile\\" + m_profileName + "\\";
    } else {
        m_profileFolder = m_root;
    }
    m_iniFileName = m_profileFolder + AnsiString(iniName);
    m_sources.Stamp(m_iniFileName);
    // The stamp of the missing per-user file stays in the list beside the root file's stamp, so
    // creating the per-user file later is noticed.
    if (!rt::FileExists(m_iniFileName)) {
        // No file of the user's own: everybody shares the one under the root.
        m_profileFolder = m_root;
        m_iniFileName = m_root + AnsiString(iniName);
        m_sources.Stamp(m_iniFileName);
    }
    // Set once an INI name has been chosen. The root file chosen by the fallback is not checked
    // for existence.
    m_rootFound = true;
}

TVantorIni::~TVantorIni() = default;

// Must run after ReadCodePages; otherwise the modes describe the default pages.
void TVantorIni::ComputeConvertModes() {
    m_uiConvertMode = UIConvertModeOf(m_uiCodePage, m_systemCodePage);
    m_dbConvertMode = DBConvertModeOf(m_uiCodePage, m_dbCodePage);
}

void TVantorIni::ReadCodePages(const rt::TCustomIniFile& ini) {
    // A missing UICodePage keeps the system page, and a missing DBCodePage gives "936".
    m_uiCodePage = ini.ReadString("CodePage", "UICodePage", m_systemCodePage);
    m_dbCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
}

void TVantorIni::ReadVersion(const rt::TCustomIniFile& ini) {
    m_version = ini.ReadString("ProductVersion", "Version", "");
}

void TVantorIni::ReadWorkDLLPaths(const rt::TCustomIniFile& ini, std::string_view fallback) {
    rt::TStringList entries;
    ini.ReadSectionValues("WorkDLLPath", &entries);
    m_workDLLPaths.clear();
    for (int i = 0; i < entries.Count(); ++i) {
        // Key names are ignored and only the values count. Each value gets its trailing backslash
        // before ResolvePath sees it.
        const AnsiString folder = rt::IncludeTrailingBackslash(entries.ValueFromIndex(i));
        m_workDLLPaths.push_back(ResolvePath(folder, m_root));
    }
    // With no entries the single fallback is used. For example, root "C:\V\" with "C_PKG\\" gives
    // "C:\V\C_PKG\".
    if (m_workDLLPaths.empty())
        m_workDLLPaths.push_back(m_root + AnsiString(fallback));
}

} // namespace kc
