// A store with the system schema, one company DEMO (code page 936) and the document-type
// program, on either backend; sessions and client datasets over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "kormel/app/Session.h"
#include "kormel/schema/Schema.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/store/Database.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/RemoteServer.h"

namespace kormel::app::tests {

using schema::testing::backendName;
using store::Backend;

// The login array as the client sends it.
inline rt::Variant loginArray(const char* program, const char* user, const char* company,
                              const char* database) {
    // Six elements: program, user, company and database, then two flag texts that this helper
    // always sends as True and False.
    return rt::VarArrayOf({rt::Variant(program), rt::Variant(user), rt::Variant(company),
                           rt::Variant(database), rt::Variant("True"), rt::Variant("False")});
}

// Owns one test store. setUpStore must run before any other member, and tearDownStore ends the
// store's life.
class AppFixture {
public:
    void setUpStore(Backend backend) {
        // freshStore gives the configuration of an empty store for the backend. Everything the
        // tests read is created in it here.
        config = schema::testing::freshStore(backend, "kormel-app");
        db = store::Database::open(config);
        schema::createSystemSchema(*db);
        // Only DEMO gets company tables. OTHER is only a COMPANIES row, and its DB_NAME OTHERDB
        // lets login tests name a database that belongs to another company.
        schema::createCompanySchema(*db, "DEMO");
        // The users cover each login outcome. ADMIN is in group ADM, also a member of VIEW, and
        // granted DEMO. READER is in VIEW and granted DEMO. GONE is disabled. STRANGER has no
        // USER_COMPANIES row. ADM holds a '*' program-rights row, while VIEW holds a row for
        // AJSI05 only. The ADMMB row links AJSI05 to table AJSMB with key MB001,MB002.
        const char* statements[] = {
            R"(INSERT INTO sys."COMPANIES" ("COMPANY_ID","NAME","DB_NAME","CODE_PAGE") VALUES ('DEMO','Demo','DEMO','936'))",
            R"(INSERT INTO sys."COMPANIES" ("COMPANY_ID","NAME","DB_NAME","CODE_PAGE") VALUES ('OTHER','Other','OTHERDB','936'))",
            R"(INSERT INTO sys."USER_GROUPS" ("GROUP_ID","NAME") VALUES ('ADM','Admins'))",
            R"(INSERT INTO sys."USER_GROUPS" ("GROUP_ID","NAME") VALUES ('VIEW','Viewers'))",
            R"(INSERT INTO sys."USERS" ("USER_ID","NAME","GROUP_ID") VALUES ('ADMIN','Admin','ADM'))",
            R"(INSERT INTO sys."USERS" ("USER_ID","NAME","GROUP_ID") VALUES ('READER','Reader','VIEW'))",
            R"(INSERT INTO sys."USERS" ("USER_ID","NAME","GROUP_ID","DISABLED") VALUES ('GONE','Gone','ADM','Y'))",
            R"(INSERT INTO sys."USERS" ("USER_ID","NAME","GROUP_ID") VALUES ('STRANGER','Stranger','ADM'))",
            R"(INSERT INTO sys."USER_GROUP_MEMBERS" ("USER_ID","GROUP_ID") VALUES ('ADMIN','VIEW'))",
            R"(INSERT INTO sys."USER_COMPANIES" ("USER_ID","COMPANY_ID") VALUES ('ADMIN','DEMO'))",
            R"(INSERT INTO sys."USER_COMPANIES" ("USER_ID","COMPANY_ID") VALUES ('READER','DEMO'))",
            R"(INSERT INTO sys."USER_COMPANIES" ("USER_ID","COMPANY_ID") VALUES ('GONE','DEMO'))",
            R"(INSERT INTO sys."PROGRAM_RIGHTS" ("SUBJECT_KIND","SUBJECT_ID","PROGRAM_ID","RIGHT30","OWNER_RIGHTS","ACTIONS","GROUP_ACTIONS","OTHER_ACTIONS") VALUES ('G','ADM','*','Y','N','YYYYYYYYYYYY','YYYYYYY','YYYYYYY'))",
            R"(INSERT INTO sys."PROGRAM_RIGHTS" ("SUBJECT_KIND","SUBJECT_ID","PROGRAM_ID","RIGHT30","OWNER_RIGHTS","ACTIONS","GROUP_ACTIONS","OTHER_ACTIONS") VALUES ('G','VIEW','AJSI05','N','N','YNNNNYNNNNNN','NNNNNNN','NNNNNNN'))",
            R"(INSERT INTO sys."SYS_SETTINGS" ("COMPANY_ID","NAME","VALUE") VALUES ('','MAX_RECORD','20'))",
            R"(INSERT INTO sys."ADMMB" ("MB001","MB002","MB014","MB015") VALUES ('AJSI05','Document types','AJSMB','MB001,MB002'))",
        };
        for (const char* s : statements)
            db->execute(s);
    }

    void tearDownStore() {
        // The database is closed before its store is removed. Resetting an empty pointer, as after
        // a setUp that failed before open, does nothing.
        db.reset();
        schema::testing::removeStore(config);
    }

    // Adds document-type rows: nature, type, remark (nullable), flag.
    void addRow(const std::string& nature, const std::string& type, const char* remark,
                double flag = 1) {
        // Values are spliced into the SQL text as quoted literals. A null remark gives NULL, and
        // flag goes through std::to_string, so 0.5 becomes 0.500000.
        db->execute(R"(INSERT INTO "c_demo"."AJSMB" ("MB001","MB002","MB019","FLAG") VALUES ()" +
                    std::string("'") + nature + "','" + type + "'," +
                    (remark ? "'" + std::string(remark) + "'" : std::string("NULL")) + "," +
                    std::to_string(flag) + ")");
    }

    // A session as the in-process server makes it, logged in as the user.
    std::shared_ptr<TKormelSession> session(const char* user = "ADMIN") {
        SessionContext context;
        context.store = config;
        // trusted marks the in-process path, where Connect needs no authenticated user.
        context.trusted = true;
        auto s = std::make_shared<TKormelSession>(context);
        // Connect answers 0 on acceptance. Any other code is a refusal, and it is turned into an
        // exception so a fixture caller never goes on with an unconnected session.
        const int answer = s->Connect(loginArray("AJSI05", user, "DEMO", "DEMO"));
        if (answer != 0)
            throw std::runtime_error("login refused: " + std::to_string(answer));
        return s;
    }

    // A client dataset on a provider of the session.
    struct Client {
        // Declared before data, so data is destroyed first and never outlives the connection it
        // reads through.
        std::unique_ptr<rt::TLocalConnection> connection;
        std::unique_ptr<rt::TClientDataSet> data;
    };
    Client client(const std::shared_ptr<TKormelSession>& s, const char* provider = "pvdMain",
                  int packetRecords = 10) {
        Client c;
        c.connection = std::make_unique<rt::TLocalConnection>();
        // The session is handed to the connection as a dispatch reference, the way a client
        // reaches an application server.
        c.connection->SetAppServer(rt::Variant(rt::DispatchRef(s)));
        c.data = std::make_unique<rt::TClientDataSet>(nullptr);
        c.data->SetRemoteServer(c.connection.get());
        c.data->SetProviderName(provider);
        // packetRecords is the number of rows per fetch. The tests pass -1 to read every row in
        // the first fetch.
        c.data->SetPacketRecords(packetRecords);
        return c;
    }

    std::string storedText(const std::string& sql) {
        // Reads only the first column of the first row. The markers <no row>, <null> and <other>
        // keep a missing row, a NULL and a non-text value apart from any stored text.
        const auto r = db->query(sql);
        if (r.rows.empty())
            return "<no row>";
        const auto& v = r.rows[0][0];
        if (const auto* s = std::get_if<std::string>(&v))
            return *s;
        return std::holds_alternative<std::monostate>(v) ? "<null>" : "<other>";
    }

    std::int64_t count(const std::string& where = "1=1") {
        // where is appended as raw SQL after WHERE. The default 1=1 counts every document-type row
        // of DEMO.
        const auto r = db->query(R"(SELECT COUNT(*) FROM "c_demo"."AJSMB" WHERE )" + where);
        // at() throws if no row comes back, and get throws if COUNT(*) is not read as an integer.
        return std::get<std::int64_t>(r.rows.at(0).at(0));
    }

    store::StoreConfig config;
    std::unique_ptr<store::Database> db;
};

// The fixture on both backends.
class AppTest : public ::testing::TestWithParam<Backend>, public AppFixture {
protected:
    void SetUp() override {
        // A failure while building the store becomes a test failure carrying its message, instead
        // of an exception escaping the test.
        try {
            setUpStore(GetParam());
        } catch (const std::exception& e) {
            GTEST_FAIL() << e.what();
        }
    }
    // Runs whether or not SetUp succeeded, so the store is removed in either case.
    void TearDown() override { tearDownStore(); }
};

// The fixture on SQLite only, for what does not depend on the backend.
class AppSqliteTest : public ::testing::Test, public AppFixture {
protected:
    void SetUp() override {
        try {
            setUpStore(Backend::Sqlite);
        } catch (const std::exception& e) {
            GTEST_FAIL() << e.what();
        }
    }
    void TearDown() override { tearDownStore(); }
};

} // namespace kormel::app::tests
