#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kormel/sql/Renderer.h"
#include "kormel/store/ResultSet.h"
#include "kormel/store/RowView.h"
#include "kormel/store/StoreConfig.h"
#include "kormel/store/StoreError.h"
#include "kormel/store/Value.h"

namespace kormel::store {

// Tells whether the rows of a schema may have changed between two readings: by another
// connection (others) or by this one (own).
struct ChangeStamp {
    std::int64_t others = 0;
    std::int64_t own = 0;
    bool operator==(const ChangeStamp&) const = default;
};

// What one query of a batch gave: its rows, or the error query() would have thrown for it.
struct Answer {
    ResultSet rows;
    std::exception_ptr error;
};

// One connection to a store, for one server session. Not thread-safe. Every failure throws
// StoreError. System tables live in the schema "sys", each company's tables in "c_<company>"
// (SQLite: attached database files; PostgreSQL: schemas).
class Database {
public:
    virtual ~Database();

    // Opens the store the config names; creates the SQLite folder's system file or the
    // PostgreSQL system schema when missing.
    static std::unique_ptr<Database> open(const StoreConfig& config);

    // The schema of a company's tables: "c_" + the name in lower case. Names hold ASCII
    // letters, digits and '_' only (at most 60); anything else throws a Usage error.
    static std::string companySchema(std::string_view company);
    // Whether companySchema accepts the name.
    static bool isCompanyName(std::string_view company);
    static constexpr std::string_view systemSchema = "sys";

    virtual Backend backend() const = 0;

    // Where the SQL front end should put a session's tables.
    sql::RenderTarget renderTarget(std::string_view company) const;

    // Runs one statement and returns the rows it changed (0 for statements that change none).
    virtual std::int64_t execute(std::string_view sql, const Params& params = {}) = 0;

    // Runs one statement and returns its rows, refusing results longer than the row limit.
    virtual ResultSet query(std::string_view sql, const Params& params = {}) = 0;

    // Runs one statement as query() would (the same row limit and errors), handing each row to
    // onRow as it is read instead of keeping them. An error may come after some rows were
    // handed over. onRow must not use this connection.
    virtual void queryEach(std::string_view sql, const Params& params,
                           const std::function<void(const RowView&)>& onRow);

    // Runs two queries, each as query() would, and answers both; outside a transaction
    // PostgreSQL sends both before reading either answer (one round trip instead of two). The
    // second runs whatever the first gave.
    virtual std::pair<Answer, Answer> queryBoth(std::string_view first, const Params& firstParams,
                                                std::string_view second,
                                                const Params& secondParams);

    // Plain transactions; prefer Transaction, which rolls back when it leaves scope. Begin
    // inside a transaction is a Usage error. SQLite takes the write lock at begin (IMMEDIATE),
    // so a change set waits for another writer instead of failing halfway.
    virtual void begin() = 0;
    // A transaction that writes only the tables of one schema (a company's, or the system's):
    // on SQLite it waits for that schema's writer only, so one company's change set never
    // holds up another company or a login; PostgreSQL locks rows anyway.
    virtual void beginWriting(std::string_view schema) {
        (void)schema;
        begin();
    }
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Makes the company's schema exist and be reachable from this connection. SQLite cannot
    // attach inside a transaction, so call it outside one.
    virtual void ensureCompany(std::string_view company) = 0;

    // A stamp that differs from an earlier one of the same schema whenever a change to its rows
    // was committed in between, so what was read from the schema can be kept while the stamp
    // stays the same; nothing when the backend cannot tell without reading the rows anyway.
    // Schema changes (DDL) made through this connection do not move it.
    virtual std::optional<ChangeStamp> changeStamp(std::string_view schema) {
        (void)schema;
        return std::nullopt;
    }

    // Runs a query whose answer depends on the stored rows and table shapes alone (no clock,
    // no chance) as query() would, giving an earlier answer to the same text and values again
    // while nothing was written to any reachable schema since, by this connection or another
    // (SQLite; it checks each schema's data and schema versions). Inside a transaction, and on
    // backends that cannot tell, it runs the query.
    virtual ResultSet queryStable(std::string_view sql, const Params& params) {
        return query(sql, params);
    }

    // Connection reuse (ConnectionPool). The company schemas this connection reaches, sorted
    // (SQLite: attached; other backends reach every schema and are not kept).
    virtual std::vector<std::string> companySchemas() const { return {}; }
    // Readies a connection one session handed back for the next: an open transaction rolled
    // back, stop and time-out marks cleared. False when it cannot be made as clean as a new one
    // (a statement failed in a way that may have hurt it, or was stopped; temporary or extra
    // objects or files remain; another setting) or the backend keeps none: it must be closed
    // then. Its limits are set again by whoever takes it.
    virtual bool recycle() { return false; }
    // Whether the files it reads are still those at its store's names (none replaced or
    // removed since it opened them).
    virtual bool filesCurrent() const { return true; }

    virtual bool tableExists(std::string_view schema, std::string_view table) = 0;
    virtual std::vector<ColumnInfo> columns(std::string_view schema, std::string_view table) = 0;

    // The bounds every following statement runs under.
    const StatementLimits& limits() const { return m_limits; }
    void setLimits(const StatementLimits& limits) { m_limits = limits; }

protected:
    explicit Database(const StatementLimits& limits) : m_limits(limits) {}

private:
    StatementLimits m_limits;
};

// Double-quotes a name for either backend ("a""b").
std::string quoteName(std::string_view name);

} // namespace kormel::store
