/*
 * Checks the configuration path from text to settings. parseIni turns INI text into a document or
 * an error with its line, and configFromIni maps that document onto a ServerConfig, resolving
 * folders against a base folder. loadServerConfig reads a file and puts its path and the line in
 * errors. parseListenAddress and parseCommandLine are tested on their own with accepted and
 * refused inputs.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ServicesFixture.h"
#include "kormel/services/CommandLine.h"
#include "kormel/services/ServerConfig.h"

namespace kormel::services {
namespace {

TEST(ServerConfigTest, IniDecoderRefusesBadTextWithItsLine) {
    struct Case {
        std::string text;
        std::size_t line;
        const char* error;
    } cases[] = {
        {"Port=1\n", 1, "key before the first section"},
        {"[A]\nnot a pair\n", 2, "neither a section"},
        {"[A]\n=value\n", 2, "neither a section"},
        {"[A\nK=V\n", 1, "without closing"},
        {"[  ]\n", 1, "empty section name"},
        {std::string("[A]\nK=V\0W\n", 11), 0, "NUL byte"},
        {"[A]\nK=\xC3\x28\n", 0, "not valid UTF-8"},
        {std::string(1024 * 1024 + 1, ';'), 0, "longer than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        IniParseResult result = parseIni(c.text);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.line, c.line);
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

TEST(ServerConfigTest, IniDecoderReadsSectionsKeysAndComments) {
    // The input opens with a UTF-8 byte order mark and mixes CRLF and LF endings, ';' and '#'
    // comments, and spaces around key and value, none of which may reach the values.
    IniParseResult result = parseIni("\xEF\xBB\xBF; comment\r\n[DBPasswordCtrl]\r\n"
                                     "  ServerPort = 2110 \r\n# other comment\n[kormelserver]\n"
                                     "Folder=data\nFolder=store\nEmpty=\n");
    ASSERT_TRUE(result.ok()) << result.error;
    // Section and key lookups ignore case: the text wrote DBPasswordCtrl/ServerPort and
    // kormelserver.
    EXPECT_EQ(result.document.value("dbpasswordctrl", "SERVERPORT"), "2110");
    EXPECT_EQ(result.document.value("KormelServer", "Folder"), "store"); // the last one wins
    // A key with nothing after '=' is present with an empty value, unlike a missing key, which
    // tests false.
    EXPECT_EQ(result.document.value("KormelServer", "Empty"), "");
    EXPECT_FALSE(result.document.value("KormelServer", "Missing"));
}

TEST(ServerConfigTest, SettingsFromTheConfigurationFile) {
    auto config = [](const std::string& text) {
        IniParseResult parsed = parseIni(text);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        // Relative folders resolve against this base folder, so Folder=data becomes
        // /srv/kormel/data.
        return configFromIni(parsed.document, "/srv/kormel");
    };
    ServerConfig sqlite = config("[KormelServer]\nFolder=data\n");
    EXPECT_EQ(sqlite.store.backend, store::Backend::Sqlite);
    EXPECT_EQ(sqlite.store.folder, "/srv/kormel/data");
    EXPECT_EQ(sqlite.listen.port, 211);         // the launcher's default port
    EXPECT_EQ(sqlite.listen.host, "127.0.0.1"); // this computer only unless told otherwise
    // With no LogFolder the log goes to Log under the base folder, not under the store folder
    // /srv/kormel/data.
    EXPECT_EQ(sqlite.logFolder, "/srv/kormel/Log");

    // Port and host come from the DBPasswordCtrl section when KormelServer has no Listen; absolute
    // folders are kept as written.
    ServerConfig launcher = config("[DBPasswordCtrl]\nServerPort=2111\nComputerName=127.0.0.1\n"
                                   "[KormelServer]\nFolder=/var/k\nLogFolder=/var/log/k\n");
    EXPECT_EQ(launcher.listen.port, 2111);
    EXPECT_EQ(launcher.listen.host, "127.0.0.1");
    EXPECT_EQ(launcher.store.folder, "/var/k");
    EXPECT_EQ(launcher.logFolder, "/var/log/k");

    // A port that is not a number takes the default, as the launcher's reader does.
    EXPECT_EQ(config("[DBPasswordCtrl]\nServerPort=abc\n[KormelServer]\nFolder=d\n").listen.port,
              211);

    // The Connection value itself contains '=', so only the first '=' on a line splits key from
    // value, giving "host=db dbname=k".
    ServerConfig pg = config("[KormelServer]\nBackend=PostgreSQL\nConnection=host=db dbname=k\n"
                             "Listen=10.0.0.5:9000\nStatementTimeoutMs=500\nMaxResultRows=10\n");
    EXPECT_EQ(pg.store.backend, store::Backend::Postgres);
    EXPECT_EQ(pg.store.connection, "host=db dbname=k");
    EXPECT_EQ(pg.listen.host, "10.0.0.5");
    EXPECT_EQ(pg.listen.port, 9000);
    // Listen replaces both the default host and the default port, and the limits are read as
    // unsigned numbers.
    EXPECT_EQ(pg.store.limits.timeoutMs, 500u);
    EXPECT_EQ(pg.store.limits.maxRows, 10u);

    // Refused: an unknown backend, the sqlite and postgres lines that give no Folder or
    // Connection, a Listen whose port is not a number, and a negative timeout.
    const char* refused[] = {
        "[KormelServer]\nBackend=oracle\nFolder=d\n",
        "[KormelServer]\nBackend=sqlite\n",
        "[KormelServer]\nBackend=postgres\n",
        "[KormelServer]\nFolder=d\nListen=host:port\n",
        "[KormelServer]\nFolder=d\nStatementTimeoutMs=-1\n",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(config(text), std::runtime_error);
    }
}

TEST(ServerConfigTest, LoadingNamesTheFileAndLine) {
    testing::TempFolder folder;
    std::string path = (folder.path() / "VantorS.ini").string();
    // The third line has no '=', so the error must carry "path:3:" for the user to find it.
    std::ofstream(path) << "[KormelServer]\nFolder=store\nbroken line\n";
    try {
        loadServerConfig(path);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path + ":3:"), std::string::npos) << e.what();
    }
    // A missing file is also a runtime_error, not an empty configuration.
    EXPECT_THROW(loadServerConfig((folder.path() / "missing.ini").string()), std::runtime_error);
}

TEST(ServerConfigTest, ListenAddresses) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:2110", true, "127.0.0.1", 2110},
        {":0", true, "127.0.0.1", 0},
        {"9000", true, "127.0.0.1", 9000},
        {"0.0.0.0:211", true, "0.0.0.0", 211},
        {"[::1]:211", true, "::1", 211},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {"host:-1", false, "", 0},
        {"a b:1", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto address = parseListenAddress(c.text);
        ASSERT_EQ(address.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}

TEST(ServerConfigTest, CommandLine) {
    CommandLine cl = parseCommandLine(
        {"--config", "s.ini", "--listen", "1.2.3.4:5", "--generate", "100", "--company", "BIG"});
    // Errors come back in the error field instead of being thrown, and an empty string means the
    // arguments were accepted.
    EXPECT_EQ(cl.error, "");
    EXPECT_EQ(cl.configFile, "s.ini");
    EXPECT_EQ(cl.listen, "1.2.3.4:5");
    EXPECT_EQ(cl.generate, 100u);
    EXPECT_EQ(cl.company, "BIG");
    EXPECT_EQ(parseCommandLine({"--init-demo", "/tmp/d"}).initDemo, "/tmp/d");

    // Refused: an option with no value, --generate that is not a positive whole number (0, 12x),
    // an unknown option and an empty folder.
    const std::vector<std::string> refused[] = {
        {"--config"},     {"--generate", "0"}, {"--generate", "12x"},
        {"--frobnicate"}, {"--folder", ""},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front());
        EXPECT_NE(parseCommandLine(args).error, "");
    }
}

} // namespace
} // namespace kormel::services
