#pragma once
// TDataSet: the record cursor with the platform's state machine (browse, edit, insert...),
// navigation, bookmarks, editing, Locate/Lookup, fields and the notifications data sources
// pass on to controls.
//
// A descendant supplies the record store through the protected Internal* interface below:
// rows are named by TBookmark (a row identity that survives sorting and inserts), visible
// rows are numbered 0..InternalRecordCount()-1 in view order, and values are Variants
// addressed by a field's BufferIndex (data and internal-calculated fields get the slots
// 0..StoredSlotCount()-1; calculated and lookup fields live only in the record buffer).
//
// Choices where the platform leaves room:
// - Scroll events: BeforeScroll fires on every move request; AfterScroll fires when the cursor
//   may have moved: First/Last always, Next/Prior/MoveBy unless already at Eof/Bof, Locate and
//   lookups only when found, RecNo/bookmark moves always.
// - Open fires AfterScroll after AfterOpen when the dataset is not empty.
// - Delete in edit mode drops the pending edits and deletes the record.

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rt/Component.h"
#include "rt/Events.h"
#include "rt/StringList.h"
#include "rt/Variant.h"
#include "rt/data/DB.h"
#include "rt/data/Field.h"
#include "rt/data/FieldDefs.h"

namespace rt {

class TDataSet;
class TDataSource;
struct TKeptFields;

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = TEvent<void(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action)>;
using TFilterRecordEvent = TEvent<void(TDataSet* DataSet, bool& Accept)>;

// The fields of a dataset in order (not owning them).
class TFields {
public:
    explicit TFields(TDataSet* dataSet) : m_dataSet(dataSet) {}
    int Count() const { return static_cast<int>(m_list.size()); }
    // The field at index; EListError "List index out of bounds (<i>)" otherwise.
    TField* Fields(int index) const;
    TField* operator[](int index) const { return Fields(index); }
    TField* FindField(std::string_view name) const;
    // FindField, raising EDatabaseError "Field '<name>' not found".
    TField* FieldByName(std::string_view name) const;
    int IndexOf(const TField* field) const;
    TDataSet* DataSet() const { return m_dataSet; }

    void Add(TField* field);
    void Remove(TField* field);
    void Clear() {
        m_list.clear();
        NamesChanged();
    }
    void SetFieldIndex(TField* field, int index);
    // Forgets the name index: a field was renamed.
    void NamesChanged() { m_byNameValid = false; }
    // The name index as it stands (empty when it is not up to date), handed out.
    std::unordered_map<AnsiString, TField*> TakeNameIndex();
    // Takes back an index TakeNameIndex handed out while the very same fields, named as now,
    // were listed in the same order as now.
    void RestoreNameIndex(std::unordered_map<AnsiString, TField*> index);
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    TDataSet* m_dataSet;
    std::vector<TField*> m_list;
    // The first field of each upper-cased name, for FindField on longer lists; made on the
    // first lookup after the list or a name changed.
    mutable std::unordered_map<AnsiString, TField*> m_byName;
    mutable bool m_byNameValid = false;
};

class TDataSet : public TComponent {
    RT_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    // ---- opening ----
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    void CheckActive() const;
    void CheckInactive() const;

    // ---- navigation ----
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // 1-based position of the current record (0 when empty, or inserting at the end).
    int RecNo() const;
    void SetRecNo(int value);
    int RecordCount() const;
    bool IsEmpty() const;
    // Makes record recNo (1-based) current while fn runs, for code that reads another record
    // as the current one (a grid's cell colours and drawing), then goes back to the record
    // that was current with Bof and Eof as they were. Neither the scroll events nor the data
    // sources hear of it, so bound controls keep showing the current record. Browse state only.
    void VisitRecord(int recNo, const std::function<void()>& fn);

    // ---- bookmarks ----
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark bookmark);
    void FreeBookmark(TBookmark) {}
    bool BookmarkValid(TBookmark bookmark) const;
    // Compares positions in the current order: -1, 0 or 1 (an invalid bookmark sorts first).
    int CompareBookmarks(TBookmark a, TBookmark b) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(TBookmark bookmark) { GotoBookmark(bookmark); }

    // ---- editing ----
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Appends/inserts a record with the values in field order (Empty leaves a field alone).
    void AppendRecord(std::initializer_list<Variant> values);
    void InsertRecord(std::initializer_list<Variant> values);
    // Assigns values in field order to the current record (entering edit mode).
    void SetFields(std::initializer_list<Variant> values);
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return !m_readOnly; }
    // ReadOnly of the dataset as a whole.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // ---- searching ----
    // Moves to the first record whose keyFields ("A;B") match keyValues (one value, or a
    // variant array with one value per field). Null matches only Null.
    bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
    // The resultFields values ("A;B" gives a variant array) of the first matching record,
    // without moving the cursor; Null when nothing matches.
    Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                   std::string_view resultFields);

    // ---- fields ----
    TFields* Fields() const { return m_fields.get(); }
    int FieldCount() const { return m_fields->Count(); }
    TField* FindField(std::string_view name) const { return m_fields->FindField(name); }
    TField* FieldByName(std::string_view name) const { return m_fields->FieldByName(name); }
    // The values of fieldNames ("A;B"): one value, or a variant array for several.
    Variant FieldValues(std::string_view fieldNames) const;
    TFieldDefs* FieldDefs() const { return m_fieldDefs.get(); }
    void GetFieldNames(TStrings* list) const;
    // True when the fields were created from FieldDefs at open (and go away at close).
    bool DefaultFields() const { return m_defaultFields; }
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool value) { m_autoCalcFields = value; }

    // ---- controls ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // Posts or cancels pending edits (after the data links wrote their controls' values).
    void CheckBrowseMode();
    // Asks the data links to write their controls' values into the record.
    void UpdateRecord();
    // Re-reads the store, keeping the current record when it still exists.
    void Refresh();
    // Re-reads the current record and tells the controls.
    void Resync();
    bool IsLinkedTo(TDataSource* source) const;

    // ---- filtering ----
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value);
    const AnsiString& Filter() const { return m_filterText; }
    void SetFilter(std::string_view text) { m_filterText = AnsiString(text); }

    // ---- nested datasets ----
    // The master's field whose nested rows this dataset shows (nullptr: a top-level dataset).
    TDataSetField* DataSetField() const { return m_dataSetField; }
    void SetDataSetField(TDataSetField* field);
    // Called by a TDataSetField that is going away: closes without events and unlinks.
    void DataSetFieldDestroyed();

    // ---- events ----
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;
    TFilterRecordEvent OnFilterRecord;

    // ---- used by fields and data sources ----
    Variant GetFieldValue(const TField* field) const;
    // Stores a normalized value: checks the state, runs the field's OnValidate, stores it,
    // then OnChange and the data links' RecordChanged.
    void SetFieldValue(TField* field, const Variant& value);
    Variant GetOldFieldValue(const TField* field) const;
    // The value as last posted (ignoring the pending edit); a store that knows the server's
    // copy of the record answers that instead.
    virtual Variant GetCurFieldValue(const TField* field) const;
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    // Sends event to the data sources (unless controls are disabled).
    void DataEvent(TDataEvent event, TField* field = nullptr);
    // Called by TField when a field joins or leaves.
    void FieldListChanged();

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetName(std::string_view newName) override;

protected:
    // ---- record store interface ----
    // Prepares the store (FieldDefs must describe the stored fields when it returns).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Number of visible rows.
    virtual int InternalRecordCount() const = 0;
    // The identity of the visible row at index (0-based).
    virtual TBookmark InternalRowAt(int index) const = 0;
    // The view index of a row, or -1 when it is not visible.
    virtual int InternalIndexOf(TBookmark row) const = 0;
    // A stored value of a row.
    virtual Variant InternalGetValue(TBookmark row, int slot) const = 0;
    // The value the row had before its pending changes (default: its current value).
    virtual Variant InternalGetOldValue(TBookmark row, int slot) const {
        return InternalGetValue(row, slot);
    }
    // Adds a row with the stored slots of buffer before the visible row at index (index ==
    // count appends); returns its identity. The store decides its place in the view.
    virtual TBookmark InternalInsert(int index, std::span<const Variant> buffer) = 0;
    // Replaces the stored values of a row.
    virtual void InternalModify(TBookmark row, std::span<const Variant> buffer) = 0;
    virtual void InternalDelete(TBookmark row) = 0;
    // Re-reads rows from the backing store (nothing for a purely in-memory store).
    virtual void InternalRefresh() {}
    // Asked when the cursor wants to move past the last row the store holds (Next, MoveBy,
    // Last, Locate): a store that fetches on demand adds rows and answers true; all asks for
    // every remaining row. Default: nothing more to fetch.
    virtual bool InternalFetchMore(bool all) {
        (void)all;
        return false;
    }
    // Starting values of a new record's stored slots (default: all Null).
    virtual void InternalInitRecord(std::span<Variant> buffer) { (void)buffer; }
    // Called when Filtered or the filter handler changes so the view can be rebuilt.
    virtual void InternalFilterChanged() {}
    // Called after the current record changed (scroll, post...) so nested datasets follow.
    virtual void CurrentRecordChanged() {}

    // ---- helpers for descendants ----
    // Number of stored slots (data and internal-calculated fields).
    int StoredSlotCount() const { return m_storedSlots; }
    // Tells whether the row passes Filtered/OnFilterRecord (true when not filtered).
    bool RecordAccepted(TBookmark row);
    // The field whose value sits in slot, or nullptr.
    TField* FieldOfSlot(int slot) const;
    // Creates fields from FieldDefs when there are no persistent ones, binds data fields to
    // their definitions and assigns buffer slots. Called by Open after InternalOpen.
    virtual void BindFields();
    // Lets descendants rebuild their view and re-find the current record.
    void SetCurrentRow(TBookmark row);
    TBookmark CurrentRow() const { return m_curRow; }
    // Recomputes the calculated and lookup fields of the current record buffer.
    void CalculateFields();
    // The current record buffer while editing (stored slots first, then calculated).
    std::vector<Variant>& EditBuffer() { return m_editBuf; }
    bool Loading() const { return ComponentState().Contains(csLoading); }
    // Closes without events; descendants call it in their destructor while still whole.
    void CloseForDestroy();
    // Rows were added after the current record (a packet appended): Eof no longer holds.
    void ClearEof() { m_eof = InternalRecordCount() == 0; }
    // Goes to the first record without scroll events and tells the controls (a detail
    // following its master).
    void ResetCursor();

private:
    friend class TField;
    void SetState(TDataSetState state);
    void DoOpen();
    void DoClose();
    void CloseCursor();
    void restoreSavedRow();
    // Frees the default fields; keep lets a close set them aside for the next open instead
    // (see DataSetDefaultFields.cpp).
    void DestroyDefaultFields(bool keep = false);
    bool canKeepDefaultFields() const;
    void keepDefaultFields();
    // The kept default fields when they were made from definitions equal to FieldDefs.
    bool keptFieldsFit() const;
    void ClearCalcFields();
    void ReadCurrent();
    void BeginInsertAppend(bool append);
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& event);
    void CheckRequiredFields();
    bool FindRecord(std::string_view keyFields, const Variant& keyValues, TLocateOptions options,
                    TBookmark& found);

    std::unique_ptr<TFields> m_fields;
    std::unique_ptr<TFieldDefs> m_fieldDefs;
    std::vector<TDataSource*> m_dataSources;
    TDataSetState m_state = dsInactive;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_autoCalcFields = true;
    bool m_defaultFields = false;
    bool m_streamedActive = false;
    bool m_filtered = false;
    AnsiString m_filterText;
    int m_disableCount = 0;
    TDataSetState m_disableState = dsInactive;
    TDataEvent m_enableEvent = deDataSetChange;
    // The record that was current when an insert began (to return to on cancel).
    TBookmark m_savedRow;
    // The current row (zero when empty or inserting).
    TBookmark m_curRow;
    // View index of the current row; for an insert the index the new row goes before.
    int m_curIndex = -1;
    // The record buffer: during edit/insert all slots; in browse only the calculated ones.
    std::vector<Variant> m_editBuf;
    bool m_bufferEdited = false;
    int m_storedSlots = 0;
    int m_calcSlots = 0;
    // The row OnFilterRecord is judging (state dsFilter).
    TBookmark m_filterRow;
    TDataSetField* m_dataSetField = nullptr;
    // The default fields of the last open and those a close kept for the next one.
    std::unique_ptr<TKeptFields> m_kept;
};

} // namespace rt
