#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kormel/sql/Ast.h"
#include "kormel/sql/Policy.h"
#include "kormel/sql/Refusal.h"

namespace kormel::sql {

// A parsed statement, or the refusal that stopped the parse.
struct StatementResult {
    Statement statement;
    Refusal refusal;
};

// A parsed WHERE text (no keyword); a blank text gives a null condition.
struct ConditionResult {
    ExprPtr condition;
    Refusal refusal;
};

// A parsed ORDER BY text (no keywords); a blank text gives no items.
struct OrderResult {
    std::vector<OrderItem> items;
    Refusal refusal;
};

// Parses one statement: SELECT, INSERT, UPDATE or DELETE. A trailing ";" is allowed alone.
StatementResult parseStatement(std::string_view text, const Limits& limits = {});

// Parses a bare condition as the client sends it with a data request.
ConditionResult parseCondition(std::string_view text, const Limits& limits = {});

// Parses a bare sort list as the client sends it with a data request.
OrderResult parseOrderBy(std::string_view text, const Limits& limits = {});

// Texts parsed so far in this process by the three functions above; tests and measurements
// read it to see that a client text is parsed once, not once per use.
std::uint64_t parseCount();

} // namespace kormel::sql
