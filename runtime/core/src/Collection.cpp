// TCollection and TCollectionItem.

#include "rt/Collection.h"

#include <algorithm>

#include "ListIndexError.h"
#include <string>

namespace rt {

RT_REGISTER_CLASS(TCollectionItem)
RT_REGISTER_CLASS(TCollection)
RT_REGISTER_CLASS(TOwnedCollection)

TCollectionItem::TCollectionItem(TCollection* collection) {
    if (collection)
        collection->insertItem(this);
}

// The collection's destructor clears m_collection before deleting each item, so this branch runs
// only when an item is destroyed by other code, and then removeItem sends cnDeleting and Changed.
TCollectionItem::~TCollectionItem() {
    if (m_collection)
        m_collection->removeItem(this, cnDeleting);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == m_collection)
        return;
    // The class check runs before the item leaves its old collection, so a rejected move throws
    // with the item still where it was.
    if (collection && !InheritsFrom(collection->ItemClass()))
        throw EPropertyError("Invalid property value");
    if (m_collection)
        m_collection->removeItem(this, cnExtracting);
    if (collection) {
        collection->insertItem(this);
        collection->Notify(this, cnAdded);
        collection->Changed();
    }
}

// The position is found by a linear search, and a detached item reports -1.
int TCollectionItem::Index() const {
    if (!m_collection)
        return -1;
    const auto& items = m_collection->m_items;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    int cur = Index();
    // A detached item returns here before the index is checked, so an out-of-range index on it
    // throws nothing.
    if (cur < 0 || cur == index)
        return;
    auto& items = m_collection->m_items;
    if (index < 0 || index >= static_cast<int>(items.size()))
        throwListIndexError(index);
    // Erasing first and then inserting at index moves the item within the list: for items [A,B,C],
    // moving A to 2 gives [B,C] and then [B,C,A].
    items.erase(items.begin() + cur);
    items.insert(items.begin() + index, this);
    // A reorder can change every item's position, so Changed(true) passes nullptr to Update rather
    // than this one item.
    Changed(true);
}

void TCollectionItem::SetDisplayName(std::string_view value) {
    (void)value;
    Changed(false);
}

TPersistent* TCollectionItem::GetOwner() const {
    return m_collection;
}

void TCollectionItem::Changed(bool allItems) {
    // While m_updateCount is above zero the per-item update is dropped; the final EndUpdate calls
    // Changed, which updates the whole collection with nullptr.
    if (m_collection && m_collection->m_updateCount == 0)
        m_collection->Update(allItems ? nullptr : this);
}

TCollection::TCollection(const TClassInfo& itemClass) : m_itemClass(&itemClass) {
    if (!itemClass.InheritsFrom(TCollectionItem::StaticClass()))
        throw EInvalidOperation(itemClass.ClassName() + " is not a collection item class");
}

TCollection::~TCollection() {
    // Descendants are gone by now, so items leave without notifications.
    ++m_updateCount;
    while (!m_items.empty()) {
        TCollectionItem* item = m_items.back();
        m_items.pop_back();
        // Clearing the back-pointer first makes the item's destructor skip removeItem, so no
        // Notify goes out from a collection that is half destroyed.
        item->m_collection = nullptr;
        delete item; // owned
    }
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = m_itemClass->CreateItem(this);
    // cnAdded and Changed are sent here rather than in insertItem, which only attaches the item,
    // assigns its id and never notifies.
    Notify(item, cnAdded);
    Changed();
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    // The index is checked against the count that already includes the new item, so Count()-1 puts
    // it last; if SetIndex throws, the item stays appended at the end.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    // Items throws for a bad index before anything is notified or removed.
    TCollectionItem* item = Items(index);
    removeItem(item, cnDeleting);
    // removeItem has already set m_collection to null, so the item's destructor does not remove it
    // a second time.
    delete item; // owned until now
}

void TCollection::Clear() {
    if (m_items.empty())
        return;
    // The update bracket folds the Changed of each Delete into a single Update from EndUpdate; the
    // catch lowers the count again before rethrowing.
    BeginUpdate();
    try {
        // Items are deleted from the back, so no remaining entries need to shift down in the
        // vector.
        while (!m_items.empty())
            Delete(Count() - 1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count())
        throwListIndexError(index);
    return m_items[static_cast<std::size_t>(index)];
}

// This is a linear search by id; ids come from m_nextId, which only increases, so they are never
// reused within one collection.
TCollectionItem* TCollection::FindItemID(Integer id) const {
    for (TCollectionItem* item : m_items)
        if (item->m_id == id)
            return item;
    return nullptr;
}

void TCollection::EndUpdate() {
    // An unmatched EndUpdate does not push the count below zero, and Update fires only once the
    // count is back at zero.
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

void TCollection::Changed() {
    if (m_updateCount == 0)
        Update(nullptr);
}

void TCollection::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TCollection*>(source);
    // A source that is not a collection falls back to the TPersistent behaviour.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning to itself would clear the source before copying from it, so it returns early.
    if (other == this)
        return;
    BeginUpdate();
    try {
        // This Clear is nested inside the outer bracket, so its EndUpdate only brings the count
        // back to 1 and a single Update comes from the final EndUpdate.
        Clear();
        // Each copy is made by this collection's Add, so it has this collection's item class and a
        // new id, then takes the source item's values through Assign.
        for (TCollectionItem* item : other->m_items)
            Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::insertItem(TCollectionItem* item) {
    m_items.push_back(item);
    item->m_collection = this;
    // An item moved in from another collection gets a fresh id here and does not keep its old one.
    item->m_id = m_nextId++;
}

void TCollection::removeItem(TCollectionItem* item, TCollectionNotification action) {
    // Notify runs before the erase, so handlers still find the item in the list and at its index.
    Notify(item, action);
    auto it = std::find(m_items.begin(), m_items.end(), item);
    // An item that is not in the list is tolerated; it is still detached and Changed is still
    // called.
    if (it != m_items.end())
        m_items.erase(it);
    item->m_collection = nullptr;
    Changed();
}

} // namespace rt
