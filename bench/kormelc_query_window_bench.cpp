// The refetch a query window's grid condition causes, on the synthetic company of 100,000 rows:
//
//   BM_GridConditionThroughServer  the grid rows turned into the WHERE text (GridCondition), sent
//                                  as cdsMain's data request to the in-process application
//                                  server (pvdMain parses, checks and renders it for SQLite) and
//                                  the first packet of 40 rows read into the client dataset
//   BM_SameSqlOnStore              the peer: the SQL that condition stands for, run by sqlite3
//                                  directly on the company file, the same 40 rows read as text
//
// x_store is the server path's mean real time over the store's of the same run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "InProcessLauncher.h"
#include "SyntheticStore.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/RadicalCD.h"
#include "kc/testing/ServerScratch.h"
#include "kormel/app/Session.h"
#include "query/FieldCatalogue.h"
#include "query/GridCondition.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Forms.h"

namespace {

using namespace kormel;

// Folder that the rig's constructor passes to writeInProcessLauncher.
constexpr const char* kClientFolder = "/tmp/kormel-bench-query-client";
// Rows per packet of cdsMain, matching the LIMIT 40 of kStoreSql. Both readings check that they
// got exactly this many rows, so changing one means changing the other.
constexpr int kPacketRows = 40;
// The grid: nature C0 and document types containing "1" (1,783 of its 10,000 rows).
constexpr const char* kStoreSql =
    "SELECT * FROM AJSMB WHERE (AJSMB.MB001 = 'C0') AND (AJSMB.MB002 LIKE '%1%') "
    "ORDER BY AJSMB.MB001, AJSMB.MB002 LIMIT 40";

// Field source for the catalogue that reports every field as plain entry, with no pick list and no
// check box. The condition text then depends only on the grid rows.
class NoControls : public kc::IQueryFieldSource {
public:
    rt::AnsiString PickList(const rt::TField&) const override { return {}; }
    bool IsCheckBox(const rt::TField&) const override { return false; }
    kc::FieldEntryKind EntryKind(const rt::TField&) const override {
        return kc::FieldEntryKind::Plain;
    }
};

// Built once through rig(). It starts the offscreen application, makes the synthetic company
// store, registers both ProgIDs, and only then logs the module in and opens cdsMain. The catalogue
// is built last because it reads cdsMain's fields.
struct Rig {
    Rig() {
        bench::startOffscreenApplication("kormelc_query_window_bench");
        store = bench::syntheticSqliteStore(companyFile);
        bench::writeInProcessLauncher(kClientFolder);
        // The lambda captures the store config by copy, and every session it makes runs as trusted
        // with an in-process peer.
        rt::RegisterProgID(kc::testing::DemoServerName, [config = store] {
            app::SessionContext context;
            context.store = config;
            context.trusted = true;
            context.peer = "in-process";
            return app::createSession(context);
        });
        rt::RegisterProgID(kc::LookupServerProgID,
                           [] { return rt::DispatchRef(std::make_shared<app::TLookupServer>()); });

        broker.ProgID = "AJSI05";
        broker.UserID = bench::kSyntheticUser;
        broker.CompanyID = bench::kSyntheticCompany;
        broker.CompanyDB = bench::kSyntheticCompany;
        module = kc::testing::MakeServerModule<kc::TdmRadical>(broker);
        if (!module->ConnectServer())
            throw std::runtime_error("the server refused the login");
        main = new rt::TClientDataSet(module.get());
        main->SetName("cdsMain");
        main->SetRemoteServer(module->MIDAS);
        main->SetProviderName("pvdMain");
        main->SetPacketRecords(kPacketRows);
        // The condition 1=2 is false for every row, so cdsMain opens empty but with its fields
        // known, and BuildFieldCatalogue reads those fields next.
        kc::ReQuery(main, "1=2", "");
        catalogue = kc::BuildFieldCatalogue(*main, "AJSMB", "", fields, {});
        context.catalogue = &catalogue;
        context.operators = kc::DefaultGridOperators();
    }

    store::StoreConfig store;
    std::string companyFile;
    kc::TBrokers broker;
    std::unique_ptr<kc::TdmRadical> module;
    rt::TClientDataSet* main = nullptr;
    NoControls fields;
    kc::TRecordInfoList catalogue;
    kc::GridConditionContext context;
    // Mean seconds per iteration, shared between the two benchmarks so the server's line can
    // report x_store.
    double serverMean = 0;
    double storeMean = 0;
};

// The function-local static builds the rig on first use, inside whichever benchmark runs first,
// not at program load.
Rig& rig() {
    static Rig r;
    return r;
}

void BM_SameSqlOnStore(benchmark::State& state) {
    Rig& r = rig();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(r.companyFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the company file");
        return;
    }
    // Timed with steady_clock like the server path, so both means use one clock. Each iteration's
    // time includes prepare and finalize.
    double total = 0;
    std::int64_t rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, kStoreSql, -1, &statement, nullptr);
        rows = 0;
        std::string text;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Every column is read as text, so the store pays for producing each value.
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* value = sqlite3_column_text(statement, c);
                text.assign(value ? reinterpret_cast<const char*>(value) : "");
                benchmark::DoNotOptimize(text);
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    sqlite3_close(db);
    // The rows counted are those of the last iteration. Any count other than 40 means the store
    // data or the LIMIT no longer match the packet.
    if (rows != kPacketRows)
        state.SkipWithError("the store did not answer a full packet");
    // For example, 0.4 s in total over 200 iterations gives 0.002 s.
    r.storeMean = total / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_GridConditionThroughServer(benchmark::State& state) {
    Rig& r = rig();
    // The two grid rows, joined by AND, stand for the WHERE of kStoreSql: MB001 equal to C0 and
    // MB002 containing "1".
    const std::vector<kc::GridRow> rows = {{"MB001", "=", "C0", "AND"},
                                           {"MB002", "ILIKE", "1", "AND"}};
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The timed part includes building the condition text as well as the data request and
        // reading the packet.
        const rt::AnsiString where = kc::GridCondition(rows, r.context);
        rt::AnsiString failure;
        // The order matches kStoreSql's ORDER BY, so both paths answer with the same first 40
        // rows. The failure text stops the benchmark.
        kc::ReQuery(r.main, where, "AJSMB.MB001,AJSMB.MB002", &failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    r.serverMean = total / static_cast<double>(state.iterations());
    state.counters["rows"] = r.main->RecordCount();
    if (r.main->RecordCount() != kPacketRows)
        state.SkipWithError("the server did not deliver a full packet");
    // The ratio is computed only if BM_SameSqlOnStore has already run in this process. For
    // example, 6 ms over 2 ms gives an x_store of 3.
    if (r.storeMean > 0)
        state.counters["x_store"] = r.serverMean / r.storeMean;
}

// The store first, so the server's line can show the ratio.
BENCHMARK(BM_SameSqlOnStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GridConditionThroughServer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
