// The demo company: creation on both backends, repeat runs, and the data the module relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SchemaFixture.h"
#include "kormel/schema/Demo.h"
#include "kormel/schema/Login.h"
#include "kormel/schema/Schema.h"

namespace kormel::schema::tests {
namespace {

// Returns the string a value holds, or an empty string when it holds anything else, null included.
std::string text(const store::Value& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

class DemoCompany : public StoreTest {
protected:
    // Every test starts from a store where initDemo has just created the demo. A fatal failure
    // here makes gtest skip the test body.
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(DemoResult::Created, initDemo(*db));
    }

    // Runs the text through the fixture's sql() before the query and returns only the rows.
    std::vector<std::vector<store::Value>> rows(const std::string& text,
                                                const store::Params& params = {}) {
        return db->query(sql(text), params).rows;
    }
};

TEST_P(DemoCompany, SecondRunChangesNothingAndAnotherConnectionSeesTheData) {
    // This edit must survive the second initDemo, which shows the repeat run finds the existing
    // demo and does not reload it.
    db->execute("UPDATE \"c_demo\".\"AJSMB\" SET \"MB019\" = 'changed' WHERE \"MB002\" = '1101'");
    auto other = store::Database::open(config);
    // A second Database opened on the same config must both see the demo as existing and read the
    // first connection's update.
    EXPECT_EQ(DemoResult::AlreadyExists, initDemo(*other));
    const store::ResultSet r =
        other->query("SELECT \"MB019\" FROM \"c_demo\".\"AJSMB\" WHERE \"MB002\" = '1101'");
    ASSERT_EQ(1u, r.rows.size());
    EXPECT_EQ("changed", text(r.rows[0][0]));
}

TEST_P(DemoCompany, RowCounts) {
    struct Count {
        const char* table;
        std::int64_t rows;
    };
    // Exact row counts per table; each one is traced so a failure names its table.
    for (const Count& c : {Count{"\"c_demo\".\"AJSMB\"", 30}, Count{"\"sys\".\"COMPANIES\"", 1},
                           Count{"\"sys\".\"USERS\"", 5}, Count{"\"sys\".\"USER_GROUPS\"", 2},
                           Count{"\"c_demo\".\"CMSMF\"", 4}, Count{"\"c_demo\".\"ADMNH\"", 1}}) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(c.rows, scalar(std::string("SELECT COUNT(*) FROM ") + c.table));
    }
}

// Every nature has types, at least one of them still free for a new setting, and a type of
// another nature so a wrong pairing can be tried.
TEST_P(DemoCompany, EveryNatureHasConfiguredAndFreeDocumentTypes) {
    for (const char* nature : {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "CC", "CD", "CE"}) {
        SCOPED_TRACE(nature);
        // Each nature has at least one row in AJSMB.
        EXPECT_GE(scalar("SELECT COUNT(*) FROM \"c_demo\".\"AJSMB\" WHERE \"MB001\" = ?1",
                         {std::string(nature)}),
                  1);
        // Each nature also needs a CMSMQ type with MQ007 = 'Y' that no AJSMB row of that nature
        // uses yet.
        EXPECT_GE(scalar("SELECT COUNT(*) FROM \"c_demo\".\"CMSMQ\" q WHERE q.\"MQ003\" = ?1 AND "
                         "q.\"MQ007\" = 'Y' AND NOT EXISTS (SELECT 1 FROM \"c_demo\".\"AJSMB\" m "
                         "WHERE m.\"MB001\" = q.\"MQ003\" AND m.\"MB002\" = q.\"MQ001\")",
                         {std::string(nature)}),
                  1);
    }
}

// What the code checks would answer for the stored rows: every type exists for its nature and
// every voucher type is a general accounting voucher type.
TEST_P(DemoCompany, StoredSettingsPassTheirOwnCodeChecks) {
    // Each AJSMB row's MB002 must exist in CMSMQ for its nature MB001, with MQ002 equal to MB002C.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_demo\".\"AJSMB\" m WHERE NOT EXISTS (SELECT 1 "
                        "FROM \"c_demo\".\"CMSMQ\" q WHERE q.\"MQ001\" = m.\"MB002\" AND "
                        "q.\"MQ003\" = m.\"MB001\" AND q.\"MQ002\" = m.\"MB002C\")"));
    // MB003 must be a CMSMQ row of nature '91' with MQ005 = '1' and MQ002 equal to MB003C.
    EXPECT_EQ(0,
              scalar("SELECT COUNT(*) FROM \"c_demo\".\"AJSMB\" m WHERE NOT EXISTS (SELECT 1 "
                     "FROM \"c_demo\".\"CMSMQ\" q WHERE q.\"MQ001\" = m.\"MB003\" AND "
                     "q.\"MQ003\" = '91' AND q.\"MQ005\" = '1' AND q.\"MQ002\" = m.\"MB003C\")"));
    // Each of these fields, when not null, must name an ACTMA account with MA008 and MA009 both
    // 'Y', whose MA002 equals the companion field ending in C. For example, MB006 is checked
    // together with MB006C.
    for (const char* field :
         {"MB006", "MB007", "MB008", "MB012", "MB013", "MB014", "MB015", "MB016"}) {
        SCOPED_TRACE(field);
        const std::string f = std::string("\"") + field + "\"";
        const std::string name = std::string("\"") + field + "C\"";
        EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_demo\".\"AJSMB\" m WHERE m." + f +
                            " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"c_demo\".\"ACTMA\" a "
                            "WHERE a.\"MA001\" = m." +
                            f +
                            " AND a.\"MA009\" = 'Y' AND "
                            "a.\"MA008\" = 'Y' AND a.\"MA002\" = m." +
                            name + ")"));
    }
}

// The accounts each nature needs before the form lets a record be saved.
TEST_P(DemoCompany, StoredSettingsMeetTheRequiredAccountsOfTheirNature) {
    struct Rule {
        const char* natures;
        const char* missing;
    };
    // Each rule pairs a list of natures with a condition that marks a missing account. Any row
    // matching both counts as a failure.
    const std::vector<Rule> rules = {
        {"'C0','C2','C3','C5','CD'", "\"MB006\" IS NULL"},
        {"'CC'", "\"MB012\" IS NULL OR \"MB013\" IS NULL"},
        {"'C4'", "\"MB008\" IS NULL OR \"MB014\" IS NULL"},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.natures);
        EXPECT_EQ(0, scalar(std::string("SELECT COUNT(*) FROM \"c_demo\".\"AJSMB\" WHERE "
                                        "\"MB001\" IN (") +
                            r.natures + ") AND (" + r.missing + ")"));
    }
}

// The account tree the pick window draws: each account below the top hangs under a summary
// account one level up, every summary account has accounts under it, and the top level has
// no parent.
TEST_P(DemoCompany, TheChartOfAccountsIsATreeOfSummaryAndDetailAccounts) {
    // An account with MA007 set must have a parent whose MA001 equals that MA007, with MA008 = 'N'
    // and an MA006 level exactly one lower.
    EXPECT_EQ(0,
              scalar("SELECT COUNT(*) FROM \"c_demo\".\"ACTMA\" a WHERE a.\"MA007\" <> '' AND NOT "
                     "EXISTS (SELECT 1 FROM \"c_demo\".\"ACTMA\" p WHERE p.\"MA001\" = "
                     "a.\"MA007\" AND p.\"MA008\" = 'N' AND p.\"MA006\" + 1 = a.\"MA006\")"));
    // Every account with MA008 = 'N' must have at least one account whose MA007 names it.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_demo\".\"ACTMA\" p WHERE p.\"MA008\" = 'N' AND "
                        "NOT EXISTS (SELECT 1 FROM \"c_demo\".\"ACTMA\" a WHERE a.\"MA007\" = "
                        "p.\"MA001\")"));
    // Level-1 accounts must have an empty MA007 and all others a non-empty one; this compares with
    // the empty string, not NULL.
    EXPECT_EQ(0, scalar("SELECT COUNT(*) FROM \"c_demo\".\"ACTMA\" WHERE (\"MA006\" = 1 AND "
                        "\"MA007\" <> '') OR (\"MA006\" <> 1 AND \"MA007\" = '')"));
    // At least five summary accounts.
    EXPECT_GE(scalar("SELECT COUNT(*) FROM \"c_demo\".\"ACTMA\" WHERE \"MA008\" = 'N'"), 5);
}

TEST_P(DemoCompany, ProgramRegistryAndSettingsTheModuleReads) {
    // Reads the single registry row for DemoProgram.
    const auto program = rows("SELECT \"MB002\", \"MB003\", \"MB010\", \"MB014\", \"MB015\" FROM "
                              "\"sys\".\"ADMMB\" WHERE \"MB001\" = ?1",
                              {std::string(DemoProgram)});
    ASSERT_EQ(1u, program.size());
    EXPECT_FALSE(text(program[0][0]).empty());
    EXPECT_FALSE(text(program[0][1]).empty()); // a print report name enables printing
    EXPECT_EQ("W", text(program[0][2]));
    EXPECT_EQ("AJSMB", text(program[0][3]));
    EXPECT_EQ("MB001,MB002", text(program[0][4]));

    struct Setting {
        const char* name;
        const char* value;
    };
    for (const Setting& s :
         {Setting{"SYS001", "1"}, Setting{"SYS002", "-"}, Setting{"SYS003", "RMB"}}) {
        SCOPED_TRACE(s.name);
        // Only the settings stored with an empty COMPANY_ID are checked.
        const auto r = rows("SELECT \"VALUE\" FROM \"sys\".\"SYS_SETTINGS\" WHERE "
                            "\"COMPANY_ID\" = '' AND \"NAME\" = ?1",
                            {std::string(s.name)});
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(s.value, text(r[0][0]));
    }
    // The local currency has its decimals.
    EXPECT_EQ(1, scalar("SELECT COUNT(*) FROM \"c_demo\".\"CMSMF\" WHERE \"MF001\" = 'RMB' AND "
                        "\"MF004\" = 2"));
    // The saved conditions keep their control characters.
    const auto saved = rows("SELECT \"VCONDITION\" FROM \"sys\".\"SAVED_CONDITIONS\" WHERE "
                            "\"ACTIVEPAGE\" = 0");
    ASSERT_EQ(1u, saved.size());
    // Compares only the first four characters: "100" followed by the byte 0x07. The rest of the
    // condition is not checked.
    EXPECT_EQ("100\x07", text(saved[0][0]).substr(0, 4));
}

TEST_P(DemoCompany, RightsDifferByUserAndGroup) {
    struct Expect {
        const char* kind;
        const char* subject;
        const char* program;
        const char* owner;
        const char* actions;
    };
    // OWNER_RIGHTS and ACTIONS are compared as whole strings. ZHAO and ZHOU each have their own
    // AJSI05 row, and those rows differ from the ACCT group's row.
    for (const Expect& e : {Expect{"G", "ADMIN", "*", "N", "YYYYYYYYYYYY"},
                            Expect{"G", "ACCT", "AJSI05", "Y", "YYYYYYYYYNNN"},
                            Expect{"U", "ZHAO", "AJSI05", "N", "YNNNNYYYNNNN"},
                            Expect{"U", "ZHOU", "AJSI05", "N", "YNYYYYYYYNNN"}}) {
        SCOPED_TRACE(e.subject);
        const auto r = rows("SELECT \"OWNER_RIGHTS\", \"ACTIONS\" FROM \"sys\".\"PROGRAM_RIGHTS\" "
                            "WHERE \"SUBJECT_KIND\" = ?1 AND \"SUBJECT_ID\" = ?2 AND "
                            "\"PROGRAM_ID\" = ?3",
                            {std::string(e.kind), std::string(e.subject), std::string(e.program)});
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(e.owner, text(r[0][0]));
        EXPECT_EQ(e.actions, text(r[0][1]));
    }
}

// The passwords the README gives for the demo users.
TEST_P(DemoCompany, DocumentedPasswordsLogIn) {
    // Each login must give a ticket that verify maps back to the same user and to the DEMO company
    // database.
    LoginService login(*db);
    for (const auto& [user, password] :
         std::vector<std::pair<std::string, std::string>>{{"DS", "ds-demo"},
                                                          {"LIN", "lin-demo"},
                                                          {"CHEN", "chen-demo"},
                                                          {"ZHAO", "zhao-demo"},
                                                          {"ZHOU", "zhou-demo"}}) {
        SCOPED_TRACE(user);
        const auto ticket = login.login(user, password, "DEMO");
        ASSERT_TRUE(ticket.has_value());
        const auto owner = login.verify(*ticket);
        ASSERT_TRUE(owner.has_value());
        EXPECT_EQ(user, owner->user);
        EXPECT_EQ("DEMO", owner->companyDatabase);
    }
}

TEST(DemoConfig, SqliteFolderIsCreatedFromAConfig) {
    // A SQLite-only check that initDemo works from a config alone: it creates c_demo.db in the
    // folder, then answers AlreadyExists on the second call.
    store::StoreConfig config = freshStore(Backend::Sqlite);
    EXPECT_EQ(DemoResult::Created, initDemo(config));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(config.folder) / "c_demo.db"));
    EXPECT_EQ(DemoResult::AlreadyExists, initDemo(config));
    // The test removes its own folder because no fixture does it here. A failed EXPECT above is
    // non-fatal, so this line is still reached.
    std::filesystem::remove_all(config.folder);
}

// Gives the DemoCompany TEST_P cases their backend parameter; gtest runs such cases only once the
// suite is instantiated.
KORMEL_BOTH_BACKENDS(DemoCompany);

} // namespace
} // namespace kormel::schema::tests
