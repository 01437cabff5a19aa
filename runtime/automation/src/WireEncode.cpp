// Encoding Variant trees for the wire (the format is described in WireFormat.h).

#include <cstring>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/VariantDirect.h"
#include "rt/automation/WireFormat.h"

namespace rt {

namespace {

// Appends the wire form of a Variant tree to a caller's string, mirroring the decoder: a tag byte
// and its payload, or for arrays a header followed by the elements. Unsupported types throw
// EOleException, and EncodeVariantTo removes the partial output.
class Encoder {
public:
    explicit Encoder(std::string& out) : m_out(out) {}

    // Arrays are recognised by the varArray flag before the base type is looked at, since tagOf
    // knows only scalar types.
    void value(const Variant& v) {
        const TVarType type = v.Type();
        if (type & varArray) {
            array(v);
            return;
        }
        const WireTag tag = tagOf(type);
        byte(static_cast<std::uint8_t>(tag));
        payload(tag, v);
    }

private:
    // Maps each sendable variant type to its tag. Dispatch objects and every type not listed
    // throw, which aborts the whole encode.
    static WireTag tagOf(TVarType type) {
        switch (type) {
        case varEmpty:
            return WireTag::Empty;
        case varNull:
            return WireTag::Null;
        case varSmallint:
            return WireTag::Smallint;
        case varInteger:
            return WireTag::Integer;
        case varSingle:
            return WireTag::Single;
        case varDouble:
            return WireTag::Double;
        case varCurrency:
            return WireTag::Currency;
        case varDate:
            return WireTag::Date;
        case varOleStr:
            return WireTag::OleStr;
        case varError:
            return WireTag::Error;
        case varBoolean:
            return WireTag::Boolean;
        case varVariant:
            return WireTag::Variant;
        case varShortInt:
            return WireTag::ShortInt;
        case varByte:
            return WireTag::Byte;
        case varWord:
            return WireTag::Word;
        case varLongWord:
            return WireTag::LongWord;
        case varInt64:
            return WireTag::Int64;
        case varString:
            return WireTag::String;
        case varDispatch:
            throw EOleException("Dispatch objects cannot be sent");
        default:
            throw EOleException("Variant type " + std::to_string(type) + " cannot be sent");
        }
    }

    void byte(std::uint8_t b) { m_out.push_back(static_cast<char>(b)); }

    // Seven bits per byte, low bits first, with the top bit set on all bytes but the last, so 300
    // becomes 0xAC 0x02. Ten bytes hold any 64-bit value, since 10 * 7 >= 64.
    void varint(std::uint64_t v) {
        char buf[10];
        int n = 0;
        while (v >= 0x80) {
            buf[n++] = static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        buf[n++] = static_cast<char>(v);
        m_out.append(buf, static_cast<std::size_t>(n));
    }

    void zigzag(Int64 v) {
        // Zigzag encoding: v >> 63 is either 0 or all ones, so -2 becomes 3 and 2 becomes 4, and
        // small negative numbers stay short.
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }

    template <class T> void fixed(T v) {
        // Writes the raw bytes in host order; the decoder reads them back with memcpy as well.
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        m_out.append(buf, sizeof(T));
    }

    // The value of a scalar of the tag's type, without the tag.
    void payload(WireTag tag, const Variant& v) {
        switch (tag) {
        case WireTag::Empty:
        case WireTag::Null:
            return;
        case WireTag::ShortInt:
        case WireTag::Byte:
            // Only the low 8 bits are written; the decoder reads them as signed for ShortInt and
            // unsigned for Byte.
            byte(static_cast<std::uint8_t>(v.AsInt64()));
            return;
        case WireTag::Boolean:
            byte(v.AsBoolean() ? 1 : 0);
            return;
        case WireTag::Smallint:
        case WireTag::Integer:
        case WireTag::Int64:
            zigzag(v.AsInt64());
            return;
        case WireTag::Word:
        case WireTag::LongWord:
            // The unsigned types go as plain varints, which the decoder then checks against
            // UINT16_MAX or UINT32_MAX.
            varint(static_cast<std::uint64_t>(v.AsInt64()));
            return;
        case WireTag::Currency:
            zigzag(v.AsCurrency().scaled);
            return;
        case WireTag::Error:
            zigzag(v.AsErrorCode());
            return;
        case WireTag::Single:
            fixed(static_cast<float>(v.AsDouble()));
            return;
        case WireTag::Double:
            fixed(v.AsDouble());
            return;
        case WireTag::Date:
            // AsDateTime refuses dates outside the calendar; the wire keeps them as they are.
            fixed(v.AsDouble());
            return;
        case WireTag::String: {
            // A varString is viewed directly, skipping the AsString conversion; the length is in
            // bytes.
            if (v.Type() == varString) {
                const std::string_view s = VarStringView(v);
                varint(s.size());
                m_out.append(s);
                return;
            }
            const AnsiString s = v.AsString();
            varint(s.size());
            m_out.append(s);
            return;
        }
        case WireTag::OleStr: {
            const WideString s = v.AsWideString();
            // The length counts UTF-16 units, and each unit is two bytes, low byte first; the
            // buffer grows once and is filled in place.
            varint(s.size());
            const std::size_t at = m_out.size();
            m_out.resize(at + 2 * s.size());
            char* p = m_out.data() + at;
            for (char16_t c : s) {
                *p++ = static_cast<char>(c & 0xFF);
                *p++ = static_cast<char>(c >> 8);
            }
            return;
        }
        case WireTag::Variant:
            // A Variant element carries its own tag before its payload.
            value(v);
            return;
        case WireTag::Array:
            break;
        }
        throw EOleException("Invalid wire tag");
    }

    // An element of a typed array, converted when it was stored with another type.
    void element(WireTag tag, TVarType elemType, const Variant& e) {
        // Variant arrays write each element with its own tag. A typed array's element that is
        // stored with another type is converted to the array's type, so the decoder can read it
        // under the header's tag.
        if (tag == WireTag::Variant || e.Type() == elemType)
            payload(tag, e);
        else
            payload(tag, VarAsType(e, elemType));
    }

    void array(const Variant& v) {
        // The element type is the array type without the varArray flag. tagOf throws for an
        // unsendable element type before any byte of this array is written.
        const TVarType elemType = v.Type() & varTypeMask;
        const WireTag tag = tagOf(elemType);
        const int dims = VarArrayDimCount(v);
        byte(static_cast<std::uint8_t>(WireTag::Array));
        byte(static_cast<std::uint8_t>(tag));
        byte(static_cast<std::uint8_t>(dims));
        if (dims == 1) {
            // Rows and lists: no index vectors.
            const int lo = VarArrayLowBound(v, 1);
            const int hi = VarArrayHighBound(v, 1);
            zigzag(lo);
            // The count is computed in Int64, so the full int range cannot overflow; hi = lo - 1
            // writes a count of 0.
            varint(static_cast<std::uint64_t>(Int64{hi} - lo + 1));
            for (const Variant& e : VarArrayElements(v))
                element(tag, elemType, e);
            return;
        }
        std::vector<int> low(static_cast<std::size_t>(dims));
        std::vector<int> high(static_cast<std::size_t>(dims));
        bool empty = false;
        for (int d = 0; d < dims; ++d) {
            low[d] = VarArrayLowBound(v, d + 1);
            high[d] = VarArrayHighBound(v, d + 1);
            const Int64 count = Int64{high[d]} - low[d] + 1;
            empty = empty || count == 0;
            zigzag(low[d]);
            varint(static_cast<std::uint64_t>(count));
        }
        // With any zero count, only the bounds are written, which is what the decoder expects when
        // its total is 0.
        if (empty)
            return;
        // First index fastest, as the array stores its elements.
        std::vector<int> index = low;
        for (;;) {
            element(tag, elemType, v.GetElement(index));
            int d = 0;
            while (d < dims && index[d] == high[d]) {
                index[d] = low[d];
                ++d;
            }
            if (d == dims)
                return;
            ++index[d];
        }
    }

    std::string& m_out;
};

} // namespace

void EncodeVariantTo(std::string& out, const Variant& value) {
    const std::size_t start = out.size();
    try {
        out.push_back(static_cast<char>(kWireVersion));
        Encoder(out).value(value);
    } catch (...) {
        out.resize(start);
        throw;
    }
}

std::string EncodeVariant(const Variant& value) {
    std::string out;
    EncodeVariantTo(out, value);
    return out;
}

} // namespace rt
