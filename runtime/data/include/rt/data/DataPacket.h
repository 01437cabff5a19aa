#pragma once
// Data packets: what a provider and a client dataset exchange. A packet is a Variant tree of
// one-dimensional arrays and plain values (no dispatch objects), so the wire can carry it as
// it carries any other Variant. Three kinds share one envelope:
//
//   [ "KDP", version, kind, flags, defs, body ]
//
//   defs   = [ def, ... ]   def = [ name, type, size, attributes, providerFlags, precision,
//                                   scale, nestedDefs | Empty ]
//   data   body = [ row, ... ]          row = [ value, ... ]  (one value per def)
//   delta  body = [ [ updateKind, oldRow | Empty, newRow | Empty ], ... ]
//   errors body = [ [ deltaIndex, message, errorCode, previousError, context,
//                     currentRow | Empty ], ... ]
//
// Values: Null is a null field. Decoding canonicalises each value to one Variant type per field
// type (see PacketValueType) and refuses values of another kind. In the NEW row of a modify
// entry, Empty marks a field that was not changed ("unassigned") while Null sets the field to
// null; everywhere else Empty is read as Null. A nested dataset field holds, in a data row, the
// nested row list; in a delta row, the nested delta entry list (Empty or Null: no changes).
//
// Deliberate deviations from the platform's packets:
// - Binary fields (Bytes, VarBytes, Blob, Graphic...) hold their bytes as a varString, not as a
//   byte array.
// - Currency and BCD fields hold varCurrency (exact to four decimals); BCD values are not
//   range-checked against their precision.
// - A string longer than its field's Size (bytes in the code page; characters for WideString)
//   is refused, without slack: the server sizes columns in the same bytes.
// - Cursor, ADT, Array, Reference, Interface and IDispatch fields are not carried.

#include <cstddef>
#include <string_view>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Types.h"
#include "rt/Variant.h"

namespace rt {

// Field types, numbered as the platform's TFieldType so a field type converts by its ordinal.
enum class PacketFieldType : int {
    Unknown,
    String,
    Smallint,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Graphic,
    FmtMemo,
    ParadoxOle,
    DBaseOle,
    TypedBinary,
    Cursor,
    FixedChar,
    WideString,
    Largeint,
    ADT,
    Array,
    Reference,
    DataSet,
    OraBlob,
    OraClob,
    Variant,
    Interface,
    IDispatch,
    Guid
};

// The Variant type a decoded value of a field type has (varEmpty: any scalar, for Variant
// fields; varArray: a nested list, for DataSet fields; varError: a type packets do not carry).
TVarType PacketValueType(PacketFieldType type);
// The type's name as messages show it ("Integer", "DataSet").
const char* PacketFieldTypeName(PacketFieldType type);

// Provider flags as a bitmask; bit i is the platform's TProviderFlag of ordinal i.
namespace PacketProviderFlags {
inline constexpr int InUpdate = 0x1;
inline constexpr int InWhere = 0x2;
inline constexpr int InKey = 0x4;
inline constexpr int Hidden = 0x8;
inline constexpr int All = 0xF;
} // namespace PacketProviderFlags

// Packet flags of a data packet.
namespace PacketFlags {
// The provider has more rows after this packet (GetNextPacket can fetch them).
inline constexpr int MoreRows = 0x1;
inline constexpr int All = 0x1;
} // namespace PacketFlags

// The packet format this code writes and reads.
inline constexpr int kDataPacketVersion = 1;
// The first element of every packet.
inline constexpr std::string_view kDataPacketMagic = "KDP";

enum class PacketKind : int { Data = 1, Delta = 2, Errors = 3 };

// One field of a packet.
struct PacketFieldDef {
    AnsiString Name;
    PacketFieldType DataType = PacketFieldType::String;
    // Bytes for strings and binary fields, characters for WideString; 0 where it means nothing.
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
    bool Hidden = false;
    // PacketProviderFlags bits.
    int ProviderFlags = PacketProviderFlags::InUpdate | PacketProviderFlags::InWhere;
    // Total digits and decimals of BCD fields.
    int Precision = 0;
    int Scale = 0;
    // The fields of a nested dataset (DataType DataSet only).
    std::vector<PacketFieldDef> Nested;

    friend bool operator==(const PacketFieldDef&, const PacketFieldDef&) = default;
};

using PacketFieldDefs = std::vector<PacketFieldDef>;
// One row: a value per field definition, in their order.
using PacketRow = std::vector<Variant>;

// Exact equality of two Variant trees: same types, same values (NaN equals NaN bitwise), arrays
// with the same bounds and equal elements. Never raises.
bool VarTreeEqual(const Variant& a, const Variant& b);
bool PacketRowsEqual(const std::vector<PacketRow>& a, const std::vector<PacketRow>& b);
bool PacketRowEqual(const PacketRow& a, const PacketRow& b);

// Why a packet was refused.
enum class PacketError {
    None,
    NotAnArray,
    BadMagic,
    WrongVersion,
    WrongKind,
    BadShape,
    BadFieldDef,
    FieldCount,
    TypeMismatch,
    OutOfRange,
    TooLong,
    TooDeep,
    TooMany
};

// Bounds a decoder enforces on outside input.
struct PacketLimits {
    // Nested dataset levels below the top one.
    int MaxNesting = 8;
    int MaxFields = 4096;
    // Largest Size of a sized field (strings, bytes).
    int MaxFieldSize = 65535;
    // Largest value of an unsized text or binary field (memo, blob).
    std::size_t MaxBlobBytes = 64u << 20;
};

// The outcome of decoding: the packet, or the reason and where in the tree it was found
// ("body[12][3]", "defs[2][1]"), indices counted from 0 within each array.
template <class T> struct PacketDecodeResult {
    T Packet;
    PacketError Error = PacketError::None;
    AnsiString Reason;
    AnsiString Path;

    bool Ok() const { return Error == PacketError::None; }
    explicit operator bool() const { return Ok(); }
    // "<path>: <reason>" for messages.
    AnsiString Description() const { return Path.empty() ? Reason : Path + ": " + Reason; }
};

// Raised by callers that turn a refused packet into a failure (the decoders never raise).
RT_DECLARE_EXCEPTION(EPacketError, Exception);

// Rows of a table and the field definitions they follow.
struct DataPacket {
    PacketFieldDefs Defs;
    std::vector<PacketRow> Rows;
    int Flags = 0;

    bool MoreRows() const { return (Flags & PacketFlags::MoreRows) != 0; }
    Variant Encode() const&;
    // Moves the rows' values into the packet instead of copying them.
    Variant Encode() &&;
    static PacketDecodeResult<DataPacket> Decode(const Variant& packet,
                                                 const PacketLimits& limits = {});
    friend bool operator==(const DataPacket& a, const DataPacket& b) {
        return a.Defs == b.Defs && a.Flags == b.Flags && PacketRowsEqual(a.Rows, b.Rows);
    }
};

// The platform's TUpdateKind, in its order.
enum class PacketUpdateKind : int { Modify = 0, Insert = 1, Delete = 2 };

// One change of a delta: Modify has OldValues and NewValues (Empty = unchanged), Insert only
// NewValues, Delete only OldValues; the missing row is empty.
struct DeltaEntry {
    PacketUpdateKind Kind = PacketUpdateKind::Modify;
    PacketRow OldValues;
    PacketRow NewValues;

    friend bool operator==(const DeltaEntry& a, const DeltaEntry& b) {
        return a.Kind == b.Kind && PacketRowEqual(a.OldValues, b.OldValues) &&
               PacketRowEqual(a.NewValues, b.NewValues);
    }
};

// The change log a client sends to apply.
struct DeltaPacket {
    PacketFieldDefs Defs;
    std::vector<DeltaEntry> Entries;

    Variant Encode() const;
    static PacketDecodeResult<DeltaPacket> Decode(const Variant& packet,
                                                  const PacketLimits& limits = {});
    friend bool operator==(const DeltaPacket&, const DeltaPacket&) = default;
};

// One refused change of a delta.
struct ReconcileErrorEntry {
    // Position of the refused entry in the delta (from 0).
    int DeltaIndex = 0;
    AnsiString Message;
    int ErrorCode = 0;
    int PreviousError = 0;
    // What the server was doing, e.g. the statement.
    AnsiString Context;
    // The row as the server holds it now (empty when it has none), for refresh and merge.
    PacketRow CurValues;

    friend bool operator==(const ReconcileErrorEntry& a, const ReconcileErrorEntry& b) {
        return a.DeltaIndex == b.DeltaIndex && a.Message == b.Message &&
               a.ErrorCode == b.ErrorCode && a.PreviousError == b.PreviousError &&
               a.Context == b.Context && PacketRowEqual(a.CurValues, b.CurValues);
    }
};

// The answer of applying a delta: the refused changes. Defs describe CurValues.
struct ErrorsPacket {
    PacketFieldDefs Defs;
    std::vector<ReconcileErrorEntry> Entries;

    Variant Encode() const;
    static PacketDecodeResult<ErrorsPacket> Decode(const Variant& packet,
                                                   const PacketLimits& limits = {});
    friend bool operator==(const ErrorsPacket&, const ErrorsPacket&) = default;
};

// Encodes a row list or a delta entry list as packets nest them inside a dataset field.
Variant EncodePacketRows(const std::vector<PacketRow>& rows);
// As above, moving the values in (rows is left empty).
Variant EncodePacketRows(std::vector<PacketRow>&& rows);
Variant EncodeDeltaEntries(const std::vector<DeltaEntry>& entries);
// A data packet around rows already encoded as EncodePacketRows does (saves a copy of the
// rows when they are not at hand as a DataPacket).
Variant EncodeDataPacket(const PacketFieldDefs& defs, Variant encodedRows, int flags);
// The field definitions as a packet holds them, and a data packet around definitions encoded
// so, for a sender whose definitions stay the same from packet to packet.
Variant EncodePacketDefs(const PacketFieldDefs& defs);
Variant EncodeDataPacket(const Variant& encodedDefs, Variant encodedRows, int flags);
// Decodes the nested value of a DataSet field of an already decoded packet; refuses as Decode.
PacketDecodeResult<std::vector<PacketRow>>
DecodePacketRows(const PacketFieldDefs& defs, const Variant& rows, const PacketLimits& limits = {});
PacketDecodeResult<std::vector<DeltaEntry>> DecodeDeltaEntries(const PacketFieldDefs& defs,
                                                               const Variant& entries,
                                                               const PacketLimits& limits = {});

// The index of the field called name (case-insensitive), or -1.
int FindPacketField(const PacketFieldDefs& defs, std::string_view name);

} // namespace rt
