#pragma once
// Reading the arrays that automation calls and answers are made of, counting from each array's
// low bound: the items of a one-dimensional array, and the cells of a table, which comes either
// as a two-dimensional array (rows by columns) or as a one-dimensional array of row arrays.
// Reading past the end, or a value of another shape, gives Empty or nothing; none of these
// raises.

#include <vector>

#include "rt/Variant.h"

namespace rt {

// Number of elements of a one-dimensional array; 0 for anything else.
int VarArrayCount(const Variant& v);
// Element i (0 is the low bound) of a one-dimensional array; Empty when there is none.
Variant VarArrayItem(const Variant& v, int i);
// The elements of a one-dimensional array in order; none for anything else.
std::vector<Variant> VarArrayItems(const Variant& v);

// Number of rows of a table; 0 for anything else.
int VarTableRowCount(const Variant& table);
// Cell (row, column) of a table, both 0 at the low bounds; Empty when there is none (a row of
// an array of rows that is no array has no cells).
Variant VarTableCell(const Variant& table, int row, int column);
// The rows of a table, each as wide as the table's second dimension or as its row array.
std::vector<std::vector<Variant>> VarTableRows(const Variant& table);
// The rows of a table, each as exactly columns cells, Empty where the row is shorter.
std::vector<std::vector<Variant>> VarTableRows(const Variant& table, int columns);

} // namespace rt
