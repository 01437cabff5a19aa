#pragma once
// TFDbCheckBox: a TBitCheckBox bound to a field. The field's text is compared (ignoring case)
// with the ';'-separated alternatives of ValueChecked, then of ValueUnchecked; no match shows
// grayed, and a grayed box writes null. The first alternative is the one written.

#include <memory>
#include <string_view>

#include "controls/BtChkBox.h"
#include "rt/data/DataSource.h"

namespace kc {

class TFDbCheckBox : public TBitCheckBox {
    RT_CLASS(TFDbCheckBox, TBitCheckBox)
public:
    explicit TFDbCheckBox(rt::TComponent* owner = nullptr);
    ~TFDbCheckBox() override;

    rt::TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(rt::TDataSource* source);
    const rt::AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name);
    rt::TField* Field() const { return m_link->Field(); }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v) { m_link->SetReadOnly(v); }
    const rt::AnsiString& ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(std::string_view v);
    const rt::AnsiString& ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(std::string_view v);
    // Setting it true with a bound field takes the field's display label as the caption.
    bool AutoCaption() const { return m_autoCaption; }
    void SetAutoCaption(bool v);

    // The state the field's value stands for.
    rt::TCheckBoxState StateOfField() const;

    void Click() override;
    // Leaving writes the record; when that fails the focus comes back and the error goes on.
    void DoExit() override;
    void DoKeyDown(rt::Word& key, rt::TShiftState shift) override;

protected:
    void Notification(rt::TComponent* component, rt::TOperation operation) override;

private:
    void dataChange(rt::TObject* sender);
    void updateData(rt::TObject* sender);

    std::unique_ptr<rt::TFieldDataLink> m_link;
    rt::AnsiString m_valueChecked = "Y";
    rt::AnsiString m_valueUnchecked = "N";
    bool m_autoCaption = true;
    bool m_showing = false;
};

} // namespace kc
