// Decodes arbitrary bytes as a data file: every input either parses into a consistent table or
// is refused with a TableFileError, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kormel/schema/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const kormel::schema::TableFile file = kormel::schema::parseTableFile(text, "FUZZ.tsv");
        if (file.columns.empty() || file.rows.size() != file.rowLines.size())
            std::abort();
        for (const auto& row : file.rows)
            if (row.size() != file.columns.size())
                std::abort();
    } catch (const kormel::schema::TableFileError& e) {
        if (e.file() != "FUZZ.tsv")
            std::abort();
    }
    return 0;
}
