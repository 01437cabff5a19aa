/*
 * Tests how a client dataset reconciles the rows a provider refuses when ApplyUpdates sends its
 * change log. Each case starts from Fresh, which rebuilds provider pvdMain and opens a new dataset
 * whose OnReconcileError goes to a ReconcileProbe. The probe records what the handler saw and
 * answers with a preset action. Refusals come either from another client committing first (a
 * record-changed conflict) or from an update veto that rejects rows by CODE. The checks then
 * compare the server's committed rows with what the dataset keeps in its view and change log.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"

using namespace rt;
using namespace rt::test;

namespace {

// What the handler saw on each call, and what it answers.
struct ReconcileProbe {
    // One snapshot per handler call, taken before any correction, so it shows the refused row as
    // the dataset presented it.
    struct Call {
        std::string message;
        int errorCode;
        std::string context;
        TUpdateKind kind;
        std::string code; // CODE of the record the dataset was on
        Variant curQty;   // QTY's CurValue
        Variant oldName;  // NAME's OldValue
    };
    std::vector<Call> calls;
    TReconcileAction answer = raSkip;
    // raCorrect: the value the handler writes into NAME first.
    std::string correctedName = "fixed";

    // Records the error and the dataset's current record, then for raCorrect edits NAME on that
    // same record before answering, so the corrected value becomes one more change in the log.
    void Handle(TClientDataSet* ds, EReconcileError* e, TUpdateKind kind,
                TReconcileAction& action) {
        calls.push_back({e->Message(), e->ErrorCode(), e->Context(), kind,
                         ds->FieldByName("CODE")->AsString(), ds->FieldByName("QTY")->CurValue(),
                         ds->FieldByName("NAME")->OldValue()});
        if (answer == raCorrect) {
            ds->Edit();
            ds->FieldByName("NAME")->SetAsString(correctedName);
            ds->Post();
        }
        action = answer;
    }
    void bind(TClientDataSet* cds) {
        // The event keeps a pointer to this probe, which lives as long as the fixture.
        cds->OnReconcileError = TReconcileErrorEvent::bind<&ReconcileProbe::Handle>(this);
    }
};

class Reconcile : public ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        Fresh();
    }
    // A new dataset over the provider's first rows, for each case of a table.
    void Fresh() {
        // Re-adding the provider restores rows A1..A7 after an earlier case committed changes;
        // clearing the veto lets the new case start with every change accepted.
        AddMainProvider();
        server->SetUpdateVeto(nullptr);
        cds = MakeCds();
        cds->Open();
        probe.bind(cds);
        probe.calls.clear();
    }
    void SetField(std::string_view code, const char* field, const Variant& value) {
        ASSERT_TRUE(cds->Locate("CODE", Variant(code), {}));
        cds->Edit();
        cds->FieldByName(field)->SetAsVariant(value);
        cds->Post();
    }
    // Another user changes a field of a committed row.
    void ServerSets(std::string_view code, int column, const Variant& value) {
        // Copies the rows, overwrites the given column (0 CODE, 1 NAME, 2 QTY, ...) of each row
        // with that code, and writes them back as a commit made outside the test's datasets.
        std::vector<PacketRow> rows = server->Table("pvdMain").Rows;
        for (PacketRow& r : rows)
            if (r[0].AsString() == code)
                r[static_cast<std::size_t>(column)] = value;
        server->SetRows("pvdMain", rows);
    }
    // Refuses the changes of the rows with these codes.
    void Veto(std::vector<std::string> codes) {
        // The veto sees each delta entry; an insert has no old values, so its CODE is read from
        // the new values. A non-empty answer refuses the row with that message, an empty one lets
        // it through.
        server->SetUpdateVeto([codes](std::string_view, int, const DeltaEntry& e) -> AnsiString {
            const PacketRow& row = e.OldValues.empty() ? e.NewValues : e.OldValues;
            for (const std::string& c : codes)
                if (row[0].AsString() == c)
                    return "vetoed " + c;
            return {};
        });
    }
    std::string Field(std::string_view code, const char* field) {
        // Also leaves the cursor on the record found, which later checks read through FieldByName.
        if (!cds->Locate("CODE", Variant(code), {}))
            return "<missing>";
        return cds->FieldByName(field)->AsString();
    }

    TClientDataSet* cds = nullptr;
    ReconcileProbe probe;
};

// ApplyUpdates(0) tolerates no error, so the single conflict rolls back the whole apply, including
// A2's change that the server would have accepted.
TEST_F(Reconcile, ConflictBeyondMaxErrorsCommitsNothingAndKeepsTheLog) {
    // A second client changes A3's NAME first.
    TClientDataSet* other = MakeCds();
    other->Open();
    ASSERT_TRUE(other->Locate("CODE", Variant("A3"), {}));
    other->Edit();
    other->FieldByName("NAME")->SetAsString("theirs");
    other->Post();
    // Committing "theirs" first makes cds's update of A3 meet a row that no longer matches its old
    // values.
    ASSERT_EQ(other->ApplyUpdates(0), 0);

    SetField("A2", "QTY", 222); // accepted by itself, but the transaction is rolled back
    SetField("A3", "NAME", "mine");
    // Captured so the rolled-back apply can be shown to leave the change log exactly as before.
    const Variant delta = cds->Delta();
    const int changes = cds->ChangeCount();

    EXPECT_EQ(cds->ApplyUpdates(0), 1);
    EXPECT_EQ(ServerRow("A2")[2].AsInteger(), 20) << "nothing committed";
    EXPECT_EQ(ServerRow("A3")[1].AsString(), "theirs");
    EXPECT_EQ(cds->ChangeCount(), changes);
    EXPECT_TRUE(VarTreeEqual(cds->Delta(), delta)) << "the change log is as it was";
    EXPECT_EQ(Field("A2", "QTY"), "222");
    EXPECT_EQ(cds->UpdateStatus(), usModified);
    EXPECT_EQ(Field("A3", "NAME"), "mine");

    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0].message, "Record changed by another user");
    EXPECT_EQ(probe.calls[0].errorCode, MemoryApplyError::RecordChanged);
    EXPECT_EQ(probe.calls[0].kind, ukModify);
    EXPECT_EQ(probe.calls[0].code, "A3");
    EXPECT_EQ(probe.calls[0].oldName.AsString(), "name3");
}

// With -1 only A2 is refused; the rest commits. For example raRefresh reloads A2 from the server
// (name2, QTY 999) and drops its change, while raMerge keeps the user's NAME, takes QTY 999 and
// stays modified. raCorrect expects two changes: the user's rename and the handler's write of
// "fixed".
TEST_F(Reconcile, EachActionTreatsTheRefusedRowAndTheRestIsMerged) {
    struct ActionCase {
        TReconcileAction action;
        const char* name; // A2's NAME afterwards
        int qty;          // A2's QTY afterwards
        TUpdateStatus status;
        int changeCount;
    };
    // The user renames A2; meanwhile the server's A2 got QTY 999; the server vetoes A2.
    const ActionCase cases[] = {
        {raSkip, "user", 20, usModified, 1},      {raCorrect, "fixed", 20, usModified, 2},
        {raCancel, "name2", 20, usUnmodified, 0}, {raRefresh, "name2", 999, usUnmodified, 0},
        {raMerge, "user", 999, usModified, 1},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(ReconcileActionName(c.action));
        Fresh();
        // Column 2 is QTY, so the handler's CurValue (999) differs from the dataset's own 20.
        ServerSets("A2", 2, Variant(999));
        Veto({"A2"});
        probe.answer = c.action;
        SetField("A1", "NAME", "accepted");
        SetField("A2", "NAME", "user");
        cds->AppendRecord({"B1", "new", 1});
        ASSERT_TRUE(cds->Locate("CODE", Variant("A5"), {}));
        cds->Delete();

        // -1 allows any number of errors, so the A1 edit, the B1 insert and the A5 delete commit
        // while A2 alone is refused and counted.
        EXPECT_EQ(cds->ApplyUpdates(-1), 1);
        ASSERT_EQ(probe.calls.size(), 1u);
        EXPECT_EQ(probe.calls[0].message, "vetoed A2");
        EXPECT_EQ(probe.calls[0].errorCode, MemoryApplyError::Vetoed);
        EXPECT_EQ(probe.calls[0].context, "UPDATE pvdMain");
        EXPECT_EQ(probe.calls[0].kind, ukModify);
        EXPECT_EQ(probe.calls[0].code, "A2") << "positioned on the refused row";
        EXPECT_EQ(probe.calls[0].curQty.AsInteger(), 999) << "CurValue is the server's";

        EXPECT_EQ(ServerRow("A1")[1].AsString(), "accepted");
        EXPECT_FALSE(ServerRow("B1").empty());
        EXPECT_TRUE(ServerRow("A5").empty());
        EXPECT_EQ(ServerRow("A2")[1].AsString(), "name2");

        EXPECT_EQ(cds->ChangeCount(), c.changeCount);
        EXPECT_EQ(Field("A2", "NAME"), c.name);
        // Field just left the cursor on A2, so this reads A2's QTY.
        EXPECT_EQ(cds->FieldByName("QTY")->AsInteger(), c.qty);
        EXPECT_EQ(cds->UpdateStatus(), c.status);
        EXPECT_EQ(Field("A5", "CODE"), "<missing>");
        ASSERT_TRUE(cds->Locate("CODE", Variant("A1"), {}));
        EXPECT_EQ(cds->UpdateStatus(), usUnmodified);

        // Without the veto the row left changed applies, against the server's row for merge.
        server->SetUpdateVeto(nullptr);
        EXPECT_EQ(cds->ApplyUpdates(0), 0);
        // Only a row left modified sends its NAME; QTY stays 999 on the server in every case.
        EXPECT_EQ(ServerRow("A2")[1].AsString(), c.status == usModified ? c.name : "name2");
        EXPECT_EQ(ServerRow("A2")[2].AsInteger(), 999);
        EXPECT_EQ(cds->ChangeCount(), 0);
        // Each case frees its dataset; the next Fresh creates another.
        delete cds;
    }
}

// raAbort ends reconciling at A2, the first refusal: the handler runs once and A2 and A4 both keep
// their changes. raCancel is asked for each refusal and undoes both. Either way A3 commits and two
// errors are counted.
TEST_F(Reconcile, AbortStopsAtTheFirstRefusalAndKeepsTheRest) {
    struct AbortCase {
        TReconcileAction answer;
        std::size_t calls;
        const char* a2;
        const char* a4;
        int changeCount;
    };
    const AbortCase cases[] = {
        {raAbort, 1, "two", "four", 2},
        {raCancel, 2, "name2", "name4", 0},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(ReconcileActionName(c.answer));
        Fresh();
        Veto({"A2", "A4"});
        probe.answer = c.answer;
        SetField("A2", "NAME", "two");
        SetField("A3", "NAME", "three");
        SetField("A4", "NAME", "four");
        EXPECT_EQ(cds->ApplyUpdates(-1), 2);
        EXPECT_EQ(probe.calls.size(), c.calls);
        EXPECT_EQ(ServerRow("A3")[1].AsString(), "three");
        EXPECT_EQ(cds->ChangeCount(), c.changeCount);
        EXPECT_EQ(Field("A2", "NAME"), c.a2);
        EXPECT_EQ(Field("A4", "NAME"), c.a4);
        delete cds;
    }
}

TEST_F(Reconcile, RefusedDeleteIsShownToTheHandler) {
    struct DeleteCase {
        TReconcileAction answer;
        bool visible;
        int changeCount;
    };
    // raSkip leaves the delete in the log, so A3 stays out of the view; raCancel and raRefresh
    // bring the row back and empty the log.
    const DeleteCase cases[] = {{raSkip, false, 1}, {raCancel, true, 0}, {raRefresh, true, 0}};
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(ReconcileActionName(c.answer));
        Fresh();
        Veto({"A3"});
        probe.answer = c.answer;
        ASSERT_TRUE(cds->Locate("CODE", Variant("A3"), {}));
        cds->Delete();
        EXPECT_EQ(cds->ApplyUpdates(-1), 1);
        ASSERT_EQ(probe.calls.size(), 1u);
        EXPECT_EQ(probe.calls[0].kind, ukDelete);
        EXPECT_EQ(probe.calls[0].code, "A3");
        EXPECT_EQ(cds->RecordCount(), c.visible ? kRows : kRows - 1);
        EXPECT_EQ(cds->ChangeCount(), c.changeCount);
        EXPECT_FALSE(ServerRow("A3").empty());
        delete cds;
    }
}

// Without a handler a refused row is left in the change log as it was, while the other changes
// still commit.
TEST_F(Reconcile, RefusedInsertWithoutHandlerStaysInTheLog) {
    cds->OnReconcileError = {};
    // A1 already exists on the server, so this insert is refused.
    cds->AppendRecord({"A1", "duplicate", 1}); // key violation
    SetField("A2", "NAME", "ok");
    EXPECT_EQ(cds->ApplyUpdates(-1), 1);
    EXPECT_EQ(ServerRow("A2")[1].AsString(), "ok");
    EXPECT_EQ(cds->ChangeCount(), 1);
    ASSERT_TRUE(cds->Locate("NAME", Variant("duplicate"), {}));
    EXPECT_EQ(cds->UpdateStatus(), usInserted);

    // raRefresh of an insert the server has no row for drops it.
    probe.bind(cds);
    probe.answer = raRefresh;
    // The insert is refused again; this time the handler answers raRefresh.
    EXPECT_EQ(cds->ApplyUpdates(-1), 1);
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0].kind, ukInsert);
    EXPECT_TRUE(probe.calls[0].curQty.IsNull()) << "no server row for an insert";
    EXPECT_FALSE(cds->Locate("NAME", Variant("duplicate"), {}));
    EXPECT_EQ(cds->ChangeCount(), 0);
}

} // namespace
