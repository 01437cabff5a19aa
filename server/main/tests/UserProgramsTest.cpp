#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ServicesFixture.h"
#include "kormel/services/KormelServices.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;

// code -> rights mask of a UserPrograms answer, checking its shape on the way.
std::map<std::string, int> rightsByCode(const rt::Variant& table) {
    std::map<std::string, int> out;
    if (table.IsEmpty())
        return out;
    EXPECT_EQ(rt::VarArrayDimCount(table), 2);
    EXPECT_EQ(rt::VarArrayHighBound(table, 2), 2);
    for (int i = rt::VarArrayLowBound(table, 1); i <= rt::VarArrayHighBound(table, 1); ++i)
        out[rt::VarArrayGet(table, {i, 0}).AsString()] = rt::VarArrayGet(table, {i, 2}).AsInteger();
    return out;
}

class UserProgramsTest : public DemoStoreTest {
protected:
    void SetUp() override {
        DemoStoreTest::SetUp();
        // WANG holds a rights row for AJSI05 without the run right; SUN may not use DEMO.
        for (
            const char* sql :
            {R"(INSERT INTO "sys"."USERS" ("USER_ID","NAME","GROUP_ID") VALUES ('WANG','w','ACCT'))",
             R"(INSERT INTO "sys"."USER_COMPANIES" ("USER_ID","COMPANY_ID") VALUES ('WANG','DEMO'))",
             R"(INSERT INTO "sys"."PROGRAM_RIGHTS" ("SUBJECT_KIND","SUBJECT_ID","PROGRAM_ID","ACTIONS") VALUES ('U','WANG','AJSI05','NYYYYYYYYNNN'))",
             R"(INSERT INTO "sys"."USERS" ("USER_ID","NAME","GROUP_ID") VALUES ('SUN','s','ADMIN'))",
             R"(INSERT INTO "sys"."USERS" ("USER_ID","NAME","GROUP_ID","DISABLED") VALUES ('QIAN','q','ADMIN','Y'))",
             R"(INSERT INTO "sys"."USER_COMPANIES" ("USER_ID","COMPANY_ID") VALUES ('QIAN','DEMO'))"})
            m_db->execute(sql);
        registerInProcessServices(m_config);
        m_trusted = rt::CreateOleObject(kServicesProgID);
    }
    void TearDown() override { rt::UnregisterProgID(kServicesProgID); }

    rt::Variant sessionObject(const std::string& user) {
        auto db = store::Database::open(m_config);
        auto company = findCompany(*db, "DEMO");
        return rt::CreateAutoObject<TKormelServices>(std::move(db),
                                                     SessionIdentity{user, *company, false});
    }

    rt::Variant m_trusted;
};

TEST_F(UserProgramsTest, ListsTheProgramsEachUserMayRunWithTheirRights) {
    // Masks are the host's flags: 1 add, 2 delete, 4 query, 8 edit, 16 print, 224 passed on.
    struct Case {
        const char* user;
        std::map<std::string, int> programs;
    };
    const Case cases[] = {
        // The administrators' group runs everything with every right.
        {"DS", {{"ACTI03", 255}, {"AJSI05", 255}, {"CMSI11", 255}}},
        // The group's row for AJSI05 (run, edit, delete, print, add).
        {"LIN", {{"AJSI05", 255}}},
        // The user's own row wins over the group's: run, print only (query comes with running).
        {"ZHAO", {{"AJSI05", 4 | 16 | 224}}},
        // A rights row without the run right lists nothing.
        {"WANG", {}},
        // Not allowed in the company, disabled, unknown.
        {"SUN", {}},
        {"QIAN", {}},
        {"NOBODY", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        std::vector<rt::Variant> args{c.user, "DEMO"};
        EXPECT_EQ(rightsByCode(m_trusted.Invoke("UserPrograms", args)), c.programs);
    }
}

TEST_F(UserProgramsTest, NamesComeInTheCompanysCodePageInCodeOrder) {
    std::vector<rt::Variant> args{"DS", "demo"};
    rt::Variant table = m_trusted.Invoke("UserPrograms", args);
    ASSERT_EQ(rt::VarArrayHighBound(table, 1), 2);
    EXPECT_EQ(rt::VarArrayGet(table, {0, 0}).AsString(), "ACTI03");
    EXPECT_EQ(rt::VarArrayGet(table, {1, 0}).AsString(), "AJSI05");
    EXPECT_EQ(rt::VarArrayGet(table, {1, 1}).AsString(),
              rt::Utf8ToAnsi("固定资产单据性质设置", 936));
}

TEST_F(UserProgramsTest, ASessionAnswersForItsOwnUserOnly) {
    rt::Variant zhao = sessionObject("ZHAO");
    std::vector<rt::Variant> none;
    EXPECT_EQ(rightsByCode(zhao.Invoke("UserPrograms", none)),
              (std::map<std::string, int>{{"AJSI05", 244}}));
    std::vector<rt::Variant> self{"ZHAO", "demo"};
    EXPECT_EQ(rightsByCode(zhao.Invoke("UserPrograms", self)).size(), 1u);

    struct Refused {
        const char* what;
        std::vector<rt::Variant> args;
    };
    for (Refused r : {Refused{"another user", {"DS", "DEMO"}},
                      Refused{"the user in other case", {"zhao", "DEMO"}},
                      Refused{"another company", {"ZHAO", "OTHER"}}}) {
        SCOPED_TRACE(r.what);
        EXPECT_THROW(zhao.Invoke("UserPrograms", r.args), rt::Exception);
    }
    // The trusted object cannot guess whom it is asked about.
    std::vector<rt::Variant> anonymous;
    EXPECT_THROW(m_trusted.Invoke("UserPrograms", anonymous), rt::Exception);
    std::vector<rt::Variant> unknownCompany{"DS", "NOSUCH"};
    EXPECT_THROW(m_trusted.Invoke("UserPrograms", unknownCompany), rt::Exception);
}

} // namespace
} // namespace kormel::services
