#include "kormel/schema/Demo.h"

#include <string>

#include "Placeholders.h"
#include "kormel/schema/Resources.h"
#include "kormel/schema/Schema.h"
#include "kormel/store/Database.h"
#include "kormel/store/Transaction.h"

namespace kormel::schema {

DemoResult initDemo(const store::StoreConfig& config) {
    const std::unique_ptr<store::Database> db = store::Database::open(config);
    return initDemo(*db);
}

DemoResult initDemo(store::Database& db) {
    createSystemSchema(db);
    const store::ResultSet known = db.query(
        detail::forBackend(db, "SELECT 1 FROM \"sys\".\"COMPANIES\" WHERE \"COMPANY_ID\" = ?1"),
        {std::string(DemoCompany)});
    if (!known.rows.empty()) {
        db.ensureCompany(DemoCompany); // leave the connection as usable as after a creation
        return DemoResult::AlreadyExists;
    }

    // The company's data first, the system rows (which register the company) last, so a run
    // that fails halfway leaves the company unregistered and a second run completes it.
    createCompanySchema(db, DemoCompany);
    {
        store::Transaction transaction(db);
        loadEmbeddedTables(db, store::Database::companySchema(DemoCompany), "demo/company",
                           LoadMode::KeepExisting);
        transaction.commit();
    }
    {
        store::Transaction transaction(db);
        loadEmbeddedTables(db, store::Database::systemSchema, "demo/sys", LoadMode::KeepExisting);
        transaction.commit();
    }
    return DemoResult::Created;
}

} // namespace kormel::schema
