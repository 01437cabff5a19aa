/*
 * Implements a record-cursor dataset on top of abstract Internal* storage hooks. A client moves it
 * through states (inactive, browse, edit, insert, calc, filter, set-key), and every state change
 * and data change is broadcast to the linked TDataSources through DataEvent. Field values live in
 * one edit buffer with stored slots first and calculated slots after them; GetFieldValue reads
 * that buffer or the backing row depending on the state. Editing follows a fixed order:
 * Insert/Append or Edit fill the buffer, SetFieldValue writes to it, and Post or Cancel writes
 * back or discards it, with error events that can retry a failed step.
 */
#include "rt/data/DataSet.h"

#include <algorithm>

#include "KeptFields.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSource.h"

namespace rt {

// Registers the streamable properties and events; Active, Filtered and ReadOnly default to 0 and
// AutoCalcFields to 1.
RT_REGISTER_CLASS(TDataSet, [](ClassBuilder<TDataSet>& b) {
    b.boolean("Active", &TDataSet::Active, &TDataSet::SetActive).SetDefault(0);
    b.boolean("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields)
        .SetDefault(1);
    b.object("DataSetField", &TDataSet::DataSetField, &TDataSet::SetDataSetField);
    b.string("Filter", &TDataSet::Filter, [](TDataSet& d, const AnsiString& v) { d.SetFilter(v); });
    b.boolean("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).SetDefault(0);
    b.boolean("ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly).SetDefault(0);
    b.event("BeforeOpen", &TDataSet::BeforeOpen);
    b.event("AfterOpen", &TDataSet::AfterOpen);
    b.event("BeforeClose", &TDataSet::BeforeClose);
    b.event("AfterClose", &TDataSet::AfterClose);
    b.event("BeforeInsert", &TDataSet::BeforeInsert);
    b.event("AfterInsert", &TDataSet::AfterInsert);
    b.event("BeforeEdit", &TDataSet::BeforeEdit);
    b.event("AfterEdit", &TDataSet::AfterEdit);
    b.event("BeforePost", &TDataSet::BeforePost);
    b.event("AfterPost", &TDataSet::AfterPost);
    b.event("BeforeCancel", &TDataSet::BeforeCancel);
    b.event("AfterCancel", &TDataSet::AfterCancel);
    b.event("BeforeDelete", &TDataSet::BeforeDelete);
    b.event("AfterDelete", &TDataSet::AfterDelete);
    b.event("BeforeScroll", &TDataSet::BeforeScroll);
    b.event("AfterScroll", &TDataSet::AfterScroll);
    b.event("OnCalcFields", &TDataSet::OnCalcFields);
    b.event("OnDeleteError", &TDataSet::OnDeleteError);
    b.event("OnEditError", &TDataSet::OnEditError);
    b.event("OnFilterRecord", &TDataSet::OnFilterRecord);
    b.event("OnNewRecord", &TDataSet::OnNewRecord);
    b.event("OnPostError", &TDataSet::OnPostError);
})

namespace {
// Shared message for every write attempted outside the editing states.
const char* const kNotEditing = "Dataset not in edit or insert mode";
}

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), m_fields(std::make_unique<TFields>(this)),
      m_fieldDefs(std::make_unique<TFieldDefs>(this)), m_kept(std::make_unique<TKeptFields>()) {}

// Default fields are destroyed first; the remaining fields and the data sources are then detached
// so none of them keeps a pointer back to this dataset, and the owning dataset field drops its
// nested link.
TDataSet::~TDataSet() {
    DestroyDefaultFields();
    for (TField* f : *m_fields)
        f->DetachDataSet();
    m_fields->Clear();
    for (TDataSource* s : m_dataSources)
        s->DetachDataSet();
    m_dataSources.clear();
    if (m_dataSetField)
        m_dataSetField->m_nested = nullptr;
}

void TDataSet::CheckActive() const {
    if (!Active())
        DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
    if (Active())
        DatabaseError("Cannot perform this operation on an open dataset");
}

void TDataSet::SetName(std::string_view newName) {
    TComponent::SetName(newName);
}

// ---- opening and closing ----

void TDataSet::SetActive(bool value) {
    // While streaming, the requested state is only recorded, and Loaded opens the dataset once
    // loading has finished.
    if (Loading()) {
        m_streamedActive = value;
        return;
    }
    if (value == Active())
        return;
    if (value)
        DoOpen();
    else
        DoClose();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (m_streamedActive) {
        m_streamedActive = false;
        Open();
    }
}

void TDataSet::DoOpen() {
    // If InternalOpen or BindFields throws, the partial open is undone and the default fields are
    // dropped before rethrowing, so the dataset stays inactive.
    BeforeOpen(this);
    try {
        InternalOpen();
        BindFields();
    } catch (...) {
        InternalClose();
        DestroyDefaultFields();
        throw;
    }
    int count = InternalRecordCount();
    m_curIndex = count > 0 ? 0 : -1;
    m_bof = true;
    m_eof = count == 0;
    m_bufferEdited = false;
    // Sizes the buffer to hold every stored slot followed by every calculated slot, e.g. 4 stored
    // and 2 calculated give 6 entries, all Null.
    m_editBuf.assign(static_cast<std::size_t>(m_storedSlots + m_calcSlots), Variant::Null());
    // ReadCurrent runs calculated fields, and GetFieldValue returns Null while inactive, so the
    // state is briefly set to browse; it is then put back to inactive so that SetState(dsBrowse)
    // sees a real change and broadcasts deUpdateState.
    m_state = dsBrowse;
    ReadCurrent();
    m_state = dsInactive;
    SetState(dsBrowse);
    AfterOpen(this);
    if (!IsEmpty())
        AfterScroll(this);
}

void TDataSet::DoClose() {
    BeforeClose(this);
    CloseCursor();
    AfterClose(this);
}

void TDataSet::CloseCursor() {
    m_bufferEdited = false;
    InternalClose();
    m_curRow = {};
    m_curIndex = -1;
    m_bof = m_eof = true;
    m_editBuf.clear();
    SetState(dsInactive);
    // Unbinds every field from its buffer slot so that reads after closing yield Null.
    for (TField* f : *m_fields)
        f->SetBufferIndex(-1);
    DestroyDefaultFields(true);
}

void TDataSet::CloseForDestroy() {
    if (Active())
        CloseCursor();
}

// ---- state ----

void TDataSet::SetState(TDataSetState state) {
    if (m_state == state)
        return;
    // Any state change clears the modified flag, so modifications only count once they happen
    // inside the new state.
    m_state = state;
    m_modified = false;
    DataEvent(deUpdateState);
}

void TDataSet::ReadCurrent() {
    // Clamps the index into the current row count; for example, index 5 with 3 rows becomes 2, and
    // with 0 rows the index stays -1 and the current row becomes empty.
    int count = InternalRecordCount();
    if (m_curIndex >= count)
        m_curIndex = count - 1;
    if (m_curIndex < 0 && count > 0)
        m_curIndex = 0;
    m_curRow = m_curIndex >= 0 ? InternalRowAt(m_curIndex) : TBookmark{};
    CalculateFields();
    CurrentRecordChanged();
}

void TDataSet::ClearCalcFields() {
    for (int i = m_storedSlots; i < m_storedSlots + m_calcSlots; ++i)
        m_editBuf[static_cast<std::size_t>(i)] = Variant::Null();
}

// An empty buffer means the dataset is closed, so there is nothing to compute.
void TDataSet::CalculateFields() {
    if (m_editBuf.empty())
        return;
    ClearCalcFields();
    bool any = m_calcSlots > 0;
    if (!any)
        for (TField* f : *m_fields)
            if (f->FieldKind() == fkInternalCalc)
                any = true;
    // Skips work when no calculated or internal-calc field exists, or when there is neither a
    // current row nor an edited buffer to compute from.
    if (!any || (!m_curRow && !m_bufferEdited))
        return;
    TDataSetState saved = m_state;
    // Switching to dsCalcFields is what lets SetFieldValue accept writes to calculated and lookup
    // fields from OnCalcFields; the previous state is restored on both success and failure.
    m_state = dsCalcFields;
    try {
        for (TField* f : *m_fields) {
            if (f->FieldKind() != fkLookup || !f->LookupDataSet() || !f->LookupDataSet()->Active())
                continue;
            // Lookup fields are filled first, before OnCalcFields runs: this record's key values
            // are looked up in the other active dataset, and the result goes into the field's
            // slot.
            Variant keys = FieldValues(f->KeyFields());
            m_editBuf[static_cast<std::size_t>(f->BufferIndex())] =
                f->LookupDataSet()->Lookup(f->LookupKeyFields(), keys, f->LookupResultField());
        }
        OnCalcFields(this);
    } catch (...) {
        m_state = saved;
        throw;
    }
    m_state = saved;
}

// Linear search; returns null when no field is bound to the slot.
TField* TDataSet::FieldOfSlot(int slot) const {
    for (TField* f : *m_fields)
        if (f->BufferIndex() == slot)
            return f;
    return nullptr;
}

// ---- field values ----

Variant TDataSet::GetFieldValue(const TField* field) const {
    int slot = field->BufferIndex();
    if (slot < 0 || m_state == dsInactive)
        return Variant::Null();
    // During OnFilterRecord, stored values come from the candidate row being filtered, and
    // calculated slots read as Null because they were never computed for that row.
    if (m_state == dsFilter)
        return slot < m_storedSlots ? InternalGetValue(m_filterRow, slot) : Variant::Null();
    // Calculated slots, and all slots of a buffer under edit, are read from the buffer; otherwise
    // stored values come straight from the current backing row.
    if (slot >= m_storedSlots || m_bufferEdited)
        return m_editBuf[static_cast<std::size_t>(slot)];
    if (m_curRow)
        return InternalGetValue(m_curRow, slot);
    return Variant::Null();
}

Variant TDataSet::GetOldFieldValue(const TField* field) const {
    int slot = field->BufferIndex();
    if (slot >= 0 && slot < m_storedSlots && m_curRow && m_state != dsInactive)
        return InternalGetOldValue(m_curRow, slot);
    // Falls back to the normal value, except while inserting, where a new record has no old value.
    return m_state == dsInsert ? Variant::Null() : GetFieldValue(field);
}

Variant TDataSet::GetCurFieldValue(const TField* field) const {
    int slot = field->BufferIndex();
    if (slot >= 0 && slot < m_storedSlots && m_curRow && m_state != dsInactive)
        return InternalGetValue(m_curRow, slot);
    return m_state == dsInsert ? Variant::Null() : GetFieldValue(field);
}

void TDataSet::SetFieldValue(TField* field, const Variant& value) {
    CheckActive();
    int slot = field->BufferIndex();
    TFieldKind kind = field->FieldKind();
    bool calcKind = kind == fkCalculated || kind == fkLookup || kind == fkInternalCalc;
    // Inside calculation only calculated kinds may be written, and a value aimed at a stored slot
    // is kept only when the buffer is being edited; otherwise it is dropped.
    if (m_state == dsCalcFields) {
        if (!calcKind)
            DatabaseError(kNotEditing);
        if (slot >= m_storedSlots || m_bufferEdited)
            m_editBuf[static_cast<std::size_t>(slot)] = value;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        DatabaseError(kNotEditing);
    // In set-key mode even read-only data fields can take a value.
    if (kind == fkData && field->ReadOnly() && m_state != dsSetKey)
        DatabaseError("Field '" + field->DisplayName() + "' cannot be modified");
    // Validation runs before the buffer changes, so a rejecting validator leaves the old value in
    // place.
    field->Validate(value);
    m_editBuf[static_cast<std::size_t>(slot)] = value;
    // Only data and internal-calc writes mark the record modified, which later decides whether
    // CheckBrowseMode posts or cancels.
    if (kind == fkData || kind == fkInternalCalc)
        m_modified = true;
    if (m_state != dsSetKey) {
        if (m_autoCalcFields && kind == fkData)
            CalculateFields();
        field->Change();
    }
    DataEvent(deFieldChange, field);
}

// ---- editing ----

void TDataSet::CheckOperation(const std::function<void()>& operation,
                              const TDataSetErrorEvent& event) {
    // Repeats the operation until it succeeds. daFail rethrows the original error, daAbort raises
    // a silent abort, and any other action loops to retry.
    for (;;) {
        try {
            operation();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            event(this, &e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void TDataSet::CheckRequiredFields() {
    for (TField* f : *m_fields)
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseError("Field '" + f->DisplayName() + "' must have a value");
        }
}

void TDataSet::BeginInsertAppend(bool append) {
    // Any pending edit is posted or cancelled first, so only one record is ever being edited.
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError("Cannot modify a read-only dataset");
    BeforeInsert(this);
    BeforeScroll(this);
    // The row that was current is remembered so that Cancel, or a failing OnNewRecord, can return
    // to it.
    m_savedRow = m_curRow;
    int count = InternalRecordCount();
    // Append places the new record past the end and Insert places it at the current position; with
    // 5 rows and the cursor on 2, Append uses 5 and Insert uses 2 (an empty dataset gives 0 for
    // both).
    m_curIndex = append ? count : std::max(m_curIndex, 0);
    m_curRow = {};
    m_editBuf.assign(m_editBuf.size(), Variant::Null());
    // Only the stored part of the buffer is offered to the storage for default values.
    InternalInitRecord(
        std::span<Variant>(m_editBuf.data(), static_cast<std::size_t>(m_storedSlots)));
    m_bufferEdited = true;
    m_bof = m_eof = false;
    SetState(dsInsert);
    try {
        OnNewRecord(this);
    } catch (...) {
        m_bufferEdited = false;
        restoreSavedRow();
        SetState(dsBrowse);
        DataEvent(deDataSetChange);
        throw;
    }
    // Values assigned in OnNewRecord are not counted as modifications, so with no further change
    // CheckBrowseMode cancels the insert instead of posting it.
    m_modified = false;
    DataEvent(deDataSetChange);
    AfterInsert(this);
    AfterScroll(this);
}

void TDataSet::restoreSavedRow() {
    // When the saved row no longer exists, the index is left as it is and ReadCurrent clamps it.
    int index = m_savedRow ? InternalIndexOf(m_savedRow) : -1;
    if (index >= 0)
        m_curIndex = index;
    ReadCurrent();
    m_savedRow = {};
}

void TDataSet::Append() {
    BeginInsertAppend(true);
}

void TDataSet::Insert() {
    BeginInsertAppend(false);
}

void TDataSet::Edit() {
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    CheckActive();
    // Editing an empty dataset turns into an insert.
    if (InternalRecordCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError("Cannot modify a read-only dataset");
    BeforeEdit(this);
    CheckOperation([] {}, OnEditError);
    // Copies the stored values of the current row into the buffer; from then on reads come from
    // the buffer.
    for (int i = 0; i < m_storedSlots; ++i)
        m_editBuf[static_cast<std::size_t>(i)] = InternalGetValue(m_curRow, i);
    m_bufferEdited = true;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    AfterEdit(this);
}

void TDataSet::Post() {
    // UpdateRecord raises outside edit, insert and set-key, so the return below only affects
    // set-key mode.
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    BeforePost(this);
    // Captured before the write because an insert yields a new bookmark, which is used to
    // reposition the cursor afterwards.
    TBookmark row = m_curRow;
    CheckOperation(
        [&] {
            CheckRequiredFields();
            CalculateFields();
            std::span<const Variant> stored(m_editBuf.data(),
                                            static_cast<std::size_t>(m_storedSlots));
            if (m_state == dsInsert)
                row = InternalInsert(m_curIndex, stored);
            else
                InternalModify(m_curRow, stored);
        },
        OnPostError);
    m_bufferEdited = false;
    m_savedRow = {};
    int index = InternalIndexOf(row);
    if (index >= 0)
        m_curIndex = index;
    ReadCurrent();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    AfterPost(this);
}

void TDataSet::Cancel() {
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    BeforeCancel(this);
    // Captured before the flags change: an insert goes back to the row saved when it began, while
    // an edit just rereads the unchanged current row.
    bool inserting = m_state == dsInsert;
    m_bufferEdited = false;
    if (inserting)
        restoreSavedRow();
    else
        ReadCurrent();
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    AfterCancel(this);
}

void TDataSet::Delete() {
    CheckActive();
    // A pending insert is discarded instead of deleted; Cancel returns at once in set-key mode.
    if (m_state == dsInsert || m_state == dsSetKey) {
        Cancel();
        return;
    }
    if (InternalRecordCount() == 0 || !m_curRow)
        DatabaseError("Cannot perform this operation on an empty dataset");
    if (!CanModify())
        DatabaseError("Cannot modify a read-only dataset");
    DataEvent(deCheckBrowseMode);
    BeforeDelete(this);
    BeforeScroll(this);
    CheckOperation([&] { InternalDelete(m_curRow); }, OnDeleteError);
    m_bufferEdited = false;
    // ReadCurrent clamps the index after removal; deleting index 2 of 3 rows leaves 2 rows and
    // moves the cursor to index 1.
    ReadCurrent();
    m_bof = m_eof = InternalRecordCount() == 0;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    AfterDelete(this);
    AfterScroll(this);
}

// Values go to fields by position; empty variants leave their field unchanged, and values beyond
// the field count are ignored.
void TDataSet::SetFields(std::initializer_list<Variant> values) {
    if (m_state != dsEdit && m_state != dsInsert)
        Edit();
    int i = 0;
    for (const Variant& v : values) {
        if (i >= m_fields->Count())
            break;
        if (!v.IsEmpty())
            m_fields->Fields(i)->SetAsVariant(v);
        ++i;
    }
}

void TDataSet::AppendRecord(std::initializer_list<Variant> values) {
    Append();
    SetFields(values);
    Post();
}

void TDataSet::InsertRecord(std::initializer_list<Variant> values) {
    Insert();
    SetFields(values);
    Post();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Lets linked controls react before the state is checked, then commits or discards any edit
    // depending on the modified flag.
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        DatabaseError(kNotEditing);
    // Asks linked controls to push their pending edits into the fields.
    DataEvent(deUpdateRecord);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    InternalRefresh();
    // Repositions on the row that was current before the refresh, if it is still present.
    SetCurrentRow(m_curRow);
}

void TDataSet::Resync() {
    CheckActive();
    ReadCurrent();
    DataEvent(deDataSetChange);
}

void TDataSet::SetCurrentRow(TBookmark row) {
    if (!Active())
        return;
    // If the row is not found, the old index is kept and clamped by ReadCurrent.
    int index = row ? InternalIndexOf(row) : -1;
    if (index >= 0)
        m_curIndex = index;
    ReadCurrent();
    int count = InternalRecordCount();
    if (count == 0)
        m_bof = m_eof = true;
    // No dataset-change broadcast goes out while a record is being edited or inserted.
    if (m_state != dsEdit && m_state != dsInsert)
        DataEvent(deDataSetChange);
}

// ---- filtering and nesting ----

void TDataSet::SetFiltered(bool value) {
    if (m_filtered == value)
        return;
    // Pending edits are resolved before the filter changes, and the cursor then returns to the
    // first record under the new filter.
    if (Active())
        CheckBrowseMode();
    m_filtered = value;
    if (Active()) {
        InternalFilterChanged();
        First();
    }
}

bool TDataSet::RecordAccepted(TBookmark row) {
    if (!m_filtered || !OnFilterRecord.Assigned())
        return true;
    TDataSetState saved = m_state;
    // In filter state, GetFieldValue reads from this row, so the handler sees the candidate record
    // instead of the current one; a handler that does not touch the flag accepts the row.
    m_filterRow = row;
    m_state = dsFilter;
    bool accept = true;
    try {
        OnFilterRecord(this, accept);
    } catch (...) {
        m_state = saved;
        throw;
    }
    m_state = saved;
    return accept;
}

void TDataSet::SetDataSetField(TDataSetField* field) {
    if (field == m_dataSetField)
        return;
    // Only a closed dataset can be re-nested; the previous field loses its link and its removal
    // notification.
    CheckInactive();
    if (m_dataSetField) {
        m_dataSetField->m_nested = nullptr;
        RemoveFreeNotification(m_dataSetField);
    }
    m_dataSetField = field;
    if (field) {
        if (field->m_nested && field->m_nested != this)
            DatabaseError("Field '" + field->DisplayName() + "' already has a nested dataset");
        field->m_nested = this;
        // Registers for removal notices so that Notification can clear the pointer when the field
        // is freed.
        FreeNotification(field);
    }
}

void TDataSet::DataSetFieldDestroyed() {
    if (Active())
        CloseCursor();
    m_dataSetField = nullptr;
}

void TDataSet::ResetCursor() {
    if (!Active())
        return;
    m_bufferEdited = false;
    m_curIndex = InternalRecordCount() > 0 ? 0 : -1;
    ReadCurrent();
    m_bof = true;
    m_eof = InternalRecordCount() == 0;
    if (m_state != dsBrowse)
        SetState(dsBrowse);
    DataEvent(deDataSetChange);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_dataSetField) {
        m_dataSetField = nullptr;
        // While this dataset is itself being destroyed, the cursor is not closed here.
        if (Active() && !ComponentState().Contains(csDestroying))
            CloseCursor();
    }
}

// ---- notifications ----

void TDataSet::AddDataSource(TDataSource* source) {
    // Ignores duplicates, so each source receives every event once.
    if (std::find(m_dataSources.begin(), m_dataSources.end(), source) == m_dataSources.end())
        m_dataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
    std::erase(m_dataSources, source);
}

bool TDataSet::IsLinkedTo(TDataSource* source) const {
    return std::find(m_dataSources.begin(), m_dataSources.end(), source) != m_dataSources.end();
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
    // While controls are disabled, events are swallowed; a layout change or a switch to inactive
    // is remembered so that EnableControls sends deLayoutChange instead of deDataSetChange.
    if (m_disableCount > 0) {
        if (event == deLayoutChange || (event == deUpdateState && m_state == dsInactive))
            m_enableEvent = deLayoutChange;
        return;
    }
    // Copy: a handler may unlink a data source.
    std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* s : sources)
        s->DataEvent(event, field);
}

void TDataSet::DisableControls() {
    // Calls nest; only the outermost call records the starting state and resets the pending event.
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_enableEvent = deDataSetChange;
    }
}

void TDataSet::EnableControls() {
    // Unbalanced calls are ignored, and only the call that brings the count back to zero
    // broadcasts.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // A state change during the disabled period is reported first, then the remembered event is
    // sent if the dataset was active both before and after.
    if (m_disableState != m_state)
        DataEvent(deUpdateState);
    if (m_disableState != dsInactive && m_state != dsInactive)
        DataEvent(m_enableEvent);
}

void TDataSet::FieldListChanged() {
    DataEvent(deFieldListChange);
}

} // namespace rt
