// A hostile client against the real kormel-server over loopback: every attack is refused and
// the store, read directly, shows nothing changed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "ServicesFixture.h"
#include "kormel/schema/Demo.h"
#include "kormel/schema/Login.h"
#include "kormel/schema/Schema.h"
#include "kormel/schema/testing/DemoStore.h"
#include "kormel/store/Transaction.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/VariantItems.h"
#include "rt/automation/Frame.h"
#include "rt/automation/Protocol.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/AppServer.h"
#include "rt/data/DataPacket.h"

namespace kormel::services {
namespace {

using schema::testing::backendName;
using store::Backend;
using testing::ServerProcess;
using testing::text;

// Field name -> value of one packet row.
using Values = std::map<std::string, rt::Variant>;

// A kormel-server process on a store of the demo company, and a direct connection to that
// store to check what the attacks left behind.
class HostileServer {
public:
    // extraSettings: more lines of the [KormelServer] section.
    HostileServer(Backend backend, const std::string& extraSettings = {}) {
        if (backend == Backend::Postgres) {
            m_config.backend = Backend::Postgres;
            m_config.connection = store::testing::PgCluster::shared().createDatabase();
            auto db = store::Database::open(m_config);
            schema::initDemo(*db);
        } else {
            m_config = schema::testing::copyDemoStore(testing::demoTemplate(), m_folder.path());
        }
        std::ofstream ini(m_folder.path() / "server.ini");
        ini << "[KormelServer]\n";
        ini << "Backend=" << (backend == Backend::Postgres ? "postgres" : "sqlite") << "\n";
        if (backend == Backend::Postgres)
            ini << "Connection=" << m_config.connection << "\n";
        else
            ini << "Folder=" << m_config.folder << "\n";
        ini << "Listen=127.0.0.1:0\n";
        ini << "LogFolder=" << (m_folder.path() / "Log").string() << "\n";
        ini << extraSettings;
        ini.close();
        start();
        store = store::Database::open(m_config);
        store->ensureCompany("DEMO");
    }

    // Kills the server (SIGKILL, whatever it is doing) and starts it again on the same store.
    void killAndRestart() {
        ::kill(m_process->pid(), SIGKILL);
        m_process->waitForExit(10000);
        m_channels.clear();
        start();
    }

    std::shared_ptr<rt::SocketChannel> open(const char* serverName, const std::string& ticket) {
        rt::SocketChannelParams params;
        params.Address = "127.0.0.1";
        params.Port = m_port;
        params.ServerName = serverName;
        params.Ticket = ticket;
        auto channel = rt::SocketChannel::Open(params);
        m_channels.push_back(channel);
        return channel;
    }

    std::string login(const std::string& user, const std::string& password) {
        auto channel = open("KormelServer.Login", "");
        std::vector<rt::Variant> args{rt::AnsiString(user), rt::AnsiString(password), "DEMO"};
        return channel->Call("Login", rt::DispatchKind::Method, args).AsString();
    }

    // A session of the document-type program logged in as the user.
    rt::Variant session(const std::string& ticket, const std::string& user) {
        auto channel = open("DedAD01O.Class1", ticket);
        std::vector<rt::Variant> args{
            rt::VarArrayOf({"AJSI05", rt::AnsiString(user), "DEMO", "DEMO", "True", "True"})};
        const int answer = channel->Call("Connect", rt::DispatchKind::Method, args).AsInteger();
        if (answer != 0)
            throw std::runtime_error("Connect answered " + std::to_string(answer));
        return rt::Variant(channel->Dispatch());
    }

    // The stored text of a column of a document type, "<none>" when the row is gone.
    std::string stored(const std::string& column, const std::string& nature,
                       const std::string& type) {
        auto r =
            store->query("SELECT \"" + column + "\" FROM \"c_demo\".\"AJSMB\" WHERE \"MB001\" = '" +
                         nature + "' AND \"MB002\" = '" + type + "'");
        return r.rows.empty() ? "<none>" : text(r.rows[0][0]);
    }

    std::int64_t count(const std::string& table) {
        auto r = store->query("SELECT COUNT(*) FROM " + table);
        return std::stoll(text(r.rows[0][0]));
    }

    // What the server wrote to its log so far.
    std::string log() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path() / "Log")) {
            std::ifstream in(entry.path());
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    int port() const { return m_port; }

    std::unique_ptr<store::Database> store;

private:
    void start() {
        m_process = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--config", (m_folder.path() / "server.ini").string()});
        m_port = m_process->waitForPort(60000);
        if (m_port <= 0)
            throw std::runtime_error("kormel-server did not start");
    }

    testing::TempFolder m_folder;
    store::StoreConfig m_config;
    std::unique_ptr<ServerProcess> m_process;
    int m_port = 0;
    std::vector<std::shared_ptr<rt::SocketChannel>> m_channels;
};

rt::Variant call(rt::SocketChannel& channel, const char* name, std::vector<rt::Variant> args) {
    return channel.Call(name, rt::DispatchKind::Method, args);
}

// The row of a document type as pvdMain delivers it.
Values currentRow(rt::TAppServerClient& client, const std::string& nature,
                  const std::string& type) {
    const rt::DataPacket packet =
        client.GetRecords(-1, rt::GetRecordOptions::Reset | rt::GetRecordOptions::MetaData);
    const int mb001 = rt::FindPacketField(packet.Defs, "MB001");
    const int mb002 = rt::FindPacketField(packet.Defs, "MB002");
    for (const auto& row : packet.Rows) {
        if (rt::VarToStr(row[static_cast<std::size_t>(mb001)]) != nature ||
            rt::VarToStr(row[static_cast<std::size_t>(mb002)]) != type)
            continue;
        Values values;
        for (std::size_t i = 0; i < packet.Defs.size(); ++i)
            values[packet.Defs[i].Name] = row[i];
        return values;
    }
    throw std::runtime_error("no row " + nature + "/" + type);
}

// A delta of one entry carrying only the named fields.
rt::DeltaPacket deltaOf(const rt::PacketFieldDefs& defs, const std::vector<std::string>& fields,
                        rt::PacketUpdateKind kind, const Values& oldValues,
                        const Values& newValues) {
    rt::DeltaPacket delta;
    rt::DeltaEntry entry;
    entry.Kind = kind;
    for (const std::string& name : fields) {
        const int at = rt::FindPacketField(defs, name);
        if (at < 0)
            throw std::runtime_error("no field " + name);
        delta.Defs.push_back(defs[static_cast<std::size_t>(at)]);
        auto value = [&](const Values& values) {
            auto found = values.find(name);
            return found == values.end() ? rt::Variant() : found->second;
        };
        entry.OldValues.push_back(value(oldValues));
        entry.NewValues.push_back(value(newValues));
    }
    if (kind == rt::PacketUpdateKind::Insert)
        entry.OldValues.clear();
    if (kind == rt::PacketUpdateKind::Delete)
        entry.NewValues.clear();
    delta.Entries.push_back(std::move(entry));
    return delta;
}

// The refusal message of a one-entry apply; "" when it was applied.
std::string applied(rt::TAppServerClient& client, const rt::DeltaPacket& delta) {
    int errorCount = 0;
    const rt::ErrorsPacket errors = client.ApplyUpdates(delta, 0, errorCount);
    if (errorCount == 0)
        return {};
    return errors.Entries.empty() ? std::string("refused") : errors.Entries[0].Message;
}

class HostileRightsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { server = std::make_unique<HostileServer>(GetParam()); }
    std::unique_ptr<HostileServer> server;
};

// LIN (group ACCT) may change only the records of the own group; C0/1101 belongs to DS of
// group ADMIN, C0/1102 to LIN.
TEST_P(HostileRightsTest, OwnerRightsComeFromTheStoredRowNotFromTheDelta) {
    rt::TAppServerClient client(server->session(server->login("LIN", "lin-demo"), "LIN"),
                                "pvdMain");
    const rt::PacketFieldDefs defs = client.GetRecords(0).Defs;
    const std::string before = server->stored("MB019", "C0", "1101");
    const Values dsRow = currentRow(client, "C0", "1101");

    struct Case {
        const char* what;
        std::vector<std::string> fields;
        rt::PacketUpdateKind kind;
        Values claimed; // old values the client claims besides the stored ones
    } cases[] = {
        {"change without the owner fields",
         {"MB001", "MB002", "MB019"},
         rt::PacketUpdateKind::Modify,
         {}},
        {"delete with the key fields only", {"MB001", "MB002"}, rt::PacketUpdateKind::Delete, {}},
        {"change with an empty owner",
         {"MB001", "MB002", "CREATOR", "USR_GROUP", "MB019"},
         rt::PacketUpdateKind::Modify,
         {{"CREATOR", rt::Variant()}, {"USR_GROUP", rt::Variant()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Values old = dsRow;
        for (const auto& [name, value] : c.claimed)
            old[name] = value;
        const std::string refusal =
            applied(client, deltaOf(defs, c.fields, c.kind, old, {{"MB019", "hijacked"}}));
        EXPECT_NE(refusal.find("may not"), std::string::npos) << refusal;
        EXPECT_EQ(server->stored("MB019", "C0", "1101"), before);
    }

    // The own record changes with the same kind of delta.
    const Values own = currentRow(client, "C0", "1102");
    EXPECT_EQ(applied(client, deltaOf(defs, {"MB001", "MB002", "MB019"},
                                      rt::PacketUpdateKind::Modify, own, {{"MB019", "mine"}})),
              "");
    EXPECT_EQ(server->stored("MB019", "C0", "1102"), "mine");
}

TEST_P(HostileRightsTest, AuditColumnsAreStampedFromTheSession) {
    rt::Variant session = server->session(server->login("LIN", "lin-demo"), "LIN");
    std::vector<rt::Variant> whatIs{"TODAY"};
    const std::string today = rt::VarToStr(session.Invoke("Whatis", whatIs));
    ASSERT_EQ(today.size(), 8u);
    rt::TAppServerClient client(session, "pvdMain");
    const rt::PacketFieldDefs defs = client.GetRecords(0).Defs;
    const std::vector<std::string> fields{"MB001",       "MB002",    "MB019",
                                          "COMPANY",     "CREATOR",  "USR_GROUP",
                                          "CREATE_DATE", "MODIFIER", "MODI_DATE"};
    const Values forged{{"COMPANY", "OTHER"},        {"CREATOR", "DS"},  {"USR_GROUP", "ADMIN"},
                        {"CREATE_DATE", "19990101"}, {"MODIFIER", "DS"}, {"MODI_DATE", "19990101"}};
    Values inserted = forged;
    inserted["MB001"] = "C0";
    inserted["MB002"] = "ZX1";
    inserted["MB019"] = "forged stamps";
    ASSERT_EQ(applied(client, deltaOf(defs, fields, rt::PacketUpdateKind::Insert, {}, inserted)),
              "");
    EXPECT_EQ(server->stored("CREATOR", "C0", "ZX1"), "LIN");
    EXPECT_EQ(server->stored("USR_GROUP", "C0", "ZX1"), "ACCT");
    EXPECT_EQ(server->stored("CREATE_DATE", "C0", "ZX1"), today);
    EXPECT_EQ(server->stored("COMPANY", "C0", "ZX1"), "DEMO");
    EXPECT_EQ(server->stored("MODIFIER", "C0", "ZX1"), "");
    EXPECT_EQ(server->stored("MODI_DATE", "C0", "ZX1"), "");

    // A change keeps the creation stamps and names the session's user as the modifier.
    const Values now = currentRow(client, "C0", "ZX1");
    Values changed = forged;
    changed["MB019"] = "changed";
    ASSERT_EQ(applied(client, deltaOf(defs, fields, rt::PacketUpdateKind::Modify, now, changed)),
              "");
    EXPECT_EQ(server->stored("MB019", "C0", "ZX1"), "changed");
    EXPECT_EQ(server->stored("CREATOR", "C0", "ZX1"), "LIN");
    EXPECT_EQ(server->stored("USR_GROUP", "C0", "ZX1"), "ACCT");
    EXPECT_EQ(server->stored("CREATE_DATE", "C0", "ZX1"), today);
    EXPECT_EQ(server->stored("COMPANY", "C0", "ZX1"), "DEMO");
    EXPECT_EQ(server->stored("MODIFIER", "C0", "ZX1"), "LIN");
    EXPECT_EQ(server->stored("MODI_DATE", "C0", "ZX1"), today);
}

// ZHAO may only query and print the document types: no delete through the named services.
TEST_P(HostileRightsTest, TransactionSqlWritesNeedTheRightsOfTheProgram) {
    const std::int64_t attachments = server->count("\"sys\".\"ATTACH\"");
    ASSERT_GT(attachments, 0);
    auto readOnly = server->open("KormelServer.Services", server->login("ZHAO", "zhao-demo"));
    for (const char* text :
         {"DELETE FROM ATTACH WHERE 1=1", "DELETE FROM ATTACH WHERE PARENT = 'AJSI05'"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(
            call(*readOnly, "TransactionSQL",
                 {rt::VarArrayOf({rt::VarArrayOf({text}), ""}), rt::VarArrayOf({"DEMO", "DEMO"})}),
            rt::EOleException);
        EXPECT_EQ(server->count("\"sys\".\"ATTACH\""), attachments);
    }

    // LIN may delete records of the program, so the attachments of its records go.
    auto writer = server->open("KormelServer.Services", server->login("LIN", "lin-demo"));
    call(*writer, "TransactionSQL",
         {rt::VarArrayOf({rt::VarArrayOf({"DELETE FROM ATTACH WHERE PARENT = 'AJSI05'"}), ""}),
          rt::VarArrayOf({"DEMO", "DEMO"})});
    EXPECT_EQ(server->count("\"sys\".\"ATTACH\" WHERE \"PARENT\" = 'AJSI05'"), 0);
}

// A ticket is only as good as its user's current state: disabling the user, taking the company
// away or logging out ends the connections already open with it.
TEST_P(HostileRightsTest, RevocationReachesOpenConnections) {
    auto simpleSql = [](rt::SocketChannel& services) {
        return call(services, "SimpleSQL",
                    {rt::VarArrayOf({"SELECT MF001 FROM $$CMSMF", "", "DEMO", ""}),
                     rt::VarArrayOf({"DEMO", "DEMO"})});
    };
    // The catalogue services keep entries and translated queries between calls: a revocation
    // reaches them all the same.
    auto checkValue = [](rt::SocketChannel& services) {
        return call(services, "CheckValue",
                    {"CMSMQ", "08", "DEMO", rt::VarArrayOf({"1101", "C0"}), rt::Variant()});
    };
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        std::string revoke; // run on the store; empty: log out
    } cases[] = {
        {"disabled", "LIN", "lin-demo",
         "UPDATE \"sys\".\"USERS\" SET \"DISABLED\" = 'Y' WHERE \"USER_ID\" = 'LIN'"},
        {"removed from the company", "CHEN", "chen-demo",
         "DELETE FROM \"sys\".\"USER_COMPANIES\" WHERE \"USER_ID\" = 'CHEN'"},
        {"logged out", "ZHAO", "zhao-demo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ticket = server->login(c.user, c.password);
        auto services = server->open("KormelServer.Services", ticket);
        rt::TAppServerClient session(server->session(ticket, c.user), "pvdMain");
        ASSERT_NO_THROW(simpleSql(*services));
        ASSERT_NO_THROW(checkValue(*services));
        ASSERT_NO_THROW(checkValue(*services));
        ASSERT_NO_THROW(session.GetRecords(1));
        if (c.revoke.empty()) {
            auto login = server->open("KormelServer.Login", "");
            call(*login, "Logout", {rt::AnsiString(ticket)});
        } else {
            server->store->execute(c.revoke);
        }
        EXPECT_THROW(simpleSql(*services), rt::EOleException);
        EXPECT_THROW(checkValue(*services), rt::EOleException);
        EXPECT_THROW(session.GetRecords(1), rt::EOleException);
        EXPECT_THROW(server->open("KormelServer.Services", ticket), rt::EOleException);
    }

    // Expired tickets do not stay in the store.
    server->store->execute("INSERT INTO \"sys\".\"TICKETS\" (\"TICKET_HASH\", \"USER_ID\", "
                           "\"COMPANY_ID\", \"ISSUED_AT\", \"EXPIRES_AT\") VALUES ('" +
                           std::string(64, 'e') + "', 'DS', 'DEMO', 1, 2)");
    server->login("DS", "ds-demo");
    EXPECT_EQ(server->count("\"sys\".\"TICKETS\" WHERE \"EXPIRES_AT\" < 1000"), 0);
}

// User IDs are exact: a user "ds" is not DS.
TEST_P(HostileRightsTest, UserIdsAreExact) {
    server->store->execute(
        "INSERT INTO \"sys\".\"USERS\" (\"USER_ID\", \"NAME\", \"GROUP_ID\", \"PASSWORD_HASH\", "
        "\"DISABLED\") VALUES ('ds', 'lower', 'ACCT', '" +
        schema::hashPassword("ds-lower", schema::PasswordLimits::minimum()) + "', 'N')");
    server->store->execute(
        "INSERT INTO \"sys\".\"USER_COMPANIES\" (\"USER_ID\", \"COMPANY_ID\") VALUES ('ds', "
        "'DEMO')");
    const std::string ticket = server->login("ds", "ds-lower");
    EXPECT_THROW(server->session(ticket, "DS"), std::runtime_error);
    auto services = server->open("KormelServer.Services", ticket);
    EXPECT_THROW(call(*services, "UserPrograms", {"DS", "DEMO"}), rt::EOleException);
    EXPECT_THROW(call(*services, "GetUserDefine",
                      {rt::VarArrayOf({"DEMO", "DS", "AJSI05", "InputSettings001"}),
                       rt::VarArrayOf({"DEMO", "DEMO"})}),
                 rt::EOleException);
}

// A company whose database name is another company's ID reads its own tables only.
TEST_P(HostileRightsTest, TheSessionCompanyIsTheTicketsCompany) {
    for (const char* s : {
             "INSERT INTO \"sys\".\"COMPANIES\" (\"COMPANY_ID\", \"NAME\", \"DB_NAME\", "
             "\"CODE_PAGE\") VALUES ('AAA', 'Victim', 'AAADB', '936')",
             "INSERT INTO \"sys\".\"COMPANIES\" (\"COMPANY_ID\", \"NAME\", \"DB_NAME\", "
             "\"CODE_PAGE\") VALUES ('EVIL', 'Attacker', 'AAA', '936')",
             "INSERT INTO \"sys\".\"USER_COMPANIES\" (\"USER_ID\", \"COMPANY_ID\") VALUES "
             "('LIN', 'EVIL')",
         })
        server->store->execute(s);
    schema::createCompanySchema(*server->store, "AAADB");
    schema::createCompanySchema(*server->store, "AAA");
    server->store->execute("INSERT INTO \"c_aaadb\".\"CMSMF\" (\"MF001\") VALUES ('SEC')");
    server->store->execute("INSERT INTO \"c_aaa\".\"CMSMF\" (\"MF001\") VALUES ('OWN')");

    auto channel = server->open("KormelServer.Login", "");
    const std::string ticket = call(*channel, "Login", {"LIN", "lin-demo", "EVIL"}).AsString();
    auto services = server->open("KormelServer.Services", ticket);
    const rt::Variant rows =
        call(*services, "SimpleSQL",
             {rt::VarArrayOf({"SELECT MF001 FROM $$CMSMF", "", "", ""}), rt::VarArrayOf({"", ""})});
    ASSERT_EQ(rt::VarArrayCount(rows), 1);
    EXPECT_EQ(rt::VarToStr(rt::VarArrayItem(rt::VarArrayItem(rows, 0), 0)), "OWN");
}

// Errors name no SQL and no schema; they stay in the server's log.
TEST_P(HostileRightsTest, ErrorsTellNoSqlOrSchema) {
    auto services = server->open("KormelServer.Services", server->login("LIN", "lin-demo"));
    try {
        call(*services, "SimpleSQL",
             {rt::VarArrayOf({"SELECT NOSUCHCOLUMN FROM $$CMSMF", "", "DEMO", ""}),
              rt::VarArrayOf({"DEMO", "DEMO"})});
        ADD_FAILURE() << "an unknown column was answered";
    } catch (const rt::EOleException& e) {
        const std::string message = e.Message();
        for (const char* secret : {"SELECT", "c_demo", "NOSUCHCOLUMN", "sys\""})
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
    EXPECT_NE(server->log().find("NOSUCHCOLUMN"), std::string::npos);

    // Whether another user saved a condition of that name is nobody else's business.
    rt::Variant result;
    std::vector<rt::Variant> args{
        "DOCUS", "01", "DEMO",
        rt::VarArrayOf({rt::AnsiString(rt::Utf8ToAnsi("出售类单别", 936)), "DS", "AJSI05"}),
        result};
    EXPECT_FALSE(services->Call("CheckValue", rt::DispatchKind::Method, args).AsBoolean());
}

// A server killed at any point of a change set has applied all of it or nothing.
TEST_P(HostileRightsTest, ApplyIsAllOrNothingWhenTheServerIsKilled) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 4; ++round) {
        const std::int64_t before = server->count("\"c_demo\".\"AJSMB\"");
        std::thread applier([&] {
            try {
                rt::TAppServerClient client(server->session(server->login("DS", "ds-demo"), "DS"),
                                            "pvdMain");
                const rt::PacketFieldDefs defs = client.GetRecords(0).Defs;
                rt::DeltaPacket delta;
                for (int i = 0; i < 5000; ++i) {
                    rt::DeltaPacket one =
                        deltaOf(defs, {"MB001", "MB002"}, rt::PacketUpdateKind::Insert, {},
                                {{"MB001", rt::AnsiString("K" + std::to_string(round))},
                                 {"MB002", rt::AnsiString(std::to_string(1000 + i))}});
                    delta.Defs = one.Defs;
                    delta.Entries.push_back(std::move(one.Entries.front()));
                }
                applied(client, delta);
            } catch (const std::exception&) {
                // The server went away: what the store holds decides.
            }
        });
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
        server->killAndRestart();
        applier.join();
        const std::int64_t after = server->count("\"c_demo\".\"AJSMB\"");
        EXPECT_TRUE(after == before || after == before + 5000)
            << "round " << round << ": " << before << " rows before, " << after << " after";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileRightsTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

// The result limit covers the provider's packets as it covers statements: each statement of a
// packet stays under it, but the packet may not add up to more.
TEST(HostileLimitsTest, ResultLimitCoversProviderPackets) {
    HostileServer server(Backend::Sqlite, "MaxResultRows=10001\n");
    server.store->execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 10099) "
        "INSERT INTO \"c_demo\".\"AJSMB\" (\"MB001\", \"MB002\") SELECT 'Z' || (i / 5000), "
        "printf('%04d', i % 5000) FROM n");
    const std::int64_t rows = server.count("\"c_demo\".\"AJSMB\"");
    ASSERT_GT(rows, 10001);
    rt::TAppServerClient client(server.session(server.login("ZHAO", "zhao-demo"), "ZHAO"),
                                "pvdMain");
    EXPECT_THROW(client.GetRecords(-1), rt::EOleException);
    EXPECT_THROW(client.GetRecords(10002, rt::GetRecordOptions::Reset), rt::EOleException);
    EXPECT_EQ(client.GetRecords(10001, rt::GetRecordOptions::Reset).Rows.size(), 10001u);
    EXPECT_EQ(static_cast<std::int64_t>(client.GetRecords(10001).Rows.size()), rows - 10001);
}

// A change set is bounded: one past the bound is refused whole, with the reason.
TEST(HostileLimitsTest, ApplySizeIsBounded) {
    HostileServer server(Backend::Sqlite);
    rt::TAppServerClient client(server.session(server.login("DS", "ds-demo"), "DS"), "pvdMain");
    const rt::PacketFieldDefs defs = client.GetRecords(0).Defs;
    const std::int64_t before = server.count("\"c_demo\".\"AJSMB\"");
    rt::DeltaPacket delta;
    for (int i = 0; i < 10001; ++i) {
        rt::DeltaPacket one = deltaOf(defs, {"MB001", "MB002"}, rt::PacketUpdateKind::Insert, {},
                                      {{"MB001", rt::AnsiString("Z" + std::to_string(i / 5000))},
                                       {"MB002", rt::AnsiString(std::to_string(1000 + i % 5000))}});
        delta.Defs = one.Defs;
        delta.Entries.push_back(std::move(one.Entries.front()));
    }
    try {
        applied(client, delta);
        ADD_FAILURE() << "the change set was taken";
    } catch (const rt::EOleException& e) {
        EXPECT_NE(e.Message().find("at most 10000 changes"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(server.count("\"c_demo\".\"AJSMB\""), before);
    delta.Entries.pop_back();
    EXPECT_EQ(applied(client, delta), "");
    EXPECT_EQ(server.count("\"c_demo\".\"AJSMB\""), before + 10000);
}

// A change set in one company holds only that company's write lock: logins and another
// company's change sets go on meanwhile.
TEST(HostileLimitsTest, OneCompanysWriterHoldsUpNoOtherCompanyNorLogin) {
    HostileServer server(Backend::Sqlite);
    store::Transaction demoWriter(*server.store, store::Database::companySchema("DEMO"));
    server.store->execute("UPDATE \"c_demo\".\"AJSMB\" SET \"MB019\" = 'held'");

    auto login = server.open("KormelServer.Login", "");
    std::string ticket;
    ASSERT_NO_THROW(ticket = call(*login, "Login", {"DS", "ds-demo", "OTHER"}).AsString());
    auto channel = server.open("DedAD01O.Class1", ticket);
    ASSERT_EQ(call(*channel, "Connect",
                   {rt::VarArrayOf({"AJSI05", "DS", "OTHER", "OTHER", "True", "True"})})
                  .AsInteger(),
              0);
    rt::TAppServerClient client(rt::Variant(channel->Dispatch()), "pvdMain");
    const rt::PacketFieldDefs defs = client.GetRecords(0).Defs;
    EXPECT_EQ(applied(client, deltaOf(defs, {"MB001", "MB002"}, rt::PacketUpdateKind::Insert, {},
                                      {{"MB001", "C0"}, {"MB002", "ZY1"}})),
              "");
    demoWriter.rollback();
    server.store->ensureCompany("OTHER");
    EXPECT_EQ(server.count("\"c_other\".\"AJSMB\" WHERE \"MB002\" = 'ZY1'"), 1);
}

// The longest LIKE pattern the front end lets through, made so that PostgreSQL and SQLite try it
// at almost every place of a text of 'a's, in vain: one match costs the text's length times 250.
std::string slowPattern() {
    return "'%a" + std::string(250, '_') + "#%'";
}

// Statements a logged-in user may send that would each run for minutes.
struct ExpensiveStatement {
    const char* name;
    std::string sql;
};

std::vector<ExpensiveStatement> expensiveStatements() {
    return {
        // Neither database looks for a cancel while it matches one pair of texts, so the front
        // end keeps one match short (see LikeThatCouldNotBeStoppedIsRefused); joined to every
        // pair of rows it still runs for minutes.
        {"pattern over a long text",
         "SELECT COUNT(*) FROM $$AJSMB A JOIN $$AJSMB B ON 1 = 1 WHERE '" +
             std::string(100000, 'a') + "' + A.MB001 + B.MB001 LIKE " + slowPattern()},
        // The text is storeLongText's.
        {"wildcards over a long stored text",
         "SELECT COUNT(*) FROM $$ADMNH N JOIN $$AJSMB A ON 1 = 1 JOIN $$AJSMB B ON 1 = 1 "
         "WHERE N.NH003 + A.MB001 + B.MB001 LIKE " +
             slowPattern()},
        {"six-fold join of every row", "SELECT COUNT(*) FROM $$AJSMB A JOIN $$AJSMB B ON 1 = 1 "
                                       "JOIN $$AJSMB C ON 1 = 1 JOIN $$AJSMB D ON 1 = 1 "
                                       "JOIN $$AJSMB E ON 1 = 1 JOIN $$AJSMB F ON 1 = 1"},
    };
}

std::vector<rt::Variant> simpleSql(const std::string& sql) {
    return {rt::VarArrayOf({rt::AnsiString(sql), "", "DEMO", ""}),
            rt::VarArrayOf({"DEMO", "DEMO"})};
}

// How often text occurs in the server's log.
std::size_t occurrences(const std::string& log, const std::string& text) {
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// A text longer than a statement may be, for expensiveStatements() to match against.
void storeLongText(HostileServer& server) {
    server.store->execute(std::string("INSERT INTO \"c_demo\".\"ADMNH\" (\"NH001\", \"NH003\") "
                                      "VALUES ('LONG', ") +
                              (server.store->backend() == Backend::Sqlite ? "?1" : "$1") + ")",
                          {std::string(400000, 'a')});
}

class HostileStatementTest : public ::testing::TestWithParam<Backend> {};

// Whatever a statement spends its time on, it ends at the time limit, and the connection serves
// the next call. Uncut, each of these runs for minutes.
TEST_P(HostileStatementTest, TimeLimitStopsEveryExpensiveStatement) {
    HostileServer server(GetParam(), "StatementTimeoutMs=1000\n");
    storeLongText(server);
    auto services = server.open("KormelServer.Services", server.login("ZHAO", "zhao-demo"));
    for (const ExpensiveStatement& s : expensiveStatements()) {
        const std::size_t before = occurrences(server.log(), "longer than 1000 ms");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(call(*services, "SimpleSQL", simpleSql(s.sql)), rt::EOleException) << s.name;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(20)) << s.name << " was not stopped at its limit";
        EXPECT_EQ(occurrences(server.log(), "longer than 1000 ms"), before + 1) << s.name;
        EXPECT_NO_THROW(call(*services, "SimpleSQL", simpleSql("SELECT MF001 FROM $$CMSMF")))
            << s.name;
    }
}

// A client that sends an expensive statement and goes away leaves no work behind: the server
// stops the statement long before its (ten-minute) limit.
TEST_P(HostileStatementTest, WorkStopsWhenTheClientHasGone) {
    HostileServer server(GetParam(), "StatementTimeoutMs=600000\n");
    storeLongText(server);
    const std::string ticket = server.login("ZHAO", "zhao-demo");
    for (const ExpensiveStatement& s : expensiveStatements()) {
        const std::size_t before = occurrences(server.log(), "the client has gone");
        {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(server.port()));
            inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
            const auto send = [fd](const rt::ProtocolMessage& m) {
                const std::string frame = rt::EncodeFrame(rt::EncodeMessage(m));
                return ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(frame.size());
            };
            ASSERT_TRUE(send(rt::HelloMessage{rt::kProtocolVersion, "KormelServer.Services", ticket,
                                              "hostile test"}));
            std::string payload;
            rt::AnsiString error;
            ASSERT_EQ(rt::ReadFrame(fd, payload, 1u << 20, 30000, error), rt::ReadStatus::Ok)
                << error;
            ASSERT_TRUE(
                send(rt::CallMessage{1, "SimpleSQL", rt::DispatchKind::Method, simpleSql(s.sql)}));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            close(fd);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (occurrences(server.log(), "the client has gone") == before &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(occurrences(server.log(), "the client has gone"), before + 1)
            << s.name << " went on after its client had gone";
    }
    // The server still answers.
    auto services = server.open("KormelServer.Services", ticket);
    EXPECT_NO_THROW(call(*services, "SimpleSQL", simpleSql("SELECT MF001 FROM $$CMSMF")));
}

// One LIKE match the database would not stop for most of a minute is refused before it runs:
// a long pattern, one joined from texts, one taken from a column, a value joined from many.
TEST_P(HostileStatementTest, LikeThatCouldNotBeStoppedIsRefused) {
    HostileServer server(GetParam(), "StatementTimeoutMs=1000\n");
    storeLongText(server);
    auto services = server.open("KormelServer.Services", server.login("ZHAO", "zhao-demo"));
    const std::string longRun = "'%a" + std::string(49900, '_') + "b%'";
    const std::string nh003 = "NH003 + NH003 + NH003 + NH003 + NH003";
    const struct {
        std::string sql;
        const char* reason;
    } cases[] = {
        {"SELECT NH001 FROM $$ADMNH WHERE NH003 LIKE " + longRun,
         "LIKE pattern is longer than this service allows"},
        {"SELECT MF001 FROM $$CMSMF WHERE '" + std::string(100000, 'a') + "' LIKE '%" +
             std::string(49000, 'a') + "b%'",
         "LIKE pattern is longer than this service allows"},
        {"SELECT NH001 FROM $$ADMNH WHERE NH003 LIKE '%a' + '" + std::string(250, '_') + "' + '" +
             std::string(250, '_') + "' + 'b%'",
         "LIKE pattern is longer than this service allows"},
        {"SELECT NH001 FROM $$ADMNH WHERE NH003 LIKE '%a' + NH003 + 'b%'",
         "A LIKE pattern must be a text, not a column"},
        {"SELECT NH001 FROM $$ADMNH WHERE " + nh003 + " LIKE " + slowPattern(),
         "LIKE value joins more columns than this service allows"},
    };
    for (const auto& c : cases) {
        try {
            call(*services, "SimpleSQL", simpleSql(c.sql));
            ADD_FAILURE() << c.sql.substr(0, 80) << " ran";
        } catch (const rt::EOleException& e) {
            EXPECT_NE(server.log().find(c.reason), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(occurrences(server.log(), "longer than 1000 ms"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileStatementTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

} // namespace
} // namespace kormel::services
