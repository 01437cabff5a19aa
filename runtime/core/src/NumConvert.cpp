// Integer, float and currency conversions between text and numbers.

#include <charconv>
#include <cmath>
#include <limits>

#include "DecimalText.h"
#include "rt/Exceptions.h"
#include "rt/HexDigit.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

// Reads an integer whose magnitude is at most maxPositive (or maxPositive + 1 when negative).
// Hex texts may use all bits of the type: maxHex is its unsigned maximum, and the bits are
// reinterpreted as signed by the caller.
bool scanInteger(std::string_view s, std::uint64_t maxPositive, std::uint64_t maxHex,
                 bool& negative, std::uint64_t& magnitude, bool& hex) {
    // Only leading blanks are skipped. A trailing blank is not a digit, so "12 " fails here, while
    // ScanNumber accepts it.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    hex = false;
    // The '$' and "0x"/"0X" prefixes come after the sign, so "-$10" reads as negative 16. A lone
    // "0x" takes the prefix and then fails below because no digits follow.
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // An empty text, a lone sign or a bare hex prefix has no digits and is refused.
    if (i >= s.size())
        return false;
    std::uint64_t value = 0;
    const std::uint64_t base = hex ? 16 : 10;
    // In decimal a negative number may be one larger: with maxPositive 2147483647, "-2147483648"
    // passes and "2147483648" fails. The hex limit ignores the sign, so "$FFFFFFFF" passes.
    const std::uint64_t limit = hex ? maxHex : maxPositive + (negative ? 1 : 0);
    for (; i < s.size(); ++i) {
        const int digit =
            hex ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0)
            return false;
        // Checks for overflow before multiplying. With limit 2147483647 and value 214748364, digit
        // 8 gives (2147483647 - 8) / 10 = 214748363, which is smaller than value, so it fails.
        // Digit 7 gives 214748364 and is accepted.
        if (value > (limit - static_cast<std::uint64_t>(digit)) / base)
            return false;
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    magnitude = value;
    return true;
}

[[noreturn]] void raiseNotInteger(std::string_view s) {
    throw EConvertError("'" + AnsiString(s) + "' is not a valid integer value");
}

[[noreturn]] void raiseNotFloat(std::string_view s) {
    throw EConvertError("'" + AnsiString(s) + "' is not a valid floating point value");
}

} // namespace

namespace detail {

// Splits the text into a sign, the significant digits and an exponent, so that the value is digits
// × 10^exponent. For "-012.3400e2" the scan gathers "0123400" with 4 fraction digits and exponent
// 2. The result is digits "1234" and exponent 2 - 4 + 2 = 0.
bool ScanNumber(std::string_view text, char decimalSeparator, ScannedNumber& out) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    ScannedNumber result;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    long fractionDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        digits += text[i++];
    // The separator is the caller's. Both "5." and ".5" are accepted because only the digits
    // before and after it together must be non-empty.
    if (i < n && text[i] == decimalSeparator) {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            digits += text[i++];
            ++fractionDigits;
        }
    }
    // Texts such as "." or "e5" fail here, before any exponent is read.
    if (digits.empty())
        return false;
    long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // At least one digit must follow 'e' and its optional sign, so "1e" and "1e+" are refused.
        if (i >= n || text[i] < '0' || text[i] > '9')
            return false;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // Saturate: anything this large over- or underflows every type anyway.
            if (exponent < 100000000)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Trailing blanks are allowed. Any other character left over makes the whole text invalid.
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;

    const std::size_t first = digits.find_first_not_of('0');
    // An all-zero value has empty digits and exponent 0 but keeps its sign, so "-0" stays flagged
    // negative.
    if (first == std::string::npos) {
        out = ScannedNumber{result.negative, {}, 0};
        return true;
    }
    std::size_t last = digits.find_last_not_of('0');
    // Fraction digits lower the exponent, and each trailing zero stripped from digits raises it by
    // one.
    result.exponent = exponent - fractionDigits + static_cast<long>(digits.size() - 1 - last);
    result.digits = digits.substr(first, last - first + 1);
    out = std::move(result);
    return true;
}

} // namespace detail

AnsiString IntToStr(Int64 value) {
    // 24 bytes hold the 20 characters of the most negative Int64 including its sign.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return AnsiString(buffer, end);
}

AnsiString IntToHex(Int64 value, int digits) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    // Negatives within the Integer range print as 32-bit two's complement, so -1 gives "FFFFFFFF".
    // More negative values use all 64 bits.
    if (value < 0 && value >= std::numeric_limits<Integer>::min())
        bits &= 0xFFFFFFFFu;
    char buffer[17];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16).ptr;
    AnsiString text(buffer, end);
    // to_chars writes hex in lowercase; the letters are raised to uppercase.
    for (char& c : text)
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    // digits is a minimum width padded with zeros. A longer result is never cut.
    if (digits > static_cast<int>(text.size()))
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

bool TryStrToInt(std::string_view s, Integer& value) {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
    // The hex limit 0xFFFFFFFF lets "$FFFFFFFF" through; its bits then read as -1.
    if (!scanInteger(s, std::numeric_limits<Integer>::max(), 0xFFFFFFFFu, negative, magnitude, hex))
        return false;
    auto bits = static_cast<std::uint32_t>(magnitude);
    // Negation happens in unsigned 32-bit arithmetic. "-2147483648" has magnitude 0x80000000,
    // which stays 0x80000000 and becomes the Integer minimum. "-$1" becomes 0xFFFFFFFF, which is
    // -1.
    if (negative)
        bits = 0u - bits;
    value = static_cast<Integer>(bits);
    return true;
}

Integer StrToInt(std::string_view s) {
    Integer value = 0;
    if (!TryStrToInt(s, value))
        raiseNotInteger(s);
    return value;
}

Integer StrToIntDef(std::string_view s, Integer def) {
    Integer value = 0;
    return TryStrToInt(s, value) ? value : def;
}

bool TryStrToInt64(std::string_view s, Int64& value) {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
    // Hex may fill all 64 bits, so "$FFFFFFFFFFFFFFFF" yields -1. Decimal input is bounded by the
    // signed range.
    if (!scanInteger(s, std::numeric_limits<Int64>::max(),
                     std::numeric_limits<std::uint64_t>::max(), negative, magnitude, hex))
        return false;
    if (negative)
        magnitude = 0u - magnitude;
    value = static_cast<Int64>(magnitude);
    return true;
}

Int64 StrToInt64(std::string_view s) {
    Int64 value = 0;
    if (!TryStrToInt64(s, value))
        raiseNotInteger(s);
    return value;
}

Int64 StrToInt64Def(std::string_view s, Int64 def) {
    Int64 value = 0;
    return TryStrToInt64(s, value) ? value : def;
}

bool TryStrToFloat(std::string_view s, double& value, const FormatSettings& settings) {
    detail::ScannedNumber number;
    if (!detail::ScanNumber(s, settings.DecimalSeparator, number))
        return false;
    // A zero keeps its sign, so "-0" gives -0.0.
    const double sign = number.negative ? -1.0 : 1.0;
    if (number.digits.empty()) {
        value = sign * 0.0;
        return true;
    }
    // Position of the leading digit: the value lies in [10^magnitude, 10^(magnitude+1)).
    const long magnitude = number.exponent + static_cast<long>(number.digits.size()) - 1;
    // Beyond ±400 the value is far outside double's range. It is refused or flushed to zero
    // without building a text with a huge exponent.
    if (magnitude > 400)
        return false;
    if (magnitude < -400) {
        value = sign * 0.0;
        return true;
    }
    // Rebuilding the number as "digits e exponent" removes the locale separator, so from_chars
    // sees one fixed form.
    const std::string text = number.digits + "e" + std::to_string(number.exponent);
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars leaves the result unmodified on out_of_range. A positive magnitude means overflow
    // and is refused. Otherwise the value underflowed and becomes zero.
    if (error == std::errc::result_out_of_range) {
        if (magnitude > 0)
            return false;
        parsed = 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = sign * parsed;
    return true;
}

bool TryStrToFloat(std::string_view s, double& value) {
    // Uses the decimal separator of the default format settings.
    return TryStrToFloat(s, value, DefaultFormatSettings());
}

double StrToFloat(std::string_view s) {
    double value = 0;
    if (!TryStrToFloat(s, value))
        raiseNotFloat(s);
    return value;
}

double StrToFloatDef(std::string_view s, double def) {
    double value = 0;
    return TryStrToFloat(s, value) ? value : def;
}

AnsiString CurrToStr(Currency value) {
    const bool negative = value.scaled < 0;
    // Negating in unsigned arithmetic also handles the most negative scaled value without
    // overflow.
    const std::uint64_t magnitude = negative ? 0u - static_cast<std::uint64_t>(value.scaled)
                                             : static_cast<std::uint64_t>(value.scaled);
    const auto scale = static_cast<std::uint64_t>(Currency::Scale);
    AnsiString text = negative ? "-" : "";
    text += std::to_string(magnitude / scale);
    std::uint64_t fraction = magnitude % scale;
    if (fraction != 0) {
        // Adding scale before printing keeps the fraction's leading zeros. Fraction 50 gives
        // "10050", then "0050", and after trimming "005", which prints as x.005.
        AnsiString decimals = std::to_string(fraction + scale).substr(1); // four digits
        decimals.erase(decimals.find_last_not_of('0') + 1);
        // The separator always comes from the default settings; there is no per-call setting.
        text += DefaultFormatSettings().DecimalSeparator;
        text += decimals;
    }
    return text;
}

bool TryStrToCurr(std::string_view s, Currency& value) {
    detail::ScannedNumber number;
    if (!detail::ScanNumber(s, DefaultFormatSettings().DecimalSeparator, number))
        return false;
    if (number.digits.empty()) {
        value = Currency{};
        return true;
    }
    // The scaled value is digits * 10^shift; the limit allows one more for negative values.
    const long shift = number.exponent + 4;
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<Int64>::max()) + (number.negative ? 1 : 0);
    const long length = static_cast<long>(number.digits.size());
    // More than 19 digits in the scaled integer cannot fit an Int64.
    if (length + shift > 19)
        return false;
    // When shift is positive every digit is kept and zeros are appended. When length + shift is
    // zero or less, the loop adds nothing.
    const long kept = std::min(length, length + shift);
    std::uint64_t magnitude = 0;
    for (long k = 0; k < length + shift; ++k) {
        const std::uint64_t digit =
            k < kept ? static_cast<std::uint64_t>(number.digits[k] - '0') : 0;
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Rounds half away from zero on the first dropped digit only. "1.23456" rounds 12345 to 12346.
    // "0.00005" has kept 0 and rounds to scaled 1. "0.000001" has kept -1 and becomes 0 without
    // rounding.
    if (kept >= 0 && kept < length && number.digits[kept] >= '5') {
        // Rounding up from the limit would exceed the Int64 range, so it is refused.
        if (magnitude == limit)
            return false;
        ++magnitude;
    }
    value = Currency::fromScaled(static_cast<Int64>(number.negative ? 0u - magnitude : magnitude));
    return true;
}

Currency StrToCurr(std::string_view s) {
    Currency value;
    // Failure raises the same "not a valid floating point value" message as StrToFloat.
    if (!TryStrToCurr(s, value))
        raiseNotFloat(s);
    return value;
}

Currency StrToCurrDef(std::string_view s, Currency def) {
    Currency value;
    return TryStrToCurr(s, value) ? value : def;
}

} // namespace rt
