#pragma once
// Variant helpers and conversions between UTF-16 and a given code page, for texts and for
// variant values (arrays included) that cross the border to automation servers.

#include <string_view>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace kc {

using rt::AnsiString;
using rt::Cardinal;
using rt::Variant;
using rt::WideString;

// UTF-16 text as bytes of codePage; the process's default conversion when that gives nothing.
AnsiString WideToAnsiCP(std::u16string_view text, Cardinal codePage);
// Bytes of codePage as UTF-16; the process's default conversion when that gives nothing.
WideString AnsiToWideCP(std::string_view text, Cardinal codePage);

// a when flag is set, else b.
Variant VarIIf(bool flag, const Variant& a, const Variant& b);
// True for an Empty or Null variant.
bool VarIsBlank(const Variant& v);

// A copy of v whose wide-string content (also inside arrays, nested one-dimensional arrays
// recursively) has become 8-bit text of codePage. A failure is written to the alert log and
// gives the unchanged copy.
Variant VarWideToAnsi(const Variant& v, Cardinal codePage);
// The inverse: wide-string content taken back to the process's code page and read as text of
// codePage; a single 8-bit string becomes UTF-16 of codePage. Nested arrays one level deep.
Variant VarAnsiToWide(const Variant& v, Cardinal codePage);

} // namespace kc
