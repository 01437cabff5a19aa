// The user's voucher-format file.

#include "config/UserDefIni.h"

#include "config/VantorIniC.h"
#include "rt/FileUtils.h"
#include "rt/IniFiles.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

namespace {

// Every key this class reads, writes or deletes lives in this single section.
constexpr std::string_view formatSection = "VoucherFormatDef";

AnsiString clientFileName() {
    AnsiString folder = TVantorIniC().ClientPath();
    // A backslash is added only to a non-empty folder that lacks one; an empty folder leaves the
    // bare name "UserDef.ini".
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + "UserDef.ini";
}

} // namespace

TUserDefIni::TUserDefIni() : TUserDefIni(clientFileName()) {}

TUserDefIni::TUserDefIni(std::string_view fileName)
    : m_fileName(fileName), m_formats(std::make_unique<rt::TStringList>()) {
    read();
}

TUserDefIni::~TUserDefIni() = default;

void TUserDefIni::read() {
    // Cleared first so a missing file leaves an empty list rather than stale values.
    m_formats->Clear();
    if (rt::FileExists(m_fileName))
        rt::TIniFile(m_fileName).ReadSectionValues(formatSection, m_formats.get());
}

// Example: Key("ord01", "A=B") gives "ORD01_A$EQUAL$B"; an "=" kept in the key would split the
// key=value line.
AnsiString TUserDefIni::Key(std::string_view program, std::string_view report) {
    return rt::UpperCase(program) + "_" +
           rt::StringReplace(report, "=", "$EQUAL$", rt::rfReplaceAll);
}

AnsiString TUserDefIni::GetVoucherFormat(std::string_view program, std::string_view report) const {
    const AnsiString key = Key(program, report);
    // The name is checked first so a key kept with an empty value answers "" rather than "<New>".
    if (m_formats->IndexOfName(key) < 0)
        return AnsiString(NoVoucherFormat);
    return m_formats->Values(key);
}

void TUserDefIni::SetVoucherFormat(std::string_view program, std::string_view report,
                                   std::string_view format) {
    // Compared case-insensitively, so "<new>" deletes the key too.
    if (rt::SameText(format, NoVoucherFormat)) {
        DeleteVoucherFormat(program, report);
        return;
    }
    rt::TIniFile(m_fileName).WriteString(formatSection, Key(program, report), format);
    // Read again so Formats and GetVoucherFormat reflect what the file now holds.
    read();
}

void TUserDefIni::DeleteVoucherFormat(std::string_view program, std::string_view report) {
    // A missing file has no key to delete; the list is still read again, which empties it.
    if (rt::FileExists(m_fileName))
        rt::TIniFile(m_fileName).DeleteKey(formatSection, Key(program, report));
    read();
}

} // namespace kc
