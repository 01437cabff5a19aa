#include "kormel/store/Value.h"

#include <string>

#include "kormel/sql/Ascii.h"

namespace kormel::store {

ColumnType typeOf(const Value& value) {
    switch (value.index()) {
    case 1:
        return ColumnType::Integer;
    case 2:
        return ColumnType::Real;
    case 3:
        return ColumnType::Text;
    case 4:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

ColumnType typeOfDeclared(std::string_view declaredType) {
    const std::string upper = sql::upperAscii(declaredType);
    const auto has = [&upper](std::string_view part) {
        return upper.find(part) != std::string::npos;
    };
    // PostgreSQL names first: "bytea" and "boolean" fall outside SQLite's rules, and dates and
    // times ("timestamp with time zone" holds "TIME", "interval" holds "INT") are texts here.
    if (has("BYTEA"))
        return ColumnType::Blob;
    if (upper == "BOOLEAN" || upper == "BOOL")
        return ColumnType::Integer;
    if (has("TIME") || has("DATE") || has("INTERVAL"))
        return ColumnType::Text;
    if (has("INT"))
        return ColumnType::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return ColumnType::Text;
    if (upper.empty() || has("BLOB"))
        return ColumnType::Blob;
    return ColumnType::Real; // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL
}

std::string_view nameOf(ColumnType type) {
    switch (type) {
    case ColumnType::Integer:
        return "integer";
    case ColumnType::Real:
        return "real";
    case ColumnType::Text:
        return "text";
    case ColumnType::Blob:
        return "blob";
    case ColumnType::Null:
        break;
    }
    return "null";
}

} // namespace kormel::store
