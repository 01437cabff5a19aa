/*
 * Works out which programs a user may open in a company and the host flag mask for each. The user
 * must exist, must not be disabled and must be linked to the company. Each program in the ADMMB
 * table then takes its rights from the first matching rights row, the user's before the group's
 * and the exact program before "*". rightsOfActions turns that row's ACTIONS text into flags, and
 * a program whose row denies running, or that has no row at all, is left out. Members of the admin
 * group skip the rights rows and get every program with all flags.
 */
#include "ProgramRights.h"

#include <map>
#include <utility>

#include "StoreUtil.h"
#include "TextUtil.h"
#include "kormel/schema/Schema.h"
#include "kormel/store/Database.h"

namespace kormel::services {

namespace {

constexpr int kRightsPassThrough = 32 | 64 | 128;
// All eight bits: the five flags 1+2+4+8+16 plus the pass-through bits 32+64+128 make 255.
constexpr int kAllRights = 255;
// Members of this group run every program with every right.
constexpr std::string_view kAdminGroup = "ADMIN";

// The host flags of an ACTIONS text (character 1 run, 2 edit, 3 delete, 6 print, 9 add); -1
// when the user may not run the program at all. Query comes with running.
int rightsOfActions(std::string_view actions) {
    // Positions count from 1 and a text shorter than the position grants nothing, so "Y" alone
    // gives 4|224 = 228, while "YYNNNYNNY" gives 228+8+16+1 = 253.
    auto granted = [&](std::size_t position) {
        return actions.size() >= position &&
               (actions[position - 1] == 'Y' || actions[position - 1] == 'y');
    };
    if (!granted(1))
        return -1;
    int mask = kRightQuery | kRightsPassThrough;
    if (granted(2))
        mask |= kRightEdit;
    if (granted(3))
        mask |= kRightDelete;
    if (granted(6))
        mask |= kRightPrint;
    if (granted(9))
        mask |= kRightAdd;
    return mask;
}

} // namespace

std::vector<ProgramRight> userPrograms(store::Database& db, std::string_view user,
                                       const CompanyInfo& company) {
    const std::string u(trimBlanks(user));
    store::ResultSet users =
        db.query("SELECT \"GROUP_ID\", \"DISABLED\" FROM " + systemTable(schema::table::Users) +
                     " WHERE \"USER_ID\" = " + placeholder(db, 1),
                 {u});
    // DISABLED is compared without regard to case, so "y" disables the user too.
    if (users.rows.empty() || upperAscii(valueText(users.rows[0][1])) == "Y")
        return {};
    const std::string group = valueText(users.rows[0][0]);
    store::ResultSet allowed =
        db.query("SELECT \"COMPANY_ID\" FROM " + systemTable(schema::table::UserCompanies) +
                     " WHERE \"USER_ID\" = " + placeholder(db, 1) +
                     " AND \"COMPANY_ID\" = " + placeholder(db, 2),
                 {u, company.id});
    if (allowed.rows.empty())
        return {};

    const bool admin = upperAscii(group) == kAdminGroup;
    // (kind, program) -> ACTIONS of the user's and the group's rows.
    std::map<std::pair<std::string, std::string>, std::string> actions;
    if (!admin) {
        store::ResultSet rights = db.query(
            "SELECT \"SUBJECT_KIND\", \"PROGRAM_ID\", \"ACTIONS\" FROM " +
                systemTable(schema::table::ProgramRights) + " WHERE (\"SUBJECT_KIND\" = 'U' AND " +
                "\"SUBJECT_ID\" = " + placeholder(db, 1) +
                ") OR (\"SUBJECT_KIND\" = 'G' AND \"SUBJECT_ID\" = " + placeholder(db, 2) + ")",
            {u, group});
        // Program codes are upper-cased so that lookups ignore case; if two rows share a kind and
        // a program, the one read last replaces the earlier one.
        for (const auto& row : rights.rows)
            actions[{valueText(row[0]), upperAscii(valueText(row[1]))}] = valueText(row[2]);
    }

    store::ResultSet programs = db.query("SELECT \"MB001\", \"MB002\" FROM " +
                                         systemTable("ADMMB") + " ORDER BY \"MB001\"");
    std::vector<ProgramRight> list;
    for (const auto& row : programs.rows) {
        ProgramRight p{valueText(row[0]), valueText(row[1]), kAllRights};
        if (!admin) {
            const std::string code = upperAscii(p.code);
            const std::pair<std::string, std::string> order[] = {
                {"U", code}, {"U", "*"}, {"G", code}, {"G", "*"}};
            p.rights = -1;
            // The first key found decides even when it denies, so a user's row without the run
            // flag hides the program although the group's row would grant it.
            for (const auto& key : order) {
                auto found = actions.find(key);
                if (found != actions.end()) {
                    p.rights = rightsOfActions(found->second);
                    break;
                }
            }
        }
        if (p.rights >= 0)
            list.push_back(std::move(p));
    }
    return list;
}

} // namespace kormel::services
