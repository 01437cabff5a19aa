// Client dataset throughput over an in-process provider of 100,000 rows x 40 fields: opening
// from one packet, scrolling with field reads, and sorting by a string field. Side by side:
// opening and indexing by the key (BM_OpenAndIndexByKey) against the same rows copied into a
// std::vector of structs sorted by key (BM_VectorOfStructsSortedByKey); both report the heap
// they hold over the rows' text size (mem_x_text).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "rt/data/ClientDataSet.h"
#include "rt/data/MemoryAppServer.h"
#include "rt/data/RemoteServer.h"

using namespace rt;

namespace {

constexpr int kRows = 100000;
constexpr int kFields = 40;

// Fields cycle through string, integer, float and date; F0 is a string key.
PacketFieldType TypeOf(int field) {
    // The key F0 and also F4, F8 … F36 are strings. F4 is the string field that
    // BM_SortByStringField sorts by.
    switch (field % 4) {
    case 0:
        return PacketFieldType::String;
    case 1:
        return PacketFieldType::Integer;
    case 2:
        return PacketFieldType::Float;
    default:
        return PacketFieldType::Date;
    }
}

std::shared_ptr<MemoryAppServer> MakeServer() {
    MemoryTable t;
    for (int f = 0; f < kFields; ++f) {
        PacketFieldDef d;
        d.Name = "F" + std::to_string(f);
        d.DataType = TypeOf(f);
        d.Size = d.DataType == PacketFieldType::String ? 24 : 0;
        t.Defs.push_back(d);
    }
    // Only F0 is marked InKey, which makes it the provider's key field.
    t.Defs[0].ProviderFlags |= PacketProviderFlags::InKey;
    t.Rows.reserve(kRows);
    // A fixed scramble so the sort has work to do.
    unsigned seed = 12345;
    for (int r = 0; r < kRows; ++r) {
        PacketRow row;
        row.reserve(kFields);
        for (int f = 0; f < kFields; ++f) {
            // The seed is a linear congruential step per cell, starting from the fixed 12345, so
            // every run generates the same table. The key takes the form "K<seed % 1000003>-<r>".
            // The row suffix keeps keys unique even when two seeds collide.
            seed = seed * 1103515245u + 12345u;
            switch (f % 4) {
            case 0:
                row.emplace_back("K" + std::to_string(seed % 1000003) + "-" + std::to_string(r));
                break;
            case 1:
                row.emplace_back(static_cast<Integer>(seed % 100000));
                break;
            case 2:
                row.emplace_back((seed % 100000) / 7.0);
                break;
            default:
                // Dates are 36000 plus 0 to 8999 days.
                row.push_back(VarFromDateTime(36000.0 + seed % 9000));
            }
        }
        t.Rows.push_back(std::move(row));
    }
    auto server = std::make_shared<MemoryAppServer>();
    server->AddProvider("pvdMain", std::move(t));
    return server;
}

struct Setup {
    std::shared_ptr<MemoryAppServer> server = MakeServer();
    TComponent root;
    TLocalConnection* connection = nullptr;
    TClientDataSet* cds = nullptr;
    // The connection has to exist before SetRemoteServer hands it to the dataset. Both objects are
    // created with root as their owner.
    Setup() {
        connection = Create<TLocalConnection>(&root);
        connection->SetAppServer(Variant(server));
        cds = Create<TClientDataSet>(&root);
        cds->SetRemoteServer(connection);
        cds->SetProviderName("pvdMain");
    }
};

// One dataset is shared by every benchmark, so each one inherits whatever state the one before
// left it in. That is why the later benchmarks open it only when it is not active.
Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_OpenAllRows(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        // Closing before Open makes every iteration fetch all 100,000 rows again.
        s.cds->Close();
        s.cds->Open();
        benchmark::DoNotOptimize(s.cds->RecordCount());
    }
    // kIsRate divides the total by the elapsed time. For example, two iterations of 100,000 rows
    // taking 0.5 s report 400,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_ScrollReadingFields(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.cds->Active())
        s.cds->Open();
    TField* key = s.cds->FieldByName("F0");
    TField* number = s.cds->FieldByName("F1");
    TField* real = s.cds->FieldByName("F2");
    TField* date = s.cds->FieldByName("F3");
    for (auto _ : state) {
        double sum = 0;
        std::size_t chars = 0;
        for (s.cds->First(); !s.cds->Eof(); s.cds->Next()) {
            chars += key->AsString().size();
            sum += number->AsInteger() + real->AsFloat() + date->AsDateTime();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_SortByStringField(benchmark::State& state) {
    Setup& s = Shared();
    if (!s.cds->Active())
        s.cds->Open();
    for (auto _ : state) {
        // Only building the F4 index is timed. Clearing it while paused means the next iteration
        // sorts from the unindexed order again.
        s.cds->SetIndexFieldNames("F4");
        state.PauseTiming();
        s.cds->SetIndexFieldNames("");
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

// Heap bytes in use (glibc's count of allocated blocks).
double HeapInUse() {
    // uordblks is glibc's count of bytes in allocated blocks, so the value depends on glibc.
    return static_cast<double>(mallinfo2().uordblks);
}

// The bytes of every cell written as text: what the rows weigh before any structure.
double RowsTextBytes(const MemoryTable& table) {
    double bytes = 0;
    for (const PacketRow& row : table.Rows)
        for (const Variant& v : row)
            bytes += static_cast<double>(v.AsString().size());
    return bytes;
}

// The heap a reading holds, in MiB and over the rows' text size.
void SetMemoryCounters(benchmark::State& state, double held, double text) {
    state.counters["mem_MiB"] = held / (1024.0 * 1024.0);
    // This is the heap held relative to the text. For example, 120 MiB held over 40 MiB of text
    // gives mem_x_text = 3.
    state.counters["mem_x_text"] = held / text;
    state.counters["text_MiB"] = text / (1024.0 * 1024.0);
}

void BM_OpenAndIndexByKey(benchmark::State& state) {
    Setup& s = Shared();
    const double text = RowsTextBytes(s.server->Table("pvdMain"));
    double held = 0;
    for (auto _ : state) {
        // Closing and clearing the index happen while paused and before the heap is sampled, so
        // held counts only what Open and the F0 index keep. held is overwritten on each iteration,
        // so the last iteration's value is the one reported.
        state.PauseTiming();
        s.cds->Close();
        s.cds->SetIndexFieldNames("");
        const double before = HeapInUse();
        state.ResumeTiming();
        s.cds->Open();
        s.cds->SetIndexFieldNames("F0");
        benchmark::DoNotOptimize(s.cds->RecordCount());
        state.PauseTiming();
        held = HeapInUse() - before;
        state.ResumeTiming();
    }
    SetMemoryCounters(state, held, text);
}

// The same 40 fields as plain members: 10 of each kind, in field order within each kind.
struct PlainRow {
    std::array<std::string, 10> strings;
    std::array<Integer, 10> integers;
    std::array<double, 10> floats;
    std::array<double, 10> dates;
};

void BM_VectorOfStructsSortedByKey(benchmark::State& state) {
    // The table is taken as a local value before timing, so its heap is already included in each
    // before sample.
    const MemoryTable table = Shared().server->Table("pvdMain");
    const double text = RowsTextBytes(table);
    double held = 0;
    for (auto _ : state) {
        // The vector is destroyed at the end of each iteration, so every iteration starts from the
        // same heap.
        const double before = HeapInUse();
        std::vector<PlainRow> rows;
        rows.reserve(table.Rows.size());
        for (const PacketRow& source : table.Rows) {
            PlainRow& row = rows.emplace_back();
            for (int f = 0; f < kFields; ++f) {
                const Variant& v = source[static_cast<std::size_t>(f)];
                // f / 4 selects the member within a kind and f % 4 selects the kind. For field 9
                // that is 9 % 4 = 1, an integer, in slot 2, so it goes to integers[2]. Field 0
                // goes to strings[0], the key.
                const auto slot = static_cast<std::size_t>(f / 4);
                switch (f % 4) {
                case 0:
                    row.strings[slot] = v.AsString();
                    break;
                case 1:
                    row.integers[slot] = v.AsInteger();
                    break;
                case 2:
                    row.floats[slot] = v.AsDouble();
                    break;
                default:
                    row.dates[slot] = v.AsDouble();
                }
            }
        }
        std::sort(rows.begin(), rows.end(),
                  [](const PlainRow& a, const PlainRow& b) { return a.strings[0] < b.strings[0]; });
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        held = HeapInUse() - before;
        state.ResumeTiming();
    }
    SetMemoryCounters(state, held, text);
}

} // namespace

// The iteration counts are fixed so the heap readings come from a known number of rebuilds.
BENCHMARK(BM_OpenAndIndexByKey)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VectorOfStructsSortedByKey)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAllRows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScrollReadingFields)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SortByStringField)->Unit(benchmark::kMillisecond)->Iterations(2);
