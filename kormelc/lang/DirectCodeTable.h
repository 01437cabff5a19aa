#pragma once
// GB <-> Big5 conversion through direct tables: one entry for every two-byte value, so a
// double-byte character costs one load; the text is copied in blocks and each character's code
// written over its place.
// The output is byte for byte that of GBToBig5WithTables / Big5ToGBWithTables over the same
// tables and fallback.

#include <cstdint>
#include <string_view>
#include <vector>

#include "lang/LanguageTable.h"
#include "rt/Types.h"

namespace kc {

// For every two-byte value lead << 8 | trail: the target pair the table gives, its two bytes
// stored in memory order, or 0 where the character needs more than a lookup (no usable entry,
// not a double-byte character, the euro).
struct TDirectCodeTables {
    std::vector<std::uint16_t> GBToBig5;
    std::vector<std::uint16_t> Big5ToGB;
};

// The direct tables of the mapping tables (tables may be nullptr: every entry is 0).
TDirectCodeTables MakeDirectCodeTables(const TLanguageTables* tables);

// GB/GBK text to Big5, as GBToBig5WithTables. The fallback is called once per distinct pair
// of a text, so it must answer a pair the same way each time.
rt::AnsiString GBToBig5Direct(std::string_view text, const TDirectCodeTables& direct,
                              const TPairFallback& fallback = GBPairToBig5ByPlatform);
// Big5 text to GB/GBK, as Big5ToGBWithTables.
rt::AnsiString Big5ToGBDirect(std::string_view text, const TDirectCodeTables& direct,
                              const TPairFallback& fallback = Big5PairToGBByPlatform);

} // namespace kc
