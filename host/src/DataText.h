#pragma once
// Company texts as the host's windows show them. The server hands them in the database's code
// page; a Big5 interface on a GB database (UICodePage 950, DBCodePage 936) shows them through
// the GB/Big5 translator library, as the module's windows do. Any other pair shows them as
// they come.

#include <string_view>
#include <vector>

#include "rt/Types.h"

namespace host {

// The code pages of the client settings and the folders the translator library may be in
// (the module's folders: it is installed beside the module).
void SetDataConversion(std::string_view uiCodePage, std::string_view dbCodePage,
                       const std::vector<rt::AnsiString>& libraryFolders);

// text (database code page) in the interface's code page; unchanged when no conversion is due
// or the library cannot be loaded (logged once).
rt::AnsiString DataTextToUI(std::string_view text);

} // namespace host
