#pragma once
// TUserDefIni: the user's "UserDef.ini" in the client launcher's folder, where the maintenance
// form keeps the default voucher print format of each program and report on this machine.

#include <memory>
#include <string_view>

#include "rt/StringList.h"

namespace kc {

// The answer of GetVoucherFormat when no format is kept, and the format that deletes the key.
inline constexpr std::string_view NoVoucherFormat = "<New>";

class TUserDefIni {
public:
    // The file of the client launcher's ClientPath; its section is read at once.
    TUserDefIni();
    // The given file (tests, other folders).
    explicit TUserDefIni(std::string_view fileName);
    ~TUserDefIni();

    const rt::AnsiString& FileName() const { return m_fileName; }
    // The section "VoucherFormatDef" as key=value lines, as last read.
    const rt::TStringList& Formats() const { return *m_formats; }

    // The key of program's report: upper-cased program + "_" + report, "=" written "$EQUAL$".
    static rt::AnsiString Key(std::string_view program, std::string_view report);
    // The kept format, or "<New>" when there is none.
    rt::AnsiString GetVoucherFormat(std::string_view program, std::string_view report) const;
    // Keeps format ("<New>" in any case deletes the key instead); raises when the file cannot be
    // written.
    void SetVoucherFormat(std::string_view program, std::string_view report,
                          std::string_view format);
    void DeleteVoucherFormat(std::string_view program, std::string_view report);

private:
    void read();

    rt::AnsiString m_fileName;
    std::unique_ptr<rt::TStringList> m_formats;
};

} // namespace kc
