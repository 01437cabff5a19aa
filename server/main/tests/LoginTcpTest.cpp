/*
 * Runs the kormel-server handshake policy against a real TSocketServer on a loopback port, built
 * from the demo store's session factory. Each test first gets a ticket through a Login call on a
 * "KormelServer.Login" channel, then opens other server classes with that ticket through open(). A
 * refused handshake or call surfaces as rt::EOleException, which the tests catch to check the
 * message. Lines the server logs are collected in m_log.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ServicesFixture.h"
#include "kormel/services/KormelLogin.h"
#include "kormel/services/SessionFactory.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;

// kormel-server's handshake policy on a real loopback port.
class LoginTcpTest : public DemoStoreTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because m_config, which the server context copies as its
        // store, comes from it.
        DemoStoreTest::SetUp();
        ServerContext context;
        context.store = m_config;
        context.log = [this](const std::string& line) { m_log.push_back(line); };
        // Port 0 lets the system pick a free port; open() reads the bound one back through Port().
        m_server = std::make_unique<rt::TSocketServer>("127.0.0.1", 0, makeSessionFactory(context));
        m_server->Start();
    }
    void TearDown() override { m_server->Stop(); }

    // An empty ticket is what the Login class expects. The services classes refuse it, and Open
    // throws instead of returning a channel.
    std::shared_ptr<rt::SocketChannel> open(const char* serverName, const std::string& ticket) {
        rt::SocketChannelParams params;
        params.Address = "127.0.0.1";
        params.Port = m_server->Port();
        params.ServerName = serverName;
        params.Ticket = ticket;
        return rt::SocketChannel::Open(params);
    }

    rt::Variant call(rt::SocketChannel& channel, const char* name, std::vector<rt::Variant> args) {
        return channel.Call(name, rt::DispatchKind::Method, args);
    }

    // The channel lives only for this call and is released when the shared_ptr goes out of scope
    // at return; the ticket string outlives it.
    std::string login(const char* user, const char* password, const char* company = "DEMO") {
        auto channel = open("KormelServer.Login", "");
        return call(*channel, "Login", {user, password, company}).AsString();
    }

    std::vector<std::string> m_log;
    std::unique_ptr<rt::TSocketServer> m_server;
};

TEST_F(LoginTcpTest, LoginAnswersATicketThatOpensTheServices) {
    std::string ticket = login("DS", "ds-demo");
    EXPECT_EQ(ticket.size(), 64u);

    auto services = open("KormelServer.Services", ticket);
    std::vector<rt::Variant> args{"CMSMQ", "08", "DEMO", rt::VarArrayOf({"1101", "C0"}),
                                  rt::Variant()};
    // args is read after the call, so Call writes the fifth argument back into the vector; the
    // text is compared in code page 936 bytes.
    EXPECT_TRUE(services->Call("CheckValue", rt::DispatchKind::Method, args).AsBoolean());
    EXPECT_EQ(rt::VarArrayGet(args[4], {0}).AsString(), rt::Utf8ToAnsi("资产取得单", 936));

    // The ticket names DEMO: the services refuse another company the user may also use.
    std::vector<rt::Variant> other{"CMSMQ", "08", "OTHER", rt::VarArrayOf({"1101", "C0"}),
                                   rt::Variant()};
    EXPECT_THROW(services->Call("CheckValue", rt::DispatchKind::Method, other), rt::EOleException);
}

// Wrong password, unknown user, empty password, a forbidden company and an unknown company must
// all yield the same kLoginRefused text.
TEST_F(LoginTcpTest, RefusedLoginsLookAlike) {
    struct Case {
        const char* user;
        const char* password;
        const char* company;
    } cases[] = {
        {"DS", "wrong", "DEMO"},   {"NOBODY", "ds-demo", "DEMO"},
        {"DS", "", "DEMO"},        {"LIN", "lin-demo", "OTHER"}, // a company the user may not use
        {"DS", "ds-demo", "NOPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.company);
        try {
            login(c.user, c.password, c.company);
            ADD_FAILURE() << "login accepted";
        } catch (const rt::EOleException& e) {
            EXPECT_EQ(e.Message(), kLoginRefused);
        }
    }
}

// A 64-character ticket of 'a' has the right length but was never issued, and ticket + "0" is 65
// characters; both must be refused.
TEST_F(LoginTcpTest, ConnectionsWithoutAValidTicketAreRefused) {
    std::string ticket = login("LIN", "lin-demo");
    struct Case {
        const char* serverName;
        std::string ticket;
        const char* reason;
    } cases[] = {
        {"KormelServer.Services", "", "a login ticket is required"},
        {"DedAD01O.Class1", "", "a login ticket is required"},
        {"KormelServer.Services", std::string(64, 'a'), "not valid"},
        {"KormelServer.Services", ticket + "0", "not valid"},
        {"Some.OtherClass", ticket, "unknown server class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.serverName) + " " + c.ticket);
        try {
            open(c.serverName, c.ticket);
            ADD_FAILURE() << "connection accepted";
        } catch (const rt::EOleException& e) {
            EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
        }
    }
    // The refusals reach the log through the context's log callback.
    EXPECT_FALSE(m_log.empty());
}

TEST_F(LoginTcpTest, LogoutEndsTheTicket) {
    std::string ticket = login("CHEN", "chen-demo");
    open("F2WindowS.Class1", ticket); // the lookup server only needs to accept
    {
        auto channel = open("KormelServer.Login", "");
        call(*channel, "Logout", {ticket});
    }
    // After Logout, the same ticket is refused at the handshake, so the ticket itself no longer
    // opens a channel.
    EXPECT_THROW(open("KormelServer.Services", ticket), rt::EOleException);
}

TEST_F(LoginTcpTest, ASessionServesOnlyTheTicketsUser) {
    std::string ticket = login("LIN", "lin-demo");
    auto session = open("DedAD01O.Class1", ticket);
    auto loginArray = [](const char* user) {
        return rt::VarArrayOf({"AJSI05", user, "DEMO", "DEMO", "True", "True"});
    };
    // Connect answers 0 only when the login array names the ticket's own user; naming DS from
    // LIN's ticket gives a nonzero result.
    EXPECT_NE(call(*session, "Connect", {loginArray("DS")}).AsInteger(), 0);
    EXPECT_EQ(call(*session, "Connect", {loginArray("LIN")}).AsInteger(), 0);
}

} // namespace
} // namespace kormel::services
