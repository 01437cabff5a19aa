/*
 * Checks a client dataset's event order, state changes, navigation, field rules, locating and
 * bookmarks through table-driven cases and single scenarios. Most tests use the fixture's
 * three-row dataset (IDs 1 to 3, named Ann, Bob and Cid) with every dataset event logged by name.
 * Table cases build a fresh owner and dataset on each pass, so the state one case leaves behind
 * never reaches the next. Abort handling is driven by naming, in the log, the event whose handler
 * should raise EAbort.
 */
#include <functional>
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "rt/Exceptions.h"
#include "rt/data/DataSource.h"

using namespace rt;
using namespace rt::test;

namespace {

class DataSetTest : public ::testing::Test {
protected:
    // The cursor starts on the first row before the log is bound, so the rows added during setup
    // leave no events in the log.
    void SetUp() override {
        cds = MakePeople(&root);
        AddRows(cds, {{1, "Ann"}, {2, "Bob"}, {3, "Cid"}});
        cds->First();
        log.bind(*cds);
    }
    TComponent root;
    // Freed with root, which owns it.
    TClientDataSet* cds = nullptr;
    EventLog log;
};

using Strings = std::vector<std::string>;

struct EventCase {
    const char* name;
    std::function<void(TDataSet*)> action;
    Strings expected;
};

// Each case starts on the first of two rows, so Prior fires only BeforeScroll because the cursor
// is already at Bof, and a Locate that finds nothing never fires AfterScroll.
TEST_F(DataSetTest, OperationsFireEventsInPlatformOrder) {
    const EventCase cases[] = {
        {"Insert",
         [](TDataSet* d) { d->Insert(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"Append",
         [](TDataSet* d) { d->Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"Edit", [](TDataSet* d) { d->Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"EditPost",
         [](TDataSet* d) {
             d->Edit();
             d->FieldByName("NAME")->SetAsString("Zed");
             d->Post();
         },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
        {"EditCancel",
         [](TDataSet* d) {
             d->Edit();
             d->Cancel();
         },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
        {"Delete",
         [](TDataSet* d) { d->Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"Next", [](TDataSet* d) { d->Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"PriorAtBof", [](TDataSet* d) { d->Prior(); }, {"BeforeScroll"}},
        {"Last", [](TDataSet* d) { d->Last(); }, {"BeforeScroll", "AfterScroll"}},
        {"LocateMissing", [](TDataSet* d) { d->Locate("ID", 99, {}); }, {"BeforeScroll"}},
        {"Close", [](TDataSet* d) { d->Close(); }, {"BeforeClose", "AfterClose"}},
        // A pending edit is posted before the cursor moves.
        {"NextWhileEditing",
         [](TDataSet* d) {
             d->Edit();
             d->FieldByName("NAME")->SetAsString("Zed");
             d->Next();
         },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        TComponent owner;
        TClientDataSet* ds = MakePeople(&owner);
        AddRows(ds, {{1, "Ann"}, {2, "Bob"}});
        ds->First();
        EventLog events;
        events.bind(*ds);
        // Events are bound to this pass's dataset only; the fixture's log is not touched here.
        c.action(ds);
        EXPECT_EQ(events.names, c.expected);
    }
}

TEST_F(DataSetTest, OpenFiresAfterScrollOnlyWhenNotEmpty) {
    TComponent owner;
    auto* ds = Create<TClientDataSet>(&owner);
    ds->FieldDefs()->Add("ID", ftInteger);
    EventLog events;
    events.bind(*ds);
    ds->CreateDataSet();
    EXPECT_EQ(events.take(), (Strings{"BeforeOpen", "AfterOpen"}));
    ds->AppendRecord({1});
    // Discards the insert, post and scroll events from AppendRecord so that the next check sees
    // only the Close events.
    events.take();
    ds->Close();
    EXPECT_EQ(events.take(), (Strings{"BeforeClose", "AfterClose"}));
    // The in-memory table goes away with Close; there is nothing to open again.
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsInactive);
}

// Every Before event that raises EAbort must leave the state, the current row (2, Bob), the row
// count and any pending field value just as they were before the call.
TEST_F(DataSetTest, AbortInBeforeEventLeavesStateAndPosition) {
    struct AbortCase {
        const char* event;
        std::function<void(TDataSet*)> action;
        TDataSetState state; // state at the time of the call
    };
    const AbortCase cases[] = {
        {"BeforeInsert", [](TDataSet* d) { d->Insert(); }, dsBrowse},
        {"BeforeInsert", [](TDataSet* d) { d->Append(); }, dsBrowse},
        {"BeforeEdit", [](TDataSet* d) { d->Edit(); }, dsBrowse},
        {"BeforeDelete", [](TDataSet* d) { d->Delete(); }, dsBrowse},
        {"BeforeScroll", [](TDataSet* d) { d->Next(); }, dsBrowse},
        {"BeforeScroll", [](TDataSet* d) { d->Last(); }, dsBrowse},
        {"BeforeScroll", [](TDataSet* d) { d->Locate("ID", 3, {}); }, dsBrowse},
        {"BeforePost", [](TDataSet* d) { d->Post(); }, dsEdit},
        {"BeforeCancel", [](TDataSet* d) { d->Cancel(); }, dsEdit},
        {"BeforeClose", [](TDataSet* d) { d->Close(); }, dsBrowse},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.event);
        TComponent owner;
        TClientDataSet* ds = MakePeople(&owner);
        AddRows(ds, {{1, "Ann"}, {2, "Bob"}, {3, "Cid"}});
        // Row 2 is in the middle, so Next, Last, Locate and Delete would each change RecNo if they
        // went ahead.
        ds->SetRecNo(2);
        // Post and Cancel need a pending edit, so these cases enter edit mode and change NAME
        // before the log is bound.
        if (c.state == dsEdit) {
            ds->Edit();
            ds->FieldByName("NAME")->SetAsString("New");
        }
        EventLog events;
        events.bind(*ds);
        events.abortIn = c.event;
        EXPECT_THROW(c.action(ds), EAbort);
        EXPECT_EQ(ds->State(), c.state);
        EXPECT_EQ(ds->RecNo(), 2);
        EXPECT_EQ(ds->RecordCount(), 3);
        // In edit cases the unposted "New" must survive the aborted Post or Cancel; otherwise the
        // row still reads Bob.
        EXPECT_EQ(ds->FieldByName("NAME")->AsString(), c.state == dsEdit ? "New" : "Bob");
    }
}

TEST_F(DataSetTest, InsertAddsRowOnPostAndCancelDiscardsIt) {
    cds->SetRecNo(2);
    cds->Insert();
    EXPECT_EQ(cds->State(), dsInsert);
    EXPECT_TRUE(cds->FieldByName("ID")->IsNull());
    cds->FieldByName("ID")->SetAsInteger(9);
    cds->Post();
    // Insert at row 2 puts the new row before Bob, giving 1, 9, 2, 3.
    EXPECT_EQ(Ids(cds), (std::vector<int>{1, 9, 2, 3}));

    // Ids moved the cursor to Eof, so the position is set again; row 3 is now ID 2.
    cds->SetRecNo(3);
    cds->Insert();
    cds->FieldByName("ID")->SetAsInteger(10);
    cds->Cancel();
    EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 2) << "back on the record that was current";
    EXPECT_EQ(Ids(cds), (std::vector<int>{1, 9, 2, 3}));
}

class NewRecordDefaults {
public:
    void OnNewRecord(TDataSet* ds) {
        ds->FieldByName("NAME")->SetAsString("default");
        // RecordCount does not yet include the new buffer, so three rows give 103.
        ds->FieldByName("ID")->SetAsInteger(ds->RecordCount() + 100);
    }
};

TEST_F(DataSetTest, OnNewRecordFillsNewBufferWithoutMarkingModified) {
    NewRecordDefaults handler;
    cds->OnNewRecord = TDataSetNotifyEvent::bind<&NewRecordDefaults::OnNewRecord>(&handler);
    cds->Append();
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "default");
    EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 103);
    // Values set in OnNewRecord count as defaults and leave Modified false.
    EXPECT_FALSE(cds->Modified());
    // An unmodified insert is cancelled, not posted, when the cursor moves.
    cds->First();
    EXPECT_EQ(cds->RecordCount(), 3);
}

TEST_F(DataSetTest, RequiredFieldOnPostNamesDisplayLabel) {
    TField* name = cds->FieldByName("NAME");
    name->SetRequired(true);
    name->SetDisplayLabel("Name of person");
    cds->Append();
    cds->FieldByName("ID")->SetAsInteger(4);
    try {
        cds->Post();
        FAIL() << "expected EDatabaseError";
    } catch (const EDatabaseError& e) {
        // The message uses the display label, not the field name NAME.
        EXPECT_EQ(e.Message(), "Field 'Name of person' must have a value");
    }
    // A failed Post stays in insert mode with the buffer kept, so filling the field and posting
    // again succeeds.
    EXPECT_EQ(cds->State(), dsInsert);
    name->SetAsString("Dee");
    cds->Post();
    EXPECT_EQ(cds->RecordCount(), 4);
}

class PostErrorRetry {
public:
    int calls = 0;
    void OnPostError(TDataSet* ds, EDatabaseError*, TDataAction& action) {
        ++calls;
        ds->FieldByName("NAME")->SetAsString("fixed");
        // daRetry makes the dataset try the post again after the handler has filled the required
        // NAME.
        action = daRetry;
    }
};

TEST_F(DataSetTest, OnPostErrorRetryPostsAfterHandlerFixesRecord) {
    cds->FieldByName("NAME")->SetRequired(true);
    PostErrorRetry handler;
    cds->OnPostError = TDataSetErrorEvent::bind<&PostErrorRetry::OnPostError>(&handler);
    // Only ID is given, so NAME is Null and the first post fails; one handler call proves that the
    // retry succeeded.
    cds->AppendRecord({7});
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "fixed");
}

TEST_F(DataSetTest, AssigningOutsideEditModeRaises) {
    try {
        cds->FieldByName("NAME")->SetAsString("x");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Dataset not in edit or insert mode");
    }
    cds->FieldByName("NAME")->SetReadOnly(true);
    cds->Edit();
    // In edit mode a read-only field still refuses assignment.
    EXPECT_THROW(cds->FieldByName("NAME")->SetAsString("x"), EDatabaseError);
}

TEST_F(DataSetTest, NavigationSetsEofBofAndRecNo) {
    cds->First();
    EXPECT_TRUE(cds->Bof());
    // From row 1 of 3 only two steps are possible, so MoveBy returns 2 rather than 5 and sets Eof.
    EXPECT_EQ(cds->MoveBy(5), 2);
    EXPECT_TRUE(cds->Eof());
    EXPECT_EQ(cds->RecNo(), 3);
    cds->Prior();
    EXPECT_FALSE(cds->Eof());
    EXPECT_EQ(cds->RecNo(), 2);
    cds->SetRecNo(1);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Ann");
    cds->Last();
    cds->Delete();
    // With three rows, deleting row 3 leaves two, and row 2 becomes current.
    EXPECT_EQ(cds->RecNo(), 2) << "after deleting the last record the new last is current";
    while (!cds->IsEmpty())
        cds->Delete();
    EXPECT_TRUE(cds->Eof());
    EXPECT_TRUE(cds->Bof());
    EXPECT_EQ(cds->RecNo(), 0);
    // Deleting from an empty dataset raises rather than doing nothing.
    EXPECT_THROW(cds->Delete(), EDatabaseError);
}

// A visit shows another record as the current one to fn only: the cursor, Bof and Eof come
// back, no scroll event fires and the data sources hear nothing, also when fn raises.
TEST_F(DataSetTest, VisitRecordReadsAnotherRecordAndComesBackUnnoticed) {
    // Owned by root; the counter tests that VisitRecord sends no data-change notice.
    auto* source = new TDataSource(&root);
    source->SetDataSet(cds);
    int changes = 0;
    struct Counter {
        int* changes;
        void Changed(TObject*, TField*) { ++*changes; }
    } counter{&changes};
    source->OnDataChange = TDataChangeEvent::bind<&Counter::Changed>(&counter);
    const struct {
        const char* name;
        std::function<void()> place;
        // The 1-based row to visit; each case visits a row other than the current one.
        int visit;
    } cases[] = {
        {"at the end", [this] { cds->Last(); }, 1},
        {"at the start", [this] { cds->First(); }, 3},
        {"inside", [this] { cds->SetRecNo(2); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        const int recNo = cds->RecNo();
        const bool bof = cds->Bof();
        const bool eof = cds->Eof();
        // The fixture log still holds the scroll events from place, so it is cleared before the
        // visit.
        log.names.clear();
        changes = 0;
        std::string seen;
        cds->VisitRecord(c.visit, [&] { seen = cds->FieldByName("NAME")->AsString(); });
        EXPECT_EQ(seen, c.visit == 1 ? "Ann" : "Cid");
        // The cursor must come back even when the visitor throws.
        EXPECT_THROW(cds->VisitRecord(c.visit, [] { throw EAbort("stop"); }), EAbort);
        EXPECT_EQ(cds->RecNo(), recNo);
        EXPECT_EQ(cds->Bof(), bof);
        EXPECT_EQ(cds->Eof(), eof);
        // IDs equal row numbers (1 to 3), so the current record's ID shows that the buffer itself
        // was restored, not just RecNo.
        EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), recNo);
        EXPECT_TRUE(log.names.empty()) << log.names.front();
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(DataSetTest, FieldByNameUnknownRaisesWithName) {
    try {
        cds->FieldByName("NOPE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NOPE' not found");
    }
    // FindField returns nullptr for an unknown name instead of raising, and matches names without
    // regard to case.
    EXPECT_EQ(cds->FindField("nope"), nullptr);
    EXPECT_EQ(cds->FindField("name"), cds->FieldByName("NAME"));
}

TEST_F(DataSetTest, FieldIndexReordersFields) {
    TField* amt = cds->FieldByName("AMT");
    amt->SetIndex(0);
    EXPECT_EQ(cds->Fields()->Fields(0), amt);
    // Moving AMT to index 0 shifts ID from index 0 to index 1.
    EXPECT_EQ(cds->Fields()->Fields(1)->FieldName(), "ID");
    EXPECT_EQ(amt->Index(), 0);
    // Values still come from their own columns.
    cds->First();
    EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 1);
}

TEST_F(DataSetTest, LocateAndLookup) {
    cds->Close();
    // Closing frees the in-memory table, so CreateDataSet builds an empty one from the same field
    // definitions.
    cds->CreateDataSet();
    AddRows(cds, {{1, "Ann"}, {2, "anna"}, {3, "Bob"}, {4, nullptr}, {5, "Ann"}});
    struct LocateCase {
        const char* fields;
        Variant values;
        TLocateOptions options;
        int expectedId; // 0: not found
    };
    // Each search starts on row 3 (ID 3); a miss must leave the cursor there. "An" with partial
    // key matches Ann (ID 1) before anna, while "ANNA" is longer than Ann, so it matches only anna
    // (ID 2). A Null value finds the row with no name, and the string "3" matches the integer ID
    // 3.
    const LocateCase cases[] = {
        {"NAME", "Bob", {}, 3},
        {"NAME", "bob", {}, 0},
        {"NAME", "bob", {loCaseInsensitive}, 3},
        {"NAME", "An", {loPartialKey}, 1},
        {"NAME", "ANNA", {loCaseInsensitive, loPartialKey}, 2},
        {"NAME", Variant::Null(), {}, 4},
        {"ID;NAME", VarArrayOf({5, "Ann"}), {}, 5},
        {"ID;NAME", VarArrayOf({5, "Bob"}), {}, 0},
        {"ID", "3", {}, 3},
    };
    for (const LocateCase& c : cases) {
        // The case index comes from the pointer difference within the array.
        SCOPED_TRACE(std::string(c.fields) + " case " + std::to_string(&c - cases));
        cds->SetRecNo(3);
        bool found = cds->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0);
        EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), c.expectedId ? c.expectedId : 3);
    }
    cds->First();
    EXPECT_EQ(VarToStr(cds->Lookup("ID", 3, "NAME")), "Bob");
    EXPECT_TRUE(cds->Lookup("ID", 42, "NAME").IsNull());
    // With several result fields Lookup returns an array in the listed order; [0] is ID.
    Variant both = cds->Lookup("NAME", "anna", "ID;NAME");
    EXPECT_EQ(both[0].AsInteger(), 2);
    EXPECT_EQ(cds->RecNo(), 1) << "Lookup does not move";
}

TEST_F(DataSetTest, BookmarksFollowTheRowNotThePosition) {
    cds->SetRecNo(2);
    TBookmark bob = cds->GetBookmark();
    cds->First();
    cds->Insert();
    cds->FieldByName("ID")->SetAsInteger(0);
    cds->Post();
    ASSERT_TRUE(cds->BookmarkValid(bob));
    cds->GotoBookmark(bob);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Bob");
    // The row inserted at the start pushes Bob from row 2 to row 3, yet the bookmark still finds
    // him.
    EXPECT_EQ(cds->RecNo(), 3);
    // The comma operator moves to the first row, then takes the bookmark there.
    TBookmark first = (cds->First(), cds->GetBookmark());
    EXPECT_EQ(cds->CompareBookmarks(first, bob), -1);
    EXPECT_EQ(cds->CompareBookmarks(bob, bob), 0);
    cds->GotoBookmark(bob);
    cds->Delete();
    // A bookmark to a deleted row becomes invalid, and going to it raises.
    EXPECT_FALSE(cds->BookmarkValid(bob));
    EXPECT_THROW(cds->GotoBookmark(bob), EDatabaseError);
}

TEST_F(DataSetTest, AbortInOnNewRecordReturnsToBrowse) {
    log.abortIn = "OnNewRecord";
    cds->SetRecNo(2);
    // An abort in OnNewRecord discards the new buffer, and Bob stays current.
    EXPECT_THROW(cds->Insert(), EAbort);
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Bob");
}

} // namespace
