/*
 * Rounds and compares doubles after reading them back from their shortest decimal text, so that a
 * value such as 2.675 behaves as written. It also converts between second counts and "hh:mm:ss"
 * texts. AddDurations parses both texts with durationSeconds, adds the two counts with an overflow
 * check and formats the sum with SecondsToDuration. Each failure returns a fallback value instead
 * of raising.
 */
#include "lib/NumUtils.h"

#include <cmath>

#include "lib/StrUtils.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// Moves values that sit just below a half (2.675 held as 2.67499...) across it.
constexpr double RoundNudge = 1e-12;

// The value read back from its shortest decimal text.
double normalized(double value) {
    double result = value;
    // A text that does not parse back leaves the value as it was.
    return rt::TryStrToFloat(rt::FloatToStr(value), result) ? result : value;
}

// Seconds of an "hh:mm:ss" text of at least eight digits and colons; false when malformed.
bool durationSeconds(std::string_view text, std::int64_t& seconds) {
    AnsiString t = rt::Trim(text);
    // The length test rejects short forms such as "1:2:3" but not uneven ones: "100:2:345" passes
    // and gives 360000 + 120 + 345 = 360465 seconds.
    if (t.size() < 8 || CountFields(t, ":") != 3)
        return false;
    // Only digits and colons pass, so no part can carry a sign and none can be negative.
    for (char c : t)
        if (c != ':' && (c < '0' || c > '9'))
            return false;
    rt::Int64 h = 0, m = 0, s = 0;
    if (!rt::TryStrToInt64(GetDelimitedField(t, ":", 1), h) ||
        !rt::TryStrToInt64(GetDelimitedField(t, ":", 2), m) ||
        !rt::TryStrToInt64(GetDelimitedField(t, ":", 3), s))
        return false;
    std::int64_t total = 0;
    // Each step is checked for int64 overflow, and m is scaled in place before it is added. For
    // example, "01:30:15" gives 3600 + 1800 + 15 = 5415.
    if (__builtin_mul_overflow(h, std::int64_t{3600}, &total) ||
        __builtin_mul_overflow(m, std::int64_t{60}, &m) ||
        __builtin_add_overflow(total, m, &total) || __builtin_add_overflow(total, s, &total))
        return false;
    seconds = total;
    return true;
}

} // namespace

double RoundFloat(int decimals, double value) {
    if (!std::isfinite(value))
        return value;
    double x = normalized(value);
    // Positive values move up by 1e-12 and all others move down, so a value stored a hair below a
    // half still crosses it before %.*f rounds.
    x += x > 0 ? RoundNudge : -RoundNudge;
    double result = value;
    // Negative decimals count as 0. The rounded text is parsed back, so 2.675 with 2 decimals
    // gives "2.68" and then 2.68.
    if (!rt::TryStrToFloat(rt::Format("%.*f", decimals < 0 ? 0 : decimals, x), result))
        return value;
    return result;
}

int CompareFloat(double a, double b) {
    double x = normalized(a);
    double y = normalized(b);
    // Values closer than FloatTolerance compare equal, so 0.1 + 0.2 against 0.3 gives 0.
    if (std::fabs(x - y) < FloatTolerance)
        return 0;
    if (x < y)
        return -1;
    // Only a NaN, which is neither less nor greater, reaches the 0 here.
    return x > y ? 1 : 0;
}

AnsiString SecondsToDuration(std::int64_t seconds) {
    if (seconds == 0)
        return "0000:00:00";
    // Unsigned, so that the most negative count has an absolute value too.
    std::uint64_t abs =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // Hours take at least four digits and grow as needed: 5415 gives "0001:30:15".
    AnsiString text = rt::Format("%.4u:%.2u:%.2u", abs / 3600, abs % 3600 / 60, abs % 60);
    return seconds < 0 ? "-" + text : text;
}

rt::Variant AddDurations(std::string_view a, std::string_view b, int sign) {
    rt::Variant start = rt::VarArrayOf({rt::Variant(std::int64_t{0}), rt::Variant("000:00:00")});
    std::int64_t sa = 0, sb = 0, total = 0;
    if ((sign != 1 && sign != -1) || !durationSeconds(a, sa) || !durationSeconds(b, sb))
        return start;
    // sb is never negative, so sign * sb stays in range and only the sum needs the check.
    if (__builtin_add_overflow(sa, sign * sb, &total))
        return start;
    return rt::VarArrayOf({rt::Variant(total), rt::Variant(SecondsToDuration(total))});
}

} // namespace kc
