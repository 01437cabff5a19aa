#include "SqliteDatabase.h"

#include "SqliteLike.h"
#include "rt/CallerGone.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace kormel::store {

namespace {

// Statements kept prepared per connection; past this the cache starts over.
constexpr std::size_t kCachedStatements = 256;
// Tables whose columns, and queryStable answers, a connection keeps; past this it starts over.
constexpr std::size_t kKeptColumns = 256;
constexpr std::size_t kKeptAnswers = 64;
// Rows an answer may have to be kept.
constexpr std::size_t kKeptAnswerRows = 16;

// Primary result codes after which a connection is not handed to another session: the file or
// memory failed, or a statement was stopped halfway.
bool hurts(int primary) {
    switch (primary) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_INTERRUPT:
    case SQLITE_MISUSE:
    case SQLITE_INTERNAL:
        return true;
    default:
        return false;
    }
}

// A text and its values as one key: each value tagged by its type, texts and blobs by length.
std::string answerKey(std::string_view sql, const Params& params) {
    std::string key(sql);
    for (const Value& v : params) {
        key += '\x1f';
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            key += 'i';
            key += std::to_string(*n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            char bytes[sizeof(double)];
            std::memcpy(bytes, d, sizeof bytes);
            key += 'r';
            key.append(bytes, sizeof bytes);
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            key += 't' + std::to_string(t->size()) + ':';
            key += *t;
        } else if (const auto* b = std::get_if<Blob>(&v)) {
            key += 'b' + std::to_string(b->bytes.size()) + ':';
            key += b->bytes;
        } else {
            key += 'n';
        }
    }
    return key;
}

bool isBlank(const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
            return false;
    }
    return true;
}

// The column of a NOT NULL break: SQLite names no column through its API, only in the
// message "NOT NULL constraint failed: TABLE.COLUMN".
std::string notNullColumn(std::string_view message) {
    constexpr std::string_view prefix = "NOT NULL constraint failed: ";
    if (message.substr(0, prefix.size()) != prefix)
        return {};
    message.remove_prefix(prefix.size());
    const std::size_t dot = message.rfind('.');
    return std::string(dot == std::string_view::npos ? message : message.substr(dot + 1));
}

// A column of the statement's current row where SQLite holds it. The column's value is
// looked up once and read through the value API: each sqlite3_column_* call looks the column
// up again. In line: it is called for every cell of every row read.
[[gnu::always_inline]] inline CellView cellAt(sqlite3_stmt* stmt, int c) {
    sqlite3_value* value = sqlite3_column_value(stmt, c);
    CellView cell;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        cell.type = ColumnType::Integer;
        cell.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        cell.type = ColumnType::Real;
        cell.real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT: {
        // Text comes before its length, which it may change.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (text == nullptr)
            throw std::bad_alloc();
        cell.type = ColumnType::Text;
        cell.bytes = std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        break;
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        cell.type = ColumnType::Blob;
        if (bytes != nullptr)
            cell.bytes = std::string_view(bytes, static_cast<std::size_t>(size));
        break;
    }
    default:
        break;
    }
    return cell;
}

// A column of the statement's current row as a value.
Value columnValue(sqlite3_stmt* stmt, int c) {
    return valueOf(cellAt(stmt, c));
}

// The statement's current row, read where SQLite holds it.
class StatementRow final : public RowView {
public:
    StatementRow(sqlite3_stmt* stmt, int count) : m_stmt(stmt), m_count(count) {}
    std::size_t size() const override { return static_cast<std::size_t>(m_count); }
    CellView cell(std::size_t column) const override {
        return cellAt(m_stmt, static_cast<int>(column));
    }

private:
    sqlite3_stmt* m_stmt;
    int m_count;
};

StoreError tooManyRows(std::uint64_t maxRows, std::string_view sql) {
    return StoreError(Backend::Sqlite, ErrorKind::ResultTooLarge, "",
                      "result too large: more than " + std::to_string(maxRows) + " rows",
                      std::string(sql));
}

} // namespace

class SqliteDatabase::Run {
public:
    Run(SqliteDatabase& owner, sqlite3_stmt* stmt)
        : m_owner(owner), m_stmt(stmt),
          m_watch(
              startClock(owner), rt::CurrentCallerGoneCheck(),
              [db = owner.m_db.get()] { sqlite3_interrupt(db); }, owner.m_stopReason) {}
    ~Run() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_owner.m_deadline = Deadline();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    static Deadline startClock(SqliteDatabase& owner) {
        owner.m_deadline = Deadline(owner.limits().timeoutMs);
        owner.m_timedOut = false;
        return owner.m_deadline;
    }

    SqliteDatabase& m_owner;
    sqlite3_stmt* m_stmt;
    // Declared last: it stops watching before the statement is reset.
    StatementWatchdog::Watch m_watch;
};

SqliteDatabase::SqliteDatabase(const StoreConfig& config)
    : Database(config.limits), m_folder(config.folder) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    if (ec)
        throw StoreError(Backend::Sqlite, ErrorKind::Connection, "",
                         "cannot create folder " + m_folder + ": " + ec.message(), "");
    sqlite3* raw = nullptr;
    // Without SQLite's connection mutex, which every call (three per cell read) would take: a
    // Database is not thread-safe anyway (its statement cache and deadline are unguarded), and
    // its owners use it from one thread at a time (a session's calls are serialised, a socket
    // connection has one thread). The one call from elsewhere, the watchdog's
    // sqlite3_interrupt, needs no mutex; it cannot outlive the connection, as the watch ends
    // before the statement does.
    const int rc =
        sqlite3_open_v2(":memory:", &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        throw StoreError(Backend::Sqlite, ErrorKind::Connection, std::to_string(rc),
                         raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), "");
    sqlite3_extended_result_codes(m_db.get(), 1);
    // A double-quoted name is always a name: an unknown column is an error, never the text of
    // its name.
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db.get(), static_cast<int>(config.busyTimeoutMs));
    sqlite3_progress_handler(m_db.get(), 1000, &SqliteDatabase::onProgress, this);
    // One LIKE may take longer than a thousand steps of the statement; it asks too.
    if (const int like = registerBoundedLike(m_db.get(), [this] { return shouldStop(); });
        like != SQLITE_OK)
        fail(like, "like");
    plain("PRAGMA foreign_keys = ON");
    attach(std::string(systemSchema), (std::filesystem::path(m_folder) / "sys.db").string());
}

bool SqliteDatabase::shouldStop() {
    if (m_deadline.passed())
        m_timedOut = true;
    return m_timedOut || m_stopReason.load(std::memory_order_relaxed) != StopReason::None;
}

int SqliteDatabase::onProgress(void* self) {
    return static_cast<SqliteDatabase*>(self)->shouldStop() ? 1 : 0;
}

void SqliteDatabase::fail(int code, std::string_view sql) {
    const int extended = sqlite3_extended_errcode(m_db.get());
    const int used = extended != SQLITE_OK ? extended : code;
    std::string message = sqlite3_errmsg(m_db.get());
    ErrorKind kind = ErrorKind::Backend;
    const ConstraintKind constraint = constraintOfSqliteCode(used);
    const StopReason stopped = m_stopReason.load();
    if ((used & 0xff) == SQLITE_INTERRUPT && stopped == StopReason::CallerGone) {
        kind = ErrorKind::Cancelled;
        message = "statement stopped: the client has gone";
    } else if ((used & 0xff) == SQLITE_INTERRUPT &&
               (m_timedOut || stopped == StopReason::TimeLimit)) {
        kind = ErrorKind::Timeout;
        message = "statement ran longer than " + std::to_string(limits().timeoutMs) + " ms";
    } else if ((used & 0xff) == SQLITE_CONSTRAINT) {
        kind = ErrorKind::Constraint;
    }
    if (hurts(used & 0xff))
        m_unfit = true;
    std::string column =
        constraint == ConstraintKind::NotNull ? notNullColumn(message) : std::string();
    throw StoreError(Backend::Sqlite, kind, std::to_string(used), std::move(message),
                     std::string(sql), constraint, std::move(column));
}

void SqliteDatabase::plain(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

sqlite3_stmt* SqliteDatabase::prepare(std::string_view sql) {
    if (auto it = m_statements.find(sql); it != m_statements.end())
        return it->second.get();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db.get(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    if (!stmt)
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "", "empty statement",
                         std::string(sql));
    if (tail != nullptr && !isBlank(tail))
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "", "more than one statement",
                         std::string(sql));
    if (m_statements.size() >= kCachedStatements)
        m_statements.clear();
    return m_statements.emplace(std::string(sql), std::move(stmt)).first->second.get();
}

// The values stay where they are (SQLITE_STATIC): params outlive the run, whose end clears
// the bindings.
void SqliteDatabase::bind(sqlite3_stmt* stmt, const Params& params, std::string_view sql) {
    if (params.size() > static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt)))
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "",
                         std::to_string(params.size()) + " values for " +
                             std::to_string(sqlite3_bind_parameter_count(stmt)) + " placeholders",
                         std::string(sql));
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const Value& v = params[i];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&v))
            rc = sqlite3_bind_int64(stmt, index, *n);
        else if (const auto* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(stmt, index, *d);
        else if (const auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
        else if (const auto* b = std::get_if<Blob>(&v))
            rc = sqlite3_bind_blob64(stmt, index, b->bytes.data(), b->bytes.size(), SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(stmt, index);
        if (rc != SQLITE_OK)
            fail(rc, sql);
    }
}

std::int64_t SqliteDatabase::execute(std::string_view sql, const Params& params) {
    sqlite3_stmt* stmt = prepare(sql);
    Run run(*this, stmt);
    bind(stmt, params, sql);
    const sqlite3_int64 before = sqlite3_total_changes64(m_db.get());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, sql);
    // DDL leaves sqlite3_changes at the last DML's count; only a statement that changed rows
    // moves the total.
    return sqlite3_total_changes64(m_db.get()) == before ? 0 : sqlite3_changes64(m_db.get());
}

ResultSet SqliteDatabase::query(std::string_view sql, const Params& params) {
    sqlite3_stmt* stmt = prepare(sql);
    Run run(*this, stmt);
    bind(stmt, params, sql);
    ResultSet result;
    int count = 0;
    std::vector<bool> declared;
    // Columns are read after the first step: a cached statement whose table changed shape is
    // prepared again by that step.
    const auto describe = [&] {
        count = sqlite3_column_count(stmt);
        for (int c = 0; c < count; ++c) {
            result.columns.emplace_back(sqlite3_column_name(stmt, c));
            const char* decl = sqlite3_column_decltype(stmt, c);
            declared.push_back(decl != nullptr);
            result.types.push_back(decl ? typeOfDeclared(decl) : ColumnType::Null);
        }
    };
    const std::uint64_t maxRows = limits().maxRows;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        describe();
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        if (maxRows != 0 && result.rows.size() >= maxRows)
            throw tooManyRows(maxRows, sql);
        std::vector<Value>& row = result.rows.emplace_back();
        row.reserve(count);
        for (int c = 0; c < count; ++c) {
            row.push_back(columnValue(stmt, c));
            if (!declared[c] && result.types[c] == ColumnType::Null)
                result.types[c] = typeOf(row.back());
        }
    }
    if (rc != SQLITE_DONE)
        fail(rc, sql);
    return result;
}

void SqliteDatabase::queryEach(std::string_view sql, const Params& params,
                               const std::function<void(const RowView&)>& onRow) {
    sqlite3_stmt* stmt = prepare(sql);
    Run run(*this, stmt);
    bind(stmt, params, sql);
    const std::uint64_t maxRows = limits().maxRows;
    std::uint64_t read = 0;
    int rc = sqlite3_step(stmt);
    // As in query(): the columns are counted after the first step.
    const int count = sqlite3_column_count(stmt);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        if (maxRows != 0 && read >= maxRows)
            throw tooManyRows(maxRows, sql);
        ++read;
        onRow(StatementRow(stmt, count));
    }
    if (rc != SQLITE_DONE)
        fail(rc, sql);
}

void SqliteDatabase::begin() {
    if (inTransaction())
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "", "transaction already open",
                         "BEGIN");
    execute("BEGIN IMMEDIATE", {});
}

void SqliteDatabase::beginWriting(std::string_view schema) {
    if (inTransaction())
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "", "transaction already open",
                         "BEGIN");
    // BEGIN IMMEDIATE would take the write lock of every attached file, the system's and other
    // companies' too. A write that changes nothing takes the one schema's lock instead; it comes
    // first, before any read, so waiting for another writer never meets a stale snapshot.
    std::string table;
    if (m_attached.count(std::string(schema)) != 0) {
        const ResultSet r = query("SELECT name FROM " + quoteName(schema) +
                                      ".sqlite_schema WHERE type = 'table' ORDER BY name LIMIT 1",
                                  {});
        if (!r.rows.empty())
            if (const auto* name = std::get_if<std::string>(&r.rows[0][0]))
                table = *name;
    }
    if (table.empty()) {
        begin();
        return;
    }
    execute("BEGIN DEFERRED", {});
    try {
        execute("DELETE FROM " + quoteName(schema) + "." + quoteName(table) + " WHERE 0", {});
    } catch (const StoreError&) {
        rollback();
        throw;
    }
}

void SqliteDatabase::commit() {
    execute("COMMIT", {});
}

void SqliteDatabase::rollback() {
    // SQLite may already have rolled back (e.g. after a full disk); that is no error here.
    if (inTransaction())
        execute("ROLLBACK", {});
}

bool SqliteDatabase::inTransaction() const {
    return sqlite3_get_autocommit(m_db.get()) == 0;
}

void SqliteDatabase::attach(const std::string& schema, const std::string& file) {
    execute("ATTACH DATABASE ?1 AS " + quoteName(schema), {file});
    plain("PRAGMA " + quoteName(schema) + ".journal_mode = WAL");
    m_attached.insert(schema);
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0)
        m_files[schema] = FileId{file, info.st_dev, info.st_ino};
    else
        m_files[schema] = FileId{file, 0, 0};
}

void SqliteDatabase::ensureCompany(std::string_view company) {
    const std::string schema = companySchema(company);
    if (m_attached.count(schema) != 0)
        return;
    if (inTransaction())
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "",
                         "a company cannot be attached inside a transaction", "");
    attach(schema, (std::filesystem::path(m_folder) / (schema + ".db")).string());
}

std::optional<ChangeStamp> SqliteDatabase::changeStamp(std::string_view schema) {
    if (m_attached.count(std::string(schema)) == 0)
        return std::nullopt;
    // data_version moves when another connection commits to the file; this connection's own
    // changes move its total of changed rows instead.
    sqlite3_stmt* stmt = prepare("PRAGMA " + quoteName(schema) + ".data_version");
    const int rc = sqlite3_step(stmt);
    const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        fail(rc, "PRAGMA data_version");
    return ChangeStamp{version, sqlite3_total_changes64(m_db.get())};
}

bool SqliteDatabase::tableExists(std::string_view schema, std::string_view table) {
    if (m_attached.count(std::string(schema)) == 0)
        return false;
    const ResultSet r = query("SELECT 1 FROM " + quoteName(schema) +
                                  ".sqlite_schema WHERE type IN ('table', 'view') AND name = ?1",
                              {std::string(table)});
    return !r.rows.empty();
}

std::vector<ColumnInfo> SqliteDatabase::columns(std::string_view schema, std::string_view table) {
    std::vector<ColumnInfo> out;
    const std::string schemaName(schema);
    if (m_attached.count(schemaName) == 0)
        return out;
    // Read before the columns: a change in between moves the next reading, so they are read
    // again then.
    const std::int64_t version = pragmaNumber(schemaName, "schema_version");
    std::string key = schemaName;
    key += '\0';
    key += table;
    if (const auto kept = m_keptColumns.find(key);
        kept != m_keptColumns.end() && kept->second.schemaVersion == version)
        return kept->second.columns;
    out = columnsOfDescription(
        query("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2) ORDER BY cid",
              {std::string(table), std::string(schema)}));
    if (m_keptColumns.size() >= kKeptColumns)
        m_keptColumns.clear();
    m_keptColumns[std::move(key)] = KeptColumns{version, out};
    return out;
}

std::int64_t SqliteDatabase::pragmaNumber(const std::string& schema, std::string_view pragma) {
    std::string sql = "PRAGMA " + quoteName(schema) + ".";
    sql += pragma;
    sqlite3_stmt* stmt = prepare(sql);
    const int rc = sqlite3_step(stmt);
    const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        fail(rc, sql);
    return value;
}

std::vector<std::int64_t> SqliteDatabase::versions() {
    std::vector<std::int64_t> out;
    out.reserve(m_attached.size() * 2 + 1);
    for (const std::string& schema : m_attached) {
        out.push_back(pragmaNumber(schema, "data_version"));
        out.push_back(pragmaNumber(schema, "schema_version"));
    }
    out.push_back(sqlite3_total_changes64(m_db.get()));
    return out;
}

ResultSet SqliteDatabase::queryStable(std::string_view sql, const Params& params) {
    // Rows this transaction wrote may yet be rolled back, which moves no version.
    if (inTransaction())
        return query(sql, params);
    // Read before the query, as in columns().
    std::vector<std::int64_t> now = versions();
    std::string key = answerKey(sql, params);
    const std::uint64_t maxRows = limits().maxRows;
    if (const auto kept = m_keptAnswers.find(key);
        kept != m_keptAnswers.end() && kept->second.versions == now &&
        (maxRows == 0 || kept->second.rows.rows.size() <= maxRows))
        return kept->second.rows;
    ResultSet rows = query(sql, params);
    if (rows.rows.size() <= kKeptAnswerRows) {
        if (m_keptAnswers.size() >= kKeptAnswers)
            m_keptAnswers.clear();
        m_keptAnswers[std::move(key)] = KeptAnswer{std::move(now), rows};
    }
    return rows;
}

std::vector<std::string> SqliteDatabase::companySchemas() const {
    std::vector<std::string> out;
    for (const std::string& schema : m_attached)
        if (schema != systemSchema)
            out.push_back(schema);
    return out;
}

bool SqliteDatabase::recycle() {
    if (m_unfit || m_timedOut || m_stopReason.load() != StopReason::None)
        return false;
    // The checks below run under the default bounds, not the ones the session left.
    setLimits(StatementLimits{});
    rollback();
    // Nothing but the attached files, and nothing in the main and temporary databases.
    const ResultSet objects = query("SELECT (SELECT count(*) FROM main.sqlite_schema) + "
                                    "(SELECT count(*) FROM temp.sqlite_schema)",
                                    {});
    const auto* count =
        objects.rows.empty() ? nullptr : std::get_if<std::int64_t>(&objects.rows[0][0]);
    if (!count || *count != 0)
        return false;
    // Asked through the API: these pragmas are compiled again on every run.
    std::size_t attached = 0;
    for (int i = 0; const char* name = sqlite3_db_name(m_db.get(), i); ++i) {
        if (m_attached.count(name) != 0)
            ++attached;
        else if (std::string_view(name) != "main" && std::string_view(name) != "temp")
            return false;
    }
    if (attached != m_attached.size())
        return false;
    int foreignKeys = 0;
    if (sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_ENABLE_FKEY, -1, &foreignKeys) != SQLITE_OK ||
        foreignKeys != 1)
        return false;
    m_deadline = Deadline();
    return !m_unfit && m_stopReason.load() == StopReason::None;
}

bool SqliteDatabase::filesCurrent() const {
    for (const auto& [schema, file] : m_files) {
        struct stat info {};
        if (::stat(file.path.c_str(), &info) != 0 || info.st_dev != file.device ||
            info.st_ino != file.inode)
            return false;
    }
    return true;
}

} // namespace kormel::store
