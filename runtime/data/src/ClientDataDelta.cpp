// The change log as a delta packet, applying it through the provider, and reconciling the
// provider's answer with the rows (the row-level merge, refresh and rebase of TClientData).
#include <algorithm>

#include "rt/data/AppServer.h"
#include "rt/data/ClientDataSet.h"

namespace rt {

// ---- TClientData: row-level outcomes of applying ----

bool TClientData::Logged(std::uint64_t id, TChangeEntry::Kind kind) const {
    // Scans the whole change log. askReconcile uses it to tell whether a delete of the row is
    // still pending after the reconcile handler has run.
    return std::any_of(Log.begin(), Log.end(),
                       [&](const TChangeEntry& e) { return e.Row == id && e.Action == kind; });
}

void TClientData::MergeRow(std::uint64_t id) {
    // Removes every log entry of the row at once, so a later buildDelta finds nothing of this row
    // to send again.
    std::erase_if(Log, [id](const TChangeEntry& e) { return e.Row == id; });
    TRowState& state = State(id);
    // A row whose delete the server accepted is handed to drop and not kept with a reset status.
    if (state.Deleted) {
        drop(id);
        return;
    }
    state.Status = usUnmodified;
    // The values the server accepted become the row's new base, so no old values are kept for it.
    state.Original = TRowData();
}

void TClientData::RefreshRow(std::uint64_t id, const std::vector<Variant>* values) {
    std::erase_if(Log, [id](const TChangeEntry& e) { return e.Row == id; });
    // values is null when the server sent no current row for it (applyAction passes an empty row
    // as null), and the row is then dropped.
    if (!values) {
        drop(id);
        return;
    }
    Rows.Set(id, *values);
    TRowState& state = State(id);
    state.Status = usUnmodified;
    // Clears a pending delete as well, so the refreshed row shows again.
    state.Deleted = false;
    state.Original = TRowData();
}

// Replaces all of the row's log entries with one entry at the place of its first entry. For a log
// [A,B,A,C], rebasing A gives [A',B,C], and rebasing B gives [A,B',A,C].
void TClientData::RebaseRow(std::uint64_t id, std::span<const Variant> original,
                            std::span<const Variant> current) {
    auto first =
        std::find_if(Log.begin(), Log.end(), [id](const TChangeEntry& e) { return e.Row == id; });
    // A row with no log entries has nothing to rebase and stays as it is.
    if (first == Log.end())
        return;
    // place counts only entries of other rows, so it is still a valid index once this row's
    // entries are erased.
    const auto place = first - Log.begin();
    std::erase_if(Log, [id](const TChangeEntry& e) { return e.Row == id; });
    TRowState& state = State(id);
    TChangeEntry entry{id, TChangeEntry::Modify, usUnmodified, {}};
    // A deleted row keeps its delete, but it now rests on the server's values and has no old
    // values of its own.
    if (state.Deleted) {
        // Undoing the delete brings back the server's row, unmodified.
        entry.Action = TChangeEntry::Delete;
        Rows.Set(id, original);
        state.Original = TRowData();
        state.Status = usDeleted;
    } else {
        Rows.Set(id, current);
        state.Original = Rows.Encode(original);
        state.Status = usModified;
        // The new entry keeps its own copy of the new Original.
        entry.PrevData = state.Original.Clone();
    }
    // The row's changes keep their place relative to other rows' changes in the log.
    Log.insert(Log.begin() + std::min(place, static_cast<std::ptrdiff_t>(Log.size())),
               std::move(entry));
}

// ---- the delta ----

DeltaPacket TClientDataSet::buildDelta(std::vector<std::uint64_t>& rows) const {
    // Walks the change log in order and emits at most one entry per row, built from the row's
    // final state. It fills rows so that rows[i] is the id behind delta.Entries[i], and reconcile
    // depends on that parallel order to map server errors back to rows.
    DeltaPacket delta;
    delta.Defs = m_packetDefs;
    rows.clear();
    if (!m_data)
        return delta;
    const TRowStore& store = m_data->Rows;
    // Builds a packet row in packet-field order. Nested dataset columns are always sent as an
    // empty Variant.
    auto values = [&](const TRowData& data) {
        PacketRow row;
        row.reserve(m_packetSlots.size());
        for (std::size_t i = 0; i < m_packetSlots.size(); ++i)
            row.push_back(m_packetDefs[i].DataType == PacketFieldType::DataSet
                              ? Variant()
                              : store.Decode(data, m_packetSlots[i]));
        return row;
    };
    // Indexed by row id, so its size is MaxId + 1.
    std::vector<bool> seen(store.MaxId() + 1, false);
    for (const TChangeEntry& change : m_data->Log) {
        const std::uint64_t id = change.Row;
        // A row with several log entries is handled at its first entry, and rows no longer in the
        // store are skipped.
        if (seen[id] || !store.Exists(id))
            continue;
        seen[id] = true;
        const TRowState& state = m_data->State(id);
        DeltaEntry entry;
        switch (state.Status) {
        case usInserted:
            // Inserted and deleted again: nothing for the server.
            if (state.Deleted)
                continue;
            entry.Kind = PacketUpdateKind::Insert;
            entry.NewValues = values(store.Row(id));
            break;
        case usDeleted:
            entry.Kind = PacketUpdateKind::Delete;
            entry.OldValues = values(m_data->OriginalData(id));
            break;
        case usModified: {
            entry.Kind = PacketUpdateKind::Modify;
            entry.OldValues = values(m_data->OriginalData(id));
            entry.NewValues = values(store.Row(id));
            // Unchanged fields are blanked in NewValues. For example, old {1,"a"} and new {1,"b"}
            // are sent as NewValues {empty,"b"}.
            for (std::size_t i = 0; i < entry.NewValues.size(); ++i)
                if (VarTreeEqual(entry.NewValues[i], entry.OldValues[i]))
                    entry.NewValues[i] = Variant();
            break;
        }
        // A logged row whose status is back to unmodified sends nothing.
        case usUnmodified:
            continue;
        }
        delta.Entries.push_back(std::move(entry));
        rows.push_back(id);
    }
    return delta;
}

// Encodes the same packet ApplyUpdates would send and discards the row ids.
Variant TClientDataSet::Delta() const {
    std::vector<std::uint64_t> rows;
    return buildDelta(rows).Encode();
}

// ---- applying and reconciling ----

int TClientDataSet::ApplyUpdates(int maxErrors) {
    CheckBrowseMode();
    if (DataSetField())
        DatabaseError(Name() + ": Updates are applied through the master dataset");
    // With no changes, the provider is never contacted and 0 errors are reported.
    if (!m_data || m_data->ChangeCount() == 0)
        return 0;
    if (m_providerName.empty())
        DatabaseError(Name() + ": Missing data provider or data packet");
    std::vector<std::uint64_t> rows;
    const DeltaPacket delta = buildDelta(rows);
    // An empty delta means every change cancelled out, so the log is merged without calling the
    // server.
    if (delta.Entries.empty()) {
        // Only changes that cancel out (a row inserted and deleted again).
        MergeChangeLog();
        return 0;
    }
    TAppServerClient client(AppServer(), m_providerName);
    int errorCount = 0;
    const ErrorsPacket errors = client.ApplyUpdates(delta, maxErrors, errorCount);
    // The reported count can be lower than the number of error entries, so the larger of the two
    // is used.
    errorCount = std::max(errorCount, static_cast<int>(errors.Entries.size()));
    // A negative maxErrors accepts any number of errors. With maxErrors 0 and one error, committed
    // is false: no accepted row is merged, but the error is still reconciled.
    const bool committed = maxErrors < 0 || errorCount <= maxErrors;
    reconcile(delta, rows, errors, committed);
    return errorCount;
}

// Maps a server row, ordered by errors.Defs, onto this dataset's slots by matching field names. An
// empty server row yields an empty vector, which applyAction reads as "the server has no current
// row".
std::vector<Variant> TClientDataSet::serverRow(const PacketFieldDefs& defs,
                                               const PacketRow& row) const {
    std::vector<Variant> values;
    if (row.empty())
        return values;
    values.assign(static_cast<std::size_t>(StoredSlotCount()), Variant::Null());
    for (std::size_t i = 0; i < defs.size() && i < row.size(); ++i) {
        if (defs[i].DataType == PacketFieldType::DataSet)
            continue;
        TField* f = FindField(defs[i].Name);
        // Only data fields with a stored slot take server values. Unknown names and other fields
        // leave their slot null.
        if (f && f->FieldKind() == fkData && f->BufferIndex() >= 0)
            values[static_cast<std::size_t>(f->BufferIndex())] = row[i];
    }
    // Slots the server does not send (internal-calculated) keep the row's own values.
    for (TField* f : *Fields())
        if (f->FieldKind() == fkInternalCalc && f->BufferIndex() >= 0)
            values[static_cast<std::size_t>(f->BufferIndex())] = Variant::Null();
    return values;
}

void TClientDataSet::reconcile(const DeltaPacket& delta, const std::vector<std::uint64_t>& rows,
                               const ErrorsPacket& errors, bool committed) {
    // Remembers the current row so the cursor can return to it after the merge and the rebuilds.
    TBookmark current = CurrentRow();
    std::vector<bool> refused(m_data->Rows.MaxId() + 1, false);
    // Error entries whose DeltaIndex falls outside rows are ignored.
    for (const ReconcileErrorEntry& e : errors.Entries)
        if (e.DeltaIndex >= 0 && static_cast<std::size_t>(e.DeltaIndex) < rows.size())
            refused[rows[static_cast<std::size_t>(e.DeltaIndex)]] = true;
    if (committed) {
        // Collects each logged row that was not refused, once and in log order, because MergeRow
        // itself erases all of a row's entries.
        std::vector<std::uint64_t> accepted;
        for (const TChangeEntry& change : m_data->Log)
            if (!refused[change.Row] &&
                std::find(accepted.begin(), accepted.end(), change.Row) == accepted.end())
                accepted.push_back(change.Row);
        for (std::uint64_t id : accepted)
            m_data->MergeRow(id);
        rebuildView();
    }
    // After the handler returns raAbort, the remaining errors are not shown and their rows keep
    // their changes in the log.
    bool aborted = false;
    for (const ReconcileErrorEntry& e : errors.Entries) {
        if (aborted)
            break;
        if (e.DeltaIndex < 0 || static_cast<std::size_t>(e.DeltaIndex) >= rows.size())
            continue;
        const std::uint64_t id = rows[static_cast<std::size_t>(e.DeltaIndex)];
        // Skips a row that is no longer in the store.
        if (!m_data->Rows.Exists(id))
            continue;
        const TUpdateKind kind =
            static_cast<TUpdateKind>(delta.Entries[static_cast<std::size_t>(e.DeltaIndex)].Kind);
        const std::vector<Variant> serverValues = serverRow(errors.Defs, e.CurValues);
        const TReconcileAction action = askReconcile(id, kind, e, serverValues);
        if (action == raAbort)
            aborted = true;
        else
            applyAction(id, action, serverValues);
    }
    rebuildView();
    SetCurrentRow(current);
}

TReconcileAction TClientDataSet::askReconcile(std::uint64_t id, TUpdateKind kind,
                                              const ReconcileErrorEntry& error,
                                              const std::vector<Variant>& current) {
    // Without a handler, every error is skipped and the row's changes stay in the log.
    TReconcileAction action = raSkip;
    if (!OnReconcileError.Assigned())
        return action;
    // A refused delete is shown again while the handler looks at it.
    TRowState& state = m_data->State(id);
    const bool hidden = state.Deleted;
    // A row pending deletion is made visible so that SetCurrentRow can land on it and the handler
    // can read its values.
    if (hidden) {
        state.Deleted = false;
        rebuildView();
    }
    // While these are set, GetCurFieldValue answers with the server's values for this row.
    m_reconcileRow = id;
    m_reconcileValues = &current;
    // Re-hides the row only if it still exists and its delete is still logged, since the handler
    // may have reverted it. Runs on both the normal path and the exception path.
    auto restore = [&] {
        m_reconcileRow = 0;
        m_reconcileValues = nullptr;
        if (hidden && m_data->Rows.Exists(id) && m_data->Logged(id, TChangeEntry::Delete))
            m_data->State(id).Deleted = true;
        if (hidden)
            rebuildView();
    };
    try {
        SetCurrentRow(TBookmark{id});
        EReconcileError e(error.Message, error.ErrorCode, error.PreviousError, error.Context);
        OnReconcileError(this, &e, kind, action);
        // Any edit the handler left open is finished before the action is applied to the row.
        CheckBrowseMode();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return action;
}

void TClientDataSet::applyAction(std::uint64_t id, TReconcileAction action,
                                 const std::vector<Variant>& current) {
    if (!m_data->Rows.Exists(id))
        return;
    switch (action) {
    // These leave the row and its log entries as they are. After raCorrect, the handler's own
    // edits go out with the next apply.
    case raSkip:
    case raAbort:
    case raCorrect:
        break;
    case raCancel:
        m_data->RevertRow(id);
        break;
    case raRefresh:
        m_data->RefreshRow(id, current.empty() ? nullptr : &current);
        break;
    case raMerge: {
        // Inserted rows and rows the server sent no values for are not merged.
        if (current.empty() || m_data->State(id).Status == usInserted)
            break;
        const TRowStore& store = m_data->Rows;
        std::vector<Variant> merged(current.size());
        // Takes the server's value wherever the user left the original unchanged, and keeps the
        // user's value otherwise. Original {1,"a"}, mine {1,"b"} and server {2,"a"} give {2,"b"},
        // rebased on {2,"a"}.
        for (int slot = 0; slot < static_cast<int>(current.size()); ++slot) {
            Variant mine = store.Get(id, slot);
            Variant original = store.Decode(m_data->OriginalData(id), slot);
            merged[static_cast<std::size_t>(slot)] =
                VarTreeEqual(mine, original) ? current[static_cast<std::size_t>(slot)] : mine;
        }
        m_data->RebaseRow(id, current, merged);
        break;
    }
    }
}

Variant TClientDataSet::GetCurFieldValue(const TField* field) const {
    // Applies only to the row being reconciled and to fields with a stored slot. An empty server
    // row reads as null, and anything else falls back to TDataSet.
    if (m_reconcileValues && CurrentRow().Id == m_reconcileRow) {
        const int slot = field->BufferIndex();
        if (slot >= 0 && slot < StoredSlotCount())
            return m_reconcileValues->empty()
                       ? Variant::Null()
                       : (*m_reconcileValues)[static_cast<std::size_t>(slot)];
    }
    return TDataSet::GetCurFieldValue(field);
}

} // namespace rt
