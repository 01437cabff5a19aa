/*
 * Tests the binary wire encoding of Variant trees. EncodeVariant and EncodeVariantTo produce a
 * message, and DecodeVariant returns a WireDecodeResult that tests as a bool and carries Value,
 * Reason and Offset. Round-trip tests build values with the helpers here and compare type, value,
 * array bounds and exact double bits. Refusal tests assemble messages byte by byte with the Bytes
 * builder (version byte, tags, 7-bit varints, zigzag signed values). They check that each is
 * rejected with a reason text and a byte offset under default or tightened WireLimits. Further
 * tests pin the limits as exact boundaries, refuse every truncated prefix, and check that dispatch
 * objects raise EOleException without touching the output buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "rt/Cp936Literal.h"
#include "rt/Dispatch.h"
#include "rt/automation/WireFormat.h"
#include "rt/data/DataPacket.h"

using namespace rt;

namespace {

// A dispatch object for the refusal tests.
class TNoop : public IDispatch {
public:
    // Ignores its name, kind and arguments and returns an empty Variant; the tests only need an
    // IDispatch instance that the encoder must refuse.
    Variant Invoke(std::string_view, DispatchKind, std::vector<Variant>&) override {
        return Variant();
    }
};

// Builds a one-dimensional array of the given element type and fills it from the first dimension's
// low bound upward, one element per value. For example, bounds {1, 3} with three values fill
// indices 1, 2 and 3.
Variant TypedArray(std::initializer_list<int> bounds, TVarType type,
                   std::initializer_list<Variant> values) {
    Variant a = VarArrayCreate(bounds, type);
    auto it = values.begin();
    // The start index is read back from the created array, so the fill offset matches whatever low
    // bound the bounds list gave.
    const int low = VarArrayLowBound(a, 1);
    for (int i = 0; it != values.end(); ++i, ++it)
        a.PutElement({low + i}, *it);
    return a;
}

// A 2-D Variant array with bounds [-2..0, 5..6] holding mixed values.
Variant Mixed2D() {
    // Bounds come in low/high pairs per dimension: {-2, 0, 5, 6} gives -2..0 (3 slots) by 5..6 (2
    // slots), six in all. Five are set below and {-1, 6} is left unset.
    Variant a = VarArrayCreate({-2, 0, 5, 6}, varVariant);
    a.PutElement({-2, 5}, Variant(1));
    a.PutElement({-1, 5}, Variant("x"));
    a.PutElement({0, 5}, Variant::Null());
    // An array stored as an element, so the 2-D tree also nests.
    a.PutElement({-2, 6}, VarArrayOf({Variant(2.5), Variant(u"w")}));
    a.PutElement({0, 6}, Variant(Currency::fromScaled(12345)));
    return a;
}

// Reinterprets a 64-bit pattern as a double through memcpy. This lets tests build a NaN with a
// payload, negative zero (0x8000000000000000) and the smallest denormal (1).
double Bits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Uses the decoder's one-argument form, so round trips run under its default limits.
WireDecodeResult RoundTrip(const Variant& v) {
    return DecodeVariant(EncodeVariant(v));
}

} // namespace

// Every scalar kind and array shape comes back with the same type and value.
TEST(WireFormat, RoundTripsEveryVariantKind) {
    // The name feeds SCOPED_TRACE so a failing case is identified in the output.
    struct Case {
        const char* name;
        Variant value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers each integer width at its extremes, float specials, strings with NUL and high bytes,
    // a lone surrogate, empty arrays written as high = low - 1 (e.g. {0, -1}, {5, 4}), and bounds
    // at both ends of int.
    const Case cases[] = {
        {"empty", Variant()},
        {"null", Variant::Null()},
        {"smallint min", Variant(std::numeric_limits<SmallInt>::min())},
        {"smallint max", Variant(std::numeric_limits<SmallInt>::max())},
        {"integer min", Variant(std::numeric_limits<Integer>::min())},
        {"integer max", Variant(std::numeric_limits<Integer>::max())},
        {"integer zero", Variant(Integer{0})},
        {"int64 min", Variant(std::numeric_limits<Int64>::min())},
        {"int64 max", Variant(std::numeric_limits<Int64>::max())},
        {"shortint", Variant(std::int8_t{-128})},
        {"byte", Variant(std::uint8_t{255})},
        {"word", Variant(std::uint16_t{65535})},
        {"longword", Variant(std::uint32_t{4294967295u})},
        {"single", Variant(1.1f)},
        {"single nan", Variant(std::numeric_limits<float>::quiet_NaN())},
        {"single -inf", Variant(-std::numeric_limits<float>::infinity())},
        {"double", Variant(0.1)},
        {"double -0", Variant(-0.0)},
        {"double nan", Variant(nan)},
        {"double nan payload", Variant(Bits(0x7FF8DEADBEEF0001ull))},
        {"double inf", Variant(inf)},
        {"double -inf", Variant(-inf)},
        {"double denormal", Variant(std::numeric_limits<double>::denorm_min())},
        {"currency min", Variant(Currency::fromScaled(std::numeric_limits<Int64>::min()))},
        {"currency max", Variant(Currency::fromScaled(std::numeric_limits<Int64>::max()))},
        {"date", VarFromDateTime(45000.75)},
        {"date negative", VarFromDateTime(-700000.5)},
        {"true", Variant(true)},
        {"false", Variant(false)},
        {"error", EmptyParam()},
        {"error min", Variant::FromError(std::numeric_limits<Integer>::min())},
        {"string empty", Variant("")},
        {"string", Variant("abc")},
        {"string gbk", Variant("中文数据"_cp936)},
        {"string raw bytes", Variant(std::string_view("\x00\xff\x80\x01", 4))},
        {"string long", Variant(std::string(100000, 'z'))},
        {"olestr empty", Variant(u"")},
        {"olestr", Variant(u"中文")},
        {"olestr surrogates", Variant(u"\U0001F600")},
        {"olestr lone surrogate", Variant(WideString(1, char16_t(0xD800)))},
        {"olestr nul", Variant(WideString(u"a\0b", 3))},
        {"array integer", TypedArray({1, 3}, varInteger, {Variant(-1), Variant(0), Variant(7)})},
        {"array empty", VarArrayCreate({0, -1}, varVariant)},
        {"array empty typed", VarArrayCreate({5, 4}, varDouble)},
        {"array 2d empty", VarArrayCreate({0, 3, 1, 0}, varInteger)},
        {"array smallint",
         TypedArray({0, 1}, varSmallint, {Variant(SmallInt{-5}), Variant(SmallInt{5})})},
        {"array single", TypedArray({0, 1}, varSingle, {Variant(0.5f), Variant(-3.25f)})},
        {"array double nan", TypedArray({-1, 0}, varDouble, {Variant(nan), Variant(inf)})},
        {"array currency", TypedArray({0, 0}, varCurrency, {Variant(Currency::fromScaled(-1))})},
        {"array date", TypedArray({0, 0}, varDate, {VarFromDateTime(1.5)})},
        {"array boolean", TypedArray({0, 1}, varBoolean, {Variant(true), Variant(false)})},
        {"array error", TypedArray({0, 0}, varError, {EmptyParam()})},
        {"array shortint", TypedArray({0, 0}, varShortInt, {Variant(std::int8_t{-1})})},
        {"array byte",
         TypedArray({0, 2}, varByte, {Variant(std::uint8_t{0}), Variant(std::uint8_t{255})})},
        {"array word", TypedArray({0, 0}, varWord, {Variant(std::uint16_t{65535})})},
        {"array longword", TypedArray({0, 0}, varLongWord, {Variant(std::uint32_t{4294967295u})})},
        {"array int64", TypedArray({0, 0}, varInt64, {Variant(std::numeric_limits<Int64>::min())})},
        {"array string",
         TypedArray({0, 2}, varString, {Variant(""), Variant("中"_cp936), Variant("b")})},
        {"array olestr", TypedArray({0, 1}, varOleStr, {Variant(u"中"), Variant(u"")})},
        {"array 2d", Mixed2D()},
        {"array 3d", VarArrayCreate({0, 1, 0, 1, 3, 4}, varInteger)},
        {"array bounds at int max", VarArrayCreate({2147483646, 2147483647}, varInteger)},
        {"array bounds at int min",
         VarArrayCreate({std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1},
                        varByte)},
        {"array nested", VarArrayOf({VarArrayOf({VarArrayOf({Variant(1)}), Variant()}),
                                     VarArrayOf({}), Variant("tail")})},
        {"array variant low bound",
         TypedArray({-3, -1}, varVariant, {Variant("a"), Variant::Null(), VarArrayOf({})})},
        {"array variant at int max", VarArrayCreate({2147483646, 2147483647}, varVariant)},
        {"array variant empty low bound", VarArrayCreate({7, 6}, varVariant)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WireDecodeResult r = RoundTrip(c.value);
        // ASSERT returns from the whole test on the first failed decode, so later checks never
        // read the Value of a failed result. The message shows where decoding stopped.
        ASSERT_TRUE(r) << r.Reason << " at " << r.Offset;
        EXPECT_EQ(r.Value.Type(), c.value.Type());
        // VarTreeEqual cannot walk an array whose high bound is INT_MAX (its loop overflows);
        // that case is compared element by element below.
        if (!c.value.IsArray() || VarArrayHighBound(c.value, 1) != std::numeric_limits<int>::max())
            EXPECT_TRUE(VarTreeEqual(r.Value, c.value));
        else
            for (int i = VarArrayLowBound(c.value, 1);; ++i) {
                // Indexes the one-dimensional array element by element; the high bound is INT_MAX
                // here.
                EXPECT_TRUE(VarTreeEqual(r.Value[i], c.value[i]));
                // Breaking before ++i keeps i from overflowing past INT_MAX.
                if (i == std::numeric_limits<int>::max())
                    break;
            }
        // Dimension count and every dimension's bounds are compared directly. An empty array such
        // as {5, 4} must come back with low bound 5, not merely with zero length.
        if (c.value.IsArray()) {
            ASSERT_EQ(VarArrayDimCount(r.Value), VarArrayDimCount(c.value));
            for (int d = 1; d <= VarArrayDimCount(c.value); ++d) {
                EXPECT_EQ(VarArrayLowBound(r.Value, d), VarArrayLowBound(c.value, d));
                EXPECT_EQ(VarArrayHighBound(r.Value, d), VarArrayHighBound(c.value, d));
            }
        }
    }
}

// The bit pattern of a NaN payload survives (VarTreeEqual alone treats NaNs loosely).
TEST(WireFormat, DoubleBitsAreExact) {
    // A NaN with a payload, negative zero and the smallest positive denormal.
    for (const std::uint64_t bits : {0x7FF8DEADBEEF0001ull, 0x8000000000000000ull, 1ull}) {
        const WireDecodeResult r = RoundTrip(Variant(Bits(bits)));
        ASSERT_TRUE(r);
        const double d = r.Value.AsDouble();
        std::uint64_t back;
        // Compares raw bits because double comparison would pass -0 == 0 and fail NaN == NaN.
        // Integer equality catches any change of sign or payload.
        std::memcpy(&back, &d, sizeof back);
        EXPECT_EQ(back, bits);
    }
}

// Text goes as bytes: GBK bytes of a varString are neither converted nor validated.
TEST(WireFormat, StringsTravelAsBytes) {
    const AnsiString gbk = "中文"_cp936;
    // Confirms the _cp936 literal really produced the GBK bytes, so the checks below test those
    // bytes.
    ASSERT_EQ(gbk, "\xD6\xD0\xCE\xC4");
    const std::string wire = EncodeVariant(Variant(gbk));
    // The unchanged byte sequence must appear inside the encoded message, i.e. it was not
    // converted to another encoding.
    EXPECT_NE(wire.find(gbk), std::string::npos);
    EXPECT_EQ(RoundTrip(Variant(gbk)).Value.AsString(), gbk);
}

TEST(WireFormat, SmallIntegersAreCompact) {
    // Version, tag and a single varint byte.
    EXPECT_EQ(EncodeVariant(Variant(Integer{1})).size(), 3u);
    // Under the zigzag mapping the Bytes builder below uses, -64 maps to 127 and 63 maps to 126,
    // both below 0x80. So -64..63 is the one-byte range, and 64 (mapped to 128) would need two
    // bytes.
    EXPECT_EQ(EncodeVariant(Variant(Integer{-64})).size(), 3u);
    EXPECT_EQ(EncodeVariant(Variant(Int64{63})).size(), 3u);
}

// A data packet is a Variant tree like any other; it decodes back to the same packet.
TEST(WireFormat, RoundTripsDataPacket) {
    using FT = PacketFieldType;
    // Forty fields cycling through ten field types, filled over forty rows.
    DataPacket p;
    const FT types[] = {FT::Integer, FT::String,     FT::Float,    FT::Currency, FT::DateTime,
                        FT::Boolean, FT::WideString, FT::Largeint, FT::Memo,     FT::Smallint};
    for (int f = 0; f < 40; ++f) {
        PacketFieldDef def;
        def.Name = "FIELD" + std::to_string(f);
        // f % 10 picks the type, so each type appears in four columns.
        def.DataType = types[f % std::size(types)];
        // Only the string kinds get a size.
        def.Size = def.DataType == FT::String || def.DataType == FT::WideString ? 20 : 0;
        p.Defs.push_back(def);
    }
    for (int r = 0; r < 40; ++r) {
        PacketRow row;
        for (int f = 0; f < 40; ++f) {
            // Puts Nulls where r + f is a multiple of 13, e.g. row 0 at fields 0, 13, 26 and 39.
            // This spreads them over every type column.
            if ((r + f) % 13 == 0) {
                row.push_back(Variant::Null());
                continue;
            }
            switch (p.Defs[f].DataType) {
            case FT::Integer:
                row.push_back(Variant(Integer{r * 1000 + f}));
                break;
            case FT::String:
                // GBK bytes followed by the row number in ASCII.
                row.push_back(Variant("名称"_cp936 + std::to_string(r)));
                break;
            case FT::Float:
                row.push_back(Variant(r / 7.0));
                break;
            case FT::Currency:
                row.push_back(Variant(Currency::fromScaled(r * 12345)));
                break;
            case FT::DateTime:
                row.push_back(VarFromDateTime(45000 + r + 0.25));
                break;
            case FT::Boolean:
                row.push_back(Variant(r % 2 == 0));
                break;
            case FT::WideString:
                row.push_back(Variant(u"宽字符"));
                break;
            case FT::Largeint:
                // For r >= 1, shifting by 40 gives values past 32 bits, so this column needs the
                // full 64-bit range.
                row.push_back(Variant(Int64{r} << 40));
                break;
            case FT::Memo:
                // Memo length grows by ten per row, from empty in row 0 to 390 bytes in row 39.
                row.push_back(Variant(std::string(r * 10, 'm')));
                break;
            // Smallint is the only type left in the list.
            default:
                row.push_back(Variant(SmallInt(-r)));
                break;
            }
        }
        p.Rows.push_back(std::move(row));
    }
    // The packet becomes a plain Variant tree first; the wire format sees nothing packet-specific.
    const Variant tree = p.Encode();
    const WireDecodeResult r = RoundTrip(tree);
    ASSERT_TRUE(r) << r.Reason;
    EXPECT_TRUE(VarTreeEqual(r.Value, tree));
    // After the wire round trip, the tree must still parse as a packet equal to the original,
    // definitions and rows alike.
    const auto decoded = DataPacket::Decode(r.Value);
    ASSERT_TRUE(decoded.Ok()) << decoded.Description();
    EXPECT_TRUE(decoded.Packet == p);
}

// EncodeVariantTo appends a complete message after what the buffer holds.
TEST(WireFormat, EncodeToAppends) {
    std::string out = "HEAD";
    // The buffer already holds unrelated bytes; the encoder must append after them rather than
    // replace them.
    EncodeVariantTo(out, Variant("abc"));
    EXPECT_EQ(out.substr(0, 4), "HEAD");
    EXPECT_EQ(out.substr(4), EncodeVariant(Variant("abc")));
    // Decoding from offset 4 shows the appended part is a complete message by itself.
    const WireDecodeResult r = DecodeVariant(std::string_view(out).substr(4));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.Value.AsString(), "abc");
}

// An element stored through operator[] with another type is sent as the element type.
TEST(WireFormat, TypedArrayElementsAreSentConverted) {
    Variant a = VarArrayCreate({0, 1}, varInteger);
    // "42" and 2.0 go into a varInteger array. The checks below expect integer values 42 and 2
    // after the round trip, not just the integer type.
    a[0] = Variant("42");
    a[1] = Variant(2.0);
    const WireDecodeResult r = RoundTrip(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.Value[0].Type(), varInteger);
    EXPECT_EQ(r.Value[0].AsInteger(), 42);
    EXPECT_EQ(r.Value[1].Type(), varInteger);
    EXPECT_EQ(r.Value[1].AsInteger(), 2);
}

TEST(WireFormat, DispatchObjectsAreRefused) {
    // The four cases are a dispatch scalar, one nested inside a variant array, a typed varDispatch
    // array, and a null DispatchRef. Refusal therefore follows the type, not whether an object is
    // live.
    const DispatchRef object = std::make_shared<TNoop>();
    Variant typed = VarArrayCreate({0, 0}, varDispatch);
    const Variant cases[] = {Variant(object), VarArrayOf({Variant(1), Variant(object)}), typed,
                             Variant(DispatchRef())};
    for (const Variant& v : cases) {
        // "keep" must survive unchanged, so a refused encode leaves no partial bytes appended.
        std::string out = "keep";
        try {
            EncodeVariantTo(out, v);
            // ADD_FAILURE is non-fatal, so the loop still checks the buffer and the remaining
            // cases.
            ADD_FAILURE() << "no exception";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), "Dispatch objects cannot be sent");
        }
        EXPECT_EQ(out, "keep");
    }
}

namespace {

// Builds wire bytes by hand for the refusal cases.
struct Bytes {
    std::string s;
    // Appends one raw byte and returns the builder so calls chain.
    Bytes& b(std::uint8_t v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& tag(WireTag t) { return b(static_cast<std::uint8_t>(t)); }
    // Emits 7 bits per byte, lowest group first, with the high bit set on every byte but the last.
    // For example, 300 becomes 0xAC 0x02.
    Bytes& varint(std::uint64_t v) {
        while (v >= 0x80) {
            b(static_cast<std::uint8_t>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        return b(static_cast<std::uint8_t>(v));
    }
    Bytes& zigzag(Int64 v) {
        // Maps signed to unsigned so small magnitudes stay short: 0 maps to 0, -1 to 1, 1 to 2,
        // -64 to 127. The v >> 63 term is all ones for negatives, which flips the shifted bits.
        return varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    Bytes& raw(std::string_view v) {
        s.append(v);
        return *this;
    }
};

Bytes Msg() {
    // Every message starts with the version byte, which the decoder checks first.
    return Bytes().b(kWireVersion);
}

// A one-dimensional array header.
Bytes ArrayOf(WireTag elem, Int64 low, std::uint64_t count) {
    // Layout is byte 0 version, 1 Array tag, 2 element tag, 3 dimension count, 4 low bound, then
    // the count. With low bound 0 (one zigzag byte) the count sits at offset 5. These positions
    // are the offsets the refusal cases expect.
    return Msg().tag(WireTag::Array).tag(elem).b(1).zigzag(low).varint(count);
}

// depth arrays, each holding the next; the innermost is empty.
std::string Nested(int depth) {
    // Each level is a one-element variant array holding the next, and the innermost has count 0. A
    // level takes five bytes, so level k starts at 1 + 5k; Nested(4)'s fourth array starts at 16.
    Bytes out = Msg();
    for (int i = 0; i < depth; ++i)
        out.tag(WireTag::Array).tag(WireTag::Variant).b(1).zigzag(0).varint(i + 1 < depth ? 1 : 0);
    return out.s;
}

} // namespace

TEST(WireFormat, DecoderRefusals) {
    // Tight limits for the refusal cases; their edges are probed again in the next test.
    WireLimits small;
    small.MaxStringBytes = 8;
    small.MaxArrayElements = 100;
    small.MaxDepth = 3;
    small.MaxFrameBytes = 200;
    WireLimits tinyFrame;
    tinyFrame.MaxFrameBytes = 64;
    WireLimits manyElements;
    // Lifts the element limit so a huge count fails the bytes-left check instead.
    manyElements.MaxArrayElements = std::numeric_limits<std::size_t>::max();
    // reason is matched as a substring of Reason; offset must match exactly.
    struct Case {
        const char* name;
        std::string bytes;
        WireLimits limits;
        const char* reason;
        std::size_t offset;
    };
    // Offsets point at the item that fails. A top-level tag sits at 1 and its payload at 2. In
    // "unknown tag in array", the 6-byte header ends at 5, Null is at 6 and the bad tag at 7. An
    // OleStr count is in UTF-16 units: 5 units is 10 bytes, over the limit of 8, and 2 units need
    // 4 of the 3 bytes left. Low bound 0x7FFFFFFF with count 2 puts the high bound past int. Nine
    // 0xFF bytes carry 63 bits, so a tenth byte of 2 overflows.
    const Case cases[] = {
        {"empty input", "", {}, "Empty message", 0},
        {"bad version", Bytes().b(2).tag(WireTag::Null).s, {}, "Unsupported wire version 2", 0},
        {"version zero", Bytes().b(0).tag(WireTag::Null).s, {}, "Unsupported wire version 0", 0},
        {"dispatch tag", Msg().b(0x09).s, {}, "Unknown type tag 0x09", 1},
        {"variant tag at top", Msg().tag(WireTag::Variant).s, {}, "Unknown type tag 0x0C", 1},
        {"tag 0xFF", Msg().b(0xFF).s, {}, "Unknown type tag 0xFF", 1},
        {"unknown tag in array",
         ArrayOf(WireTag::Variant, 0, 2).tag(WireTag::Null).b(0x0D).s,
         {},
         "Unknown type tag 0x0D",
         7},
        {"trailing garbage", Msg().tag(WireTag::Null).b(0).b(0).s, {}, "2 trailing bytes", 2},
        {"over frame limit", Msg().tag(WireTag::String).varint(70).raw(std::string(70, 'a')).s,
         tinyFrame, "exceeds the limit of 64", 0},
        {"string over limit", Msg().tag(WireTag::String).varint(9).raw("123456789").s, small,
         "exceeds the limit of 8", 2},
        {"string beyond input",
         Msg().tag(WireTag::String).varint(100).raw("abc").s,
         {},
         "exceeds the 3 bytes left",
         2},
        {"olestr over limit", Msg().tag(WireTag::OleStr).varint(5).raw(std::string(10, 'a')).s,
         small, "exceeds the limit of 8", 2},
        {"olestr odd bytes",
         Msg().tag(WireTag::OleStr).varint(2).raw("abc").s,
         {},
         "exceeds the 3 bytes left",
         2},
        {"huge array over limit",
         ArrayOf(WireTag::Variant, 0, 0x7FFFFFFF).raw("0123456789").s,
         {},
         "exceeds the limit",
         1},
        {"huge array in small input", ArrayOf(WireTag::Variant, 0, 0x7FFFFFFF).raw("0123456789").s,
         manyElements, "needs more than the 10 bytes left", 1},
        {"huge double array",
         ArrayOf(WireTag::Double, 0, 3).raw(std::string(23, 'x')).s,
         {},
         "needs more than the 23 bytes left",
         1},
        {"array over element limit", ArrayOf(WireTag::Byte, 0, 101).raw(std::string(101, 'x')).s,
         small, "exceeds the limit of 100", 1},
        {"2d array product overflows",
         Msg()
             .tag(WireTag::Array)
             .tag(WireTag::Byte)
             .b(2)
             .zigzag(0)
             .varint(0x7FFFFFFF)
             .zigzag(0)
             .varint(0x7FFFFFFF)
             .s,
         {},
         "exceeds the limit",
         1},
        {"array count over int",
         ArrayOf(WireTag::Byte, 0, 0x80000000ull).s,
         {},
         "array element count out of range",
         5},
        {"array bounds overflow",
         ArrayOf(WireTag::Byte, 0x7FFFFFFF, 2).raw("xx").s,
         {},
         "Array bounds out of range",
         4},
        {"array low bound over int",
         ArrayOf(WireTag::Byte, 0x80000000ll, 0).s,
         {},
         "array low bound out of range",
         4},
        {"zero dimensions",
         Msg().tag(WireTag::Array).tag(WireTag::Byte).b(0).s,
         {},
         "dimension count 0",
         3},
        {"too many dimensions",
         Msg().tag(WireTag::Array).tag(WireTag::Byte).b(65).s,
         {},
         "dimension count 65",
         3},
        {"empty element tag",
         ArrayOf(WireTag::Empty, 0, 0).s,
         {},
         "Unknown array element tag 0x00",
         2},
        {"null element tag",
         ArrayOf(WireTag::Null, 0, 0).s,
         {},
         "Unknown array element tag 0x01",
         2},
        {"array element tag",
         ArrayOf(WireTag::Array, 0, 0).s,
         {},
         "Unknown array element tag 0x80",
         2},
        {"dispatch element tag",
         ArrayOf(static_cast<WireTag>(0x09), 0, 0).s,
         {},
         "Unknown array element tag 0x09",
         2},
        {"nesting beyond limit", Nested(4), small, "nested deeper than 3", 16},
        {"boolean 2", Msg().tag(WireTag::Boolean).b(2).s, {}, "neither 0 nor 1", 2},
        {"smallint range",
         Msg().tag(WireTag::Smallint).zigzag(40000).s,
         {},
         "Smallint out of range",
         2},
        {"integer range",
         Msg().tag(WireTag::Integer).zigzag(-2147483649ll).s,
         {},
         "Integer out of range",
         2},
        {"word range", Msg().tag(WireTag::Word).varint(65536).s, {}, "Word out of range", 2},
        {"longword range",
         Msg().tag(WireTag::LongWord).varint(1ull << 32).s,
         {},
         "LongWord out of range",
         2},
        {"error range",
         Msg().tag(WireTag::Error).zigzag(1ll << 31).s,
         {},
         "Error code out of range",
         2},
        {"varint too long",
         Msg().tag(WireTag::Int64).raw(std::string(10, '\xFF')).b(1).s,
         {},
         "Varint too long",
         2},
        {"varint overflows",
         Msg().tag(WireTag::Int64).raw(std::string(9, '\xFF')).b(2).s,
         {},
         "Varint too long",
         2},
        {"truncated double",
         Msg().tag(WireTag::Double).raw("1234567").s,
         {},
         "Truncated Double",
         2},
        {"truncated array element",
         ArrayOf(WireTag::Variant, 0, 2).tag(WireTag::Null).tag(WireTag::Double).raw("abc").s,
         {},
         "Truncated Double",
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Default-constructed limits apply wherever a case gives {}.
        const WireDecodeResult r = DecodeVariant(c.bytes, c.limits);
        EXPECT_FALSE(r);
        EXPECT_NE(r.Reason.find(c.reason), std::string::npos) << r.Reason;
        EXPECT_EQ(r.Offset, c.offset) << r.Reason;
        // A refused message yields an empty Value, never a partly built tree.
        EXPECT_TRUE(r.Value.IsEmpty());
    }
}

// The refusals above sit right at their limits: one step inside, the same shapes decode.
TEST(WireFormat, DecoderAcceptsValuesAtTheLimits) {
    WireLimits small;
    small.MaxStringBytes = 8;
    small.MaxArrayElements = 100;
    small.MaxDepth = 3;
    small.MaxFrameBytes = 200;
    // In order, these are 8 string bytes, 4 UTF-16 units (8 bytes), 100 byte elements, a high
    // bound landing exactly on INT_MAX, three levels of nesting, Smallint minimum, LongWord
    // maximum, and a ten-byte varint whose last byte sets only bit 63.
    const std::string cases[] = {
        Msg().tag(WireTag::String).varint(8).raw("12345678").s,
        Msg().tag(WireTag::OleStr).varint(4).raw(std::string(8, 'a')).s,
        ArrayOf(WireTag::Byte, 0, 100).raw(std::string(100, 'x')).s,
        ArrayOf(WireTag::Byte, 0x7FFFFFFF, 1).raw("x").s,
        Nested(3),
        Msg().tag(WireTag::Smallint).zigzag(-32768).s,
        Msg().tag(WireTag::LongWord).varint(0xFFFFFFFFull).s,
        Msg().tag(WireTag::Int64).raw(std::string(9, '\xFF')).b(1).s,
    };
    for (const std::string& bytes : cases) {
        const WireDecodeResult r = DecodeVariant(bytes, small);
        EXPECT_TRUE(r) << r.Reason << " at " << r.Offset;
    }
}

// Every proper prefix of a valid message is refused, without raising, at an offset inside it.
TEST(WireFormat, EveryTruncationIsRefused) {
    // Mixes scalars, a 2-D array, a typed string array and an empty array, so the prefixes cut
    // through every kind of field.
    Variant tree = VarArrayOf({Variant(Integer{300}), Variant("中文"_cp936), Variant(u"wide"),
                               Variant(1.5), Variant(0.25f), Variant(true), Variant::Null(),
                               Variant(Currency::fromScaled(99999)), EmptyParam(), Mixed2D(),
                               TypedArray({3, 4}, varString, {Variant("a"), Variant("")}),
                               VarArrayCreate({0, -1}, varInteger)});
    const std::string full = EncodeVariant(tree);
    // The full message must decode, so each failure below comes from truncation alone.
    ASSERT_TRUE(DecodeVariant(full));
    // Starts at n = 0, so the empty input is among the prefixes.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const WireDecodeResult r = DecodeVariant(std::string_view(full).substr(0, n));
        EXPECT_FALSE(r) << "prefix " << n;
        EXPECT_FALSE(r.Reason.empty());
        // The reported offset must lie within the bytes actually given.
        EXPECT_LE(r.Offset, n);
    }
}
