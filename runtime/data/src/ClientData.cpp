/*
 * Stores a client dataset's rows as packed byte blocks and keeps its change log. TRowStore encodes
 * a row of Variants into one block: a 4-byte total size, a null bitmap, an 8-byte slot per column,
 * then a tail holding the text bytes. Rows are addressed by 1-based ids, and a released row leaves
 * an empty block so that later ids never shift. TClientData builds on it: Order holds ids in
 * display order, States holds per-row status, the Deleted flag and the original block, and Log
 * holds change entries that carry the previous block so undo can restore it. Nested holds one map
 * per nested column, from master row id to that row's detail TClientData.
 */
#include "rt/data/ClientData.h"

#include <algorithm>
#include <cstring>

#include "rt/VariantDirect.h"

namespace rt {

namespace {

// Size reads the block length back from these first 4 bytes.
constexpr std::size_t kHeader = 4; // total block size

// One bit per column, rounded up: 9 columns need 2 bytes.
std::size_t bitmapBytes(std::size_t columns) {
    return (columns + 7) / 8;
}

bool isText(TVarType t) {
    return t == varString || t == varOleStr;
}

// isNullish depends on Empty and Null being the two lowest type codes.
static_assert(varEmpty == 0 && varNull == 1);

// Empty or Null, read inline: Encode asks twice for every value of every row.
bool isNullish(const Variant& v) {
    return v.Type() <= varNull;
}

// memcpy avoids alignment demands. With 3 columns the slots start at byte 5 (4 header + 1 bitmap).
template <class T> void put(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}
template <class T> T get(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

} // namespace

// A row with no block has size 0.
std::size_t TRowData::Size() const {
    return m_bytes ? get<std::uint32_t>(m_bytes.get()) : 0;
}

TRowData TRowData::Clone() const {
    TRowData copy;
    if (m_bytes) {
        std::size_t n = Size();
        copy.m_bytes = std::make_unique<unsigned char[]>(n);
        std::memcpy(copy.m_bytes.get(), m_bytes.get(), n);
    }
    return copy;
}

// Existing blocks follow the old column layout, so they are dropped.
void TRowStore::SetColumns(std::vector<TColumnInfo> columns) {
    m_columns = std::move(columns);
    m_rows.clear();
}

// Example: Integer 7 and narrow text "ab". fixed = 4 + 1 + 16 = 21 and tail = 2, so total = 23.
// Slot 1 holds offset 21 and length 2. Values past the column count are ignored, and columns with
// no value, Empty or Null values, and nested columns are all marked null.
TRowData TRowStore::Encode(std::span<const Variant> values) const {
    std::size_t n = m_columns.size();
    std::size_t fixed = kHeader + bitmapBytes(n) + 8 * n;
    // The tail's size first, so the block is allocated once. A narrow text that already is a
    // varString is read in place both times; any other text is converted once and kept, in
    // column order.
    std::vector<AnsiString> narrow;
    std::vector<WideString> wide;
    std::size_t tail = 0;
    for (std::size_t i = 0; i < n && i < values.size(); ++i) {
        const Variant& v = values[i];
        if (isNullish(v) || m_columns[i].Nested)
            continue;
        // Wide text takes 2 bytes per UTF-16 unit.
        if (m_columns[i].ValueType == varOleStr) {
            tail += wide.emplace_back(v.AsWideString()).size() * 2;
        } else if (m_columns[i].ValueType == varString) {
            if (v.Type() == varString) {
                tail += VarStringView(v).size();
                continue;
            }
            if (narrow.empty())
                narrow.reserve(n - i);
            tail += narrow.emplace_back(v.AsString()).size();
        }
    }
    TRowData row;
    std::size_t total = fixed + tail;
    // The texts fill the tail exactly; only the fixed part is cleared.
    row.m_bytes = std::make_unique_for_overwrite<unsigned char[]>(total);
    unsigned char* b = row.m_bytes.get();
    // Zeroing the fixed part starts every bitmap bit as non-null and clears unused slot bytes.
    std::memset(b, 0, fixed);
    put<std::uint32_t>(b, static_cast<std::uint32_t>(total));
    unsigned char* bitmap = b + kHeader;
    unsigned char* slots = bitmap + bitmapBytes(n);
    std::size_t offset = fixed;
    std::size_t nextNarrow = 0;
    std::size_t nextWide = 0;
    // This pass skips the same columns as the first and takes converted texts in the same column
    // order, so nextNarrow and nextWide line up with the vectors.
    for (std::size_t i = 0; i < n; ++i) {
        const Variant* v = i < values.size() ? &values[i] : nullptr;
        if (!v || isNullish(*v) || m_columns[i].Nested) {
            bitmap[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
            continue;
        }
        unsigned char* slot = slots + 8 * i;
        switch (m_columns[i].ValueType) {
        case varString:
        case varOleStr: {
            std::string_view bytes;
            if (m_columns[i].ValueType == varOleStr) {
                const WideString& text = wide[nextWide++];
                bytes =
                    std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
            } else {
                bytes = v->Type() == varString ? VarStringView(*v)
                                               : std::string_view(narrow[nextNarrow++]);
            }
            if (!bytes.empty())
                std::memcpy(b + offset, bytes.data(), bytes.size());
            // The offset counts from the block's start, as Decode adds it to the block pointer.
            put<std::uint32_t>(slot, static_cast<std::uint32_t>(offset));
            put<std::uint32_t>(slot + 4, static_cast<std::uint32_t>(bytes.size()));
            offset += bytes.size();
            break;
        }
        // Dates are stored as their double. Decode returns a date because the column type says so.
        case varDouble:
        case varDate:
            put<double>(slot, v->AsDouble());
            break;
        case varCurrency:
            // Currency is stored as its scaled integer and rebuilt with Currency::fromScaled.
            put<Int64>(slot, v->AsCurrency().scaled);
            break;
        case varBoolean:
            put<Int64>(slot, v->AsBoolean() ? 1 : 0);
            break;
        default:
            put<Int64>(slot, v->AsInt64());
            break;
        }
    }
    return row;
}

namespace {

// How Encode stores a value of the type: 0 text, 1 wide text, 2 double, 3 currency,
// 4 boolean, 5 integer.
int storageOf(TVarType type) {
    switch (type) {
    case varString:
        return 0;
    case varOleStr:
        return 1;
    case varDouble:
    case varDate:
        return 2;
    case varCurrency:
        return 3;
    case varBoolean:
        return 4;
    default:
        return 5;
    }
}

} // namespace

// True when blocks decode identically for both column lists: same count, same nested flags and
// same storage class. varDouble and varDate match, as do Smallint and Integer.
bool TRowStore::SameBlocks(const std::vector<TColumnInfo>& columns) const {
    if (columns.size() != m_columns.size())
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Nested != m_columns[i].Nested ||
            storageOf(columns[i].ValueType) != storageOf(m_columns[i].ValueType))
            return false;
    return true;
}

// Does no range or empty-row check; Decode does those before calling it.
bool TRowStore::IsNull(const TRowData& row, int column) const {
    const unsigned char* bitmap = row.Bytes() + kHeader;
    return (bitmap[column / 8] >> (column % 8)) & 1u;
}

// An empty row, an out-of-range column or a null bit all yield Null.
Variant TRowStore::Decode(const TRowData& row, int column) const {
    if (row.Empty() || column < 0 || column >= ColumnCount() || IsNull(row, column))
        return Variant::Null();
    std::size_t n = m_columns.size();
    const unsigned char* b = row.Bytes();
    const unsigned char* slot = b + kHeader + bitmapBytes(n) + 8 * static_cast<std::size_t>(column);
    TVarType type = m_columns[static_cast<std::size_t>(column)].ValueType;
    if (isText(type)) {
        auto offset = get<std::uint32_t>(slot);
        auto len = get<std::uint32_t>(slot + 4);
        if (type == varString)
            return Variant(AnsiString(reinterpret_cast<const char*>(b + offset), len));
        // The stored length is in bytes, so it is halved to get UTF-16 units.
        WideString w(len / 2, u'\0');
        std::memcpy(w.data(), b + offset, len);
        return Variant(std::move(w));
    }
    switch (type) {
    case varDouble:
        return Variant(get<double>(slot));
    case varDate:
        return VarFromDateTime(get<double>(slot));
    case varCurrency:
        return Variant(Currency::fromScaled(get<Int64>(slot)));
    case varBoolean:
        return Variant(get<Int64>(slot) != 0);
    case varInt64:
        return Variant(get<Int64>(slot));
    case varSmallint:
        return Variant(static_cast<SmallInt>(get<Int64>(slot)));
    default:
        // Any other type is narrowed from the stored Int64 to Integer.
        return Variant(static_cast<Integer>(get<Int64>(slot)));
    }
}

std::uint64_t TRowStore::Add(std::span<const Variant> values) {
    return AddEncoded(Encode(values));
}

// The id is the new count, so the first row gets 1.
std::uint64_t TRowStore::AddEncoded(TRowData data) {
    m_rows.push_back(std::move(data));
    return m_rows.size();
}

void TRowStore::Set(std::uint64_t id, std::span<const Variant> values) {
    m_rows[id - 1] = Encode(values);
}

void TRowStore::Swap(std::uint64_t id, TRowData& data) {
    std::swap(m_rows[id - 1], data);
}

const TRowData& TRowStore::Row(std::uint64_t id) const {
    return m_rows[id - 1];
}

// False for id 0, ids past the end and released rows.
bool TRowStore::Exists(std::uint64_t id) const {
    return id >= 1 && id <= m_rows.size() && !m_rows[id - 1].Empty();
}

// The slot stays in place so other ids stay valid.
void TRowStore::Release(std::uint64_t id) {
    m_rows[id - 1] = TRowData();
}

// ---- TClientData ----

void TClientData::SetColumns(std::vector<TColumnInfo> columns) {
    // Nested gets one map per nested column.
    std::size_t nested = 0;
    for (const TColumnInfo& c : columns)
        if (c.Nested)
            ++nested;
    Rows.SetColumns(std::move(columns));
    Order.clear();
    States.clear();
    Log.clear();
    Nested.clear();
    Nested.resize(nested);
}

// Columns and the number of nested maps are kept. Only contents go.
void TClientData::Clear() {
    Rows.Clear();
    Order.clear();
    States.clear();
    Log.clear();
    for (auto& m : Nested)
        m.clear();
}

// A before of 0, or an id not in Order, appends at the end. With LogChanges the row is usInserted
// and logged; otherwise it is usUnmodified and not logged.
std::uint64_t TClientData::InsertRow(std::span<const Variant> values, std::uint64_t before) {
    std::uint64_t id = Rows.Add(values);
    States.push_back(TRowState{LogChanges ? usInserted : usUnmodified, false, {}});
    auto it = before ? std::find(Order.begin(), Order.end(), before) : Order.end();
    Order.insert(it, id);
    if (LogChanges)
        Log.push_back(TChangeEntry{id, TChangeEntry::Insert, usUnmodified, {}});
    return id;
}

std::uint64_t TClientData::AppendFetched(std::span<const Variant> values) {
    return AppendFetched(Rows.Encode(values));
}

// Fetched rows start unmodified and are never logged.
std::uint64_t TClientData::AppendFetched(TRowData row) {
    std::uint64_t id = Rows.AddEncoded(std::move(row));
    States.push_back(TRowState{});
    Order.push_back(id);
    return id;
}

// Only the first change of an unmodified row keeps a clone as Original, so later edits still
// compare with the fetched values. The entry keeps the prior status and block for undo. Without
// LogChanges the old block is simply discarded.
void TClientData::ModifyRow(std::uint64_t id, std::span<const Variant> values) {
    TRowState& state = State(id);
    TRowData data = Rows.Encode(values);
    Rows.Swap(id, data); // data now holds the previous block
    if (!LogChanges)
        return;
    TChangeEntry entry{id, TChangeEntry::Modify, state.Status, {}};
    if (state.Status == usUnmodified) {
        state.Original = data.Clone();
        state.Status = usModified;
    }
    entry.PrevData = std::move(data);
    Log.push_back(std::move(entry));
}

// When logging, the row stays in Order and storage and is only flagged Deleted. An inserted row
// keeps usInserted. Without logging it is dropped at once.
void TClientData::DeleteRow(std::uint64_t id) {
    TRowState& state = State(id);
    if (!LogChanges) {
        drop(id);
        return;
    }
    Log.push_back(TChangeEntry{id, TChangeEntry::Delete, state.Status, {}});
    state.Deleted = true;
    if (state.Status != usInserted)
        state.Status = usDeleted;
}

// A row with no Original is unchanged, so its current block is its original.
const TRowData& TClientData::OriginalData(std::uint64_t id) const {
    const TRowState& state = State(id);
    return state.Original.Empty() ? Rows.Row(id) : state.Original;
}

// Removes the row from Order, frees its block and its details. Its state stays, flagged Deleted.
void TClientData::drop(std::uint64_t id) {
    std::erase(Order, id);
    TRowState& state = State(id);
    state.Deleted = true;
    state.Original = TRowData();
    Rows.Release(id);
    for (auto& m : Nested)
        m.erase(id);
}

void TClientData::undo(TChangeEntry& entry) {
    TRowState& state = State(entry.Row);
    switch (entry.Action) {
    case TChangeEntry::Insert:
        drop(entry.Row);
        break;
    case TChangeEntry::Modify:
        // After the swap, the current block sits in entry.PrevData and is discarded with the
        // entry.
        Rows.Swap(entry.Row, entry.PrevData);
        state.Status = entry.PrevStatus;
        // Clearing Original lets OriginalData fall back to the current block.
        if (state.Status == usUnmodified)
            state.Original = TRowData();
        break;
    case TChangeEntry::Delete:
        state.Deleted = false;
        state.Status = entry.PrevStatus;
        break;
    }
}

// Undoes the newest entry. Returns false on an empty log, which ends CancelUpdates.
bool TClientData::UndoLast() {
    if (Log.empty())
        return false;
    TChangeEntry entry = std::move(Log.back());
    Log.pop_back();
    undo(entry);
    return true;
}

void TClientData::CancelUpdates() {
    while (UndoLast()) {
    }
}

// Walks from newest to oldest, so each of the row's blocks is restored in reverse order. Erasing
// at i leaves lower indices valid.
void TClientData::RevertRow(std::uint64_t id) {
    for (std::size_t i = Log.size(); i-- > 0;) {
        if (Log[i].Row != id)
            continue;
        TChangeEntry entry = std::move(Log[i]);
        Log.erase(Log.begin() + static_cast<std::ptrdiff_t>(i));
        undo(entry);
    }
}

void TClientData::MergeChangeLog() {
    // Ids are collected first because drop erases from Order during the walk.
    std::vector<std::uint64_t> gone;
    for (std::uint64_t id : Order)
        if (State(id).Deleted)
            gone.push_back(id);
    for (std::uint64_t id : gone)
        drop(id);
    // Every surviving row becomes unmodified with no Original, and the log is emptied.
    for (std::uint64_t id : Order) {
        State(id).Status = usUnmodified;
        State(id).Original = TRowData();
    }
    Log.clear();
}

// column indexes Nested, which has one map per nested column. An empty detail is created on first
// access.
TClientData& TClientData::NestedData(int column, std::uint64_t masterRow) {
    auto& slot = Nested[static_cast<std::size_t>(column)][masterRow];
    if (!slot)
        slot = std::make_unique<TClientData>();
    return *slot;
}

} // namespace rt
