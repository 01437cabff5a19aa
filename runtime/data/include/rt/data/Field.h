#pragma once
// TField and its typed descendants: one column of a dataset's current record, with the
// platform's conversions (AsString, AsInteger...), edit and display texts, and the
// OnGetText/OnSetText/OnValidate/OnChange handlers.
//
// A field is a component of the form or data module (its owner) and belongs to a dataset
// (DataSet, or the enclosing dataset node when streamed). Values travel as Variants of one
// canonical type per field type: strings varString, wide strings varOleStr, integer types
// varInteger (Largeint varInt64), Boolean varBoolean, Float/Currency varDouble, BCD
// varCurrency, dates and times varDate, blobs and bytes varString; Null for no value.
//
// Deviations from the platform:
// - Strings are truncated to Size bytes on assignment without splitting a double-byte
//   character of the ACP: a lead byte that would lose its trail byte is dropped too.
// - TBCDField holds a Currency (four decimals), as the platform's TBCDField.Value does.
// - Blob fields hold their bytes as a string value; there are no blob streams.

#include <string_view>

#include "rt/Component.h"
#include "rt/Events.h"
#include "rt/Variant.h"
#include "rt/data/DB.h"

namespace rt {

class TDataSet;
class TField;

using TFieldNotifyEvent = TEvent<void(TField* Sender)>;
using TFieldGetTextEvent = TEvent<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField* Sender, const AnsiString& Text)>;

class TField : public TComponent {
    RT_CLASS(TField, TComponent)
public:
    explicit TField(TComponent* owner);
    ~TField() override;

    // The dataset the field belongs to; setting it moves the field to the end of that
    // dataset's Fields. EDatabaseError while either dataset is open.
    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);

    const AnsiString& FieldName() const { return m_fieldName; }
    void SetFieldName(std::string_view name);
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind);
    TFieldType DataType() const { return m_dataType; }
    // Size in bytes for strings and bytes; 0 for fixed-size types.
    Integer Size() const { return m_size; }
    void SetSize(Integer size);
    // DisplayLabel, or FieldName when none was set.
    AnsiString DisplayLabel() const {
        return m_displayLabel.empty() ? m_fieldName : m_displayLabel;
    }
    void SetDisplayLabel(std::string_view label) { m_displayLabel = AnsiString(label); }
    AnsiString DisplayName() const { return DisplayLabel(); }
    Integer DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : DefaultWidth(); }
    void SetDisplayWidth(Integer width) { m_displayWidth = width; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    const AnsiString& EditMask() const { return m_editMask; }
    void SetEditMask(std::string_view mask) { m_editMask = AnsiString(mask); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment) { m_alignment = alignment; }
    const AnsiString& DefaultExpression() const { return m_defaultExpression; }
    void SetDefaultExpression(std::string_view e) { m_defaultExpression = AnsiString(e); }
    const AnsiString& Origin() const { return m_origin; }
    void SetOrigin(std::string_view origin) { m_origin = AnsiString(origin); }
    TProviderFlags ProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(TProviderFlags flags) { m_providerFlags = flags; }
    // Position among the dataset's fields (-1 without a dataset); setting it reorders them.
    int Index() const;
    void SetIndex(int index);
    // 1-based position among the dataset's fields.
    int FieldNo() const { return Index() + 1; }

    bool Calculated() const { return m_fieldKind == fkCalculated; }
    void SetCalculated(bool value) { SetFieldKind(value ? fkCalculated : fkData); }
    bool Lookup() const { return m_fieldKind == fkLookup; }
    TDataSet* LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet* dataSet);
    const AnsiString& LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(std::string_view f) { m_lookupKeyFields = AnsiString(f); }
    const AnsiString& LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(std::string_view f) { m_lookupResultField = AnsiString(f); }
    const AnsiString& KeyFields() const { return m_keyFields; }
    void SetKeyFields(std::string_view f) { m_keyFields = AnsiString(f); }
    virtual bool IsBlob() const { return false; }

    // ---- values ----
    bool IsNull() const;
    void Clear() { SetAsVariant(Variant::Null()); }
    AnsiString AsString() const { return GetAsString(); }
    void SetAsString(std::string_view v) { SetAsStringValue(v); }
    Integer AsInteger() const { return GetAsInteger(); }
    void SetAsInteger(Integer v) { SetAsIntegerValue(v); }
    double AsFloat() const { return GetAsFloat(); }
    void SetAsFloat(double v) { SetAsFloatValue(v); }
    Currency AsCurrency() const { return GetAsCurrency(); }
    void SetAsCurrency(Currency v) { SetAsCurrencyValue(v); }
    bool AsBoolean() const { return GetAsBoolean(); }
    void SetAsBoolean(bool v) { SetAsBooleanValue(v); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    void SetAsDateTime(TDateTime v) { SetAsDateTimeValue(v); }
    Variant AsVariant() const { return GetAsVariant(); }
    void SetAsVariant(const Variant& v);
    Variant Value() const { return GetAsVariant(); }
    void SetValue(const Variant& v) { SetAsVariant(v); }

    // The text for editing: OnGetText(displayText false) or the type's edit text.
    AnsiString Text() const;
    // Sets the value from edit text: OnSetText when assigned, else AsString := text.
    void SetText(std::string_view text);
    // The text for display: OnGetText(displayText true) or the type's display text.
    AnsiString DisplayText() const;

    // The value before the pending changes of the record (the change log's original).
    Variant OldValue() const;
    // The value being edited (the current value).
    Variant NewValue() const { return Value(); }
    // The value as last posted, without the pending edit; inside a client dataset's
    // OnReconcileError, the value the server holds now.
    Variant CurValue() const;

    // True when the field may be assigned now: not read-only and its dataset can modify.
    bool CanModify() const;
    // Asks the data links to focus the control editing this field.
    void FocusControl();
    // Raises EDatabaseError unless the field's dataset is open.
    void CheckInactive() const;

    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnValidate;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void Notification(TComponent* component, TOperation operation) override;

    // ---- used by TDataSet ----
    // Slot of the value in the dataset's record buffer (assigned when the dataset opens).
    int BufferIndex() const { return m_bufferIndex; }
    void SetBufferIndex(int index) { m_bufferIndex = index; }
    // The variant type values of this field are held as.
    virtual TVarType ValueType() const { return varString; }
    // Converts an assigned value to the canonical type (truncating strings...).
    virtual Variant Normalize(const Variant& value) const;
    // Runs OnValidate while value is visible as the field's value; raising keeps the old one.
    void Validate(const Variant& value);
    // Called by the dataset after a value was stored.
    void Change() { OnChange(this); }
    // Forgets the dataset without telling it (the dataset is going away).
    void DetachDataSet() { m_dataSet = nullptr; }
    // Puts every property a caller may change on an open dataset's field (name, tag, labels,
    // flags, formats, ranges, lookup settings, handlers) back to the value a new field of its
    // class has, for a default field kept across a close to serve the next open.
    virtual void ResetSettings();

protected:
    friend TField* CreateFieldOfType(TFieldType type, TComponent* owner);
    void SetDataType(TFieldType type) { m_dataType = type; }
    virtual Integer DefaultWidth() const { return 10; }
    // Raw access to the current value (Null when none).
    Variant GetData() const;
    void SetData(const Variant& value);
    [[noreturn]] void AccessError(std::string_view typeName) const;
    // Raises EDatabaseError "<value> is not a valid value for field '<name>'. The allowed
    // range is <min> to <max>".
    [[noreturn]] void RangeError(double value, double min, double max) const;

    virtual AnsiString GetAsString() const;
    virtual void SetAsStringValue(std::string_view v);
    virtual Integer GetAsInteger() const { AccessError("Integer"); }
    virtual void SetAsIntegerValue(Integer) { AccessError("Integer"); }
    virtual double GetAsFloat() const { AccessError("Float"); }
    virtual void SetAsFloatValue(double) { AccessError("Float"); }
    virtual Currency GetAsCurrency() const { return Currency::fromDouble(GetAsFloat()); }
    virtual void SetAsCurrencyValue(Currency v) { SetAsFloatValue(v.toDouble()); }
    virtual bool GetAsBoolean() const { AccessError("Boolean"); }
    virtual void SetAsBooleanValue(bool) { AccessError("Boolean"); }
    virtual TDateTime GetAsDateTime() const { AccessError("DateTime"); }
    virtual void SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
    virtual Variant GetAsVariant() const { return GetData(); }
    // The type's own text of the value (no handler).
    virtual AnsiString GetText(bool displayText) const;

private:
    TDataSet* m_dataSet = nullptr;
    AnsiString m_fieldName;
    TFieldKind m_fieldKind = fkData;
    TFieldType m_dataType = ftUnknown;
    Integer m_size = 0;
    AnsiString m_displayLabel;
    Integer m_displayWidth = 0;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    AnsiString m_editMask;
    TAlignment m_alignment = taLeftJustify;
    AnsiString m_defaultExpression;
    AnsiString m_origin;
    TProviderFlags m_providerFlags{pfInUpdate, pfInWhere};
    TDataSet* m_lookupDataSet = nullptr;
    AnsiString m_lookupKeyFields;
    AnsiString m_lookupResultField;
    AnsiString m_keyFields;
    int m_bufferIndex = -1;
    // Set while OnValidate runs: the value being validated.
    const Variant* m_validating = nullptr;
};

// Creates the field class that holds values of type (TStringField for ftString...), owned by
// owner; nullptr for types without a field class.
TField* CreateFieldOfType(TFieldType type, TComponent* owner);
// The field class for a type, or nullptr.
const TClassInfo* FieldClassOfType(TFieldType type);

} // namespace rt

#include "rt/data/FieldTypes.h"
