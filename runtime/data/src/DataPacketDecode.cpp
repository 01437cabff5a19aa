// Packet decoding: checks outside input against the envelope, the field definitions and the
// value rules, canonicalises values, and reports the first fault with its place in the tree.
// Paths are built only on failure, as each level returns and puts its own index in front.
#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <string>

#include "rt/SysUtils.h"
#include "rt/VariantDirect.h"
#include "rt/data/DataPacket.h"
#include "rt/data/DataPacketTaking.h"

namespace rt {

namespace {

// One Ctx serves one decode call; after the first fail every function returns false at once, so
// only that fault's reason and path remain. The limits are held by reference and must outlive the
// Ctx.
struct Ctx {
    explicit Ctx(const PacketLimits& l) : limits(l) {}
    const PacketLimits& limits;
    // The top-level rows are owned by the decoder alone (see DecodeDataPacketTaking): their
    // texts may be moved out.
    bool takeTopRows = false;
    // The definitions of the receiver's last data packet (DecodeDataPacketTaking).
    PacketDefsMemo* memo = nullptr;
    PacketError error = PacketError::None;
    AnsiString reason;
    AnsiString path;

    // Returns false so a caller can write return ctx.fail(...); in fail(...) || ctx.at(i) the
    // false result makes at run as well, adding the step.
    bool fail(PacketError e, AnsiString why) {
        error = e;
        reason = std::move(why);
        return false;
    }
    // Puts a step in front of the path of a failure found below it.
    bool at(std::string_view step) {
        // The innermost step is added first and each outer one goes in front of it: a bad value at
        // column 3 of row 2 gives "[3]", then "[2][3]", then "body[2][3]".
        path.insert(0, step);
        return false;
    }
    bool at(int index) { return at("[" + std::to_string(index) + "]"); }
};

// A one-dimensional array seen from index 0, its elements read in place.
struct ArrayView {
    std::span<const Variant> items;
    int count = 0;
    const Variant& operator[](int i) const { return items[static_cast<std::size_t>(i)]; }
};

// Accepts one-dimensional arrays only, and records no error, so callers that may see a missing
// array can decide for themselves.
bool viewArray(const Variant& v, ArrayView& out) {
    if (!v.IsArray() || VarArrayDimCount(v) != 1)
        return false;
    out.items = VarArrayElements(v);
    out.count = static_cast<int>(out.items.size());
    return true;
}

bool needArray(Ctx& ctx, const Variant& v, ArrayView& out, std::string_view what) {
    if (viewArray(v, out))
        return true;
    return ctx.fail(PacketError::NotAnArray,
                    AnsiString(what) + " must be an array, not " + VarTypeAsText(v.Type()));
}

bool isInteger(const Variant& v) {
    return VarTypeIsInteger(v.Type());
}

// The bounds are inclusive, and only integer kinds pass: with 0..7, the value 8 fails as
// OutOfRange, while a Double 3.0 fails as TypeMismatch rather than being converted.
bool needInt(Ctx& ctx, const Variant& v, Int64 lo, Int64 hi, Int64& out, std::string_view what) {
    if (!isInteger(v))
        return ctx.fail(PacketError::TypeMismatch,
                        AnsiString(what) + " must be an integer, not " + VarTypeAsText(v.Type()));
    out = v.AsInt64();
    if (out < lo || out > hi)
        return ctx.fail(PacketError::OutOfRange,
                        AnsiString(what) + " " + std::to_string(out) + " is out of range");
    return true;
}

// Only varString passes; a wide string (varOleStr) is a type mismatch here.
bool needString(Ctx& ctx, const Variant& v, AnsiString& out, std::string_view what) {
    if (v.Type() != varString)
        return ctx.fail(PacketError::TypeMismatch,
                        AnsiString(what) + " must be a string, not " + VarTypeAsText(v.Type()));
    out = v.AsString();
    return true;
}

// The table marks Unknown, Cursor, ADT, Array, Reference, Interface and IDispatch as varError, as
// it does any ordinal past its end; those are refused.
bool isSupported(PacketFieldType type) {
    const TVarType t = PacketValueType(type);
    return t != varError;
}

// Types whose Size is the largest length a value may have, so it must be nonzero; other text and
// blob types are bounded by MaxBlobBytes instead.
bool sizedType(PacketFieldType type) {
    switch (type) {
    case PacketFieldType::String:
    case PacketFieldType::FixedChar:
    case PacketFieldType::WideString:
    case PacketFieldType::Bytes:
    case PacketFieldType::VarBytes:
    case PacketFieldType::Guid:
        return true;
    default:
        return false;
    }
}

// Declared ahead because decodeDef calls it for the nested definitions of a dataset field.
bool decodeDefs(Ctx& ctx, const Variant& v, PacketFieldDefs& out, int depth);

// Reads the eight elements in order and stops at the first bad one, whose index goes on the path.
bool decodeDef(Ctx& ctx, const Variant& v, PacketFieldDef& def, int depth) {
    ArrayView a;
    if (!needArray(ctx, v, a, "a field definition"))
        return false;
    if (a.count != 8)
        return ctx.fail(PacketError::BadShape,
                        "a field definition has 8 elements, not " + std::to_string(a.count));
    Int64 n = 0;
    if (!needString(ctx, a[0], def.Name, "the field name"))
        return ctx.at(0);
    // The length is counted in bytes, 1 to 255; fail returns false, so ctx.at(0) runs too and the
    // whole expression is false.
    if (def.Name.empty() || def.Name.size() > 255)
        return ctx.fail(PacketError::BadFieldDef, "a field name has 1 to 255 bytes") || ctx.at(0);
    // Read as any non-negative int before the cast, so an ordinal past the known types reaches
    // isSupported and is refused there.
    if (!needInt(ctx, a[1], 0, INT_MAX, n, "the field type"))
        return ctx.at(1);
    def.DataType = static_cast<PacketFieldType>(n);
    if (!isSupported(def.DataType))
        return ctx.fail(PacketError::BadFieldDef, "field " + def.Name + ": type " +
                                                      std::to_string(n) + " is not supported") ||
               ctx.at(1);
    // A type that is not sized may carry any size up to MaxFieldSize, including 0.
    if (!needInt(ctx, a[2], 0, ctx.limits.MaxFieldSize, n, "the field size"))
        return ctx.at(2);
    def.Size = static_cast<int>(n);
    if (sizedType(def.DataType) && def.Size == 0)
        return ctx.fail(PacketError::BadFieldDef, "field " + def.Name + " needs a size") ||
               ctx.at(2);
    // 0 to 7 covers exactly the three attribute bits that encodeDef writes.
    if (!needInt(ctx, a[3], 0, 7, n, "the field attributes"))
        return ctx.at(3);
    def.Required = (n & 1) != 0;
    def.ReadOnly = (n & 2) != 0;
    def.Hidden = (n & 4) != 0;
    if (!needInt(ctx, a[4], 0, PacketProviderFlags::All, n, "the provider flags"))
        return ctx.at(4);
    def.ProviderFlags = static_cast<int>(n);
    if (!needInt(ctx, a[5], 0, 32, n, "the precision"))
        return ctx.at(5);
    def.Precision = static_cast<int>(n);
    if (!needInt(ctx, a[6], 0, 32, n, "the scale"))
        return ctx.at(6);
    def.Scale = static_cast<int>(n);
    const bool isDataSet = def.DataType == PacketFieldType::DataSet;
    // Element 7 holds the nested definitions; Empty or Null means none, which only a non-dataset
    // field may have.
    if (a[7].IsEmpty() || a[7].IsNull()) {
        if (isDataSet)
            return ctx.fail(PacketError::BadFieldDef,
                            "dataset field " + def.Name + " has no nested fields") ||
                   ctx.at(7);
        return true;
    }
    if (!isDataSet)
        return ctx.fail(PacketError::BadFieldDef,
                        "field " + def.Name + " is no dataset field but has nested fields") ||
               ctx.at(7);
    // Top-level definitions have depth 0 and each nested level adds 1: with MaxNesting 1, a
    // top-level dataset field passes (0 < 1), but a dataset field inside it fails (1 >= 1).
    if (depth >= ctx.limits.MaxNesting)
        return ctx.fail(PacketError::TooDeep, "datasets nest deeper than " +
                                                  std::to_string(ctx.limits.MaxNesting) +
                                                  " levels") ||
               ctx.at(7);
    if (!decodeDefs(ctx, a[7], def.Nested, depth + 1))
        return ctx.at(7);
    // decodeDefs accepts an empty array, so a dataset field with an empty nested list is refused
    // here.
    if (def.Nested.empty())
        return ctx.fail(PacketError::BadFieldDef,
                        "dataset field " + def.Name + " has no nested fields") ||
               ctx.at(7);
    return true;
}

// Reads an array of definitions, checking each one and then the names together.
bool decodeDefs(Ctx& ctx, const Variant& v, PacketFieldDefs& out, int depth) {
    ArrayView a;
    if (!needArray(ctx, v, a, "the field definitions"))
        return false;
    // Checked before the resize, so an oversized array allocates nothing.
    if (a.count > ctx.limits.MaxFields)
        return ctx.fail(PacketError::TooMany, std::to_string(a.count) + " fields exceed " +
                                                  std::to_string(ctx.limits.MaxFields));
    out.resize(static_cast<std::size_t>(a.count));
    for (int i = 0; i < a.count; ++i)
        if (!decodeDef(ctx, a[i], out[static_cast<std::size_t>(i)], depth))
            return ctx.at(i);
    // Field names are unique, ignoring case, as a dataset looks them up.
    std::vector<std::pair<AnsiString, int>> names;
    names.reserve(out.size());
    for (int i = 0; i < a.count; ++i)
        names.emplace_back(UpperCase(out[static_cast<std::size_t>(i)].Name), i);
    std::sort(names.begin(), names.end());
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i].first == names[i - 1].first)
            return ctx.fail(PacketError::BadFieldDef,
                            "duplicate field name " + out[names[i].second].Name) ||
                   ctx.at(names[i].second);
    return true;
}

// How a row's values are read.
enum class RowMode {
    // Data rows, current values, old values: Empty reads as Null.
    Data,
    // Old values of a delta entry: nested dataset fields hold nothing.
    DeltaOld,
    // New values of an insert: Empty reads as Null; nested fields hold delta entries.
    DeltaInsert,
    // New values of a modify: Empty stays (unchanged); nested fields hold delta entries.
    DeltaModify
};

bool decodeRowList(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                   std::vector<PacketRow>& out, int depth);
bool decodeEntryList(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                     std::vector<DeltaEntry>& out, int depth);

// The message names the field, its type and the value's Variant type.
bool mismatch(Ctx& ctx, const PacketFieldDef& def, const Variant& v) {
    return ctx.fail(PacketError::TypeMismatch,
                    "field " + def.Name + " of type " + PacketFieldTypeName(def.DataType) +
                        " cannot hold a value of type " + VarTypeAsText(v.Type()));
}

// The message shows the value itself, through VarToStr.
bool outOfRange(Ctx& ctx, const PacketFieldDef& def, const Variant& v) {
    return ctx.fail(PacketError::OutOfRange, "value " + VarToStr(v) +
                                                 " is out of range for field " + def.Name +
                                                 " of type " + PacketFieldTypeName(def.DataType));
}

bool tooLong(Ctx& ctx, const PacketFieldDef& def, std::size_t length, std::size_t limit) {
    return ctx.fail(PacketError::TooLong, "value of " + std::to_string(length) +
                                              " exceeds the size " + std::to_string(limit) +
                                              " of field " + def.Name);
}

// Like needInt, but the messages name the field, and the bounds are inclusive.
bool integerIn(Ctx& ctx, const PacketFieldDef& def, const Variant& v, Int64 lo, Int64 hi,
               Int64& out) {
    if (!isInteger(v))
        return mismatch(ctx, def, v);
    out = v.AsInt64();
    if (out < lo || out > hi)
        return outOfRange(ctx, def, v);
    return true;
}

// Checks one value against its definition and gives it the type a dataset holds; on failure it
// records the fault without adding a path step.
bool decodeValue(Ctx& ctx, const PacketFieldDef& def, const Variant& v, Variant& out, RowMode mode,
                 int depth) {
    // Empty and Null are handled before the type switch, so every field type, even a required one,
    // takes them: Empty becomes Null except in a modify's new values, where it stays and means
    // unchanged.
    if (v.IsEmpty()) {
        if (mode == RowMode::DeltaModify)
            out = Variant();
        else
            out = Variant::Null();
        return true;
    }
    if (v.IsNull()) {
        out = v;
        return true;
    }
    Int64 n = 0;
    switch (def.DataType) {
    case PacketFieldType::String:
    case PacketFieldType::FixedChar:
    case PacketFieldType::Bytes:
    case PacketFieldType::VarBytes:
    case PacketFieldType::Guid:
    case PacketFieldType::Blob:
    case PacketFieldType::Memo:
    case PacketFieldType::Graphic:
    case PacketFieldType::FmtMemo:
    case PacketFieldType::ParadoxOle:
    case PacketFieldType::DBaseOle:
    case PacketFieldType::TypedBinary:
    case PacketFieldType::OraBlob:
    // Text and binary types all hold varString; a sized type is limited by its Size, any other by
    // MaxBlobBytes.
    case PacketFieldType::OraClob: {
        if (v.Type() != varString)
            return mismatch(ctx, def, v);
        const std::size_t length = VarStringView(v).size();
        const std::size_t limit =
            sizedType(def.DataType) ? static_cast<std::size_t>(def.Size) : ctx.limits.MaxBlobBytes;
        if (length > limit)
            return tooLong(ctx, def, length, limit);
        // Only top-level rows of a packet the decoder owns give their text up; the const_cast
        // relies on ownTopRows having left these rows to the decoder alone, and nested values are
        // always copied.
        if (ctx.takeTopRows && depth == 0)
            out = std::move(const_cast<Variant&>(v));
        else
            out = v;
        return true;
    }
    case PacketFieldType::WideString: {
        if (v.Type() != varOleStr)
            return mismatch(ctx, def, v);
        // The length is counted in wide characters and compared with Size.
        WideString text = v.AsWideString();
        const std::size_t length = text.size();
        out = Variant(std::move(text));
        if (length > static_cast<std::size_t>(def.Size))
            return tooLong(ctx, def, length, static_cast<std::size_t>(def.Size));
        return true;
    }
    // Each integer type accepts any integer kind within its range and stores it as its own Variant
    // type; Word keeps 0 to 65535 and is stored as Integer.
    case PacketFieldType::Smallint:
        if (!integerIn(ctx, def, v, INT16_MIN, INT16_MAX, n))
            return false;
        out = Variant(static_cast<SmallInt>(n));
        return true;
    case PacketFieldType::Integer:
    case PacketFieldType::AutoInc:
        if (!integerIn(ctx, def, v, INT32_MIN, INT32_MAX, n))
            return false;
        out = Variant(static_cast<Integer>(n));
        return true;
    case PacketFieldType::Word:
        if (!integerIn(ctx, def, v, 0, UINT16_MAX, n))
            return false;
        out = Variant(static_cast<Integer>(n));
        return true;
    case PacketFieldType::Largeint:
        if (!integerIn(ctx, def, v, INT64_MIN, INT64_MAX, n))
            return false;
        out = Variant(static_cast<Int64>(n));
        return true;
    case PacketFieldType::Boolean:
        if (v.Type() != varBoolean)
            return mismatch(ctx, def, v);
        out = v;
        return true;
    // A Double is kept as it is; a Single or any integer is widened to Double; every other type is
    // refused.
    case PacketFieldType::Float:
        if (v.Type() == varDouble) {
            out = v;
            return true;
        }
        if (v.Type() != varSingle && !isInteger(v))
            return mismatch(ctx, def, v);
        out = Variant(v.AsDouble());
        return true;
    case PacketFieldType::Currency:
    case PacketFieldType::BCD: {
        if (v.Type() == varCurrency) {
            out = v;
            return true;
        }
        // n is compared with INT64_MAX / Scale and INT64_MIN / Scale before the multiply, so n *
        // Currency::Scale cannot overflow.
        if (isInteger(v)) {
            n = v.AsInt64();
            if (n > INT64_MAX / Currency::Scale || n < INT64_MIN / Currency::Scale)
                return outOfRange(ctx, def, v);
            out = Variant(Currency::fromScaled(n * Currency::Scale));
            return true;
        }
        if (v.Type() != varDouble && v.Type() != varSingle)
            return mismatch(ctx, def, v);
        const double d = v.AsDouble();
        // The largest magnitude whose scaled value fits an Int64, with margin for rounding.
        if (!std::isfinite(d) || std::fabs(d) >= 922337203685477.0)
            return outOfRange(ctx, def, v);
        out = Variant(Currency::fromDouble(d));
        return true;
    }
    // varDate is kept as it is; a Double is turned into a date with VarFromDateTime; NaN and
    // infinities are refused for both.
    case PacketFieldType::Date:
    case PacketFieldType::Time:
    case PacketFieldType::DateTime: {
        if (v.Type() != varDate && v.Type() != varDouble)
            return mismatch(ctx, def, v);
        const double d = v.AsDouble();
        if (!std::isfinite(d))
            return outOfRange(ctx, def, v);
        out = v.Type() == varDate ? v : VarFromDateTime(d);
        return true;
    }
    // Any scalar Variant may stand in a Variant field; arrays, dispatch interfaces and error codes
    // may not.
    case PacketFieldType::Variant:
        if (v.IsArray() || v.Type() == varDispatch || v.Type() == varError)
            return mismatch(ctx, def, v);
        out = v;
        return true;
    // Nested values are decoded with depth + 1 and encoded again, so out holds a canonical array:
    // rows in data mode, delta entries for inserts and modifies.
    case PacketFieldType::DataSet:
        if (mode == RowMode::DeltaOld)
            return ctx.fail(PacketError::TypeMismatch,
                            "dataset field " + def.Name + " holds no old values");
        if (!v.IsArray())
            return mismatch(ctx, def, v);
        if (mode == RowMode::Data) {
            std::vector<PacketRow> rows;
            if (!decodeRowList(ctx, def.Nested, v, rows, depth + 1))
                return false;
            out = EncodePacketRows(rows);
        } else {
            std::vector<DeltaEntry> entries;
            if (!decodeEntryList(ctx, def.Nested, v, entries, depth + 1))
                return false;
            out = EncodeDeltaEntries(entries);
        }
        return true;
    // Reached only for types decodeDef refuses, which can come through definitions passed to
    // DecodePacketRows or DecodeDeltaEntries.
    default:
        return mismatch(ctx, def, v);
    }
}

// A row's array, with one value per definition.
bool viewRow(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v, ArrayView& a) {
    if (!needArray(ctx, v, a, "a row"))
        return false;
    // A row must have exactly as many values as there are definitions; a short or a long row is
    // refused alike.
    if (static_cast<std::size_t>(a.count) != defs.size())
        return ctx.fail(PacketError::FieldCount, "a row has " + std::to_string(a.count) +
                                                     " values for " + std::to_string(defs.size()) +
                                                     " fields");
    return true;
}

// Decodes into out, whose slots follow the definitions; a failing column puts its index on the
// path.
bool decodeRow(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v, PacketRow& out,
               RowMode mode, int depth) {
    ArrayView a;
    if (!viewRow(ctx, defs, v, a))
        return false;
    out.resize(defs.size());
    for (int i = 0; i < a.count; ++i)
        if (!decodeValue(ctx, defs[static_cast<std::size_t>(i)], a[i],
                         out[static_cast<std::size_t>(i)], mode, depth))
            return ctx.at(i);
    return true;
}

// A row that may be missing (Empty or Null): an empty PacketRow then.
bool decodeOptionalRow(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v, PacketRow& out,
                       RowMode mode, int depth) {
    if (v.IsEmpty() || v.IsNull()) {
        out.clear();
        return true;
    }
    return decodeRow(ctx, defs, v, out, mode, depth);
}

// Each row is decoded in data mode; a failing row puts its index in front of the column's index.
bool decodeRowList(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                   std::vector<PacketRow>& out, int depth) {
    ArrayView a;
    if (!needArray(ctx, v, a, "the rows"))
        return false;
    out.resize(static_cast<std::size_t>(a.count));
    for (int i = 0; i < a.count; ++i)
        if (!decodeRow(ctx, defs, a[i], out[static_cast<std::size_t>(i)], RowMode::Data, depth))
            return ctx.at(i);
    return true;
}

// A top-level data row of a packet the decoder owns (see ownTopRows), decoded where it lies:
// a value already in its canonical type stays in place (a text only has its length checked),
// any other is replaced by what decodeValue makes of it.
bool decodeRowInPlace(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                      std::span<Variant>& out) {
    // Checks the row's shape as decodeRow does, then writes the canonical values back into the
    // packet's own elements.
    ArrayView a;
    if (!viewRow(ctx, defs, v, a))
        return false;
    // Owned by the decoder alone: written in place.
    out = std::span<Variant>(const_cast<Variant*>(a.items.data()), a.items.size());
    Variant decoded;
    for (std::size_t i = 0; i < out.size(); ++i) {
        Variant& value = out[i];
        const PacketFieldDef& def = defs[i];
        const TVarType type = value.Type();
        // Null is already canonical; Empty is not skipped, and decodeValue turns it into Null.
        if (type == varNull)
            continue;
        // The fast path: text in a sized type only has its length checked; Blob, Memo and the
        // other unsized text types go on to decodeValue, which checks MaxBlobBytes and moves the
        // text out.
        if (type == varString && sizedType(def.DataType) &&
            def.DataType != PacketFieldType::WideString) {
            if (VarStringView(value).size() > static_cast<std::size_t>(def.Size))
                return tooLong(ctx, def, VarStringView(value).size(),
                               static_cast<std::size_t>(def.Size)) ||
                       ctx.at(static_cast<int>(i));
            continue;
        }
        // A Double in a Float field is already canonical.
        if (type == varDouble && def.DataType == PacketFieldType::Float)
            continue;
        // depth 0, with takeTopRows set, lets decodeValue move text from value into decoded; the
        // result is then moved back into the same slot.
        if (!decodeValue(ctx, def, value, decoded, RowMode::Data, 0))
            return ctx.at(static_cast<int>(i));
        value = std::move(decoded);
    }
    return true;
}

// The top-level rows as decodeRowList reads them, each handed to sink where it lies.
bool decodeRowsInto(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                    const PacketRowSink& sink) {
    ArrayView a;
    if (!needArray(ctx, v, a, "the rows"))
        return false;
    // Each span points into the owned packet, which decodeTaking destroys when it returns, so a
    // sink must take the values out during its call.
    std::span<Variant> row;
    for (int i = 0; i < a.count; ++i) {
        if (!decodeRowInPlace(ctx, defs, a[i], row))
            return ctx.at(i);
        // Each row goes to the sink as soon as it is decoded, so when a later row fails, the
        // earlier ones have already been handed over, though the decode as a whole fails.
        sink(defs, row);
    }
    return true;
}

// Reads the kind first, because it decides which of the two sides must be present.
bool decodeEntry(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v, DeltaEntry& e,
                 int depth) {
    ArrayView a;
    if (!needArray(ctx, v, a, "a delta entry"))
        return false;
    if (a.count != 3)
        return ctx.fail(PacketError::BadShape,
                        "a delta entry has 3 elements, not " + std::to_string(a.count));
    Int64 kind = 0;
    // The kind must be 0 to 2; insert has no old side and delete has no new one.
    if (!needInt(ctx, a[0], 0, 2, kind, "the update kind"))
        return ctx.at(0);
    e.Kind = static_cast<PacketUpdateKind>(kind);
    const bool hasOld = e.Kind != PacketUpdateKind::Insert;
    const bool hasNew = e.Kind != PacketUpdateKind::Delete;
    // A modify or a delete needs an array of old values; Empty or Null is refused here, unlike in
    // encodeOptionalRow.
    if (hasOld) {
        if (!a[1].IsArray())
            return ctx.fail(PacketError::BadShape, "a modify or delete entry needs old values") ||
                   ctx.at(1);
        if (!decodeRow(ctx, defs, a[1], e.OldValues, RowMode::DeltaOld, depth))
            return ctx.at(1);
    } else if (!a[1].IsEmpty() && !a[1].IsNull()) {
        return ctx.fail(PacketError::BadShape, "an insert entry has no old values") || ctx.at(1);
    } else {
        e.OldValues.clear();
    }
    if (hasNew) {
        if (!a[2].IsArray())
            return ctx.fail(PacketError::BadShape, "a modify or insert entry needs new values") ||
                   ctx.at(2);
        // An insert's new values turn Empty into Null, while a modify's keep Empty as unchanged.
        const RowMode mode =
            e.Kind == PacketUpdateKind::Insert ? RowMode::DeltaInsert : RowMode::DeltaModify;
        if (!decodeRow(ctx, defs, a[2], e.NewValues, mode, depth))
            return ctx.at(2);
    } else if (!a[2].IsEmpty() && !a[2].IsNull()) {
        return ctx.fail(PacketError::BadShape, "a delete entry has no new values") || ctx.at(2);
    } else {
        e.NewValues.clear();
    }
    return true;
}

bool decodeEntryList(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                     std::vector<DeltaEntry>& out, int depth) {
    ArrayView a;
    if (!needArray(ctx, v, a, "the delta entries"))
        return false;
    out.resize(static_cast<std::size_t>(a.count));
    for (int i = 0; i < a.count; ++i)
        if (!decodeEntry(ctx, defs, a[i], out[static_cast<std::size_t>(i)], depth))
            return ctx.at(i);
    return true;
}

// Six elements in the order ErrorsPacket::Encode writes them.
bool decodeErrorEntry(Ctx& ctx, const PacketFieldDefs& defs, const Variant& v,
                      ReconcileErrorEntry& e) {
    ArrayView a;
    if (!needArray(ctx, v, a, "an error entry"))
        return false;
    if (a.count != 6)
        return ctx.fail(PacketError::BadShape,
                        "an error entry has 6 elements, not " + std::to_string(a.count));
    Int64 n = 0;
    // The delta index is non-negative; the codes span the whole int range.
    if (!needInt(ctx, a[0], 0, INT32_MAX, n, "the delta index"))
        return ctx.at(0);
    e.DeltaIndex = static_cast<int>(n);
    if (!needString(ctx, a[1], e.Message, "the message"))
        return ctx.at(1);
    if (!needInt(ctx, a[2], INT32_MIN, INT32_MAX, n, "the error code"))
        return ctx.at(2);
    e.ErrorCode = static_cast<int>(n);
    if (!needInt(ctx, a[3], INT32_MIN, INT32_MAX, n, "the previous error"))
        return ctx.at(3);
    e.PreviousError = static_cast<int>(n);
    if (!needString(ctx, a[4], e.Context, "the context"))
        return ctx.at(4);
    // CurValues may be Empty or Null, which gives an empty row.
    if (!decodeOptionalRow(ctx, defs, a[5], e.CurValues, RowMode::Data, 0))
        return ctx.at(5);
    return true;
}

// Whether memo holds definitions encoded as encoded, decoded under limits that check them as
// limits do. One array (a sender that keeps its encoded definitions, in process) is itself.
bool memoHolds(const PacketDefsMemo& memo, const Variant& encoded, const PacketLimits& limits) {
    // Only the limits that bear on definitions must match; MaxBlobBytes bounds values alone and is
    // not compared.
    if (!memo.Valid || memo.Limits.MaxNesting != limits.MaxNesting ||
        memo.Limits.MaxFields != limits.MaxFields ||
        memo.Limits.MaxFieldSize != limits.MaxFieldSize)
        return false;
    const std::span<const Variant> mine = VarArrayElements(memo.Encoded);
    const std::span<const Variant> theirs = VarArrayElements(encoded);
    // Same storage, same size and same low bound mean the very same array, so no deep comparison
    // is needed; an empty memo never matches this way.
    if (!mine.empty() && mine.data() == theirs.data() && mine.size() == theirs.size() &&
        VarArrayLowBound(memo.Encoded, 1) == VarArrayLowBound(encoded, 1))
        return true;
    // Otherwise the whole tree must be equal, with exact types, by VarTreeEqual.
    return VarTreeEqual(memo.Encoded, encoded);
}

// Checks the envelope and hands out its definitions and body.
bool decodeEnvelope(Ctx& ctx, const Variant& v, PacketKind kind, int allowedFlags, int& flags,
                    PacketFieldDefs& defs, const Variant*& body) {
    // Unlike needArray, viewArray records nothing, so this failure gets its own message naming the
    // packet.
    ArrayView a;
    if (!viewArray(v, a))
        return ctx.fail(PacketError::NotAnArray,
                        "a packet must be an array, not " + VarTypeAsText(v.Type()));
    // The version is checked before the shape: another version may have another shape.
    auto tooShort = [&] {
        return ctx.fail(PacketError::BadShape,
                        "a packet has 6 elements, not " + std::to_string(a.count));
    };
    // Every message for a short packet names six elements, since six is the count the version
    // checked here has.
    if (a.count < 1)
        return tooShort();
    if (a[0].Type() != varString || a[0].AsString() != kDataPacketMagic)
        return ctx.fail(PacketError::BadMagic, "not a data packet") || ctx.at("magic");
    if (a.count < 2)
        return tooShort();
    Int64 n = 0;
    // n is assigned inside the condition; short-circuiting means it is set only when the element
    // is an integer, which is why the message checks isInteger again.
    if (!isInteger(a[1]) || (n = a[1].AsInt64()) != kDataPacketVersion)
        return ctx.fail(PacketError::WrongVersion, "packet version " +
                                                       (isInteger(a[1]) ? std::to_string(n) : "?") +
                                                       " is not supported (expected " +
                                                       std::to_string(kDataPacketVersion) + ")") ||
               ctx.at("version");
    if (a.count < 3)
        return tooShort();
    // Indexed by the kind's ordinal, with entry 0 empty; a received kind outside 1 to 3 is
    // reported as an unknown kind.
    static const char* const kindNames[] = {"", "a data", "a delta", "an errors"};
    if (!isInteger(a[2]) || a[2].AsInt64() != static_cast<Int64>(kind)) {
        const Int64 got = isInteger(a[2]) ? a[2].AsInt64() : 0;
        const AnsiString gotName =
            got >= 1 && got <= 3 ? AnsiString(kindNames[got]) + " packet" : "an unknown kind";
        return ctx.fail(PacketError::WrongKind, AnsiString("expected ") +
                                                    kindNames[static_cast<int>(kind)] +
                                                    " packet, got " + gotName) ||
               ctx.at("kind");
    }
    // The length is checked only after magic, version and kind have matched.
    if (a.count != 6)
        return tooShort();
    // Delta and errors decoding pass 0 as allowedFlags, so any flag set in them fails.
    if (!needInt(ctx, a[3], 0, allowedFlags, n, "the packet flags"))
        return ctx.at("flags");
    flags = static_cast<int>(n);
    // On a memo hit, the memo's decoded definitions are copied and decodeDefs is skipped.
    if (ctx.memo && memoHolds(*ctx.memo, a[4], ctx.limits)) {
        defs = ctx.memo->Decoded;
    } else {
        if (!decodeDefs(ctx, a[4], defs, 0))
            return ctx.at("defs");
        // The memo is written only after decodeDefs succeeds, so definitions that failed are never
        // remembered.
        if (ctx.memo) {
            ctx.memo->Encoded = a[4];
            ctx.memo->Decoded = defs;
            ctx.memo->Limits = ctx.limits;
            ctx.memo->Valid = true;
        }
    }
    // Points into v's elements, so body is usable only while v lives.
    body = &a[5];
    return true;
}

// On failure the partly filled packet is reset to T{}, so a caller never gets half-decoded data
// next to the error.
template <class T> PacketDecodeResult<T> finish(Ctx& ctx, PacketDecodeResult<T>& result) {
    if (ctx.error != PacketError::None) {
        result.Packet = T{};
        result.Error = ctx.error;
        result.Reason = std::move(ctx.reason);
        result.Path = std::move(ctx.path);
    }
    return std::move(result);
}

// Rows go into the packet, or to sink when there is one.
PacketDecodeResult<DataPacket> decodeData(Ctx& ctx, const Variant& packet,
                                          const PacketRowSink* sink = nullptr) {
    PacketDecodeResult<DataPacket> r;
    const Variant* body = nullptr;
    // When the envelope fails, its own step is already on the path; "body" goes in front only of
    // faults inside the body.
    if (decodeEnvelope(ctx, packet, PacketKind::Data, PacketFlags::All, r.Packet.Flags,
                       r.Packet.Defs, body) &&
        !(sink ? decodeRowsInto(ctx, r.Packet.Defs, *body, *sink)
               : decodeRowList(ctx, r.Packet.Defs, *body, r.Packet.Rows, 0)))
        ctx.at("body");
    return finish(ctx, r);
}

// Makes the envelope, the body and each one-dimensional row of a packet owned by packet alone
// (writable access unshares an array), where the decoder will look for them.
void ownTopRows(Variant& packet) {
    // The shape check mirrors the envelope's six elements; anything else is left as it is, and
    // decoding then reports the fault.
    if (!packet.IsArray() || VarArrayDimCount(packet) != 1 ||
        VarArrayHighBound(packet, 1) - VarArrayLowBound(packet, 1) != 5)
        return;
    // Writable access to the body makes the envelope and the body arrays the packet's own.
    Variant& body = packet[VarArrayLowBound(packet, 1) + 5];
    if (!body.IsArray() || VarArrayDimCount(body) != 1)
        return;
    const int low = VarArrayLowBound(body, 1);
    const int high = VarArrayHighBound(body, 1);
    for (Int64 i = low; i <= high; ++i) {
        Variant& row = body[static_cast<int>(i)];
        if (row.IsArray() && VarArrayDimCount(row) == 1 &&
            VarArrayHighBound(row, 1) >= VarArrayLowBound(row, 1))
            row[VarArrayLowBound(row, 1)];
    }
}

} // namespace

PacketDecodeResult<DataPacket> DataPacket::Decode(const Variant& packet,
                                                  const PacketLimits& limits) {
    // The caller keeps its packet: values are copied out, and no memo is used.
    Ctx ctx(limits);
    return decodeData(ctx, packet);
}

namespace {

PacketDecodeResult<DataPacket> decodeTaking(Variant&& packet, const PacketRowSink* sink,
                                            PacketDefsMemo* memo, const PacketLimits& limits) {
    // Moving into a local drops the caller's hold on the packet, so the unsharing in ownTopRows
    // covers every array the decoder writes.
    Variant owned = std::move(packet);
    ownTopRows(owned);
    Ctx ctx(limits);
    ctx.takeTopRows = true;
    ctx.memo = memo;
    return decodeData(ctx, owned, sink);
}

} // namespace

// Gives the rows in the packet, moving their text out of the caller's packet.
PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet,
                                                      const PacketLimits& limits) {
    return decodeTaking(std::move(packet), nullptr, nullptr, limits);
}

// Hands each row to sink instead of storing it, so the packet's Rows stays empty.
PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet, const PacketRowSink& sink,
                                                      const PacketLimits& limits) {
    return decodeTaking(std::move(packet), &sink, nullptr, limits);
}

// Also skips decoding the definitions when they match the memo, and stores them in it otherwise.
PacketDecodeResult<DataPacket> DecodeDataPacketTaking(Variant&& packet, const PacketRowSink& sink,
                                                      PacketDefsMemo& memo,
                                                      const PacketLimits& limits) {
    return decodeTaking(std::move(packet), &sink, &memo, limits);
}

// Delta packets allow no flags; the definitions and the entries are decoded as for data.
PacketDecodeResult<DeltaPacket> DeltaPacket::Decode(const Variant& packet,
                                                    const PacketLimits& limits) {
    Ctx ctx(limits);
    PacketDecodeResult<DeltaPacket> r;
    const Variant* body = nullptr;
    int flags = 0;
    if (decodeEnvelope(ctx, packet, PacketKind::Delta, 0, flags, r.Packet.Defs, body) &&
        !decodeEntryList(ctx, r.Packet.Defs, *body, r.Packet.Entries, 0))
        ctx.at("body");
    return finish(ctx, r);
}

PacketDecodeResult<ErrorsPacket> ErrorsPacket::Decode(const Variant& packet,
                                                      const PacketLimits& limits) {
    Ctx ctx(limits);
    PacketDecodeResult<ErrorsPacket> r;
    const Variant* body = nullptr;
    int flags = 0;
    // Error entries are read inline, and a failure builds "body[i]..." by adding the index first,
    // then "body".
    if (decodeEnvelope(ctx, packet, PacketKind::Errors, 0, flags, r.Packet.Defs, body)) {
        ArrayView a;
        if (!needArray(ctx, *body, a, "the error entries")) {
            ctx.at("body");
        } else {
            r.Packet.Entries.resize(static_cast<std::size_t>(a.count));
            for (int i = 0; i < a.count; ++i)
                if (!decodeErrorEntry(ctx, r.Packet.Defs, a[i],
                                      r.Packet.Entries[static_cast<std::size_t>(i)])) {
                    ctx.at(i);
                    ctx.at("body");
                    break;
                }
        }
    }
    return finish(ctx, r);
}

// The definitions are taken as given, unchecked, and the path of a fault starts at the row index,
// with no "body".
PacketDecodeResult<std::vector<PacketRow>>
DecodePacketRows(const PacketFieldDefs& defs, const Variant& rows, const PacketLimits& limits) {
    Ctx ctx(limits);
    PacketDecodeResult<std::vector<PacketRow>> r;
    decodeRowList(ctx, defs, rows, r.Packet, 0);
    return finish(ctx, r);
}

// As DecodePacketRows, for delta entries at depth 0 against definitions the caller supplies.
PacketDecodeResult<std::vector<DeltaEntry>> DecodeDeltaEntries(const PacketFieldDefs& defs,
                                                               const Variant& entries,
                                                               const PacketLimits& limits) {
    Ctx ctx(limits);
    PacketDecodeResult<std::vector<DeltaEntry>> r;
    decodeEntryList(ctx, defs, entries, r.Packet, 0);
    return finish(ctx, r);
}

} // namespace rt
