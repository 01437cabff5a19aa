// Cascading deletes over nested details and the search for the first empty mandatory field, on
// local client datasets.

#include <gtest/gtest.h>

#include <memory>

#include "data/KnlBase.h"
#include "rt/Component.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/data/FieldTypes.h"

namespace kc {
namespace {

// Counts the events a bulk delete should or should not raise.
struct TEventCounter {
    int deletes = 0;
    int scrolls = 0;
    // Bound as dataset notify events with bind<>, so each call adds one to its counter.
    void AfterDelete(rt::TDataSet*) { ++deletes; }
    void AfterScroll(rt::TDataSet*) { ++scrolls; }
};

// A header dataset with a nested line dataset, and lines with nested sub-lines.
class KnlBaseTest : public ::testing::Test {
protected:
    // Builds three nested levels: each header holds its lines in the LINES dataset field, and each
    // line holds its notes in SUBS. The parent must have its fields and be created before the
    // detail datasets open. A nested dataset follows its parent's current record, so each
    // AppendRecord attaches to the row just appended above it. The result is two headers with two
    // lines each and two notes per line.
    KnlBaseTest() : owner(std::make_unique<rt::TComponent>(nullptr)) {
        head = new rt::TClientDataSet(owner.get());
        head->SetName("cdsMain");
        addField<rt::TStringField>(head, "ID");
        auto* linesLink = addField<rt::TDataSetField>(head, "LINES");
        lines = new rt::TClientDataSet(owner.get());
        lines->SetName("cdsBody1");
        addField<rt::TStringField>(lines, "ITEM");
        auto* subLink = addField<rt::TDataSetField>(lines, "SUBS");
        lines->SetDataSetField(linesLink);
        subs = new rt::TClientDataSet(owner.get());
        addField<rt::TStringField>(subs, "NOTE");
        subs->SetDataSetField(subLink);
        head->CreateDataSet();
        lines->Open();
        subs->Open();
        for (const char* id : {"H1", "H2"}) {
            head->AppendRecord({id});
            for (const char* item : {"a", "b"}) {
                lines->AppendRecord({AnsiString(id) + item});
                subs->AppendRecord({"n1"});
                subs->AppendRecord({"n2"});
            }
        }
        // The cursor starts on H1, the header the first delete test removes.
        head->First();
    }

    // The owner component owns the field. Attaching it with SetDataSet before CreateDataSet makes
    // it one of the columns CreateDataSet builds, which is how head gets ID and LINES.
    template <class F> F* addField(rt::TDataSet* data, const char* name) {
        auto* field = new F(owner.get());
        field->SetFieldName(name);
        field->SetDataSet(data);
        return field;
    }

    using AnsiString = rt::AnsiString;
    // Destroying owner frees every dataset and field. The raw pointers below do not own anything.
    std::unique_ptr<rt::TComponent> owner;
    rt::TClientDataSet* head = nullptr;
    rt::TClientDataSet* lines = nullptr;
    rt::TClientDataSet* subs = nullptr;
};

// With both flags false only the current header, H1, goes with its own nested rows. The cursor
// lands on H2, whose lines start at "H2a".
TEST_F(KnlBaseTest, DeletingAHeaderDeletesItsNestedRecordsToo) {
    ASSERT_EQ(head->RecordCount(), 2);
    ASSERT_EQ(lines->RecordCount(), 2);
    EXPECT_TRUE(DeleteCascade(head, false, false));
    EXPECT_EQ(head->RecordCount(), 1);
    EXPECT_EQ(head->FieldByName("ID")->AsString(), "H2");
    EXPECT_EQ(lines->RecordCount(), 2) << "the other header keeps its lines";
    EXPECT_EQ(lines->FieldByName("ITEM")->AsString(), "H2a");
}

// After Last the current header is H2. With the whole-detail flag set on the nested lines, every
// line under H2 is deleted while both headers remain.
TEST_F(KnlBaseTest, TheWholeDetailGoesOnlyForNestedDatasets) {
    head->Last();
    EXPECT_TRUE(DeleteCascade(lines, true, false));
    EXPECT_EQ(lines->RecordCount(), 0);
    EXPECT_EQ(head->RecordCount(), 2) << "the header stays";

    // On a top-level dataset the flag deletes only the current record.
    EXPECT_TRUE(DeleteCascade(head, true, false));
    EXPECT_EQ(head->RecordCount(), 1);
    EXPECT_EQ(head->FieldByName("ID")->AsString(), "H1");
    EXPECT_EQ(lines->RecordCount(), 2) << "the remaining header's lines";
    EXPECT_TRUE(DeleteCascade(lines, true, false));
    // Once the current header has no lines the call returns false.
    EXPECT_FALSE(DeleteCascade(lines, true, false)) << "nothing left to delete";
}

// With the third argument true, AfterDelete and AfterScroll are detached during the delete, so
// neither counter moves. They are assigned again afterwards, and the next delete with false fires
// AfterDelete once.
TEST_F(KnlBaseTest, DetachedEventsAreSilentAndComeBack) {
    TEventCounter counter;
    head->AfterDelete = rt::TDataSetNotifyEvent::bind<&TEventCounter::AfterDelete>(&counter);
    head->AfterScroll = rt::TDataSetNotifyEvent::bind<&TEventCounter::AfterScroll>(&counter);
    DeleteCascade(head, false, true);
    EXPECT_EQ(counter.deletes, 0);
    EXPECT_EQ(counter.scrolls, 0);
    EXPECT_TRUE(head->AfterDelete.Assigned());
    DeleteCascade(head, false, false);
    EXPECT_EQ(counter.deletes, 1);
}

// The list names a dataset, a colon and its fields, with ";" between datasets. Dataset names match
// regardless of case, field names are trimmed, and unknown fields and other datasets are skipped.
// Filled, read-only and hidden fields are passed over, and spaces count as empty, so the first
// case finds D after skipping A, B and C. Text without a colon finds nothing.
TEST_F(KnlBaseTest, FirstEmptyFieldOfTheDatasetsEntry) {
    auto* memo = new rt::TClientDataSet(owner.get());
    memo->SetName("cdsDoc");
    for (const char* name : {"A", "B", "C", "D", "E"})
        memo->FieldDefs()->Add(name, rt::ftString, 10);
    memo->CreateDataSet();
    memo->Append();
    memo->FieldByName("A")->SetAsString("x");
    memo->FieldByName("B")->SetReadOnly(true);
    memo->FieldByName("C")->SetVisible(false);
    memo->FieldByName("D")->SetAsString("   ");

    struct Case {
        const char* list;
        const char* found;
    };
    const Case cases[] = {
        {"cdsDoc:A,B,C,D,E", "D"},
        {"CDSDOC: A , E", "E"},
        {"cdsMain:E;cdsdoc:MISSING,E", "E"},
        {"cdsMain:A,B,C,D,E", nullptr},
        {"cdsDoc:A,B,C", nullptr},
        {"", nullptr},
        {"cdsDoc", nullptr},
    };
    for (const Case& c : cases) {
        rt::TField* field = nullptr;
        // The field pointer is reset to nullptr each round, so the failing cases prove the
        // function leaves it null.
        EXPECT_EQ(FindFirstEmptyField(memo, c.list, field), c.found != nullptr) << c.list;
        if (c.found) {
            ASSERT_NE(field, nullptr) << c.list;
            EXPECT_EQ(field->FieldName(), c.found) << c.list;
        } else {
            EXPECT_EQ(field, nullptr) << c.list;
        }
    }
}

} // namespace
} // namespace kc
