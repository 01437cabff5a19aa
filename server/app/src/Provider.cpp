/*
 * Serves the rows of one configured SELECT to a client as data packets, read from the store in
 * key-ordered chunks. describe parses the select once, resolves its tables and columns, and builds
 * the packet field definitions and key positions; the other methods call it first or rely on it
 * having run. dataRequest swaps in a checked condition and sort order, cached by their text, and
 * resets the cursor and the count. getRecords then pages through rows with fetch, which seeks past
 * the last row's sort values instead of skipping an offset. Colour rules rewrite cells of fetched
 * rows by querying their keys again, and recordCount and currentRow run separate one-off queries
 * built from the same base select.
 */
#include "Provider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "SqlBuild.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/app/PacketCells.h"
#include "kormel/sql/Checker.h"
#include "kormel/sql/Parser.h"
#include "kormel/store/Executor.h"
#include "rt/Exceptions.h"
#include "rt/VariantItems.h"
#include "rt/data/AppServer.h"

namespace kormel::app {

namespace b = sqlbuild;

namespace {

// Rows one query of a fetch-all reads at a time.
constexpr std::uint64_t kChunk = 1000;
// Requests a provider keeps prepared, and first-page selects per request.
constexpr std::size_t kPreparedRequests = 32;
constexpr std::size_t kFirstPages = 8;

// Turns a parser or checker refusal into an exception that names what was refused and the line and
// column where the refusal arose.
[[noreturn]] void refuse(const std::string& what, const sql::Refusal& r) {
    throw rt::EOleException(what + " refused at line " + std::to_string(r.pos.line) + ", column " +
                            std::to_string(r.pos.column) + ": " + r.reason);
}

// Reads the number after the first '(' of a declared type, so VARCHAR(40) gives 40. With no
// parenthesis, or no digits after it, it gives 0.
int sizeOfDeclared(const std::string& declared) {
    const auto open = declared.find('(');
    if (open == std::string::npos)
        return 0;
    return std::atoi(declared.c_str() + open + 1);
}

// Maps a store column to a packet field by substrings of its upper-cased declared type, and the
// first match wins. VARCHAR(40) becomes a 40-wide String, and CHAR with no size a 1-wide one,
// since the size is at least 1. BIGINT is tested before INT, so it becomes Largeint rather than
// Integer.
rt::PacketFieldDef defOfColumn(const store::ColumnInfo& c) {
    rt::PacketFieldDef d;
    d.Name = c.name;
    const std::string t = upperAscii(c.declaredType);
    if (t.find("CHAR") != std::string::npos) {
        d.DataType = rt::PacketFieldType::String;
        d.Size = std::max(1, sizeOfDeclared(t));
    } else if (t.find("TEXT") != std::string::npos || t.find("CLOB") != std::string::npos) {
        d.DataType = rt::PacketFieldType::Memo;
    } else if (t.find("BIGINT") != std::string::npos || t.find("INT8") != std::string::npos) {
        d.DataType = rt::PacketFieldType::Largeint;
    } else if (t.find("INT") != std::string::npos) {
        d.DataType = rt::PacketFieldType::Integer;
    } else if (t.find("BLOB") != std::string::npos || t.find("BYTEA") != std::string::npos) {
        d.DataType = rt::PacketFieldType::Blob;
    } else if (c.type == store::ColumnType::Real || c.type == store::ColumnType::Integer) {
        d.DataType = rt::PacketFieldType::Float;
    } else {
        d.DataType = rt::PacketFieldType::String;
        d.Size = 255;
    }
    return d;
}

} // namespace

Provider::Provider(ProviderSpec spec, SessionEnv& env) : m_spec(std::move(spec)), m_env(env) {}

// Hands out a deep copy, because callers move the where clause and other parts out of what they
// get, and the parsed base must stay whole for the next query.
sql::Select Provider::baseSelect() const {
    return m_base.copy();
}

// The names by which conditions and sort items may qualify columns: each table's alias if it has
// one, otherwise its name, with the FROM table first.
std::vector<std::string> Provider::visibleNames(const sql::Select& select) const {
    std::vector<std::string> names;
    names.push_back(select.from.alias.empty() ? select.from.name : select.from.alias);
    for (const sql::Join& j : select.joins)
        names.push_back(j.table.alias.empty() ? j.table.name : j.table.alias);
    return names;
}

// Runs in full once; after it has succeeded, later calls return at once. It throws when the text
// is refused, is not a SELECT, or names a table with no columns, a column or a key field it cannot
// find.
void Provider::describe() {
    if (m_described)
        return;
    sql::StatementResult parsed = sql::parseStatement(m_spec.selectText, m_spec.policy.limits);
    if (parsed.refusal.refused())
        refuse("The select of provider " + m_spec.name, parsed.refusal);
    auto* base = std::get_if<sql::Select>(&parsed.statement);
    if (!base)
        throw rt::EOleException("Provider " + m_spec.name + " has no SELECT");
    m_base = std::move(*base);
    const sql::Select& select = m_base;
    const std::string companySchema = store::Database::companySchema(m_env.login.companyDb);
    struct Table {
        std::string exposed;
        std::string name;
        std::vector<store::ColumnInfo> columns;
    };
    std::vector<Table> tables;
    // A table listed in the policy's system tables is read from the system schema only when it has
    // no company or database prefix. Every other table is looked up in the schema of the login's
    // company.
    auto addTable = [&](const sql::TableRef& t) {
        const bool prefixed = t.company || !t.database.empty();
        const bool system = !prefixed && std::find(m_spec.policy.systemTables.begin(),
                                                   m_spec.policy.systemTables.end(),
                                                   t.name) != m_spec.policy.systemTables.end();
        const std::string schema =
            system ? std::string(store::Database::systemSchema) : companySchema;
        auto columns = m_env.db->columns(schema, t.name);
        if (columns.empty())
            throw rt::EOleException("Table " + t.name + " of provider " + m_spec.name +
                                    " does not exist");
        tables.push_back({t.alias.empty() ? t.name : t.alias, t.name, std::move(columns)});
    };
    addTable(select.from);
    for (const sql::Join& j : select.joins)
        addTable(j.table);
    // The FROM table is the main table: writes, keys and the key order all refer to it by this
    // exposed name.
    m_mainName = tables.front().exposed;
    const bool writable = !m_spec.writeTable.empty();
    if (writable)
        for (const auto& c : tables.front().columns)
            m_writeColumns.push_back(upperAscii(c.name));

    // A column is written back only when the provider has a write table, the column comes from the
    // main table, and its selected name upper-cased equals the stored name, so an aliased column
    // stays read-only. Key columns join the key and the where of updates and are required. Other
    // written columns join updates, and join the where only when they are neither Memo nor Blob.
    // Unwritten columns have no provider flags and are read-only whenever the provider writes.
    auto addColumn = [&](const Table& t, const store::ColumnInfo& c, const std::string& name) {
        Column col;
        col.def = defOfColumn(c);
        col.def.Name = name;
        col.storeType = c.type;
        col.written = writable && &t == &tables.front() && upperAscii(name) == c.name;
        const bool key = col.written && std::find(m_spec.keyFields.begin(), m_spec.keyFields.end(),
                                                  c.name) != m_spec.keyFields.end();
        const bool large = col.def.DataType == rt::PacketFieldType::Memo ||
                           col.def.DataType == rt::PacketFieldType::Blob;
        if (!col.written) {
            col.def.ProviderFlags = 0;
            col.def.ReadOnly = writable;
        } else if (key) {
            col.def.ProviderFlags = rt::PacketProviderFlags::InKey |
                                    rt::PacketProviderFlags::InWhere |
                                    rt::PacketProviderFlags::InUpdate;
            col.def.Required = true;
        } else {
            col.def.ProviderFlags =
                rt::PacketProviderFlags::InUpdate | (large ? 0 : rt::PacketProviderFlags::InWhere);
        }
        m_columns.push_back(std::move(col));
    };
    auto tableNamed = [&](const std::string& exposed) -> const Table* {
        for (const Table& t : tables)
            if (t.exposed == exposed)
                return &t;
        return nullptr;
    };
    // Builds the packet's columns in select-list order. * expands the columns of every table, t.*
    // those of one table, a plain column keeps its definition under its alias, and any other
    // expression becomes a 255-wide String named by its alias.
    for (const sql::SelectItem& item : select.items) {
        if (item.kind == sql::SelectItem::Kind::Star) {
            for (const Table& t : tables)
                for (const auto& c : t.columns)
                    addColumn(t, c, c.name);
        } else if (item.kind == sql::SelectItem::Kind::TableStar) {
            const Table* t = tableNamed(item.qualifier);
            if (!t)
                throw rt::EOleException("Provider " + m_spec.name + ": unknown table " +
                                        item.qualifier);
            for (const auto& c : t->columns)
                addColumn(*t, c, c.name);
        } else if (const auto* ref = std::get_if<sql::ColumnRef>(&item.value->node)) {
            const store::ColumnInfo* found = nullptr;
            const Table* owner = nullptr;
            // An unqualified column is searched for in every table in join order, and the first
            // table holding it is taken. A qualified column is searched for only in the table
            // exposed under that qualifier.
            for (const Table& t : tables) {
                if (!ref->qualifier.empty() && t.exposed != ref->qualifier)
                    continue;
                for (const auto& c : t.columns)
                    if (c.name == ref->column) {
                        found = &c;
                        owner = &t;
                    }
                if (found)
                    break;
            }
            if (!found)
                throw rt::EOleException("Provider " + m_spec.name + ": unknown column " +
                                        ref->column);
            addColumn(*owner, *found, item.alias.empty() ? found->name : item.alias);
        } else {
            Column col;
            col.def.Name = item.alias;
            col.def.DataType = rt::PacketFieldType::String;
            col.def.Size = 255;
            col.def.ProviderFlags = 0;
            col.def.ReadOnly = writable;
            m_columns.push_back(std::move(col));
        }
    }
    // Key fields are matched to selected columns by upper-cased name. m_keys keeps their positions
    // in the row in key-field order, which keyText, colourRows and fetch rely on.
    for (const std::string& key : m_spec.keyFields) {
        auto it = std::find_if(m_columns.begin(), m_columns.end(),
                               [&](const Column& c) { return upperAscii(c.def.Name) == key; });
        if (it == m_columns.end())
            throw rt::EOleException("Provider " + m_spec.name + ": key field " + key +
                                    " is not selected");
        m_keys.push_back(static_cast<std::size_t>(it - m_columns.begin()));
    }
    for (const Column& c : m_columns)
        m_defs.push_back(c.def);
    // Encoded once here, because every packet that getRecords builds reuses the same definitions.
    m_encodedDefs = rt::EncodePacketDefs(m_defs);
    // Until a data request arrives, rows come with no condition and are sorted by the key alone.
    m_current = std::make_shared<PreparedRequest>();
    m_current->request.order = keyOrder();
    m_described = true;
}

const rt::PacketFieldDefs& Provider::fieldDefs() {
    describe();
    return m_defs;
}

// Copies the current request's order, because each select built from it owns its own sort items.
std::vector<sql::OrderItem> Provider::orderItems() const {
    std::vector<sql::OrderItem> items;
    items.reserve(m_current->request.order.size());
    for (const sql::OrderItem& item : m_current->request.order)
        items.push_back(item.copy());
    return items;
}

// One item per key field, qualified by the main table's exposed name, in key-field order.
std::vector<sql::OrderItem> Provider::keyOrder() const {
    std::vector<sql::OrderItem> items;
    for (const std::string& key : m_spec.keyFields)
        items.push_back(sql::OrderItem{b::column(m_mainName, key), false, true});
    return items;
}

// ANDs the request's condition, if there is one, onto the base select's own where, so the base's
// filter still holds.
void Provider::addCondition(sql::Select& select, const Request& request) {
    if (!request.condition)
        return;
    std::vector<sql::ExprPtr> parts;
    parts.push_back(std::move(select.where));
    parts.push_back(request.condition->copy());
    select.where = b::allOf(std::move(parts));
}

// Tells whether a sort item names the column that key stands for, compared without regard to case.
// The key item comes from keyOrder, which builds column references; a sort item that is not a
// plain column never matches.
bool Provider::isKeyColumn(const sql::OrderItem& item, const sql::OrderItem& key) const {
    const auto* named = std::get_if<sql::ColumnRef>(&item.value->node);
    const auto& column = std::get<sql::ColumnRef>(key.value->node);
    if (!named || upperAscii(named->column) != upperAscii(column.column))
        return false;
    // Unqualified, the name is the main table's only when no other table is joined.
    return named->qualifier.empty() ? m_base.joins.empty()
                                    : upperAscii(named->qualifier) == upperAscii(m_mainName);
}

// Parses and checks a condition and a sort order against the tables the base select can see, and
// throws at the first refusal. With key ID and sort text NAME, the result orders by NAME and then
// by the main table's ID. With sort text ID DESC, that item is kept and marked neverNull, and no
// ID item is added.
Provider::Request Provider::parsedRequest(const std::string& condition,
                                          const std::string& order) const {
    Request request;
    const auto scope = visibleNames(m_base);
    if (!condition.empty()) {
        sql::ConditionResult parsed = sql::parseCondition(condition, m_spec.policy.limits);
        if (parsed.refusal.refused())
            refuse("Query condition", parsed.refusal);
        const sql::Refusal r = sql::checkCondition(parsed.condition.get(), scope, m_spec.policy);
        if (r.refused())
            refuse("Query condition", r);
        request.condition = std::move(parsed.condition);
    }
    if (!order.empty()) {
        sql::OrderResult parsed = sql::parseOrderBy(order, m_spec.policy.limits);
        if (parsed.refusal.refused())
            refuse("Sort order", parsed.refusal);
        request.order = std::move(parsed.items);
    }
    // The key ends the order so that rows come in one order. A key column the order names
    // already would only add a sort level no row falls into, and a query for it per packet.
    for (sql::OrderItem& key : keyOrder()) {
        auto named =
            std::find_if(request.order.begin(), request.order.end(),
                         [&](const sql::OrderItem& item) { return isKeyColumn(item, key); });
        if (named == request.order.end())
            request.order.push_back(std::move(key));
        else
            named->neverNull = true;
    }
    // Checked after the key items are appended, so the full order, key items included, must pass
    // the policy.
    const sql::Refusal r = sql::checkOrderBy(request.order, scope, m_spec.policy);
    if (r.refused())
        refuse("Sort order", r);
    return request;
}

// Does nothing unless the provider accepts requests. The data can be a one-dimensional array
// holding [condition, order], each item a string or empty. A lone string is taken as the
// condition, and empty or null means neither; anything else is refused. Texts go through the
// border's store conversion before they are parsed.
void Provider::dataRequest(const rt::Variant& data) {
    if (!m_spec.acceptsRequests)
        return;
    describe();
    std::string condition, order;
    if (data.IsArray()) {
        if (rt::VarArrayDimCount(data) != 1)
            throw rt::EOleException("A data request is an array [condition, order]");
        auto textAt = [&](int i) -> std::string {
            const rt::Variant v = rt::VarArrayItem(data, i);
            if (rt::VarIsEmptyOrNull(v))
                return {};
            if (!rt::VarIsStr(v))
                throw rt::EOleException("A data request holds texts [condition, order]");
            return m_env.border->toStoreValue(v).AsString();
        };
        condition = textAt(0);
        order = textAt(1);
    } else if (rt::VarIsStr(data)) {
        condition = m_env.border->toStoreValue(data).AsString();
    } else if (!rt::VarIsEmptyOrNull(data)) {
        throw rt::EOleException("A data request is an array [condition, order]");
    }
    // The condition's length leads the key, so the condition and the order cannot run together:
    // condition A with order B gives 1:AB, while condition AB with no order gives 2:AB.
    std::string key = std::to_string(condition.size()) + ':' + condition + order;
    auto found = m_prepared.find(key);
    if (found == m_prepared.end()) {
        // Checked in full before it replaces the request in force, so a refused request
        // leaves the previous one.
        auto prepared = std::make_shared<PreparedRequest>();
        prepared->request = parsedRequest(condition, order);
        sql::Select select = baseSelect();
        addCondition(select, prepared->request);
        for (const sql::OrderItem& item : prepared->request.order)
            select.orderBy.push_back(item.copy());
        // The full select is rendered and checked here only so that a bad request is refused; the
        // rendered text is not kept.
        b::checked(sql::Statement(std::move(select)), m_spec.policy, m_env.target);
        // At the limit the whole cache is dropped, not one entry. m_current still holds its own
        // reference to the request in force.
        if (m_prepared.size() >= kPreparedRequests)
            m_prepared.clear();
        found = m_prepared.emplace(std::move(key), std::move(prepared)).first;
    }
    // A new request starts again from the first row, and its count must be asked for again.
    m_current = found->second;
    m_cursor = Cursor{};
    m_count.reset();
}

// How many rows the session's top-rows limit still allows. There is no limit when the provider
// ignores it or the limit is 0. With topRows 100 and 30 rows delivered it gives 70; once 100 or
// more are delivered, it gives 0.
std::uint64_t Provider::remaining() const {
    if (!m_spec.obeysTopRows || m_env.topRows == 0)
        return UINT64_MAX;
    return m_env.topRows > m_cursor.delivered ? m_env.topRows - m_cursor.delivered : 0;
}

// Joins the text of each value, each followed by a 0x1F separator, into one string that identifies
// a key in maps and sets.
std::string keyTextOf(const std::vector<store::Value>& key) {
    std::string text;
    for (const store::Value& v : key) {
        text += valueText(v);
        text.push_back('\x1f');
    }
    return text;
}

// The key text of a full row, taking the key columns at the positions describe recorded in m_keys.
std::string Provider::keyText(const std::vector<store::Value>& row) const {
    std::vector<store::Value> key;
    for (std::size_t k : m_keys)
        key.push_back(row[k]);
    return keyTextOf(key);
}

// Fills the colour columns of the packet rows in out, which must match rows index for index. For
// each colour column found among the packet's columns by name, the rules are tried in order. Each
// rule is tried only on rows that no earlier rule coloured, so a row takes the text of the first
// rule it meets.
void Provider::colourRows(const std::vector<const std::vector<store::Value>*>& rows,
                          std::vector<rt::PacketRow>& out) const {
    if (rows.empty())
        return;
    for (const ColourColumn& column : m_spec.colourColumns) {
        // A column named in the colour spec but not selected is skipped.
        std::size_t index = m_columns.size();
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (upperAscii(m_columns[i].def.Name) == upperAscii(column.name))
                index = i;
        if (index == m_columns.size())
            continue;
        std::vector<bool> coloured(rows.size(), false);
        for (const ColourRule& rule : column.rules) {
            // The rows still without a colour, found again by their keys.
            std::map<std::string, std::size_t> byKey;
            std::vector<sql::ExprPtr> keyMatches;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (coloured[i])
                    continue;
                // Each row still without a colour is matched by equality on every key field, and
                // its key text maps back to its position.
                std::vector<sql::ExprPtr> terms;
                for (std::size_t k = 0; k < m_keys.size(); ++k)
                    terms.push_back(b::sameAs(b::column(m_mainName, m_spec.keyFields[k]),
                                              (*rows[i])[m_keys[k]]));
                keyMatches.push_back(b::allOf(std::move(terms)));
                byKey[keyText(*rows[i])] = i;
            }
            // Every row already has a colour, so later rules have nothing left to match.
            if (keyMatches.empty())
                break;
            // Reads only the main table's keys, for rows that meet the base where, the rule's
            // condition and one of the row keys. Sorting and the row limit are dropped, since the
            // answer is used as a set.
            sql::Select select = baseSelect();
            select.items.clear();
            for (const std::string& key : m_spec.keyFields) {
                sql::SelectItem item;
                item.kind = sql::SelectItem::Kind::Value;
                item.value = b::column(m_mainName, key);
                select.items.push_back(std::move(item));
            }
            std::vector<sql::ExprPtr> parts;
            parts.push_back(std::move(select.where));
            parts.push_back(rule.condition->copy());
            parts.push_back(b::anyOf(std::move(keyMatches)));
            select.where = b::allOf(std::move(parts));
            select.orderBy.clear();
            select.top.reset();
            try {
                const store::ResultSet met = b::query(*m_env.db, sql::Statement(std::move(select)),
                                                      m_spec.policy, m_env.target);
                // The rule's text is converted for the client and cut to the column's declared
                // size in the client's code page.
                const std::string text = cutToSize(m_env.border->toClient(rule.text),
                                                   static_cast<std::size_t>(m_defs[index].Size),
                                                   m_env.border->codePage());
                // Each returned key is found again through its key text, and the row it names
                // takes the text and is marked as coloured.
                for (const auto& key : met.rows) {
                    auto found = byKey.find(keyTextOf(key));
                    if (found == byKey.end())
                        continue;
                    coloured[found->second] = true;
                    out[found->second][index] = rt::Variant(rt::AnsiString(text));
                }
            } catch (const std::exception& e) {
                logError(m_spec.name + " " + m_env.login.programId + ": condition \"" +
                         rule.source + "\" of " + column.name + " failed: " + e.what());
            }
        }
    }
}

// Reads up to count more rows from the cursor, in chunks of at most ten times kChunk, and returns
// fewer only when the rows run out. Paging is by seek, not by offset: each chunk asks for the rows
// after the last row's sort values, which m_cursor.last keeps between calls. It relies on describe
// having run and on getRecords having set up the cursor.
std::vector<rt::PacketRow> Provider::fetch(std::uint64_t count) {
    std::vector<rt::PacketRow> out;
    PreparedRequest& current = *m_current;
    const std::vector<sql::OrderItem>& order = current.request.order;
    const std::size_t sortCount = order.size();
    // The select of the packet's columns, then the sort values and key of each row, under the
    // request's condition and the extra condition given (none: the first rows, rendered once
    // per request and row limit), each row handed to onRow.
    const auto selectWhere = [&](sql::ExprPtr extra, std::uint64_t top,
                                 const std::function<void(const store::RowView&)>& onRow) {
        // First-row selects of this request are cached by their row limit, so a repeated first
        // page skips building and checking the statement.
        const bool firstRows = !extra;
        if (firstRows)
            if (auto it = current.firstPages.find(top); it != current.firstPages.end()) {
                m_env.db->queryEach(it->second.sql, store::parametersOf(it->second), onRow);
                return;
            }
        sql::Select select = baseSelect();
        addCondition(select, current.request);
        // The sort expressions are selected again as KSEEK columns at the end of the list, so
        // onRow can read each row's sort values from its last sortCount cells.
        for (std::size_t i = 0; i < sortCount; ++i) {
            sql::SelectItem item;
            item.kind = sql::SelectItem::Kind::Value;
            item.value = order[i].value->copy();
            item.alias = "KSEEK" + std::to_string(i + 1);
            select.items.push_back(std::move(item));
        }
        if (extra) {
            std::vector<sql::ExprPtr> parts;
            parts.push_back(std::move(select.where));
            parts.push_back(std::move(extra));
            select.where = b::allOf(std::move(parts));
        }
        select.orderBy = orderItems();
        select.top = top;
        // The chunk size can exceed the policy's top limit, so the limit is raised to the top this
        // query asks for, and only for this query.
        sql::Policy policy = m_spec.policy;
        policy.limits.maxTop = std::max<std::uint64_t>(policy.limits.maxTop, top);
        sql::Rendered rendered =
            b::checked(sql::Statement(std::move(select)), policy, m_env.target);
        m_env.db->queryEach(rendered.sql, store::parametersOf(rendered), onRow);
        // Cached only after the query has run, so a statement the store failed on is not kept.
        if (firstRows) {
            if (current.firstPages.size() >= kFirstPages)
                current.firstPages.clear();
            current.firstPages.emplace(top, std::move(rendered));
        }
    };
    // The rows after the last one read whose sort values first differ from it at sort item
    // `level` (those before it equal); nullptr when no row can differ there so. Taken level by
    // level from the last item up, they come in sort order, and each is a range an index on
    // the sort items can seek (one query with the levels or-ed together cannot: it scans every
    // row that shares the first sort value).
    const auto levelAfterLast = [&](std::size_t level) -> sql::ExprPtr {
        // With order A ascending then B descending and a last row of (5, 'x'): level 1 gives A >=
        // 5, A equal to 5, and B below 'x' or null; level 0 gives A >= 5 and A above 5. Asked in
        // that order, they return the rest of A = 5 and then the higher values of A.
        const std::vector<store::Value>& last = m_cursor.last;
        const store::Value& v = last[level];
        const bool null = std::holds_alternative<std::monostate>(v);
        std::vector<sql::ExprPtr> terms;
        // A plain lower bound on the first sort value lets an index start there.
        if (!std::holds_alternative<std::monostate>(last[0]) && !order[0].descending)
            terms.push_back(
                b::binary(sql::BinaryOp::Ge, order[0].value->copy(), b::literal(last[0])));
        for (std::size_t j = 0; j < level; ++j)
            terms.push_back(b::sameAs(order[j].value->copy(), last[j]));
        // Ascending, a null last value is followed by the non-null values, because nulls sort
        // first.
        if (!order[level].descending) {
            terms.push_back(
                null ? b::isNull(order[level].value->copy(), true)
                     : b::binary(sql::BinaryOp::Gt, order[level].value->copy(), b::literal(v)));
        } else if (!null) {
            // Nulls sort first ascending, so they come last descending.
            std::vector<sql::ExprPtr> either;
            either.push_back(
                b::binary(sql::BinaryOp::Lt, order[level].value->copy(), b::literal(v)));
            either.push_back(b::isNull(order[level].value->copy()));
            terms.push_back(b::anyOf(std::move(either)));
        } else {
            // Descending with a null last value: nulls come last, so no row can follow at this
            // level and the level is skipped.
            return nullptr;
        }
        return b::allOf(std::move(terms));
    };
    // The colour rules read the stored rows' keys after the packet rows are made; without
    // them the packet rows are made from the backend's rows as they are read.
    const bool inPlace = m_spec.colourColumns.empty();
    // Each pass reads one chunk of at most want rows. It stops when count is met or when a chunk
    // found no row past its share.
    while (out.size() < count && !m_cursor.exhausted) {
        const std::uint64_t want = std::min<std::uint64_t>(count - out.size(), kChunk * 10);
        // want + 1 rows: the one past shows whether more follow. The cursor moves only once
        // every query has answered.
        std::uint64_t read = 0;
        std::vector<store::Value> last;
        std::vector<rt::PacketRow> part;
        std::vector<std::vector<store::Value>> kept;
        std::vector<store::Value> key(m_keys.size());
        // read counts every row the store returns, including the ones skipped below, so a row
        // beyond want shows that more rows follow; such a row changes nothing else.
        const auto onRow = [&](const store::RowView& row) {
            if (read++ >= want)
                return;
            // Each row's sort values are read into the last row's, texts into their room.
            last.resize(sortCount);
            for (std::size_t i = 0; i < sortCount; ++i)
                store::assign(last[i], row.cell(row.size() - sortCount + i));
            // Rows whose key is in the cursor's written set are left out of the packet, but they
            // still count as read and still move the seek position.
            if (!m_cursor.written.empty()) {
                for (std::size_t k = 0; k < m_keys.size(); ++k)
                    store::assign(key[k], row.cell(m_keys[k]));
                if (m_cursor.written.count(keyTextOf(key)))
                    return;
            }
            if (inPlace) {
                part.push_back(packetRowOf(m_defs, row, *m_env.border));
                return;
            }
            std::vector<store::Value>& values = kept.emplace_back();
            values.reserve(row.size());
            for (std::size_t i = 0; i < row.size(); ++i)
                values.push_back(row.value(i));
        };
        // A fresh cursor takes the first rows. Otherwise the levels run from the deepest sort item
        // up, each asked only for the rows still wanted plus one, and they stop once that extra
        // row has appeared.
        if (m_cursor.last.empty()) {
            selectWhere(nullptr, want + 1, onRow);
        } else {
            for (std::size_t level = sortCount; level-- > 0 && read <= want;) {
                sql::ExprPtr after = levelAfterLast(level);
                if (!after)
                    continue;
                selectWhere(std::move(after), want + 1 - read, onRow);
            }
        }
        // Moved only when some row came back, so an empty answer keeps the seek position.
        if (read > 0)
            m_cursor.last = std::move(last);
        // With colour columns, the kept values become packet rows first, and then colourRows fills
        // them in by index.
        if (!inPlace) {
            part.reserve(kept.size());
            for (auto& row : kept)
                part.push_back(packetRowOf(m_defs, row, false, *m_env.border));
            std::vector<const std::vector<store::Value>*> rows;
            for (const auto& row : kept)
                rows.push_back(&row);
            colourRows(rows, part);
        }
        for (rt::PacketRow& row : part)
            out.push_back(std::move(row));
        // No row past want came back, so the store has no more rows under this request.
        if (read <= want)
            m_cursor.exhausted = true;
    }
    return out;
}

// Builds one data packet holding up to count rows: all rows when count is negative, and only the
// field definitions when count is 0. The cursor restarts on the Reset option or when it is not
// open, which also clears the written set and the cached count.
rt::Variant Provider::getRecords(int count, int options, int& recsOut) {
    describe();
    if ((options & rt::GetRecordOptions::Reset) || !m_cursor.open) {
        m_cursor.open = true;
        m_cursor.exhausted = false;
        m_cursor.delivered = 0;
        m_cursor.last.clear();
        m_cursor.written.clear();
        m_count.reset();
    }
    std::vector<rt::PacketRow> rows;
    if (count != 0) {
        // A packet is a result like any other: the store's row limit holds for it too.
        const std::uint64_t limit = m_env.db->limits().maxRows;
        // tooLarge closes the cursor, so the next call starts again from the first row.
        auto tooLarge = [&] {
            m_cursor.open = false;
            return rt::EOleException("More than " + std::to_string(limit) +
                                     " rows in one packet: ask for fewer rows at a time or "
                                     "narrow the condition");
        };
        if (limit != 0 && count > 0 && static_cast<std::uint64_t>(count) > limit)
            throw tooLarge();
        std::uint64_t wanted = count < 0 ? UINT64_MAX : static_cast<std::uint64_t>(count);
        // Capped by the rows the top-rows limit still allows; when none remain, the packet is
        // empty and marked as the last one.
        wanted = std::min(wanted, remaining());
        if (wanted == 0)
            m_cursor.exhausted = true;
        // One row past the limit shows the packet would be too large.
        const std::uint64_t reading = limit != 0 ? std::min(wanted, limit + 1) : wanted;
        // Each query reads one row past its part, which must stay within the limit too.
        const std::uint64_t partSize =
            limit > 1 ? std::min<std::uint64_t>(kChunk * 10, limit - 1) : kChunk * 10;
        // With a row limit of 500, reading is at most 501 rows and each part at most 499 rows, so
        // a fetch that asks for its part plus one reads no more than 500 rows in one query.
        while (rows.size() < reading && !m_cursor.exhausted) {
            auto part = fetch(std::min<std::uint64_t>(reading - rows.size(), partSize));
            for (auto& r : part)
                rows.push_back(std::move(r));
        }
        // Having read the limit plus one rows shows that the packet would exceed the limit, so no
        // rows are delivered.
        if (limit != 0 && rows.size() > limit)
            throw tooLarge();
        // delivered counts only rows actually sent, and remaining uses it for the top-rows limit.
        m_cursor.delivered += rows.size();
        if (remaining() == 0)
            m_cursor.exhausted = true;
    }
    recsOut = static_cast<int>(rows.size());
    return rt::EncodeDataPacket(m_encodedDefs, rt::EncodePacketRows(std::move(rows)),
                                m_cursor.exhausted ? 0 : rt::PacketFlags::MoreRows);
}

// Counts the rows under the current request's condition with a COUNT select that replaces the
// select list and drops the sort and top. The result is cached until a new request or a cursor
// reset. An empty answer counts as 0, and the result is capped at the session's top rows when the
// provider obeys that limit.
std::int64_t Provider::recordCount() {
    describe();
    if (m_count)
        return *m_count;
    sql::Select select = baseSelect();
    addCondition(select, m_current->request);
    select.items.clear();
    sql::SelectItem item;
    item.kind = sql::SelectItem::Kind::Value;
    auto fn = std::make_unique<sql::Expr>();
    fn->node = sql::Function{"COUNT", {}, true, false};
    item.value = std::move(fn);
    select.items.push_back(std::move(item));
    select.orderBy.clear();
    select.top.reset();
    // The same count is asked for whenever a window opens; the store answers it again while
    // no table it can reach was written.
    const sql::Rendered rendered =
        b::checked(sql::Statement(std::move(select)), m_spec.policy, m_env.target);
    const store::ResultSet r = m_env.db->queryStable(rendered.sql, store::parametersOf(rendered));
    std::int64_t count = r.rows.empty() ? 0 : static_cast<std::int64_t>(valueNumber(r.rows[0][0]));
    if (m_spec.obeysTopRows && m_env.topRows > 0)
        count = std::min<std::int64_t>(count, static_cast<std::int64_t>(m_env.topRows));
    m_count = count;
    return count;
}

// Reads again the row with the given key values, under the base select's own where only and not
// the request's condition. Key values are paired with key fields in order, stopping at the shorter
// of the two. It returns nothing when no row matches, and the first row otherwise.
std::optional<rt::PacketRow> Provider::currentRow(const std::vector<store::Value>& key) {
    sql::Select select = baseSelect();
    std::vector<sql::ExprPtr> parts;
    parts.push_back(std::move(select.where));
    for (std::size_t k = 0; k < m_spec.keyFields.size() && k < key.size(); ++k)
        parts.push_back(b::sameAs(b::column(m_mainName, m_spec.keyFields[k]), key[k]));
    select.where = b::allOf(std::move(parts));
    store::ResultSet r =
        b::query(*m_env.db, sql::Statement(std::move(select)), m_spec.policy, m_env.target);
    if (r.rows.empty())
        return std::nullopt;
    return packetRowOf(m_defs, r.rows.front(), true, *m_env.border);
}

} // namespace kormel::app
