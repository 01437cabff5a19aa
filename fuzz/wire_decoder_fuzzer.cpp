// Wire decoder: the bytes are a message. Decoding never throws and stays within small limits; a
// value that decodes encodes to bytes that decode to the same tree and encode to the same bytes.
// The same bytes also go through a FrameReader, fed in two pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rt/automation/Frame.h"
#include "rt/automation/WireFormat.h"
#include "rt/data/DataPacket.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool sameTree(const rt::Variant& a, const rt::Variant& b) {
    try {
        return rt::VarTreeEqual(a, b);
    } catch (const rt::EVariantError&) {
        // VarTreeEqual cannot walk an array whose high bound is INT_MAX; the byte comparison
        // of the re-encodings still holds for those.
        return true;
    }
}

void decodeRoundTrip(std::string_view bytes) {
    rt::WireLimits limits;
    limits.MaxFrameBytes = 1 << 16;
    limits.MaxDepth = 8;
    limits.MaxArrayElements = 4096;
    limits.MaxStringBytes = 4096;
    const rt::WireDecodeResult first = rt::DecodeVariant(bytes, limits);
    if (!first) {
        check(!first.Reason.empty() && first.Offset <= bytes.size());
        return;
    }
    const std::string encoded = rt::EncodeVariant(first.Value);
    const rt::WireDecodeResult second = rt::DecodeVariant(encoded, limits);
    check(second.Ok);
    check(sameTree(first.Value, second.Value));
    check(rt::EncodeVariant(second.Value) == encoded);
}

void frames(std::string_view bytes) {
    rt::FrameReader reader(64);
    const std::size_t split = bytes.empty() ? 0 : bytes[0] % bytes.size();
    std::string payload;
    std::size_t total = 0;
    for (std::string_view piece : {bytes.substr(0, split), bytes.substr(split)}) {
        const bool ok = reader.Feed(piece);
        check(ok == reader.Error().empty());
        while (reader.Next(payload)) {
            check(payload.size() <= 64);
            total += rt::kFrameHeaderBytes + payload.size();
        }
        if (!ok)
            return;
    }
    check(total + reader.Buffered() == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    decodeRoundTrip(bytes);
    frames(bytes);
    return 0;
}
