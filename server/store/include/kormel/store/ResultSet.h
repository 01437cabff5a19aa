#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kormel/store/Value.h"

namespace kormel::store {

// The rows of a query with their column names and types. A column's type comes from its
// declared type where the backend knows one, else from its first non-NULL value; a value may
// still be NULL in any column.
struct ResultSet {
    std::vector<std::string> columns;
    std::vector<ColumnType> types;
    std::vector<std::vector<Value>> rows;

    // Index of a column by exact name, or columns.size() when absent.
    std::size_t columnIndex(const std::string& name) const;
};

// A column of a table as the backend describes it.
struct ColumnInfo {
    std::string name;
    std::string declaredType; // as the backend spells it ("VARCHAR(20)", "character varying(20)")
    ColumnType type = ColumnType::Null;
    bool notNull = false;
    bool primaryKey = false;
};

// The columns a backend's description of a table gives, a row each: name, declared type, not
// null and primary key (numbers, non-zero for true).
std::vector<ColumnInfo> columnsOfDescription(const ResultSet& description);

} // namespace kormel::store
