#pragma once
// Reading the variant arrays the module's calls and the server's answers are made of.

#include <vector>

#include "rt/Variant.h"

namespace host {

// The elements of a one-dimensional array, in order (nothing for anything else).
inline std::vector<rt::Variant> ArrayItems(const rt::Variant& v) {
    std::vector<rt::Variant> out;
    if (!rt::VarIsArray(v) || rt::VarArrayDimCount(v) != 1)
        return out;
    for (int i = rt::VarArrayLowBound(v, 1); i <= rt::VarArrayHighBound(v, 1); ++i)
        out.push_back(v.GetElement({i}));
    return out;
}

} // namespace host
