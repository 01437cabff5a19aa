// What a session knows after login, shared by its methods and providers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kormel/app/CodeBorder.h"
#include "kormel/sql/Ascii.h"
#include "kormel/sql/Policy.h"
#include "kormel/sql/Renderer.h"
#include "kormel/store/ConnectionPool.h"
#include "kormel/store/Database.h"

namespace kormel::app {

struct LoginInfo {
    std::string programId;
    std::string userId;
    std::string companyId;
    // The company database name (the client's CompanyDB; the store schema c_<name>).
    std::string companyDb;
    std::string group;
    // The user's groups (the user's own group first), and the same each in single quotes,
    // joined by ",".
    std::vector<std::string> groups;
    std::string groupList;
    std::string powerData;
    std::string exPower;
    std::string baseLimited = "N";
    // Rights pieces of POWER_DATA (empty when the user has no rights row).
    bool hasRights = false;
    bool ownerRights = false;
    std::string actions;
    std::string groupActions;
    std::string otherActions;
    // The program registry's row.
    std::string mainTable;
    std::vector<std::string> keyFields;
    std::string keyFieldText;
    std::string masterSelect;
    std::string detailSelect;
    std::string detailTable;
};

// The connection to the store and the session company's border, shared by the providers.
struct SessionEnv {
    // Taken from the server's pool when Connect names the company, handed back when the session
    // ends.
    store::PooledConnection db;
    std::unique_ptr<CodeBorder> border;
    sql::RenderTarget target;
    LoginInfo login;
    bool loggedIn = false;
    // Rows a pvdMain query delivers at most (SetTopRow); 0 = no limit.
    std::uint64_t topRows = 0;
    // SessionContext::preparedInserts.
    bool preparedInserts = true;

    // A policy that may read the session company's tables and the named system tables.
    sql::Policy companyPolicy(std::vector<std::string> systemTables = {}) const;
    // A policy that may read only the named system tables.
    static sql::Policy systemPolicy(std::vector<std::string> systemTables);
};

// ASCII upper case, from the SQL library where every server library can reach it.
using sql::upperAscii;
// Today on the server's clock as YYYYMMDD, the date of audit stamps and of Whatis("TODAY").
std::string serverDate();
// Splits "A,B, C" into trimmed upper-case names; empty items are dropped.
std::vector<std::string> splitNames(std::string_view text);

} // namespace kormel::app
