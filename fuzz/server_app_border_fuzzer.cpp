// The application server's wire border: client bytes converted to stored text (refused when
// they do not decode), data requests and login arrays decoded from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kormel/app/CodeBorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (unsigned codePage : {936u, 950u}) {
        const kormel::app::CodeBorder border(codePage);
        try {
            const std::string stored = border.toStore(bytes);
            // What was accepted comes back as the same characters: byte for byte, except where
            // the code page gives one character two spellings (950: F9F9 and A2A4 are both
            // U+2550), which come back in the spelling the converter writes.
            const std::string back = border.toClient(stored);
            if (border.clientLength(stored) != back.size())
                __builtin_trap();
            if (back != bytes && border.toStore(back) != stored)
                __builtin_trap();
        } catch (const kormel::app::BorderError&) {
        }
        // Stored text from elsewhere never fails on the way out.
        (void)border.toClient(bytes);
        try {
            (void)border.toStoreValue(
                rt::VarArrayOf({rt::Variant(std::string(bytes)), rt::Variant(std::string(bytes))}));
        } catch (const kormel::app::BorderError&) {
        }
    }
    return 0;
}
