#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "StatementWatchdog.h"
#include "kormel/store/Database.h"

namespace kormel::store {

// PostgreSQL backend through libpq: system tables in schema "sys", one schema per company.
// Statements are prepared once per text and run in single-row mode so the row limit stops
// reading; the time limit is the session's statement_timeout, set when it changes. The watchdog
// cancels a statement whose client has gone, and one the server let run past its limit.
class PgDatabase final : public Database {
public:
    explicit PgDatabase(const StoreConfig& config);

    Backend backend() const override { return Backend::Postgres; }
    std::int64_t execute(std::string_view sql, const Params& params) override;
    ResultSet query(std::string_view sql, const Params& params) override;
    std::pair<Answer, Answer> queryBoth(std::string_view first, const Params& firstParams,
                                        std::string_view second,
                                        const Params& secondParams) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void ensureCompany(std::string_view company) override;
    bool tableExists(std::string_view schema, std::string_view table) override;
    std::vector<ColumnInfo> columns(std::string_view schema, std::string_view table) override;

private:
    struct Finish {
        void operator()(PGconn* conn) const { PQfinish(conn); }
    };
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    using ResultPtr = std::unique_ptr<PGresult, Clear>;
    struct FreeCancel {
        void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
    };

    // What one run of a statement gave: rows (when collected), changed rows, or an error.
    struct Outcome {
        ResultSet rows;
        std::int64_t changed = 0;
        ResultPtr error;
        bool tooLarge = false;
    };

    Outcome run(std::string_view sql, const Params& params, bool collect);
    Outcome runOnce(const std::string& name, std::string_view sql, const Params& params,
                    bool collect);
    // Reads the results of the statement sent last (to the null result that ends them).
    // mayCancel: a result over the row limit cancels the rest instead of reading it.
    void readResults(Outcome& outcome, bool collect, bool mayCancel);
    // The next result of the statement sent last, waited for so that a stopped statement the
    // server does not end within a grace is given up: see abandon().
    PGresult* nextResult();
    // Closes the connection of a stopped statement the server goes on with, opens a fresh one
    // and throws the stop's error. A transaction open on the old one is lost.
    [[noreturn]] void abandon();
    void connect();
    void throwIfTransactionLost(std::string_view sql);
    // Watches the statements run while it lives: cancelled when the client has gone, or a
    // second past the time limit when the server did not stop them.
    StatementWatchdog::Watch watchRun();
    // Throws the error a run's outcome stands for, if any.
    void throwIfFailed(const Outcome& outcome, std::string_view sql);
    // The answer of a run's outcome: its rows, or the error it stands for.
    Answer answerOf(Outcome outcome, std::string_view sql);
    const std::string& prepare(std::string_view sql);
    void applyTimeout();
    void plain(const std::string& sql);
    [[noreturn]] void fail(const PGresult* error, std::string_view sql);
    [[noreturn]] void failConnection(std::string_view sql);
    std::int64_t runChecked(std::string_view sql, const Params& params, ResultSet* rows);

    const std::string m_connection;
    std::unique_ptr<PGconn, Finish> m_conn;
    std::map<std::string, std::string, std::less<>> m_statements; // text -> prepared name
    std::uint64_t m_nextStatement = 0;
    std::int64_t m_timeoutApplied = -1; // statement_timeout now set on the session
    // Cancels the running statement from another thread (libpq allows it).
    std::unique_ptr<PGcancel, FreeCancel> m_cancel;
    std::atomic<StopReason> m_stopReason{StopReason::None};
    // The cancel of a closed connection, kept until no watch may use it.
    std::unique_ptr<PGcancel, FreeCancel> m_retiredCancel;
    std::string_view m_running;      // the statement sent last, for its error
    bool m_runInTransaction = false; // it was sent inside a transaction
    bool m_transactionLost = false;  // a transaction went with a closed connection
};

} // namespace kormel::store
