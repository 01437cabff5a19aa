#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kormel/store/StoreConfig.h"
#include "rt/Dispatch.h"
#include "rt/Variant.h"
#include "rt/automation/AutoObject.h"

namespace kormel::app {

struct SessionEnv;
class Provider;

// Who a session serves: the store it works on and the identity the connection proved.
struct SessionContext {
    store::StoreConfig store;
    // The user the connection's ticket names; Connect must name the same user.
    std::string authenticatedUser;
    // The company ID the ticket was issued for; Connect must name it (empty: any company the
    // user is granted).
    std::string authenticatedCompany;
    // An in-process session (address 127.0.0.1) trusts its process and takes the user from
    // the login array.
    bool trusted = false;
    // Where the client connected from, for messages.
    std::string peer;
    // Inserts of a change set reuse one checked INSERT per set of columns (SQLite); off, each
    // insert is checked and rendered with its own values (the simple path, for comparison).
    bool preparedInserts = true;
};

// Answers of Connect besides 0 (accepted).
namespace ConnectResult {
inline constexpr int Accepted = 0;
// The login array is not an array of at least four texts.
inline constexpr int BadLoginArray = 1;
// The user is unknown, disabled, or not the user the connection authenticated.
inline constexpr int UnknownUser = 2;
// No company has this company ID with this company database name.
inline constexpr int UnknownCompany = 3;
// The user may not work in the company.
inline constexpr int CompanyNotAllowed = 4;
// The program is not in the program registry.
inline constexpr int UnknownProgram = 5;
} // namespace ConnectResult

// The application server object a module reaches as "DedAD01O.Class1": login, settings, dates,
// record counts, the row limit, per-user formats, saved conditions and the providers pvdMain,
// pvdConSave and pvdColor. One per connection (or per in-process object); calls are serialised.
class TKormelSession : public rt::TAutoObject<TKormelSession> {
public:
    explicit TKormelSession(SessionContext context);
    ~TKormelSession() override;

    // [program, user, company ID, company database, connect flag, program flag] -> 0 or a
    // ConnectResult code.
    int Connect(const rt::Variant& login);
    // name=value lines, one per line (CR LF).
    rt::AnsiString SvrData();
    // "TODAY" -> YYYYMMDD (server date), "SQLTYPE" -> 0; anything else Empty.
    rt::Variant Whatis(const rt::AnsiString& what);
    // Rows of pvdMain's current request.
    int GetRecCount();
    // [permitted row count, permitted keys]: no base-data limits exist here, so every row.
    rt::Variant GetBaseLimitedRecs(const rt::AnsiString& prefix, const rt::AnsiString& condition,
                                   int recordCount);
    // Row limit of the next pvdMain queries (0 or less: none).
    void SetTopRow(int rows);
    // The user's component settings document for the program ("" when none).
    rt::AnsiString GetFormat(const rt::AnsiString& companyId, const rt::AnsiString& programId);

    // Saved conditions: "" on success, else the error text.
    rt::AnsiString InsertConTable(const rt::Variant& values);
    rt::AnsiString LoadTable(const rt::Variant& values);
    rt::AnsiString DeleteConTable(const rt::Variant& values);
    rt::AnsiString ChangeConName(const rt::Variant& oldValues, const rt::Variant& newValues);

    rt::Variant Invoke(std::string_view name, rt::DispatchKind kind,
                       std::vector<rt::Variant>& args) override;

private:
    rt::Variant asGetRecords(std::vector<rt::Variant>& args);
    rt::Variant asApplyUpdates(std::vector<rt::Variant>& args);
    rt::Variant asDataRequest(std::vector<rt::Variant>& args);
    rt::Variant asGetProviderNames(std::vector<rt::Variant>& args);
    rt::Variant asGetParams(std::vector<rt::Variant>& args);
    rt::Variant asRowRequest(std::vector<rt::Variant>& args);
    rt::Variant asExecute(std::vector<rt::Variant>& args);

    void requireLogin() const;
    Provider& provider(const rt::Variant& name);
    void buildProviders();
    std::string savedConditionError(const std::string& message) const;

    SessionContext m_context;
    std::unique_ptr<SessionEnv> m_env;
    std::vector<std::unique_ptr<Provider>> m_providers;
    // The program whose saved conditions pvdConSave lists (LoadTable).
    std::string m_conditionProgram;
    std::recursive_mutex m_lock;
};

// The lookup server object ("F2WindowS.Class1"): it accepts the connection, nothing more.
class TLookupServer : public rt::TAutoObject<TLookupServer> {
public:
    TLookupServer();
};

// The session object for a new connection or in-process client.
rt::DispatchRef createSession(const SessionContext& context);

// Registers "DedAD01O.Class1" (a trusted session on the store) and "F2WindowS.Class1" for
// in-process creation, so CreateOleObject gives sessions on that store.
void registerInProcessServer(const store::StoreConfig& config);

} // namespace kormel::app
