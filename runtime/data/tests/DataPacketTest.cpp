/*
 * Tests the encoding and decoding of data, delta and errors packets, which travel as trees of
 * Variant arrays. Each test builds a packet in memory, encodes it, decodes the tree and compares
 * the result with packet equality or with the exact VarTreeEqual. The helpers build field
 * definitions and a three-field sample packet. Replace copies an encoded tree with one element
 * swapped, so each faulty case differs from a good packet at exactly one place.
 * DecodeDataPacketTaking, with or without a row sink and a definitions memo, is held to
 * DataPacket::Decode's rows, errors and descriptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "rt/Cp936Literal.h"
#include "rt/data/DataPacket.h"
#include "rt/data/DataPacketTaking.h"

using namespace rt;

namespace {

using FT = PacketFieldType;

// Sets only name, type and size; every other attribute keeps its default until a test changes it.
// Size defaults to 0, which a String field refuses, so text fields here always pass a size.
PacketFieldDef Def(std::string_view name, FT type, int size = 0) {
    PacketFieldDef d;
    d.Name = AnsiString(name);
    d.DataType = type;
    d.Size = size;
    return d;
}

// A DataSet field carries its child definitions in Nested. The decoder refuses a DataSet field
// without them, and refuses them on any other type, so nested definitions are only built here.
PacketFieldDef NestedDef(std::string_view name, PacketFieldDefs nested) {
    PacketFieldDef d = Def(name, FT::DataSet);
    d.Nested = std::move(nested);
    return d;
}

// The tree with the element at path (indices from each array's low bound) replaced by value.
Variant ReplaceAt(const Variant& tree, const std::vector<int>& path, std::size_t at,
                  const Variant& value) {
    // Once the path is used up, the value stands for the whole subtree at that point, so an empty
    // path returns the value itself.
    if (at == path.size())
        return value;
    Variant copy = tree;
    // Path entries are offsets from each array's own low bound, so 0 always means the first
    // element. For example, path {5, 1, 0} on the sample packet takes the body, then its second
    // row, then that row's ID value.
    const int i = VarArrayLowBound(tree, 1) + path[at];
    // Rebuilds each level on the way back up, so only the elements along the path differ from the
    // tree given.
    copy.PutElement({i}, ReplaceAt(tree[i], path, at + 1, value));
    return copy;
}

Variant Replace(const Variant& tree, std::initializer_list<int> path, const Variant& value) {
    // Starts the walk at the outermost array.
    return ReplaceAt(tree, std::vector<int>(path), 0, value);
}

// ID Integer, NAME String(4), KIDS DataSet of QTY Smallint.
PacketFieldDefs SampleDefs() {
    // NAME's size of 4 counts bytes in the refusal tests: "abcde" and three GBK characters (six
    // bytes) are both too long for it.
    return {Def("ID", FT::Integer), Def("NAME", FT::String, 4),
            NestedDef("KIDS", {Def("QTY", FT::Smallint)})};
}

DataPacket SamplePacket() {
    DataPacket p;
    p.Defs = SampleDefs();
    // Nested rows sit in the KIDS field as an already encoded row tree. The second row has a Null
    // NAME and an empty nested row set, so both null and empty nesting are covered.
    p.Rows = {{Variant(1), Variant("ab"), EncodePacketRows({{Variant(SmallInt{3})}})},
              {Variant(2), Variant::Null(), EncodePacketRows({})}};
    return p;
}

} // namespace

// Every carried field type: a value and a null survive the round trip with the canonical type.
TEST(DataPacket, RoundTripsEveryFieldType) {
    // One field per case: its type, its size (used only where the type needs one) and a value at
    // or near that type's edge.
    struct Case {
        FT type;
        int size;
        Variant value;
    };
    // "中文" in cp936 is two two-byte characters, so it fills a String(4) exactly. The numeric cases
    // sit at the ends of their ranges, such as -32768 and Int64's minimum.
    const Case cases[] = {
        {FT::String, 10, Variant("abc")},
        {FT::String, 4, Variant("中文"_cp936)},
        {FT::String, 1, Variant("")},
        {FT::FixedChar, 3, Variant("A  ")},
        {FT::WideString, 2, Variant(u"\u4e2d\u6587")},
        {FT::Smallint, 0, Variant(SmallInt{-32768})},
        {FT::Integer, 0, Variant(Integer{2147483647})},
        {FT::Word, 0, Variant(Integer{65535})},
        {FT::AutoInc, 0, Variant(Integer{7})},
        {FT::Largeint, 0, Variant(std::numeric_limits<Int64>::min())},
        {FT::Boolean, 0, Variant(true)},
        {FT::Float, 0, Variant(-1.25e300)},
        {FT::Currency, 0, Variant(Currency::fromScaled(-123456789))},
        {FT::BCD, 0, Variant(Currency::fromScaled(10000))},
        {FT::Date, 0, VarFromDateTime(45000.0)},
        {FT::Time, 0, VarFromDateTime(0.75)},
        {FT::DateTime, 0, VarFromDateTime(-700000.5)},
        {FT::Bytes, 3, Variant(std::string_view("\x00\xff\x01", 3))},
        {FT::VarBytes, 8, Variant(std::string_view("\x00", 1))},
        {FT::Blob, 0, Variant(std::string(100000, '\x80'))},
        {FT::Memo, 0, Variant("line1\r\nline2")},
        {FT::Graphic, 0, Variant("GIF")},
        {FT::FmtMemo, 0, Variant("{\\rtf}")},
        {FT::TypedBinary, 0, Variant("x")},
        {FT::OraBlob, 0, Variant("y")},
        {FT::OraClob, 0, Variant("z")},
        {FT::Guid, 38, Variant("{00000000-0000-0000-0000-000000000000}")},
        {FT::Variant, 0, Variant(3.5f)},
    };
    DataPacket p;
    PacketRow values, nulls;
    // Fields are named F0, F1 and so on, so the names stay distinct; the decoder refuses duplicate
    // names even when they differ only in case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        p.Defs.push_back(Def("F" + std::to_string(i), cases[i].type, cases[i].size));
        values.push_back(cases[i].value);
        nulls.push_back(Variant::Null());
    }
    // The second row is all Null, so every type is also checked for carrying a null. MoreRows is
    // set so that the flags field is checked too.
    p.Rows = {values, nulls};
    p.Flags = PacketFlags::MoreRows;

    const auto r = DataPacket::Decode(p.Encode());
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_TRUE(r.Packet == p);
    EXPECT_TRUE(r.Packet.MoreRows());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(PacketFieldTypeName(cases[i].type));
        // PacketValueType gives the Variant type a field of that kind decodes to. varEmpty is
        // taken as no single type to check, as for the Variant field holding a float.
        const TVarType expected = PacketValueType(cases[i].type);
        if (expected != varEmpty) {
            EXPECT_EQ(r.Packet.Rows[0][i].Type(), expected);
        }
        EXPECT_TRUE(r.Packet.Rows[1][i].IsNull());
    }
}

// Sets each definition attribute away from its default, and adds a BCD field with precision and
// scale, so their encoding is compared by packet equality.
TEST(DataPacket, RoundTripsDefinitionAttributesAndNestedRows) {
    DataPacket p = SamplePacket();
    p.Defs[0].Required = true;
    p.Defs[0].ReadOnly = true;
    p.Defs[1].Hidden = true;
    p.Defs[0].ProviderFlags = PacketProviderFlags::All;
    p.Defs[1].ProviderFlags = 0;
    p.Defs.push_back(Def("AMT", FT::BCD));
    p.Defs.back().Precision = 18;
    p.Defs.back().Scale = 4;
    // Every row must hold one value per field, or decoding refuses it with FieldCount, so each row
    // gets a Null for AMT.
    for (PacketRow& row : p.Rows)
        row.push_back(Variant::Null());
    const auto r = DataPacket::Decode(p.Encode());
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_TRUE(r.Packet == p);
    // Flags were never set on this packet, so MoreRows must read as false.
    EXPECT_FALSE(r.Packet.MoreRows());

    // Decoded rows keep a DataSet field still encoded; decoding it needs the nested definitions of
    // that field.
    const auto kids = DecodePacketRows(r.Packet.Defs[2].Nested, r.Packet.Rows[0][2]);
    ASSERT_TRUE(kids.Ok());
    ASSERT_EQ(kids.Packet.size(), 1u);
    EXPECT_EQ(kids.Packet[0][0].AsInteger(), 3);
}

// Moving a packet into its encoding, and encoding around definitions encoded once, give the
// same tree as the copying encoder.
TEST(DataPacket, MovingEncodersMatchTheCopyingOne) {
    // The cases are the sample packet, the sample with a flag, a 50-row packet whose float column
    // is Null on even rows, definitions with no rows, and a wholly default packet.
    DataPacket withFlags = SamplePacket();
    withFlags.Flags = PacketFlags::MoreRows;
    DataPacket wide;
    wide.Defs = {Def("S", FT::String, 20), Def("W", FT::WideString, 4), Def("N", FT::Float)};
    for (int r = 0; r < 50; ++r)
        wide.Rows.push_back({Variant("row " + std::to_string(r)), Variant(u"\u4e2d"),
                             r % 2 ? Variant(r / 4.0) : Variant::Null()});
    const DataPacket cases[] = {SamplePacket(), withFlags, wide, DataPacket{SampleDefs(), {}, 0},
                                DataPacket{}};
    for (const DataPacket& p : cases) {
        const Variant copied = p.Encode();
        DataPacket moving = p;
        // Encoding from an rvalue may give its values away, but it must still build the same tree
        // as the copying encoder.
        EXPECT_TRUE(VarTreeEqual(std::move(moving).Encode(), copied));
        EXPECT_TRUE(VarTreeEqual(
            EncodeDataPacket(EncodePacketDefs(p.Defs), EncodePacketRows(p.Rows), p.Flags), copied));
        std::vector<PacketRow> rows = p.Rows;
        // Encoding moved rows must match encoding the same rows by copy.
        EXPECT_TRUE(VarTreeEqual(EncodePacketRows(std::move(rows)), EncodePacketRows(p.Rows)));
        const auto r = DataPacket::Decode(copied);
        ASSERT_TRUE(r.Ok()) << r.Description();
        EXPECT_TRUE(r.Packet == p);
    }
}

// Decoding a packet given away decodes as Decode does, refuses what Decode refuses with the
// same reason and place, and leaves the values of any other holder of its arrays as they were.
TEST(DataPacket, DecodingAGivenAwayPacketMatchesDecode) {
    // Texts of several kinds plus a nested text field, so a taking decoder has strings both in
    // rows and in nested rows to give away.
    DataPacket texts;
    texts.Defs = {Def("S", FT::String, 6), Def("M", FT::Memo), Def("N", FT::Integer),
                  NestedDef("KIDS", {Def("T", FT::String, 3)})};
    for (int r = 0; r < 4; ++r)
        texts.Rows.push_back({Variant("r" + std::to_string(r)), Variant(std::string(40, 'm')),
                              Variant(r), EncodePacketRows({{Variant("k" + std::to_string(r))}})});
    const Variant good = texts.Encode();
    // After three good packets, each case puts one fault at one place. {5,1,0} holds a 7-character
    // text for S(6). {5,2,2} holds text in N. {5,0,3} holds a nested row over T's size of 3. {5,3}
    // turns a row into a scalar, {5} turns the body into text, and {0} is a bad magic. A short
    // array and a scalar end the list.
    const Variant cases[] = {
        good,
        SamplePacket().Encode(),
        DataPacket{SampleDefs(), {}, PacketFlags::MoreRows}.Encode(),
        Replace(good, {5, 1, 0}, Variant("toolong")),
        Replace(good, {5, 2, 2}, Variant("text")),
        Replace(good, {5, 0, 3}, VarArrayOf({VarArrayOf({Variant("long")})})),
        Replace(good, {5, 3}, Variant(7)),
        Replace(good, {5}, Variant("rows")),
        Replace(good, {0}, Variant("XYZ")),
        VarArrayOf({Variant("KDP")}),
        Variant(12),
    };
    for (const Variant& packet : cases) {
        const auto expected = DataPacket::Decode(packet);
        // Another holder shares every array of the packet given away.
        const Variant kept = packet;
        // given starts as a copy of kept and is then moved into the decoder, so the decoder holds
        // arrays that kept also holds.
        Variant given = packet;
        const auto got = DecodeDataPacketTaking(std::move(given));
        EXPECT_EQ(got.Error, expected.Error);
        EXPECT_EQ(got.Description(), expected.Description());
        EXPECT_TRUE(got.Packet == expected.Packet);
        // Decoding kept afterwards must give the same answer, which shows the taking decoder left
        // the values seen through kept unchanged.
        const auto again = DataPacket::Decode(kept);
        EXPECT_EQ(again.Description(), expected.Description());
        EXPECT_TRUE(again.Packet == expected.Packet);
        // Rows handed out one at a time: the same refusals, the same rows on success.
        std::vector<PacketRow> sunk;
        // With a sink, each decoded row goes to the callback and is not stored, so the result's
        // Rows must stay empty.
        const auto streamed = DecodeDataPacketTaking(
            Variant(packet), [&](const PacketFieldDefs& defs, std::span<Variant> row) {
                // A refused data packet decodes with no definitions, so the definitions are
                // compared only when Decode succeeds.
                if (expected.Ok()) {
                    EXPECT_TRUE(defs == expected.Packet.Defs);
                }
                // Copies the row's values out of the span; the next test moves them out instead.
                sunk.emplace_back(row.begin(), row.end());
            });
        EXPECT_EQ(streamed.Error, expected.Error);
        EXPECT_EQ(streamed.Description(), expected.Description());
        EXPECT_TRUE(streamed.Packet.Rows.empty());
        if (expected.Ok()) {
            EXPECT_TRUE(streamed.Packet.Defs == expected.Packet.Defs);
            EXPECT_EQ(streamed.Packet.Flags, expected.Packet.Flags);
            EXPECT_TRUE(PacketRowsEqual(sunk, expected.Packet.Rows));
        }
    }
    // A packet nobody else holds gives its texts away.
    const auto alone = DecodeDataPacketTaking(texts.Encode());
    ASSERT_TRUE(alone.Ok()) << alone.Description();
    EXPECT_TRUE(alone.Packet == texts);
}

// The rows of a packet given away, decoded where they lie for a sink: for every field kind,
// values already canonical, values of another type, Empty, Null, texts at and over their size
// and values refused, the same rows and the same refusals as Decode.
TEST(DataPacket, RowsDecodedInPlaceMatchDecodeForEveryFieldKind) {
    // Each column pairs a field kind with a value. Some values already have the canonical type;
    // others have another type the field accepts, such as an Int64 for a Smallint or a double for
    // a Currency.
    struct Column {
        FT type;
        int size;
        Variant value;
    };
    const Column columns[] = {
        {FT::String, 3, Variant("abc")},
        {FT::FixedChar, 2, Variant("A ")},
        {FT::Bytes, 2, Variant(std::string_view("\x00\xff", 2))},
        {FT::VarBytes, 4, Variant("")},
        {FT::Guid, 38, Variant(std::string(38, '0'))},
        {FT::WideString, 2, Variant(u"\u4e2d")},
        {FT::Memo, 0, Variant(std::string(300, 'm'))},
        {FT::Blob, 0, Variant("b")},
        {FT::Smallint, 0, Variant(Int64{-5})},
        {FT::Integer, 0, Variant(std::uint8_t{200})},
        {FT::Word, 0, Variant(Integer{65535})},
        {FT::Largeint, 0, Variant(Integer{-9})},
        {FT::Boolean, 0, Variant(false)},
        {FT::Float, 0, Variant(2.5)},
        {FT::Float, 0, Variant(Integer{4})},
        {FT::Float, 0, Variant(0.5f)},
        {FT::Currency, 0, Variant(1.23456)},
        {FT::BCD, 0, Variant(Integer{-3})},
        {FT::Date, 0, Variant(45000.0)},
        {FT::DateTime, 0, VarFromDateTime(36526.25)},
        {FT::Variant, 0, Variant(7)},
    };
    DataPacket p;
    PacketRow values, nulls, empties;
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        p.Defs.push_back(Def("F" + std::to_string(i), columns[i].type, columns[i].size));
        values.push_back(columns[i].value);
        nulls.push_back(Variant::Null());
        empties.push_back(Variant());
    }
    // The fourth row repeats the first and is the one each faulty case changes, so three rows
    // reach the sink before the refusal.
    p.Rows = {values, nulls, empties, values};
    const Variant good = p.Encode();
    std::vector<Variant> cases = {good};
    // Each column in turn given a value it refuses (too long, or of the wrong type).
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        const Column& c = columns[i];
        // A sized non-wide field gets text one byte over its size; for example, Guid(38) gets 39
        // characters. Memo and Blob get an integer, and every other field, WideString included,
        // gets a one-element array.
        const Variant bad = c.size > 0 && c.type != FT::WideString
                                ? Variant(std::string(static_cast<std::size_t>(c.size) + 1, 'x'))
                            : c.type == FT::String || c.type == FT::Memo || c.type == FT::Blob
                                ? Variant(1)
                                : VarArrayOf({Variant(1)});
        // Path {5, 3, i} is column i of the fourth row.
        cases.push_back(Replace(good, {5, 3, static_cast<int>(i)}, bad));
    }
    for (const Variant& packet : cases) {
        const auto expected = DataPacket::Decode(packet);
        std::vector<PacketRow> sunk;
        const auto streamed = DecodeDataPacketTaking(
            Variant(packet), [&](const PacketFieldDefs&, std::span<Variant> row) {
                // The sink moves the values out of the span; this is allowed because the rows are
                // decoded in place in a packet that was given away.
                sunk.emplace_back(std::make_move_iterator(row.begin()),
                                  std::make_move_iterator(row.end()));
            });
        // Descriptions are compared even on refusal, so a taking decode must stop with the same
        // reason and place as Decode.
        EXPECT_EQ(streamed.Description(), expected.Description());
        if (expected.Ok()) {
            ASSERT_TRUE(streamed.Ok());
            EXPECT_TRUE(PacketRowsEqual(sunk, expected.Packet.Rows));
        }
    }
    // cases[0] must still decode after all the taking decodes of its copies, so moving values out
    // of those copies left the good tree intact.
    EXPECT_TRUE(DataPacket::Decode(cases[0]).Ok());
}

// A receiver's memo of the last definitions: each packet of a sequence whose definitions stay,
// change in every property, fail or meet other limits decodes as without the memo.
TEST(DataPacket, DefinitionsTakenFromTheMemoMatchDecodingThem) {
    // Encodes the sample packet after the callback has changed its definitions, so each step
    // differs from the sample only in that change.
    const auto packetWith = [](const std::function<void(PacketFieldDefs&)>& change) {
        DataPacket p = SamplePacket();
        change(p.Defs);
        return p.Encode();
    };
    const Variant base = SamplePacket().Encode();
    // Reuses element 4 of base, its very definitions array, with freshly encoded rows and zero
    // flags, so the memo meets identical definitions.
    const Variant sharedDefs = EncodeDataPacket(base[4], EncodePacketRows(SamplePacket().Rows), 0);
    struct Step {
        const char* name;
        Variant packet;
        PacketLimits limits;
    };
    // MaxFieldSize 3 is below NAME's size of 4, so the step using it shows that definitions
    // matched from the memo are still held to the limits of each call.
    PacketLimits narrow;
    narrow.MaxFieldSize = 3;
    // The order matters: each step meets whatever the previous step left in the memo. "back to the
    // first" comes after a refused packet, and "the first again" comes after a packet decoded
    // under narrower limits.
    const Step steps[] = {
        {"first", base, {}},
        {"the same array of definitions", sharedDefs, {}},
        {"equal definitions anew", SamplePacket().Encode(), {}},
        {"renamed", packetWith([](PacketFieldDefs& d) { d[1].Name = "TITLE"; }), {}},
        {"renamed in case only", packetWith([](PacketFieldDefs& d) { d[1].Name = "Name"; }), {}},
        {"retyped", packetWith([](PacketFieldDefs& d) { d[0].DataType = FT::Largeint; }), {}},
        {"resized", packetWith([](PacketFieldDefs& d) { d[1].Size = 8; }), {}},
        {"required", packetWith([](PacketFieldDefs& d) { d[0].Required = true; }), {}},
        {"flags", packetWith([](PacketFieldDefs& d) { d[1].ProviderFlags = 0; }), {}},
        {"nested retyped",
         packetWith([](PacketFieldDefs& d) { d[2].Nested[0].DataType = FT::Integer; }),
         {}},
        {"duplicate names", packetWith([](PacketFieldDefs& d) { d[1].Name = "id"; }), {}},
        {"back to the first", base, {}},
        {"narrower limits", base, narrow},
        {"the first again", base, {}},
    };
    // One memo is kept across all steps, as a receiver would keep it across packets.
    PacketDefsMemo memo;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto expected = DataPacket::Decode(step.packet, step.limits);
        std::vector<PacketRow> sunk;
        const auto got = DecodeDataPacketTaking(
            Variant(step.packet),
            [&](const PacketFieldDefs&, std::span<Variant> row) {
                sunk.emplace_back(row.begin(), row.end());
            },
            memo, step.limits);
        EXPECT_EQ(got.Description(), expected.Description());
        if (expected.Ok()) {
            ASSERT_TRUE(got.Ok());
            EXPECT_TRUE(got.Packet.Defs == expected.Packet.Defs);
            EXPECT_TRUE(PacketRowsEqual(sunk, expected.Packet.Rows));
        }
    }
}

// Accepted values of another Variant type come out in the field type's canonical type.
TEST(DataPacket, CanonicalisesAcceptedValues) {
    struct Case {
        FT type;
        Variant in;
        Variant out;
    };
    // Currency keeps four decimals: 1.23456 becomes 12345.6 and rounds to scaled 12346. The
    // integer -3 in a BCD field becomes scaled -30000. An Empty row value comes out as Null.
    const Case cases[] = {
        {FT::Integer, Variant(std::uint8_t{200}), Variant(Integer{200})},
        {FT::Smallint, Variant(Int64{-5}), Variant(SmallInt{-5})},
        {FT::Largeint, Variant(Integer{-9}), Variant(Int64{-9})},
        {FT::Float, Variant(Integer{4}), Variant(4.0)},
        {FT::Float, Variant(0.5f), Variant(0.5)},
        {FT::Currency, Variant(1.23456), Variant(Currency::fromScaled(12346))},
        {FT::BCD, Variant(Integer{-3}), Variant(Currency::fromScaled(-30000))},
        {FT::DateTime, Variant(36526.25), VarFromDateTime(36526.25)},
        {FT::Integer, Variant(), Variant::Null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PacketFieldTypeName(c.type));
        DataPacket p;
        p.Defs = {Def("F", c.type)};
        p.Rows = {{c.in}};
        const auto r = DataPacket::Decode(p.Encode());
        ASSERT_TRUE(r.Ok()) << r.Description();
        // VarTreeEqual also compares Variant types, so a value of the right amount but a different
        // type fails here.
        EXPECT_TRUE(VarTreeEqual(r.Packet.Rows[0][0], c.out))
            << VarTypeAsText(r.Packet.Rows[0][0].Type());
    }
}

TEST(DataPacket, AcceptsRowsWithOtherBoundsAndElementTypes) {
    // A row with bounds 1 to 2 rather than 0 to 1 must decode like any other row.
    Variant row = VarArrayCreate({1, 2}, varVariant);
    row.PutElement({1}, Variant(5));
    row.PutElement({2}, Variant("x"));
    // A row may be a typed integer array rather than an array of Variants.
    Variant typed = VarArrayCreate({0, 1}, varInteger);
    typed.PutElement({0}, 1);
    typed.PutElement({1}, 2);
    DataPacket p;
    p.Defs = {Def("A", FT::Integer), Def("B", FT::String, 1)};
    // The body becomes a one-row array holding the row with other bounds.
    Variant packet = Replace(p.Encode(), {5}, VarArrayOf({row}));
    auto r = DataPacket::Decode(packet);
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_EQ(r.Packet.Rows[0][1].AsString(), "x");

    p.Defs = {Def("A", FT::Integer), Def("B", FT::Integer)};
    r = DataPacket::Decode(Replace(p.Encode(), {5}, VarArrayOf({typed})));
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_EQ(r.Packet.Rows[0][1].AsInteger(), 2);
}

TEST(DataPacket, DeltaRoundTripsEachUpdateKind) {
    DeltaPacket d;
    d.Defs = SampleDefs();
    const Variant noKids = Variant::Null();
    // Modify: NAME changed, ID unassigned, KIDS with a nested insert.
    DeltaEntry modify{
        PacketUpdateKind::Modify,
        {Variant(1), Variant("ab"), noKids},
        {Variant(), Variant("cd"),
         EncodeDeltaEntries({{PacketUpdateKind::Insert, {}, {Variant(SmallInt{9})}}})}};
    // Modify to null: Null is a value, Empty is "unchanged".
    DeltaEntry toNull{PacketUpdateKind::Modify,
                      {Variant(2), Variant("x"), noKids},
                      {Variant(), Variant::Null(), Variant()}};
    // An Insert carries only new values and a Delete only old values; both check that the missing
    // side decodes as an empty vector.
    DeltaEntry insert{PacketUpdateKind::Insert, {}, {Variant(3), Variant("new"), noKids}};
    DeltaEntry remove{PacketUpdateKind::Delete, {Variant(4), Variant::Null(), noKids}, {}};
    d.Entries = {modify, toNull, insert, remove};

    const auto r = DeltaPacket::Decode(d.Encode());
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_TRUE(r.Packet == d);
    EXPECT_TRUE(r.Packet.Entries[0].NewValues[0].IsEmpty());
    EXPECT_TRUE(r.Packet.Entries[1].NewValues[1].IsNull());
    EXPECT_TRUE(r.Packet.Entries[2].OldValues.empty());
    EXPECT_TRUE(r.Packet.Entries[3].NewValues.empty());
    // A nested delta stays encoded after decoding and is decoded with the nested field's
    // definitions.
    const auto nested = DecodeDeltaEntries(d.Defs[2].Nested, r.Packet.Entries[0].NewValues[2]);
    ASSERT_TRUE(nested.Ok()) << nested.Description();
    ASSERT_EQ(nested.Packet.size(), 1u);
    EXPECT_EQ(nested.Packet[0].Kind, PacketUpdateKind::Insert);
}

// Without field definitions every row is empty: what decodes must encode to a packet that
// decodes to the same entries and the same tree, for each kind and for the errors packet.
TEST(DataPacket, PacketsWithoutFieldsRoundTrip) {
    // Each entry here is an array of kind, old values and new values. From the cases below, 0 is
    // modify, 1 is insert and 2 is delete, and a side that is absent is Empty.
    const Variant noRow = Variant();
    const Variant emptyRow = VarArrayOf(std::span<const Variant>());
    auto delta = [](const Variant& entry) {
        // Built by hand with an empty definitions array, so no encoder decides how rows without
        // fields look in the tree.
        return VarArrayOf({Variant(AnsiString(kDataPacketMagic)), Variant(1), Variant(2),
                           Variant(0), VarArrayOf(std::span<const Variant>()),
                           VarArrayOf({entry})});
    };
    const struct {
        const char* label;
        Variant tree;
    } deltas[] = {
        {"delete", delta(VarArrayOf({Variant(2), emptyRow, noRow}))},
        {"modify", delta(VarArrayOf({Variant(0), emptyRow, emptyRow}))},
        {"insert", delta(VarArrayOf({Variant(1), noRow, emptyRow}))},
    };
    for (const auto& c : deltas) {
        SCOPED_TRACE(c.label);
        const auto first = DeltaPacket::Decode(c.tree);
        ASSERT_TRUE(first.Ok()) << first.Description();
        // The hand-built tree need not match, but once decoded and re-encoded the tree must be
        // stable: a second round gives equal entries and the identical tree.
        const Variant encoded = first.Packet.Encode();
        const auto second = DeltaPacket::Decode(encoded);
        ASSERT_TRUE(second.Ok()) << second.Description();
        EXPECT_TRUE(second.Packet == first.Packet);
        EXPECT_TRUE(VarTreeEqual(second.Packet.Encode(), encoded));
    }

    ErrorsPacket errors;
    // An errors entry with no definitions and no current values must also survive the round trip
    // exactly.
    errors.Entries = {{0, "Key violation", 3, 0, "", {}}};
    const Variant encoded = errors.Encode();
    const auto back = ErrorsPacket::Decode(encoded);
    ASSERT_TRUE(back.Ok()) << back.Description();
    EXPECT_TRUE(back.Packet == errors);
    EXPECT_TRUE(VarTreeEqual(back.Packet.Encode(), encoded));
}

TEST(DataPacket, DeltaInsertReadsEmptyAsNull) {
    DeltaPacket d;
    d.Defs = {Def("ID", FT::Integer), Def("NAME", FT::String, 4)};
    // An Empty new value on an Insert decodes as Null, unlike on a Modify, where it means
    // unchanged.
    d.Entries = {{PacketUpdateKind::Insert, {}, {Variant(1), Variant()}}};
    const auto r = DeltaPacket::Decode(d.Encode());
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_TRUE(r.Packet.Entries[0].NewValues[1].IsNull());
}

TEST(DataPacket, ErrorsPacketRoundTrips) {
    ErrorsPacket e;
    e.Defs = {Def("ID", FT::Integer), Def("NAME", FT::String, 8)};
    // The first value of an entry is the delta index checked for being negative, and the last
    // holds the current values, which the second entry leaves empty.
    e.Entries = {
        {0, "Record changed by another user", 1, 0, "UPDATE T", {Variant(1), Variant("now")}},
        {3, "Key violation", 3, 17, "", {}}};
    const auto r = ErrorsPacket::Decode(e.Encode());
    ASSERT_TRUE(r.Ok()) << r.Description();
    EXPECT_TRUE(r.Packet == e);
    EXPECT_TRUE(r.Packet.Entries[1].CurValues.empty());
}

// Malformed packets: each refused with its reason and the place of the fault.
TEST(DataPacket, RefusesMalformedPackets) {
    enum Decoder { Data, Delta, Errors };
    const Variant data = SamplePacket().Encode();
    DeltaPacket sampleDelta;
    sampleDelta.Defs = SampleDefs();
    sampleDelta.Entries = {{PacketUpdateKind::Insert, {}, {Variant(1), Variant("a"), Variant()}}};
    const Variant delta = sampleDelta.Encode();
    ErrorsPacket sampleErrors;
    sampleErrors.Defs = SampleDefs();
    sampleErrors.Entries = {{0, "m", 1, 0, "c", {}}};
    const Variant errors = sampleErrors.Encode();

    // Definitions nested eleven levels deep.
    PacketFieldDef deep = Def("LEAF", FT::Integer);
    for (int i = 0; i < 10; ++i)
        deep = NestedDef("N" + std::to_string(i), {deep});
    DataPacket tooDeep;
    tooDeep.Defs = {deep};

    struct Case {
        const char* name;
        Decoder decoder;
        Variant packet;
        PacketError error;
        const char* path;
    };
    // From the paths, a packet's elements 0, 1, 3, 4 and 5 are reported as magic, version, flags,
    // defs and body. A definition's elements 0, 1, 2, 4 and 7 hold the name, type, size, provider
    // flags and nested definitions.
    const Case cases[] = {
        {"not an array", Data, Variant(5), PacketError::NotAnArray, ""},
        {"empty array", Data, VarArrayOf({}), PacketError::BadShape, ""},
        {"bad magic", Data, Replace(data, {0}, Variant("XYZ")), PacketError::BadMagic, "magic"},
        {"wrong version", Data, Replace(data, {1}, Variant(2)), PacketError::WrongVersion,
         "version"},
        {"version as text", Data, Replace(data, {1}, Variant("1")), PacketError::WrongVersion,
         "version"},
        {"delta given to the data decoder", Data, delta, PacketError::WrongKind, "kind"},
        {"data given to the errors decoder", Errors, data, PacketError::WrongKind, "kind"},
        {"unknown flag", Data, Replace(data, {3}, Variant(4)), PacketError::OutOfRange, "flags"},
        {"flags on a delta", Delta, Replace(delta, {3}, Variant(1)), PacketError::OutOfRange,
         "flags"},
        {"extra element", Data,
         VarArrayOf({data[0], data[1], data[2], data[3], data[4], data[5], Variant()}),
         PacketError::BadShape, ""},
        {"defs not an array", Data, Replace(data, {4}, Variant("ID")), PacketError::NotAnArray,
         "defs"},
        {"short field definition", Data, Replace(data, {4, 0}, VarArrayOf({Variant("ID")})),
         PacketError::BadShape, "defs[0]"},
        {"empty field name", Data, Replace(data, {4, 0, 0}, Variant("")), PacketError::BadFieldDef,
         "defs[0][0]"},
        {"unsupported field type", Data,
         Replace(data, {4, 0, 1}, Variant(static_cast<int>(FT::Cursor))), PacketError::BadFieldDef,
         "defs[0][1]"},
        {"field type beyond the enumeration", Data, Replace(data, {4, 0, 1}, Variant(99)),
         PacketError::BadFieldDef, "defs[0][1]"},
        {"string field without size", Data, Replace(data, {4, 1, 2}, Variant(0)),
         PacketError::BadFieldDef, "defs[1][2]"},
        {"field size over the limit", Data, Replace(data, {4, 1, 2}, Variant(70000)),
         PacketError::OutOfRange, "defs[1][2]"},
        {"unknown provider flag", Data, Replace(data, {4, 0, 4}, Variant(16)),
         PacketError::OutOfRange, "defs[0][4]"},
        {"duplicate field name", Data, Replace(data, {4, 1, 0}, Variant("id")),
         PacketError::BadFieldDef, "defs[1]"},
        {"nested fields on a plain field", Data, Replace(data, {4, 0, 7}, data[4][2][7]),
         PacketError::BadFieldDef, "defs[0][7]"},
        {"dataset field without nested fields", Data, Replace(data, {4, 2, 7}, Variant()),
         PacketError::BadFieldDef, "defs[2][7]"},
        {"nested too deep", Data, tooDeep.Encode(), PacketError::TooDeep,
         "defs[0][7][0][7][0][7][0][7][0][7][0][7][0][7][0][7][0][7]"},
        {"rows not an array", Data, Replace(data, {5}, Variant::Null()), PacketError::NotAnArray,
         "body"},
        {"short row", Data, Replace(data, {5, 1}, VarArrayOf({Variant(2), Variant()})),
         PacketError::FieldCount, "body[1]"},
        {"row as a 2-D array", Data,
         Replace(data, {5, 0}, VarArrayCreate({0, 2, 0, 0}, varVariant)), PacketError::NotAnArray,
         "body[0]"},
        {"string in an integer field", Data, Replace(data, {5, 0, 0}, Variant("1")),
         PacketError::TypeMismatch, "body[0][0]"},
        {"boolean in an integer field", Data, Replace(data, {5, 0, 0}, Variant(true)),
         PacketError::TypeMismatch, "body[0][0]"},
        {"integer in a string field", Data, Replace(data, {5, 0, 1}, Variant(1)),
         PacketError::TypeMismatch, "body[0][1]"},
        {"string over its field size", Data, Replace(data, {5, 0, 1}, Variant("abcde")),
         PacketError::TooLong, "body[0][1]"},
        {"GBK text over its field size in bytes", Data,
         Replace(data, {5, 0, 1}, Variant("中文字"_cp936)), PacketError::TooLong, "body[0][1]"},
        {"integer overflow", Data, Replace(data, {5, 0, 0}, Variant(Int64{1} << 40)),
         PacketError::OutOfRange, "body[0][0]"},
        {"nested value of the wrong type", Data, Replace(data, {5, 0, 2, 0, 0}, Variant(70000)),
         PacketError::OutOfRange, "body[0][2][0][0]"},
        {"scalar in a dataset field", Data, Replace(data, {5, 0, 2}, Variant(1)),
         PacketError::TypeMismatch, "body[0][2]"},
        {"delta entry of unknown kind", Delta, Replace(delta, {5, 0, 0}, Variant(3)),
         PacketError::OutOfRange, "body[0][0]"},
        {"insert with old values", Delta, Replace(delta, {5, 0, 1}, delta[5][0][2]),
         PacketError::BadShape, "body[0][1]"},
        {"modify without old values", Delta, Replace(delta, {5, 0, 0}, Variant(0)),
         PacketError::BadShape, "body[0][1]"},
        {"delete with new values", Delta,
         Replace(Replace(delta, {5, 0, 0}, Variant(2)), {5, 0, 1}, delta[5][0][2]),
         PacketError::BadShape, "body[0][2]"},
        {"old values of a nested dataset", Delta,
         Replace(Replace(Replace(delta, {5, 0, 0}, Variant(0)), {5, 0, 1}, delta[5][0][2]),
                 {5, 0, 1, 2}, VarArrayOf({})),
         PacketError::TypeMismatch, "body[0][1][2]"},
        {"short error entry", Errors, Replace(errors, {5, 0}, VarArrayOf({Variant(0)})),
         PacketError::BadShape, "body[0]"},
        {"negative delta index", Errors, Replace(errors, {5, 0, 0}, Variant(-1)),
         PacketError::OutOfRange, "body[0][0]"},
        {"current values of the wrong width", Errors,
         Replace(errors, {5, 0, 5}, VarArrayOf({Variant(1)})), PacketError::FieldCount,
         "body[0][5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketError error = PacketError::None;
        AnsiString path, description;
        switch (c.decoder) {
        case Data: {
            const auto r = DataPacket::Decode(c.packet);
            error = r.Error, path = r.Path, description = r.Description();
            // Only the data decoder is checked for leaving its packet empty on refusal.
            EXPECT_TRUE(r.Packet.Rows.empty() && r.Packet.Defs.empty());
            break;
        }
        case Delta: {
            const auto r = DeltaPacket::Decode(c.packet);
            error = r.Error, path = r.Path, description = r.Description();
            break;
        }
        case Errors: {
            const auto r = ErrorsPacket::Decode(c.packet);
            error = r.Error, path = r.Path, description = r.Description();
            break;
        }
        }
        EXPECT_EQ(error, c.error) << description;
        EXPECT_EQ(path, c.path) << description;
        // Every refusal must carry a description, checked apart from its error and path.
        EXPECT_FALSE(description.empty());
    }
}

TEST(DataPacket, RefusalMessagesNameTheFault) {
    const Variant data = SamplePacket().Encode();
    // Descriptions read as the path, then a colon, then text naming the field, its type and the
    // offending value's type.
    const auto mismatch = DataPacket::Decode(Replace(data, {5, 1, 0}, Variant("x")));
    EXPECT_EQ(mismatch.Description(),
              "body[1][0]: field ID of type Integer cannot hold a value of type String");
    const auto version = DataPacket::Decode(Replace(data, {1}, Variant(9)));
    EXPECT_EQ(version.Description(), "version: packet version 9 is not supported (expected 1)");
    const auto count = DataPacket::Decode(Replace(data, {5, 0}, VarArrayOf({Variant(1)})));
    EXPECT_EQ(count.Description(), "body[0]: a row has 1 values for 3 fields");
}

// The limits carry over between calls: MaxBlobBytes stays 11 when MaxFields is set to 0.
TEST(DataPacket, LimitsAreConfigurable) {
    DataPacket p;
    p.Defs = {Def("M", FT::Memo)};
    p.Rows = {{Variant(std::string(11, 'm'))}};
    PacketLimits limits;
    limits.MaxBlobBytes = 10;
    // An 11-byte memo over a 10-byte limit is refused; at 11 it passes, so the limit allows values
    // of exactly its size.
    EXPECT_EQ(DataPacket::Decode(p.Encode(), limits).Error, PacketError::TooLong);
    limits.MaxBlobBytes = 11;
    EXPECT_TRUE(DataPacket::Decode(p.Encode(), limits).Ok());
    limits.MaxFields = 0;
    // One field against a MaxFields of 0 is refused as TooMany.
    EXPECT_EQ(DataPacket::Decode(p.Encode(), limits).Error, PacketError::TooMany);
}

TEST(DataPacket, VarTreeEqualIsExact) {
    const double nan = std::nan("");
    // Unlike ==, a NaN equals itself here, so round trips of NaN floats compare equal.
    EXPECT_TRUE(VarTreeEqual(Variant(nan), Variant(nan)));
    EXPECT_FALSE(VarTreeEqual(Variant(1), Variant(1.0))) << "types differ";
    EXPECT_FALSE(VarTreeEqual(Variant(), Variant::Null()));
    EXPECT_FALSE(VarTreeEqual(Variant("a"), Variant("A")));
    EXPECT_TRUE(VarTreeEqual(VarArrayOf({Variant(1), VarArrayOf({Variant("x")})}),
                             VarArrayOf({Variant(1), VarArrayOf({Variant("x")})})));
    EXPECT_FALSE(VarTreeEqual(VarArrayOf({Variant(1)}), VarArrayOf({Variant(1), Variant(2)})));
    Variant shifted = VarArrayCreate({1, 1}, varVariant);
    shifted.PutElement({1}, 1);
    // Same values at different bounds are unequal, so the exactness covers array shape as well as
    // contents.
    EXPECT_FALSE(VarTreeEqual(VarArrayOf({Variant(1)}), shifted)) << "bounds differ";
}

// Regression: stepping past a high bound of INT_MAX overflowed and raised.
TEST(DataPacket, VarTreeEqualAtTheTopOfTheIndexRange) {
    const int top = std::numeric_limits<int>::max();
    // Arrays whose high bound is INT_MAX must compare without stepping an index past that bound.
    EXPECT_TRUE(VarTreeEqual(VarArrayCreate({top - 1, top}, varInteger),
                             VarArrayCreate({top - 1, top}, varInteger)));
    // The second array is two-dimensional, with only its last dimension ending at INT_MAX.
    EXPECT_TRUE(VarTreeEqual(VarArrayCreate({0, 1, top - 1, top}, varInteger),
                             VarArrayCreate({0, 1, top - 1, top}, varInteger)));
}
