/*
 * Tests of the INI file classes against real files in a temporary folder. TIniFile reads the file
 * again on every call, writes at once and keeps other lines, comments and key spellings while
 * writing CRLF line ends. TMemIniFile loads once and writes only on UpdateFile. The tests for the
 * ini namespace drive ParseText and Document directly: the issues reported for ignored lines,
 * serialisation that keeps every line, and double-byte section names under the code page chosen by
 * KORMEL_ACP. The IniFileTest fixture provides put and bytes to write and read the raw file, so
 * each test can compare exact bytes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/IniFiles.h"
#include "rt/IniParser.h"
#include "rt/StringList.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// A fresh folder per test with helpers to put and read files.
class IniFileTest : public ::testing::Test {
protected:
    // Truncates and writes in binary, so line ends reach the file exactly as given.
    void put(const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string bytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A new folder for each test, so no file carries over between tests.
    const TempDir tmp{"kormel-ini"};
    const std::string path = tmp.path() + "/test.ini";
};

// The sample covers these cases: an entry before any section, padded names and values, quoted
// values, a comment that looks like a key, a repeated key, a line without '=', a spaced section
// header, and a later [server] that repeats an earlier section name.
const char* const kSample = "; settings\r\n"
                            "top=ignored\r\n"
                            "[Server]\r\n"
                            "  Host =  db.local  \r\n"
                            "Port=5432\r\n"
                            "; Port=1\r\n"
                            "Quoted=\"  padded  \"\r\n"
                            "Single='x'\r\n"
                            "Mixed=\"x'\r\n"
                            "Inner=a \"b\" c\r\n"
                            "Empty=\r\n"
                            "Eq=a=b\r\n"
                            "port=9999\r\n"
                            "orphan line\r\n"
                            "\r\n"
                            "[ Client ]\r\n"
                            "Path=C:\\kormel\\\r\n"
                            "[server]\r\n"
                            "Host=second\r\n"
                            "Extra=hidden\r\n";

} // namespace

// Lookups trim and ignore case. The first occurrence wins, so Port stays 5432 and keys under the
// second [server] are not seen. Quotes are removed only when the same quote character surrounds
// the whole value, so "x' keeps both marks. The value is split at the first '='. Entries before
// any section are never seen.
TEST_F(IniFileTest, ReadStringFollowsProfileRules) {
    put(kSample);
    TIniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Server", "Host", "db.local"},
        {"SERVER", "host", "db.local"},
        {" Server ", " Host ", "db.local"},
        {"Server", "Port", "5432"},
        {"Server", "Quoted", "  padded  "},
        {"Server", "Single", "x"},
        {"Server", "Mixed", "\"x'"},
        {"Server", "Inner", "a \"b\" c"},
        {"Server", "Empty", ""},
        {"Server", "Eq", "a=b"},
        {"Client", "Path", "C:\\kormel\\"},
        {"client", "PATH", "C:\\kormel\\"},
        // Missing things give the default.
        {"Server", "Extra", "def"},
        {"Server", "orphan line", "def"},
        {"Server", "; Port", "def"},
        {"Nowhere", "Host", "def"},
        {"", "top", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
}

// Reading a missing file gives the defaults and an empty list, with stale list entries removed.
// Erasing or deleting something that is not there does not create the file.
TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
    TIniFile ini(tmp.path() + "/absent.ini");
    EXPECT_EQ(ini.ReadString("a", "b", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadInteger("a", "b", 7), 7);
    EXPECT_TRUE(ini.ReadBool("a", "b", true));
    EXPECT_FALSE(ini.SectionExists("a"));
    TStringList list;
    list.Add("stale");
    ini.ReadSections(&list);
    EXPECT_EQ(list.Count(), 0);
    ini.EraseSection("a");
    ini.DeleteKey("a", "b");
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/absent.ini"))
        << "nothing to change, no file";
}

// CRLF, LF and bare CR line ends are all accepted, even mixed in one file and after a UTF-8 byte
// order mark.
TEST_F(IniFileTest, LineEndsOfEveryKindRead) {
    const char* texts[] = {
        "[S]\r\nA=1\r\nB=2\r\n",
        "[S]\nA=1\nB=2",
        "[S]\rA=1\rB=2\r",
        "\xEF\xBB\xBF[S]\nA=1\r\nB=2\r",
    };
    for (const char* text : texts) {
        put(text);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("S", "A", ""), "1") << text;
        EXPECT_EQ(ini.ReadString("S", "B", ""), "2") << text;
    }
}

// ReadInteger accepts decimal and hex in both $ and 0x form, and returns the default for trailing
// junk, fractions or a value beyond Integer such as 99999999999. ReadFloat takes decimals and that
// large value but not the hex forms. Of these values only "0" reads as false.
TEST_F(IniFileTest, NumbersAndBooleansFallBackToTheDefault) {
    struct Case {
        const char* value;
        Integer integer; // read with default -1
        bool boolean;    // read with default true
        double number;   // read with default 0.5
    };
    const Case cases[] = {
        {"42", 42, true, 42},    {"-7", -7, true, -7},
        {"0", 0, false, 0},      {"$FF", 255, true, 0.5},
        {"0x10", 16, true, 0.5}, {"12abc", -1, true, 0.5},
        {"1.5", -1, true, 1.5},  {"", -1, true, 0.5},
        {"yes", -1, true, 0.5},  {"99999999999", -1, true, 99999999999.0},
    };
    for (const auto& c : cases) {
        put(std::string("[N]\r\nv=") + c.value + "\r\n");
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("N", "v", -1), c.integer) << c.value;
        EXPECT_EQ(ini.ReadBool("N", "v", true), c.boolean) << c.value;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "v", 0.5), c.number) << c.value;
    }
    put("[N]\r\nv=0\r\n");
    // A missing key gives the default false, which shows the default is returned rather than a
    // fixed true.
    EXPECT_FALSE(TIniFile(path).ReadBool("N", "missing", false));
}

// Dates, times and date-times written by the Write methods read back. Text that does not parse,
// and missing keys, return the default -1.
TEST_F(IniFileTest, DatesAndTimesReadBackAndFallBackToTheDefault) {
    TIniFile ini(path);
    const TDateTime date = EncodeDate(2024, 2, 29);
    const TDateTime time = EncodeTime(13, 45, 10, 0);
    ini.WriteDate("D", "date", date);
    ini.WriteTime("D", "time", time);
    ini.WriteDateTime("D", "both", date + time);
    ini.WriteString("D", "bad", "2024-99-99x");
    EXPECT_DOUBLE_EQ(ini.ReadDate("D", "date", 0), date);
    // The time and date-time are compared within 1e-8 days, while the date alone is compared
    // exactly.
    EXPECT_NEAR(ini.ReadTime("D", "time", 0), time, 1e-8);
    EXPECT_NEAR(ini.ReadDateTime("D", "both", 0), date + time, 1e-8);
    for (const char* key : {"bad", "missing"}) {
        EXPECT_EQ(ini.ReadDate("D", key, -1), -1) << key;
        EXPECT_EQ(ini.ReadTime("D", key, -1), -1) << key;
        EXPECT_EQ(ini.ReadDateTime("D", key, -1), -1) << key;
    }
}

// A new section starts after a blank line; booleans are written as 1 and 0; every line ends in
// CRLF.
TEST_F(IniFileTest, WriteStringCreatesTheFileWithCrLf) {
    TIniFile ini(path);
    ini.WriteString("Main", "Name", "value");
    EXPECT_EQ(bytes(), "[Main]\r\nName=value\r\n");
    ini.WriteInteger("Main", "Count", -3);
    ini.WriteBool("Main", "On", true);
    ini.WriteBool("Main", "Off", false);
    ini.WriteString("Other", "k", "v");
    EXPECT_EQ(bytes(),
              "[Main]\r\nName=value\r\nCount=-3\r\nOn=1\r\nOff=0\r\n\r\n[Other]\r\nk=v\r\n");
    EXPECT_EQ(ini.ReadInteger("Main", "Count", 0), -3);
    ini.WriteFloat("Main", "Rate", 2.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Main", "Rate", 0), 2.25);
}

// The source file uses LF but comes back with CRLF. Lookups ignore case, so "a"/"y" updates the
// existing Y=2 line in place. A new key goes right after the last entry of its section, before the
// blank line and the comment that belong to the next section.
TEST_F(IniFileTest, WriteStringPreservesEverythingElse) {
    put("; header comment\n"
        "[A]\n"
        "x = 1\n"
        "; about y\n"
        "Y=2\n"
        "\n"
        "; about B\n"
        "[B]\n"
        "z=3\n");
    TIniFile ini(path);
    ini.WriteString("a", "y", "two"); // existing key keeps its spelling
    ini.WriteString("A", "new", "n"); // goes after the last entry of A
    ini.WriteString("B", "x", "b");   // same key name in another section
    EXPECT_EQ(bytes(), "; header comment\r\n"
                       "[A]\r\n"
                       "x = 1\r\n"
                       "; about y\r\n"
                       "Y=two\r\n"
                       "new=n\r\n"
                       "\r\n"
                       "; about B\r\n"
                       "[B]\r\n"
                       "z=3\r\n"
                       "x=b\r\n");
}

// Values with leading or trailing blanks or tabs, quote characters at either end, or that are
// empty are written so that ReadString returns them exactly.
TEST_F(IniFileTest, ValuesThatWouldNotReadBackAreQuoted) {
    TIniFile ini(path);
    const char* values[] = {" lead", "trail ", "'single'", "\"double\"", "\"",  "'",
                            "a\"b",  "",       "  ",       "\t",         "\"x'"};
    for (const char* value : values) {
        ini.WriteString("S", "k", value);
        EXPECT_EQ(ini.ReadString("S", "k", "def"), value) << "[" << value << "]";
    }
}

// A key that is empty or contains '=' or a line break, a key starting with ';' or '[', and a
// section name containing ']' or a line break all raise EIniFileException naming the path. The
// file stays byte for byte the same.
TEST_F(IniFileTest, WritesThatCannotBeStoredRaiseAndChangeNothing) {
    put("[S]\r\nk=v\r\n");
    TIniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"S", "a=b", "v"},  {"S", "", "v"},     {"S", ";c", "v"},  {"S", "[x]", "v"},
        {"S", "k", "a\nb"}, {"S", "a\rb", "v"}, {"a]b", "k", "v"}, {"x\ny", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        ExpectThrowMessage<EIniFileException>([&] { ini.WriteString(c.section, c.key, c.value); },
                                              "Unable to write to " + path);
    }
    EXPECT_EQ(bytes(), "[S]\r\nk=v\r\n");

    // A folder that does not exist also raises, rather than being created.
    TIniFile nowhere(tmp.path() + "/no/folder/x.ini");
    EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EIniFileException);
}

// Each list is cleared first and names each section or key once, in file order, even though the
// file repeats [server] and port.
TEST_F(IniFileTest, ListsAreClearedAndHoldEachNameOnce) {
    put(kSample);
    TIniFile ini(path);
    TStringList list;
    list.Add("stale");
    ini.ReadSections(&list);
    EXPECT_EQ(LinesOf(list), (Lines{"Server", "Client"}));
    ini.ReadSection("SERVER", &list);
    EXPECT_EQ(LinesOf(list),
              (Lines{"Host", "Port", "Quoted", "Single", "Mixed", "Inner", "Empty", "Eq"}));
    ini.ReadSectionValues("client", &list);
    EXPECT_EQ(LinesOf(list), (Lines{"Path=C:\\kormel\\"}));
    ini.ReadSection("none", &list);
    EXPECT_EQ(list.Count(), 0);
}

// A section counts as existing only when it has at least one key, even one with an empty value;
// comment lines are not keys.
TEST_F(IniFileTest, SectionExistsNeedsAKeyAndValueExistsIgnoresCase) {
    put("[Empty]\r\n; only a comment\r\n[Full]\r\nKey=\r\n");
    TIniFile ini(path);
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_TRUE(ini.SectionExists("full"));
    EXPECT_TRUE(ini.ValueExists("FULL", "key"));
    EXPECT_FALSE(ini.ValueExists("Full", "other"));
    EXPECT_FALSE(ini.ValueExists("Empty", "only a comment"));
}

// DeleteKey removes every k in B, duplicates included. EraseSection removes every section matching
// A without regard to case, the later [a] included, together with the blank line that followed.
TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    put("[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\nk=dup\r\nj=3\r\n[a]\r\nk=4\r\n");
    TIniFile ini(path);
    ini.DeleteKey("b", "K");
    EXPECT_EQ(ini.ReadString("B", "k", "gone"), "gone");
    EXPECT_EQ(ini.ReadString("B", "j", ""), "3");
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("A", "k", "gone"), "gone") << "a later [a] does not come back";
    EXPECT_EQ(bytes(), "[B]\r\nj=3\r\n");
}

// Nothing is cached: each read sees the current file, and a deleted file reads as the default.
TEST_F(IniFileTest, EveryReadSeesChangesMadeByOthers) {
    put("[S]\r\nk=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    put("[S]\r\nk=2\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
    std::filesystem::remove(path);
    EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");
}

// FileName returns the name as given, while the file is opened through the path that uses '/'.
TEST_F(IniFileTest, FileNameMayUseBackslashes) {
    put("[S]\r\nk=v\r\n");
    std::string name = tmp.path() + "\\test.ini";
    TIniFile ini(name);
    EXPECT_EQ(ini.FileName(), name);
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    ini.WriteString("S", "k", "w");
    EXPECT_EQ(bytes(), "[S]\r\nk=w\r\n");
}

// Root reads every file, so the checks run in a child process that gives up root first.
TEST_F(IniFileTest, UnreadableFileIsNotOverwritten) {
    // Mode 0200 lets the owner write but not read. The folder is opened up, and under root the
    // file is given to uid 65534, so that the child keeps access to the folder after it changes
    // user.
    put("[S]\r\nk=v\r\n");
    chmod(path.c_str(), 0200);
    chmod(tmp.path().c_str(), 0777);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    // Exit codes 2, 3 and 4 tell which step failed in the child, because EXPECT assertions there
    // would not reach the parent. The write must throw, so an unreadable file is never replaced by
    // one that holds only the new key.
    auto checks = [this] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::exit(2);
        TIniFile ini(path);
        if (ini.ReadString("S", "k", "def") != "def")
            std::exit(3);
        try {
            ini.WriteString("S", "x", "y");
            std::exit(4);
        } catch (const EIniFileException&) {
        }
        std::exit(0);
    };
    EXPECT_EXIT(checks(), ::testing::ExitedWithCode(0), "");
    // Reading is allowed again so that bytes() can show the content is unchanged.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(bytes(), "[S]\r\nk=v\r\n");
}

// The file is read once in the constructor, so the later put is never seen. Writes and deletes
// stay in memory until UpdateFile, which replaces what another writer put in the meantime. The
// loaded comment is kept, and line ends become CRLF.
TEST_F(IniFileTest, MemIniFileReadsOnceAndWritesOnUpdate) {
    put("; keep me\n[S]\nk=1\n");
    TMemIniFile ini(path);
    put("[S]\nk=changed\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    ini.WriteString("S", "j", "2");
    ini.DeleteKey("S", "k");
    EXPECT_EQ(bytes(), "[S]\nk=changed\n");
    ini.UpdateFile();
    EXPECT_EQ(bytes(), "; keep me\r\n[S]\r\nj=2\r\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "j", ""), "2");
}

TEST(IniParser, ReportsIgnoredLines) {
    const auto result = ini::ParseText("a=1\n"
                                       "[S]\n"
                                       "no equals\n"
                                       "=value\n"
                                       "[broken\n"
                                       "; comment\n"
                                       "k=v\n");
    struct Expected {
        int line;
        ini::IssueKind kind;
    };
    const Expected expected[] = {{1, ini::IssueKind::EntryOutsideSection},
                                 {3, ini::IssueKind::NoEquals},
                                 {4, ini::IssueKind::EmptyKey},
                                 {5, ini::IssueKind::UnclosedSection}};
    ASSERT_EQ(result.issues.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(result.issues[i].line, expected[i].line);
        EXPECT_EQ(result.issues[i].kind, expected[i].kind) << ini::IssueText(expected[i].kind);
    }
    // The unclosed header does not end [S].
    EXPECT_EQ(result.document.Value("S", "k"), "v");
}

// Serialize keeps the BOM, blank lines, text after a header and lines without '=' as they are, and
// changes only line ends to CRLF; parsing the output again gives the same lines. Value trims the
// padding and removes the quotes.
TEST(IniParser, SerializeKeepsEveryLine) {
    const std::string text = "\xEF\xBB\xBF; c\n\n  [ A ] trailing\nk = \"v\" \n odd \n";
    const auto doc = ini::ParseText(text).document;
    EXPECT_EQ(doc.Serialize(),
              "\xEF\xBB\xBF; c\r\n\r\n  [ A ] trailing\r\nk = \"v\" \r\n odd \r\n");
    EXPECT_EQ(ini::ParseText(doc.Serialize()).document.Lines(), doc.Lines());
    EXPECT_EQ(doc.Value("a", "K"), "v");
}

TEST(IniParser, BracketInsideADoubleByteCharacterDoesNotCloseTheSection) {
    // 0x81 0x5D is one GBK character whose second byte is ']'.
    const std::string text = "[\x81]name]\r\nk=v\r\n";
    {
        ScopedEnv acp("KORMEL_ACP", "936");
        const auto doc = ini::ParseText(text).document;
        EXPECT_EQ(doc.SectionNames(), (std::vector<AnsiString>{"\x81]name"}));
        ini::Document written;
        ASSERT_TRUE(written.SetValue("\x81]name", "k", "v"));
        EXPECT_EQ(written.Serialize(), text);
    }
    // Under code page 1252, 0x81 is a single-byte character, so the first ']' closes the header
    // and the name is just "\x81".
    ScopedEnv acp("KORMEL_ACP", "1252");
    EXPECT_EQ(ini::ParseText(text).document.SectionNames(), (std::vector<AnsiString>{"\x81"}));
}

TEST(IniParser, NameEndingInADoubleByteCharacterKeepsItsBlankSecondByte) {
    ScopedEnv acp("KORMEL_ACP", "936");
    // 0x81 0x20 is a (bad) pair: the blank belongs to it and is not trimmed, in the file and in
    // the names callers pass.
    auto doc = ini::ParseText("[\x81 ]\r\nk=v\r\n[other]\r\nk=w\r\n").document;
    const std::string name = "\x81 ";
    EXPECT_EQ(doc.SectionNames(), (std::vector<AnsiString>{name, "other"}));
    EXPECT_EQ(doc.Value(name, "k"), "v");
    // Erasing the section removes its header and its entry, leaving only [other].
    EXPECT_TRUE(doc.EraseSection(name));
    EXPECT_EQ(doc.Serialize(), "[other]\r\nk=w\r\n");
}
