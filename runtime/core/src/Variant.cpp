/*
 * Implements Variant's copy and move semantics, the Null and Error factories, and Clear, along
 * with free helpers that throw EVariantError for cast, overflow, invalid-operation and bounds
 * failures. It also holds type predicates over TVarType, VarTypeAsText for error messages, and
 * string and date shortcuts that delegate to Variant's As* methods. A copied array Variant shares
 * its VarArrayData through the ArrayRef shared_ptr, unless operator[] has marked that data
 * unshareable, in which case the copy constructor clones it. Copy assignment sends arrays through
 * the copy constructor so the same rule applies. A move leaves the source Empty.
 */
#include "rt/Variant.h"

#include <cstdio>

#include "VariantInternal.h"

namespace rt {

Variant::Variant(const Variant& other) : m_type(other.m_type), m_value(other.m_value) {
    // An array whose elements were handed out by reference must not be shared with the copy.
    if (auto* array = std::get_if<ArrayRef>(&m_value); array && *array && !(*array)->shareable) {
        // The clone gets its own elements, so references still held into the source cannot write
        // into the copy. It is marked shareable because nothing yet refers into it.
        auto copy = std::make_shared<VarArrayData>(**array);
        copy->shareable = true;
        *array = std::move(copy);
    }
}

Variant::Variant(Variant&& other) noexcept
    : m_type(other.m_type), m_value(std::move(other.m_value)) {
    // Clearing keeps the source's tag and storage consistent. Without it, the moved-from source
    // would still be tagged as, say, an array while its ArrayRef is now null.
    other.Clear();
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // The self-check matters here: without it, other.Clear() would wipe the value just moved into
    // this object.
    if (this != &other) {
        m_type = other.m_type;
        m_value = std::move(other.m_value);
        other.Clear();
    }
    return *this;
}

Variant& Variant::operator=(const Variant& other) {
    if (this == &other)
        return *this;
    // Values but arrays assign in place (a string keeps its room); std::variant leaves the old
    // value as it was when copying a string throws.
    if (!std::holds_alternative<ArrayRef>(other.m_value)) {
        // The value is assigned before the tag, so if copying the value throws, m_type still
        // describes the old value.
        m_value = other.m_value;
        m_type = other.m_type;
        return *this;
    }
    // Copy-and-swap: the copy constructor applies the unshare rule, and *this changes only after
    // the copy has succeeded. The old value is released when copy goes out of scope.
    Variant copy(other);
    swap(copy);
    return *this;
}

Variant Variant::Null() noexcept {
    // Empty and Null both store monostate and differ only in m_type.
    return Variant(varNull, std::monostate{});
}

Variant Variant::FromError(Integer scode) noexcept {
    // The error code is stored widened to Int64. AsErrorCode narrows it back to Integer.
    return Variant(varError, Int64{scode});
}

void Variant::Clear() noexcept {
    m_type = varEmpty;
    m_value = std::monostate{};
}

void Variant::throwUInt64Overflow() {
    VarOverflowError(varInt64, varInt64);
}

void VarCastError(TVarType from, TVarType to) {
    // This never returns, and callers rely on that by ending non-void functions with it. Example
    // message: "Could not convert variant of type (Null) into type (Integer)".
    throw EVariantError("Could not convert variant of type (" + VarTypeAsText(from) +
                        ") into type (" + VarTypeAsText(to) + ")");
}

void VarOverflowError(TVarType from, TVarType to) {
    throw EVariantError("Overflow while converting variant of type (" + VarTypeAsText(from) +
                        ") into type (" + VarTypeAsText(to) + ")");
}

void VarInvalidOp() {
    throw EVariantError(kVarInvalidOp);
}

void VarBoundsError() {
    throw EVariantError(kVarArrayBounds);
}

TVarType VarType(const Variant& v) {
    return v.Type();
}

bool VarIsEmpty(const Variant& v) {
    return v.Type() == varEmpty;
}

bool VarIsNull(const Variant& v) {
    return v.Type() == varNull;
}

bool VarIsEmptyOrNull(const Variant& v) {
    return v.Type() == varEmpty || v.Type() == varNull;
}

bool VarIsArray(const Variant& v) {
    return v.IsArray();
}

bool VarIsStr(const Variant& v) {
    // Both 8-bit and wide strings count as strings.
    return v.Type() == varString || v.Type() == varOleStr;
}

// Boolean and Currency are not integer types here. VarIsOrdinal adds Boolean on top of these.
bool VarTypeIsInteger(TVarType type) {
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool VarIsOrdinal(const Variant& v) {
    return v.Type() == varBoolean || VarTypeIsInteger(v.Type());
}

bool VarIsFloat(const Variant& v) {
    // Currency counts as float here, but Date does not.
    return v.Type() == varSingle || v.Type() == varDouble || v.Type() == varCurrency;
}

bool VarIsNumeric(const Variant& v) {
    return VarIsOrdinal(v) || VarIsFloat(v);
}

AnsiString VarTypeAsText(TVarType type) {
    static constexpr struct {
        TVarType type;
        const char* name;
    } names[] = {
        {varEmpty, "Empty"},       {varNull, "Null"},       {varSmallint, "Smallint"},
        {varInteger, "Integer"},   {varSingle, "Single"},   {varDouble, "Double"},
        {varCurrency, "Currency"}, {varDate, "Date"},       {varOleStr, "OleStr"},
        {varDispatch, "Dispatch"}, {varError, "Error"},     {varBoolean, "Boolean"},
        {varVariant, "Variant"},   {varUnknown, "Unknown"}, {varShortInt, "ShortInt"},
        {varByte, "Byte"},         {varWord, "Word"},       {varLongWord, "LongWord"},
        {varInt64, "Int64"},       {varString, "String"},
    };
    // The flag words come first, then the base name. For example, varArray|varInteger gives "Array
    // Integer", and an unlisted base is printed as "$" followed by four hex digits.
    AnsiString text;
    if (type & varArray)
        text += "Array ";
    if (type & varByRef)
        text += "ByRef ";
    const TVarType base = type & varTypeMask;
    for (const auto& entry : names) {
        if (entry.type == base)
            return text + entry.name;
    }
    char code[16];
    std::snprintf(code, sizeof code, "$%.4X", static_cast<unsigned>(base));
    return text + code;
}

AnsiString VarToStr(const Variant& v) {
    // Null yields an empty string instead of the cast error AsString would raise. Empty also gives
    // an empty string, through AsString.
    return v.IsNull() ? AnsiString() : v.AsString();
}

AnsiString VarToStrDef(const Variant& v, std::string_view def) {
    return v.IsNull() ? AnsiString(def) : v.AsString();
}

WideString VarToWideStr(const Variant& v) {
    return v.IsNull() ? WideString() : v.AsWideString();
}

TDateTime VarToDateTime(const Variant& v) {
    return v.AsDateTime();
}

Variant VarFromDateTime(TDateTime value) {
    return VariantImpl::make(varDate, value);
}

void VarClear(Variant& v) {
    v.Clear();
}

Variant EmptyParam() {
    // This is an Error variant carrying DISP_E_PARAMNOTFOUND, the OLE code for an omitted optional
    // parameter.
    return Variant::FromError(DISP_E_PARAMNOTFOUND);
}

} // namespace rt
