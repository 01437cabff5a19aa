// Conversions between the variant types, by the OLE rules of VariantChangeType.

#include <cfloat>
#include <charconv>
#include <cmath>

#include "VariantInternal.h"
#include "rt/CodePage.h"
#include "rt/DateUtils.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

struct IntRange {
    Int64 lo;
    Int64 hi;
};

// varError shares Integer's range. Int64 and every other type get the full Int64 range, so the
// check never fails for them.
IntRange rangeOf(TVarType type) {
    switch (type) {
    case varShortInt:
        return {INT8_MIN, INT8_MAX};
    case varSmallint:
        return {INT16_MIN, INT16_MAX};
    case varInteger:
    case varError:
        return {INT32_MIN, INT32_MAX};
    case varByte:
        return {0, UINT8_MAX};
    case varWord:
        return {0, UINT16_MAX};
    case varLongWord:
        return {0, UINT32_MAX};
    default:
        return {INT64_MIN, INT64_MAX};
    }
}

// Round half to even, as OLE does when it turns reals into integers.
double roundHalfEven(double value) {
    // Examples: 2.5 gives 2, 3.5 gives 4. For -2.5, floor is -3 with diff 0.5, and since -3 is odd
    // the result is -2.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// 2^63, the first double outside Int64.
constexpr double kTwo63 = 9223372036854775808.0;

Int64 realToInt64(double value, TVarType from, TVarType to) {
    if (!std::isfinite(value))
        VarOverflowError(from, to);
    const double rounded = roundHalfEven(value);
    // -2^63 is exactly representable and allowed, but 2^63 is not. Out-of-range casts would
    // otherwise be undefined.
    if (rounded < -kTwo63 || rounded >= kTwo63)
        VarOverflowError(from, to);
    return static_cast<Int64>(rounded);
}

// A currency's scaled value divided by 10000, rounded half to even.
Int64 currencyToInt64(Int64 scaled) {
    // Division truncates toward zero. Examples: 25000 gives 2 and 35000 gives 4. For -35000,
    // quotient -3 is odd, so the result is -4.
    Int64 quotient = scaled / Currency::Scale;
    const Int64 rest = scaled % Currency::Scale;
    const Int64 absRest = rest < 0 ? -rest : rest;
    const Int64 step = rest < 0 ? -1 : 1;
    if (absRest > Currency::Scale / 2 || (absRest == Currency::Scale / 2 && quotient % 2 != 0))
        quotient += step;
    return quotient;
}

// The text of a string variant as 8-bit text in the ACP.
AnsiString textOf(const Variant& v) {
    // Callers pass only varString or varOleStr.
    return v.Type() == varString ? VariantImpl::ansi(v) : WideToAnsi(VariantImpl::wide(v));
}

Int64 stringToInt64(const Variant& v, TVarType to) {
    // Integral text is tried first so that large Int64 text is not rounded through a double. For
    // example, "2.5" goes the float path and rounds to 2, and "abc" throws a cast error.
    const AnsiString text = textOf(v);
    Int64 integer = 0;
    if (TryStrToInt64(text, integer))
        return integer;
    double real = 0;
    if (TryStrToFloat(text, real))
        return realToInt64(real, v.Type(), to);
    VarCastError(v.Type(), to);
}

// Empty returns 0 before the range check. Booleans become -1 or 0, so True converted to Byte
// overflows.
Int64 toIntegral(const Variant& v, TVarType to) {
    Int64 result = 0;
    switch (v.Type()) {
    case varEmpty:
        return 0;
    case varBoolean:
        result = VariantImpl::integer(v) ? -1 : 0;
        break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        result = VariantImpl::integer(v);
        break;
    case varCurrency:
        result = currencyToInt64(VariantImpl::integer(v));
        break;
    case varSingle:
    case varDouble:
    case varDate:
        result = realToInt64(VariantImpl::real(v), v.Type(), to);
        break;
    case varString:
    case varOleStr:
        result = stringToInt64(v, to);
        break;
    default:
        VarCastError(v.Type(), to);
    }
    const IntRange range = rangeOf(to);
    // This catches out-of-range results such as Integer 300 converted to Byte, or LongWord -1.
    if (result < range.lo || result > range.hi)
        VarOverflowError(v.Type(), to);
    return result;
}

double toReal(const Variant& v, TVarType to) {
    switch (v.Type()) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True maps to -1, matching integerOf.
        return VariantImpl::integer(v) ? -1 : 0;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return static_cast<double>(VariantImpl::integer(v));
    case varCurrency:
        return Currency::fromScaled(VariantImpl::integer(v)).toDouble();
    case varSingle:
    case varDouble:
    case varDate:
        return VariantImpl::real(v);
    case varString:
    case varOleStr: {
        double real = 0;
        if (TryStrToFloat(textOf(v), real))
            return real;
        // Unparsable text, like Null, Dispatch and Error, falls through to the cast error.
        break;
    }
    default:
        break;
    }
    VarCastError(v.Type(), to);
}

double toSingle(const Variant& v) {
    const double value = toReal(v, varSingle);
    // Finite values beyond FLT_MAX overflow, while infinities and NaN pass through. The result is
    // the float rounding held as a double, so 0.1 is stored as the float nearest 0.1.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        VarOverflowError(v.Type(), varSingle);
    return static_cast<double>(static_cast<float>(value));
}

Int64 realToScaled(double value, TVarType from) {
    const double scaled = value * static_cast<double>(Currency::Scale);
    if (!std::isfinite(scaled))
        VarOverflowError(from, varCurrency);
    // Scaling happens before rounding, so sub-unit fractions round half to even in units of
    // 1/10000.
    const double rounded = roundHalfEven(scaled);
    if (rounded < -kTwo63 || rounded >= kTwo63)
        VarOverflowError(from, varCurrency);
    return static_cast<Int64>(rounded);
}

Int64 toScaledCurrency(const Variant& v) {
    switch (v.Type()) {
    case varEmpty:
        return 0;
    case varBoolean:
        return VariantImpl::integer(v) ? -Currency::Scale : 0;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: {
        const Int64 value = VariantImpl::integer(v);
        // Checking against INT64_MAX / Scale before multiplying keeps the product from
        // overflowing.
        if (value > INT64_MAX / Currency::Scale || value < INT64_MIN / Currency::Scale)
            VarOverflowError(v.Type(), varCurrency);
        return value * Currency::Scale;
    }
    case varCurrency:
        return VariantImpl::integer(v);
    case varSingle:
    case varDouble:
    case varDate:
        return realToScaled(VariantImpl::real(v), v.Type());
    case varString:
    case varOleStr: {
        const AnsiString text = textOf(v);
        Currency currency;
        // The currency parse is tried first so decimal text converts exactly; the float parse is a
        // fallback.
        if (TryStrToCurr(text, currency))
            return currency.scaled;
        double real = 0;
        if (TryStrToFloat(text, real))
            return realToScaled(real, v.Type());
        break;
    }
    default:
        break;
    }
    VarCastError(v.Type(), varCurrency);
}

// Days of 0100-01-01 and of 9999-12-31 plus one, the range of an OLE date.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958466.0;

TDateTime toDate(const Variant& v) {
    // Strings are parsed only as dates or times, and a parse failure is a cast error.
    if (VarIsStr(v)) {
        TDateTime date = 0;
        if (TryStrToDateTime(textOf(v), date))
            return date;
        VarCastError(v.Type(), varDate);
    }
    const double value = toReal(v, varDate);
    // The negated test also rejects NaN. The upper bound is exclusive.
    if (!(value >= kMinDate && value < kMaxDate))
        VarOverflowError(v.Type(), varDate);
    return value;
}

bool toBoolean(const Variant& v) {
    switch (v.Type()) {
    case varEmpty:
        return false;
    case varBoolean:
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varCurrency:
        // Currency compares its scaled value with zero, which is the same as comparing the amount
        // with zero.
        return VariantImpl::integer(v) != 0;
    case varSingle:
    case varDouble:
    case varDate:
        return VariantImpl::real(v) != 0;
    case varString:
    case varOleStr: {
        const AnsiString text = textOf(v);
        // "True" and "False" are tried first, then any number, with nonzero meaning true.
        if (CompareText(text, "True") == 0)
            return true;
        if (CompareText(text, "False") == 0)
            return false;
        double real = 0;
        if (TryStrToFloat(text, real))
            return real != 0;
        break;
    }
    default:
        break;
    }
    VarCastError(v.Type(), varBoolean);
}

// The fewest digits that give the float back, laid out as FloatToStr lays out doubles.
AnsiString singleToStr(double value) {
    const float single = static_cast<float>(value);
    if (!std::isfinite(single))
        return FloatToStr(value);
    char buf[64];
    // to_chars on a float gives the fewest digits that read back as that float. Parsing them into
    // a double lets FloatToStr print "0.1" for a Single 0.1 rather than the float's full
    // expansion.
    const auto written = std::to_chars(buf, buf + sizeof buf, single);
    double shortest = value;
    std::from_chars(buf, written.ptr, shortest);
    return FloatToStr(shortest);
}

AnsiString toAnsi(const Variant& v) {
    switch (v.Type()) {
    case varEmpty:
        return {};
    case varBoolean:
        // Boolean prints as "True" or "False", the same words toBoolean accepts.
        return VariantImpl::integer(v) ? "True" : "False";
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return IntToStr(VariantImpl::integer(v));
    case varCurrency:
        return CurrToStr(Currency::fromScaled(VariantImpl::integer(v)));
    case varSingle:
        return singleToStr(VariantImpl::real(v));
    case varDouble:
        return FloatToStr(VariantImpl::real(v));
    case varDate:
        return DateTimeToStr(VariantImpl::real(v));
    case varString:
        return VariantImpl::ansi(v);
    case varOleStr:
        return WideToAnsi(VariantImpl::wide(v));
    default:
        // Null, Dispatch, Error and arrays cannot become text.
        VarCastError(v.Type(), varString);
    }
}

} // namespace

Integer Variant::AsInteger() const {
    return static_cast<Integer>(toIntegral(*this, varInteger));
}

Int64 Variant::AsInt64() const {
    return toIntegral(*this, varInt64);
}

double Variant::AsDouble() const {
    return toReal(*this, varDouble);
}

bool Variant::AsBoolean() const {
    return toBoolean(*this);
}

AnsiString Variant::AsString() const {
    return toAnsi(*this);
}

WideString Variant::AsWideString() const {
    // OleStr is returned directly, avoiding a round trip through 8-bit text.
    if (m_type == varOleStr)
        return VariantImpl::wide(*this);
    // These types would fail in toAnsi anyway. Checking here makes the message name OleStr as the
    // target instead of String.
    if (m_type == varNull || IsArray() || m_type == varDispatch || m_type == varError)
        VarCastError(m_type, varOleStr);
    return AnsiToWide(toAnsi(*this));
}

Currency Variant::AsCurrency() const {
    return Currency::fromScaled(toScaledCurrency(*this));
}

TDateTime Variant::AsDateTime() const {
    return toDate(*this);
}

DispatchRef Variant::AsDispatch() const {
    if (m_type == varDispatch)
        return VariantImpl::dispatch(*this);
    // Empty converts to a null dispatch reference; every other non-dispatch type is a cast error.
    if (m_type == varEmpty)
        return nullptr;
    VarCastError(m_type, varDispatch);
}

Integer Variant::AsErrorCode() const {
    if (m_type != varError)
        VarCastError(m_type, varError);
    return static_cast<Integer>(VariantImpl::integer(*this));
}

Variant VarAsType(const Variant& v, TVarType type) {
    // A matching type returns a copy of v unchanged, arrays included. Any other conversion to or
    // from an array fails.
    if (type == v.Type())
        return v;
    if (v.IsArray() || (type & varArray))
        VarCastError(v.Type(), type);
    // Integer targets are range-checked by toIntegral, and the result is tagged with the requested
    // type.
    if (VarTypeIsInteger(type))
        return VariantImpl::make(type, toIntegral(v, type));
    switch (type) {
    case varEmpty:
        return Variant();
    case varNull:
        return Variant::Null();
    case varBoolean:
        return Variant(v.AsBoolean());
    case varSingle:
        return VariantImpl::make(varSingle, toSingle(v));
    case varDouble:
        return Variant(v.AsDouble());
    case varCurrency:
        return Variant(v.AsCurrency());
    case varDate:
        return VarFromDateTime(v.AsDateTime());
    case varString:
        return Variant(v.AsString());
    case varOleStr:
        return Variant(v.AsWideString());
    case varDispatch:
        return Variant(v.AsDispatch());
    default:
        // Error, Unknown, Variant and flagged targets end up here.
        VarCastError(v.Type(), type);
    }
}

Variant VarZeroOf(TVarType type) {
    // Currency and Error zeros are stored as Int64 0. Empty, Null, Variant and any unlisted type
    // give Empty, which is also what Variant array elements start as.
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varCurrency:
    case varError:
        return VariantImpl::make(type, Int64{0});
    case varSingle:
    case varDouble:
    case varDate:
        return VariantImpl::make(type, 0.0);
    case varBoolean:
        return Variant(false);
    case varString:
        return Variant(AnsiString());
    case varOleStr:
        return Variant(WideString());
    case varDispatch:
        return Variant(DispatchRef());
    default:
        return Variant();
    }
}

} // namespace rt
