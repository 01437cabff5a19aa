#pragma once
// The text a saved query condition is stored as (VCONDITION), written from the query window's
// contents and read back into them. Control characters separate the parts:
//
//   grid (page 0):     top rows BEL { field CRLF operator CRLF value CRLF logic BS }
//   advanced (1, 2):   top rows BEL memo ETX { item BS mark TAB } ETX detail ETX detail memo
//
// The text comes back from the server, where anyone with the table's rights may have altered
// it, so the reader checks every part and stops at the first one it cannot read: what it read
// before stays usable, and Error says where and why it stopped.

#include <string_view>
#include <vector>

#include "query/GridCondition.h"
#include "rt/Types.h"

namespace kc {

inline constexpr char ConditionPartSeparator = '\x03';
inline constexpr char ConditionTopRowsSeparator = '\x07';
inline constexpr char ConditionRowSeparator = '\x08';
inline constexpr char ConditionMarkSeparator = '\x09';

// Limits of a text the reader accepts.
inline constexpr std::size_t MaxConditionTextBytes = 256 * 1024;
inline constexpr std::size_t MaxConditionRows = 500;

// One chosen sort field as the sort list shows it ("label<TAB>expression") and its mark.
struct SavedSortItem {
    rt::AnsiString item;
    bool descending = false;
};

// The window's contents a condition text holds.
struct SavedCondition {
    rt::AnsiString topRows;
    // Page 0.
    std::vector<GridRow> rows;
    // Pages 1 and 2.
    rt::AnsiString mainText;
    std::vector<SavedSortItem> sortItems;
    bool detail = false;
    rt::AnsiString detailText;
};

// The result of reading: the parts read before the first fault, and the fault ("" when the
// whole text was read).
struct SavedConditionRead {
    SavedCondition condition;
    rt::AnsiString error;
    bool ok() const { return error.empty(); }
};

// The grid layout: rows whose field or value cell is non-empty and whose text is not blank,
// each cell trimmed of the separators (a cell cannot carry one).
rt::AnsiString WriteGridCondition(std::string_view topRows, const std::vector<GridRow>& rows);
// The advanced layout.
rt::AnsiString WriteAdvancedCondition(const SavedCondition& condition);
// The text of page (0 grid, 1 or 2 advanced).
rt::AnsiString WriteSavedCondition(int page, const SavedCondition& condition);

// Reads a grid text: each row piece trimmed, its lines field, operator, value and (optional)
// logic; empty pieces (rows saved with gaps) are skipped, so the rows come back consecutive.
SavedConditionRead ReadGridCondition(std::string_view text);
// Reads an advanced text; the parts after the memo may be missing.
SavedConditionRead ReadAdvancedCondition(std::string_view text);
// The reader of page; an unknown page is refused.
SavedConditionRead ReadSavedCondition(int page, std::string_view text);

} // namespace kc
