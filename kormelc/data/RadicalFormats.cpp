// The root data module's field display and entry handlers for times, days, months, dates,
// month-days, year-months, years, percentages, seconds and numbers.

#include "data/Brokers.h"
#include "data/FieldFormats.h"
#include "data/RadicalCD.h"
#include "lib/StrUtils.h"
#include "lib/TypedDates.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::TField;

namespace {

// Validators act only on a non-empty value while the field's dataset is edited or inserted.
bool shouldValidate(const TField* field, AnsiString& value) {
    const rt::TDataSet* data = field->DataSet();
    if (!data || (data->State() != rt::dsEdit && data->State() != rt::dsInsert))
        return false;
    // A null field is skipped, and value is only filled when the field is not null.
    if (field->IsNull())
        return false;
    value = field->AsString();
    return !value.empty();
}

bool isDateField(const TField* field) {
    return dynamic_cast<const rt::TDateTimeField*>(field) != nullptr;
}

// A stored text, or the cleared field for nullopt.
void store(TField* field, const std::optional<AnsiString>& text) {
    // A nullopt from a formatter leaves the field null instead of storing an empty string.
    if (text)
        field->SetAsString(*text);
    else
        field->Clear();
}

} // namespace

// The abort happens even when no broker can show the message, so a refused entry never reaches the
// field.
void TdmRadical::refuse(std::string_view code) {
    if (Brokers)
        Brokers->ShowMessageCode("E", code, 2);
    rt::Abort();
}

// ---- Time ----

AnsiString TdmRadical::TimeFieldEditMask() const {
    // Each fixed mask here ends with MaskSuffix.
    return "99:99" + AnsiString(MaskSuffix);
}

void TdmRadical::TimeFieldGetText(TField* Sender, AnsiString& Text, bool) {
    // A null field shows empty text; the formatter is never given a null value.
    Text = Sender->IsNull() ? AnsiString() : TimeDisplayText(Sender->AsString());
}

void TdmRadical::TimeFieldSetText(TField* Sender, const AnsiString& Text) {
    store(Sender, TimeStoredText(Text));
}

void TdmRadical::TimeFieldValidate(TField* Sender) {
    AnsiString value;
    // value is only meaningful when shouldValidate returned true, and the && order guarantees
    // this.
    if (shouldValidate(Sender, value) && !IsValidTimeText(value))
        refuse(MsgInvalidTime);
}

// ---- Day and month ----

AnsiString TdmRadical::DayFieldEditMask() const {
    return "99" + AnsiString(MaskSuffix);
}

void TdmRadical::DayFieldSetText(TField* Sender, const AnsiString& Text) {
    store(Sender, TwoDigitStoredText(Text));
}

void TdmRadical::DayFieldValidate(TField* Sender) {
    AnsiString value;
    // Any day from 1 to 31 passes, whatever the month.
    if (shouldValidate(Sender, value) && !IsNumberBetween(value, 1, 31))
        refuse(MsgInvalidDate);
}

AnsiString TdmRadical::MonthFieldEditMask() const {
    return "99" + AnsiString(MaskSuffix);
}

void TdmRadical::MonthFieldSetText(TField* Sender, const AnsiString& Text) {
    store(Sender, TwoDigitStoredText(Text));
}

void TdmRadical::MonthFieldValidate(TField* Sender) {
    AnsiString value;
    // Only 1 to 12 pass.
    if (shouldValidate(Sender, value) && !IsNumberBetween(value, 1, 12))
        refuse(MsgInvalidMonth);
}

// ---- Date ----

AnsiString TdmRadical::DateFieldEditMask() const {
    // Follows the user's date order and separator, so it changes with DateFormatType.
    return DateEditMask(DateFormatType, DateSeparator);
}

void TdmRadical::DateFieldGetText(TField* Sender, AnsiString& Text, bool) {
    // Cleared first so that a null field shows empty text.
    Text.clear();
    if (Sender->IsNull())
        return;
    const rt::TDateTime date =
        isDateField(Sender) ? Sender->AsDateTime() : CompactStrToDate(Sender->AsString());
    Text = DateToTypedStr(DateFormatType, DateSeparator, date);
}

void TdmRadical::DateFieldSetText(TField* Sender, const AnsiString& Text) {
    if (isDateField(Sender)) {
        const rt::TDateTime date = TypedStrToDate(Text, DateFormatType, DateSeparator);
        // Any result not above 0 clears the field instead of storing it.
        if (date > 0)
            Sender->SetAsDateTime(date);
        else
            Sender->Clear();
        return;
    }
    const AnsiString compact = TypedStrToCompactDate(Text, DateFormatType, DateSeparator);
    // An empty or "0" conversion clears the field.
    if (compact.empty() || compact == "0")
        Sender->Clear();
    else
        Sender->SetAsString(compact);
}

void TdmRadical::DateFieldValidate(TField* Sender) {
    AnsiString value;
    if (!shouldValidate(Sender, value))
        return;
    if (isDateField(Sender))
        value = rt::FormatDateTime("yyyymmdd", Sender->AsDateTime());
    if (!IsValidCompactDate(value))
        refuse(MsgInvalidDate);
}

// ---- Month-day ----

AnsiString TdmRadical::MDFieldEditMask() const {
    return MonthDayEditMask(DateSeparator);
}

void TdmRadical::MDFieldGetText(TField* Sender, AnsiString& Text, bool) {
    Text = Sender->IsNull()
               ? AnsiString()
               : MonthDayDisplayText(DateFormatType, DateSeparator, Sender->AsString());
}

void TdmRadical::MDFieldSetText(TField* Sender, const AnsiString& Text) {
    store(Sender, MonthDayStoredText(DateFormatType, DateSeparator, Text));
}

void TdmRadical::MDFieldValidate(TField* Sender) {
    AnsiString value;
    if (!shouldValidate(Sender, value))
        return;
    rt::Word year = 0, month = 0, day = 0;
    rt::DecodeDate(rt::Date(), year, month, day);
    // The month-day is checked as a full compact date in the current year. The year is zero-padded
    // to four digits and the stored text is appended, so the outcome can depend on the year of the
    // check.
    if (!IsValidCompactDate(IntToZeroStr(4, year) + value))
        refuse(MsgInvalidDate);
}

// ---- Year-month and year ----

AnsiString TdmRadical::YMFieldEditMask() const {
    return YearMonthEditMask(DateFormatType, DateSeparator);
}

void TdmRadical::YMFieldGetText(TField* Sender, AnsiString& Text, bool) {
    Text = Sender->IsNull()
               ? AnsiString()
               : YearMonthDisplayText(DateFormatType, DateSeparator, Sender->AsString());
}

void TdmRadical::YMFieldSetText(TField* Sender, const AnsiString& Text) {
    const TYearMonthEntry entry = YearMonthStoredText(DateFormatType, DateSeparator, Text);
    // A non-empty error code refuses the entry before anything is stored.
    if (!entry.Error.empty())
        refuse(entry.Error);
    store(Sender, entry.Stored);
}

void TdmRadical::YMFieldValidate(TField* Sender) {
    AnsiString value;
    if (!shouldValidate(Sender, value))
        return;
    const AnsiString code = YearMonthError(value);
    // An empty code from YearMonthError means the value is accepted.
    if (!code.empty())
        refuse(code);
}

AnsiString TdmRadical::YearFieldEditMask() const {
    return YearEditMask(DateFormatType);
}

void TdmRadical::YearFieldGetText(TField* Sender, AnsiString& Text, bool) {
    Text = Sender->IsNull() ? AnsiString() : YearDisplayText(DateFormatType, Sender->AsString());
}

void TdmRadical::YearFieldSetText(TField* Sender, const AnsiString& Text) {
    store(Sender, YearStoredText(DateFormatType, Text));
}

// ---- Percent and seconds ----

AnsiString TdmRadical::PercentFieldEditMask() const {
    return "###.##%" + AnsiString(MaskSuffix);
}

void TdmRadical::PercentFieldGetText(TField* Sender, AnsiString& Text, bool) {
    Text = Sender->IsNull() ? AnsiString() : PercentDisplayText(Sender->AsFloat());
}

void TdmRadical::PercentFieldSetText(TField* Sender, const AnsiString& Text) {
    // Unlike the text handlers, this never clears the field; whatever PercentValue returns is
    // stored.
    Sender->SetAsFloat(PercentValue(Text));
}

AnsiString TdmRadical::SecondFieldEditMask() const {
    return "9999:99:99" + AnsiString(MaskSuffix);
}

void TdmRadical::SecondFldGetText(TField* Sender, AnsiString& Text, bool) {
    Text = Sender->IsNull() ? AnsiString() : SecondsDisplayText(Sender->AsInteger());
}

void TdmRadical::SecondFldSetText(TField* Sender, const AnsiString& Text) {
    const std::optional<std::int64_t> seconds = SecondsValue(Text);
    // Text that SecondsValue cannot read is refused; an accepted count is narrowed to rt::Integer.
    if (!seconds)
        refuse(MsgInvalidTime);
    Sender->SetAsInteger(static_cast<rt::Integer>(*seconds));
}

// ---- Date-time and numbers ----

void TdmRadical::DateTimeFieldGetText(TField* Sender, AnsiString& Text, bool) {
    Text.clear();
    if (Sender->IsNull())
        return;
    if (isDateField(Sender)) {
        Text = DateTimeToTypedStr(DateFormatType, DateSeparator, Sender->AsDateTime());
        return;
    }
    const AnsiString stored = Sender->AsString();
    // Only 17-character stored texts are parsed; any other length gives 0, which shows the raw
    // text.
    const rt::TDateTime value = stored.size() == 17 ? CompactStrToDateTime(stored) : 0;
    // A text that is no date-time is shown as it is stored.
    Text = value != 0 ? DateTimeToTypedStr(DateFormatType, DateSeparator, value) : stored;
}

void TdmRadical::NumberFieldDisplayFormat(TField* field, int decimals) const {
    // Non-numeric fields and a nullopt format leave the display format unchanged.
    auto* number = dynamic_cast<rt::TNumericField*>(field);
    const std::optional<AnsiString> format = NumberDisplayFormat(decimals);
    if (number && format)
        number->SetDisplayFormat(*format);
}

void TdmRadical::NumberFieldEditFormat(TField* field) const {
    // Non-numeric fields are left as they are.
    if (auto* number = dynamic_cast<rt::TNumericField*>(field))
        number->SetEditFormat(NumberEditFormatText);
}

} // namespace kc
