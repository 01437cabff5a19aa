// The host against kormel-server over loopback TCP: login with a ticket, services through it,
// the module opened on that session, and refusals.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HostFixture.h"
#include "rt/Exceptions.h"
#include "rt/automation/Credentials.h"

namespace host::testing {
namespace {

using rt::Variant;

// kormel-server serving a folder, started as a child process and killed with the object.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            std::string exe = KORMEL_SERVER_EXE;
            argv.push_back(exe.data());
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port the server prints once it listens; 0 when it does not within about 30 s.
    int waitForPort() {
        std::string text;
        for (int waited = 0; waited < 300; ++waited) {
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            text.append(buffer, static_cast<std::size_t>(n));
            const auto at = text.find("port ");
            const auto eol = text.find('\n', at);
            if (at != std::string::npos && eol != std::string::npos)
                return std::stoi(text.substr(at + 5, eol - at - 5));
        }
        return 0;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

class TcpLoginTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--folder", store().string(), "--listen", "127.0.0.1:0"});
        port = server->waitForPort();
        ASSERT_GT(port, 0);
        // "localhost" is not the in-process address, so the host goes over the socket.
        writeFile(
            client() / "VantorC.ini",
            "[Server Information]\nComputerName=localhost\nServerPort=" + std::to_string(port) +
                "\n[CodePage]\nUICodePage=936\n[WorkDLLPath]\nP=" + moduleFolder() + "\n");
    }
    void TearDown() override {
        rt::ClearCredentialProvider();
        server.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<ServerProcess> server;
    int port = 0;
};

TEST_F(TcpLoginTest, TicketOpensTheServicesAndTheModuleRuns) {
    const HostConfig config = ReadHostConfig();
    ASSERT_FALSE(config.InProcess());
    THostSession session(demoOptions(), config, m_log);
    session.LogIn();
    EXPECT_FALSE(rt::CurrentTicket("localhost", port, "KormelServer.Services").empty());
    EXPECT_EQ(session.Manager().Call("GetMessage", Variant("E"), Variant("000038")).AsString(),
              "作业程序启动参数不足, 程序将关闭!");
    std::vector<Variant> args{Variant("CMSMQ"), Variant("08"), Variant("DEMO"),
                              rt::VarArrayOf({Variant("1101"), Variant("C0")}), Variant()};
    EXPECT_TRUE(session.Manager().Call("Com_Validator").Invoke("CheckValue", args).AsBoolean());
    EXPECT_EQ(rt::VarToStr(args[4].GetElement({0})), "资产取得单") << "written back by reference";

    ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
    session.MainController()->SetVisible(1);
    session.CloseAll();
    EXPECT_EQ(session.Events(), (std::vector<rt::Integer>{256, 272, 320, 304}));
}

TEST_F(TcpLoginTest, WrongPasswordAndAnotherCompanyAreRefused) {
    struct Case {
        const char* password;
        const char* company;
    };
    for (const Case& c : {Case{"wrong", "DEMO"}, Case{"ds-demo", "NOCOMPANY"}}) {
        HostOptions options = demoOptions();
        options.Password = c.password;
        options.Company = c.company;
        THostSession session(options, ReadHostConfig(), m_log);
        EXPECT_THROW(session.LogIn(), rt::Exception) << c.password << "@" << c.company;
    }
    // A ticket for DEMO does not let the services answer for another company.
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    std::vector<Variant> args{Variant("CMSMQ"), Variant("08"), Variant("OTHER"),
                              rt::VarArrayOf({Variant("1101"), Variant("C0")}), Variant()};
    EXPECT_THROW(session.Manager().Call("Com_Validator").Invoke("CheckValue", args), rt::Exception);
}

} // namespace
} // namespace host::testing
