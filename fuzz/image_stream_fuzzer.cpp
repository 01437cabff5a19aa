// Feeds arbitrary bytes to the image-list stream decoder (a layout's "Bitmap = {...}" data):
// it must neither crash nor throw, a refusal must name a reason and an offset inside the
// input, and what it accepts must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rt/ui/ImageStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rt::TImageStreamResult result = rt::DecodeImageListStream(bytes);
    bool consistent =
        result ? result.Error.empty() : !result.Error.empty() && result.Offset <= size;
    if (consistent && result)
        consistent = rt::EncodeImageListStream(result.Data) == bytes;
    if (!consistent) {
        __builtin_trap();
    }
    return 0;
}
