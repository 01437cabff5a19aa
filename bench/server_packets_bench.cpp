// Packets per second of the application server's main provider over the synthetic
// 100,000-row company, against the same rows paged straight from the store by key. Three
// readings per backend and packet size:
//   BM_ProviderPackets          a client session over loopback TCP (handshake with a ticket)
//   BM_ProviderPacketsInProcess the same session object called in this process (no socket)
//   BM_PlainKeysetQuery         "WHERE key > last ORDER BY key LIMIT page" on store::Database
// SQLite always runs; PostgreSQL runs when KORMEL_BENCH_PG holds a libpq connection string.
// The stores are built once and reused across runs (the SQLite folder lives in /tmp).
// A run that did not read all rows ends with the counter "failed" at 1 (bench/RunCheck.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BackendRig.h"
#include "RunCheck.h"
#include "SyntheticStore.h"
#include "kormel/app/Session.h"
#include "kormel/services/SessionFactory.h"
#include "kormel/store/Database.h"
#include "rt/VariantItems.h"
#include "rt/automation/Credentials.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/AppServer.h"

namespace {

using namespace kormel;

constexpr std::int64_t kRows = bench::kSyntheticRows;
constexpr const char* kCompany = bench::kSyntheticCompany;
constexpr const char* kUser = bench::kSyntheticUser;
constexpr const char* kPassword = bench::kSyntheticPassword;

rt::Variant loginArray() {
    return rt::VarArrayOf({"AJSI05", kUser, kCompany, kCompany, "True", "True"});
}

void connectSession(const rt::Variant& app) {
    const rt::Variant answer = app.Call("Connect", loginArray());
    if (answer.AsInteger() != app::ConnectResult::Accepted)
        throw std::runtime_error("Connect answered " + std::to_string(answer.AsInteger()));
}

// One backend's store, server, logged-in connections and a plain connection for the keyset
// reading. Members are destroyed in reverse order: connections before the server.
struct Rig {
    explicit Rig(store::StoreConfig cfg) : config(std::move(cfg)) {
        bench::prepareSyntheticStore(config);

        services::ServerContext context;
        context.store = config;
        server = std::make_unique<rt::TSocketServer>("127.0.0.1", 0,
                                                     services::makeSessionFactory(context));
        server->Start();

        rt::SocketChannelParams params;
        params.Address = "127.0.0.1";
        params.Port = server->Port();
        params.ServerName = "KormelServer.Login";
        auto login = rt::SocketChannel::Open(params);
        std::vector<rt::Variant> args{kUser, kPassword, kCompany};
        const rt::AnsiString ticket =
            login->Call("Login", rt::DispatchKind::Method, args).AsString();
        login->Close();
        rt::SetCredentialProvider(
            [ticket](const rt::AnsiString&, int, const rt::AnsiString&) { return ticket; });

        connection = std::make_unique<rt::TSocketConnection>();
        connection->SetAddress("127.0.0.1");
        connection->SetPort(server->Port());
        connection->SetServerName("DedAD01O.Class1");
        connection->SetSupportCallbacks(false);
        connection->Open();
        remote = connection->AppServer();
        connectSession(remote);

        app::SessionContext local;
        local.store = config;
        local.authenticatedUser = kUser;
        local.peer = "bench";
        inProcess = rt::Variant(app::createSession(local));
        connectSession(inProcess);

        plain = store::Database::open(config);
        plain->ensureCompany(kCompany);
    }

    store::StoreConfig config;
    std::unique_ptr<rt::TSocketServer> server;
    std::unique_ptr<rt::TSocketConnection> connection;
    rt::Variant remote;
    rt::Variant inProcess;
    std::unique_ptr<store::Database> plain;
};

using RigSlot = bench::RigSlot<Rig>;
using bench::rigOrSkip;

constexpr auto sqliteRig = &bench::sharedSqliteRig<Rig>;
constexpr auto postgresRig = &bench::sharedPostgresRig<Rig>;

void setCounters(benchmark::State& state, std::int64_t packets, std::int64_t rows,
                 const bench::RunCheck& check) {
    check.report(state);
    state.counters["packets/s"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.counters["packets"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kAvgIterations);
}

// Whether the provider said more rows follow: element 3 of the packet holds its flags.
bool moreRows(const rt::Variant& packet) {
    return (rt::VarArrayItem(packet, 3).AsInteger() & rt::PacketFlags::MoreRows) != 0;
}

// Opens pvdMain with an empty request and fetches packets of state.range(0) rows to the end.
void providerPackets(benchmark::State& state, const rt::Variant& app) {
    const int packetRecords = static_cast<int>(state.range(0));
    std::int64_t packets = 0, rows = 0;
    bench::RunCheck check;
    for (auto _ : state) {
        rt::AppServerDataRequest(app, "pvdMain", rt::VarArrayOf({"", ""}));
        std::int64_t fetched = 0;
        int options = rt::GetRecordOptions::MetaData | rt::GetRecordOptions::Reset;
        for (;;) {
            int recsOut = 0;
            rt::Variant params, ownerData;
            const rt::Variant packet = rt::AppServerGetRecords(
                app, "pvdMain", packetRecords, recsOut, options, "", params, ownerData);
            options = rt::GetRecordOptions::MetaData;
            ++packets;
            fetched += recsOut;
            if (!moreRows(packet))
                break;
        }
        rows += fetched;
        if (fetched != kRows)
            check.fail("pvdMain delivered " + std::to_string(fetched) + " rows");
    }
    setCounters(state, packets, rows, check);
}

void BM_ProviderPackets(benchmark::State& state, RigSlot& (*slot)()) {
    if (Rig* rig = rigOrSkip(state, slot()))
        providerPackets(state, rig->remote);
}

void BM_ProviderPacketsInProcess(benchmark::State& state, RigSlot& (*slot)()) {
    if (Rig* rig = rigOrSkip(state, slot()))
        providerPackets(state, rig->inProcess);
}

// Pages of state.range(0) rows by the table's key (MB001, MB002), all columns. Each page asks
// for one row more than it keeps, as the provider does, to learn whether another page follows.
void BM_PlainKeysetQuery(benchmark::State& state, RigSlot& (*slot)()) {
    Rig* rig = rigOrSkip(state, slot());
    if (rig == nullptr)
        return;
    const auto pageRows = static_cast<std::size_t>(state.range(0));
    const bool pg = rig->config.backend == store::Backend::Postgres;
    const std::string table = "\"" + store::Database::companySchema(kCompany) + "\".\"AJSMB\"";
    const std::string order =
        " ORDER BY \"MB001\", \"MB002\" LIMIT " + std::to_string(pageRows + 1);
    const std::string first = "SELECT * FROM " + table + order;
    const std::string next = "SELECT * FROM " + table + " WHERE (\"MB001\", \"MB002\") > " +
                             (pg ? "($1, $2)" : "(?1, ?2)") + order;
    std::int64_t packets = 0, rows = 0;
    bench::RunCheck check;
    for (auto _ : state) {
        std::int64_t fetched = 0;
        store::Params last;
        for (;;) {
            const store::ResultSet page =
                last.empty() ? rig->plain->query(first) : rig->plain->query(next, last);
            const std::size_t kept = std::min(page.rows.size(), pageRows);
            ++packets;
            fetched += static_cast<std::int64_t>(kept);
            if (page.rows.size() <= pageRows)
                break;
            const auto& row = page.rows[kept - 1];
            last = {row.at(page.columnIndex("MB001")), row.at(page.columnIndex("MB002"))};
        }
        rows += fetched;
        if (fetched != kRows)
            check.fail("keyset query read " + std::to_string(fetched) + " rows");
    }
    setCounters(state, packets, rows, check);
}

void pageSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("rows")->Arg(40)->Arg(100)->Arg(1000)->Arg(10000);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_ProviderPackets, Sqlite, sqliteRig)->Apply(pageSizes);
BENCHMARK_CAPTURE(BM_ProviderPacketsInProcess, Sqlite, sqliteRig)->Apply(pageSizes);
BENCHMARK_CAPTURE(BM_PlainKeysetQuery, Sqlite, sqliteRig)->Apply(pageSizes);
BENCHMARK_CAPTURE(BM_ProviderPackets, Postgres, postgresRig)->Apply(pageSizes);
BENCHMARK_CAPTURE(BM_ProviderPacketsInProcess, Postgres, postgresRig)->Apply(pageSizes);
BENCHMARK_CAPTURE(BM_PlainKeysetQuery, Postgres, postgresRig)->Apply(pageSizes);

} // namespace
