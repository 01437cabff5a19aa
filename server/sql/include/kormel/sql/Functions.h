#pragma once

#include <cstddef>
#include <string_view>

#include "kormel/sql/Policy.h"

namespace kormel::sql {

// A function the front end accepts, with the arguments it takes and what it yields.
struct FunctionInfo {
    std::string_view name; // upper case, as the client writes it
    std::size_t minArgs;
    std::size_t maxArgs;
    bool aggregate;
    ValueType result; // Unknown: the type of the first argument
};

// The entry for an upper-case function name, or null when the function is not allowed.
const FunctionInfo* findFunction(std::string_view upperName);

} // namespace kormel::sql
