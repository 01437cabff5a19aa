/*
 * Checks the array side of Variant. It covers creating arrays with any low and high bound per
 * dimension, and reading and writing elements through GetElement, PutElement, operator[] and
 * VarArrayGet/VarArrayPut. Bounds, not-an-array and creation failures are each recognised by their
 * full message. It also checks that VarArrayRedim moves only the last high bound, that stored
 * values are converted to the element type, and that copies, nested arrays and handed-out element
 * references stay independent. The TwoDimArray fixture gives each test a fresh 3 x 3 grid whose
 * cells all hold different numbers, so a mixed-up index shows as a wrong value.
 */
#include <gtest/gtest.h>

#include "rt/Exceptions.h"
#include "rt/Variant.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// Message texts the tests expect from EVariantError: an index or dimension out of range, an array
// call on a non-array, and a refused creation.
const char* const kBounds = "Variant or safe array index out of bounds";
const char* const kNotArray = "Variant is not an array";
const char* const kCreate = "Error creating variant array";

// A 2-D array 1..3 x -2..0 whose element (i, j) holds i * 10 + j.
class TwoDimArray : public ::testing::Test {
protected:
    // Fills all nine cells, so (2, -1) holds 19 and (3, 0) holds 30; the values 8..10, 18..20 and
    // 28..30 are all distinct.
    void SetUp() override {
        for (int i = 1; i <= 3; ++i)
            for (int j = -2; j <= 0; ++j)
                grid.PutElement({i, j}, i * 10 + j);
    }
    // Bounds come as low/high pairs, one pair per dimension: first 1..3, then -2..0.
    Variant grid = VarArrayCreate({1, 3, -2, 0}, varInteger);
};

} // namespace

TEST(VariantArray, OneDimensionWithNonZeroLowBound) {
    // Bounds 5..8 give four elements and no element at index 0.
    Variant a = VarArrayCreate({5, 8}, varInteger);
    EXPECT_TRUE(VarIsArray(a));
    EXPECT_EQ(VarType(a), varArray | varInteger);
    EXPECT_EQ(VarArrayDimCount(a), 1);
    EXPECT_EQ(VarArrayLowBound(a, 1), 5);
    EXPECT_EQ(VarArrayHighBound(a, 1), 8);
    for (int i = 5; i <= 8; ++i)
        a.PutElement({i}, i * i);
    for (int i = 5; i <= 8; ++i) {
        EXPECT_EQ(a.GetElement({i}).AsInteger(), i * i);
        // std::as_const reaches the read-only operator[], which must agree with GetElement.
        EXPECT_EQ(std::as_const(a)[i].AsInteger(), i * i);
    }
    // The non-const operator[] yields a writable element, so this assignment stores into the
    // array.
    a[6] = 100;
    EXPECT_EQ(VarArrayGet(a, {6}).AsInteger(), 100);
    // VarArrayPut takes the value before the index list, the reverse order of PutElement.
    VarArrayPut(a, 7, {7});
    EXPECT_EQ(a[7].AsInteger(), 7);
}

TEST(VariantArray, IndexOutsideTheBoundsRaises) {
    Variant a = VarArrayCreate({5, 8}, varVariant);
    // 4 and 9 sit just outside 5..8, while -5 and 0 lie far below it.
    for (int index : {4, 9, -5, 0}) {
        SCOPED_TRACE(index);
        ExpectThrowMessage<EVariantError>([&] { a.GetElement({index}); }, kBounds);
        ExpectThrowMessage<EVariantError>([&] { a.PutElement({index}, 1); }, kBounds);
        // A bare read through operator[] is enough to raise.
        ExpectThrowMessage<EVariantError>([&] { a[index]; }, kBounds);
    }
    // A wrong number of indexes, two or none, raises the same bounds message and not a separate
    // error.
    ExpectThrowMessage<EVariantError>([&] { a.GetElement({5, 5}); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { a.GetElement({}); }, kBounds);
    // Dimension numbers start at 1, so 0 and 2 are both outside a one-dimensional array.
    ExpectThrowMessage<EVariantError>([&] { VarArrayLowBound(a, 0); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { VarArrayHighBound(a, 2); }, kBounds);
}

TEST(VariantArray, ElementsStartAsTheZeroOfTheirType) {
    const struct {
        TVarType type;
        Variant zero;
    } cases[] = {
        {varVariant, Variant()},
        {varInteger, 0},
        {varSmallint, std::int16_t{0}},
        {varByte, std::uint8_t{0}},
        {varInt64, Int64{0}},
        {varDouble, 0.0},
        {varSingle, 0.0f},
        {varCurrency, Currency{}},
        {varDate, VarFromDateTime(0)},
        {varBoolean, false},
        {varString, ""},
        {varOleStr, u""},
        {varDispatch, DispatchRef()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(VarTypeAsText(c.type));
        // Bounds -1..1 by 0..1 give six elements, all read back below.
        const Variant a = VarArrayCreate({-1, 1, 0, 1}, c.type);
        EXPECT_EQ(VarType(a), varArray | c.type);
        for (int i = -1; i <= 1; ++i) {
            for (int j = 0; j <= 1; ++j) {
                const Variant element = a.GetElement({i, j});
                EXPECT_EQ(VarType(element), VarType(c.zero));
                // For varDispatch only the element type is compared.
                if (c.type != varDispatch) {
                    EXPECT_EQ(VarToStr(element), VarToStr(c.zero));
                }
            }
        }
    }
}

TEST(VariantArray, CreateRejectsBadBoundsAndElementTypes) {
    const struct {
        const char* name;
        std::vector<int> bounds;
        TVarType type;
    } cases[] = {
        {"no bounds", {}, varVariant},
        {"odd bound count", {0, 1, 2}, varVariant},
        {"high two below low", {5, 3}, varVariant},
        {"too many elements", {0, 100000, 0, 100000}, varByte},
        {"Empty elements", {0, 1}, varEmpty},
        {"Null elements", {0, 1}, varNull},
        {"Unknown elements", {0, 1}, varUnknown},
        {"array elements", {0, 1}, varArray | varInteger},
        {"undefined type", {0, 1}, 0x55},
    };
    // Each row fails for its own reason: no bounds, an odd count of bounds, or a high bound two
    // below the low one (one below is allowed, see EmptyDimensionIsAllowed). Others are 100001 x
    // 100001 byte elements, or an element type that is Empty, Null, Unknown, an array or
    // undefined.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectThrowMessage<EVariantError>([&] { VarArrayCreate(c.bounds, c.type); }, kCreate);
    }
}

TEST(VariantArray, EmptyDimensionIsAllowed) {
    // A high bound one below the low bound gives zero elements, so no index is valid.
    const Variant a = VarArrayCreate({0, -1}, varVariant);
    EXPECT_EQ(VarArrayLowBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), -1);
    ExpectThrowMessage<EVariantError>([&] { a.GetElement({0}); }, kBounds);
}

TEST(VariantArray, NonArraysAreRefused) {
    Variant number = 42;
    // DimCount answers 0 for a non-array, while every other call here raises.
    EXPECT_EQ(VarArrayDimCount(number), 0);
    ExpectThrowMessage<EVariantError>([&] { VarArrayLowBound(number, 1); }, kNotArray);
    ExpectThrowMessage<EVariantError>([&] { VarArrayHighBound(number, 1); }, kNotArray);
    ExpectThrowMessage<EVariantError>([&] { number.GetElement({0}); }, kNotArray);
    ExpectThrowMessage<EVariantError>([&] { number.PutElement({0}, 1); }, kNotArray);
    ExpectThrowMessage<EVariantError>([&] { number[0]; }, kNotArray);
    ExpectThrowMessage<EVariantError>([&] { VarArrayRedim(number, 3); }, kNotArray);
    // The failed calls leave the value untouched.
    EXPECT_EQ(number.AsInteger(), 42);
}

TEST_F(TwoDimArray, BoundsAndElementsOfEachDimension) {
    EXPECT_EQ(VarArrayDimCount(grid), 2);
    EXPECT_EQ(VarArrayLowBound(grid, 1), 1);
    EXPECT_EQ(VarArrayHighBound(grid, 1), 3);
    EXPECT_EQ(VarArrayLowBound(grid, 2), -2);
    EXPECT_EQ(VarArrayHighBound(grid, 2), 0);
    // Every cell kept its own value: no two index pairs share storage.
    for (int i = 1; i <= 3; ++i)
        for (int j = -2; j <= 0; ++j)
            EXPECT_EQ(grid.GetElement({i, j}).AsInteger(), i * 10 + j) << i << "," << j;
}

TEST_F(TwoDimArray, WrongIndexCountOrRangeRaises) {
    // {1, 1} has a column above the high bound 0, {0, -1} and {4, -1} have rows just outside 1..3,
    // and grid[1] gives one index to a two-dimensional array.
    ExpectThrowMessage<EVariantError>([&] { grid.GetElement({1}); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { grid.GetElement({1, 0, 0}); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { grid.GetElement({1, 1}); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { grid.GetElement({0, -1}); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { grid.GetElement({4, -1}); }, kBounds);
    ExpectThrowMessage<EVariantError>([&] { grid[1]; }, kBounds);
}

TEST_F(TwoDimArray, RedimOfTheLastDimensionKeepsContents) {
    // Raising the last high bound from 0 to 2 adds columns 1 and 2 to every row, while rows stay
    // 1..3; the new cells hold the varInteger zero.
    VarArrayRedim(grid, 2);
    EXPECT_EQ(VarArrayHighBound(grid, 2), 2);
    EXPECT_EQ(VarArrayHighBound(grid, 1), 3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = -2; j <= 0; ++j)
            EXPECT_EQ(grid.GetElement({i, j}).AsInteger(), i * 10 + j);
        for (int j = 1; j <= 2; ++j) {
            EXPECT_EQ(VarType(grid.GetElement({i, j})), varInteger);
            EXPECT_EQ(grid.GetElement({i, j}).AsInteger(), 0);
        }
    }
    // Shrinking to -1 drops column 0 and keeps columns -2 and -1 with their values.
    VarArrayRedim(grid, -1);
    for (int i = 1; i <= 3; ++i)
        for (int j = -2; j <= -1; ++j)
            EXPECT_EQ(grid.GetElement({i, j}).AsInteger(), i * 10 + j);
    ExpectThrowMessage<EVariantError>([&] { grid.GetElement({1, 0}); }, kBounds);
}

TEST(VariantArray, RedimOneDimension) {
    // VarArrayOf numbers from 0, so "a", "b" and "c" sit at 0..2.
    Variant a = VarArrayOf({"a", "b", "c"});
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(a[2].AsString(), "c");
    // New elements of a varVariant array start Empty.
    EXPECT_TRUE(VarIsEmpty(a[4]));
    VarArrayRedim(a, 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 0);
    EXPECT_EQ(a[0].AsString(), "a");
    VarArrayRedim(a, -1);
    EXPECT_EQ(VarArrayHighBound(a, 1), -1);
    // -3 is two below the low bound 0, so the call raises and the array stays 0..-1.
    ExpectThrowMessage<EVariantError>([&] { VarArrayRedim(a, -3); }, kBounds);
    EXPECT_EQ(VarArrayHighBound(a, 1), -1);
}

TEST(VariantArray, PutElementConvertsToTheElementType) {
    Variant a = VarArrayCreate({0, 2}, varInteger);
    // The text "42" converts to 42, and 2.5 rounds half to even to 2.
    a.PutElement({0}, "42");
    EXPECT_EQ(VarType(a.GetElement({0})), varInteger);
    EXPECT_EQ(a.GetElement({0}).AsInteger(), 42);
    a.PutElement({1}, 2.5);
    EXPECT_EQ(a.GetElement({1}).AsInteger(), 2);
    // Text that is no number and 3e9, above the Integer range, both raise and leave element 2 at
    // its zero.
    EXPECT_THROW(a.PutElement({2}, "abc"), EVariantError);
    EXPECT_THROW(a.PutElement({2}, 3e9), EVariantError);
    EXPECT_EQ(a.GetElement({2}).AsInteger(), 0);

    Variant s = VarArrayCreate({0, 0}, varString);
    // A Boolean stored into a varString array becomes the text "True".
    s.PutElement({0}, true);
    EXPECT_EQ(VarType(s.GetElement({0})), varString);
    EXPECT_EQ(s.GetElement({0}).AsString(), "True");
}

TEST(VariantArray, VarArrayOfKeepsValuesAndTheirTypes) {
    const Variant a = VarArrayOf({1, "two", 3.5, Variant::Null(), Variant()});
    EXPECT_EQ(VarType(a), varArray | varVariant);
    EXPECT_EQ(VarArrayLowBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(VarType(a[0]), varInteger);
    EXPECT_EQ(a[1].AsString(), "two");
    EXPECT_EQ(a[2].AsDouble(), 3.5);
    EXPECT_TRUE(VarIsNull(a[3]));
    EXPECT_TRUE(VarIsEmpty(a[4]));

    // No values give the bounds 0..-1.
    const Variant none = VarArrayOf({});
    EXPECT_EQ(VarArrayHighBound(none, 1), -1);
}

TEST(VariantArray, NestedArrays) {
    // The shape of a data request: [condition, [order fields]].
    Variant request = VarArrayOf({"Code > 1", VarArrayOf({"Code", "Name"})});
    EXPECT_TRUE(VarIsArray(request[1]));
    EXPECT_EQ(request[1][1].AsString(), "Name");
    EXPECT_EQ(request.GetElement({1}).GetElement({0}).AsString(), "Code");

    // The copy holds its own inner array, so writing through request[1][0] leaves copy at "Code".
    Variant copy = request;
    request[1][0] = "Id";
    EXPECT_EQ(request[1][0].AsString(), "Id");
    EXPECT_EQ(copy[1][0].AsString(), "Code");

    Variant grid = VarArrayCreate({0, 1, 0, 1}, varVariant);
    // A varVariant cell of a two-dimensional array can itself hold an array.
    grid.PutElement({1, 1}, VarArrayOf({7}));
    EXPECT_EQ(grid.GetElement({1, 1})[0].AsInteger(), 7);
}

TEST(VariantArray, CopiesAreIndependent) {
    Variant a = VarArrayOf({1, 2, 3});
    Variant b = a;
    // Writes in either direction stay on their own side: b[0] changes only b and a[1] only a.
    b.PutElement({0}, 10);
    a[1] = 20;
    EXPECT_EQ(a[0].AsInteger(), 1);
    EXPECT_EQ(b[1].AsInteger(), 2);

    Variant c;
    c = a;
    // Resizing the assigned copy leaves a at 0..2.
    VarArrayRedim(c, 5);
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);

    const Variant d = a;
    a.PutElement({2}, "x");
    EXPECT_EQ(d[2].AsInteger(), 3);
}

// A reference from operator[] must not write into copies made after it was taken.
TEST(VariantArray, ElementReferenceDoesNotLeakIntoLaterCopies) {
    Variant a = VarArrayOf({1, 2});
    // The reference is taken before both copies and written only after them.
    Variant& first = a[0];
    const Variant copy = a;
    Variant assigned;
    assigned = a;
    first = 99;
    EXPECT_EQ(a[0].AsInteger(), 99);
    EXPECT_EQ(copy[0].AsInteger(), 1);
    EXPECT_EQ(assigned[0].AsInteger(), 1);

    // Same for an element of an inner array.
    Variant outer = VarArrayOf({VarArrayOf({1})});
    // Chained operator[] hands out a reference into the inner array held by outer.
    Variant& inner = outer[0][0];
    const Variant outerCopy = outer;
    inner = 5;
    EXPECT_EQ(outerCopy[0][0].AsInteger(), 1);
}

TEST(VariantArray, SameArrayTypeConvertsToItselfOthersRaise) {
    const Variant a = VarArrayOf({1});
    // Converting to the array's own type, varArray | varVariant, keeps the elements; any other
    // array type raises, and so does conversion to text.
    const Variant same = VarAsType(a, varArray | varVariant);
    EXPECT_EQ(same[0].AsInteger(), 1);
    EXPECT_THROW(VarAsType(a, varArray | varInteger), EVariantError);
    EXPECT_THROW(VarToStr(a), EVariantError);
}
