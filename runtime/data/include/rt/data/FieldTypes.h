/*
 * The typed field classes each choose the Variant type their values are held as (ValueType) and
 * convert assigned values to it (Normalize). They also override the protected GetAs/SetAs pairs
 * that TField's public accessors forward to. A conversion a class leaves alone keeps TField's
 * default, which raises through AccessError. The typed setters store their result through
 * SetAsVariant. Numeric classes share display and edit formats through TNumericField, and integer
 * classes share one range check whose type bounds SetRange replaces.
 */
#pragma once
// The typed field classes. Included by Field.h.

#include "rt/data/Field.h"

namespace rt {

class TStringField : public TField {
    RT_CLASS(TStringField, TField)
public:
    explicit TStringField(TComponent* owner);
    TVarType ValueType() const override { return varString; }
    Variant Normalize(const Variant& value) const override;
    // Whether trailing blanks are kept (the platform's FixedChar reads keep them).
    bool FixedChar() const { return m_fixedChar; }
    void SetFixedChar(bool value) { m_fixedChar = value; }
    void ResetSettings() override;

protected:
    // A positive Size wins, so a field of Size 8 is shown 8 wide; with Size 0 the width falls back
    // to 20. TField::DisplayWidth only asks for this while no DisplayWidth was set.
    Integer DefaultWidth() const override { return Size() > 0 ? Size() : 20; }
    // Overriding these lets a string field accept and return numbers, booleans and dates, where
    // TField's defaults raise AccessError.
    Integer GetAsInteger() const override;
    void SetAsIntegerValue(Integer v) override;
    double GetAsFloat() const override;
    void SetAsFloatValue(double v) override;
    bool GetAsBoolean() const override;
    void SetAsBooleanValue(bool v) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTimeValue(TDateTime v) override;

private:
    bool m_fixedChar = false;
};

// Inherits the string conversions but holds its value as varOleStr rather than varString.
class TWideStringField : public TStringField {
    RT_CLASS(TWideStringField, TStringField)
public:
    explicit TWideStringField(TComponent* owner);
    TVarType ValueType() const override { return varOleStr; }
    Variant Normalize(const Variant& value) const override;
    WideString AsWideString() const;
    // Goes through SetAsVariant, the same path the other typed setters in this file use.
    void SetAsWideString(const WideString& v) { SetAsVariant(Variant(v)); }

protected:
    // These two bridge the AnsiString API of TField and the wide value the field holds.
    AnsiString GetAsString() const override;
    void SetAsStringValue(std::string_view v) override;
};

// Base of the numeric fields: DisplayFormat/EditFormat and right alignment.
class TNumericField : public TField {
    RT_CLASS(TNumericField, TField)
public:
    explicit TNumericField(TComponent* owner);
    const AnsiString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(std::string_view f) { m_displayFormat = AnsiString(f); }
    const AnsiString& EditFormat() const { return m_editFormat; }
    void SetEditFormat(std::string_view f) { m_editFormat = AnsiString(f); }
    void ResetSettings() override;

private:
    // Kept here so every numeric descendant shares one pair of format strings, which ResetSettings
    // clears with the rest.
    AnsiString m_displayFormat;
    AnsiString m_editFormat;
};

// Integer, Smallint, Word and AutoInc fields: 32-bit values with a range check against
// MinValue/MaxValue (when either is set) or the type's own range.
class TIntegerField : public TNumericField {
    RT_CLASS(TIntegerField, TNumericField)
public:
    explicit TIntegerField(TComponent* owner);
    TVarType ValueType() const override { return varInteger; }
    Variant Normalize(const Variant& value) const override;
    Integer MinValue() const { return m_minValue; }
    void SetMinValue(Integer v) { m_minValue = v; }
    Integer MaxValue() const { return m_maxValue; }
    void SetMaxValue(Integer v) { m_maxValue = v; }
    void ResetSettings() override;

protected:
    // 11 characters fit the widest 32-bit value, "-2147483648".
    Integer DefaultWidth() const override { return 11; }
    // Narrows the bounds checkRange tests against when MinValue and MaxValue are both 0; the
    // defaults below are the full 32-bit range.
    void SetRange(Int64 lo, Int64 hi) {
        m_typeMin = lo;
        m_typeMax = hi;
    }
    AnsiString GetAsString() const override;
    void SetAsStringValue(std::string_view v) override;
    Integer GetAsInteger() const override;
    void SetAsIntegerValue(Integer v) override;
    double GetAsFloat() const override;
    void SetAsFloatValue(double v) override;
    AnsiString GetText(bool displayText) const override;

private:
    // Takes Int64 so a value outside 32 bits can be checked before it is narrowed to Integer.
    void checkRange(Int64 v) const;
    // Both 0 means no user range; then m_typeMin and m_typeMax apply.
    Integer m_minValue = 0;
    Integer m_maxValue = 0;
    Int64 m_typeMin = INT32_MIN;
    Int64 m_typeMax = INT32_MAX;
};

class TSmallintField : public TIntegerField {
    RT_CLASS(TSmallintField, TIntegerField)
public:
    explicit TSmallintField(TComponent* owner);

protected:
    // 6 characters fit "-32768".
    Integer DefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
    RT_CLASS(TWordField, TIntegerField)
public:
    explicit TWordField(TComponent* owner);

protected:
    // 5 characters fit "65535".
    Integer DefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
    RT_CLASS(TAutoIncField, TIntegerField)
public:
    explicit TAutoIncField(TComponent* owner);
};

// Derives from TNumericField, not TIntegerField, so it has no MinValue/MaxValue and no checkRange.
class TLargeintField : public TNumericField {
    RT_CLASS(TLargeintField, TNumericField)
public:
    explicit TLargeintField(TComponent* owner);
    TVarType ValueType() const override { return varInt64; }
    Variant Normalize(const Variant& value) const override;
    Int64 AsLargeInt() const;
    void SetAsLargeInt(Int64 v) { SetAsVariant(Variant(v)); }

protected:
    Integer DefaultWidth() const override { return 15; }
    AnsiString GetAsString() const override;
    void SetAsStringValue(std::string_view v) override;
    Integer GetAsInteger() const override;
    // Widens to Int64 first so the stored Variant is varInt64, matching ValueType.
    void SetAsIntegerValue(Integer v) override { SetAsVariant(Variant(Int64{v})); }
    double GetAsFloat() const override;
    void SetAsFloatValue(double v) override;
    AnsiString GetText(bool displayText) const override;
};

// Float and Currency fields: doubles; Currency switches the default texts to money.
class TFloatField : public TNumericField {
    RT_CLASS(TFloatField, TNumericField)
public:
    explicit TFloatField(TComponent* owner);
    TVarType ValueType() const override { return varDouble; }
    Variant Normalize(const Variant& value) const override;
    bool IsCurrency() const { return m_currency; }
    void SetCurrency(bool value) { m_currency = value; }
    double MinValue() const { return m_minValue; }
    void SetMinValue(double v) { m_minValue = v; }
    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double v) { m_maxValue = v; }
    // Significant digits of the default text (15).
    Integer Precision() const { return m_precision; }
    void SetPrecision(Integer v) { m_precision = v; }
    void ResetSettings() override;

protected:
    AnsiString GetAsString() const override;
    void SetAsStringValue(std::string_view v) override;
    Integer GetAsInteger() const override;
    // Integers take the same path as doubles, so whatever SetAsFloatValue checks applies to them
    // too.
    void SetAsIntegerValue(Integer v) override { SetAsFloatValue(v); }
    double GetAsFloat() const override;
    void SetAsFloatValue(double v) override;
    AnsiString GetText(bool displayText) const override;

private:
    // Chooses money texts in GetText instead of the plain Precision-digit number.
    bool m_currency = false;
    double m_minValue = 0;
    double m_maxValue = 0;
    Integer m_precision = 15;
};

class TCurrencyField : public TFloatField {
    RT_CLASS(TCurrencyField, TFloatField)
public:
    explicit TCurrencyField(TComponent* owner);
};

// Fixed-point values held as Currency.
class TBCDField : public TNumericField {
    RT_CLASS(TBCDField, TNumericField)
public:
    explicit TBCDField(TComponent* owner);
    TVarType ValueType() const override { return varCurrency; }
    Variant Normalize(const Variant& value) const override;
    bool IsCurrency() const { return m_currency; }
    void SetCurrency(bool value) { m_currency = value; }
    Integer Precision() const { return m_precision; }
    void SetPrecision(Integer v) { m_precision = v; }
    void ResetSettings() override;

protected:
    AnsiString GetAsString() const override;
    void SetAsStringValue(std::string_view v) override;
    Integer GetAsInteger() const override;
    // A Currency counts ten-thousandths, so 12 becomes the raw 120000 (12.0000). Widening to Int64
    // before multiplying matters: 2147483647 * 10000 would overflow 32 bits.
    void SetAsIntegerValue(Integer v) override {
        SetAsVariant(Variant(Currency{Int64{v} * 10000}));
    }
    double GetAsFloat() const override;
    void SetAsFloatValue(double v) override { SetAsVariant(Variant(Currency::fromDouble(v))); }
    // Overridden so a Currency is read and stored directly, without the trip through double that
    // TField's default GetAsCurrency/SetAsCurrencyValue take.
    Currency GetAsCurrency() const override;
    void SetAsCurrencyValue(Currency v) override { SetAsVariant(Variant(v)); }
    AnsiString GetText(bool displayText) const override;

private:
    bool m_currency = false;
    Integer m_precision = 0;
};

class TBooleanField : public TField {
    RT_CLASS(TBooleanField, TField)
public:
    explicit TBooleanField(TComponent* owner);
    TVarType ValueType() const override { return varBoolean; }
    Variant Normalize(const Variant& value) const override;
    // "True;False" by default: the texts of true and false.
    const AnsiString& DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(std::string_view v) { m_displayValues = AnsiString(v); }
    void ResetSettings() override;

protected:
    // 5 characters fit "False", the longer of the default texts.
    Integer DefaultWidth() const override { return 5; }
    AnsiString GetAsString() const override;
    void SetAsStringValue(std::string_view v) override;
    bool GetAsBoolean() const override;
    void SetAsBooleanValue(bool v) override { SetAsVariant(Variant(v)); }

private:
    // The two halves of m_displayValues on either side of the ';'.
    AnsiString trueText() const;
    AnsiString falseText() const;
    AnsiString m_displayValues = "True;False";
};

// Date, Time and DateTime fields; DisplayFormat is a FormatDateTime pattern.
class TDateTimeField : public TField {
    RT_CLASS(TDateTimeField, TField)
public:
    explicit TDateTimeField(TComponent* owner);
    // Date, Time and DateTime fields all hold varDate; the subclasses differ only in their default
    // width here.
    TVarType ValueType() const override { return varDate; }
    Variant Normalize(const Variant& value) const override;
    const AnsiString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(std::string_view f) { m_displayFormat = AnsiString(f); }
    void ResetSettings() override;

protected:
    Integer DefaultWidth() const override { return 18; }
    // AsString is the type's edit text, so it never runs OnGetText, unlike Text().
    AnsiString GetAsString() const override { return GetText(false); }
    void SetAsStringValue(std::string_view v) override;
    double GetAsFloat() const override;
    // Passes the double straight on as a TDateTime, so a number assigns as a date-time value.
    void SetAsFloatValue(double v) override { SetAsDateTimeValue(v); }
    TDateTime GetAsDateTime() const override;
    // VarFromDateTime gives varDate, the type ValueType declares.
    void SetAsDateTimeValue(TDateTime v) override { SetAsVariant(VarFromDateTime(v)); }
    AnsiString GetText(bool displayText) const override;

private:
    AnsiString m_displayFormat;
};

class TDateField : public TDateTimeField {
    RT_CLASS(TDateField, TDateTimeField)
public:
    explicit TDateField(TComponent* owner);

protected:
    // 10 characters, against 18 for a full date and time.
    Integer DefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
    RT_CLASS(TTimeField, TDateTimeField)
public:
    explicit TTimeField(TComponent* owner);

protected:
    Integer DefaultWidth() const override { return 10; }
};

// Fixed-size and variable-size byte fields: the bytes as a string value.
class TBytesField : public TField {
    // No ValueType override, so the bytes live in TField's default varString.
    RT_CLASS(TBytesField, TField)
public:
    explicit TBytesField(TComponent* owner);
    Variant Normalize(const Variant& value) const override;
};

class TVarBytesField : public TBytesField {
    RT_CLASS(TVarBytesField, TBytesField)
public:
    explicit TVarBytesField(TComponent* owner);
};

// Also keeps TField's varString value type; IsBlob true is inherited by TMemoField and
// TGraphicField.
class TBlobField : public TField {
    RT_CLASS(TBlobField, TField)
public:
    explicit TBlobField(TComponent* owner);
    bool IsBlob() const override { return true; }
    Variant Normalize(const Variant& value) const override;

protected:
    // Display text "(BLOB)" / "(Blob)" for a value / none, as the platform shows blobs.
    AnsiString GetText(bool displayText) const override;
};

class TMemoField : public TBlobField {
    RT_CLASS(TMemoField, TBlobField)
public:
    explicit TMemoField(TComponent* owner);
};

class TGraphicField : public TBlobField {
    RT_CLASS(TGraphicField, TBlobField)
public:
    explicit TGraphicField(TComponent* owner);
};

// A column holding, per record, a nested dataset: NestedDataSet shows the rows of the current
// record of the master dataset.
class TDataSetField : public TField {
    RT_CLASS(TDataSetField, TField)
public:
    explicit TDataSetField(TComponent* owner);
    ~TDataSetField() override;
    // The detail dataset linked to this field (its DataSetField points here).
    TDataSet* NestedDataSet() const { return m_nested; }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    // Ignores displayText: edit and display text are both "(DATASET)".
    AnsiString GetText(bool) const override { return "(DATASET)"; }

private:
    // TDataSet is a friend so it can set m_nested when a detail dataset links to this field.
    friend class TDataSet;
    TDataSet* m_nested = nullptr;
};

} // namespace rt
