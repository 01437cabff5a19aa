#pragma once

#include <string>
#include <vector>

#include "kormel/sql/Ast.h"
#include "kormel/sql/Policy.h"
#include "kormel/sql/Refusal.h"

namespace kormel::sql {

// Checks a parsed statement against a service's policy; an empty reason means allowed.
Refusal checkStatement(const Statement& statement, const Policy& policy);

// Checks a bare condition or sort list. `visibleNames` are the table names and aliases the
// caller's own query exposes (upper case); column qualifiers must be one of them.
Refusal checkCondition(const Expr* condition, const std::vector<std::string>& visibleNames,
                       const Policy& policy);
Refusal checkOrderBy(const std::vector<OrderItem>& items,
                     const std::vector<std::string>& visibleNames, const Policy& policy);

} // namespace kormel::sql
