#pragma once
// Amounts and durations: rounding half away from zero, tolerant comparison, and the
// "[-]hhhh:mm:ss" duration texts. None of them raises.

#include <cstdint>
#include <string_view>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace kc {

using rt::AnsiString;

// Two amounts closer than this compare equal.
inline constexpr double FloatTolerance = 1e-10;

// value rounded half away from zero to decimals places (2.675 gives 2.68).
double RoundFloat(int decimals, double value);
// -1, 0 or 1; 0 when the values differ by less than FloatTolerance.
int CompareFloat(double a, double b);
// "[-]hhhh:mm:ss" with at least four hour digits; "0000:00:00" for 0.
AnsiString SecondsToDuration(std::int64_t seconds);
// [total seconds, duration text] of a + sign * b for "hh:mm:ss" texts; [0, "000:00:00"] when a
// text is malformed or sign is neither 1 nor -1.
rt::Variant AddDurations(std::string_view a, std::string_view b, int sign);

} // namespace kc
