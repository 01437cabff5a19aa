// The root data module's code checks: a typed code against the validator service, the names it
// answers written into the record, and a key that must not be used yet.

#include <vector>

#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "lib/DataUtils.h"
#include "lib/StrUtils.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// True only while the field's dataset is being edited or inserted; a field with no dataset counts
// as not editing, so the callers skip their writes.
bool isEditing(const rt::TField* field) {
    const rt::TDataSet* data = field->DataSet();
    return data && (data->State() == rt::dsEdit || data->State() == rt::dsInsert);
}

// The values a code check sends: the field's text unless the caller gave some, always an array.
Variant checkValues(const Variant& values, const AnsiString& text) {
    // An empty, null or blank-string argument falls back to the field's text: values "  " with
    // text "A01" sends ["A01"].
    if (values.IsEmpty() || values.IsNull() ||
        (rt::VarIsStr(values) && rt::Trim(rt::VarToStr(values)).empty()))
        return rt::VarArrayOf({Variant(text)});
    // A single value is wrapped, so 5 is sent as [5]; an array is sent as it is.
    if (!rt::VarIsArray(values))
        return rt::VarArrayOf({values});
    return values;
}

// The comma-separated names of list, trimmed.
std::vector<AnsiString> names(std::string_view list) {
    std::vector<AnsiString> result;
    // The field positions are 1-based: "Name, Unit" gives "Name" and "Unit", each trimmed.
    for (int i = 1; i <= CountFields(list, ","); ++i)
        result.push_back(rt::Trim(GetDelimitedField(list, ",", i)));
    return result;
}

} // namespace

// An empty code passes without asking the service. On a passing answer, result holds the service's
// answer. A failing "E" shows its error and aborts. A failing "W" warns and returns false. Any
// other kind returns false with no message.
bool TdmRadical::CheckCode(rt::TField* field, std::string_view service, std::string_view kind,
                           Variant& result, const Variant& values, std::string_view key) {
    const AnsiString text = field->AsString();
    if (text.empty())
        return true;
    // With no broker, this falls through to the failure handling below.
    if (Brokers && Brokers->CheckValue(service, key, result, checkValues(values, text)))
        return true;
    const std::vector<AnsiString> label{field->DisplayLabel()};
    if (kind == "E") {
        if (Brokers)
            Brokers->ShowMessageCode("E", "000001", 2, false, 936, label);
        rt::Abort();
    }
    if (kind == "W") {
        // With no broker the warning cannot be shown, so a "W" failure aborts.
        if (!Brokers)
            rt::Abort();
        Brokers->ShowMessageCode("W", "000004", 2, true, 936, label);
    }
    return false;
}

bool TdmRadical::CheckCodeAndFill(rt::TField* field, std::string_view service,
                                  std::string_view kind, const Variant& values,
                                  std::string_view fillFields, std::string_view key) {
    Variant result;
    if (!CheckCode(field, service, kind, result, values, key))
        return false;
    // Outside edit or insert the check's success is returned and no field is written.
    if (!isEditing(field))
        return true;
    rt::TDataSet* data = field->DataSet();
    const std::vector<AnsiString> fill = names(fillFields);
    // An empty code passes CheckCode with no answer, so every target field is cleared.
    const bool empty = field->AsString().empty();
    const int answered = rt::VarArrayCount(result);
    for (std::size_t i = 0; i < fill.size(); ++i) {
        rt::TField* target = data->FindField(fill[i]);
        if (!target)
            continue;
        // The answer index follows the name's position even when a name is missing. "A,Gone,C"
        // gives C the answer at index 2, and answers beyond the list are ignored.
        const int at = static_cast<int>(i);
        if (empty)
            ClearField(target);
        else if (at < answered)
            SetFieldText(target, rt::VarToStr(rt::VarArrayItem(result, at)), false);
    }
    return true;
}

bool TdmRadical::CheckUnique(rt::TField* field, std::string_view service, std::string_view kind,
                             std::string_view keyFields, std::string_view key) {
    // Browsing, or an empty value, never counts as a duplicate.
    if (!isEditing(field) || field->AsString().empty())
        return true;
    std::vector<Variant> keyValues;
    if (rt::Trim(keyFields).empty()) {
        // With no key fields, the field's own text is the key. Otherwise the key is each named
        // field's text in order, with "" for a name the dataset lacks.
        keyValues.push_back(Variant(field->AsString()));
    } else {
        for (const AnsiString& name : names(keyFields)) {
            const rt::TField* keyField = field->DataSet()->FindField(name);
            keyValues.push_back(Variant(keyField ? keyField->AsString() : AnsiString()));
        }
    }
    Variant result;
    // The meaning is inverted from CheckCode: the service confirming the key means it is taken. No
    // broker counts as unique.
    if (!Brokers || !Brokers->CheckValue(service, key, result, rt::VarArrayOf(keyValues)))
        return true;
    const std::vector<AnsiString> label{field->DisplayLabel()};
    if (kind == "E") {
        Brokers->ShowMessageCode("E", "000002", 2, false, 936, label);
        rt::Abort();
    }
    // Any kind other than "E" and "W" returns false without a message.
    if (kind == "W")
        Brokers->ShowMessageCode("W", "000005", 2, true, 936, label);
    return false;
}

} // namespace kc
