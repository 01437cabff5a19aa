// TCurrencyStyle's settings and field list, and the ledger layout of an amount cell.

#include <gtest/gtest.h>
#include <memory>

#include "controls/AmountCell.h"
#include "rt/TypInfo.h"

namespace kc {
namespace {

// Ten columns of 7 pixels with 1-pixel rules: 79 pixels, 3 more widen the leftmost column.
const rt::TRect cell = rt::Rect(100, 20, 182, 40);
// The first value is the width of a "0"; 12 is the text height used to place the digits
// vertically.
constexpr TDigitMetrics digit{6, 12};

// A style with DigitalNumber columns whatever the cell's width.
std::unique_ptr<TCurrencyStyle> tenColumns() {
    // With FixColWidth off, the style keeps its 10 DigitalNumber columns instead of counting the
    // columns from the cell's width.
    auto style = std::make_unique<TCurrencyStyle>();
    style->SetFixColWidth(false);
    return style;
}

// The glyphs as "column:text" pairs joined by spaces.
std::string glyphs(const TAmountCellLayout& layout) {
    // Columns are printed counting from 1, so "10:0" means column index 9.
    std::string out;
    for (const TAmountGlyph& g : layout.Glyphs)
        out += (out.empty() ? "" : " ") + std::to_string(g.Column + 1) + ":" + g.Text;
    return out;
}

// Each value the style refuses leaves the previous one in place. DigitalNumber 19 is above the
// maximum of 18, and DigitalNumber 1 is below the current DecimalNumber of 2. DecimalNumber 10 and
// -1 are both refused, and so is MaxLength 19.
TEST(CurrencyStyleTest, InitialValuesAndRangeChecks) {
    TCurrencyStyle style;
    EXPECT_FALSE(style.Enabled());
    EXPECT_TRUE(style.FixColWidth());
    EXPECT_EQ(style.DecimalNumber(), 2);
    EXPECT_EQ(style.DigitalNumber(), 10);
    EXPECT_EQ(style.MaxLength(), 18);
    EXPECT_EQ(style.DecimalSeparatorColor(), rt::clRed);
    EXPECT_EQ(style.GridLineColor(), rt::clSilver);
    EXPECT_EQ(style.KilobitSeparatorColor(), rt::clGreen);
    EXPECT_EQ(style.Color(), rt::clWhite);
    EXPECT_EQ(style.TextLayout(), rt::tlCenter);
    EXPECT_TRUE(style.ShowNegativeSign());
    EXPECT_TRUE(style.ColorUseGridCellColor());
    EXPECT_EQ(style.CurrencyNames(), ";;");
    EXPECT_EQ(style.NameLines()->Count(), 3);

    // Through the published properties, as a layout sets them.
    rt::SetOrdProp(&style, "DigitalNumber", 19);
    EXPECT_EQ(style.DigitalNumber(), 10);
    rt::SetOrdProp(&style, "DecimalNumber", 10);
    EXPECT_EQ(style.DecimalNumber(), 2);
    rt::SetOrdProp(&style, "DecimalNumber", -1);
    EXPECT_EQ(style.DecimalNumber(), 2);
    rt::SetOrdProp(&style, "DigitalNumber", 1);
    EXPECT_EQ(style.DigitalNumber(), 10) << "below DecimalNumber";
    rt::SetOrdProp(&style, "DigitalNumber", 18);
    EXPECT_EQ(style.DigitalNumber(), 18);
    rt::SetOrdProp(&style, "MaxLength", 19);
    EXPECT_EQ(style.MaxLength(), 18);
    // The published name is "_Enabled", and it sets the Enabled flag.
    rt::SetOrdProp(&style, "_Enabled", 1);
    EXPECT_TRUE(style.Enabled());

    style.SetValue(-12.5);
    EXPECT_EQ(style.Value(), -12.5);
    style.CurrencyFont()->SetStyle({rt::fsBold});
    EXPECT_TRUE(style.CurrencyFont()->Style().Empty()) << "the digits' font stays plain";
}

// A colour, the names and a font size each count as one change, giving 3. A refused DigitalNumber
// or a colour set to its current value adds nothing.
TEST(CurrencyStyleTest, ChangesFireOnChange) {
    struct Counter {
        int n = 0;
        void Changed(rt::TObject*) { ++n; }
    } counter;
    TCurrencyStyle style;
    style.OnChange = rt::TNotifyEvent::bind<&Counter::Changed>(&counter);
    style.SetGridLineColor(rt::clRed);
    style.SetCurrencyNames("AMT");
    style.NegativeFont()->SetSize(20);
    EXPECT_EQ(counter.n, 3);
    style.SetDigitalNumber(19);
    style.SetGridLineColor(rt::clRed);
    EXPECT_EQ(counter.n, 3) << "refused or unchanged values fire nothing";
}

// The names give five lines, the empty one between ";;" included, and names are matched without
// regard to case. A name with no number, like "price", or with a bad one, like "TAX=x", takes
// DecimalNumber (2), while COST=0 keeps 0. Unlisted and empty names give nullopt.
TEST(CurrencyStyleTest, ListedFieldsAndTheirDecimals) {
    TCurrencyStyle style;
    style.SetCurrencyNames("AMT=4;price;TAX=x;;COST=0");
    EXPECT_EQ(style.NameLines()->Count(), 5);
    struct Case {
        const char* field;
        std::optional<int> decimals;
    };
    const Case cases[] = {{"AMT", 4},        {"amt", 4},  {"PRICE", 2},
                          {"TAX", 2},        {"COST", 0}, {"QTY", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(style.DecimalsOf(c.field), c.decimals);
    }
    // After DecimalNumber becomes 3, names without their own number follow it.
    style.SetDecimalNumber(3);
    EXPECT_EQ(style.DecimalsOf("AMT"), 4) << "AMT=4 keeps 4 whatever DecimalNumber is";
    EXPECT_EQ(style.DecimalsOf("price"), 3);
}

// With 2 decimals the point falls between columns 8 and 9, which is rule 8. Thousands are grouped
// leftwards from there: columns 6-8 give green rule 5, and columns 3-5 give green rule 2. Column 1
// is 7 + 3 = 10 pixels wide.
TEST(AmountCellTest, RulesAreRedAtTheDecimalPointAndGreenBetweenThousands) {
    auto owned = tenColumns();
    TCurrencyStyle& style = *owned;
    TAmountCellLayout layout = LayoutAmountCell(style, cell, 2, 0, false, rt::clWhite, digit);
    ASSERT_EQ(layout.Columns.size(), 10u);
    ASSERT_EQ(layout.Rules.size(), 9u);
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        // Rule i lies between columns i and i + 1 (counting from 1).
        const TAmountRule& rule = layout.Rules[static_cast<std::size_t>(i - 1)];
        const rt::TColor expected = i == 8               ? rt::clRed
                                    : (i == 2 || i == 5) ? rt::clGreen
                                                         : rt::clSilver;
        EXPECT_EQ(rule.Color, expected);
        EXPECT_EQ(rule.Width, 1);
        // Each rule starts at the right edge of the column before it and is 1 pixel wide, so the
        // next column begins one pixel later.
        EXPECT_EQ(rule.Left, layout.Columns[static_cast<std::size_t>(i - 1)].Right);
        EXPECT_EQ(rule.Left + 1, layout.Columns[static_cast<std::size_t>(i)].Left);
    }
    EXPECT_EQ(layout.Columns[0], rt::Rect(100, 20, 110, 40)) << "the remainder widens column 1";
    EXPECT_EQ(layout.Columns[9], rt::Rect(175, 20, 182, 40));
}

// The digits are right-aligned in the last columns. For 1234.5 with 2 decimals they read "123450"
// in columns 5-10. A sign or symbol goes just left of the digits, or in column 1 when the symbol
// is aligned. Eight whole digits plus 2 decimals fill all ten columns. Nine do not fit, so every
// column free of the symbol shows '#'. For 0.125, the result 0.13 shows as "013".
TEST(AmountCellTest, DigitsSitInTheirColumns) {
    struct Case {
        const char* name;
        double amount;
        int decimals;
        const char* symbol;
        bool aligned;
        bool showSign;
        const char* expected;
    };
    const Case cases[] = {
        {"1234.5", 1234.5, 2, "", false, true, "5:1 6:2 7:3 8:4 9:5 10:0"},
        {"no decimals", 1234, 0, "", false, true, "7:1 8:2 9:3 10:4"},
        {"negative with sign", -12, 2, "", false, true, "6:- 7:1 8:2 9:0 10:0"},
        {"negative without sign", -12, 2, "", false, false, "7:1 8:2 9:0 10:0"},
        {"symbol next to the digits", 12, 2, "$", false, true, "6:$ 7:1 8:2 9:0 10:0"},
        {"symbol aligned left", 12, 2, "$", true, true, "1:$ 7:1 8:2 9:0 10:0"},
        {"exactly fits", 12345678, 2, "", false, true, "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:0 10:0"},
        {"too long", 123456789, 2, "", false, true, "1:# 2:# 3:# 4:# 5:# 6:# 7:# 8:# 9:# 10:#"},
        {"too long beside a symbol", 12345678, 2, "$", false, true,
         "1:$ 2:# 3:# 4:# 5:# 6:# 7:# 8:# 9:# 10:#"},
        {"only the leftmost column free", 1234567, 2, "$", false, true,
         "1:$ 2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:0 10:0"},
        {"rounded", 0.125, 2, "", false, true, "8:0 9:1 10:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = tenColumns();
        TCurrencyStyle& style = *owned;
        style.SetCurrencySymbol(c.symbol);
        style.SetCurrencySymbolAligned(c.aligned);
        style.SetShowNegativeSign(c.showSign);
        TAmountCellLayout layout =
            LayoutAmountCell(style, cell, c.decimals, c.amount, false, rt::clWhite, digit);
        EXPECT_EQ(glyphs(layout), c.expected);
    }
}

// Four decimals put the point between columns 6 and 7, which is rule 6, while rule 8 goes back to
// silver. 1.5 becomes "15000" in columns 6-10.
TEST(AmountCellTest, FourDecimalsMoveTheDecimalRule) {
    auto owned = tenColumns();
    TCurrencyStyle& style = *owned;
    style.SetCurrencyNames("AMT=4");
    const int d = *style.DecimalsOf("AMT");
    TAmountCellLayout layout = LayoutAmountCell(style, cell, d, 1.5, false, rt::clWhite, digit);
    EXPECT_EQ(layout.Rules[5].Color, rt::clRed);
    EXPECT_EQ(layout.Rules[7].Color, rt::clSilver);
    EXPECT_EQ(glyphs(layout), "6:1 7:5 8:0 9:0 10:0");
}

// With digit width 5, each column is 6 pixels wide plus a 1-pixel rule. Eight columns use 8*6 + 7
// = 55 of the 60 pixels, so column 1 spans 0-11, the rule sits at 11 and column 2 spans 12-18. The
// count is stored back into DigitalNumber, and 7 with 2 decimals becomes "700" in columns 6-8.
TEST(AmountCellTest, FixedColumnWidthCountsTheColumnsAndStoresThem) {
    TCurrencyStyle style; // FixColWidth: a "0" plus one pixel per column
    TAmountCellLayout layout =
        LayoutAmountCell(style, rt::Rect(0, 0, 60, 18), 2, 7, false, rt::clWhite, {5, 12});
    // 60 / (1 + 6) = 8 columns; 60 - 7 - 48 = 5 pixels widen the leftmost one.
    EXPECT_EQ(layout.Columns.size(), 8u);
    EXPECT_EQ(style.DigitalNumber(), 8);
    EXPECT_EQ(layout.Columns[0], rt::Rect(0, 0, 11, 18));
    EXPECT_EQ(layout.Columns[1], rt::Rect(12, 0, 18, 18));
    EXPECT_EQ(glyphs(layout), "6:7 7:0 8:0");
}

// With ColorUseGridCellColor, the background is the grid's colour and is stored into the style's
// Color. Centred text starts at 20 + 4 + 1 = 25. With the negative options on, -1 gets a red
// background and the negative font. Bottom layout starts at 28 and top layout at 20.
TEST(AmountCellTest, BackgroundFontAndVerticalPlacement) {
    auto owned = tenColumns();
    TCurrencyStyle& style = *owned;
    TAmountCellLayout layout = LayoutAmountCell(style, cell, 2, 1, false, rt::clYellow, digit);
    EXPECT_EQ(layout.Background, rt::clYellow) << "the grid's cell colour";
    EXPECT_EQ(style.Color(), rt::clYellow);
    EXPECT_EQ(layout.TextTop, 20 + (20 - 12) / 2 + 1);

    style.SetColorUseGridCellColor(false);
    style.SetColor(rt::clWhite);
    style.SetShowNegativeColor(true);
    style.SetShowNegativeFont(true);
    style.SetTextLayout(rt::tlBottom);
    layout = LayoutAmountCell(style, cell, 2, -1, false, rt::clYellow, digit);
    EXPECT_EQ(layout.Background, rt::clRed);
    EXPECT_TRUE(layout.UseNegativeFont);
    EXPECT_EQ(layout.TextTop, 20 + 20 - 12);
    style.SetTextLayout(rt::tlTop);
    layout = LayoutAmountCell(style, cell, 2, 1, false, rt::clYellow, digit);
    EXPECT_EQ(layout.Background, rt::clWhite);
    EXPECT_FALSE(layout.UseNegativeFont);
    EXPECT_EQ(layout.TextTop, 20);
}

// The blank flag drops every glyph, whatever the amount. A zero still shows its digits unless
// ZeroEmpty is set. Either way the nine rules stay.
TEST(AmountCellTest, BlankAndZeroEmptyCellsKeepOnlyTheRules) {
    auto owned = tenColumns();
    TCurrencyStyle& style = *owned;
    EXPECT_TRUE(LayoutAmountCell(style, cell, 2, 5, true, rt::clWhite, digit).Glyphs.empty());
    EXPECT_FALSE(LayoutAmountCell(style, cell, 2, 0, false, rt::clWhite, digit).Glyphs.empty());
    style.SetZeroEmpty(true);
    TAmountCellLayout layout = LayoutAmountCell(style, cell, 2, 0, false, rt::clWhite, digit);
    EXPECT_TRUE(layout.Glyphs.empty());
    EXPECT_EQ(layout.Rules.size(), 9u);
}

// With digit width 5, the 30-pixel cell holds 30 / 7 = 4 columns, which is fewer than 9 decimals.
// The 3-pixel and 0-pixel cells hold no column at all. Each case is only checked for glyphs
// falling inside the existing columns.
TEST(AmountCellTest, TooFewColumnsForTheDecimalsStayInsideTheCell) {
    // A narrow cell or a field listed with more decimals than columns must not place
    // characters outside the columns (nor divide by zero without any column).
    struct Case {
        const char* name;
        rt::TRect cell;
        int decimals;
    };
    const Case cases[] = {{"decimals beyond the columns", rt::Rect(0, 0, 30, 18), 9},
                          {"no room for a column", rt::Rect(0, 0, 3, 18), 2},
                          {"empty cell", rt::Rect(0, 0, 0, 18), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCurrencyStyle style;
        TAmountCellLayout layout =
            LayoutAmountCell(style, c.cell, c.decimals, 98.76, false, rt::clWhite, {5, 12});
        for (const TAmountGlyph& g : layout.Glyphs) {
            EXPECT_GE(g.Column, 0);
            EXPECT_LT(g.Column, static_cast<int>(layout.Columns.size()));
        }
    }
    auto ownedZero = tenColumns();
    TCurrencyStyle& zero = *ownedZero;
    // DecimalNumber goes to 0 first, because a DigitalNumber below DecimalNumber would be refused.
    zero.SetDecimalNumber(0);
    zero.SetDigitalNumber(0);
    ASSERT_EQ(zero.DigitalNumber(), 0);
    TAmountCellLayout layout = LayoutAmountCell(zero, cell, 0, 5, false, rt::clWhite, digit);
    EXPECT_TRUE(layout.Columns.empty());
    EXPECT_TRUE(layout.Glyphs.empty());
}

} // namespace
} // namespace kc
