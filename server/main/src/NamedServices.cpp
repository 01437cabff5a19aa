/*
 * Serves a client session's named requests against the store, each confined to the session's
 * company. Catalogue requests look up a stored query by service and key, bind :COMPANY and :USER
 * from the session, translate it under a read policy that admits the company's tables and a few
 * system tables, and project the answer onto the entry's columns; entries, translations and the
 * policy are kept in m_cache and m_cataloguePolicy between calls. The same read policy governs
 * free selects, sequence numbers and value queries, while the one write, deleting attachment rows,
 * is narrowed to the company and to programs in which the user may delete. Per-user options,
 * system settings, messages and company lookups use parameterised text on system tables.
 */
#include "kormel/services/NamedServices.h"

#include <algorithm>
#include <map>

#include "CatalogueCache.h"
#include "ProgramRights.h"
#include "StoreUtil.h"
#include "TextUtil.h"
#include "kormel/schema/Schema.h"
#include "kormel/sql/Checker.h"
#include "kormel/sql/FrontEnd.h"
#include "kormel/sql/Parser.h"
#include "kormel/store/Database.h"
#include "kormel/store/Executor.h"
#include "kormel/store/Transaction.h"

namespace kormel::services {

namespace {

// System tables a client's own select texts may read: programs, field labels, program links
// and print formats. Users, tickets, rights, settings and other companies' rows stay out.
const std::vector<std::string> kReadableSystemTables = {"ADMMB", "ADMMD", "ADMMR", "WARRANT"};

// Compares after ASCII upper-casing, so "code" and "CODE" match.
bool sameText(std::string_view a, std::string_view b) {
    return upperAscii(a) == upperAscii(b);
}

// Escapes only &, < and >, which covers element text; quotes pass through unchanged.
std::string xmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The name of a document's root element, skipping an XML declaration, comments and blanks.
std::string rootElementName(std::string_view doc) {
    std::size_t i = 0;
    while (i < doc.size()) {
        std::size_t lt = doc.find('<', i);
        // No '<', or one at the very end, gives an empty name, which setUserDefine takes to mean
        // the value is not a document.
        if (lt == std::string_view::npos || lt + 1 >= doc.size())
            return {};
        char next = doc[lt + 1];
        // Declarations and comments are skipped up to their first '>': "<?xml version='1.0'?><!--
        // x --><Grid a='1'>" yields "Grid".
        if (next == '?' || next == '!') {
            std::size_t gt = doc.find('>', lt);
            if (gt == std::string_view::npos)
                return {};
            i = gt + 1;
            continue;
        }
        // The name runs up to '>', '/' or a blank, so "<Grid/>" also yields "Grid".
        std::size_t end = lt + 1;
        while (end < doc.size() && doc[end] != '>' && doc[end] != '/' && doc[end] != ' ' &&
               doc[end] != '\t' && doc[end] != '\r' && doc[end] != '\n')
            ++end;
        return std::string(doc.substr(lt + 1, end - lt - 1));
    }
    return {};
}

// Increments the trailing digits of a text, keeping their width ("A009" -> "A010").
std::string incrementText(const std::string& text) {
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    // Without trailing digits a 1 is appended: "AB" becomes "AB1".
    if (start == text.size())
        return text + "1";
    std::string digits = text.substr(start);
    int carry = 1;
    for (std::size_t i = digits.size(); i-- > 0 && carry;) {
        int d = digits[i] - '0' + carry;
        carry = d / 10;
        digits[i] = static_cast<char>('0' + d % 10);
    }
    // A carry out of every digit widens the number: "A99" becomes "A100".
    if (carry)
        digits.insert(digits.begin(), '1');
    return text.substr(0, start) + digits;
}

// Wraps a node with its tree height; callers pass 1 for leaves and 2 for a node over leaves.
sql::ExprPtr makeExpr(sql::Expr::Node node, std::uint32_t height) {
    auto expr = std::make_unique<sql::Expr>();
    expr->height = height;
    expr->node = std::move(node);
    return expr;
}

// A company of a row (COMPANY_ID, DB_NAME, CODE_PAGE).
CompanyInfo companyOfRow(const std::vector<store::Value>& row) {
    CompanyInfo info;
    info.id = valueText(row[0]);
    info.dbName = valueText(row[1]);
    // Only digits count, so " 950 " gives 950; a blank, digitless or zero code page falls back to
    // 936.
    unsigned codePage = 0;
    for (char c : valueText(row[2]))
        if (c >= '0' && c <= '9')
            codePage = codePage * 10 + static_cast<unsigned>(c - '0');
    info.codePage = codePage ? codePage : 936;
    return info;
}

// where AND term (a term of height 2).
sql::ExprPtr andAlso(sql::ExprPtr where, sql::ExprPtr term) {
    // The term is taken as height 2, so the AND sits one above the taller of the two: a where of
    // height 4 gives 5. A null where yields an AND holding the term alone.
    std::uint32_t height = std::max<std::uint32_t>(where ? where->height : 0, 2) + 1;
    sql::Logical both;
    both.isOr = false;
    if (where)
        both.operands.push_back(std::move(where));
    both.operands.push_back(std::move(term));
    return makeExpr(std::move(both), height);
}

// where AND COMPANYID = 'company': confines a write to the company's own rows.
sql::ExprPtr confineToCompany(sql::ExprPtr where, const std::string& column,
                              const std::string& company) {
    // The company goes in as a text literal node, so the renderer writes it rather than it being
    // pasted into SQL text.
    auto left = makeExpr(sql::ColumnRef{"", column}, 1);
    auto right = makeExpr(sql::Literal{sql::Literal::Kind::Text, company}, 1);
    return andAlso(std::move(where),
                   makeExpr(sql::Binary{sql::BinaryOp::Eq, std::move(left), std::move(right)}, 2));
}

// where AND PARENT [NOT] IN (programs): the rows of the listed programs (or of the others).
sql::ExprPtr confineToPrograms(sql::ExprPtr where, const std::vector<std::string>& programs,
                               bool outside = false) {
    sql::InList in;
    // An empty list would give an empty IN; transactionSql refuses before it can pass one.
    in.value = makeExpr(sql::ColumnRef{"", "PARENT"}, 1);
    for (const std::string& p : programs)
        in.items.push_back(makeExpr(sql::Literal{sql::Literal::Kind::Text, p}, 1));
    in.negated = outside;
    return andAlso(std::move(where), makeExpr(std::move(in), 2));
}

} // namespace

// Refuses a delete of attachment rows that would reach a program outside deletable.
void NamedServices::refuseOtherPrograms(const sql::Delete& del,
                                        const std::vector<std::string>& deletable,
                                        const sql::Policy& policy,
                                        const sql::RenderTarget& target) {
    // Builds SELECT TOP 1 PARENT FROM the delete's table WHERE its condition AND PARENT NOT IN
    // deletable: any row found means the delete would reach a program off the list, and that
    // program is named in the error.
    sql::Select select;
    sql::SelectItem item;
    item.kind = sql::SelectItem::Kind::Value;
    item.value = makeExpr(sql::ColumnRef{"", "PARENT"}, 1);
    select.items.push_back(std::move(item));
    select.from = del.table;
    // The condition is copied, not moved, because transactionSql later moves it into the narrowed
    // delete; at this point it already holds the company term.
    select.where = confineToPrograms(del.where ? del.where->copy() : nullptr, deletable, true);
    select.top = 1;
    const sql::Statement statement(std::move(select));
    store::ResultSet rs =
        store::runQuery(m_db, {sql::renderStatement(statement, policy, target), {}}, policy.limits);
    if (!rs.rows.empty())
        throw ServiceError("You may not delete the attachments of program " +
                           valueText(rs.rows[0][0]));
}

NamedServices::NamedServices(store::Database& db, SessionIdentity identity)
    : m_db(db), m_identity(std::move(identity)), m_cache(std::make_unique<CatalogueCache>()) {}

NamedServices::~NamedServices() = default;

void NamedServices::setCatalogueCache(bool enabled) {
    m_cache->setEnabled(enabled);
}

// Built on first use and rebuilt whenever the store's timeout or row limit changes, since cached
// translations were made under the old policy; a rebuild also refreshes the render target and
// drops those translations. SavedConditions is readable here but not under readPolicy, so only
// stored catalogue queries may read it. The returned reference stays valid until the next rebuild.
const sql::Policy& NamedServices::cataloguePolicy() {
    const store::StatementLimits& now = m_db.limits();
    if (!m_cataloguePolicy || m_cataloguePolicy->limits.statementTimeoutMs != now.timeoutMs ||
        m_cataloguePolicy->limits.maxResultRows != now.maxRows) {
        sql::Policy policy = readPolicy();
        policy.systemTables.emplace_back(schema::table::SavedConditions);
        m_cataloguePolicy = std::move(policy);
        m_catalogueTarget = m_db.renderTarget(m_identity.company.dbName);
        m_cache->resetTranslations();
    }
    return *m_cataloguePolicy;
}

sql::Policy NamedServices::readPolicy() const {
    // A fresh policy on each call, built from the session's company database and tables, the
    // readable system tables and the store's current limits.
    sql::Policy policy;
    policy.companyDatabase = m_identity.company.dbName;
    for (auto t : schema::companyTables())
        policy.companyTables.emplace_back(t);
    policy.systemTables = kReadableSystemTables;
    policy.limits.statementTimeoutMs = m_db.limits().timeoutMs;
    policy.limits.maxResultRows = m_db.limits().maxRows;
    return policy;
}

store::ResultSet NamedServices::runClientSelect(std::string_view text, const sql::Policy& policy) {
    // Translated afresh on each call, unlike catalogue queries, against the session company's
    // render target.
    sql::Translation translation =
        sql::translateStatement(text, policy, m_db.renderTarget(m_identity.company.dbName));
    return store::runQuery(m_db, translation, policy.limits);
}

// An empty list keeps every column in order; otherwise each name is matched, ignoring case, to the
// first result column of that name, so {"code","NAME"} over (NAME, CODE) picks indexes 1 then 0. A
// name missing from the result throws.
Rows projectColumns(const store::ResultSet& rs, const std::vector<std::string>& columns) {
    std::vector<std::size_t> indexes;
    if (columns.empty()) {
        for (std::size_t i = 0; i < rs.columns.size(); ++i)
            indexes.push_back(i);
    } else {
        for (const auto& name : columns) {
            std::size_t index = rs.columns.size();
            for (std::size_t i = 0; i < rs.columns.size(); ++i)
                if (sameText(rs.columns[i], name)) {
                    index = i;
                    break;
                }
            if (index == rs.columns.size())
                throw ServiceError("column " + name + " is not in the result");
            indexes.push_back(index);
        }
    }
    Rows rows;
    rows.reserve(rs.rows.size());
    for (const auto& source : rs.rows) {
        Row row;
        row.reserve(indexes.size());
        for (std::size_t i : indexes)
            row.push_back(source[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

Rows NamedServices::runCatalogue(const CatalogueEntry& entry,
                                 const std::vector<std::string>& values) {
    // :USER is the session's user: a caller learns nothing about other users' rows.
    BoundText bound = bindPlaceholders(
        entry.sql, values, {{"COMPANY", m_identity.company.id}, {"USER", m_identity.user}});
    if (!bound.error.empty())
        throw ServiceError("catalogue query " + entry.service + " " + entry.key + ": " +
                           bound.error);
    // cataloguePolicy is read before m_catalogueTarget is used, because a rebuild there also
    // replaces the target.
    const sql::Policy& policy = cataloguePolicy();
    const sql::Translation& translation = m_cache->translate(bound.text, policy, m_catalogueTarget);
    return projectColumns(store::runQuery(m_db, translation, policy.limits), entry.columns);
}

const CatalogueEntry& NamedServices::requireEntry(std::string_view service, std::string_view key) {
    // Reads the entry through m_cache, which is given the store; a missing entry throws instead of
    // returning null, so callers can hold the reference.
    const CatalogueEntry* entry = m_cache->entry(m_db, service, key);
    if (!entry)
        throw ServiceError("no catalogue query for service " + std::string(service) + " key " +
                           std::string(key));
    return *entry;
}

std::optional<Rows> NamedServices::catalogueWithLastEntry(std::string_view service,
                                                          std::string_view key,
                                                          const std::vector<std::string>& values,
                                                          const CatalogueEntry*& used) {
    // Fast path using the entry m_cache last held, unchecked: its query runs together with a
    // re-read of the entry in one queryBoth call, and the answer counts only if the re-read equals
    // the cached entry. Any nullopt sends catalogue to the slow path; a bind error or refused
    // translation here does the same, so the slow path reports it.
    const CatalogueEntry* last = m_cache->unverified(service, key);
    if (!last)
        return std::nullopt;
    BoundText bound = bindPlaceholders(
        last->sql, values, {{"COMPANY", m_identity.company.id}, {"USER", m_identity.user}});
    if (!bound.error.empty())
        return std::nullopt;
    const sql::Policy& policy = cataloguePolicy();
    const sql::Translation& translation = m_cache->translate(bound.text, policy, m_catalogueTarget);
    if (translation.refusal.refused())
        return std::nullopt;
    // The policy's limits are the store's own (cataloguePolicy), so both run under them.
    auto [entryRead, answer] =
        m_db.queryBoth(catalogueEntryQuery(m_db), catalogueEntryParams(service, key),
                       translation.rendered.sql, store::parametersOf(translation.rendered));
    if (entryRead.error)
        std::rethrow_exception(entryRead.error);
    std::optional<CatalogueEntry> now = catalogueEntryOf(entryRead.rows);
    const bool same = now && *now == *last;
    // used is set from keep even when the answer is dropped, so catalogue can run the freshly read
    // entry without reading it again.
    used = m_cache->keep(service, key, std::move(now));
    if (!same)
        return std::nullopt;
    // The answer's own error counts only once the entry is known to be unchanged; when the entry
    // changed, its answer and any error are discarded.
    if (answer.error)
        std::rethrow_exception(answer.error);
    return projectColumns(answer.rows, used->columns);
}

Rows NamedServices::catalogue(std::string_view service, std::string_view key,
                              const std::vector<std::string>& values, const CatalogueEntry*& used) {
    // used is reset so that a pointer the caller passed in is never taken for the entry just read.
    used = nullptr;
    if (std::optional<Rows> rows = catalogueWithLastEntry(service, key, values, used))
        return std::move(*rows);
    // The entry was just read when used is set; else it is read now.
    if (!used)
        used = &requireEntry(service, key);
    // On this path used is non-null, because requireEntry throws when no entry exists.
    return runCatalogue(*used, values);
}

std::optional<Row> NamedServices::checkValue(std::string_view service, std::string_view key,
                                             const std::vector<std::string>& values) {
    const CatalogueEntry* used = nullptr;
    Rows rows = catalogue(service, key, values, used);
    // Only the first row answers; further rows are dropped, and no rows means no value.
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

Rows NamedServices::queryData(std::string_view service, std::string_view key,
                              const std::vector<std::string>& values) {
    const CatalogueEntry* used = nullptr;
    return catalogue(service, key, values, used);
}

PickList NamedServices::pickList(std::string_view service, std::string_view key,
                                 const std::vector<std::string>& values,
                                 std::string_view filterText, std::string_view codePage) {
    const CatalogueEntry* used = nullptr;
    Rows rows = catalogue(service, key, values, used);
    const CatalogueEntry& entry = *used;
    PickList list;
    list.columns = entry.columns;
    // Code page 437 takes the English captions and any other the native ones; captions are then
    // padded or cut to one per column, blanks show the column name, and missing widths default to
    // 10.
    list.captions = trimBlanks(codePage) == "437" ? entry.englishCaptions : entry.captions;
    list.captions.resize(entry.columns.size());
    for (std::size_t i = 0; i < list.captions.size(); ++i)
        if (list.captions[i].empty())
            list.captions[i] = entry.columns[i];
    list.widths = entry.widths;
    list.widths.resize(entry.columns.size(), 10);

    // The filter is trimmed and upper-cased; an empty filter returns every row.
    std::string needle = upperAscii(trimBlanks(filterText));
    if (needle.empty()) {
        list.rows = std::move(rows);
        return list;
    }
    std::vector<std::size_t> filterIndexes;
    // Filter columns are matched to entry columns by exact text; names not among them are skipped,
    // and when none remain the first column is searched.
    for (const auto& f : entry.filterColumns) {
        auto it = std::find(entry.columns.begin(), entry.columns.end(), f);
        if (it != entry.columns.end())
            filterIndexes.push_back(static_cast<std::size_t>(it - entry.columns.begin()));
    }
    if (filterIndexes.empty() && !entry.columns.empty())
        filterIndexes.push_back(0);
    // A row stays if any filter column's text contains the filter, ignoring ASCII case: "ab" keeps
    // a row whose code is "CAB-1". Rows were projected onto entry.columns, so every index is in
    // range.
    for (auto& row : rows) {
        bool match = std::any_of(filterIndexes.begin(), filterIndexes.end(), [&](std::size_t i) {
            return upperAscii(valueText(row[i])).find(needle) != std::string::npos;
        });
        if (match)
            list.rows.push_back(std::move(row));
    }
    return list;
}

std::string NamedServices::nextSequence(std::string_view table,
                                        const std::vector<std::string>& keyFields,
                                        const std::vector<std::string>& keyValues,
                                        std::string_view field) {
    // Table, field and key names are written into the SQL text, so each must be a plain name; the
    // finished text still passes the client read policy like any client select.
    if (!isPlainName(table) || !isPlainName(field))
        throw ServiceError("table and field must be plain names");
    std::string text = "SELECT MAX(" + std::string(field) + ") AS SEQ FROM $$" +
                       std::string(table) + " WHERE 1 = 1";
    // Blank key fields and the sequence field itself are skipped; values are quoted as literals,
    // and a key with no value is compared with an empty string.
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
        if (keyFields[i].empty() || sameText(keyFields[i], field))
            continue;
        if (!isPlainName(keyFields[i]))
            throw ServiceError("key field '" + keyFields[i] + "' is not a plain name");
        text += " AND " + keyFields[i] + " = " +
                quoteLiteral(i < keyValues.size() ? keyValues[i] : std::string());
    }
    store::ResultSet rs = runClientSelect(text, readPolicy());
    std::string last = rs.rows.empty() ? std::string() : valueText(rs.rows.front().front());
    // No rows or a blank maximum starts the sequence at "0001"; otherwise the trailing digits go
    // up by one in the same width, "0099" becoming "0100".
    if (trimBlanks(last).empty())
        return "0001";
    return incrementText(std::string(trimBlanks(last)));
}

Rows NamedServices::simpleSql(std::string_view text, const std::vector<std::string>& columns) {
    // A free client select, checked under readPolicy and projected onto the named columns, or onto
    // all of them when none are named.
    return projectColumns(runClientSelect(text, readPolicy()), columns);
}

void NamedServices::transactionSql(const std::vector<std::string>& statements) {
    // The one write clients send: removing the attachments of a deleted record. The server adds
    // the session's company to the condition so no other company's rows are touched.
    sql::Policy policy = readPolicy();
    // Attachments replaces the readable system tables, and DELETE on it is the only write allowed,
    // so a statement that touches any other system table is refused.
    policy.systemTables = {std::string(schema::table::Attachments)};
    policy.writes = {{sql::StatementKind::Delete, std::string(schema::table::Attachments)}};
    sql::RenderTarget target = m_db.renderTarget(m_identity.company.dbName);
    // An attachment goes with its record: a session deletes only those of the programs in
    // which its user may delete records. The trusted in-process object names no user.
    std::optional<std::vector<std::string>> deletable;
    // Only programs in which the user holds the delete right count; an empty list is refused
    // outright, which also keeps the later IN list from being empty.
    if (!m_identity.trusted) {
        deletable.emplace();
        for (const ProgramRight& p : userPrograms(m_db, m_identity.user, m_identity.company))
            if (p.rights & kRightDelete)
                deletable->push_back(p.code);
        if (deletable->empty())
            throw ServiceError(
                "You may not delete attachments: no program lets you delete records");
    }

    // Every statement is parsed, checked, narrowed and rendered before any delete runs, so a
    // refusal throws with nothing deleted.
    std::vector<sql::Translation> translations;
    for (const auto& text : statements) {
        if (trimBlanks(text).empty())
            continue;
        // Blank statements are skipped; refusals report the line and column within the client's
        // own text.
        sql::StatementResult parsed = sql::parseStatement(text, policy.limits);
        if (parsed.refusal.refused())
            throw ServiceError("refused at line " + std::to_string(parsed.refusal.pos.line) +
                               ", column " + std::to_string(parsed.refusal.pos.column) + ": " +
                               parsed.refusal.reason);
        auto* del = std::get_if<sql::Delete>(&parsed.statement);
        if (!del)
            throw ServiceError("the transaction service only deletes attachment rows");
        sql::Refusal refusal = sql::checkStatement(parsed.statement, policy);
        if (refusal.refused())
            throw ServiceError("refused at line " + std::to_string(refusal.pos.line) + ", column " +
                               std::to_string(refusal.pos.column) + ": " + refusal.reason);
        // The company term is added after checking, so the checker sees the client's statement as
        // sent; refuseOtherPrograms then probes with that term in place, and only afterwards is
        // the delete narrowed to the deletable programs.
        del->where = confineToCompany(std::move(del->where), "COMPANYID", m_identity.company.id);
        if (deletable) {
            refuseOtherPrograms(*del, *deletable, policy, target);
            del->where = confineToPrograms(std::move(del->where), *deletable);
        }
        translations.push_back({sql::renderStatement(parsed.statement, policy, target), {}});
    }
    // All deletes run in one transaction on the system schema, committed only after the last one
    // has run.
    store::Transaction transaction(m_db, store::Database::systemSchema);
    for (const auto& t : translations)
        store::runStatement(m_db, t, policy.limits);
    transaction.commit();
}

Rows NamedServices::queryUdfData(std::string_view text, const std::vector<std::string>& values) {
    // :COMPANY and :USER come from the session; the result keeps every column.
    BoundText bound = bindPlaceholders(
        text, values, {{"COMPANY", m_identity.company.id}, {"USER", m_identity.user}});
    if (!bound.error.empty())
        throw ServiceError("value query: " + bound.error);
    sql::Policy policy = readPolicy();
    sql::RenderTarget target = m_db.renderTarget(m_identity.company.dbName);
    sql::Translation translation = sql::translateStatement(bound.text, policy, target);
    if (translation.refusal.refused()) {
        // A value query may select constants without FROM ("SELECT 5"); it reads them from
        // the one-row table. Anything else keeps the first refusal.
        std::string text(trimBlanks(bound.text));
        // A trailing semicolon is dropped first, so "SELECT 5;" is retried as "SELECT 5 FROM
        // ONEROW".
        if (!text.empty() && text.back() == ';')
            text.pop_back();
        sql::Policy constants = policy;
        constants.systemTables.emplace_back("ONEROW");
        sql::Translation retry = sql::translateStatement(text + " FROM ONEROW", constants, target);
        // If the retry is refused too, the first translation and its refusal stay.
        if (!retry.refusal.refused())
            translation = std::move(retry);
    }
    return projectColumns(store::runQuery(m_db, translation, policy.limits), {});
}

namespace {
void requireOwnUser(const SessionIdentity& identity, std::string_view user) {
    // Unless m_identity.trusted is set, a session may name only its own user, compared after
    // trimming blanks with case kept.
    if (!identity.trusted && trimBlanks(user) != identity.user)
        throw ServiceError("the options of user " + std::string(user) +
                           " belong to another session");
}
} // namespace

std::string NamedServices::userDefine(std::string_view user, std::string_view program,
                                      std::string_view section) {
    requireOwnUser(m_identity, user);
    // Reads the user's options in one section, with the section compared upper-cased, taking both
    // rows for all programs (PROGRAM_ID '') and rows for this program.
    std::string sql =
        "SELECT \"PROGRAM_ID\", \"NAME\", \"VALUE\" FROM " +
        systemTable(schema::table::UserSettings) +
        " WHERE \"COMPANY_ID\" = " + placeholder(m_db, 1) +
        " AND \"USER_ID\" = " + placeholder(m_db, 2) +
        " AND UPPER(\"SECTION\") = " + placeholder(m_db, 3) +
        " AND (\"PROGRAM_ID\" = '' OR UPPER(\"PROGRAM_ID\") = " + placeholder(m_db, 4) +
        ") ORDER BY \"NAME\"";
    store::ResultSet rs =
        m_db.query(sql, {m_identity.company.id, std::string(trimBlanks(user)),
                         upperAscii(trimBlanks(section)), upperAscii(trimBlanks(program))});
    // A program's own value wins over the all-programs one.
    std::map<std::string, std::pair<bool, std::string>> values;
    // Among rows that share a name, the first one kept is replaced only by a program-specific one:
    // Width 80 for all programs and 100 for this program yield 100.
    for (const auto& row : rs.rows) {
        bool own = !valueText(row[0]).empty();
        std::string name = valueText(row[1]);
        auto it = values.find(name);
        if (it == values.end() || (own && !it->second.first))
            values[name] = {own, valueText(row[2])};
    }
    // Name "." holds a whole XML document; the other values become elements inside it.
    std::string document;
    if (auto whole = values.find("."); whole != values.end()) {
        document = whole->second.second;
        values.erase(whole);
    }
    std::string elements;
    // The map orders elements by name; names are written unescaped, and setUserDefine accepts only
    // plain names.
    for (const auto& [name, value] : values)
        elements += "<" + name + ">" + xmlEscape(value.second) + "</" + name + ">";
    // Without a document, the elements are wrapped in the trimmed section name, as in
    // "<Grid><Width>100</Width></Grid>"; with no elements either, an empty string is returned.
    if (document.empty()) {
        if (elements.empty())
            return {};
        std::string root(trimBlanks(section));
        return "<" + root + ">" + elements + "</" + root + ">";
    }
    // Elements are inserted before the document's last "</", the root's closing tag in a
    // well-formed document; a document without one gets nothing added.
    if (!elements.empty()) {
        std::size_t close = document.rfind("</");
        if (close != std::string::npos)
            document.insert(close, elements);
    }
    return document;
}

void NamedServices::setUserDefine(std::string_view user, std::string_view scope,
                                  std::string_view key, std::string_view value) {
    requireOwnUser(m_identity, user);
    // The all-programs scope is stored as an empty program; any other scope is trimmed and
    // upper-cased, matching how userDefine compares it.
    std::string program =
        trimBlanks(scope) == kAllProgramsScope ? std::string() : upperAscii(trimBlanks(scope));
    std::string section;
    std::string name;
    std::string k(trimBlanks(key));
    // Key "." stores the whole value as a document under its root element's name. Any other key
    // splits at the first slash, so "Grid/Width" gives section Grid and name Width, and "Grid/."
    // is accepted.
    if (k == ".") {
        section = rootElementName(value);
        name = ".";
        if (section.empty())
            throw ServiceError("the value of key \".\" must be an XML document");
    } else {
        std::size_t slash = k.find('/');
        if (slash == std::string::npos)
            throw ServiceError("option key '" + k + "' must be Section/Name");
        section = k.substr(0, slash);
        name = k.substr(slash + 1);
    }
    // Section and name must be plain names of at most 40 bytes, and the program at most 20.
    if (!isPlainName(section) || (name != "." && !isPlainName(name)) || section.size() > 40 ||
        name.size() > 40 || program.size() > 20)
        throw ServiceError("option key '" + k + "' is not valid");

    std::string table = systemTable(schema::table::UserSettings);
    store::Params keyParams = {m_identity.company.id, std::string(trimBlanks(user)), program,
                               section, name};
    // Delete then insert in one transaction, so the key ends up holding the new value in place of
    // any old one.
    store::Transaction transaction(m_db, store::Database::systemSchema);
    m_db.execute("DELETE FROM " + table + " WHERE \"COMPANY_ID\" = " + placeholder(m_db, 1) +
                     " AND \"USER_ID\" = " + placeholder(m_db, 2) + " AND \"PROGRAM_ID\" = " +
                     placeholder(m_db, 3) + " AND \"SECTION\" = " + placeholder(m_db, 4) +
                     " AND \"NAME\" = " + placeholder(m_db, 5),
                 keyParams);
    store::Params insertParams = keyParams;
    insertParams.emplace_back(std::string(value));
    m_db.execute("INSERT INTO " + table +
                     " (\"COMPANY_ID\", \"USER_ID\", \"PROGRAM_ID\", \"SECTION\", \"NAME\", "
                     "\"VALUE\") VALUES (" +
                     placeholder(m_db, 1) + ", " + placeholder(m_db, 2) + ", " +
                     placeholder(m_db, 3) + ", " + placeholder(m_db, 4) + ", " +
                     placeholder(m_db, 5) + ", " + placeholder(m_db, 6) + ")",
                 insertParams);
    transaction.commit();
}

std::vector<std::pair<std::string, std::string>> NamedServices::systemSettings() {
    // Reads each setting's default row (COMPANY_ID '') and the session company's row, ordered by
    // name and then company.
    std::string sql = "SELECT \"NAME\", \"VALUE\", \"COMPANY_ID\" FROM " +
                      systemTable(schema::table::SysSettings) + " WHERE \"COMPANY_ID\" = '' OR " +
                      "\"COMPANY_ID\" = " + placeholder(m_db, 1) +
                      " ORDER BY \"NAME\", \"COMPANY_ID\"";
    store::ResultSet rs = m_db.query(sql, {m_identity.company.id});
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto& row : rs.rows) {
        std::string name = valueText(row[0]);
        // Rows come default first, so the company's own row replaces the default.
        if (!settings.empty() && settings.back().first == name)
            settings.back().second = valueText(row[1]);
        else
            settings.emplace_back(name, valueText(row[1]));
    }
    return settings;
}

std::string NamedServices::message(std::string_view kind, std::string_view code,
                                   std::string_view codePage) {
    // The kind is trimmed and upper-cased, and kind T is served by E rows.
    std::string k = upperAscii(trimBlanks(kind));
    if (k == "T")
        k = "E";
    std::string cp(trimBlanks(codePage));
    // Code pages 936 and 950, or none at all, read the 936 texts; any other code page reads the
    // 437 texts.
    std::string language = (cp == "936" || cp == "950" || cp.empty()) ? "936" : "437";
    std::string sql = "SELECT \"MS001\", \"MS004\" FROM " + systemTable("SYSMSG") +
                      " WHERE \"MS002\" = " + placeholder(m_db, 1) +
                      " AND \"MS003\" = " + placeholder(m_db, 2);
    store::ResultSet rs = m_db.query(sql, {std::string(trimBlanks(code)), language});
    std::string fallback;
    // A row of the exact kind wins at once; otherwise the last E row's text is returned, or
    // without one the first non-empty text, and no rows give an empty string.
    for (const auto& row : rs.rows) {
        std::string rowKind = valueText(row[0]);
        if (rowKind == k)
            return valueText(row[1]);
        if (rowKind == "E" || fallback.empty())
            fallback = valueText(row[1]);
    }
    return fallback;
}

std::vector<std::array<std::string, 3>> NamedServices::messages(std::string_view codePage) {
    // Every message of one language as (kind, code, text), ordered by code then kind, with the
    // same language rule as message.
    std::string cp(trimBlanks(codePage));
    std::string language = (cp == "936" || cp == "950" || cp.empty()) ? "936" : "437";
    std::string sql = "SELECT \"MS001\", \"MS002\", \"MS004\" FROM " + systemTable("SYSMSG") +
                      " WHERE \"MS003\" = " + placeholder(m_db, 1) +
                      " ORDER BY \"MS002\", \"MS001\"";
    store::ResultSet rs = m_db.query(sql, {language});
    std::vector<std::array<std::string, 3>> texts;
    texts.reserve(rs.rows.size());
    for (const auto& row : rs.rows)
        texts.push_back({valueText(row[0]), valueText(row[1]), valueText(row[2])});
    return texts;
}

std::optional<CompanyInfo> findCompanyById(store::Database& db, std::string_view id) {
    // Exact match on the company id, with no trimming or case folding.
    store::ResultSet rs = db.query("SELECT \"COMPANY_ID\", \"DB_NAME\", \"CODE_PAGE\" FROM " +
                                       systemTable(schema::table::Companies) +
                                       " WHERE \"COMPANY_ID\" = " + placeholder(db, 1),
                                   {std::string(id)});
    if (rs.rows.empty())
        return std::nullopt;
    return companyOfRow(rs.rows.front());
}

std::optional<CompanyInfo> findCompany(store::Database& db, std::string_view name) {
    std::string sql = "SELECT \"COMPANY_ID\", \"DB_NAME\", \"CODE_PAGE\" FROM " +
                      systemTable(schema::table::Companies) +
                      " WHERE UPPER(\"COMPANY_ID\") = " + placeholder(db, 1) +
                      " OR UPPER(\"DB_NAME\") = " + placeholder(db, 1) + " ORDER BY \"COMPANY_ID\"";
    // The trimmed, upper-cased name may match either the id or the database name, ignoring case;
    // when several companies match, the lowest id comes first and is returned.
    store::ResultSet rs = db.query(sql, {upperAscii(trimBlanks(name))});
    if (rs.rows.empty())
        return std::nullopt;
    return companyOfRow(rs.rows.front());
}

bool namesCompany(const CompanyInfo& company, std::string_view name) {
    // The same matching as findCompany, applied to a company already in hand, without a query.
    std::string n = upperAscii(trimBlanks(name));
    return n == upperAscii(company.id) || n == upperAscii(company.dbName);
}

} // namespace kormel::services
