#pragma once
// The layout of one amount cell in the ledger style: the digit columns, the rules between them
// with their colours, the background, and which character goes into which column. A painter
// fills the background, draws the rules, outlines each digit column and draws its character
// centred in it at TextTop.

#include <vector>

#include "controls/CurrencyStyle.h"
#include "rt/ui/Controls.h"

namespace kc {

// One vertical rule.
struct TAmountRule {
    int Left = 0;
    int Width = 0;
    rt::TColor Color = 0;
};

// One character drawn centred in a digit column (the symbol is a text of its own).
struct TAmountGlyph {
    int Column = 0;
    rt::AnsiString Text;
    friend bool operator==(const TAmountGlyph&, const TAmountGlyph&) = default;
};

struct TAmountCellLayout {
    // The digit columns, left to right (the leftmost takes the remainder).
    std::vector<rt::TRect> Columns;
    std::vector<TAmountRule> Rules;
    rt::TColor Background = 0;
    // NegativeFont instead of CurrencyFont.
    bool UseNegativeFont = false;
    // The top of the characters.
    int TextTop = 0;
    // The symbol (if any) and the digits, sign included; the decimal point is not drawn.
    std::vector<TAmountGlyph> Glyphs;
};

// The measures of "0" in the font the digits are drawn with.
struct TDigitMetrics {
    int Width = 0;
    int Height = 0;
};

// Lays out amount with decimals in cell. blank draws an empty ruled cell. cellBrush is the
// grid's colour for the cell. With FixColWidth the number of columns found is stored in
// style's DigitalNumber; with ColorUseGridCellColor cellBrush becomes style's Color.
TAmountCellLayout LayoutAmountCell(TCurrencyStyle& style, const rt::TRect& cell, int decimals,
                                   double amount, bool blank, rt::TColor cellBrush,
                                   TDigitMetrics digit);

} // namespace kc
