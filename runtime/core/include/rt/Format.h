#pragma once
// The platform's Format: "%[index:][-][width][.precision]type" with the types d u e f g n m p s x
// (upper case alike), '*' taking width, precision or index from the arguments, and %% for '%'.
//
// Deliberate differences from the platform:
// - %m is %n with CurrencyDecimals (2) decimals by default and no currency symbol.
// - %g writes its exponent as FloatToStr does ("1E20", "1E-6"); %e always has a sign and three
//   digits ("1.00000000000000E+000").
// - %p prints the pointer in upper-case hex padded to the pointer size (16 digits on 64 bits).
// - bool arguments do not compile: the platform has no boolean Format argument, and silently
//   printing 1/0 would hide a mistake.
// - %u and %x of a negative argument use the argument's own width: 32 bits for types of up to
//   32 bits (as the platform's Integer), 64 bits for wider ones.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

#include "rt/SysUtils.h"
#include "rt/Types.h"

namespace rt {

// One argument of Format. Refers to string arguments without copying them, so it lives only as
// long as the call it is built for.
class FormatArg {
public:
    enum class Kind { Integer, Float, Currency, String, Pointer };

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
             !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>)
        FormatArg(T value)
        : m_kind(Kind::Integer), m_bits(static_cast<std::uint64_t>(value)), m_wide(sizeof(T) > 4),
          m_unsigned(std::is_unsigned_v<T>) {}
    template <class E>
    requires std::is_enum_v<E> FormatArg(E value)
        : FormatArg(static_cast<std::underlying_type_t<E>>(value)) {}
    FormatArg(bool) = delete;
    template <std::floating_point T>
    FormatArg(T value) : m_kind(Kind::Float), m_number(static_cast<double>(value)) {}
    FormatArg(Currency value)
        : m_kind(Kind::Currency), m_bits(static_cast<std::uint64_t>(value.scaled)) {}
    FormatArg(const char* text) : m_kind(Kind::String), m_text(text ? text : "") {}
    FormatArg(const AnsiString& text) : m_kind(Kind::String), m_text(text) {}
    FormatArg(std::string_view text) : m_kind(Kind::String), m_text(text) {}
    // A single character is a one-character string, as the platform's Char argument.
    FormatArg(char c) : m_kind(Kind::String), m_char(c), m_isChar(true) {}
    FormatArg(const void* pointer) : m_kind(Kind::Pointer), m_pointer(pointer) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer) {}

    Kind kind() const { return m_kind; }
    // Integer: the value; signed unless isUnsigned().
    Int64 integer() const { return static_cast<Int64>(m_bits); }
    std::uint64_t bits() const { return m_bits; }
    // Integer: whether the argument type was wider than 32 bits.
    bool isWide() const { return m_wide; }
    bool isUnsigned() const { return m_unsigned; }
    double number() const { return m_number; }
    Currency currency() const { return Currency::fromScaled(static_cast<Int64>(m_bits)); }
    std::string_view text() const { return m_isChar ? std::string_view(&m_char, 1) : m_text; }
    const void* pointer() const { return m_pointer; }

private:
    Kind m_kind;
    std::uint64_t m_bits = 0;
    bool m_wide = false;
    bool m_unsigned = false;
    double m_number = 0;
    std::string_view m_text;
    const void* m_pointer = nullptr;
    char m_char = 0;
    bool m_isChar = false;
};

// Formats args by format. Raises EConvertError "Format '<format>' invalid or incompatible with
// argument" for a bad specifier or a wrong argument type, "No argument for format '<directive>'"
// when the arguments run out.
AnsiString Format(std::string_view format, std::initializer_list<FormatArg> args);
// Format over an argument array, with explicit separators.
AnsiString Format(std::string_view format, std::span<const FormatArg> args,
                  const FormatSettings& settings);

// Format(fmt, a, b, c) for Format(fmt, {a, b, c}).
template <class... A>
requires(std::constructible_from<FormatArg, const A&>&&...) AnsiString
    Format(std::string_view format, const A&... args) {
    return Format(format, {FormatArg(args)...});
}

} // namespace rt
