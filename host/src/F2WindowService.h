#pragma once
// The pick-list window service: F2GetData opens the pick window for a 19-element request.

#include <memory>
#include <vector>

#include "HostContext.h"
#include "rt/automation/AutoObject.h"

namespace host {

// Positions in the F2GetData request that the host reads.
namespace pickreq {
inline constexpr int Table = 0;
inline constexpr int Query = 1;
inline constexpr int Values = 2;
// True: several rows may be marked and answered.
inline constexpr int MultiSelect = 3;
inline constexpr int TypedText = 4;
inline constexpr int CompanyDB = 6;
// The caller's comma-separated field list: the order of the values in each answered row.
inline constexpr int FieldList = 11;
inline constexpr int Count = 19;
} // namespace pickreq

// The pick-list window service handed out by Com_F2Window.
class TF2WindowService : public rt::TAutoObject<TF2WindowService> {
public:
    explicit TF2WindowService(std::shared_ptr<const HostContext> context);

    // (request) -> array of chosen rows, each an array of values in the caller's field order;
    // Empty when the window was cancelled or nothing was listed.
    rt::Variant F2GetData(const rt::Variant& request);
    // (user, company, window handle, &text) -> 0 and the chosen common phrase in text, or -1
    // when cancelled.
    rt::Variant GetPhrase2(std::vector<rt::Variant>& args);
    // (company, user, window handle, &code page, flag) -> the chosen special character as text
    // in that code page (0: the interface's), Empty when cancelled.
    rt::Variant ShowCharaters(std::vector<rt::Variant>& args);
    // (&expression, window handle) -> the value as text; a faulty expression raises; an empty
    // one shows the calculator window ("" when cancelled).
    rt::Variant GetCalcValue(std::vector<rt::Variant>& args);

private:
    // 936 or 950 when asked for, else the interface's Chinese code page, else the ANSI one.
    rt::Cardinal AnswerCodePage(const rt::Variant& asked) const;

    std::shared_ptr<const HostContext> m_context;
};

// The values of row in the order of fieldList (comma-separated names) when every name is one
// of columns; otherwise row as it is.
std::vector<rt::Variant> OrderByFieldList(const std::vector<rt::AnsiString>& columns,
                                          const std::vector<rt::Variant>& row,
                                          std::string_view fieldList);

} // namespace host
