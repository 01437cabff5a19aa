#pragma once
// A program started with posix_spawn for a test: its standard output and error are read
// through one pipe; it is stopped and reaped with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <string>
#include <vector>

extern char** environ;

namespace host::testing {

// Milliseconds of the monotonic clock.
inline long long MonotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class ChildProcess {
public:
    // Starts exe with args in folder cwd ("" keeps the test's), with this process's environment.
    ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                 const std::string& cwd = {}) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        if (!cwd.empty())
            ::posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        std::vector<char*> argv;
        std::string program = exe;
        argv.push_back(program.data());
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~ChildProcess() {
        // Asked to stop first, killed when it does not within a few seconds.
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGTERM);
            Wait(5000);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Everything it wrote so far.
    const std::string& Output() const { return m_text; }

    // Reads its output until text appears (true) or it ends or time runs out (false).
    bool WaitFor(const std::string& text, int limitMs) {
        const long long end = MonotonicMs() + limitMs;
        while (m_text.find(text) == std::string::npos) {
            const long long left = end - MonotonicMs();
            if (left <= 0 || !readSome(static_cast<int>(left)))
                return m_text.find(text) != std::string::npos;
        }
        return true;
    }

    // The rest of the first whole line of its output starting with prefix; "" when none comes
    // in time.
    std::string WaitForLine(const std::string& prefix, int limitMs) {
        const long long end = MonotonicMs() + limitMs;
        while (true) {
            for (std::size_t at = 0; at < m_text.size();) {
                const std::size_t eol = m_text.find('\n', at);
                if (eol == std::string::npos)
                    break;
                if (m_text.compare(at, prefix.size(), prefix) == 0)
                    return m_text.substr(at + prefix.size(), eol - at - prefix.size());
                at = eol + 1;
            }
            const long long left = end - MonotonicMs();
            if (left <= 0 || !readSome(static_cast<int>(left)))
                return {};
        }
    }

    void Signal(int sig) const {
        if (m_pid > 0 && !m_exited)
            ::kill(m_pid, sig);
    }

    // Its exit code once it ended (its output read to the end); -1 when it was killed by a
    // signal or did not end in time (it is killed then).
    int Wait(int limitMs) {
        const long long end = MonotonicMs() + limitMs;
        int status = 0;
        while (true) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
                break;
            if (MonotonicMs() >= end) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_exited = true;
                return -1;
            }
            if (!readSome(20))
                ::usleep(20000);
        }
        while (readSome(0)) {
        }
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Waits up to ms for output; false at its end (or on error or time out).
    bool readSome(int ms) {
        pollfd fd{m_out, POLLIN, 0};
        if (::poll(&fd, 1, ms) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    bool m_exited = false;
    std::string m_text;
};

} // namespace host::testing
