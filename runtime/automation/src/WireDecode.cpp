// Decoding wire messages into Variant trees. Outside input: every size is checked against the
// limits and the bytes that remain before anything is allocated, and nothing raises.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/VariantDirect.h"
#include "rt/automation/WireFormat.h"

namespace rt {

namespace {

// Formats a byte as "0x" plus two uppercase hex digits, high nibble first, so 0xAB gives "0xAB";
// it is used only in unknown-tag messages.
AnsiString hexByte(std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return AnsiString("0x") + digits[b >> 4] + digits[b & 0xF];
}

// Fewest bytes one element of an array with this element tag takes.
std::size_t minElementBytes(WireTag tag) {
    // Single, Double and Date are fixed width; every other element tag begins with at least one
    // byte (a one-byte value, a varint or a length varint), so 1 is a lower bound. array() divides
    // the bytes left by this to refuse counts the message cannot hold.
    switch (tag) {
    case WireTag::Single:
        return 4;
    case WireTag::Double:
    case WireTag::Date:
        return 8;
    default:
        return 1;
    }
}

// Tags that may name an array's element type. Empty, Null and Array are excluded, so nested arrays
// exist only as Variant arrays whose elements are arrays; value() accepts Empty and Null on their
// own.
bool isElementTag(WireTag tag) {
    switch (tag) {
    case WireTag::Smallint:
    case WireTag::Integer:
    case WireTag::Single:
    case WireTag::Double:
    case WireTag::Currency:
    case WireTag::Date:
    case WireTag::OleStr:
    case WireTag::Error:
    case WireTag::Boolean:
    case WireTag::Variant:
    case WireTag::ShortInt:
    case WireTag::Byte:
    case WireTag::Word:
    case WireTag::LongWord:
    case WireTag::Int64:
    case WireTag::String:
        return true;
    default:
        return false;
    }
}

TVarType varTypeOf(WireTag tag) {
    // Every tag except String is cast numerically to the variant type, which relies on those tags
    // having the same numbers as the variant types; String maps to varString.
    return tag == WireTag::String ? varString : static_cast<TVarType>(tag);
}

// Reads one message front to back with a single cursor, m_pos. Every reader checks the bytes left
// before touching them; on a problem it records the first reason and returns false, and each
// caller passes that false straight up. A Decoder is used once, through run().
class Decoder {
public:
    // Keeps a pointer into the caller's bytes and a reference to the limits, so both must outlive
    // the decoder; DecodeVariant uses it within one expression.
    Decoder(std::string_view bytes, const WireLimits& limits)
        : m_data(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_size(bytes.size()),
          m_limits(limits) {}

    // Checks the frame size, then emptiness, then the leading version byte, and decodes exactly
    // one value starting at offset 1; leftover bytes are an error too. On failure the partial tree
    // is cleared, so a caller gets either a whole value or none, along with the first reason and
    // its offset.
    WireDecodeResult run() {
        WireDecodeResult result;
        if (m_size > m_limits.MaxFrameBytes) {
            fail(0, "Message of " + std::to_string(m_size) + " bytes exceeds the limit of " +
                        std::to_string(m_limits.MaxFrameBytes));
        } else if (m_size == 0) {
            fail(0, "Empty message");
        } else if (m_data[0] != kWireVersion) {
            fail(0, "Unsupported wire version " + std::to_string(m_data[0]) + " (expected " +
                        std::to_string(kWireVersion) + ")");
        } else {
            m_pos = 1;
            // The trailing check runs only after a successful decode. Example: a 5-byte message
            // whose value ends at offset 3 fails with "2 trailing bytes" at offset 3.
            if (value(result.Value, 0) && m_pos != m_size)
                fail(m_pos, std::to_string(m_size - m_pos) + " trailing bytes after the value");
        }
        result.Ok = m_reason.empty();
        if (!result.Ok) {
            result.Value.Clear();
            result.Reason = std::move(m_reason);
            result.Offset = m_offset;
        }
        return result;
    }

private:
    // Keeps only the first reason and offset: the innermost reader fails first, and outer callers
    // that call fail again while unwinding must not overwrite that cause. It always returns false,
    // so callers can write return fail(...).
    bool fail(std::size_t offset, AnsiString reason) {
        if (m_reason.empty()) {
            m_reason = std::move(reason);
            m_offset = offset;
        }
        return false;
    }

    std::size_t remaining() const { return m_size - m_pos; }

    // Succeeds when at least n bytes remain; otherwise the offset recorded is the current cursor.
    bool need(std::size_t n, const char* what) {
        if (remaining() >= n)
            return true;
        return fail(m_pos, AnsiString("Truncated ") + what + ": " + std::to_string(n) +
                               " bytes needed, " + std::to_string(remaining()) + " left");
    }

    bool byte(std::uint8_t& out, const char* what) {
        if (!need(1, what))
            return false;
        out = m_data[m_pos++];
        return true;
    }

    // Little-endian base-128: each byte adds its low 7 bits at the next 7-bit position, and a set
    // top bit means another byte follows, so 0xAC 0x02 gives 0x2C + (2 << 7) = 300. The tenth byte
    // lands at shift 63, where only 0 or 1 fit in 64 bits, so anything larger is refused instead
    // of losing bits. Errors point at the varint's first byte.
    bool varint(std::uint64_t& out, const char* what) {
        const std::size_t start = m_pos;
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            if (m_pos >= m_size)
                return fail(start, AnsiString("Truncated ") + what);
            const std::uint8_t b = m_data[m_pos++];
            if (shift == 63 && b > 1)
                return fail(start, AnsiString("Varint too long in ") + what);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
            if (shift == 63)
                return fail(start, AnsiString("Varint too long in ") + what);
        }
        out = v;
        return true;
    }

    bool zigzag(Int64& out, const char* what) {
        std::uint64_t u = 0;
        if (!varint(u, what))
            return false;
        // Zigzag decoding: the low bit is the sign, and ~(u & 1) + 1 is either 0 or all ones. So u
        // = 4 gives 2, and u = 3 gives 1 ^ -1 = -2.
        out = static_cast<Int64>((u >> 1) ^ (~(u & 1) + 1));
        return true;
    }

    // A zigzag integer within [lo, hi].
    bool ranged(Int64& out, Int64 lo, Int64 hi, const char* what) {
        // The error offset is the start of the varint, taken before zigzag moves the cursor, so a
        // range error points at the value and not past it.
        const std::size_t start = m_pos;
        if (!zigzag(out, what))
            return false;
        if (out < lo || out > hi)
            return fail(start, AnsiString(what) + " out of range: " + std::to_string(out));
        return true;
    }

    // The same rule for unsigned varints: the value is read in full, and only then compared with
    // hi, reporting at the varint's start.
    bool unsignedRanged(std::uint64_t& out, std::uint64_t hi, const char* what) {
        const std::size_t start = m_pos;
        if (!varint(out, what))
            return false;
        if (out > hi)
            return fail(start, AnsiString(what) + " out of range: " + std::to_string(out));
        return true;
    }

    // Copies sizeof(T) raw bytes in host byte order, matching the encoder's memcpy; memcpy also
    // avoids unaligned reads from the byte buffer.
    template <class T> bool fixed(T& out, const char* what) {
        if (!need(sizeof(T), what))
            return false;
        std::memcpy(&out, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }

    // A string length in units of unitBytes, checked against the limit and what remains.
    bool length(std::size_t& out, std::size_t unitBytes, const char* what) {
        // Both checks divide by unitBytes instead of multiplying n, so a huge varint cannot
        // overflow. For OleStr with 1500 bytes left, n = 1000 is refused because 1500 / 2 = 750.
        // After success, the caller may read n * unitBytes bytes without another need().
        const std::size_t start = m_pos;
        std::uint64_t n = 0;
        if (!varint(n, what))
            return false;
        if (n > m_limits.MaxStringBytes / unitBytes)
            return fail(start, AnsiString(what) + " of " + std::to_string(n * unitBytes) +
                                   " bytes exceeds the limit of " +
                                   std::to_string(m_limits.MaxStringBytes));
        if (n > remaining() / unitBytes)
            return fail(start, AnsiString(what) + " of " + std::to_string(n * unitBytes) +
                                   " bytes exceeds the " + std::to_string(remaining()) +
                                   " bytes left");
        out = static_cast<std::size_t>(n);
        return true;
    }

    // The value of a scalar of the tag's type, without the tag.
    bool payload(WireTag tag, Variant& out, int depth) {
        // Each case consumes exactly its value's bytes and builds the Variant type of the tag.
        // Range checks come before the narrowing casts, so a Smallint of 40000 fails instead of
        // wrapping.
        switch (tag) {
        case WireTag::Empty:
            out = Variant();
            return true;
        case WireTag::Null:
            out = Variant::Null();
            return true;
        case WireTag::ShortInt: {
            std::uint8_t b = 0;
            if (!byte(b, "ShortInt"))
                return false;
            // The same byte as Byte, but read as signed: 0xFF becomes -1.
            out = Variant(static_cast<std::int8_t>(b));
            return true;
        }
        case WireTag::Byte: {
            std::uint8_t b = 0;
            if (!byte(b, "Byte"))
                return false;
            out = Variant(b);
            return true;
        }
        case WireTag::Boolean: {
            const std::size_t start = m_pos;
            std::uint8_t b = 0;
            if (!byte(b, "Boolean"))
                return false;
            // Any byte other than 0 or 1 is refused, reported at the offset of that byte.
            if (b > 1)
                return fail(start, "Boolean value " + std::to_string(b) + " is neither 0 nor 1");
            out = Variant(b == 1);
            return true;
        }
        case WireTag::Smallint: {
            Int64 v = 0;
            if (!ranged(v, INT16_MIN, INT16_MAX, "Smallint"))
                return false;
            out = Variant(static_cast<std::int16_t>(v));
            return true;
        }
        case WireTag::Integer: {
            Int64 v = 0;
            if (!ranged(v, INT32_MIN, INT32_MAX, "Integer"))
                return false;
            out = Variant(static_cast<std::int32_t>(v));
            return true;
        }
        case WireTag::Error: {
            Int64 v = 0;
            if (!ranged(v, INT32_MIN, INT32_MAX, "Error code"))
                return false;
            out = Variant::FromError(static_cast<Integer>(v));
            return true;
        }
        case WireTag::Int64: {
            Int64 v = 0;
            if (!zigzag(v, "Int64"))
                return false;
            out = Variant(v);
            return true;
        }
        case WireTag::Currency: {
            Int64 v = 0;
            if (!zigzag(v, "Currency"))
                return false;
            // Currency travels as its scaled integer, the same value the encoder writes from
            // AsCurrency().scaled.
            out = Variant(Currency::fromScaled(v));
            return true;
        }
        case WireTag::Word: {
            std::uint64_t v = 0;
            if (!unsignedRanged(v, UINT16_MAX, "Word"))
                return false;
            out = Variant(static_cast<std::uint16_t>(v));
            return true;
        }
        case WireTag::LongWord: {
            std::uint64_t v = 0;
            if (!unsignedRanged(v, UINT32_MAX, "LongWord"))
                return false;
            out = Variant(static_cast<std::uint32_t>(v));
            return true;
        }
        case WireTag::Single: {
            float v = 0;
            if (!fixed(v, "Single"))
                return false;
            out = Variant(v);
            return true;
        }
        case WireTag::Double: {
            double v = 0;
            if (!fixed(v, "Double"))
                return false;
            out = Variant(v);
            return true;
        }
        case WireTag::Date: {
            double v = 0;
            if (!fixed(v, "Date"))
                return false;
            // The double goes into the Date without calendar checks, matching the encoder, which
            // writes dates as raw doubles.
            out = VarFromDateTime(v);
            return true;
        }
        case WireTag::String: {
            std::size_t n = 0;
            if (!length(n, 1, "String"))
                return false;
            // The characters are read straight from the message; length() already proved that n
            // bytes remain.
            out = Variant(std::string_view(reinterpret_cast<const char*>(m_data + m_pos), n));
            m_pos += n;
            return true;
        }
        case WireTag::OleStr: {
            std::size_t n = 0;
            if (!length(n, 2, "OleStr"))
                return false;
            // Each unit is two bytes, low byte first, so the bytes 0x2D 0x4E give 0x4E2D.
            WideString s(n, u'\0');
            const std::uint8_t* p = m_data + m_pos;
            for (std::size_t i = 0; i < n; ++i, p += 2)
                s[i] = static_cast<char16_t>(p[0] | (p[1] << 8));
            m_pos += 2 * n;
            out = Variant(std::move(s));
            return true;
        }
        case WireTag::Variant:
            // Variant elements carry their own tag, so this reads a full tagged value at the same
            // depth. value() refuses a nested Variant tag, so each recursion either reads a scalar
            // or enters array(), which counts depth.
            return value(out, depth);
        case WireTag::Array:
            break;
        }
        return fail(m_pos, "Invalid element tag");
    }

    // Reads one tag and dispatches on it. An Array tag goes to array() with the depth raised by
    // one, so a top-level array has depth 1. A bare Variant tag is refused here, which stops a run
    // of Variant tags from recursing without consuming depth.
    bool value(Variant& out, int depth) {
        const std::size_t start = m_pos;
        std::uint8_t b = 0;
        if (!byte(b, "type tag"))
            return false;
        const WireTag tag = static_cast<WireTag>(b);
        if (tag == WireTag::Array)
            return array(out, depth + 1, start);
        if (tag == WireTag::Variant ||
            !(isElementTag(tag) || tag == WireTag::Empty || tag == WireTag::Null))
            return fail(start, "Unknown type tag " + hexByte(b));
        return payload(tag, out, depth);
    }

    // Layout after the Array tag: the element tag byte, the dimension count byte, then for each
    // dimension a zigzag low bound and a varint count, then the elements with the first index
    // fastest. Every size is checked against the limits and the bytes left before VarArrayCreate
    // or the Variant list allocates.
    bool array(Variant& out, int depth, std::size_t start) {
        if (depth > m_limits.MaxDepth)
            return fail(start, "Arrays nested deeper than " + std::to_string(m_limits.MaxDepth) +
                                   " levels");
        std::uint8_t b = 0;
        const std::size_t tagAt = m_pos;
        if (!byte(b, "array element tag"))
            return false;
        const WireTag elemTag = static_cast<WireTag>(b);
        if (!isElementTag(elemTag))
            return fail(tagAt, "Unknown array element tag " + hexByte(b));
        const std::size_t dimsAt = m_pos;
        std::uint8_t dims = 0;
        if (!byte(dims, "array dimension count"))
            return false;
        if (dims < 1 || dims > kWireMaxDims)
            return fail(dimsAt, "Array dimension count " + std::to_string(dims) +
                                    " not within 1.." + std::to_string(kWireMaxDims));
        // Holds a low/high pair per dimension in the layout VarArrayCreate takes; dims was just
        // checked against kWireMaxDims, so writes stay inside it.
        int bounds[2 * kWireMaxDims];
        std::uint64_t total = 1;
        bool anyEmpty = false;
        for (int d = 0; d < dims; ++d) {
            const std::size_t boundAt = m_pos;
            Int64 low = 0;
            std::uint64_t count = 0;
            if (!ranged(low, INT32_MIN, INT32_MAX, "array low bound") ||
                !unsignedRanged(count, INT32_MAX, "array element count"))
                return false;
            // Computed in Int64, so low + count - 1 cannot overflow. low = INT32_MAX with count 2
            // gives INT32_MAX + 1 and is refused. low = INT32_MIN with count 0 gives INT32_MIN -
            // 1, which is refused too.
            const Int64 high = low + static_cast<Int64>(count) - 1;
            if (high > INT32_MAX || high < INT32_MIN)
                return fail(boundAt, "Array bounds out of range");
            bounds[2 * d] = static_cast<int>(low);
            bounds[2 * d + 1] = static_cast<int>(high);
            // Saturates: the limit check below refuses anything that large.
            anyEmpty = anyEmpty || count == 0;
            // Before saturating, total is at most 2^32 and count at most INT32_MAX, so the product
            // stays below 2^63.
            total = total > (std::uint64_t{1} << 32) ? total : total * count;
        }
        // A zero count anywhere makes the array empty. This reset is needed because total stops
        // multiplying once it passes 2^32, so counts INT32_MAX, INT32_MAX, 0 would otherwise leave
        // it near 2^62.
        if (anyEmpty)
            total = 0;
        if (total > m_limits.MaxArrayElements)
            return fail(start, "Array of " + std::to_string(total) +
                                   " elements exceeds the limit of " +
                                   std::to_string(m_limits.MaxArrayElements));
        // Each element takes at least minElementBytes, so counts the message cannot hold are
        // refused before any allocation. For example, 1000 Doubles with 4000 bytes left fail
        // because 4000 / 8 = 500.
        if (total > remaining() / minElementBytes(elemTag))
            return fail(start, "Array of " + std::to_string(total) +
                                   " elements needs more than the " + std::to_string(remaining()) +
                                   " bytes left");
        const TVarType elemType = varTypeOf(elemTag);
        // One-dimensional Variant arrays are built as a vector and moved in; every other shape is
        // created first and then filled by index.
        if (dims == 1 && elemTag == WireTag::Variant)
            return variantList(out, bounds[0], static_cast<std::size_t>(total), depth, start);
        try {
            // Creation can throw for shapes the array code refuses; the exception is turned into a
            // decode failure at the array's start.
            out = VarArrayCreate(std::span<const int>(bounds, 2 * dims), elemType);
        } catch (const Exception& e) {
            return fail(start, "Array refused: " + e.Message());
        }
        // An empty array has no element bytes, and elements() always reads at least one element,
        // so it must not be called here.
        if (total == 0)
            return true;
        return elements(out, elemTag, dims, bounds, depth);
    }

    // The most common array (rows, argument lists, packets): one dimension of Variants, each
    // decoded in place and the list moved into the array.
    bool variantList(Variant& out, int low, std::size_t count, int depth, std::size_t start) {
        // count has already passed both the element limit and the bytes-left check, so this
        // allocation is bounded.
        std::vector<Variant> items(count);
        for (Variant& item : items)
            if (!payload(WireTag::Variant, item, depth))
                return false;
        try {
            out = VarArrayOfMoved(std::move(items), low);
        } catch (const Exception& e) {
            return fail(start, "Array refused: " + e.Message());
        }
        return true;
    }

    // Walks the indices like an odometer with the first dimension fastest, matching the encoder.
    // Bounds 0..1 by 0..2 visit (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). A digit at its high
    // bound resets to low and carries into the next; a carry out of the last dimension ends the
    // walk.
    bool elements(Variant& arr, WireTag elemTag, int dims, const int* bounds, int depth) {
        int index[kWireMaxDims];
        for (int d = 0; d < dims; ++d)
            index[d] = bounds[2 * d];
        const std::span<const int> indices(index, static_cast<std::size_t>(dims));
        // One Variant is reused for all elements, and payload overwrites it each time. A refused
        // element is reported at the cursor after its bytes.
        Variant item;
        for (;;) {
            if (!payload(elemTag, item, depth))
                return false;
            try {
                arr.PutElement(indices, item);
            } catch (const Exception& e) {
                return fail(m_pos, "Array element refused: " + e.Message());
            }
            int d = 0;
            while (d < dims && index[d] == bounds[2 * d + 1]) {
                index[d] = bounds[2 * d];
                ++d;
            }
            if (d == dims)
                return true;
            ++index[d];
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    // Cursor into m_data. Reads go through need() or checks against m_size or remaining(), so it
    // never moves past m_size.
    std::size_t m_pos = 0;
    const WireLimits& m_limits;
    // Stays empty while decoding succeeds; the first fail() fills it, and run() derives Ok from
    // it.
    AnsiString m_reason;
    std::size_t m_offset = 0;
};

} // namespace

// Format problems come back through run() as a result. The catch turns any std::exception escaping
// it into a failed result with a reason and the default offset.
WireDecodeResult DecodeVariant(std::string_view bytes, const WireLimits& limits) {
    try {
        return Decoder(bytes, limits).run();
    } catch (const std::exception& e) {
        // Only allocation failures can get here.
        WireDecodeResult result;
        result.Reason = AnsiString("Decoding failed: ") + e.what();
        return result;
    }
}

} // namespace rt
