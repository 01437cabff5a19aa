/*
 * Tests the runtime's Windows-style file-name and file-system helpers on a POSIX host: path
 * parsing that accepts both backslash and slash, conversion to OS paths, directory and file
 * operations, whole-file I/O, environment queries and ShellExecute. The code page the helpers use
 * is set through KORMEL_ACP, and the double-byte cases show that in code pages 950 and 936 a 0x5C
 * trail byte stays part of its character. FileSystemTest gives each fixture test a temporary
 * directory and pins the code page to 1252. Tests that change the current directory set it back
 * before they end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "rt/CodePage.h"
#include "rt/FileUtils.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
namespace fs = std::filesystem;
using namespace rt::test;

namespace {

// A fresh directory per test, removed afterwards; the ACP is fixed to 1252.
class FileSystemTest : public ::testing::Test {
protected:
    // Joins with a forward slash to give native paths; tests that check backslash handling join
    // m_tmp.path() with a backslash themselves.
    std::string path(const std::string& name) const { return m_tmp.path() + "/" + name; }
    // The stream is a temporary, so the file is written and closed before its permissions change;
    // owner_all is passed for scripts that must run.
    void writeFile(const std::string& file, const std::string& content,
                   fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) const {
        std::ofstream(file, std::ios::binary) << content;
        fs::permissions(file, perms);
    }
    static std::string readFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Waits for a detached program to leave its output.
    static std::string waitForFile(const std::string& file) {
        // Polls every 25 ms for up to 200 rounds, about five seconds, because ShellExecute returns
        // before the started program has written anything.
        for (int i = 0; i < 200 && !fs::exists(file); ++i) {
            ::usleep(25 * 1000);
        }
        // The writer may still be filling it.
        ::usleep(50 * 1000);
        return readFile(file);
    }

    // Declared before m_tmp, so the code page is set before the directory is made and is restored
    // only after the directory is removed.
    ScopedEnv m_acp{"KORMEL_ACP", "1252"};
    const TempDir m_tmp{"kormel-fileutils"};
};

} // namespace

TEST(FileNames, PartsOfAPath) {
    // Tests without the fixture set the code page themselves, so that no byte pair here is read as
    // a double-byte character.
    ScopedEnv acp("KORMEL_ACP", "1252");
    struct Case {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
    };
    // Slash and backslash both delimit, and a drive prefix counts as a directory. ExtractFilePath
    // keeps the trailing delimiter. ExtractFileDir drops it, except where that would leave a bare
    // root such as / or C:\, or where the delimiter follows another one. The extension runs from
    // the last dot of the file name, so a dot in a directory gives none and .bashrc is all
    // extension.
    const Case cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir\\", "C:\\dir", "file.txt", ".txt"},
        {"/home/user/file.tar.gz", "/home/user/", "/home/user", "file.tar.gz", ".gz"},
        {"dir/sub\\name", "dir/sub\\", "dir/sub", "name", ""},
        {"file", "", "", "file", ""},
        {"", "", "", "", ""},
        {"/", "/", "/", "", ""},
        {"/file", "/", "/", "file", ""},
        {"C:\\", "C:\\", "C:\\", "", ""},
        {"C:file.ini", "C:", "C:", "file.ini", ".ini"},
        {"dir.d/file", "dir.d/", "dir.d", "file", ""},
        {"dir/", "dir/", "dir", "", ""},
        {".bashrc", "", "", ".bashrc", ".bashrc"},
        {"a\\\\b", "a\\\\", "a\\\\", "b", ""},
        {"file.", "", "", "file.", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
}

TEST(FileNames, ChangeExtension) {
    ScopedEnv acp("KORMEL_ACP", "1252");
    struct Case {
        const char* name;
        const char* ext;
        const char* expected;
    };
    // A new extension replaces only the last one and is appended when there is none; an empty one
    // strips it. Because .cfg is read as an extension, it is replaced, which leaves /x/.bak.
    const Case cases[] = {
        {"a.txt", ".ini", "a.ini"},     {"a", ".ini", "a.ini"},
        {"dir.d/a", ".x", "dir.d/a.x"}, {"C:\\x.y\\a.b.c", "", "C:\\x.y\\a.b"},
        {"/x/.cfg", ".bak", "/x/.bak"}, {"", ".ini", ".ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeFileExt(c.name, c.ext), c.expected) << c.name;
    }
}

TEST(FileNames, TrailingDelimiters) {
    ScopedEnv acp("KORMEL_ACP", "1252");
    struct Case {
        const char* path;
        const char* included;
        const char* excluded;
    };
    // IncludeTrailingBackslash adds a backslash unless a delimiter of either kind already ends the
    // path, so an empty path becomes a lone backslash. ExcludeTrailingBackslash removes exactly
    // one delimiter, turning a// into a/ and / into an empty string.
    const Case cases[] = {
        {"C:\\dir", "C:\\dir\\", "C:\\dir"},
        {"C:\\dir\\", "C:\\dir\\", "C:\\dir"},
        {"/tmp/", "/tmp/", "/tmp"},
        {"/tmp", "/tmp\\", "/tmp"},
        {"a//", "a//", "a/"},
        {"", "\\", ""},
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncludeTrailingBackslash(c.path), c.included) << c.path;
        EXPECT_EQ(ExcludeTrailingBackslash(c.path), c.excluded) << c.path;
    }
    // The index is 1-based: position 2 of a\b is the backslash, while 0 and positions past the end
    // give false.
    EXPECT_TRUE(IsPathDelimiter("a\\b", 2));
    EXPECT_TRUE(IsPathDelimiter("a/b", 2));
    EXPECT_FALSE(IsPathDelimiter("a\\b", 1));
    EXPECT_FALSE(IsPathDelimiter("a\\b", 0));
    EXPECT_FALSE(IsPathDelimiter("a\\b", 4));
}

TEST(FileNames, AbsolutePaths) {
    struct Case {
        const char* path;
        bool absolute;
    };
    // A leading delimiter, or a letter followed by a colon, makes a path absolute; 1: starts with
    // a digit, so it is relative.
    const Case cases[] = {{"/etc", true},   {"\\etc", true}, {"C:\\x", true},  {"c:", true},
                          {"etc/x", false}, {"", false},     {"1:\\x", false}, {".", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
    }
}

// In Big5 the trail byte of xu (B3 5C) is a backslash; it must not split the name.
TEST(FileNames, DoubleByteTrailBackslashIsNoDelimiter) {
    const std::string name = "dir\\\xB3\x5C.txt";
    {
        ScopedEnv acp("KORMEL_ACP", "950");
        // Under code page 950 the 0x5C after lead byte 0xB3 belongs to the character, so none of
        // the helpers splits or converts at it.
        EXPECT_EQ(ExtractFilePath(name), "dir\\");
        EXPECT_EQ(ExtractFileName(name), "\xB3\x5C.txt");
        EXPECT_EQ(ExtractFileExt(name), ".txt");
        EXPECT_EQ(ToOsPath(name), "dir/\xB3\x5C.txt");
        EXPECT_EQ(IncludeTrailingBackslash("dir\\\xB3\x5C"), "dir\\\xB3\x5C\\");
        EXPECT_EQ(ExcludeTrailingBackslash("dir\\\xB3\x5C"), "dir\\\xB3\x5C");
        EXPECT_EQ(ExtractFileDir("\xB3\x5C\\x"), "\xB3\x5C");
        EXPECT_FALSE(IsPathDelimiter("\xB3\x5C", 2));
    }
    {
        ScopedEnv acp("KORMEL_ACP", "1252");
        // Under 1252 the same 0x5C is a plain backslash: it ends the directory part, ToOsPath
        // turns it into a slash, and IncludeTrailingBackslash finds a delimiter already there.
        EXPECT_EQ(ExtractFileName(name), ".txt");
        EXPECT_EQ(ToOsPath(name), "dir/\xB3/.txt");
        EXPECT_EQ(IncludeTrailingBackslash("dir\\\xB3\x5C"), "dir\\\xB3\x5C");
    }
}

TEST(FileNames, ToOsPath) {
    ScopedEnv acp("KORMEL_ACP", "936");
    // Backslashes become slashes and the drive prefix is kept as it is; paths that already use
    // slashes pass through.
    EXPECT_EQ(ToOsPath("C:\\Vantor\\c_Data\\x.ini"), "C:/Vantor/c_Data/x.ini");
    EXPECT_EQ(ToOsPath("/already/os"), "/already/os");
    // GBK cheng (81 5C) keeps its trail byte; the backslash after it is a delimiter.
    EXPECT_EQ(ToOsPath("a\\\x81\x5C\\b"), "a/\x81\x5C/b");
}

TEST_F(FileSystemTest, ExpandFileName) {
    const std::string cwd = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(m_tmp.path()));
    const std::string here = GetCurrentDir();
    struct Case {
        std::string name;
        std::string expected;
    };
    // Relative names are resolved against the current directory. Dot and dot-dot segments and
    // doubled delimiters are removed, a trailing delimiter survives, and dot-dot above the root
    // stays at the root. A path with a drive prefix keeps its drive instead of being joined to the
    // current directory, and an empty name stays empty.
    const std::vector<Case> cases = {
        {"a/b/../c", here + "/a/c"},
        {"a\\.\\b\\", here + "/a/b/"},
        {".", here},
        {"/x/./y//z/", "/x/y/z/"},
        {"\\x\\..\\..\\y", "/y"},
        {"C:\\a\\..\\b", "C:/b"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandFileName(c.name), c.expected) << c.name;
    }
    ASSERT_TRUE(SetCurrentDir(cwd));
}

TEST_F(FileSystemTest, CurrentDirectory) {
    const std::string cwd = GetCurrentDir();
    ASSERT_FALSE(cwd.empty());
    // ForceDirectories and SetCurrentDir take backslash paths; the result is compared through
    // fs::canonical, which resolves any links in the temporary path.
    ASSERT_TRUE(ForceDirectories(m_tmp.path() + "\\sub"));
    EXPECT_TRUE(SetCurrentDir(m_tmp.path() + "\\sub"));
    EXPECT_EQ(fs::path(GetCurrentDir()), fs::canonical(m_tmp.path() + "/sub"));
    EXPECT_FALSE(SetCurrentDir(m_tmp.path() + "/missing"));
    // An empty path is refused rather than taken as the current directory.
    EXPECT_FALSE(SetCurrentDir(""));
    ASSERT_TRUE(SetCurrentDir(cwd));
}

TEST_F(FileSystemTest, ExistenceChecks) {
    writeFile(path("file.txt"), "x");
    EXPECT_TRUE(FileExists(path("file.txt")));
    // Backslash forms are accepted; FileExists is false for a directory and DirectoryExists is
    // false for a file.
    EXPECT_TRUE(FileExists(m_tmp.path() + "\\file.txt"));
    EXPECT_FALSE(FileExists(m_tmp.path()));
    EXPECT_FALSE(FileExists(path("missing")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(m_tmp.path()));
    EXPECT_TRUE(DirectoryExists(m_tmp.path() + "\\"));
    EXPECT_FALSE(DirectoryExists(path("file.txt")));
    EXPECT_FALSE(DirectoryExists(path("missing")));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST_F(FileSystemTest, ForceDirectoriesCreatesEveryLevel) {
    // Mixed delimiters and a trailing one are accepted, and each missing level is created.
    const std::string deep = m_tmp.path() + "\\a\\b/c\\";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    EXPECT_TRUE(ForceDirectories(deep)) << "an existing directory is fine";
    EXPECT_FALSE(ForceDirectories(""));
    writeFile(path("file"), "x");
    // A regular file in the way makes creation fail.
    EXPECT_FALSE(ForceDirectories(path("file/sub")));
    // Relative to the current directory.
    const std::string cwd = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(m_tmp.path()));
    // A relative path is created under the current directory, which is why the test switches into
    // the temporary directory first.
    EXPECT_TRUE(ForceDirectories("rel\\x"));
    EXPECT_TRUE(fs::is_directory(path("rel/x")));
    ASSERT_TRUE(SetCurrentDir(cwd));
}

TEST_F(FileSystemTest, CreateRemoveAndDelete) {
    // Unlike ForceDirectories, CreateDir makes a single level: it fails if the directory exists or
    // its parent is missing.
    EXPECT_TRUE(CreateDir(m_tmp.path() + "\\one"));
    EXPECT_FALSE(CreateDir(m_tmp.path() + "\\one")) << "exists already";
    EXPECT_FALSE(CreateDir(m_tmp.path() + "\\two\\three")) << "parent is missing";
    // DeleteFile refuses directories; RemoveDir is the call for them.
    EXPECT_FALSE(DeleteFile(path("one"))) << "a directory is no file";
    EXPECT_TRUE(RemoveDir(path("one")));
    EXPECT_FALSE(DirectoryExists(path("one")));

    writeFile(path("f.txt"), "x");
    EXPECT_TRUE(DeleteFile(m_tmp.path() + "\\f.txt"));
    EXPECT_FALSE(fs::exists(path("f.txt")));
    EXPECT_FALSE(DeleteFile(path("f.txt")));
}

TEST_F(FileSystemTest, RenameFileNeverReplaces) {
    writeFile(path("a.txt"), "A");
    writeFile(path("b.txt"), "B");
    // An existing target makes the rename fail and leaves the contents of both files intact.
    EXPECT_FALSE(RenameFile(path("a.txt"), path("b.txt")));
    EXPECT_EQ(readFile(path("a.txt")), "A");
    EXPECT_EQ(readFile(path("b.txt")), "B");
    EXPECT_TRUE(RenameFile(m_tmp.path() + "\\a.txt", m_tmp.path() + "\\c.txt"));
    EXPECT_FALSE(fs::exists(path("a.txt")));
    EXPECT_EQ(readFile(path("c.txt")), "A");
    EXPECT_FALSE(RenameFile(path("missing"), path("d.txt")));
}

// Whole files both ways: the bytes as they are (past the read buffer, NUL included), and each
// way of failing told apart: a missing file, a directory, a full disk.
TEST_F(FileSystemTest, WholeFilesAreReadAndWrittenOrTheFailureIsTold) {
    // Markers at index 5 and at the last byte show the content is neither cut at the NUL nor
    // altered at the end.
    std::string bytes(200000, 'x');
    bytes[5] = '\0';
    bytes.back() = '\xFF';
    EXPECT_EQ(WriteFileBytes(m_tmp.path() + "\\whole.bin", bytes), TFileWrite::Written);
    EXPECT_EQ(readFile(path("whole.bin")), bytes);
    EXPECT_EQ(ReadFileBytes(path("whole.bin")), bytes);
    // An empty write truncates the file, and reading it back gives an empty string, not nullopt.
    EXPECT_EQ(WriteFileBytes(path("whole.bin"), ""), TFileWrite::Written);
    EXPECT_EQ(ReadFileBytes(path("whole.bin")), std::optional<AnsiString>(""));

    // errno is cleared first, so the ENOENT below can only come from ReadFileBytes.
    errno = 0;
    EXPECT_EQ(ReadFileBytes(path("missing")), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ReadFileBytes(m_tmp.path()), std::nullopt) << "a directory opens but cannot be read";
    EXPECT_EQ(errno, EISDIR);
    // NotCreated covers a failed open, whether the target is a directory or its folder is missing;
    // NotWritten is kept for failures after the open.
    EXPECT_EQ(WriteFileBytes(m_tmp.path(), "x"), TFileWrite::NotCreated);
    EXPECT_EQ(WriteFileBytes(path("no/such/folder"), "x"), TFileWrite::NotCreated);
    // The full device takes the open and refuses the bytes when they are flushed.
    EXPECT_EQ(WriteFileBytes("/dev/full", "x"), TFileWrite::NotWritten);
}

TEST(Environment, TempPath) {
    struct Case {
        const char* tmpdir;
        const char* expected;
    };
    // A trailing slash is added to TMPDIR unless it already has one; an unset or empty TMPDIR
    // falls back to /tmp/.
    const Case cases[] = {
        {"/var/tmp", "/var/tmp/"}, {"/x/", "/x/"}, {nullptr, "/tmp/"}, {"", "/tmp/"}};
    for (const Case& c : cases) {
        ScopedEnv tmp("TMPDIR", c.tmpdir);
        EXPECT_EQ(GetTempPath(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST(Environment, UserNameComesFromThePasswordDatabase) {
    const passwd* entry = ::getpwuid(::geteuid());
    // USER is overridden so the test can tell where the name comes from; USER is expected only
    // when the effective uid has no password entry.
    ScopedEnv user("USER", "someone-else");
    if (entry == nullptr) {
        EXPECT_EQ(GetUserName(), "someone-else");
    } else {
        EXPECT_EQ(GetUserName(), entry->pw_name);
    }
}

TEST(Environment, ModuleFileNames) {
    // An address inside the runtime library maps to the absolute path of that library.
    const std::string library = GetModuleFileName(reinterpret_cast<const void*>(&rt::GetACP));
    EXPECT_TRUE(IsAbsolutePath(library)) << library;
    EXPECT_EQ(ExtractFileName(library), "libkormel_runtime_core.so");
    EXPECT_TRUE(FileExists(library));

    const std::string program = fs::read_symlink("/proc/self/exe").string();
    // Null and the address of a static in the executable both give the program's path as
    // /proc/self/exe shows it.
    EXPECT_EQ(GetModuleFileName(nullptr), program);
    static int inProgram = 0;
    EXPECT_EQ(GetModuleFileName(&inProgram), program);

    int onStack = 0;
    // Stack and heap addresses belong to no loaded file, so the result is empty.
    EXPECT_EQ(GetModuleFileName(&onStack), "");
    const auto onHeap = std::make_unique<int>(0);
    EXPECT_EQ(GetModuleFileName(onHeap.get()), "");
}

TEST_F(FileSystemTest, ShellExecuteVerbs) {
    writeFile(path("doc.txt"), "x");
    // Results of 32 or below are error codes: 2 for a missing or empty file, and 31 for a verb
    // that nothing handles.
    EXPECT_EQ(ShellExecute("open", path("missing.txt")), 2);
    EXPECT_EQ(ShellExecute("open", ""), 2);
    EXPECT_EQ(ShellExecute("frobnicate", path("doc.txt")), 31);
    // No properties dialog to hand the file to: a failure, never a false success.
    EXPECT_EQ(ShellExecute("properties", path("doc.txt")), 31);
    EXPECT_EQ(ShellExecute("Properties", path("doc.txt")), 31);
}

TEST_F(FileSystemTest, ShellExecuteStartsAProgramWithItsParameters) {
    const std::string script = path("tool.sh");
    writeFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out\"\n", fs::perms::owner_all);
    // open, OPEN and an empty verb all run the program. The parameters are split like a shell
    // command line, so the quoted pair stays one argument and repeated spaces are dropped.
    for (const char* verb : {"open", "OPEN", ""}) {
        SCOPED_TRACE(verb);
        fs::remove(script + ".out");
        // The script writes to $0.out, so output appearing at the slash path shows that
        // ShellExecute converted the backslash name before starting the program.
        EXPECT_GT(ShellExecute(verb, m_tmp.path() + "\\tool.sh", "one \"two words\"  three"), 32);
        EXPECT_EQ(waitForFile(script + ".out"), "one|two words|three|");
    }
}

TEST_F(FileSystemTest, ShellExecuteReportsAProgramThatCannotStart) {
    // Executable bit but no interpreter line: exec refuses it.
    writeFile(path("bad"), "not a program\n", fs::perms::owner_all);
    // 11 is returned when the file exists but cannot be executed, as distinct from 2 for a missing
    // file.
    EXPECT_EQ(ShellExecute("open", path("bad")), 11);
}

TEST_F(FileSystemTest, ShellExecuteHandsDocumentsAndUrlsToXdgOpen) {
    // A stand-in for xdg-open that records what it was asked to open.
    ASSERT_TRUE(ForceDirectories(path("bin")));
    const std::string record = path("opened");
    writeFile(path("bin/xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + "\"\n",
              fs::perms::owner_all);
    writeFile(path("doc.txt"), "x");
    // PATH is narrowed to the temporary bin directory, so only the recording script answers to the
    // name xdg-open.
    ScopedEnv pathVar("PATH", (m_tmp.path() + "/bin").c_str());

    // A document is handed over as one OS path; the parameter string is not passed on.
    EXPECT_GT(ShellExecute("open", m_tmp.path() + "\\doc.txt", "ignored"), 32);
    EXPECT_EQ(waitForFile(record), path("doc.txt"));
    fs::remove(record);

    // A URL is passed unchanged, backslash included, because it is not treated as a file path.
    EXPECT_GT(ShellExecute("open", "https://example.invalid/a\\b?q=1"), 32);
    EXPECT_EQ(waitForFile(record), "https://example.invalid/a\\b?q=1");
    fs::remove(record);

    EXPECT_GT(ShellExecute("open", m_tmp.path()), 32) << "a folder opens too";
    EXPECT_EQ(waitForFile(record), m_tmp.path());
}

TEST_F(FileSystemTest, ShellExecuteWithoutXdgOpenHasNoAssociation) {
    ASSERT_TRUE(ForceDirectories(path("empty")));
    writeFile(path("doc.txt"), "x");
    ScopedEnv pathVar("PATH", path("empty").c_str());
    // With no xdg-open on PATH, a document has no handler and the result is 31.
    EXPECT_EQ(ShellExecute("open", path("doc.txt")), 31);
}
