// The required fields: their list, its merging with the user's settings and the check before a
// post, which takes the user to the first empty one.

#include <vector>

#include "config/MT_Doc.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "forms/BaseCF.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"

namespace kc {

using rt::AnsiString;

namespace {

// Splits on separator and trims each piece, keeping empty pieces: "" gives one empty piece, and
// "a;;b" gives "a", "" and "b". Callers skip the empty ones.
std::vector<AnsiString> split(std::string_view text, char separator) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(rt::Trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

struct RequiredEntry {
    AnsiString DataSet;
    std::vector<AnsiString> Fields;
};

// Appends each non-empty name of the comma list that fields does not already hold, comparing with
// SameText, so the first spelling seen is kept. Example: fields {MB001} plus "mb001, MB002" gives
// {MB001, MB002}.
void addFields(std::vector<AnsiString>& fields, std::string_view list) {
    for (AnsiString& name : split(list, ',')) {
        if (name.empty())
            continue;
        bool known = false;
        for (const AnsiString& f : fields)
            known = known || rt::SameText(f, name);
        if (!known)
            fields.push_back(std::move(name));
    }
}

// Each ';' item has the form "DataSet:field,field". Items without a colon, with an empty dataset
// name or with no fields are dropped. When the dataset is already present (compared with
// SameText), its old fields come first and the new ones are appended without duplicates. The entry
// then moves to the end and takes the new item's spelling of the name. Example: [cdsMain:A,
// cdsDetail:X] merged with "cdsmain:B,A" gives [cdsDetail:X, cdsmain:A,B].
void mergeInto(std::vector<RequiredEntry>& entries, std::string_view list) {
    for (const AnsiString& item : split(list, ';')) {
        const std::size_t colon = item.find(':');
        if (colon == AnsiString::npos)
            continue;
        RequiredEntry entry{rt::Trim(item.substr(0, colon)), {}};
        addFields(entry.Fields, item.substr(colon + 1));
        if (entry.DataSet.empty() || entry.Fields.empty())
            continue;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (!rt::SameText(it->DataSet, entry.DataSet))
                continue;
            std::vector<AnsiString> fields = std::move(it->Fields);
            for (const AnsiString& f : entry.Fields)
                addFields(fields, f);
            entry.Fields = std::move(fields);
            // The break right after erase means the loop never touches the erased iterator again.
            // Because names stay unique, at most one entry can match anyway.
            entries.erase(it);
            break;
        }
        entries.push_back(std::move(entry));
    }
}

} // namespace

// Normalises both lists into entries and writes them back as "ds:f1,f2;ds2:f3". Example: current
// "cdsMain:A" and added "cdsDetail:X;cdsMain:B" give "cdsDetail:X;cdsMain:A,B".
AnsiString MergeRequiredFields(std::string_view current, std::string_view added) {
    std::vector<RequiredEntry> entries;
    mergeInto(entries, current);
    mergeInto(entries, added);
    AnsiString merged;
    for (const RequiredEntry& e : entries) {
        if (!merged.empty())
            merged += ";";
        merged += e.DataSet + ":";
        for (std::size_t i = 0; i < e.Fields.size(); ++i)
            merged += (i ? "," : "") + e.Fields[i];
    }
    return merged;
}

// Components that the settings document marks Required='-1' become cdsMain's entry. That entry is
// appended to the existing RequiredFields, and the whole text is merged into itself, which drops
// duplicates and malformed items, so calling this again does not grow the list. A document error,
// or no document, leaves "cdsMain:" without fields, and mergeInto drops it.
void TfrmBase::BuildRequiredFields() {
    AnsiString fields;
    if (const TMT_Doc* doc = SettingsDocument()) {
        try {
            fields = doc->ListIDSuffixes("Components/*[Required='-1']");
        } catch (const EMTDocError&) {
            fields.clear();
        }
    }
    RequiredFields = MergeRequiredFields("", RequiredFields + ";cdsMain:" + fields);
}

// Passes at once for a null dataset, in browse mode (FormMode 0), or when FindFirstEmptyField
// reports nothing. Otherwise it shows message E/000003 with the empty field's display label, moves
// the user to that field and returns false, so the caller can stop the post.
bool TfrmBase::CheckRequired(rt::TDataSet* dataSet) {
    if (!dataSet || FormMode == 0)
        return true;
    rt::TField* empty = nullptr;
    if (!FindFirstEmptyField(dataSet, RequiredFields, empty) || !empty)
        return true;
    Brokers()->ShowMessageCode("E", "000003", 2, false, 936, {empty->DisplayLabel()});
    focusField(dataSet, empty);
    return false;
}

// For a detail dataset whose grid has the focus, only the grid's selected column moves. Otherwise
// the form's components are searched for the first windowed control with published DataSource and
// DataField properties, whose source belongs to dataSet and whose DataField matches the field name
// (compared with SameText).
void TfrmBase::focusField(rt::TDataSet* dataSet, rt::TField* field) {
    auto* grid = dynamic_cast<rt::TDBGrid*>(ActiveControl());
    if (dataSet != MainDataSet() && grid) {
        grid->SetSelectedField(field);
        return;
    }
    // The control bound to the field through a source of the dataset.
    rt::TWinControl* bound = nullptr;
    for (int i = 0; i < ComponentCount() && !bound; ++i) {
        auto* control = dynamic_cast<rt::TWinControl*>(Components(i));
        if (!control || !rt::IsPublishedProp(control, "DataSource") ||
            !rt::IsPublishedProp(control, "DataField"))
            continue;
        auto* source = dynamic_cast<rt::TDataSource*>(rt::GetObjectProp(control, "DataSource"));
        if (source && source->DataSet() == dataSet &&
            rt::SameText(rt::GetStrProp(control, "DataField"), field->FieldName()))
            bound = control;
    }
    if (!bound)
        return;
    // Every tab sheet it sits on comes to the front, outermost last.
    for (rt::TWinControl* p = bound->Parent(); p; p = p->Parent()) {
        auto* sheet = dynamic_cast<rt::TTabSheet*>(p);
        if (!sheet || !sheet->TabVisible())
            continue;
        rt::TPageControl* pages = sheet->PageControl();
        if (!pages || !pages->Visible() || !pages->Enabled())
            break;
        pages->SetActivePage(sheet);
    }
    // The focus itself is set only when CanFocus allows it, after any page switch.
    if (bound->CanFocus())
        bound->SetFocus();
}

} // namespace kc
