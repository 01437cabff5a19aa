/*
 * Tests a session's login and the answers it gives afterwards, on the SQLite fixture. Connect is
 * driven with each refusal the fixture's users and companies can cause, and a refused session must
 * then fail SvrData. The settings text from SvrData is parsed into a map to check the rights and
 * program rows the fixture seeded. Whatis and the registered in-process server are checked through
 * direct calls and through calls by name.
 */
#include <ctime>

#include "AppFixture.h"
#include "rt/Exceptions.h"
#include "rt/StringList.h"
#include "rt/automation/ComObj.h"

namespace kormel::app::tests {

namespace {

// Splits the text on CRLF and keeps the part before the first '=' as the key. For example,
// "A=1\r\nB=x=y" gives A→1 and B→x=y. Lines without '=' are dropped, and a repeated key keeps its
// last value.
std::map<std::string, std::string> settingsOf(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
        // Skips the CRLF. After the last line this passes the end of the text and ends the loop.
        start = end + 2;
    }
    return out;
}

} // namespace

TEST_F(AppSqliteTest, ConnectAnswersACodeForEachRefusal) {
    struct Case {
        const char* what;
        rt::Variant login;
        const char* authenticated; // nullptr: trusted in-process session
        int expected;
        const char* ticketCompany = nullptr;
    };
    // The first case expects program and database names to match without regard to case. With a
    // ticket, the login's user must be the ticket's user and its company must be the ticket's
    // company.
    const Case cases[] = {
        {"accepted", loginArray("ajsi05", "ADMIN", "DEMO", "demo"), nullptr,
         ConnectResult::Accepted},
        {"ticket user", loginArray("AJSI05", "ADMIN", "DEMO", "DEMO"), "ADMIN",
         ConnectResult::Accepted},
        {"not an array", rt::Variant("AJSI05"), nullptr, ConnectResult::BadLoginArray},
        {"three elements",
         rt::VarArrayOf({rt::Variant("AJSI05"), rt::Variant("ADMIN"), rt::Variant("DEMO")}),
         nullptr, ConnectResult::BadLoginArray},
        {"empty user", loginArray("AJSI05", "", "DEMO", "DEMO"), nullptr,
         ConnectResult::BadLoginArray},
        {"bad bytes", loginArray("AJSI05", "\x81", "DEMO", "DEMO"), nullptr,
         ConnectResult::BadLoginArray},
        {"unknown user", loginArray("AJSI05", "NOBODY", "DEMO", "DEMO"), nullptr,
         ConnectResult::UnknownUser},
        {"disabled user", loginArray("AJSI05", "GONE", "DEMO", "DEMO"), nullptr,
         ConnectResult::UnknownUser},
        {"not the ticket's user", loginArray("AJSI05", "READER", "DEMO", "DEMO"), "ADMIN",
         ConnectResult::UnknownUser},
        {"unknown company", loginArray("AJSI05", "ADMIN", "NOPE", "DEMO"), nullptr,
         ConnectResult::UnknownCompany},
        {"database of another company", loginArray("AJSI05", "ADMIN", "DEMO", "OTHERDB"), nullptr,
         ConnectResult::UnknownCompany},
        {"company not granted", loginArray("AJSI05", "STRANGER", "DEMO", "DEMO"), nullptr,
         ConnectResult::CompanyNotAllowed},
        {"ticket of the same company", loginArray("AJSI05", "ADMIN", "DEMO", "demo"), "ADMIN",
         ConnectResult::Accepted, "DEMO"},
        {"ticket of another company", loginArray("AJSI05", "ADMIN", "DEMO", "DEMO"), "ADMIN",
         ConnectResult::CompanyNotAllowed, "OTHER"},
        {"unknown program", loginArray("ZZZ99", "ADMIN", "DEMO", "DEMO"), nullptr,
         ConnectResult::UnknownProgram},
    };
    for (const Case& c : cases) {
        SessionContext context;
        context.store = config;
        // A case without a ticket user runs trusted, as the in-process server does. Otherwise the
        // session is bound to the ticket's user and, when given, its company.
        context.trusted = c.authenticated == nullptr;
        context.authenticatedUser = c.authenticated ? c.authenticated : "";
        context.authenticatedCompany = c.ticketCompany ? c.ticketCompany : "";
        TKormelSession s(context);
        EXPECT_EQ(s.Connect(c.login), c.expected) << c.what;
        // A refused session must answer no settings at all; SvrData throws instead.
        if (c.expected != ConnectResult::Accepted) {
            EXPECT_THROW(s.SvrData(), rt::EOleException) << c.what;
        }
    }
}

TEST_F(AppSqliteTest, SettingsTextCarriesLoginRightsAndProgram) {
    auto s = session();
    const auto settings = settingsOf(s->SvrData());
    EXPECT_EQ(settings.at("USER_GROUP"), "ADM");
    // Both groups are listed: ADM from the USERS row and VIEW from USER_GROUP_MEMBERS.
    EXPECT_EQ(settings.at("GROUP_LIST"), "'ADM','VIEW'");
    // ADMIN's rights come from ADM's '*' row but are reported under the program's own name.
    EXPECT_EQ(settings.at("POWER_DATA"), "AJSI05,Y,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY");
    EXPECT_EQ(settings.at("BaseLimited"), "N");
    // Comes from the SYS_SETTINGS row whose COMPANY_ID is empty.
    EXPECT_EQ(settings.at("MAX_RECORD"), "20");
    // M11_TABLE and M11_KEY are taken from the ADMMB row of AJSI05.
    EXPECT_EQ(settings.at("M11_TABLE"), "AJSMB");
    EXPECT_EQ(settings.at("M11_KEY"), "MB001,MB002");
    // These keys must be present; their values are not checked here.
    for (const char* key : {"EX_POWER", "M11_SELECT", "D11_SELECT"})
        EXPECT_EQ(settings.count(key), 1u) << key;

    // The group's row for this very program wins over nothing; the reader gets its own.
    auto reader = session("READER");
    EXPECT_EQ(settingsOf(reader->SvrData()).at("POWER_DATA"),
              "AJSI05,N,N,YNNNNYNNNNNN,NNNNNNN,NNNNNNN");
}

TEST_F(AppSqliteTest, WhatisAnswersTodayAndTheDialect) {
    SessionContext context;
    context.store = config;
    context.trusted = true;
    TKormelSession s(context);
    // TODAY answers the date as YYYYMMDD. The expected text is built the same way, in local time.
    const std::string today = s.Whatis("TODAY").AsString();
    char expected[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(expected, sizeof expected, "%Y%m%d", &local);
    EXPECT_EQ(today, expected);
    // SQLTYPE answers 0 on this SQLite store. The lower-case name must give an integer as well,
    // and an unknown name answers an empty variant.
    EXPECT_EQ(s.Whatis("SQLTYPE").AsInteger(), 0);
    EXPECT_EQ(s.Whatis("sqltype").Type(), rt::varInteger);
    EXPECT_TRUE(s.Whatis("ELSE").IsEmpty());
}

TEST_F(AppSqliteTest, CallsByNameReachTheSessionAndItsFormats) {
    // A stored format for ADMIN, DEMO and AJSI05, held as UTF-8. GetFormat must hand it back in
    // code page 936.
    db->execute(
        R"(INSERT INTO sys."USER_FORMATS" ("COMPANY_ID","USER_ID","PROGRAM_ID","DOCUMENT") VALUES ('DEMO','ADMIN','AJSI05','<MT_User>固定</MT_User>'))");
    // Registers the ProgIDs, so that CreateOleObject below reaches an in-process session built on
    // this store.
    registerInProcessServer(config);
    rt::Variant server = rt::CreateOleObject("DEDAD01O.Class1");
    std::vector<rt::Variant> args{loginArray("AJSI05", "ADMIN", "DEMO", "DEMO")};
    EXPECT_EQ(server.Invoke("Connect", args).AsInteger(), 0);
    args = {rt::Variant("TODAY")};
    EXPECT_EQ(server.Invoke("WhatIs", args).AsString().size(), 8u);
    args = {rt::Variant("DEMO"), rt::Variant("AJSI05")};
    // GetFormat takes a company and a program. The expected bytes are the stored text in code page
    // 936. A program with no row answers an empty text.
    EXPECT_EQ(server.Invoke("GetFormat", args).AsString(), "<MT_User>\xB9\xCC\xB6\xA8</MT_User>");
    args = {rt::Variant("DEMO"), rt::Variant("OTHER")};
    EXPECT_EQ(server.Invoke("GetFormat", args).AsString(), "");
    rt::Variant lookup = rt::CreateOleObject("F2WindowS.Class1");
    EXPECT_EQ(lookup.Type(), rt::varDispatch);
    // Removes the registrations this test made.
    rt::UnregisterProgID("DedAD01O.Class1");
    rt::UnregisterProgID("F2WindowS.Class1");
}

} // namespace kormel::app::tests
