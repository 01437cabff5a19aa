#pragma once

#include <cstdint>

#include "kormel/sql/FrontEnd.h"
#include "kormel/store/Database.h"
#include "kormel/store/ResultSet.h"

namespace kormel::store {

// The front end's parameters as values to bind: every one is text.
Params parametersOf(const sql::Rendered& rendered);

// Runs the front end's output with its text parameters bound. A refused translation throws a
// Refused error carrying the reason and position and runs nothing. The overloads taking limits
// run under those (the policy's) instead of the database's, for this statement only.
ResultSet runQuery(Database& database, const sql::Translation& translation);
ResultSet runQuery(Database& database, const sql::Translation& translation,
                   const sql::Limits& limits);
std::int64_t runStatement(Database& database, const sql::Translation& translation);
std::int64_t runStatement(Database& database, const sql::Translation& translation,
                          const sql::Limits& limits);

} // namespace kormel::store
