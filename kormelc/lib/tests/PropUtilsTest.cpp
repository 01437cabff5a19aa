// Published properties by name, and silencing and restoring the handlers of data sets and data
// sources.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/PropUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"

namespace kc {
namespace {

using rt::Create;

// Names match without case. A missing or empty name gives false, "" and 0. An enum reads as its
// identifier text and as its value, and a boolean reads as "False".
TEST(PropUtilsTest, PropertiesByNameAreNeutralWhenMissing) {
    rt::TComponent owner;
    auto* ds = Create<rt::TClientDataSet>(&owner);
    auto* field = Create<rt::TStringField>(&owner);
    field->SetFieldName("MB001");
    field->SetDataSet(ds);
    field->SetAlignment(rt::taRightJustify);

    struct Case {
        const char* name;
        bool exists;
        std::string text;
        rt::Int64 ordinal;
    };
    const Case cases[] = {
        {"FieldName", true, "MB001", 0},
        {"fieldname", true, "MB001", 0},
        {"Alignment", true, "taRightJustify", rt::taRightJustify},
        {"ReadOnly", true, "False", 0},
        {"Caption", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasProperty(field, c.name), c.exists) << c.name;
        EXPECT_EQ(GetPropString(field, c.name), c.text) << c.name;
        EXPECT_EQ(GetPropOrdinal(field, c.name), c.ordinal) << c.name;
    }
    // An object property's ordinal is the object's address taken as a TObject*, hence the cast to
    // the base before reinterpreting.
    EXPECT_EQ(
        GetPropOrdinal(field, "DataSet"),
        static_cast<rt::Int64>(reinterpret_cast<std::intptr_t>(static_cast<rt::TObject*>(ds))));
    // A null instance reads as "" and as absent.
    EXPECT_EQ(GetPropString(nullptr, "Name"), "");
    EXPECT_FALSE(HasProperty(nullptr, "Name"));

    SetPropString(field, "DisplayLabel", "Nature");
    SetPropOrdinal(field, "Size", 12);
    // Caption, shown missing above, is ignored without raising.
    SetPropString(field, "Caption", "ignored");
    SetPropOrdinal(field, "Width", 5);
    // Text the property refuses leaves it alone instead of raising.
    SetPropString(field, "Alignment", "taNowhere");
    EXPECT_EQ(field->DisplayLabel(), "Nature");
    EXPECT_EQ(field->Size(), 12);
    EXPECT_EQ(field->Alignment(), rt::taRightJustify);
}

// Records which handlers ran.
struct Recorder {
    // Handler names in call order; tests compare them as a set.
    std::vector<std::string> calls;
    void afterOpen(rt::TDataSet*) { calls.push_back("AfterOpen"); }
    void beforePost(rt::TDataSet*) { calls.push_back("BeforePost"); }
    void afterScroll(rt::TDataSet*) { calls.push_back("AfterScroll"); }
    void beforeClose(rt::TDataSet*) { calls.push_back("BeforeClose"); }
    void dataChange(rt::TObject*, rt::TField*) { calls.push_back("DataChange"); }
};

// A client data set with a data source and handlers on some of the saved events.
class EventsFixture : public ::testing::Test {
protected:
    // Binds four data set handlers and one data source handler to recorder. It then snapshots
    // every event in DataSetEventNames followed by DataSourceEventNames; current() reads in the
    // same order, so the two vectors compare element by element.
    EventsFixture() {
        ds = Create<rt::TClientDataSet>(&owner);
        ds->FieldDefs()->Add("ID", rt::ftInteger);
        src = Create<rt::TDataSource>(&owner);
        src->SetDataSet(ds);
        ds->AfterOpen = rt::TDataSetNotifyEvent::bind<&Recorder::afterOpen>(&recorder);
        ds->BeforePost = rt::TDataSetNotifyEvent::bind<&Recorder::beforePost>(&recorder);
        ds->AfterScroll = rt::TDataSetNotifyEvent::bind<&Recorder::afterScroll>(&recorder);
        ds->BeforeClose = rt::TDataSetNotifyEvent::bind<&Recorder::beforeClose>(&recorder);
        src->OnDataChange = rt::TDataChangeEvent::bind<&Recorder::dataChange>(&recorder);
        for (std::string_view name : DataSetEventNames)
            before.push_back(GetPropMethod(ds, name));
        for (std::string_view name : DataSourceEventNames)
            before.push_back(GetPropMethod(src, name));
    }

    std::vector<TMethod> current() {
        std::vector<TMethod> now;
        for (std::string_view name : DataSetEventNames)
            now.push_back(GetPropMethod(ds, name));
        for (std::string_view name : DataSourceEventNames)
            now.push_back(GetPropMethod(src, name));
        return now;
    }

    rt::TComponent owner;
    rt::TClientDataSet* ds = nullptr;
    rt::TDataSource* src = nullptr;
    Recorder recorder;
    std::vector<TMethod> before;
};

TEST_F(EventsFixture, DataSourceEventsAreClearedAndRestoredExactly) {
    // Ensures the snapshot holds a real handler, so the restore comparisons cannot pass on
    // all-empty lists.
    ASSERT_TRUE(rt::Assigned(before[2])); // AfterOpen
    // Saving through the data source clears the events of both name lists. BeforeClose staying
    // assigned shows it is in neither list.
    TSavedDataSourceEvents saved = SaveDataSourceEvents(src);
    for (const TMethod& m : current())
        EXPECT_FALSE(rt::Assigned(m));
    // Events outside the saved set stay.
    EXPECT_TRUE(ds->BeforeClose.Assigned());

    // With the handlers cleared, creating the data set and appending a record run none of them.
    ds->CreateDataSet();
    ds->AppendRecord({1});
    EXPECT_TRUE(recorder.calls.empty());

    // The restore brings back the exact saved methods. The next append then runs BeforePost,
    // AfterScroll and DataChange; AfterOpen does not run because the data set is already open.
    RestoreDataSourceEvents(src, saved);
    EXPECT_EQ(current(), before);
    ds->AppendRecord({2});
    std::set<std::string> ran(recorder.calls.begin(), recorder.calls.end());
    EXPECT_EQ(ran, (std::set<std::string>{"BeforePost", "AfterScroll", "DataChange"}));
}

TEST_F(EventsFixture, DataSetEventsLeaveTheDataSourceAlone) {
    // Saving by data set clears its own events but not the data source's OnDataChange.
    TSavedDataSetEvents saved = SaveDataSetEvents(ds);
    EXPECT_FALSE(ds->AfterOpen.Assigned());
    EXPECT_TRUE(src->OnDataChange.Assigned());
    RestoreDataSetEvents(ds, saved);
    EXPECT_EQ(current(), before);
}

// Names match without case. The empty name, an unknown name and the non-event "Active" are
// skipped. "AFTEROPEN" repeats "afterOpen" and is dropped, and the first spelling is kept.
// OnNewRecord is saved even though it has no handler. BeforeClose can be saved by name though the
// fixed lists leave it out, while the unnamed BeforePost stays.
TEST_F(EventsFixture, EventsByNameSkipUnknownEmptyAndRepeatedNames) {
    TSavedEvents saved = SaveEventsByName(
        ds, {"afterOpen", "", "NoSuchEvent", "Active", "BeforeClose", "AFTEROPEN", "OnNewRecord"});
    std::vector<std::string> names;
    for (const auto& entry : saved)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"afterOpen", "BeforeClose", "OnNewRecord"}));
    EXPECT_FALSE(ds->AfterOpen.Assigned());
    EXPECT_FALSE(ds->BeforeClose.Assigned());
    EXPECT_TRUE(ds->BeforePost.Assigned());

    RestoreEventsByName(ds, saved);
    EXPECT_EQ(current(), before);
    EXPECT_TRUE(ds->BeforeClose.Assigned());
}

} // namespace
} // namespace kc
