// The kormel-host executable: scripted sessions on the in-process server and on kormel-server
// over loopback TCP, refusals, and ending on SIGTERM or SIGINT.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "ChildProcess.h"
#include "HostFixture.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/store/Database.h"
#include "rt/Cp936Literal.h"
#include "rt/testing/SpreadsheetReader.h"
#include "rt/testing/TestSupport.h"

namespace host::testing {
namespace {

// Generous: the host loads the module and the Qt platform on a busy machine.
constexpr int kStartMs = 90000;

std::filesystem::path scriptFile(const char* name) {
    return std::filesystem::path(KORMEL_HOST_TEST_SCRIPTS) / name;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostProcessTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The host's log lines on its standard error, where the tests wait for them.
        ::setenv("KORMEL_LOG", "kormel.host", 1);
    }

    // kormel-host as DS on DEMO with password and the extra arguments, run in the test's folder.
    std::unique_ptr<ChildProcess> startHost(const std::vector<std::string>& extra,
                                            const std::string& password = "ds-demo") {
        std::vector<std::string> args{"--user",    "DS",   "--password", password,
                                      "--company", "DEMO", "--log",      logFile().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(KORMEL_HOST_EXE, args, m_root.path().string());
    }
    std::filesystem::path logFile() const { return client() / "Log" / "host.log"; }

    // The demo company's document types as the in-process server stored them: "MB001/MB002"
    // followed by the asked columns, "|"-separated, in key order.
    std::vector<std::string> storedTypes(const std::string& columns) const {
        kormel::store::StoreConfig config;
        config.folder = store().string();
        auto db = kormel::store::Database::open(config);
        db->ensureCompany("DEMO");
        const kormel::store::ResultSet r =
            db->query("SELECT \"MB001\" || '/' || \"MB002\", " + columns +
                      " FROM \"c_demo\".\"AJSMB\" ORDER BY \"MB001\", \"MB002\"");
        std::vector<std::string> rows;
        for (const auto& row : r.rows) {
            std::string line;
            for (const kormel::store::Value& v : row) {
                if (!line.empty())
                    line += "|";
                if (const auto* text = std::get_if<std::string>(&v))
                    line += *text;
                else if (std::holds_alternative<std::monostate>(v))
                    line += "NULL";
                else if (const auto* number = std::get_if<std::int64_t>(&v))
                    line += std::to_string(*number);
            }
            rows.push_back(line);
        }
        return rows;
    }

    // Removes a document type from the in-process server's store.
    void removeType(const std::string& nature, const std::string& type) const {
        kormel::store::StoreConfig config;
        config.folder = store().string();
        auto db = kormel::store::Database::open(config);
        db->ensureCompany("DEMO");
        db->execute("DELETE FROM \"c_demo\".\"AJSMB\" WHERE \"MB001\" = ?1 AND \"MB002\" = ?2",
                    {nature, type});
    }

    // Runs a script to its end; the exit code.
    int runScript(const std::filesystem::path& script, std::string& output,
                  const std::string& password = "ds-demo") {
        auto host = startHost({"--script", script.string()}, password);
        EXPECT_TRUE(host->Started());
        const int code = host->Wait(kStartMs);
        output = host->Output();
        return code;
    }

    // kormel-server on the test's store, and the client settings pointing at it through
    // "localhost", so everything goes over the socket.
    std::unique_ptr<ChildProcess> serveStoreOverTcp() {
        auto server = std::make_unique<ChildProcess>(
            KORMEL_SERVER_EXE,
            std::vector<std::string>{"--folder", store().string(), "--listen", "127.0.0.1:0"});
        const std::string listening = server->WaitForLine("port ", kStartMs);
        EXPECT_FALSE(listening.empty()) << server->Output();
        if (!listening.empty())
            writeFile(client() / "VantorC.ini",
                      "[Server Information]\nComputerName=localhost\nServerPort=" +
                          std::to_string(std::stoi(listening)) + "\n[CodePage]\nUICodePage=936\n" +
                          "[WorkDLLPath]\nP=" + moduleFolder() + "\n");
        return server;
    }

    // Runs a script against kormel-server over TCP on the demo company in a throwaway
    // PostgreSQL database, which prepare may change first.
    void runOverTcpOnPostgres(const char* script,
                              const std::function<void(kormel::store::Database&)>& prepare = {}) {
        const kormel::store::StoreConfig pg = kormel::schema::testing::freshStore(
            kormel::schema::testing::Backend::Postgres, "host-pg");
        kormel::schema::initDemo(pg);
        if (prepare)
            prepare(*kormel::store::Database::open(pg));
        const std::filesystem::path serverIni = m_root.path() / "server" / "KormelServer.ini";
        writeFile(serverIni, "[KormelServer]\nBackend=postgres\nConnection=" + pg.connection +
                                 "\nLogFolder=" + (m_root.path() / "server" / "Log").string() +
                                 "\n");
        ChildProcess server(KORMEL_SERVER_EXE,
                            {"--config", serverIni.string(), "--listen", "127.0.0.1:0"});
        const std::string listening = server.WaitForLine("port ", kStartMs);
        ASSERT_FALSE(listening.empty()) << server.Output();
        writeFile(client() / "VantorC.ini",
                  "[Server Information]\nComputerName=localhost\nServerPort=" +
                      std::to_string(std::stoi(listening)) +
                      "\n[CodePage]\nUICodePage=936\n[WorkDLLPath]\nP=" + moduleFolder() + "\n");
        std::string output;
        EXPECT_EQ(runScript(scriptFile(script), output), 0) << output;
        EXPECT_NE(readAll(logFile()).find("via localhost"), std::string::npos);
    }
};

TEST_F(HostProcessTest, ScriptRunsTheProgramOnTheInProcessServer) {
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_session.ks"), output), 0) << output;
    const std::string log = readAll(logFile());
    for (const char* line : {"event 256", "event 272", "event 320", "event 304",
                             "program AJSI05 closed", "ajsi05_session.ks passed"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_GT(std::filesystem::file_size(m_root.path() / "ajsi05.png"), 0u);
}

TEST_F(HostProcessTest, ScriptRunsTheProgramOnKormelServerWithATicket) {
    ChildProcess server(KORMEL_SERVER_EXE,
                        {"--folder", store().string(), "--listen", "127.0.0.1:0"});
    const std::string listening = server.WaitForLine("port ", kStartMs);
    ASSERT_FALSE(listening.empty()) << server.Output();
    const int port = std::stoi(listening);
    // "localhost" is not the in-process address: everything goes over the socket.
    writeFile(client() / "VantorC.ini",
              "[Server Information]\nComputerName=localhost\n"
              "ServerPort=" +
                  std::to_string(port) +
                  "\n[CodePage]\nUICodePage=936\n[WorkDLLPath]\nP=" + moduleFolder() + "\n");
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_session.ks"), output), 0) << output;
    EXPECT_NE(readAll(logFile()).find("via localhost"), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(m_root.path() / "ajsi05.png"), 0u);
    // The server let the login in, and the services only on the ticket it handed out.
    std::string serverLog;
    for (const auto& entry : std::filesystem::directory_iterator(store() / "Log"))
        serverLog += readAll(entry.path());
    for (const char* object : {"for KormelServer.Login", "for KormelServer.Services"})
        EXPECT_NE(serverLog.find(object), std::string::npos) << object << "\n" << serverLog;
    EXPECT_EQ(serverLog.find("refused"), std::string::npos) << serverLog;
}

TEST_F(HostProcessTest, TheWorkCentreShowsChineseNamesOnAnEnglishDesktop) {
    // An English desktop: nothing in the environment names a Chinese code page, so only the
    // client settings (VantorC.ini: 936) can make the names readable.
    rt::test::ScopedEnv lang("LANG", "C.UTF-8");
    rt::test::ScopedEnv lcAll("LC_ALL", nullptr);
    rt::test::ScopedEnv lcCtype("LC_CTYPE", nullptr);
    rt::test::ScopedEnv acp("KORMEL_ACP", nullptr);
    std::string output;
    ASSERT_EQ(runScript(scriptFile("work_centre.ks"), output), 0) << output;
    const std::string log = readAll(logFile());
    // The script's own option narrowed the rights handed to the program.
    for (const char* line :
         {"work centre: AJSI05", "program AJSI05: mode 0, rights ", "work_centre.ks passed"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const auto rights = log.find("program AJSI05: mode 0, rights ");
    ASSERT_NE(rights, std::string::npos);
    EXPECT_LE(std::stoi(log.substr(rights + 31)), 3) << log;
}

TEST_F(HostProcessTest, FailuresEndWithTheirCodeAndReason) {
    const std::filesystem::path unreadable = m_root.path() / "bad.ks";
    writeFile(unreadable, "open AJSI05\nexpect-mode browse\n");
    const std::filesystem::path refusedCondition = m_root.path() / "condition.ks";
    writeFile(refusedCondition, "option condition \"MB001 = = 'C4'\"\nopen AJSI05\nclose\n");
    const std::filesystem::path refusedStatement = m_root.path() / "statement.ks";
    writeFile(refusedStatement, "store-exec \"UPDATE c_demo.NOSUCH SET MB001 = 'X'\"\n");
    const std::filesystem::path unused = m_root.path() / "unused.ks";
    writeFile(unused, "# an \"odd quote in a comment\nanswer ok\nopen AJSI05\nclose\n");
    struct Case {
        const char* what;
        std::filesystem::path script;
        const char* password;
        int exitCode;
        const char* reason;
    };
    const Case cases[] = {
        {"a failing expectation", scriptFile("ajsi05_failing.ks"), "ds-demo", 1,
         "line 5: frmKormel is in mode 0, expected 1"},
        {"a wrong password", scriptFile("ajsi05_session.ks"), "wrong", 1, "login refused"},
        {"an initial condition the server refuses", refusedCondition, "ds-demo", 1,
         "line 2: The server refused the initial condition: MB001 = = 'C4'"},
        {"a statement the store refuses", refusedStatement, "ds-demo", 1,
         "line 1: The store refused the statement: "},
        {"an answer left unused", unused, "ds-demo", 1,
         "end of script: the answer queued at line 2 was not used"},
        {"a script that does not read", unreadable, "ds-demo", 2,
         "line 2: \"browse\" is no form mode"},
        {"a folder named as the script", m_root.path(), "ds-demo", 2, "cannot read the script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        EXPECT_EQ(runScript(c.script, output, c.password), c.exitCode) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
}

// The document-type window's sessions, each on a fresh copy of the demo company.
class DocumentTypeSessionTest : public HostProcessTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(DocumentTypeSessionTest, Passes) {
    std::string output;
    EXPECT_EQ(runScript(scriptFile(GetParam()), output), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DocumentTypeSessionTest,
    ::testing::Values("ajsi05_modes.ks", "ajsi05_natures.ks", "ajsi05_codes.ks", "ajsi05_fields.ks",
                      "ajsi05_keyboard.ks", "ajsi05_closing.ks", "ajsi05_page_ends.ks",
                      "ajsi05_f2.ks", "ajsi05_paging.ks", "ajsi05_condition.ks", "ajsi05_browse.ks",
                      "ajsi05_stray_keys.ks", "ajsi05_rights_add.ks", "ajsi05_rights_delete.ks",
                      "ajsi05_rights_owner.ks", "ajsi05_posting.ks", "ajsi05_find.ks",
                      "ajsi05_find_scripts.ks", "ajsi05_query.ks", "ajsi05_query_advanced.ks",
                      "ajsi05_query_saved.ks", "ajsi05_file_properties.ks", "ajsi05_options.ks",
                      "ajsi05_print.ks", "ajsi05_colours_condition.ks", "ajsi05_udf.ks",
                      "ajsi05_export_cancelled.ks", "ajsi05_query_sort_drag.ks",
                      "ajsi05_query_item_hint.ks", "ajsi05_store_prepared.ks"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        return name.substr(7, name.size() - 10);
    });

// Following a link cell to another window, and the attachments a delete takes along.
INSTANTIATE_TEST_SUITE_P(Services, DocumentTypeSessionTest,
                         ::testing::Values("ajsi05_links.ks", "ajsi05_delete_attachments.ks"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(7, name.size() - 10);
                         });

// The host's open modes: the window's start, and the return code the host logs on closing (1
// after the save of a window opened with values, 2 otherwise).
TEST_F(HostProcessTest, OpenModesActAndReturnTheirCode) {
    struct Case {
        const char* script;
        const char* mode;
        const char* returnCode;
    };
    const Case cases[] = {
        {"ajsi05_open_add.ks", "program AJSI05: mode 1,", "closed, return code 2"},
        {"ajsi05_open_with_values.ks", "program AJSI05: mode 7,", "closed, return code 1"},
        {"ajsi05_open_edit.ks", "program AJSI05: mode 8,", "closed, return code 1"},
        {"ajsi05_open_edit_plain.ks", "program AJSI05: mode 3,", "closed, return code 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::filesystem::remove(logFile());
        std::string output;
        EXPECT_EQ(runScript(scriptFile(c.script), output), 0) << output;
        const std::string log = readAll(logFile());
        EXPECT_NE(log.find(c.mode), std::string::npos) << log;
        EXPECT_NE(log.find(c.returnCode), std::string::npos) << log;
    }
}

// An import of two records adds and saves both, then the window closes by itself.
TEST_F(HostProcessTest, AnImportSavesEveryRecordAndCloses) {
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_import.ks"), output), 0) << output;
    const std::string log = readAll(logFile());
    EXPECT_NE(log.find("program AJSI05: mode 13,"), std::string::npos) << log;
    EXPECT_NE(log.find("closed, return code 2"), std::string::npos) << log;
}

// A bad import stops at the bad record, names it, and keeps the record saved before it.
TEST_F(HostProcessTest, ABadImportKeepsTheRecordsBeforeIt) {
    // A record the window saves (the code is free in the demo company and fits the nature).
    const std::string good =
        "<record><head><row MB001='C6' MB002='1704' MB003='9101' UDF51='1'/></head></record>";
    const char* fields = "MB001|MB002|MB003|UDF51";
    struct Case {
        const char* what;
        std::string records;
        const char* headFields;
        const char* reason;
        bool kept; // the good record was saved
    };
    const Case cases[] = {
        {"an unknown field",
         "<record><head><row MB001='C6' MB002='1704' MB003='9101' MB099='1'/></head></record>",
         "MB001|MB002|MB003|MB099", "import row 1: unknown field MB099", false},
        {"a missing attribute",
         good + "<record><head><row MB001='CE' MB002='2004' UDF51='1'/></head></record>", fields,
         "import row 2: <row> has no attribute MB003", true},
        {"a wrong number",
         good + "<record><head><row MB001='CE' MB002='2004' MB003='9101' UDF51='1,5x'/></head>"
                "</record>",
         fields, "import row 2: '1,5x' is not a valid floating point value", true},
        {"no head row", good + "<record><body/></record>", fields,
         "import row 2: <record> has no head/row element", true},
        {"text that is no XML", good + "<record>", fields, "the import text is no XML", false},
    };
    const std::filesystem::path script = m_root.path() / "import.ks";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = "<dataimport headfields='" + std::string(c.headFields) + "'>" +
                          c.records + "</dataimport>";
        writeFile(script, "option mode 13\noption condition \"" + xml + "\"\nopen AJSI05\n");
        const std::vector<std::string> before = storedTypes("\"MB003\"");
        std::string output;
        EXPECT_EQ(runScript(script, output), 1) << output;
        EXPECT_NE(output.find(std::string("line 3: ") + c.reason), std::string::npos) << output;
        const std::vector<std::string> after = storedTypes("\"MB003\"");
        std::vector<std::string> added;
        for (const std::string& row : after)
            if (std::find(before.begin(), before.end(), row) == before.end())
                added.push_back(row);
        if (c.kept)
            EXPECT_EQ(added, std::vector<std::string>{"C6/1704|9101"});
        else
            EXPECT_TRUE(added.empty()) << added.front();
        // The next case starts from the demo company again.
        removeType("C6", "1704");
    }
}

// Ctrl+F1 and Ctrl+F2 on the demo company; the files are read back by Python's own readers
// (openpyxl, xlrd): values, types, number formats, the sheet's name, hidden fields left out
// and codes shown as their descriptions.
TEST_F(HostProcessTest, ExportsAreReadBackByOtherReaders) {
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_export.ks"), output), 0) << output;
    if (!rt::test::HavePython())
        GTEST_SKIP() << "python3 is missing: the files cannot be read back";
    std::string xlsx, xls;
    for (const auto& entry : std::filesystem::directory_iterator(client() / "c_Data" / "DS")) {
        const std::string name = entry.path().string();
        (entry.path().extension() == ".xlsx" ? xlsx : xls) = name;
    }
    const std::string check = rt::test::Python() + " " + scriptFile("check_export.py").string() +
                              " '" + xlsx + "' '" + xls + "' 2>&1";
    std::string report;
    FILE* pipe = ::popen(check.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        report.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << report;
}

// A file where the user's data folder belongs: both exports report the folder, write nothing.
TEST_F(HostProcessTest, ExportsToAFolderThatCannotBeMadeWriteNothing) {
    std::filesystem::create_directories(client() / "c_Data");
    writeFile(client() / "c_Data" / "DS", "not a folder");
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_export_unwritable.ks"), output), 0) << output;
}

// "Open it?" answered Yes with nothing on the search path that opens documents: the message
// names the file, whatever the desktop of the machine running the test offers.
TEST_F(HostProcessTest, ExportsOpenedWithoutAHandlerNameTheFile) {
    const std::filesystem::path emptyBin = m_root.path() / "empty-bin";
    std::filesystem::create_directories(emptyBin);
    rt::test::ScopedEnv path("PATH", emptyBin.c_str());
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_export_no_opener.ks"), output), 0) << output;
}

// A full disk's stand-in: the host may not grow a file past 2 KiB (the soft limit it inherits,
// with SIGXFSZ ignored so a write past it fails instead of ending the host). The store is kept
// by kormel-server, started before the limit; both exports fail and leave no file.
TEST_F(HostProcessTest, ExportsOnAFullDiskLeaveNoFile) {
    const std::unique_ptr<ChildProcess> server = serveStoreOverTcp();
    ASSERT_FALSE(HasFailure());
    std::unique_ptr<ChildProcess> host;
    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{std::min<rlim_t>(2048, old.rlim_max), old.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        host = startHost({"--script", scriptFile("ajsi05_export_full_disk.ks").string()});
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
    }
    ASSERT_TRUE(host->Started());
    EXPECT_EQ(host->Wait(kStartMs), 0) << host->Output();
}

// Saves the window refused leave nothing on the server: the checks of the client (E/000003,
// E/000037) and the server's own refusal of a change the user has no right to.
TEST_F(HostProcessTest, RefusedSavesLeaveTheServersRowsAsTheyWere) {
    const std::vector<std::string> before = storedTypes("\"MB003\", \"MB019\", \"MODIFIER\"");
    ASSERT_EQ(before.size(), 30u);
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_saving.ks"), output), 0) << output;
    // Only the CE type the script finally saved is new.
    const std::vector<std::string> after = storedTypes("\"MB003\", \"MB019\", \"MODIFIER\"");
    ASSERT_EQ(after.size(), 31u);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& row) { return row.rfind("CE/2004|", 0) == 0; }),
              1);
    std::vector<std::string> others;
    std::copy_if(after.begin(), after.end(), std::back_inserter(others),
                 [](const std::string& row) { return row.rfind("CE/2004|", 0) != 0; });
    EXPECT_EQ(others, before);

    ASSERT_EQ(runScript(scriptFile("ajsi05_rights_expower.ks"), output), 0) << output;
    EXPECT_EQ(storedTypes("\"MB003\", \"MB019\", \"MODIFIER\""), after);
}

// Faulty user-defined field definitions of the site: a value query the server refuses leaves
// its field empty and is logged, another that gives a text for a number field is reported once,
// and the record is still entered and saved with the values the other definitions computed.
TEST_F(HostProcessTest, FailingValueQueriesShowNothingAndLoseNothing) {
    {
        kormel::store::StoreConfig config;
        config.folder = store().string();
        auto db = kormel::store::Database::open(config);
        db->ensureCompany("DEMO");
        db->execute("INSERT INTO \"c_demo\".\"ADMTL\" (\"TL001\", \"TL002\", \"TL003\", \"TL005\", "
                    "\"TL006\", \"TL010\", \"TL011\", \"TL012\", \"TL013\") VALUES "
                    "('AJS01', '0100', 'AJSI05', 'Z01', 'UDF03', 'Y', '0000', '', "
                    "'SELECT NOPE FROM $$NOSUCHTABLE'), "
                    "('AJS01', '0101', 'AJSI05', 'Z01', 'UDF04', 'Y', '0100', 'AJSMB.MB002A', "
                    "'SELECT PASSWORD_HASH FROM USERS WHERE USER_ID = :1'), "
                    "('AJS01', '0102', 'AJSI05', 'Z01', 'UDF52', 'Y', '0101', 'AJSMB.MB002A', "
                    "'SELECT MQ002 FROM $$CMSMQ CMSMQ WHERE MQ001 = :1')");
    }
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_udf_failing.ks"), output), 0) << output;
    const std::vector<std::string> rows = storedTypes("\"UDF01\", \"UDF02\", \"UDF03\", \"UDF04\"");
    const auto saved = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.rfind("CE/2004|", 0) == 0;
    });
    ASSERT_NE(saved, rows.end()) << "the new record was saved";
    EXPECT_EQ(*saved, "CE/2004|\xe5\x9b\xba\xe5\xae\x9a\xe8\xb5\x84\xe4\xba\xa7|"
                      "\xe5\xb7\xa5\xe7\xa8\x8b\xe7\xbb\x93\xe7\xae\x97\xe5\x8d\x95"
                      "(\xe5\x9c\xa8\xe5\xbb\xba\xe5\xb7\xa5\xe7\xa8\x8b)||");
    std::string alerts;
    for (const auto& entry : std::filesystem::directory_iterator(client() / "Log"))
        if (entry.path().filename().string().rfind("Alert_", 0) == 0)
            alerts += readAll(entry.path());
    EXPECT_NE(alerts.find("value query of UDF03"), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("value query of UDF04"), std::string::npos) << alerts;
}

// The server stops while a change is typed: saving and deleting fail with a message, the window
// keeps what was typed, and the server's store holds the record as it was.
TEST_F(HostProcessTest, AServerGoneDuringSaveOrDeleteLosesNothingTyped) {
    const std::vector<std::string> before = storedTypes("\"MB019\", \"MODIFIER\"");
    auto server = std::make_unique<ChildProcess>(
        KORMEL_SERVER_EXE,
        std::vector<std::string>{"--folder", store().string(), "--listen", "127.0.0.1:0"});
    const std::string listening = server->WaitForLine("port ", kStartMs);
    ASSERT_FALSE(listening.empty()) << server->Output();
    writeFile(client() / "VantorC.ini",
              "[Server Information]\nComputerName=localhost\nServerPort=" +
                  std::to_string(std::stoi(listening)) +
                  "\n[CodePage]\nUICodePage=936\n[WorkDLLPath]\nP=" + moduleFolder() + "\n");
    auto host = startHost({"--script", scriptFile("ajsi05_server_gone.ks").string()});
    ASSERT_TRUE(host->WaitFor("awaiting server-stopped", kStartMs)) << host->Output();
    server->Signal(SIGKILL);
    server->Wait(kStartMs);
    server.reset();
    writeFile(m_root.path() / "server-stopped", "");
    EXPECT_EQ(host->Wait(kStartMs), 0) << host->Output();
    EXPECT_EQ(storedTypes("\"MB019\", \"MODIFIER\""), before);
}

TEST_F(HostProcessTest, DocumentTypesAreSavedOverTcpOnPostgres) {
    runOverTcpOnPostgres("ajsi05_saving.ks");
}

// The options dialog's round trip (the settings kept on the server and read on reopening).
TEST_F(HostProcessTest, OptionsAreKeptOverTcpOnPostgres) {
    runOverTcpOnPostgres("ajsi05_options.ks");
}

// Document types that came in past the window, as ajsi05_check.ks expects them: a revaluation
// without its counter account, a depreciation holding a counter account it never uses, a
// purchase without its fees account.
void breakDocumentTypes(kormel::store::Database& db) {
    db.ensureCompany("DEMO");
    const std::string table = "\"c_demo\".\"AJSMB\"";
    db.execute("UPDATE " + table +
               " SET \"MB006\" = NULL, \"MB006C\" = NULL WHERE \"MB001\" = 'C2' AND "
               "\"MB002\" = '1302'");
    db.execute("UPDATE " + table +
               " SET \"MB006\" = '1606' WHERE \"MB001\" = 'C6' AND \"MB002\" = '1703'");
    db.execute("UPDATE " + table +
               " SET \"MB013\" = '', \"MB013C\" = '' WHERE \"MB001\" = 'CC' AND "
               "\"MB002\" = '1802'");
}

TEST_F(HostProcessTest, TheCompletenessCheckListsImportedFaultsAndGoesToThem) {
    kormel::store::StoreConfig sqlite;
    sqlite.folder = store().string();
    breakDocumentTypes(*kormel::store::Database::open(sqlite));
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_check.ks"), output), 0) << output;
}

TEST_F(HostProcessTest, TheCompletenessCheckRunsOverTcpOnPostgres) {
    runOverTcpOnPostgres("ajsi05_check.ks", breakDocumentTypes);
}

TEST_F(HostProcessTest, VoucherFormatsWithoutAFileToKeepThemOrWithoutFormats) {
    // A folder in the place of UserDef.ini: the default format cannot be kept.
    std::filesystem::create_directories(client() / "UserDef.ini");
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_print_failing.ks"), output), 0) << output;
    kormel::store::StoreConfig sqlite;
    sqlite.folder = store().string();
    kormel::store::Database::open(sqlite)->execute("DELETE FROM \"sys\".\"WARRANT\"");
    EXPECT_EQ(runScript(scriptFile("ajsi05_print_none.ks"), output), 0) << output;
}

// kormel-server on the demo store with extra [KormelServer] settings, and the client settings
// pointing at it through "localhost" (so everything goes over the socket) with extra
// [Server Information] settings.
class ConfiguredServerTest : public HostProcessTest {
protected:
    void startServer(const std::string& serverSettings, const std::string& clientSettings) {
        const std::filesystem::path ini = m_root.path() / "KormelServer.ini";
        writeFile(ini, "[KormelServer]\nBackend=sqlite\nFolder=" + store().string() +
                           "\nListen=127.0.0.1:0\n" + serverSettings);
        m_server = std::make_unique<ChildProcess>(
            KORMEL_SERVER_EXE, std::vector<std::string>{"--config", ini.string()});
        const std::string listening = m_server->WaitForLine("port ", kStartMs);
        ASSERT_FALSE(listening.empty()) << m_server->Output();
        m_port = std::stoi(listening);
        writeClientSettings(clientSettings);
    }
    void writeClientSettings(const std::string& clientSettings) {
        writeFile(client() / "VantorC.ini",
                  "[Server Information]\nComputerName=localhost\nServerPort=" +
                      std::to_string(m_port) + "\n" + clientSettings +
                      "[CodePage]\nUICodePage=936\n[WorkDLLPath]\nP=" + moduleFolder() + "\n");
    }
    static std::string tlsFile(const char* name) {
        return std::string(KORMEL_TLS_TEST_FILES) + "/" + name;
    }

    std::unique_ptr<ChildProcess> m_server;
    int m_port = 0;
};

// Over TLS to a server with a certificate the client trusts, the session runs as on a plain
// link; a certificate the client does not trust ends the host before anything is sent.
TEST_F(ConfiguredServerTest, ScriptRunsTheProgramOnKormelServerOverTls) {
    startServer("TlsCertificate=" + tlsFile("server.pem") + "\nTlsKey=" + tlsFile("server.key") +
                    "\n",
                "Tls=on\nTlsTrustFile=" + tlsFile("server.pem") + "\n");
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_session.ks"), output), 0) << output;
    EXPECT_NE(readAll(logFile()).find("ajsi05_session.ks passed"), std::string::npos);

    writeClientSettings("Tls=on\nTlsTrustFile=" + tlsFile("other.pem") + "\n");
    EXPECT_EQ(runScript(scriptFile("ajsi05_session.ks"), output), 1) << output;
    EXPECT_NE(output.find("certificate is not trusted"), std::string::npos) << output;
}

// Failed logins lock the user: the right password is then refused too, saying why and when.
TEST_F(ConfiguredServerTest, ALockedLoginSaysWhyAndWhen) {
    startServer("LoginFailuresPerUser=1\n", "");
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_session.ks"), output, "wrong"), 1) << output;
    EXPECT_NE(output.find("login refused"), std::string::npos) << output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_session.ks"), output), 1) << output;
    EXPECT_NE(output.find("Too many failed logins for this user: try again in"), std::string::npos)
        << output;
}

// The language packages of the build installed in the client folder, the interface in the code
// page (437 English, 950 traditional Chinese) and the data in GB.
class LanguageSessionTest : public HostProcessTest {
protected:
    void useLanguage(int uiCodePage) {
        const std::filesystem::path packages =
            std::filesystem::path(moduleFolder()).parent_path() / "share" / "MultiLanguage";
        ASSERT_TRUE(std::filesystem::exists(packages / "CHT" / "Replaced.txt"));
        std::filesystem::copy(packages, client() / "MultiLanguage",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        writeFile(client() / "VantorC.ini",
                  "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n[CodePage]\n"
                  "UICodePage=" +
                      std::to_string(uiCodePage) +
                      "\nDBCodePage=936\n[WorkDLLPath]\nPath1=" + moduleFolder() + "\n");
    }
    std::filesystem::path package(const char* language, const char* name) const {
        return client() / "MultiLanguage" / language / (std::string(name) + ".Lng");
    }
};

// The keyboard session in English and in traditional Chinese: every window's own texts are in
// the language, and what the Big5 interface typed is kept in GB on the server.
TEST_F(LanguageSessionTest, TheKeyboardSessionInEnglishAndTraditionalChinese) {
    const std::vector<std::string> before = storedTypes("\"MB019\"");
    useLanguage(437);
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_keyboard_eng.ks"), output), 0) << output;
    // The store keeps UTF-8; the literals here are GBK.
    const std::string typed = "C0/1104|" + rt::AnsiToUtf8("盘盈资产入账"_cp936, 936);
    std::vector<std::string> after = storedTypes("\"MB019\"");
    EXPECT_NE(std::find(after.begin(), after.end(), typed), after.end());

    // Back to the demo company as it was, then the same job in Big5.
    std::filesystem::remove_all(store());
    std::filesystem::copy(demoTemplate(), store(), std::filesystem::copy_options::recursive);
    useLanguage(950);
    EXPECT_EQ(runScript(scriptFile("ajsi05_keyboard_cht.ks"), output), 0) << output;
    after = storedTypes("\"MB019\"");
    // 盤盈資產入帳 typed in Big5 is stored in its simplified form.
    const std::string simplified = "C0/1104|" + rt::AnsiToUtf8("盘盈资产入帐"_cp936, 936);
    EXPECT_NE(std::find(after.begin(), after.end(), simplified), after.end());
    after.erase(std::remove(after.begin(), after.end(), simplified), after.end());
    EXPECT_EQ(after, before);
}

// The language check is no formality: a window left untranslated fails it in English, and a
// traditional text with a simplified term the glossary replaces fails it in Chinese.
TEST_F(LanguageSessionTest, AnUntranslatedTextFailsTheLanguageCheck) {
    const std::filesystem::path script = m_root.path() / "language.ks";
    const char* data = "\"frmKormel.Caption mnu0 mnu1 txtMB002C txtMB003C txtMB006C\"";
    writeFile(script, std::string("open AJSI05\nexpect-language ENG ") + data + "\nclose\n");
    useLanguage(437);
    std::filesystem::remove(package("ENG", "TfrmKormel"));
    std::string output;
    EXPECT_EQ(runScript(script, output), 1) << output;
    EXPECT_NE(output.find("not in ENG"), std::string::npos) << output;
    EXPECT_NE(output.find("MenuItem1.Caption"), std::string::npos) << output;

    writeFile(script, std::string("open AJSI05\nexpect-language CHT ") + data + "\nclose\n");
    useLanguage(950);
    // 傳票單別 put back to the character conversion of 凭证单别 (Big5 bytes of 憑證單別).
    std::string cht = readAll(package("CHT", "TfrmKormel"));
    const std::string taiwan = "\xB6\xC7\xB2\xBC\xB3\xE6\xA7\x4F";
    const std::string converted = "\xBE\xCC\xC3\xD2\xB3\xE6\xA7\x4F";
    ASSERT_NE(cht.find(taiwan), std::string::npos);
    cht.replace(cht.find(taiwan), taiwan.size(), converted);
    writeFile(package("CHT", "TfrmKormel"), cht);
    EXPECT_EQ(runScript(script, output), 1) << output;
    EXPECT_NE(output.find("not in CHT"), std::string::npos) << output;
    EXPECT_NE(output.find("edMB003.Caption"), std::string::npos) << output;
}

// The exports' failures in the interface's language: a folder that cannot be made is named
// in English by either export.
TEST_F(LanguageSessionTest, AnExportsFailureIsToldInEnglish) {
    std::filesystem::create_directories(client() / "c_Data");
    writeFile(client() / "c_Data" / "DS", "not a folder");
    const std::filesystem::path script = m_root.path() / "export.ks";
    writeFile(script, "open AJSI05\n"
                      "answer ok\nkey Ctrl+F1\nexpect-all-answered\n"
                      "expect-message \"Folder \"\nexpect-message \"could not be created!\"\n"
                      "answer ok\nkey Ctrl+F2\nexpect-all-answered\n"
                      "expect-message \"Folder \"\nexpect-message \"could not be created!\"\n"
                      "expect-message \"c_Data/DS\"\nclose\n");
    useLanguage(437);
    std::string output;
    EXPECT_EQ(runScript(script, output), 0) << output;
}

// The same for the windows beside the program's: the login window, the special characters, the
// summary sources' list and the exports' progress window each fail the check when their package is
// missing (in Chinese the English defaults of the plain windows are the fault; the login window's
// defaults are English already).
TEST_F(LanguageSessionTest, AWindowWithoutItsPackageFailsTheLanguageCheck) {
    struct Case {
        const char* package;
        int uiCodePage;
        const char* script;
        const char* fault;
    };
    const Case cases[] = {
        {"TfrmLogin", 950,
         "in-modal frmLogin\n  expect-language CHT \"edtUser edtCompany\"\n  key Escape\nend\n"
         "login-window\n",
         "btnCancel.Caption \"Cancel\": English"},
        {"TfrmCharacters", 950,
         "in-modal TfrmCharacters\n  expect-language CHT\n  key Escape\nend\ncharacters-window\n",
         "frmCharacters.Caption \"Special characters\": English"},
        {"TfrmListPick", 950,
         "open AJSI05\nkey F5\ntype edMB018 \"\"\nin-modal TfrmListPick\n  expect-language CHT\n"
         "  key Escape\nend\nkey F2\nclose\n",
         "btnOK.Caption \"OK\": English"},
        {"TfrmShowStatus", 437,
         "open AJSI05\nwhen-shown TfrmShowStatus btnCancel ENG\nanswer ok\nkey Ctrl+F1\nclose\n",
         "TfrmShowStatus (when-shown of line 2): frmShowStatus has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.package) + " " + std::to_string(c.uiCodePage));
        const std::filesystem::path script = m_root.path() / "language.ks";
        writeFile(script, c.script);
        useLanguage(c.uiCodePage);
        std::string output;
        ASSERT_EQ(runScript(script, output), 0) << output;
        std::filesystem::remove(package(c.uiCodePage == 437 ? "ENG" : "CHT", c.package));
        EXPECT_EQ(runScript(script, output), 1) << output;
        EXPECT_NE(output.find(c.fault), std::string::npos) << output;
    }
}

TEST_F(HostProcessTest, TerminationSignalsCloseTheProgramAndExitZero) {
    struct Case {
        const char* what;
        int signal;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(logFile());
        auto host = startHost({"--program", "AJSI05"});
        ASSERT_TRUE(host->WaitFor("event 272", kStartMs)) << host->Output();
        host->Signal(c.signal);
        EXPECT_EQ(host->Wait(kStartMs), 0) << host->Output();
        const std::string log = readAll(logFile());
        for (const char* line : {"terminated", "event 304", "program AJSI05 closed"})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

// Sets the demo company's colour document of AJSI05.
void setColourDocument(const std::filesystem::path& store, const std::string& document) {
    kormel::store::StoreConfig sqlite;
    sqlite.folder = store.string();
    auto db = kormel::store::Database::open(sqlite);
    db->ensureCompany("DEMO");
    std::string quoted;
    for (char c : document)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    db->execute("UPDATE \"c_demo\".\"ADMNH\" SET \"NH003\" = '" + quoted +
                "' WHERE \"NH001\" = 'AJSI05'");
}

// The pixels of a PNG that are exactly the colour.
int pixelsOf(const std::filesystem::path& png, QRgb colour) {
    const QImage image(QString::fromStdString(png.string()));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                ++count;
    return count;
}

// The demo company's colours: the C4 rows of the grid are painted red (three rows' worth of red
// pixels in the screenshot of the grid), and the filter refetches the rows.
TEST_F(HostProcessTest, ColourConditionsPaintTheGridAndFilterIt) {
    std::string output;
    ASSERT_EQ(runScript(scriptFile("ajsi05_colours.ks"), output), 0) << output;
    const std::filesystem::path grid = m_root.path() / "colour_grid.png";
    ASSERT_TRUE(std::filesystem::exists(grid));
    const int red = pixelsOf(grid, qRgb(255, 0, 0));
    // Three rows across the grid's columns: far more than any red glyph or rule could give.
    EXPECT_GT(red, 3 * 14 * 300) << red;
    EXPECT_TRUE(std::filesystem::exists(m_root.path() / "colour_filter.png"));
}

TEST_F(HostProcessTest, AColourDocumentThatIsNotXmlLeavesTheWindowWithoutColours) {
    setColourDocument(store(), "<colormanager><head><component name=\"gdHead\"");
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_colours_bad.ks"), output), 0) << output;
}

// Conditions that read another table or carry a statement are refused by the server, which
// logs them; the sound condition still colours and no row is lost, nor when the statement is
// sent as the colour filter's condition.
TEST_F(HostProcessTest, HostileColourConditionsAreRefusedAndLogged) {
    setColourDocument(store(),
                      "<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
                      "<condition value=\"MB001='C4'; DELETE FROM AJSMB\" msg=\"drop\"/>"
                      "<condition value=\"MB001='C4'\" bkcolor=\"255\" msg=\"sale\"/>"
                      "</component><component name=\"edMB019\" enable=\"Y\">"
                      "<condition value=\"MB002 IN (SELECT MQ001 FROM CMSMQ)\" bkcolor=\"1\"/>"
                      "<condition value=\"MB001='C4'; DELETE FROM AJSMB\" bkcolor=\"2\"/>"
                      "<condition value=\"EXISTS (SELECT 1 FROM USERS)\" bkcolor=\"3\"/>"
                      "<condition value=\"MB001='C4'\" bkcolor=\"255\"/>"
                      "</component></head></colormanager>");
    ::setenv("KORMEL_LOG", "kormel.host,kormel.server", 1);
    std::string output;
    EXPECT_EQ(runScript(scriptFile("ajsi05_colours_hostile.ks"), output), 0) << output;
    for (const char* refused :
         {"MB002 IN (SELECT MQ001 FROM CMSMQ)\" of edMB019 refused",
          "DELETE FROM AJSMB\" of edMB019 refused", "FROM USERS)\" of edMB019 refused"})
        EXPECT_NE(output.find(refused), std::string::npos) << refused << "\n" << output;
    EXPECT_EQ(storedTypes("\"MB019\"").size(), 30u);
}

} // namespace
} // namespace host::testing
