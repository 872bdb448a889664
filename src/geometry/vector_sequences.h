// Sums of vector sequences (a coefficient times the geometric product of basis vectors in a given
// order) with any coefficients: the rewriting that serves the geometric product and the reverse where
// no product table does. The tables and their numeric rewriting are in blade_table.h and
// rewritten_products.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "geometry/sum_of_blades.h"
#include "geometry/vector.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

// The basis vectors one rewriting meets, numbered in the order first met: one number per interned name
// (vectors of equal names are one basis vector), each with a copy of the first vector of that name.
class VectorNumbering {
  public:
    // The number of v's name, numbering it when new; -1 when memory runs out.
    int Number(const Vector& v);
    const Vector& VectorOf(int number) const { return *vectors_[static_cast<std::size_t>(number)]; }

  private:
    std::vector<std::unique_ptr<Vector>> vectors_;
    std::unordered_map<std::uint32_t, int> numbers_;  // by the name's number (Vector::NameId)
};

// coefficient * v_1 v_2 ... v_k, the geometric product in this order (numbers of a VectorNumbering).
struct VectorSequence {
    std::vector<int> vectors;
    ScalarAlgebra::RationalExpression coefficient;
};

// Cancels the first pair of equal vectors that can be brought together past vectors orthogonal to
// the first of them: q w1 .. wm q = (-1)^m (q.q) w1 .. wm, and a null q makes the sequence 0 (no
// vectors, coefficient 0). changed tells whether something was cancelled; false when the coefficient's
// arithmetic fails.
bool CancelOnePair(VectorSequence& s, const VectorNumbering& numbering, bool& changed);

// A sum of sequences: never two terms with the same sequence (e1 e2 + 2 e1 e2 is held as 3 e1 e2;
// e1 e2 and e2 e1 are different terms), none added with the coefficient 0. Terms stand newest first.
class SumOfSequences {
  public:
    explicit SumOfSequences(VectorNumbering& numbering) : numbering_(numbering) {}
    SumOfSequences(const SumOfSequences&) = delete;
    SumOfSequences& operator=(const SumOfSequences&) = delete;

    void AssignZero();
    // A like term takes the sum (and leaves at 0); a new one goes in front.
    bool Add(const VectorSequence& s);
    // Every term of src, from its front.
    bool AddSum(const SumOfSequences& src);
    bool Scale(const ScalarAlgebra::RationalExpression& factor);
    // q ^ R = q R - q . R, recursively on the blade's first vector q; a scalar or a vector is one term.
    bool AssignBlade(const Blade& blade);
    // The blades' terms summed, blade by blade.
    bool AssignSumOfBlades(const SumOfBlades& X);
    // Every term of S times every term of T (both from the front), each with its pairs cancelled.
    bool AssignGeometricProduct(const SumOfSequences& S, const SumOfSequences& T);
    // Reverses the sequence of every term, in place.
    void Reverse();
    // The terms as blades, summed from the front: p R = p . R + p ^ (R - <R>0) on each first vector p.
    bool AssignBladesTo(SumOfBlades& r) const;
    // The terms, newest first.
    std::vector<const VectorSequence*> Terms() const;

  private:
    struct Entry {
        VectorSequence term;
        bool live = true;
    };
    struct SequenceHash {
        std::size_t operator()(const std::vector<int>& v) const;
    };
    // Puts s in front without looking for a like term.
    bool PushFront(const VectorSequence& s);

    VectorNumbering& numbering_;
    std::vector<Entry> entries_;  // oldest first: the front of the sum is the back
    std::unordered_map<std::vector<int>, std::size_t, SequenceHash> live_;
};

// The sequence as blades: p R = p . R + p ^ (R - <R>0) on its first vector p, recursively.
bool AssignSequenceBlades(SumOfBlades& r, const VectorSequence& s, const VectorNumbering& numbering);

// X Y through sums of sequences, for any coefficients, vectors and blades.
bool AssignGeometricProductBySequences(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y);

// The reverse of m in place, through sums of sequences.
bool ReverseBySequences(SumOfBlades& m);

}  // namespace GeometricAlgebra
