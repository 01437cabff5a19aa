#pragma once
// The real kormel-server as a child process of a test: started with arguments, its port read
// from its standard output, killed when the object goes unless it already ended.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kormel::services::testing {

// The real kormel-server, started as a child process.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            // KORMEL_SERVER_EXE in the environment runs the tests against another build.
            const char* other = std::getenv("KORMEL_SERVER_EXE");
            std::string exe = other && *other ? other : KORMEL_SERVER_EXE;
            argv.push_back(exe.data());
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }
    ~ServerProcess() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }

    // The port the server prints once it listens; 0 when it does not within the time.
    int waitForPort(int timeoutMs) {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_out, POLLIN, 0};
            if (poll(&fd, 1, 100) > 0) {
                char buffer[256];
                ssize_t n = read(m_out, buffer, sizeof buffer);
                if (n <= 0)
                    return 0;
                text.append(buffer, static_cast<std::size_t>(n));
                std::size_t at = text.find("port ");
                std::size_t eol = text.find('\n', at);
                if (at != std::string::npos && eol != std::string::npos)
                    return std::stoi(text.substr(at + 5, eol - at - 5));
            }
        }
        return 0;
    }

    // The exit status after waiting up to timeoutMs; -1 when it is still running.
    int waitForExit(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
};

} // namespace kormel::services::testing
