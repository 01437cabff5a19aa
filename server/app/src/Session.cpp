// The session object: its dispatch table, the provider calls, dates, counts and formats.
// Login lives in SessionLogin.cpp, saved conditions in SavedConditions.cpp.
#include "kormel/app/Session.h"

#include "Provider.h"
#include "SessionState.h"
#include "SqlBuild.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/store/Database.h"
#include "rt/Exceptions.h"
#include "rt/automation/ComObj.h"

namespace kormel::app {

namespace {

void needArgs(const std::vector<rt::Variant>& args, std::size_t count) {
    if (args.size() < count)
        throw rt::EOleException("Invalid number of parameters", rt::DISP_E_BADPARAMCOUNT);
}

int intArg(const rt::Variant& v) {
    return rt::VarIsEmptyOrNull(v) || v.Type() == rt::varError ? 0 : v.AsInteger();
}

} // namespace

// Registers each client-callable name with its member. The method entries take their declared
// arguments, while the rawMethod entries receive the whole argument vector so they can write
// output values back into it. The border built here uses code page 936 until a successful Connect
// replaces it with the company's code page.
TKormelSession::TKormelSession(SessionContext context)
    : m_context(std::move(context)), m_env(std::make_unique<SessionEnv>()) {
    method("Connect", &TKormelSession::Connect);
    method("SvrData", &TKormelSession::SvrData);
    method("Whatis", &TKormelSession::Whatis);
    method("GetRecCount", &TKormelSession::GetRecCount);
    method("GetBaseLimitedRecs", &TKormelSession::GetBaseLimitedRecs);
    method("SetTopRow", &TKormelSession::SetTopRow);
    method("GetFormat", &TKormelSession::GetFormat);
    method("InsertConTable", &TKormelSession::InsertConTable);
    method("LoadTable", &TKormelSession::LoadTable);
    method("DeleteConTable", &TKormelSession::DeleteConTable);
    method("ChangeConName", &TKormelSession::ChangeConName);
    rawMethod("AS_GetRecords", &TKormelSession::asGetRecords);
    rawMethod("AS_ApplyUpdates", &TKormelSession::asApplyUpdates);
    rawMethod("AS_DataRequest", &TKormelSession::asDataRequest);
    rawMethod("AS_GetProviderNames", &TKormelSession::asGetProviderNames);
    rawMethod("AS_GetParams", &TKormelSession::asGetParams);
    rawMethod("AS_RowRequest", &TKormelSession::asRowRequest);
    rawMethod("AS_Execute", &TKormelSession::asExecute);
    // Takes a connection from the shared pool for the context's store settings; Connect later ties
    // it to the company it names through forCompany.
    m_env->db = store::PooledConnection(store::ConnectionPool::shared(), m_context.store);
    m_env->border = std::make_unique<CodeBorder>(936);
    m_env->preparedInserts = m_context.preparedInserts;
}

TKormelSession::~TKormelSession() = default;

// m_lock serializes every call on one session. Errors are translated before they reach the client:
// OLE messages are converted to the client's code page, and store errors are replaced by
// hiddenError's text.
rt::Variant TKormelSession::Invoke(std::string_view name, rt::DispatchKind kind,
                                   std::vector<rt::Variant>& args) {
    std::lock_guard guard(m_lock);
    try {
        return TAutoObject<TKormelSession>::Invoke(name, kind, args);
    } catch (const rt::EOleException& e) {
        // Messages may quote stored (UTF-8) text; the client reads its code page.
        throw rt::EOleException(m_env->border->toClient(e.Message()), e.ErrorCode(), e.Source());
    } catch (const store::StoreError& e) {
        // Statements and schema names stay in the server's log.
        throw rt::EOleException(hiddenError(name, e));
    }
}

void TKormelSession::requireLogin() const {
    if (!m_env->loggedIn)
        throw rt::EOleException("Not logged in: call Connect first");
}

// The match ignores ASCII case, so "PVDMAIN" finds pvdMain. The method throws when not logged in
// or when no provider has the name; only buildProviders, reached from a successful Connect, fills
// m_providers.
Provider& TKormelSession::provider(const rt::Variant& name) {
    requireLogin();
    const std::string text = upperAscii(rt::VarToStr(name));
    for (auto& p : m_providers)
        if (upperAscii(p->name()) == text)
            return *p;
    throw rt::EOleException("Provider not exported: " + rt::VarToStr(name));
}

// The key is matched in upper case: TODAY gives serverDate() as YYYYMMDD text, SQLTYPE gives
// integer 0, and any other key gives an empty Variant.
rt::Variant TKormelSession::Whatis(const rt::AnsiString& what) {
    const std::string key = upperAscii(what);
    if (key == "TODAY")
        return rt::Variant(rt::AnsiString(serverDate()));
    if (key == "SQLTYPE")
        return rt::Variant(static_cast<rt::Integer>(0));
    return rt::Variant();
}

// When the program has no main table, buildProviders creates only pvdConSave, so this throws
// "Provider not exported".
int TKormelSession::GetRecCount() {
    Provider& p = provider(rt::Variant("pvdMain"));
    return static_cast<int>(p.recordCount());
}

// Returns a two-element array of recordCount and an empty string; the two string arguments are not
// read.
rt::Variant TKormelSession::GetBaseLimitedRecs(const rt::AnsiString&, const rt::AnsiString&,
                                               int recordCount) {
    requireLogin();
    return rt::VarArrayOf(
        {rt::Variant(static_cast<rt::Integer>(recordCount)), rt::Variant(rt::AnsiString())});
}

// A zero or negative value clears the limit: SetTopRow(-5) stores 0 and SetTopRow(200) stores 200.
// Connect resets the limit to 0.
void TKormelSession::SetTopRow(int rows) {
    requireLogin();
    m_env->topRows = rows > 0 ? static_cast<std::uint64_t>(rows) : 0;
}

// Serves only the logged-in company; any other companyId returns an empty string without a query.
// The programId is converted to store text and upper-cased before matching.
rt::AnsiString TKormelSession::GetFormat(const rt::AnsiString& companyId,
                                         const rt::AnsiString& programId) {
    requireLogin();
    const LoginInfo& login = m_env->login;
    if (companyId != login.companyId)
        return {};
    const store::ResultSet r = sqlbuild::queryText(
        *m_env->db,
        "SELECT DOCUMENT FROM USER_FORMATS WHERE COMPANY_ID = " +
            sqlbuild::quoted(login.companyId) + " AND USER_ID = " + sqlbuild::quoted(login.userId) +
            " AND PROGRAM_ID = " + sqlbuild::quoted(upperAscii(m_env->border->toStore(programId))),
        SessionEnv::systemPolicy({"USER_FORMATS"}), m_env->target);
    // A missing row or a non-text DOCUMENT, such as NULL, yields an empty string.
    if (r.rows.empty() || !std::holds_alternative<std::string>(r.rows[0][0]))
        return {};
    return m_env->border->toClient(std::get<std::string>(r.rows[0][0]));
}

// ---- provider calls ----

rt::Variant TKormelSession::asGetRecords(std::vector<rt::Variant>& args) {
    // args[0] names the provider and args[1] and args[3] are passed to getRecords, while args[2]
    // receives the record count. Seven arguments are required, but only the first four are used.
    needArgs(args, 7);
    Provider& p = provider(args[0]);
    int recsOut = 0;
    rt::Variant packet = p.getRecords(intArg(args[1]), intArg(args[3]), recsOut);
    args[2] = rt::Variant(static_cast<rt::Integer>(recsOut));
    return packet;
}

// args[1] and args[2] go to applyUpdates, args[3] receives the error count, and the returned
// Variant carries the errors.
rt::Variant TKormelSession::asApplyUpdates(std::vector<rt::Variant>& args) {
    needArgs(args, 5);
    Provider& p = provider(args[0]);
    int errorCount = 0;
    rt::Variant errors = p.applyUpdates(args[1], intArg(args[2]), errorCount);
    args[3] = rt::Variant(static_cast<rt::Integer>(errorCount));
    return errors;
}

rt::Variant TKormelSession::asDataRequest(std::vector<rt::Variant>& args) {
    needArgs(args, 2);
    provider(args[0]).dataRequest(args[1]);
    return rt::Variant();
}

// Names come in m_providers order: pvdMain, pvdColor, pvdConSave when the program has a main
// table, otherwise pvdConSave alone.
rt::Variant TKormelSession::asGetProviderNames(std::vector<rt::Variant>&) {
    requireLogin();
    std::vector<rt::Variant> names;
    for (const auto& p : m_providers)
        names.emplace_back(rt::AnsiString(p->name()));
    return rt::VarArrayOf(names);
}

rt::Variant TKormelSession::asGetParams(std::vector<rt::Variant>& args) {
    needArgs(args, 2);
    provider(args[0]);
    return rt::Variant();
}

rt::Variant TKormelSession::asRowRequest(std::vector<rt::Variant>& args) {
    needArgs(args, 4);
    provider(args[0]);
    return rt::Variant();
}

rt::Variant TKormelSession::asExecute(std::vector<rt::Variant>& args) {
    needArgs(args, 4);
    provider(args[0]);
    return rt::Variant();
}

// ---- the lookup server and registration ----

TLookupServer::TLookupServer() = default;

rt::DispatchRef createSession(const SessionContext& context) {
    return rt::DispatchRef(std::make_shared<TKormelSession>(context));
}

// The first ProgID captures a copy of config and builds sessions marked trusted, so Connect skips
// the authenticated user and company comparisons; the second ProgID creates a TLookupServer.
void registerInProcessServer(const store::StoreConfig& config) {
    rt::RegisterProgID("DedAD01O.Class1", [config] {
        SessionContext context;
        context.store = config;
        context.trusted = true;
        context.peer = "in-process";
        return createSession(context);
    });
    rt::RegisterProgID("F2WindowS.Class1",
                       [] { return rt::DispatchRef(std::make_shared<TLookupServer>()); });
}

} // namespace kormel::app
