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
    explicit StderrCapture(const std::string& file) : m_file(file) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(target, 0) << file;
        ::dup2(target, STDERR_FILENO);
        ::close(target);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text() const {
        std::fflush(stderr);
        std::ifstream in(m_file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_file;
    int m_saved = -1;
};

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

TEST(LogTest, LinesReachStandardErrorOnlyForSelectedCategories) {
    test::TempDir dir("rt-log");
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

} // namespace
} // namespace rt
