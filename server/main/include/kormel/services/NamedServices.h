#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kormel/services/Catalogue.h"
#include "kormel/services/Identity.h"
#include "kormel/sql/Ast.h"
#include "kormel/sql/Policy.h"
#include "kormel/sql/Renderer.h"
#include "kormel/store/ResultSet.h"
#include "kormel/store/Value.h"

namespace kormel::store {
class Database;
}

namespace kormel::services {

class CatalogueCache;

// One result row, values in the order the service defines.
using Row = std::vector<store::Value>;
using Rows = std::vector<Row>;

// What the pick window shows for a catalogue query.
struct PickList {
    std::vector<std::string> columns;
    std::vector<std::string> captions;
    std::vector<int> widths;
    Rows rows;
};

// Scope text of a user option that holds for every program.
inline constexpr std::string_view kAllProgramsScope = "********************";

// The named services behind the host's validator, pick-list and counter services, for one
// identity. Texts are UTF-8 here; code pages are converted by the dispatch object. Every client
// text goes through the SQL front end under a policy confined to the identity's company.
// Failures and refusals throw ServiceError (or store::StoreError from the backend).
class NamedServices {
public:
    // db must have the identity's company attached (ensureCompany) and outlive this object.
    NamedServices(store::Database& db, SessionIdentity identity);
    ~NamedServices();
    NamedServices(const NamedServices&) = delete;
    NamedServices& operator=(const NamedServices&) = delete;

    const SessionIdentity& identity() const { return m_identity; }

    // The first row of the catalogue query of service/key for values, or nothing when no row
    // matches. An unknown service/key throws.
    std::optional<Row> checkValue(std::string_view service, std::string_view key,
                                  const std::vector<std::string>& values);
    // Every row of the catalogue query.
    Rows queryData(std::string_view service, std::string_view key,
                   const std::vector<std::string>& values);
    // The catalogue query's rows whose filter columns contain filterText (ignoring ASCII case;
    // blank keeps all), with captions for the code page ("437" English, else Chinese).
    PickList pickList(std::string_view service, std::string_view key,
                      const std::vector<std::string>& values, std::string_view filterText,
                      std::string_view codePage);
    // The next value of field among the rows of a company table whose key fields hold
    // keyValues: the largest value plus one, zero-padded to its width ("0001" when none).
    std::string nextSequence(std::string_view table, const std::vector<std::string>& keyFields,
                             const std::vector<std::string>& keyValues, std::string_view field);

    // Runs a client SELECT ("$$t", "db..t" for the company) and answers its rows with the
    // listed columns in order (all columns when the list is empty). Read-only.
    Rows simpleSql(std::string_view text, const std::vector<std::string>& columns);
    // Runs the writes a client sends together, in one transaction; only the writes this
    // service allows (deleting the company's own attachment rows of the programs in which the
    // user may delete records) are accepted.
    void transactionSql(const std::vector<std::string>& statements);
    // Runs a user-defined field's value query with its parameters (":1".., "?"), read-only.
    Rows queryUdfData(std::string_view text, const std::vector<std::string>& values);

    // The user's options of a section for a program as an XML document
    // (<Section><Name>Value</Name>...</Section>); a program's own value wins over the
    // all-programs one; "" when there is none.
    std::string userDefine(std::string_view user, std::string_view program,
                           std::string_view section);
    // Stores one option: key "Section/Name", or "." with a whole XML document whose root
    // element names the section. scope is a program ID or kAllProgramsScope.
    void setUserDefine(std::string_view user, std::string_view scope, std::string_view key,
                       std::string_view value);

    // The system settings of the company (its own rows over the defaults), ordered by name.
    std::vector<std::pair<std::string, std::string>> systemSettings();

    // The template of a coded message for a code page ("437" English, anything else Chinese);
    // kind "T" reads as "E"; a kind without its own text falls back to the code's "E" text;
    // "" when the code is unknown.
    std::string message(std::string_view kind, std::string_view code, std::string_view codePage);
    // Every coded message of a code page's language as [kind, code, template], ordered by code
    // and kind, for a client that keeps them at hand.
    std::vector<std::array<std::string, 3>> messages(std::string_view codePage);

    // The policy of read-only client texts of this identity.
    sql::Policy readPolicy() const;

    // The catalogue services keep entries and translated queries between calls (on by
    // default); off, every call reads and translates again.
    void setCatalogueCache(bool enabled);

private:
    // readPolicy() plus the saved conditions, made again when the store's limits change.
    const sql::Policy& cataloguePolicy();
    const CatalogueEntry& requireEntry(std::string_view service, std::string_view key);
    // The rows of the catalogue query of service/key; used: the entry they come from.
    Rows catalogue(std::string_view service, std::string_view key,
                   const std::vector<std::string>& values, const CatalogueEntry*& used);
    // On a backend without a change stamp, the entry read last: its query is sent together
    // with the read of the entry, and its rows answer when the entry is still the same.
    // Nothing when there is no such entry or it changed (used: the entry now, if any).
    std::optional<Rows> catalogueWithLastEntry(std::string_view service, std::string_view key,
                                               const std::vector<std::string>& values,
                                               const CatalogueEntry*& used);
    Rows runCatalogue(const CatalogueEntry& entry, const std::vector<std::string>& values);
    store::ResultSet runClientSelect(std::string_view text, const sql::Policy& policy);
    void refuseOtherPrograms(const sql::Delete& del, const std::vector<std::string>& deletable,
                             const sql::Policy& policy, const sql::RenderTarget& target);

    store::Database& m_db; // observer; owned by the session
    SessionIdentity m_identity;
    std::unique_ptr<CatalogueCache> m_cache;
    std::optional<sql::Policy> m_cataloguePolicy;
    sql::RenderTarget m_catalogueTarget;
};

// Picks the named columns of a result in order (all when columns is empty); an absent column
// throws ServiceError.
Rows projectColumns(const store::ResultSet& rs, const std::vector<std::string>& columns);

} // namespace kormel::services
