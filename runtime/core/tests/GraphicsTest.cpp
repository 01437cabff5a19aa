// Colours, charsets and cursors with their names, and TFont.

#include <gtest/gtest.h>

#include <string>

#include "rt/Graphics.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

using namespace test;

// System colours have the high bit set, which makes the signed TColor negative; the low byte holds
// the index, 0x0F for clBtnFace and 8 for clWindowText.
TEST(Colors, SystemColoursCarryTheFlagBit) {
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0x8000000F));
    EXPECT_LT(clWindow, 0);
    EXPECT_EQ(clWindowText & 0xFF, 8);
    // RGB puts red in the low byte: RGB(0x12, 0x34, 0x56) gives 0x563412.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
}

// Each named colour converts to its name and back. An unnamed value converts to '$' followed by
// eight hex digits in memory order, for example RGB(1, 2, 3) gives $00030201.
TEST(Colors, ToStringAndBack) {
    struct Case {
        TColor color;
        const char* text;
    };
    const Case cases[] = {
        {clRed, "clRed"},
        {clBlack, "clBlack"},
        {clWhite, "clWhite"},
        {clSilver, "clSilver"},
        {clBtnFace, "clBtnFace"},
        {clInfoBk, "clInfoBk"},
        {clHighlightText, "clHighlightText"},
        {clNone, "clNone"},
        {clDefault, "clDefault"},
        {RGB(1, 2, 3), "$00030201"},
        {0x00ABCDEF, "$00ABCDEF"},
        {SysColor(30), "$8000001E"},
    };
    // Both directions are checked in one case, so a name that maps to a different value than it
    // prints fails here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), c.color);
    }
}

// Names match without regard to case, and the aliases clLtGray and clDkGray map to clSilver and
// clGray. Decimal text is read as a signed 32-bit value: -2147483633 is -2147483648 + 15, which is
// 0x8000000F, the value of clBtnFace.
TEST(Colors, StringToColorAcceptsNamesAndNumbers) {
    struct Case {
        const char* text;
        TColor color;
    };
    const Case cases[] = {
        {"CLRED", clRed},     {"clLtGray", clSilver},     {"clDkGray", clGray},     {"255", clRed},
        {"$000000FF", clRed}, {"-2147483633", clBtnFace}, {"$8000000F", clBtnFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToColor(c.text), c.color);
    }
    // Unknown names, empty text and hex wider than 32 bits all raise EConvertError.
    for (const char* bad : {"clPink", "", "$1FFFFFFFF"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StringToColor(bad), EConvertError);
    }
    // IdentToColor reports failure by returning false rather than throwing, and "Red" fails
    // without the cl prefix.
    TColor color = 0;
    EXPECT_FALSE(IdentToColor("Red", color));
    AnsiString ident;
    EXPECT_FALSE(ColorToIdent(0x123456, ident));
}

// Plain RGB values pass through unchanged; system colours map to fixed RGB values.
TEST(Colors, ColorToRgbResolvesSystemColours) {
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(0x0A, 0x24, 0x6A));
    // The loop over indexes 0 to 24 relies on a non-negative result meaning the flag bit has been
    // cleared.
    EXPECT_EQ(ColorToRGB(clInfoBk), RGB(0xFF, 0xFF, 0xE1));
    // Every system colour resolves to a plain RGB value.
    for (int i = 0; i <= 24; ++i)
        EXPECT_GE(ColorToRGB(SysColor(i)), 0) << i;
}

// Charset values and identifiers map in both directions; identifiers match without regard to case,
// and values with no name such as 3 return false.
TEST(Charsets, NamesAndValues) {
    struct Case {
        Int64 value;
        const char* ident;
    };
    const Case cases[] = {
        {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},   {2, "SYMBOL_CHARSET"},
        {128, "SHIFTJIS_CHARSET"},    {129, "HANGEUL_CHARSET"}, {134, "GB2312_CHARSET"},
        {136, "CHINESEBIG5_CHARSET"}, {255, "OEM_CHARSET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ident);
        AnsiString ident;
        ASSERT_TRUE(CharsetToIdent(c.value, ident));
        EXPECT_EQ(ident, c.ident);
        // value starts at -1, so the check sees the value IdentToCharset wrote rather than a
        // leftover zero.
        Int64 value = -1;
        ASSERT_TRUE(IdentToCharset(c.ident, value));
        EXPECT_EQ(value, c.value);
    }
    Int64 value = 0;
    EXPECT_TRUE(IdentToCharset("gb2312_charset", value));
    EXPECT_EQ(value, GB2312_CHARSET);
    EXPECT_FALSE(IdentToCharset("GBK_CHARSET", value));
    AnsiString ident;
    EXPECT_FALSE(CharsetToIdent(3, ident));
}

// Named cursors round-trip by name; an unnamed value such as 5 round-trips as decimal text; names
// match without regard to case; unknown names throw EConvertError.
TEST(Cursors, NamesAndValues) {
    struct Case {
        TCursor cursor;
        const char* text;
    };
    const Case cases[] = {
        {crDefault, "crDefault"},
        {crArrow, "crArrow"},
        {crHourGlass, "crHourGlass"},
        {crSQLWait, "crSQLWait"},
        {crHandPoint, "crHandPoint"},
        {crIBeam, "crIBeam"},
        {crDrag, "crDrag"},
        {crNo, "crNo"},
        {5, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CursorToString(c.cursor), c.text);
        EXPECT_EQ(StringToCursor(c.text), c.cursor);
    }
    EXPECT_EQ(StringToCursor("CRHOURGLASS"), crHourGlass);
    EXPECT_THROW(StringToCursor("crBusy"), EConvertError);
}

// Worked rows: 8*96/72 is 10.67, which gives 11; 3*1/2 is 1.5, which gives 2 and -2 when negated;
// 5*7/-3 is -11.67, which gives -12. A zero divisor gives -1.
TEST(MulDivTest, RoundsHalfAwayFromZero) {
    struct Case {
        Integer a, b, c, expected;
    };
    const Case cases[] = {
        {8, 96, 72, 11}, {-8, 96, 72, -11}, {9, 96, 72, 12}, {-11, 72, 96, -8},
        {3, 1, 2, 2},    {-3, 1, 2, -2},    {5, 7, -3, -12}, {1, 1, 0, -1},
    };
    // The operands go into the message, so a failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// Counts OnChange calls of one font.
class FontFixture : public ::testing::Test {
protected:
    // OnChange is bound to this fixture, so every test can count notifications and check that the
    // sender is the font itself.
    void SetUp() override { font.OnChange = TNotifyEvent::bind<&FontFixture::Changed>(this); }
    void Changed(TObject* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    }
    TFont font;
    int changes = 0;
};

TEST_F(FontFixture, Defaults) {
    EXPECT_EQ(font.Name(), "MS Sans Serif");
    EXPECT_EQ(font.Size(), 8);
    // Height is the negated pixel size at 96 pixels per inch: 8 points * 96 / 72 is 10.67, which
    // rounds to 11.
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_TRUE(font.Style().Empty());
    EXPECT_EQ(font.Pitch(), fpDefault);
}

// Height is -MulDiv(size, pixels per inch, 72): 12 points gives 16 pixels and 72 gives 96.
TEST_F(FontFixture, SizeAndHeightFollowEachOther) {
    struct Case {
        Integer size, height;
    };
    const Case cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {72, -96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height);
        // Setting -1 first makes the next SetHeight a real change, so the size is worked out again
        // from the height instead of left as it was.
        font.SetHeight(-1);
        font.SetHeight(c.height);
        EXPECT_EQ(font.Size(), c.size);
    }
    // At 120 dpi the same points are more pixels.
    font.SetPixelsPerInch(120);
    // 9 * 120 / 72 is exactly 15, and converting back still gives 9.
    font.SetSize(9);
    EXPECT_EQ(font.Height(), -15);
    EXPECT_EQ(font.Size(), 9);
}

// A setter that receives the current value does not notify: 1 change for the name, then 5 more for
// size, charset, style, colour and pitch, which makes 6.
TEST_F(FontFixture, OnChangeFiresOncePerRealChange) {
    font.SetName("Arial");
    font.SetName("Arial");
    EXPECT_EQ(changes, 1);
    font.SetSize(8); // unchanged
    EXPECT_EQ(changes, 1);
    font.SetSize(10);
    font.SetCharset(GB2312_CHARSET);
    font.SetStyle({fsBold});
    font.SetColor(clRed);
    font.SetPitch(fpFixed);
    EXPECT_EQ(changes, 6);
    font.SetStyle({fsBold});
    EXPECT_EQ(changes, 6);
}

TEST_F(FontFixture, AssignCopiesTheDescription) {
    TFont source;
    source.SetName("SimSun");
    source.SetSize(9);
    source.SetCharset(GB2312_CHARSET);
    source.SetStyle({fsItalic, fsUnderline});
    source.SetColor(clNavy);
    // Assign copies all the properties but fires OnChange once; assigning the same description
    // again fires nothing.
    font.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(font.Name(), "SimSun");
    EXPECT_EQ(font.Height(), -12);
    EXPECT_EQ(font.Charset(), GB2312_CHARSET);
    EXPECT_EQ(font.Style(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(font.Color(), clNavy);
    font.Assign(&source);
    EXPECT_EQ(changes, 1);

    // A font of another resolution keeps its point size.
    TFont large;
    large.SetPixelsPerInch(120);
    large.SetSize(12);
    // The point size is carried over and the height is recomputed at this font's 96 pixels per
    // inch: 12 * 96 / 72 gives 16.
    font.Assign(&large);
    EXPECT_EQ(font.Size(), 12);
    EXPECT_EQ(font.Height(), -16);

    // Only a TFont source is accepted; the error message names both class names.
    TPersistent other;
    ExpectThrowMessage<EConvertError>([&] { font.Assign(&other); },
                                      "Cannot assign a TPersistent to a TFont");
}

// Charset, colour, style and pitch properties take and give symbolic names through the property
// system. Each of the six SetPropString calls is a real change and fires once. Size 11 gives 11 *
// 96 / 72 = 14.67, which becomes height -15.
TEST_F(FontFixture, PublishedPropertiesUseSymbolicNames) {
    SetPropString(&font, "Charset", "CHINESEBIG5_CHARSET");
    SetPropString(&font, "Color", "clMaroon");
    SetPropString(&font, "Style", "[fsBold,fsStrikeOut]");
    SetPropString(&font, "Size", "11");
    SetPropString(&font, "Name", "\xCB\xCE\xCC\xE5");
    SetPropString(&font, "Pitch", "fpVariable");
    EXPECT_EQ(font.Charset(), CHINESEBIG5_CHARSET);
    EXPECT_EQ(font.Color(), clMaroon);
    EXPECT_EQ(font.Style(), (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_EQ(font.Height(), -15);
    EXPECT_EQ(font.Name(), "\xCB\xCE\xCC\xE5");
    EXPECT_EQ(font.Pitch(), fpVariable);
    EXPECT_EQ(GetPropString(&font, "Charset"), "CHINESEBIG5_CHARSET");
    EXPECT_EQ(GetPropString(&font, "Style"), "[fsBold,fsStrikeOut]");
    EXPECT_EQ(GetPropString(&font, "Color"), "clMaroon");
    EXPECT_EQ(changes, 6);
    // The stored default for Charset is read from the property's metadata.
    EXPECT_EQ(GetPropInfo(&font, "Charset")->Default, DEFAULT_CHARSET);
}

} // namespace
} // namespace rt
