#pragma once
// Horizontal alignment of a text in its box, as data fields and plain controls both publish it.

#include <vector>

#include "rt/Types.h"

namespace rt {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The published names of TAlignment's values, in value order.
inline const std::vector<AnsiString>& AlignmentNames() {
    static const std::vector<AnsiString> names{"taLeftJustify", "taRightJustify", "taCenter"};
    return names;
}

} // namespace rt
