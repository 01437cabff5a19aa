/*
 * A data source connects one dataset to many data links. It registers with the dataset both as a
 * data source and for free notification, and keeps a cached state. That state is the dataset's
 * state while the source is enabled, and inactive otherwise. The source forwards dataset events to
 * its links and raises OnStateChange, OnDataChange and OnUpdateData. TDataLink turns each event
 * into a virtual call. TFieldDataLink binds one named field and reports through its own events. A
 * link joins by calling SetDataSource, which calls AddDataLink, and both sides unregister in their
 * destructors.
 */
#include "rt/data/DataSource.h"

#include <algorithm>

namespace rt {

RT_REGISTER_CLASS(TDataSource, [](ClassBuilder<TDataSource>& b) {
    // AutoEdit and Enabled are published with a default of 1 (true).
    b.boolean("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).SetDefault(1);
    b.object("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    b.boolean("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).SetDefault(1);
    b.event("OnDataChange", &TDataSource::OnDataChange);
    b.event("OnStateChange", &TDataSource::OnStateChange);
    b.event("OnUpdateData", &TDataSource::OnUpdateData);
})

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    if (m_dataSet) {
        m_dataSet->RemoveDataSource(this);
        m_dataSet->RemoveFreeNotification(this);
        m_dataSet = nullptr;
    }
    // The list is copied because SetDataSource(nullptr) calls RemoveDataLink, which erases from
    // m_links during the loop.
    std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links)
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    // The old dataset is dropped from both the data source and free-notification registrations
    // before the new one is added.
    if (m_dataSet) {
        m_dataSet->RemoveDataSource(this);
        m_dataSet->RemoveFreeNotification(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->AddDataSource(this);
        m_dataSet->FreeNotification(this);
    }
    // deUpdateState recomputes the state and notifies only when it differs from the cached value.
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::DetachDataSet() {
    m_dataSet = nullptr;
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // When the dataset is being freed, its pointer is cleared without calling back into it.
    if (operation == opRemove && component == m_dataSet)
        DetachDataSet();
}

void TDataSource::SetEnabled(bool value) {
    if (m_enabled == value)
        return;
    m_enabled = value;
    DataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const {
    // A disabled source reports dsInactive even while its dataset is active.
    return m_dataSet && m_enabled ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit() {
    // Only with AutoEdit on and the dataset in browse state does the dataset go into edit.
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
    return m_dataSet == dataSet;
}

void TDataSource::AddDataLink(TDataLink* link) {
    // Duplicates are ignored, and the counter moves only when the list really changes.
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end()) {
        m_links.push_back(link);
        ++m_linksChanged;
    }
}

void TDataSource::RemoveDataLink(TDataLink* link) {
    if (std::erase(m_links, link) > 0)
        ++m_linksChanged;
}

void TDataSource::notifyLinks(TDataEvent event, TField* field) {
    // A handler may unlink (and free) links still to be told: once the list changed, each is
    // looked for before it is told.
    const std::vector<TDataLink*> links = m_links;
    // For example, with links A, B and C, if A's handler removes B, the counter has moved, so B is
    // not found and skipped, while C is still found and told.
    const unsigned changed = m_linksChanged;
    for (TDataLink* link : links)
        if (m_linksChanged == changed ||
            std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->DataEvent(event, field);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
    // On a state change the links are told first and OnStateChange fires after them.
    if (event == deUpdateState) {
        TDataSetState state = State();
        if (state == m_state)
            return;
        m_state = state;
        notifyLinks(deUpdateState, nullptr);
        OnStateChange(this);
        return;
    }
    // Other events are dropped while the source is disabled or its cached state is inactive.
    if (!m_enabled || m_state == dsInactive)
        return;
    notifyLinks(event, field);
    // Only deFieldChange passes its field on to OnDataChange.
    if (event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
        event == deDataSetScroll || event == deLayoutChange)
        OnDataChange(this, event == deFieldChange ? field : nullptr);
    else if (event == deUpdateRecord)
        OnUpdateData(this);
}

// ---- TDataLink ----

TDataLink::~TDataLink() {
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddDataLink(this);
    updateState();
}

TDataSet* TDataLink::DataSet() const {
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

int TDataLink::RecordCount() const {
    // A link sees at most one record: 0 while inactive, otherwise min(1, RecordCount).
    return m_active ? std::min(1, DataSet()->RecordCount()) : 0;
}

void TDataLink::SetReadOnly(bool value) {
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    updateState();
}

// Follows the data source's state: ActiveChanged and EditingChanged when they change.
void TDataLink::updateState() {
    bool active = m_dataSource && m_dataSource->State() != dsInactive;
    if (active != m_active) {
        m_active = active;
        ActiveChanged();
    }
    TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    // A read-only link is never editing, even when the dataset is in dsEdit.
    bool editing = !m_readOnly && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

bool TDataLink::Edit() {
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    // The result is the editing flag as it stands after the request.
    return m_editing;
}

bool TFieldDataLink::Edit() {
    // A field link asks for edit only when its bound field can be modified.
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

void TDataLink::UpdateRecord() {
    // While UpdateData runs, m_updating makes field and record changes it causes skip
    // RecordChanged. The flag is cleared on an exception too.
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
    switch (event) {
    case deUpdateState:
        updateState();
        break;
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        // The scroll distance is always passed as 0.
        DataSetScrolled(0);
        break;
    case deLayoutChange:
    case deFieldListChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(field);
        break;
    default:
        break;
    }
}

// ---- TFieldDataLink ----

void TFieldDataLink::SetFieldName(std::string_view name) {
    if (m_fieldName == name)
        return;
    m_fieldName = AnsiString(name);
    updateField();
}

void TFieldDataLink::updateField() {
    TField* field = nullptr;
    // The field is looked up only while the link is active and named, and is otherwise null. A
    // change clears the modified flag and fires OnDataChange.
    if (Active() && !m_fieldName.empty())
        field = DataSet()->FindField(m_fieldName);
    if (field != m_field) {
        m_field = field;
        m_modified = false;
        OnDataChange(this);
    }
}

bool TFieldDataLink::CanModify() const {
    return !ReadOnly() && m_field && m_field->CanModify();
}

void TFieldDataLink::Reset() {
    m_modified = false;
    OnDataChange(this);
}

void TFieldDataLink::ActiveChanged() {
    updateField();
    OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
    OnEditingChange(this);
}

void TFieldDataLink::FocusControl(TField* field) {
    (void)field;
}

void TFieldDataLink::LayoutChanged() {
    updateField();
}

void TFieldDataLink::RecordChanged(TField* field) {
    // A change to some other field is ignored, while a null field, meaning the whole record,
    // refreshes the link.
    if (field && field != m_field)
        return;
    m_modified = false;
    OnDataChange(this);
}

void TFieldDataLink::UpdateData() {
    // Data is written back only when modified. OnUpdateData fires only with a bound field, and the
    // modified flag is cleared either way.
    if (!m_modified)
        return;
    if (m_field)
        OnUpdateData(this);
    m_modified = false;
}

} // namespace rt
