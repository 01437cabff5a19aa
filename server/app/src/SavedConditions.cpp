// Saved query conditions of a user and program: insert or replace, list, delete, rename.
// Each method answers "" on success and a readable error text otherwise.
#include "Provider.h"
#include "SessionState.h"
#include "SqlBuild.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/app/Session.h"
#include "rt/Exceptions.h"
#include "rt/VariantItems.h"

namespace kormel::app {

namespace b = sqlbuild;

namespace {

// Counted in UTF-8 characters by characters(), not bytes; the refusal text in checkName states the
// same number.
constexpr std::size_t kMaxNameChars = 20;
constexpr const char* kTable = "SAVED_CONDITIONS";

// A refusal of the request, answered as the method's error text.
struct Refused {
    std::string message;
};

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Zoë" is 4 bytes but 3
// characters. The encoding itself is not checked.
std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// True for an empty text as well as one made only of spaces, tabs, CRs and LFs.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Accepts arrays longer than count and keeps only the first count items, so 9 items with count 7
// keep items 0 to 6. Fewer items are refused with a readable text.
std::vector<rt::Variant> elements(const rt::Variant& array, std::size_t count) {
    std::vector<rt::Variant> out = rt::VarArrayItems(array);
    if (out.size() < count)
        throw Refused{"Expected an array of " + std::to_string(count) + " values"};
    out.resize(count);
    return out;
}

// The blank test comes before the length test, so an all-space name longer than the limit is
// reported as empty.
void checkName(const std::string& name) {
    if (blank(name))
        throw Refused{"The condition name is empty"};
    if (characters(name) > kMaxNameChars)
        throw Refused{"The condition name is longer than 20 characters"};
}

} // namespace

// Session-side helpers for the saved-condition table.
class SavedConditionStore {
public:
    // Every statement built here is checked against this policy. It reads the saved-condition
    // table through the system policy and adds insert, update and delete on that one table only.
    SavedConditionStore(SessionEnv& env) : m_env(env) {
        m_policy = SessionEnv::systemPolicy({kTable});
        for (auto kind :
             {sql::StatementKind::Insert, sql::StatementKind::Update, sql::StatementKind::Delete})
            m_policy.writes.push_back({kind, kTable});
    }

    // The text of a client value in UTF-8 (wide or code-page bytes).
    std::string text(const rt::Variant& v) const {
        // Empty or null gives "". A text the border cannot convert becomes a Refused, so the
        // client gets the reason as the method's answer rather than an exception.
        if (rt::VarIsEmptyOrNull(v))
            return {};
        try {
            return m_env.border->toStoreValue(v).AsString();
        } catch (const BorderError& e) {
            throw Refused{e.what()};
        }
    }

    // Exact text comparison with the logged-in user. Every method calls it before touching the
    // table.
    void checkOwner(const std::string& user) const {
        if (user != m_env.login.userId)
            throw Refused{"Saved conditions can only be changed by their own user"};
    }

    // Matches on the login's company and user, not on the user argument, which callers have
    // already made equal to the login user through checkOwner. The program is upper-cased here, so
    // callers may pass it in any case. The name is compared as given.
    sql::ExprPtr rowOf(const std::string& user, const std::string& program,
                       const std::string& name) const {
        std::vector<sql::ExprPtr> terms;
        terms.push_back(b::sameAs(b::column({}, "COMPANY_ID"), m_env.login.companyId));
        terms.push_back(b::sameAs(b::column({}, "CREATOR"), m_env.login.userId));
        (void)user;
        terms.push_back(b::sameAs(b::column({}, "PROGRAMME"), upperAscii(program)));
        terms.push_back(b::sameAs(b::column({}, "NCONDITION"), name));
        return b::allOf(std::move(terms));
    }

    // Selects only the name column of the matching row. Any returned row means the name is taken.
    bool exists(const std::string& user, const std::string& program, const std::string& name) {
        sql::Select s;
        sql::SelectItem item;
        item.kind = sql::SelectItem::Kind::Value;
        item.value = b::column({}, "NCONDITION");
        s.items.push_back(std::move(item));
        s.from = b::tableRef(kTable);
        s.where = rowOf(user, program, name);
        return !b::query(*m_env.db, sql::Statement(std::move(s)), m_policy, m_env.target)
                    .rows.empty();
    }

    // Returns the number of rows the statement affected. Delete and rename treat 0 as "no such
    // condition".
    std::int64_t run(sql::Statement statement) {
        return b::execute(*m_env.db, statement, m_policy, m_env.target);
    }

    SessionEnv& m_env;
    sql::Policy m_policy;
};

// Every error text goes back through the border's client conversion, like other texts sent to the
// client.
std::string TKormelSession::savedConditionError(const std::string& message) const {
    return m_env->border->toClient(message);
}

// values is [name, user, date (ignored), program, condition, page, replace].
rt::AnsiString TKormelSession::InsertConTable(const rt::Variant& values) {
    requireLogin();
    SavedConditionStore store(*m_env);
    try {
        const auto v = elements(values, 7);
        const std::string name = store.text(v[0]);
        const std::string user = store.text(v[1]);
        // The creation date is the server's, whatever the client sends (element 2).
        const std::string date = serverDate();
        const std::string program = upperAscii(store.text(v[3]));
        const std::string condition = store.text(v[4]);
        // An empty or null page means page 0, and an empty or null replace means no replace.
        const int page = rt::VarIsEmptyOrNull(v[5]) ? 0 : v[5].AsInteger();
        const bool replace = !rt::VarIsEmptyOrNull(v[6]) && v[6].AsBoolean();
        // The checks run in this order (owner, name, program, page), and the first that fails is
        // the one reported.
        store.checkOwner(user);
        checkName(name);
        // Program length is measured in bytes after upper-casing, while the name limit counts
        // characters.
        if (program.empty() || program.size() > 20)
            throw Refused{"The program ID is missing or too long"};
        if (page < 0 || page > 2)
            throw Refused{"The page index must be 0, 1 or 2"};
        // An existing name is refused unless replace is set. Replacing rewrites date, condition
        // and page in place and keeps the matched key columns.
        if (store.exists(user, program, name)) {
            if (!replace)
                throw Refused{"A saved condition named \"" + name + "\" already exists"};
            sql::Update u;
            u.table = b::tableRef(kTable);
            u.assignments.push_back({"CREATE_DATE", b::text(date)});
            u.assignments.push_back({"VCONDITION", b::text(condition)});
            u.assignments.push_back({"ACTIVEPAGE", b::integer(page)});
            u.where = store.rowOf(user, program, name);
            store.run(sql::Statement(std::move(u)));
        } else {
            // Replacing a name that is gone saves it anew.
            sql::Insert ins;
            ins.table = b::tableRef(kTable);
            ins.columns = {"COMPANY_ID",  "CREATOR",    "PROGRAMME", "NCONDITION",
                           "CREATE_DATE", "VCONDITION", "ACTIVEPAGE"};
            std::vector<sql::ExprPtr> row;
            row.push_back(b::text(m_env->login.companyId));
            row.push_back(b::text(m_env->login.userId));
            row.push_back(b::text(program));
            row.push_back(b::text(name));
            row.push_back(b::text(date));
            row.push_back(b::text(condition));
            row.push_back(b::integer(page));
            ins.rows.push_back(std::move(row));
            store.run(sql::Statement(std::move(ins)));
        }
    } catch (const Refused& r) {
        return savedConditionError(r.message);
    } catch (const store::StoreError& e) {
        return savedConditionError(hiddenError("Saving the condition", e));
    } catch (const rt::Exception& e) {
        return savedConditionError("Saving the condition failed: " + e.Message());
    }
    return {};
}

// values is [user, program]. The upper-cased program is stored in m_conditionProgram before
// buildProviders is called, so the providers built there see the new program. Only Refused is
// turned into an error text here.
rt::AnsiString TKormelSession::LoadTable(const rt::Variant& values) {
    requireLogin();
    SavedConditionStore store(*m_env);
    try {
        const auto v = elements(values, 2);
        store.checkOwner(store.text(v[0]));
        const std::string program = upperAscii(store.text(v[1]));
        if (program.empty() || program.size() > 20)
            throw Refused{"The program ID is missing or too long"};
        m_conditionProgram = program;
        buildProviders();
    } catch (const Refused& r) {
        return savedConditionError(r.message);
    }
    return {};
}

// values is [name, user, program]. The program is not upper-cased here because rowOf does it.
rt::AnsiString TKormelSession::DeleteConTable(const rt::Variant& values) {
    requireLogin();
    SavedConditionStore store(*m_env);
    try {
        const auto v = elements(values, 3);
        const std::string name = store.text(v[0]);
        const std::string user = store.text(v[1]);
        const std::string program = store.text(v[2]);
        store.checkOwner(user);
        sql::Delete d;
        d.table = b::tableRef(kTable);
        d.where = store.rowOf(user, program, name);
        // A delete that removed no row is answered as an unknown name rather than as success.
        if (store.run(sql::Statement(std::move(d))) == 0)
            throw Refused{"No saved condition named \"" + name + "\""};
    } catch (const Refused& r) {
        return savedConditionError(r.message);
    } catch (const store::StoreError& e) {
        return savedConditionError(hiddenError("Deleting the condition", e));
    } catch (const rt::Exception& e) {
        return savedConditionError("Deleting the condition failed: " + e.Message());
    }
    return {};
}

// Both arrays are [name, user, program]. Both users must be the login user, and the programs must
// match ignoring ASCII case.
rt::AnsiString TKormelSession::ChangeConName(const rt::Variant& oldValues,
                                             const rt::Variant& newValues) {
    requireLogin();
    SavedConditionStore store(*m_env);
    try {
        const auto o = elements(oldValues, 3);
        const auto n = elements(newValues, 3);
        const std::string oldName = store.text(o[0]);
        const std::string newName = store.text(n[0]);
        const std::string user = store.text(o[1]);
        const std::string program = store.text(o[2]);
        store.checkOwner(user);
        store.checkOwner(store.text(n[1]));
        if (upperAscii(store.text(n[2])) != upperAscii(program))
            throw Refused{"A condition cannot move to another program"};
        checkName(newName);
        // Compared byte for byte, so a change of case only ("abc" to "ABC") still goes on to the
        // update. An identical name answers success without touching the table.
        if (newName == oldName)
            return {};
        // Refusing a taken name here keeps one row per company, user, program and name as far as
        // this method goes.
        if (store.exists(user, program, newName))
            throw Refused{"A saved condition named \"" + newName + "\" already exists"};
        sql::Update u;
        u.table = b::tableRef(kTable);
        u.assignments.push_back({"NCONDITION", b::text(newName)});
        u.where = store.rowOf(user, program, oldName);
        // No row updated means the old name was not found for this user and program.
        if (store.run(sql::Statement(std::move(u))) == 0)
            throw Refused{"No saved condition named \"" + oldName + "\""};
    } catch (const Refused& r) {
        return savedConditionError(r.message);
    } catch (const store::StoreError& e) {
        return savedConditionError(hiddenError("Renaming the condition", e));
    } catch (const rt::Exception& e) {
        return savedConditionError("Renaming the condition failed: " + e.Message());
    }
    return {};
}

} // namespace kormel::app
