#pragma once

#include <string>
#include <vector>

#include "kormel/sql/Ast.h"
#include "kormel/sql/Policy.h"

namespace kormel::sql {

enum class Dialect { Sqlite, Postgres };

// Where the renderer puts tables: the company's tables live in one schema (SQLite: the name the
// company database is attached under), system tables in another.
struct RenderTarget {
    Dialect dialect = Dialect::Sqlite;
    std::string companySchema;
    std::string systemSchema;
};

// A value bound to a placeholder; text literals always travel this way.
struct Parameter {
    std::string value;
};

// Backend SQL text plus the values for its placeholders (?1.. for SQLite, $1.. for PostgreSQL).
struct Rendered {
    std::string sql;
    std::vector<Parameter> parameters;
};

// Renders a checked statement. Column types come from the policy (for "+").
Rendered renderStatement(const Statement& statement, const Policy& policy,
                         const RenderTarget& target);

// Renders a checked condition or sort list. Parameter numbering starts after
// `firstParameter` - 1 placeholders the caller already uses.
Rendered renderCondition(const Expr& condition, const Policy& policy, const RenderTarget& target,
                         std::size_t firstParameter = 1);
Rendered renderOrderBy(const std::vector<OrderItem>& items, const Policy& policy,
                       const RenderTarget& target, std::size_t firstParameter = 1);

} // namespace kormel::sql
