// The shortcuts of opening a client dataset against the plain way they stand for: fields found
// through the name index against a scan of the list, packet rows stored as they are against
// rows laid out by field, and texts encoded in place against converted ones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rt/SysUtils.h"
#include "rt/data/ClientData.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataPacket.h"
#include "rt/data/FieldTypes.h"
#include "rt/data/MemoryAppServer.h"
#include "rt/data/RemoteServer.h"

using namespace rt;

namespace {

// FindField as a scan of the list: the first field of that name, ignoring ASCII case.
TField* scanFields(const TDataSet& ds, std::string_view name) {
    // Walks the list in its current order, so of fields whose names differ only in case the
    // earliest wins; FindField must return that same field after any change.
    for (TField* f : *ds.Fields())
        if (SameText(f->FieldName(), name))
            return f;
    return nullptr;
}

// A starting number of string fields, and a change made to them after the first round of lookups.
struct LookupCase {
    const char* name;
    int fields;
    // Changes the fields after a first round of lookups.
    std::function<void(TClientDataSet&)> change;
};

TEST(FieldLookup, IndexAgreesWithScanningTheListAfterEveryChange) {
    // 15 and 16 sit on either side of the size the case names call the index, and 17 less two
    // deletions ends at 15. Of the 40-field changes, one moves field 30 (F30) to the front,
    // shifting fields 0 to 29 one place later, and one deletes field 5 (F5).
    const LookupCase cases[] = {
        {"short list", 5, [](TClientDataSet&) {}},
        {"one below the index", 15, [](TClientDataSet&) {}},
        {"indexed", 16, [](TClientDataSet&) {}},
        {"renamed", 40,
         [](TClientDataSet& ds) {
             // Field 3 was F3 and field 4 was f2: afterwards the scan answers F3 with field 4, f2
             // with field 2, and both renamed and RENAMED with field 3.
             ds.Fields()->Fields(3)->SetFieldName("Renamed");
             ds.Fields()->Fields(4)->SetFieldName("F3");
         }},
        {"duplicate moved to the front", 40,
         [](TClientDataSet& ds) { ds.Fields()->Fields(30)->SetIndex(0); }},
        {"first of a duplicate removed", 40,
         [](TClientDataSet& ds) { delete ds.Fields()->Fields(5); }},
        {"field added", 20,
         [](TClientDataSet& ds) {
             // Owned by the dataset's owner and attached last; round 1 must find it for the probe
             // Added, which differs from its name only in case.
             auto* f = Create<TIntegerField>(ds.Owner());
             f->SetFieldName("added");
             f->SetDataSet(&ds);
         }},
        {"shrunk below the index", 17,
         [](TClientDataSet& ds) {
             // Index 0 twice: after the first deletion the former field 1 moves to 0, so F0 and F1
             // both go and 17 fields drop to 15.
             delete ds.Fields()->Fields(0);
             delete ds.Fields()->Fields(0);
         }},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TComponent root;
        auto* ds = Create<TClientDataSet>(&root);
        for (int i = 0; i < c.fields; ++i) {
            auto* f = Create<TStringField>(&root);
            // Every fifth name repeats an earlier one in another case.
            f->SetFieldName(i % 5 == 4 ? "f" + std::to_string(i - 2) : "F" + std::to_string(i));
            f->SetDataSet(ds);
        }
        // Besides an empty name, nope, a bare F and the case variants of renamed and Added, F and
        // f go up to two past the field count, so the top numbers match no field.
        std::vector<std::string> names = {"", "nope", "renamed", "RENAMED", "Added", "F"};
        for (int i = 0; i < c.fields + 2; ++i) {
            names.push_back("F" + std::to_string(i));
            names.push_back("f" + std::to_string(i));
        }
        // Round 1 runs after the change, so it checks FindField against the changed list; the
        // change is made again after round 1 with no lookups following it.
        for (int round = 0; round < 2; ++round) {
            for (const std::string& name : names)
                EXPECT_EQ(ds->FindField(name), scanFields(*ds, name))
                    << name << " in round " << round;
            c.change(*ds);
        }
    }
}

PacketFieldDef def(const char* name, PacketFieldType type, int size = 0) {
    PacketFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    return d;
}

// A packet of every value kind a row block holds, nulls and empty texts among them; with a
// Variant column the rows cannot travel as blocks.
DataPacket samplePacket(bool withVariant) {
    DataPacket p;
    // Ten columns, one of each kind, with sizes set only on the two text columns CODE and WIDE.
    p.Defs = {def("CODE", PacketFieldType::String, 8), def("QTY", PacketFieldType::Integer),
              def("PRICE", PacketFieldType::Float),    def("WIDE", PacketFieldType::WideString, 6),
              def("AMT", PacketFieldType::Currency),   def("D", PacketFieldType::DateTime),
              def("OK", PacketFieldType::Boolean),     def("BIG", PacketFieldType::Largeint),
              def("NOTE", PacketFieldType::Memo),      def("SMALL", PacketFieldType::Smallint)};
    if (withVariant)
        p.Defs.push_back(def("ANY", PacketFieldType::Variant));
    for (int i = 0; i < 6; ++i) {
        // Values follow column order; NOTE grows by 30 characters per row from empty in row 0, and
        // BIG shifts the row number 40 bits left, beyond 32 bits from row 1 on.
        PacketRow row = {Variant("C" + std::to_string(i)),
                         Variant(i * 7),
                         Variant(i * 0.25),
                         Variant(WideString(u"w\u4e2d") + static_cast<char16_t>(u'0' + i)),
                         Variant(Currency::fromScaled(i * 12345)),
                         VarFromDateTime(45000.5 + i),
                         Variant(i % 2 == 0),
                         Variant(static_cast<Int64>(i) << 40),
                         Variant(std::string(static_cast<std::size_t>(i) * 30, 'n')),
                         Variant(static_cast<SmallInt>(-i))};
        // Nulls in a different column of each row, an empty text in the first.
        row[static_cast<std::size_t>((i * 3) % row.size())] = Variant::Null();
        // The null index is taken while the row still has 10 values, so rows 0 to 5 null CODE,
        // AMT, OK, SMALL, PRICE and D; row 0's NOTE, already zero-length, becomes an explicit
        // empty string.
        if (i == 0)
            row[8] = Variant("");
        if (withVariant)
            row.push_back(i % 2 ? Variant(i) : Variant("any"));
        p.Rows.push_back(std::move(row));
    }
    return p;
}

// Persistent fields named in order (a calculated one for "*"; "CODE#" a string field of the
// integer column QTY), owned by root.
void addFields(TComponent& root, TClientDataSet& ds, const DataPacket& p,
               const std::vector<const char*>& names) {
    for (const char* name : names) {
        TField* f = nullptr;
        if (std::string_view(name) == "*") {
            f = Create<TStringField>(&root);
            f->SetFieldName("CALC");
            f->SetFieldKind(fkCalculated);
        } else if (std::string_view(name) == "QTY#") {
            f = Create<TStringField>(&root);
            f->SetFieldName("QTY");
            f->SetSize(12);
        } else {
            const int at = FindPacketField(p.Defs, name);
            const PacketFieldDef& d = p.Defs[static_cast<std::size_t>(at)];
            // The packet type is cast straight to a field type, the same cast expectRows uses when
            // it compares field types with column types.
            f = CreateFieldOfType(static_cast<TFieldType>(d.DataType), &root);
            f->SetFieldName(name);
            f->SetSize(d.Size);
        }
        f->SetDataSet(&ds);
    }
}

// The dataset's rows against the packet's, field by field and, when the fields are of the
// packet's types (Data sends a field's values under its column's definition), whole.
void expectRows(TClientDataSet& ds, const DataPacket& expected) {
    ds.Last(); // fetches the packets that remain
    ASSERT_EQ(ds.RecordCount(), static_cast<int>(expected.Rows.size()));
    ds.First();
    for (const PacketRow& row : expected.Rows) {
        for (std::size_t c = 0; c < expected.Defs.size(); ++c) {
            const TField* f = ds.FindField(expected.Defs[c].Name);
            if (!f)
                continue;
            // Fields hold their own value types (a Smallint as an Integer): compared as texts
            // here, exactly through Data below.
            EXPECT_EQ(f->IsNull(), row[c].IsNull()) << expected.Defs[c].Name;
            EXPECT_EQ(f->AsString(), VarToStr(row[c])) << expected.Defs[c].Name;
        }
        ds.Next();
    }
    // Any field whose type differs from its column's, as QTY in the QTY# layout, ends the check
    // before Data is compared; CALC has no column and is never looked at here.
    for (const PacketFieldDef& d : expected.Defs)
        if (const TField* f = ds.FindField(d.Name);
            f && f->DataType() != static_cast<TFieldType>(d.DataType))
            return;
    // Each returned column is matched to the expected column of the same name, so the check holds
    // whatever order and subset of columns Data sends.
    auto back = DataPacket::Decode(ds.Data());
    ASSERT_TRUE(back) << back.Description();
    for (std::size_t r = 0; r < expected.Rows.size(); ++r)
        for (std::size_t c = 0; c < back.Packet.Defs.size(); ++c)
            EXPECT_TRUE(VarTreeEqual(back.Packet.Rows[r][c],
                                     expected.Rows[r][static_cast<std::size_t>(FindPacketField(
                                         expected.Defs, back.Packet.Defs[c].Name))]))
                << back.Packet.Defs[c].Name << " of row " << r;
}

TEST(ClientDataSetPacketRows, StoredRowsReadAsThePacketHoldsThemInEveryFieldLayout) {
    // Layouts: none (fields made from the packet), all columns in packet order, all reversed,
    // three out of order, all with a calculated field first, and all with QTY as a string.
    const std::vector<std::vector<const char*>> layouts = {
        {},
        {"CODE", "QTY", "PRICE", "WIDE", "AMT", "D", "OK", "BIG", "NOTE", "SMALL"},
        {"SMALL", "NOTE", "BIG", "OK", "D", "AMT", "WIDE", "PRICE", "QTY", "CODE"},
        {"QTY", "NOTE", "CODE"},
        {"*", "CODE", "QTY", "PRICE", "WIDE", "AMT", "D", "OK", "BIG", "NOTE", "SMALL"},
        {"CODE", "QTY#", "PRICE", "WIDE", "AMT", "D", "OK", "BIG", "NOTE", "SMALL"},
    };
    for (const bool withVariant : {false, true})
        for (std::size_t layout = 0; layout < layouts.size(); ++layout) {
            const DataPacket expected = samplePacket(withVariant);
            if (withVariant && layout != 0 && layout != 3)
                continue; // the layouts naming every column leave ANY out
            // -1 asks for every row in one packet; 4 splits the 6 rows into 4 and 2, leaving the
            // second packet for the Last in expectRows.
            for (const int packetRows : {-1, 4}) {
                SCOPED_TRACE("layout " + std::to_string(layout) + (withVariant ? " with" : "") +
                             ", packets of " + std::to_string(packetRows));
                auto server = std::make_shared<MemoryAppServer>();
                MemoryTable table;
                table.Defs = expected.Defs;
                table.Rows = expected.Rows;
                server->AddProvider("pvd", table);
                TComponent root;
                auto* connection = Create<TLocalConnection>(&root);
                connection->SetAppServer(Variant(server));
                auto* fetched = Create<TClientDataSet>(&root);
                addFields(root, *fetched, expected, layouts[layout]);
                fetched->SetRemoteServer(connection);
                fetched->SetProviderName("pvd");
                fetched->SetPacketRecords(packetRows);
                fetched->Open();
                expectRows(*fetched, expected);

                auto* loaded = Create<TClientDataSet>(&root);
                addFields(root, *loaded, expected, layouts[layout]);
                loaded->SetData(samplePacket(withVariant).Encode());
                expectRows(*loaded, expected);
            }
        }
}

// Encode may take text values as they come; its bytes, and each decoded column, must match those
// of a copy converted first to each column's string type.
TEST(RowStore, TextsReadInPlaceEncodeAsTheirConvertedCopies) {
    TRowStore store;
    // Each column pairs a field type with a stored value type: five text columns (0, 1, 3, 4 and
    // 5, the memo at 4) and an integer column at 2.
    store.SetColumns({{ftString, varString},
                      {ftWideString, varOleStr},
                      {ftInteger, varInteger},
                      {ftString, varString},
                      {ftMemo, varString},
                      {ftWideString, varOleStr}});
    struct Case {
        const char* name;
        std::vector<Variant> values;
    };
    // Native texts with an empty one and a 300-character memo; numbers and the other string width
    // in text columns; null and unassigned values between; and one value for six columns.
    const Case cases[] = {
        {"texts as they come",
         {Variant("abc"), Variant(WideString(u"x\u4e2d")), Variant(7), Variant(""),
          Variant(std::string(300, 'm')), Variant(WideString(u"y"))}},
        {"texts of other types",
         {Variant(12), Variant("narrow"), Variant(7), Variant(2.5), Variant(WideString(u"wide")),
          Variant(3)}},
        {"nulls and empties between",
         {Variant::Null(), Variant(), Variant(-1), Variant("b"), Variant::Null(),
          Variant(WideString())}},
        {"a short row", {Variant("only")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain way: every text converted to its column's type first.
        std::vector<Variant> converted = c.values;
        for (std::size_t i = 0; i < converted.size(); ++i) {
            if (VarIsEmptyOrNull(converted[i]))
                continue;
            // Only text columns convert: 12 to narrow text in column 0, narrow to wide in 1, 2.5
            // to text in 3, wide to narrow in the memo and 3 to wide in 5; column 2 stays an
            // integer.
            const TVarType type = store.Columns()[i].ValueType;
            if (type == varString)
                converted[i] = Variant(converted[i].AsString());
            else if (type == varOleStr)
                converted[i] = Variant(converted[i].AsWideString());
        }
        const TRowData direct = store.Encode(c.values);
        const TRowData plain = store.Encode(converted);
        ASSERT_EQ(direct.Size(), plain.Size());
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(direct.Bytes()), direct.Size()),
                  std::string_view(reinterpret_cast<const char*>(plain.Bytes()), plain.Size()));
        // Every column is decoded, including those past a short row's values, which must come back
        // Null like the null and unassigned ones.
        for (int col = 0; col < store.ColumnCount(); ++col)
            EXPECT_TRUE(
                VarTreeEqual(store.Decode(direct, col), col < static_cast<int>(converted.size()) &&
                                                                !VarIsEmptyOrNull(converted[col])
                                                            ? converted[col]
                                                            : Variant::Null()))
                << "column " << col;
    }
}

} // namespace
