// The host against kormel-server over loopback TCP: login with a ticket, services through it,
// the module opened on that session, and refusals.

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostFixture.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/automation/Credentials.h"

namespace host::testing {
namespace {

using rt::Variant;

// Fixture that starts a separate server process on a free loopback port and points the client
// settings at it, so each test logs in over TCP.
class TcpLoginTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Port 0 lets the system choose a free port, which the server then reports on its output.
        server = std::make_unique<ChildProcess>(
            KORMEL_SERVER_EXE,
            std::vector<std::string>{"--folder", store().string(), "--listen", "127.0.0.1:0"});
        // It prints the port once it listens.
        const std::string listening = server->WaitForLine("port ", 30000);
        ASSERT_FALSE(listening.empty()) << server->Output();
        // std::stoi reads the leading number of the returned text and throws if there is none.
        port = std::stoi(listening);
        // "localhost" is not the in-process address, so the host goes over the socket.
        writeFile(
            client() / "VantorC.ini",
            "[Server Information]\nComputerName=localhost\nServerPort=" + std::to_string(port) +
                "\n[CodePage]\nUICodePage=936\n[WorkDLLPath]\nP=" + moduleFolder() + "\n");
    }
    // The credential provider is cleared before the server stops so a ticket from this test is not
    // present in the next one.
    void TearDown() override {
        rt::ClearCredentialProvider();
        server.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<ChildProcess> server;
    int port = 0;
};

TEST_F(TcpLoginTest, TicketOpensTheServicesAndTheModuleRuns) {
    const HostConfig config = ReadHostConfig();
    // The settings written in SetUp must make the host use the socket, not the in-process server.
    ASSERT_FALSE(config.InProcess());
    THostSession session(demoOptions(), config, m_log);
    session.LogIn();
    // After LogIn a ticket is held for this host, port and service name.
    EXPECT_FALSE(rt::CurrentTicket("localhost", port, "KormelServer.Services").empty());
    EXPECT_EQ(session.Manager().Call("GetMessage", Variant("E"), Variant("000038")).AsString(),
              "作业程序启动参数不足, 程序将关闭!"_cp936);
    std::vector<Variant> args{Variant("CMSMQ"), Variant("08"), Variant("DEMO"),
                              rt::VarArrayOf({Variant("1101"), Variant("C0")}), Variant()};
    EXPECT_TRUE(session.Manager().Call("Com_Validator").Invoke("CheckValue", args).AsBoolean());
    // The found row reaches args[4] across the socket as well, just as in-process.
    EXPECT_EQ(rt::VarToStr(args[4].GetElement({0})), "资产取得单"_cp936)
        << "written back by reference";

    ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
    session.MainController()->SetVisible(1);
    session.CloseAll();
    // Opening, showing and closing the module records these event codes in this order.
    EXPECT_EQ(session.Events(), (std::vector<rt::Integer>{256, 272, 320, 304}));
}

TEST_F(TcpLoginTest, WrongPasswordAndAnotherCompanyAreRefused) {
    struct Case {
        const char* password;
        const char* company;
    };
    // A wrong password and an unknown company each make LogIn raise.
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

TEST_F(TcpLoginTest, AnotherUsersConnectIsRefusedAndALostServerAnswersMinusFour) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    struct Case {
        const char* user;
        const char* company;
        int answer;
    };
    for (const Case& c :
         {Case{"DS", "DEMO", 0}, Case{"LIN", "DEMO", -1}, Case{"DS", "OTHER", -1}}) {
        std::vector<Variant> args{Variant(c.user), Variant(c.company)};
        EXPECT_EQ(session.Manager().Invoke("Connect", args).AsInteger(), c.answer)
            << c.user << "@" << c.company;
    }
    // The server goes away: the user's rights cannot be read, so nothing opens.
    server.reset();
    // With the server gone OpenProgram answers -4 and no main controller is created.
    EXPECT_EQ(session.OpenProgram("AJSI05"), -4);
    EXPECT_EQ(session.MainController(), nullptr);
}

} // namespace
} // namespace host::testing
