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
// - Data (the packet) is not handled here; the provider layer builds on ClientData().

#include <memory>
#include <string_view>
#include <vector>

#include "rt/data/ClientData.h"
#include "rt/data/DataSet.h"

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
};

} // namespace rt
