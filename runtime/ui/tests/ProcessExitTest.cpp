// A window program ends cleanly: returning from main, calling exit() or closing its main form
// with forms still shown must not crash in the runtime's or the window system's clean-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ended {
    bool signalled = false;
    int code = -1;
    std::string output;
};

// Runs the exit program with one argument on the offscreen platform and collects its stdout.
Ended runExitProgram(const char* how) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The application object is never destroyed, on purpose; what the font library caches
        // behind it is not freed at exit, and a leak checker would turn that into a failing exit
        // code. This test is about how the program ends, not about those caches.
        std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        asan += asan.empty() ? "detect_leaks=0" : ":detect_leaks=0";
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        execl(KORMEL_UI_EXIT_PROGRAM, KORMEL_UI_EXIT_PROGRAM, how, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    Ended ended;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        ended.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ended.signalled = WIFSIGNALED(status);
    ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return ended;
}

struct EndingCase {
    const char* how;
    int code;
};

TEST(ProcessExitTest, WindowProgramsEndWithTheirOwnExitCode) {
    const EndingCase cases[] = {
        {"return", 0},     // return from main with the main form shown and an edit focused
        {"exit", 5},       // exit() from inside the program
        {"run", 0},        // Application.Run ended by closing the main form
        {"more-forms", 0}, // a loose form still shown, another freed before the end
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.how);
        Ended ended = runExitProgram(c.how);
        EXPECT_FALSE(ended.signalled) << "killed by signal " << -ended.code;
        EXPECT_EQ(ended.code, c.code);
        EXPECT_EQ(ended.output, "ending\n");
    }
}

} // namespace
