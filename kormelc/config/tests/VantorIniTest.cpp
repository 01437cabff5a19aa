// The launcher readers over a registry store and INI files written into a temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/VantorIni.h"
#include "config/VantorIniC.h"
#include "config/VantorIniS.h"
#include "lib/SqlPassword.h"
#include "rt/FileUtils.h"
#include "rt/Variant.h"
#include "rt/testing/TestSupport.h"

namespace {

using rt::AnsiString;
using rt::Variant;
using rt::test::ScopedEnv;
using rt::test::TempDir;

// Creates missing parent folders first, so one call can place a file deep under a client or
// profile folder; binary mode keeps the "\n" line ends exactly as given.
void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A launcher installation in a temporary folder: the registry store and the two INI files.
class LauncherFixture : public ::testing::Test {
protected:
    // Points KORMEL_REGISTRY at registry.ini in the temporary folder and makes "936" the system
    // code page for the test's life; dir is declared first, so its path exists when registry is
    // built.
    LauncherFixture()
        : dir("kormel-launcher"),
          registry("KORMEL_REGISTRY", (dir.path() + "/registry.ini").c_str()),
          acp("KORMEL_ACP", "936") {}

    // Folders are created with '/', while the readers report their roots with a trailing
    // backslash, as clientPath() and serverPath() show.
    std::string clientDir() const { return dir.path() + "/client"; }
    std::string serverDir() const { return dir.path() + "/server"; }
    // ClientPath as the reader reports it.
    AnsiString clientPath() const { return clientDir() + "\\"; }
    AnsiString serverPath() const { return serverDir() + "\\"; }

    // The launcher key with the given values ("" writes no key at all).
    void WriteRegistry(const std::string& values) {
        // An unrelated key always comes first, so a store without the launcher key still has
        // content and the reader must look for its own section.
        std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Other]\nX=1\n";
        if (!values.empty())
            text += "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\n" + values;
        WriteFile(dir.path() + "/registry.ini", text);
    }
    // extra lands inside the launcher key after ClientPath and ServerPath, so callers can add keys
    // such as ProfileType or UseKBIG5.
    void WriteStandardRegistry(const std::string& extra = "") {
        WriteRegistry("ClientPath=" + clientDir() + "\nServerPath=" + serverDir() + "\n" + extra);
    }
    void WriteClientIni(const std::string& text) { WriteFile(clientDir() + "/VantorC.ini", text); }
    void WriteServerIni(const std::string& text) { WriteFile(serverDir() + "/VantorS.ini", text); }

    TempDir dir;
    ScopedEnv registry;
    ScopedEnv acp;
};

// The list is a two-row array: row 0 holds host names and row 1 ports, with the second dimension
// running over servers; an empty Variant gives an empty vector so callers can compare against {}.
std::vector<std::pair<AnsiString, rt::Integer>> ServersOf(const Variant& list) {
    std::vector<std::pair<AnsiString, rt::Integer>> servers;
    if (list.IsEmpty())
        return servers;
    EXPECT_EQ(rt::VarArrayLowBound(list, 1), 0);
    EXPECT_EQ(rt::VarArrayHighBound(list, 1), 1);
    // Bounds come from the array itself, so a list of any length is read in order.
    for (int k = rt::VarArrayLowBound(list, 2); k <= rt::VarArrayHighBound(list, 2); ++k)
        servers.emplace_back(list.GetElement({0, k}).AsString(),
                             list.GetElement({1, k}).AsInteger());
    return servers;
}

// From the table: a UI page of 950 on a 936 system gives UI mode 2 and, over a 936 database, DB
// mode 2 too; a 936 UI on a 950 system gives 4; a 950 database under a 936 UI gives DB mode 1. 437
// gives 0 in both modes here, and " 950" with a leading space matches nothing, also giving 0.
TEST(LauncherRules, ConvertModesAndLanguageCodes) {
    struct Case {
        const char* ui;
        const char* system;
        const char* db;
        rt::Byte uiMode;
        rt::Byte dbMode;
    };
    const Case cases[] = {
        {"936", "936", "936", 0, 0}, {"950", "936", "936", 2, 2}, {"950", "950", "950", 2, 0},
        {"936", "950", "936", 4, 0}, {"936", "936", "950", 0, 1}, {"936", "950", "950", 4, 1},
        {"437", "437", "936", 0, 0}, {"437", "950", "950", 0, 0}, {" 950", "936", "936", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ui << "/" << c.system << "/" << c.db);
        EXPECT_EQ(kc::UIConvertModeOf(c.ui, c.system), c.uiMode);
        EXPECT_EQ(kc::DBConvertModeOf(c.ui, c.db), c.dbMode);
    }
    // 936, 950 and 437 map to CHS, CHT and ENG; 1252 and the empty string give an empty code.
    const std::pair<const char*, const char*> languages[] = {
        {"936", "CHS"}, {"950", "CHT"}, {"437", "ENG"}, {"1252", ""}, {"", ""}};
    for (const auto& [page, code] : languages)
        EXPECT_EQ(kc::LanguageCodeOf(page), code) << page;
}

// Y, YES and TRUE match in any case, but text is not trimmed, so " 1" is false, as are "2" and
// words such as "on".
TEST(LauncherRules, FlagsAcceptOneYYesTrue) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"Y", true},  {"y", true}, {"YES", true}, {"yes", true}, {"True", true},
        {"0", false}, {"N", false}, {"", false}, {"2", false},  {" 1", false}, {"on", false},
    };
    for (const auto& [text, flag] : cases)
        EXPECT_EQ(kc::LauncherFlag(text), flag) << '"' << text << '"';
}

// Without the launcher key both readers fail with "E;000015"; the client still answers fixed
// defaults and has no server list or module folders, and the server's settings stay empty.
TEST_F(LauncherFixture, MissingKeyGivesErrorCodeAndDefaults) {
    WriteRegistry("");
    const kc::TVantorIniC client;
    EXPECT_FALSE(client.Succeeded());
    EXPECT_EQ(client.ErrorCode(), "E;000015");
    EXPECT_EQ(client.ClientPath(), "");
    EXPECT_EQ(client.IniFileName(), "");
    EXPECT_TRUE(client.ServerList().IsEmpty());
    EXPECT_EQ(client.ProfileType(), "0");
    EXPECT_EQ(client.ProfileName(), "Default");
    EXPECT_EQ(client.LangType(), "ENG");
    EXPECT_EQ(client.UICodePage(), "936");
    EXPECT_EQ(client.DBCodePage(), "936");
    EXPECT_TRUE(client.WorkDLLPaths().empty());

    const kc::TVantorIniS server;
    EXPECT_FALSE(server.Succeeded());
    EXPECT_EQ(server.ErrorCode(), "E;000015");
    EXPECT_TRUE(server.Settings().IsEmpty());
}

TEST_F(LauncherFixture, EmptyRootReadsNothingWithoutErrorCode) {
    WriteRegistry("ClientPath=\nServerPath=\nProfileType=0\n");
    WriteClientIni("[Client Components]\nLangType=CHS\n");
    const kc::TVantorIniC client;
    EXPECT_FALSE(client.Succeeded());
    EXPECT_EQ(client.ErrorCode(), "");
    EXPECT_EQ(client.LangType(), "ENG");
    EXPECT_EQ(client.IniFileName(), "");
    const kc::TVantorIniS server;
    EXPECT_FALSE(server.Succeeded());
    EXPECT_EQ(server.ErrorCode(), "");
}

TEST_F(LauncherFixture, MissingClientFileGivesEveryDefault) {
    WriteStandardRegistry();
    const kc::TVantorIniC client;
    EXPECT_TRUE(client.Succeeded());
    EXPECT_EQ(client.ErrorCode(), "");
    EXPECT_EQ(client.ClientPath(), clientPath());
    EXPECT_EQ(client.ProfileFolder(), clientPath());
    EXPECT_EQ(client.IniFileName(), clientPath() + "VantorC.ini");
    EXPECT_EQ(client.LangType(), "ENG");
    EXPECT_EQ(client.Version(), "");
    EXPECT_EQ(client.CreateGifBeforeSendEF(), "Y");
    EXPECT_FALSE(client.SupportCallBack());
    EXPECT_EQ(client.AutoCheckNewMsg(), "1");
    EXPECT_EQ(client.CheckInterval(), "1");
    EXPECT_EQ(client.PopupMsg(), "1");
    EXPECT_EQ(client.LoginCheck(), "0");
    EXPECT_EQ(ServersOf(client.ServerList()),
              (std::vector<std::pair<AnsiString, rt::Integer>>{{"127.0.0.1", 211}}));
    EXPECT_EQ(client.WorkDLLPaths(), std::vector<AnsiString>{clientPath() + "C_PKG\\"});
}

// The first reader is scoped so it is gone before the rewrite; the second must see the new text,
// and SupportCallBack falls back to false once its key disappears.
TEST_F(LauncherFixture, ClientKeysAreReadAnewByEveryReader) {
    WriteStandardRegistry();
    WriteClientIni("[Client Components]\nLangType=CHT\n[ProductVersion]\nVersion=8.9.6\n"
                   "[UserDefine]\nCreateGifBeforeSendEF=N\n[Server Information]\n"
                   "SupportCallBack=yes\n[TaskMessageCenter Setting]\nAutoCheckNewMsg=0\n"
                   "CheckInterval=15\nPopupMsg=0\nLoginCheck=1\n");
    {
        const kc::TVantorIniC client;
        EXPECT_EQ(client.LangType(), "CHT");
        EXPECT_EQ(client.Version(), "8.9.6");
        EXPECT_EQ(client.CreateGifBeforeSendEF(), "N");
        EXPECT_TRUE(client.SupportCallBack());
        EXPECT_EQ(client.AutoCheckNewMsg(), "0");
        EXPECT_EQ(client.CheckInterval(), "15");
        EXPECT_EQ(client.PopupMsg(), "0");
        EXPECT_EQ(client.LoginCheck(), "1");
    }
    WriteClientIni("[Client Components]\nLangType=CHS\n");
    const kc::TVantorIniC later;
    EXPECT_EQ(later.LangType(), "CHS");
    EXPECT_FALSE(later.SupportCallBack());
}

// Without [CodePage] keys the UI page follows the system page and the database page stays 936,
// while a system page of 1252 is reported as 437; keys in the file override, and both modes follow
// the same rule as UIConvertModeOf and DBConvertModeOf.
TEST_F(LauncherFixture, CodePagesFollowTheSystemAndTheFile) {
    struct Case {
        const char* acp;
        const char* section;
        const char* system;
        const char* ui;
        const char* db;
        rt::Byte uiMode;
        rt::Byte dbMode;
    };
    const Case cases[] = {
        {"1252", "", "437", "437", "936", 0, 0},
        {"936", "", "936", "936", "936", 0, 0},
        {"950", "", "950", "950", "936", 2, 2},
        {"950", "UICodePage=936\n", "950", "936", "936", 4, 0},
        {"936", "UICodePage=936\nDBCodePage=950\n", "936", "936", "950", 0, 1},
        {"950", "UICodePage=936\nDBCodePage=950\n", "950", "936", "950", 4, 1},
        {"1252", "UICodePage=950\n", "437", "950", "936", 2, 2},
    };
    WriteStandardRegistry();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.acp << " " << c.section);
        // The new system page applies to the readers built later in this iteration.
        acp.set(c.acp);
        WriteClientIni(std::string("[CodePage]\n") + c.section);
        WriteServerIni(std::string("[CodePage]\n") + c.section);
        const kc::TVantorIniC client;
        const kc::TVantorIniS server;
        // Client and server are checked through the common TVantorIni base against the same
        // expectations.
        for (const kc::TVantorIni* reader : {static_cast<const kc::TVantorIni*>(&client),
                                             static_cast<const kc::TVantorIni*>(&server)}) {
            EXPECT_EQ(reader->SystemCodePage(), c.system);
            EXPECT_EQ(reader->UICodePage(), c.ui);
            EXPECT_EQ(reader->DBCodePage(), c.db);
            EXPECT_EQ(reader->UIConvertMode(), c.uiMode);
            EXPECT_EQ(reader->DBConvertMode(), c.dbMode);
        }
    }
}

TEST_F(LauncherFixture, ServerListFromComputerNameAndPort) {
    using Servers = std::vector<std::pair<AnsiString, rt::Integer>>;
    struct Case {
        const char* keys;
        Servers servers;
        const char* error;
    };
    const Case cases[] = {
        {"ComputerName=srv1;srv2;\nServerPort=4000\n", {{"srv1", 4000}, {"srv2", 4000}}, ""},
        {"ComputerName=  srv1 ; srv2  \n", {{"srv1", 211}, {"srv2", 211}}, ""},
        {"ComputerName=srv1\nServerPort=abc\n", {{"srv1", 211}}, ""},
        {"ComputerName=srv1\nServerPort=$FF\n", {{"srv1", 255}}, ""},
        {"ComputerName=srv1;;srv2\n", {{"srv1", 211}, {"srv2", 211}}, ""},
        {"ServerPort=300\n", {{"127.0.0.1", 300}}, ""},
        {"ComputerName=\n", {}, "E;000016"},
        {"ComputerName=   \n", {}, "E;000016"},
        {"ComputerName=;\n", {}, "E;000016"},
    };
    WriteStandardRegistry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case also declares one module folder, so the count of WorkDLLPaths shows whether
        // reading went on past the server list.
        WriteClientIni(std::string("[Server Information]\n") + c.keys +
                       "[WorkDLLPath]\nPkg=Mods\n");
        const kc::TVantorIniC client;
        EXPECT_EQ(ServersOf(client.ServerList()), c.servers);
        EXPECT_EQ(client.ErrorCode(), c.error);
        // Success here depends only on whether at least one server was found.
        EXPECT_EQ(client.Succeeded(), c.servers.size() > 0);
        // Without a server the reader stops before the module folders.
        EXPECT_EQ(client.WorkDLLPaths().size(), c.servers.size() > 0 ? 1u : 0u);
    }
}

// Relative entries and those starting with a single backslash are joined to the reader's root,
// while drive, UNC and '/' paths are kept; a trailing separator is added only when missing, so
// "/opt/mods/" stays as it is. With no entries the default is C_PKG for the client and S_PKG for
// the server.
TEST_F(LauncherFixture, WorkDLLPathsAreFoldersUnderTheRoot) {
    struct Case {
        const char* section;
        std::vector<std::string> folders; // "~" stands for the launcher's folder
    };
    const Case cases[] = {
        {"", {"~C_PKG\\"}},
        {"Pkg=\\Mods\n", {"~Mods\\"}},
        {"Pkg=D:\\Mods\n", {"D:\\Mods\\"}},
        {"Pkg=D:\\Mods\\\n", {"D:\\Mods\\"}},
        {"Pkg=\\\\share\\mods\n", {"\\\\share\\mods\\"}},
        {"Pkg=/opt/mods/\n", {"/opt/mods/"}},
        {"Pkg=Mods\\Sub\nOther=\\Two\\\n", {"~Mods\\Sub\\", "~Two\\"}},
    };
    WriteStandardRegistry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        WriteClientIni(std::string("[WorkDLLPath]\n") + c.section);
        WriteServerIni(std::string("[WorkDLLPath]\n") + c.section);
        const kc::TVantorIniC client;
        const kc::TVantorIniS server;
        std::vector<AnsiString> clientFolders;
        std::vector<AnsiString> serverFolders;
        // Builds each reader's expectation: "~" becomes that reader's own root, and only the
        // default client folder is swapped for the server's default.
        for (std::string folder : c.folders) {
            const bool under = folder.front() == '~';
            std::string tail = under ? folder.substr(1) : folder;
            clientFolders.push_back(under ? clientPath() + tail : tail);
            if (tail == "C_PKG\\")
                tail = "S_PKG\\";
            serverFolders.push_back(under ? serverPath() + tail : tail);
        }
        EXPECT_EQ(client.WorkDLLPaths(), clientFolders);
        EXPECT_EQ(server.WorkDLLPaths(), serverFolders);
    }
}

TEST_F(LauncherFixture, PerUserProfileFolder) {
    const AnsiString user = rt::GetUserName();
    ASSERT_FALSE(user.empty());
    struct Case {
        const char* profileType;
        bool userFile;
        bool perUserFolder;
        const char* profileName; // nullptr: the user's name
        const char* langType;
    };
    const Case cases[] = {
        {"1", false, false, nullptr, "CHS"},
        {"1", true, true, nullptr, "CHT"},
        {"0", true, false, "Default", "CHS"},
        {"", true, false, "Default", "CHS"},
    };
    WriteClientIni("[Client Components]\nLangType=CHS\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ProfileType '" << c.profileType << "' user file " << c.userFile);
        WriteStandardRegistry(std::string("ProfileType=") + c.profileType + "\n");
        const std::string userFile = clientDir() + "/Profile/" + user + "/VantorC.ini";
        // Clears the previous iteration's user file so each case starts without one; an absent
        // file is not an error.
        std::filesystem::remove(userFile);
        if (c.userFile)
            WriteFile(userFile, "[Client Components]\nLangType=CHT\n");
        const kc::TVantorIniC client;
        const AnsiString folder =
            c.perUserFolder ? clientPath() + "Profile\\" + user + "\\" : clientPath();
        EXPECT_EQ(client.ProfileType(), c.profileType);
        EXPECT_EQ(client.ProfileFolder(), folder);
        EXPECT_EQ(client.IniFileName(), folder + "VantorC.ini");
        EXPECT_EQ(client.ProfileName(), c.profileName ? AnsiString(c.profileName) : user);
        EXPECT_EQ(client.LangType(), c.langType);
    }
}

// Settings is a 4 by 8 array. From the cells checked here and in the next test: row 0 holds the
// Main keys (alias, user, password, type, server, and two timeouts defaulting to 300 and 3000),
// row 1 the Temp set, row 2 ComputerName, ServerPort, ClientSocketPort and DataBaseCodeOrder, and
// row 3 the Ect set.
TEST_F(LauncherFixture, ServerSettingsDefaults) {
    WriteStandardRegistry();
    const kc::TVantorIniS server;
    ASSERT_TRUE(server.Succeeded());
    EXPECT_EQ(server.ServerPath(), serverPath());
    EXPECT_EQ(server.IniFileName(), serverPath() + "VantorS.ini");
    const Variant& s = server.Settings();
    ASSERT_EQ(rt::VarArrayDimCount(s), 2);
    EXPECT_EQ(rt::VarArrayHighBound(s, 1), 3);
    EXPECT_EQ(rt::VarArrayHighBound(s, 2), 7);
    struct Cell {
        int row;
        int column;
        Variant value; // Empty: no key fills the cell
    };
    const Cell cells[] = {
        {0, 0, "Tolvar"},     {0, 1, "sa"},
        {0, 2, ""},           {0, 3, "MSSQL"},
        {0, 4, ""},           {0, 5, ""},
        {0, 6, 300},          {0, 7, 3000},
        {1, 0, "TolvarTemp"}, {1, 1, "sa"},
        {1, 2, ""},           {1, 3, "PARADOX"},
        {1, 4, ""},           {1, 5, "PostgreSQL"},
        {1, 6, 300},          {1, 7, 3000},
        {2, 0, ""},           {2, 1, 211},
        {2, 2, 1024},         {2, 3, "Chinese_Taiwan_Stroke_BIN"},
        {2, 4, Variant()},    {2, 7, Variant()},
        {3, 0, "EDIDATA"},    {3, 1, "sa"},
        {3, 2, ""},           {3, 3, Variant()},
        {3, 7, Variant()},
    };
    for (const Cell& c : cells) {
        const Variant got = s.GetElement({c.row, c.column});
        // Types are compared for every listed cell, so an Empty cell must stay Empty and a number
        // must not come back as text; values are compared only where one is expected.
        EXPECT_EQ(got.Type(), c.value.Type()) << "[" << c.row << "," << c.column << "]";
        if (!c.value.IsEmpty()) {
            EXPECT_TRUE(rt::VarSameValue(got, c.value)) << "[" << c.row << "," << c.column << "]";
        }
    }
    // With no MainDBType the kind is MSSQL, matching the "MSSQL" default in cell [0,3].
    EXPECT_EQ(server.DBKind(), kc::dkMSSQL);
    EXPECT_EQ(server.SystemControlAddress(), "");
    EXPECT_EQ(server.OtherSystemControlAddress(), "");
    EXPECT_FALSE(server.SupportCallBack());
    EXPECT_EQ(server.WorkDLLPaths(), std::vector<AnsiString>{serverPath() + "S_PKG\\"});
}

TEST_F(LauncherFixture, ServerSettingsFromTheFile) {
    WriteStandardRegistry();
    // Passwords are written with EncodeSQLPassword and must come back decoded, so the test does
    // not depend on the encoded form; EctPassword holds plain text that is returned as is, and
    // MainConnectionTimeOut=x falls back to 300.
    WriteServerIni("[DBE Setting]\nMainAlias=Main\nMainUserName=erp\nXXXXXX=" +
                   kc::EncodeSQLPassword("s3cret") +
                   "\nMainDBType=oracle\nMainDBName=TOLVAR\nMainServerName=db1\n"
                   "SystemControlAddress=ctl1\nMainConnectionTimeOut=x\nMainCommandTimeOut=60\n"
                   "TempPassword=" +
                   kc::EncodeSQLPassword("") +
                   "\nEctPassword=plain\nDataBaseCodeOrder=Chinese_PRC_BIN\n"
                   "[DBPasswordCtrl]\nComputerName=  app1  \nServerPort=5211\n"
                   "ClientSocketPort=2048\nSupportCallBack=TRUE\n[ProductVersion]\nVersion=9\n");
    const kc::TVantorIniS server;
    ASSERT_TRUE(server.Succeeded());
    const Variant& s = server.Settings();
    EXPECT_EQ(s.GetElement({0, 0}).AsString(), "Main");
    EXPECT_EQ(s.GetElement({0, 1}).AsString(), "erp");
    EXPECT_EQ(s.GetElement({0, 2}).AsString(), "s3cret");
    EXPECT_EQ(s.GetElement({0, 3}).AsString(), "oracle");
    EXPECT_EQ(s.GetElement({0, 5}).AsString(), "db1");
    EXPECT_EQ(s.GetElement({0, 6}).AsInteger(), 300) << "non-numeric text takes the default";
    EXPECT_EQ(s.GetElement({0, 7}).AsInteger(), 60);
    EXPECT_EQ(s.GetElement({1, 2}).AsString(), "") << "the scrambled empty-password marker";
    EXPECT_EQ(s.GetElement({3, 2}).AsString(), "plain");
    // The surrounding spaces of "  app1  " are trimmed.
    EXPECT_EQ(s.GetElement({2, 0}).AsString(), "app1");
    EXPECT_EQ(s.GetElement({2, 1}).AsInteger(), 5211);
    EXPECT_EQ(s.GetElement({2, 2}).AsInteger(), 2048);
    EXPECT_EQ(s.GetElement({2, 3}).AsString(), "Chinese_PRC_BIN");
    EXPECT_TRUE(server.SupportCallBack());
    EXPECT_EQ(server.Version(), "9");
    EXPECT_EQ(server.DBKind(), kc::dkOracle);
    EXPECT_EQ(server.SystemControlAddress(), "ctl1");
    // With no OtherSystemControlAddress key the value falls back to MainServerName.
    EXPECT_EQ(server.OtherSystemControlAddress(), "db1");
}

// ORACLE, DB2 and MSSQL match in any letter case, and an unknown type such as informix gives
// MSSQL; a blank SystemControlAddress falls back to MainServerName, and OtherSystemControlAddress
// does as well unless it is set.
TEST_F(LauncherFixture, DBKindAndControlAddressFallbacks) {
    struct Case {
        const char* keys;
        rt::Byte kind;
        const char* control;
        const char* other;
    };
    const Case cases[] = {
        {"MainDBType=ORACLE\n", kc::dkOracle, "", ""},
        {"MainDBType=Db2\n", kc::dkDB2, "", ""},
        {"MainDBType=MSSQL\n", kc::dkMSSQL, "", ""},
        {"MainDBType=informix\n", kc::dkMSSQL, "", ""},
        {"MainServerName=db1\nSystemControlAddress=   \n", kc::dkMSSQL, "db1", "db1"},
        {"MainServerName=db1\nOtherSystemControlAddress=o1\n", kc::dkMSSQL, "db1", "o1"},
    };
    WriteStandardRegistry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteServerIni(std::string("[DBE Setting]\n") + c.keys);
        const kc::TVantorIniS server;
        EXPECT_EQ(server.DBKind(), c.kind);
        EXPECT_EQ(server.SystemControlAddress(), c.control);
        EXPECT_EQ(server.OtherSystemControlAddress(), c.other);
    }
}

// UseKBIG5 is off only for "0"; absent, empty or other text such as "1" or "N" leaves it on.
TEST_F(LauncherFixture, UseKBIG5IsOnUnlessZero) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"0", false}, {"1", true}, {"", true}, {"N", true}};
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(value.value_or("(none)"));
        WriteStandardRegistry(value ? "UseKBIG5=" + *value + "\n" : "");
        EXPECT_EQ(kc::ReadUseKBIG5(), on);
    }
    // A store without the launcher key at all also leaves it on.
    WriteRegistry("");
    EXPECT_TRUE(kc::ReadUseKBIG5());
}

} // namespace

// Everything a client reader answers, as text.
std::vector<std::string> ClientFields(const kc::TVantorIniC& c) {
    // Flattens every answer, with servers as host:port and each module folder, so two readers
    // compare in one check and a mismatch prints the differing value.
    std::vector<std::string> fields = {std::to_string(c.Succeeded()),
                                       c.ErrorCode(),
                                       c.ClientPath(),
                                       c.ProfileFolder(),
                                       c.ProfileType(),
                                       c.ProfileName(),
                                       c.IniFileName(),
                                       c.UICodePage(),
                                       c.DBCodePage(),
                                       c.SystemCodePage(),
                                       c.LangType(),
                                       c.CreateGifBeforeSendEF(),
                                       c.AutoCheckNewMsg(),
                                       c.CheckInterval(),
                                       c.PopupMsg(),
                                       c.LoginCheck(),
                                       c.Version(),
                                       std::to_string(c.UIConvertMode()),
                                       std::to_string(c.DBConvertMode()),
                                       std::to_string(c.SupportCallBack())};
    for (const auto& [host, port] : ServersOf(c.ServerList()))
        fields.push_back(host + ":" + std::to_string(port));
    for (const AnsiString& folder : c.WorkDLLPaths())
        fields.push_back(folder);
    return fields;
}

// Launcher files whose last change lies more than a second back count as settled: a reader
// then hands its settings to the readers after it until one of the sources changes.
TEST_F(LauncherFixture, SettledSettingsAreReusedUntilASourceChanges) {
    const AnsiString user = rt::GetUserName();
    ASSERT_FALSE(user.empty());
    const std::string fullIni =
        "[Client Components]\nLangType=CHT\n[ProductVersion]\nVersion=8.9.6\n[CodePage]\n"
        "UICodePage=950\nDBCodePage=936\n[Server Information]\nComputerName=a;b\n"
        "ServerPort=300\nSupportCallBack=1\n[TaskMessageCenter Setting]\nCheckInterval=5\n"
        "[WorkDLLPath]\nPkg=Mods\n";
    const std::string chtIni = "[Client Components]\nLangType=CHT\n";
    const std::string chsIni = "[Client Components]\nLangType=CHS\n";
    const std::string launcherKey = "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\n";
    // Each installation in a folder of its own: its registry store and files, the change made
    // once its settings are in use, and what a reader finds after it.
    using Folder = const std::string&;
    // Each case lives in its own folder with its own registry store, so pointing KORMEL_REGISTRY
    // at the next store is itself a change of source and its first reader reads afresh.
    struct Case {
        const char* name;
        std::string registry; // "~" stands for the installation's folder
        std::vector<std::pair<std::string, std::string>> files;
        std::function<void(Folder)> change;
        std::function<void(const kc::TVantorIniC&, Folder)> check;
        // Whether the sources are trusted at once after the change: a file written just now is
        // not, a missing file or an environment variable is.
        bool trustedAfter;
    };
    // Swapping CHT for CHS keeps the byte count, so the change cannot be seen from the size alone;
    // the reader must notice a file written within the last second.
    const Case cases[] = {
        {"INI rewritten, same size",
         launcherKey + "ClientPath=~/c\n",
         {{"c/VantorC.ini", fullIni}},
         [&](Folder f) {
             std::string text = fullIni;
             text.replace(text.find("CHT"), 3, "CHS");
             WriteFile(f + "/c/VantorC.ini", text);
         },
         [](const kc::TVantorIniC& r, Folder) {
             EXPECT_EQ(r.LangType(), "CHS");
             EXPECT_EQ(r.Version(), "8.9.6");
         },
         false},
        {"INI removed",
         launcherKey + "ClientPath=~/c\n",
         {{"c/VantorC.ini", fullIni}},
         [](Folder f) { std::filesystem::remove(f + "/c/VantorC.ini"); },
         [](const kc::TVantorIniC& r, Folder) {
             // After the removal every client default returns; a missing file is trusted at once,
             // so the next reader reuses these defaults.
             EXPECT_EQ(r.LangType(), "ENG");
             EXPECT_EQ(r.UICodePage(), "936");
             EXPECT_EQ(ServersOf(r.ServerList()),
                       (std::vector<std::pair<AnsiString, rt::Integer>>{{"127.0.0.1", 211}}));
         },
         true},
        {"registry moves the client folder",
         launcherKey + "ClientPath=~/c\n",
         {{"c/VantorC.ini", chtIni}, {"d/VantorC.ini", chsIni}},
         [&](Folder f) {
             // Points ClientPath at folder d, whose file was written before the pause, so only the
             // registry store is new.
             WriteFile(f + "/registry.ini", launcherKey + "ClientPath=" + f + "/d\n");
         },
         [](const kc::TVantorIniC& r, Folder f) {
             // The path keeps its '/' from the store and gains a trailing backslash.
             EXPECT_EQ(r.ClientPath(), f + "/d\\");
             EXPECT_EQ(r.LangType(), "CHS");
         },
         false},
        {"the user's own INI appears",
         launcherKey + "ClientPath=~/c\nProfileType=1\n",
         {{"c/VantorC.ini", chtIni}},
         [&](Folder f) { WriteFile(f + "/c/Profile/" + user + "/VantorC.ini", chsIni); },
         [&](const kc::TVantorIniC& r, Folder f) {
             // The user's file appears only after first and second were read, and ProfileType "1"
             // makes the reader switch to that folder.
             EXPECT_EQ(r.ProfileFolder(), f + "/c\\Profile\\" + user + "\\");
             EXPECT_EQ(r.LangType(), "CHS");
         },
         false},
        {"system code page",
         launcherKey + "ClientPath=~/c\n",
         {{"c/VantorC.ini", chtIni}},
         [this](Folder) { acp.set("950"); },
         [](const kc::TVantorIniC& r, Folder) {
             // Only the environment changes; with no [CodePage] key the UI page follows the new
             // 950 system page, and 950 over 950 gives mode 2 as in the rules table.
             EXPECT_EQ(r.SystemCodePage(), "950");
             EXPECT_EQ(r.UICodePage(), "950");
             EXPECT_EQ(r.UIConvertMode(), 2);
         },
         true},
        {"the launcher key appears",
         "[HKEY_LOCAL_MACHINE\\Software\\Other]\nX=1\n",
         {{"c/VantorC.ini", chtIni}},
         [&](Folder f) {
             // The first two readers saw a store without the launcher key; writing the key must
             // end that reuse and clear the error code.
             WriteFile(f + "/registry.ini", launcherKey + "ClientPath=" + f + "/c\n");
         },
         [](const kc::TVantorIniC& r, Folder) {
             EXPECT_EQ(r.ErrorCode(), "");
             EXPECT_EQ(r.LangType(), "CHT");
         },
         false},
    };
    // folders[i] belongs to cases[i], since each case appends exactly one folder.
    std::vector<std::string> folders;
    for (const Case& c : cases) {
        const std::string folder = dir.path() + "/" + std::to_string(folders.size());
        std::string registryText = c.registry;
        // Replaces each '~' in turn with the case's own folder.
        for (std::size_t at; (at = registryText.find('~')) != std::string::npos;)
            registryText.replace(at, 1, folder);
        WriteFile(folder + "/registry.ini", registryText);
        for (const auto& [name, text] : c.files)
            WriteFile(folder + "/" + name, text);
        folders.push_back(folder);
    }
    // Lets every file settle: a stamp younger than a second is not trusted.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    // Every file was written before the single pause, so in each case first and second see settled
    // sources and second takes over the settings of first.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Resets the system page at the start of each case because the "system code page" case
        // leaves it at 950.
        acp.set("936");
        registry.set((folders[i] + "/registry.ini").c_str());
        const kc::TVantorIniC first;
        EXPECT_FALSE(first.Reused());
        const kc::TVantorIniC second;
        EXPECT_TRUE(second.Reused());
        EXPECT_EQ(ClientFields(second), ClientFields(first));

        // The change comes between readers, so after must read afresh and differ from first in at
        // least one field.
        c.change(folders[i]);
        const kc::TVantorIniC after;
        EXPECT_FALSE(after.Reused());
        EXPECT_NE(ClientFields(after), ClientFields(first));
        c.check(after, folders[i]);
        // A file changed just now is read again by every reader until it settles.
        const kc::TVantorIniC again;
        // A rewritten file is younger than a second, so again reads anew; a removed file or a
        // changed environment variable leaves nothing new to wait on, so again reuses the settings
        // of after.
        EXPECT_EQ(again.Reused(), c.trustedAfter);
        EXPECT_EQ(ClientFields(again), ClientFields(after));
    }
}
