// ASCII case for names (SQL identifiers, program codes, setting keys): the one upper-case
// helper of the server's libraries. Other bytes are kept, so code-page text passes unchanged.
#pragma once

#include <string>
#include <string_view>

namespace kormel::sql {

// Upper case of ASCII letters; other bytes unchanged.
std::string upperAscii(std::string_view text);

} // namespace kormel::sql
