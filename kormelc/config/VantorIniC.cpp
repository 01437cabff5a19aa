// The client launcher reader.

#include "config/VantorIniC.h"

#include <memory>
#include <mutex>
#include <vector>

#include "rt/IniFiles.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

namespace {

// The hosts of a ComputerName text: trimmed, one trailing ";" dropped, split at ";". Empty
// pieces name no host and are skipped.
std::vector<AnsiString> splitHosts(std::string_view computerName) {
    // For example, " a; ;b; " is trimmed to "a; ;b;", loses its last ";", and splits into "a", ""
    // and "b". The empty piece is skipped, leaving the hosts a and b.
    AnsiString text = rt::Trim(computerName);
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    std::vector<AnsiString> hosts;
    std::string_view rest = text;
    while (true) {
        const auto semi = rest.find(';');
        AnsiString host = rt::Trim(rest.substr(0, semi));
        if (!host.empty())
            hosts.push_back(std::move(host));
        if (semi == std::string_view::npos)
            break;
        // Skips the ";" just found; the last piece is handled when find returns npos.
        rest.remove_prefix(semi + 1);
    }
    return hosts;
}

// The last settings read whose sources were settled, for the readers that follow.
struct LastRead {
    // Held for the whole constructor, so readers in one process run one at a time and never see
    // the cache half replaced.
    std::mutex lock;
    std::unique_ptr<const TVantorIniC> reader;
};

LastRead& lastRead() {
    // A function-local static is built once on first use, even when several threads call at the
    // same time.
    static LastRead last;
    return last;
}

} // namespace

TVantorIniC::TVantorIniC() {
    LastRead& last = lastRead();
    const std::lock_guard guard(last.lock);
    // Reuse needs both a cached reader and unchanged sources. The copy assignment replaces every
    // member, the base's included, and brings the cached copy's m_reused of false, so the flag is
    // set afterwards.
    if (last.reader && last.reader->Sources().Current()) {
        *this = *last.reader;
        m_reused = true;
        return;
    }
    Locate("ClientPath", "VantorC.ini");
    if (RootFound())
        read();
    // The cache is kept even when read() failed, as long as every stamp is settled. Unsettled
    // sources clear the cache, so the next reader reads afresh.
    if (Sources().Settled())
        last.reader.reset(new TVantorIniC(*this));
    else
        last.reader.reset();
}

TVantorIniC::~TVantorIniC() = default;

void TVantorIniC::read() {
    // TMemIniFile takes the file into memory once; every lookup below works on that copy.
    const rt::TMemIniFile ini(IniFileName());
    m_langType = ini.ReadString("Client Components", "LangType", "ENG");
    ReadVersion(ini);
    m_createGifBeforeSendEF = ini.ReadString("UserDefine", "CreateGifBeforeSendEF", "Y");
    ReadCodePages(ini);
    SetSupportCallBack(LauncherFlag(ini.ReadString("Server Information", "SupportCallBack", "0")));
    const AnsiString computerName =
        ini.ReadString("Server Information", "ComputerName", "127.0.0.1");
    const rt::Integer port = ini.ReadInteger("Server Information", "ServerPort", 211);
    m_autoCheckNewMsg = ini.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
    m_checkInterval = ini.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
    m_popupMsg = ini.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
    m_loginCheck = ini.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");
    // Runs after ReadCodePages so that the modes reflect the pages just read.
    ComputeConvertModes();

    const std::vector<AnsiString> hosts = splitHosts(computerName);
    // Returning here leaves ServerList Empty, the work folders unread and Succeeded() false.
    if (hosts.empty()) {
        SetErrorCode(ErrNoServerConfigured);
        return;
    }
    const int last = static_cast<int>(hosts.size()) - 1;
    // Two rows with one column per host, and every host gets the same port. For example, "a;b"
    // with port 211 gives [0,0]="a", [0,1]="b" and [1,0]=[1,1]=211.
    m_serverList = rt::VarArrayCreate({0, 1, 0, last}, rt::varVariant);
    for (int k = 0; k <= last; ++k) {
        m_serverList.PutElement({0, k}, rt::Variant(hosts[static_cast<std::size_t>(k)]));
        m_serverList.PutElement({1, k}, rt::Variant(port));
    }
    ReadWorkDLLPaths(ini, "C_PKG\\");
    SetSucceeded();
}

} // namespace kc
