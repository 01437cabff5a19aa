// TCollection / TCollectionItem: item lifetime, order, IDs, updates and Assign.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rt/Collection.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

using namespace test;

// An item with two published values that knows how to copy itself.
class TColumnItem : public TCollectionItem {
    RT_CLASS(TColumnItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;

    // Only a TColumnItem source is copied field by field; any other source goes to the base
    // Assign, which the Assign test expects to raise EConvertError for an item class that does not
    // override it.
    void Assign(const TPersistent* source) override {
        if (auto* other = dynamic_cast<const TColumnItem*>(source)) {
            caption = other->caption;
            width = other->width;
            return;
        }
        TCollectionItem::Assign(source);
    }
    // An empty caption falls back to the class name, so a new item reports "TColumnItem", as
    // ItemClassAndOwner checks.
    AnsiString DisplayName() const override { return caption.empty() ? ClassName() : caption; }

    AnsiString caption;
    // The start value matches the default registered for Width below, which
    // ItemPropertiesArePublished reads back as 64.
    Integer width = 64;
};

// Publishes both fields by name, reading and writing them directly, so SetPropString and
// GetPropInfo can reach them through text.
RT_REGISTER_CLASS(TColumnItem, [](ClassBuilder<TColumnItem>& b) {
    b.string("Caption", &TColumnItem::caption, &TColumnItem::caption);
    b.integer("Width", &TColumnItem::width, &TColumnItem::width).SetDefault(64);
})

// A different item class, to check class checks.
class TOtherItem : public TCollectionItem {
    RT_CLASS(TOtherItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
};

RT_REGISTER_CLASS(TOtherItem)

// A collection that logs its Update and Notify calls.
class TLoggedColumns : public TCollection {
    RT_CLASS(TLoggedColumns, TCollection)
public:
    // Fixing the item class to TColumnItem makes every item created by Add or Insert a
    // TColumnItem, which is what keeps the static_casts in Add and Items valid.
    TLoggedColumns() : TCollection(TColumnItem::StaticClass()) {}
    TColumnItem* Add() { return static_cast<TColumnItem*>(TCollection::Add()); }
    TColumnItem* Items(int i) const { return static_cast<TColumnItem*>(TCollection::Items(i)); }

    std::vector<std::string> log;

protected:
    // A null item means the whole list changed and is logged as "update all"; otherwise the item's
    // ID is logged.
    void Update(TCollectionItem* item) override {
        log.push_back("update " + (item ? std::to_string(item->ID()) : std::string("all")));
    }
    void Notify(TCollectionItem* item, TCollectionNotification action) override {
        // The table is indexed by the notification value, so its order must follow
        // TCollectionNotification.
        static const char* names[] = {"added", "extracting", "deleting"};
        // The item is whole when it is announced: its class is the item class.
        log.push_back(std::string(names[action]) + " " + std::to_string(item->ID()) + " " +
                      item->ClassName());
    }
};

RT_REGISTER_CLASS(TLoggedColumns)

std::vector<AnsiString> captions(const TCollection& c) {
    std::vector<AnsiString> result;
    for (int i = 0; i < c.Count(); ++i)
        result.push_back(static_cast<TColumnItem*>(c.Items(i))->caption);
    return result;
}

// On a fresh collection the items get IDs 0, 1, 2 … in the order of names; the log is cleared so a
// test sees only the calls it makes itself.
TLoggedColumns* fill(TLoggedColumns& c, std::initializer_list<const char*> names) {
    for (const char* n : names)
        c.Add()->caption = n;
    c.log.clear();
    return &c;
}

TEST(Collection, AddInsertDeleteKeepOrderAndIds) {
    TLoggedColumns cols;
    fill(cols, {"a", "b", "c"});
    EXPECT_EQ(captions(cols), (std::vector<AnsiString>{"a", "b", "c"}));
    EXPECT_EQ(cols.Items(1)->Index(), 1);
    EXPECT_EQ(cols.Items(1)->Collection(), &cols);
    EXPECT_EQ(cols.Items(2)->ID(), 2);

    // Inserting at 1 shifts b and c up one place; the new item takes the next unused ID, 3, since
    // a, b and c hold 0 to 2.
    auto* inserted = static_cast<TColumnItem*>(cols.Insert(1));
    inserted->caption = "x";
    EXPECT_EQ(captions(cols), (std::vector<AnsiString>{"a", "x", "b", "c"}));
    EXPECT_EQ(inserted->ID(), 3);

    // Removing a moves x to position 0, which the last check relies on.
    cols.Delete(0);
    EXPECT_EQ(captions(cols), (std::vector<AnsiString>{"x", "b", "c"}));
    // IDs are never reused, positions are.
    EXPECT_EQ(cols.Add()->ID(), 4);
    EXPECT_EQ(cols.FindItemID(3), inserted);
    // ID 0 belonged to the deleted item, so the lookup finds nothing.
    EXPECT_EQ(cols.FindItemID(0), nullptr);
    EXPECT_EQ(inserted->Index(), 0);
}

TEST(Collection, BadIndexesRaiseListErrors) {
    TLoggedColumns cols;
    fill(cols, {"a", "b"});
    struct Case {
        const char* what;
        std::function<void()> call;
        int index;
    };
    // With two items the valid positions are 0 and 1, so each call is out of range; the expected
    // message carries the rejected index, for example "(-1)".
    const Case cases[] = {
        {"Items(2)", [&] { cols.Items(2); }, 2},
        {"Items(-1)", [&] { cols.Items(-1); }, -1},
        {"Delete(5)", [&] { cols.Delete(5); }, 5},
        {"SetIndex(2)", [&] { cols.Items(0)->SetIndex(2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectThrowMessage<EListError>(c.call, "List index out of bounds (" +
                                                   std::to_string(c.index) + ")");
    }
    // None of the failed calls may change the list.
    EXPECT_EQ(captions(cols), (std::vector<AnsiString>{"a", "b"}));
}

TEST(Collection, SettingIndexMovesTheItem) {
    struct Case {
        int from, to;
        std::vector<AnsiString> expected;
    };
    // Worked example: moving index 0 to 2 in a,b,c,d takes a out, giving b,c,d, then puts it at 2,
    // giving b,c,a,d; the last case moves nowhere.
    const Case cases[] = {
        {0, 2, {"b", "c", "a", "d"}},
        {3, 0, {"d", "a", "b", "c"}},
        {1, 2, {"a", "c", "b", "d"}},
        {2, 2, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        // A fresh collection per case keeps the moves from piling up.
        TLoggedColumns cols;
        fill(cols, {"a", "b", "c", "d"});
        TColumnItem* item = cols.Items(c.from);
        item->SetIndex(c.to);
        EXPECT_EQ(captions(cols), c.expected);
        EXPECT_EQ(item->Index(), c.to);
        // A real move tells the collection that the whole list changed.
        EXPECT_EQ(cols.log, c.from == c.to ? std::vector<std::string>{}
                                           : std::vector<std::string>{"update all"});
    }
}

TEST(Collection, NotificationsAndUpdates) {
    TLoggedColumns cols;
    // Each Add logs its "added" notice before the whole-list update.
    cols.Add();
    cols.Add();
    EXPECT_EQ(cols.log, (std::vector<std::string>{"added 0 TColumnItem", "update all",
                                                  "added 1 TColumnItem", "update all"}));
    cols.log.clear();
    cols.Delete(0);
    EXPECT_EQ(cols.log, (std::vector<std::string>{"deleting 0 TColumnItem", "update all"}));
    cols.log.clear();

    // Freeing an item directly takes it out of the collection too.
    delete cols.Items(0);
    EXPECT_EQ(cols.Count(), 0);
    ASSERT_EQ(cols.log.size(), 2u);
    // rfind at position 0 tests only the prefix; the item left has ID 1 because item 0 was deleted
    // above.
    EXPECT_EQ(cols.log[0].rfind("deleting 1", 0), 0u);
    EXPECT_EQ(cols.log[1], "update all");
}

TEST(Collection, NestedUpdatesReportOnceAtTheOutermostEnd) {
    TLoggedColumns cols;
    // Two nested BeginUpdate calls hold back every update until the count returns to zero.
    cols.BeginUpdate();
    cols.BeginUpdate();
    cols.Add();
    cols.Add();
    cols.Delete(0);
    cols.EndUpdate();
    EXPECT_EQ(std::count(cols.log.begin(), cols.log.end(), "update all"), 0);
    cols.EndUpdate();
    EXPECT_EQ(std::count(cols.log.begin(), cols.log.end(), "update all"), 1);
    EXPECT_EQ(cols.UpdateCount(), 0);
}

TEST(Collection, ClearFreesEverythingInOneUpdate) {
    TLoggedColumns cols;
    fill(cols, {"a", "b", "c"});
    cols.Clear();
    EXPECT_EQ(cols.Count(), 0);
    // Clear deletes from the last item to the first and reports a single update afterwards.
    EXPECT_EQ(cols.log,
              (std::vector<std::string>{"deleting 2 TColumnItem", "deleting 1 TColumnItem",
                                        "deleting 0 TColumnItem", "update all"}));
}

TEST(Collection, AssignCopiesItemsThroughItemAssign) {
    TLoggedColumns source, target;
    fill(source, {"code", "name"});
    source.Items(1)->width = 120;
    fill(target, {"old1", "old2", "old3"});

    // The three old items are replaced by copies of the two source items, made through
    // TColumnItem::Assign, with one update for the whole change.
    target.Assign(&source);
    EXPECT_EQ(captions(target), (std::vector<AnsiString>{"code", "name"}));
    EXPECT_EQ(target.Items(1)->width, 120);
    // The copies are new items, not the source's own.
    EXPECT_NE(target.Items(0), source.Items(0));
    EXPECT_EQ(std::count(target.log.begin(), target.log.end(), "update all"), 1);

    // Items that cannot copy themselves fail like any TPersistent.
    TCollection others(TOtherItem::StaticClass());
    others.Add();
    TCollection otherTarget(TOtherItem::StaticClass());
    try {
        otherTarget.Assign(&others);
        FAIL() << "expected EConvertError";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TOtherItem to a TOtherItem");
    }
    // A loose item, not in any collection, is no collection to copy from.
    TColumnItem loose(nullptr);
    EXPECT_THROW(target.Assign(&loose), EConvertError);
}

TEST(Collection, ItemsMoveBetweenCollectionsOfTheirClass) {
    TLoggedColumns first, second;
    fill(first, {"a", "b"});
    TColumnItem* item = first.Items(0);
    // Moving an item takes it out of the first collection, which logs it as "extracting", and
    // appends it to the second.
    item->SetCollection(&second);
    EXPECT_EQ(captions(first), (std::vector<AnsiString>{"b"}));
    EXPECT_EQ(captions(second), (std::vector<AnsiString>{"a"}));
    EXPECT_EQ(first.log.front(), "extracting 0 TColumnItem");

    TCollection others(TOtherItem::StaticClass());
    // A collection of another item class rejects the item, and it stays where it was.
    EXPECT_THROW(item->SetCollection(&others), EPropertyError);
    EXPECT_EQ(item->Collection(), &second);

    // Detaching leaves the item free-standing and owned by the test.
    item->SetCollection(nullptr);
    EXPECT_EQ(second.Count(), 0);
    delete item; // free-standing now: ours
}

TEST(Collection, ItemClassAndOwner) {
    // TPersistent is not a TCollectionItem class, so it is refused as item class.
    EXPECT_THROW(TCollection{TPersistent::StaticClass()}, EInvalidOperation);

    TPersistent holder;
    TOwnedCollection owned(&holder, TColumnItem::StaticClass());
    EXPECT_EQ(owned.Owner(), &holder);
    EXPECT_EQ(&owned.ItemClass(), &TColumnItem::StaticClass());
    TCollectionItem* item = owned.Add();
    EXPECT_EQ(item->ClassName(), "TColumnItem");
    EXPECT_EQ(item->DisplayName(), "TColumnItem");
    TLoggedColumns plain;
    EXPECT_EQ(plain.Owner(), nullptr);
}

TEST(Collection, ItemPropertiesArePublished) {
    TLoggedColumns cols;
    TColumnItem* item = cols.Add();
    // Values go in as text; "80" is parsed into the integer field.
    SetPropString(item, "Caption", "Qty");
    SetPropString(item, "Width", "80");
    EXPECT_EQ(item->caption, "Qty");
    EXPECT_EQ(item->width, 80);
    EXPECT_EQ(GetPropInfo(item, "Width")->Default, 64);
}

} // namespace
} // namespace rt
