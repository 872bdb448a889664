// The intrusive doubly linked list on which every collection of the system is built.
// It links, orders and copies items through their virtual operations; it knows nothing of their contents.
#pragma once

#include <cstddef>

#include "containers/node_pool.h"

namespace Utilities {

enum CompareResult { LessThan = 0, GreaterThan = 1, EqualTo = 2, Incomparable = 3 };

enum SortOrder { Ascending = 0, Descending = 1 };

// Invariants: head/tail/count describe exactly the chain of linked items; an item is in at most one
// list, and an unlinked item has list, prev and next all none. Destroying a list does not touch its
// items: every owner empties its lists with RemoveAll(true) in its own destructor.
class List {
  public:
    class Item {
      public:
        Item() = default;
        Item(const Item&) : Item() {}  // a copy is never linked anywhere
        Item& operator=(const Item&) { return *this; }
        // Does not unlink: an item must be removed from its list before it is destroyed.
        virtual ~Item() = default;
        virtual CompareResult CompareTo(const Item* other) const;
        virtual Item* Clone() const;
        virtual void DeleteSelf();

        // Items of every kind come from the node pool, in blocks of the size of their own class.
        static void* operator new(std::size_t size) {
            return NodePool::kItemsPooled ? NodePool::Items().Allocate(size) : ::operator new(size);
        }
        static void operator delete(void* block, std::size_t size) noexcept {
            if (NodePool::kItemsPooled) {
                NodePool::Items().Free(block, size);
            } else {
                ::operator delete(block);
            }
        }

        Item* prev = nullptr;
        Item* next = nullptr;
        List* list = nullptr;
    };

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    // Not virtual: a list lives inside its owner (thousands in every sum of blades) and is never
    // deleted through a pointer to this base.
    ~List() = default;

    bool InsertBefore(Item* item, Item* ref);
    bool InsertAfter(Item* item, Item* ref);
    bool Remove(Item* item, bool deleteIt);
    // Empty lists (most lists of a blade or a term) return at once, without a call.
    bool RemoveAll(bool deleteThem) { return count == 0 || RemoveEach(deleteThem); }
    bool PrependCopyOf(const List& source);
    bool AppendCopyOf(const List& source) { return !source.head || AppendCopiesOf(source); }
    bool Split(Item* pivot, List* before, List* after);
    bool Sort(SortOrder order, int* swapCount = nullptr);
    bool Reverse();

    // Checks the link invariants; used by tests and by invariant checks of the owners.
    bool IsConsistent() const;

    Item* head = nullptr;
    Item* tail = nullptr;
    int count = 0;
    // Counts every change of the chain (an item linked, unlinked or moved), so that an owner can tell
    // whether what it found out about the chain (its order) still holds. It wraps around.
    unsigned changes = 0;

  private:
    bool RemoveEach(bool deleteThem);
    bool AppendCopiesOf(const List& source);
    void Unlink(Item* item);
    void LinkAfter(Item* item, Item* ref);
};

// A list that deletes the items it still holds when it goes out of scope, also when an exception
// leaves the scope: for the working lists of a function.
class DeletingList : public List {
  public:
    DeletingList() = default;
    DeletingList(const DeletingList&) = delete;
    DeletingList& operator=(const DeletingList&) = delete;
    ~DeletingList() { RemoveAll(true); }
};

// Deletes one object through its virtual destructor when it goes out of scope.
template <typename T>
class ScopeDelete {
  public:
    explicit ScopeDelete(T* o = nullptr) : object(o) {}
    ScopeDelete(const ScopeDelete&) = delete;
    ScopeDelete& operator=(const ScopeDelete&) = delete;
    ~ScopeDelete() {
        delete object;
        object = nullptr;
    }
    T* object;
};

}  // namespace Utilities
