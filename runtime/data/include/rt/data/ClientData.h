#pragma once
// The in-memory table behind a client dataset: rows packed one block per row, each row's
// change-log state and original values, the undo log, and the nested tables of dataset
// columns. TClientDataSet shows a view of it; the provider step builds deltas from it.
//
// Row block layout: a null bitmap, one 8-byte slot per column (integers and booleans as
// int64, reals and dates as double, currency scaled, texts as offset/length into the tail),
// then the text bytes. One allocation per row.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "rt/Variant.h"
#include "rt/data/DB.h"

namespace rt {

// One column of a row store.
struct TColumnInfo {
    TFieldType DataType = ftUnknown;
    // The variant type values are stored as (varString, varInteger, varDate...).
    TVarType ValueType = varString;
    // Nested dataset column: the slot holds nothing, the rows live in TClientData::Nested.
    bool Nested = false;
};

// A row's encoded values.
class TRowData {
public:
    TRowData() = default;
    bool Empty() const { return !m_bytes; }
    std::size_t Size() const;
    TRowData Clone() const;
    const unsigned char* Bytes() const { return m_bytes.get(); }

private:
    friend class TRowStore;
    std::unique_ptr<unsigned char[]> m_bytes;
};

// Rows of encoded values addressed by row id (1, 2, ...; ids are never reused).
class TRowStore {
public:
    void SetColumns(std::vector<TColumnInfo> columns);
    const std::vector<TColumnInfo>& Columns() const { return m_columns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }

    // Encodes values (one per column; Empty and Null store null) into a block.
    TRowData Encode(std::span<const Variant> values) const;
    Variant Decode(const TRowData& row, int column) const;
    bool IsNull(const TRowData& row, int column) const;

    // Whether rows encoded for columns are the very blocks Encode makes for these columns
    // (each column stored the same way: text, wide text, double, currency, boolean, integer).
    bool SameBlocks(const std::vector<TColumnInfo>& columns) const;

    // Adds a row and returns its id.
    std::uint64_t Add(std::span<const Variant> values);
    std::uint64_t AddEncoded(TRowData data);
    void Set(std::uint64_t id, std::span<const Variant> values);
    // Swaps the row's block with data.
    void Swap(std::uint64_t id, TRowData& data);
    Variant Get(std::uint64_t id, int column) const { return Decode(Row(id), column); }
    const TRowData& Row(std::uint64_t id) const;
    bool Exists(std::uint64_t id) const;
    // Frees a row's block; the id stays used.
    void Release(std::uint64_t id);
    // The highest id handed out.
    std::uint64_t MaxId() const { return m_rows.size(); }
    void Clear() { m_rows.clear(); }

private:
    std::vector<TColumnInfo> m_columns;
    std::vector<TRowData> m_rows;
};

// Rows of a fetched packet encoded as they were decoded, for columns of the packet's own
// (Layout holds no rows): a table whose columns make the same blocks takes them as they are.
struct TEncodedRows {
    TRowStore Layout;
    std::vector<TRowData> Blocks;
};

// One entry of the undo log.
struct TChangeEntry {
    enum Kind { Insert, Modify, Delete };
    std::uint64_t Row = 0;
    Kind Action = Modify;
    TUpdateStatus PrevStatus = usUnmodified;
    // Modify: the row's block before the change.
    TRowData PrevData;
};

// The change-log state of one row.
struct TRowState {
    TUpdateStatus Status = usUnmodified;
    // Out of the view: deleted (kept for the log) or dropped for good.
    bool Deleted = false;
    // The values before the first modification (empty for unmodified and inserted rows).
    TRowData Original;
};

// A table: rows, their order, change log and nested tables.
class TClientData {
public:
    TRowStore Rows;
    // Every row that is not dropped (deleted ones included), in their natural order.
    std::vector<std::uint64_t> Order;
    // Indexed by row id - 1.
    std::vector<TRowState> States;
    std::vector<TChangeEntry> Log;
    bool LogChanges = true;
    // Nested tables per nested column, by master row id.
    std::vector<std::map<std::uint64_t, std::unique_ptr<TClientData>>> Nested;

    void SetColumns(std::vector<TColumnInfo> columns);
    // Removes all rows and the log.
    void Clear();
    // Adds a row before the row before (0: at the end); logged as an insert.
    std::uint64_t InsertRow(std::span<const Variant> values, std::uint64_t before);
    // Adds a row as fetched data (unmodified, not logged) at the end.
    std::uint64_t AppendFetched(std::span<const Variant> values);
    // As above, the row already encoded for these columns.
    std::uint64_t AppendFetched(TRowData row);
    void ModifyRow(std::uint64_t id, std::span<const Variant> values);
    void DeleteRow(std::uint64_t id);
    TRowState& State(std::uint64_t id) { return States[id - 1]; }
    const TRowState& State(std::uint64_t id) const { return States[id - 1]; }
    // The values the row had when fetched (its current values when unmodified).
    const TRowData& OriginalData(std::uint64_t id) const;
    bool Visible(std::uint64_t id) const { return !States[id - 1].Deleted; }

    int ChangeCount() const { return static_cast<int>(Log.size()); }
    // Undoes the last log entry; false when the log is empty.
    bool UndoLast();
    void CancelUpdates();
    // Undoes every logged change of one row.
    void RevertRow(std::uint64_t id);
    // Accepts all changes: originals forgotten, deleted rows dropped, the log emptied.
    void MergeChangeLog();
    // The nested table of a master row's nested column (created empty on first use).
    TClientData& NestedData(int column, std::uint64_t masterRow);

    // ---- after a provider applied updates (ClientDataDelta.cpp) ----
    // Accepts one row's changes: its log entries go, its original is forgotten, a deleted
    // row is dropped.
    void MergeRow(std::uint64_t id);
    // Forgets one row's changes and makes values its fetched values; without values (the
    // server has no such row) the row is dropped.
    void RefreshRow(std::uint64_t id, const std::vector<Variant>* values);
    // Gives a changed row a new original (the server's row) and new current values; its log
    // entries collapse into one at the place of the first. A deleted row takes the original
    // as its values.
    void RebaseRow(std::uint64_t id, std::span<const Variant> original,
                   std::span<const Variant> current);
    // Whether the log holds a change of the row of that kind.
    bool Logged(std::uint64_t id, TChangeEntry::Kind kind) const;

private:
    void undo(TChangeEntry& entry);
    void drop(std::uint64_t id);
};

} // namespace rt
