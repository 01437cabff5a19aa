// Variant arrays and strings without copies.
#include "rt/VariantDirect.h"

#include <cstdint>

#include "VariantInternal.h"

namespace rt {

// Moves values into a new one-dimensional array of variants starting at lowBound, without copying
// elements. The count and the high bound are checked in 64-bit arithmetic, so lowBound INT32_MAX
// with two values (high bound 2^31) throws instead of wrapping.
Variant VarArrayOfMoved(std::vector<Variant>&& values, int lowBound) {
    if (values.size() > static_cast<std::size_t>(INT32_MAX) ||
        Int64{lowBound} + static_cast<Int64>(values.size()) - 1 > INT32_MAX)
        throw EVariantError(kVarArrayCreate);
    auto data =
        std::make_shared<VarArrayData>(varVariant, std::vector<VarArrayBound>{{lowBound, 0}});
    data->bounds.front().elementCount = static_cast<int>(values.size());
    data->items = std::move(values);
    values.clear();
    return VariantImpl::make(varArray | varVariant, std::move(data));
}

// Anything but a one-dimensional array of variants gives an empty vector and leaves array
// untouched.
std::vector<Variant> VarArrayTakeItems(Variant& array) {
    if (array.Type() != (varArray | varVariant) || VarArrayDimCount(array) != 1)
        return {};
    // A uniquely owned array gives its elements away; a shared one is copied first.
    std::vector<Variant> items = std::move(VariantImpl::mutableArray(array).items);
    array.Clear();
    return items;
}

std::span<const Variant> VarArrayElements(const Variant& array) {
    if (!array.IsArray() || VarArrayDimCount(array) != 1)
        return {};
    return VariantImpl::array(array).items;
}

// The view points into v's stored string and is empty for every other type, wide strings included.
std::string_view VarStringView(const Variant& v) {
    return v.Type() == varString ? std::string_view(VariantImpl::ansi(v)) : std::string_view();
}

} // namespace rt
