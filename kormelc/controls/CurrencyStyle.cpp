// TCurrencyStyle: the published settings of the ledger display and its field list.

#include "controls/CurrencyStyle.h"

#include <cmath>

#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/TextMetrics.h"

namespace kc {

namespace {

using S = TCurrencyStyle;

} // namespace

// CHNWidth, ENGWidth, CHNHeight and ENGHeight are registered with a getter only, so they are
// read-only. Value has no default.
RT_REGISTER_CLASS(TCurrencyStyle, [](rt::ClassBuilder<TCurrencyStyle>& b) {
    b.boolean("_Enabled", &S::Enabled, &S::SetEnabled).SetDefault(0);
    b.boolean("FixColWidth", &S::FixColWidth, &S::SetFixColWidth).SetDefault(1);
    b.object("CurrencyFont", &S::CurrencyFont, &S::SetCurrencyFont);
    b.integer("CHNWidth", &S::CHNWidth);
    b.integer("ENGWidth", &S::ENGWidth);
    b.integer("CHNHeight", &S::CHNHeight);
    b.integer("ENGHeight", &S::ENGHeight);
    b.event("OnChange", &S::OnChange);
    b.string("CurrencySymbol", &S::CurrencySymbol,
             [](S& s, const rt::AnsiString& v) { s.SetCurrencySymbol(v); });
    b.boolean("CurrencySymbolAligned", &S::CurrencySymbolAligned, &S::SetCurrencySymbolAligned)
        .SetDefault(0);
    b.integer("DecimalNumber", &S::DecimalNumber, &S::SetDecimalNumber).SetDefault(2);
    b.integer("DecimalSeparatorColor", &S::DecimalSeparatorColor, &S::SetDecimalSeparatorColor,
              rt::ColorIdents())
        .SetDefault(rt::clRed);
    b.integer("DigitalNumber", &S::DigitalNumber, &S::SetDigitalNumber).SetDefault(10);
    b.integer("GridLineColor", &S::GridLineColor, &S::SetGridLineColor, rt::ColorIdents())
        .SetDefault(rt::clSilver);
    b.integer("GridLineWidth", &S::GridLineWidth, &S::SetGridLineWidth).SetDefault(1);
    b.integer("KilobitSeparatorColor", &S::KilobitSeparatorColor, &S::SetKilobitSeparatorColor,
              rt::ColorIdents())
        .SetDefault(rt::clGreen);
    b.integer("MaxLength", &S::MaxLength, &S::SetMaxLength).SetDefault(18);
    b.integer("NegativeColor", &S::NegativeColor, &S::SetNegativeColor, rt::ColorIdents())
        .SetDefault(rt::clRed);
    b.object("NegativeFont", &S::NegativeFont, &S::SetNegativeFont);
    b.boolean("ShowNegativeColor", &S::ShowNegativeColor, &S::SetShowNegativeColor).SetDefault(0);
    b.boolean("ShowNegativeFont", &S::ShowNegativeFont, &S::SetShowNegativeFont).SetDefault(0);
    b.boolean("ShowNegativeSign", &S::ShowNegativeSign, &S::SetShowNegativeSign).SetDefault(1);
    b.enumeration("TextLayout", &S::TextLayout, &S::SetTextLayout,
                  {"tlTop", "tlCenter", "tlBottom"})
        .SetDefault(rt::tlCenter);
    b.floating("Value", &S::Value, &S::SetValue);
    b.integer("Color", &S::Color, &S::SetColor, rt::ColorIdents()).SetDefault(rt::clWhite);
    b.boolean("ColorUseGridCellColor", &S::ColorUseGridCellColor, &S::SetColorUseGridCellColor)
        .SetDefault(1);
    b.boolean("ZeroEmpty", &S::ZeroEmpty, &S::SetZeroEmpty).SetDefault(0);
    b.string("CurrencyNames", &S::CurrencyNames,
             [](S& s, const rt::AnsiString& v) { s.SetCurrencyNames(v); });
})

TCurrencyStyle::TCurrencyStyle()
    : m_currencyFont(std::make_unique<rt::TFont>()), m_negativeFont(std::make_unique<rt::TFont>()),
      m_nameLines(std::make_unique<rt::TStringList>()) {
    // Both fonts report changes to fontChanged; the destructor clears these bindings before the
    // fonts are destroyed.
    m_currencyFont->OnChange = rt::TNotifyEvent::bind<&TCurrencyStyle::fontChanged>(this);
    m_negativeFont->OnChange = rt::TNotifyEvent::bind<&TCurrencyStyle::fontChanged>(this);
    // ";;" splits into three empty name lines, none of which can match a non-empty field name.
    SetCurrencyNames(";;");
}

TCurrencyStyle::~TCurrencyStyle() {
    // The fonts are members destroyed after this body, so they are unbound first and keep no call
    // back into this object.
    m_currencyFont->OnChange = {};
    m_negativeFont->OnChange = {};
}

// The measures are cached in m_measures and reset only when the currency font changes; a change to
// the negative font leaves them as they are.
const TCurrencyStyle::Measures& TCurrencyStyle::measures() const {
    if (m_measures)
        return *m_measures;
    const rt::TTextExtent digits = rt::TextExtent(*m_currencyFont, "09");
    const rt::TTextExtent han = rt::TextExtent(*m_currencyFont, "分"_cp936, 936);
    Measures m;
    m.EngWidth = rt::TextExtent(*m_currencyFont, "0").Width;
    m.EngHeight = digits.Height;
    m.ChnHeight = han.Height;
    // The character is measured in a face whose average character is one and a half digits
    // wide; a Chinese character takes two average widths there, and the measure is half of it.
    m.ChnWidth = 3 * m.EngWidth / 2;
    m_measures = m;
    return *m_measures;
}

// Only the currency font is forced plain. The negative font keeps its style and reaches changed()
// directly.
void TCurrencyStyle::fontChanged(rt::TObject* sender) {
    if (sender == m_currencyFont.get())
        m_measures.reset();
    // The digits are always drawn plain.
    if (sender == m_currencyFont.get() && !m_currencyFont->Style().Empty()) {
        // SetStyle fires OnChange again, which re-enters here with an empty style and then calls
        // changed() once.
        m_currencyFont->SetStyle({});
        return; // the reset fires OnChange again
    }
    changed();
}

void TCurrencyStyle::SetCurrencySymbol(std::string_view v) {
    set(m_currencySymbol, rt::AnsiString(v));
}

void TCurrencyStyle::SetDecimalNumber(int v) {
    // Out-of-range values are ignored silently. With 10 digit columns, the decimals may be 0 to 9.
    if (v >= 0 && v < m_digitalNumber)
        set(m_decimalNumber, v);
}

void TCurrencyStyle::SetDigitalNumber(int v) {
    // The count ranges from the current decimal count up to 18.
    if (v >= m_decimalNumber && v <= 18)
        set(m_digitalNumber, v);
}

void TCurrencyStyle::SetGridLineWidth(int v) {
    // Negative widths are ignored; a width of 0 draws no visible rules.
    if (v >= 0)
        set(m_gridLineWidth, v);
}

void TCurrencyStyle::SetMaxLength(int v) {
    if (v >= 0 && v <= 18)
        set(m_maxLength, v);
}

void TCurrencyStyle::SetValue(double v) {
    // The value is kept as a magnitude plus a sign flag; -0.0 counts as not negative, because -0.0
    // < 0 is false.
    m_absValue = std::fabs(v);
    m_negative = v < 0;
    changed();
}

void TCurrencyStyle::SetCurrencyNames(std::string_view v) {
    m_currencyNames = rt::AnsiString(v);
    m_nameLines->Clear();
    // Every ';' ends one line, so "a;b" gives two lines and a trailing ';' adds an empty last
    // line.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = v.find(';', start);
        m_nameLines->Add(v.substr(start, end == std::string_view::npos ? v.npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    changed();
}

// Each line is "name" or "name=decimals", and the first line whose trimmed name matches by
// rt::SameIdent decides. An empty name or an unlisted field gives nullopt.
std::optional<int> TCurrencyStyle::DecimalsOf(std::string_view fieldName) const {
    if (fieldName.empty())
        return std::nullopt;
    for (int i = 0; i < m_nameLines->Count(); ++i) {
        const rt::AnsiString line = m_nameLines->Strings(i);
        const std::size_t eq = line.find('=');
        // Without '=', eq is npos and substr takes the whole line as the name.
        if (!rt::SameIdent(rt::Trim(line.substr(0, eq)), fieldName))
            continue;
        // A bare name uses the style's own decimal count.
        if (eq == std::string_view::npos)
            return m_decimalNumber;
        // "Amount=4" gives 4; "Amount=x" and "Amount=-1" both fall back to the style's decimal
        // count.
        const int d = rt::StrToIntDef(rt::Trim(line.substr(eq + 1)), m_decimalNumber);
        return d < 0 ? m_decimalNumber : d;
    }
    return std::nullopt;
}

// A source that is not a TCurrencyStyle goes to the base class.
void TCurrencyStyle::Assign(const rt::TPersistent* source) {
    const auto* other = dynamic_cast<const TCurrencyStyle*>(source);
    if (!other) {
        rt::TPersistent::Assign(source);
        return;
    }
    // The fields are copied directly, so the setters' range checks and notifications are skipped
    // here. m_measures is not cleared in this method.
    m_enabled = other->m_enabled;
    m_fixColWidth = other->m_fixColWidth;
    m_currencySymbol = other->m_currencySymbol;
    m_symbolAligned = other->m_symbolAligned;
    m_decimalNumber = other->m_decimalNumber;
    m_decimalSeparatorColor = other->m_decimalSeparatorColor;
    m_digitalNumber = other->m_digitalNumber;
    m_gridLineColor = other->m_gridLineColor;
    m_gridLineWidth = other->m_gridLineWidth;
    m_kilobitSeparatorColor = other->m_kilobitSeparatorColor;
    m_maxLength = other->m_maxLength;
    m_negativeColor = other->m_negativeColor;
    m_showNegativeColor = other->m_showNegativeColor;
    m_showNegativeFont = other->m_showNegativeFont;
    m_showNegativeSign = other->m_showNegativeSign;
    m_textLayout = other->m_textLayout;
    m_absValue = other->m_absValue;
    m_negative = other->m_negative;
    m_color = other->m_color;
    m_colorUseGridCellColor = other->m_colorUseGridCellColor;
    m_zeroEmpty = other->m_zeroEmpty;
    // The fonts are assigned into this object's own fonts, so the OnChange bindings to fontChanged
    // stay in place.
    m_currencyFont->Assign(other->m_currencyFont.get());
    m_negativeFont->Assign(other->m_negativeFont.get());
    // The names go last through SetCurrencyNames, which rebuilds the line list and calls changed()
    // after every other field is copied.
    SetCurrencyNames(other->m_currencyNames);
}

} // namespace kc
