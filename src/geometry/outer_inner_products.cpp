// The outer product (metric-free) and the inner product (left contraction up to the other grade, right
// contraction above it, scalars multiplying) of blades and multivectors; numbers go to blade_table.h.
#include <cassert>
#include <utility>

#include "geometry/blade_table.h"
#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

const Blade& BladeOf(const List::Item* it) {
    return *static_cast<const Blade*>(it);
}
const Vector& VectorOf(const List::Item* it) {
    return *static_cast<const Vector*>(it);
}

bool SharesAVector(const Blade& a, const Blade& b) {
    for (const List::Item* u = a.vectors.head; u; u = u->next) {
        for (const List::Item* w = b.vectors.head; w; w = w->next) {
            if (u->CompareTo(w) == Utilities::EqualTo)
                return true;
        }
    }
    return false;
}

}  // namespace

bool Blade::AssignOuterProduct(const Blade& a, const Blade& b) {
    if (&a == this || &b == this)
        return false;
    Reset();
    // A vector repeated inside one operand is not looked for: the algebra never builds such operands.
    if (SharesAVector(a, b))
        return true;
    if (!vectors.AppendCopyOf(a.vectors) || !vectors.AppendCopyOf(b.vectors))
        return false;
    if (!coefficient.AssignProduct(a.coefficient, b.coefficient))
        return false;
    canonical = false;
    return Canonicalize();
}

bool SumOfBlades::AssignOuterProduct(const Vector& v, const SumOfBlades& X) {
    if (&X == this)
        return false;
    AssignZero();
    Blade left, product;
    if (!left.AssignVector(v, RationalExpression(1.0)))
        return false;
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (!product.AssignOuterProduct(left, BladeOf(it)) || !AddBlade(product))
            return false;
    }
    CHECK_CANONICAL(*this);
    return true;
}

bool SumOfBlades::AssignOuterProduct(const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == this || &Y == this)
        return false;
    if (AssignNumericOuterProduct(*this, X, Y))
        return true;
    AssignZero();
    Blade product;
    for (const List::Item* a = X.blades.head; a; a = a->next) {
        for (const List::Item* b = Y.blades.head; b; b = b->next) {
            if (!product.AssignOuterProduct(BladeOf(a), BladeOf(b)) || !AddBlade(product))
                return false;
        }
    }
    CHECK_CANONICAL(*this);
    return true;
}

// v . (b1 ^ ... ^ bk) = sum over i of (-1)^i (v . b(i+1)) times the blade without b(i+1).
bool SumOfBlades::AssignInnerProduct(const Vector& v, const Blade& B) {
    AssignZero();
    Blade term;
    if (B.Grade() == 0) {
        return term.AssignVector(v, B.coefficient) && AddBlade(term);
    }
    // The copies below are made by Blade::Assign, which sorts a blade not known to be canonical; the
    // signs (-1)^i must then count positions in that sorted order too.
    Blade sorted;
    const Blade* source = &B;
    if (!B.canonical) {
        if (!sorted.Assign(B))
            return false;
        source = &sorted;
    }
    int i = 0;
    for (const List::Item* it = source->vectors.head; it; it = it->next, ++i) {
        const Vector& b = VectorOf(it);
        if (!term.Assign(*source) || !term.RemoveVector(b.Name()))
            return false;
        if (i % 2 != 0 && !term.Scale(RationalExpression(-1.0)))
            return false;
        if (!term.Scale(RationalExpression(v.InnerProduct(b))))
            return false;
        if (!AddBlade(term))
            return false;
    }
    CHECK_CANONICAL(*this);
    return true;
}

// B . v = (-1)^(k-1) v . B for a blade of grade k. A scalar blade only multiplies the vector, as
// scalars do in every inner product, so it takes no sign.
bool SumOfBlades::AssignInnerProduct(const Blade& B, const Vector& v) {
    if (!AssignInnerProduct(v, B))
        return false;
    if (B.Grade() > 0 && B.Grade() % 2 == 0)
        return Scale(RationalExpression(-1.0));
    return true;
}

bool SumOfBlades::AssignInnerProduct(const Vector& v, const SumOfBlades& X) {
    if (&X == this)
        return false;
    AssignZero();
    SumOfBlades part;
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (!part.AssignInnerProduct(v, BladeOf(it)) || !AddSum(part))
            return false;
    }
    return true;
}

bool SumOfBlades::AssignInnerProduct(const SumOfBlades& X, const Vector& v) {
    if (&X == this)
        return false;
    AssignZero();
    SumOfBlades part;
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (!part.AssignInnerProduct(BladeOf(it), v) || !AddSum(part))
            return false;
    }
    return true;
}

// The contracted blade's copies carry its coefficient; the other operand's vectors enter bare, so the
// result is scaled by that operand's coefficient at the end. Two temporaries alternate as T.
bool SumOfBlades::AssignInnerProduct(const Blade& A, const Blade& B) {
    AssignZero();
    const int a = A.Grade();
    const int b = B.Grade();
    SumOfBlades t1, t2;
    SumOfBlades* t = &t1;
    SumOfBlades* spare = &t2;
    if (b < a) {
        // Right contraction: ((A . b1) . b2) ... . bk.
        if (b == 0)
            return AddBlade(A) && Scale(B.coefficient);
        const List::Item* it = B.vectors.head;
        if (!t->AssignInnerProduct(A, VectorOf(it)))
            return false;
        for (it = it->next; it; it = it->next) {
            if (!spare->AssignInnerProduct(*t, VectorOf(it)))
                return false;
            std::swap(t, spare);
        }
        return AddSum(*t) && Scale(B.coefficient);
    }
    // Left contraction: a1 . (a2 . ( ... (ak . B))).
    if (a == 0)
        return AddBlade(B) && Scale(A.coefficient);
    const List::Item* it = A.vectors.tail;
    if (!t->AssignInnerProduct(VectorOf(it), B))
        return false;
    for (it = it->prev; it; it = it->prev) {
        if (!spare->AssignInnerProduct(VectorOf(it), *t))
            return false;
        std::swap(t, spare);
    }
    return AddSum(*t) && Scale(A.coefficient);
}

bool SumOfBlades::AssignInnerProduct(const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == this || &Y == this)
        return false;
    if (AssignNumericInnerProduct(*this, X, Y))
        return true;
    AssignZero();
    SumOfBlades part;
    for (const List::Item* a = X.blades.head; a; a = a->next) {
        for (const List::Item* b = Y.blades.head; b; b = b->next) {
            if (!part.AssignInnerProduct(BladeOf(a), BladeOf(b)) || !AddSum(part))
                return false;
        }
    }
    CHECK_CANONICAL(*this);
    return true;
}

}  // namespace GeometricAlgebra
