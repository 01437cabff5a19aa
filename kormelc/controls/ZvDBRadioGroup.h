#pragma once
// TZvDBRadioGroup: a radio group bound to a field. Item i stands for the code Values[i], or
// for its caption when that line is missing or empty. The group keeps the current code: the
// field's text when the record moves, the clicked item's code when the user picks one; it is
// written back as the field's text.

#include <memory>
#include <string_view>

#include "controls/ZvRadioGroup.h"
#include "rt/StringList.h"
#include "rt/data/DataSource.h"

namespace kc {

class TZvDBRadioGroup : public TZvRadioGroup {
    RT_CLASS(TZvDBRadioGroup, TZvRadioGroup)
public:
    explicit TZvDBRadioGroup(rt::TComponent* owner = nullptr);
    ~TZvDBRadioGroup() override;

    rt::TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(rt::TDataSource* source);
    const rt::AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name);
    rt::TField* Field() const { return m_link->Field(); }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v) { m_link->SetReadOnly(v); }
    // The codes, parallel to Items.
    rt::TStrings* Values() const { return m_values.get(); }
    void SetValues(rt::TStrings* v) { m_values->Assign(v); }
    // The current code.
    const rt::AnsiString& Value() const { return m_value; }
    // The code of item index ("" when there is no such item).
    rt::AnsiString CodeOf(int index) const;

    void Click() override;
    // Leaving writes the record; when that fails the focus comes back and the error goes on.
    void DoExit() override;
    void DoKeyDown(rt::Word& key, rt::TShiftState shift) override;

    // Fires when the current code changes.
    rt::TNotifyEvent OnChange;

protected:
    // The user may change the selection only when the record can be edited.
    bool CanModify() const override;
    void ItemsChanged() override;
    void Loaded() override;
    void Notification(rt::TComponent* component, rt::TOperation operation) override;

private:
    void dataChange(rt::TObject* sender);
    void valuesChanged(rt::TObject* sender);
    void reselect();
    void updateData(rt::TObject* sender);
    // Makes text the current code and selects its item; force re-selects an unchanged code.
    void setValue(const rt::AnsiString& text, bool force);

    std::unique_ptr<rt::TFieldDataLink> m_link;
    std::unique_ptr<rt::TStringList> m_values;
    rt::AnsiString m_value;
    bool m_inSetValue = false;
};

} // namespace kc
