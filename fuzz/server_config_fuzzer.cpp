// Server configuration files: the INI decoder reads any bytes without crashing; a refusal names
// a line inside the text; an accepted text decodes the same way twice and every key it gives
// reads back through the case-insensitive lookup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kormel/services/ServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kormel::services;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    IniParseResult first = parseIni(text);
    IniParseResult second = parseIni(text);
    if (first.ok() != second.ok() || first.error != second.error || first.line != second.line)
        std::abort();
    if (!first.ok()) {
        std::size_t lines = 1;
        for (char c : text)
            lines += c == '\n';
        if (first.line > lines)
            std::abort();
        return 0;
    }
    for (const auto& [section, keys] : first.document.sections)
        for (const auto& [key, value] : keys)
            if (first.document.value(section, key) != value)
                std::abort();
    try {
        (void)configFromIni(first.document, "/srv");
    } catch (const std::runtime_error&) {
        // Unusable values are refused with a message; that is the expected outcome.
    }
    return 0;
}
