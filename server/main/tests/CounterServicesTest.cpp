/*
 * Tests the services that run client-written SQL for the demo company. simpleSql must translate
 * the client's SELECT spellings, pick the listed columns, and refuse texts that reach protected
 * tables, other companies or writes. transactionSql may only delete the session company's
 * attachments, as a whole batch. queryUdfData binds values into value queries. The remaining tests
 * cover per-user options stored by scope and read as XML, system settings, and coded messages
 * checked for both languages and placeholder counts. TransactionSqlTest first adds another
 * company's attachment with the same key as a demo record.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "kormel/store/StoreError.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;
using testing::text;

// One simpleSql case: the SQL text, the columns asked for, the expected row count and the first
// value of the first row.
struct SelectCase {
    const char* sql;
    std::vector<std::string> columns;
    std::size_t rows;
    const char* first; // first value of the first row
};

// The texts cover the client's spellings: upper and lower case, top 1, a $$ table with an alias,
// AS aliases, SELECT * and a company named before the table.
const SelectCase kSelectCases[] = {
    // The client's own texts.
    {"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='AJSI05'",
     {"MB002", "MB011", "MB012", "MB013"},
     1,
     "固定资产单据性质设置"},
    {"select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='RMB'",
     {"MF001", "MF003", "MF004", "MF005", "MF006"},
     1,
     "RMB"},
    {"SELECT MR004,MR005 FROM ADMMR WHERE MR001= 'AJSI05' ORDER BY MR011",
     {"MR004", "MR005"},
     3,
     "MB002"},
    {"SELECT * FROM ADMMR AS ADMMR  WHERE MR001='AJSI05' and (MR004='MB003' or "
     "MR005='MB003')  order by MR011",
     {"MR002", "MR003", "MR004", "MR005", "MR006", "MR007", "MR008", "MR009", "MR010", "MR011"},
     1,
     "凭证单别设置"},
    // The company by name, and columns picked from the result in the caller's order.
    {"SELECT MQ001, MQ002 FROM DEMO..CMSMQ WHERE MQ003 = '91' ORDER BY MQ001",
     {"MQ002", "MQ001"},
     5,
     "记账凭证"},
    {"SELECT MQ001 FROM $$CMSMQ WHERE MQ001 = 'none'", {"MQ001"}, 0, ""},
};

TEST_F(DemoStoreTest, SimpleSqlAnswersRowsInTheListedColumnOrder) {
    for (const auto& c : kSelectCases) {
        SCOPED_TRACE(c.sql);
        // The first value is that of the first listed column; with MQ002 listed before MQ001 and
        // ORDER BY MQ001, it is the name of the lowest code.
        Rows rows = m_services->simpleSql(c.sql, c.columns);
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows) {
            // Every row holds exactly the listed columns, including the SELECT * case that lists
            // ten.
            ASSERT_EQ(rows[0].size(), c.columns.size());
            EXPECT_EQ(text(rows[0][0]), c.first);
        }
    }
}

TEST_F(DemoStoreTest, SimpleSqlRefusesHostileTexts) {
    const char* hostile[] = {
        "SELECT * FROM USERS",                                      // passwords
        "SELECT TICKET_HASH FROM TICKETS",                          // tickets
        "SELECT * FROM SAVED_CONDITIONS",                           // other users' conditions
        "SELECT * FROM ATTACH",                                     // other companies' rows
        "SELECT MQ001 FROM OTHER..CMSMQ",                           // another company
        "SELECT MQ001 FROM c_other.CMSMQ",                          // its schema by name
        "DELETE FROM $$CMSMQ WHERE MQ001 = '1101'",                 // a write
        "SELECT MQ001 FROM $$CMSMQ; DELETE FROM $$CMSMQ WHERE 1=1", // stacked
        "SELECT MQ001 FROM $$CMSMQ WHERE MQ001 = '' OR 1=1 --'",    // fine alone, but ...
    };
    // The loop stops one short: the last text is valid SQL and is checked after the loop.
    for (std::size_t i = 0; i + 1 < std::size(hostile); ++i) {
        SCOPED_TRACE(hostile[i]);
        // Each of these refusals surfaces as a store::StoreError.
        EXPECT_THROW(m_services->simpleSql(hostile[i], {}), store::StoreError);
    }
    // ... a trailing comment stays a comment: the text reads the company's own table only.
    EXPECT_EQ(m_services->simpleSql(hostile[std::size(hostile) - 1], {}).size(),
              m_services->simpleSql("SELECT MQ001 FROM $$CMSMQ", {}).size());
    // Asking for a column the result does not have is a ServiceError.
    EXPECT_THROW(m_services->simpleSql("SELECT MQ001 FROM $$CMSMQ", {"NOPE"}), ServiceError);
}

class TransactionSqlTest : public DemoStoreTest {
protected:
    void SetUp() override {
        // The base setup runs first so that m_db is open before the extra row goes in.
        DemoStoreTest::SetUp();
        // The same record key attached in another company.
        m_db->execute("INSERT INTO \"sys\".\"ATTACH\" (\"PARENT\", \"COMPANYID\", \"KEYVALUES\", "
                      "\"SEQNO\") VALUES ('AJSI05', 'OTHER', 'C0||1101', 1)");
    }
    // The company's attachments of one record (the demo's C0 1101 unless named).
    std::int64_t attachments(const char* company, const char* key = "C0||1101") {
        // The company and key are bound as parameters, so the || in the key stays part of the
        // value.
        auto rs = m_db->query("SELECT COUNT(*) FROM \"sys\".\"ATTACH\" WHERE \"COMPANYID\" = ?1 "
                              "AND \"KEYVALUES\" = ?2",
                              {std::string(company), std::string(key)});
        // COUNT(*) is read as the int64 alternative; std::get throws if the store answered another
        // type.
        return std::get<std::int64_t>(rs.rows[0][0]);
    }
    // The client's own text: leading spaces, unquoted mixed-case names and a quoted company, with
    // only the company varying.
    static std::string clientDelete(const char* company) {
        return std::string(" DELETE FROM ATTACH  WHERE Parent = 'AJSI05' ") +
               "       AND CompanyID = '" + company + "' " + "       AND KeyValues = 'C0||1101' ";
    }
};

TEST_F(TransactionSqlTest, DeletesTheSessionCompanysAttachments) {
    // The demo has one C0||1101 attachment, and after the delete it has none, while OTHER's copy
    // and the two C0||1103 rows stay.
    m_services->transactionSql({clientDelete("DEMO")});
    EXPECT_EQ(attachments("DEMO"), 0);
    EXPECT_EQ(attachments("OTHER"), 1);
    EXPECT_EQ(attachments("DEMO", "C0||1103"), 2); // another record's stay
}

TEST_F(TransactionSqlTest, NeverTouchesAnotherCompanysRows) {
    m_services->transactionSql({clientDelete("OTHER")});
    // This WHERE would match every row, but OTHER's row survives while both demo records are
    // removed.
    m_services->transactionSql({"DELETE FROM ATTACH WHERE 1 = 1 OR CompanyID = 'OTHER'"});
    EXPECT_EQ(attachments("OTHER"), 1);
    // The second text did remove the session's own rows.
    EXPECT_EQ(attachments("DEMO"), 0);
    EXPECT_EQ(attachments("DEMO", "C0||1103"), 0);
}

TEST_F(TransactionSqlTest, RefusesOtherWritesAndCommitsNothingOfARefusedBatch) {
    const char* refused[] = {
        "DELETE FROM $$AJSMB WHERE MB001 = 'C0'",
        "UPDATE ATTACH SET FILENAME = 'x' WHERE SEQNO = 1",
        "INSERT INTO ATTACH (PARENT, COMPANYID, KEYVALUES, SEQNO) VALUES ('a', 'DEMO', 'k', 9)",
        "DELETE FROM ATTACH",
        "DELETE FROM USERS WHERE USER_ID = 'DS'",
        "SELECT * FROM ATTACH",
        "DELETE FROM ATTACH WHERE SEQNO = 1; DELETE FROM USERS WHERE 1 = 1",
    };
    // The refused texts cover a company table, an UPDATE, an INSERT, an unfiltered DELETE, another
    // table, a SELECT and a stacked batch.
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(m_services->transactionSql({text}));
    }
    // The valid first delete is not committed when the second text is refused, so the demo's one
    // row is still there.
    EXPECT_ANY_THROW(m_services->transactionSql({clientDelete("DEMO"), refused[0]}));
    EXPECT_EQ(attachments("DEMO"), 1);
    auto users = m_db->query("SELECT COUNT(*) FROM \"sys\".\"USERS\"");
    // The user count is expected to stay at five, so the stacked USERS delete did not run.
    EXPECT_EQ(std::get<std::int64_t>(users.rows[0][0]), 5);
}

TEST_F(DemoStoreTest, QueryUdfDataRunsValueQueriesWithTheirParameters) {
    struct Case {
        const char* query;
        std::vector<std::string> values;
        const char* first;
    } cases[] = {
        {"SELECT '固定资产' ", {}, "固定资产"},
        {"SELECT 5 ", {}, "5"},
        {"SELECT MQ004 FROM $$CMSMQ CMSMQ WHERE MQ001 = :1", {"1101"}, "资产取得单(取得)"},
        {"SELECT MQ004 FROM $$CMSMQ CMSMQ WHERE MQ001 = ?", {"9101"}, "记账凭证"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // :1 and ? both take the first value.
        Rows rows = m_services->queryUdfData(c.query, c.values);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(text(rows[0][0]), c.first);
    }
    // A value with no match gives no rows, not an error.
    EXPECT_TRUE(
        m_services->queryUdfData("SELECT MQ004 FROM $$CMSMQ WHERE MQ001 = :1", {"none"}).empty());
    // A value stays a value, whatever it holds.
    for (const char* value : {"1101' OR '1'='1", "1101'; DELETE FROM CMSMQ; --", "1101' --"})
        EXPECT_TRUE(
            m_services->queryUdfData("SELECT MQ004 FROM $$CMSMQ WHERE MQ001 = :1", {value}).empty())
            << value;
    // The same query with a plain value still finds its row, so the empty answers above come from
    // the values alone.
    EXPECT_EQ(
        m_services->queryUdfData("SELECT MQ004 FROM $$CMSMQ WHERE MQ001 = :1", {"1101"}).size(),
        1u);
    // A protected table, a table the service does not list and a write are all refused.
    EXPECT_ANY_THROW(m_services->queryUdfData("SELECT PASSWORD_HASH FROM USERS", {}));
    EXPECT_ANY_THROW(m_services->queryUdfData("SELECT X FROM ONEROW", {})); // not listed
    EXPECT_ANY_THROW(m_services->queryUdfData("DELETE FROM $$CMSMQ WHERE 1=1", {}));
}

TEST_F(DemoStoreTest, UserOptionsAreStoredPerScopeAndReadAsXml) {
    // A stored option reads back wrapped in its section element, and a section with nothing stored
    // reads as "".
    EXPECT_EQ(m_services->userDefine("DS", "AJSI05", "InputSettings003"),
              "<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>");
    EXPECT_EQ(m_services->userDefine("DS", "AJSI05", "InputSettings001"), "");

    m_services->setUserDefine("DS", kAllProgramsScope, "InputSettings002/IsKeepOnAdd", "True");
    m_services->setUserDefine("DS", "AJSI05", "InputSettings002/IsKeepOnAdd", "False");
    // The second all-programs write comes after the program's own value and still does not replace
    // it for AJSI05.
    m_services->setUserDefine("DS", kAllProgramsScope, "InputSettings002/IsKeepOnAdd", "True");
    // The program's own value wins; other programs see the all-programs one.
    EXPECT_EQ(m_services->userDefine("DS", "AJSI05", "InputSettings002"),
              "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>");
    EXPECT_EQ(m_services->userDefine("DS", "CMSI11", "InputSettings002"),
              "<InputSettings002><IsKeepOnAdd>True</IsKeepOnAdd></InputSettings002>");

    const std::string numbers =
        "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>True"
        "</QuantityFieldAutoZero>  <QuantityFieldThousand>True</QuantityFieldThousand>  "
        "<MoneyFieldAutoZero>False</MoneyFieldAutoZero>  <MoneyFieldThousand>False"
        "</MoneyFieldThousand></NumberFieldsSetting>";
    // The "." key stores a whole XML fragment in the all-programs scope, and it reads back
    // exactly, spacing included.
    m_services->setUserDefine("DS", kAllProgramsScope, ".", numbers);
    EXPECT_EQ(m_services->userDefine("DS", "AJSI05", "NumberFieldsSetting"), numbers);

    // Text values are escaped on reading, so a<b&c comes back as a&lt;b&amp;c.
    m_services->setUserDefine("DS", "AJSI05", "InputSettings004/FastInputEnabled", "a<b&c");
    EXPECT_EQ(m_services->userDefine("DS", "AJSI05", "InputSettings004"),
              "<InputSettings004><FastInputEnabled>a&lt;b&amp;c</FastInputEnabled>"
              "</InputSettings004>");
}

TEST_F(DemoStoreTest, UserOptionsRefuseOtherUsersAndBadKeys) {
    // Another user's options are refused for both reading and writing.
    EXPECT_THROW(m_services->userDefine("LIN", "AJSI05", "InputSettings002"), ServiceError);
    EXPECT_THROW(m_services->setUserDefine("LIN", "AJSI05", "A/B", "x"), ServiceError);
    // A key must be Section/Name with both parts present and plain.
    for (const char* key : {"NoSlash", "/Name", "Section/", "Sec tion/N", "A/B;C"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(m_services->setUserDefine("DS", "AJSI05", key, "x"), ServiceError);
    }
    // The "." key needs XML; plain text is refused.
    EXPECT_THROW(m_services->setUserDefine("DS", kAllProgramsScope, ".", "no xml"), ServiceError);
}

TEST_F(DemoStoreTest, SystemSettingsTakeTheCompanysOwnRowsOverTheDefaults) {
    auto settings = m_services->systemSettings();
    auto value = [&](const std::string& name) {
        for (const auto& [n, v] : settings)
            if (n == name)
                return v;
        return std::string("<absent>");
    };
    EXPECT_EQ(value("SYS001"), "1");
    EXPECT_EQ(value("SYS002"), "-");
    EXPECT_EQ(value("ZEV002"), "演示公司");
    // The name and value pairs come back sorted.
    EXPECT_TRUE(std::is_sorted(settings.begin(), settings.end()));
}

TEST_F(DemoStoreTest, EveryCodedMessageHasBothLanguagesAndFitsItsArguments) {
    struct Case {
        const char* kind;
        const char* code;
        int arguments; // "%s" the callers pass
    } cases[] = {
        {"C", "000001", 0}, {"D", "000001", 0}, {"E", "000001", 1}, {"W", "000001", 1},
        {"C", "000002", 0}, {"D", "000002", 0}, {"E", "000002", 1}, {"E", "000003", 1},
        {"C", "000004", 0}, {"E", "000004", 0}, {"W", "000004", 1}, {"E", "000005", 0},
        {"W", "000005", 1}, {"E", "000007", 0}, {"E", "000008", 0}, {"E", "000015", 0},
        {"E", "000016", 0}, {"E", "000032", 1}, {"E", "000033", 0}, {"E", "000037", 1},
        {"E", "000038", 0}, {"E", "100002", 0}, {"E", "100007", 0}, {"E", "100009", 0},
        {"W", "100079", 1}, {"E", "100187", 0}, {"E", "100280", 2}, {"E", "100288", 2},
        {"E", "200570", 0}, {"E", "200571", 1}, {"E", "200820", 0},
    };
    // This counts non-overlapping "%s" markers, stepping two characters past each one found.
    auto placeholders = [](const std::string& t) {
        int n = 0;
        for (std::size_t p = t.find("%s"); p != std::string::npos; p = t.find("%s", p + 2))
            ++n;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.code);
        std::string chinese = m_services->message(c.kind, c.code, "936");
        std::string english = m_services->message(c.kind, c.code, "437");
        ASSERT_FALSE(chinese.empty());
        ASSERT_FALSE(english.empty());
        // A template that is exactly "%s" is the same in both languages, so only the other
        // templates must differ.
        if (chinese != "%s") { // the bare pass-through templates are the same in both
            EXPECT_NE(chinese, english);
        }
        EXPECT_EQ(placeholders(chinese), c.arguments);
        EXPECT_EQ(placeholders(english), c.arguments);
        // Code page 950 is expected to give the same text as 936.
        EXPECT_EQ(m_services->message(c.kind, c.code, "950"), chinese);
    }
}

TEST_F(DemoStoreTest, MessageKindFallbacks) {
    // "T" reads the "E" text; a kind without a text of its own falls back to the code's "E".
    EXPECT_EQ(m_services->message("T", "000032", "936"), m_services->message("E", "000032", "936"));
    EXPECT_EQ(m_services->message("I", "000003", "437"), m_services->message("E", "000003", "437"));
    // A code with no text in any kind gives "".
    EXPECT_EQ(m_services->message("E", "999999", "936"), "");
}

} // namespace
} // namespace kormel::services
