/*
 * Handles field lookup by name and position, moving through records, bookmarks and key searches
 * for a dataset. All navigation shares the current index m_curIndex and the BOF/EOF flags. A
 * scroll runs CheckBrowseMode and BeforeScroll, moves the index, loads the row with ReadCurrent,
 * raises a data event and then calls AfterScroll. Rows can arrive on demand through
 * InternalFetchMore, so Last, MoveBy and FindRecord fetch more rows while they need them. Locate
 * and Lookup both search through FindRecord, which reads stored values by each field's
 * BufferIndex.
 */
#include <algorithm>

#include "rt/CodePage.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/DataSet.h"

namespace rt {

// ---- TFields ----

TField* TFields::Fields(int index) const {
    // An index outside 0..Count()-1 throws EListError with that index in the message, for example
    // index 5 on a list of five fields.
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_list[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(std::string_view name) const {
    // A short list is searched in place; a longer one through its index of upper-cased names
    // (SameText and UpperCase both fold ASCII letters only, so the two agree).
    constexpr std::size_t kIndexedFrom = 16;
    if (m_list.size() < kIndexedFrom) {
        for (TField* f : m_list)
            if (SameText(f->FieldName(), name))
                return f;
        return nullptr;
    }
    // The index is rebuilt whole whenever it is marked invalid. try_emplace keeps the first field
    // of a duplicated name, so it returns the same field as the linear search, which stops at the
    // first SameText match.
    if (!m_byNameValid) {
        m_byName.clear();
        for (TField* f : m_list)
            m_byName.try_emplace(UpperCase(f->FieldName()), f);
        m_byNameValid = true;
    }
    const auto it = m_byName.find(UpperCase(name));
    return it == m_byName.end() ? nullptr : it->second;
}

TField* TFields::FieldByName(std::string_view name) const {
    // FindField returns nullptr for an unknown name, and this wrapper turns that into a
    // DatabaseError.
    TField* f = FindField(name);
    if (!f)
        DatabaseError("Field '" + AnsiString(name) + "' not found");
    return f;
}

int TFields::IndexOf(const TField* field) const {
    auto it = std::find(m_list.begin(), m_list.end(), field);
    return it == m_list.end() ? -1 : static_cast<int>(it - m_list.begin());
}

void TFields::Add(TField* field) {
    m_list.push_back(field);
    NamesChanged();
    m_dataSet->FieldListChanged();
}

void TFields::Remove(TField* field) {
    // std::erase removes every occurrence of the field. A field that is not in the list still
    // triggers NamesChanged and FieldListChanged.
    std::erase(m_list, field);
    NamesChanged();
    m_dataSet->FieldListChanged();
}

void TFields::SetFieldIndex(TField* field, int index) {
    int current = IndexOf(field);
    if (current < 0)
        return;
    // A field that is not in the list is ignored. The target is clamped, so on four fields an
    // index of 9 becomes 3 and -2 becomes 0.
    index = std::clamp(index, 0, Count() - 1);
    if (index == current)
        return;
    // The field is erased and then reinserted at the target: moving B to index 3 in [A,B,C,D]
    // gives [A,C,D,B]. This raises deLayoutChange, not a field-list change.
    m_list.erase(m_list.begin() + current);
    m_list.insert(m_list.begin() + index, field);
    NamesChanged();
    m_dataSet->DataEvent(deLayoutChange);
}

// ---- navigation ----

int TDataSet::RecordCount() const {
    return Active() ? InternalRecordCount() : 0;
}

bool TDataSet::IsEmpty() const {
    // A row being inserted counts, so an empty dataset in insert state is not empty.
    return !Active() || (InternalRecordCount() == 0 && m_state != dsInsert);
}

int TDataSet::RecNo() const {
    // RecNo is 1-based and returns 0 when the dataset is inactive or there is no current row.
    if (!Active() || !m_curRow)
        return 0;
    return m_curIndex + 1;
}

void TDataSet::First() {
    CheckBrowseMode();
    BeforeScroll(this);
    // First does not fetch more rows. On an empty dataset the index becomes -1 and both BOF and
    // EOF are set.
    m_curIndex = InternalRecordCount() > 0 ? 0 : -1;
    ReadCurrent();
    m_bof = true;
    m_eof = InternalRecordCount() == 0;
    DataEvent(deDataSetChange);
    AfterScroll(this);
}

void TDataSet::Last() {
    CheckBrowseMode();
    BeforeScroll(this);
    // Every pending row is fetched first, so the index lands on the true last row.
    while (InternalFetchMore(true)) {
    }
    m_curIndex = InternalRecordCount() - 1;
    ReadCurrent();
    m_eof = true;
    m_bof = InternalRecordCount() == 0;
    DataEvent(deDataSetChange);
    AfterScroll(this);
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    BeforeScroll(this);
    // A zero distance, or a move toward a flag that is already set, returns 0 without moving and
    // raises no scroll event.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    // Batches are fetched only while the target lies past the rows already loaded and more rows
    // come in.
    while (distance > 0 && m_curIndex + distance >= InternalRecordCount() &&
           InternalFetchMore(false)) {
    }
    int count = InternalRecordCount();
    m_bof = m_eof = false;
    int target = m_curIndex + distance;
    // At index 7 of 10 rows, a distance of 5 targets 12, which clamps to 9, sets EOF and returns
    // 2. At index 2, a distance of -5 clamps to 0, sets BOF and returns -2. With no rows the
    // target ends at -1 and both flags are set.
    if (target >= count) {
        target = count - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = count > 0 ? 0 : -1;
        m_bof = true;
    }
    if (count == 0)
        m_bof = m_eof = true;
    int moved = target - m_curIndex;
    m_curIndex = target;
    ReadCurrent();
    DataEvent(deDataSetScroll);
    AfterScroll(this);
    return moved;
}

void TDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    int count = InternalRecordCount();
    if (count == 0)
        return;
    // The value is clamped to 1..count, so 0 becomes 1. Unlike MoveBy this fetches no more rows,
    // and BeforeScroll runs only after the no-op checks.
    value = std::clamp(value, 1, count);
    if (value == RecNo())
        return;
    BeforeScroll(this);
    m_curIndex = value - 1;
    m_bof = m_eof = false;
    ReadCurrent();
    DataEvent(deDataSetChange);
    AfterScroll(this);
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const {
    // The bookmark is the current row handle. It is empty when the dataset is inactive or a row is
    // being inserted.
    return Active() && m_state != dsInsert ? m_curRow : TBookmark{};
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
    return Active() && bookmark && InternalIndexOf(bookmark) >= 0;
}

void TDataSet::VisitRecord(int recNo, const std::function<void()>& fn) {
    // A grid visits a record for every cell it paints: in browse state there is nothing to
    // post, and no one to ask.
    if (m_state == dsBrowse)
        CheckActive();
    else
        CheckBrowseMode();
    // A record number out of range, or equal to the current record, runs fn on the current record
    // without moving.
    if (recNo < 1 || recNo > InternalRecordCount() || recNo - 1 == m_curIndex) {
        fn();
        return;
    }
    const TBookmark here = m_curRow;
    const int index = m_curIndex;
    const bool bof = m_bof;
    const bool eof = m_eof;
    // fn may have added or removed rows: the record goes back by its bookmark when it can.
    auto back = [&] {
        // If the saved row is gone, the saved index is used instead.
        const int now = here ? InternalIndexOf(here) : -1;
        m_curIndex = now >= 0 ? now : index;
        ReadCurrent();
        m_bof = bof;
        m_eof = eof;
    };
    m_curIndex = recNo - 1;
    ReadCurrent();
    // Visiting raises no scroll events. If fn throws, the position is restored first and the
    // exception is then rethrown.
    try {
        fn();
    } catch (...) {
        back();
        throw;
    }
    back();
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
    CheckBrowseMode();
    BeforeScroll(this);
    // A null or stale bookmark raises "Record not found".
    int index = bookmark ? InternalIndexOf(bookmark) : -1;
    if (index < 0)
        DatabaseError("Record not found");
    m_curIndex = index;
    m_bof = m_eof = false;
    ReadCurrent();
    DataEvent(deDataSetChange);
    AfterScroll(this);
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const {
    int ia = a ? InternalIndexOf(a) : -1;
    int ib = b ? InternalIndexOf(b) : -1;
    // Null or unknown bookmarks map to -1, so they sort before every valid row and compare equal
    // to each other.
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// ---- searching ----

namespace {

// True when the stored value matches a key value under the Locate options.
bool keyMatches(const Variant& value, const Variant& key, TLocateOptions options) {
    // An empty or Null key matches only an empty or Null value.
    if (VarIsEmptyOrNull(key))
        return VarIsEmptyOrNull(value);
    if (VarIsEmptyOrNull(value))
        return false;
    if (VarIsStr(value)) {
        AnsiString s = VarToStr(value);
        AnsiString k = VarToStr(key);
        // With a partial key the stored string is cut to the key's length, so the value "Smithson"
        // compared with the key "Smith" compares "Smith".
        if (options.Contains(loPartialKey) && k.size() < s.size())
            s.resize(k.size());
        return options.Contains(loCaseInsensitive) ? AnsiSameText(s, k) : s == k;
    }
    return VarSameValue(value, key);
}

} // namespace

bool TDataSet::FindRecord(std::string_view keyFields, const Variant& keyValues,
                          TLocateOptions options, TBookmark& found) {
    CheckActive();
    std::vector<TField*> fields;
    for (const AnsiString& name : SplitFieldNames(keyFields))
        fields.push_back(FieldByName(name));
    if (fields.empty())
        return false;
    std::vector<Variant> keys;
    // A single field with a non-array key uses the key as it is. Otherwise the array needs at
    // least one item per field, and extra items are ignored.
    if (fields.size() == 1 && !keyValues.IsArray()) {
        keys.push_back(keyValues);
    } else {
        if (static_cast<std::size_t>(VarArrayCount(keyValues)) < fields.size())
            DatabaseError("Invalid number of key values");
        for (std::size_t i = 0; i < fields.size(); ++i)
            keys.push_back(VarArrayItem(keyValues, static_cast<int>(i)));
    }
    // Rows fetched on demand may come in anywhere in a sorted view: search all again.
    do {
        // The count is read again on each pass and every pass scans from row 0.
        int count = InternalRecordCount();
        for (int r = 0; r < count; ++r) {
            TBookmark row = InternalRowAt(r);
            bool match = true;
            for (std::size_t i = 0; i < fields.size() && match; ++i) {
                int slot = fields[i]->BufferIndex();
                // Calculated and lookup fields have slots at or past m_storedSlots, so they
                // compare as Null.
                Variant value =
                    slot < m_storedSlots ? InternalGetValue(row, slot) : Variant::Null();
                match = keyMatches(value, keys[i], options);
            }
            if (match) {
                found = row;
                return true;
            }
        }
    } while (InternalFetchMore(true));
    return false;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues,
                      TLocateOptions options) {
    CheckBrowseMode();
    BeforeScroll(this);
    TBookmark row;
    if (!FindRecord(keyFields, keyValues, options, row))
        return false;
    m_curIndex = InternalIndexOf(row);
    m_bof = m_eof = false;
    ReadCurrent();
    DataEvent(deDataSetChange);
    AfterScroll(this);
    return true;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultFields) {
    TBookmark row;
    // Lookup uses default options, which means whole-value and case-sensitive matching, and it
    // never moves the current record. One result field returns a plain value; several return a
    // variant array.
    if (!FindRecord(keyFields, keyValues, {}, row))
        return Variant::Null();
    std::vector<Variant> values;
    for (const AnsiString& name : SplitFieldNames(resultFields)) {
        int slot = FieldByName(name)->BufferIndex();
        values.push_back(slot < m_storedSlots ? InternalGetValue(row, slot) : Variant::Null());
    }
    if (values.size() == 1)
        return values[0];
    return VarArrayOf(values);
}

Variant TDataSet::FieldValues(std::string_view fieldNames) const {
    std::vector<AnsiString> names = SplitFieldNames(fieldNames);
    // FieldValues reads the current record through each field's Value.
    if (names.size() == 1)
        return FieldByName(names[0])->Value();
    std::vector<Variant> values;
    for (const AnsiString& name : names)
        values.push_back(FieldByName(name)->Value());
    return VarArrayOf(values);
}

void TDataSet::GetFieldNames(TStrings* list) const {
    list->Clear();
    // When the Fields list is empty, the names come from FieldDefs instead.
    if (m_fields->Count() > 0) {
        for (TField* f : *m_fields)
            list->Add(f->FieldName());
    } else {
        for (int i = 0; i < m_fieldDefs->Count(); ++i)
            list->Add(m_fieldDefs->Items(i)->Name());
    }
}

} // namespace rt
