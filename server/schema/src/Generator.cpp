/*
 * Builds a benchmark company in three steps. It creates both schemas and refuses unless AJSMB,
 * CMSMQ and ACTMA are all empty. One transaction then writes ten fixed accounts, two voucher types
 * and the requested document types and settings rows, and a second transaction registers the
 * company and DS's access. BatchInserter gathers row values into one flat parameter list and sends
 * a multi-row INSERT whenever Batch rows have piled up. Because registration comes last, a run
 * that fails during the data step leaves the company unregistered.
 */
#include "kormel/schema/Generator.h"

#include <array>
#include <string>
#include <vector>

#include "Placeholders.h"
#include "kormel/schema/Schema.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"
#include "kormel/store/Transaction.h"

namespace kormel::schema {
namespace {

// Row i takes nature i % 10, and that index's decimal digit starts its type code, so both tables
// must keep exactly one entry per digit of "0123456789" used below.
constexpr std::array<const char*, 10> Natures = {"C0", "C1", "C2", "C3", "C4",
                                                 "C5", "C6", "CC", "CD", "CE"};
// Two-character names, so a type name (name + code) fits the 10-byte GBK name field.
constexpr std::array<const char*, 10> NatureNames = {"取得", "改良", "重估", "报废", "出售",
                                                     "调整", "折旧", "进货", "减值", "在建"};
// Rows per INSERT statement: well below either backend's limit on placeholders.
constexpr std::size_t Batch = 100;

// Three base-36 digits; a document type is the nature's digit followed by them, so codes are
// unique across natures (CMSMQ is keyed by the code alone). Voucher types start with a letter.
std::string code36(std::size_t n) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string code(3, '0');
    // Fills digits from the last one backwards, so n counts modulo 36^3 = 46656. For example, n =
    // 37 gives 37 % 36 = 1, then 1 % 36 = 1, then 0, which is "011".
    for (int i = 2; i >= 0; --i) {
        code[i] = digits[n % 36];
        n /= 36;
    }
    return code;
}

// Writes rows of one table with multi-row INSERTs of up to Batch rows.
class BatchInserter {
public:
    // target must already be quoted as schema.table. Each row given to add holds one value per
    // column, in column order, because values are appended flat to m_params.
    BatchInserter(store::Database& db, std::string target, std::vector<std::string> columns)
        : m_db(db), m_target(std::move(target)), m_columns(std::move(columns)) {}

    void add(std::vector<store::Value> row) {
        for (store::Value& v : row)
            m_params.push_back(std::move(v));
        // A full batch is sent at once; fewer rows stay buffered until flush.
        if (++m_rows == Batch)
            flush();
    }

    void flush() {
        // With nothing buffered this returns at once, so an extra flush writes nothing.
        if (m_rows == 0)
            return;
        m_db.execute(statement(m_rows), m_params);
        m_params.clear();
        m_rows = 0;
    }

private:
    // Placeholders are numbered continuously across rows to match the flat order of m_params.
    // Columns a and b with two rows give INSERT INTO t ("a", "b") VALUES (?1, ?2), (?3, ?4).
    std::string statement(std::size_t rows) const {
        std::string sql = "INSERT INTO " + m_target + " (";
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            sql += (c ? ", " : "") + store::quoteName(m_columns[c]);
        sql += ") VALUES ";
        std::size_t n = 1;
        for (std::size_t r = 0; r < rows; ++r) {
            sql += r ? ", (" : "(";
            for (std::size_t c = 0; c < m_columns.size(); ++c)
                sql += (c ? ", ?" : "?") + std::to_string(n++);
            sql += ")";
        }
        return detail::forBackend(m_db, sql);
    }

    store::Database& m_db;
    std::string m_target;
    std::vector<std::string> m_columns;
    store::Params m_params;
    std::size_t m_rows = 0;
};

struct Account {
    const char* code;
    const char* name;
    const char* category;
    const char* side;
};

// The accounts every generated row refers to, one per role of the record.
constexpr std::array<Account, 10> Accounts = {{
    {"1601", "固定资产", "1", "D"},
    {"1602", "累计折旧", "1", "C"},
    {"1604", "在建工程", "1", "D"},
    {"1606", "固定资产清理", "1", "D"},
    {"1603", "固定资产减值准备", "1", "C"},
    {"222101", "应交增值税-进项税额", "2", "C"},
    {"222102", "应交增值税-销项税额", "2", "C"},
    {"2202", "应付账款", "2", "C"},
    {"660201", "管理费用-折旧费", "5", "D"},
    {"6301", "营业外收入", "5", "C"},
}};

std::int64_t count(store::Database& db, const std::string& table) {
    const store::ResultSet r = db.query("SELECT COUNT(*) FROM " + table);
    return std::get<std::int64_t>(r.rows.at(0).at(0));
}

} // namespace

GeneratedCounts generateCompany(store::Database& db, std::string_view company, std::size_t rows) {
    // Ten natures times 46656 three-digit codes each gives 466560 rows, the most for which every
    // type code stays unique.
    const std::size_t capacity = Natures.size() * 36 * 36 * 36;
    if (rows > capacity)
        throw store::StoreError(db.backend(), store::ErrorKind::Usage, "",
                                "at most " + std::to_string(capacity) + " rows can be generated",
                                "");
    createSystemSchema(db);
    createCompanySchema(db, company);
    const std::string schema = store::quoteName(store::Database::companySchema(company));
    const std::string ajsmb = schema + ".\"AJSMB\"";
    const std::string cmsmq = schema + ".\"CMSMQ\"";
    const std::string actma = schema + ".\"ACTMA\"";
    // This runs after the schemas are created, so a new company passes; any existing rows could
    // collide with the generated keys.
    if (count(db, ajsmb) != 0 || count(db, cmsmq) != 0 || count(db, actma) != 0)
        throw store::StoreError(db.backend(), store::ErrorKind::Usage, "",
                                "company " + std::string(company) + " already holds data", "");

    GeneratedCounts counts;
    {
        store::Transaction transaction(db);
        BatchInserter accounts(db, actma, {"MA001", "MA002", "MA004", "MA005", "MA006", "MA008"});
        for (const Account& a : Accounts)
            accounts.add({a.code, a.name, a.category, a.side, std::int64_t{1}, "Y"});
        accounts.flush();
        counts.accounts = Accounts.size();

        BatchInserter types(db, cmsmq, {"MQ001", "MQ002", "MQ003", "MQ004", "MQ005", "MQ006"});
        types.add({"V001", "记账凭证", "91", "记账凭证", "1", "ACT"});
        types.add({"V002", "转账凭证", "91", "转账凭证", "1", "ACT"});
        counts.documentTypes = 2;

        BatchInserter settings(
            db, ajsmb,
            {"MB001", "MB002",  "MB002C",  "MB003",   "MB003C",    "MB005",       "MB006", "MB006C",
             "MB007", "MB007C", "MB012",   "MB012C",  "MB018",     "MB019",       "MB020", "MB021",
             "MB022", "MB048",  "COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "FLAG"});
        // Take row i = 23: nature 3, code36(2) = "002", type "3002", voucher V002 because i is
        // odd, and counter account Accounts[3] because 23 % 5 = 3. Each row also adds its own
        // CMSMQ type, so documentTypes ends as rows + 2.
        for (std::size_t i = 0; i < rows; ++i) {
            const std::size_t nature = i % Natures.size();
            const std::string code = code36(i / Natures.size());
            const std::string type = std::string(1, "0123456789"[nature]) + code;
            const std::string name = std::string(NatureNames[nature]) + code;
            types.add({type, name, Natures[nature], name, "", "AST"});
            // Only the first five accounts rotate as the counter account; Accounts[5] and
            // Accounts[7] are the same for every row.
            const Account& counter = Accounts[i % 5];
            settings.add({Natures[nature],
                          type,
                          name,
                          (i % 2) ? "V002" : "V001",
                          (i % 2) ? "转账凭证" : "记账凭证",
                          "1",
                          counter.code,
                          counter.name,
                          Accounts[5].code,
                          Accounts[5].name,
                          Accounts[7].code,
                          Accounts[7].name,
                          "123",
                          "生成的单别 " + std::to_string(i + 1),
                          "1",
                          "N",
                          "12",
                          (i % 2) ? "2" : "1",
                          std::string(company),
                          "DS",
                          "ADMIN",
                          "20240101120000000",
                          1.0});
        }
        // Both inserters are flushed before the commit so that each one's last partial batch is
        // written.
        types.flush();
        settings.flush();
        counts.documentTypes += rows;
        counts.settings = rows;
        transaction.commit();
    }
    {
        store::Transaction transaction(db);
        const std::string id(company);
        // ?1 fills both COMPANY_ID and DB_NAME, so the database name equals the code. An existing
        // registration is kept unchanged.
        db.execute(detail::forBackend(db, "INSERT INTO \"sys\".\"COMPANIES\" (\"COMPANY_ID\", "
                                          "\"NAME\", \"DB_NAME\") VALUES (?1, ?2, ?1) "
                                          "ON CONFLICT DO NOTHING"),
                   {id, "合成数据公司 " + id});
        // The SELECT yields a row only when user DS exists, so without DS no access row is
        // written.
        db.execute(detail::forBackend(db, "INSERT INTO \"sys\".\"USER_COMPANIES\" (\"USER_ID\", "
                                          "\"COMPANY_ID\") SELECT \"USER_ID\", ?1 FROM "
                                          "\"sys\".\"USERS\" WHERE \"USER_ID\" = 'DS' "
                                          "ON CONFLICT DO NOTHING"),
                   {id});
        transaction.commit();
    }
    return counts;
}

} // namespace kormel::schema
