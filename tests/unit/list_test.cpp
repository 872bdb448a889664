// Unit tests of the intrusive list: linking preconditions, copies, split, sort with swap counts.
#include "containers/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Utilities::CompareResult;
using Utilities::List;

namespace {

// A list item holding an int; key -1 answers Incomparable.
struct IntItem : List::Item {
    // The counter is optional. Without one, deletions go unobserved. With one, several items can
    // share it, so a test can check how many were destroyed.
    explicit IntItem(int v, int* deletions = nullptr) : value(v), deleted(deletions) {}
    ~IntItem() override {
        if (deleted)
            ++*deleted;
    }
    CompareResult CompareTo(const List::Item* other) const override {
        int o = static_cast<const IntItem*>(other)->value;
        // Any negative value on either side answers Incomparable, before the order is looked at.
        if (value < 0 || o < 0)
            return Utilities::Incomparable;
        if (value < o)
            return Utilities::LessThan;
        if (value > o)
            return Utilities::GreaterThan;
        return Utilities::EqualTo;
    }
    // Adding 100 makes a copy distinguishable from its source by value: a clone of 1 holds 101, a
    // clone of that holds 201. The clone shares the counter, so its deletion is counted too.
    List::Item* Clone() const override { return new IntItem(value + 100, deleted); }
    int value;
    int* deleted;
};

// Deletes whatever is still linked when the test ends, including after a failed check. Only heap
// items may therefore stay linked here; an item on the stack must be refused or removed first.
struct OwnedList : List {
    ~OwnedList() { RemoveAll(true); }
};

// Follows only the next links, so it says nothing about prev, tail or count; the tests call
// IsConsistent for those. The cast requires that the list holds nothing but IntItem objects.
std::vector<int> Values(const List& l) {
    std::vector<int> out;
    for (auto* it = l.head; it; it = it->next) out.push_back(static_cast<IntItem*>(it)->value);
    return out;
}

// On an empty list the tail is null, which is the one case where a null reference is accepted, so
// the same call works for the first item and later ones. The list owns the returned item.
IntItem* Append(List& l, int v) {
    auto* item = new IntItem(v);
    EXPECT_TRUE(l.InsertAfter(item, l.tail));
    return item;
}

TEST(List, InsertPreconditions) {
    OwnedList l;
    IntItem* first = new IntItem(1);
    EXPECT_TRUE(l.InsertAfter(first, nullptr));  // an empty list takes a none reference
    EXPECT_EQ(l.head, first);
    EXPECT_EQ(l.tail, first);
    EXPECT_EQ(l.count, 1);

    // This item lives on the stack, so the refusals below matter twice: had it been linked, the
    // destructor of the list would try to delete it.
    IntItem loose(2);
    EXPECT_FALSE(l.InsertAfter(&loose, nullptr));  // none reference on a non-empty list
    EXPECT_FALSE(l.InsertBefore(&loose, nullptr));
    EXPECT_EQ(loose.list, nullptr);
    EXPECT_EQ(l.count, 1);

    EXPECT_FALSE(l.InsertAfter(first, first));  // already linked in this list
    OwnedList other;
    EXPECT_FALSE(other.InsertAfter(first, nullptr));  // already linked in another list
    EXPECT_FALSE(other.Remove(first, false));         // not an item of that list
    EXPECT_FALSE(l.InsertAfter(nullptr, first));

    IntItem* zero = new IntItem(0);
    // Inserting before the head must move the head itself, giving 0, 1; the append then adds 5
    // behind the old tail.
    EXPECT_TRUE(l.InsertBefore(zero, l.head));
    Append(l, 5);
    EXPECT_EQ(Values(l), (std::vector<int>{0, 1, 5}));
    EXPECT_TRUE(l.IsConsistent());
}

TEST(List, RemoveDeletesOnlyWhenAsked) {
    int deletions = 0;
    OwnedList l;
    auto* a = new IntItem(1, &deletions);
    auto* b = new IntItem(2, &deletions);
    l.InsertAfter(a, l.tail);
    l.InsertAfter(b, l.tail);
    // Removal without deletion hands the item back to the test, which is why it is deleted by hand
    // at the end. Its links must be cleared, and b becomes both head and tail.
    EXPECT_TRUE(l.Remove(a, false));
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(a->list, nullptr);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(l.head, b);
    EXPECT_TRUE(l.Remove(b, true));
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    delete a;
}

TEST(List, CopiesKeepSourceOrder) {
    OwnedList source, l;
    Append(source, 1);
    Append(source, 2);
    Append(l, 9);
    EXPECT_TRUE(l.PrependCopyOf(source));
    // The values 101 and 102 show that clones were linked, in source order, while the 9 already
    // there was kept and not cloned.
    EXPECT_EQ(Values(l), (std::vector<int>{101, 102, 9}));
    EXPECT_TRUE(l.PrependCopyOf(l));  // self-prepend copies what was there
    // Before the call the list was 101, 102, 9. Each gets a clone 100 higher, placed in front in
    // the same order: 201, 202, 109. A copy loop that also visited its own new items would not end
    // there.
    EXPECT_EQ(Values(l), (std::vector<int>{201, 202, 109, 101, 102, 9}));
    EXPECT_TRUE(l.IsConsistent());
    OwnedList m;
    Append(m, 9);
    EXPECT_TRUE(m.AppendCopyOf(source));
    EXPECT_EQ(Values(m), (std::vector<int>{9, 101, 102}));
    EXPECT_TRUE(m.AppendCopyOf(m));  // self-append copies what was there
    EXPECT_EQ(Values(m), (std::vector<int>{9, 101, 102, 109, 201, 202}));
    EXPECT_TRUE(m.IsConsistent());
}

TEST(List, CopyStopsAtFirstItemWithoutClone) {
    // A plain List is used because its only item is on the stack and must not be deleted.
    List source;
    List::Item plain;  // the base Clone gives none
    source.InsertAfter(&plain, nullptr);
    OwnedList l;
    EXPECT_FALSE(l.AppendCopyOf(source));
    EXPECT_FALSE(l.PrependCopyOf(source));
    EXPECT_EQ(l.count, 0);
    // The item is declared after the list and so is destroyed before it. Unlinking it first keeps
    // the list from pointing at a dead object.
    source.RemoveAll(false);
}

TEST(List, SplitAroundPivot) {
    OwnedList l, before, after;
    Append(l, 1);
    IntItem* p = Append(l, 2);
    Append(l, 3);
    Append(l, 4);
    // The pivot stays alone in the list; the items on either side move to the two targets in their
    // old order.
    EXPECT_TRUE(l.Split(p, &before, &after));
    EXPECT_EQ(Values(l), (std::vector<int>{2}));
    EXPECT_EQ(Values(before), (std::vector<int>{1}));
    EXPECT_EQ(Values(after), (std::vector<int>{3, 4}));
    EXPECT_TRUE(l.IsConsistent() && before.IsConsistent() && after.IsConsistent());
}

TEST(List, SplitRefusals) {
    OwnedList l, nonEmpty, after;
    IntItem* p = Append(l, 1);
    Append(l, 2);
    Append(nonEmpty, 7);
    EXPECT_FALSE(l.Split(p, &nonEmpty, &after));  // a target that is not empty
    IntItem stranger(5);
    EXPECT_FALSE(l.Split(&stranger, nullptr, &after));  // pivot of no list
    // Both refusals came before anything moved, so the two items are still linked.
    EXPECT_EQ(l.count, 2);

    // A missing side that holds tokens stops the split: the taken item belongs to no list.
    OwnedList m;
    IntItem* a = Append(m, 1);
    IntItem* q = Append(m, 2);
    EXPECT_FALSE(m.Split(q, nullptr, &after));
    EXPECT_EQ(a->list, nullptr);
    // No list owns this item any more, so no list destructor would delete it.
    delete a;
    EXPECT_EQ(Values(m), (std::vector<int>{2}));
}

// The expected swap count equals the number of pairs in the wrong order. For 5, 1, 4, 2 ascending
// these are 5-1, 5-4, 5-2 and 4-2, so 4; descending only 1-4 and 1-2, so 2. Equal values add
// nothing.
struct SortCase {
    std::vector<int> input;
    Utilities::SortOrder order;
    std::vector<int> sorted;
    int swaps;
};

TEST(List, SortTable) {
    const SortCase cases[] = {
        {{3, 2, 1}, Utilities::Ascending, {1, 2, 3}, 3},
        {{1, 2, 3}, Utilities::Ascending, {1, 2, 3}, 0},
        {{2, 2}, Utilities::Ascending, {2, 2}, 0},
        {{1, 2, 3}, Utilities::Descending, {3, 2, 1}, 3},
        {{5, 1, 4, 2}, Utilities::Ascending, {1, 2, 4, 5}, 4},
        {{5, 1, 4, 2}, Utilities::Descending, {5, 4, 2, 1}, 2},
        {{7}, Utilities::Ascending, {7}, 0},
        {{}, Utilities::Ascending, {}, 0},
    };
    for (const auto& c : cases) {
        OwnedList l;
        for (int v : c.input) Append(l, v);
        // Starting at -1 shows that Sort writes the count even when it is 0, as for the empty and
        // the one-item list.
        int swaps = -1;
        EXPECT_TRUE(l.Sort(c.order, &swaps));
        EXPECT_EQ(Values(l), c.sorted);
        EXPECT_EQ(swaps, c.swaps) << "input size " << c.input.size();
        EXPECT_TRUE(l.IsConsistent());
    }
}

TEST(List, SortKeepsEqualItemsInPlace) {
    OwnedList l;
    IntItem* first = Append(l, 2);
    IntItem* second = Append(l, 2);
    Append(l, 1);
    EXPECT_TRUE(l.Sort(Utilities::Ascending));
    // Both items hold 2, so only their addresses can tell whether they changed places. The sorted
    // order must be 1, first, second.
    EXPECT_EQ(l.head->next, first);
    EXPECT_EQ(l.tail, second);
}

TEST(List, IncomparableStopsSort) {
    OwnedList l;
    Append(l, 2);
    Append(l, -1);
    // Comparing 2 with -1 has no answer, so Sort reports failure. The links must still be sound,
    // but no particular order is promised.
    EXPECT_FALSE(l.Sort(Utilities::Ascending));
    EXPECT_TRUE(l.IsConsistent());
}

TEST(List, ReverseAndRemoveAll) {
    int deletions = 0;
    OwnedList l;
    for (int v : {1, 2, 3}) l.InsertAfter(new IntItem(v, &deletions), l.tail);
    EXPECT_TRUE(l.Reverse());
    EXPECT_EQ(Values(l), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(l.IsConsistent());
    EXPECT_TRUE(l.RemoveAll(true));
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(l.count, 0);
    OwnedList one;
    Append(one, 4);
    EXPECT_TRUE(one.Reverse());
    EXPECT_EQ(Values(one), (std::vector<int>{4}));
}

TEST(List, RemoveAllUnlinksEveryItemAndStopsAtAForeignOne) {
    int deletions = 0;
    OwnedList l;
    std::vector<IntItem*> items;
    for (int v : {1, 2, 3}) {
        items.push_back(new IntItem(v, &deletions));
        l.InsertAfter(items.back(), l.tail);
    }
    // The items survive this call, so the saved pointers remain valid and each item's links can be
    // inspected.
    EXPECT_TRUE(l.RemoveAll(false));
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(l.IsConsistent());
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    for (IntItem* item : items) {
        EXPECT_EQ(item->list, nullptr);
        EXPECT_EQ(item->prev, nullptr);
        EXPECT_EQ(item->next, nullptr);
        l.InsertAfter(item, l.tail);  // each can be linked again
    }
    // An item that claims another list: the items before it go, the rest stays a consistent list.
    OwnedList other;
    items[1]->list = &other;
    EXPECT_FALSE(l.RemoveAll(true));
    // Only the first item was deleted, so items[0] now dangles and must not be used. The second
    // became the head, and its prev link no longer refers to the deleted item.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(l.head, items[1]);
    EXPECT_EQ(items[1]->prev, nullptr);
    EXPECT_EQ(l.count, 2);
    // Restoring the owner lets the list's destructor remove and delete the last two items;
    // otherwise it would stop at the same place again.
    items[1]->list = &l;
    EXPECT_TRUE(l.IsConsistent());
    EXPECT_EQ(Values(l), (std::vector<int>{2, 3}));
}

TEST(List, ScopeDeleteDeletesOnce) {
    int deletions = 0;
    {
        Utilities::ScopeDelete<IntItem> guard(new IntItem(1, &deletions));
        // The guard holds the object until the inner block closes, and only then may the counter
        // rise to 1.
        EXPECT_NE(guard.object, nullptr);
    }
    EXPECT_EQ(deletions, 1);
    { Utilities::ScopeDelete<IntItem> empty; }
    EXPECT_EQ(deletions, 1);
}

}  // namespace
