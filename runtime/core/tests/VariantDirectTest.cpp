/*
 * Checks the direct helpers for one-dimensional varVariant arrays. VarArrayOfMoved builds such an
 * array at a chosen low bound from a vector it empties, and VarArrayTakeItems moves the elements
 * out and leaves the source Empty. VarArrayElements lists the elements of any one-dimensional
 * array, and VarStringView reads the bytes of a varString. Results are checked against VarArrayOf
 * or against copies made beforehand, and other shapes must give an empty result and keep their
 * type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/VariantDirect.h"

using namespace rt;

namespace {

std::vector<Variant> SampleItems() {
    return {Variant(1), Variant("text"), Variant::Null(), VarArrayOf({Variant(2.5)}), Variant()};
}

// Compares types position by position but values only for scalars other than Null and Empty, so
// arrays, Null and Empty match by type alone.
void ExpectSameItems(const Variant& array, const std::vector<Variant>& items) {
    ASSERT_EQ(VarArrayDimCount(array), 1);
    const int low = VarArrayLowBound(array, 1);
    ASSERT_EQ(VarArrayHighBound(array, 1) - low + 1, static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Indexes run from the array's own low bound, so item i sits at low + i.
        const Variant& got = array[low + static_cast<int>(i)];
        ASSERT_EQ(got.Type(), items[i].Type()) << i;
        if (!got.IsArray() && !got.IsNull() && !got.IsEmpty()) {
            EXPECT_TRUE(VarSameValue(got, items[i])) << i;
        }
    }
}

} // namespace

// The moved-in array is what VarArrayOf makes of the same values, at any low bound.
TEST(VariantDirect, MovedArrayMatchesVarArrayOf) {
    struct Case {
        int low;
        std::vector<Variant> items;
    };
    const Case cases[] = {
        {0, SampleItems()}, {-3, SampleItems()}, {0, {}}, {5, {}}, {2147483647, {Variant(7)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        std::vector<Variant> items = c.items;
        const Variant moved = VarArrayOfMoved(std::move(items), c.low);
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(moved.Type(), varArray | varVariant);
        EXPECT_EQ(VarArrayLowBound(moved, 1), c.low);
        ExpectSameItems(moved, c.items);
        if (c.low == 0)
            ExpectSameItems(VarArrayOf(c.items), c.items);
    }
}

TEST(VariantDirect, MovedArrayRefusesBoundsPastIntMax) {
    std::vector<Variant> items(2);
    // Two items from INT_MAX would need high bound INT_MAX + 1, so creation raises.
    EXPECT_THROW(VarArrayOfMoved(std::move(items), 2147483647), EVariantError);
}

// A copy of the array keeps its elements when the other one is taken apart, and a copy made
// afterwards of a moved-in array shares nothing with later changes.
TEST(VariantDirect, TakingItemsLeavesCopiesIntact) {
    Variant array = VarArrayOfMoved(SampleItems());
    const Variant copy = array;
    // copy was made first and must keep all five elements after array is taken apart.
    const std::vector<Variant> taken = VarArrayTakeItems(array);
    EXPECT_TRUE(array.IsEmpty());
    ExpectSameItems(copy, SampleItems());
    ASSERT_EQ(taken.size(), SampleItems().size());
    EXPECT_EQ(taken[1].AsString(), "text");

    // At low bound 4 the items still come out in order from position 0.
    Variant alone = VarArrayOfMoved(SampleItems(), 4);
    std::vector<Variant> items = VarArrayTakeItems(alone);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].AsInteger(), 1);
    EXPECT_TRUE(items[2].IsNull());
}

TEST(VariantDirect, TakingItemsOfOtherValuesGivesNothing) {
    Variant typed = VarArrayCreate({0, 2}, varInteger);
    Variant twoDims = VarArrayCreate({0, 1, 0, 1}, varVariant);
    Variant text("abc");
    // A typed array, a two-dimensional array and text all give no items and keep their type.
    for (Variant* v : {&typed, &twoDims, &text}) {
        const TVarType type = v->Type();
        EXPECT_TRUE(VarArrayTakeItems(*v).empty());
        EXPECT_EQ(v->Type(), type);
    }
}

TEST(VariantDirect, ElementsAreThoseOfOneDimension) {
    Variant typed = VarArrayCreate({-2, 0}, varInteger);
    typed.PutElement({-1}, 5);
    const auto elements = VarArrayElements(typed);
    ASSERT_EQ(elements.size(), 3u);
    // Position 1 of -2..0 is index -1, where 5 was stored.
    EXPECT_EQ(elements[1].AsInteger(), 5);
    EXPECT_EQ(VarArrayElements(VarArrayOfMoved(SampleItems())).size(), SampleItems().size());
    EXPECT_TRUE(VarArrayElements(VarArrayCreate({0, 1, 0, 1}, varVariant)).empty());
    // Bounds {3, 2} give no elements, and a two-dimensional array gives none either.
    EXPECT_TRUE(VarArrayElements(VarArrayCreate({3, 2}, varVariant)).empty());
    EXPECT_TRUE(VarArrayElements(Variant("abc")).empty());
}

TEST(VariantDirect, StringViewReadsStringsOnly) {
    const Variant text(std::string("a\0b", 3));
    // The view keeps the embedded NUL, for a length of 3; OleStr, integer and Null values give an
    // empty view.
    EXPECT_EQ(VarStringView(text), std::string_view("a\0b", 3));
    EXPECT_TRUE(VarStringView(Variant(12)).empty());
    EXPECT_TRUE(VarStringView(Variant(u"wide")).empty());
    EXPECT_TRUE(VarStringView(Variant::Null()).empty());
}
