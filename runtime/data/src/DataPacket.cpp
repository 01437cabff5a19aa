// Packet encoding, field type facts and exact Variant tree equality.
#include "rt/data/DataPacket.h"

#include <array>
#include <cmath>
#include <cstring>

#include "rt/TypInfo.h"
#include "rt/VariantDirect.h"

namespace rt {

namespace {

// A field type's display name and the Variant type its values take; varError marks types the
// decoder refuses, while varEmpty (Variant) and varArray (DataSet) mark the two kinds a row block
// cannot hold.
struct TypeFacts {
    const char* name;
    TVarType valueType;
};

// Indexed by PacketFieldType.
constexpr std::array<TypeFacts, 36> kTypes{{
    {"Unknown", varError},      {"String", varString},     {"Smallint", varSmallint},
    {"Integer", varInteger},    {"Word", varInteger},      {"Boolean", varBoolean},
    {"Float", varDouble},       {"Currency", varCurrency}, {"BCD", varCurrency},
    {"Date", varDate},          {"Time", varDate},         {"DateTime", varDate},
    {"Bytes", varString},       {"VarBytes", varString},   {"AutoInc", varInteger},
    {"Blob", varString},        {"Memo", varString},       {"Graphic", varString},
    {"FmtMemo", varString},     {"ParadoxOle", varString}, {"DBaseOle", varString},
    {"TypedBinary", varString}, {"Cursor", varError},      {"FixedChar", varString},
    {"WideString", varOleStr},  {"Largeint", varInt64},    {"ADT", varError},
    {"Array", varError},        {"Reference", varError},   {"DataSet", varArray},
    {"OraBlob", varString},     {"OraClob", varString},    {"Variant", varEmpty},
    {"Interface", varError},    {"IDispatch", varError},   {"Guid", varString},
}};

// Bounds-checked lookup: a type read from outside input may be any ordinal, and one past the 36
// entries yields nullptr, which the callers below turn into varError or "Unknown".
const TypeFacts* factsOf(PacketFieldType type) {
    const auto i = static_cast<std::size_t>(type);
    return i < kTypes.size() ? &kTypes[i] : nullptr;
}

// A row becomes a one-dimensional Variant array of its values, in definition order, which is the
// shape viewRow expects back.
Variant encodeRow(const PacketRow& row) {
    return VarArrayOf(std::span<const Variant>(row));
}

// An empty row (the missing side of an insert or delete, or no current values) is Empty.
Variant encodeOptionalRow(const PacketRow& row) {
    return row.empty() ? Variant() : encodeRow(row);
}

// The sides an entry's kind requires are arrays even when empty (a packet without fields),
// since the decoder refuses a modify or delete without old values and a modify or insert
// without new ones.
Variant encodeEntry(const DeltaEntry& e) {
    // For an Insert with no OldValues, the old side is Empty and the new side an array, even with
    // zero fields; a Delete is the mirror case, and a modify always writes both sides as arrays.
    const Variant oldValues = e.Kind != PacketUpdateKind::Insert ? encodeRow(e.OldValues)
                                                                 : encodeOptionalRow(e.OldValues);
    const Variant newValues = e.Kind != PacketUpdateKind::Delete ? encodeRow(e.NewValues)
                                                                 : encodeOptionalRow(e.NewValues);
    // Three elements, kind ordinal then old then new; decodeEntry refuses any other count and
    // reads them by position.
    return VarArrayOf({Variant(static_cast<Integer>(e.Kind)), oldValues, newValues});
}

Variant encodeDef(const PacketFieldDef& def) {
    // Bit 1 is Required, 2 ReadOnly and 4 Hidden, the same bits decodeDef reads back; a required,
    // hidden field gives 1 | 4 = 5.
    const int attributes = (def.Required ? 1 : 0) | (def.ReadOnly ? 2 : 0) | (def.Hidden ? 4 : 0);
    // Stays Empty when there are no nested definitions; the decoder reads Empty or Null in that
    // place as no nested fields and refuses it for a DataSet field.
    Variant nested;
    if (!def.Nested.empty()) {
        std::vector<Variant> items;
        items.reserve(def.Nested.size());
        for (const PacketFieldDef& n : def.Nested)
            items.push_back(encodeDef(n));
        nested = VarArrayOf(items);
    }
    // Eight elements in a fixed order; decodeDef requires exactly eight and reads each one by its
    // index.
    return VarArrayOf({Variant(def.Name), Variant(static_cast<Integer>(def.DataType)),
                       Variant(def.Size), Variant(attributes), Variant(def.ProviderFlags),
                       Variant(def.Precision), Variant(def.Scale), nested});
}

Variant encodeDefs(const PacketFieldDefs& defs) {
    std::vector<Variant> items;
    items.reserve(defs.size());
    for (const PacketFieldDef& def : defs)
        items.push_back(encodeDef(def));
    return VarArrayOf(items);
}

// Six elements: magic, version, kind, flags, definitions, body; decodeEnvelope checks them in this
// order and expects the count of six only after the kind.
Variant envelope(PacketKind kind, int flags, Variant encodedDefs, Variant body) {
    std::vector<Variant> items;
    items.reserve(6);
    items.emplace_back(AnsiString(kDataPacketMagic));
    items.emplace_back(kDataPacketVersion);
    items.emplace_back(static_cast<Integer>(kind));
    items.emplace_back(flags);
    items.push_back(std::move(encodedDefs));
    items.push_back(std::move(body));
    return VarArrayOfMoved(std::move(items));
}

// Encodes the definitions on each call; the overload above takes them already encoded.
Variant envelope(PacketKind kind, int flags, const PacketFieldDefs& defs, Variant body) {
    return envelope(kind, flags, encodeDefs(defs), std::move(body));
}

// Compares the bits, so 0.0 and -0.0 differ, while any two NaNs count as equal whatever their
// payloads.
bool sameDouble(double a, double b) {
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Ordinals past the table give varError, which isSupported in the decoder treats as refused.
TVarType PacketValueType(PacketFieldType type) {
    const TypeFacts* f = factsOf(type);
    return f ? f->valueType : varError;
}

const char* PacketFieldTypeName(PacketFieldType type) {
    const TypeFacts* f = factsOf(type);
    return f ? f->name : "Unknown";
}

// Copies each row's values and leaves rows as they were.
Variant EncodePacketRows(const std::vector<PacketRow>& rows) {
    std::vector<Variant> items;
    items.reserve(rows.size());
    for (const PacketRow& row : rows)
        items.push_back(encodeRow(row));
    return VarArrayOfMoved(std::move(items));
}

// Moves each row's values into its array instead of copying them.
Variant EncodePacketRows(std::vector<PacketRow>&& rows) {
    std::vector<Variant> items;
    items.reserve(rows.size());
    for (PacketRow& row : rows)
        items.push_back(VarArrayOfMoved(std::move(row)));
    // The moved-from rows are dropped, so the caller's vector ends up empty rather than holding
    // hollow rows.
    rows.clear();
    return VarArrayOfMoved(std::move(items));
}

Variant EncodeDeltaEntries(const std::vector<DeltaEntry>& entries) {
    std::vector<Variant> items;
    items.reserve(entries.size());
    for (const DeltaEntry& e : entries)
        items.push_back(encodeEntry(e));
    return VarArrayOf(items);
}

// Returns a data packet with the definitions encoded here and the rows passed in already encoded.
Variant EncodeDataPacket(const PacketFieldDefs& defs, Variant encodedRows, int flags) {
    return envelope(PacketKind::Data, flags, defs, std::move(encodedRows));
}

// Lets a caller encode the definitions once and reuse the array: memoHolds takes the very same
// array as a match without comparing it.
Variant EncodePacketDefs(const PacketFieldDefs& defs) {
    return encodeDefs(defs);
}

// Same envelope, with definitions the caller encoded before, so repeated packets can share one
// array.
Variant EncodeDataPacket(const Variant& encodedDefs, Variant encodedRows, int flags) {
    return envelope(PacketKind::Data, flags, encodedDefs, std::move(encodedRows));
}

// Copies the rows, so the packet stays usable afterwards.
Variant DataPacket::Encode() const& {
    return envelope(PacketKind::Data, Flags, Defs, EncodePacketRows(Rows));
}

// Moves the rows out: called on an rvalue packet, as Data() does with std::move(packet).Encode().
Variant DataPacket::Encode() && {
    return envelope(PacketKind::Data, Flags, Defs, EncodePacketRows(std::move(Rows)));
}

// Delta and errors packets always carry flags 0, the only value their decoders allow.
Variant DeltaPacket::Encode() const {
    return envelope(PacketKind::Delta, 0, Defs, EncodeDeltaEntries(Entries));
}

// Six elements per entry, in the order decodeErrorEntry reads them; CurValues is Empty when the
// row is empty.
Variant ErrorsPacket::Encode() const {
    std::vector<Variant> items;
    items.reserve(Entries.size());
    for (const ReconcileErrorEntry& e : Entries)
        items.push_back(VarArrayOf({Variant(e.DeltaIndex), Variant(e.Message), Variant(e.ErrorCode),
                                    Variant(e.PreviousError), Variant(e.Context),
                                    encodeOptionalRow(e.CurValues)}));
    return envelope(PacketKind::Errors, 0, Defs, VarArrayOf(items));
}

// Gives the index of the first definition SameIdent matches, or -1 when none does.
int FindPacketField(const PacketFieldDefs& defs, std::string_view name) {
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (SameIdent(defs[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// Exact equality: types must match exactly, so an Integer 1 and an Int64 1 differ, and arrays must
// agree in dimension count, bounds and every element.
bool VarTreeEqual(const Variant& a, const Variant& b) {
    if (a.Type() != b.Type())
        return false;
    if (a.IsArray()) {
        const int dims = VarArrayDimCount(a);
        if (dims != VarArrayDimCount(b))
            return false;
        if (dims != 1) {
            // Packets only hold one-dimensional arrays; compare others element by element.
            std::vector<int> lo(dims), hi(dims), idx(dims);
            for (int d = 0; d < dims; ++d) {
                lo[d] = VarArrayLowBound(a, d + 1);
                hi[d] = VarArrayHighBound(a, d + 1);
                if (lo[d] != VarArrayLowBound(b, d + 1) || hi[d] != VarArrayHighBound(b, d + 1))
                    return false;
                // An empty dimension with equal bounds means neither array has elements, so they
                // are equal.
                if (hi[d] < lo[d])
                    return true;
                idx[d] = lo[d];
            }
            // An odometer over the indices: for bounds [0..1][0..1] it visits (0,0), (1,0), (0,1),
            // (1,1), then every digit rolls over, d reaches dims, and the loop returns true.
            for (;;) {
                if (!VarTreeEqual(a.GetElement(idx), b.GetElement(idx)))
                    return false;
                // Step the index without passing the high bound (which may be INT_MAX).
                int d = 0;
                while (d < dims && idx[d] == hi[d]) {
                    idx[d] = lo[d];
                    ++d;
                }
                if (d < dims)
                    ++idx[d];
                if (d == dims)
                    return true;
            }
        }
        const int lo = VarArrayLowBound(a, 1);
        const int hi = VarArrayHighBound(a, 1);
        if (lo != VarArrayLowBound(b, 1) || hi != VarArrayHighBound(b, 1))
            return false;
        // An Int64 counter, so i <= hi can turn false even when hi is INT_MAX.
        for (Int64 i = lo; i <= hi; ++i)
            if (!VarTreeEqual(a[static_cast<int>(i)], b[static_cast<int>(i)]))
                return false;
        return true;
    }
    // Both sides have the same type from here on, so each case reads both with the same accessor.
    switch (a.Type()) {
    case varEmpty:
    case varNull:
        return true;
    case varSingle:
    case varDouble:
    case varDate:
        // Date values compare by their bits too, through sameDouble.
        return sameDouble(a.AsDouble(), b.AsDouble());
    case varString:
        return a.AsString() == b.AsString();
    case varOleStr:
        return a.AsWideString() == b.AsWideString();
    case varDispatch:
        return a.AsDispatch() == b.AsDispatch();
    case varError:
        return a.AsErrorCode() == b.AsErrorCode();
    case varCurrency:
        return a.AsCurrency() == b.AsCurrency();
    default:
        // Integer kinds and Boolean.
        return a.AsInt64() == b.AsInt64();
    }
}

// Rows of different lengths differ; otherwise each pair of values must be VarTreeEqual.
bool PacketRowEqual(const PacketRow& a, const PacketRow& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!VarTreeEqual(a[i], b[i]))
            return false;
    return true;
}

// Rows compare pairwise in order, so equal rows in another order make the lists differ.
bool PacketRowsEqual(const std::vector<PacketRow>& a, const std::vector<PacketRow>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!PacketRowEqual(a[i], b[i]))
            return false;
    return true;
}

} // namespace rt
