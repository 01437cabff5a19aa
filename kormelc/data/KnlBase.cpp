// Re-query, cascading delete, fetching on and the empty-field search.

#include "data/KnlBase.h"

#include <exception>
#include <vector>

#include "lib/AlertLog.h"
#include "lib/StrUtils.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Forms.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Wraps recurring dataset chores in free functions and scoped helpers. TWaitCursor remembers the
// screen cursor, shows the hourglass, and restores the remembered cursor in its destructor. Two
// file-local guards do the same kind of pairing around a delete: one for
// DisableControls/EnableControls, one for saving and restoring the dataset's event handlers.
// ReQuery closes a client dataset, sends a [where, order] request and reopens it; it turns any
// exception into an alert plus an optional message. DeleteCascade first empties each active nested
// detail, recursing through the file-local helpers, and then deletes the master row.
TWaitCursor::TWaitCursor() : m_previous(rt::Screen()->Cursor()) {
    rt::Screen()->SetCursor(rt::crHourGlass);
}

TWaitCursor::~TWaitCursor() {
    rt::Screen()->SetCursor(m_previous);
}

namespace {

// Disables the dataset's controls for its lifetime.
class TControlsOff {
public:
    explicit TControlsOff(rt::TDataSet* dataSet) : m_dataSet(dataSet) {
        dataSet->DisableControls();
    }
    ~TControlsOff() { m_dataSet->EnableControls(); }
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    rt::TDataSet* m_dataSet;
};

// Silences the four delete and scroll events for its lifetime.
class TDeleteEventsOff {
public:
    // The four handlers are saved only when active; the destructor passes m_saved to
    // RestoreEventsByName either way, so the inactive case passes a default TSavedEvents.
    TDeleteEventsOff(rt::TDataSet* dataSet, bool active) : m_dataSet(dataSet) {
        if (active)
            m_saved = SaveEventsByName(
                dataSet, {"AfterDelete", "AfterScroll", "BeforeDelete", "BeforeScroll"});
    }
    ~TDeleteEventsOff() { RestoreEventsByName(m_dataSet, m_saved); }
    TDeleteEventsOff(const TDeleteEventsOff&) = delete;
    TDeleteEventsOff& operator=(const TDeleteEventsOff&) = delete;

private:
    rt::TDataSet* m_dataSet;
    TSavedEvents m_saved;
};

// The nested detail datasets of dataSet's current record.
std::vector<rt::TDataSet*> nestedDetails(rt::TDataSet* dataSet) {
    // Only TDataSetField links whose nested dataset is open are collected, so the rows of a closed
    // detail are left untouched.
    std::vector<rt::TDataSet*> details;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (auto* link = dynamic_cast<rt::TDataSetField*>(dataSet->Fields()->Fields(i)))
            if (link->NestedDataSet() && link->NestedDataSet()->Active())
                details.push_back(link->NestedDataSet());
    return details;
}

void deleteCurrent(rt::TDataSet* dataSet) {
    // Every detail is emptied completely before the master row goes, because wholeDataSet is true
    // and a nested dataset has a DataSetField. Recursion reaches details of details, and their
    // events stay attached.
    for (rt::TDataSet* detail : nestedDetails(dataSet))
        DeleteCascade(detail, true, false);
    dataSet->Delete();
}

} // namespace

void ReQuery(rt::TClientDataSet* dataSet, std::string_view condition, std::string_view order,
             AnsiString* failure) {
    // Cleared first, so the caller sees an empty message after success and also when dataSet is
    // null.
    if (failure)
        failure->clear();
    if (!dataSet)
        return;
    try {
        dataSet->Close();
        // Example: condition "  all " trims to "all" and matches AllCondition ignoring case, so an
        // empty where is sent and every row returns. Any other condition is sent untrimmed.
        const AnsiString where =
            rt::SameText(rt::Trim(condition), AllCondition) ? AnsiString() : AnsiString(condition);
        // Built after Close, so the hourglass covers the request and the reopen. Its destructor
        // restores the cursor even when either of them throws.
        const TWaitCursor wait;
        dataSet->DataRequest(rt::VarArrayOf({Variant(where), Variant(order)}));
        dataSet->Open();
    } catch (const std::exception& e) {
        // Once Close has run, a failed request or open leaves the dataset closed.
        WriteAlert(ReQueryAlertSource, e.what(), "D");
        if (failure)
            *failure = e.what();
    }
}

bool DeleteCascade(rt::TDataSet* dataSet, bool wholeDataSet, bool detachEvents) {
    // A null, closed or empty dataset returns false with nothing changed.
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return false;
    const TControlsOff controls(dataSet);
    // Destroyed in reverse order on return: the events are restored first, then the controls are
    // re-enabled.
    const TDeleteEventsOff events(dataSet, detachEvents);
    // A top-level dataset loses only its current row even when wholeDataSet is set.
    if (wholeDataSet && dataSet->DataSetField() != nullptr) {
        dataSet->First();
        // Starts from the first record and deletes until no record remains.
        while (!dataSet->IsEmpty())
            deleteCurrent(dataSet);
    } else {
        deleteCurrent(dataSet);
    }
    return true;
}

void FetchMoreOrLast(rt::TClientDataSet* dataSet) {
    if (!dataSet || !dataSet->Active())
        return;
    // At Eof the next packet is fetched and the cursor is not moved; otherwise the cursor jumps to
    // the last row.
    if (dataSet->Eof())
        dataSet->GetNextPacket();
    else
        dataSet->Last();
}

bool FindFirstEmptyField(rt::TDataSet* dataSet, std::string_view list, rt::TField*& field) {
    // Reset first, so field is null on every false return.
    field = nullptr;
    if (!dataSet)
        return false;
    const int entries = CountFields(list, ";");
    // Entries are numbered from 1. Entries without ':' or for another dataset are skipped, and
    // several entries naming this dataset are searched in list order.
    for (int n = 1; n <= entries; ++n) {
        const AnsiString entry = GetDelimitedField(list, ";", n);
        const std::size_t colon = entry.find(':');
        if (colon == AnsiString::npos ||
            !rt::SameText(rt::Trim(entry.substr(0, colon)), dataSet->Name()))
            continue;
        const AnsiString names = entry.substr(colon + 1);
        for (int f = 1; f <= CountFields(names, ","); ++f) {
            // Example: list "cdsHead:CODE,NAME;cdsBody:QTY" with a dataset named "cdsBody" only
            // checks QTY.
            rt::TField* candidate = dataSet->FindField(rt::Trim(GetDelimitedField(names, ",", f)));
            // Missing, read-only, hidden, calculated or lookup fields are passed over. Text made
            // only of blanks counts as empty.
            if (candidate && !candidate->ReadOnly() && candidate->Visible() &&
                candidate->FieldKind() == rt::fkData && rt::Trim(candidate->AsString()).empty()) {
                field = candidate;
                return true;
            }
        }
    }
    return false;
}

} // namespace kc
