#pragma once
// TVantorIniC: the client launcher's settings (registry value ClientPath and VantorC.ini).

#include "config/VantorIni.h"
#include "rt/Variant.h"

namespace kc {

// Reads the client launcher's settings in its constructor; create, read and free per use. The
// process keeps the last settings read and hands out copies while their sources are unchanged
// (TLauncherSources), so a changed registry store or INI file still counts at the next use.
class TVantorIniC : public TVantorIni {
public:
    TVantorIniC();
    ~TVantorIniC() override;

    // The client launcher's folder, ending in "\"; "" when the registry has none.
    const rt::AnsiString& ClientPath() const { return Root(); }
    // [0..1, 0..n-1]: row 0 the application server hosts, row 1 each host's port; Empty when
    // no server is configured.
    const rt::Variant& ServerList() const { return m_serverList; }
    const rt::AnsiString& LangType() const { return m_langType; }
    const rt::AnsiString& CreateGifBeforeSendEF() const { return m_createGifBeforeSendEF; }
    // [TaskMessageCenter Setting] keys.
    const rt::AnsiString& AutoCheckNewMsg() const { return m_autoCheckNewMsg; }
    const rt::AnsiString& CheckInterval() const { return m_checkInterval; }
    const rt::AnsiString& PopupMsg() const { return m_popupMsg; }
    const rt::AnsiString& LoginCheck() const { return m_loginCheck; }
    // True when the settings are a copy of an earlier reader's, their sources unchanged.
    bool Reused() const { return m_reused; }

private:
    TVantorIniC(const TVantorIniC&) = default;
    TVantorIniC& operator=(const TVantorIniC&) = default;
    void read();

    rt::Variant m_serverList;
    rt::AnsiString m_langType = "ENG";
    rt::AnsiString m_createGifBeforeSendEF = "Y";
    rt::AnsiString m_autoCheckNewMsg = "1";
    rt::AnsiString m_checkInterval = "1";
    rt::AnsiString m_popupMsg = "1";
    rt::AnsiString m_loginCheck = "0";
    bool m_reused = false;
};

} // namespace kc
