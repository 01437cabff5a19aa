#pragma once
// Variant values without copies, for large trees (data packets, wire messages) whose
// elements are made once and handed on: one-dimensional arrays built from, and taken apart
// into, a std::vector<Variant>, and the text of a string read in place.

#include <span>
#include <string_view>
#include <vector>

#include "rt/Variant.h"

namespace rt {

// A one-dimensional varVariant array lowBound..lowBound+n-1 holding the values (moved in; the
// vector is left empty). Raises EVariantError as VarArrayCreate does for a size it refuses.
Variant VarArrayOfMoved(std::vector<Variant>&& values, int lowBound = 0);

// The elements of a one-dimensional varVariant array, in order, and array left Empty. The
// elements are moved out when no other Variant shares the array, copied otherwise. Anything
// else (no array, another element type, more dimensions) gives no elements and is left as it is.
std::vector<Variant> VarArrayTakeItems(Variant& array);

// The elements of a one-dimensional array in index order, valid while array lives unchanged;
// empty for anything else (no array, more dimensions).
std::span<const Variant> VarArrayElements(const Variant& array);

// The bytes of a varString value, valid while v lives unchanged; empty for any other type.
std::string_view VarStringView(const Variant& v);

} // namespace rt
