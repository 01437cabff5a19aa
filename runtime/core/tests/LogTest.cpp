// Logging categories: which KORMEL_LOG values switch a category on, and what reaches standard
// error.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "rt/Log.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

// Sends standard error to a file for its lifetime; Text() reads what arrived so far.
class StderrCapture {
public:
    // Flushes stdio first, so earlier buffered output goes to the real standard error. It then
    // keeps a duplicate of descriptor 2 for restoring and opens the file truncated. dup2 makes the
    // file descriptor 2, so the original file descriptor can be closed straight away.
    explicit StderrCapture(const std::string& file) : m_file(file) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(target, 0) << file;
        ::dup2(target, STDERR_FILENO);
        ::close(target);
    }
    // Flushes before restoring, so lines still buffered land in the capture file rather than on
    // the terminal.
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    // Copies are deleted because two objects would restore and close the same saved descriptor.
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Flushes, then reopens the file by name and reads all of it. It can be called repeatedly
    // while capture is still active.
    std::string Text() const {
        std::fflush(stderr);
        std::ifstream in(m_file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_file;
    // Stays -1 until the constructor stores the duplicated descriptor.
    int m_saved = -1;
};

// The selection is a comma-separated list. Spaces and tabs around names are trimmed and empty
// entries are skipped. "1" and "all" select every category, while "" and "0" select none. A listed
// name must equal the category exactly.
TEST(LogTest, SelectionNamesWholeCategoriesOrAll) {
    struct Case {
        const char* selection;
        std::string_view category;
        bool selected;
    };
    const Case cases[] = {
        {"", "kormel.server", false},
        {"0", "kormel.server", false},
        {"1", "kormel.server", true},
        {"all", "kormel.module", true},
        {"kormel.server", "kormel.server", true},
        {"kormel.server", "kormel.module", false},
        {"kormel.host,kormel.server", "kormel.server", true},
        {"kormel.host, kormel.server", "kormel.host", true},
        {" \tkormel.module ", "kormel.module", true},
        {",,kormel.runtime,,", "kormel.runtime", true},
        // A name selects only itself, never a longer or shorter one.
        {"kormel", "kormel.server", false},
        {"kormel.serverx", "kormel.server", false},
        {"kormel.server", "kormel.serv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.selection + "' for " + std::string(c.category));
        EXPECT_EQ(LogSelects(c.selection, c.category), c.selected);
    }
}

// Enabled and Write follow KORMEL_LOG as it is at each call: changing the variable mid-test
// switches categories without recreating LogRuntime or LogServer. Each written line is "category:
// text" plus a newline. The unset write and the unselected server write leave nothing.
TEST(LogTest, LinesReachStandardErrorOnlyForSelectedCategories) {
    test::TempDir dir("rt-log");
    // Created with a name only; set(nullptr) below removes the variable.
    test::ScopedEnv selection("KORMEL_LOG");
    const StderrCapture err(dir.path() + "/stderr.txt");

    selection.set(nullptr);
    EXPECT_FALSE(LogRuntime.Enabled());
    LogRuntime.Write("unset");
    selection.set("kormel.runtime");
    EXPECT_TRUE(LogRuntime.Enabled());
    EXPECT_FALSE(LogServer.Enabled());
    LogRuntime.Write("selected");
    LogServer.Write("not selected");
    selection.set("1");
    LogServer.Write("everything");

    EXPECT_EQ(err.Text(), "kormel.runtime: selected\nkormel.server: everything\n");
}

// Client texts cannot start a line of their own or fill the disk.
TEST(LogTest, LogSafeEscapesControlCharactersAndCaps) {
    // LogSafe writes bytes 0x00 to 0x1F and 0x7F as \xHH with uppercase hex. Bytes from 0x80 up
    // pass through, so code page text stays intact. Past max bytes the text is cut and a count is
    // appended: 1000 x with max 10 keeps 10 and reports 990 more.
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", 16, "plain"},
        {"a\n2026-01-01 forged", 64, "a\\x0A2026-01-01 forged"},
        {std::string("nul\0cr\r\x1B[2J\x7F", 12), 64, "nul\\x00cr\\x0D\\x1B[2J\\x7F"},
        {"\xD7\xCA\xB2\xFA", 16, "\xD7\xCA\xB2\xFA"}, // code page 936 stays
        {std::string(1000, 'x'), 10, "xxxxxxxxxx... (990 more bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(LogSafe(c.text, c.max), c.expected);
    }

    test::TempDir dir("rt-log");
    test::ScopedEnv selection("KORMEL_LOG");
    const StderrCapture err(dir.path() + "/stderr.txt");
    selection.set("kormel.server");
    // Write applies the same treatment, capped by kLogLineBytes. Both newlines are escaped, so the
    // only newline is the terminating one. The line starts with the category prefix and stays
    // within the cap plus 64 bytes of prefix and suffix.
    LogServer.Write("one\ntwo\n" + std::string(kLogLineBytes, 'y'));
    const std::string text = err.Text();
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_EQ(text.rfind("kormel.server: one\\x0Atwo\\x0Ay", 0), 0u);
    EXPECT_LT(text.size(), kLogLineBytes + 64);
}

} // namespace
} // namespace rt
