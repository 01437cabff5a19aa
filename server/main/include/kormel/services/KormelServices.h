#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kormel/services/Identity.h"
#include "kormel/services/NamedServices.h"
#include "kormel/store/StoreConfig.h"
#include "rt/Variant.h"
#include "rt/automation/AutoObject.h"

namespace kormel::store {
class Database;
}

namespace kormel::services {

// ProgID of the named-services object the host's validator, pick-list and counter services
// forward to.
inline constexpr std::string_view kServicesProgID = "KormelServer.Services";

// The dispatch object "KormelServer.Services". Texts travel as bytes in the company's database
// code page and are stored as UTF-8. Methods (arguments in the order the client sends them):
//   CheckValue(service, key, companyDB, values, &result) -> bool: result = the first row
//   QueryData(service, key, companyDB, values, &result) -> bool: result = array of rows
//   QueryMaxSeq(table, keyFields, keyValues, field, progID, companyDB, &value) -> bool
//   F2Data(service, key, companyDB, values, typedText, codePage)
//       -> [columns, captions, widths, rows (Empty when none)]
//   SimpleSQL([sql, columns, companyDB, flag], [companyID, companyDB]) -> rows or Empty
//   TransactionSQL([[sql, ...], ""], [companyID, companyDB]) -> ""
//   QueryUDFData([query, "", companyDB, flag, [values]], [companyID, companyDB]) -> rows/Empty
//   GetUserDefine([companyID, userID, programID, section], ...) -> XML text or ""
//   SetUserDefine([companyID, userID, scope, key, value], ...) -> ""
//   GETCOUNTER(name, args, [companyID, companyDB]) -> the named service's answer
//   GetSysInfo(&companyID) -> 2-D array [0..1, 0..n-1]: row 0 names, row 1 values
//   GetMessage(kind, code, codePage) -> template with %s
//   GetMessages(codePage) -> 2-D array [0..n-1, 0..2] of [kind, code, template]: every coded
//       message of the code page's language; Empty when none
//   UserPrograms([userID, companyID]) -> 2-D array [0..n-1, 0..2] of [program code, name,
//       rights mask] for the programs the user may run in the company; Empty when none
//   GetPhrases([userID, companyID]) -> array of the user's common phrases (own ones, then the
//       company's, then everyone's); Empty when none
// Rows are arrays of rows, each an array of values. An authenticated object refuses another
// company or user; a trusted (in-process) one takes the company each call names.
class TKormelServices : public rt::TAutoObject<TKormelServices> {
public:
    // Serves identity over db (opened for this object; the company is attached here).
    TKormelServices(std::unique_ptr<store::Database> db, SessionIdentity identity);
    // A trusted object for the in-process server: opens its own connection to the store.
    explicit TKormelServices(const store::StoreConfig& config);
    ~TKormelServices() override;

    bool CheckValue(const rt::AnsiString& service, const rt::AnsiString& key,
                    const rt::Variant& companyDB, const rt::Variant& values, rt::Variant& result);
    bool QueryData(const rt::AnsiString& service, const rt::AnsiString& key,
                   const rt::Variant& companyDB, const rt::Variant& values, rt::Variant& result);
    bool QueryMaxSeq(const rt::AnsiString& table, const rt::AnsiString& keyFields,
                     const rt::Variant& keyValues, const rt::AnsiString& field,
                     const rt::Variant& progID, const rt::Variant& companyDB, rt::Variant& value);
    rt::Variant F2Data(const rt::AnsiString& service, const rt::AnsiString& key,
                       const rt::Variant& companyDB, const rt::Variant& values,
                       const rt::AnsiString& typedText, const rt::AnsiString& codePage);
    rt::Variant SimpleSQL(const rt::Variant& args, const rt::Variant& context);
    rt::Variant TransactionSQL(const rt::Variant& args, const rt::Variant& context);
    rt::Variant QueryUDFData(const rt::Variant& args, const rt::Variant& context);
    rt::Variant GetUserDefine(const rt::Variant& args, const rt::Variant& context);
    rt::Variant SetUserDefine(const rt::Variant& args, const rt::Variant& context);
    rt::Variant GETCOUNTER(const rt::AnsiString& name, const rt::Variant& args,
                           const rt::Variant& context);
    rt::Variant GetSysInfo(rt::Variant& companyID);
    rt::AnsiString GetMessage(const rt::AnsiString& kind, const rt::AnsiString& code,
                              const rt::AnsiString& codePage);
    rt::Variant GetMessages(const rt::AnsiString& codePage);
    // Arguments (user ID, company ID) are optional for an authenticated object (they must name
    // its session) and required for a trusted one.
    rt::Variant UserPrograms(std::vector<rt::Variant>& args);
    // Arguments as UserPrograms'.
    rt::Variant GetPhrases(std::vector<rt::Variant>& args);

private:
    // The services messages are read through: the session's, else one made in scratch.
    NamedServices& messageServices(std::unique_ptr<NamedServices>& scratch);
    void registerMembers();
    // The services for a call naming company (empty: the session's) and, for trusted objects,
    // the user the call names.
    NamedServices& servicesFor(std::string_view company, std::string_view user = {});
    // The services for a call whose arguments are [userID, companyID]: a session answers only
    // for its own user; a trusted object needs both named (method names the call in the error).
    NamedServices& servicesForUserCall(const std::vector<rt::Variant>& args,
                                       std::string_view method);
    // The services for a user-options call whose arguments begin [companyID, userID] (no
    // company: the caller's context), and the user it names.
    struct OptionsCall {
        NamedServices& services;
        std::string user;
    };
    OptionsCall servicesForOptions(const rt::Variant& args, const rt::Variant& context);

    std::unique_ptr<store::Database> m_db;
    SessionIdentity m_identity;
    std::unique_ptr<NamedServices> m_services;
};

// Registers "KormelServer.Services" for in-process creation: each object is trusted and opens
// its own connection to the store config names.
void registerInProcessServices(const store::StoreConfig& config);

} // namespace kormel::services
