#pragma once
// TDataSource connects a dataset to data links (controls, detail links); TDataLink receives the
// dataset's notifications; TFieldDataLink binds one field to one control.
//
// Deviations from the platform: a link's buffer holds one record (BufferCount 1, ActiveRecord
// 0); the links are told of changes, never asked to scroll their own buffers.

#include <string_view>
#include <vector>

#include "rt/Component.h"
#include "rt/data/DataSet.h"

namespace rt {

class TDataLink;
class TDataSource;

using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;

class TDataSource : public TComponent {
    RT_CLASS(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    // Whether controls may put the dataset into edit mode when the user types.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool value) { m_autoEdit = value; }
    // The dataset's state, dsInactive when disabled or without dataset.
    TDataSetState State() const;
    // Puts the dataset into edit mode when AutoEdit allows and it is browsing.
    void Edit();
    bool IsLinkedTo(TDataSet* dataSet) const;

    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

    void Notification(TComponent* component, TOperation operation) override;

    // ---- used by TDataSet and TDataLink ----
    void DataEvent(TDataEvent event, TField* field);
    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);
    // Forgets the dataset without telling it (the dataset is going away).
    void DetachDataSet();

private:
    void notifyLinks(TDataEvent event, TField* field);
    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_state = dsInactive;
    std::vector<TDataLink*> m_links;
    // Counts additions to and removals from m_links.
    unsigned m_linksChanged = 0;
};

// Receives a data source's notifications; controls and detail links derive from it.
class TDataLink : public TPersistent {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // Open dataset behind an enabled data source.
    bool Active() const { return m_active; }
    int ActiveRecord() const { return 0; }
    int BufferCount() const { return 1; }
    void SetBufferCount(int) {}
    int RecordCount() const;
    // True while the dataset is in edit or insert mode (and the link not read-only).
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    // Puts the dataset into edit mode through the data source's AutoEdit; true when editing.
    bool Edit();
    // Writes the control's value into the record (UpdateData), once per change.
    void UpdateRecord();

    // Called by TDataSource.
    void DataEvent(TDataEvent event, TField* field);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) {
        (void)distance;
        DataSetChanged();
    }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField* field) { (void)field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { (void)field; }
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void updateState();
    TDataSource* m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

// Binds one field (by name) of the data source's dataset to a control.
class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink() = default;

    const AnsiString& FieldName() const { return m_fieldName; }
    void SetFieldName(std::string_view name);
    // The bound field (nullptr when inactive or not found).
    TField* Field() const { return m_field; }
    // The control this link serves (not owned).
    TComponent* Control() const { return m_control; }
    void SetControl(TComponent* control) { m_control = control; }
    // True when the field exists, is writable and the dataset can be modified.
    bool CanModify() const;
    // Like TDataLink::Edit, but leaves the dataset alone when the field cannot be modified.
    bool Edit();
    // Marks the control's value as changed so UpdateRecord writes it.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Drops the control's change and shows the field's value again (OnDataChange).
    void Reset();

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField* field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void updateField();
    AnsiString m_fieldName;
    TField* m_field = nullptr;
    TComponent* m_control = nullptr;
    bool m_modified = false;
};

} // namespace rt
