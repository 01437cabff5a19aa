#pragma once
// The programs the logged-in user may run, as the server's "UserPrograms" lists them.

#include <string_view>
#include <vector>

#include "HostContext.h"
#include "rt/Types.h"

namespace host {

// One program the user may run: its code, its name in the company's code page and the rights
// flags the host hands to SetOpenMode (1 add, 2 delete, 4 query, 8 edit, 16 print, 32..128).
struct ProgramEntry {
    rt::AnsiString Code, Name;
    int Rights = 0;
};

// Asks the server for the session user's programs in the session's company (code order);
// raises when nobody is logged in or the server call fails.
std::vector<ProgramEntry> ListUserPrograms(const HostContext& context);

// The entry of program (ignoring case) in programs; nullptr when the user may not run it.
const ProgramEntry* FindProgramEntry(const std::vector<ProgramEntry>& programs,
                                     std::string_view program);

} // namespace host
