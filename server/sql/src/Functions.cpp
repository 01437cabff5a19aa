/*
 * Keeps a fixed table of the only function names accepted, each with two counts, a flag set only
 * for AVG, COUNT, MAX, MIN and SUM, and a result type.
 */
#include "kormel/sql/Functions.h"

#include <array>

namespace kormel::sql {

namespace {

// The functions the client's texts use, and nothing that reaches outside the data.
constexpr std::array<FunctionInfo, 13> allowed = {{
    {"AVG", 1, 1, true, ValueType::Number},
    {"COALESCE", 2, 16, false, ValueType::Unknown},
    {"COUNT", 1, 1, true, ValueType::Number},
    {"ISNULL", 2, 2, false, ValueType::Unknown},
    {"LEN", 1, 1, false, ValueType::Number},
    {"LOWER", 1, 1, false, ValueType::Text},
    {"LTRIM", 1, 1, false, ValueType::Text},
    {"MAX", 1, 1, true, ValueType::Unknown},
    {"MIN", 1, 1, true, ValueType::Unknown},
    {"RTRIM", 1, 1, false, ValueType::Text},
    {"SUBSTRING", 3, 3, false, ValueType::Text},
    {"SUM", 1, 1, true, ValueType::Number},
    {"UPPER", 1, 1, false, ValueType::Text},
}};

} // namespace

// A linear, exact comparison, so the caller must pass the name upper-cased. Returns a pointer into
// the static table, which lives as long as the program, or nullptr for any name not listed.
const FunctionInfo* findFunction(std::string_view upperName) {
    for (const FunctionInfo& info : allowed)
        if (info.name == upperName)
            return &info;
    return nullptr;
}

} // namespace kormel::sql
