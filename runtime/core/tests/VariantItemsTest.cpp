// Items of one-dimensional arrays and cells of tables, counted from the low bounds.

#include <gtest/gtest.h>

#include <climits>

#include "rt/VariantItems.h"

using namespace rt;

namespace {

// The integers of v, with -1 for each Empty element.
std::vector<int> numbers(const std::vector<Variant>& v) {
    std::vector<int> out;
    for (const Variant& e : v)
        out.push_back(e.IsEmpty() ? -1 : e.AsInteger());
    return out;
}

// Applies the same mapping row by row, so a padded cell reads -1 and a row with no cells reads as
// an empty vector.
std::vector<std::vector<int>> numbers(const std::vector<std::vector<Variant>>& rows) {
    std::vector<std::vector<int>> out;
    for (const std::vector<Variant>& row : rows)
        out.push_back(numbers(row));
    return out;
}

// A one-dimensional array 5..7 holding 50, 60, 70.
Variant listFromFive() {
    Variant list = VarArrayCreate({5, 7}, varVariant);
    for (int i = 5; i <= 7; ++i)
        list.PutElement({i}, Variant(i * 10));
    return list;
}

} // namespace

TEST(VariantItems, ItemsCountFromTheLowBoundAndEndInEmpty) {
    const Variant list = listFromFive();
    // Positions count from 0 at the low bound: 0 is element 5 = 50 and 2 is element 7 = 70, while
    // 3, -1 and INT_MAX fall outside and give Empty.
    EXPECT_EQ(VarArrayCount(list), 3);
    EXPECT_EQ(numbers(VarArrayItems(list)), (std::vector<int>{50, 60, 70}));
    const std::pair<int, int> items[] = {{0, 50}, {2, 70}, {3, -1}, {-1, -1}, {INT_MAX, -1}};
    for (const auto& [i, expected] : items)
        EXPECT_EQ(numbers({VarArrayItem(list, i)}), std::vector<int>{expected}) << i;
}

// Low bound + index used to overflow int for arrays placed at the top of the index range.
TEST(VariantItems, ItemsOfAnArrayAtTheTopOfTheIndexRangeDoNotOverflow) {
    Variant list = VarArrayCreate({INT_MAX - 1, INT_MAX}, varInteger);
    // Position 1 is element (INT_MAX - 1) + 1 = INT_MAX, where 7 was stored; positions 2 and
    // INT_MAX lie past the end and must give Empty, not wrap around.
    list.PutElement({INT_MAX}, Variant(7));
    EXPECT_EQ(VarArrayCount(list), 2);
    EXPECT_EQ(VarArrayItem(list, 1).AsInteger(), 7);
    EXPECT_TRUE(VarArrayItem(list, 2).IsEmpty());
    EXPECT_TRUE(VarArrayItem(list, INT_MAX).IsEmpty());
}

TEST(VariantItems, OtherShapesHaveNoItems) {
    const Variant others[] = {Variant(),
                              Variant::Null(),
                              Variant(42),
                              Variant("text"),
                              VarArrayCreate({0, -1}, varVariant),
                              VarArrayCreate({0, 1, 0, 1}, varInteger)};
    // Empty, Null, plain values, a zero-length array and a two-dimensional array all count 0
    // items.
    for (const Variant& v : others) {
        SCOPED_TRACE(VarTypeAsText(VarType(v)));
        EXPECT_EQ(VarArrayCount(v), 0);
        EXPECT_TRUE(VarArrayItem(v, 0).IsEmpty());
        EXPECT_TRUE(VarArrayItems(v).empty());
    }
}

// The same answer, rows 11 12 13 / 21 22 23, as a 2-D array with odd low bounds and as an array
// of row arrays (the second row starting at index 1).
TEST(VariantItems, TablesReadAlikeInBothShapes) {
    // Rows 1..2 and columns -2..0: row r, column c is stored at (1 + r, c - 2) and holds (r + 1) *
    // 10 + c + 1, so (2, 0) holds 23.
    Variant grid = VarArrayCreate({1, 2, -2, 0}, varVariant);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid.PutElement({1 + r, c - 2}, Variant((r + 1) * 10 + c + 1));
    Variant secondRow = VarArrayCreate({1, 3}, varVariant);
    for (int c = 0; c < 3; ++c)
        secondRow.PutElement({1 + c}, Variant(21 + c));
    // The first row starts at index 0 and the second at 1, yet both are read from position 0 of
    // their own low bound.
    const Variant rowArrays = VarArrayOf({VarArrayOf({11, 12, 13}), secondRow});

    const std::vector<std::vector<int>> all{{11, 12, 13}, {21, 22, 23}};
    const Variant* const tables[] = {&grid, &rowArrays};
    for (const Variant* table : tables) {
        SCOPED_TRACE(VarArrayDimCount(*table));
        EXPECT_EQ(VarTableRowCount(*table), 2);
        EXPECT_EQ(numbers(VarTableRows(*table)), all);
        // A width of 2 cuts each row, and a width of 4 pads each row with one Empty cell, read as
        // -1.
        EXPECT_EQ(numbers(VarTableRows(*table, 2)),
                  (std::vector<std::vector<int>>{{11, 12}, {21, 22}}));
        EXPECT_EQ(numbers(VarTableRows(*table, 4)),
                  (std::vector<std::vector<int>>{{11, 12, 13, -1}, {21, 22, 23, -1}}));
        // Row 1, column 2 counted from the low bounds reaches 23 in both shapes.
        EXPECT_EQ(VarTableCell(*table, 1, 2).AsInteger(), 23);
        // Each pair lies one step outside the two rows or the three columns.
        for (const auto& [r, c] : {std::pair{2, 0}, {0, 3}, {-1, 0}, {0, -1}})
            EXPECT_TRUE(VarTableCell(*table, r, c).IsEmpty()) << r << "," << c;
    }
}

TEST(VariantItems, RowsThatAreNoArraysHaveNoCells) {
    const Variant ragged =
        VarArrayOf({VarArrayOf({1, 2}), Variant(5), VarArrayOf(std::span<const Variant>())});
    // A row that is a plain value or an empty array still counts as a row.
    EXPECT_EQ(VarTableRowCount(ragged), 3);
    EXPECT_EQ(numbers(VarTableRows(ragged)), (std::vector<std::vector<int>>{{1, 2}, {}, {}}));
    // With a width, every row is cut or padded to it, so a row without cells gives one Empty.
    EXPECT_EQ(numbers(VarTableRows(ragged, 1)), (std::vector<std::vector<int>>{{1}, {-1}, {-1}}));
    EXPECT_TRUE(VarTableCell(ragged, 1, 0).IsEmpty());
    for (const Variant& none : {Variant(), Variant(3)}) {
        // Empty and a plain number are no tables: zero rows and an Empty cell.
        EXPECT_EQ(VarTableRowCount(none), 0);
        EXPECT_TRUE(VarTableRows(none, 2).empty());
        EXPECT_TRUE(VarTableCell(none, 0, 0).IsEmpty());
    }
}
