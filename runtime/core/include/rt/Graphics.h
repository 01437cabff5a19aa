#pragma once
// Graphics values without a device: colours, character sets, cursors with their symbolic names,
// and TFont as a plain description that the UI layer turns into a real font.
//
// Deviations from the platform:
// - ColorToRGB maps system colours to the fixed classic grey scheme (btn face $D4D0C8, window
//   white, highlight navy $0A246A...) instead of asking the desktop.
// - TFont has no device resource; PixelsPerInch is 96 unless changed, and OnChange fires only
//   when a value really changes (Assign fires it once).
// - StringToColor also accepts clLtGray and clDkGray (ColorToString names them clSilver and
//   clGray).

#include <string_view>

#include "rt/Events.h"
#include "rt/Persistent.h"
#include "rt/TypInfo.h"

namespace rt {

// ---- Colours --------------------------------------------------------------------------------

// A colour: 0x00BBGGRR, or a system colour (0x80000000 | index), clNone or clDefault.
using TColor = Integer;

constexpr TColor SystemColorFlag = static_cast<TColor>(0x80000000u);
constexpr TColor SysColor(int index) {
    return static_cast<TColor>(0x80000000u | unsigned(index));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clScrollBar = SysColor(0);
constexpr TColor clBackground = SysColor(1);
constexpr TColor clActiveCaption = SysColor(2);
constexpr TColor clInactiveCaption = SysColor(3);
constexpr TColor clMenu = SysColor(4);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowFrame = SysColor(6);
constexpr TColor clMenuText = SysColor(7);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clCaptionText = SysColor(9);
constexpr TColor clActiveBorder = SysColor(10);
constexpr TColor clInactiveBorder = SysColor(11);
constexpr TColor clAppWorkSpace = SysColor(12);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clInactiveCaptionText = SysColor(19);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);
constexpr TColor clInfoText = SysColor(23);
constexpr TColor clInfoBk = SysColor(24);

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The colour names ("clRed", "clBtnFace"...), for integer properties of colour type.
TIdentMap ColorIdents();
bool ColorToIdent(TColor color, AnsiString& ident);
bool IdentToColor(std::string_view ident, TColor& color);
// The colour's name, else "$00BBGGRR" (eight upper-case hex digits).
AnsiString ColorToString(TColor color);
// A colour name or an integer text ("$0000FF", "255"); EConvertError otherwise.
TColor StringToColor(std::string_view text);
// The colour as 0x00BBGGRR, with system colours resolved to the fixed scheme.
TColor ColorToRGB(TColor color);
// Builds a colour from its red, green and blue parts.
constexpr TColor RGB(Byte r, Byte g, Byte b) {
    return static_cast<TColor>(r | (unsigned(g) << 8) | (unsigned(b) << 16));
}

// ---- Character sets -------------------------------------------------------------------------

// A font's character set; 134 and 136 select code pages 936 and 950 for a control's text.
using TFontCharset = Byte;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

// The character set names ("GB2312_CHARSET"...).
TIdentMap CharsetIdents();
bool CharsetToIdent(Int64 charset, AnsiString& ident);
bool IdentToCharset(std::string_view ident, Int64& charset);

// ---- Cursors --------------------------------------------------------------------------------

// A mouse cursor: the stock ones are negative, applications add positive ones.
using TCursor = SmallInt;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

// The cursor names ("crHourGlass"...).
TIdentMap CursorIdents();
bool CursorToIdent(Int64 cursor, AnsiString& ident);
bool IdentToCursor(std::string_view ident, Int64& cursor);
// The cursor's name, else its number.
AnsiString CursorToString(TCursor cursor);
// A cursor name or number; EConvertError otherwise.
TCursor StringToCursor(std::string_view text);

// ---- Fonts ----------------------------------------------------------------------------------

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description: face name, size (or height in pixels), character set, style and colour.
class TFont : public TPersistent {
    RT_CLASS(TFont, TPersistent)
public:
    static constexpr const char* DefaultName = "MS Sans Serif";

    TFont();

    const AnsiString& Name() const { return m_name; }
    void SetName(std::string_view name);
    // Size in points, derived from Height at PixelsPerInch.
    Integer Size() const;
    void SetSize(Integer size);
    // Height in pixels; negative values are character heights (the usual form).
    Integer Height() const { return m_height; }
    void SetHeight(Integer height);
    TFontCharset Charset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    // Resolution used to convert between Size and Height.
    Integer PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(Integer ppi) { m_pixelsPerInch = ppi > 0 ? ppi : 96; }

    // Copies another font's description, firing OnChange once.
    void Assign(const TPersistent* source) override;

    // Fired after each change.
    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    AnsiString m_name = DefaultName;
    Integer m_height;
    TFontCharset m_charset = DEFAULT_CHARSET;
    TFontStyles m_style;
    TColor m_color = clWindowText;
    TFontPitch m_pitch = fpDefault;
    Integer m_pixelsPerInch = 96;
};

// a * b / c rounded half away from zero, as the platform computes font heights.
Integer MulDiv(Integer a, Integer b, Integer c);

} // namespace rt
