#pragma once
// The GB/Big5 mapping tables of the "Language" file and the table-driven text conversions.
// Pure functions: no file access and no messages, so the translator library can share them.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "rt/Types.h"

namespace kc {

// The two tables of a "Language" file: index by character chart, value lead << 8 | trail.
struct TLanguageTables {
    std::vector<std::uint16_t> Big5ToGB;
    std::vector<std::uint16_t> GBToBig5;
};

// Parses the text of a "Language" file. Raises EConvertError naming the line for a value
// that is not four upper-case hexadecimal digits after one skipped character, a line of
// neither kind, or a "BIG5" line after the first "GB" line.
TLanguageTables ParseLanguageText(std::string_view text);

// Table index of a GB/GBK pair in the order of the GBK chart, -1 when the pair has none.
int GBTableIndex(unsigned char lead, unsigned char trail);
// Table index of a Big5 pair, -1 when the pair has none.
int Big5TableIndex(unsigned char lead, unsigned char trail);

// Converts one double-byte character the tables cannot: the pair's bytes in, the target's out.
using TPairFallback = std::function<rt::AnsiString(std::string_view pair)>;

// The platform route for a pair: 936 -> UTF-16 -> 950, and the mirror.
rt::AnsiString GBPairToBig5ByPlatform(std::string_view pair);
rt::AnsiString Big5PairToGBByPlatform(std::string_view pair);

// GB/GBK text to Big5: the euro byte 0x80 becomes 0xA3 0xE1, double-byte characters go
// through the table (fallback when it has no usable entry), other bytes are copied.
rt::AnsiString GBToBig5WithTables(std::string_view text, const TLanguageTables* tables,
                                  const TPairFallback& fallback = GBPairToBig5ByPlatform);
// Big5 text to GB/GBK: the mirror of GBToBig5WithTables (0xA3 0xE1 becomes 0x80).
rt::AnsiString Big5ToGBWithTables(std::string_view text, const TLanguageTables* tables,
                                  const TPairFallback& fallback = Big5PairToGBByPlatform);

// Folds the traditional and simplified forms of each double-byte character of text (code page
// 936 or 950) to one form, so that 国 and 國 read the same: a character goes through the other
// code page's table and back (GB text to its simplified form, Big5 text to its traditional
// one). A character the tables cannot carry there and back stays as it is; single bytes are
// copied, and text in any other code page is returned unchanged.
rt::AnsiString FoldChineseScripts(std::string_view text, const TLanguageTables* tables,
                                  unsigned codePage);

} // namespace kc
