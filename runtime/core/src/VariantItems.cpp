// Items of one-dimensional arrays and cells of tables, counted from the low bounds.

#include "rt/VariantItems.h"

#include <optional>

namespace rt {

namespace {

bool isList(const Variant& v) {
    return v.IsArray() && VarArrayDimCount(v) == 1;
}

bool isGrid(const Variant& v) {
    return v.IsArray() && VarArrayDimCount(v) == 2;
}

// Number of indices of dimension dim (an array holds at most INT32_MAX elements).
int extent(const Variant& v, int dim) {
    return static_cast<int>(Int64{VarArrayHighBound(v, dim)} - VarArrayLowBound(v, dim) + 1);
}

// The index of position i of dimension dim; nullopt outside the dimension.
std::optional<int> indexAt(const Variant& v, int dim, int i) {
    if (i < 0 || i >= extent(v, dim))
        return std::nullopt;
    return VarArrayLowBound(v, dim) + i;
}

// The first columns cells of a row of the table.
std::vector<Variant> rowCells(const Variant& table, int row, int columns) {
    std::vector<Variant> cells;
    for (int c = 0; c < columns; ++c)
        cells.push_back(VarTableCell(table, row, c));
    return cells;
}

} // namespace

int VarArrayCount(const Variant& v) {
    return isList(v) ? extent(v, 1) : 0;
}

Variant VarArrayItem(const Variant& v, int i) {
    if (!isList(v))
        return {};
    const std::optional<int> at = indexAt(v, 1, i);
    return at ? v.GetElement({*at}) : Variant();
}

std::vector<Variant> VarArrayItems(const Variant& v) {
    std::vector<Variant> items;
    const int count = VarArrayCount(v);
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(VarArrayItem(v, i));
    return items;
}

int VarTableRowCount(const Variant& table) {
    return isGrid(table) ? extent(table, 1) : VarArrayCount(table);
}

Variant VarTableCell(const Variant& table, int row, int column) {
    if (!isGrid(table))
        return VarArrayItem(VarArrayItem(table, row), column);
    const std::optional<int> r = indexAt(table, 1, row);
    const std::optional<int> c = indexAt(table, 2, column);
    return r && c ? table.GetElement({*r, *c}) : Variant();
}

std::vector<std::vector<Variant>> VarTableRows(const Variant& table) {
    std::vector<std::vector<Variant>> rows;
    const int count = VarTableRowCount(table);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r)
        rows.push_back(isGrid(table) ? rowCells(table, r, extent(table, 2))
                                     : VarArrayItems(VarArrayItem(table, r)));
    return rows;
}

std::vector<std::vector<Variant>> VarTableRows(const Variant& table, int columns) {
    std::vector<std::vector<Variant>> rows;
    const int count = VarTableRowCount(table);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r)
        rows.push_back(rowCells(table, r, columns));
    return rows;
}

} // namespace rt
