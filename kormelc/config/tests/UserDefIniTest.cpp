// The user's voucher-format file: keys, the "<New>" answer and deletion, over a real file in
// a temporary folder and through the launcher's ClientPath.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/UserDefIni.h"
#include "rt/testing/TestSupport.h"

namespace {

using kc::TUserDefIni;
using rt::AnsiString;
using rt::test::ScopedEnv;
using rt::test::TempDir;

// Reads the whole file as one string so a check can search the raw text and print it on failure; a
// file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cases show the key rule: the program is upper-cased, the report keeps its case, an
// underscore joins them and each '=' becomes $EQUAL$, so "x" with "==" gives "X_$EQUAL$$EQUAL$"
// and two empty parts still give "_".
TEST(UserDefIniTest, KeysJoinTheUpperCasedProgramAndTheReportWithEqualsEscaped) {
    struct Case {
        const char* program;
        const char* report;
        const char* key;
    };
    const Case cases[] = {
        {"ajsi05", "AJSR05", "AJSI05_AJSR05"},
        {"AJSI05", "a=b", "AJSI05_a$EQUAL$b"},
        {"x", "==", "X_$EQUAL$$EQUAL$"},
        {"", "", "_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUserDefIni::Key(c.program, c.report), c.key) << c.program << " " << c.report;
}

TEST(UserDefIniTest, FormatsAreKeptFoundAgainAndDeleted) {
    TempDir dir("kormel-userdef");
    const std::string file = dir.path() + "/UserDef.ini";
    TUserDefIni ini(file);
    // No file yet: nothing is kept and deleting writes nothing.
    EXPECT_EQ(ini.GetVoucherFormat("AJSI05", "AJSR05"), "<New>");
    ini.DeleteVoucherFormat("AJSI05", "AJSR05");
    EXPECT_FALSE(std::filesystem::exists(file));

    // The lower-case program and the '=' in the report both pass through the key rule; the four
    // bytes must come back unchanged.
    ini.SetVoucherFormat("ajsi05", "R=1", "\xB1\xEA\xD7\xBC"); // 标准 in 936
    ini.SetVoucherFormat("AJSI05", "AJSR05", "A5");
    // The raw text must hold the escaped key, so the '=' in the report cannot be confused with the
    // key's own separator.
    EXPECT_NE(readFile(file).find("AJSI05_R$EQUAL$1="), std::string::npos) << readFile(file);
    // Another object reads what this one wrote.
    TUserDefIni again(file);
    EXPECT_EQ(again.GetVoucherFormat("AJSI05", "R=1"), "\xB1\xEA\xD7\xBC");
    // "Ajsi05" finds what "AJSI05" stored because the program part of the key is upper-cased.
    EXPECT_EQ(again.GetVoucherFormat("Ajsi05", "AJSR05"), "A5");
    EXPECT_EQ(again.Formats().Count(), 2);

    struct Deletion {
        const char* how;
        const char* report;
    };
    // Setting a format to "<New>" in any letter case deletes its key; one spelling per stored key
    // empties the file's formats.
    for (const Deletion d : {Deletion{"<new>", "R=1"}, Deletion{"<NEW>", "AJSR05"}}) {
        again.SetVoucherFormat("AJSI05", d.report, d.how);
        EXPECT_EQ(again.GetVoucherFormat("AJSI05", d.report), "<New>") << d.how;
    }
    EXPECT_EQ(again.Formats().Count(), 0);
    // The first object is still usable after the second changed the file; a fresh reader confirms
    // that its deletion reached the file.
    ini.SetVoucherFormat("AJSI05", "AJSR05", "A4");
    ini.DeleteVoucherFormat("AJSI05", "AJSR05");
    EXPECT_EQ(TUserDefIni(file).GetVoucherFormat("AJSI05", "AJSR05"), "<New>");
}

// ClientPath from the store named by KORMEL_REGISTRY picks the folder; the reported name joins it
// with a backslash, while the written file is found under the '/' path.
TEST(UserDefIniTest, TheFileLivesInTheClientFolder) {
    TempDir dir("kormel-userdef");
    std::ofstream(dir.path() + "/registry.ini")
        << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << dir.path() << "\n";
    ScopedEnv registry("KORMEL_REGISTRY", (dir.path() + "/registry.ini").c_str());
    TUserDefIni ini;
    EXPECT_EQ(ini.FileName(), AnsiString(dir.path() + "\\UserDef.ini"));
    ini.SetVoucherFormat("AJSI05", "AJSR05", "A4");
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/UserDef.ini"));
}

// A directory at the file's path makes the write fail, and that failure must reach the caller as
// an exception.
TEST(UserDefIniTest, AFileThatCannotBeWrittenRaises) {
    TempDir dir("kormel-userdef");
    // A folder in the file's place.
    std::filesystem::create_directories(dir.path() + "/UserDef.ini");
    TUserDefIni ini(dir.path() + "/UserDef.ini");
    EXPECT_ANY_THROW(ini.SetVoucherFormat("AJSI05", "AJSR05", "A4"));
}

} // namespace
