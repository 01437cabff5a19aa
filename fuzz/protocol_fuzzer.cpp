// Message layer: the bytes are a frame payload decoded as a protocol message (small limits).
// Decoding never throws; a message that decodes encodes again to bytes that decode to the same
// tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rt/automation/Protocol.h"
#include "rt/data/DataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::WireLimits limits;
    limits.MaxFrameBytes = 1u << 20;
    limits.MaxDepth = 8;
    limits.MaxArrayElements = 1u << 12;
    limits.MaxStringBytes = 1u << 12;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rt::MessageDecodeResult decoded;
    try {
        decoded = rt::DecodeMessage(bytes, limits);
    } catch (...) {
        std::abort();
    }
    if (!decoded.Ok) {
        if (decoded.Reason.empty())
            std::abort();
        return 0;
    }
    const std::string again = rt::EncodeMessage(decoded.Message);
    const rt::MessageDecodeResult second = rt::DecodeMessage(again, limits);
    if (!second.Ok || second.Message.index() != decoded.Message.index() ||
        !rt::VarTreeEqual(rt::MessageToVariant(second.Message),
                          rt::MessageToVariant(decoded.Message)))
        std::abort();
    return 0;
}
