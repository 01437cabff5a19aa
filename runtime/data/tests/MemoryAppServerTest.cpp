/*
 * Tests the in-memory application server through the TAppServerClient wrapper and through the
 * AppServerGetRecords and AppServerApplyUpdates entry points. It covers paged fetching with
 * metadata, reset and a row selector, applying insert, modify and delete deltas, refusals with
 * error codes and the server's current row, MaxErrors choosing between partial and no commit, a
 * veto hook, and structural faults that raise. The fixture registers "pvdMain" in SetUp, and tests
 * read the committed table back through server->Table. Rows are Variant vectors in definition
 * order, so column 0 is CODE throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "rt/Exceptions.h"
#include "rt/data/AppServer.h"
#include "rt/data/MemoryAppServer.h"

using namespace rt;

namespace {

using FT = PacketFieldType;
namespace PF = PacketProviderFlags;

// Builds one field definition; flags are PacketProviderFlags bits OR'ed together.
PacketFieldDef Def(std::string_view name, FT type, int size, int flags, bool required = false) {
    PacketFieldDef d;
    d.Name = AnsiString(name);
    d.DataType = type;
    d.Size = size;
    d.ProviderFlags = flags;
    d.Required = required;
    return d;
}

// Values follow the fixture's CODE, NAME, QTY column order.
PacketRow Row(std::string_view code, std::string_view name, int qty) {
    return {Variant(code), Variant(name), Variant(qty)};
}

// Provider "pvdMain" over CODE (key), NAME, QTY with rows A1..A5; NOTE is not updatable.
class MemoryServer : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryTable t;
        // Only CODE is the key and is required; NAME joins it in the where check, and the conflict
        // tests change NAME to trip that check.
        t.Defs = {Def("CODE", FT::String, 4, PF::InKey | PF::InWhere | PF::InUpdate, true),
                  Def("NAME", FT::String, 20, PF::InWhere | PF::InUpdate),
                  Def("QTY", FT::Integer, 0, PF::InUpdate)};
        // QTY is i * 10, so A3 holds 30, which the row selector test filters on.
        for (int i = 1; i <= 5; ++i)
            t.Rows.push_back(Row("A" + std::to_string(i), "name" + std::to_string(i), i * 10));
        t.KeyFields = {"CODE"};
        // Registering an existing name replaces its table, which later tests rely on to change
        // definitions or restore state.
        server->AddProvider("pvdMain", t);
    }

    // By default the metadata is requested along with the rows.
    DataPacket Fetch(int count, int options = GetRecordOptions::MetaData) {
        return client.GetRecords(count, options);
    }

    std::vector<AnsiString> Codes(const std::vector<PacketRow>& rows) {
        std::vector<AnsiString> codes;
        for (const PacketRow& r : rows)
            codes.push_back(r[0].AsString());
        return codes;
    }
    std::vector<AnsiString> Committed() { return Codes(server->Table("pvdMain").Rows); }

    // The current definitions are copied so the entries line up with the provider's columns.
    DeltaPacket Delta(std::vector<DeltaEntry> entries) {
        DeltaPacket d;
        d.Defs = server->Table("pvdMain").Defs;
        d.Entries = std::move(entries);
        return d;
    }
    ErrorsPacket Apply(const DeltaPacket& d, int maxErrors, int& errorCount) {
        return client.ApplyUpdates(d, maxErrors, errorCount);
    }

    // server is declared before client because client's initializer reads it.
    std::shared_ptr<MemoryAppServer> server = std::make_shared<MemoryAppServer>();
    TAppServerClient client{Variant(server), "pvdMain"};
};

// In the changes row, an unassigned Variant leaves a column as it is, while Variant::Null writes a
// null.
DeltaEntry Modify(PacketRow old, PacketRow changes) {
    return {PacketUpdateKind::Modify, std::move(old), std::move(changes)};
}
DeltaEntry Insert(PacketRow row) {
    return {PacketUpdateKind::Insert, {}, std::move(row)};
}
DeltaEntry Delete(PacketRow old) {
    return {PacketUpdateKind::Delete, std::move(old), {}};
}

} // namespace

// Each step sends 2 as the count over 5 rows: 2, 2, then 1 with MoreRows false, then 0. recsOut
// reports the count actually sent, and the cursor carries over between calls.
TEST_F(MemoryServer, PacketsContinueUntilTheRowsAreExhausted) {
    struct Step {
        int count;
        int rows;
        bool more;
    };
    const Step steps[] = {{2, 2, true}, {2, 2, true}, {2, 1, false}, {2, 0, false}};
    std::vector<AnsiString> seen;
    for (const Step& s : steps) {
        int recsOut = -1;
        Variant params, ownerData;
        const auto packet = DataPacket::Decode(AppServerGetRecords(
            Variant(server), "pvdMain", s.count, recsOut, 0, "", params, ownerData));
        ASSERT_TRUE(packet.Ok()) << packet.Description();
        EXPECT_EQ(recsOut, s.rows);
        EXPECT_EQ(packet.Packet.Rows.size(), static_cast<std::size_t>(s.rows));
        EXPECT_EQ(packet.Packet.MoreRows(), s.more);
        EXPECT_EQ(packet.Packet.Defs.size(), 3u);
        for (const AnsiString& c : Codes(packet.Packet.Rows))
            seen.push_back(c);
    }
    EXPECT_EQ(seen, (std::vector<AnsiString>{"A1", "A2", "A3", "A4", "A5"}));
}

TEST_F(MemoryServer, MetadataOnlyAndAllRemaining) {
    // A count of 0 returns definitions only and leaves MoreRows true; -1 returns everything still
    // unread.
    const DataPacket meta = Fetch(0);
    EXPECT_TRUE(meta.Rows.empty());
    EXPECT_EQ(meta.Defs, server->Table("pvdMain").Defs);
    EXPECT_TRUE(meta.MoreRows());

    EXPECT_EQ(Codes(Fetch(1).Rows), (std::vector<AnsiString>{"A1"}));
    const DataPacket rest = Fetch(-1);
    EXPECT_EQ(Codes(rest.Rows), (std::vector<AnsiString>{"A2", "A3", "A4", "A5"}));
    EXPECT_FALSE(rest.MoreRows());
}

TEST_F(MemoryServer, ResetOptionStartsAgain) {
    Fetch(3);
    // Three rows were read, but Reset starts again at A1.
    EXPECT_EQ(Codes(Fetch(1, GetRecordOptions::Reset).Rows), (std::vector<AnsiString>{"A1"}));
}

// The selector gets the definitions, all rows and the stored request, and returns row indices in
// delivery order. With no array request, least is 0 and every row comes in table order.
TEST_F(MemoryServer, DataRequestIsKeptForTheSelectorAndRestartsTheCursor) {
    // Condition: a prefix of CODE... emulated as "QTY at least n"; order: "DESC" reverses.
    server->SetRowSelector("pvdMain", [](const PacketFieldDefs&, const std::vector<PacketRow>& rows,
                                         const Variant& request) {
        std::vector<std::size_t> picked;
        const int least = VarIsArray(request) ? request[0].AsInteger() : 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][2].AsInteger() >= least)
                picked.push_back(i);
        if (VarIsArray(request) && request[1].AsString() == "DESC")
            std::reverse(picked.begin(), picked.end());
        return picked;
    });
    EXPECT_EQ(Codes(Fetch(2).Rows), (std::vector<AnsiString>{"A1", "A2"}));

    // With QTY at least 30 and "DESC", the picks are A3, A4, A5 reversed. The request also
    // restarts the cursor, so A1 and A2 read before it do not skip anything: the next fetches give
    // A5, A4, then A3.
    const Variant request = VarArrayOf({Variant(30), Variant("DESC")});
    EXPECT_TRUE(client.DataRequest(request).IsEmpty());
    EXPECT_TRUE(VarTreeEqual(server->DataRequestOf("pvdMain"), request));
    const DataPacket first = Fetch(2);
    EXPECT_EQ(Codes(first.Rows), (std::vector<AnsiString>{"A5", "A4"}));
    EXPECT_TRUE(first.MoreRows());
    const DataPacket second = Fetch(2);
    EXPECT_EQ(Codes(second.Rows), (std::vector<AnsiString>{"A3"}));
    EXPECT_FALSE(second.MoreRows());
}

// A1 and A2 are read, then A3 is deleted and committed. The open cursor still yields A3 from the
// rows it started with, while a reset reads the table without it.
TEST_F(MemoryServer, OpenCursorKeepsReadingTheRowsItStartedWith) {
    Fetch(2);
    int errors = 0;
    Apply(Delta({Delete(Row("A3", "name3", 30))}), 0, errors);
    ASSERT_EQ(errors, 0);
    EXPECT_EQ(Codes(Fetch(-1).Rows), (std::vector<AnsiString>{"A3", "A4", "A5"}));
    EXPECT_EQ(Codes(Fetch(-1, GetRecordOptions::Reset).Rows),
              (std::vector<AnsiString>{"A1", "A2", "A4", "A5"}));
}

TEST_F(MemoryServer, AppliesInsertModifyAndDelete) {
    int errors = -1;
    const ErrorsPacket answer =
        Apply(Delta({Insert(Row("B1", "new", 7)),
                     Modify(Row("A2", "name2", 20), {Variant(), Variant("renamed"), Variant()}),
                     Delete(Row("A4", "name4", 40))}),
              0, errors);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(answer.Entries.empty());
    const MemoryTable t = server->Table("pvdMain");
    // The insert is appended after the existing rows, so B1 comes last.
    EXPECT_EQ(Codes(t.Rows), (std::vector<AnsiString>{"A1", "A2", "A3", "A5", "B1"}));
    EXPECT_TRUE(PacketRowEqual(t.Rows[1], Row("A2", "renamed", 20)))
        << "unassigned fields keep their values";
    EXPECT_TRUE(PacketRowEqual(t.Rows[4], Row("B1", "new", 7)));
}

TEST_F(MemoryServer, ModifySetsNullAndChangesTheKey) {
    int errors = -1;
    // The key itself can change: row 0 becomes Z1 in place, and NAME is set to null.
    Apply(Delta({Modify(Row("A1", "name1", 10), {Variant("Z1"), Variant::Null(), Variant()})}), 0,
          errors);
    ASSERT_EQ(errors, 0);
    const MemoryTable t = server->Table("pvdMain");
    EXPECT_EQ(t.Rows[0][0].AsString(), "Z1");
    EXPECT_TRUE(t.Rows[0][1].IsNull());
}

TEST_F(MemoryServer, FieldsWithoutInUpdateAreNotWritten) {
    MemoryTable t = server->Table("pvdMain");
    // With InUpdate cleared on QTY, the 99 is silently ignored rather than refused.
    t.Defs[2].ProviderFlags = 0;
    server->AddProvider("pvdMain", t);
    int errors = -1;
    Apply(Delta({Modify(Row("A1", "name1", 10), {Variant(), Variant(), Variant(99)})}), 0, errors);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(server->Table("pvdMain").Rows[0][2].AsInteger(), 10);
}

// Refused changes: message, code and the server's current row; nothing committed under
// MaxErrors 0 even when earlier entries were fine.
TEST_F(MemoryServer, RefusedChangesUnderMaxErrorsZeroCommitNothing) {
    MemoryTable t = server->Table("pvdMain");
    // NOTE is required but carries only InUpdate, and every existing row gets "n" so the table
    // stays valid.
    t.Defs.push_back(Def("NOTE", FT::String, 8, PF::InUpdate, true));
    for (PacketRow& r : t.Rows)
        r.push_back(Variant("n"));
    server->AddProvider("pvdMain", t);
    auto row = [](std::string_view code, std::string_view name, int qty) {
        PacketRow r = Row(code, name, qty);
        r.push_back(Variant("n"));
        return r;
    };
    struct Case {
        const char* name;
        DeltaEntry entry;
        int code;
        const char* message;
        bool hasCurrent;
    };
    // Each case's entry follows a valid insert of B1 at delta index 0, so the refusal reports
    // DeltaIndex 1. Under MaxErrors 0 the B1 insert is not committed either. Only the modify cases
    // find an existing row to return as CurValues.
    const Case cases[] = {
        {"changed by another user (InWhere field differs)",
         Modify(row("A2", "stale", 20), {Variant(), Variant("x"), Variant(), Variant()}),
         MemoryApplyError::RecordChanged, "Record changed by another user", true},
        {"delete of a row that is gone", Delete(row("A9", "name9", 90)),
         MemoryApplyError::RecordNotFound, "Record not found or changed by another user", false},
        {"insert onto an existing key", Insert(row("A3", "dup", 1)), MemoryApplyError::KeyViolation,
         "Key violation", false},
        {"key change onto an existing key",
         Modify(row("A1", "name1", 10), {Variant("A5"), Variant(), Variant(), Variant()}),
         MemoryApplyError::KeyViolation, "Key violation", true},
        {"required field left null",
         Insert({Variant("C1"), Variant("c"), Variant(1), Variant::Null()}),
         MemoryApplyError::RequiredField, "Field 'NOTE' must have a value", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeltaPacket d;
        d.Defs = t.Defs;
        d.Entries = {Insert(row("B1", "fine", 1)), c.entry};
        int errors = -1;
        const ErrorsPacket answer = Apply(d, 0, errors);
        EXPECT_EQ(errors, 1);
        ASSERT_EQ(answer.Entries.size(), 1u);
        const ReconcileErrorEntry& e = answer.Entries[0];
        EXPECT_EQ(e.DeltaIndex, 1);
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_EQ(e.Message, c.message);
        EXPECT_FALSE(e.Context.empty());
        EXPECT_EQ(answer.Defs, t.Defs);
        if (c.hasCurrent) {
            ASSERT_EQ(e.CurValues.size(), t.Defs.size());
            // The row as the server holds it, not as the client believed.
            const int at = FindPacketField(t.Defs, "CODE");
            const PacketRow& old = c.entry.OldValues;
            const auto committed = server->Table("pvdMain").Rows;
            const auto it =
                std::find_if(committed.begin(), committed.end(),
                             [&](const PacketRow& r) { return VarTreeEqual(r[at], old[at]); });
            ASSERT_NE(it, committed.end());
            EXPECT_TRUE(PacketRowEqual(e.CurValues, *it));
        } else {
            EXPECT_TRUE(e.CurValues.empty());
        }
        EXPECT_EQ(Codes(server->Table("pvdMain").Rows), Codes(t.Rows)) << "nothing committed";
    }
}

// MaxErrors: refusals up to the limit leave the good changes committed; one more refuses all.
TEST_F(MemoryServer, MaxErrorsDecidesBetweenPartialAndNoCommit) {
    // The delta holds two valid inserts (B1, B2) and two refusals (duplicate A1, delete of missing
    // ZZ). Limit 0 stops after the first refusal, giving a count of 1. Limit 1 is exceeded by 2,
    // so nothing is committed. Limit 2 or -1 keeps B1 and B2.
    struct Case {
        int maxErrors;
        int errorCount;
        std::vector<AnsiString> committed;
    };
    const Case cases[] = {
        {0, 1, {"A1", "A2", "A3", "A4", "A5"}},
        {1, 2, {"A1", "A2", "A3", "A4", "A5"}},
        {2, 2, {"A1", "A2", "A3", "A4", "A5", "B1", "B2"}},
        {-1, 2, {"A1", "A2", "A3", "A4", "A5", "B1", "B2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxErrors);
        // SetUp re-registers pvdMain, which resets the table between cases.
        SetUp();
        int errors = -1;
        const ErrorsPacket answer =
            Apply(Delta({Insert(Row("B1", "b", 1)), Insert(Row("A1", "dup", 1)),
                         Insert(Row("B2", "b", 2)), Delete(Row("ZZ", "none", 0))}),
                  c.maxErrors, errors);
        EXPECT_EQ(errors, c.errorCount);
        EXPECT_EQ(answer.Entries.size(), static_cast<std::size_t>(c.errorCount));
        EXPECT_EQ(Committed(), c.committed);
    }
}

TEST_F(MemoryServer, VetoRefusesTheChosenEntry) {
    // A non-empty string refuses the entry with that message and the Vetoed code; an empty one
    // lets it through. The veto picks only the modify at index 1.
    server->SetUpdateVeto([](std::string_view provider, int index, const DeltaEntry& e) {
        if (provider == "pvdMain" && index == 1 && e.Kind == PacketUpdateKind::Modify)
            return AnsiString("Closed period");
        return AnsiString();
    });
    int errors = -1;
    const ErrorsPacket answer =
        Apply(Delta({Insert(Row("B1", "b", 1)),
                     Modify(Row("A2", "name2", 20), {Variant(), Variant("x"), Variant()})}),
              -1, errors);
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(answer.Entries.size(), 1u);
    EXPECT_EQ(answer.Entries[0].DeltaIndex, 1);
    EXPECT_EQ(answer.Entries[0].Message, "Closed period");
    EXPECT_EQ(answer.Entries[0].ErrorCode, MemoryApplyError::Vetoed);
    EXPECT_TRUE(PacketRowEqual(answer.Entries[0].CurValues, Row("A2", "name2", 20)));
    EXPECT_EQ(server->Table("pvdMain").Rows[1][1].AsString(), "name2");
    EXPECT_EQ(Committed().back(), "B1") << "the accepted insert was committed";
}

TEST_F(MemoryServer, ChangesBySomeoneElseAreSeenByTheWhereCheck) {
    // SetRows changes the table behind the client. The old NAME "name1" no longer matches, so the
    // where check refuses, and CurValues shows the other user's value.
    auto rows = server->Table("pvdMain").Rows;
    rows[0][1] = Variant("other user");
    server->SetRows("pvdMain", rows);
    int errors = -1;
    const ErrorsPacket answer = Apply(
        Delta({Modify(Row("A1", "name1", 10), {Variant(), Variant(), Variant(11)})}), 0, errors);
    ASSERT_EQ(errors, 1);
    EXPECT_EQ(answer.Entries[0].CurValues[1].AsString(), "other user");
}

// These faults raise EOleException from the entry point instead of producing error entries. The
// cases are a Variant that is not a delta, a field renamed, a field retyped, the key field dropped
// and an unknown provider; the table keeps its 5 rows each time.
TEST_F(MemoryServer, StructuralFaultsRaiseAndChangeNothing) {
    DeltaPacket unknownField = Delta({Insert({Variant("B1"), Variant("b"), Variant(1)})});
    unknownField.Defs[2].Name = "NOPE";
    DeltaPacket otherType = Delta({Insert({Variant("B1"), Variant("b"), Variant(1.5)})});
    otherType.Defs[2].DataType = FT::Float;
    DeltaPacket noKey = Delta({});
    noKey.Defs.erase(noKey.Defs.begin());
    struct Case {
        const char* name;
        Variant delta;
        const char* provider;
    };
    const Case cases[] = {
        {"malformed delta", Variant(42), "pvdMain"},
        {"unknown field", unknownField.Encode(), "pvdMain"},
        {"field of another type", otherType.Encode(), "pvdMain"},
        {"key field missing", noKey.Encode(), "pvdMain"},
        {"unknown provider", Delta({}).Encode(), "pvdNone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int errors = 0;
        Variant ownerData;
        EXPECT_THROW(
            AppServerApplyUpdates(Variant(server), c.provider, c.delta, -1, errors, ownerData),
            EOleException);
        EXPECT_EQ(Committed().size(), 5u);
    }
}

// AddProvider checks each value against its column type and each key name against the definitions;
// a rejected table is not registered.
TEST_F(MemoryServer, AddProviderChecksRowsAndKeys) {
    MemoryTable bad = server->Table("pvdMain");
    bad.Rows[2][2] = Variant("not a number");
    EXPECT_THROW(server->AddProvider("pvdBad", bad), EInvalidArgument);
    MemoryTable badKey = server->Table("pvdMain");
    badKey.KeyFields = {"NOPE"};
    EXPECT_THROW(server->AddProvider("pvdBad", badKey), EInvalidArgument);
    EXPECT_FALSE(server->HasProvider("pvdBad"));
    EXPECT_TRUE(server->HasProvider("PVDMAIN")) << "provider names ignore case";
}

// With KeyFields empty, CODE's InKey flag still makes it the key, so inserting a duplicate A1 is a
// key violation.
TEST_F(MemoryServer, WithoutKeyFieldsRowsAreFoundByInKeyFlags) {
    MemoryTable t = server->Table("pvdMain");
    t.KeyFields.clear();
    server->AddProvider("pvdFlags", t);
    TAppServerClient flags(Variant(server), "pvdFlags");
    DeltaPacket d = Delta({Insert(Row("A1", "dup", 1))});
    int errors = -1;
    const ErrorsPacket answer = flags.ApplyUpdates(d, 0, errors);
    ASSERT_EQ(answer.Entries.size(), 1u);
    EXPECT_EQ(answer.Entries[0].Message, "Key violation");
}
