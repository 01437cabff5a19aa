// Attacks of clients that have not logged in, replayed against a real kormel-server over
// loopback: each must be refused, leave the store as it was and cost the server little memory.
// Attackers connect from their own loopback addresses (127.0.0.2 and up), so that limits per
// address can be told from limits on everyone.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "ServicesFixture.h"
#include "kormel/store/Database.h"
#include "rt/automation/Frame.h"
#include "rt/automation/Protocol.h"
#include "rt/automation/WireFormat.h"

namespace kormel::services {
namespace {

using testing::ServerProcess;

// A client that speaks the wire by hand, from a chosen loopback address.
class WireClient {
public:
    WireClient(int port, const char* from = "127.0.0.1") {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        m_connected = bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                      connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~WireClient() { close(m_fd); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool connected() const { return m_connected; }

    // Sends raw bytes; a server that closed early makes the rest fail, which is fine here.
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void send(const rt::ProtocolMessage& message) {
        send(rt::EncodeFrame(rt::EncodeMessage(message)));
    }
    void hello(const char* serverName, const std::string& ticket = {}) {
        send(rt::HelloMessage{rt::kProtocolVersion, serverName, ticket, "hostile test"});
    }

    // The next message; nothing when the server closed the connection or said nothing in time.
    std::optional<rt::ProtocolMessage> receive(int timeoutMs = 30000) {
        std::string payload;
        rt::AnsiString error;
        if (rt::ReadFrame(m_fd, payload, 1u << 20, timeoutMs, error) != rt::ReadStatus::Ok)
            return std::nullopt;
        rt::MessageDecodeResult decoded = rt::DecodeMessage(payload);
        if (!decoded)
            return std::nullopt;
        return decoded.Message;
    }

    // Whether the server closes the connection within timeoutMs (messages before are skipped).
    bool closedByServer(int timeoutMs) {
        std::string payload;
        rt::AnsiString error;
        for (;;) {
            switch (rt::ReadFrame(m_fd, payload, 1u << 20, timeoutMs, error)) {
            case rt::ReadStatus::Ok:
                continue;
            case rt::ReadStatus::Timeout:
                return false;
            default:
                return true;
            }
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// The answer to a Login call: the ticket, or the error message.
struct LoginAnswer {
    std::string ticket;
    std::string error;
};

LoginAnswer login(int port, const char* from, const char* user, const char* password) {
    WireClient client(port, from);
    client.hello("KormelServer.Login");
    auto welcome = client.receive();
    if (!welcome || !std::holds_alternative<rt::WelcomeMessage>(*welcome))
        return {"", "no welcome"};
    if (!std::get<rt::WelcomeMessage>(*welcome).Accepted)
        return {"", "refused: " + std::get<rt::WelcomeMessage>(*welcome).Reason};
    client.send(rt::CallMessage{
        1, "Login", rt::DispatchKind::Method, {rt::Variant(user), rt::Variant(password), "DEMO"}});
    auto answer = client.receive();
    if (!answer)
        return {"", "no answer"};
    if (auto* reply = std::get_if<rt::ReplyMessage>(&*answer))
        return {reply->Result.AsString(), ""};
    if (auto* error = std::get_if<rt::ErrorMessage>(&*answer))
        return {"", error->Message};
    return {"", "unexpected answer"};
}

// A field of /proc/<pid>/status in kB (VmRSS, VmHWM).
long statusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

std::string varint(std::uint64_t n) {
    std::string out;
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        out.push_back(static_cast<char>(n ? b | 0x80 : b));
    } while (n);
    return out;
}

// A Hello whose server name is an array of n Empty values, as wire bytes of a frame: each
// element costs one byte on the wire and a whole Variant once decoded.
std::string helloOfEmpties(std::size_t n) {
    using namespace std::string_literals;
    const std::string arrayOfVariants = "\x80\x0C\x01\x00"s; // from 0, one dimension
    std::string payload = "\x01"s;                           // wire version
    payload += arrayOfVariants + varint(6);
    payload += "\x03"s + varint(2);            // Integer 1 (Hello)
    payload += "\x40"s + varint(6) + "KORMEL"; // magic
    payload += "\x03"s + varint(2);            // Integer 1 (version)
    payload += arrayOfVariants + varint(n);    // the "server name"
    payload.append(n, '\x00');
    payload += "\x40"s + varint(0);
    payload += "\x40"s + varint(0);
    return rt::EncodeFrame(payload);
}

class HostileWire : public ::testing::Test {
protected:
    // Starts the server on the demo store with extra [KormelServer] settings.
    void start(const std::string& settings = {}) {
        m_config =
            schema::testing::copyDemoStore(testing::demoTemplate(), m_folder.path() / "store");
        const auto ini = m_folder.path() / "kormel-server.ini";
        std::ofstream(ini) << "[KormelServer]\nBackend=sqlite\nFolder=" << m_config.folder
                           << "\nListen=127.0.0.1:0\nLogFolder=" << logFolder().string() << "\n"
                           << settings;
        m_server = std::make_unique<ServerProcess>(std::vector<std::string>{"--config", ini});
        m_port = m_server->waitForPort(20000);
        ASSERT_GT(m_port, 0);
    }

    std::filesystem::path logFolder() const { return m_folder.path() / "Log"; }

    std::string logText() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(logFolder())) {
            std::ifstream in(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    std::int64_t count(const char* table) {
        auto db = store::Database::open(m_config);
        auto rows = db->query(std::string("SELECT COUNT(*) FROM \"sys\".\"") + table + "\"", {});
        return std::get<std::int64_t>(rows.rows.at(0).at(0));
    }

    long peakKb() const { return statusKb(m_server->pid(), "VmHWM"); }

    testing::TempFolder m_folder;
    store::StoreConfig m_config;
    std::unique_ptr<ServerProcess> m_server;
    int m_port = 0;
};

// Hello frames that would decode into millions of Variants are refused by size before they are
// read, two at once; one that fits the frame limit is refused by its element count.
TEST_F(HostileWire, HugeHellosAreRefusedBeforeTheyCostMemory) {
    // The attack is well-formed wire: only its size and shape are wrong.
    ASSERT_TRUE(rt::DecodeVariant(helloOfEmpties(10).substr(rt::kFrameHeaderBytes)));
    start();
    const long before = peakKb();
    ASSERT_GT(before, 0);
    const std::string huge = helloOfEmpties(16u << 20);
    std::vector<std::thread> attackers;
    for (int i = 0; i < 2; ++i)
        attackers.emplace_back([&] {
            WireClient client(m_port, "127.0.0.2");
            client.send(huge);
            EXPECT_TRUE(client.closedByServer(30000));
        });
    for (auto& t : attackers)
        t.join();
    {
        WireClient client(m_port, "127.0.0.2");
        client.send(helloOfEmpties(60000));
        EXPECT_TRUE(client.closedByServer(30000));
    }
    EXPECT_LT(peakKb() - before, 64 * 1024) << "peak before " << before << " kB";

    const LoginAnswer ok = login(m_port, "127.0.0.1", "DS", "ds-demo");
    EXPECT_EQ(ok.ticket.size(), 64u) << ok.error;
}

// Idle connections of one address, with and without a handshake, cannot take the slots of
// another address, and those that did not log in are closed soon.
TEST_F(HostileWire, IdleConnectionsOfOneAddressLockNobodyOut) {
    start("PreLoginTimeoutMs=1500\n");
    std::vector<std::unique_ptr<WireClient>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<WireClient>(m_port, "127.0.0.2"));
        ASSERT_TRUE(idle.back()->connected()) << i;
        if (i % 2 == 0)
            idle.back()->hello("KormelServer.Login");
    }
    const LoginAnswer ok = login(m_port, "127.0.0.1", "DS", "ds-demo");
    EXPECT_EQ(ok.ticket.size(), 64u) << ok.error;

    // Every idle connection is gone within the pre-login time-out (or was refused at once).
    for (std::size_t i = 0; i < idle.size(); i += 10)
        EXPECT_TRUE(idle[i]->closedByServer(12000)) << i;
    EXPECT_NE(logText().find("too many connections from your address"), std::string::npos);
}

// Names with line breaks and control characters, and long names, reach the log as one short
// line each.
TEST_F(HostileWire, ClientTextsCannotForgeOrFloodTheLog) {
    start();
    const std::string forged = "2030-01-01 00:00:00 accepted 10.9.8.7 for KormelServer.Services";
    const std::string names[] = {
        "Bogus\n" + forged,
        "Bogus\r\n" + forged + "\x1B[2J",
        std::string(12000, 'N') + "\n" + forged,
        std::string(1u << 20, 'M') + "\n" + forged,
    };
    const auto sizeBefore = logText().size();
    for (const std::string& name : names) {
        WireClient client(m_port, "127.0.0.2");
        client.hello(name.c_str());
        EXPECT_TRUE(client.closedByServer(30000));
    }
    // The refusals are logged before the connections close.
    const std::string log = logText();
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("2030-01-01", 0), 0u) << "forged line: " << line;
        for (char c : line)
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << line;
    }
    EXPECT_NE(log.find("Bogus\\x0A2030-01-01"), std::string::npos);
    EXPECT_LT(log.size() - sizeBefore, 8u * 1024);
}

// Failed logins lock the user name everywhere, and an address that guesses many names; the
// right password does not get through a lock, and nothing is issued.
TEST_F(HostileWire, FailedLoginsLockTheUserAndTheAddress) {
    start("LoginFailuresPerUser=3\nLoginFailuresPerAddress=5\nLoginLockSeconds=600\n");
    const std::int64_t tickets = count("TICKETS");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(login(m_port, "127.0.0.3", "DS", "guess").error.empty());
    for (const char* from : {"127.0.0.3", "127.0.0.4"}) {
        const LoginAnswer locked = login(m_port, from, "DS", "ds-demo");
        EXPECT_TRUE(locked.ticket.empty()) << from;
        EXPECT_NE(locked.error.find("Too many failed logins for this user"), std::string::npos)
            << locked.error;
    }

    const char* guessed[] = {"A1", "A2", "A3", "A4", "A5"};
    for (const char* user : guessed)
        EXPECT_FALSE(login(m_port, "127.0.0.5", user, "guess").error.empty());
    const LoginAnswer fromGuesser = login(m_port, "127.0.0.5", "LIN", "lin-demo");
    EXPECT_TRUE(fromGuesser.ticket.empty());
    EXPECT_NE(fromGuesser.error.find("Too many failed logins from this address"), std::string::npos)
        << fromGuesser.error;
    EXPECT_EQ(count("TICKETS"), tickets);

    // Other users at other addresses are not affected.
    const LoginAnswer other = login(m_port, "127.0.0.6", "LIN", "lin-demo");
    EXPECT_EQ(other.ticket.size(), 64u) << other.error;
}

// Parallel wrong logins wait for their turn at the password hash instead of each taking its
// memory at once.
TEST_F(HostileWire, ParallelWrongLoginsStayWithinMemory) {
    start();
    // One login first, so the peak already holds one password check.
    ASSERT_EQ(login(m_port, "127.0.0.1", "DS", "ds-demo").ticket.size(), 64u);
    const long before = peakKb();
    std::vector<std::thread> guessers;
    for (int i = 0; i < 16; ++i)
        guessers.emplace_back([this, i] {
            const std::string from = "127.0.1." + std::to_string(i + 1);
            const std::string user = "GUESS" + std::to_string(i);
            EXPECT_FALSE(login(m_port, from.c_str(), user.c_str(), "guess").error.empty());
        });
    for (auto& t : guessers)
        t.join();
    EXPECT_LT(peakKb() - before, 160 * 1024) << "peak before " << before << " kB";
}

} // namespace
} // namespace kormel::services
