// Variant arrays: creation, bounds, element access and resizing.

#include "VariantInternal.h"

namespace rt {

namespace {

// Largest number of elements an array may hold; keeps index arithmetic within int.
constexpr Int64 kMaxElements = INT32_MAX;
// OLE's limit on dimensions.
constexpr std::size_t kMaxDims = 64;

// Empty, Null, Unknown and any type carrying flags are rejected as element types.
bool isValidElementType(TVarType type) {
    switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varError:
    case varBoolean:
    case varVariant:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varString:
        return true;
    default:
        return false;
    }
}

// The running product is checked after each multiply. Because both factors are at most INT32_MAX,
// the Int64 product cannot overflow before the check. For example, three dimensions of 2000 give
// 8e9 elements and throw. A zero-length dimension makes the total 0.
std::size_t countOf(const std::vector<VarArrayBound>& bounds) {
    Int64 count = 1;
    for (const auto& bound : bounds) {
        count *= bound.elementCount;
        if (count > kMaxElements)
            throw EVariantError(kVarArrayCreate);
    }
    return static_cast<std::size_t>(count);
}

// dim is 1-based. Both 0 and anything past the dimension count raise a bounds error.
const VarArrayBound& boundOf(const Variant& v, int dim) {
    const auto& bounds = VariantImpl::array(v).bounds;
    if (dim < 1 || dim > static_cast<int>(bounds.size()))
        VarBoundsError();
    return bounds[dim - 1];
}

} // namespace

VarArrayData::VarArrayData(TVarType elemType, std::vector<VarArrayBound> bounds)
    : elemType(elemType), bounds(std::move(bounds)) {
    // Every element starts as the element type's zero: Integer 0 for Integer arrays, and Empty for
    // Variant arrays.
    items.assign(countOf(this->bounds), VarZeroOf(elemType));
}

// The first index varies fastest. Example: bounds 1..3 by 0..1 with indices (2,1) gives pos 1 at
// stride 1, then pos 1 at stride 3, so offset 4. The subtraction is done in Int64 so an index far
// from lowBound cannot overflow.
std::size_t VarArrayData::offsetOf(std::span<const int> indices) const {
    if (indices.size() != bounds.size())
        VarBoundsError();
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const Int64 pos = Int64{indices[i]} - bounds[i].lowBound;
        if (pos < 0 || pos >= bounds[i].elementCount)
            VarBoundsError();
        offset += static_cast<std::size_t>(pos) * stride;
        stride *= static_cast<std::size_t>(bounds[i].elementCount);
    }
    return offset;
}

const VarArrayData& VariantImpl::array(const Variant& v) {
    if (!v.IsArray())
        throw EVariantError(kVarNotArray);
    return *std::get<Variant::ArrayRef>(v.m_value);
}

VarArrayData& VariantImpl::mutableArray(Variant& v) {
    if (!v.IsArray())
        throw EVariantError(kVarNotArray);
    auto& ref = std::get<Variant::ArrayRef>(v.m_value);
    // This is copy-on-write: an ArrayRef shared with another Variant is cloned before a writable
    // reference is handed out, so writes never show up in copies.
    if (ref.use_count() > 1)
        ref = std::make_shared<VarArrayData>(*ref);
    return *ref;
}

Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elemType) {
    return VarArrayCreate(std::span<const int>(bounds.begin(), bounds.size()), elemType);
}

// bounds holds low,high pairs, one pair per dimension. For example, {0,9, 1,3} makes 10 by 3, so
// 30 elements. An empty or odd-length list, more than 64 dimensions, or a bad element type throws
// kVarArrayCreate.
Variant VarArrayCreate(std::span<const int> bounds, TVarType elemType) {
    if (bounds.empty() || bounds.size() % 2 != 0 || bounds.size() / 2 > kMaxDims ||
        !isValidElementType(elemType))
        throw EVariantError(kVarArrayCreate);
    std::vector<VarArrayBound> dims;
    for (std::size_t i = 0; i < bounds.size(); i += 2) {
        // An empty dimension (high = low - 1) is allowed, as in OLE.
        const Int64 count = Int64{bounds[i + 1]} - bounds[i] + 1;
        // Int64 arithmetic keeps extreme pairs such as INT32_MIN..INT32_MAX from overflowing
        // before the limit check rejects them. Limits are checked per dimension here, and on the
        // total in countOf.
        if (count < 0 || count > kMaxElements)
            throw EVariantError(kVarArrayCreate);
        dims.push_back({bounds[i], static_cast<int>(count)});
    }
    // The tag is the varArray flag combined with the element type.
    return VariantImpl::make(varArray | elemType,
                             std::make_shared<VarArrayData>(elemType, std::move(dims)));
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
    return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

Variant VarArrayOf(std::span<const Variant> values) {
    if (values.size() > static_cast<std::size_t>(kMaxElements))
        throw EVariantError(kVarArrayCreate);
    // Made empty and then given the values, so each element is copied once rather than made
    // Empty and assigned.
    auto data = std::make_shared<VarArrayData>(varVariant, std::vector<VarArrayBound>{{0, 0}});
    // The low bound is 0, so the high bound is size-1; an empty list gives high bound -1. Values
    // are stored as given, without conversion.
    data->bounds[0].elementCount = static_cast<int>(values.size());
    data->items.assign(values.begin(), values.end());
    return VariantImpl::make(varArray | varVariant, std::move(data));
}

int VarArrayDimCount(const Variant& v) {
    // A non-array gives 0 dimensions instead of throwing.
    return v.IsArray() ? static_cast<int>(VariantImpl::array(v).bounds.size()) : 0;
}

int VarArrayLowBound(const Variant& v, int dim) {
    return boundOf(v, dim).lowBound;
}

int VarArrayHighBound(const Variant& v, int dim) {
    const auto& bound = boundOf(v, dim);
    // Int64 keeps low+count-1 from overflowing. An empty dimension reports low-1.
    return static_cast<int>(Int64{bound.lowBound} + bound.elementCount - 1);
}

// Only the last dimension's high bound changes. Since the first index varies fastest, the last
// dimension is outermost, so resizing the flat vector keeps existing elements at their indices.
// Growing adds element-type zeros; shrinking drops the tail.
void VarArrayRedim(Variant& v, int highBound) {
    VarArrayData& data = VariantImpl::mutableArray(v);
    VarArrayBound& last = data.bounds.back();
    const Int64 count = Int64{highBound} - last.lowBound + 1;
    if (count < 0 || count > kMaxElements)
        VarBoundsError();
    const int oldCount = last.elementCount;
    last.elementCount = static_cast<int>(count);
    // If countOf or resize throws, the old count is restored so bounds and items stay in step.
    try {
        data.items.resize(countOf(data.bounds), VarZeroOf(data.elemType));
    } catch (...) {
        last.elementCount = oldCount;
        throw;
    }
}

Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices) {
    return v.GetElement(indices);
}

void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices) {
    v.PutElement(indices, value);
}

Variant Variant::GetElement(std::initializer_list<int> indices) const {
    return GetElement(std::span<const int>(indices.begin(), indices.size()));
}

Variant Variant::GetElement(std::span<const int> indices) const {
    const VarArrayData& data = VariantImpl::array(*this);
    // The number of indices must equal the dimension count. A copy of the element is returned.
    return data.items[data.offsetOf(indices)];
}

void Variant::PutElement(std::initializer_list<int> indices, const Variant& value) {
    PutElement(std::span<const int>(indices.begin(), indices.size()), value);
}

void Variant::PutElement(std::span<const int> indices, const Variant& value) {
    const VarArrayData& shared = VariantImpl::array(*this);
    // The offset is taken from the shared data. The clone has the same layout, so the offset stays
    // valid after unsharing.
    const std::size_t offset = shared.offsetOf(indices);
    // Convert before unsharing so a failed conversion leaves the array untouched.
    Variant stored = shared.elemType == varVariant ? value : VarAsType(value, shared.elemType);
    VariantImpl::mutableArray(*this).items[offset] = std::move(stored);
}

Variant& Variant::operator[](int index) {
    VarArrayData& data = VariantImpl::mutableArray(*this);
    const std::size_t offset = data.offsetOf(std::span<const int>(&index, 1));
    // A live element reference exists from here on. Marking the data unshareable makes later
    // Variant copies clone it instead of sharing it.
    data.shareable = false;
    return data.items[offset];
}

const Variant& Variant::operator[](int index) const {
    const VarArrayData& data = VariantImpl::array(*this);
    // The const form neither unshares nor clears shareable, since nothing can be written through
    // it.
    return data.items[data.offsetOf(std::span<const int>(&index, 1))];
}

} // namespace rt
