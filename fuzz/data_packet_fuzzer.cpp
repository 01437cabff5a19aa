// Packet decoders: the bytes describe a Variant tree (a small deterministic builder, depth
// capped), which goes through all three decoders. Decoding never throws; a packet that decodes
// re-encodes to a tree that decodes to the same packet and encodes to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rt/data/DataPacket.h"
#include "rt/data/DataPacketTaking.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Consumes the input left to right through m_pos, so the same bytes always build the same tree.
// Once the input runs out, Byte yields 0, so a value still completes on a short input.
class Builder {
public:
    Builder(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // One value: the first byte picks the kind, the following bytes give its content.
    rt::Variant Value(int depth) {
        if (m_pos >= m_size)
            return rt::Variant();
        // Kinds 0 to 10 are chosen directly, and 11 falls to default, where a second byte picks
        // one of five more kinds. For example, bytes 23 then 7 give 23 % 12 = 11 and 7 % 5 = 2, a
        // SmallInt built from the next two bytes.
        switch (Byte() % 12) {
        case 0:
            return rt::Variant();
        case 1:
            return rt::Variant::Null();
        case 2:
            return rt::Variant(static_cast<rt::Integer>(static_cast<int8_t>(Byte())));
        case 3:
            return rt::Variant(static_cast<rt::Integer>(Bits(4)));
        case 4:
            return rt::Variant(static_cast<rt::Int64>(Bits(8)));
        case 5: {
            // The length is at most 255, and the loop stops at the end of the input, so the string
            // can be shorter than announced.
            const size_t length = Byte();
            std::string text;
            for (size_t i = 0; i < length && m_pos < m_size; ++i)
                text.push_back(static_cast<char>(Byte()));
            return rt::Variant(std::move(text));
        }
        case 6:
            return rt::Variant(Real());
        case 7:
            return rt::Variant((Byte() & 1) != 0);
        case 8:
            return rt::Variant(rt::Currency::fromScaled(static_cast<int64_t>(Bits(8))));
        case 9:
            return rt::VarFromDateTime(Real());
        case 10: {
            // The count byte is read before the depth test, so it is consumed even at the cap. The
            // cap of 24 levels, with at most 15 items each, bounds the recursion.
            const int count = Byte() % 16;
            if (depth >= 24)
                return rt::Variant();
            std::vector<rt::Variant> items;
            for (int i = 0; i < count; ++i)
                items.push_back(Value(depth + 1));
            return rt::VarArrayOf(items);
        }
        default:
            switch (Byte() % 5) {
            case 0:
                return rt::Variant(std::string(rt::kDataPacketMagic));
            case 1:
                return rt::Variant(u"\u4e2d");
            case 2:
                return rt::Variant(static_cast<rt::SmallInt>(Bits(2)));
            case 3:
                return rt::Variant(static_cast<uint8_t>(Byte()));
            default:
                return rt::Variant(static_cast<float>(Real()));
            }
        }
    }

private:
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Assembles the value little-endian, so bytes 0x01 0x02 give 0x0201, and missing bytes count
    // as 0.
    uint64_t Bits(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(Byte()) << (8 * i);
        return v;
    }
    double Real() {
        const uint64_t bits = Bits(8);
        double d;
        // Copying raw bits lets NaNs, infinities and denormals reach the decoders.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A refusal must carry a reason. An accepted packet must survive encode then decode unchanged, and
// its second encoding must equal the first, so one round reaches a fixed point.
template <class P> void roundTrip(const rt::Variant& tree) {
    const auto first = P::Decode(tree);
    if (!first.Ok()) {
        check(!first.Reason.empty());
        return;
    }
    const rt::Variant encoded = first.Packet.Encode();
    const auto second = P::Decode(encoded);
    check(second.Ok());
    check(second.Packet == first.Packet);
    check(rt::VarTreeEqual(second.Packet.Encode(), encoded));
}

} // namespace

// Rows handed out one at a time as they are decoded: the same answer as Decode.
void streamedRows(const rt::Variant& tree) {
    const auto whole = rt::DataPacket::Decode(tree);
    std::vector<rt::PacketRow> rows;
    // Passes a new Variant built from tree, leaving tree itself for the decoders that run
    // afterwards.
    const auto streamed = rt::DecodeDataPacketTaking(
        rt::Variant(tree), [&](const rt::PacketFieldDefs&, std::span<rt::Variant> row) {
            // Copies each row out of the span into rows for the comparison below.
            rows.emplace_back(row.begin(), row.end());
        });
    check(streamed.Error == whole.Error);
    check(streamed.Description() == whole.Description());
    // Rows are compared only when the whole decode succeeded; otherwise only the error and its
    // description must match.
    if (whole.Ok())
        check(streamed.Packet.Defs == whole.Packet.Defs &&
              rt::PacketRowsEqual(rows, whole.Packet.Rows));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Builder builder(data, size);
    const rt::Variant tree = builder.Value(0);
    roundTrip<rt::DataPacket>(tree);
    streamedRows(tree);
    roundTrip<rt::DeltaPacket>(tree);
    roundTrip<rt::ErrorsPacket>(tree);
    return 0;
}
