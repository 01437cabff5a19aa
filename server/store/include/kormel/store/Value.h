#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kormel::store {

// Bytes of a binary column, kept apart from text so a blob never passes for a string.
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};

// One value as stored: NULL, integer, real, UTF-8 text or bytes.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// Values bound to a statement's placeholders, in order (?1.. for SQLite, $1.. for PostgreSQL).
using Params = std::vector<Value>;

// What a result column holds, reduced to what both backends can tell.
enum class ColumnType { Null, Integer, Real, Text, Blob };

// The column type a value carries.
ColumnType typeOf(const Value& value);

// The column type a declared SQL type stands for (SQLite's affinity rules, plus the
// PostgreSQL names that those rules would miss: bytea, boolean, dates and times).
ColumnType typeOfDeclared(std::string_view declaredType);

// A readable name of a column type ("integer", "text"…), for messages.
std::string_view nameOf(ColumnType type);

} // namespace kormel::store
