// The user's programs from the server.

#include "Programs.h"

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/Variant.h"

namespace host {

std::vector<ProgramEntry> ListUserPrograms(const HostContext& context) {
    std::vector<rt::Variant> args{rt::Variant(context.User), rt::Variant(context.Company)};
    const rt::Variant table = ForwardToServices(context, "UserPrograms", args);
    std::vector<ProgramEntry> programs;
    if (rt::VarIsEmptyOrNull(table))
        return programs;
    if (!rt::VarIsArray(table) || rt::VarArrayDimCount(table) != 2)
        throw rt::Exception("UserPrograms: the server's answer is not a table");
    const int low = rt::VarArrayLowBound(table, 2);
    if (rt::VarArrayHighBound(table, 2) < low + 2)
        throw rt::Exception("UserPrograms: the server's answer lacks columns");
    for (int i = rt::VarArrayLowBound(table, 1); i <= rt::VarArrayHighBound(table, 1); ++i) {
        ProgramEntry entry;
        entry.Code = rt::VarToStr(rt::VarArrayGet(table, {i, low}));
        entry.Name = rt::VarToStr(rt::VarArrayGet(table, {i, low + 1}));
        entry.Rights = rt::VarArrayGet(table, {i, low + 2}).AsInteger();
        programs.push_back(std::move(entry));
    }
    return programs;
}

const ProgramEntry* FindProgramEntry(const std::vector<ProgramEntry>& programs,
                                     std::string_view program) {
    for (const ProgramEntry& p : programs)
        if (rt::SameText(p.Code, program))
            return &p;
    return nullptr;
}

} // namespace host
