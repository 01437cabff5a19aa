// The server launcher reader.

#include "config/VantorIniS.h"

#include "lib/SqlPassword.h"

#include "rt/IniFiles.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The two INI sections that read() takes its settings from.
constexpr std::string_view kDBE = "DBE Setting";
constexpr std::string_view kCtrl = "DBPasswordCtrl";

} // namespace

// The base constructor runs Locate. Unlike the client reader, nothing is cached, so every
// construction reads the file again.
TVantorIniS::TVantorIniS() : TVantorIni("ServerPath", "VantorS.ini") {
    if (RootFound())
        read();
}

TVantorIniS::~TVantorIniS() = default;

void TVantorIniS::put(TVantorSettingsRow row, int column, const Variant& value) {
    // The row's enum value is used as the first index of the array.
    m_settings.PutElement({static_cast<int>(row), column}, value);
}

void TVantorIniS::read() {
    using enum TVantorSettingsRow;
    // The array is four rows by eight columns. Cells never put stay Empty: the Server row fills
    // columns 0 to 3 and the EdiDB row columns 0 to 2.
    m_settings = rt::VarArrayCreate({0, 3, 0, 7}, rt::varVariant);
    const rt::TMemIniFile ini(IniFileName());
    ReadVersion(ini);
    ReadCodePages(ini);

    put(MainDB, 0, ini.ReadString(kDBE, "MainAlias", "Tolvar"));
    put(MainDB, 1, ini.ReadString(kDBE, "MainUserName", "sa"));
    // Column 2 of the main database row is the "XXXXXX" key passed through DecodeSQLSa; the
    // temporary row below treats TempPassword the same way.
    put(MainDB, 2, DecodeSQLSa(ini.ReadString(kDBE, "XXXXXX", "")));
    const AnsiString mainDBType = ini.ReadString(kDBE, "MainDBType", "MSSQL");
    put(MainDB, 3, mainDBType);
    put(MainDB, 4, ini.ReadString(kDBE, "MainDBName", ""));
    const AnsiString mainServer = ini.ReadString(kDBE, "MainServerName", "");
    put(MainDB, 5, mainServer);
    // Both addresses fall back to the main database server.
    m_systemControlAddress = ini.ReadString(kDBE, "SystemControlAddress", "");
    // A whitespace-only value counts as missing, but a non-blank value is kept untrimmed. The
    // fallback is MainServerName exactly as read.
    if (rt::Trim(m_systemControlAddress).empty())
        m_systemControlAddress = mainServer;
    m_otherSystemControlAddress = ini.ReadString(kDBE, "OtherSystemControlAddress", "");
    if (rt::Trim(m_otherSystemControlAddress).empty())
        m_otherSystemControlAddress = mainServer;
    put(MainDB, 6, ini.ReadInteger(kDBE, "MainConnectionTimeOut", 300));
    put(MainDB, 7, ini.ReadInteger(kDBE, "MainCommandTimeOut", 3000));

    put(TempDB, 0, ini.ReadString(kDBE, "TempAlias", "TolvarTemp"));
    put(TempDB, 1, ini.ReadString(kDBE, "TempUserName", "sa"));
    put(TempDB, 2, DecodeSQLSa(ini.ReadString(kDBE, "TempPassword", "")));
    put(TempDB, 3, ini.ReadString(kDBE, "TempDBType", "PARADOX"));
    put(TempDB, 4, ini.ReadString(kDBE, "TempDBName", ""));
    put(TempDB, 5, ini.ReadString(kDBE, "TempDriverName", "PostgreSQL"));
    put(TempDB, 6, ini.ReadInteger(kDBE, "TempConnectionTimeOut", 300));
    put(TempDB, 7, ini.ReadInteger(kDBE, "TempCommandTimeOut", 3000));

    // Only ComputerName is trimmed; the other text cells are stored as read.
    put(Server, 0, rt::Trim(ini.ReadString(kCtrl, "ComputerName", "")));
    put(Server, 1, ini.ReadInteger(kCtrl, "ServerPort", 211));
    put(Server, 2, ini.ReadInteger(kCtrl, "ClientSocketPort", 1024));
    SetSupportCallBack(LauncherFlag(ini.ReadString(kCtrl, "SupportCallBack", "0")));
    // Taken from the "DBE Setting" section although it lands in the Server row.
    put(Server, 3, ini.ReadString(kDBE, "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN"));

    put(EdiDB, 0, ini.ReadString(kDBE, "EctAlias", "EDIDATA"));
    put(EdiDB, 1, ini.ReadString(kDBE, "EctUserName", "sa"));
    // Kept as stored: the EDI password is not scrambled by the launcher.
    put(EdiDB, 2, ini.ReadString(kDBE, "EctPassword", ""));

    // SameText ignores case, so "oracle" also gives dkOracle. Any other text leaves the default
    // dkMSSQL.
    if (rt::SameText(mainDBType, "ORACLE"))
        m_dbKind = dkOracle;
    else if (rt::SameText(mainDBType, "DB2"))
        m_dbKind = dkDB2;
    // Runs after ReadCodePages so that the modes reflect the pages just read.
    ComputeConvertModes();
    ReadWorkDLLPaths(ini, "S_PKG\\");
    SetSucceeded();
}

} // namespace kc
