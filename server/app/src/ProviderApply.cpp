// Applying a change set: one transaction, rows matched by key and original values, refusals
// as reconcile errors, nothing committed when any change is refused.
#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include "Provider.h"
#include "SqlBuild.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/store/Transaction.h"
#include "rt/Exceptions.h"

namespace kormel::app {

namespace b = sqlbuild;

namespace {

struct Refusal {
    int code;
    std::string message;
};

struct RefusedChange {
    Refusal refusal;
};

Refusal refusalOf(const store::StoreError& e, const std::string& table) {
    switch (e.constraint()) {
    case store::ConstraintKind::Unique:
        return {ApplyError::KeyViolation, "Key violation: a record with this key already exists"};
    case store::ConstraintKind::NotNull:
        return {ApplyError::RequiredField, "Field '" + e.column() + "' must have a value"};
    default:
        return {ApplyError::Constraint, "The record breaks a rule of table " + table};
    }
}

// The audit columns the server writes itself; a client's values for them are ignored.
constexpr std::string_view kAuditColumns[] = {"COMPANY",     "CREATOR",  "USR_GROUP",
                                              "CREATE_DATE", "MODIFIER", "MODI_DATE"};

bool isAuditColumn(std::string_view name) {
    return std::find(std::begin(kAuditColumns), std::end(kAuditColumns), name) !=
           std::end(kAuditColumns);
}

} // namespace

store::Value storedValue(const rt::Variant& value, const rt::PacketFieldDef& def,
                         const CodeBorder& border) {
    if (rt::VarIsEmptyOrNull(value))
        return std::monostate{};
    switch (def.DataType) {
    case rt::PacketFieldType::Integer:
    case rt::PacketFieldType::Smallint:
    case rt::PacketFieldType::Word:
    case rt::PacketFieldType::Largeint:
    case rt::PacketFieldType::AutoInc:
    case rt::PacketFieldType::Boolean:
        return static_cast<std::int64_t>(value.AsInt64());
    case rt::PacketFieldType::Float:
    case rt::PacketFieldType::Currency:
    case rt::PacketFieldType::BCD:
        return value.AsDouble();
    case rt::PacketFieldType::Blob:
    case rt::PacketFieldType::Bytes:
    case rt::PacketFieldType::VarBytes:
        return store::Blob{value.AsString()};
    default:
        break;
    }
    const std::string bytes = value.AsString();
    if (def.DataType == rt::PacketFieldType::String && def.Size > 0 &&
        bytes.size() > static_cast<std::size_t>(def.Size))
        throw RefusedChange{{ApplyError::TooLong, "Field '" + def.Name + "' is longer than " +
                                                      std::to_string(def.Size) + " bytes"}};
    try {
        return border.toStore(std::string_view(bytes));
    } catch (const BorderError& e) {
        throw RefusedChange{{ApplyError::BadText, "Field '" + def.Name + "': " + e.what()}};
    }
}

// Writes the entries of one delta inside the caller's transaction.
class DeltaWriter {
public:
    DeltaWriter(Provider& p, const rt::DeltaPacket& delta) : m_p(p), m_delta(delta) {
        m_columnOf.assign(delta.Defs.size(), kAbsent);
        for (std::size_t d = 0; d < delta.Defs.size(); ++d) {
            const std::string name = upperAscii(delta.Defs[d].Name);
            for (std::size_t c = 0; c < p.m_columns.size(); ++c)
                if (upperAscii(p.m_columns[c].def.Name) == name) {
                    if (p.m_columns[c].def.DataType != delta.Defs[d].DataType)
                        throw rt::EOleException("Field '" + delta.Defs[d].Name +
                                                "' has another type");
                    m_columnOf[d] = c;
                }
        }
        for (std::size_t k : p.m_keys)
            if (std::find(m_columnOf.begin(), m_columnOf.end(), k) == m_columnOf.end())
                throw rt::EOleException("Key field '" + p.m_columns[k].def.Name +
                                        "' missing from the delta");
        m_clientWrites.resize(delta.Defs.size());
        m_names.resize(delta.Defs.size());
        for (std::size_t d = 0; d < delta.Defs.size(); ++d) {
            if (m_columnOf[d] == kAbsent)
                continue;
            m_names[d] = upperAscii(p.m_columns[m_columnOf[d]].def.Name);
            m_clientWrites[d] =
                p.m_columns[m_columnOf[d]].written &&
                !(p.m_spec.stampsAudit && isAuditColumn(upperAscii(delta.Defs[d].Name)));
        }
        m_policy = p.m_spec.policy;
        for (auto kind :
             {sql::StatementKind::Insert, sql::StatementKind::Update, sql::StatementKind::Delete})
            m_policy.writes.push_back({kind, p.m_spec.writeTable});
    }

    // The key of an entry: its old key, or for inserts its new one.
    std::vector<store::Value> oldKey(const rt::DeltaEntry& e) const {
        const rt::PacketRow& row =
            e.Kind == rt::PacketUpdateKind::Insert ? e.NewValues : e.OldValues;
        return keyOf(row);
    }
    // The key the row has after the entry.
    std::vector<store::Value> newKey(const rt::DeltaEntry& e) const {
        std::vector<store::Value> key;
        for (std::size_t k : m_p.m_keys) {
            const std::size_t d = deltaIndex(k);
            const rt::Variant& v =
                e.Kind == rt::PacketUpdateKind::Modify && !e.NewValues[d].IsEmpty()
                    ? e.NewValues[d]
                    : (e.Kind == rt::PacketUpdateKind::Insert ? e.NewValues[d] : e.OldValues[d]);
            key.push_back(value(v, k));
        }
        return key;
    }

    // Applies one entry; throws RefusedChange or StoreError.
    void apply(const rt::DeltaEntry& e) {
        if (m_p.m_spec.permission) {
            // The owner is the stored record's, never what the delta claims or leaves out.
            std::optional<RecordOwner> owner;
            if (e.Kind != rt::PacketUpdateKind::Insert)
                owner = storedOwner(keyOf(e.OldValues));
            std::string denied = m_p.m_spec.permission(e.Kind, owner ? &*owner : nullptr);
            if (!denied.empty())
                throw RefusedChange{{ApplyError::NotPermitted, std::move(denied)}};
        }
        switch (e.Kind) {
        case rt::PacketUpdateKind::Insert:
            insert(e);
            break;
        case rt::PacketUpdateKind::Modify:
            modify(e);
            break;
        case rt::PacketUpdateKind::Delete:
            remove(e);
            break;
        }
    }

private:
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

    std::size_t deltaIndex(std::size_t column) const {
        return static_cast<std::size_t>(std::find(m_columnOf.begin(), m_columnOf.end(), column) -
                                        m_columnOf.begin());
    }

    store::Value value(const rt::Variant& v, std::size_t column) const {
        return storedValue(v, m_p.m_columns[column].def, *m_p.m_env.border);
    }

    std::vector<store::Value> keyOf(const rt::PacketRow& row) const {
        std::vector<store::Value> key;
        for (std::size_t k : m_p.m_keys)
            key.push_back(value(row[deltaIndex(k)], k));
        return key;
    }

    // Written from the client's values: stamped audit columns are left out.
    bool clientWrites(std::size_t d) const { return m_clientWrites[d]; }

    bool tableHas(std::string_view column) const {
        return std::find(m_p.m_writeColumns.begin(), m_p.m_writeColumns.end(), column) !=
               m_p.m_writeColumns.end();
    }

    // The audit values of a change of this kind, for the columns the table has.
    std::vector<std::pair<std::string, store::Value>> auditStamps(rt::PacketUpdateKind kind) const {
        std::vector<std::pair<std::string, store::Value>> stamps;
        if (!m_p.m_spec.stampsAudit)
            return stamps;
        const LoginInfo& login = m_p.m_env.login;
        const std::string date = serverDate();
        auto add = [&](const char* column, store::Value value) {
            if (tableHas(column))
                stamps.emplace_back(column, std::move(value));
        };
        if (kind == rt::PacketUpdateKind::Insert) {
            add("COMPANY", login.companyId);
            add("CREATOR", login.userId);
            add("USR_GROUP", login.group);
            add("CREATE_DATE", date);
        } else {
            add("MODIFIER", login.userId);
            add("MODI_DATE", date);
        }
        return stamps;
    }

    // CREATOR and USR_GROUP of the stored record with this key; nothing when the table keeps
    // no owner or the record is not there.
    std::optional<RecordOwner> storedOwner(const std::vector<store::Value>& key) const {
        if (!tableHas("CREATOR"))
            return std::nullopt;
        const bool hasGroup = tableHas("USR_GROUP");
        sql::Select s;
        for (const char* column : {"CREATOR", "USR_GROUP"}) {
            if (std::string_view(column) == "USR_GROUP" && !hasGroup)
                continue;
            sql::SelectItem item;
            item.kind = sql::SelectItem::Kind::Value;
            item.value = b::column({}, column);
            s.items.push_back(std::move(item));
        }
        s.from = b::tableRef(m_p.m_spec.writeTable);
        s.where = keyMatch(key);
        const auto rows =
            b::query(*m_p.m_env.db, sql::Statement(std::move(s)), m_policy, m_p.m_env.target);
        if (rows.rows.empty())
            return std::nullopt;
        auto textOf = [](const store::Value& v) {
            const auto* t = std::get_if<std::string>(&v);
            return t ? *t : std::string();
        };
        return RecordOwner{textOf(rows.rows[0][0]), hasGroup ? textOf(rows.rows[0][1]) : ""};
    }

    sql::ExprPtr keyMatch(const std::vector<store::Value>& key) const {
        std::vector<sql::ExprPtr> terms;
        for (std::size_t i = 0; i < key.size(); ++i)
            terms.push_back(b::sameAs(
                b::column({}, upperAscii(m_p.m_columns[m_p.m_keys[i]].def.Name)), key[i]));
        return b::allOf(std::move(terms));
    }

    // Key and original values: the row must still be as the client read it.
    sql::ExprPtr matchOriginal(const rt::DeltaEntry& e) const {
        std::vector<sql::ExprPtr> terms;
        for (std::size_t d = 0; d < m_delta.Defs.size(); ++d) {
            // The stamped audit columns are the server's: the client's copy of a row it added
            // does not hold them, so they cannot tell whether the row changed since it was read.
            if (!clientWrites(d))
                continue;
            const auto& def = m_p.m_columns[m_columnOf[d]].def;
            if (!(def.ProviderFlags & rt::PacketProviderFlags::InWhere))
                continue;
            terms.push_back(b::sameAs(b::column({}, upperAscii(def.Name)),
                                      value(e.OldValues[d], m_columnOf[d])));
        }
        return b::allOf(std::move(terms));
    }

    void insert(const rt::DeltaEntry& e) {
        std::vector<std::size_t> fields; // of the delta, written by this entry
        store::Params values;
        values.reserve(m_delta.Defs.size());
        for (std::size_t d = 0; d < m_delta.Defs.size(); ++d) {
            if (!clientWrites(d) || e.NewValues[d].IsEmpty())
                continue;
            fields.push_back(d);
            values.push_back(value(e.NewValues[d], m_columnOf[d]));
        }
        std::vector<std::string> stamped;
        for (auto& [column, stamp] : auditStamps(e.Kind)) {
            stamped.push_back(column);
            values.push_back(std::move(stamp));
        }
        if (const std::string* sql = preparedInsert(fields, stamped, values)) {
            m_p.m_env.db->execute(*sql, boundValues(std::move(values)));
            return;
        }
        sql::Insert s;
        s.table = b::tableRef(m_p.m_spec.writeTable);
        s.columns = columnsOf(fields, stamped);
        std::vector<sql::ExprPtr> row;
        for (const store::Value& v : values)
            row.push_back(b::literal(v));
        s.rows.push_back(std::move(row));
        b::execute(*m_p.m_env.db, sql::Statement(std::move(s)), m_policy, m_p.m_env.target);
    }

    std::vector<std::string> columnsOf(const std::vector<std::size_t>& fields,
                                       const std::vector<std::string>& stamped) const {
        std::vector<std::string> columns;
        for (std::size_t d : fields)
            columns.push_back(m_names[d]);
        columns.insert(columns.end(), stamped.begin(), stamped.end());
        return columns;
    }

    // The INSERT of these fields and stamped columns with every value a placeholder, checked
    // and rendered once per delta, for SQLite, which applies a column's affinity to a bound
    // value as to the literal the simple path writes; nothing (the simple path) for
    // PostgreSQL, which types literals and placeholders differently, and for values the simple
    // path refuses. The stamped columns are the same for every insert of a delta.
    const std::string* preparedInsert(const std::vector<std::size_t>& fields,
                                      const std::vector<std::string>& stamped,
                                      const store::Params& values) {
        if (!m_p.m_env.preparedInserts || m_p.m_env.db->backend() != store::Backend::Sqlite)
            return nullptr;
        for (const store::Value& v : values)
            if (std::holds_alternative<store::Blob>(v))
                return nullptr;
        auto found = m_inserts.find(fields);
        if (found != m_inserts.end())
            return &found->second;
        sql::Insert s;
        s.table = b::tableRef(m_p.m_spec.writeTable);
        s.columns = columnsOf(fields, stamped);
        std::vector<sql::ExprPtr> row;
        for (std::size_t i = 0; i < s.columns.size(); ++i)
            row.push_back(b::text({}));
        s.rows.push_back(std::move(row));
        sql::Rendered rendered =
            b::checked(sql::Statement(std::move(s)), m_policy, m_p.m_env.target);
        return &m_inserts.emplace(fields, std::move(rendered.sql)).first->second;
    }

    // Values as the simple path's literals stand for them: a real that is not finite is NULL.
    static store::Params boundValues(store::Params values) {
        for (store::Value& v : values)
            if (const auto* d = std::get_if<double>(&v); d && !std::isfinite(*d))
                v = std::monostate{};
        return values;
    }

    void modify(const rt::DeltaEntry& e) {
        sql::Update s;
        s.table = b::tableRef(m_p.m_spec.writeTable);
        for (std::size_t d = 0; d < m_delta.Defs.size(); ++d) {
            if (!clientWrites(d) || e.NewValues[d].IsEmpty())
                continue;
            s.assignments.push_back({m_names[d], b::literal(value(e.NewValues[d], m_columnOf[d]))});
        }
        for (auto& [column, stamp] : auditStamps(e.Kind))
            s.assignments.push_back({column, b::literal(stamp)});
        if (s.assignments.empty()) {
            // Nothing of the table changed: the row must still exist unchanged all the same.
            const std::size_t k = m_p.m_keys.front();
            s.assignments.push_back({upperAscii(m_p.m_columns[k].def.Name),
                                     b::column({}, upperAscii(m_p.m_columns[k].def.Name))});
        }
        s.where = matchOriginal(e);
        if (b::execute(*m_p.m_env.db, sql::Statement(std::move(s)), m_policy, m_p.m_env.target) ==
            0)
            throw RefusedChange{missing(e)};
    }

    void remove(const rt::DeltaEntry& e) {
        sql::Delete s;
        s.table = b::tableRef(m_p.m_spec.writeTable);
        s.where = matchOriginal(e);
        if (b::execute(*m_p.m_env.db, sql::Statement(std::move(s)), m_policy, m_p.m_env.target) ==
            0)
            throw RefusedChange{missing(e)};
    }

    // Why a modify or delete found no row: gone, or changed since it was read.
    Refusal missing(const rt::DeltaEntry& e) const {
        sql::Select s;
        sql::SelectItem item;
        item.kind = sql::SelectItem::Kind::Star;
        s.items.push_back(std::move(item));
        s.from = b::tableRef(m_p.m_spec.writeTable);
        s.where = keyMatch(keyOf(e.OldValues));
        const auto rows =
            b::query(*m_p.m_env.db, sql::Statement(std::move(s)), m_policy, m_p.m_env.target);
        if (rows.rows.empty())
            return {ApplyError::RecordNotFound, "Record not found or changed by another user"};
        return {ApplyError::RecordChanged, "Record changed by another user"};
    }

    Provider& m_p;
    const rt::DeltaPacket& m_delta;
    std::vector<std::size_t> m_columnOf;
    sql::Policy m_policy;
    std::vector<bool> m_clientWrites;                          // by delta field
    std::vector<std::string> m_names;                          // column names, by delta field
    std::map<std::vector<std::size_t>, std::string> m_inserts; // INSERT text by written fields
};

rt::Variant Provider::applyUpdates(const rt::Variant& packet, int maxErrors, int& errorCount) {
    describe();
    if (m_spec.writeTable.empty())
        throw rt::EOleException("Provider " + m_spec.name + " does not accept changes");
    auto decoded = rt::DeltaPacket::Decode(packet);
    if (!decoded)
        throw rt::EOleException("Invalid delta packet: " + decoded.Description());
    const rt::DeltaPacket& delta = decoded.Packet;
    // One change set holds the company's write lock while it runs: it stays short.
    if (delta.Entries.size() > kMaxChangesPerApply)
        throw rt::EOleException("A change set may hold at most " +
                                std::to_string(kMaxChangesPerApply) + " changes, this one has " +
                                std::to_string(delta.Entries.size()) +
                                ": apply the changes in smaller sets");
    DeltaWriter writer(*this, delta);

    rt::ErrorsPacket errors;
    errors.Defs = m_defs;
    std::optional<std::size_t> refusedAt;
    Refusal refusal{0, {}};
    std::vector<std::vector<store::Value>> newKeys;
    {
        // Only the company's tables are written: other companies and logins go on meanwhile.
        store::Transaction tx(*m_env.db, store::Database::companySchema(m_env.login.companyDb));
        for (std::size_t i = 0; i < delta.Entries.size() && !refusedAt; ++i) {
            const rt::DeltaEntry& e = delta.Entries[i];
            try {
                writer.apply(e);
                if (e.Kind != rt::PacketUpdateKind::Delete)
                    newKeys.push_back(writer.newKey(e));
            } catch (const RefusedChange& r) {
                refusedAt = i;
                refusal = r.refusal;
            } catch (const store::StoreError& s) {
                if (s.kind() != store::ErrorKind::Constraint)
                    throw rt::EOleException(hiddenError("Applying changes", s));
                refusedAt = i;
                refusal = refusalOf(s, m_spec.writeTable);
            }
        }
        if (!refusedAt)
            tx.commit();
    }
    if (!refusedAt) {
        for (const auto& key : newKeys)
            m_cursor.written.insert(keyTextOf(key));
        m_count.reset();
        errorCount = 0;
        return errors.Encode();
    }

    const rt::DeltaEntry& refused = delta.Entries[*refusedAt];
    rt::ReconcileErrorEntry& entry = errors.Entries.emplace_back();
    entry.DeltaIndex = static_cast<int>(*refusedAt);
    entry.ErrorCode = refusal.code;
    entry.Message = m_env.border->toClient(refusal.message);
    entry.Context = (refused.Kind == rt::PacketUpdateKind::Insert   ? "INSERT "
                     : refused.Kind == rt::PacketUpdateKind::Delete ? "DELETE "
                                                                    : "UPDATE ") +
                    m_spec.writeTable;
    if (refused.Kind != rt::PacketUpdateKind::Insert) {
        try {
            if (auto row = currentRow(writer.oldKey(refused)))
                entry.CurValues = std::move(*row);
        } catch (const RefusedChange& r) {
            logError(entry.Context + ": current row not read: " + r.refusal.message);
        } catch (const std::exception& e) {
            // The refusal matters more than the row it would show.
            logError(entry.Context + ": current row not read: " + e.what());
        }
    }
    // The client takes the changes it hears nothing about as committed unless the refusals
    // outnumber MaxErrors; since nothing was committed, name every other change too.
    if (maxErrors < 0 || maxErrors >= 1) {
        // Copied: adding entries below moves the refused one.
        const std::string context = entry.Context;
        for (std::size_t i = 0; i < delta.Entries.size(); ++i) {
            if (i == *refusedAt)
                continue;
            rt::ReconcileErrorEntry& other = errors.Entries.emplace_back();
            other.DeltaIndex = static_cast<int>(i);
            other.ErrorCode = ApplyError::NotApplied;
            other.PreviousError = refusal.code;
            other.Message = "Not applied: change " + std::to_string(*refusedAt + 1) +
                            " of this set was refused";
            other.Context = context;
        }
        std::sort(errors.Entries.begin(), errors.Entries.end(),
                  [](const auto& a, const auto& b) { return a.DeltaIndex < b.DeltaIndex; });
    }
    errorCount = static_cast<int>(errors.Entries.size());
    return errors.Encode();
}

} // namespace kormel::app
