/*
 * Builds pieces of SQL text and checks typed values for the query window. It quotes text literals,
 * rewrites numbers as plain decimals, finds a whole expression in a select list, splits select
 * lists, classifies field types and turns a typed date into a yyyymmdd storage text. The functions
 * keep no state. ToStorageDate depends on the date-style helpers for part order, separator and
 * year digits, and reads each part with ReadInteger.
 */
#include "query/QuerySql.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "lib/TypedDates.h"
#include "rt/SysUtils.h"

namespace kc {

AnsiString QuoteSqlText(std::string_view text) {
    AnsiString quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    // Each single quote is doubled, so it's becomes 'it''s'.
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

// Blank text gives nullopt. An accepted value is rewritten through FloatToStr, so the result is
// the runtime's text for the number, not the typed text.
std::optional<AnsiString> SqlNumberText(std::string_view text) {
    const AnsiString trimmed = rt::Trim(text);
    if (trimmed.empty())
        return std::nullopt;
    // Only a plain decimal: the runtime's reader also takes hexadecimal and the words of
    // infinities, which are no number to the server.
    for (const char c : trimmed)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    double value = 0;
    // Text that passes the character filter but does not parse, such as "1e" or "--1", is refused
    // here.
    if (!rt::TryStrToFloat(trimmed, value) || !std::isfinite(value))
        return std::nullopt;
    return rt::FloatToStr(value);
}

namespace {

bool IsWordBorder(char c) {
    return c == ' ' || c == ',' || c == '\r' || c == '\n';
}

} // namespace

std::size_t IsWholeWordIn(std::string_view expression, std::string_view selectList) {
    // Returns the 1-based position of the first occurrence if it stands as a whole word, else 0.
    // "A" in "A, B" gives 1, and "A" in "AB" gives 0.
    if (expression.empty())
        return 0;
    const std::size_t at = selectList.find(expression);
    if (at == std::string_view::npos)
        return 0;
    const std::size_t end = at + expression.size();
    const bool startsWord = at == 0 || IsWordBorder(selectList[at - 1]);
    const bool endsWord = end == selectList.size() || IsWordBorder(selectList[end]);
    return startsWord && endsWord ? at + 1 : 0;
}

std::vector<AnsiString> SelectListEntries(std::string_view selectList) {
    std::vector<AnsiString> entries;
    if (rt::Trim(selectList).empty())
        return entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = selectList.find(',', start);
        AnsiString piece = rt::Trim(selectList.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const std::size_t eq = piece.find('=');
        const AnsiString head = piece.substr(0, eq);
        // A piece "name=expr" whose name has no space becomes "expr name". "Total=QTY*PRICE" gives
        // "QTY*PRICE Total", and a bare "CODE" becomes " CODE". A piece whose head holds a space
        // is kept as it is.
        if (!head.empty() && head.find(' ') == AnsiString::npos) {
            const AnsiString tail =
                eq == AnsiString::npos ? AnsiString() : rt::Trim(piece.substr(eq + 1));
            piece = tail + " " + head;
        }
        entries.push_back(std::move(piece));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return entries;
}

bool HasColumnNumber(std::string_view fieldName) {
    // The last two characters must be digits forming 01..99, so "F00" gives false and "F07" gives
    // true.
    if (fieldName.size() < 2)
        return false;
    const char a = fieldName[fieldName.size() - 2];
    const char b = fieldName[fieldName.size() - 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    return (a - '0') * 10 + (b - '0') >= 1;
}

bool IsGridTextKind(rt::TFieldType type) {
    return type == rt::ftString || type == rt::ftFixedChar || type == rt::ftWideString;
}

bool IsGridNumericKind(rt::TFieldType type) {
    switch (type) {
    case rt::ftSmallint:
    case rt::ftInteger:
    case rt::ftWord:
    case rt::ftFloat:
    case rt::ftCurrency:
    case rt::ftBCD:
    case rt::ftBytes:
    case rt::ftVarBytes:
    case rt::ftLargeint:
        return true;
    default:
        return false;
    }
}

bool IsAdvancedNumericKind(rt::TFieldType type) {
    // A narrower set than IsGridNumericKind, without currency, BCD, large integer or variable
    // bytes.
    return type == rt::ftSmallint || type == rt::ftInteger || type == rt::ftWord ||
           type == rt::ftFloat || type == rt::ftBytes;
}

namespace {

// The trimmed text as an integer of at most eight digits, so that a ROC year plus 1911 still fits.
std::optional<int> ReadInteger(std::string_view text) {
    const AnsiString trimmed = rt::Trim(text);
    int value = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // A leading '+' is skipped and from_chars handles '-'. Any text left over, or nothing at all,
    // fails.
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last || value < -99999999 || value > 99999999)
        return std::nullopt;
    return value;
}

} // namespace

// Splits the text by the style's part order and separator, reads three integers, maps the year
// through CalendarYear, and prints month and day padded to two digits. No calendar or range check
// happens here; CheckedGridDate does that.
AnsiString ToStorageDate(std::string_view typed, const QueryDateSettings& settings) {
    const int style = settings.DateFormatType;
    if (rt::Trim(typed).empty() || !IsDateStyle(style))
        return {};
    const std::optional<TTypedParts> parts = SplitTypedParts(
        typed, DatePartOrder(style), settings.DateSeparator, StyleYearDigits(style));
    if (!parts)
        return {};
    const auto year = ReadInteger(parts->Year);
    const auto month = ReadInteger(parts->Month);
    const auto day = ReadInteger(parts->Day);
    if (!year || !month || !day)
        return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d%.2d%.2d", CalendarYear(style, *year), *month, *day);
    return buffer;
}

} // namespace kc
