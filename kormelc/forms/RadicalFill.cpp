// The maintenance form root's writing of picked values and phrases into the record, and the
// re-linking of data sources.

#include <vector>

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "lib/AlertLog.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/VariantItems.h"
#include "rt/data/DataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// Splits a comma list into trimmed names and keeps empty entries, so each name stays at the same
// position as its value from the lookup. For example, "A, B,,C" gives A, B, an empty name and C,
// and an empty list gives one empty name.
std::vector<AnsiString> splitNames(std::string_view list) {
    std::vector<AnsiString> names;
    for (std::string_view rest = list;;) {
        const auto comma = rest.find(',');
        names.push_back(rt::Trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return names;
}

// The elements of a one-dimensional array; a value that is no array is one element.
std::vector<Variant> elementsOf(const Variant& list) {
    if (rt::VarArrayDimCount(list) == 1)
        return rt::VarArrayItems(list);
    if (rt::VarIsEmptyOrNull(list))
        return {};
    return {list};
}

// Removes every comma and passes all other characters through, dots included, so "1,234.50"
// becomes "1234.50".
AnsiString withoutThousands(const AnsiString& text) {
    AnsiString plain;
    for (char c : text)
        if (c != ',')
            plain += c;
    return plain;
}

} // namespace

// Sends the typed text and the field list to the broker's lookup, then writes each returned row
// into the dataset by matching the n-th value to the n-th name. When names and values differ in
// count, the shorter one decides how many are written, and names with no field in the dataset are
// skipped.
void TfrmRadical::FillFromPick(rt::TField* field, std::string_view fieldList,
                               TLookupRequest request) {
    if (!field || !field->DataSet())
        return;
    try {
        auto* edit = dynamic_cast<rt::TCustomEdit*>(ActiveControl());
        AnsiString typed = edit ? edit->Text() : field->AsString();
        // Only float and currency fields lose their thousands separators. Other types keep the
        // text as it was typed or as the field held it.
        if (field->DataType() == rt::ftFloat || field->DataType() == rt::ftCurrency)
            typed = withoutThousands(typed);
        request.TypedText = typed;
        request.FieldList = AnsiString(fieldList);
        // A scalar result becomes one row holding one value. An empty or null result gives no
        // rows, so nothing is written and the dataset keeps its state.
        const std::vector<Variant> rows = elementsOf(m_brokers->OpenLookup(request));
        const std::vector<AnsiString> names = splitNames(fieldList);
        rt::TDataSet* data = field->DataSet();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::vector<Variant> values = elementsOf(rows[r]);
            // This flag turns false only after a field was found and set, so in each row the edit
            // shows the first value that actually landed in a field.
            bool first = true;
            for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
                rt::TField* target = data->FindField(names[i]);
                if (!target)
                    continue;
                target->SetValue(values[i]);
                if (first && edit) {
                    edit->SetText(rt::VarToStr(values[i]));
                    edit->SelectAll();
                }
                first = false;
            }
            // Every row except the last is posted and followed by a freshly appended record. Three
            // rows fill the current record and two appended ones, and the last one is left
            // unposted.
            if (r + 1 < rows.size()) {
                data->Post();
                data->Append();
            }
        }
    } catch (const rt::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        WriteAlert(PickAlertSource, e.what(), "D");
        throw;
    }
}

// Replaces the field's text with the broker's phrase for its current text. A null field or an
// empty phrase leaves everything untouched.
void TfrmRadical::FillFromPhrase(rt::TField* field) {
    if (!field)
        return;
    const AnsiString phrase = m_brokers->GetPhrase(field->AsString());
    if (phrase.empty())
        return;
    // The read-only flag is lifted only for the write and is put back on both the normal path and
    // the exception path, so the field ends with the flag it had.
    const bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    try {
        field->SetAsString(phrase);
    } catch (...) {
        field->SetReadOnly(readOnly);
        throw;
    }
    field->SetReadOnly(readOnly);
}

// Rebinds any owned component whose published DataSource is a different object with the same name,
// compared case-insensitively. Components without that property, with no source, or already on
// dataSource are left alone.
void TfrmRadical::RelinkDataSources(rt::TDataSource* dataSource) {
    if (!dataSource)
        return;
    for (int i = 0; i < ComponentCount(); ++i) {
        rt::TComponent* component = Components(i);
        if (!rt::IsPublishedProp(component, "DataSource"))
            continue;
        auto* current = dynamic_cast<rt::TDataSource*>(rt::GetObjectProp(component, "DataSource"));
        if (current && current != dataSource && rt::SameText(current->Name(), dataSource->Name()))
            rt::SetObjectProp(component, "DataSource", dataSource);
    }
}

} // namespace kc
