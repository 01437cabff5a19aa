// TLS between a client and a real kormel-server: what travels between them, caught by a relay
// on loopback, holds neither the password nor the ticket; a client that does not trust the
// server's certificate does not talk to it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "ServicesFixture.h"
#include "rt/automation/SocketConnection.h"

namespace kormel::services {
namespace {

using testing::ServerProcess;

// The test certificates (tls/README.md): the server's, and one no server uses.
std::string tlsFile(const char* name) {
    return std::string(KORMEL_TLS_TEST_FILES) + "/" + name;
}

// An IPv4 address of this computer that is not loopback; "" when it has none.
std::string outsideAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (const ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if ((ntohl(a.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, text, sizeof text);
        found = text;
    }
    freeifaddrs(list);
    return found;
}

// A loopback relay in front of the server that keeps a copy of every byte passing either way.
class CapturingRelay {
public:
    explicit CapturingRelay(int serverPort) : m_serverPort(serverPort) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listen, 8);
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_accepting = std::thread([this] { acceptLoop(); });
    }
    ~CapturingRelay() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_accepting.join();
        for (auto& t : m_pumps)
            t.join();
        close(m_listen);
    }

    int port() const { return m_port; }
    std::string captured() {
        std::lock_guard guard(m_lock);
        return m_bytes;
    }
    void clear() {
        std::lock_guard guard(m_lock);
        m_bytes.clear();
    }

private:
    void acceptLoop() {
        while (!m_stop) {
            const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(m_serverPort));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_pumps.emplace_back([this, client, server] { pump(client, server); });
        }
    }

    // Copies both ways until either side closes.
    void pump(int client, int server) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        for (bool open = true; open && !m_stop;) {
            if (poll(fds, 2, 200) <= 0)
                continue;
            for (int i = 0; i < 2 && open; ++i) {
                if (!fds[i].revents)
                    continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    open = false;
                    break;
                }
                {
                    std::lock_guard guard(m_lock);
                    m_bytes.append(buffer, static_cast<std::size_t>(n));
                }
                send(fds[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
        close(client);
        close(server);
    }

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accepting;
    std::vector<std::thread> m_pumps;
    std::mutex m_lock;
    std::string m_bytes;
};

class TlsWire : public ::testing::Test {
protected:
    void SetUp() override {
        auto config =
            schema::testing::copyDemoStore(testing::demoTemplate(), m_folder.path() / "store");
        const auto ini = (m_folder.path() / "kormel-server.ini").string();
        std::ofstream(ini) << "[KormelServer]\nBackend=sqlite\nFolder=" << config.folder
                           << "\nListen=127.0.0.1:0\nTlsCertificate=" << tlsFile("server.pem")
                           << "\nTlsKey=" << tlsFile("server.key") << "\n";
        m_server = std::make_unique<ServerProcess>(std::vector<std::string>{"--config", ini});
        m_port = m_server->waitForPort(20000);
        ASSERT_GT(m_port, 0);
        m_relay = std::make_unique<CapturingRelay>(m_port);
    }

    std::shared_ptr<rt::SocketChannel> open(const char* serverName, const std::string& ticket,
                                            rt::TlsClientSettings tls) {
        rt::SocketChannelParams params;
        params.Address = "127.0.0.1";
        params.Port = m_relay->port();
        params.ServerName = serverName;
        params.Ticket = ticket;
        params.ReadTimeoutMs = 30000;
        params.Tls = tls;
        return rt::SocketChannel::Open(params);
    }

    // Logs in as DS and calls the services with the ticket; the ticket.
    std::string loginAndCall(const rt::TlsClientSettings& tls) {
        auto login = open("KormelServer.Login", "", tls);
        std::vector<rt::Variant> args{"DS", "ds-demo", "DEMO"};
        const std::string ticket = login->Call("Login", rt::DispatchKind::Method, args).AsString();
        login->Close();
        EXPECT_EQ(ticket.size(), 64u);
        auto services = open("KormelServer.Services", ticket, tls);
        std::vector<rt::Variant> check{"CMSMQ", "08", "DEMO", rt::VarArrayOf({"1101", "C0"}),
                                       rt::Variant()};
        EXPECT_TRUE(services->Call("CheckValue", rt::DispatchKind::Method, check).AsBoolean());
        services->Close();
        return ticket;
    }

    testing::TempFolder m_folder;
    std::unique_ptr<ServerProcess> m_server;
    int m_port = 0;
    std::unique_ptr<CapturingRelay> m_relay;
};

TEST_F(TlsWire, PasswordAndTicketCannotBeReadOnTheWire) {
    const std::string ticket =
        loginAndCall({rt::TlsMode::Required, rt::AnsiString(tlsFile("server.pem"))});
    std::string wire = m_relay->captured();
    EXPECT_GT(wire.size(), 1000u); // the handshakes and calls went through the relay
    EXPECT_EQ(wire.find("ds-demo"), std::string::npos);
    EXPECT_EQ(wire.find(ticket), std::string::npos);
    EXPECT_EQ(wire.find("KormelServer"), std::string::npos);

    // The same over a plain link (allowed on loopback) shows what the relay would have seen.
    m_relay->clear();
    const std::string plainTicket = loginAndCall({rt::TlsMode::Off, ""});
    wire = m_relay->captured();
    EXPECT_NE(wire.find("ds-demo"), std::string::npos);
    EXPECT_NE(wire.find(plainTicket), std::string::npos);
}

TEST_F(TlsWire, AClientDoesNotTalkToAServerItDoesNotTrust) {
    try {
        open("KormelServer.Login", "",
             {rt::TlsMode::Required, rt::AnsiString(tlsFile("other.pem"))});
        ADD_FAILURE() << "connected to an untrusted server";
    } catch (const rt::ESocketConnectionError& e) {
        EXPECT_NE(e.Message().find("not trusted"), rt::AnsiString::npos) << e.Message();
    }
    // Nothing of a login was sent.
    EXPECT_EQ(m_relay->captured().find("KormelServer"), std::string::npos);
}

// Reached through an address that is not loopback, the server and the client both insist on
// TLS: the server refuses a plain client, a client by default refuses a plain server, and it
// checks that the certificate names the address it connected to.
TEST_F(TlsWire, AnotherComputerTalksOnlyOverTls) {
    const std::string address = outsideAddress();
    if (address.empty())
        GTEST_SKIP() << "this computer has no address but loopback";
    auto serve = [&](const std::string& tls) {
        auto config =
            schema::testing::copyDemoStore(testing::demoTemplate(), m_folder.path() / "outside");
        const auto ini = (m_folder.path() / "outside.ini").string();
        std::ofstream(ini) << "[KormelServer]\nBackend=sqlite\nFolder=" << config.folder
                           << "\nListen=" << address << ":0\n"
                           << tls;
        return std::make_unique<ServerProcess>(std::vector<std::string>{"--config", ini});
    };
    auto connect = [&](int port, rt::TlsClientSettings tls) {
        rt::SocketChannelParams params;
        params.Address = address;
        params.Port = port;
        params.ServerName = "KormelServer.Login";
        params.Tls = tls;
        try {
            rt::SocketChannel::Open(params);
            return std::string("connected");
        } catch (const rt::Exception& e) {
            return std::string(e.Message());
        }
    };
    const rt::TlsClientSettings automatic{rt::TlsMode::Auto, rt::AnsiString(tlsFile("server.pem"))};
    {
        auto server = serve("TlsCertificate=" + tlsFile("server.pem") +
                            "\nTlsKey=" + tlsFile("server.key") + "\n");
        const int port = server->waitForPort(20000);
        ASSERT_GT(port, 0);
        EXPECT_NE(connect(port, {rt::TlsMode::Off, ""})
                      .find("accepts connections from other computers only over TLS"),
                  std::string::npos);
        // The certificate names 127.0.0.1 and localhost, not this address.
        const std::string mismatch = connect(port, automatic);
        EXPECT_NE(mismatch.find("certificate is not trusted"), std::string::npos) << mismatch;
    }
    auto plainServer = serve("");
    const int port = plainServer->waitForPort(20000);
    ASSERT_GT(port, 0);
    const std::string refused = connect(port, automatic);
    EXPECT_NE(refused.find("TLS handshake failed"), std::string::npos) << refused;
    EXPECT_EQ(connect(port, {rt::TlsMode::Off, ""}), "connected");
}

} // namespace
} // namespace kormel::services
