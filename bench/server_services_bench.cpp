// The application server's small calls and change sets against what the store does alone, in
// one run:
//   BM_CheckValueInProcess / BM_PreparedPointSelect      SQLite: the trusted services object's
//       CheckValue (the catalogue's "CMSMQ" "08" query) against the same SELECT prepared once
//       on the company file with sqlite3.
//   BM_CheckValueTcp / BM_LibpqPreparedPointSelect      PostgreSQL: CheckValue through a
//       ticketed loopback connection to one server against a libpq prepared statement.
//   BM_CheckValueThroughput/servers:1|2                 PostgreSQL: 8 client threads calling
//       CheckValue over loopback, all to one server, or spread over two server objects on the
//       same cluster (a ticket from the first server opens the second). Before the two-server
//       run, untimed: a document type edited through the first server, then a stale edit of
//       the same row (the values read before the first edit) through the second, which must be
//       refused (counter conflict_refused_on_other).
//   BM_ApplyInserts / BM_RawInserts                      SQLite: a change set of 1,000 inserted
//       AJSMB rows through pvdMain's AS_ApplyUpdates against 1,000 prepared INSERTs of the same
//       rows in one transaction on the same file. The rows are deleted, untimed, after each.
// SQLite runs on the shared synthetic store in /tmp; PostgreSQL when KORMEL_BENCH_PG holds a
// libpq connection string (the benchmark creates the demo and BENCH there on first use).
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "BackendRig.h"
#include "RunCheck.h"
#include "SyntheticStore.h"
#include "kormel/app/Session.h"
#include "kormel/services/KormelServices.h"
#include "kormel/services/SessionFactory.h"
#include "kormel/store/Database.h"
#include "rt/VariantItems.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/AppServer.h"

namespace {

using namespace kormel;

constexpr const char* kCompany = bench::kSyntheticCompany;
constexpr const char* kUser = bench::kSyntheticUser;
constexpr const char* kPassword = bench::kSyntheticPassword;
constexpr int kInsertRows = 1000;
// The catalogue query CheckValue runs for service CMSMQ, key 08, on the company's table.
constexpr const char* kPointSelect =
    "SELECT \"MQ002\", \"MQ004\" FROM \"CMSMQ\" WHERE \"MQ001\" = $1 AND \"MQ003\" = $2 AND "
    "\"MQ007\" = 'Y'";

// A document type of the synthetic company (code, nature) that CheckValue finds.
struct Probe {
    std::string code, nature;
};

Probe findProbe(store::Database& db) {
    const std::string table = "\"" + store::Database::companySchema(kCompany) + "\".\"CMSMQ\"";
    const store::ResultSet r = db.query("SELECT \"MQ001\", \"MQ003\" FROM " + table +
                                        " WHERE \"MQ003\" <> '91' AND \"MQ007\" = 'Y' ORDER BY "
                                        "\"MQ001\" LIMIT 1 OFFSET 5000");
    if (r.rows.empty())
        throw std::runtime_error("the synthetic company has no document type to check");
    return {std::get<std::string>(r.rows[0][0]), std::get<std::string>(r.rows[0][1])};
}

std::vector<rt::Variant> checkArgs(const Probe& probe) {
    return {"CMSMQ", "08", kCompany, rt::VarArrayOf({probe.code.c_str(), probe.nature.c_str()}),
            rt::Variant()};
}

std::string loginTicket(int port) {
    rt::SocketChannelParams params;
    params.Address = "127.0.0.1";
    params.Port = port;
    params.ServerName = "KormelServer.Login";
    auto login = rt::SocketChannel::Open(params);
    std::vector<rt::Variant> args{kUser, kPassword, kCompany};
    std::string ticket = login->Call("Login", rt::DispatchKind::Method, args).AsString();
    login->Close();
    return ticket;
}

std::shared_ptr<rt::SocketChannel> openServices(int port, const std::string& ticket) {
    rt::SocketChannelParams params;
    params.Address = "127.0.0.1";
    params.Port = port;
    params.ServerName = "KormelServer.Services";
    params.Ticket = ticket;
    return rt::SocketChannel::Open(params);
}

bool checkOverChannel(rt::SocketChannel& channel, const Probe& probe) {
    std::vector<rt::Variant> args = checkArgs(probe);
    return channel.Call("CheckValue", rt::DispatchKind::Method, args).AsBoolean();
}

// One backend: the store, two servers over it, a ticket from the first, the probe.
struct Rig {
    explicit Rig(store::StoreConfig cfg) : config(std::move(cfg)) {
        bench::prepareSyntheticStore(config);
        for (auto& server : servers) {
            services::ServerContext context;
            context.store = config;
            server = std::make_unique<rt::TSocketServer>("127.0.0.1", 0,
                                                         services::makeSessionFactory(context));
            server->Start();
        }
        ticket = loginTicket(servers[0]->Port());
        plain = store::Database::open(config);
        plain->ensureCompany(kCompany);
        probe = findProbe(*plain);
    }
    store::StoreConfig config;
    std::unique_ptr<rt::TSocketServer> servers[2];
    std::string ticket;
    std::unique_ptr<store::Database> plain;
    Probe probe;
};

// The company's SQLite file in the synthetic store.
std::string companyFile() {
    return (std::filesystem::path(bench::kSyntheticSqliteFolder) /
            (store::Database::companySchema(kCompany) + ".db"))
        .string();
}

using RigSlot = bench::RigSlot<Rig>;
using bench::rigOrSkip;

constexpr auto sqliteRig = &bench::sharedSqliteRig<Rig>;
constexpr auto postgresRig = &bench::sharedPostgresRig<Rig>;

// ---- CheckValue in process (SQLite) and its prepared SELECT ----

void BM_CheckValueInProcess(benchmark::State& state) {
    Rig* rig = rigOrSkip(state, sqliteRig());
    if (rig == nullptr)
        return;
    const rt::Variant services = rt::CreateAutoObject<services::TKormelServices>(rig->config);
    bench::RunCheck check;
    for (auto _ : state) {
        std::vector<rt::Variant> args = checkArgs(rig->probe);
        if (!services.Invoke("CheckValue", args).AsBoolean())
            check.fail("CheckValue did not find the document type");
        benchmark::DoNotOptimize(args[4]);
    }
    check.report(state);
}

struct SqliteStatement {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    SqliteStatement(const std::string& file, const std::string& sql) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite3: ") + sqlite3_errmsg(db));
    }
    ~SqliteStatement() {
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

void BM_PreparedPointSelect(benchmark::State& state) {
    Rig* rig = rigOrSkip(state, sqliteRig());
    if (rig == nullptr)
        return;
    SqliteStatement s(companyFile(), kPointSelect);
    bench::RunCheck check;
    for (auto _ : state) {
        sqlite3_bind_text(s.statement, 1, rig->probe.code.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s.statement, 2, rig->probe.nature.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(s.statement) == SQLITE_ROW) {
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(s.statement, 0)));
            std::string full(reinterpret_cast<const char*>(sqlite3_column_text(s.statement, 1)));
            benchmark::DoNotOptimize(name.data());
            benchmark::DoNotOptimize(full.data());
        } else {
            check.fail("the prepared SELECT found no row");
        }
        sqlite3_reset(s.statement);
    }
    check.report(state);
}

// ---- CheckValue over TCP (PostgreSQL) and libpq's prepared SELECT ----

void BM_CheckValueTcp(benchmark::State& state, RigSlot& (*slot)()) {
    Rig* rig = rigOrSkip(state, slot());
    if (rig == nullptr)
        return;
    auto channel = openServices(rig->servers[0]->Port(), rig->ticket);
    bench::RunCheck check;
    for (auto _ : state)
        if (!checkOverChannel(*channel, rig->probe))
            check.fail("CheckValue did not find the document type");
    channel->Close();
    check.report(state);
}

void BM_LibpqPreparedPointSelect(benchmark::State& state) {
    Rig* rig = rigOrSkip(state, postgresRig());
    if (rig == nullptr)
        return;
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(rig->config.connection.c_str()),
                                                      &PQfinish);
    const std::string path =
        "SET search_path TO \"" + store::Database::companySchema(kCompany) + "\"";
    PQclear(PQexec(conn.get(), path.c_str()));
    PGresult* prepared = PQprepare(conn.get(), "point", kPointSelect, 2, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (!ok) {
        state.SkipWithError(PQerrorMessage(conn.get()));
        return;
    }
    const char* values[2] = {rig->probe.code.c_str(), rig->probe.nature.c_str()};
    bench::RunCheck check;
    for (auto _ : state) {
        PGresult* r = PQexecPrepared(conn.get(), "point", 2, values, nullptr, nullptr, 0);
        const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        if (found) {
            std::string name(PQgetvalue(r, 0, 0));
            std::string full(PQgetvalue(r, 0, 1));
            benchmark::DoNotOptimize(name.data());
            benchmark::DoNotOptimize(full.data());
        }
        PQclear(r);
        if (!found)
            check.fail("the prepared SELECT found no row");
    }
    check.report(state);
}

// ---- 8 clients calling CheckValue over loopback, on one server or spread over two ----

// pvdMain of a document-type session opened on a server with the ticket.
rt::TAppServerClient documentTypes(int port, const std::string& ticket,
                                   std::shared_ptr<rt::SocketChannel>& channel) {
    rt::SocketChannelParams params;
    params.Address = "127.0.0.1";
    params.Port = port;
    params.ServerName = "DedAD01O.Class1";
    params.Ticket = ticket;
    channel = rt::SocketChannel::Open(params);
    std::vector<rt::Variant> login{
        rt::VarArrayOf({"AJSI05", kUser, kCompany, kCompany, "True", "True"})};
    if (channel->Call("Connect", rt::DispatchKind::Method, login).AsInteger() != 0)
        throw std::runtime_error("the document-type session was not opened");
    return rt::TAppServerClient(rt::Variant(channel->Dispatch()), "pvdMain");
}

// One entry changing MB019 of a row read earlier (every other field as it was read).
rt::DeltaPacket editOf(const rt::DataPacket& read, const std::string& value) {
    const int field = rt::FindPacketField(read.Defs, "MB019");
    if (field < 0 || read.Rows.empty())
        throw std::runtime_error("pvdMain gave no MB019 to edit");
    rt::DeltaPacket delta;
    delta.Defs = read.Defs;
    rt::DeltaEntry entry;
    entry.Kind = rt::PacketUpdateKind::Modify;
    entry.OldValues = read.Rows[0];
    entry.NewValues.assign(read.Rows[0].size(), rt::Variant());
    entry.NewValues[static_cast<std::size_t>(field)] = rt::Variant(value);
    delta.Entries.push_back(std::move(entry));
    return delta;
}

// Edits the first document type through server 1, then sends an edit of the same row made
// from the values read before (a stale edit) through server 2: 1 when server 1's edit was
// applied, server 2's refused and the stored row kept server 1's value; else 0.
int conflictRefusedByOther(Rig& rig) {
    std::shared_ptr<rt::SocketChannel> first, second;
    rt::TAppServerClient one = documentTypes(rig.servers[0]->Port(), rig.ticket, first);
    rt::TAppServerClient two = documentTypes(rig.servers[1]->Port(), rig.ticket, second);
    // Both read the row before either edits it.
    const auto options = rt::GetRecordOptions::MetaData | rt::GetRecordOptions::Reset;
    const rt::DataPacket readByOne = one.GetRecords(1, options);
    const rt::DataPacket readByTwo = two.GetRecords(1, options);
    const std::string stamp =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    int errors = 0;
    one.ApplyUpdates(editOf(readByOne, "server 1 " + stamp), 0, errors);
    const bool firstApplied = errors == 0;
    errors = 0;
    two.ApplyUpdates(editOf(readByTwo, "server 2 " + stamp), 0, errors);
    const bool secondRefused = errors == 1;
    const rt::DataPacket now = one.GetRecords(1, options);
    const int field = rt::FindPacketField(now.Defs, "MB019");
    const bool kept =
        field >= 0 && !now.Rows.empty() &&
        now.Rows[0][static_cast<std::size_t>(field)].AsString() == "server 1 " + stamp;
    first->Close();
    second->Close();
    return firstApplied && secondRefused && kept ? 1 : 0;
}

// Whether a ticket of the first server opened the second and its CheckValue answered.
std::atomic<int> g_ticketAcceptedByOther{-1};
// Whether a stale edit through the second server was refused (conflictRefusedByOther).
std::atomic<int> g_conflictRefusedByOther{-1};

void BM_CheckValueThroughput(benchmark::State& state) {
    Rig* rig = rigOrSkip(state, postgresRig());
    if (rig == nullptr)
        return;
    const int servers = static_cast<int>(state.range(0));
    const int port = rig->servers[state.thread_index() % servers]->Port();
    std::shared_ptr<rt::SocketChannel> channel;
    try {
        channel = openServices(port, rig->ticket);
        if (servers == 2 && state.thread_index() == 1)
            g_ticketAcceptedByOther = checkOverChannel(*channel, rig->probe) ? 1 : 0;
    } catch (const std::exception& e) {
        if (servers == 2)
            g_ticketAcceptedByOther = 0;
        state.SkipWithError(e.what());
    }
    if (servers == 2 && state.thread_index() == 0) {
        try {
            g_conflictRefusedByOther = conflictRefusedByOther(*rig);
        } catch (const std::exception& e) {
            g_conflictRefusedByOther = 0;
            state.SkipWithError(e.what());
        }
    }
    std::int64_t calls = 0;
    for (auto _ : state) {
        if (!channel || !checkOverChannel(*channel, rig->probe)) {
            state.SkipWithError("CheckValue failed");
            break;
        }
        ++calls;
    }
    state.SetItemsProcessed(calls);
    if (servers == 2 && state.thread_index() == 0) {
        state.counters["ticket_ok_on_other"] = g_ticketAcceptedByOther.load();
        state.counters["conflict_refused_on_other"] = g_conflictRefusedByOther.load();
    }
    if (channel)
        channel->Close();
}

// ---- A change set of 1,000 inserts (SQLite) and the same raw inserts ----

// The first stored AJSMB row as the client reads it, and as sqlite3 stores it.
struct InsertTemplate {
    rt::PacketFieldDefs defs;
    rt::PacketRow row;
    int keyField = -1;
};

std::string newKey(int i) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string{'Z', digits[i / 1296 % 36], digits[i / 36 % 36], digits[i % 36]};
}

void deleteInserted(store::Database& db) {
    db.execute("DELETE FROM \"" + store::Database::companySchema(kCompany) +
               "\".\"AJSMB\" WHERE \"MB002\" >= 'Z' AND \"MB002\" < '['");
}

void BM_ApplyInserts(benchmark::State& state) {
    Rig* rig = rigOrSkip(state, sqliteRig());
    if (rig == nullptr)
        return;
    app::SessionContext context;
    context.store = rig->config;
    context.authenticatedUser = kUser;
    context.peer = "bench";
    const rt::Variant session(app::createSession(context));
    std::vector<rt::Variant> login{
        rt::VarArrayOf({"AJSI05", kUser, kCompany, kCompany, "True", "True"})};
    session.Invoke("Connect", login);
    rt::TAppServerClient client(session, "pvdMain");
    client.DataRequest(rt::VarArrayOf({"", ""}));
    const rt::DataPacket first =
        client.GetRecords(1, rt::GetRecordOptions::MetaData | rt::GetRecordOptions::Reset);
    const int key = rt::FindPacketField(first.Defs, "MB002");
    if (first.Rows.empty() || key < 0) {
        state.SkipWithError("pvdMain gave no row to copy");
        return;
    }
    rt::DeltaPacket delta;
    delta.Defs = first.Defs;
    for (int i = 0; i < kInsertRows; ++i) {
        rt::DeltaEntry e;
        e.Kind = rt::PacketUpdateKind::Insert;
        e.NewValues = first.Rows[0];
        e.NewValues[static_cast<std::size_t>(key)] = rt::Variant(newKey(i));
        delta.Entries.push_back(std::move(e));
    }
    deleteInserted(*rig->plain);
    bench::RunCheck check;
    for (auto _ : state) {
        int errorCount = 0;
        const rt::ErrorsPacket errors = client.ApplyUpdates(delta, 0, errorCount);
        if (errorCount != 0)
            check.fail("the change set was refused: " +
                       (errors.Entries.empty() ? std::string() : errors.Entries[0].Message));
        state.PauseTiming();
        deleteInserted(*rig->plain);
        state.ResumeTiming();
    }
    check.report(state);
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

void BM_RawInserts(benchmark::State& state) {
    Rig* rig = rigOrSkip(state, sqliteRig());
    if (rig == nullptr)
        return;
    // The columns and values of the row the change set copies, read as stored.
    sqlite3* db = nullptr;
    sqlite3_open_v2(companyFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, &sqlite3_close);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"AJSMB\" ORDER BY \"MB001\", \"MB002\" LIMIT 1", -1,
                       &read, nullptr);
    if (read == nullptr || sqlite3_step(read) != SQLITE_ROW) {
        sqlite3_finalize(read);
        state.SkipWithError("no AJSMB row to copy");
        return;
    }
    const int columns = sqlite3_column_count(read);
    std::string names, marks;
    int key = -1;
    std::vector<std::string> values(static_cast<std::size_t>(columns));
    std::vector<bool> nulls(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const std::string name = sqlite3_column_name(read, c);
        names += (c ? ", \"" : "\"") + name + "\"";
        marks += c ? ", ?" : "?";
        if (name == "MB002")
            key = c;
        nulls[static_cast<std::size_t>(c)] = sqlite3_column_type(read, c) == SQLITE_NULL;
        if (const unsigned char* text = sqlite3_column_text(read, c))
            values[static_cast<std::size_t>(c)] = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(read);
    sqlite3_stmt* insert = nullptr;
    const std::string sql = "INSERT INTO \"AJSMB\" (" + names + ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    std::vector<std::string> keys;
    for (int i = 0; i < kInsertRows; ++i)
        keys.push_back(newKey(i));
    deleteInserted(*rig->plain);
    bench::RunCheck check;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool ok = true;
        for (int i = 0; i < kInsertRows && ok; ++i) {
            for (int c = 0; c < columns; ++c) {
                const std::string& v = c == key ? keys[static_cast<std::size_t>(i)]
                                                : values[static_cast<std::size_t>(c)];
                if (nulls[static_cast<std::size_t>(c)] && c != key)
                    sqlite3_bind_null(insert, c + 1);
                else
                    sqlite3_bind_text(insert, c + 1, v.c_str(), static_cast<int>(v.size()),
                                      SQLITE_STATIC);
            }
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        if (!ok)
            check.fail(sqlite3_errmsg(db));
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        state.PauseTiming();
        deleteInserted(*rig->plain);
        state.ResumeTiming();
    }
    sqlite3_finalize(insert);
    check.report(state);
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

BENCHMARK(BM_CheckValueInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PreparedPointSelect)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckValueTcp, Sqlite, sqliteRig)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckValueTcp, Postgres, postgresRig)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_LibpqPreparedPointSelect)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CheckValueThroughput)
    ->ArgName("servers")
    ->Arg(1)
    ->Arg(2)
    ->Threads(8)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ApplyInserts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
