// Colour, charset and cursor names, and TFont.

#include "rt/Graphics.h"

#include <array>
#include <cstdint>

#include "rt/SysUtils.h"

namespace rt {

namespace {

// The same table serves both directions: IdentToColor accepts every name here, and ColorToIdent
// finds a name only for values listed.
constexpr TIdentMapEntry colorMap[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    // Read-only aliases: ColorToIdent finds the names above first.
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
};

// The classic grey desktop scheme, indexed by system colour number, as 0x00BBGGRR.
constexpr std::array<TColor, 25> systemColors = {
    RGB(0xD4, 0xD0, 0xC8), // scroll bar
    RGB(0x3A, 0x6E, 0xA5), // background
    RGB(0x0A, 0x24, 0x6A), // active caption
    RGB(0x80, 0x80, 0x80), // inactive caption
    RGB(0xD4, 0xD0, 0xC8), // menu
    RGB(0xFF, 0xFF, 0xFF), // window
    RGB(0x00, 0x00, 0x00), // window frame
    RGB(0x00, 0x00, 0x00), // menu text
    RGB(0x00, 0x00, 0x00), // window text
    RGB(0xFF, 0xFF, 0xFF), // caption text
    RGB(0xD4, 0xD0, 0xC8), // active border
    RGB(0xD4, 0xD0, 0xC8), // inactive border
    RGB(0x80, 0x80, 0x80), // application workspace
    RGB(0x0A, 0x24, 0x6A), // highlight
    RGB(0xFF, 0xFF, 0xFF), // highlight text
    RGB(0xD4, 0xD0, 0xC8), // button face
    RGB(0x80, 0x80, 0x80), // button shadow
    RGB(0x80, 0x80, 0x80), // grey text
    RGB(0x00, 0x00, 0x00), // button text
    RGB(0xD4, 0xD0, 0xC8), // inactive caption text
    RGB(0xFF, 0xFF, 0xFF), // button highlight
    RGB(0x40, 0x40, 0x40), // 3-D dark shadow
    RGB(0xD4, 0xD0, 0xC8), // 3-D light
    RGB(0x00, 0x00, 0x00), // tooltip text
    RGB(0xFF, 0xFF, 0xE1), // tooltip background
};

// Character set constants paired with their names, read in both directions by CharsetToIdent and
// IdentToCharset.
constexpr TIdentMapEntry charsetMap[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// Cursor constants paired with their names for CursorToString, StringToCursor and the ident
// functions below.
constexpr TIdentMapEntry cursorMap[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},     {crSize, "crSize"},
};

} // namespace

// Exposes the tables, so property registration such as TFont's below can use the same name
// mappings as the conversion functions.
TIdentMap ColorIdents() {
    return colorMap;
}
TIdentMap CharsetIdents() {
    return charsetMap;
}
TIdentMap CursorIdents() {
    return cursorMap;
}

bool ColorToIdent(TColor color, AnsiString& ident) {
    return IntToIdent(color, ident, colorMap);
}

bool IdentToColor(std::string_view ident, TColor& color) {
    Int64 value = 0;
    if (!IdentToInt(ident, value, colorMap))
        return false;
    color = static_cast<TColor>(value);
    return true;
}

AnsiString ColorToString(TColor color) {
    AnsiString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // An unnamed colour becomes "$" plus eight hex digits. The Cardinal cast keeps a negative
    // system colour as its unsigned bits, e.g. $80000005.
    return "$" + IntToHex(static_cast<Cardinal>(color), 8);
}

TColor StringToColor(std::string_view text) {
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    // "$80000005" is a system colour, not an overflow.
    Int64 value = 0;
    // Accepts the full 32-bit range in either sign and reinterprets it through uint32_t, so
    // "$80000005" becomes a negative TColor that ColorToRGB treats as a system colour. Text that
    // fails or is out of range goes to StrToInt.
    if (TryStrToInt64(text, value) && value >= INT32_MIN && value <= UINT32_MAX)
        return static_cast<TColor>(static_cast<std::uint32_t>(value));
    return StrToInt(text);
}

TColor ColorToRGB(TColor color) {
    // A negative colour is a system colour whose low byte indexes systemColors: 0x80000005 has low
    // byte 5, the window entry, which is white. Indexes past the 25 entries give clBlack.
    if (color < 0) {
        auto index = static_cast<std::size_t>(color & 0xFF);
        return index < systemColors.size() ? systemColors[index] : clBlack;
    }
    return color;
}

bool CharsetToIdent(Int64 charset, AnsiString& ident) {
    return IntToIdent(charset, ident, charsetMap);
}

bool IdentToCharset(std::string_view ident, Int64& charset) {
    return IdentToInt(ident, charset, charsetMap);
}

bool CursorToIdent(Int64 cursor, AnsiString& ident) {
    return IntToIdent(cursor, ident, cursorMap);
}

bool IdentToCursor(std::string_view ident, Int64& cursor) {
    return IdentToInt(ident, cursor, cursorMap);
}

AnsiString CursorToString(TCursor cursor) {
    AnsiString ident;
    if (CursorToIdent(cursor, ident))
        return ident;
    // An unnamed cursor value prints as plain decimal.
    return IntToStr(cursor);
}

TCursor StringToCursor(std::string_view text) {
    Int64 cursor = 0;
    if (IdentToCursor(text, cursor))
        return static_cast<TCursor>(cursor);
    return static_cast<TCursor>(StrToInt(text));
}

// Multiplies in 64 bits, so a*b cannot overflow, then divides with halves rounded away from zero;
// a zero divisor returns -1. MulDiv(8, 96, 72) is (768 + 36) / 72 = 11.
Integer MulDiv(Integer a, Integer b, Integer c) {
    if (c == 0)
        return -1;
    Int64 product = static_cast<Int64>(a) * b;
    // The sign is worked out separately so rounding acts on magnitudes: MulDiv(-11, 72, 96) is
    // (792 + 48) / 96 = 8, negated to -8.
    bool negative = (product < 0) != (c < 0);
    Int64 n = product < 0 ? -product : product;
    Int64 d = c < 0 ? -static_cast<Int64>(c) : c;
    Int64 q = (n + d / 2) / d;
    return static_cast<Integer>(negative ? -q : q);
}

// ---- TFont ----------------------------------------------------------------------------------

RT_REGISTER_CLASS(TFont, [](ClassBuilder<TFont>& b) {
    // Registers TFont's properties with their getters and setters. Charset and Color use the ident
    // tables above; Pitch and Style list the names of their values.
    b.integer("Charset", &TFont::Charset, &TFont::SetCharset, CharsetIdents())
        .SetDefault(DEFAULT_CHARSET);
    b.integer("Color", &TFont::Color, &TFont::SetColor, ColorIdents()).SetDefault(clWindowText);
    b.integer("Height", &TFont::Height, &TFont::SetHeight);
    // The lambda adapts the AnsiString value to SetName's string_view parameter.
    b.string("Name", &TFont::Name, [](TFont& f, const AnsiString& v) { f.SetName(v); });
    b.enumeration("Pitch", &TFont::Pitch, &TFont::SetPitch, {"fpDefault", "fpVariable", "fpFixed"})
        .SetDefault(fpDefault);
    b.integer("Size", &TFont::Size, &TFont::SetSize);
    b.set("Style", &TFont::Style, &TFont::SetStyle,
          {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
        .SetDefault(0);
})

TFont::TFont() : m_height(-MulDiv(8, 96, 72)) {}

void TFont::SetName(std::string_view name) {
    // Like every setter here, returns early on an unchanged value, so OnChange fires only for real
    // changes.
    if (m_name == name)
        return;
    m_name = AnsiString(name);
    Changed();
}

Integer TFont::Size() const {
    // Height is stored as a negative pixel count and Size converts it back to points: with
    // m_height -11 and 96 pixels per inch, -MulDiv(-11, 72, 96) gives 8.
    return -MulDiv(m_height, 72, m_pixelsPerInch);
}

void TFont::SetSize(Integer size) {
    // Goes through SetHeight, so the change check and notification stay in one place; size 12 at
    // 96 pixels per inch gives height -16.
    SetHeight(-MulDiv(size, m_pixelsPerInch, 72));
}

void TFont::SetHeight(Integer height) {
    if (m_height == height)
        return;
    m_height = height;
    Changed();
}

void TFont::SetCharset(TFontCharset charset) {
    if (m_charset == charset)
        return;
    m_charset = charset;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (m_style == style)
        return;
    m_style = style;
    Changed();
}

void TFont::SetColor(TColor color) {
    if (m_color == color)
        return;
    m_color = color;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (m_pitch == pitch)
        return;
    m_pitch = pitch;
    Changed();
}

void TFont::Assign(const TPersistent* source) {
    // A source that is not a font goes to TPersistent::Assign. m_pixelsPerInch is not copied, so
    // the font keeps its own resolution.
    const auto* other = dynamic_cast<const TFont*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // The same point size on a screen of another resolution is another pixel height.
    Integer height = other->m_pixelsPerInch == m_pixelsPerInch
                         ? other->m_height
                         : -MulDiv(other->Size(), m_pixelsPerInch, 72);
    // All fields are compared before any are copied, so one assignment raises Changed at most
    // once, and not at all when nothing differs.
    bool same = m_name == other->m_name && m_height == height && m_charset == other->m_charset &&
                m_style == other->m_style && m_color == other->m_color && m_pitch == other->m_pitch;
    m_name = other->m_name;
    m_height = height;
    m_charset = other->m_charset;
    m_style = other->m_style;
    m_color = other->m_color;
    m_pitch = other->m_pitch;
    if (!same)
        Changed();
}

void TFont::Changed() {
    // The single notification point, called by every setter and by Assign.
    OnChange(this);
}

} // namespace rt
