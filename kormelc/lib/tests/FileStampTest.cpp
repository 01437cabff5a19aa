// File stamps: what tells a file's change, and when a stamp may be trusted.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/FileStamp.h"
#include "rt/testing/TestSupport.h"

namespace kc {
namespace {

// Binary mode keeps "\n" as one byte. The temporary stream closes at the end of the statement, so
// the text is on disk before the next stamp is taken.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Both "same size" and "times set back" keep the size, and the latter also restores the write
// time, so neither size nor write time alone can be what SameFile compares. Replacement by rename
// and removal must also register.
TEST(FileStampTest, EveryKindOfChangeMovesTheStamp) {
    rt::test::TempDir dir("kormel-stamp");
    const std::string path = dir.path() + "/a.ini";
    const std::string other = dir.path() + "/b.ini";
    Write(other, "other");
    // Each change after the file was written as "[A]\nX=1\n".
    const std::pair<const char*, void (*)(const std::string&, const std::string&)> changes[] = {
        {"same size", [](const std::string& p, const std::string&) { Write(p, "[A]\nX=2\n"); }},
        {"longer", [](const std::string& p, const std::string&) { Write(p, "[A]\nX=22\n"); }},
        {"times set back",
         [](const std::string& p, const std::string&) {
             const auto before = std::filesystem::last_write_time(p);
             Write(p, "[A]\nX=2\n");
             std::filesystem::last_write_time(p, before);
         }},
        {"replaced by another file",
         [](const std::string& p, const std::string& o) {
             // b.ini replaces a.ini, then is written again so the next iteration still has a file
             // to rename.
             std::filesystem::rename(o, p);
             Write(o, "other");
         }},
        {"removed", [](const std::string& p, const std::string&) { std::filesystem::remove(p); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Rewriting at the start of each iteration recreates the file, even after the "removed"
        // change.
        Write(path, "[A]\nX=1\n");
        const FileStamp before = FileStamp::Of(path);
        EXPECT_TRUE(before.exists);
        EXPECT_TRUE(before.SameFile(FileStamp::Of(path)));
        change(path, other);
        EXPECT_FALSE(before.SameFile(FileStamp::Of(path)));
    }
}

TEST(FileStampTest, AFileJustWrittenIsNotSettledAMissingOneIs) {
    rt::test::TempDir dir("kormel-stamp");
    const std::string path = dir.path() + "/a.ini";
    // A missing file gives a stamp with exists false that still counts as settled.
    const FileStamp missing = FileStamp::Of(path);
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.settled);
    Write(path, "x");
    const FileStamp fresh = FileStamp::Of(path);
    EXPECT_TRUE(fresh.exists);
    // A file written just now is not settled yet.
    EXPECT_FALSE(fresh.settled);
    EXPECT_FALSE(fresh.SameFile(missing));
    // Framework paths name the same file.
    EXPECT_TRUE(FileStamp::Of(dir.path() + "\\a.ini").SameFile(fresh));
}

} // namespace
} // namespace kc
