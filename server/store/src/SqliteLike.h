#pragma once

#include <sqlite3.h>

#include <functional>

namespace kormel::store {

// Puts like(pattern, text[, escape]) on db in place of SQLite's own, with the same answers
// ("_" one character, "%" any run, ASCII letters without regard to case, NULL when either side
// is NULL) in time bounded by pattern length times text length. Every few thousand steps it
// asks stop(); true ends the statement as interrupted, so a statement's time limit also ends
// one expensive comparison. Answers SQLite's result code.
int registerBoundedLike(sqlite3* db, std::function<bool()> stop);

} // namespace kormel::store
