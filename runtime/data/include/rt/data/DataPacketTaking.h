#pragma once
// Decoding a data packet the caller gives away (one just received): the text values of its
// rows move into the decoded rows instead of being copied. Checks and results are those of
// DataPacket::Decode; arrays the packet shares with other Variants are copied first, so those
// keep their values.

#include <functional>
#include <span>

#include "rt/data/DataPacket.h"

namespace rt {

PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet,
                                                      const PacketLimits& limits = {});

// Receives the rows of a packet one at a time, as they are decoded: one value per field
// definition, each in its field type's canonical type. The values lie in the packet itself and
// are the sink's to move out of; they are gone once the sink returns.
using PacketRowSink = std::function<void(const PacketFieldDefs& defs, std::span<Variant> row)>;

// As above, but each top-level row goes to sink as soon as it is decoded instead of into the
// packet's Rows (left empty), decoded where it lies in the packet rather than copied into a row.
// A refused packet may have given rows to sink before the fault was found: the caller keeps
// them only on success.
PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet, const PacketRowSink& sink,
                                                      const PacketLimits& limits = {});

// The field definitions of the last data packet a receiver decoded: as the packet held them,
// as decoded, and under which limits. A receiver whose packets mostly bring the same
// definitions (every refetch of one provider) keeps one and hands it to each decode.
struct PacketDefsMemo {
    Variant Encoded;
    PacketFieldDefs Decoded;
    PacketLimits Limits;
    bool Valid = false;
};

// As above; definitions equal to memo's (compared as Variant trees) are taken from it instead
// of being decoded again, and definitions decoded anew replace its own.
PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet, const PacketRowSink& sink,
                                                      PacketDefsMemo& memo,
                                                      const PacketLimits& limits = {});

} // namespace rt
