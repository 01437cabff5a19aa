// TClientDataSet's provider part: its published provider properties, fetching packets (at open,
// on demand and through GetNextPacket), data requests, and Data as a packet.
#include <algorithm>
#include <iterator>

#include "rt/data/AppServer.h"
#include "rt/data/ClientDataSet.h"

namespace rt {

namespace {

void addDefs(TFieldDefs* target, const PacketFieldDefs& defs) {
    for (const PacketFieldDef& d : defs) {
        TFieldDef* def =
            target->Add(d.Name, static_cast<TFieldType>(d.DataType), d.Size, d.Required);
        TFieldAttributes attributes = def->Attributes();
        if (d.ReadOnly)
            attributes.Include(faReadonly);
        if (d.Hidden)
            attributes.Include(faHiddenCol);
        def->SetAttributes(attributes);
        def->SetPrecision(d.Precision);
        if (!d.Nested.empty())
            addDefs(def->ChildDefs(), d.Nested);
    }
}

// Whether target holds exactly the definitions addDefs makes of defs.
bool sameDefs(TFieldDefs* target, const PacketFieldDefs& defs) {
    if (target->Count() != static_cast<int>(defs.size()))
        return false;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        TFieldDef* def = target->Items(static_cast<int>(i));
        const PacketFieldDef& d = defs[i];
        TFieldAttributes attributes;
        if (d.Required)
            attributes.Include(faRequired);
        if (d.ReadOnly)
            attributes.Include(faReadonly);
        if (d.Hidden)
            attributes.Include(faHiddenCol);
        if (def->Name() != d.Name || def->DataType() != static_cast<TFieldType>(d.DataType) ||
            def->Size() != d.Size || def->Precision() != d.Precision ||
            def->Attributes() != attributes)
            return false;
        const bool children = def->HasChildDefs() && def->ChildDefs()->Count() > 0;
        if (d.Nested.empty() ? children : !children || !sameDefs(def->ChildDefs(), d.Nested))
            return false;
    }
    return true;
}

TProviderFlags flagsFromBits(int bits) {
    TProviderFlags flags;
    if (bits & PacketProviderFlags::InUpdate)
        flags.Include(pfInUpdate);
    if (bits & PacketProviderFlags::InWhere)
        flags.Include(pfInWhere);
    if (bits & PacketProviderFlags::InKey)
        flags.Include(pfInKey);
    if (bits & PacketProviderFlags::Hidden)
        flags.Include(pfHidden);
    return flags;
}

int bitsFromFlags(TProviderFlags flags) {
    int bits = 0;
    if (flags.Contains(pfInUpdate))
        bits |= PacketProviderFlags::InUpdate;
    if (flags.Contains(pfInWhere))
        bits |= PacketProviderFlags::InWhere;
    if (flags.Contains(pfInKey))
        bits |= PacketProviderFlags::InKey;
    if (flags.Contains(pfHidden))
        bits |= PacketProviderFlags::Hidden;
    return bits;
}

// A packet definition describing a persistent field (a dataset without a provider's packet).
PacketFieldDef defOfField(const TField* f) {
    PacketFieldDef d;
    d.Name = f->FieldName();
    d.DataType = static_cast<PacketFieldType>(f->DataType());
    d.Size = f->IsBlob() ? 0 : f->Size();
    d.Required = f->Required();
    d.ReadOnly = f->ReadOnly();
    d.ProviderFlags = bitsFromFlags(f->ProviderFlags());
    return d;
}

// The columns of a row block holding a packet's rows as decoded; false when a column does
// not fit one.
bool blockColumns(const PacketFieldDefs& defs, std::vector<TColumnInfo>& columns) {
    columns.clear();
    for (const PacketFieldDef& d : defs) {
        // The decoder's values are of this one type; a block gives back any of them as it
        // went in, except a Variant field's (any type) and a nested dataset's.
        const TVarType type = PacketValueType(d.DataType);
        if (type == varError || type == varEmpty || type == varArray)
            return false;
        columns.push_back(TColumnInfo{static_cast<TFieldType>(d.DataType), type, false});
    }
    return true;
}

} // namespace

// ---- properties ----

void TClientDataSet::SetProviderName(std::string_view name) {
    if (AnsiString(name) == m_providerName)
        return;
    if (!Loading())
        CheckInactive();
    m_providerName = AnsiString(name);
}

void TClientDataSet::SetRemoteServer(TCustomRemoteServer* server) {
    if (server == m_remoteServer)
        return;
    if (!Loading())
        CheckInactive();
    if (m_remoteServer)
        RemoveFreeNotification(m_remoteServer);
    m_remoteServer = server;
    if (server)
        FreeNotification(server);
}

void TClientDataSet::Notification(TComponent* component, TOperation operation) {
    TDataSet::Notification(component, operation);
    if (operation == opRemove && component == m_remoteServer)
        m_remoteServer = nullptr;
}

Variant TClientDataSet::AppServer() const {
    if (m_remoteServer)
        return m_remoteServer->AppServer();
    if (VarIsEmptyOrNull(m_appServer))
        DatabaseError(Name() + ": Remote server not assigned");
    return m_appServer;
}

void TClientDataSet::SetPacketRecords(int value) {
    if (value < -1)
        DatabaseError(Name() + ": Invalid PacketRecords " + std::to_string(value));
    m_packetRecords = value;
}

bool TClientDataSet::providerBacked() const {
    return m_fromProvider && !DataSetField() && Active();
}

// ---- fetching ----

void TClientDataSet::defsFromPacket(const PacketFieldDefs& defs) {
    // A refetch mostly brings the definitions the dataset already holds.
    if (sameDefs(FieldDefs(), defs))
        return;
    FieldDefs()->Clear();
    addDefs(FieldDefs(), defs);
}

TField* TClientDataSet::packetField(std::size_t index, const PacketFieldDef& def) const {
    // Default fields made from the packet's definitions (unique names) stand in their order.
    if (DefaultFields() && index < static_cast<std::size_t>(FieldCount())) {
        TField* f = *(Fields()->begin() + static_cast<std::ptrdiff_t>(index));
        if (f->FieldName() == def.Name)
            return f;
    }
    return FindField(def.Name);
}

void TClientDataSet::bindPacketColumns(const PacketFieldDefs& defs) {
    m_packetDefs.clear();
    m_packetSlots.clear();
    if (defs.empty()) {
        for (TField* f : *Fields())
            if (f->FieldKind() == fkData && f->BufferIndex() >= 0) {
                m_packetDefs.push_back(defOfField(f));
                m_packetSlots.push_back(f->BufferIndex());
            }
        return;
    }
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const PacketFieldDef& d = defs[i];
        TField* f = packetField(i, d);
        if (!f || f->FieldKind() != fkData || f->BufferIndex() < 0)
            continue;
        // Dynamic fields take the provider's flags; persistent ones keep their own.
        if (DefaultFields())
            f->SetProviderFlags(flagsFromBits(d.ProviderFlags));
        m_packetDefs.push_back(d);
        m_packetSlots.push_back(f->BufferIndex());
    }
}

DataPacket TClientDataSet::fetchRecords(int count, int options, TEncodedRows& encoded) {
    encoded.Blocks.clear();
    TAppServerClient client(AppServer(), m_providerName);
    std::vector<PacketRow> rows;
    bool decided = false;
    bool asBlocks = false;
    DataPacket packet = client.GetRecords(
        count, options,
        [&](const PacketFieldDefs& defs, std::span<Variant> row) {
            if (!decided) {
                std::vector<TColumnInfo> columns;
                asBlocks = blockColumns(defs, columns);
                if (asBlocks)
                    encoded.Layout.SetColumns(std::move(columns));
                decided = true;
            }
            if (asBlocks)
                encoded.Blocks.push_back(encoded.Layout.Encode(row));
            else
                rows.emplace_back(std::make_move_iterator(row.begin()),
                                  std::make_move_iterator(row.end()));
        },
        m_defsMemo);
    packet.Rows = std::move(rows);
    return packet;
}

void TClientDataSet::appendPacketRows(const PacketFieldDefs& defs, std::vector<PacketRow>& rows,
                                      TEncodedRows* encoded) {
    std::vector<int> slots(defs.size(), -1);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // Nested rows are not carried into the nested tables (see the header).
        if (defs[i].DataType == PacketFieldType::DataSet)
            continue;
        if (TField* f = packetField(i, defs[i]); f && f->FieldKind() == fkData)
            slots[i] = f->BufferIndex();
    }
    // Slots no packet column fills stay Null. The others are filled from each row; they are
    // set to Null first only when a row may leave one unfilled (a short row, or two columns of
    // one slot).
    std::vector<int> filled;
    for (int slot : slots)
        if (slot >= 0)
            filled.push_back(slot);
    std::sort(filled.begin(), filled.end());
    const bool shared = std::adjacent_find(filled.begin(), filled.end()) != filled.end();
    // Column i of the packet is slot i and every slot is filled (default fields of the
    // packet's own definitions): the rows are encoded as they are.
    bool inOrder = slots.size() == static_cast<std::size_t>(StoredSlotCount());
    for (std::size_t i = 0; inOrder && i < slots.size(); ++i)
        inOrder = slots[i] == static_cast<int>(i);
    if (encoded && !encoded->Blocks.empty()) {
        if (inOrder && encoded->Layout.SameBlocks(m_ownData->Rows.Columns())) {
            for (TRowData& block : encoded->Blocks)
                m_ownData->AppendFetched(std::move(block));
            encoded->Blocks.clear();
            return;
        }
        // Laid out otherwise: back to the values they were made of, placed below.
        std::vector<PacketRow> decoded(encoded->Blocks.size());
        for (std::size_t r = 0; r < decoded.size(); ++r) {
            decoded[r].reserve(defs.size());
            for (int c = 0; c < encoded->Layout.ColumnCount(); ++c)
                decoded[r].push_back(encoded->Layout.Decode(encoded->Blocks[r], c));
        }
        encoded->Blocks.clear();
        for (PacketRow& row : rows)
            decoded.push_back(std::move(row));
        rows = std::move(decoded);
    }
    std::vector<Variant> values(static_cast<std::size_t>(StoredSlotCount()), Variant::Null());
    for (PacketRow& row : rows) {
        if (inOrder && row.size() == slots.size()) {
            m_ownData->AppendFetched(row);
            PacketRow().swap(row);
            continue;
        }
        if (shared || row.size() < slots.size())
            for (int slot : filled)
                values[static_cast<std::size_t>(slot)] = Variant::Null();
        for (std::size_t i = 0; i < slots.size() && i < row.size(); ++i)
            if (slots[i] >= 0)
                values[static_cast<std::size_t>(slots[i])] = std::move(row[i]);
        // The packet's row goes now, while its memory is warm, for the next row blocks to reuse.
        PacketRow().swap(row);
        m_ownData->AppendFetched(values);
    }
}

int TClientDataSet::fetchPacket(int count) {
    TEncodedRows encoded;
    DataPacket packet = fetchRecords(count, GetRecordOptions::MetaData, encoded);
    m_moreRows = packet.MoreRows();
    const int fetched = static_cast<int>(packet.Rows.size() + encoded.Blocks.size());
    if (fetched == 0)
        return 0;
    appendPacketRows(packet.Defs, packet.Rows, &encoded);
    if (State() == dsBrowse) {
        DataChanged();
        ClearEof();
    } else {
        // Editing: the cursor stays on the record being edited; the rows join the view.
        rebuildView();
    }
    return fetched;
}

int TClientDataSet::GetNextPacket() {
    CheckActive();
    if (!providerBacked() || !m_moreRows)
        return 0;
    return fetchPacket(m_packetRecords);
}

bool TClientDataSet::InternalFetchMore(bool all) {
    if (!m_fetchOnDemand || !providerBacked() || !m_moreRows || m_packetRecords == 0)
        return false;
    return fetchPacket(all ? -1 : m_packetRecords) > 0;
}

Variant TClientDataSet::DataRequest(const Variant& data) {
    if (m_providerName.empty())
        DatabaseError(Name() + ": Missing data provider or data packet");
    TAppServerClient client(AppServer(), m_providerName);
    return client.DataRequest(data);
}

// ---- packets ----

Variant TClientDataSet::Data() const {
    if (!Active() || !m_data)
        return Variant::Null();
    DataPacket packet;
    packet.Defs = m_packetDefs;
    for (std::uint64_t id : m_data->Order) {
        if (!m_data->Visible(id))
            continue;
        PacketRow& row = packet.Rows.emplace_back();
        row.reserve(m_packetSlots.size());
        for (std::size_t i = 0; i < m_packetSlots.size(); ++i)
            row.push_back(m_packetDefs[i].DataType == PacketFieldType::DataSet
                              ? Variant::Null()
                              : m_data->Rows.Get(id, m_packetSlots[i]));
    }
    return std::move(packet).Encode();
}

void TClientDataSet::SetData(const Variant& packet) {
    auto decoded = DataPacket::Decode(packet);
    if (!decoded)
        throw EPacketError("Invalid data packet: " + decoded.Description());
    Close();
    m_pending = std::make_unique<DataPacket>(std::move(decoded.Packet));
    Open();
}

} // namespace rt
