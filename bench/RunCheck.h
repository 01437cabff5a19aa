// A benchmark's own check of what a run read (the rows delivered, ...), reported without
// SkipWithError.
//
// Google Benchmark 1.7.1 (the system's library) cannot aggregate repetitions of which some were
// skipped with an error and two or more passed: it reads the statistics a skipped run leaves
// unset (a segfault in ComputeStats) or aborts on the skipped run's iteration count, and the
// program's remaining rows are lost. So a run whose check failed ends normally with the counter
// "failed" at 1 (0 when it passed; its mean is above 0 when any repetition failed), the reason
// goes to stderr, and bench/results.py leaves such a row out. SkipWithError stays for a
// benchmark that cannot start at all: then every repetition is skipped alike, which the library
// handles.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace kormel::bench {

class RunCheck {
public:
    // Records a failed check; the first reason is the one reported.
    void fail(std::string reason) {
        if (m_failures++ == 0)
            m_reason = std::move(reason);
    }

    bool failed() const { return m_failures != 0; }

    // Sets the run's counter "failed" and writes the reason of a failed run to stderr.
    void report(benchmark::State& state) const {
        state.counters["failed"] = failed() ? 1 : 0;
        if (failed())
            std::fprintf(stderr, "check failed in %lld of %lld iterations: %s\n",
                         static_cast<long long>(m_failures),
                         static_cast<long long>(state.iterations()), m_reason.c_str());
    }

private:
    std::int64_t m_failures = 0;
    std::string m_reason;
};

} // namespace kormel::bench
