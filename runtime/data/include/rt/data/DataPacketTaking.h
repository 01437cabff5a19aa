#pragma once
// Decoding a data packet the caller gives away (one just received): the text values of its
// rows move into the decoded rows instead of being copied. Checks and results are those of
// DataPacket::Decode; arrays the packet shares with other Variants are copied first, so those
// keep their values.

#include "rt/data/DataPacket.h"

namespace rt {

PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet,
                                                      const PacketLimits& limits = {});

} // namespace rt
