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
            // What was accepted is valid UTF-8 and comes back as it was sent.
            if (border.toClient(stored) != bytes || border.clientLength(stored) != bytes.size())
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
