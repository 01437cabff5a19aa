/*
 * Builds result-set lookups: finds a column's position by name, and turns a table-description
 * result into ColumnInfo entries with a derived column type.
 */
#include "kormel/store/ResultSet.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace kormel::store {

// Matches by exact name and returns the first hit; an absent name gives columns.size(), so callers
// must check before indexing.
std::size_t ResultSet::columnIndex(const std::string& name) const {
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                    columns.begin());
}

// Each row must hold name and declared type as text, then not-null and primary-key flags as
// integers where nonzero means true; any other cell type makes std::get throw.
std::vector<ColumnInfo> columnsOfDescription(const ResultSet& description) {
    std::vector<ColumnInfo> out;
    out.reserve(description.rows.size());
    for (const auto& row : description.rows) {
        ColumnInfo info;
        info.name = std::get<std::string>(row[0]);
        info.declaredType = std::get<std::string>(row[1]);
        info.type = typeOfDeclared(info.declaredType);
        info.notNull = std::get<std::int64_t>(row[2]) != 0;
        info.primaryKey = std::get<std::int64_t>(row[3]) != 0;
        out.push_back(std::move(info));
    }
    return out;
}

} // namespace kormel::store
