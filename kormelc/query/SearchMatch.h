#pragma once
// The find dialog's comparison of one grid cell with the searched text, and the walk over a
// grid's records that looks for the next matching cell.

#include <functional>
#include <string_view>

#include "rt/Types.h"

namespace rt {
class TDBGrid;
} // namespace rt

namespace kc {

// Makes two texts comparable (the traditional/simplified fold); applied to both sides.
using TTextFold = std::function<rt::AnsiString(std::string_view)>;

struct TSearchMatchRule {
    bool CaseSensitive = false;
    // The whole cell must equal the text (else the text must occur in it).
    bool WholeWords = false;
    // Applied to cell and text before comparing; none when empty.
    TTextFold Fold;
};

// True when cell (the grid's display text) matches text: the cell's trailing blanks do not
// count; unless case-sensitive both sides are upper-cased; the text is found only at character
// starts of double-byte text. An empty text matches only a blank cell, and only in
// whole-words mode.
bool SearchCellMatches(std::string_view cell, std::string_view text, const TSearchMatchRule& rule);

// The fold under which traditional and simplified characters read the same, by the process's
// GB/Big5 tables in the process's code page.
TTextFold ChineseScriptFold();

// Where a search starts and which way it goes.
struct TSearchWalk {
    // From the first record (the last when backward) instead of the one after the cursor.
    bool FromBeginning = false;
    bool Backward = false;
};

// Moves the grid's dataset to the next record whose cell of fieldName matches text and returns
// true; returns false and leaves the cursor where it was when none does (also for a field the
// dataset lacks). The cell is the grid's text of the column showing the field, else the
// field's display text. Pending edits are posted or cancelled first and the controls stay
// quiet during the walk, which steps with the dataset's own Next and Prior: whether they fetch
// further packets is the dataset's affair.
bool SearchGridRow(rt::TDBGrid& grid, std::string_view fieldName, std::string_view text,
                   const TSearchWalk& walk, const TSearchMatchRule& rule);

} // namespace kc
