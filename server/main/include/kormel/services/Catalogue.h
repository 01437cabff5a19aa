#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kormel/store/ResultSet.h"
#include "kormel/store/Value.h"

namespace kormel::store {
class Database;
}

namespace kormel::services {

// One query of the validator and pick-list catalogue (system table QRYCAT).
struct CatalogueEntry {
    std::string service;
    std::string key;
    // SELECT in the client dialect with :1.. for the caller's values, :COMPANY, $$.
    std::string sql;
    // Result columns in the order the caller receives them.
    std::vector<std::string> columns;
    std::vector<std::string> captions;        // pick window captions for Chinese code pages
    std::vector<std::string> englishCaptions; // and for the others
    std::vector<int> widths;
    // Columns the typed text of the pick window is matched against.
    std::vector<std::string> filterColumns;
    std::string description;

    bool operator==(const CatalogueEntry&) const = default;
};

// The catalogue entry of service and key (compared ignoring ASCII case), or nothing.
std::optional<CatalogueEntry> findCatalogueEntry(store::Database& db, std::string_view service,
                                                 std::string_view key);

// The query findCatalogueEntry runs and its parameters, for a caller that sends it together
// with another; catalogueEntryOf reads its result.
std::string catalogueEntryQuery(const store::Database& db);
store::Params catalogueEntryParams(std::string_view service, std::string_view key);
std::optional<CatalogueEntry> catalogueEntryOf(const store::ResultSet& rs);

// A client text with its placeholders replaced, or why that failed.
struct BoundText {
    std::string text;
    std::string error; // empty when bound
};

// Replaces, outside quoted literals and comments, ":n" (1-based) by values[n-1] and "?" by the
// next value in order, each as a quoted text literal (a missing value gives ''), and ":NAME" by
// the named value (quoted). An unknown name, ":0", or a placeholder number over 99 is an
// error. The result is still client SQL: it goes through the front end afterwards.
BoundText bindPlaceholders(std::string_view text, const std::vector<std::string>& values,
                           const std::map<std::string, std::string>& named = {});

} // namespace kormel::services
