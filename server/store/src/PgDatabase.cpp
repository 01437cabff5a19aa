/*
 * Runs SQL on PostgreSQL through libpq. Each statement is prepared once under a generated name and
 * sent with every parameter as text. Results are read in single-row mode, so the row limit can
 * stop a result early. For each run a watchdog sends a cancel when the time limit passes or the
 * caller has gone. If the server does not answer within a grace period, the connection is closed
 * and reopened, and any transaction it held is marked lost until rolled back. With no transaction
 * open, queryBoth sends both queries in one pipeline.
 */
#include "PgDatabase.h"

#include <poll.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "rt/CallerGone.h"
#include "rt/HexDigit.h"

namespace kormel::store {

namespace {

// Statements kept prepared per connection; past this the cache starts over.
constexpr std::size_t kCachedStatements = 256;

// How long a stopped statement may take to answer its cancel before its connection is closed.
// Some of the server's work does not look for a cancel (PostgreSQL's LIKE matching one pair of
// texts, for one): the client then has its error at once and the server ends the statement
// when it next looks.
constexpr auto kCancelGrace = std::chrono::milliseconds(500);

// Type OIDs of pg_type that map to something other than text.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Booleans and the integer types read as integers, float and numeric as reals, and bytea as a
// blob. Every other type, dates and times included, stays text.
ColumnType typeOfOid(Oid oid) {
    switch (oid) {
    case kBool:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        return ColumnType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return ColumnType::Real;
    case kBytea:
        return ColumnType::Blob;
    default:
        return ColumnType::Text;
    }
}

// bytea's text output is "\x" and two hex digits a byte (bytea_output = hex, set at connect).
std::string decodeBytea(std::string_view text) {
    std::string out;
    // Text without the \x prefix is returned as it is. After the prefix, each pair of hex digits
    // makes one byte, so "\x4142" gives the two bytes 0x41 and 0x42.
    if (text.size() < 2 || text[0] != '\\' || text[1] != 'x')
        return std::string(text);
    out.reserve((text.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < text.size(); i += 2)
        out += static_cast<char>(rt::HexDigitValue(text[i]) * 16 + rt::HexDigitValue(text[i + 1]));
    return out;
}

// The reverse of decodeBytea: each byte becomes two lowercase hex digits after \x, so a 3-byte
// blob becomes 8 characters.
std::string encodeBytea(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Converts one cell's text form by the type its column was given. When from_chars fails on an
// integer or a real, the cell falls back to its text.
Value valueOf(const PGresult* result, int row, int column, ColumnType type) {
    if (PQgetisnull(result, row, column))
        return std::monostate{};
    const char* text = PQgetvalue(result, row, column);
    const std::size_t size = static_cast<std::size_t>(PQgetlength(result, row, column));
    const char* end = text + size;
    switch (type) {
    case ColumnType::Integer: {
        // typeOfOid maps bool to Integer, so a bool is told apart here by its OID: "t" becomes 1
        // and anything else 0.
        if (PQftype(result, column) == kBool)
            return std::int64_t{text[0] == 't' ? 1 : 0};
        std::int64_t n = 0;
        if (std::from_chars(text, end, n).ec == std::errc())
            return n;
        break;
    }
    case ColumnType::Real: {
        double d = 0;
        if (std::from_chars(text, end, d).ec == std::errc())
            return d;
        break;
    }
    case ColumnType::Blob:
        return Blob{decodeBytea(std::string_view(text, size))};
    default:
        break;
    }
    return std::string(text, size);
}

// Every value travels as text with its type left for the server to infer from the statement.
std::vector<std::optional<std::string>> textsOf(const Params& params) {
    std::vector<std::optional<std::string>> out;
    out.reserve(params.size());
    for (const Value& v : params) {
        char buffer[64];
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            // 64 bytes holds any int64 and any shortest-form double that to_chars writes.
            out.emplace_back(std::string(buffer, std::to_chars(buffer, buffer + 64, *n).ptr));
        } else if (const auto* d = std::get_if<double>(&v)) {
            out.emplace_back(std::string(buffer, std::to_chars(buffer, buffer + 64, *d).ptr));
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            out.emplace_back(*s);
        } else if (const auto* b = std::get_if<Blob>(&v)) {
            // A blob is sent in the same hex text form that bytea_output = hex gives back.
            out.emplace_back(encodeBytea(b->bytes));
        } else {
            // A null pointer in the parameter array is how libpq sends NULL.
            out.emplace_back(std::nullopt);
        }
    }
    return out;
}

std::string field(const PGresult* result, int code) {
    const char* value = PQresultErrorField(result, code);
    return value ? value : "";
}

// Discards notices that libpq's default processor would otherwise print to stderr.
void ignoreNotice(void*, const char*) {}

} // namespace

PgDatabase::PgDatabase(const StoreConfig& config)
    : Database(config.limits), m_connection(config.connection) {
    connect();
}

// Runs at construction and again after abandon. It forgets the prepared names and the applied
// timeout because a new session has neither. It then keeps a cancel handle for the watchdog, sets
// the hex bytea output that decodeBytea reads, and creates the system schema.
void PgDatabase::connect() {
    m_statements.clear();
    // -1 never equals a timeoutMs, so the next applyTimeout always sends its SET.
    m_timeoutApplied = -1;
    m_conn.reset(PQconnectdb(m_connection.c_str()));
    if (!m_conn || PQstatus(m_conn.get()) != CONNECTION_OK)
        failConnection("");
    PQsetNoticeProcessor(m_conn.get(), &ignoreNotice, nullptr);
    if (PQsetClientEncoding(m_conn.get(), "UTF8") != 0)
        failConnection("");
    m_cancel.reset(PQgetCancel(m_conn.get()));
    plain("SET bytea_output = 'hex'");
    plain("CREATE SCHEMA IF NOT EXISTS " + quoteName(systemSchema));
}

// Used when libpq returns no result or the connection is down. The message is PQerrorMessage
// without its trailing newlines, and it is reported as SQLSTATE 08006 whatever the cause.
void PgDatabase::failConnection(std::string_view sql) {
    std::string message = m_conn ? PQerrorMessage(m_conn.get()) : "out of memory";
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    throw StoreError(Backend::Postgres, ErrorKind::Connection, "08006", std::move(message),
                     std::string(sql));
}

// A constraint SQLSTATE decides first. Then 57014 (query canceled) becomes Cancelled or Timeout
// according to what stopped the watch. Then an 08 class state, or a connection that is no longer
// OK, becomes Connection. Anything else is Backend. The detail, when present, is added in
// parentheses.
void PgDatabase::fail(const PGresult* error, std::string_view sql) {
    const std::string state = field(error, PG_DIAG_SQLSTATE);
    std::string message = field(error, PG_DIAG_MESSAGE_PRIMARY);
    if (const std::string detail = field(error, PG_DIAG_MESSAGE_DETAIL); !detail.empty())
        message += " (" + detail + ")";
    const ConstraintKind constraint = constraintOfSqlState(state);
    ErrorKind kind = ErrorKind::Backend;
    if (constraint != ConstraintKind::None) {
        kind = ErrorKind::Constraint;
    } else if (state == "57014" && m_stopReason.load() == StopReason::CallerGone) {
        kind = ErrorKind::Cancelled;
        message = "statement stopped: the client has gone";
    } else if (state == "57014") {
        kind = ErrorKind::Timeout;
        message = "statement ran longer than " + std::to_string(limits().timeoutMs) + " ms (" +
                  message + ")";
    } else if (state.rfind("08", 0) == 0 || PQstatus(m_conn.get()) != CONNECTION_OK) {
        kind = ErrorKind::Connection;
    }
    throw StoreError(Backend::Postgres, kind, state, std::move(message), std::string(sql),
                     constraint, field(error, PG_DIAG_COLUMN_NAME));
}

// Sends the text through PQexec, without parameters or preparing. A null result means libpq could
// not send it at all.
void PgDatabase::plain(const std::string& sql) {
    ResultPtr result(PQexec(m_conn.get(), sql.c_str()));
    if (!result)
        failConnection(sql);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get(), sql);
}

// Sends SET statement_timeout only when the wanted value differs from the one last sent, so
// repeated runs under the same limits cost no extra round trip. A value of 0 turns the server's
// limit off, as it does the store's.
void PgDatabase::applyTimeout() {
    const std::int64_t wanted = limits().timeoutMs;
    if (wanted == m_timeoutApplied)
        return;
    plain("SET statement_timeout = " + std::to_string(wanted));
    m_timeoutApplied = wanted;
}

// Returns the cached name for this exact SQL text, or prepares the text as k1, k2 and so on. The
// returned reference points into m_statements, and a later cache reset can invalidate it.
// m_nextStatement is not reset with the cache, so new names keep counting up.
const std::string& PgDatabase::prepare(std::string_view sql) {
    if (auto it = m_statements.find(sql); it != m_statements.end())
        return it->second;
    // DEALLOCATE ALL is skipped inside an aborted transaction, where it would fail. The cache then
    // grows past its bound until the transaction ends.
    if (m_statements.size() >= kCachedStatements &&
        PQtransactionStatus(m_conn.get()) != PQTRANS_INERROR) {
        plain("DEALLOCATE ALL");
        m_statements.clear();
    }
    std::string name = "k" + std::to_string(++m_nextStatement);
    const std::string text(sql);
    ResultPtr result(PQprepare(m_conn.get(), name.c_str(), text.c_str(), 0, nullptr));
    if (!result)
        failConnection(sql);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        fail(result.get(), sql);
    // Keyed by the exact text, so two texts that differ only in spacing get two prepared
    // statements.
    return m_statements.emplace(text, std::move(name)).first->second;
}

// texts keeps the parameter strings alive while values points into them during the send. Whether
// the connection was idle decides two things: whether an abandoned connection loses a transaction,
// and whether the row limit may cancel the rest of the result.
PgDatabase::Outcome PgDatabase::runOnce(const std::string& name, std::string_view sql,
                                        const Params& params, bool collect) {
    const auto texts = textsOf(params);
    std::vector<const char*> values;
    values.reserve(texts.size());
    for (const auto& t : texts)
        values.push_back(t ? t->c_str() : nullptr);
    const bool idle = PQtransactionStatus(m_conn.get()) == PQTRANS_IDLE;
    m_runInTransaction = !idle;
    m_running = sql;
    // The watch lives until runOnce returns, so it covers the send and all the reading of results.
    const StatementWatchdog::Watch watch = watchRun();
    if (!PQsendQueryPrepared(m_conn.get(), name.c_str(), static_cast<int>(values.size()),
                             values.data(), nullptr, nullptr, 0))
        failConnection(sql);
    // Single-row mode has to be set after the send and before the first result is read. Runs that
    // do not collect rows skip it.
    if (collect)
        PQsetSingleRowMode(m_conn.get());
    Outcome outcome;
    readResults(outcome, collect, idle);
    return outcome;
}

StatementWatchdog::Watch PgDatabase::watchRun() {
    // statement_timeout ends the statement at its limit; the watchdog's own limit, a second
    // later, is there for a server that did not.
    const std::uint32_t limitMs = limits().timeoutMs;
    m_retiredCancel.reset(); // no watch of a closed connection lives on
    // A limit of 0 gives a Deadline that never passes, so only a gone caller stops the statement.
    // For example, timeoutMs 30000 lets the watchdog cancel at 31000 ms. The lambda captures the
    // raw PGcancel rather than the connection, so the handle stays usable after abandon moves it
    // to m_retiredCancel.
    return StatementWatchdog::Watch(
        limitMs == 0 ? Deadline() : Deadline(limitMs + 1000), rt::CurrentCallerGoneCheck(),
        [cancel = m_cancel.get()] {
            char buffer[256];
            if (cancel != nullptr)
                PQcancel(cancel, buffer, sizeof buffer);
        },
        m_stopReason);
}

// Waits one watchdog tick at a time instead of blocking in PQgetResult, so a stop is noticed. Once
// m_stopReason is set, the first pass records the time, and a pass more than kCancelGrace later
// abandons the connection. A server that answers the cancel ends PQisBusy before that.
PGresult* PgDatabase::nextResult() {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stoppedAt;
    while (PQisBusy(m_conn.get())) {
        pollfd socket{PQsocket(m_conn.get()), POLLIN, 0};
        // poll's result is not checked: a timeout and a ready socket both go on to PQconsumeInput,
        // which reads whatever has arrived.
        poll(&socket, 1, StatementWatchdog::kTickMs);
        if (!PQconsumeInput(m_conn.get()))
            break; // PQgetResult tells what went wrong
        if (m_stopReason.load() == StopReason::None)
            continue;
        if (!stoppedAt)
            stoppedAt = Clock::now();
        else if (Clock::now() - *stoppedAt > kCancelGrace)
            abandon();
    }
    return PQgetResult(m_conn.get());
}

// Never returns; it always throws after reconnecting. The statement's text is copied before
// connect() starts the new session. m_transactionLost records whether the stopped statement ran
// inside a transaction, so later calls refuse to run until a rollback.
void PgDatabase::abandon() {
    const StopReason why = m_stopReason.load();
    // The watch may still be sending its cancel: its PGcancel lives until the watch is gone.
    m_retiredCancel = std::move(m_cancel);
    m_transactionLost = m_runInTransaction;
    m_conn.reset();
    const std::string sql(m_running);
    connect();
    if (why == StopReason::CallerGone)
        throw StoreError(Backend::Postgres, ErrorKind::Cancelled, "57014",
                         "statement stopped: the client has gone", sql);
    throw StoreError(Backend::Postgres, ErrorKind::Timeout, "57014",
                     "statement ran longer than " + std::to_string(limits().timeoutMs) +
                         " ms (the database server did not stop it; its connection was closed)",
                     sql);
}

// Reads every result of the run, which libpq requires before the next command. Rows are gathered
// only when collect is set, and the first row result names and types the columns. A command result
// gives the changed count, and only the first error is kept. With maxRows 2 and three rows, the
// first two are kept, then the third sets tooLarge and clears them.
void PgDatabase::readResults(Outcome& outcome, bool collect, bool mayCancel) {
    const std::uint64_t maxRows = limits().maxRows;
    bool described = false;
    while (ResultPtr result{nextResult()}) {
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            // Results after tooLarge are still read, so the connection is ready for the next
            // command.
            if (!collect || outcome.tooLarge)
                continue;
            if (!described) {
                described = true;
                for (int c = 0; c < PQnfields(result.get()); ++c) {
                    outcome.rows.columns.emplace_back(PQfname(result.get(), c));
                    outcome.rows.types.push_back(typeOfOid(PQftype(result.get(), c)));
                }
            }
            for (int r = 0; r < PQntuples(result.get()); ++r) {
                if (maxRows != 0 && outcome.rows.rows.size() >= maxRows) {
                    outcome.tooLarge = true;
                    outcome.rows.rows.clear();
                    // Outside a transaction the rest is not worth reading; inside one a
                    // cancel would abort the transaction, so the rest is read and dropped.
                    if (mayCancel) {
                        // Takes a fresh cancel handle rather than m_cancel and frees it right
                        // after use.
                        if (PGcancel* cancel = PQgetCancel(m_conn.get())) {
                            char buffer[256];
                            PQcancel(cancel, buffer, sizeof buffer);
                            PQfreeCancel(cancel);
                        }
                    }
                    break;
                }
                auto& row = outcome.rows.rows.emplace_back();
                for (int c = 0; c < PQnfields(result.get()); ++c)
                    row.push_back(valueOf(result.get(), r, c, outcome.rows.types[c]));
            }
        } else if (status == PGRES_COMMAND_OK) {
            // PQcmdTuples is empty for commands without a row count, and changed is then not set
            // here.
            const char* tuples = PQcmdTuples(result.get());
            if (tuples != nullptr && *tuples != '\0')
                outcome.changed = std::strtoll(tuples, nullptr, 10);
        } else if (!outcome.error && !outcome.tooLarge) {
            outcome.error = std::move(result);
        }
    }
}

void PgDatabase::throwIfTransactionLost(std::string_view sql) {
    if (m_transactionLost)
        throw StoreError(Backend::Postgres, ErrorKind::Backend, "25P02",
                         "transaction lost with the connection of a statement that was stopped; "
                         "roll it back",
                         std::string(sql));
}

// The connection and any lost transaction are checked before anything is sent, so nothing runs on
// a fresh session the caller still believes is inside a transaction.
PgDatabase::Outcome PgDatabase::run(std::string_view sql, const Params& params, bool collect) {
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        failConnection(sql);
    throwIfTransactionLost(sql);
    applyTimeout();
    const bool idle = PQtransactionStatus(m_conn.get()) == PQTRANS_IDLE;
    Outcome outcome = runOnce(prepare(sql), sql, params, collect);
    // A prepared SELECT * whose table changed shape fails once ("cached plan must not change
    // result type"); outside a transaction it is prepared again and retried.
    if (outcome.error && idle && field(outcome.error.get(), PG_DIAG_SQLSTATE) == "0A000") {
        const auto it = m_statements.find(sql);
        plain("DEALLOCATE " + it->second);
        m_statements.erase(it);
        outcome = runOnce(prepare(sql), sql, params, collect);
    }
    return outcome;
}

// tooLarge is reported ahead of any kept error.
void PgDatabase::throwIfFailed(const Outcome& outcome, std::string_view sql) {
    if (outcome.tooLarge)
        throw StoreError(Backend::Postgres, ErrorKind::ResultTooLarge, "",
                         "result too large: more than " + std::to_string(limits().maxRows) +
                             " rows",
                         std::string(sql));
    if (outcome.error)
        fail(outcome.error.get(), sql);
}

// With rows null the statement is read without single-row mode and any rows it returns are
// dropped. The changed count is returned in both cases.
std::int64_t PgDatabase::runChecked(std::string_view sql, const Params& params, ResultSet* rows) {
    Outcome outcome = run(sql, params, rows != nullptr);
    throwIfFailed(outcome, sql);
    if (rows != nullptr)
        *rows = std::move(outcome.rows);
    return outcome.changed;
}

std::int64_t PgDatabase::execute(std::string_view sql, const Params& params) {
    return runChecked(sql, params, nullptr);
}

ResultSet PgDatabase::query(std::string_view sql, const Params& params) {
    ResultSet rows;
    runChecked(sql, params, &rows);
    return rows;
}

// Rows on success, or the StoreError as an exception_ptr, so the results of both queries come back
// even when one failed.
Answer PgDatabase::answerOf(Outcome outcome, std::string_view sql) {
    Answer answer;
    try {
        throwIfFailed(outcome, sql);
        answer.rows = std::move(outcome.rows);
    } catch (const StoreError&) {
        answer.error = std::current_exception();
    }
    return answer;
}

std::pair<Answer, Answer> PgDatabase::queryBoth(std::string_view first, const Params& firstParams,
                                                std::string_view second,
                                                const Params& secondParams) {
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        failConnection(first);
    throwIfTransactionLost(first);
    // Inside a transaction an error of the first would abort the second: one at a time.
    if (PQtransactionStatus(m_conn.get()) != PQTRANS_IDLE)
        return Database::queryBoth(first, firstParams, second, secondParams);
    applyTimeout();
    // Names copied: preparing the second may start the cache over. A statement that does not
    // prepare fails as it would alone, one at a time.
    std::string firstName, secondName;
    try {
        firstName = prepare(first);
        secondName = prepare(second);
    } catch (const StoreError&) {
        return Database::queryBoth(first, firstParams, second, secondParams);
    }
    const auto firstTexts = textsOf(firstParams);
    const auto secondTexts = textsOf(secondParams);
    auto pointers = [](const auto& texts) {
        std::vector<const char*> values;
        for (const auto& t : texts)
            values.push_back(t ? t->c_str() : nullptr);
        return values;
    };
    const std::vector<const char*> firstValues = pointers(firstTexts);
    const std::vector<const char*> secondValues = pointers(secondTexts);
    // Both outcomes are read under one watch. m_running names only the first statement, so a stop
    // reports the first statement's text.
    Outcome outcomes[2];
    {
        // No transaction is open here, so an abandoned connection loses none.
        m_runInTransaction = false;
        m_running = first;
        const StatementWatchdog::Watch watch = watchRun();
        if (!PQenterPipelineMode(m_conn.get()) ||
            !PQsendQueryPrepared(m_conn.get(), firstName.c_str(),
                                 static_cast<int>(firstValues.size()), firstValues.data(), nullptr,
                                 nullptr, 0) ||
            !PQsendQueryPrepared(m_conn.get(), secondName.c_str(),
                                 static_cast<int>(secondValues.size()), secondValues.data(),
                                 nullptr, nullptr, 0) ||
            !PQpipelineSync(m_conn.get()))
            failConnection(first);
        // Rows over the limit are read and dropped: a cancel would reach the other query.
        for (Outcome& outcome : outcomes) {
            // Set again for each query, because libpq applies single-row mode to the query whose
            // results are read next.
            PQsetSingleRowMode(m_conn.get());
            readResults(outcome, true, false);
        }
        // After both queries the pipeline gives one sync result. Anything else, or a failure to
        // leave pipeline mode, is treated as a broken connection.
        const ResultPtr sync{nextResult()};
        if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC ||
            !PQexitPipelineMode(m_conn.get()))
            failConnection(first);
    }
    // A prepared SELECT * whose table changed shape fails once; the plain runs prepare it
    // again and retry.
    for (const Outcome& outcome : outcomes)
        if (outcome.error && field(outcome.error.get(), PG_DIAG_SQLSTATE) == "0A000")
            return Database::queryBoth(first, firstParams, second, secondParams);
    std::pair<Answer, Answer> answers{answerOf(std::move(outcomes[0]), first),
                                      answerOf(std::move(outcomes[1]), second)};
    // An error of the first ends the pipeline before the second ran: it runs alone.
    if (answers.first.error) {
        // The first query's error stays in answers.first. The second query's result from the
        // pipeline is dropped, and it runs again on its own.
        answers.second = Answer{};
        try {
            answers.second.rows = query(second, secondParams);
        } catch (const StoreError&) {
            answers.second.error = std::current_exception();
        }
    }
    return answers;
}

void PgDatabase::begin() {
    // A lost transaction counts as open, so begin after a stopped statement needs a rollback
    // first.
    if (inTransaction())
        throw StoreError(Backend::Postgres, ErrorKind::Usage, "", "transaction already open",
                         "BEGIN");
    plain("BEGIN");
}

void PgDatabase::commit() {
    // Clearing the flag lets the caller begin again. Nothing of the transaction was kept, because
    // it ended with the closed connection.
    if (m_transactionLost) {
        m_transactionLost = false;
        throw StoreError(Backend::Postgres, ErrorKind::Backend, "25P02",
                         "transaction lost with the connection of a statement that was stopped; "
                         "nothing of it was kept",
                         "COMMIT");
    }
    // COMMIT of a transaction an earlier error aborted answers ROLLBACK without an error.
    if (PQtransactionStatus(m_conn.get()) == PQTRANS_INERROR) {
        plain("ROLLBACK");
        throw StoreError(Backend::Postgres, ErrorKind::Backend, "25P02",
                         "transaction aborted by an earlier error; rolled back", "COMMIT");
    }
    plain("COMMIT");
}

void PgDatabase::rollback() {
    // The new connection is already idle, so there is nothing to roll back.
    if (m_transactionLost) {
        m_transactionLost = false; // went with the closed connection
        return;
    }
    if (inTransaction())
        plain("ROLLBACK");
}

bool PgDatabase::inTransaction() const {
    if (m_transactionLost)
        return true; // until rolled back, so nothing runs outside it unawares
    const PGTransactionStatusType status = PQtransactionStatus(m_conn.get());
    // PQTRANS_ACTIVE, a command still in progress, also counts as inside a transaction.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PgDatabase::ensureCompany(std::string_view company) {
    // companySchema throws for an invalid company before any SQL is sent, and IF NOT EXISTS makes
    // repeated calls harmless.
    plain("CREATE SCHEMA IF NOT EXISTS " + quoteName(companySchema(company)));
}

bool PgDatabase::tableExists(std::string_view schema, std::string_view table) {
    // relkind r, v, p, m and f are ordinary tables, views, partitioned tables, materialized views
    // and foreign tables, so indexes and sequences do not count. Names match exactly, case
    // included.
    const ResultSet r = query("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                              "ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2 "
                              "AND c.relkind IN ('r', 'v', 'p', 'm', 'f')",
                              {std::string(schema), std::string(table)});
    return !r.rows.empty();
}

std::vector<ColumnInfo> PgDatabase::columns(std::string_view schema, std::string_view table) {
    // Gives one row per live column in column order: name, format_type's spelling, attnotnull, and
    // whether the column is in the primary key. Through valueOf's bool mapping the booleans arrive
    // as 1 or 0, the numbers columnsOfDescription reads. attnum > 0 leaves out system columns.
    const ResultSet r =
        query("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
              "EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = c.oid AND "
              "i.indisprimary AND a.attnum = ANY (i.indkey)) "
              "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
              "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
              "WHERE n.nspname = $1 AND c.relname = $2 AND a.attnum > 0 AND NOT a.attisdropped "
              "ORDER BY a.attnum",
              {std::string(schema), std::string(table)});
    return columnsOfDescription(r);
}

} // namespace kormel::store
