/*
 * Drives client datasets against an in-memory application server through the provider fixture,
 * which supplies MakeCds, the server and a call recorder. Open fetches a first packet of provider
 * rows. Scrolling, GetNextPacket, Locate and MoveBy can fetch more, and Close then Open starts
 * from the first row again. Edits, inserts and deletes collect in a change log. Delta turns that
 * log into one entry per row, and ApplyUpdates sends it to the server, whose success merges the
 * changes as the new originals. Data and SetData carry the current rows as a packet, and
 * persistent fields loaded from layout text bind to packet columns by name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ProviderTestSupport.h"
#include "rt/Streaming.h"
#include "rt/data/AppServer.h"

using namespace rt;
using namespace rt::test;

namespace {

using ProviderClientDataSet = ProviderFixture;

// Each case gives a packet size and fetch-on-demand flag, with the rows expected after Open,
// whether more are reported, and the records a First-to-Eof walk ends with.
TEST_F(ProviderClientDataSet, FetchesPacketsOnOpenAndWhileScrolling) {
    struct PacketCase {
        int packetRecords;
        bool fetchOnDemand;
        int afterOpen;
        bool moreRows;
        int seenScrolling; // records a First..Eof walk visits
    };
    // With 3 per packet, on-demand scrolling fetches the rest while without it the walk stops at
    // 3; a packet size at or above the row count reports no more rows after the first packet.
    const PacketCase cases[] = {
        {-1, true, kRows, false, kRows},
        {3, true, 3, true, kRows},
        {3, false, 3, true, 3},
        {kRows, true, kRows, false, kRows},
        {10, false, kRows, false, kRows},
        // Definitions only: no rows, and scrolling fetches nothing with a zero packet size.
        {0, true, 0, true, 0},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.packetRecords << (c.fetchOnDemand ? " on" : " off"));
        TClientDataSet* cds = MakeCds(c.packetRecords, c.fetchOnDemand);
        cds->Open();
        EXPECT_EQ(cds->FieldCount(), 5);
        EXPECT_EQ(cds->RecordCount(), c.afterOpen);
        EXPECT_EQ(cds->HasMoreRows(), c.moreRows);
        // Codes walks the rows, so the RecordCount checked next includes anything that walk
        // fetched.
        EXPECT_EQ(static_cast<int>(Codes(cds).size()), c.seenScrolling);
        EXPECT_EQ(cds->RecordCount(), c.seenScrolling) << "RecordCount counts fetched rows";
        delete cds;
    }
}

TEST_F(ProviderClientDataSet, GetNextPacketAppendsAndKeepsTheCurrentRecord) {
    TClientDataSet* cds = MakeCds(3, false);
    cds->Open();
    // Packets of 3 give A1 to A3; Next puts the cursor on A2 before the fetch.
    cds->Next();
    ASSERT_EQ(cds->FieldByName("CODE")->AsString(), "A2");
    // Three more rows are appended after A3 while the cursor stays on A2, unmodified and unlogged.
    EXPECT_EQ(cds->GetNextPacket(), 3);
    EXPECT_EQ(cds->RecordCount(), 6);
    EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A2");
    EXPECT_EQ(cds->UpdateStatus(), usUnmodified);
    EXPECT_EQ(cds->ChangeCount(), 0) << "fetched rows are not logged";

    // At Eof after the last fetched row, a packet makes the next move possible again.
    cds->Last();
    cds->Next();
    ASSERT_TRUE(cds->Eof());
    EXPECT_EQ(cds->GetNextPacket(), 1);
    EXPECT_FALSE(cds->Eof());
    cds->Next();
    EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A7");
    EXPECT_FALSE(cds->HasMoreRows());

    // Cleared so the check below sees only what this GetNextPacket sends.
    recorder->calls.clear();
    EXPECT_EQ(cds->GetNextPacket(), 0);
    EXPECT_TRUE(recorder->calls.empty()) << "no call once the server said there are no more";
}

TEST_F(ProviderClientDataSet, FetchOnDemandServesLastLocateAndMoveBy) {
    {
        TClientDataSet* cds = MakeCds(2, true);
        cds->Open();
        // With packets of 2 and fetch on demand, Last pulls every remaining packet.
        cds->Last();
        EXPECT_EQ(cds->RecordCount(), kRows) << "Last fetches all";
        EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A7");
        delete cds;
    }
    {
        TClientDataSet* cds = MakeCds(2, true);
        cds->Open();
        // Locate fetches packets until A6 is among the rows.
        EXPECT_TRUE(cds->Locate("CODE", Variant("A6"), {}));
        EXPECT_EQ(cds->FieldByName("QTY")->AsInteger(), 60);
        delete cds;
    }
    {
        TClientDataSet* cds = MakeCds(2, true);
        cds->Open();
        // From A1 four moves reach A5, which is in the third packet of two, so A7 need not be
        // fetched.
        EXPECT_EQ(cds->MoveBy(4), 4);
        EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A5");
        EXPECT_LT(cds->RecordCount(), kRows) << "only the packets needed";
        delete cds;
    }
    {
        // Without fetch on demand only the first two rows exist: Locate cannot see A6, Last stays
        // on A2, and MoveBy from A2 moves nowhere and sets Eof.
        TClientDataSet* cds = MakeCds(2, false);
        cds->Open();
        EXPECT_FALSE(cds->Locate("CODE", Variant("A6"), {}));
        cds->Last();
        EXPECT_EQ(cds->RecordCount(), 2);
        EXPECT_EQ(cds->MoveBy(3), 0);
        EXPECT_TRUE(cds->Eof());
        delete cds;
    }
}

TEST_F(ProviderClientDataSet, ReopenFetchesFromTheStart) {
    TClientDataSet* cds = MakeCds(3, false);
    cds->Open();
    cds->GetNextPacket();
    ASSERT_EQ(cds->RecordCount(), 6);
    cds->Close();
    // Column 1, NAME, of the first server row is changed while the dataset is closed.
    std::vector<PacketRow> rows = server->Table("pvdMain").Rows;
    rows[0][1] = Variant("renamed");
    server->SetRows("pvdMain", rows);
    // The reopen starts from the first packet again: 3 rows, not the 6 held before the close, and
    // the changed NAME.
    cds->Open();
    EXPECT_EQ(cds->RecordCount(), 3);
    EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A1");
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "renamed");
    EXPECT_TRUE(cds->HasMoreRows());
}

TEST_F(ProviderClientDataSet, DataRequestReachesTheRowSelectorOfTheNextOpen) {
    // Request [minimum QTY, "DESC" or ""]: rows with QTY above the minimum, maybe reversed.
    server->SetRowSelector("pvdMain", [](const PacketFieldDefs&, const std::vector<PacketRow>& rows,
                                         const Variant& request) {
        std::vector<std::size_t> picked;
        // Without an array request every row is picked in order, as for the first open here.
        if (!request.IsArray()) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                picked.push_back(i);
            return picked;
        }
        // QTY is column 2: with the request [40, DESC], QTY 50, 60 and 70 pass, which the codes
        // below read as A5 to A7, then reversed.
        const int minimum = request.GetElement({0}).AsInteger();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][2].AsInteger() > minimum)
                picked.push_back(i);
        if (request.GetElement({1}).AsString() == "DESC")
            std::reverse(picked.begin(), picked.end());
        return picked;
    });
    TClientDataSet* cds = MakeCds(-1, true);
    cds->Open();
    ASSERT_EQ(cds->RecordCount(), kRows);
    const Variant request = VarArrayOf({Variant(40), Variant("DESC")});
    // DataRequest returns an empty value here; the server keeps the request, and it shapes the
    // rows of the next Open below.
    EXPECT_TRUE(cds->DataRequest(request).IsEmpty());
    EXPECT_TRUE(VarTreeEqual(server->DataRequestOf("pvdMain"), request));
    cds->Close();
    cds->Open();
    EXPECT_EQ(Codes(cds), (std::vector<std::string>{"A7", "A6", "A5"}));
}

TEST_F(ProviderClientDataSet, DynamicFieldsFollowThePacketDefinitions) {
    namespace PF = PacketProviderFlags;
    using FT = PacketFieldType;
    MemoryTable t;
    // STAMP is in updates but also marked read-only, so its field must report ReadOnly while
    // keeping pfInUpdate.
    PacketFieldDef stamp = ProviderDef("STAMP", FT::DateTime, 0, PF::InUpdate);
    stamp.ReadOnly = true;
    // The fifth argument, set on ID and TITLE, is what the cases below expect as Required.
    t.Defs = {ProviderDef("ID", FT::Integer, 0, PF::InKey | PF::InWhere, true),
              ProviderDef("TITLE", FT::String, 12, PF::InUpdate | PF::InWhere, true),
              ProviderDef("AMOUNT", FT::Currency, 0, PF::InUpdate),
              ProviderDef("OK", FT::Boolean, 0, PF::InUpdate), stamp};
    t.Rows = {{Variant(1), Variant("first"), Variant(Currency::fromDouble(2.5)), Variant(true),
               VarFromDateTime(40000.5)}};
    server->AddProvider("pvdOther", t);
    TClientDataSet* cds = MakeCds();
    cds->SetProviderName("pvdOther");
    cds->Open();
    struct FieldCase {
        const char* name;
        TFieldType type;
        int size;
        bool required;
        bool readOnly;
        TProviderFlags flags;
    };
    // Expected properties per column, mirroring the definitions above: types, TITLE's size 12,
    // Required on ID and TITLE, ReadOnly on STAMP, and the provider flags as a set.
    const FieldCase cases[] = {
        {"ID", ftInteger, 0, true, false, {pfInKey, pfInWhere}},
        {"TITLE", ftString, 12, true, false, {pfInUpdate, pfInWhere}},
        {"AMOUNT", ftCurrency, 0, false, false, {pfInUpdate}},
        {"OK", ftBoolean, 0, false, false, {pfInUpdate}},
        {"STAMP", ftDateTime, 0, false, true, {pfInUpdate}},
    };
    ASSERT_EQ(cds->FieldCount(), 5);
    ASSERT_EQ(cds->FieldDefs()->Count(), 5);
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        TField* f = cds->FieldByName(c.name);
        EXPECT_EQ(f->DataType(), c.type);
        EXPECT_EQ(f->Size(), c.size);
        EXPECT_EQ(f->Required(), c.required);
        EXPECT_EQ(f->ReadOnly(), c.readOnly);
        EXPECT_EQ(f->ProviderFlags(), c.flags);
        EXPECT_EQ(cds->FieldDefs()->Find(c.name)->DataType(), c.type);
    }
    EXPECT_EQ(cds->FieldByName("TITLE")->AsString(), "first");
    EXPECT_DOUBLE_EQ(cds->FieldByName("AMOUNT")->AsFloat(), 2.5);
    EXPECT_TRUE(cds->FieldByName("OK")->AsBoolean());
    EXPECT_DOUBLE_EQ(cds->FieldByName("STAMP")->AsDateTime(), 40000.5);
    cds->Close();
    EXPECT_EQ(cds->FieldCount(), 0) << "dynamic fields go with the close";
}

TEST_F(ProviderClientDataSet, OpenWithoutAServerOrProviderFails) {
    // With neither a provider name nor a remote server, Open fails with EDatabaseError.
    auto* cds = Create<TClientDataSet>(&root);
    EXPECT_THROW(cds->Open(), EDatabaseError);
    cds->SetProviderName("pvdMain");
    EXPECT_THROW(cds->Open(), EDatabaseError) << "no remote server, no application server";
    cds->SetRemoteServer(connection);
    // With a server reached but an unknown provider, the server's EOleException comes through and
    // the dataset stays inactive.
    cds->SetProviderName("pvdNone");
    EXPECT_THROW(cds->Open(), EOleException);
    EXPECT_FALSE(cds->Active());
    // -1 means all rows and 0 definitions only; -2 is rejected as soon as it is set.
    EXPECT_THROW(cds->SetPacketRecords(-2), EDatabaseError);
}

} // namespace

// A data module with a connection and a client dataset with persistent fields.
class TProviderModule : public TComponent {
    // Component type for the data module root, registered below so the layout text can name
    // TProviderModule.
    RT_CLASS(TProviderModule, TComponent)
public:
    using TComponent::TComponent;
};

RT_REGISTER_CLASS(TProviderModule)

namespace {

// Layout text in component streaming form: a connection MIDAS and a client dataset wired to it by
// name, fetching 2 rows at a time, with persistent QTY and CODE fields in that order.
const char* const kModuleText = R"(object dmProvider: TProviderModule
  object MIDAS: TLocalConnection
  end
  object cdsMain: TClientDataSet
    ProviderName = 'pvdMain'
    RemoteServer = MIDAS
    PacketRecords = 2
    FetchOnDemand = False
    object cdsMainQTY: TIntegerField
      FieldName = 'QTY'
    end
    object cdsMainCODE: TStringField
      FieldName = 'CODE'
      Size = 4
    end
  end
end
)";

TEST_F(ProviderClientDataSet, PersistentFieldsFromALayoutBindByName) {
    TProviderModule module;
    // Loading creates the children under module and resolves RemoteServer = MIDAS to the loaded
    // connection.
    LoadComponentFromText(&module, kModuleText);
    auto* cds = static_cast<TClientDataSet*>(module.FindComponent("cdsMain"));
    auto* midas = static_cast<TLocalConnection*>(module.FindComponent("MIDAS"));
    ASSERT_NE(cds, nullptr);
    EXPECT_EQ(cds->RemoteServer(), midas);
    EXPECT_EQ(cds->ProviderName(), "pvdMain");
    EXPECT_EQ(cds->PacketRecords(), 2);
    EXPECT_FALSE(cds->FetchOnDemand());
    // The server is assigned only after loading, since the layout carries no application server.
    midas->SetAppServer(Variant(server));
    cds->Open();
    // Only the two persistent fields exist, in layout order, though the packet has five columns.
    ASSERT_EQ(cds->FieldCount(), 2);
    EXPECT_EQ(cds->Fields()->Fields(0)->FieldName(), "QTY");
    EXPECT_EQ(cds->RecordCount(), 2);
    cds->Next();
    EXPECT_EQ(cds->FieldByName("QTY")->AsInteger(), 20);
    EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A2");
    EXPECT_EQ(cds->FindField("NAME"), nullptr) << "columns without a field are left out";

    // Editing and applying with a subset of the columns.
    cds->Edit();
    cds->FieldByName("QTY")->SetAsInteger(21);
    cds->Post();
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    EXPECT_EQ(ServerRow("A2")[2].AsInteger(), 21);
    EXPECT_EQ(ServerRow("A2")[1].AsString(), "name2");
    cds->Close();

    // A persistent field the packet lacks.
    auto* missing = Create<TStringField>(&module);
    missing->SetFieldName("NOPE");
    missing->SetDataSet(cds);
    try {
        cds->Open();
        ADD_FAILURE() << "opened without a column for NOPE";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("Field 'NOPE' not found"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(cds->Active());

    delete midas;
    EXPECT_EQ(cds->RemoteServer(), nullptr) << "freeing the connection clears the reference";
}

TEST_F(ProviderClientDataSet, DataIsAPacketOfTheCurrentRowsAndSetDataLoadsIt) {
    TClientDataSet* cds = MakeCds();
    cds->Open();
    // One edit to the first row and a delete of the last, both still unapplied.
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("edited");
    cds->Post();
    cds->Last();
    cds->Delete();

    // Data reflects those changes: one row fewer than kRows, the edited name first, and row 1
    // still equal to ProviderRow(2).
    auto packet = DataPacket::Decode(cds->Data());
    ASSERT_TRUE(packet) << packet.Description();
    EXPECT_EQ(packet.Packet.Defs, server->Table("pvdMain").Defs);
    ASSERT_EQ(packet.Packet.Rows.size(), static_cast<std::size_t>(kRows - 1));
    EXPECT_EQ(packet.Packet.Rows[0][1].AsString(), "edited");
    EXPECT_TRUE(PacketRowEqual(packet.Packet.Rows[1], ProviderRow(2)));

    auto* local = Create<TClientDataSet>(&root);
    // Loading the packet gives a dataset whose rows are all originals, with no change log and
    // field sizes taken from the definitions.
    local->SetData(cds->Data());
    EXPECT_TRUE(local->Active());
    EXPECT_EQ(local->RecordCount(), kRows - 1);
    EXPECT_EQ(local->ChangeCount(), 0);
    EXPECT_EQ(local->FieldByName("NAME")->AsString(), "edited");
    EXPECT_EQ(local->FieldByName("NAME")->Size(), 20);
    EXPECT_EQ(local->GetNextPacket(), 0) << "a loaded packet has no provider behind it";
    EXPECT_THROW(local->SetData(Variant("not a packet")), EPacketError);
}

TEST_F(ProviderClientDataSet, DeltaHoldsOneEntryPerChangedRowInLogOrder) {
    TClientDataSet* cds = MakeCds();
    cds->Open();
    // Changes in log order: delete A3, edit A1 twice, insert B1, insert and delete B2.
    ASSERT_TRUE(cds->Locate("CODE", Variant("A3"), {}));
    cds->Delete();
    ASSERT_TRUE(cds->Locate("CODE", Variant("A1"), {}));
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("first edit");
    cds->Post();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("second");
    // Clearing PRICE sets it to Null, which the delta must keep apart from an unchanged column.
    cds->FieldByName("PRICE")->Clear();
    cds->Post();
    cds->AppendRecord({"B1", "new", 5});
    cds->AppendRecord({"B2", "gone", 6});
    cds->Delete(); // inserted and deleted again: nothing for the server

    auto delta = DeltaPacket::Decode(cds->Delta());
    ASSERT_TRUE(delta) << delta.Description();
    EXPECT_EQ(delta.Packet.Defs, server->Table("pvdMain").Defs);
    // Three entries: the two edits of A1 fold into one, and B2 cancels out.
    ASSERT_EQ(delta.Packet.Entries.size(), 3u);

    const DeltaEntry& del = delta.Packet.Entries[0];
    EXPECT_EQ(del.Kind, PacketUpdateKind::Delete);
    EXPECT_TRUE(PacketRowEqual(del.OldValues, ProviderRow(3)));
    EXPECT_TRUE(del.NewValues.empty());

    const DeltaEntry& mod = delta.Packet.Entries[1];
    EXPECT_EQ(mod.Kind, PacketUpdateKind::Modify);
    EXPECT_TRUE(PacketRowEqual(mod.OldValues, ProviderRow(1))) << "values as fetched";
    ASSERT_EQ(mod.NewValues.size(), 5u);
    // In a modify entry an unchanged column is an unassigned value, so only NAME and the cleared
    // PRICE carry values.
    EXPECT_TRUE(mod.NewValues[0].IsEmpty()) << "unchanged CODE";
    EXPECT_EQ(mod.NewValues[1].AsString(), "second");
    EXPECT_TRUE(mod.NewValues[2].IsEmpty());
    EXPECT_TRUE(mod.NewValues[3].IsNull()) << "cleared PRICE is Null, not unchanged";
    EXPECT_TRUE(mod.NewValues[4].IsEmpty());

    const DeltaEntry& ins = delta.Packet.Entries[2];
    EXPECT_EQ(ins.Kind, PacketUpdateKind::Insert);
    EXPECT_TRUE(ins.OldValues.empty());
    ASSERT_EQ(ins.NewValues.size(), 5u);
    EXPECT_EQ(ins.NewValues[0].AsString(), "B1");
    EXPECT_EQ(ins.NewValues[2].AsInteger(), 5);
    // PRICE was not given to AppendRecord, so the insert sends it as Null.
    EXPECT_TRUE(ins.NewValues[3].IsNull());
}

TEST_F(ProviderClientDataSet, ApplyUpdatesCommitsAndMergesEveryKindOfChange) {
    TClientDataSet* cds = MakeCds();
    cds->Open();
    ASSERT_TRUE(cds->Locate("CODE", Variant("A2"), {}));
    cds->Edit();
    cds->FieldByName("QTY")->SetAsInteger(99);
    cds->Post();
    ASSERT_TRUE(cds->Locate("CODE", Variant("A4"), {}));
    cds->Delete();
    cds->AppendRecord({"B1", "new", 5, 2.25});
    // A pending edit is posted and sent too.
    ASSERT_TRUE(cds->Locate("CODE", Variant("A6"), {}));
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("pending");

    // The pending edit of A6 is posted and sent along with the other three changes.
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(cds->ChangeCount(), 0);
    EXPECT_EQ(cds->FieldByName("CODE")->AsString(), "A6") << "the cursor stays";
    EXPECT_EQ(cds->UpdateStatus(), usUnmodified);
    // One row deleted and one inserted leave the count at kRows, on the client and on the server.
    EXPECT_EQ(cds->RecordCount(), kRows);
    EXPECT_EQ(ServerRow("A2")[2].AsInteger(), 99);
    EXPECT_TRUE(ServerRow("A4").empty());
    ASSERT_FALSE(ServerRow("B1").empty());
    EXPECT_DOUBLE_EQ(ServerRow("B1")[3].AsDouble(), 2.25);
    EXPECT_EQ(ServerRow("A6")[1].AsString(), "pending");
    EXPECT_EQ(server->Table("pvdMain").Rows.size(), static_cast<std::size_t>(kRows));
    // The merged originals are the new values: a second change applies against them.
    ASSERT_TRUE(cds->Locate("CODE", Variant("A2"), {}));
    // After the merge the applied value is the original, so the next edit's delta compares against
    // 99.
    EXPECT_EQ(cds->FieldByName("QTY")->OldValue().AsInteger(), 99);
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("again");
    cds->Post();
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    EXPECT_EQ(ServerRow("A2")[1].AsString(), "again");
}

TEST_F(ProviderClientDataSet, ApplyUpdatesWithoutChangesDoesNotCallTheServer) {
    TClientDataSet* cds = MakeCds();
    cds->Open();
    // Calls are cleared after Open; neither an empty log nor an insert undone by its delete may
    // reach the server.
    recorder->calls.clear();
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    cds->AppendRecord({"B1", "brief", 1});
    cds->Delete();
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(cds->ChangeCount(), 0);
}

TEST_F(ProviderClientDataSet, ServerExceptionLeavesTheChangeLogAlone) {
    TClientDataSet* cds = MakeCds();
    cds->Open();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("kept");
    cds->Post();
    cds->AppendRecord({"B1", "new", 5});
    const Variant before = cds->Delta();
    // The recorder throws on the named server call, so the apply fails before the server row
    // changes.
    recorder->failOn = "AS_ApplyUpdates";
    EXPECT_THROW(cds->ApplyUpdates(-1), EOleException);
    EXPECT_EQ(cds->ChangeCount(), 2);
    EXPECT_TRUE(VarTreeEqual(cds->Delta(), before));
    EXPECT_EQ(ServerRow("A1")[1].AsString(), "name1");
    recorder->failOn.clear();
    EXPECT_EQ(cds->ApplyUpdates(-1), 0);
    EXPECT_EQ(ServerRow("A1")[1].AsString(), "kept");
}

} // namespace
