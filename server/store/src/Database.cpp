/*
 * Opens the store's backend from its configuration, checks company names and turns them into
 * schema names, and gives fallback forms of row-by-row reading and of running two queries that a
 * backend may replace with its own. Both fallbacks go through query(), so each whole result is
 * read before a row is handed on, and query's limits and errors apply unchanged. quoteName and
 * limitsOf are free helpers for the backends and the executor.
 */
#include "kormel/store/Database.h"

#include <algorithm>
#include <cctype>

#include "PgDatabase.h"
#include "SqliteDatabase.h"

namespace kormel::store {

Database::~Database() = default;

// Every backend other than Sqlite opens a PgDatabase.
std::unique_ptr<Database> Database::open(const StoreConfig& config) {
    if (config.backend == Backend::Sqlite)
        return std::make_unique<SqliteDatabase>(config);
    return std::make_unique<PgDatabase>(config);
}

// Accepts 1 to 60 bytes, each a letter or digit as isalnum sees it or an underscore; the unsigned
// char parameter keeps isalnum defined for bytes above 127. "Acme_2" passes, while "acme-2" and ""
// do not.
bool Database::isCompanyName(std::string_view company) {
    return !company.empty() && company.size() <= 60 &&
           std::all_of(company.begin(), company.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

// Lowercases the name and puts c_ in front, so "Acme_2" becomes "c_acme_2" and names that differ
// only in case share one schema.
std::string Database::companySchema(std::string_view company) {
    if (!isCompanyName(company))
        throw StoreError(Backend::Sqlite, ErrorKind::Usage, "",
                         "invalid company name '" + std::string(company) + "'", "");
    std::string schema = "c_";
    for (unsigned char c : company)
        schema += static_cast<char>(std::tolower(c));
    return schema;
}

namespace {

// A row of a result already read.
class StoredRow final : public RowView {
public:
    // Keeps only a reference to the row, so it is valid only while the ResultSet it came from
    // lives.
    explicit StoredRow(const std::vector<Value>& row) : m_row(row) {}
    std::size_t size() const override { return m_row.size(); }
    CellView cell(std::size_t column) const override { return cellOf(m_row[column]); }

private:
    const std::vector<Value>& m_row;
};

} // namespace

// The whole result is read by query() first, so any limit or error is raised before onRow is
// called for the first row.
void Database::queryEach(std::string_view sql, const Params& params,
                         const std::function<void(const RowView&)>& onRow) {
    for (const std::vector<Value>& row : query(sql, params).rows)
        onRow(StoredRow(row));
}

std::pair<Answer, Answer> Database::queryBoth(std::string_view first, const Params& firstParams,
                                              std::string_view second, const Params& secondParams) {
    std::pair<Answer, Answer> answers;
    // Only a StoreError becomes that query's answer; any other exception leaves queryBoth. The
    // second query runs even when the first failed.
    auto run = [this](std::string_view sql, const Params& params, Answer& answer) {
        try {
            answer.rows = query(sql, params);
        } catch (const StoreError&) {
            answer.error = std::current_exception();
        }
    };
    run(first, firstParams, answers.first);
    run(second, secondParams, answers.second);
    return answers;
}

// companySchema throws a Usage error for an invalid name, so a target is only built for a valid
// company.
sql::RenderTarget Database::renderTarget(std::string_view company) const {
    return sql::RenderTarget{backend() == Backend::Sqlite ? sql::Dialect::Sqlite
                                                          : sql::Dialect::Postgres,
                             companySchema(company), std::string(systemSchema)};
}

// Doubles each embedded quote, so a"b becomes "a""b".
std::string quoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

StatementLimits limitsOf(const sql::Limits& limits) {
    return StatementLimits{limits.statementTimeoutMs, limits.maxResultRows};
}

} // namespace kormel::store
