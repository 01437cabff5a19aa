// TStringList: the in-memory string list, optionally sorted.

#include "rt/StringList.h"

#include <utility>

#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"

namespace rt {

RT_REGISTER_CLASS(TStringList)

namespace {

// Put and Insert call this because a sorted list decides positions itself, so writing a string at
// a caller-chosen index is refused with EStringListError; PutObject does not call it.
[[noreturn]] void sortedListError() {
    throw EStringListError("Operation not allowed on sorted string list");
}

} // namespace

// Valid indexes run from 0 to GetCount()-1, and IndexError throws an EStringListError that names
// the index. The methods below touch m_items only after this check passes.
void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= GetCount())
        IndexError(index);
}

AnsiString TStringList::Get(int index) const {
    checkIndex(index);
    return m_items[static_cast<std::size_t>(index)].string;
}

TObject* TStringList::GetObject(int index) const {
    checkIndex(index);
    return m_items[static_cast<std::size_t>(index)].object;
}

void TStringList::Put(int index, std::string_view s) {
    if (m_sorted)
        sortedListError();
    checkIndex(index);
    // Each mutation is bracketed by Changing before and Changed after. Both stay silent while
    // UpdateCount() is nonzero, so a batch of edits does not raise per-item events.
    Changing();
    m_items[static_cast<std::size_t>(index)].string.assign(s);
    Changed();
}

void TStringList::PutObject(int index, TObject* object) {
    checkIndex(index);
    Changing();
    m_items[static_cast<std::size_t>(index)].object = object;
    Changed();
}

int TStringList::Add(std::string_view s) {
    // The index starts at the end, so an unsorted list appends. In a sorted list Find overwrites
    // it with the match or insertion point. Example: sorted ["a","c"], Add("b") gets index 1 from
    // Find and yields ["a","b","c"], returning 1.
    int index = GetCount();
    if (m_sorted && Find(s, index)) {
        // A duplicate is found only when the list is sorted. dupIgnore returns the existing item's
        // index without inserting. dupError throws. dupAccept falls through and inserts at the
        // index Find produced.
        switch (m_duplicates) {
        case dupIgnore:
            return index;
        case dupError:
            throw EStringListError("String list does not allow duplicates");
        case dupAccept:
            break;
        }
    }
    insertItem(index, s);
    return index;
}

void TStringList::Insert(int index, std::string_view s) {
    if (m_sorted)
        sortedListError();
    // Unlike checkIndex, GetCount() itself is accepted here, which means appending.
    if (index < 0 || index > GetCount())
        IndexError(index);
    insertItem(index, s);
}

// Performs no bounds or sorted checks; Add and Insert do those first. The new item carries a null
// object.
void TStringList::insertItem(int index, std::string_view s) {
    Changing();
    m_items.insert(m_items.begin() + index, Item{AnsiString(s), nullptr});
    Changed();
}

void TStringList::Clear() {
    // An empty list returns early, so clearing it raises no change events.
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    m_items.shrink_to_fit();
    Changed();
}

void TStringList::Delete(int index) {
    checkIndex(index);
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

// Swaps whole items, string and object together, under a single Changing/Changed pair rather than
// the Put/PutObject sequence of the base class.
void TStringList::Exchange(int index1, int index2) {
    checkIndex(index1);
    checkIndex(index2);
    Changing();
    std::swap(m_items[static_cast<std::size_t>(index1)], m_items[static_cast<std::size_t>(index2)]);
    Changed();
}

// A binary search ordered by AnsiCompareText, so it needs the list in the order Sort produces. An
// empty list skips the loop and yields index 0 and false.
bool TStringList::Find(std::string_view s, int& index) const {
    bool found = false;
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = AnsiCompareText(m_items[static_cast<std::size_t>(mid)].string, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Without dupAccept there is one match; with it, keep going to the first one.
                if (m_duplicates != dupAccept)
                    low = mid;
            }
        }
    }
    // low ends at the match or at the insertion point. Example: ["a","c","e"] searched for "d":
    // mid 1 ("c" < "d") sets low 2; mid 2 ("e" > "d") sets high 1; the loop stops and the index is
    // 2, not found.
    index = low;
    return found;
}

int TStringList::IndexOf(std::string_view s) const {
    // Unsorted lists fall back to the linear scan in TStrings. Sorted lists use Find and return -1
    // when there is no match.
    if (!m_sorted)
        return TStrings::IndexOf(s);
    int index = -1;
    return Find(s, index) ? index : -1;
}

void TStringList::Sort() {
    // The comparison sees only strings, but objects move with them because whole items are
    // swapped.
    CustomSort([](TStringList* list, int a, int b) {
        return AnsiCompareText(list->m_items[static_cast<std::size_t>(a)].string,
                               list->m_items[static_cast<std::size_t>(b)].string);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A list already flagged sorted is never reordered here, even with a different comparison.
    // Fewer than two items need no work.
    if (m_sorted || GetCount() < 2)
        return;
    Changing();
    quickSort(0, GetCount() - 1, compare);
    Changed();
}

// The platform's quicksort (same order for equal items), recursing into the smaller part only
// and bounded so that an inconsistent comparison cannot run off the list.
void TStringList::quickSort(int left, int right, const TStringListSortCompare& compare) {
    while (left < right) {
        int i = left;
        int j = right;
        int pivot = (left + right) / 2;
        do {
            while (i < right && compare(this, i, pivot) < 0)
                ++i;
            while (j > left && compare(this, j, pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(m_items[static_cast<std::size_t>(i)],
                          m_items[static_cast<std::size_t>(j)]);
                // pivot is an index, not a copied value. When the swap moves the pivot item, the
                // index follows it to its new slot, so later comparisons still use the same item.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // After the recursive call on the smaller side, left or right is moved to the larger side
        // and the while loop sorts that part.
        if (j - left < right - i) {
            if (left < j)
                quickSort(left, j, compare);
            left = i;
        } else {
            if (i < right)
                quickSort(i, right, compare);
            right = j;
        }
    }
}

void TStringList::SetSorted(bool sorted) {
    if (m_sorted == sorted)
        return;
    // Sort runs before m_sorted is set because CustomSort returns at once on a list already
    // flagged sorted. Clearing the flag leaves the current order as it is.
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCapacity(int capacity) {
    // A capacity below the current count is rejected; anything else only reserves storage.
    if (capacity < GetCount())
        throw EStringListError("List capacity out of bounds (" + IntToStr(capacity) + ")");
    m_items.reserve(static_cast<std::size_t>(capacity));
}

// BeginUpdate calls this before incrementing m_updateCount, and EndUpdate calls it after
// decrementing to zero. The notification sent here therefore marks the start or end of a batch.
void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

void TStringList::Changed() {
    if (UpdateCount() == 0)
        OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0)
        OnChanging(this);
}

} // namespace rt
