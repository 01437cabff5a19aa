/*
 * Tests client dataset behaviour: sorting by IndexFieldNames and named indexes, where posted rows
 * land under an index, the change log with cancel, undo, revert and merge, calculated, filtered,
 * lookup and nested dataset fields, and loading a data module from text. Most tests start from
 * MakePeople with rows added by AddRows; the fixture merges its change log so the five rows count
 * as original data and ChangeCount starts at 0.
 */
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "rt/Streaming.h"
#include "rt/data/DataSource.h"

using namespace rt;
using namespace rt::test;

namespace {

class ClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds = MakePeople(&root);
        AddRows(cds, {{1, "bob"}, {2, "Ann"}, {3, nullptr}, {4, "ann"}, {5, "Cid"}});
        cds->MergeChangeLog();
    }
    // Walks from First to Eof, leaving the cursor past the last row; null names show as "<null>".
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (cds->First(); !cds->Eof(); cds->Next())
            out.push_back(cds->FieldByName("NAME")->IsNull()
                              ? "<null>"
                              : cds->FieldByName("NAME")->AsString());
        return out;
    }
    TComponent root;
    TClientDataSet* cds = nullptr;
};

TEST_F(ClientDataSetTest, SortsByIndexFieldNamesAndIndexDefs) {
    struct SortCase {
        const char* fieldNames; // IndexFieldNames, or empty to use the index
        const char* indexFields;
        TIndexOptions options;
        const char* descFields;
        std::vector<int> expected;
    };
    // Worked orders: NAME case-insensitive puts null ID 3 first, then Ann 2 and ann 4 in arrival
    // order, bob 1, Cid 5. NAME;ID with ID descending keeps that order but breaks the Ann/ann tie
    // by ID, giving 4 before 2. ID descending alone reverses the arrival order.
    const SortCase cases[] = {
        {"", nullptr, {}, "", {1, 2, 3, 4, 5}},
        // Case-insensitive and stable: Ann (2) before ann (4); Null first.
        {"NAME", nullptr, {}, "", {3, 2, 4, 1, 5}},
        {"NAME;ID", nullptr, {}, "", {3, 2, 4, 1, 5}},
        // With case, lower case sorts before upper case (ann < Ann), so descending Ann first.
        {nullptr, "NAME", {ixDescending}, "", {5, 1, 2, 4, 3}},
        {nullptr, "NAME;ID", {ixCaseInsensitive}, "ID", {3, 4, 2, 1, 5}},
        {nullptr, "ID", {}, "ID", {5, 4, 3, 2, 1}},
    };
    int n = 0;
    for (const SortCase& c : cases) {
        SCOPED_TRACE(n);
        if (c.fieldNames) {
            cds->SetIndexFieldNames(c.fieldNames);
        } else {
            // Each named case gets its own index name ix0 to ix5, so AddIndex never meets a name
            // already used.
            std::string name = "ix" + std::to_string(n);
            cds->AddIndex(name, c.indexFields, c.options, c.descFields);
            cds->SetIndexName(name);
        }
        EXPECT_EQ(Ids(cds), c.expected);
        ++n;
    }
    EXPECT_THROW(cds->SetIndexName("missing"), EDatabaseError);
}

TEST_F(ClientDataSetTest, EditedAndInsertedRowsKeepTheirSortedPlace) {
    // Under NAME, renaming Cid to Aaron moves it to second after the null row; Bea then lands
    // before bob, and the bookmark still finds the moved row.
    cds->SetIndexFieldNames("NAME");
    ASSERT_TRUE(cds->Locate("ID", 5, {}));
    TBookmark cid = cds->GetBookmark();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("Aaron");
    cds->Post();
    EXPECT_EQ(cds->RecNo(), 2) << "the cursor follows the moved row";
    cds->AppendRecord({6, "Bea"});
    EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 6);
    EXPECT_EQ(Ids(cds), (std::vector<int>{3, 5, 2, 4, 6, 1}));
    cds->GotoBookmark(cid);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Aaron");
}

// Setting an index sorts the whole view at once; rows posted under an index are placed one by
// one. Both must give the same order, ties in the order the rows came.
TEST(ClientDataSetSort, SortingTheViewMatchesPlacingEachRow) {
    struct Row {
        int id;
        const char* name;
        double amount;
        double date;
    };
    // Forty rows cycle through nine names, including null and empty, via i*7 mod 9, with five
    // amounts and three dates, so every index meets many ties and stability decides their order.
    std::vector<Row> rows;
    const char* const names[] = {"bob", "Ann", nullptr, "ann", "Cid", "ANN", "b", "", "Bob"};
    for (int i = 0; i < 40; ++i)
        rows.push_back({i, names[(i * 7) % 9], (i * 13 % 5) / 4.0, 36000.0 + i % 3});
    struct SortCase {
        const char* fields;
        TIndexOptions options;
        const char* descFields;
        const char* caseInsFields;
    };
    const SortCase cases[] = {
        {"NAME", {ixCaseInsensitive}, "", ""}, {"NAME", {}, "", ""},
        {"NAME;AMT", {ixDescending}, "", ""},  {"AMT;NAME", {}, "AMT", "NAME"},
        {"D;AMT;NAME", {}, "D", ""},           {"AMT", {}, "", ""},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.fields);
        TComponent placedOwner, sortedOwner;
        // placed has its index before the rows arrive, sorted gets it after, so the two paths of
        // ordering are compared on identical data.
        TClientDataSet* placed = MakePeople(&placedOwner);
        TClientDataSet* sorted = MakePeople(&sortedOwner);
        placed->AddIndex("ix", c.fields, c.options, c.descFields, c.caseInsFields);
        placed->SetIndexName("ix");
        for (const Row& r : rows)
            for (TClientDataSet* ds : {placed, sorted})
                ds->AppendRecord({r.id, r.name ? Variant(r.name) : Variant::Null(), r.amount,
                                  VarFromDateTime(r.date)});
        sorted->AddIndex("ix", c.fields, c.options, c.descFields, c.caseInsFields);
        sorted->SetIndexName("ix");
        EXPECT_EQ(Ids(sorted), Ids(placed));
    }
}

TEST_F(ClientDataSetTest, ChangeLogCountsStatusesAndCancelUpdatesRestoresAll) {
    // One modify, one delete and one insert give three log entries; the deleted row leaves the
    // view, and CancelUpdates brings back all original rows and values.
    EXPECT_EQ(cds->ChangeCount(), 0);
    cds->Locate("ID", 1, {});
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("Bobby");
    cds->Post();
    EXPECT_EQ(cds->UpdateStatus(), usModified);
    cds->Locate("ID", 2, {});
    cds->Delete();
    cds->AppendRecord({9, "New"});
    EXPECT_EQ(cds->UpdateStatus(), usInserted);
    EXPECT_EQ(cds->ChangeCount(), 3);
    EXPECT_EQ(Ids(cds), (std::vector<int>{1, 3, 4, 5, 9}));

    cds->CancelUpdates();
    EXPECT_EQ(cds->ChangeCount(), 0);
    EXPECT_EQ(Ids(cds), (std::vector<int>{1, 2, 3, 4, 5}));
    cds->Locate("ID", 1, {});
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "bob");
    EXPECT_EQ(cds->UpdateStatus(), usUnmodified);
}

TEST_F(ClientDataSetTest, RevertRecordUndoLastChangeAndMerge) {
    cds->Locate("ID", 1, {});
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("B1");
    cds->Post();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("B2");
    cds->Post();
    cds->Locate("ID", 4, {});
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("X");
    cds->Post();
    EXPECT_EQ(cds->ChangeCount(), 3);

    // UndoLastChange(true) removes the newest change and moves to its row, ann. The two edits of
    // row 1 are separate entries, so one undo leaves B1 still modified, and RevertRecord drops the
    // rest.
    ASSERT_TRUE(cds->UndoLastChange(true));
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "ann");
    cds->Locate("ID", 1, {});
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "B2");
    ASSERT_TRUE(cds->UndoLastChange(true));
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "B1");
    EXPECT_EQ(cds->UpdateStatus(), usModified);
    cds->RevertRecord();
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "bob");
    EXPECT_EQ(cds->ChangeCount(), 0);

    // After the merge the edited value becomes the old value and the deletion is final, so
    // CancelUpdates leaves four rows.
    cds->Delete();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("kept");
    cds->Post();
    cds->MergeChangeLog();
    EXPECT_EQ(cds->ChangeCount(), 0);
    EXPECT_EQ(cds->UpdateStatus(), usUnmodified);
    EXPECT_EQ(VarToStr(cds->FieldByName("NAME")->OldValue()), "kept");
    cds->CancelUpdates();
    EXPECT_EQ(cds->RecordCount(), 4) << "merged changes cannot be cancelled";
}

TEST_F(ClientDataSetTest, DeletedRowKeepsOriginalValuesInLog) {
    // The deleted row's original data stays in the log under its row id; column 1 holds NAME,
    // while the bookmark no longer resolves.
    cds->Locate("ID", 2, {});
    TBookmark row = cds->GetBookmark();
    cds->Delete();
    TClientData* data = cds->ClientData();
    const TRowState& state = data->State(row.Id);
    EXPECT_EQ(state.Status, usDeleted);
    EXPECT_EQ(VarToStr(data->Rows.Decode(data->OriginalData(row.Id), 1)), "Ann");
    EXPECT_FALSE(cds->BookmarkValid(row));
}

TEST_F(ClientDataSetTest, LogChangesOffAppliesWithoutLog) {
    // With logging off, one delete and one append leave five rows and nothing in the log.
    cds->SetLogChanges(false);
    cds->First();
    cds->Delete();
    cds->AppendRecord({7, "x"});
    EXPECT_EQ(cds->ChangeCount(), 0);
    EXPECT_EQ(cds->UpdateStatus(), usUnmodified);
    EXPECT_EQ(cds->RecordCount(), 5);
}

// OnCalcFields builds LABEL as "ID:NAME"; OnFilter accepts odd IDs only.
class Calc {
public:
    int calls = 0;
    void OnCalcFields(TDataSet* ds) {
        ++calls;
        TField* name = ds->FieldByName("NAME");
        ds->FieldByName("LABEL")->SetAsString(ds->FieldByName("ID")->AsString() + ":" +
                                              name->AsString());
    }
    void OnFilter(TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() % 2; }
};

TEST(ClientDataSetCalc, CalculatedFieldsFollowScrollAndEdit) {
    TComponent owner;
    auto* ds = Create<TClientDataSet>(&owner);
    auto* id = Create<TIntegerField>(&owner);
    id->SetFieldName("ID");
    id->SetDataSet(ds);
    auto* name = Create<TStringField>(&owner);
    name->SetFieldName("NAME");
    name->SetDataSet(ds);
    auto* label = Create<TStringField>(&owner);
    label->SetFieldName("LABEL");
    label->SetFieldKind(fkCalculated);
    label->SetDataSet(ds);
    Calc calc;
    ds->OnCalcFields = TDataSetNotifyEvent::bind<&Calc::OnCalcFields>(&calc);
    ds->CreateDataSet();
    EXPECT_EQ(ds->FieldDefs()->Count(), 2) << "calculated fields get no column";
    AddRows(ds, {{1, "a"}, {2, "b"}});
    ds->First();
    EXPECT_EQ(label->AsString(), "1:a");
    ds->Next();
    EXPECT_EQ(label->AsString(), "2:b");
    ds->Edit();
    name->SetAsString("z");
    // LABEL is recomputed on each field change during an edit and restored by Cancel; writing a
    // calculated field from outside the calc event throws.
    EXPECT_EQ(label->AsString(), "2:z") << "recomputed on field change";
    ds->Cancel();
    EXPECT_EQ(label->AsString(), "2:b");
    EXPECT_THROW(label->SetAsString("no"), EDatabaseError);

    ds->OnFilterRecord = TFilterRecordEvent::bind<&Calc::OnFilter>(&calc);
    ds->SetFiltered(true);
    // Of IDs 1 and 2 only 1 is odd, so one row is visible and the cursor sits on it.
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(id->AsInteger(), 1);
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(ClientDataSetLookup, LookupFieldResolvesFromLookupDataSet) {
    TComponent owner;
    TClientDataSet* people = MakePeople(&owner);
    AddRows(people, {{1, "Ann"}, {2, "Bob"}});
    auto* orders = Create<TClientDataSet>(&owner);
    auto* pid = Create<TIntegerField>(&owner);
    pid->SetFieldName("PID");
    pid->SetDataSet(orders);
    auto* who = Create<TStringField>(&owner);
    who->SetFieldName("WHO");
    who->SetFieldKind(fkLookup);
    // WHO looks up PID in people's ID and shows NAME; it follows edits of PID and cannot itself be
    // modified.
    who->SetLookupDataSet(people);
    who->SetKeyFields("PID");
    who->SetLookupKeyFields("ID");
    who->SetLookupResultField("NAME");
    who->SetDataSet(orders);
    orders->CreateDataSet();
    orders->AppendRecord({2});
    EXPECT_EQ(who->AsString(), "Bob");
    orders->Edit();
    pid->SetAsInteger(1);
    EXPECT_EQ(who->AsString(), "Ann");
    EXPECT_FALSE(who->CanModify());
}

TEST(ClientDataSetNested, DetailFollowsMasterRow) {
    TComponent owner;
    auto* master = Create<TClientDataSet>(&owner);
    auto* id = Create<TIntegerField>(&owner);
    id->SetFieldName("ID");
    id->SetDataSet(master);
    auto* lines = Create<TDataSetField>(&owner);
    lines->SetFieldName("LINES");
    lines->SetDataSet(master);
    auto* detail = Create<TClientDataSet>(&owner);
    auto* item = Create<TStringField>(&owner);
    item->SetFieldName("ITEM");
    item->SetDataSet(detail);
    detail->SetDataSetField(lines);
    // Binding the detail to the master's LINES field makes it the field's nested dataset, so the
    // detail shows only the lines of the current master row.
    EXPECT_EQ(lines->NestedDataSet(), detail);

    master->CreateDataSet();
    detail->Open();
    master->AppendRecord({1});
    detail->AppendRecord({"a1"});
    detail->AppendRecord({"a2"});
    master->AppendRecord({2});
    // A newly appended master row starts with an empty detail.
    EXPECT_TRUE(detail->IsEmpty());
    detail->AppendRecord({"b1"});

    master->First();
    std::vector<std::string> seen;
    for (detail->First(); !detail->Eof(); detail->Next()) {
        detail->Edit();
        item->SetAsString(item->AsString() + "!");
        detail->Post();
        seen.push_back(item->AsString());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a1!", "a2!"}));
    master->Next();
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(item->AsString(), "b1");
    master->First();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(item->AsString(), "a1!");
}

// A data module's layout: a client dataset with persistent fields nested in it and a data
// source pointing at it.
class TTestModule : public TComponent {
    RT_CLASS(TTestModule, TComponent)
public:
    using TComponent::TComponent;
    // Set as OnNewRecord in the streamed text below, so every appended row starts with MB001
    // "NEW".
    void cdsMainNewRecord(TDataSet* ds) { ds->FieldByName("MB001")->SetAsString("NEW"); }
};

} // namespace

// Registering the method by name lets the streamed event reference cdsMainNewRecord resolve to it.
RT_REGISTER_CLASS(TTestModule, [](ClassBuilder<TTestModule>& b) {
    b.method<&TTestModule::cdsMainNewRecord>("cdsMainNewRecord");
})

namespace {

TEST(ClientDataSetStreaming, LoadsDatasetFieldsAndDataSourceFromText) {
    TTestModule module;
    LoadComponentFromText(&module, R"(object dmTest: TTestModule
  object cdsMain: TClientDataSet
    IndexFieldNames = 'MB001'
    OnNewRecord = cdsMainNewRecord
    object cdsMainMB001: TStringField
      DisplayLabel = 'Code'
      FieldName = 'MB001'
      Required = True
      Size = 4
    end
    object cdsMainMB002: TFloatField
      FieldName = 'MB002'
      DisplayFormat = '0.00'
    end
  end
  object dsMain: TDataSource
    DataSet = cdsMain
  end
end
)");
    auto* cds = static_cast<TClientDataSet*>(module.FindComponent("cdsMain"));
    auto* source = static_cast<TDataSource*>(module.FindComponent("dsMain"));
    ASSERT_NE(cds, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->DataSet(), cds);
    ASSERT_EQ(cds->FieldCount(), 2);
    // Streamed fields are owned by the module but belong to the dataset they are nested in.
    auto* code = static_cast<TField*>(module.FindComponent("cdsMainMB001"));
    EXPECT_EQ(code->DataSet(), cds);
    EXPECT_EQ(code->Owner(), &module);
    EXPECT_EQ(code->Size(), 4);
    cds->CreateDataSet();
    cds->Append();
    EXPECT_EQ(code->AsString(), "NEW");
    code->SetAsString("ZZZZZ");
    cds->Post();
    cds->AppendRecord({"AAA", 2.5});
    EXPECT_EQ(cds->FieldByName("MB002")->DisplayText(), "2.50");
    cds->First();
    // With IndexFieldNames MB001 the "AAA" row comes first, and the DisplayFormat '0.00' shows 2.5
    // as "2.50".
    EXPECT_EQ(code->AsString(), "AAA");
    EXPECT_EQ(source->State(), dsBrowse);
}

} // namespace
