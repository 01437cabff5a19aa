// Float texts: decimal digits of doubles and currencies, rounding, FloatToStr and FloatToStrF.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "DecimalText.h"
#include "rt/SysUtils.h"

namespace rt {

namespace detail {

namespace {

// Keeps the first keep digits, rounding half away from zero on the next one.
void roundAt(Decimal& value, long keep) {
    // Nothing is dropped when keep covers every stored digit.
    if (value.isZero() || keep >= static_cast<long>(value.digits.size()))
        return;
    // A negative keep means the value is below half of the last kept place, e.g. 0.0006 to 2
    // decimals: it becomes zero.
    if (keep < 0) {
        value.digits.clear();
        value.exponent = 0;
        return;
    }
    // The sign is kept apart, so rounding up the magnitude is half away from zero.
    const bool up = value.digits[static_cast<std::size_t>(keep)] >= '5';
    value.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // Trailing 9s become a carry. "995" with exponent 1 (9.95) kept to 2 digits empties out
        // and becomes "1" with exponent 2, that is 10.
        while (!value.digits.empty() && value.digits.back() == '9')
            value.digits.pop_back();
        if (value.digits.empty()) {
            value.digits.push_back('1');
            ++value.exponent;
        } else {
            ++value.digits.back();
        }
    }
    // Trims trailing zeros so the Decimal invariant holds; "129" rounded up to "13" needs no trim,
    // while "1299" kept to 3 gives "13".
    const std::size_t last = value.digits.find_last_not_of('0');
    value.digits.erase(last == std::string::npos ? 0 : last + 1);
    if (value.digits.empty())
        value.exponent = 0;
}

AnsiString exponentDigits(int exponent, int minDigits) {
    // Only the magnitude, padded to minDigits; callers add the sign.
    AnsiString text = std::to_string(std::abs(exponent));
    if (static_cast<int>(text.size()) < minDigits)
        text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
    return text;
}

// Integer digits with optional thousands separators, then decimals digits after the point.
AnsiString fixedText(const Decimal& value, int decimals, bool thousands,
                     const FormatSettings& settings) {
    // No minus for zero, so a value rounded away prints "0" and not "-0".
    AnsiString text = value.negative && !value.isZero() ? "-" : "";
    if (value.exponent <= 0) {
        text += '0';
    } else {
        for (int i = 0; i < value.exponent; ++i) {
            text += value.digitAt(i);
            const int position = value.exponent - 1 - i;
            // A separator follows a digit whose remaining place count is a positive multiple of 3,
            // giving 1,234,567.
            if (thousands && position > 0 && position % 3 == 0)
                text += settings.ThousandSeparator;
        }
    }
    if (decimals > 0) {
        text += settings.DecimalSeparator;
        // Decimal place j reads index exponent + j, with '0' outside the digits. 0.05 ("5",
        // exponent -1) to 3 places reads indices -1, 0, 1 and gives "0.050".
        for (int j = 0; j < decimals; ++j)
            text += value.digitAt(static_cast<long>(value.exponent) + j);
    }
    return text;
}

// Fixed notation without trailing zeros when the value has at most threshold integer digits and
// is at least 0.00001, else "d.dddE-x" with the sign of the exponent only when negative.
AnsiString generalText(const Decimal& value, int threshold, int exponentWidth,
                       const FormatSettings& settings) {
    if (value.isZero())
        return "0";
    const int scientific = value.exponent - 1;
    // Value 1E-5 ("1", exponent -4) has scientific -5 and prints "0.00001", while 1E-6 prints
    // "1E-6". With threshold 15, 1E15 has exponent 16 and prints "1E15".
    if (value.exponent <= threshold && scientific >= -5) {
        const int decimals = std::max(0, static_cast<int>(value.digits.size()) - value.exponent);
        return fixedText(value, decimals, false, settings);
    }
    AnsiString text = value.negative ? "-" : "";
    text += value.digits[0];
    if (value.digits.size() > 1) {
        text += settings.DecimalSeparator;
        text.append(value.digits, 1);
    }
    text += 'E';
    if (scientific < 0)
        text += '-';
    text += exponentDigits(scientific, exponentWidth);
    return text;
}

// "d.ddd...E+xxx" with precision digits in all.
AnsiString exponentText(const Decimal& value, int precision, int exponentWidth,
                        const FormatSettings& settings) {
    AnsiString text = value.negative && !value.isZero() ? "-" : "";
    text += value.digitAt(0);
    if (precision > 1) {
        text += settings.DecimalSeparator;
        for (int i = 1; i < precision; ++i)
            text += value.digitAt(i);
    }
    // Zero prints with exponent +0, padded to the width.
    const int exponent = value.isZero() ? 0 : value.exponent - 1;
    text += 'E';
    text += exponent < 0 ? '-' : '+';
    text += exponentDigits(exponent, exponentWidth);
    return text;
}

} // namespace

AnsiString FormatGeneral(const Decimal& value, const FormatSettings& settings) {
    // Width 0 writes the exponent with no padding.
    return generalText(value, 15, 0, settings);
}

Decimal DecimalFromDouble(double value) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // Shortest scientific text: "-1.2345e+02".
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    Decimal result;
    std::size_t i = 0;
    if (text[i] == '-') {
        result.negative = true;
        ++i;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.')
            result.digits += text[i];
    }
    int exponent = 0;
    const char* first = text.data() + e + 1;
    if (*first == '+')
        ++first;
    // from_chars does not accept a leading '+', hence the skip above.
    std::from_chars(first, text.data() + text.size(), exponent);
    // Scientific form is d.ddd, but Decimal is 0.dddd, hence the +1. "-1.2345e+02" gives digits
    // "12345" with exponent 3, which is 123.45. Zero trims to no digits.
    result.exponent = exponent + 1;
    const std::size_t last = result.digits.find_last_not_of('0');
    result.digits.erase(last == std::string::npos ? 0 : last + 1);
    if (result.digits.empty())
        result.exponent = 0;
    return result;
}

Decimal DecimalFromCurrency(Currency value) {
    Decimal result;
    result.negative = value.scaled < 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing.
    const std::uint64_t magnitude = result.negative ? 0u - static_cast<std::uint64_t>(value.scaled)
                                                    : static_cast<std::uint64_t>(value.scaled);
    if (magnitude == 0)
        return result;
    result.digits = std::to_string(magnitude);
    // scaled holds four decimal places: 12345 gives digits "12345" with exponent 1, which is
    // 1.2345.
    result.exponent = static_cast<int>(result.digits.size()) - 4;
    const std::size_t last = result.digits.find_last_not_of('0');
    result.digits.erase(last + 1);
    return result;
}

void RoundToDecimals(Decimal& value, int decimals) {
    // keep is the integer digits plus the wanted decimals.
    roundAt(value, static_cast<long>(value.exponent) + decimals);
}

void RoundToSignificant(Decimal& value, int significant) {
    roundAt(value, significant);
}

std::string_view NonFiniteText(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    return {};
}

AnsiString FormatDecimal(const Decimal& value, TFloatFormat format, int precision, int digits,
                         const FormatSettings& settings) {
    // Precision is clamped to 1..18. For general and exponent formats, digits is the exponent
    // width, clamped to 0..4.
    precision = std::clamp(precision, 1, 18);
    Decimal rounded = value;
    switch (format) {
    case ffGeneral:
        RoundToSignificant(rounded, precision);
        return generalText(rounded, precision, std::clamp(digits, 0, 4), settings);
    case ffExponent:
        RoundToSignificant(rounded, precision);
        return exponentText(rounded, precision, std::clamp(digits, 0, 4), settings);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        // For the fixed formats digits is the count of decimals. ffNumber and ffCurrency lay out
        // the same, both with thousands separators.
        digits = std::clamp(digits, 0, 18);
        RoundToDecimals(rounded, digits);
        // More integer digits than the precision: the platform falls back to general format.
        if (rounded.exponent > precision)
            return FormatDecimal(value, ffGeneral, precision, 0, settings);
        return fixedText(rounded, digits, format != ffFixed, settings);
    }
    return {};
}

} // namespace detail

AnsiString FloatToStr(double value, const FormatSettings& settings) {
    // Non-finite values are handled first, because DecimalFromDouble reads only finite ones.
    if (const auto special = detail::NonFiniteText(value); !special.empty())
        return AnsiString(special);
    return detail::FormatGeneral(detail::DecimalFromDouble(value), settings);
}

AnsiString FloatToStr(double value) {
    return FloatToStr(value, DefaultFormatSettings());
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const FormatSettings& settings) {
    if (const auto special = detail::NonFiniteText(value); !special.empty())
        return AnsiString(special);
    return detail::FormatDecimal(detail::DecimalFromDouble(value), format, precision, digits,
                                 settings);
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, DefaultFormatSettings());
}

} // namespace rt
