// The "Language" mapping-file parser, then both table conversions over the same bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lang/LanguageTable.h"
#include "rt/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kc::TLanguageTables tables;
    try {
        tables = kc::ParseLanguageText(text);
    } catch (const rt::EConvertError&) {
        // Refused with a reason: fine. The conversions still run without tables.
    }
    // Keep the fallback cheap and total: the platform route is fuzzed on its own.
    auto fallback = [](std::string_view) -> rt::AnsiString { return "?"; };
    (void)kc::GBToBig5WithTables(text, &tables, fallback);
    (void)kc::Big5ToGBWithTables(text, &tables, fallback);
    return 0;
}
