#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kormel/sql/Ascii.h"

namespace kormel::services {

// ASCII upper case, from the SQL library where every server library can reach it.
using sql::upperAscii;

// Blanks (space, tab, CR, LF) removed from both ends.
std::string_view trimBlanks(std::string_view s);

// True when s is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view s);

// Items of a separated list, each trimmed; empty items kept so positions stay.
std::vector<std::string> splitList(std::string_view s, char separator = ',');

// True for a plain SQL name: a letter or '_' first, then letters, digits and '_' (at most 64).
bool isPlainName(std::string_view s);

// A T-SQL text literal: quotes around, inner quotes doubled.
std::string quoteLiteral(std::string_view value);

} // namespace kormel::services
