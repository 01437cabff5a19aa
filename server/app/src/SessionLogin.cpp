// Login: the six-element login array checked against users, companies and the program
// registry; the settings text; the providers of the logged-in program.
#include <algorithm>

#include "Provider.h"
#include "SessionState.h"
#include "SqlBuild.h"
#include "kormel/app/Session.h"
#include "kormel/schema/Schema.h"
#include "rt/Exceptions.h"
#include "rt/VariantItems.h"

namespace kormel::app {

namespace b = sqlbuild;

namespace {

// Strips only spaces and tabs at both ends; line breaks and other whitespace stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

// A store NULL and an empty string both come back as "", so comparisons such as DISABLED == "Y"
// treat them alike.
std::string textOf(const store::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return std::to_string(*n);
    return {};
}

// One line of the settings text: no line breaks inside a value.
std::string oneLine(std::string text) {
    // A CR LF pair inside a value becomes two spaces, so each NAME=value stays on its own SvrData
    // line.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return upperAscii(a) == upperAscii(b);
}

} // namespace

// Bad input is reported through ConnectResult codes rather than exceptions. Elements 0 to 3 are
// the program, user, company ID and company database; elements past the fourth are not read. Each
// element must be a string that converts from code page 936 to store text, and it is trimmed after
// conversion.
int TKormelSession::Connect(const rt::Variant& loginArray) {
    if (rt::VarArrayCount(loginArray) < 4)
        return ConnectResult::BadLoginArray;
    std::string fields[4];
    try {
        const CodeBorder border(936);
        for (int i = 0; i < 4; ++i) {
            const rt::Variant v = rt::VarArrayItem(loginArray, i);
            if (!rt::VarIsStr(v))
                return ConnectResult::BadLoginArray;
            fields[i] = trimmed(border.toStoreValue(v).AsString());
        }
    } catch (const BorderError&) {
        return ConnectResult::BadLoginArray;
    }
    const std::string program = upperAscii(fields[0]);
    const std::string& user = fields[1];
    const std::string& companyId = fields[2];
    const std::string& companyDb = fields[3];
    if (program.empty() || user.empty() || companyId.empty() || companyDb.empty())
        return ConnectResult::BadLoginArray;
    // Cleared before any check, so a failed attempt leaves the session logged out with no
    // providers even after an earlier successful Connect.
    m_env->loggedIn = false;
    m_providers.clear();
    // Before the first statement: a connection kept for the company the login names (or one
    // without a company), never one that holds another company's tables.
    m_env->db.forCompany(companyDb);
    // User IDs are exact: "ds" is another user than "DS".
    if (!m_context.trusted && user != m_context.authenticatedUser)
        return ConnectResult::UnknownUser;

    store::Database& db = *m_env->db;
    // The system tables are read with a target built from the backend's dialect and the system
    // schema; m_env->target for the company is set only at the end.
    sql::RenderTarget sysTarget;
    sysTarget.dialect =
        db.backend() == store::Backend::Postgres ? sql::Dialect::Postgres : sql::Dialect::Sqlite;
    sysTarget.systemSchema = std::string(store::Database::systemSchema);
    auto sys = [&](std::string_view text, std::vector<std::string> tables) {
        return b::queryText(db, text, SessionEnv::systemPolicy(std::move(tables)), sysTarget);
    };

    const auto users =
        sys("SELECT USER_ID, GROUP_ID, DISABLED FROM USERS WHERE USER_ID = " + b::quoted(user),
            {"USERS"});
    // Only an upper-case "Y" in DISABLED rejects the user.
    if (users.rows.empty() || textOf(users.rows[0][2]) == "Y")
        return ConnectResult::UnknownUser;
    LoginInfo login;
    login.userId = textOf(users.rows[0][0]);
    login.group = textOf(users.rows[0][1]);

    const auto companies =
        sys("SELECT COMPANY_ID, DB_NAME, CODE_PAGE FROM COMPANIES WHERE COMPANY_ID = " +
                b::quoted(companyId),
            {"COMPANIES"});
    // The company ID is matched by the query, while the database name is compared ignoring ASCII
    // case with the one the client sent.
    if (companies.rows.empty() || !sameIgnoringCase(textOf(companies.rows[0][1]), companyDb))
        return ConnectResult::UnknownCompany;
    login.companyId = textOf(companies.rows[0][0]);
    // An empty authenticatedCompany places no restriction on the company.
    if (!m_context.trusted && !m_context.authenticatedCompany.empty() &&
        login.companyId != m_context.authenticatedCompany)
        return ConnectResult::CompanyNotAllowed;
    login.companyDb = textOf(companies.rows[0][1]);
    // atoi gives 0 for empty or non-numeric text, which later falls back to code page 936.
    const int codePage = std::atoi(textOf(companies.rows[0][2]).c_str());

    // The user-company link is required for trusted sessions too.
    const auto allowed =
        sys("SELECT USER_ID FROM USER_COMPANIES WHERE USER_ID = " + b::quoted(login.userId) +
                " AND COMPANY_ID = " + b::quoted(login.companyId),
            {"USER_COMPANIES"});
    if (allowed.rows.empty())
        return ConnectResult::CompanyNotAllowed;

    const auto programs =
        sys("SELECT MB001, MB014, MB015, MB016, MB017, MB018 FROM ADMMB WHERE MB001 = " +
                b::quoted(program),
            {"ADMMB"});
    if (programs.rows.empty())
        return ConnectResult::UnknownProgram;
    const auto& prog = programs.rows[0];
    login.programId = textOf(prog[0]);
    // Table names are upper-cased, while the select texts are kept as stored apart from trimming.
    login.mainTable = upperAscii(trimmed(textOf(prog[1])));
    login.keyFieldText = trimmed(textOf(prog[2]));
    login.keyFields = splitNames(login.keyFieldText);
    login.detailTable = upperAscii(trimmed(textOf(prog[3])));
    login.masterSelect = trimmed(textOf(prog[4]));
    login.detailSelect = trimmed(textOf(prog[5]));

    // The primary group comes first, then memberships in GROUP_ID order with duplicates skipped.
    // For example, group "A" with memberships A and B gives groups {A, B} and groupList "'A','B'".
    std::vector<std::string>& groups = login.groups;
    groups = {login.group};
    const auto members =
        sys("SELECT GROUP_ID FROM USER_GROUP_MEMBERS WHERE USER_ID = " + b::quoted(login.userId) +
                " ORDER BY GROUP_ID",
            {"USER_GROUP_MEMBERS"});
    for (const auto& row : members.rows)
        if (std::find(groups.begin(), groups.end(), textOf(row[0])) == groups.end())
            groups.push_back(textOf(row[0]));
    for (const std::string& g : groups) {
        if (!login.groupList.empty())
            login.groupList += ",";
        login.groupList += "'" + g + "'";
    }

    // Rights: the user's row for the program, for every program, then the group's.
    const std::pair<const char*, std::string> subjects[] = {
        {"U", login.userId}, {"U", login.userId}, {"G", login.group}, {"G", login.group}};
    for (std::size_t i = 0; i < 4 && !login.hasRights; ++i) {
        const std::string programKey = i % 2 == 0 ? login.programId : "*";
        const auto rights =
            sys("SELECT RIGHT30, OWNER_RIGHTS, ACTIONS, GROUP_ACTIONS, OTHER_ACTIONS, EX_POWER, "
                "BASE_LIMITED FROM PROGRAM_RIGHTS WHERE SUBJECT_KIND = " +
                    b::quoted(subjects[i].first) + " AND SUBJECT_ID = " +
                    b::quoted(subjects[i].second) + " AND PROGRAM_ID = " + b::quoted(programKey),
                {"PROGRAM_RIGHTS"});
        if (rights.rows.empty())
            continue;
        const auto& r = rights.rows[0];
        login.hasRights = true;
        login.ownerRights = textOf(r[1]) == "Y" || textOf(r[1]) == "y";
        login.actions = textOf(r[2]);
        login.groupActions = textOf(r[3]);
        login.otherActions = textOf(r[4]);
        login.exPower = textOf(r[5]);
        // A blank BASE_LIMITED is reported as "N".
        login.baseLimited = textOf(r[6]).empty() ? "N" : textOf(r[6]);
        // POWER_DATA joins the program ID, RIGHT30, the raw OWNER_RIGHTS text and the three action
        // strings with commas.
        login.powerData = login.programId + "," + textOf(r[0]) + "," + textOf(r[1]) + "," +
                          login.actions + "," + login.groupActions + "," + login.otherActions;
    }

    // m_env->login is replaced only after every check has passed. m_conditionProgram must be set
    // before buildProviders, since pvdConSave's select filters on it.
    db.ensureCompany(login.companyDb);
    m_env->border = std::make_unique<CodeBorder>(codePage > 0 ? codePage : 936);
    m_env->target = db.renderTarget(login.companyDb);
    m_env->login = std::move(login);
    m_env->topRows = 0;
    m_env->loggedIn = true;
    m_conditionProgram = m_env->login.programId;
    buildProviders();
    return ConnectResult::Accepted;
}

rt::AnsiString TKormelSession::SvrData() {
    requireLogin();
    const LoginInfo& login = m_env->login;
    // The value "40" is used when no setting row exists or its VALUE is empty.
    std::string maxRecord = "40";
    // ORDER BY COMPANY_ID DESC puts the company's own row ahead of the global row with COMPANY_ID
    // '', so the company setting wins.
    const auto settings = b::queryText(
        *m_env->db,
        "SELECT COMPANY_ID, VALUE FROM SYS_SETTINGS WHERE NAME = 'MAX_RECORD' AND (COMPANY_ID = " +
            b::quoted(login.companyId) + " OR COMPANY_ID = '') ORDER BY COMPANY_ID DESC",
        SessionEnv::systemPolicy({"SYS_SETTINGS"}), m_env->target);
    if (!settings.rows.empty() && !textOf(settings.rows[0][1]).empty())
        maxRecord = textOf(settings.rows[0][1]);
    const std::pair<const char*, std::string> lines[] = {
        {"USER_GROUP", login.group},
        {"EX_POWER", login.exPower},
        {"GROUP_LIST", login.groupList},
        {"POWER_DATA", login.powerData},
        {"BaseLimited", login.baseLimited},
        {"MAX_RECORD", maxRecord},
        {"M11_TABLE", login.mainTable},
        {"M11_KEY", login.keyFieldText},
        {"M11_SELECT", login.masterSelect},
        {"D11_TABLE", login.detailTable},
        {"D11_KEY", ""},
        {"D11_SELECT", login.detailSelect},
        {"H11_TABLE", ""},
        {"H11_KEY", ""},
        {"F11_TABLE", ""},
    };
    // Each line is NAME=value followed by CR LF, for example "USER_GROUP=ADM\r\n". The whole text
    // is then converted to the client's code page.
    std::string text;
    for (const auto& [name, value] : lines)
        text += std::string(name) + "=" + oneLine(value) + "\r\n";
    return m_env->border->toClient(text);
}

// pvdMain and pvdColor exist only when the program names a main table, while pvdConSave is always
// built. All providers hold *m_env by reference.
void TKormelSession::buildProviders() {
    m_providers.clear();
    const LoginInfo& login = m_env->login;
    if (!login.mainTable.empty()) {
        ProviderSpec main;
        main.name = "pvdMain";
        // With no stored master select, the select is "SELECT T.* FROM T" for main table T.
        main.selectText = login.masterSelect.empty()
                              ? "SELECT " + login.mainTable + ".* FROM " + login.mainTable
                              : login.masterSelect;
        main.writeTable = login.mainTable;
        main.keyFields = login.keyFields;
        main.policy = m_env->companyPolicy();
        // Raises the join limit to at least 16 for this provider only.
        main.policy.limits.maxJoins = std::max<std::size_t>(main.policy.limits.maxJoins, 16);
        main.obeysTopRows = true;
        // Captures the SessionEnv rather than a copy of the login, so each check reads the login
        // current at update time.
        SessionEnv* env = m_env.get();
        main.stampsAudit = true;
        // An empty result allows the update, and any other text is the refusal. Insert needs 'Y'
        // at the 9th character of actions, Modify at the 2nd, and any other kind is treated as
        // delete at the 3rd. With actions "NY", Modify is allowed, while delete is refused because
        // the string is shorter than 3 characters.
        main.permission = [env](rt::PacketUpdateKind kind,
                                const RecordOwner* owner) -> std::string {
            const LoginInfo& l = env->login;
            auto allows = [](const std::string& pieces, std::size_t position) {
                return pieces.size() >= position && pieces[position - 1] == 'Y';
            };
            if (!l.hasRights)
                return "You have no rights in program " + l.programId;
            if (kind == rt::PacketUpdateKind::Insert)
                return allows(l.actions, 9) ? "" : "You may not add records";
            const std::size_t position = kind == rt::PacketUpdateKind::Modify ? 2 : 3;
            const char* verb = kind == rt::PacketUpdateKind::Modify ? "change" : "delete";
            if (!allows(l.actions, position))
                return std::string("You may not ") + verb + " records";
            // The stored record's owner decides; a record without one is nobody's own.
            if (!l.ownerRights || !owner || owner->creator == l.userId)
                return "";
            // When ownerRights is set and the record belongs to another creator, the same position
            // is checked in groupActions if the owner's group is one of the user's groups,
            // otherwise in otherActions.
            const bool sameGroup =
                !owner->group.empty() &&
                std::find(l.groups.begin(), l.groups.end(), owner->group) != l.groups.end();
            if (allows(sameGroup ? l.groupActions : l.otherActions, position))
                return "";
            return std::string("You may not ") + verb + " records of " +
                   (owner->creator.empty() ? std::string("other users") : "user " + owner->creator);
        };
        m_providers.push_back(std::make_unique<Provider>(std::move(main), *m_env));

        // The select uses the main table's key columns plus one empty-string column per colour
        // column. For keys ID and colours C1 and C2, the text is "SELECT T.ID, '' AS C1, '' AS C2
        // FROM T".
        ProviderSpec color;
        color.name = "pvdColor";
        std::string keys;
        for (const std::string& k : login.keyFields)
            keys += login.mainTable + "." + k + ", ";
        color.colourColumns = loadColourColumns(*m_env);
        std::string colourItems;
        for (const ColourColumn& c : color.colourColumns)
            colourItems += (colourItems.empty() ? "'' AS " : ", '' AS ") + c.name;
        color.selectText = "SELECT " + keys + colourItems + " FROM " + login.mainTable;
        color.keyFields = login.keyFields;
        color.policy = m_env->companyPolicy();
        color.obeysTopRows = true;
        m_providers.push_back(std::make_unique<Provider>(std::move(color), *m_env));
    }
    // Lists only the user's own conditions for the company and m_conditionProgram, and the
    // provider does not accept data requests.
    ProviderSpec saved;
    saved.name = "pvdConSave";
    saved.selectText =
        "SELECT NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, VCONDITION, ACTIVEPAGE AS ActivePage "
        "FROM SAVED_CONDITIONS WHERE COMPANY_ID = " +
        b::quoted(login.companyId) + " AND CREATOR = " + b::quoted(login.userId) +
        " AND PROGRAMME = " + b::quoted(m_conditionProgram);
    saved.keyFields = {"NCONDITION"};
    saved.policy = SessionEnv::systemPolicy({"SAVED_CONDITIONS"});
    saved.policy.companyDatabase = login.companyDb;
    saved.acceptsRequests = false;
    m_providers.push_back(std::make_unique<Provider>(std::move(saved), *m_env));
}

} // namespace kormel::app
