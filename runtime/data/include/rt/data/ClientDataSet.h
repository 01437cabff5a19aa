#pragma once
// TClientDataSet, in-memory part: a dataset over a TClientData table with a change log,
// client-side indexes, filtering through OnFilterRecord and nested detail datasets.
//
// Deviations from the platform:
// - IndexFieldNames compares strings without case (AnsiCompareText); IndexDefs compare with
//   case unless ixCaseInsensitive or CaseInsFields says otherwise. Null sorts first.
// - ChangeCount counts log entries: each post, insert and delete is one, as UndoLastChange
//   takes them back one by one.
// - Changes made in a nested dataset are logged in the nested table only; the master row's
//   UpdateStatus does not change with them.
//
// Provider part (ClientDataSetProvider.cpp, ClientDataDelta.cpp): with ProviderName and a
// RemoteServer (or an AppServer set directly), Open fetches PacketRecords rows from the start;
// the packet's field definitions become FieldDefs and, without persistent fields, the dynamic
// fields. Rows come in as fetched (unmodified, unlogged). Deviations from the platform:
// - Data is a packet of the rows as they are now (changes included), without a change log;
//   SetData loads such a packet as a local dataset (no provider involved).
// - Nested dataset columns of provider packets carry no rows into the nested tables, and the
//   delta carries no nested changes (their fields are Empty in it).
// - When the server committed nothing (refusals beyond MaxErrors), rows it did not refuse keep
//   their changes; each refused row still goes through OnReconcileError and its action.
// - raRefresh on a row the server no longer has drops the row.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/data/ClientData.h"
#include "rt/data/DataPacket.h"
#include "rt/data/DataPacketTaking.h"
#include "rt/data/DataSet.h"
#include "rt/data/Reconcile.h"
#include "rt/data/RemoteServer.h"

namespace rt {

class TClientDataSet : public TDataSet {
    RT_CLASS(TClientDataSet, TDataSet)
public:
    explicit TClientDataSet(TComponent* owner);
    ~TClientDataSet() override;

    // Creates an empty table from FieldDefs (or, when there are none, from the persistent
    // fields) and opens it.
    void CreateDataSet();
    // Removes every row (and the change log).
    void EmptyDataSet();

    // ---- change log ----
    bool LogChanges() const;
    void SetLogChanges(bool value);
    int ChangeCount() const;
    // The change-log state of the current record.
    TUpdateStatus UpdateStatus() const;
    void CancelUpdates();
    // Undoes the changes of the current record.
    void RevertRecord();
    void MergeChangeLog();
    // Undoes the last change; followChange moves to the record it touched.
    bool UndoLastChange(bool followChange);

    // ---- indexes ----
    const AnsiString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(std::string_view names);
    const AnsiString& IndexName() const { return m_indexName; }
    void SetIndexName(std::string_view name);
    TIndexDefs* IndexDefs() const { return m_indexDefs.get(); }
    void AddIndex(std::string_view name, std::string_view fields, TIndexOptions options,
                  std::string_view descFields = {}, std::string_view caseInsFields = {});
    void DeleteIndex(std::string_view name);
    // Whether FieldDefs and IndexDefs are saved with the layout.
    bool StoreDefs() const { return m_storeDefs; }
    void SetStoreDefs(bool value) { m_storeDefs = value; }

    // ---- provider ----
    const AnsiString& ProviderName() const { return m_providerName; }
    void SetProviderName(std::string_view name);
    TCustomRemoteServer* RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(TCustomRemoteServer* server);
    // The application server: the remote server's, else the one set directly.
    Variant AppServer() const;
    void SetAppServer(const Variant& appServer) { m_appServer = appServer; }
    // Rows per packet: -1 all, 0 field definitions only, n rows.
    int PacketRecords() const { return m_packetRecords; }
    void SetPacketRecords(int value);
    // Whether moving past the last fetched row fetches the next packet by itself.
    bool FetchOnDemand() const { return m_fetchOnDemand; }
    void SetFetchOnDemand(bool value) { m_fetchOnDemand = value; }
    // Whether the provider said it has rows after those fetched.
    bool HasMoreRows() const { return m_moreRows; }
    // Fetches and appends the next PacketRecords rows, keeping the current record; answers
    // how many came (0 without a call when the provider has no more).
    int GetNextPacket();
    // Sends data to the provider's OnDataRequest and answers its reply.
    Variant DataRequest(const Variant& data);

    // ---- packets ----
    // A data packet of the rows as they are now.
    Variant Data() const;
    // Loads a data packet as a local dataset (closing it first when open). EPacketError when
    // the packet does not decode.
    void SetData(const Variant& packet);
    // The change log as a delta packet: one entry per changed row in change-log order.
    Variant Delta() const;
    // Sends the change log to the provider (posting a pending edit first) and reconciles its
    // answer; returns the number of refused changes. maxErrors: refusals tolerated before the
    // server commits nothing (-1: any number).
    int ApplyUpdates(int maxErrors);

    TReconcileErrorEvent OnReconcileError;

    Variant GetCurFieldValue(const TField* field) const override;
    void Notification(TComponent* component, TOperation operation) override;

    // ---- provider layer API ----
    // The table currently shown (the nested table of the master's current row for a detail).
    TClientData* ClientData() const { return m_data; }
    // Rebuilds the view after the table changed behind the dataset's back (rows loaded),
    // keeping the current record when it is still there.
    void DataChanged();
    // The table's columns as the fields describe them, in slot order.
    std::vector<TColumnInfo> ColumnsFromFields() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override { return static_cast<int>(m_view.size()); }
    TBookmark InternalRowAt(int index) const override;
    int InternalIndexOf(TBookmark row) const override;
    Variant InternalGetValue(TBookmark row, int slot) const override;
    Variant InternalGetOldValue(TBookmark row, int slot) const override;
    TBookmark InternalInsert(int index, std::span<const Variant> buffer) override;
    void InternalModify(TBookmark row, std::span<const Variant> buffer) override;
    void InternalDelete(TBookmark row) override;
    void InternalFilterChanged() override;
    void CurrentRecordChanged() override;
    void BindFields() override;
    bool InternalFetchMore(bool all) override;

private:
    struct SortKey {
        int Slot;
        bool Descending;
        bool CaseInsensitive;
    };
    void attachData();
    void rebuildView();
    void rebuildPositions();
    void placeRow(std::uint64_t id);
    int compareRows(std::uint64_t a, std::uint64_t b) const;
    void setSortKeys();
    void refreshNested();
    void afterLogChange();

    // Provider part.
    bool providerBacked() const;
    // Takes a packet's definitions as FieldDefs.
    void defsFromPacket(const PacketFieldDefs& defs);
    // The field of packet column index (FindField of its name).
    TField* packetField(std::size_t index, const PacketFieldDef& def) const;
    // After the fields are bound: the packet columns the dataset keeps and their slots.
    void bindPacketColumns(const PacketFieldDefs& defs);
    // Adds fetched rows, placing each packet column in the slot of the field of its name; the
    // rows of encoded come first (taken as they are when the fields lay out the same blocks).
    void appendPacketRows(const PacketFieldDefs& defs, std::vector<PacketRow>& rows,
                          TEncodedRows* encoded = nullptr);
    // Asks the provider for rows: those of a packet whose every column fits a row block are
    // encoded into encoded as they are decoded, the others kept in the packet's Rows.
    DataPacket fetchRecords(int count, int options, TEncodedRows& encoded);
    int fetchPacket(int count);
    // The delta of the change log; rows gets the row id of each entry.
    DeltaPacket buildDelta(std::vector<std::uint64_t>& rows) const;
    // The server's row as slot values (empty when it sent none).
    std::vector<Variant> serverRow(const PacketFieldDefs& defs, const PacketRow& row) const;
    void reconcile(const DeltaPacket& delta, const std::vector<std::uint64_t>& rows,
                   const ErrorsPacket& errors, bool committed);
    TReconcileAction askReconcile(std::uint64_t id, TUpdateKind kind,
                                  const ReconcileErrorEntry& error,
                                  const std::vector<Variant>& current);
    void applyAction(std::uint64_t id, TReconcileAction action,
                     const std::vector<Variant>& current);

    // Owned table of a top-level dataset.
    std::unique_ptr<TClientData> m_ownData;
    // The table shown: m_ownData, or a nested table owned by the master's table.
    TClientData* m_data = nullptr;
    // Visible row ids in view order, and each id's view index + 1 (0: not visible).
    std::vector<std::uint64_t> m_view;
    std::vector<int> m_position;
    std::vector<SortKey> m_sortKeys;
    AnsiString m_indexFieldNames;
    AnsiString m_indexName;
    std::unique_ptr<TIndexDefs> m_indexDefs;
    bool m_storeDefs = false;
    bool m_logChanges = true;

    AnsiString m_providerName;
    TCustomRemoteServer* m_remoteServer = nullptr;
    Variant m_appServer;
    int m_packetRecords = -1;
    bool m_fetchOnDemand = true;
    bool m_moreRows = false;
    // The packet the next open loads (fetched or given to SetData), until the fields are bound.
    std::unique_ptr<DataPacket> m_pending;
    // The pending packet's rows when fetched encoded.
    TEncodedRows m_pendingEncoded;
    // Opened from the provider (not from SetData or CreateDataSet).
    bool m_fromProvider = false;
    // The definitions of the last packet fetched (a refetch mostly brings the same).
    PacketDefsMemo m_defsMemo;
    // The columns the dataset exchanges in packets, and the slot of each.
    PacketFieldDefs m_packetDefs;
    std::vector<int> m_packetSlots;
    // While OnReconcileError runs: the refused row and the server's values by slot.
    std::uint64_t m_reconcileRow = 0;
    const std::vector<Variant>* m_reconcileValues = nullptr;
};

} // namespace rt
