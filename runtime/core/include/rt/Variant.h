#pragma once
// The OLE-style Variant: a value of one of the automation types, Empty or Null, an array with
// bounds, or a dispatch object. Conversions and comparisons follow the OLE rules of the platform.
//
// Deliberate deviations from the platform:
// - Conversion failures use the later runtime's texts: "Could not convert variant of type (Null)
//   into type (Integer)" and "Overflow while converting variant of type (Double) into type
//   (Integer)", always as EVariantError.
// - Boolean True converts to -1 as a number (OLE's VARIANT_TRUE) and to "True"/"False" as text.
// - Real and currency values convert to integers with round-half-to-even, as VariantChangeType.
// - A Single is held as the double nearest its float value and formats with the fewest digits
//   that give the float back (0.1f gives "0.1").
// - A dispatch object never yields its default property: converting one to anything but a
//   dispatch fails.
// - Arrays may have varString elements; varUnknown and by-reference variants do not exist.
// - Arrays are copy-on-write. operator[] hands out a reference into the array; from then on that
//   array is copied eagerly whenever its Variant is copied, so the reference never leaks into a
//   copy. Writing through the reference stores the value as given, without converting it to the
//   array's element type (PutElement converts).

#include <compare>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "rt/Types.h"

namespace rt {

class IDispatch;
// A shared reference to an automation object, the counterpart of an interface pointer.
using DispatchRef = std::shared_ptr<IDispatch>;

// The type code of a Variant, numbered as OLE's VARTYPE.
using TVarType = Word;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

// The SCODE an automation server sees for an omitted optional argument (EmptyParam).
inline constexpr Integer DISP_E_PARAMNOTFOUND = static_cast<Integer>(0x80020004u);

class VarArrayData;
class VariantImpl;

class Variant {
public:
    // Empty (Unassigned).
    Variant() noexcept = default;
    Variant(const Variant& other);
    // A moved-from Variant is Empty.
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() = default;

    Variant(bool value) noexcept : m_type(varBoolean), m_value(Int64{value ? 1 : 0}) {}
    // Integers map by size and sign: int8 varShortInt, int16 varSmallint, int32 varInteger,
    // int64 varInt64, uint8 varByte, uint16 varWord, uint32 varLongWord. A uint64 becomes
    // varInt64 and raises EVariantError when it does not fit.
    template <std::integral T>
    requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
             !std::is_same_v<T, char8_t> && !std::is_same_v<T, char32_t> &&
             !std::is_same_v<T, wchar_t>) Variant(T value)
        : m_type(integerTypeOf<T>()), m_value(checkedInt64(value)) {}
    Variant(float value) noexcept : m_type(varSingle), m_value(static_cast<double>(value)) {}
    Variant(double value) noexcept : m_type(varDouble), m_value(value) {}
    Variant(Currency value) noexcept : m_type(varCurrency), m_value(Int64{value.scaled}) {}
    // A character is a one-character string, as on the platform.
    Variant(char value) : m_type(varString), m_value(AnsiString(1, value)) {}
    Variant(const char* value) : m_type(varString), m_value(AnsiString(value ? value : "")) {}
    Variant(char* value) : Variant(static_cast<const char*>(value)) {}
    Variant(std::string_view value) : m_type(varString), m_value(AnsiString(value)) {}
    Variant(const AnsiString& value) : m_type(varString), m_value(value) {}
    Variant(AnsiString&& value) noexcept : m_type(varString), m_value(std::move(value)) {}
    Variant(char16_t value) : m_type(varOleStr), m_value(WideString(1, value)) {}
    Variant(const char16_t* value) : m_type(varOleStr), m_value(WideString(value ? value : u"")) {}
    Variant(std::u16string_view value) : m_type(varOleStr), m_value(WideString(value)) {}
    Variant(const WideString& value) : m_type(varOleStr), m_value(value) {}
    Variant(WideString&& value) noexcept : m_type(varOleStr), m_value(std::move(value)) {}
    Variant(DispatchRef value) noexcept : m_type(varDispatch), m_value(std::move(value)) {}
    // Accepts a shared_ptr to any automation object class.
    template <class T>
    requires(!std::is_same_v<T, IDispatch> && std::is_convertible_v<T*, IDispatch*>)
        Variant(std::shared_ptr<T> value)
    noexcept : Variant(DispatchRef(std::move(value))) {}
    // Other pointers would silently become booleans.
    template <class T> Variant(T*) = delete;

    static Variant Empty() noexcept { return Variant(); }
    static Variant Null() noexcept;
    // A varError value carrying an SCODE.
    static Variant FromError(Integer scode) noexcept;

    TVarType Type() const noexcept { return m_type; }
    bool IsEmpty() const noexcept { return m_type == varEmpty; }
    bool IsNull() const noexcept { return m_type == varNull; }
    bool IsArray() const noexcept { return (m_type & varArray) != 0; }
    // Back to Empty.
    void Clear() noexcept;

    // Strict conversions: Null raises EVariantError, Empty gives the target's zero.
    Integer AsInteger() const;
    Int64 AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    AnsiString AsString() const;
    WideString AsWideString() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    // The object of a varDispatch value; nullptr for Empty.
    DispatchRef AsDispatch() const;
    // The SCODE of a varError value.
    Integer AsErrorCode() const;

    explicit operator Integer() const { return AsInteger(); }
    explicit operator Int64() const { return AsInt64(); }
    explicit operator double() const { return AsDouble(); }
    explicit operator bool() const { return AsBoolean(); }
    explicit operator AnsiString() const { return AsString(); }
    explicit operator WideString() const { return AsWideString(); }
    explicit operator Currency() const { return AsCurrency(); }

    // Array elements by index, one index per dimension. Reading gives a copy; PutElement converts
    // the value to the element type. A wrong index or index count raises EVariantError.
    Variant GetElement(std::initializer_list<int> indices) const;
    Variant GetElement(std::span<const int> indices) const;
    void PutElement(std::initializer_list<int> indices, const Variant& value);
    void PutElement(std::span<const int> indices, const Variant& value);
    // Direct access to an element of a one-dimensional array (see the header note).
    Variant& operator[](int index);
    const Variant& operator[](int index) const;

    // Late-bound calls on a varDispatch value (see Dispatch.h). Invoke writes by-reference
    // arguments back into args.
    Variant Invoke(std::string_view name, std::vector<Variant>& args) const;
    template <class... Args> Variant Call(std::string_view name, Args&&... args) const {
        std::vector<Variant> list{Variant(std::forward<Args>(args))...};
        return Invoke(name, list);
    }
    Variant GetProperty(std::string_view name) const;
    void SetProperty(std::string_view name, const Variant& value) const;

    // Equality and order by the OLE comparison rules (VarCompareValue). Null and NaN compare
    // unordered; arrays raise EVariantError.
    friend bool operator==(const Variant& a, const Variant& b);
    friend std::partial_ordering operator<=>(const Variant& a, const Variant& b);

    void swap(Variant& other) noexcept {
        std::swap(m_type, other.m_type);
        m_value.swap(other.m_value);
    }

private:
    friend class VariantImpl;

    using ArrayRef = std::shared_ptr<VarArrayData>;
    // Integers, booleans, currency (scaled) and error codes share Int64; reals and dates double.
    using Storage =
        std::variant<std::monostate, Int64, double, AnsiString, WideString, DispatchRef, ArrayRef>;

    Variant(TVarType type, Storage value) noexcept : m_type(type), m_value(std::move(value)) {}

    template <class T> static constexpr TVarType integerTypeOf() {
        if constexpr (std::is_signed_v<T>) {
            return sizeof(T) == 1   ? varShortInt
                   : sizeof(T) == 2 ? varSmallint
                   : sizeof(T) == 4 ? varInteger
                                    : varInt64;
        } else {
            return sizeof(T) == 1   ? varByte
                   : sizeof(T) == 2 ? varWord
                   : sizeof(T) == 4 ? varLongWord
                                    : varInt64;
        }
    }
    template <class T> static Int64 checkedInt64(T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(Int64)) {
            if (value > static_cast<T>(INT64_MAX))
                throwUInt64Overflow();
        }
        return static_cast<Int64>(value);
    }
    [[noreturn]] static void throwUInt64Overflow();

    TVarType m_type = varEmpty;
    Storage m_value;
};

inline void swap(Variant& a, Variant& b) noexcept {
    a.swap(b);
}

// How two variants relate, as VarCompareValue reports it.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// Compares by the OLE rules: numbers numerically across integer, real, currency, date and
// boolean (True = -1); strings case-sensitively by their bytes (as UTF-16 when either side is an
// OleStr); a string against a number, date or boolean is converted to that type first (failing
// with EVariantError); Null equals only Null (vrNotEqual otherwise); Empty equals Empty and
// otherwise counts as the other side's zero ("" or 0); dispatch objects compare by identity.
// Arrays, and dispatch or error values against other kinds, raise "Invalid variant operation".
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// True when VarCompareValue gives vrEqual; never raises (arrays and mixed kinds are unequal).
bool VarSameValue(const Variant& a, const Variant& b);

TVarType VarType(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
// Empty or Null.
bool VarIsEmptyOrNull(const Variant& v);
bool VarIsArray(const Variant& v);
// varString or varOleStr.
bool VarIsStr(const Variant& v);
// True for the integer variant types (ShortInt to Int64; not Boolean).
bool VarTypeIsInteger(TVarType type);
// Integer types and Boolean.
bool VarIsOrdinal(const Variant& v);
// Single, Double, Currency.
bool VarIsFloat(const Variant& v);
// VarIsOrdinal or VarIsFloat.
bool VarIsNumeric(const Variant& v);
// The type's name as conversion messages show it: "Integer", "OleStr", "Array Variant".
AnsiString VarTypeAsText(TVarType type);

// Text of a variant for display: Null gives "", everything else as AsString.
AnsiString VarToStr(const Variant& v);
// As VarToStr, with def for Null.
AnsiString VarToStrDef(const Variant& v, std::string_view def);
WideString VarToWideStr(const Variant& v);
TDateTime VarToDateTime(const Variant& v);
// A varDate value.
Variant VarFromDateTime(TDateTime value);
// The value converted to another type by the rules above; raises EVariantError.
Variant VarAsType(const Variant& v, TVarType type);
void VarClear(Variant& v);
// The varError value a late-bound call passes for an omitted optional argument.
Variant EmptyParam();

// A new array of elements of elemType, given low/high bound pairs per dimension:
// VarArrayCreate({1, 3}, varInteger), VarArrayCreate({0, 2, 1, 4}, varVariant). Elements start as
// the type's zero (Empty for varVariant).
Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elemType);
Variant VarArrayCreate(std::span<const int> bounds, TVarType elemType);
// A one-dimensional varVariant array 0..n-1 holding the values.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(std::span<const Variant> values);
// Number of dimensions; 0 when v is no array.
int VarArrayDimCount(const Variant& v);
// Bounds of dimension dim (1-based).
int VarArrayLowBound(const Variant& v, int dim);
int VarArrayHighBound(const Variant& v, int dim);
// Changes the high bound of the last dimension, keeping the elements that remain.
void VarArrayRedim(Variant& v, int highBound);
Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices);
void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices);

} // namespace rt
