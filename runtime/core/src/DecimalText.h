#pragma once
// Decimal digit strings behind the number formatters (FloatToStr, FormatFloat, Format): a value
// is rounded and laid out on its decimal digits, so doubles and currencies share one code path.

#include <string>
#include <string_view>

#include "rt/SysUtils.h"
#include "rt/Types.h"

namespace rt::detail {

// value = (negative ? -1 : 1) * 0.<digits> * 10^exponent; no leading or trailing zero digits,
// and zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    // The digit multiplying 10^(exponent - 1 - index); '0' outside the stored digits.
    char digitAt(long index) const {
        return index >= 0 && index < static_cast<long>(digits.size()) ? digits[index] : '0';
    }
};

// The shortest digits that read back to value (finite values only).
Decimal DecimalFromDouble(double value);
// The exact digits of a currency value.
Decimal DecimalFromCurrency(Currency value);

// Rounds half away from zero to the given number of decimals / significant digits.
void RoundToDecimals(Decimal& value, int decimals);
void RoundToSignificant(Decimal& value, int significant);

// "NAN", "INF" or "-INF" for a value that is not finite, otherwise empty.
std::string_view NonFiniteText(double value);

// FloatToStr over a decimal: all its digits, an exponent beyond 15 integer digits or below 1E-5.
AnsiString FormatGeneral(const Decimal& value, const FormatSettings& settings);
// FloatToStrF over a decimal.
AnsiString FormatDecimal(const Decimal& value, TFloatFormat format, int precision, int digits,
                         const FormatSettings& settings);
// FormatFloat over a decimal.
AnsiString FormatDecimalPattern(std::string_view format, const Decimal& value,
                                const FormatSettings& settings);

// A number as read by StrToFloat/StrToCurr: value = +-digits * 10^exponent (digits without
// leading zeros; empty for zero).
struct ScannedNumber {
    bool negative = false;
    std::string digits;
    long exponent = 0;
};
// Reads "  [+|-]digits[.digits][(e|E)[+|-]digits]  " (at least one mantissa digit).
bool ScanNumber(std::string_view text, char decimalSeparator, ScannedNumber& out);

} // namespace rt::detail
