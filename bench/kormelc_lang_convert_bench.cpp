// GB <-> Big5 conversion of a 50 MiB GB (code page 936) text three ways, in one run:
// - the module's table conversion (kc::GBToBig5ByTable / kc::Big5ToGBByTable over the
//   generated "Language" file), which also turns simplified characters into traditional ones;
// - iconv CP936 -> UTF-8 -> CP950 and back, a pure code-page change (characters Big5 lacks,
//   most simplified ones among them, are dropped);
// - OpenCC s2t / t2s on the same text in UTF-8 (phrase-aware simplified <-> traditional);
// - memcpy of the same 50 MiB into a buffer made once (the ceiling of any byte conversion);
// - the simple table conversion (kc::GBToBig5WithTables / kc::Big5ToGBWithTables), one lookup
//   by chart index per character, which the direct tables behind GBToBig5ByTable replaced.
// Bytes processed are the bytes of the benchmark's input text (GB, Big5 or UTF-8).
//
// The text is built once, deterministically: level-1 and level-2 GB2312 characters, GBK
// extension characters, full-width punctuation, ASCII words and digits, line breaks, and a
// few characters that have no Big5 code.

#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <opencc/opencc.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "lang/CodeTables.h"
#include "lang/LanguageTable.h"

namespace {

constexpr std::size_t TextBytes = 50u * 1024u * 1024u;

// Converts a whole buffer with iconv. Characters the target lacks are dropped by iconv itself
// ("//IGNORE"); restarting iconv after each one to write "?" instead costs far more than the
// conversion (glibc converts its whole internal chunk again), which would measure the restarts.
// An input byte iconv will not skip is written as "?".
std::string iconvAll(const char* to, const char* from, const std::string& input) {
    const std::string target = std::string(to) + "//IGNORE";
    iconv_t cd = iconv_open(target.c_str(), from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to);
    std::string out(input.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        if (out.size() - used < 16)
            out.resize(out.size() * 2);
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t before = inLeft;
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (done != static_cast<std::size_t>(-1) || inLeft == 0)
            break;
        if (errno == E2BIG || inLeft < before)
            continue;
        ++in;
        --inLeft;
        out[used++] = '?';
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

// True when iconv converts the text both ways without loss of characters.
bool converts(iconv_t cd, std::string_view text) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    return iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
}

// Deterministic pseudo-random numbers (xorshift64*).
class Random {
public:
    std::uint64_t Next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

// Double-byte GB characters sorted by kind, each one known to decode from code page 936.
struct CharacterPools {
    std::vector<std::string> level1, level2, extension, punctuation, notInBig5;
};

// Scans the GBK chart; the Language file must be reachable (the table sorts out characters
// that have no Big5 code).
CharacterPools scanGbkChart() {
    iconv_t toUtf8 = iconv_open("UTF-8", "CP936");
    CharacterPools pools;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            if (!converts(toUtf8, pair))
                continue;
            const bool inBig5 = kc::GBToBig5ByTable(pair).find('?') == std::string::npos;
            const bool gb2312 = trail >= 0xA1;
            if (!inBig5) {
                if (gb2312 && lead >= 0xB0 && lead <= 0xF7)
                    pools.notInBig5.push_back(pair);
            } else if (gb2312 && lead >= 0xB0 && lead <= 0xD7) {
                pools.level1.push_back(pair);
            } else if (gb2312 && lead >= 0xD8 && lead <= 0xF7) {
                pools.level2.push_back(pair);
            } else if (gb2312 && (lead == 0xA1 || lead == 0xA3)) {
                pools.punctuation.push_back(pair);
            } else if (!gb2312 && (lead <= 0xA0 || lead >= 0xAA)) {
                pools.extension.push_back(pair);
            }
        }
    }
    iconv_close(toUtf8);
    return pools;
}

// The 50 MiB GB text: about 70% Chinese characters by count, the rest ASCII and punctuation.
std::string buildGbText() {
    const CharacterPools pools = scanGbkChart();
    if (pools.level1.empty() || pools.level2.empty() || pools.extension.empty() ||
        pools.punctuation.empty() || pools.notInBig5.empty())
        throw std::runtime_error("the GBK chart scan found no characters");
    Random random;
    std::string text;
    text.reserve(TextBytes + 64);
    const char* const words[] = {"ERP", "AJSI05", "DEMO", "OK", "ID", "No.", "Qty", "GB"};
    while (text.size() < TextBytes) {
        const std::size_t roll = random.Below(1000);
        if (roll < 600)
            text += pools.level1[random.Below(pools.level1.size())];
        else if (roll < 700)
            text += pools.level2[random.Below(pools.level2.size())];
        else if (roll < 730)
            text += pools.extension[random.Below(pools.extension.size())];
        else if (roll < 732)
            text += pools.notInBig5[random.Below(pools.notInBig5.size())];
        else if (roll < 810)
            text += pools.punctuation[random.Below(pools.punctuation.size())];
        else if (roll < 880)
            text += words[random.Below(std::size(words))];
        else if (roll < 950)
            text += std::to_string(random.Below(100000));
        else if (roll < 985)
            text += ' ';
        else
            text += random.Below(4) == 0 ? ",\n" : "\n";
    }
    return text;
}

// The texts every reading starts from, and the folder that holds the "Language" file.
struct Corpus {
    std::filesystem::path folder;
    std::string gb;        // the GB text
    std::string big5;      // the table's Big5 of it (input of the reverse readings)
    std::string gbUtf8;    // the GB text in UTF-8 (OpenCC s2t input)
    std::string big5Utf8;  // the Big5 text in UTF-8 (OpenCC t2s input)
    std::string iconvBig5; // iconv's Big5 of the GB text (input of iconv's reverse reading)
    opencc_t s2t = nullptr;
    opencc_t t2s = nullptr;

    Corpus() {
        // The module finds "Language" in ClientPath, named by the registry store.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kormel-langbench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::filesystem::copy_file(KORMEL_BENCH_LANGUAGE_FILE, folder / "Language");
        std::ofstream(folder / "registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << folder.string()
            << "/\n";
        ::setenv("KORMEL_REGISTRY", (folder / "registry.ini").c_str(), 1);
        ::setenv("KORMEL_ACP", "936", 1);
        gb = buildGbText();
        big5 = kc::GBToBig5ByTable(gb);
        gbUtf8 = iconvAll("UTF-8", "CP936", gb);
        big5Utf8 = iconvAll("UTF-8", "CP950", big5);
        iconvBig5 = iconvAll("CP950", "UTF-8", gbUtf8);
        s2t = opencc_open(OPENCC_DEFAULT_CONFIG_SIMP_TO_TRAD);
        t2s = opencc_open(OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
        if (s2t == reinterpret_cast<opencc_t>(-1) || t2s == reinterpret_cast<opencc_t>(-1))
            throw std::runtime_error("OpenCC cannot open s2t/t2s");
    }
    ~Corpus() {
        opencc_close(s2t);
        opencc_close(t2s);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const Corpus& corpus() {
    static Corpus c;
    return c;
}

void finish(benchmark::State& state, std::size_t inputBytes, std::size_t outputBytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(inputBytes));
    state.counters["out_MiB"] = static_cast<double>(outputBytes) / (1024.0 * 1024.0);
}

void BM_TableGBToBig5(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t out = 0;
    for (auto _ : state) {
        rt::AnsiString big5 = kc::GBToBig5ByTable(c.gb);
        out = big5.size();
        benchmark::DoNotOptimize(big5.data());
    }
    finish(state, c.gb.size(), out);
}

void BM_TableBig5ToGB(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t out = 0;
    for (auto _ : state) {
        rt::AnsiString gb = kc::Big5ToGBByTable(c.big5);
        out = gb.size();
        benchmark::DoNotOptimize(gb.data());
    }
    finish(state, c.big5.size(), out);
}

void BM_MemcpyGB(benchmark::State& state) {
    const Corpus& c = corpus();
    std::string copy(c.gb.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), c.gb.data(), c.gb.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    finish(state, c.gb.size(), copy.size());
}

// The simple per-character table path over one input.
using SimpleConversion = rt::AnsiString (*)(std::string_view, const kc::TLanguageTables*,
                                            const kc::TPairFallback&);

void simpleTableReading(benchmark::State& state, SimpleConversion convert,
                        const kc::TPairFallback& fallback, const std::string& input) {
    const auto tables = kc::LanguageTables();
    std::size_t out = 0;
    for (auto _ : state) {
        rt::AnsiString converted = convert(input, tables.get(), fallback);
        out = converted.size();
        benchmark::DoNotOptimize(converted.data());
    }
    finish(state, input.size(), out);
}

void BM_SimpleTableGBToBig5(benchmark::State& state) {
    simpleTableReading(state, &kc::GBToBig5WithTables, kc::GBPairToBig5ByPlatform, corpus().gb);
}

void BM_SimpleTableBig5ToGB(benchmark::State& state) {
    simpleTableReading(state, &kc::Big5ToGBWithTables, kc::Big5PairToGBByPlatform, corpus().big5);
}

void BM_IconvGBToBig5(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t out = 0;
    for (auto _ : state) {
        std::string big5 = iconvAll("CP950", "UTF-8", iconvAll("UTF-8", "CP936", c.gb));
        out = big5.size();
        benchmark::DoNotOptimize(big5.data());
    }
    finish(state, c.gb.size(), out);
}

void BM_IconvBig5ToGB(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t out = 0;
    for (auto _ : state) {
        std::string gb = iconvAll("CP936", "UTF-8", iconvAll("UTF-8", "CP950", c.iconvBig5));
        out = gb.size();
        benchmark::DoNotOptimize(gb.data());
    }
    finish(state, c.iconvBig5.size(), out);
}

void openccReading(benchmark::State& state, opencc_t converter, const std::string& utf8) {
    std::size_t out = 0;
    for (auto _ : state) {
        char* converted = opencc_convert_utf8(converter, utf8.data(), utf8.size());
        if (!converted) {
            state.SkipWithError("opencc_convert_utf8 failed");
            return;
        }
        out = std::char_traits<char>::length(converted);
        benchmark::DoNotOptimize(converted);
        opencc_convert_utf8_free(converted);
    }
    finish(state, utf8.size(), out);
}

void BM_OpenCCSimplifiedToTraditional(benchmark::State& state) {
    openccReading(state, corpus().s2t, corpus().gbUtf8);
}

void BM_OpenCCTraditionalToSimplified(benchmark::State& state) {
    openccReading(state, corpus().t2s, corpus().big5Utf8);
}

BENCHMARK(BM_TableGBToBig5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableBig5ToGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimpleTableGBToBig5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimpleTableBig5ToGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvGBToBig5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvBig5ToGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCCSimplifiedToTraditional)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCCTraditionalToSimplified)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
