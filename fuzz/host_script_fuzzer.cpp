// The host's script reader: any text either reads as commands of the right shape or is refused
// with rt::Exception naming a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Script.h"
#include "rt/Exceptions.h"

namespace {

// Every line has its command word and a line number; only in-modal lines hold a block, and a
// block never holds the commands that act on the whole program.
void checkLines(const std::vector<host::ScriptLine>& lines, bool inBlock) {
    for (const host::ScriptLine& line : lines) {
        if (line.Words.empty() || line.Line < 1)
            std::abort();
        const bool opening = line.Words[0] == "in-modal";
        if (opening == line.Block.empty() || line.Words[0] == "end")
            std::abort();
        if (inBlock && (line.Words[0] == "open" || line.Words[0] == "close" ||
                        line.Words[0] == "option" || line.Words[0] == "work-centre"))
            std::abort();
        checkLines(line.Block, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // 936: the code page scripts are read into for the demo's windows.
        const std::vector<host::ScriptLine> lines = host::ParseScript(text, 936);
        checkLines(lines, false);
        host::HostOptions options;
        host::ApplyScriptOptions(lines, options);
        if (options.Rights < 0 || options.Rights > 65535 || options.Mode < 0 || options.Mode > 255)
            std::abort();
    } catch (const rt::Exception& e) {
        if (e.Message().rfind("line ", 0) != 0)
            std::abort();
    }
    return 0;
}
