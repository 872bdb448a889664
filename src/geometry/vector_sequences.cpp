// Sums of vector sequences: blades rewritten as sequences, products by concatenation with the
// cancellation of equal vectors, and sequences rewritten back as blades, each step in the order that
// gives every coefficient its terms, numbers and order.
#include "geometry/vector_sequences.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "containers/list.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

// ---- VectorNumbering ----

int VectorNumbering::Number(const Vector& v) {
    const std::uint32_t name = v.NameId();
    // Objects of equal names share a number, because the lookup goes by name id and not by
    // address. The stored copy lets a number outlive the vector it was asked for, as AssignBlade
    // needs when it frees its q.
    auto known = numbers_.find(name);
    if (known != numbers_.end())
        return known->second;
    std::unique_ptr<Vector> copy(v.CloneVector());
    if (!copy)
        return -1;
    const int number = static_cast<int>(vectors_.size());
    vectors_.push_back(std::move(copy));
    numbers_.emplace(name, number);
    return number;
}

// ---- VectorSequence ----

bool CancelOnePair(VectorSequence& s, const VectorNumbering& numbering, bool& changed) {
    changed = false;
    std::vector<int>& v = s.vectors;
    for (std::size_t q = 0; q < v.size(); ++q) {
        const Vector& first = numbering.VectorOf(v[q]);
        int between = 0;
        for (std::size_t t = q + 1; t < v.size(); ++t) {
            if (v[t] == v[q]) {
                // With e1.e1 = 1 and e1.e2 = 0, the sequence e1 e2 e1 gets here with between = 1
                // and x = 1, and becomes -e2.
                changed = true;
                const double x = first.InnerProduct(numbering.VectorOf(v[t]));
                if (x == 0.0) {
                    // Equal null vectors meet: q q = 0 makes the whole sequence 0.
                    v.clear();
                    return s.coefficient.AssignNumber(0.0);
                }
                // The later vector goes first; erasing q before it would shift t by one place.
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(t));
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(q));
                return s.coefficient.AssignProduct(s.coefficient, RationalExpression(x)) &&
                       s.coefficient.AssignProduct(s.coefficient, RationalExpression(between % 2 != 0 ? -1.0 : 1.0));
            }
            // The later vector cannot pass one the first does not anticommute with, nor can any later copy.
            if (first.InnerProduct(numbering.VectorOf(v[t])) != 0.0)
                break;
            ++between;
        }
    }
    return true;
}

namespace {

// this = a b: the sequences joined, the coefficients multiplied, then pairs cancelled until none is left.
bool AssignProductOfSequences(VectorSequence& p, const VectorSequence& a, const VectorSequence& b,
                              const VectorNumbering& numbering) {
    // p is overwritten before b is read, so p must not be the same object as b.
    p.vectors = a.vectors;
    p.vectors.insert(p.vectors.end(), b.vectors.begin(), b.vectors.end());
    if (!p.coefficient.AssignProduct(a.coefficient, b.coefficient))
        return false;
    // One pass can open the way for another: e1 e2 e2 e1 first loses its outer pair, then e2 e2.
    // Each cancellation shortens the sequence by at least two, so the loop ends.
    for (bool changed = true; changed;) {
        if (!CancelOnePair(p, numbering, changed))
            return false;
    }
    return true;
}

}  // namespace

// ---- SumOfSequences ----

std::size_t SumOfSequences::SequenceHash::operator()(const std::vector<int>& v) const {
    // The mixing depends on order, so that e1 e2 and e2 e1 tend to land apart. A collision costs
    // only time, since the map still compares whole sequences.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ v.size();
    for (int k : v) {
        h ^= static_cast<std::uint64_t>(static_cast<unsigned>(k)) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
}

// Both containers go together because live_ holds indexes into entries_. The numbering is shared
// with other sums and stays as it is.
void SumOfSequences::AssignZero() {
    entries_.clear();
    live_.clear();
}

bool SumOfSequences::PushFront(const VectorSequence& s) {
    Entry e;
    e.term.vectors = s.vectors;
    if (!e.term.coefficient.Assign(s.coefficient))
        return false;
    // The size before the push is the new entry's index. A like term must not be present: its key
    // would be redirected here while its old entry stayed live and was counted as well.
    live_[s.vectors] = entries_.size();
    entries_.push_back(std::move(e));
    return true;
}

bool SumOfSequences::Add(const VectorSequence& s) {
    if (s.coefficient.EqualsNumber(0.0))
        return true;
    auto like = live_.find(s.vectors);
    if (like == live_.end())
        return PushFront(s);
    Entry& e = entries_[like->second];
    if (!e.term.coefficient.AssignSum(e.term.coefficient, s.coefficient))
        return false;
    // A cancelled entry is only marked, not erased, so the indexes in live_ keep their meaning. If
    // the same sequence comes again, it starts a new entry at the front and does not return to its
    // old place.
    if (e.term.coefficient.EqualsNumber(0.0)) {
        e.live = false;
        live_.erase(like);
    }
    return true;
}

bool SumOfSequences::AddSum(const SumOfSequences& src) {
    // Adding a sum to itself reads from a copy, so no term is source and target at once; e1 + e2
    // becomes 2 e1 + 2 e2.
    if (&src == this) {
        SumOfSequences copy(numbering_);
        return copy.AddSum(src) && AddSum(copy);
    }
    // New terms land in the opposite order: a source standing as a, b from its front leaves b, a
    // in an empty sum.
    for (const VectorSequence* s : src.Terms()) {
        if (!Add(*s))
            return false;
    }
    return true;
}

// No term is dropped here, so the factor must not be 0 if the sum is to stay free of zero terms;
// AssignBlade passes -1.
bool SumOfSequences::Scale(const RationalExpression& factor) {
    for (Entry& e : entries_) {
        if (e.live && !e.term.coefficient.AssignProduct(e.term.coefficient, factor))
            return false;
    }
    return true;
}

bool SumOfSequences::AssignBlade(const Blade& blade) {
    AssignZero();
    if (blade.Grade() <= 1) {
        VectorSequence single;
        if (blade.Grade() == 1) {
            const int v = numbering_.Number(*static_cast<const Vector*>(blade.vectors.head));
            if (v < 0)
                return false;
            single.vectors.push_back(v);
        }
        return single.coefficient.Assign(blade.coefficient) && PushFront(single);
    }
    // R: the blade without its first vector q, carrying the coefficient.
    Blade rest;
    // Working on a copy leaves the caller's blade whole. Each level of the recursion takes one
    // vector off, down to the single-term case above.
    if (!rest.Assign(blade))
        return false;
    List::Item* first = rest.vectors.head;
    rest.vectors.Remove(first, false);
    Utilities::ScopeDelete<Vector> q(static_cast<Vector*>(first));
    const int number = numbering_.Number(*q.object);
    if (number < 0)
        return false;
    // q ^ R = q R - q . R
    SumOfSequences expanded(numbering_);
    if (!expanded.AssignBlade(rest))
        return false;
    VectorSequence left, product;
    left.vectors.push_back(number);
    // The coefficient already travels in rest, and so in both expanded and inner; q must bring a
    // plain 1 or it would be multiplied in twice.
    if (!left.coefficient.Assign(RationalExpression(1.0)))
        return false;
    for (const VectorSequence* s : expanded.Terms()) {
        if (!AssignProductOfSequences(product, left, *s, numbering_) || !Add(product))
            return false;
    }
    SumOfBlades inner;
    if (!inner.AssignInnerProduct(*q.object, rest))
        return false;
    // For a ^ b with a . b = -1, expanded gave a b, and this part adds -(-1), so the sum is a b +
    // 1.
    SumOfSequences contraction(numbering_);
    for (const List::Item* it = inner.blades.head; it; it = it->next) {
        if (!contraction.AssignBlade(*static_cast<const Blade*>(it)) ||
            !contraction.Scale(RationalExpression(-1.0)) || !AddSum(contraction)) {
            return false;
        }
    }
    return true;
}

bool SumOfSequences::AssignSumOfBlades(const SumOfBlades& X) {
    AssignZero();
    SumOfSequences part(numbering_);
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (!part.AssignBlade(*static_cast<const Blade*>(it)) || !AddSum(part))
            return false;
    }
    return true;
}

bool SumOfSequences::AssignGeometricProduct(const SumOfSequences& S, const SumOfSequences& T) {
    // Clearing this sum would destroy an operand before it is read. S and T must also use this
    // sum's numbering, as their numbers are looked up in it.
    if (&S == this || &T == this)
        return false;
    AssignZero();
    VectorSequence product;
    const std::vector<const VectorSequence*> right = T.Terms();
    for (const VectorSequence* a : S.Terms()) {
        for (const VectorSequence* b : right) {
            // With e1 and e2 orthogonal and of square 1, (e1 + e2)(e1 + e2) gives 2 + e1 e2 + e2
            // e1. The last two stay separate terms here and cancel only when they are turned into
            // blades.
            if (!AssignProductOfSequences(product, *a, *b, numbering_) || !Add(product))
                return false;
        }
    }
    return true;
}

void SumOfSequences::Reverse() {
    // The old keys no longer fit once sequences are reversed. Emptying the map first also lets e1
    // e2 and e2 e1 trade places without one overwriting the other's index.
    live_.clear();
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        Entry& e = entries_[k];
        // A dead entry can hold the same sequence as a live one and would take over its key.
        if (!e.live)
            continue;
        std::vector<int>& v = e.term.vectors;
        // Reversing is one-to-one on sequences: the terms stay distinct.
        std::reverse(v.begin(), v.end());
        live_[v] = k;
    }
}

bool SumOfSequences::AssignBladesTo(SumOfBlades& r) const {
    r.AssignZero();
    SumOfBlades part;
    for (const VectorSequence* s : Terms()) {
        if (!AssignSequenceBlades(part, *s, numbering_) || !r.AddSum(part))
            return false;
    }
    CHECK_CANONICAL(r);
    return true;
}

// The pointers lead into entries_, so they hold only until this sum is next added to or cleared.
std::vector<const VectorSequence*> SumOfSequences::Terms() const {
    std::vector<const VectorSequence*> out;
    out.reserve(live_.size());
    for (std::size_t k = entries_.size(); k-- > 0;) {
        if (entries_[k].live)
            out.push_back(&entries_[k].term);
    }
    return out;
}

// ---- back to blades, and the two operations ----

bool AssignSequenceBlades(SumOfBlades& r, const VectorSequence& s, const VectorNumbering& numbering) {
    r.AssignZero();
    if (s.vectors.size() <= 1) {
        Utilities::ScopeDelete<Blade> single(new Blade);
        bool ok = s.vectors.empty() ? single.object->AssignScalar(s.coefficient)
                                    : single.object->AssignVector(numbering.VectorOf(s.vectors[0]), s.coefficient);
        if (!r.blades.InsertAfter(single.object, nullptr))
            return false;
        // The list owns the blade from here on, so the guard must let go of it.
        single.object = nullptr;
        return ok;
    }
    // W: the sequence without its first vector p, carrying the coefficient.
    VectorSequence rest;
    rest.vectors.assign(s.vectors.begin() + 1, s.vectors.end());
    if (!rest.coefficient.Assign(s.coefficient))
        return false;
    const Vector& p = numbering.VectorOf(s.vectors[0]);
    // p R = p . R + p ^ (R - <R>0); the scalar part s of R gives s p in the inner product.
    SumOfBlades remaining, inner, outer;
    if (!AssignSequenceBlades(remaining, rest, numbering) || !inner.AssignInnerProduct(p, remaining))
        return false;
    // The scalar part may go only after the inner product has used it, and must be gone before the
    // outer product. For p a b with a . b = 1, remaining is a ^ b + 1; keeping the 1 would count p
    // twice.
    if (!remaining.RemoveGrade(0) || !r.AddSum(inner))
        return false;
    if (!outer.AssignOuterProduct(p, remaining) || !r.AddSum(outer))
        return false;
    CHECK_CANONICAL(r);
    return true;
}

bool AssignGeometricProductBySequences(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    r.AssignZero();
    // One numbering serves all three sums, so equal vectors of X and Y get equal numbers and can
    // cancel. It is declared first because the sums hold references to it.
    VectorNumbering numbering;
    SumOfSequences x(numbering), y(numbering), product(numbering);
    return x.AssignSumOfBlades(X) && y.AssignSumOfBlades(Y) && product.AssignGeometricProduct(x, y) &&
           product.AssignBladesTo(r);
}

bool ReverseBySequences(SumOfBlades& m) {
    VectorNumbering numbering;
    SumOfSequences sequences(numbering);
    // m is read completely before AssignBladesTo clears it, and the numbering's own copies replace
    // its vectors. A failure here leaves m as it was; a later one does not.
    if (!sequences.AssignSumOfBlades(m))
        return false;
    // No sign is applied here: for orthogonal vectors e1 e2 becomes e2 e1, and the way back to
    // blades turns that into -e1 ^ e2.
    sequences.Reverse();
    return sequences.AssignBladesTo(m);
}

}  // namespace GeometricAlgebra
