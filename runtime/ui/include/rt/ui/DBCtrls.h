#pragma once
// Data-aware controls: each binds one field of a data source's dataset through a
// TFieldDataLink (DataSource + DataField) and follows the record as the dataset moves.
//
// Deviations from the platform:
// - TDBEdit: the edit is read-only when the link is ReadOnly or the field/dataset cannot be
//   modified (the platform keeps it writable and refuses keys). It takes its EditMask from
//   the field (masked edit rules, see Mask.h); an incomplete masked text raises EMaskError
//   on exit and stays in the edit.
// - TDBMemo holds the field's AsString; it writes on exit or when the record is posted.
// - TDBCheckBox and TDBEdit write their value on exit or when the record is posted, as on the
//   platform; a value that fails (OnSetText/OnValidate raising) propagates from Exit/Post.
// - TDBDateTimeCombo is an edit with date validation, no drop-down calendar. A string field
//   holds the date as "YYYYMMDD"; a date field holds the date itself.

#include <memory>
#include <string_view>

#include "rt/StringList.h"
#include "rt/data/DataSource.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Mask.h"
#include "rt/ui/StdCtrls.h"

namespace rt {

// A label showing the field's DisplayText.
class TDBText : public TLabel {
    RT_CLASS(TDBText, TLabel)
public:
    explicit TDBText(TComponent* owner = nullptr);
    ~TDBText() override;

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void dataChange(TObject* sender);
    std::unique_ptr<TFieldDataLink> m_link;
};

// An edit bound to a field: shows the edit text while the dataset edits and the display text
// otherwise; typing starts editing through the data source's AutoEdit.
class TDBEdit : public TCustomMaskEdit {
    RT_CLASS(TDBEdit, TCustomMaskEdit)
public:
    explicit TDBEdit(TComponent* owner = nullptr);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }
    // The link's read-only flag (the edit is also read-only when the field cannot change).
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v);
    TFieldDataLink* DataLink() const { return m_link.get(); }

    // Drops the typed change and shows the field again (what Escape does).
    void Reset();

    void DoExit() override;
    void DoKeyDown(Word& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;

protected:
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;
    // The text shown for the field; editing selects the edit text.
    virtual AnsiString FieldToText(TField* field, bool editing) const;
    // Writes the edit's text into the field.
    virtual void TextToField(TField* field, const AnsiString& text);

private:
    void dataChange(TObject* sender);
    void editingChange(TObject* sender);
    void updateData(TObject* sender);
    void updateReadOnly();
    void showField();

    std::unique_ptr<TFieldDataLink> m_link;
    bool m_showing = false;
    int m_ownMaxLength = 0;
};

// A date edit over a date field or a "YYYYMMDD" string field: shows ShortDateFormat text,
// accepts a typed date (EConvertError on exit when the text is not a date; empty clears).
class TDBDateTimeCombo : public TDBEdit {
    RT_CLASS(TDBDateTimeCombo, TDBEdit)
public:
    using TDBEdit::TDBEdit;

protected:
    AnsiString FieldToText(TField* field, bool editing) const override;
    void TextToField(TField* field, const AnsiString& text) override;
};

// A memo bound to a (memo or string) field.
class TDBMemo : public TCustomMemo {
    RT_CLASS(TDBMemo, TCustomMemo)
public:
    explicit TDBMemo(TComponent* owner = nullptr);
    ~TDBMemo() override;

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v);
    TFieldDataLink* DataLink() const { return m_link.get(); }

    void DoExit() override;
    void DoKeyDown(Word& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;

protected:
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void dataChange(TObject* sender);
    void editingChange(TObject* sender);
    void updateData(TObject* sender);
    void updateReadOnly();
    void showField();

    std::unique_ptr<TFieldDataLink> m_link;
    bool m_showing = false;
};

// A check box bound to a field: checked when the field's text is ValueChecked (or the Boolean
// field is true), unchecked for ValueUnchecked, grayed otherwise. ValueChecked and
// ValueUnchecked may list several values separated by ';' (the first is stored).
class TDBCheckBox : public TCheckBox {
    RT_CLASS(TDBCheckBox, TCheckBox)
public:
    explicit TDBCheckBox(TComponent* owner = nullptr);
    ~TDBCheckBox() override;

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v) { m_link->SetReadOnly(v); }
    const AnsiString& ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(std::string_view v);
    const AnsiString& ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(std::string_view v);

    void Click() override;
    void DoExit() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void dataChange(TObject* sender);
    void updateData(TObject* sender);

    std::unique_ptr<TFieldDataLink> m_link;
    AnsiString m_valueChecked = "True";
    AnsiString m_valueUnchecked = "False";
    bool m_showing = false;
};

// A radio group bound to a field: item i stands for Values[i] (or, without that line, for the
// item's caption); a value no item stands for checks none.
class TDBRadioGroup : public TCustomRadioGroup {
    RT_CLASS(TDBRadioGroup, TCustomRadioGroup)
public:
    explicit TDBRadioGroup(TComponent* owner = nullptr);
    ~TDBRadioGroup() override;

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v) { m_link->SetReadOnly(v); }
    TStrings* Values() const { return m_values.get(); }
    void SetValues(TStrings* v) { m_values->Assign(v); }
    // The value the checked item stands for (empty when none is checked).
    AnsiString Value() const;

    void Click() override;
    void DoExit() override;

protected:
    bool CanModify() const override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void dataChange(TObject* sender);
    void updateData(TObject* sender);
    AnsiString valueOf(int index) const;

    std::unique_ptr<TFieldDataLink> m_link;
    std::unique_ptr<TStringList> m_values;
    bool m_showing = false;
};

// A combo box bound to a code field. Each line of Items is "display<TAB>code" (a line without
// a tab is both); the list shows the display parts and the field stores the code.
// In the csDropDown style typed text is stored as the code of the item whose display text it
// matches (ignoring case), else as typed; csDropDownList only stores item codes. A stored code
// no item has is shown as it is (csDropDown) or as no selection (csDropDownList).
class TDBComboBox : public TCustomComboBox {
    RT_CLASS(TDBComboBox, TCustomComboBox)
public:
    explicit TDBComboBox(TComponent* owner = nullptr);
    ~TDBComboBox() override;

    TDataSource* DataSource() const { return m_link->DataSource(); }
    void SetDataSource(TDataSource* source);
    const AnsiString& DataField() const { return m_link->FieldName(); }
    void SetDataField(std::string_view name) { m_link->SetFieldName(name); }
    TField* Field() const { return m_link->Field(); }
    bool ReadOnly() const { return m_link->ReadOnly(); }
    void SetReadOnly(bool v) { m_link->SetReadOnly(v); }
    // The "display<TAB>code" lines (the inherited Items hold the display parts).
    TStrings* Items() const { return m_mapItems.get(); }
    void SetItems(TStrings* v) { m_mapItems->Assign(v); }

    // The display text of a code (the code itself when no item has it).
    AnsiString DisplayOfCode(std::string_view code) const;
    // The code of a display text (ignoring case); found says whether an item matched.
    AnsiString CodeOfDisplay(std::string_view display, bool* found = nullptr) const;
    // The index of the item with code, or -1.
    int IndexOfCode(std::string_view code) const;

    void DoExit() override;
    void DoKeyDown(Word& key, TShiftState shift) override;

protected:
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void itemsChanged(TObject* sender);
    void dataChange(TObject* sender);
    void updateData(TObject* sender);
    AnsiString codeAt(int index) const;

    std::unique_ptr<TFieldDataLink> m_link;
    std::unique_ptr<TStringList> m_mapItems;
    bool m_showing = false;
};

// True when text equals one of the ';'-separated values (case-insensitive).
bool MatchesValueList(std::string_view text, std::string_view values);

} // namespace rt
