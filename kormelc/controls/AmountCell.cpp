// The ledger layout of an amount cell.

#include "controls/AmountCell.h"

#include <algorithm>

#include "rt/SysUtils.h"

namespace kc {

namespace {

// Rule i lies between columns i-1 and i. The rule at i == n - d marks the decimal point, and every
// third rule counted leftwards from it is a thousands rule. For example, with n = 10 and d = 2,
// rule 8 takes the decimal colour, rules 5 and 2 (3 and 6 places left) take the kilobit colour,
// and the rest take the grid colour.
rt::TColor ruleColor(const TCurrencyStyle& style, int n, int d, int i) {
    if (i == n - d)
        return style.DecimalSeparatorColor();
    return (n - d - i) % 3 != 0 ? style.GridLineColor() : style.KilobitSeparatorColor();
}

// The amount as text with d decimals, '.' as the separator.
rt::AnsiString amountText(double x, int d) {
    // The format is "0" plus d zeros after '.', so d = 2 gives "0.00", which rounds to two places
    // and always shows at least one integer digit.
    rt::AnsiString format = "0";
    if (d > 0)
        format += "." + rt::AnsiString(static_cast<std::size_t>(d), '0');
    return rt::FormatFloat(format, x, rt::FormatSettings{});
}

} // namespace

TAmountCellLayout LayoutAmountCell(TCurrencyStyle& style, const rt::TRect& cell, int decimals,
                                   double amount, bool blank, rt::TColor cellBrush,
                                   TDigitMetrics digit) {
    TAmountCellLayout out;
    const bool negative = amount < 0;
    out.UseNegativeFont = negative && style.ShowNegativeFont();

    // Columns and their width; the remainder widens the leftmost column.
    const int line = std::max(0, style.GridLineWidth());
    const int width = std::max(0, cell.Width());
    int n = 0;
    int w = 0;
    // Fixed width derives the count from the cell. For example, a 110-pixel cell, a 1-pixel line
    // and a 9-pixel digit give w = 10 and n = 110 / 11 = 10. Otherwise the stored count is kept
    // and the width is shared among the columns.
    if (style.FixColWidth()) {
        w = std::max(0, digit.Width) + 1;
        n = width / (line + w);
        style.StoreDigitalNumber(n);
    } else {
        n = style.DigitalNumber();
        w = n > 0 ? std::max(0, (width - line * (n - 1)) / n) : 0;
    }
    // Pixels left after n columns and n - 1 lines; with the 110/10/1 example this is 110 - 9 - 100
    // = 1.
    const int r = n > 0 ? std::max(0, width - line * (n - 1) - n * w) : 0;
    for (int k = 0; k < n; ++k) {
        // Column 0 starts at the cell's left edge but ends at r + w, so it absorbs the remainder.
        // Every later column is shifted right by r.
        const int left = cell.Left + (k == 0 ? 0 : r + k * (line + w));
        const int right = cell.Left + r + k * (line + w) + w;
        out.Columns.push_back(rt::Rect(left, cell.Top, right, cell.Bottom));
    }

    // Background.
    if (style.ColorUseGridCellColor())
        style.StoreColor(cellBrush);
    out.Background = negative && style.ShowNegativeColor() ? style.NegativeColor() : style.Color();

    // A listed field may ask for more decimals than there are columns: keep within them.
    const int d = std::clamp(decimals, 0, std::max(0, n - 1));
    // A rule's left edge is the right edge of column i-1: Left + r + (i-1)(line+w) + w, which
    // equals Left + r + i(line+w) - line.
    for (int i = 1; i < n; ++i)
        out.Rules.push_back(
            {cell.Left + r + i * (line + w) - line, line, ruleColor(style, n, d, i)});

    // Columns, rules and background are already set, so blank and zero cells still come out ruled
    // and filled.
    if (n == 0 || blank || (style.ZeroEmpty() && amount == 0))
        return out;

    // The text, or '#' when the amount does not fit.
    rt::AnsiString text = amountText(negative && !style.ShowNegativeSign() ? -amount : amount, d);
    const int s = style.CurrencySymbol().empty() ? 0 : 1;
    const int p = d > 0 ? 1 : 0;
    // text holds p characters for '.', and the symbol needs s free columns. For example, n = 10
    // and d = 2 with "1234567.89" gives 10 + 1 - 10 = 1, which fits a symbol, while "12345678.90"
    // gives 0 and overflows.
    if (n + p - static_cast<int>(text.size()) < s) {
        // The overflow pattern keeps a column free for the symbol: with n = 10, d = 2 and a
        // symbol, it becomes "#######.##".
        text = rt::AnsiString(static_cast<std::size_t>(std::max(0, n - d - s)), '#');
        if (p == 1)
            text += "." + rt::AnsiString(static_cast<std::size_t>(d), '#');
    }

    switch (style.TextLayout()) {
    case rt::tlTop:
        out.TextTop = cell.Top;
        break;
    case rt::tlBottom:
        out.TextTop = cell.Top + cell.Height() - digit.Height;
        break;
    default:
        out.TextTop = cell.Top + (cell.Height() - digit.Height) / 2 + 1;
        break;
    }

    // With d = 0 the whole text counts as integer digits.
    const std::size_t point = d > 0 ? text.find('.') : text.npos;
    const std::string_view integer = std::string_view(text).substr(0, point);
    const std::string_view fraction =
        point == text.npos ? std::string_view() : std::string_view(text).substr(point + 1);
    // Integer digits end just before the decimal columns. For example, n = 10, d = 2 and "1234567"
    // start at column 1. A minus sign is part of integer and gets its own column.
    const int first = n - d - static_cast<int>(integer.size());
    if (s == 1) {
        // The symbol goes in column 0 when it is aligned or no column is free before the digits;
        // otherwise it goes just left of the first digit.
        const int column = style.CurrencySymbolAligned() || first - 1 <= 0 ? 0 : first - 1;
        out.Glyphs.push_back({column, style.CurrencySymbol()});
    }
    for (std::size_t k = 0; k < integer.size(); ++k)
        out.Glyphs.push_back({first + static_cast<int>(k), rt::AnsiString(1, integer[k])});
    for (std::size_t k = 0; k < fraction.size() && static_cast<int>(k) < d; ++k)
        out.Glyphs.push_back({n - d + static_cast<int>(k), rt::AnsiString(1, fraction[k])});
    return out;
}

} // namespace kc
