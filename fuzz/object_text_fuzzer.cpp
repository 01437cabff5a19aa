// Feeds arbitrary bytes to the object-text reader: it must neither crash nor throw, and its
// result must be consistent (a tree or an error with a place inside the text).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rt/ObjectText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rt::objtext::ParseResult result = rt::objtext::ParseObjectText(text);
    const bool consistent = result ? result.error.empty()
                                   : !result.error.empty() && result.offset <= size &&
                                         result.line >= 1 && result.column >= 1;
    if (!consistent) {
        __builtin_trap();
    }
    return 0;
}
