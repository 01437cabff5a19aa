#pragma once
// Basic types of the runtime, named as on the platform the framework was designed for.

#include <cstdint>
#include <string>

namespace rt {

// 8-bit text: bytes in a code page, the process's ANSI code page unless a caller says otherwise.
using AnsiString = std::string;
// UTF-16 text, as the platform's wide strings.
using WideString = std::u16string;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

using Byte = std::uint8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;

// Fixed-point money value with four decimals, stored scaled by 10000 like the platform's Currency.
struct Currency {
    std::int64_t scaled = 0;

    static constexpr std::int64_t Scale = 10000;
    static Currency fromScaled(std::int64_t v) { return Currency{v}; }
    static Currency fromDouble(double v);
    double toDouble() const { return static_cast<double>(scaled) / Scale; }

    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
    friend auto operator<=>(Currency a, Currency b) { return a.scaled <=> b.scaled; }
};

} // namespace rt
