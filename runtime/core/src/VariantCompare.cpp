// Comparison of variants by the OLE rules (see VarCompareValue in Variant.h).

#include <cmath>

#include "VariantInternal.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

// Boolean and every integer type fall under Integer; Date falls under Real.
enum class NumberKind { Integer, Currency, Real };

// Every other type maps to Integer. Callers only pass types accepted by isNumberType.
NumberKind numberKind(TVarType type) {
    switch (type) {
    case varCurrency:
        return NumberKind::Currency;
    case varSingle:
    case varDouble:
    case varDate:
        return NumberKind::Real;
    default:
        return NumberKind::Integer;
    }
}

bool isNumberType(TVarType type) {
    switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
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

template <class T> TVariantRelationship relate(const T& a, const T& b) {
    // Only < and == are used, so this works for Int64, __int128, doubles and strings. NaN fails
    // all three tests and yields vrNotEqual.
    if (a < b)
        return vrLessThan;
    if (b < a)
        return vrGreaterThan;
    if (a == b)
        return vrEqual;
    return vrNotEqual; // NaN
}

// An integer or boolean as a number; True is -1.
Int64 integerOf(const Variant& v) {
    const Int64 value = VariantImpl::integer(v);
    // Because True maps to -1, True compares less than False and less than 0.
    return v.Type() == varBoolean ? (value ? -1 : 0) : value;
}

TVariantRelationship compareNumbers(const Variant& a, const Variant& b) {
    const NumberKind ka = numberKind(a.Type());
    const NumberKind kb = numberKind(b.Type());
    if (ka == NumberKind::Integer && kb == NumberKind::Integer)
        return relate(integerOf(a), integerOf(b));
    if (ka != NumberKind::Real && kb != NumberKind::Real) {
        // Currency against currency or an integer: exactly, in units of 1/10000.
        auto scaled = [](const Variant& v, NumberKind kind) {
            // Currency is already stored scaled. Integers are multiplied by Scale in __int128, so
            // even INT64_MAX cannot overflow. Example: Currency 1.5 (scaled 15000) against Integer
            // 1 (10000) gives greater.
            return kind == NumberKind::Currency
                       ? static_cast<__int128>(VariantImpl::integer(v))
                       : static_cast<__int128>(integerOf(v)) * Currency::Scale;
        };
        return relate(scaled(a, ka), scaled(b, kb));
    }
    // Once either side is real, both compare as doubles, so Int64 values beyond 2^53 may compare
    // as equal.
    return relate(a.AsDouble(), b.AsDouble());
}

TVariantRelationship compareStrings(const Variant& a, const Variant& b) {
    // Two 8-bit strings compare as AnsiString. Any mix involving a wide string widens both sides.
    if (a.Type() == varString && b.Type() == varString)
        return relate(VariantImpl::ansi(a), VariantImpl::ansi(b));
    return relate(a.AsWideString(), b.AsWideString());
}

// A string converted to what it is compared with; fails with EVariantError when it cannot be.
Variant stringAsNumber(const Variant& text, TVarType other) {
    // The string is converted toward the other operand's type: Boolean and Date use their full
    // conversion, and the real types use Double.
    switch (other) {
    case varBoolean:
    case varDate:
        return VarAsType(text, other);
    case varSingle:
    case varDouble:
    case varCurrency:
        return VarAsType(text, varDouble);
    default: {
        // Integral text compares exactly; "1.5" against 1 compares as reals.
        Int64 integer = 0;
        if (TryStrToInt64(VarToStr(text), integer))
            return Variant(integer);
        return VarAsType(text, varDouble);
    }
    }
}

TVariantRelationship reverse(TVariantRelationship r) {
    // This undoes an operand swap. Equal and NotEqual pass through unchanged.
    return r == vrLessThan ? vrGreaterThan : r == vrGreaterThan ? vrLessThan : r;
}

} // namespace

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
    const TVarType ta = a.Type();
    const TVarType tb = b.Type();
    if (a.IsArray() || b.IsArray())
        VarInvalidOp();
    // Null equals only Null; Null against anything else gives NotEqual without throwing.
    if (ta == varNull || tb == varNull)
        return ta == tb ? vrEqual : vrNotEqual;
    if (ta == varEmpty && tb == varEmpty)
        return vrEqual;
    // Empty becomes the other side's zero: Empty against 0 is equal, and Empty against "" compares
    // "" with "".
    if (ta == varEmpty)
        return VarCompareValue(VarZeroOf(tb), b);
    if (tb == varEmpty)
        return VarCompareValue(a, VarZeroOf(ta));
    if (ta == varDispatch || tb == varDispatch) {
        if (ta != tb)
            VarInvalidOp();
        return VariantImpl::dispatch(a) == VariantImpl::dispatch(b) ? vrEqual : vrNotEqual;
    }
    if (ta == varError || tb == varError) {
        if (ta != tb)
            VarInvalidOp();
        return VariantImpl::integer(a) == VariantImpl::integer(b) ? vrEqual : vrNotEqual;
    }
    const bool sa = VarIsStr(a);
    const bool sb = VarIsStr(b);
    if (sa && sb)
        return compareStrings(a, b);
    if (sa && isNumberType(tb))
        return compareNumbers(stringAsNumber(a, tb), b);
    // Here the string is b, so it is compared with a on the left and the result is flipped back.
    if (sb && isNumberType(ta))
        return reverse(compareNumbers(stringAsNumber(b, ta), a));
    if (isNumberType(ta) && isNumberType(tb))
        return compareNumbers(a, b);
    VarInvalidOp();
}

bool VarSameValue(const Variant& a, const Variant& b) {
    // Failed string conversions and invalid operations give false here. For example, "abc" against
    // 1 is false, whereas operator== would throw.
    try {
        return VarCompareValue(a, b) == vrEqual;
    } catch (const EVariantError&) {
        return false;
    }
}

bool operator==(const Variant& a, const Variant& b) {
    return VarCompareValue(a, b) == vrEqual;
}

// NotEqual results (NaN, Null against a value, different dispatch references) map to unordered.
std::partial_ordering operator<=>(const Variant& a, const Variant& b) {
    switch (VarCompareValue(a, b)) {
    case vrEqual:
        return std::partial_ordering::equivalent;
    case vrLessThan:
        return std::partial_ordering::less;
    case vrGreaterThan:
        return std::partial_ordering::greater;
    default:
        return std::partial_ordering::unordered;
    }
}

} // namespace rt
