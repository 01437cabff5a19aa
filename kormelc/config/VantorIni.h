#pragma once
// The launcher's configuration as the module reads it: the registry key of the launcher and the
// part that the client reader (TVantorIniC) and the server reader (TVantorIniS) share. Readers
// read everything in their constructor (the INI file once, into memory) and are freed after one
// use, so a changed INI file takes effect at the next use.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/FileStamp.h"
#include "rt/Types.h"

namespace rt {
class TCustomIniFile;
}

namespace kc {

// The launcher's key below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view VantorRegistryKey = "Software\\ZEV\\Vantor";
// ErrorCode when the launcher's registry key is missing.
inline constexpr std::string_view ErrNoLauncherKey = "E;000015";
// ErrorCode when no application server is configured.
inline constexpr std::string_view ErrNoServerConfigured = "E;000016";

// The system code page as the framework names it: "936", "950", else "437".
rt::AnsiString SystemCodePageText();
// 2 for a "950" interface; 4 for a "936" interface on a "950" system; else 0.
rt::Byte UIConvertModeOf(std::string_view uiCodePage, std::string_view systemCodePage);
// 2 for a "950" interface over a "936" database; 1 for "936" over "950"; else 0.
rt::Byte DBConvertModeOf(std::string_view uiCodePage, std::string_view dbCodePage);
// The language folder code of a code page: "CHS", "CHT", "ENG"; "" for any other.
rt::AnsiString LanguageCodeOf(std::string_view codePage);
// A launcher flag: "1", "Y", "YES" or "TRUE" in any case.
bool LauncherFlag(std::string_view text);
// The registry value "UseKBIG5": false only when it is "0".
bool ReadUseKBIG5();

// What a reader's settings came from: the system code page, the registry store and the files it
// read or looked for, each stamped before it was read. A reader's settings hold for as long as
// these are unchanged.
struct TLauncherSources {
    rt::Cardinal codePage = 0;
    rt::AnsiString registryStore;
    // Set when the profile folder is the user's own.
    std::optional<rt::AnsiString> userName;
    std::vector<std::pair<rt::AnsiString, FileStamp>> files;

    // Keeps the stamp of fileName, taken now.
    void Stamp(const rt::AnsiString& fileName);
    // True when every stamp may be trusted later (see FileStamp::settled).
    bool Settled() const;
    // True when the code page, the store's place, the user and every file are as they were.
    bool Current() const;
};

// What both launcher readers hold; the constructor runs the common first steps.
class TVantorIni {
public:
    virtual ~TVantorIni();

    // True when the reader read its INI file to the end.
    bool Succeeded() const { return m_succeeded; }
    const rt::AnsiString& ProfileFolder() const { return m_profileFolder; }
    const rt::AnsiString& ProfileType() const { return m_profileType; }
    const rt::AnsiString& ProfileName() const { return m_profileName; }
    const rt::AnsiString& UICodePage() const { return m_uiCodePage; }
    const rt::AnsiString& DBCodePage() const { return m_dbCodePage; }
    const rt::AnsiString& SystemCodePage() const { return m_systemCodePage; }
    rt::Byte UIConvertMode() const { return m_uiConvertMode; }
    rt::Byte DBConvertMode() const { return m_dbConvertMode; }
    bool SupportCallBack() const { return m_supportCallBack; }
    // Full path of the INI file that was read; "" when none was.
    const rt::AnsiString& IniFileName() const { return m_iniFileName; }
    // "", "E;000015" or "E;000016".
    const rt::AnsiString& ErrorCode() const { return m_errorCode; }
    // Folders holding module libraries, each ending in "\".
    const std::vector<rt::AnsiString>& WorkDLLPaths() const { return m_workDLLPaths; }
    const rt::AnsiString& Version() const { return m_version; }
    const TLauncherSources& Sources() const { return m_sources; }

protected:
    // Reads the registry value rootValue (ClientPath or ServerPath) and finds iniName under the
    // profile folder; RootFound() tells whether the reader may go on.
    TVantorIni(std::string_view rootValue, std::string_view iniName);
    // The defaults that hold even when nothing can be read; Locate runs the registry step.
    TVantorIni();
    // Copies serve a reader's cache of settings already read.
    TVantorIni(const TVantorIni&) = default;
    TVantorIni& operator=(const TVantorIni&) = default;

    void Locate(std::string_view rootValue, std::string_view iniName);

    bool RootFound() const { return m_rootFound; }
    const rt::AnsiString& Root() const { return m_root; }
    void ComputeConvertModes();
    // The [WorkDLLPath] folders, or Root() + fallback when the section is empty.
    void ReadWorkDLLPaths(const rt::TCustomIniFile& ini, std::string_view fallback);
    // The [CodePage] keys and [ProductVersion] Version.
    void ReadCodePages(const rt::TCustomIniFile& ini);
    void ReadVersion(const rt::TCustomIniFile& ini);
    void SetSupportCallBack(bool v) { m_supportCallBack = v; }
    void SetErrorCode(std::string_view code) { m_errorCode = rt::AnsiString(code); }
    void SetSucceeded() { m_succeeded = true; }

private:
    bool m_succeeded = false;
    bool m_rootFound = false;
    rt::AnsiString m_root;
    rt::AnsiString m_profileFolder;
    rt::AnsiString m_profileType = "0";
    rt::AnsiString m_profileName = "Default";
    rt::AnsiString m_uiCodePage;
    rt::AnsiString m_dbCodePage = "936";
    rt::AnsiString m_systemCodePage;
    rt::Byte m_uiConvertMode = 0;
    rt::Byte m_dbConvertMode = 0;
    bool m_supportCallBack = false;
    rt::AnsiString m_iniFileName;
    rt::AnsiString m_errorCode;
    std::vector<rt::AnsiString> m_workDLLPaths;
    rt::AnsiString m_version;
    TLauncherSources m_sources;
};

} // namespace kc
