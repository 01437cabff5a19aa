#pragma once
// TVantorIniS: the server launcher's settings (registry value ServerPath and VantorS.ini).

#include "config/VantorIni.h"
#include "rt/Variant.h"

namespace kc {

// Rows of TVantorIniS::Settings.
enum class TVantorSettingsRow { MainDB = 0, TempDB = 1, Server = 2, EdiDB = 3 };

// The kind of the main database: MainDBType "ORACLE" -> 1, "DB2" -> 2, anything else -> 0.
enum TDBKind : rt::Byte { dkMSSQL = 0, dkOracle = 1, dkDB2 = 2 };

// Reads the server launcher's settings in its constructor; create, read and free per use.
class TVantorIniS : public TVantorIni {
public:
    TVantorIniS();
    ~TVantorIniS() override;

    // The server launcher's folder, ending in "\"; "" when the registry has none.
    const rt::AnsiString& ServerPath() const { return Root(); }
    // [0..3, 0..7]: main, temporary and EDI database settings and the server's ports; cells
    // that no key fills are Empty. Passwords of rows 0 and 1 are unscrambled.
    const rt::Variant& Settings() const { return m_settings; }
    rt::Byte DBKind() const { return m_dbKind; }
    const rt::AnsiString& SystemControlAddress() const { return m_systemControlAddress; }
    const rt::AnsiString& OtherSystemControlAddress() const { return m_otherSystemControlAddress; }

private:
    void read();
    void put(TVantorSettingsRow row, int column, const rt::Variant& value);

    rt::Variant m_settings;
    rt::Byte m_dbKind = dkMSSQL;
    rt::AnsiString m_systemControlAddress;
    rt::AnsiString m_otherSystemControlAddress;
};

} // namespace kc
