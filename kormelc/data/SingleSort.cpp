// Sorting cdsMain by a clicked column: ascending, then descending on the same column, and back
// to the order in force before the first sort.

#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "lib/AlertLog.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/data/FieldDefs.h"

namespace kc {

using rt::AnsiString;

namespace {

// Fields a client-side index can sort by.
bool isSortable(const rt::TField* field) {
    // Aggregate fields and fields of the listed blob, object, reference and variant types are
    // refused as sort keys.
    if (field->FieldKind() == rt::fkAggregate)
        return false;
    switch (field->DataType()) {
    case rt::ftDataSet:
    case rt::ftADT:
    case rt::ftArray:
    case rt::ftReference:
    case rt::ftBlob:
    case rt::ftMemo:
    case rt::ftGraphic:
    case rt::ftVariant:
        return false;
    default:
        return true;
    }
}

} // namespace

rt::TField* TdmSingle::SortField() const {
    return m_sortFieldName.empty() || !cdsMain->Active() ? nullptr
                                                         : cdsMain->FindField(m_sortFieldName);
}

bool TdmSingle::SortAscending() const {
    if (m_sortFieldName.empty())
        return true;
    // An order set through IndexFieldNames counts as ascending here; only a named index is checked
    // for the descending option.
    if (!cdsMain->IndexFieldNames().empty())
        return true;
    const rt::TIndexDef* index = cdsMain->IndexDefs()->Find(cdsMain->IndexName());
    // If no index definition matches the current index name, the order counts as ascending.
    return !index || !index->Options().Contains(rt::ixDescending);
}

void TdmSingle::SortByField(std::string_view fieldName) {
    // Sorting needs the AllowsSorting hook to be unset or to allow it, and cdsMain to be open.
    if ((SingleHooks.AllowsSorting && !SingleHooks.AllowsSorting()) || !cdsMain->Active())
        return;
    const int before = cdsMain->RecordCount();
    rt::TField* field = fieldName.empty() ? nullptr : cdsMain->FindField(fieldName);
    // An empty or unknown name restores the order saved before the first sort: the named index if
    // there was one, else the saved field list.
    if (!field) {
        if (!m_sortFieldName.empty()) {
            m_sortFieldName.clear();
            if (!m_savedIndexName.empty())
                cdsMain->SetIndexName(m_savedIndexName);
            else
                cdsMain->SetIndexFieldNames(m_savedIndexFields);
        }
    } else {
        // A column sort happens only while the form browses and cdsMain is in browse state, so an
        // insert or an edit is never reordered.
        const bool browsing = !FormHooks.Mode || FormHooks.Mode() == TFormMode::Browse;
        if (!isSortable(field) || !browsing || cdsMain->State() != rt::dsBrowse)
            return;
        // The previous order is saved only on the first sort, so later clicks never overwrite it.
        if (m_sortFieldName.empty()) {
            m_savedIndexFields = cdsMain->IndexFieldNames();
            m_savedIndexName = cdsMain->IndexName();
        }
        // A new column, or the same column while it is descending, sorts ascending by field list.
        // The same column while ascending gets a descending index named after the field.
        if (!rt::SameText(field->FieldName(), m_sortFieldName) || !SortAscending()) {
            cdsMain->SetIndexFieldNames(field->FieldName());
        } else {
            const AnsiString name = field->FieldName();
            if (rt::TIndexDef* index = cdsMain->IndexDefs()->Find(name)) {
                index->SetFields(name);
                index->SetOptions({rt::ixDescending});
                // Selecting the index again rebuilds the order with the updated definition.
                cdsMain->SetIndexName("");
            } else {
                cdsMain->AddIndex(name, name, {rt::ixDescending});
            }
            cdsMain->SetIndexName(name);
        }
        m_sortFieldName = field->FieldName();
    }
    // If the record count is unchanged, nothing more is done. Otherwise the cursor steps forward
    // and back once, and a failure in that step is only logged.
    if (cdsMain->RecordCount() == before)
        return;
    try {
        cdsMain->Next();
        cdsMain->Prior();
    } catch (const std::exception& e) {
        WriteAlert(Brokers ? Brokers->ProgID : AnsiString(), AnsiString(SortAlertTag) + e.what());
    }
}

} // namespace kc
