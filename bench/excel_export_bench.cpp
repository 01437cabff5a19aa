// The formatted spreadsheet export's writing side: rows of 20 cells (5 texts, 5 integers, 10
// amounts with number formats) written through TOLEExcel and "Excel.Application" (late-bound
// calls by name, as the module makes them) against libxlsxwriter writing the same cells
// directly. Each run reports the process's peak memory so far: with 10,000 and then 100,000
// rows it shows whether memory grows with the rows.
//
//   build/bin/excel_export_bench --benchmark_filter='/100000'
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <string>

#include "ExcelApplication.h"
#include "export/OleExcel.h"

namespace {

constexpr int texts = 5;
constexpr int integers = 5;
constexpr int amounts = 10;

// The process id in the name keeps concurrent runs from writing the same file.
std::string target(const char* name) {
    return "/tmp/kormel_excel_bench_" + std::to_string(::getpid()) + "_" + name + ".xlsx";
}

// On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. It is the process's peak so
// far, which means each reading is at least as large as the one from the benchmark that ran before
// it.
double peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string textOf(int row, int column) {
    return "T" + std::to_string(row) + "-" + std::to_string(column);
}
double amountOf(int row, int column) {
    // For example, row 1, column 11 gives (31 + 11) × 0.37 − 1000 = −984.46.
    return (row * 31 + column) * 0.37 - 1000.0;
}

void ThroughAutomation(benchmark::State& state) {
    // This registers the handler for "Excel.Application" so that Connect(true) can create it.
    const auto progId = host::RegisterExcelApplication();
    const int rows = static_cast<int>(state.range(0));
    const std::string file = target("automation");
    for (auto _ : state) {
        kc::TOLEExcel excel;
        excel.Connect(true);
        excel.SetVisible(false);
        excel.NewWorkbook();
        excel.SetSheetName("AJSI05");
        // Rows and columns are 1-based here. The libxlsxwriter version passes r − 1 and c − 1
        // because that library counts from zero.
        for (int r = 1; r <= rows; ++r) {
            int c = 1;
            for (int i = 0; i < texts; ++i, ++c)
                excel.WriteText(r, c, nullptr, true, textOf(r, c));
            for (int i = 0; i < integers; ++i, ++c) {
                // Decimals is set before each write: 0 for integers and 2 for amounts.
                excel.Decimals = 0;
                excel.WriteInteger(r, c, true, r * 7 + c);
            }
            for (int i = 0; i < amounts; ++i, ++c) {
                excel.Decimals = 2;
                excel.WriteFloat(r, c, nullptr, true, amountOf(r, c));
            }
        }
        excel.SaveWorkbook(file);
        excel.Connect(false);
    }
    std::remove(file.c_str());
    state.counters["cells"] = static_cast<double>(rows) * (texts + integers + amounts);
    state.counters["peak_MiB"] = peakMiB();
}

void RawLibxlsxwriter(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string file = target("raw");
    for (auto _ : state) {
        lxw_workbook_options options{};
        // With constant_memory, libxlsxwriter writes each row to disk as it goes, and rows must
        // arrive in increasing order, which the loop below keeps.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "AJSI05");
        lxw_format* text = workbook_add_format(book);
        // The formats are "@" for text, "0_ " for integers, and "#,##0.00_ " for amounts, which
        // shows thousands separators and two decimals.
        format_set_num_format(text, "@");
        lxw_format* integer = workbook_add_format(book);
        format_set_num_format(integer, "0_ ");
        lxw_format* amount = workbook_add_format(book);
        format_set_num_format(amount, "#,##0.00_ ");
        for (int r = 1; r <= rows; ++r) {
            int c = 1;
            for (int i = 0; i < texts; ++i, ++c)
                worksheet_write_string(sheet, r - 1, c - 1, textOf(r, c).c_str(), text);
            for (int i = 0; i < integers; ++i, ++c)
                worksheet_write_number(sheet, r - 1, c - 1, r * 7 + c, integer);
            for (int i = 0; i < amounts; ++i, ++c)
                worksheet_write_number(sheet, r - 1, c - 1, amountOf(r, c), amount);
        }
        // workbook_close writes the file and frees the workbook. If it fails, the run is skipped
        // with that reason.
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("workbook_close failed");
    }
    std::remove(file.c_str());
    state.counters["cells"] = static_cast<double>(rows) * (texts + integers + amounts);
    state.counters["peak_MiB"] = peakMiB();
}

} // namespace

// There is one iteration per size. 10,000 rows run before 100,000, so the rising peak shows how
// much memory grows with the row count.
BENCHMARK(RawLibxlsxwriter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ThroughAutomation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
