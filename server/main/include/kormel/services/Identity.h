#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kormel::store {
class Database;
}

namespace kormel::services {

// A refused or failed service call; the message is what the caller sees.
class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A company as the system table describes it.
struct CompanyInfo {
    std::string id;     // COMPANY_ID
    std::string dbName; // DB_NAME: the client's CompanyDB, "$$" and "db.." prefix
    unsigned codePage = 936;
};

// Who a services object acts for. An authenticated identity comes from a login ticket and
// confines every call to that user and company; a trusted one (the in-process server) takes
// the company each call names.
struct SessionIdentity {
    std::string user;
    CompanyInfo company;
    bool trusted = false;
};

// The company with exactly this COMPANY_ID, or nothing.
std::optional<CompanyInfo> findCompanyById(store::Database& db, std::string_view id);

// The company whose COMPANY_ID or DB_NAME is name (ignoring ASCII case), or nothing. Only for
// callers trusted to name any company; a session's company is the one its ticket names.
std::optional<CompanyInfo> findCompany(store::Database& db, std::string_view name);

// True when name names company by its ID or database name (ignoring ASCII case).
bool namesCompany(const CompanyInfo& company, std::string_view name);

} // namespace kormel::services
