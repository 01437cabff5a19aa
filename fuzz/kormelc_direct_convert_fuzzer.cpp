// The direct-table GB <-> Big5 conversions against the simple table conversions: the first
// bytes of the input seed the tables' entries, the rest is the text; any difference aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lang/DirectCodeTable.h"
#include "lang/LanguageTable.h"

namespace {

// Fills both tables from the seed: most entries usable, some zero or with a low byte.
kc::TLanguageTables SeededTables(std::uint64_t seed) {
    kc::TLanguageTables tables;
    tables.GBToBig5.resize(23000);
    tables.Big5ToGB.resize(13973);
    std::uint64_t state = seed | 1;
    const auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<std::uint16_t>((state * 0x2545F4914F6CDD1DULL) >> 48);
    };
    for (auto* table : {&tables.GBToBig5, &tables.Big5ToGB})
        for (auto& code : *table) {
            const std::uint16_t roll = next();
            code = roll % 8 == 0 ? static_cast<std::uint16_t>(roll & 0x2020) : next();
        }
    return tables;
}

rt::AnsiString Fallback(std::string_view pair) {
    const unsigned kind =
        (static_cast<unsigned char>(pair[0]) ^ static_cast<unsigned char>(pair[1])) % 4;
    return kind == 0 ? rt::AnsiString() : rt::AnsiString(kind, pair[kind % 2]);
}

void Compare(const rt::AnsiString& fast, const rt::AnsiString& simple, const char* direction) {
    if (fast != simple) {
        std::fprintf(stderr, "%s: the direct conversion differs from the simple one\n", direction);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::uint64_t seed = 0;
    const std::size_t seedBytes = size < 8 ? size : 8;
    for (std::size_t i = 0; i < seedBytes; ++i)
        seed = seed << 8 | data[i];
    const std::string_view text(reinterpret_cast<const char*>(data) + seedBytes, size - seedBytes);
    const kc::TLanguageTables tables = SeededTables(seed);
    const kc::TDirectCodeTables direct = kc::MakeDirectCodeTables(&tables);
    Compare(kc::GBToBig5Direct(text, direct, Fallback),
            kc::GBToBig5WithTables(text, &tables, Fallback), "GB to Big5");
    Compare(kc::Big5ToGBDirect(text, direct, Fallback),
            kc::Big5ToGBWithTables(text, &tables, Fallback), "Big5 to GB");
    return 0;
}
