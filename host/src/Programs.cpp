// The user's programs from the server.

#include "Programs.h"

#include "DataText.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/Variant.h"
#include "rt/VariantItems.h"

namespace host {

// An empty or null answer means no programs. Otherwise the answer is a two-dimensional array whose
// rows hold code, name and rights, and extra columns are ignored. Only the name is converted to
// interface text. A short row raises and discards the rows read so far.
std::vector<ProgramEntry> ListUserPrograms(const HostContext& context) {
    std::vector<rt::Variant> args{rt::Variant(context.User), rt::Variant(context.Company)};
    const rt::Variant table = ForwardToServices(context, "UserPrograms", args);
    std::vector<ProgramEntry> programs;
    if (rt::VarIsEmptyOrNull(table))
        return programs;
    if (!rt::VarIsArray(table) || rt::VarArrayDimCount(table) != 2)
        throw rt::Exception("UserPrograms: the server's answer is not a table");
    for (const std::vector<rt::Variant>& row : rt::VarTableRows(table)) {
        if (row.size() < 3)
            throw rt::Exception("UserPrograms: the server's answer lacks columns");
        ProgramEntry entry;
        entry.Code = rt::VarToStr(row[0]);
        entry.Name = DataTextToUI(rt::VarToStr(row[1]));
        entry.Rights = row[2].AsInteger();
        programs.push_back(std::move(entry));
    }
    return programs;
}

// Returns the first entry whose code matches, ignoring case, so later duplicates are never found.
// The pointer points into programs and stays valid only while that vector is unchanged.
const ProgramEntry* FindProgramEntry(const std::vector<ProgramEntry>& programs,
                                     std::string_view program) {
    for (const ProgramEntry& p : programs)
        if (rt::SameText(p.Code, program))
            return &p;
    return nullptr;
}

} // namespace host
