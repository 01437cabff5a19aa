// Applying a delta to an in-memory table: one transaction over a working copy, optimistic
// matching on key and InWhere fields, and an errors packet for the refused changes.
#include <optional>

#include "rt/Exceptions.h"
#include "rt/data/MemoryAppServer.h"

namespace rt {

namespace {

// Marks "no index": a table field the delta lacks, or no row to skip in findKey.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// A refused change: its MemoryApplyError code and message are copied into the errors packet.
struct Refusal {
    int code;
    AnsiString message;
};

// One delta applied to a working copy of one provider's rows.
class DeltaApplier {
public:
    // Maps each delta field to the table field of the same name, which must have the same data
    // type; the delta may hold a subset of the fields in any order. m_keys is a copy, so falling
    // back to the InWhere fields does not change the provider's keys, and every key must be in the
    // delta because locate reads it from OldValues.
    DeltaApplier(const PacketFieldDefs& tableDefs, const std::vector<std::size_t>& keys,
                 const PacketFieldDefs& deltaDefs, std::vector<PacketRow>& work)
        : m_defs(tableDefs), m_keys(keys), m_work(work), m_deltaOf(tableDefs.size(), kAbsent) {
        for (std::size_t d = 0; d < deltaDefs.size(); ++d) {
            const int t = FindPacketField(m_defs, deltaDefs[d].Name);
            if (t < 0)
                throw EOleException("Field '" + deltaDefs[d].Name + "' not found");
            if (m_defs[t].DataType != deltaDefs[d].DataType)
                throw EOleException("Field '" + deltaDefs[d].Name + "' has another type");
            m_deltaOf[static_cast<std::size_t>(t)] = d;
        }
        if (m_keys.empty())
            for (std::size_t t = 0; t < m_defs.size(); ++t)
                if (m_defs[t].ProviderFlags & PacketProviderFlags::InWhere)
                    m_keys.push_back(t);
        for (std::size_t k : m_keys)
            if (m_deltaOf[k] == kAbsent)
                throw EOleException("Key field '" + m_defs[k].Name + "' missing from the delta");
    }

    // The row the entry is about (modify/delete: by the old key; insert: nothing).
    std::optional<std::size_t> locate(const DeltaEntry& e) const {
        if (e.Kind == PacketUpdateKind::Insert)
            return std::nullopt;
        // Scans the working copy as it stands after earlier entries, so a row inserted or deleted
        // by a previous entry is found or missed accordingly.
        return findKey([&](std::size_t t) -> const Variant& { return e.OldValues[m_deltaOf[t]]; },
                       kAbsent);
    }

    // Applies one entry; the refusal when it cannot be applied (the rows are then unchanged).
    std::optional<Refusal> apply(const DeltaEntry& e, std::optional<std::size_t> row) {
        // Modify and delete first pass the optimistic check against the located row; a delete then
        // erases it, shifting later rows down, which is why each entry is located afresh.
        switch (e.Kind) {
        case PacketUpdateKind::Insert:
            return insert(e);
        case PacketUpdateKind::Modify:
            if (auto r = matched(e, row))
                return r;
            return modify(e, *row);
        case PacketUpdateKind::Delete:
            if (auto r = matched(e, row))
                return r;
            m_work.erase(m_work.begin() + static_cast<std::ptrdiff_t>(*row));
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // Returns the first row other than skip whose key fields all equal value(k) under
    // VarSameValue; skip lets a modified row ignore its own key.
    template <class Get> std::optional<std::size_t> findKey(Get value, std::size_t skip) const {
        for (std::size_t r = 0; r < m_work.size(); ++r) {
            if (r == skip)
                continue;
            bool same = true;
            for (std::size_t k : m_keys)
                if (!VarSameValue(m_work[r][k], value(k))) {
                    same = false;
                    break;
                }
            if (same)
                return r;
        }
        return std::nullopt;
    }

    // A missing row gives RecordNotFound; otherwise each InWhere field present in the delta,
    // nested datasets aside, must still hold the old value the client sent. Example: the client
    // read NAME "Ann" but the row now holds "Bob", so the change is refused with RecordChanged.
    std::optional<Refusal> matched(const DeltaEntry& e, std::optional<std::size_t> row) const {
        if (!row)
            return Refusal{MemoryApplyError::RecordNotFound,
                           "Record not found or changed by another user"};
        const PacketRow& current = m_work[*row];
        for (std::size_t t = 0; t < m_defs.size(); ++t) {
            const std::size_t d = m_deltaOf[t];
            if (d == kAbsent || !(m_defs[t].ProviderFlags & PacketProviderFlags::InWhere) ||
                m_defs[t].DataType == PacketFieldType::DataSet)
                continue;
            if (!VarSameValue(current[t], e.OldValues[d]))
                return Refusal{MemoryApplyError::RecordChanged, "Record changed by another user"};
        }
        return std::nullopt;
    }

    // Only a nested dataset value that is a non-empty array, high bound at least low bound, is
    // refused; an empty or non-array value passes and is then not stored.
    static std::optional<Refusal> nestedChange(const PacketFieldDef& def, const Variant& v) {
        if (def.DataType == PacketFieldType::DataSet && v.IsArray() &&
            VarArrayHighBound(v, 1) >= VarArrayLowBound(v, 1))
            return Refusal{MemoryApplyError::Unsupported,
                           "Changes of nested dataset " + def.Name + " are not supported"};
        return std::nullopt;
    }

    // Required fields other than nested datasets must not be null; then no other row may share the
    // key, with self the row's own index for a modify and kAbsent for an insert.
    std::optional<Refusal> checkRow(const PacketRow& row, std::size_t self) const {
        for (std::size_t t = 0; t < m_defs.size(); ++t)
            if (m_defs[t].Required && m_defs[t].DataType != PacketFieldType::DataSet &&
                row[t].IsNull())
                return Refusal{MemoryApplyError::RequiredField,
                               "Field '" + m_defs[t].Name + "' must have a value"};
        if (!m_keys.empty() &&
            findKey([&](std::size_t t) -> const Variant& { return row[t]; }, self))
            return Refusal{MemoryApplyError::KeyViolation, "Key violation"};
        return std::nullopt;
    }

    std::optional<Refusal> insert(const DeltaEntry& e) {
        // Fields the delta lacks, and nested dataset fields, start and stay null.
        PacketRow row(m_defs.size(), Variant::Null());
        for (std::size_t t = 0; t < m_defs.size(); ++t) {
            const std::size_t d = m_deltaOf[t];
            if (d == kAbsent)
                continue;
            if (auto r = nestedChange(m_defs[t], e.NewValues[d]))
                return r;
            if (m_defs[t].DataType != PacketFieldType::DataSet)
                row[t] = e.NewValues[d];
        }
        if (auto r = checkRow(row, kAbsent))
            return r;
        m_work.push_back(std::move(row));
        return std::nullopt;
    }

    std::optional<Refusal> modify(const DeltaEntry& e, std::size_t at) {
        // Changes go into a copy, so a refusal leaves the stored row untouched. An empty new value
        // means the field was not changed; fields without InUpdate keep their current value
        // without a refusal.
        PacketRow row = m_work[at];
        for (std::size_t t = 0; t < m_defs.size(); ++t) {
            const std::size_t d = m_deltaOf[t];
            if (d == kAbsent || e.NewValues[d].IsEmpty())
                continue;
            if (auto r = nestedChange(m_defs[t], e.NewValues[d]))
                return r;
            if (m_defs[t].DataType != PacketFieldType::DataSet &&
                (m_defs[t].ProviderFlags & PacketProviderFlags::InUpdate))
                row[t] = e.NewValues[d];
        }
        if (auto r = checkRow(row, at))
            return r;
        m_work[at] = std::move(row);
        return std::nullopt;
    }

    const PacketFieldDefs& m_defs;
    std::vector<std::size_t> m_keys;
    std::vector<PacketRow>& m_work;
    // For each table field, its index in the delta's fields (kAbsent when the delta lacks it).
    std::vector<std::size_t> m_deltaOf;
};

// Prefix of an error's Context: a refused insert on provider pvdMain gives "INSERT pvdMain".
const char* contextVerb(PacketUpdateKind kind) {
    switch (kind) {
    case PacketUpdateKind::Insert:
        return "INSERT ";
    case PacketUpdateKind::Delete:
        return "DELETE ";
    default:
        return "UPDATE ";
    }
}

} // namespace

Variant MemoryAppServer::applyUpdates(std::vector<Variant>& args) {
    // Slots: 0 provider name, 1 delta, 2 maximum errors, 3 out error count; slot 4 must be present
    // but is not read.
    if (args.size() < 5)
        throw EOleException("Invalid number of parameters");
    Provider& p = provider(args[0]);
    auto delta = DeltaPacket::Decode(args[1]);
    if (!delta)
        throw EOleException("Invalid delta packet: " + delta.Description());
    // An omitted maximum counts as 0, so the first refusal aborts.
    const int maxErrors =
        VarIsEmptyOrNull(args[2]) || args[2].Type() == varError ? 0 : args[2].AsInteger();

    // All entries work on a copy of the current snapshot; p.rows is replaced only on commit, so an
    // aborted batch leaves the table and any open cursor as they were.
    std::vector<PacketRow> work = *p.rows;
    DeltaApplier applier(p.defs, p.keys, delta.Packet.Defs, work);
    ErrorsPacket errors;
    errors.Defs = p.defs;
    bool commit = true;
    const auto& entries = delta.Packet.Entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DeltaEntry& e = entries[i];
        // The row is located before the veto and the apply, so the error can report the row as
        // this change found it.
        const std::optional<std::size_t> row = applier.locate(e);
        std::optional<Refusal> refusal;
        // The veto is asked first; a non-empty message refuses the entry without applying it.
        if (m_veto) {
            AnsiString message = m_veto(p.name, static_cast<int>(i), e);
            if (!message.empty())
                refusal = Refusal{MemoryApplyError::Vetoed, std::move(message)};
        }
        if (!refusal)
            refusal = applier.apply(e, row);
        if (!refusal)
            continue;
        ReconcileErrorEntry& err = errors.Entries.emplace_back();
        err.DeltaIndex = static_cast<int>(i);
        err.ErrorCode = refusal->code;
        err.Message = std::move(refusal->message);
        err.Context = contextVerb(e.Kind) + p.name;
        // The row as this change set found it, for the client's refresh and merge.
        if (row && *row < work.size())
            err.CurValues = work[*row];
        // With maximum 0 the first refusal aborts, with 2 the third does; a negative maximum never
        // aborts, so accepted entries commit and refused ones are only reported. The errors up to
        // and including the aborting one are still returned.
        if (maxErrors >= 0 && static_cast<int>(errors.Entries.size()) > maxErrors) {
            commit = false;
            break;
        }
    }
    if (commit)
        p.rows = std::make_shared<const std::vector<PacketRow>>(std::move(work));
    // The error count is written back whether the batch committed or not.
    args[3] = Variant(static_cast<Integer>(errors.Entries.size()));
    return errors.Encode();
}

} // namespace rt
