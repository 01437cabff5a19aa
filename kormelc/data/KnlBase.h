#pragma once
// Dataset operations the maintenance framework repeats everywhere: re-querying a client dataset
// with a condition, deleting a record with its nested details, fetching on, finding the first
// empty mandatory field and silencing a dataset's events (SaveDataSetEvents and
// RestoreDataSetEvents of PropUtils.h).

#include <string_view>

#include "lib/PropUtils.h"
#include "rt/Graphics.h"
#include "rt/Types.h"

namespace rt {
class TClientDataSet;
class TDataSet;
class TField;
} // namespace rt

namespace kc {

// The condition that stands for "no condition", ignoring case and surrounding blanks.
inline constexpr std::string_view AllCondition = "All";
// The alert log source of a failed re-query.
inline constexpr std::string_view ReQueryAlertSource = "knlBase-103";

// Shows the hourglass for its lifetime and then the cursor it found.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    rt::TCursor m_previous;
};

// Closes dataSet, sends [condition, order] to its provider and opens it again under the
// hourglass cursor. A failure is written to the alert log, not raised; its message goes to
// failure when given ("" after success).
void ReQuery(rt::TClientDataSet* dataSet, std::string_view condition, std::string_view order,
             rt::AnsiString* failure = nullptr);

// Deletes the current record (every record when wholeDataSet is set and dataSet is a nested
// detail) after deleting, recursively, all records of its nested details. With detachEvents its
// AfterDelete, AfterScroll, BeforeDelete and BeforeScroll handlers are silent meanwhile. False
// when there was nothing to delete.
bool DeleteCascade(rt::TDataSet* dataSet, bool wholeDataSet, bool detachEvents);

// At the end of the fetched rows fetches the next packet; otherwise moves to the last row.
void FetchMoreOrLast(rt::TClientDataSet* dataSet);

// The first field of dataSet's entry in list ("name:F1,F2;other:F3") that exists, may be
// edited, is visible, holds data and whose trimmed text is empty, in field; false when none.
bool FindFirstEmptyField(rt::TDataSet* dataSet, std::string_view list, rt::TField*& field);

} // namespace kc
