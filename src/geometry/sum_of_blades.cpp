// Multivectors without the metric: building, merging blades into a sum in sort-key order, sums,
// differences, scaling and the numeric value of a scalar. Products live in their own sources.
#include "geometry/sum_of_blades.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// Every blade canonical, none with a coefficient equal to the number 0, and the sort keys strictly
// ascending: a sum that AddSum copies blade for blade into an empty sum, and in which the like blade of
// a canonical blade can only be the one blade of its key.
bool InOrderBeforeNext(const List::Item* it) {
    const auto* b = static_cast<const Blade*>(it);
    if (!b->canonical || b->coefficient.EqualsNumber(0.0))
        return false;
    return !it->next || it->CompareTo(it->next) == Utilities::LessThan;
}

bool StrictlyInOrder(const List& blades) {
    for (const List::Item* it = blades.head; it; it = it->next) {
        if (!InOrderBeforeNext(it))
            return false;
    }
    return true;
}

}  // namespace

SumOfBlades::~SumOfBlades() {
    blades.RemoveAll(true);
}

void SumOfBlades::AssignZero() {
    blades.RemoveAll(true);
}

bool SumOfBlades::Assign(const SumOfBlades& src) {
    if (&src == this)
        return true;
    AssignZero();
    bool inOrder = false;
    if (!CopyInOrder(src.blades, nullptr, inOrder))
        return false;
    return inOrder || AddSum(src);
}

void SumOfBlades::TakeBlades(SumOfBlades& other) {
    if (&other == this)
        return;
    AssignZero();
    while (other.blades.head) {
        List::Item* b = other.blades.head;
        other.blades.Remove(b, false);
        blades.InsertAfter(b, blades.tail);
    }
}

bool SumOfBlades::AssignMovingFrom(SumOfBlades& src) {
    if (&src == this)
        return true;
    AssignZero();
    if (!StrictlyInOrder(src.blades))
        return AddSum(src);
    TakeBlades(src);
    return true;
}

Blade* SumOfBlades::FindLikeBlade(const Blade& blade, RationalExpression& sign) const {
    // In a sum in order, the like blades of a canonical blade are the blades of its key: the walk
    // passes the smaller keys and stops at the first greater one.
    const bool inKeyOrder = blade.canonical && KnownInOrder();
    for (List::Item* it = blades.head; it; it = it->next) {
        auto* f = static_cast<Blade*>(it);
        if (inKeyOrder) {
            Utilities::CompareResult order = f->CompareTo(&blade);
            if (order == Utilities::LessThan)
                continue;
            if (order == Utilities::GreaterThan)
                return nullptr;
        }
        if (f->IsLike(blade, sign))
            return f;
    }
    return nullptr;
}

bool SumOfBlades::AddBlade(const Blade& blade) {
    if (blade.coefficient.EqualsNumber(0.0))
        return true;
    RationalExpression sign;
    // In a sum in order, one walk finds both the place of a canonical blade (before the first blade
    // whose key is not smaller) and its like blade (among the blades of its key, from there on).
    const bool inKeyOrder = blade.canonical && KnownInOrder();
    List::Item* place = blades.head;
    Blade* like = nullptr;
    if (inKeyOrder) {
        while (place && place->CompareTo(&blade) == Utilities::LessThan) place = place->next;
        for (List::Item* it = place; it && !like && it->CompareTo(&blade) == Utilities::EqualTo; it = it->next) {
            if (static_cast<Blade*>(it)->IsLike(blade, sign))
                like = static_cast<Blade*>(it);
        }
    } else {
        like = FindLikeBlade(blade, sign);
    }
    if (Blade* f = like) {
        RationalExpression added;
        if (!added.AssignProduct(blade.coefficient, sign) ||
            !f->coefficient.AssignSum(f->coefficient, added)) {
            return false;
        }
        if (f->coefficient.EqualsNumber(0.0))
            RemoveKeepingOrder(f);
        return true;
    }
    // The rest is in order, so the new blade goes just before the first blade whose key is not smaller
    // (the copy of a canonical blade has its key). The copy is canonical: a sum in order stays in order.
    const bool wasInOrder = inOrder_ && inOrderAt_ == blades.changes;
    List::Item* copy = blade.Clone();
    List::Item* at = place;
    if (!inKeyOrder) {
        while (at && at->CompareTo(copy) == Utilities::LessThan) at = at->next;
    }
    bool linked = at ? blades.InsertBefore(copy, at) : blades.InsertAfter(copy, blades.tail);
    if (wasInOrder && static_cast<Blade*>(copy)->canonical)
        inOrderAt_ = blades.changes;
    CHECK_CANONICAL(*this);
    return linked;
}

namespace {

// Both lists in sort-key order with every blade canonical: then a like blade has the same key, and
// one walk over both finds every like blade and every place.
bool MergeableInOrder(const List& blades) {
    for (const List::Item* it = blades.head; it; it = it->next) {
        if (!static_cast<const Blade*>(it)->canonical)
            return false;
        if (it->next && it->CompareTo(it->next) == Utilities::GreaterThan)
            return false;
    }
    return true;
}

// The first blade from `at` on whose key is not smaller than the blade's (none: past the tail), when
// every blade before `at` is smaller. It is walked for from `at` forwards and from the tail backwards
// at once, so that a blade that goes near the end of a long sum (a sum growing at its end) is placed
// in a few steps.
List::Item* FirstNotSmaller(const List& blades, List::Item* at, const Blade& blade) {
    // The walks meet before back passes at: one of them answers.
    List::Item* back = blades.tail;
    while (at) {
        if (at->CompareTo(&blade) != Utilities::LessThan)
            return at;
        at = at->next;
        if (back) {
            if (back->CompareTo(&blade) == Utilities::LessThan)
                return back->next;
            back = back->prev;
        }
    }
    return nullptr;
}

}  // namespace

void SumOfBlades::RemoveKeepingOrder(Blade* blade) {
    // Fewer blades of the same order: what was known in order stays so.
    const bool wasInOrder = inOrder_ && inOrderAt_ == blades.changes;
    blades.Remove(blade, true);
    if (wasInOrder)
        inOrderAt_ = blades.changes;
}

bool SumOfBlades::KnownInOrder() const {
    if (inOrder_ && inOrderAt_ == blades.changes)
        return true;
    inOrder_ = MergeableInOrder(blades);
    inOrderAt_ = blades.changes;
    return inOrder_;
}

bool SumOfBlades::AddSum(const SumOfBlades& src) {
    if (&src == this) {
        SumOfBlades copy;
        copy.Assign(src);
        return AddSum(copy);
    }
    if (!KnownInOrder() || !MergeableInOrder(src.blades)) {
        for (List::Item* it = src.blades.head; it; it = it->next) {
            if (!AddBlade(*static_cast<Blade*>(it)))
                return false;
        }
        return true;
    }
    // The same steps as AddBlade blade by blade, with the place of the previous blade as the start of
    // the search for the next one.
    const RationalExpression one(1.0);
    List::Item* at = blades.head;
    for (const List::Item* it = src.blades.head; it; it = it->next) {
        const auto& blade = *static_cast<const Blade*>(it);
        if (blade.coefficient.EqualsNumber(0.0))
            continue;
        at = FirstNotSmaller(blades, at, blade);
        Blade* like = nullptr;
        for (List::Item* f = at; f && f->CompareTo(&blade) == Utilities::EqualTo; f = f->next) {
            if (static_cast<Blade*>(f)->HasSameVectors(blade)) {
                like = static_cast<Blade*>(f);
                break;
            }
        }
        if (like) {
            RationalExpression added;
            if (!added.AssignProduct(blade.coefficient, one) ||
                !like->coefficient.AssignSum(like->coefficient, added)) {
                return false;
            }
            if (like->coefficient.EqualsNumber(0.0)) {
                if (at == like)
                    at = like->next;
                blades.Remove(like, true);
            }
            continue;
        }
        List::Item* copy = blade.Clone();
        if (!(at ? blades.InsertBefore(copy, at) : blades.InsertAfter(copy, blades.tail))) {
            delete copy;
            return false;
        }
        at = copy;
    }
    // A merge of two sums in order is in order.
    inOrder_ = true;
    inOrderAt_ = blades.changes;
    CHECK_CANONICAL(*this);
    return true;
}

bool SumOfBlades::CopyInOrder(const List& src, std::vector<Blade*>* placed, bool& inOrder) {
    // Each blade is checked against the next one as it is copied, so src is read once.
    inOrder = false;
    for (const List::Item* it = src.head; it; it = it->next) {
        if (!InOrderBeforeNext(it)) {
            AssignZero();
            if (placed)
                placed->clear();
            return true;
        }
        if (it->next && it->next->next)
            __builtin_prefetch(it->next->next);
        List::Item* copy = it->Clone();
        if (!copy || !blades.InsertAfter(copy, blades.tail)) {
            delete copy;
            return false;
        }
        if (placed)
            placed->push_back(static_cast<Blade*>(copy));
    }
    inOrder = true;
    return true;
}

bool SumOfBlades::AssignSum(const SumOfBlades& a, const SumOfBlades& b) {
    // The larger sum is copied as it is; each blade of the smaller finds its like blade or its place
    // among the copied blades by bisection. Coefficients add as AddSum adds them: a's, then b's times 1.
    const bool swapped = b.blades.count > a.blades.count;
    const SumOfBlades& larger = swapped ? b : a;
    const SumOfBlades& smaller = swapped ? a : b;
    std::vector<Blade*> placed;
    bool inOrder = false;
    if (&a != this && &b != this && StrictlyInOrder(smaller.blades)) {
        AssignZero();
        placed.reserve(static_cast<std::size_t>(larger.blades.count));
        if (!CopyInOrder(larger.blades, &placed, inOrder))
            return false;
    }
    if (!inOrder) {
        SumOfBlades result;
        if (!result.AddSum(a) || !result.AddSum(b))
            return false;
        TakeBlades(result);
        return true;
    }
    const RationalExpression one(1.0);
    std::size_t from = 0;
    for (const List::Item* it = smaller.blades.head; it; it = it->next) {
        const auto& blade = *static_cast<const Blade*>(it);
        auto first = std::partition_point(placed.begin() + static_cast<std::ptrdiff_t>(from), placed.end(),
                                          [&](const Blade* p) { return p->CompareTo(&blade) == Utilities::LessThan; });
        std::size_t j = static_cast<std::size_t>(first - placed.begin());
        Blade* found = j < placed.size() ? placed[j] : nullptr;
        bool sameKey = found && found->CompareTo(&blade) == Utilities::EqualTo;
        if (sameKey && found->HasSameVectors(blade)) {
            const Blade& fromA = swapped ? blade : *found;
            const Blade& fromB = swapped ? *found : blade;
            RationalExpression added;
            if (!added.AssignProduct(fromB.coefficient, one) ||
                !found->coefficient.AssignSum(fromA.coefficient, added)) {
                return false;
            }
            if (found->coefficient.EqualsNumber(0.0))
                blades.Remove(found, true);
            from = j + 1;
            continue;
        }
        // A blade of b goes before a blade of a with the same key, as AddSum puts it.
        if (sameKey && swapped)
            ++j;
        Blade* before = j < placed.size() ? placed[j] : nullptr;
        List::Item* copy = blade.Clone();
        if (!(before ? blades.InsertBefore(copy, before) : blades.InsertAfter(copy, blades.tail))) {
            delete copy;
            return false;
        }
        from = j;
    }
    CHECK_CANONICAL(*this);
    return true;
}

bool SumOfBlades::AssignDifference(const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades result, negated;
    if (!result.AddSum(a) || !negated.AddSum(b) || !negated.Scale(RationalExpression(-1.0)) ||
        !result.AddSum(negated)) {
        return false;
    }
    TakeBlades(result);
    return true;
}

bool SumOfBlades::Scale(const RationalExpression& factor) {
    for (List::Item* it = blades.head; it; it = it->next) {
        if (!static_cast<Blade*>(it)->Scale(factor))
            return false;
    }
    return true;
}

bool SumOfBlades::AssignNumber(double x) {
    // A new blade's coefficient is 0 over 1: the numerator alone takes the number, as AssignScalar
    // of x over 1 makes it.
    AssignZero();
    Utilities::ScopeDelete<Blade> b(new Blade);
    b.object->canonical = true;
    b.object->coefficient.numerator.AssignNumber(x);
    if (!blades.InsertAfter(b.object, nullptr))
        return false;
    b.object = nullptr;
    return true;
}

bool SumOfBlades::AssignScalar(const RationalExpression& c) {
    AssignZero();
    Utilities::ScopeDelete<Blade> b(new Blade);
    b.object->AssignScalar(c);
    if (!blades.InsertAfter(b.object, nullptr))
        return false;
    b.object = nullptr;
    return true;
}

bool SumOfBlades::AssignVariable(const char* name) {
    RationalExpression c;
    c.numerator.AssignVariable(name);
    return AssignScalar(c);
}

bool SumOfBlades::AssignVector(const Vector& vector) {
    AssignZero();
    Utilities::ScopeDelete<Blade> b(new Blade);
    b.object->canonical = true;
    b.object->coefficient.numerator.AssignNumber(1.0);  // 1 over 1, the denominator being 1 already
    if (!b.object->vectors.InsertAfter(vector.Clone(), nullptr) || !blades.InsertAfter(b.object, nullptr))
        return false;
    b.object = nullptr;
    return true;
}

bool SumOfBlades::GetNumber(double& value) const {
    if (blades.count > 1)
        return false;
    if (blades.count == 1 && static_cast<const Blade*>(blades.head)->Grade() != 0)
        return false;
    value = 0.0;
    if (blades.count == 0)
        return true;
    value = static_cast<const Blade*>(blades.head)->coefficient.NumberValue();
    return true;
}

bool SumOfBlades::GetBlade(int index, Blade& blade) const {
    if (index < 0 || index >= blades.count)
        return false;
    List::Item* it = blades.head;
    for (int i = 0; i < index; ++i) it = it->next;
    return blade.Assign(*static_cast<Blade*>(it));
}

bool SumOfBlades::RemoveZeroBlades() {
    for (List::Item* it = blades.head; it;) {
        List::Item* next = it->next;
        if (static_cast<Blade*>(it)->coefficient.IsZero())
            blades.Remove(it, true);
        it = next;
    }
    return true;
}

bool SumOfBlades::IsCanonical() const {
    if (!blades.IsConsistent())
        return false;
    // Two canonical like blades have the same sort key, and the keys ascend: when every blade is
    // canonical only the blades of one key need comparing, so the check of a sum of thousands of
    // blades stays linear.
    bool allCanonical = true;
    for (const List::Item* it = blades.head; it && allCanonical; it = it->next)
        allCanonical = static_cast<const Blade*>(it)->canonical;
    RationalExpression sign;
    for (const List::Item* it = blades.head; it; it = it->next) {
        auto* b = static_cast<const Blade*>(it);
        if (!b->vectors.IsConsistent())
            return false;
        for (const List::Item* u = it->next; u; u = u->next) {
            if (allCanonical && u->CompareTo(it) != Utilities::EqualTo)
                break;
            if (b->IsLike(*static_cast<const Blade*>(u), sign))
                return false;
        }
        if (it->next && it->CompareTo(it->next) == Utilities::GreaterThan)
            return false;
    }
    return true;
}

}  // namespace GeometricAlgebra
