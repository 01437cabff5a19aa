// The host's script reader: any text either reads as commands of the right shape or is refused
// with rt::Exception naming a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Script.h"
#include "rt/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const host::ScriptLine& line : host::ParseScript(text))
            if (line.Words.empty() || line.Line < 1)
                std::abort();
    } catch (const rt::Exception& e) {
        if (e.Message().rfind("line ", 0) != 0)
            std::abort();
    }
    return 0;
}
