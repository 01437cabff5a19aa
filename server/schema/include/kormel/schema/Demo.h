#pragma once

#include <string_view>

#include "kormel/store/StoreConfig.h"

namespace kormel::store {
class Database;
}

namespace kormel::schema {

// The demo company: code and database name.
inline constexpr std::string_view DemoCompany = "DEMO";
// The program of the document-type module, whose main table is AJSMB.
inline constexpr std::string_view DemoProgram = "AJSI05";

enum class DemoResult { Created, AlreadyExists };

// Creates the system schema and the demo company with its data (embedded demo/sys and
// demo/company files). When DEMO is already registered nothing changes.
DemoResult initDemo(const store::StoreConfig& config);
DemoResult initDemo(store::Database& db);

} // namespace kormel::schema
