/*
 * Serves the catalogue, SQL, user-option, counter, message and program-rights members to
 * automation clients. Each member runs its body inside guarded, obtains the NamedServices for the
 * company and user the call names, converts arguments to store text through a code-page border and
 * converts results back. An object made with an identity is bound to that session's company and
 * user. An object made from a store configuration is trusted and switches company and user per
 * call. m_identity and m_services are the shared state that servicesFor replaces on a switch.
 */
#include "kormel/services/KormelServices.h"

#include <exception>
#include <map>
#include <utility>

#include "Guarded.h"
#include "ProgramRights.h"
#include "StoreUtil.h"
#include "TextUtil.h"
#include "VariantRows.h"
#include "kormel/app/CodeBorder.h"
#include "kormel/schema/Schema.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"
#include "rt/Exceptions.h"
#include "rt/VariantItems.h"
#include "rt/automation/ComObj.h"

namespace kormel::services {

namespace {

// Returns four arrays: column names as stored, captions converted to the client code page, widths
// as integers, and the rows.
rt::Variant pickListVariant(const PickList& list, const app::CodeBorder& border) {
    std::vector<rt::Variant> columns, captions, widths;
    for (const auto& c : list.columns)
        columns.emplace_back(rt::AnsiString(c));
    for (const auto& c : list.captions)
        captions.emplace_back(rt::AnsiString(border.toClient(c)));
    for (int w : list.widths)
        widths.emplace_back(static_cast<rt::Integer>(w));
    return rt::VarArrayOf({rt::VarArrayOf(columns), rt::VarArrayOf(captions),
                           rt::VarArrayOf(widths), clientRows(list.rows, border)});
}

// The company a counter call names: [companyID, companyDB] of the context, else the
// argument array's own company element.
std::string contextCompany(const rt::Variant& context, const rt::Variant& fallback) {
    // Company names are read with code page 936 whatever the session's code page. Element 1 is
    // tried before element 0, then the fallback, and a blank element is skipped: context ["ACME",
    // "  "] gives "ACME".
    app::CodeBorder ascii(936);
    std::string db = storeText(rt::VarArrayItem(context, 1), ascii);
    if (!trimBlanks(db).empty())
        return db;
    std::string id = storeText(rt::VarArrayItem(context, 0), ascii);
    if (!trimBlanks(id).empty())
        return id;
    return storeText(fallback, ascii);
}

} // namespace

TKormelServices::TKormelServices(std::unique_ptr<store::Database> db, SessionIdentity identity)
    : m_db(std::move(db)), m_identity(std::move(identity)) {
    // Registration comes first; ensureCompany then runs on the session's company before its
    // NamedServices is built over the same store.
    registerMembers();
    m_db->ensureCompany(m_identity.company.dbName);
    m_services = std::make_unique<NamedServices>(*m_db, m_identity);
}

TKormelServices::TKormelServices(const store::StoreConfig& config)
    : m_db(store::Database::open(config)) {
    registerMembers();
    // A trusted object starts without m_services; the first call that names a company builds them.
    m_identity.trusted = true;
}

TKormelServices::~TKormelServices() = default;

void TKormelServices::registerMembers() {
    method("CheckValue", &TKormelServices::CheckValue);
    method("QueryData", &TKormelServices::QueryData);
    method("QueryMaxSeq", &TKormelServices::QueryMaxSeq);
    method("F2Data", &TKormelServices::F2Data);
    method("SimpleSQL", &TKormelServices::SimpleSQL);
    method("TransactionSQL", &TKormelServices::TransactionSQL);
    method("QueryUDFData", &TKormelServices::QueryUDFData);
    method("GetUserDefine", &TKormelServices::GetUserDefine);
    method("SetUserDefine", &TKormelServices::SetUserDefine);
    method("GETCOUNTER", &TKormelServices::GETCOUNTER);
    method("GetSysInfo", &TKormelServices::GetSysInfo);
    method("GetMessage", &TKormelServices::GetMessage);
    method("GetMessages", &TKormelServices::GetMessages);
    rawMethod("UserPrograms", &TKormelServices::UserPrograms);
    rawMethod("GetPhrases", &TKormelServices::GetPhrases);
}

// Untrusted objects always answer their own services. Trusted objects switch company when a
// different one is named, and rebuild when the company or a non-blank user changes. For example,
// an object on company A with user bob called with "B" and a blank user looks up B, resets, and
// rebuilds with user bob.
NamedServices& TKormelServices::servicesFor(std::string_view company, std::string_view user) {
    if (!m_identity.trusted) {
        // A blank company means the session's own company; a different non-blank company is an
        // error.
        if (!trimBlanks(company).empty() && !namesCompany(m_identity.company, company))
            throw ServiceError("company " + std::string(company) +
                               " is not the company of this session");
        return *m_services;
    }
    if (trimBlanks(company).empty()) {
        if (!m_services)
            throw ServiceError("the call names no company");
    } else if (!m_services || !namesCompany(m_identity.company, company)) {
        // An unknown company throws before m_identity is touched, so a failed switch leaves the
        // previous company and services in place.
        auto found = findCompany(*m_db, company);
        if (!found)
            throw ServiceError("unknown company " + std::string(company));
        m_db->ensureCompany(found->dbName);
        m_identity.company = *found;
        m_services.reset();
    }
    std::string u(trimBlanks(user));
    // The user is compared after trimming; a blank user keeps the current one.
    if (!m_services || (!u.empty() && u != m_identity.user)) {
        if (!u.empty())
            m_identity.user = u;
        m_services = std::make_unique<NamedServices>(*m_db, m_identity);
    }
    return *m_services;
}

bool TKormelServices::CheckValue(const rt::AnsiString& service, const rt::AnsiString& key,
                                 const rt::Variant& companyDB, const rt::Variant& values,
                                 rt::Variant& result) {
    // The code page for guarded is read before the body runs. A call that switches company
    // therefore converts its error text with the previous company's code page.
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(storeText(companyDB, app::CodeBorder(936)));
        // The border is built after servicesFor, so values are converted with the code page of the
        // company actually chosen.
        app::CodeBorder border(s.identity().company.codePage);
        auto row = s.checkValue(service, key, storeTextList(values, border));
        // No row gives an empty Variant and false.
        result = row ? clientRow(*row, border) : rt::Variant();
        return row.has_value();
    });
}

bool TKormelServices::QueryData(const rt::AnsiString& service, const rt::AnsiString& key,
                                const rt::Variant& companyDB, const rt::Variant& values,
                                rt::Variant& result) {
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(storeText(companyDB, app::CodeBorder(936)));
        app::CodeBorder border(s.identity().company.codePage);
        Rows rows = s.queryData(service, key, storeTextList(values, border));
        result = clientRows(rows, border);
        // With no rows, result is whatever clientRows makes of the empty set, and the answer is
        // false.
        return !rows.empty();
    });
}

bool TKormelServices::QueryMaxSeq(const rt::AnsiString& table, const rt::AnsiString& keyFields,
                                  const rt::Variant& keyValues, const rt::AnsiString& field,
                                  const rt::Variant&, const rt::Variant& companyDB,
                                  rt::Variant& value) {
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(storeText(companyDB, app::CodeBorder(936)));
        app::CodeBorder border(s.identity().company.codePage);
        std::string next =
            s.nextSequence(table, splitList(keyFields), storeTextList(keyValues, border), field);
        value = rt::Variant(rt::AnsiString(border.toClient(next)));
        return true;
    });
}

rt::Variant TKormelServices::F2Data(const rt::AnsiString& service, const rt::AnsiString& key,
                                    const rt::Variant& companyDB, const rt::Variant& values,
                                    const rt::AnsiString& typedText,
                                    const rt::AnsiString& codePage) {
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(storeText(companyDB, app::CodeBorder(936)));
        app::CodeBorder border(s.identity().company.codePage);
        // Only the typed text is converted to store text; the codePage argument is passed on as
        // given.
        PickList list = s.pickList(service, key, storeTextList(values, border),
                                   border.toStore(typedText), codePage);
        return pickListVariant(list, border);
    });
}

rt::Variant TKormelServices::SimpleSQL(const rt::Variant& args, const rt::Variant& context) {
    return guarded(m_identity.company.codePage, [&] {
        // The company comes from the context first, with args[2] as fallback. Empty names in the
        // column list of args[1] are dropped, so "A,,B" gives A and B.
        NamedServices& s = servicesFor(contextCompany(context, rt::VarArrayItem(args, 2)));
        app::CodeBorder border(s.identity().company.codePage);
        std::string text = storeText(rt::VarArrayItem(args, 0), border);
        std::vector<std::string> columns;
        for (auto& c : splitList(storeText(rt::VarArrayItem(args, 1), border)))
            if (!c.empty())
                columns.push_back(c);
        return clientRows(s.simpleSql(text, columns), border);
    });
}

rt::Variant TKormelServices::TransactionSQL(const rt::Variant& args, const rt::Variant& context) {
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(contextCompany(context, rt::Variant()));
        app::CodeBorder border(s.identity().company.codePage);
        rt::Variant texts = rt::VarArrayItem(args, 0);
        // An args that is not an array is itself the list of statements; otherwise element 0 holds
        // them. There is no company fallback from args here.
        if (!args.IsArray())
            texts = args;
        s.transactionSql(storeTextList(texts, border));
        return rt::Variant(rt::AnsiString());
    });
}

rt::Variant TKormelServices::QueryUDFData(const rt::Variant& args, const rt::Variant& context) {
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(contextCompany(context, rt::VarArrayItem(args, 2)));
        app::CodeBorder border(s.identity().company.codePage);
        std::string text = storeText(rt::VarArrayItem(args, 0), border);
        // The text is element 0 of args and the values are element 4.
        return clientRows(s.queryUdfData(text, storeTextList(rt::VarArrayItem(args, 4), border)),
                          border);
    });
}

TKormelServices::OptionsCall TKormelServices::servicesForOptions(const rt::Variant& args,
                                                                 const rt::Variant& context) {
    app::CodeBorder ascii(936);
    // The company comes from args[0], else from the context. The user from args[1] is returned as
    // read, untrimmed, so per-user option calls use what the caller sent even when servicesFor
    // kept another user.
    std::string company = storeText(rt::VarArrayItem(args, 0), ascii);
    if (trimBlanks(company).empty())
        company = contextCompany(context, rt::Variant());
    std::string user = storeText(rt::VarArrayItem(args, 1), ascii);
    NamedServices& s = servicesFor(company, user);
    return {s, std::move(user)};
}

rt::Variant TKormelServices::GetUserDefine(const rt::Variant& args, const rt::Variant& context) {
    return guarded(m_identity.company.codePage, [&] {
        auto [s, user] = servicesForOptions(args, context);
        app::CodeBorder border(s.identity().company.codePage);
        std::string text = s.userDefine(user, storeText(rt::VarArrayItem(args, 2), border),
                                        storeText(rt::VarArrayItem(args, 3), border));
        return rt::Variant(rt::AnsiString(border.toClient(text)));
    });
}

rt::Variant TKormelServices::SetUserDefine(const rt::Variant& args, const rt::Variant& context) {
    return guarded(m_identity.company.codePage, [&] {
        auto [s, user] = servicesForOptions(args, context);
        app::CodeBorder border(s.identity().company.codePage);
        s.setUserDefine(user, storeText(rt::VarArrayItem(args, 2), border),
                        storeText(rt::VarArrayItem(args, 3), border),
                        storeText(rt::VarArrayItem(args, 4), border));
        return rt::Variant(rt::AnsiString());
    });
}

rt::Variant TKormelServices::GETCOUNTER(const rt::AnsiString& name, const rt::Variant& args,
                                        const rt::Variant& context) {
    // The name is matched after trimming and upper-casing, so " simplesql" works. The chosen
    // member runs its own guarded, and an unknown name throws DISP_E_MEMBERNOTFOUND directly.
    std::string n = upperAscii(trimBlanks(name));
    if (n == "SIMPLESQL")
        return SimpleSQL(args, context);
    if (n == "TRANSACTIONSQL")
        return TransactionSQL(args, context);
    if (n == "QUERYUDFDATA")
        return QueryUDFData(args, context);
    if (n == "GETUSERDEFINE")
        return GetUserDefine(args, context);
    if (n == "SETUSERDEFINE")
        return SetUserDefine(args, context);
    throw rt::EOleException(rt::AnsiString("unknown counter service " + name),
                            rt::DISP_E_MEMBERNOTFOUND, "KormelServer.Services");
}

rt::Variant TKormelServices::GetSysInfo(rt::Variant& companyID) {
    return guarded(m_identity.company.codePage, [&] {
        NamedServices& s = servicesFor(storeText(companyID, app::CodeBorder(936)));
        app::CodeBorder border(s.identity().company.codePage);
        auto settings = s.systemSettings();
        // No settings gives an empty Variant, not an empty array.
        if (settings.empty())
            return rt::Variant();
        int n = static_cast<int>(settings.size());
        // The array is 2 by n, indexed [column][row], with the name at {0, i} and the value at {1,
        // i}. This is the transpose of the n by 3 layout used by GetMessages and UserPrograms.
        rt::Variant table = rt::VarArrayCreate({0, 1, 0, n - 1}, rt::varVariant);
        for (int i = 0; i < n; ++i) {
            rt::VarArrayPut(table, rt::AnsiString(border.toClient(settings[i].first)), {0, i});
            rt::VarArrayPut(table, rt::AnsiString(border.toClient(settings[i].second)), {1, i});
        }
        return table;
    });
}

// The returned reference may point into scratch, so the caller must keep scratch alive while it
// uses the services, as GetMessage and GetMessages do by holding it locally.
NamedServices& TKormelServices::messageServices(std::unique_ptr<NamedServices>& scratch) {
    // Messages are shared by every company; a trusted object without a company yet still reads
    // them through its store connection.
    if (m_services)
        return *m_services;
    scratch = std::make_unique<NamedServices>(*m_db, m_identity);
    return *scratch;
}

rt::AnsiString TKormelServices::GetMessage(const rt::AnsiString& kind, const rt::AnsiString& code,
                                           const rt::AnsiString& codePage) {
    return guarded(m_identity.company.codePage, [&] {
        std::unique_ptr<NamedServices> scratch;
        std::string text = messageServices(scratch).message(kind, code, codePage);
        // Chinese templates are GB text (code page 936); the client converts for Big5 screens.
        app::CodeBorder border(936);
        return rt::AnsiString(border.toClient(text));
    });
}

rt::Variant TKormelServices::GetMessages(const rt::AnsiString& codePage) {
    return guarded(m_identity.company.codePage, [&] {
        std::unique_ptr<NamedServices> scratch;
        const std::vector<std::array<std::string, 3>> texts =
            messageServices(scratch).messages(codePage);
        if (texts.empty())
            return rt::Variant();
        // As GetMessage: GB templates, converted by the client for Big5 screens.
        app::CodeBorder border(936);
        const int n = static_cast<int>(texts.size());
        rt::Variant table = rt::VarArrayCreate({0, n - 1, 0, 2}, rt::varVariant);
        for (int i = 0; i < n; ++i) {
            // The first two columns are sent without conversion; only the template text in the
            // third is converted.
            rt::VarArrayPut(table, rt::AnsiString(texts[i][0]), {i, 0});
            rt::VarArrayPut(table, rt::AnsiString(texts[i][1]), {i, 1});
            rt::VarArrayPut(table, rt::AnsiString(border.toClient(texts[i][2])), {i, 2});
        }
        return table;
    });
}

rt::Variant TKormelServices::UserPrograms(std::vector<rt::Variant>& args) {
    return guarded(m_identity.company.codePage, [&] {
        // The user is args[0] and the company is args[1].
        NamedServices& s = servicesForUserCall(args, "UserPrograms");
        const SessionIdentity& identity = s.identity();
        std::vector<ProgramRight> programs = userPrograms(*m_db, identity.user, identity.company);
        if (programs.empty())
            return rt::Variant();
        app::CodeBorder border(identity.company.codePage);
        const int n = static_cast<int>(programs.size());
        // The array is n by 3, one row per program: code unconverted, name converted, rights as an
        // integer.
        rt::Variant table = rt::VarArrayCreate({0, n - 1, 0, 2}, rt::varVariant);
        for (int i = 0; i < n; ++i) {
            rt::VarArrayPut(table, rt::AnsiString(programs[i].code), {i, 0});
            rt::VarArrayPut(table, rt::AnsiString(border.toClient(programs[i].name)), {i, 1});
            rt::VarArrayPut(table, static_cast<rt::Integer>(programs[i].rights), {i, 2});
        }
        return table;
    });
}

// An untrusted session may name only its own user, or none, and its company is checked in
// servicesFor. A trusted object must be given both a user and a company.
NamedServices& TKormelServices::servicesForUserCall(const std::vector<rt::Variant>& args,
                                                    std::string_view method) {
    app::CodeBorder ascii(936);
    const std::string user = args.empty() ? std::string() : storeText(args[0], ascii);
    const std::string company = args.size() < 2 ? std::string() : storeText(args[1], ascii);
    if (!m_identity.trusted) {
        // The check compares trimmed text, so session user "bob" accepts " bob ".
        if (!trimBlanks(user).empty() && trimBlanks(user) != m_identity.user)
            throw ServiceError("user " + user + " is not the user of this session");
    } else if (trimBlanks(user).empty() || trimBlanks(company).empty()) {
        throw ServiceError(std::string(method) + " needs the user and the company");
    }
    return servicesFor(company, user);
}

void registerInProcessServices(const store::StoreConfig& config) {
    rt::RegisterProgID(kServicesProgID, [config] {
        // Each created object opens its own database from the captured config and is trusted.
        return rt::DispatchRef(std::make_shared<TKormelServices>(config));
    });
}

} // namespace kormel::services
