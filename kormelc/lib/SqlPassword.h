#pragma once
// Scrambling of the database passwords the launcher keeps in its server INI file. Each byte is
// mixed with a key byte and its 1-based position and written as two upper-case hexadecimal
// digits; the scheme is shared with the launcher's settings tool.

#include <string_view>

#include "rt/Types.h"

namespace kc {

using rt::AnsiString;

// Stands for an empty password, which is scrambled in its place.
inline constexpr std::string_view NoPasswordMarker = "ZV_Say_NoPassWord_ThePassWordIsEmpty";
// What DecodeSQLSa answers for a text that is not a scrambled password.
inline constexpr std::string_view PasswordErrorMarker = "ZV_Say_Password_Error";

// The scrambled text of password: twice as long, upper-case hexadecimal.
AnsiString EncodeSQLPassword(std::string_view password);
// The password of a scrambled text ("" for the scrambled empty-password marker); an odd last
// digit is ignored. A pair that is not hexadecimal gives PasswordErrorMarker and logs the
// failure to the generator log.
AnsiString DecodeSQLSa(std::string_view scrambled);

} // namespace kc
