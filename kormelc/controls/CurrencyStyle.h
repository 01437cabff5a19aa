#pragma once
// TCurrencyStyle: the accounting-ledger display of amount columns. Every digit of an amount
// sits in its own narrow column between vertical rules; the rule at the decimal point and the
// rules between thousands have their own colours. CurrencyNames lists the fields drawn this
// way ("FIELD" with DecimalNumber decimals, or "FIELD=d").

#include <memory>
#include <optional>
#include <string_view>

#include "rt/Graphics.h"
#include "rt/StringList.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

class TCurrencyStyle : public rt::TPersistent {
    RT_CLASS(TCurrencyStyle, rt::TPersistent)
public:
    TCurrencyStyle();
    ~TCurrencyStyle() override;

    // The style is drawn at all.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { set(m_enabled, v); }
    // Digit columns are as wide as a "0" plus 1 pixel and their number follows from the cell.
    bool FixColWidth() const { return m_fixColWidth; }
    void SetFixColWidth(bool v) { set(m_fixColWidth, v); }
    // The digits' font; its style is always plain.
    rt::TFont* CurrencyFont() const { return m_currencyFont.get(); }
    void SetCurrencyFont(rt::TFont* v) { m_currencyFont->Assign(v); }
    // Width and height of a Chinese character and of a digit in CurrencyFont, measured again
    // after CurrencyFont changes.
    int CHNWidth() const { return measures().ChnWidth; }
    int ENGWidth() const { return measures().EngWidth; }
    int CHNHeight() const { return measures().ChnHeight; }
    int ENGHeight() const { return measures().EngHeight; }
    rt::TFont* NegativeFont() const { return m_negativeFont.get(); }
    void SetNegativeFont(rt::TFont* v) { m_negativeFont->Assign(v); }
    const rt::AnsiString& CurrencySymbol() const { return m_currencySymbol; }
    void SetCurrencySymbol(std::string_view v);
    bool CurrencySymbolAligned() const { return m_symbolAligned; }
    void SetCurrencySymbolAligned(bool v) { set(m_symbolAligned, v); }
    // Accepted only when 0 <= v < DigitalNumber.
    int DecimalNumber() const { return m_decimalNumber; }
    void SetDecimalNumber(int v);
    rt::TColor DecimalSeparatorColor() const { return m_decimalSeparatorColor; }
    void SetDecimalSeparatorColor(rt::TColor v) { set(m_decimalSeparatorColor, v); }
    // Accepted only when DecimalNumber <= v <= 18.
    int DigitalNumber() const { return m_digitalNumber; }
    void SetDigitalNumber(int v);
    rt::TColor GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(rt::TColor v) { set(m_gridLineColor, v); }
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int v);
    rt::TColor KilobitSeparatorColor() const { return m_kilobitSeparatorColor; }
    void SetKilobitSeparatorColor(rt::TColor v) { set(m_kilobitSeparatorColor, v); }
    // Accepted only in 0..18.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int v);
    rt::TColor NegativeColor() const { return m_negativeColor; }
    void SetNegativeColor(rt::TColor v) { set(m_negativeColor, v); }
    bool ShowNegativeColor() const { return m_showNegativeColor; }
    void SetShowNegativeColor(bool v) { set(m_showNegativeColor, v); }
    bool ShowNegativeFont() const { return m_showNegativeFont; }
    void SetShowNegativeFont(bool v) { set(m_showNegativeFont, v); }
    bool ShowNegativeSign() const { return m_showNegativeSign; }
    void SetShowNegativeSign(bool v) { set(m_showNegativeSign, v); }
    rt::TTextLayout TextLayout() const { return m_textLayout; }
    void SetTextLayout(rt::TTextLayout v) { set(m_textLayout, v); }
    // A stand-alone value, kept as absolute value and sign.
    double Value() const { return m_negative ? -m_absValue : m_absValue; }
    void SetValue(double v);
    // The amounts' background (taken from the grid's cell colour with ColorUseGridCellColor).
    rt::TColor Color() const { return m_color; }
    void SetColor(rt::TColor v) { set(m_color, v); }
    bool ColorUseGridCellColor() const { return m_colorUseGridCellColor; }
    void SetColorUseGridCellColor(bool v) { set(m_colorUseGridCellColor, v); }
    bool ZeroEmpty() const { return m_zeroEmpty; }
    void SetZeroEmpty(bool v) { set(m_zeroEmpty, v); }
    // The fields drawn in this style, separated by ';'.
    const rt::AnsiString& CurrencyNames() const { return m_currencyNames; }
    void SetCurrencyNames(std::string_view v);
    // CurrencyNames as lines.
    const rt::TStrings* NameLines() const { return m_nameLines.get(); }

    // The decimals a listed field is drawn with (nullopt when it is not listed).
    std::optional<int> DecimalsOf(std::string_view fieldName) const;

    // Sets the number of digit columns the cell layout found (FixColWidth) and the background
    // taken from the grid; neither fires OnChange.
    void StoreDigitalNumber(int v) { m_digitalNumber = v; }
    void StoreColor(rt::TColor v) { m_color = v; }

    void Assign(const rt::TPersistent* source) override;

    rt::TNotifyEvent OnChange;

private:
    struct Measures {
        int ChnWidth = 0;
        int EngWidth = 0;
        int ChnHeight = 0;
        int EngHeight = 0;
    };
    const Measures& measures() const;

    template <class T> void set(T& member, T value) {
        if (member == value)
            return;
        member = value;
        changed();
    }
    void changed() { OnChange(this); }
    void fontChanged(rt::TObject* sender);

    bool m_enabled = false;
    bool m_fixColWidth = true;
    std::unique_ptr<rt::TFont> m_currencyFont;
    std::unique_ptr<rt::TFont> m_negativeFont;
    rt::AnsiString m_currencySymbol;
    bool m_symbolAligned = false;
    int m_decimalNumber = 2;
    rt::TColor m_decimalSeparatorColor = rt::clRed;
    int m_digitalNumber = 10;
    rt::TColor m_gridLineColor = rt::clSilver;
    int m_gridLineWidth = 1;
    rt::TColor m_kilobitSeparatorColor = rt::clGreen;
    int m_maxLength = 18;
    rt::TColor m_negativeColor = rt::clRed;
    bool m_showNegativeColor = false;
    bool m_showNegativeFont = false;
    bool m_showNegativeSign = true;
    rt::TTextLayout m_textLayout = rt::tlCenter;
    double m_absValue = 0;
    bool m_negative = false;
    rt::TColor m_color = rt::clWhite;
    bool m_colorUseGridCellColor = true;
    bool m_zeroEmpty = false;
    rt::AnsiString m_currencyNames;
    std::unique_ptr<rt::TStringList> m_nameLines;
    // CurrencyFont's measures, taken when first asked for after a change.
    mutable std::optional<Measures> m_measures;
};

} // namespace kc
