// FormatFloat patterns: digit placeholders 0 and #, '.', ',' for thousands, E+/E-/e+/e-
// exponents, quoted literals and up to three sections (positive;negative;zero).

#include <algorithm>
#include <cmath>
#include <vector>

#include "DecimalText.h"
#include "rt/SysUtils.h"

namespace rt {

namespace detail {

namespace {

// Kinds of pieces a section is parsed into; render walks them in order.
enum class TokenKind { Literal, IntDigit, FracDigit, Point, Exponent };

// One piece of a pattern. zero applies only to digit tokens, and signAlways and exponentDigits
// apply only to the exponent token.
struct Token {
    TokenKind kind = TokenKind::Literal;
    std::string_view text = {}; // Literal: the characters; Exponent: "E" or "e"
    bool zero = false;          // digit placeholder '0' (else '#')
    bool signAlways = false;
    int exponentDigits = 0;
};

// Counts gathered while parsing a section. In "#,##0.0#" there are 4 integer placeholders and the
// '0' is the last, so minIntDigits is 1, while fracPlaceholders is 2 and minFracDigits is 1.
struct Pattern {
    std::vector<Token> tokens;
    int intPlaceholders = 0;
    int minIntDigits = 0; // placeholders from the first integer '0' to the point
    int fracPlaceholders = 0;
    int minFracDigits = 0; // fraction placeholders up to the last '0'
    bool thousands = false;
    bool scientific = false;
};

bool isQuote(char c) {
    return c == '\'' || c == '"';
}

// Index after the quoted literal that starts at i (or the end when it is not closed).
std::size_t skipQuoted(std::string_view s, std::size_t i) {
    // Looks for the same quote character that opened the literal, so a single-quoted literal may
    // contain '"' and the other way round.
    const std::size_t close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

std::vector<std::string_view> splitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    std::size_t i = 0;
    // Only the first two ';' split here. The third section then stops at the next unquoted ';',
    // and anything after it is ignored. "a;b" gives {"a","b"}, "a;" gives {"a",""}, and the result
    // always has at least one entry.
    while (i < format.size() && sections.size() < 2) {
        if (isQuote(format[i])) {
            i = skipQuoted(format, i);
        } else if (format[i] == ';') {
            sections.push_back(format.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    // The third section runs to the next unquoted ';', if any.
    std::size_t end = start;
    while (end < format.size() && format[end] != ';')
        end = isQuote(format[end]) ? skipQuoted(format, end) : end + 1;
    sections.push_back(format.substr(start, end - start));
    return sections;
}

Pattern parsePattern(std::string_view s) {
    Pattern p;
    bool seenPoint = false;
    int firstIntZero = -1;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (isQuote(c)) {
            const std::size_t next = skipQuoted(s, i);
            // Drops the closing quote only when one exists; an unclosed quote's text runs to the
            // end of the section.
            const std::size_t textEnd = next > i + 1 && s[next - 1] == c ? next - 1 : next;
            p.tokens.push_back({TokenKind::Literal, s.substr(i + 1, textEnd - i - 1)});
            i = next;
            continue;
        }
        // After an exponent has been read, 0, #, '.' and ',' fall through to literal text, so only
        // the mantissa before it holds placeholders.
        if ((c == '0' || c == '#') && !p.scientific) {
            if (seenPoint) {
                ++p.fracPlaceholders;
                if (c == '0')
                    p.minFracDigits = p.fracPlaceholders;
                p.tokens.push_back({TokenKind::FracDigit, {}, c == '0'});
            } else {
                if (c == '0' && firstIntZero < 0)
                    firstIntZero = p.intPlaceholders;
                ++p.intPlaceholders;
                p.tokens.push_back({TokenKind::IntDigit, {}, c == '0'});
            }
        } else if (c == '.' && !p.scientific) {
            // Only the first point counts; later ones are dropped.
            if (!seenPoint)
                p.tokens.push_back({TokenKind::Point});
            seenPoint = true;
        } else if (c == ',' && !p.scientific) {
            // A ',' anywhere before the exponent only turns grouping on. It is not emitted, and
            // its position does not set the group size, which render fixes at 3.
            p.thousands = true;
        } else if ((c == 'E' || c == 'e') && !p.scientific && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-')) {
            Token token{TokenKind::Exponent, s.substr(i, 1)};
            token.signAlways = s[i + 1] == '+';
            i += 2;
            while (i < s.size() && s[i] == '0') {
                ++token.exponentDigits;
                ++i;
            }
            token.exponentDigits = std::min(token.exponentDigits, 4);
            p.tokens.push_back(token);
            p.scientific = true;
            continue;
        } else if (!p.tokens.empty() && p.tokens.back().kind == TokenKind::Literal &&
                   p.tokens.back().text.data() + p.tokens.back().text.size() == s.data() + i) {
            // Extend the previous unquoted literal.
            p.tokens.back().text =
                std::string_view(p.tokens.back().text.data(), p.tokens.back().text.size() + 1);
        } else {
            p.tokens.push_back({TokenKind::Literal, s.substr(i, 1)});
        }
        ++i;
    }
    p.minIntDigits = firstIntZero < 0 ? 0 : p.intPlaceholders - firstIntZero;
    return p;
}

// Lays out magnitude (non-negative) by one section. Returns false when the value rounds to zero
// although it was not zero, so the caller can pick the zero section instead.
bool render(const Pattern& p, Decimal magnitude, bool minus, const FormatSettings& settings,
            AnsiString& out) {
    const bool wasZero = magnitude.isZero();
    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;
    if (p.scientific) {
        // Rounds to as many significant digits as there are placeholders, with at least one. The
        // exponent is then shifted so the integer placeholders hold the leading digits: 1234.5
        // with "0.00E+00" keeps 123 with exponent 4, which shows as 1.23 with exponent 4 - 1 = 3.
        RoundToSignificant(magnitude, std::max(1, p.intPlaceholders + p.fracPlaceholders));
        exponent = magnitude.isZero() ? 0 : magnitude.exponent - p.intPlaceholders;
        for (int i = 0; i < p.intPlaceholders; ++i)
            intDigits += magnitude.digitAt(i);
        // Leading zeros coming from extra integer placeholders are dropped here, so minIntDigits
        // decides which zeros are shown.
        intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
        for (int j = 0; j < p.fracPlaceholders; ++j)
            fracDigits += magnitude.digitAt(p.intPlaceholders + j);
    } else {
        RoundToDecimals(magnitude, p.fracPlaceholders);
        // exponent counts the digits before the point, so a value below 1 gets no integer digits
        // here and shows only what minIntDigits pads.
        for (int i = 0; i < magnitude.exponent; ++i)
            intDigits += magnitude.digitAt(i);
        for (int j = 0; j < p.fracPlaceholders; ++j)
            fracDigits += magnitude.digitAt(static_cast<long>(magnitude.exponent) + j);
    }
    // e.g. 0.004 with "0.00" rounds to zero; the caller then lays out the zero section.
    if (magnitude.isZero() && !wasZero)
        return false;
    if (static_cast<int>(intDigits.size()) < p.minIntDigits)
        intDigits.insert(0, static_cast<std::size_t>(p.minIntDigits) - intDigits.size(), '0');
    // Trailing zeros are cut back to minFracDigits: with "0.0#", 1.50 shows as 1.5, while 1.25
    // keeps both digits.
    while (static_cast<int>(fracDigits.size()) > p.minFracDigits && fracDigits.back() == '0')
        fracDigits.pop_back();

    out.clear();
    if (minus)
        out += '-';
    const int intCount = static_cast<int>(intDigits.size());
    // position counts from the right, so a separator follows every third digit: 1234567 with
    // "#,##0" gives 1,234,567.
    auto emitIntDigit = [&](int k) {
        out += intDigits[static_cast<std::size_t>(k)];
        const int position = intCount - 1 - k;
        if (p.thousands && position > 0 && position % 3 == 0)
            out += settings.ThousandSeparator;
    };
    // Digits beyond the integer placeholders go before the first of them.
    bool excessDone = false;
    // Runs once, at whichever comes first of an integer placeholder, the point or the exponent:
    // 12345 with "0" writes "1234" here and "5" from the placeholder.
    auto emitExcess = [&] {
        if (excessDone)
            return;
        excessDone = true;
        for (int k = 0; k < intCount - p.intPlaceholders; ++k)
            emitIntDigit(k);
    };
    int intSeen = 0;
    std::size_t fracSeen = 0;
    for (const Token& token : p.tokens) {
        switch (token.kind) {
        case TokenKind::Literal:
            out += token.text;
            break;
        case TokenKind::IntDigit: {
            emitExcess();
            const int position = p.intPlaceholders - 1 - intSeen++;
            // Placeholders to the left of the available digits write nothing; '0' placeholders
            // still show zeros because of the minIntDigits padding.
            if (position < intCount)
                emitIntDigit(intCount - 1 - position);
            break;
        }
        case TokenKind::FracDigit:
            if (fracSeen < fracDigits.size())
                out += fracDigits[fracSeen];
            ++fracSeen;
            break;
        case TokenKind::Point:
            emitExcess();
            // The separator appears only if fraction digits survive trimming, so "0.##" shows 3 as
            // "3".
            if (!fracDigits.empty())
                out += settings.DecimalSeparator;
            break;
        case TokenKind::Exponent: {
            emitExcess();
            out += token.text;
            // The minus sign is always shown; a plus sign is shown only for "E+" or "e+".
            if (exponent < 0)
                out += '-';
            else if (token.signAlways)
                out += '+';
            AnsiString digits = std::to_string(std::abs(exponent));
            if (static_cast<int>(digits.size()) < token.exponentDigits)
                digits.insert(0, static_cast<std::size_t>(token.exponentDigits) - digits.size(),
                              '0');
            out += digits;
            break;
        }
        }
    }
    return true;
}

} // namespace

AnsiString FormatDecimalPattern(std::string_view format, const Decimal& value,
                                const FormatSettings& settings) {
    const std::vector<std::string_view> sections = splitSections(format);
    auto section = [&](std::size_t i) {
        return i < sections.size() ? sections[i] : std::string_view();
    };
    auto general = [&](const Decimal& v) { return FormatGeneral(v, settings); };
    auto zeroSection = [&] { return section(2).empty() ? section(0) : section(2); };

    std::string_view chosen;
    bool minus = false;
    // Zero uses the third section, or the first when the third is empty. A negative value uses the
    // second section if there is one, with no minus sign, since that section supplies its own sign
    // text. Otherwise the first section gets a leading minus.
    if (value.isZero()) {
        chosen = zeroSection();
    } else if (value.negative && !section(1).empty()) {
        chosen = section(1);
    } else {
        chosen = section(0);
        minus = value.negative;
    }
    // An empty chosen section, as with a wholly empty format, falls back to FormatGeneral.
    if (chosen.empty())
        return general(value);

    const Pattern pattern = parsePattern(chosen);
    Decimal magnitude = value;
    magnitude.negative = false;
    if (!pattern.scientific) {
        // Values of more than 18 integer digits fall back to the general format.
        Decimal rounded = magnitude;
        RoundToDecimals(rounded, pattern.fracPlaceholders);
        // Checked on a rounded copy, so the test applies to the digits that would actually be
        // shown.
        if (rounded.exponent > 18)
            return general(value);
    }
    AnsiString out;
    if (render(pattern, magnitude, minus, settings, out))
        return out;
    // Rounded to zero: lay out a plain zero with the zero section.
    const std::string_view zero = zeroSection();
    if (zero.empty())
        return "0";
    render(parsePattern(zero), Decimal{}, false, settings, out);
    return out;
}

} // namespace detail

AnsiString FormatFloat(std::string_view format, double value, const FormatSettings& settings) {
    // Non-finite values never reach pattern parsing, and an empty format goes to FloatToStr rather
    // than to FormatGeneral.
    if (const auto special = detail::NonFiniteText(value); !special.empty())
        return AnsiString(special);
    if (format.empty())
        return FloatToStr(value, settings);
    return detail::FormatDecimalPattern(format, detail::DecimalFromDouble(value), settings);
}

AnsiString FormatFloat(std::string_view format, double value) {
    return FormatFloat(format, value, DefaultFormatSettings());
}

AnsiString FormatCurr(std::string_view format, Currency value) {
    // An empty format reaches FormatDecimalPattern and falls back to FormatGeneral there.
    return detail::FormatDecimalPattern(format, detail::DecimalFromCurrency(value),
                                        DefaultFormatSettings());
}

} // namespace rt
