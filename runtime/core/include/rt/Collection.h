#pragma once
// TCollection / TCollectionItem: an ordered list of items of one class that the collection owns,
// used for grid columns, status panels and the like, and streamed as "< item ... end >".
//
// Deviations from the platform:
// - Notify(cnAdded) and Update for a new item come from Add/Insert once the item is fully
//   constructed; an item constructed directly into a collection joins it without them.
// - Removing an item (Delete, delete, Clear) reports cnDeleting before the item is destroyed
//   and cnExtracting only when an item leaves without being destroyed (SetCollection).

#include <string_view>
#include <vector>

#include "rt/Persistent.h"
#include "rt/TypInfo.h"

namespace rt {

class TCollection;

// What is happening to an item passed to TCollection::Notify.
enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// One element of a TCollection; descendants publish the item's properties.
class TCollectionItem : public TPersistent {
    RT_CLASS(TCollectionItem, TPersistent)
public:
    // Creates the item at the end of collection (which then owns it), or free-standing.
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* Collection() const { return m_collection; }
    // Moves the item to another collection (nullptr: the caller now owns it).
    void SetCollection(TCollection* collection);
    // A number unique within the collection for the collection's lifetime.
    Integer ID() const { return m_id; }
    // The item's position in its collection (-1 without one).
    int Index() const;
    // Moves the item; EListError "List index out of bounds (<i>)" for a bad position.
    virtual void SetIndex(int index);
    // The name shown for the item in editors; the class name unless a descendant says more.
    virtual AnsiString DisplayName() const { return ClassName(); }
    virtual void SetDisplayName(std::string_view value);

protected:
    TPersistent* GetOwner() const override;
    // Tells the collection that this item (or, with allItems, the whole list) changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* m_collection = nullptr;
    Integer m_id = 0;
};

// An owned, ordered list of items of one class.
class TCollection : public TPersistent {
    RT_CLASS(TCollection, TPersistent)
public:
    // itemClass must be a registered TCollectionItem descendant that can be created.
    explicit TCollection(const TClassInfo& itemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    // Creates a new item of ItemClass at the end.
    TCollectionItem* Add();
    // Creates a new item at index.
    TCollectionItem* Insert(int index);
    // Frees the item at index.
    void Delete(int index);
    // Frees all items.
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    // The item at index; EListError "List index out of bounds (<i>)" otherwise.
    TCollectionItem* Items(int index) const;
    // The item with that ID, or nullptr.
    TCollectionItem* FindItemID(Integer id) const;
    const TClassInfo& ItemClass() const { return *m_itemClass; }

    // Nested updates: Update runs once, when the outermost EndUpdate ends.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // The persistent that holds this collection (e.g. the grid of a Columns collection).
    TPersistent* Owner() const { return GetOwner(); }

    // Copies another collection: clears this one and assigns each item into a new one.
    void Assign(const TPersistent* source) override;

protected:
    // Called after a change; item is the changed item, or nullptr when the whole list changed.
    virtual void Update(TCollectionItem* item) { (void)item; }
    // Called when an item joins or leaves.
    virtual void Notify(TCollectionItem* item, TCollectionNotification action) {
        (void)item;
        (void)action;
    }
    // Calls Update(nullptr) unless an update is in progress.
    void Changed();

private:
    friend class TCollectionItem;
    void insertItem(TCollectionItem* item);
    void removeItem(TCollectionItem* item, TCollectionNotification action);

    const TClassInfo* m_itemClass;
    // Owned; each item unlinks itself in its destructor.
    std::vector<TCollectionItem*> m_items;
    Integer m_nextId = 0;
    int m_updateCount = 0;
};

// A collection that names the persistent holding it as its owner.
class TOwnedCollection : public TCollection {
    RT_CLASS(TOwnedCollection, TCollection)
public:
    TOwnedCollection(TPersistent* owner, const TClassInfo& itemClass)
        : TCollection(itemClass), m_owner(owner) {}

protected:
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner;
};

} // namespace rt
