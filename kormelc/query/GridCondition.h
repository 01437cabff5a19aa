#pragma once
// The condition grid's texts (page 0 of the query window): one condition per row of field
// caption, operator, value and logic word, joined into a WHERE text without the keyword.

#include <array>
#include <string_view>
#include <vector>

#include "query/FieldCatalogue.h"
#include "query/QuerySql.h"
#include "rt/Types.h"

namespace kc {

// The operator pick list of the grid when the language package gives none (C_Operators): one
// "display<TAB>code" a line.
rt::AnsiString DefaultGridOperators();

// The operator codes a grid row may carry.
bool IsGridOperatorCode(std::string_view code);

// One data row of the grid: field caption, operator, value, logic ("AND" or "OR").
using GridRow = std::array<rt::AnsiString, 4>;

// What a row's texts are read against.
struct GridConditionContext {
    const TRecordInfoList* catalogue = nullptr;
    // "display<TAB>code" lines of column 1's pick list.
    rt::AnsiString operators;
    QueryDateSettings dates;
};

// The row's condition followed by a blank and its logic word ("A.MB001 = 'X' AND"); "" when the
// row is incomplete, names no catalogue field, carries an unknown operator, or its value cannot
// be written for the field (RowCondition).
rt::AnsiString RowCondition(const GridRow& row, const GridConditionContext& context);

// The rows' conditions, each in parentheses and joined by its row's logic word; the last row's
// word is dropped. "" when no row gives a condition (GridCondition).
rt::AnsiString GridCondition(const std::vector<GridRow>& rows, const GridConditionContext& context);

} // namespace kc
