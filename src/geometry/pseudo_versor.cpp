// Pseudo-versors and their sums: products by concatenation with the cancellation of equal vectors,
// and the rewriting of blades as pseudo-versors. The way back to blades is in geometric_product.cpp.
#include "geometry/pseudo_versor.h"

#include <cassert>

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// The cast is unchecked, so the item must come from a list that holds vectors, such as a
// pseudo-versor's sequence or a blade's vectors.
const Vector& VectorOf(const List::Item* it) {
    return *static_cast<const Vector*>(it);
}
const PseudoVersor& VersorOf(const List::Item* it) {
    return *static_cast<const PseudoVersor*>(it);
}

// Compares place by place and leaves coefficients out, so terms that differ only in their number
// count as alike. The equal counts checked first let the walk test u alone, since w then ends with
// it.
bool SameSequence(const PseudoVersor& a, const PseudoVersor& b) {
    if (a.vectors.count != b.vectors.count)
        return false;
    for (const List::Item *u = a.vectors.head, *w = b.vectors.head; u; u = u->next, w = w->next) {
        if (u->CompareTo(w) != Utilities::EqualTo)
            return false;
    }
    return true;
}

#ifdef MIVEX_CHECK_INVARIANTS
// Each term is compared only with the later ones, which covers every pair once. The cost grows
// with the square of the number of terms, so this runs only in checking builds.
bool IsNormal(const SumOfPseudoVersors& s) {
    if (!s.versors.IsConsistent())
        return false;
    for (const List::Item* it = s.versors.head; it; it = it->next) {
        if (VersorOf(it).coefficient.EqualsNumber(0.0))
            return false;
        for (const List::Item* u = it->next; u; u = u->next) {
            if (SameSequence(VersorOf(it), VersorOf(u)))
                return false;
        }
    }
    return true;
}
#define CHECK_NORMAL(s) assert(IsNormal(s))
#else
#define CHECK_NORMAL(s) ((void)0)
#endif

}  // namespace

// ---- PseudoVersor ----

PseudoVersor::~PseudoVersor() {
    vectors.RemoveAll(true);
}

List::Item* PseudoVersor::Clone() const {
    Utilities::ScopeDelete<PseudoVersor> copy(new PseudoVersor);
    copy.object->Assign(*this);
    PseudoVersor* made = copy.object;
    // Letting go of the holder passes ownership to the caller; otherwise the copy would be deleted
    // on return.
    copy.object = nullptr;
    return made;
}

bool PseudoVersor::Assign(const PseudoVersor& src) {
    // Without this test the sequence would be emptied before it is copied from itself.
    if (&src == this)
        return true;
    vectors.RemoveAll(true);
    return vectors.AppendCopyOf(src.vectors) && coefficient.Assign(src.coefficient);
}

// A scalar is the empty sequence, the product of no vectors.
bool PseudoVersor::AssignScalar(const RationalExpression& c) {
    vectors.RemoveAll(true);
    return coefficient.Assign(c);
}

bool PseudoVersor::AssignVector(const Vector& vector, const RationalExpression& c) {
    vectors.RemoveAll(true);
    return vectors.InsertAfter(vector.Clone(), nullptr) && coefficient.Assign(c);
}

bool PseudoVersor::AssignGeometricProduct(const PseudoVersor& a, const PseudoVersor& b) {
    // The own sequence is emptied before the operands are read, so neither may be this object.
    if (&a == this || &b == this)
        return false;
    vectors.RemoveAll(true);
    if (!vectors.AppendCopyOf(a.vectors) || !vectors.AppendCopyOf(b.vectors))
        return false;
    if (!coefficient.AssignProduct(a.coefficient, b.coefficient))
        return false;
    // One cancellation can make room for the next: with unit vectors and e1 . e2 = 0.5, e1 e2 e2
    // e1 first loses the e2 pair, then the e1 pair, leaving 1. The loop ends because each change
    // shortens the sequence or empties it.
    while (Simplify()) {
    }
    return true;
}

bool PseudoVersor::Simplify() {
    for (List::Item* q = vectors.head; q; q = q->next) {
        // Counts the vectors q has passed, each costing one change of sign. For orthogonal unit
        // vectors, e1 e2 e1 has one between, so it becomes -e2.
        int between = 0;
        for (List::Item* s = q->next; s; s = s->next) {
            if (q->CompareTo(s) == Utilities::EqualTo) {
                // Read before the pair is removed, since removal deletes both vectors.
                double x = VectorOf(q).InnerProduct(VectorOf(s));
                if (x == 0.0) {
                    // Equal null vectors meet: q q = 0 kills the whole term.
                    vectors.RemoveAll(true);
                    coefficient.AssignNumber(0.0);
                    return true;
                }
                vectors.Remove(q, true);
                vectors.Remove(s, true);
                coefficient.AssignProduct(coefficient, RationalExpression(x));
                coefficient.AssignProduct(coefficient, RationalExpression(between % 2 != 0 ? -1.0 : 1.0));
                // Both loop items are gone now, so the scan cannot go on; the caller starts again
                // from the head.
                return true;
            }
            // s cannot be moved past a vector it does not anticommute with, nor can any later copy of q.
            if (VectorOf(q).InnerProduct(VectorOf(s)) != 0.0)
                break;
            ++between;
        }
    }
    return false;
}

// ---- SumOfPseudoVersors ----

SumOfPseudoVersors::~SumOfPseudoVersors() {
    versors.RemoveAll(true);
}

void SumOfPseudoVersors::AssignZero() {
    versors.RemoveAll(true);
}

// At most one term can match, as like terms are merged on entry. The result points at the term
// held here, which the caller may change or remove.
PseudoVersor* SumOfPseudoVersors::FindLikePseudoVersor(const PseudoVersor& versor) const {
    for (List::Item* it = versors.head; it; it = it->next) {
        if (SameSequence(VersorOf(it), versor))
            return static_cast<PseudoVersor*>(it);
    }
    return nullptr;
}

// The term is copied on insertion, so callers can reuse one temporary for many additions. Terms
// that cancel leave the list: 2 e1 e2 plus -2 e1 e2 holds nothing.
bool SumOfPseudoVersors::AddPseudoVersor(const PseudoVersor& versor) {
    if (versor.coefficient.EqualsNumber(0.0))
        return true;
    if (PseudoVersor* f = FindLikePseudoVersor(versor)) {
        if (!f->coefficient.AssignSum(f->coefficient, versor.coefficient))
            return false;
        if (f->coefficient.EqualsNumber(0.0))
            versors.Remove(f, true);
        return true;
    }
    // Pseudo-versors do not compare, so the newest term simply stays in front.
    return versors.InsertBefore(versor.Clone(), versors.head);
}

bool SumOfPseudoVersors::AddSum(const SumOfPseudoVersors& src) {
    // Adding a sum to itself would change the list while walking it, so a copy is added instead.
    if (&src == this) {
        SumOfPseudoVersors copy;
        return copy.AddSum(src) && AddSum(copy);
    }
    for (const List::Item* it = src.versors.head; it; it = it->next) {
        if (!AddPseudoVersor(VersorOf(it)))
            return false;
    }
    return true;
}

bool SumOfPseudoVersors::Scale(const RationalExpression& factor) {
    for (List::Item* it = versors.head; it; it = it->next) {
        auto* v = static_cast<PseudoVersor*>(it);
        if (!v->coefficient.AssignProduct(v->coefficient, factor))
            return false;
    }
    return true;
}

bool SumOfPseudoVersors::AssignBlade(const Blade& blade) {
    AssignZero();
    if (blade.Grade() <= 1) {
        Utilities::ScopeDelete<PseudoVersor> single(new PseudoVersor);
        bool ok = blade.Grade() == 0
                      ? single.object->AssignScalar(blade.coefficient)
                      : single.object->AssignVector(VectorOf(blade.vectors.head), blade.coefficient);
        // The holder keeps the term until the list has taken it, and only then lets go.
        if (!versors.InsertBefore(single.object, versors.head))
            return false;
        single.object = nullptr;
        return ok;
    }
    // R: the blade without its first vector q, carrying the coefficient. The copy is canonical, so
    // removing its first vector leaves exactly the remaining outer product.
    Blade rest;
    if (!rest.Assign(blade))
        return false;
    List::Item* first = rest.vectors.head;
    // The false keeps the vector alive outside the list, and q below takes it over. The
    // coefficient stays in rest alone, so it enters each product once.
    rest.vectors.Remove(first, false);
    Utilities::ScopeDelete<Vector> q(static_cast<Vector*>(first));
    // q ^ R = q R - q . R
    SumOfPseudoVersors expanded, contraction;
    // The product clears this sum first, so it must come before the contractions are added. With
    // e1 . e2 = 0.5, e1 ^ e2 gives e1 e2 here and -0.5 from the loop below.
    if (!expanded.AssignBlade(rest) || !AssignGeometricProduct(*q.object, expanded))
        return false;
    SumOfBlades inner;
    if (!inner.AssignInnerProduct(*q.object, rest))
        return false;
    for (const List::Item* it = inner.blades.head; it; it = it->next) {
        // Contracting lowers the grade by one, so this recursion ends at vectors and scalars.
        // Terms with coefficient 0 are dropped by AddSum.
        if (!contraction.AssignBlade(*static_cast<const Blade*>(it)) ||
            !contraction.Scale(RationalExpression(-1.0)) || !AddSum(contraction)) {
            return false;
        }
    }
    CHECK_NORMAL(*this);
    return true;
}

bool SumOfPseudoVersors::AssignSumOfBlades(const SumOfBlades& X) {
    AssignZero();
    SumOfPseudoVersors part;
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        // Sequences from different blades merge here: with e1 . e2 = 0.5, the sum e1 ^ e2 + 0.5
        // becomes e1 e2 alone, as the scalars cancel.
        if (!part.AssignBlade(*static_cast<const Blade*>(it)) || !AddSum(part))
            return false;
    }
    CHECK_NORMAL(*this);
    return true;
}

bool SumOfPseudoVersors::AssignGeometricProduct(const Vector& vector, const SumOfPseudoVersors& S) {
    if (&S == this)
        return false;
    SumOfPseudoVersors left;
    auto* single = new PseudoVersor;  // owned by left from here on
    if (!left.versors.InsertAfter(single, nullptr) ||
        !single->AssignVector(vector, RationalExpression(1.0))) {
        return false;
    }
    return AssignGeometricProduct(left, S);
}

// Multiplies every pair, keeping S on the left. For orthogonal unit vectors, (e1 + e2)(e1 - e2)
// gives e2 e1 - e1 e2: the scalars 1 and -1 cancel, but the two sequences stay separate terms.
bool SumOfPseudoVersors::AssignGeometricProduct(const SumOfPseudoVersors& S, const SumOfPseudoVersors& T) {
    if (&S == this || &T == this)
        return false;
    AssignZero();
    PseudoVersor product;
    for (const List::Item* a = S.versors.head; a; a = a->next) {
        for (const List::Item* b = T.versors.head; b; b = b->next) {
            if (!product.AssignGeometricProduct(VersorOf(a), VersorOf(b)) || !AddPseudoVersor(product))
                return false;
        }
    }
    CHECK_NORMAL(*this);
    return true;
}

// Coefficients keep their sign, since the new order alone expresses the reverse. Different
// sequences stay different when reversed, so no terms need merging.
bool SumOfPseudoVersors::Reverse() {
    for (List::Item* it = versors.head; it; it = it->next) {
        auto* v = static_cast<PseudoVersor*>(it);
        if (v->vectors.count >= 2 && !v->vectors.Reverse())
            return false;
    }
    return true;
}

}  // namespace GeometricAlgebra
