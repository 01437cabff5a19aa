/*
 * Defines the concrete field classes for strings, numbers, booleans, dates, byte buffers, blobs
 * and nested datasets, together with a factory that maps a field type to its class. Each class
 * chooses its data type, and sometimes a size or alignment, in its constructor. Each one overrides
 * Normalize, which SetAsVariant calls before storing, to convert the value, truncate it to Size or
 * range-check it. It also overrides the typed getters and setters and GetText for formatting.
 * Where several types share one class, CreateFieldOfType restores the exact type, and FixedChar
 * for ftFixedChar, after construction.
 */
#include "rt/data/FieldTypes.h"

#include <cmath>

#include "rt/CodePage.h"
#include "rt/DateUtils.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"

namespace rt {

namespace {

// The longest prefix of text of at most size bytes that does not end inside a double-byte
// character of the ACP.
AnsiString truncateMbcs(std::string_view text, int size) {
    // A size of zero or less means no limit, and text that already fits is returned unchanged.
    if (size <= 0 || static_cast<int>(text.size()) <= size)
        return AnsiString(text);
    Cardinal cp = GetACP();
    // In a single-byte code page every byte is one character, so a plain cut is enough.
    if (!IsDoubleByteCodePage(cp))
        return AnsiString(text.substr(0, size));
    // For example, with size 3 and text made of two double-byte characters, the first character
    // brings i to 2. The second would need bytes 2 and 3, so the loop stops and two bytes are
    // kept. A lead byte with no valid trail byte after it counts as one byte.
    int i = 0;
    while (i < size) {
        auto c = static_cast<unsigned char>(text[i]);
        int len = 1;
        if (IsLeadByte(c, cp) && i + 1 < static_cast<int>(text.size()) &&
            IsTrailByte(static_cast<unsigned char>(text[i + 1]), cp))
            len = 2;
        if (i + len > size)
            break;
        i += len;
    }
    return AnsiString(text.substr(0, i));
}

} // namespace

// ---- registration ----

RT_REGISTER_CLASS(TStringField, [](ClassBuilder<TStringField>& b) {
    b.boolean("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar).SetDefault(0);
})
RT_REGISTER_CLASS(TWideStringField)
RT_REGISTER_CLASS(TNumericField, [](ClassBuilder<TNumericField>& b) {
    b.string("DisplayFormat", &TNumericField::DisplayFormat,
             [](TNumericField& f, const AnsiString& v) { f.SetDisplayFormat(v); });
    b.string("EditFormat", &TNumericField::EditFormat,
             [](TNumericField& f, const AnsiString& v) { f.SetEditFormat(v); });
    // Numeric fields register a right-justified default so that it matches their constructor and
    // ResetSettings.
    b.enumeration("Alignment", &TField::Alignment, &TField::SetAlignment, AlignmentNames())
        .SetDefault(taRightJustify);
})
RT_REGISTER_CLASS(TIntegerField, [](ClassBuilder<TIntegerField>& b) {
    b.integer("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).SetDefault(0);
    b.integer("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).SetDefault(0);
})
RT_REGISTER_CLASS(TSmallintField)
RT_REGISTER_CLASS(TWordField)
RT_REGISTER_CLASS(TAutoIncField)
RT_REGISTER_CLASS(TLargeintField)
RT_REGISTER_CLASS(TFloatField, [](ClassBuilder<TFloatField>& b) {
    // The default precision of 15 is the same value that ResetSettings restores.
    b.boolean("currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency).SetDefault(0);
    b.floating("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue);
    b.floating("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
    b.integer("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).SetDefault(15);
})
RT_REGISTER_CLASS(TCurrencyField)
RT_REGISTER_CLASS(TBCDField, [](ClassBuilder<TBCDField>& b) {
    b.boolean("currency", &TBCDField::IsCurrency, &TBCDField::SetCurrency).SetDefault(0);
    b.integer("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).SetDefault(0);
})
RT_REGISTER_CLASS(TBooleanField, [](ClassBuilder<TBooleanField>& b) {
    b.string("DisplayValues", &TBooleanField::DisplayValues,
             [](TBooleanField& f, const AnsiString& v) { f.SetDisplayValues(v); });
})
RT_REGISTER_CLASS(TDateTimeField, [](ClassBuilder<TDateTimeField>& b) {
    b.string("DisplayFormat", &TDateTimeField::DisplayFormat,
             [](TDateTimeField& f, const AnsiString& v) { f.SetDisplayFormat(v); });
})
RT_REGISTER_CLASS(TDateField)
RT_REGISTER_CLASS(TTimeField)
RT_REGISTER_CLASS(TBytesField)
RT_REGISTER_CLASS(TVarBytesField)
RT_REGISTER_CLASS(TBlobField)
RT_REGISTER_CLASS(TMemoField)
RT_REGISTER_CLASS(TGraphicField)
RT_REGISTER_CLASS(TDataSetField)

// ---- strings ----

TStringField::TStringField(TComponent* owner) : TField(owner) {
    SetDataType(ftString);
    // A new string field holds 20 bytes unless Size is changed; Normalize truncates to this
    // length.
    SetSize(20);
}

void TStringField::ResetSettings() {
    TField::ResetSettings();
    // CreateFieldOfType makes FixedChar fields of ftFixedChar.
    m_fixedChar = DataType() == ftFixedChar;
}

Variant TStringField::Normalize(const Variant& value) const {
    // Any value is first turned into a string and then cut to Size bytes without splitting a
    // double-byte character.
    return Variant(truncateMbcs(VarToStr(value), Size()));
}

Integer TStringField::GetAsInteger() const {
    return StrToInt(GetAsString());
}
void TStringField::SetAsIntegerValue(Integer v) {
    SetAsString(IntToStr(v));
}
double TStringField::GetAsFloat() const {
    return StrToFloat(GetAsString());
}
void TStringField::SetAsFloatValue(double v) {
    SetAsString(FloatToStr(v));
}
// Only the first character decides: an empty string is false, and any text starting with T, t, Y
// or y is true.
bool TStringField::GetAsBoolean() const {
    AnsiString s = GetAsString();
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}
void TStringField::SetAsBooleanValue(bool v) {
    SetAsString(v ? "T" : "F");
}
TDateTime TStringField::GetAsDateTime() const {
    return StrToDateTime(GetAsString());
}
void TStringField::SetAsDateTimeValue(TDateTime v) {
    SetAsString(DateTimeToStr(v));
}

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) {
    SetDataType(ftWideString);
}

// Excess characters are dropped from the end. For example, Size 10 with a 7-character value needs
// 14 bytes, so it is cut to 5 characters.
Variant TWideStringField::Normalize(const Variant& value) const {
    WideString w = VarToWideStr(value);
    // Size counts bytes as for the platform's wide fields: two per character.
    if (Size() > 0 && static_cast<int>(w.size()) * 2 > Size())
        w.resize(static_cast<std::size_t>(Size() / 2));
    return Variant(std::move(w));
}

WideString TWideStringField::AsWideString() const {
    return VarToWideStr(GetData());
}

AnsiString TWideStringField::GetAsString() const {
    return WideToAnsi(AsWideString());
}

void TWideStringField::SetAsStringValue(std::string_view v) {
    SetAsVariant(Variant(AnsiToWide(v)));
}

// ---- numbers ----

TNumericField::TNumericField(TComponent* owner) : TField(owner) {
    SetAlignment(taRightJustify);
}

void TNumericField::ResetSettings() {
    TField::ResetSettings();
    // Alignment is set again after the base reset, because TField::ResetSettings sets left
    // justification.
    SetAlignment(taRightJustify);
    m_displayFormat.clear();
    m_editFormat.clear();
}

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftInteger);
}

void TIntegerField::ResetSettings() {
    TNumericField::ResetSettings();
    m_minValue = 0;
    m_maxValue = 0;
}

// A user range applies when either MinValue or MaxValue is non-zero; otherwise the type bounds are
// used. For example, a TSmallintField with no user range rejects 40000 against -32768 to 32767.
void TIntegerField::checkRange(Int64 v) const {
    Int64 lo = m_typeMin, hi = m_typeMax;
    if (m_minValue != 0 || m_maxValue != 0) {
        lo = m_minValue;
        hi = m_maxValue;
    }
    if (v < lo || v > hi)
        RangeError(static_cast<double>(v), static_cast<double>(lo), static_cast<double>(hi));
}

Variant TIntegerField::Normalize(const Variant& value) const {
    // The check runs on the full 64-bit value before narrowing, so an out-of-range value is
    // reported rather than wrapping silently.
    Int64 v = value.AsInt64();
    checkRange(v);
    return Variant(static_cast<Integer>(v));
}

AnsiString TIntegerField::GetAsString() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? AnsiString() : IntToStr(v.AsInt64());
}

// Empty text clears the field; other text is parsed as 64-bit so that Normalize can range-check
// it.
void TIntegerField::SetAsStringValue(std::string_view v) {
    if (v.empty()) {
        Clear();
        return;
    }
    Int64 n = StrToInt64(v);
    SetAsVariant(Variant(n));
}

Integer TIntegerField::GetAsInteger() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? 0 : v.AsInteger();
}

void TIntegerField::SetAsIntegerValue(Integer v) {
    SetAsVariant(Variant(v));
}

double TIntegerField::GetAsFloat() const {
    return GetAsInteger();
}

void TIntegerField::SetAsFloatValue(double v) {
    // The value is rounded to the nearest integer, with halves away from zero, so 2.5 is stored as
    // 3.
    SetAsVariant(Variant(static_cast<Int64>(std::llround(v))));
}

AnsiString TIntegerField::GetText(bool displayText) const {
    Variant v = GetData();
    if (VarIsEmptyOrNull(v))
        return {};
    // Display text always uses DisplayFormat; edit text uses EditFormat when it is set and falls
    // back to DisplayFormat otherwise.
    const AnsiString& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    if (fmt.empty())
        return IntToStr(v.AsInt64());
    return FormatFloat(fmt, static_cast<double>(v.AsInt64()));
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) {
    SetDataType(ftSmallint);
    // These limits become the default range that checkRange uses when no MinValue or MaxValue is
    // set.
    SetRange(-32768, 32767);
}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner) {
    SetDataType(ftWord);
    SetRange(0, 65535);
}

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) {
    SetDataType(ftAutoInc);
}

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftLargeint);
}

// Unlike TIntegerField, there is no range check here; the value is only converted to 64-bit.
Variant TLargeintField::Normalize(const Variant& value) const {
    return Variant(value.AsInt64());
}

Int64 TLargeintField::AsLargeInt() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? 0 : v.AsInt64();
}

AnsiString TLargeintField::GetAsString() const {
    return IsNull() ? AnsiString() : IntToStr(AsLargeInt());
}

void TLargeintField::SetAsStringValue(std::string_view v) {
    if (v.empty())
        Clear();
    else
        SetAsVariant(Variant(StrToInt64(v)));
}

Integer TLargeintField::GetAsInteger() const {
    // The narrowing goes through Variant conversion, so what happens to an out-of-range value
    // depends on Variant::AsInteger.
    return Variant(AsLargeInt()).AsInteger();
}

double TLargeintField::GetAsFloat() const {
    return static_cast<double>(AsLargeInt());
}

void TLargeintField::SetAsFloatValue(double v) {
    SetAsVariant(Variant(static_cast<Int64>(std::llround(v))));
}

AnsiString TLargeintField::GetText(bool displayText) const {
    if (IsNull())
        return {};
    const AnsiString& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    return fmt.empty() ? IntToStr(AsLargeInt())
                       : FormatFloat(fmt, static_cast<double>(AsLargeInt()));
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftFloat);
}

void TFloatField::ResetSettings() {
    TNumericField::ResetSettings();
    // TCurrencyField is the one made with Currency set.
    m_currency = DataType() == ftCurrency;
    m_minValue = 0;
    m_maxValue = 0;
    m_precision = 15;
}

Variant TFloatField::Normalize(const Variant& value) const {
    double v = value.AsDouble();
    // This follows the same rule as integers: both bounds at zero means no limit. For example,
    // MinValue 0 and MaxValue 100 reject 150.
    if ((m_minValue != 0 || m_maxValue != 0) && (v < m_minValue || v > m_maxValue))
        RangeError(v, m_minValue, m_maxValue);
    return Variant(v);
}

AnsiString TFloatField::GetAsString() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? AnsiString() : FloatToStr(v.AsDouble());
}

void TFloatField::SetAsStringValue(std::string_view v) {
    // Whitespace-only text also clears the field, and parsed text is passed through
    // SetAsFloatValue so that the range check still applies.
    if (Trim(v).empty())
        Clear();
    else
        SetAsFloatValue(StrToFloat(v));
}

double TFloatField::GetAsFloat() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? 0.0 : v.AsDouble();
}

void TFloatField::SetAsFloatValue(double v) {
    SetAsVariant(Variant(v));
}

Integer TFloatField::GetAsInteger() const {
    return Variant(GetAsFloat()).AsInteger();
}

AnsiString TFloatField::GetText(bool displayText) const {
    Variant v = GetData();
    if (VarIsEmptyOrNull(v))
        return {};
    double d = v.AsDouble();
    const AnsiString& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    if (!fmt.empty())
        return FormatFloat(fmt, d);
    // Without a format, currency fields use currency style for display text and fixed style for
    // edit text, both with the locale's currency decimals. Other fields use general format at
    // m_precision digits.
    if (m_currency)
        return displayText
                   ? FloatToStrF(d, ffCurrency, m_precision,
                                 DefaultFormatSettings().CurrencyDecimals)
                   : FloatToStrF(d, ffFixed, m_precision, DefaultFormatSettings().CurrencyDecimals);
    return FloatToStrF(d, ffGeneral, m_precision, 0);
}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
    SetDataType(ftCurrency);
    // Currency is switched on here, and ResetSettings keeps it because the data type is
    // ftCurrency.
    SetCurrency(true);
}

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftBCD);
    SetSize(4);
}

void TBCDField::ResetSettings() {
    TNumericField::ResetSettings();
    m_currency = false;
    m_precision = 0;
}

Variant TBCDField::Normalize(const Variant& value) const {
    // Values are stored as Currency, so any precision beyond what Currency holds is lost on write.
    return Variant(value.AsCurrency());
}

Currency TBCDField::GetAsCurrency() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? Currency{} : v.AsCurrency();
}

AnsiString TBCDField::GetAsString() const {
    return IsNull() ? AnsiString() : CurrToStr(GetAsCurrency());
}

void TBCDField::SetAsStringValue(std::string_view v) {
    if (Trim(v).empty())
        Clear();
    else
        SetAsVariant(Variant(StrToCurr(v)));
}

Integer TBCDField::GetAsInteger() const {
    return Variant(GetAsCurrency()).AsInteger();
}

double TBCDField::GetAsFloat() const {
    return GetAsCurrency().toDouble();
}

AnsiString TBCDField::GetText(bool displayText) const {
    if (IsNull())
        return {};
    Currency c = GetAsCurrency();
    const AnsiString& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    if (!fmt.empty())
        return FormatCurr(fmt, c);
    // A fixed 19 digits is used in place of m_precision for currency-style BCD output.
    if (m_currency)
        return FloatToStrF(c.toDouble(), displayText ? ffCurrency : ffFixed, 19,
                           DefaultFormatSettings().CurrencyDecimals);
    return CurrToStr(c);
}

// ---- booleans ----

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
    SetDataType(ftBoolean);
}

void TBooleanField::ResetSettings() {
    TField::ResetSettings();
    // The display pair is true text, then a semicolon, then false text; with no semicolon the
    // whole string is the true text and the false text is empty.
    m_displayValues = "True;False";
}

AnsiString TBooleanField::trueText() const {
    auto p = m_displayValues.find(';');
    return p == AnsiString::npos ? m_displayValues : m_displayValues.substr(0, p);
}

AnsiString TBooleanField::falseText() const {
    auto p = m_displayValues.find(';');
    return p == AnsiString::npos ? AnsiString() : m_displayValues.substr(p + 1);
}

Variant TBooleanField::Normalize(const Variant& value) const {
    return Variant(value.AsBoolean());
}

AnsiString TBooleanField::GetAsString() const {
    Variant v = GetData();
    if (VarIsEmptyOrNull(v))
        return {};
    return v.AsBoolean() ? trueText() : falseText();
}

void TBooleanField::SetAsStringValue(std::string_view v) {
    AnsiString text = Trim(v);
    if (text.empty()) {
        Clear();
        return;
    }
    // A prefix of either text chooses it, as the platform matches partial input.
    auto matches = [&](const AnsiString& candidate) {
        return !candidate.empty() && text.size() <= candidate.size() &&
               SameText(candidate.substr(0, text.size()), text);
    };
    if (matches(trueText()))
        SetAsBooleanValue(true);
    else if (matches(falseText()))
        SetAsBooleanValue(false);
    else
        DatabaseError("'" + text + "' is not a valid boolean value for field '" + DisplayName() +
                      "'");
}

bool TBooleanField::GetAsBoolean() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? false : v.AsBoolean();
}

// ---- dates ----

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) {
    SetDataType(ftDateTime);
}

void TDateTimeField::ResetSettings() {
    TField::ResetSettings();
    m_displayFormat.clear();
}

Variant TDateTimeField::Normalize(const Variant& value) const {
    TDateTime d = VarToDateTime(value);
    // Date fields drop the time part and time fields drop the date part before storing, so the
    // kept part is the only one saved.
    if (DataType() == ftDate)
        d = DateOf(d);
    else if (DataType() == ftTime)
        d = TimeOf(d);
    return VarFromDateTime(d);
}

void TDateTimeField::SetAsStringValue(std::string_view v) {
    if (Trim(v).empty()) {
        Clear();
        return;
    }
    // The parser follows the data type, so a date field does not accept a time-only string through
    // this path.
    TDateTime d = DataType() == ftDate   ? StrToDate(v)
                  : DataType() == ftTime ? StrToTime(v)
                                         : StrToDateTime(v);
    SetAsDateTimeValue(d);
}

double TDateTimeField::GetAsFloat() const {
    return GetAsDateTime();
}

TDateTime TDateTimeField::GetAsDateTime() const {
    Variant v = GetData();
    return VarIsEmptyOrNull(v) ? 0.0 : v.AsDateTime();
}

AnsiString TDateTimeField::GetText(bool displayText) const {
    Variant v = GetData();
    if (VarIsEmptyOrNull(v))
        return {};
    TDateTime d = v.AsDateTime();
    // DisplayFormat applies only to display text; edit text always uses the default date, time or
    // date-time conversion for the type.
    if (displayText && !m_displayFormat.empty())
        return FormatDateTime(m_displayFormat, d);
    switch (DataType()) {
    case ftDate:
        return DateToStr(d);
    case ftTime:
        return TimeToStr(d);
    default:
        return DateTimeToStr(d);
    }
}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) {
    SetDataType(ftDate);
}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) {
    SetDataType(ftTime);
}

// ---- bytes and blobs ----

TBytesField::TBytesField(TComponent* owner) : TField(owner) {
    SetDataType(ftBytes);
    SetSize(16);
}

Variant TBytesField::Normalize(const Variant& value) const {
    AnsiString bytes = VarToStr(value);
    // A byte value longer than Size is truncated to Size bytes; a Size of zero or less means no
    // limit.
    if (Size() > 0 && static_cast<int>(bytes.size()) > Size())
        bytes.resize(static_cast<std::size_t>(Size()));
    return Variant(std::move(bytes));
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner) {
    SetDataType(ftVarBytes);
}

TBlobField::TBlobField(TComponent* owner) : TField(owner) {
    SetDataType(ftBlob);
}

Variant TBlobField::Normalize(const Variant& value) const {
    return Variant(VarToStr(value));
}

AnsiString TBlobField::GetText(bool displayText) const {
    if (!displayText)
        return GetAsString();
    // Display text names the blob kind instead of showing its bytes: "(Memo)" when null and
    // "(MEMO)" when it has data.
    AnsiString name = DataType() == ftMemo ? "Memo" : DataType() == ftGraphic ? "Graphic" : "Blob";
    return "(" + (IsNull() ? name : UpperCase(name)) + ")";
}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) {
    SetDataType(ftMemo);
}

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) {
    SetDataType(ftGraphic);
}

// ---- nested datasets ----

TDataSetField::TDataSetField(TComponent* owner) : TField(owner) {
    SetDataType(ftDataSet);
}

TDataSetField::~TDataSetField() {
    // m_nested is cleared before the callback, so any notification reaching this field during
    // DataSetFieldDestroyed finds no nested dataset.
    if (m_nested) {
        TDataSet* nested = m_nested;
        m_nested = nullptr;
        nested->DataSetFieldDestroyed();
    }
}

void TDataSetField::Notification(TComponent* component, TOperation operation) {
    TField::Notification(component, operation);
    // Clearing on removal means the destructor never calls into a nested dataset that has already
    // been freed.
    if (operation == opRemove && component == m_nested)
        m_nested = nullptr;
}

// ---- factory ----

const TClassInfo* FieldClassOfType(TFieldType type) {
    // Several types share one class: ftFixedChar uses TStringField, and the ftBlob, ftMemo
    // families map to TBlobField and TMemoField. Unlisted types give nullptr.
    switch (type) {
    case ftString:
    case ftFixedChar:
        return &TStringField::StaticClass();
    case ftWideString:
        return &TWideStringField::StaticClass();
    case ftSmallint:
        return &TSmallintField::StaticClass();
    case ftInteger:
        return &TIntegerField::StaticClass();
    case ftWord:
        return &TWordField::StaticClass();
    case ftAutoInc:
        return &TAutoIncField::StaticClass();
    case ftLargeint:
        return &TLargeintField::StaticClass();
    case ftBoolean:
        return &TBooleanField::StaticClass();
    case ftFloat:
        return &TFloatField::StaticClass();
    case ftCurrency:
        return &TCurrencyField::StaticClass();
    case ftBCD:
        return &TBCDField::StaticClass();
    case ftDate:
        return &TDateField::StaticClass();
    case ftTime:
        return &TTimeField::StaticClass();
    case ftDateTime:
        return &TDateTimeField::StaticClass();
    case ftBytes:
        return &TBytesField::StaticClass();
    case ftVarBytes:
        return &TVarBytesField::StaticClass();
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob:
        return &TBlobField::StaticClass();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return &TMemoField::StaticClass();
    case ftGraphic:
        return &TGraphicField::StaticClass();
    case ftDataSet:
        return &TDataSetField::StaticClass();
    default:
        return nullptr;
    }
}

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
    const TClassInfo* cls = FieldClassOfType(type);
    // For a type with no field class, nothing is created.
    if (!cls)
        return nullptr;
    auto* field = static_cast<TField*>(cls->CreateComponent(owner));
    // Each constructor sets its own base type, so shared classes get the exact requested type back
    // here; the cast is valid because ftFixedChar always maps to TStringField.
    if (type == ftFixedChar) {
        field->SetDataType(ftFixedChar);
        static_cast<TStringField*>(field)->SetFixedChar(true);
    } else if (type == ftFmtMemo || type == ftTypedBinary || type == ftOraBlob ||
               type == ftOraClob) {
        field->SetDataType(type);
    }
    return field;
}

} // namespace rt
