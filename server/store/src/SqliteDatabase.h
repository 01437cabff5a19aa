#pragma once

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Deadline.h"
#include "StatementWatchdog.h"
#include "kormel/store/Database.h"

namespace kormel::store {

// SQLite backend: an in-memory main database with the folder's sys.db attached as "sys" and
// each company's c_<company>.db attached under its schema name, all in WAL mode. A statement's
// time limit is checked from a progress handler and inside LIKE, and the watchdog interrupts it
// at the limit or when its client has gone; its row limit is checked while stepping.
class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const StoreConfig& config);

    Backend backend() const override { return Backend::Sqlite; }
    std::int64_t execute(std::string_view sql, const Params& params) override;
    ResultSet query(std::string_view sql, const Params& params) override;
    void queryEach(std::string_view sql, const Params& params,
                   const std::function<void(const RowView&)>& onRow) override;
    void begin() override;
    void beginWriting(std::string_view schema) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void ensureCompany(std::string_view company) override;
    std::optional<ChangeStamp> changeStamp(std::string_view schema) override;
    bool tableExists(std::string_view schema, std::string_view table) override;
    std::vector<ColumnInfo> columns(std::string_view schema, std::string_view table) override;
    ResultSet queryStable(std::string_view sql, const Params& params) override;
    std::vector<std::string> companySchemas() const override;
    bool recycle() override;
    bool filesCurrent() const override;

private:
    struct CloseDb {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    struct FinalizeStmt {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

    // Resets a cached statement when a run ends, however it ends.
    class Run;

    static int onProgress(void* self);
    // Whether the running statement must end (time limit passed or stopped from outside).
    bool shouldStop();
    sqlite3_stmt* prepare(std::string_view sql);
    void bind(sqlite3_stmt* stmt, const Params& params, std::string_view sql);
    [[noreturn]] void fail(int code, std::string_view sql);
    void attach(const std::string& schema, const std::string& file);
    void plain(const std::string& sql);
    // A number PRAGMA of an attached schema (data_version, schema_version), read now.
    std::int64_t pragmaNumber(const std::string& schema, std::string_view pragma);
    // What moves when anything is written to an attached schema: by another connection or
    // process (data_version), by this one (its total of changed rows), or to a table's shape
    // (schema_version), per schema.
    std::vector<std::int64_t> versions();

    std::string m_folder;
    std::unique_ptr<sqlite3, CloseDb> m_db;
    std::map<std::string, StmtPtr, std::less<>> m_statements; // prepared, by text
    std::set<std::string> m_attached;
    // The file behind each attached schema, as it was when attached.
    struct FileId {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::map<std::string, FileId> m_files;
    // columns() answers by schema and table, with the schema_version they were read at.
    struct KeptColumns {
        std::int64_t schemaVersion = 0;
        std::vector<ColumnInfo> columns;
    };
    std::map<std::string, KeptColumns, std::less<>> m_keptColumns;
    // queryStable() answers by text and values, with the versions they were read at.
    struct KeptAnswer {
        std::vector<std::int64_t> versions;
        ResultSet rows;
    };
    std::map<std::string, KeptAnswer, std::less<>> m_keptAnswers;
    // A statement failed in a way that may have left the connection hurt, or was stopped: it is
    // not handed to another session.
    bool m_unfit = false;
    Deadline m_deadline;
    bool m_timedOut = false;
    std::atomic<StopReason> m_stopReason{StopReason::None};
};

} // namespace kormel::store
