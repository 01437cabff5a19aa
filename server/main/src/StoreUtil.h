#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kormel/store/Database.h"
#include "kormel/store/Value.h"

namespace kormel::services {

// The placeholder of the n-th (1-based) parameter in the backend's own SQL.
std::string placeholder(const store::Database& db, std::size_t n);

// "sys"."TABLE": a system table written for the backend.
std::string systemTable(std::string_view table);

// A stored value as text ("" for NULL; numbers in their shortest form).
std::string valueText(const store::Value& value);

} // namespace kormel::services
