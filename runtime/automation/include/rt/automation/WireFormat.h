#pragma once
// The binary encoding of Variant trees that travels between a client and an application server.
// A message is a version byte followed by one tagged value; integers are little-endian, lengths
// and most integers are varints so data packets stay compact. varString values travel as their
// bytes (no code page conversion here), varOleStr as UTF-16 code units.
//
// Deliberate limits:
// - Dispatch objects are never sent: encoding one (or an array of varDispatch) raises
//   EOleException "Dispatch objects cannot be sent"; the session layer passes objects by name.
// - An element of a typed array written through Variant::operator[] with another type is sent
//   converted to the array's element type.
// - Arrays have 1 to kWireMaxDims dimensions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace rt {

// Bounds a decoder enforces on outside input; each refusal names the limit it hit.
struct WireLimits {
    std::size_t MaxFrameBytes = 256u << 20;
    // Array nesting levels, the outermost array counting as 1.
    int MaxDepth = 32;
    // Elements of one array (all dimensions together).
    std::size_t MaxArrayElements = 1u << 26;
    // Bytes of one string (2 per code unit for varOleStr).
    std::size_t MaxStringBytes = 64u << 20;
};

inline constexpr std::uint8_t kWireVersion = 1;
// The type tag in front of each value. Scalars carry the Variant type code; an array is
// kArray, its element tag (kVariant for arrays of Variants), the dimension count, per dimension
// the low bound (zigzag varint) and element count (varint), then the elements without tags
// (with tags for kVariant), first index varying fastest.
// Payloads: ShortInt, Byte, Boolean one byte; Smallint, Integer, Int64, Currency (scaled), Error
// zigzag varints; Word, LongWord varints; Single 4 bytes, Double and Date 8 bytes IEEE;
// String a varint byte count and the bytes; OleStr a varint unit count and the UTF-16LE units.
enum class WireTag : std::uint8_t {
    Empty = 0x00,
    Null = 0x01,
    Smallint = 0x02,
    Integer = 0x03,
    Single = 0x04,
    Double = 0x05,
    Currency = 0x06,
    Date = 0x07,
    OleStr = 0x08,
    Error = 0x0A,
    Boolean = 0x0B,
    Variant = 0x0C,
    ShortInt = 0x10,
    Byte = 0x11,
    Word = 0x12,
    LongWord = 0x13,
    Int64 = 0x14,
    String = 0x40,
    Array = 0x80,
};

// Most dimensions an array on the wire may have (as many as the runtime's arrays allow).
inline constexpr int kWireMaxDims = 64;

// The value as a message: the version byte, then the tree. Raises EOleException for dispatch
// objects.
std::string EncodeVariant(const Variant& value);
// Appends exactly what EncodeVariant returns (version byte included) to out, so a caller can
// put a header in front without another copy. On failure out keeps its old content.
void EncodeVariantTo(std::string& out, const Variant& value);

// The outcome of decoding: the value, or why the bytes were refused and at which byte offset.
struct WireDecodeResult {
    Variant Value;
    bool Ok = false;
    AnsiString Reason;
    std::size_t Offset = 0;
    explicit operator bool() const { return Ok; }
};

// Decodes a message made by EncodeVariant. Never raises on bad input: a wrong version, an
// unknown tag, a truncated value, a size beyond the limits or the bytes that remain, nesting
// beyond MaxDepth and bytes after the value are all refused with a reason.
WireDecodeResult DecodeVariant(std::string_view bytes, const WireLimits& limits = {});

} // namespace rt
