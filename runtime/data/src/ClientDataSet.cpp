/*
 * Provides an in-memory dataset over a TClientData table, which is either the dataset's own table
 * or, for a nested dataset, the table that the master's current row holds. Opening runs in a set
 * order: InternalOpen settles the field defs and any pending packet (from SetData or fetched from
 * the provider), BindFields loads that packet's rows into the own table, and attachData points
 * m_data at the table and builds the view. The view m_view lists the ids of visible,
 * filter-accepted rows, sorted by m_sortKeys when an index is chosen. m_position maps each id back
 * to its place. The Internal* edit methods change the table first and then patch the view, while
 * change-log operations rebuild the whole view and restore the current row by id.
 */
#include "rt/data/ClientDataSet.h"

#include <algorithm>
#include <numeric>

#include "rt/CodePage.h"
#include "rt/SortKey.h"
#include "rt/data/AppServer.h"

namespace rt {

namespace {

enum class TKeyKind : std::uint8_t { Null, Text, Other };

TKeyKind KindOf(const Variant& v) {
    return v.IsNull() ? TKeyKind::Null : VarIsStr(v) ? TKeyKind::Text : TKeyKind::Other;
}

// The ascending order of two values of a sort key: nulls first, two texts by compareTexts (the
// code page's collation), other values by the OLE rules (compareValues, VarCompareValue).
template <class CompareTexts, class CompareValues>
int CompareKeyValues(TKeyKind a, TKeyKind b, CompareTexts compareTexts,
                     CompareValues compareValues) {
    // Both null compare equal, and a null sorts before any value. For example, null against 5
    // gives -1.
    if (a == TKeyKind::Null || b == TKeyKind::Null)
        return a == b ? 0 : a == TKeyKind::Null ? -1 : 1;
    // A text compared with a non-text value goes to compareValues.
    if (a == TKeyKind::Text && b == TKeyKind::Text)
        return compareTexts();
    const TVariantRelationship r = compareValues();
    return r == vrLessThan ? -1 : r == vrGreaterThan ? 1 : 0;
}

// Where SortByKeys keeps a row's value of a sort key: its kind, and for a text its sort key's
// bytes in one shared buffer.
struct TKeyedValue {
    // Offset and Length locate a text's sort key in the shared buffer and are meaningful only for
    // Text.
    std::size_t Offset = 0;
    std::uint32_t Length = 0;
    TKeyKind Kind = TKeyKind::Null;
};

// Sorts row ids as TClientDataSet::compareRows orders them, stable. Each row's key values are
// decoded once, not once per comparison, and texts compared by their sort keys, which lie
// together in one buffer.
template <class TKeys>
void SortByKeys(std::vector<std::uint64_t>& ids, const TRowStore& rows, const TKeys& keys) {
    const std::size_t count = keys.size();
    const Cardinal codePage = ResolveCodePage(CP_ACP);
    // Row-major layout: key k of row r sits at r * count + k, so with 3 keys, key 1 of row 2 is at
    // 7.
    std::vector<Variant> values(ids.size() * count);
    std::vector<TKeyedValue> keyed(values.size());
    AnsiString texts;
    for (std::size_t row = 0; row < ids.size(); ++row)
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = row * count + k;
            values[at] = rows.Get(ids[row], keys[k].Slot);
            keyed[at].Kind = KindOf(values[at]);
            if (keyed[at].Kind != TKeyKind::Text)
                continue;
            keyed[at].Offset = texts.size();
            // Appends the text's sort key for the code page, case-sensitive unless the key is
            // case-insensitive.
            AppendAnsiSortKey(texts, VarToStr(values[at]), !keys[k].CaseInsensitive, codePage);
            keyed[at].Length = static_cast<std::uint32_t>(texts.size() - keyed[at].Offset);
        }
    const auto textOf = [&texts](const TKeyedValue& v) {
        return std::string_view(texts).substr(v.Offset, v.Length);
    };
    std::vector<std::size_t> order(ids.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < count; ++k) {
            const TKeyedValue& ka = keyed[a * count + k];
            const TKeyedValue& kb = keyed[b * count + k];
            const int c = CompareKeyValues(
                ka.Kind, kb.Kind,
                [&] {
                    // Sort keys compare as plain byte strings, and the result is reduced to -1, 0
                    // or 1.
                    const int r = textOf(ka).compare(textOf(kb));
                    return (r > 0) - (r < 0);
                },
                [&] { return VarCompareValue(values[a * count + k], values[b * count + k]); });
            if (c != 0)
                return (keys[k].Descending ? -c : c) < 0;
        }
        return false;
    });
    // Sorts positions rather than ids and then permutes ids, so every comparison reads the
    // precomputed keys.
    std::vector<std::uint64_t> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = ids[order[i]];
    ids = std::move(sorted);
}

} // namespace

// Publishes the streamed properties. LogChanges and FetchOnDemand default to true, StoreDefs to
// false and PacketRecords to -1. FieldDefs can only be read.
RT_REGISTER_CLASS(TClientDataSet, [](ClassBuilder<TClientDataSet>& b) {
    b.object("FieldDefs", [](const TClientDataSet& d) { return d.FieldDefs(); });
    b.object("IndexDefs", &TClientDataSet::IndexDefs);
    b.string("IndexFieldNames", &TClientDataSet::IndexFieldNames,
             [](TClientDataSet& d, const AnsiString& v) { d.SetIndexFieldNames(v); });
    b.string("IndexName", &TClientDataSet::IndexName,
             [](TClientDataSet& d, const AnsiString& v) { d.SetIndexName(v); });
    b.boolean("LogChanges", &TClientDataSet::LogChanges, &TClientDataSet::SetLogChanges)
        .SetDefault(1);
    b.boolean("StoreDefs", &TClientDataSet::StoreDefs, &TClientDataSet::SetStoreDefs).SetDefault(0);
    b.boolean("FetchOnDemand", &TClientDataSet::FetchOnDemand, &TClientDataSet::SetFetchOnDemand)
        .SetDefault(1);
    b.integer("PacketRecords", &TClientDataSet::PacketRecords, &TClientDataSet::SetPacketRecords)
        .SetDefault(-1);
    b.string("ProviderName", &TClientDataSet::ProviderName,
             [](TClientDataSet& d, const AnsiString& v) { d.SetProviderName(v); });
    b.object("RemoteServer", &TClientDataSet::RemoteServer, &TClientDataSet::SetRemoteServer);
    b.event("OnReconcileError", &TClientDataSet::OnReconcileError);
})

TClientDataSet::TClientDataSet(TComponent* owner)
    : TDataSet(owner), m_indexDefs(std::make_unique<TIndexDefs>(this)) {}

TClientDataSet::~TClientDataSet() {
    CloseForDestroy();
}

// ---- opening ----

void TClientDataSet::CreateDataSet() {
    // The dataset must be closed first.
    CheckInactive();
    // With no defs, defs are built from the data fields. Blobs get size 0, and read-only fields
    // become faReadonly.
    if (FieldDefs()->Count() == 0) {
        for (TField* f : *Fields()) {
            if (f->FieldKind() != fkData)
                continue;
            TFieldDef* def = FieldDefs()->Add(f->FieldName(), f->DataType(),
                                              f->IsBlob() ? 0 : f->Size(), f->Required());
            if (f->ReadOnly())
                def->SetAttributes(def->Attributes() + TFieldAttributes{faReadonly});
        }
    }
    // A fresh empty own table makes InternalOpen accept the open without a provider.
    m_ownData = std::make_unique<TClientData>();
    m_fromProvider = false;
    Open();
}

void TClientDataSet::InternalOpen() {
    // A nested dataset takes its defs from its data fields. Its rows come from the master's row in
    // attachData.
    if (DataSetField()) {
        if (FieldDefs()->Count() == 0) {
            for (TField* f : *Fields())
                if (f->FieldKind() == fkData)
                    FieldDefs()->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        }
        return;
    }
    // Checked before the provider, so a packet given to SetData wins over fetching.
    if (m_pending) {
        // A packet given to SetData.
        defsFromPacket(m_pending->Defs);
        m_ownData = std::make_unique<TClientData>();
        m_fromProvider = false;
        m_moreRows = false;
        return;
    }
    if (!m_ownData && !m_providerName.empty()) {
        // The first fetch asks for metadata and a reset. Its rows wait in m_pending until
        // BindFields has bound the fields to slots.
        m_pending = std::make_unique<DataPacket>(
            fetchRecords(m_packetRecords, GetRecordOptions::MetaData | GetRecordOptions::Reset,
                         m_pendingEncoded));
        m_moreRows = m_pending->MoreRows();
        defsFromPacket(m_pending->Defs);
        m_ownData = std::make_unique<TClientData>();
        m_fromProvider = true;
        return;
    }
    if (!m_ownData)
        DatabaseError(Name() + ": Missing data provider or data packet");
}

void TClientDataSet::InternalClose() {
    // Nested detail datasets are closed before their master's table goes away.
    for (TField* f : *Fields())
        if (auto* ds = f->DataType() == ftDataSet ? dynamic_cast<TDataSetField*>(f) : nullptr;
            ds && ds->NestedDataSet())
            ds->NestedDataSet()->Close();
    m_view.clear();
    m_position.clear();
    m_data = nullptr;
    m_ownData.reset();
    m_pending.reset();
    m_pendingEncoded.Blocks.clear();
    m_fromProvider = false;
    m_moreRows = false;
    m_packetDefs.clear();
    m_packetSlots.clear();
}

void TClientDataSet::BindFields() {
    TDataSet::BindFields();
    // Rows can be decoded only once fields have slots, so the pending packet is loaded here and
    // then freed.
    if (m_pending) {
        m_ownData->SetColumns(ColumnsFromFields());
        bindPacketColumns(m_pending->Defs);
        appendPacketRows(m_pending->Defs, m_pending->Rows, &m_pendingEncoded);
        m_pending.reset();
    } else if (!DataSetField()) {
        bindPacketColumns({});
    }
    attachData();
}

std::vector<TColumnInfo> TClientDataSet::ColumnsFromFields() const {
    // One entry per stored slot. Slots without a field keep a default TColumnInfo, and nested
    // dataset columns are flagged.
    std::vector<TColumnInfo> columns(static_cast<std::size_t>(StoredSlotCount()));
    for (TField* f : *Fields()) {
        int slot = f->BufferIndex();
        if (slot < 0 || slot >= StoredSlotCount())
            continue;
        columns[static_cast<std::size_t>(slot)] =
            TColumnInfo{f->DataType(), f->ValueType(), f->DataType() == ftDataSet};
    }
    return columns;
}

// Points m_data at the table to show: our own, or the nested table of the master's row.
void TClientDataSet::attachData() {
    TClientData* data = nullptr;
    if (TDataSetField* field = DataSetField()) {
        auto* master = dynamic_cast<TClientDataSet*>(field->DataSet());
        // Without an active master that has a current row, m_data stays null and inserts fail.
        if (master && master->Active() && master->m_data && master->CurrentRow()) {
            // Counts the master's dataset fields stored before this one. With dataset fields at
            // slots 2 and 5 and this field at 5, the index is 1.
            int nestedIndex = 0;
            for (TField* f : *master->Fields())
                if (f->DataType() == ftDataSet && f->BufferIndex() >= 0 &&
                    f->BufferIndex() < field->BufferIndex())
                    ++nestedIndex;
            data = &master->m_data->NestedData(nestedIndex, master->CurrentRow().Id);
        }
    } else {
        data = m_ownData.get();
    }
    m_data = data;
    if (m_data) {
        // Columns are set lazily, only on a table that has neither columns nor rows.
        if (m_data->Rows.ColumnCount() == 0 && m_data->Order.empty())
            m_data->SetColumns(ColumnsFromFields());
        m_data->LogChanges = m_logChanges;
    }
    setSortKeys();
    rebuildView();
}

void TClientDataSet::DataChanged() {
    if (!Active())
        return;
    TBookmark current = CurrentRow();
    rebuildView();
    SetCurrentRow(current);
}

// ---- view ----

void TClientDataSet::rebuildView() {
    // Keeps table order, then applies the sort if there are keys.
    m_view.clear();
    if (m_data) {
        m_view.reserve(m_data->Order.size());
        for (std::uint64_t id : m_data->Order)
            if (m_data->Visible(id) && RecordAccepted(TBookmark{id}))
                m_view.push_back(id);
        if (!m_sortKeys.empty())
            SortByKeys(m_view, m_data->Rows, m_sortKeys);
    }
    rebuildPositions();
}

void TClientDataSet::rebuildPositions() {
    // Indexed by row id and holding position + 1, so 0 means "not in view". A view [7,3] gives
    // m_position[7]=1 and m_position[3]=2.
    m_position.assign(m_data ? m_data->Rows.MaxId() + 1 : 0, 0);
    for (std::size_t i = 0; i < m_view.size(); ++i)
        m_position[m_view[i]] = static_cast<int>(i) + 1;
}

// Puts a row (not in the view) at its sorted place, after equal rows.
void TClientDataSet::placeRow(std::uint64_t id) {
    // The binary search needs m_view already sorted by the same keys, and it is only called when
    // there are sort keys.
    auto it = std::upper_bound(
        m_view.begin(), m_view.end(), id,
        [this](std::uint64_t a, std::uint64_t b) { return compareRows(a, b) < 0; });
    m_view.insert(it, id);
}

int TClientDataSet::compareRows(std::uint64_t a, std::uint64_t b) const {
    // Decodes both values on every call, for single-row placement.
    for (const SortKey& key : m_sortKeys) {
        const Variant va = m_data->Rows.Get(a, key.Slot);
        const Variant vb = m_data->Rows.Get(b, key.Slot);
        const int c = CompareKeyValues(
            KindOf(va), KindOf(vb),
            [&] {
                const AnsiString sa = VarToStr(va), sb = VarToStr(vb);
                return key.CaseInsensitive ? AnsiCompareText(sa, sb) : AnsiCompareStr(sa, sb);
            },
            [&] { return VarCompareValue(va, vb); });
        if (c != 0)
            return key.Descending ? -c : c;
    }
    return 0;
}

void TClientDataSet::setSortKeys() {
    m_sortKeys.clear();
    // With no fields or stored slots, the view stays unsorted.
    if (Fields()->Count() == 0 || StoredSlotCount() == 0)
        return;
    std::vector<AnsiString> names, desc, caseIns;
    bool allDesc = false, allCaseIns = false;
    // IndexName takes precedence over IndexFieldNames, and only one of them is ever set.
    if (!m_indexName.empty()) {
        TIndexDef* def = m_indexDefs->Find(m_indexName);
        if (!def)
            DatabaseError("Index '" + m_indexName + "' not found");
        names = SplitFieldNames(def->Fields());
        desc = SplitFieldNames(def->DescFields());
        caseIns = SplitFieldNames(def->CaseInsFields());
        allDesc = def->Options().Contains(ixDescending);
        allCaseIns = def->Options().Contains(ixCaseInsensitive);
    } else {
        names = SplitFieldNames(m_indexFieldNames);
        // Keys from IndexFieldNames are all case-insensitive and ascending.
        allCaseIns = true;
    }
    // Field names are matched case-insensitively.
    auto listed = [](const std::vector<AnsiString>& list, const AnsiString& name) {
        return std::any_of(list.begin(), list.end(),
                           [&](const AnsiString& n) { return AnsiSameText(n, name); });
    };
    for (const AnsiString& name : names) {
        TField* f = FieldByName(name);
        // Fields without a stored slot cannot be sorted on.
        if (f->BufferIndex() < 0 || f->BufferIndex() >= StoredSlotCount())
            DatabaseError("Field '" + f->DisplayName() + "' cannot be used in an index");
        m_sortKeys.push_back(SortKey{f->BufferIndex(), allDesc || listed(desc, name),
                                     allCaseIns || listed(caseIns, name)});
    }
}

TBookmark TClientDataSet::InternalRowAt(int index) const {
    // index must be within the view, and no bound is checked.
    return TBookmark{m_view[static_cast<std::size_t>(index)]};
}

int TClientDataSet::InternalIndexOf(TBookmark row) const {
    // Id 0 stands for no row. Ids beyond the map, or not in the view, give -1.
    if (row.Id == 0 || row.Id >= m_position.size())
        return -1;
    return m_position[row.Id] - 1;
}

Variant TClientDataSet::InternalGetValue(TBookmark row, int slot) const {
    if (!m_data || !m_data->Rows.Exists(row.Id))
        return Variant::Null();
    return m_data->Rows.Get(row.Id, slot);
}

Variant TClientDataSet::InternalGetOldValue(TBookmark row, int slot) const {
    if (!m_data || !m_data->Rows.Exists(row.Id))
        return Variant::Null();
    // Reads the row's old values from its original data.
    return m_data->Rows.Decode(m_data->OriginalData(row.Id), slot);
}

TBookmark TClientDataSet::InternalInsert(int index, std::span<const Variant> buffer) {
    if (!m_data)
        DatabaseError(Name() + ": Cannot insert: the master record has no rows");
    // Inserts before the row at index, and 0 appends.
    std::uint64_t before = index >= 0 && index < static_cast<int>(m_view.size())
                               ? m_view[static_cast<std::size_t>(index)]
                               : 0;
    std::uint64_t id = m_data->InsertRow(buffer, before);
    // A row the filter rejects is stored but never enters the view.
    if (RecordAccepted(TBookmark{id})) {
        if (!m_sortKeys.empty())
            placeRow(id);
        else
            m_view.insert(m_view.begin() + std::clamp(index, 0, static_cast<int>(m_view.size())),
                          id);
    }
    rebuildPositions();
    return TBookmark{id};
}

void TClientDataSet::InternalModify(TBookmark row, std::span<const Variant> buffer) {
    m_data->ModifyRow(row.Id, buffer);
    bool accepted = RecordAccepted(row);
    // An accepted row in an unsorted view keeps its place. Otherwise it is removed and re-placed,
    // or left out.
    if (!m_sortKeys.empty() || !accepted) {
        std::erase(m_view, row.Id);
        if (accepted)
            placeRow(row.Id);
        rebuildPositions();
    }
}

void TClientDataSet::InternalDelete(TBookmark row) {
    m_data->DeleteRow(row.Id);
    std::erase(m_view, row.Id);
    rebuildPositions();
}

void TClientDataSet::InternalFilterChanged() {
    rebuildView();
}

// The master moved: every open detail shows the nested rows of the new current record.
void TClientDataSet::CurrentRecordChanged() {
    for (TField* f : *Fields()) {
        // The type first: this runs for every record a grid paints, and most fields are plain.
        if (f->DataType() != ftDataSet)
            continue;
        auto* field = dynamic_cast<TDataSetField*>(f);
        if (!field)
            continue;
        auto* detail = dynamic_cast<TClientDataSet*>(field->NestedDataSet());
        if (!detail || !detail->Active())
            continue;
        // Any edit open in the detail belongs to the previous master row, so it is cancelled
        // before the table switches.
        if (detail->State() == dsEdit || detail->State() == dsInsert)
            detail->Cancel();
        detail->attachData();
        detail->ResetCursor();
    }
}

// ---- change log ----

bool TClientDataSet::LogChanges() const {
    // Returns the table's flag while a table is attached, and the stored setting otherwise.
    return m_data ? m_data->LogChanges : m_logChanges;
}

void TClientDataSet::SetLogChanges(bool value) {
    m_logChanges = value;
    if (m_data)
        m_data->LogChanges = value;
}

int TClientDataSet::ChangeCount() const {
    return m_data ? m_data->ChangeCount() : 0;
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
    // During an insert, the new row is not yet in the table.
    if (State() == dsInsert)
        return usInserted;
    if (!m_data || !CurrentRow())
        return usUnmodified;
    return m_data->State(CurrentRow().Id).Status;
}

void TClientDataSet::afterLogChange() {
    // A revert or undo can bring back deleted rows or change filtered values, so the whole view is
    // rebuilt.
    rebuildView();
}

void TClientDataSet::CancelUpdates() {
    CheckActive();
    // The pending edit is discarded first.
    Cancel();
    if (!m_data)
        return;
    TBookmark current = CurrentRow();
    m_data->CancelUpdates();
    afterLogChange();
    SetCurrentRow(current);
}

void TClientDataSet::RevertRecord() {
    CheckActive();
    Cancel();
    if (!m_data || !CurrentRow())
        return;
    TBookmark current = CurrentRow();
    m_data->RevertRow(current.Id);
    afterLogChange();
    SetCurrentRow(current);
}

void TClientDataSet::MergeChangeLog() {
    CheckBrowseMode();
    if (!m_data)
        return;
    TBookmark current = CurrentRow();
    m_data->MergeChangeLog();
    afterLogChange();
    SetCurrentRow(current);
}

bool TClientDataSet::UndoLastChange(bool followChange) {
    CheckActive();
    Cancel();
    if (!m_data || m_data->Log.empty())
        return false;
    TBookmark current = CurrentRow();
    // Read before UndoLast removes the entry.
    TBookmark touched{m_data->Log.back().Row};
    m_data->UndoLast();
    afterLogChange();
    // Follows the undone row only if it is still in the view.
    SetCurrentRow(followChange && InternalIndexOf(touched) >= 0 ? touched : current);
    return true;
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    Cancel();
    if (!m_data)
        return;
    m_data->Clear();
    rebuildView();
    ResetCursor();
}

// ---- indexes ----

void TClientDataSet::SetIndexFieldNames(std::string_view names) {
    if (Active())
        CheckBrowseMode();
    m_indexFieldNames = AnsiString(names);
    m_indexName.clear();
    // While loading, the keys are applied later, at open.
    if (Active() && !Loading()) {
        setSortKeys();
        DataChanged();
    }
}

void TClientDataSet::SetIndexName(std::string_view name) {
    if (Active())
        CheckBrowseMode();
    m_indexName = AnsiString(name);
    m_indexFieldNames.clear();
    if (Active() && !Loading()) {
        setSortKeys();
        DataChanged();
    }
}

void TClientDataSet::AddIndex(std::string_view name, std::string_view fields, TIndexOptions options,
                              std::string_view descFields, std::string_view caseInsFields) {
    // Duplicate names are refused. A new index does not change the current sort.
    if (m_indexDefs->Find(name))
        DatabaseError("Index '" + AnsiString(name) + "' already exists");
    TIndexDef* def = m_indexDefs->Add(name, fields, options);
    def->SetDescFields(descFields);
    def->SetCaseInsFields(caseInsFields);
}

void TClientDataSet::DeleteIndex(std::string_view name) {
    int index = m_indexDefs->IndexOf(name);
    if (index < 0)
        DatabaseError("Index '" + AnsiString(name) + "' not found");
    bool current = AnsiSameText(m_indexName, name);
    m_indexDefs->Delete(index);
    // Deleting the active index leaves the view unsorted.
    if (current)
        SetIndexFieldNames("");
}

} // namespace rt
