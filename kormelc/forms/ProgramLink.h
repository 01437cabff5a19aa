#pragma once
// Links between programs: a row of the program-link table names the fields of this program
// whose values lead to records of another program, and how its condition is built.

#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace kc {

// One link row (MR002..MR011 of the program-link table).
struct TProgramLink {
    rt::AnsiString Caption;       // MR002
    rt::AnsiString Discriminator; // MR003: the field whose value picks a row among several
    rt::AnsiString Source1;       // MR004: fields of this program
    rt::AnsiString Source2;       // MR005
    rt::AnsiString Program;       // MR006: the linked program
    rt::AnsiString Target1;       // MR007: fields of the linked program
    rt::AnsiString Target2;       // MR008
    rt::AnsiString Separator;     // MR009
    rt::AnsiString Value;         // MR010: the discriminator's value of this row
    rt::AnsiString Order;         // MR011
};

// The columns the link rows are asked for, in TProgramLink's order.
inline constexpr std::string_view ProgramLinkColumns = "MR002,MR003,MR004,MR005,MR006,MR007,"
                                                       "MR008,MR009,MR010,MR011";

// The rows of a "SimpleSql" answer over ProgramLinkColumns.
std::vector<TProgramLink> ProgramLinksOf(const rt::Variant& rows);

// The row a click follows: with a discriminator on the first row, the first row whose trimmed
// value equals discriminatorValue (rows without a value skipped); otherwise the first row.
// nullptr when none fits.
const TProgramLink* ChooseProgramLink(const std::vector<TProgramLink>& links,
                                      const rt::AnsiString& discriminatorValue);

// The where clause on the linked program's records for the values a (of Source1) and b (of
// Source2) of the current record, for SQL dialect 0 or 1; "" when a value it needs is empty.
// Quotes inside the values are doubled so a value cannot end its literal.
rt::AnsiString ProgramLinkCondition(const TProgramLink& link, std::string_view a,
                                    std::string_view b, int dialect);

} // namespace kc
