#pragma once
// The programs a user may run in a company and the rights each grants, as the login reads
// them: the user's row for the program, the user's row for every program ("*"), then the same
// for the user's group; group ADMIN runs everything.

#include <string>
#include <string_view>
#include <vector>

#include "kormel/services/Identity.h"

namespace kormel::store {
class Database;
}

namespace kormel::services {

// Host flag bits of a program's rights, as the host hands them to SetOpenMode: 1 add, 2 delete,
// 4 query, 8 edit, 16 print; 32, 64 and 128 pass through and are always granted.
inline constexpr int kRightAdd = 1, kRightDelete = 2, kRightQuery = 4, kRightEdit = 8,
                     kRightPrint = 16;

struct ProgramRight {
    std::string code;
    std::string name;
    int rights = 0;
};

// The programs user (exact ID) may run in company, ordered by code; none for an unknown or
// disabled user or one not allowed in the company.
std::vector<ProgramRight> userPrograms(store::Database& db, std::string_view user,
                                       const CompanyInfo& company);

} // namespace kormel::services
