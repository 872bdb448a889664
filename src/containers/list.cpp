// Linking, unlinking, copying, splitting, sorting and reversing of intrusive list items.
// Ordering and copying are the items' business (CompareTo, Clone); the list only moves links.
#include "containers/list.h"

namespace Utilities {

CompareResult List::Item::CompareTo(const Item*) const {
    return Incomparable;
}

List::Item* List::Item::Clone() const {
    return nullptr;
}

void List::Item::DeleteSelf() {
    delete this;
}

void List::Unlink(Item* item) {
    if (item->prev) {
        item->prev->next = item->next;
    } else {
        head = item->next;
    }
    if (item->next) {
        item->next->prev = item->prev;
    } else {
        tail = item->prev;
    }
    item->prev = item->next = nullptr;
    item->list = nullptr;
    --count;
    ++changes;
}

// Links an unlinked item behind ref, or at the head when ref is none.
void List::LinkAfter(Item* item, Item* ref) {
    item->list = this;
    item->prev = ref;
    item->next = ref ? ref->next : head;
    if (item->next) {
        item->next->prev = item;
    } else {
        tail = item;
    }
    if (ref) {
        ref->next = item;
    } else {
        head = item;
    }
    ++count;
    ++changes;
}

bool List::InsertBefore(Item* item, Item* ref) {
    if (!item || item->list)
        return false;
    if (ref ? ref->list != this : count != 0)
        return false;
    LinkAfter(item, ref ? ref->prev : nullptr);
    return true;
}

bool List::InsertAfter(Item* item, Item* ref) {
    if (!item || item->list)
        return false;
    if (ref ? ref->list != this : count != 0)
        return false;
    LinkAfter(item, ref);
    return true;
}

bool List::Remove(Item* item, bool deleteIt) {
    if (!item || item->list != this)
        return false;
    Unlink(item);
    if (deleteIt)
        item->DeleteSelf();
    return true;
}

bool List::RemoveEach(bool deleteThem) {
    // Each item leaves unlinked, as Remove leaves it, but the list is relinked once at the end.
    ++changes;
    Item* it = head;
    while (count > 0) {
        if (!it || it->list != this) {
            head = it;
            if (it)
                it->prev = nullptr;
            else
                tail = nullptr;
            return false;
        }
        Item* next = it->next;
        // The next item is fetched while this one is taken apart: long lists of items freed in a row
        // (a sum of thousands of blades) wait on memory for each item otherwise.
        if (next)
            __builtin_prefetch(next);
        it->prev = it->next = nullptr;
        it->list = nullptr;
        --count;
        if (deleteThem)
            it->DeleteSelf();
        it = next;
    }
    head = tail = nullptr;
    return true;
}

bool List::PrependCopyOf(const List& source) {
    // A list prepended to itself copies only the items it held at the start.
    Item* first = source.head;
    for (Item* it = source.tail; it; it = it->prev) {
        Item* copy = it->Clone();
        if (!copy)
            return false;
        LinkAfter(copy, nullptr);
        if (it == first)
            break;
    }
    return true;
}

bool List::AppendCopiesOf(const List& source) {
    // A list appended to itself copies only the items it held at the start.
    Item* last = source.tail;
    for (Item* it = source.head; it; it = it->next) {
        Item* copy = it->Clone();
        if (!copy)
            return false;
        LinkAfter(copy, tail);
        if (it == last)
            break;
    }
    return true;
}

bool List::Split(Item* pivot, List* before, List* after) {
    if (!pivot || pivot->list != this)
        return false;
    if ((before && before->count != 0) || (after && after->count != 0))
        return false;
    if (before == this || after == this)
        return false;
    List* target = before;
    while (count > 0) {
        Item* item = head;
        Unlink(item);
        if (item == pivot) {
            target = after;
            continue;
        }
        if (!target)
            return false;
        target->LinkAfter(item, target->tail);
    }
    LinkAfter(pivot, nullptr);
    return true;
}

bool List::Sort(SortOrder order, int* swapCount) {
    if (swapCount)
        *swapCount = 0;
    if (count < 2)
        return true;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        if (order == Ascending) {
            Item* a = head;
            while (a && a->next) {
                Item* b = a->next;
                CompareResult r = a->CompareTo(b);
                if (r == Incomparable)
                    return false;
                if (r == GreaterThan) {
                    Unlink(a);
                    LinkAfter(a, b);
                    if (swapCount)
                        ++*swapCount;
                    swapped = true;
                } else {
                    a = b;
                }
            }
        } else {
            Item* b = tail;
            while (b && b->prev) {
                Item* a = b->prev;
                CompareResult r = a->CompareTo(b);
                if (r == Incomparable)
                    return false;
                if (r == LessThan) {
                    // a moves behind b; the next pair is b's new predecessor and b.
                    Unlink(a);
                    LinkAfter(a, b);
                    if (swapCount)
                        ++*swapCount;
                    swapped = true;
                } else {
                    b = a;
                }
            }
        }
    }
    return true;
}

bool List::Reverse() {
    ++changes;
    Item* it = head;
    while (it) {
        Item* next = it->next;
        it->next = it->prev;
        it->prev = next;
        it = next;
    }
    Item* oldHead = head;
    head = tail;
    tail = oldHead;
    return true;
}

bool List::IsConsistent() const {
    int n = 0;
    const Item* prev = nullptr;
    for (const Item* it = head; it; it = it->next) {
        if (it->list != this || it->prev != prev)
            return false;
        prev = it;
        if (++n > count)
            return false;
    }
    return prev == tail && n == count;
}

}  // namespace Utilities
