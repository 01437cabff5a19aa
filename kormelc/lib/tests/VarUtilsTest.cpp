// Code-page conversions of texts and of variant values, arrays included.

#include <gtest/gtest.h>

#include <string>

#include "lib/VarUtils.h"
#include "rt/CodePage.h"
#include "rt/testing/TestSupport.h"

namespace kc {
namespace {

// 中文 in code pages 936 and 950.
const std::string GbText = "\xD6\xD0\xCE\xC4";
const std::string Big5Text = "\xA4\xA4\xA4\xE5";
const std::u16string WideText = u"\u4E2D\u6587";

TEST(VarUtilsTest, TextConversionsUseTheGivenCodePage) {
    struct Case {
        Cardinal codePage;
        std::string ansi;
    };
    // Code page 65001 is UTF-8. Each case converts WideText out and the expected bytes back in, so
    // both directions must give exactly these texts.
    const Case cases[] = {{936, GbText}, {950, Big5Text}, {65001, "\xE4\xB8\xAD\xE6\x96\x87"}};
    for (const Case& c : cases) {
        EXPECT_EQ(WideToAnsiCP(WideText, c.codePage), c.ansi) << c.codePage;
        EXPECT_EQ(AnsiToWideCP(c.ansi, c.codePage), WideText) << c.codePage;
    }
    EXPECT_EQ(WideToAnsiCP(u"", 950), "");
    // Empty texts convert to empty texts in either direction and code page.
    EXPECT_EQ(AnsiToWideCP("", 950), u"");
}

TEST(VarUtilsTest, VarIIfAndVarIsBlank) {
    // VarIIf returns the chosen branch with its own type, an integer in one case and a string in
    // the other.
    EXPECT_EQ(VarIIf(true, Variant(1), Variant("b")).AsInteger(), 1);
    EXPECT_EQ(VarIIf(false, Variant(1), Variant("b")).AsString(), "b");
    EXPECT_TRUE(VarIsBlank(Variant()));
    EXPECT_TRUE(VarIsBlank(Variant::Null()));
    // Only Empty and Null count as blank; zero, an empty string, false and an empty array do not.
    // The failure message names the variant's type.
    for (const Variant& v : {Variant(0), Variant(""), Variant(false), rt::VarArrayOf({})})
        EXPECT_FALSE(VarIsBlank(v)) << rt::VarTypeAsText(rt::VarType(v));
}

TEST(VarUtilsTest, VarWideToAnsiConvertsSingleValuesAndLeavesOthers) {
    // A wide string becomes a varString holding the code page's bytes. Null and Empty come back as
    // they are, and a non-text such as 42 keeps its type and value.
    Variant wide = VarWideToAnsi(Variant(WideText), 950);
    EXPECT_EQ(rt::VarType(wide), rt::varString);
    EXPECT_EQ(wide.AsString(), Big5Text);
    EXPECT_TRUE(VarWideToAnsi(Variant::Null(), 950).IsNull());
    EXPECT_TRUE(VarWideToAnsi(Variant(), 950).IsEmpty());
    Variant number = VarWideToAnsi(Variant(42), 950);
    EXPECT_EQ(rt::VarType(number), rt::varInteger);
    EXPECT_EQ(number.AsInteger(), 42);
}

TEST(VarUtilsTest, VarWideToAnsiDescendsIntoNestedOneDimensionalArrays) {
    Variant inner = rt::VarArrayOf({Variant(WideText), rt::VarArrayOf({Variant(u"\u6587")})});
    Variant v = rt::VarArrayOf({Variant(WideText), Variant(7), inner, Variant("abc")});
    // Conversion reaches strings in arrays nested two levels deep and leaves numbers and already
    // narrow texts as they are. The result is a new variant, and the argument is left as it was.
    Variant r = VarWideToAnsi(v, 950);
    EXPECT_EQ(rt::VarType(r.GetElement({0})), rt::varString);
    EXPECT_EQ(r.GetElement({0}).AsString(), Big5Text);
    EXPECT_EQ(r.GetElement({1}).AsInteger(), 7);
    EXPECT_EQ(r.GetElement({2}).GetElement({0}).AsString(), Big5Text);
    EXPECT_EQ(r.GetElement({2}).GetElement({1}).GetElement({0}).AsString(), "\xA4\xE5");
    EXPECT_EQ(r.GetElement({3}).AsString(), "abc");
    // The argument is not touched.
    EXPECT_EQ(rt::VarType(v.GetElement({0})), rt::varOleStr);
}

TEST(VarUtilsTest, VarWideToAnsiConvertsTwoDimensionalAndTypedArrays) {
    // Bounds 0..1 by 1..2 make a two-dimensional array; its wide string is converted and the
    // double 3.5 kept.
    Variant grid = rt::VarArrayCreate({0, 1, 1, 2}, rt::varVariant);
    grid.PutElement({0, 1}, Variant(WideText));
    grid.PutElement({1, 2}, Variant(3.5));
    Variant r = VarWideToAnsi(grid, 936);
    EXPECT_EQ(r.GetElement({0, 1}).AsString(), GbText);
    EXPECT_EQ(rt::VarType(r.GetElement({0, 1})), rt::varString);
    EXPECT_EQ(r.GetElement({1, 2}).AsDouble(), 3.5);

    // An array typed varOleStr with low bound 1: its elements are converted and the result keeps
    // the bound.
    Variant typed = rt::VarArrayCreate({1, 2}, rt::varOleStr);
    typed.PutElement({1}, Variant(WideText));
    typed.PutElement({2}, Variant(u"x"));
    Variant t = VarWideToAnsi(typed, 950);
    EXPECT_EQ(rt::VarArrayLowBound(t, 1), 1);
    EXPECT_EQ(t.GetElement({1}).AsString(), Big5Text);
    EXPECT_EQ(t.GetElement({2}).AsString(), "x");

    // A three-dimensional array is not converted: its string still reads back as varOleStr.
    Variant cube = rt::VarArrayCreate({0, 0, 0, 0, 0, 0}, rt::varVariant);
    cube.PutElement({0, 0, 0}, Variant(WideText));
    EXPECT_EQ(rt::VarType(VarWideToAnsi(cube, 950).GetElement({0, 0, 0})), rt::varOleStr);
}

// Under code page 1252 every byte survives a trip through UTF-16, so a wide text that was
// decoded with the wrong code page can be read again with the right one.
TEST(VarUtilsTest, VarAnsiToWideRereadsTextsWithTheGivenCodePage) {
    // KORMEL_ACP is 1252 for this test only, and misread holds Big5Text's bytes decoded one by one
    // under 1252.
    rt::test::ScopedEnv acp("KORMEL_ACP", "1252");
    Variant misread(rt::AnsiToWide(Big5Text, 1252));

    Variant single = VarAnsiToWide(Variant(Big5Text), 950);
    EXPECT_EQ(rt::VarType(single), rt::varOleStr);
    EXPECT_EQ(single.AsWideString(), WideText);
    EXPECT_EQ(VarAnsiToWide(misread, 950).AsWideString(), WideText);

    Variant deep = rt::VarArrayOf({misread, rt::VarArrayOf({misread, rt::VarArrayOf({misread})})});
    // Unlike VarWideToAnsi, this stops after one nested array: the top level and the first inner
    // array are converted, and the innermost is left.
    Variant r = VarAnsiToWide(deep, 950);
    EXPECT_EQ(r.GetElement({0}).AsWideString(), WideText);
    EXPECT_EQ(r.GetElement({1}).GetElement({0}).AsWideString(), WideText);
    // Only one level of nesting is converted.
    EXPECT_EQ(r.GetElement({1}).GetElement({1}).GetElement({0}).AsWideString(),
              misread.AsWideString());
    // Null passes through unchanged.
    EXPECT_TRUE(VarAnsiToWide(Variant::Null(), 950).IsNull());
}

} // namespace
} // namespace kc
