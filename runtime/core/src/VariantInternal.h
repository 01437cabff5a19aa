#pragma once
// Private parts of the Variant shared by its source files: the array storage and access to the
// stored value.

#include <span>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Variant.h"

namespace rt {

// Bounds of one array dimension.
struct VarArrayBound {
    int lowBound = 0;
    int elementCount = 0;
};

// Elements of a variant array. The first index varies fastest, as in an OLE safe array, so the
// last dimension can grow or shrink without moving elements.
class VarArrayData {
public:
    VarArrayData(TVarType elemType, std::vector<VarArrayBound> bounds);

    TVarType elemType;
    std::vector<VarArrayBound> bounds;
    std::vector<Variant> items;
    // Cleared once a reference to an element was handed out: copies of the owning Variant then
    // copy the elements instead of sharing them.
    bool shareable = true;

    // Position of an element in items; raises the bounds error for a wrong index or count.
    std::size_t offsetOf(std::span<const int> indices) const;
};

// Access to a Variant's storage for the implementation files.
class VariantImpl {
public:
    static const Variant::Storage& storage(const Variant& v) { return v.m_value; }
    static Variant make(TVarType type, Variant::Storage value) {
        return Variant(type, std::move(value));
    }
    static Int64 integer(const Variant& v) { return std::get<Int64>(v.m_value); }
    static double real(const Variant& v) { return std::get<double>(v.m_value); }
    static const AnsiString& ansi(const Variant& v) { return std::get<AnsiString>(v.m_value); }
    static const WideString& wide(const Variant& v) { return std::get<WideString>(v.m_value); }
    static const DispatchRef& dispatch(const Variant& v) {
        return std::get<DispatchRef>(v.m_value);
    }
    static const VarArrayData& array(const Variant& v);
    // The array for writing: unshared first when other Variants share it.
    static VarArrayData& mutableArray(Variant& v);
};

// The value a new array element of type type starts with.
Variant VarZeroOf(TVarType type);

[[noreturn]] void VarCastError(TVarType from, TVarType to);
[[noreturn]] void VarOverflowError(TVarType from, TVarType to);
[[noreturn]] void VarInvalidOp();
[[noreturn]] void VarBoundsError();

inline constexpr const char* kVarNotArray = "Variant is not an array";
inline constexpr const char* kVarArrayCreate = "Error creating variant array";
inline constexpr const char* kVarArrayBounds = "Variant or safe array index out of bounds";
inline constexpr const char* kVarInvalidOp = "Invalid variant operation";
inline constexpr const char* kVarNotObject = "Variant does not reference an automation object";

} // namespace rt
