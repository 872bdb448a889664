// A sum of blades held as an array of shared, immutable blades in strict sort-key order, so that a sum
// made from a large one shares its blades instead of copying them. The sums themselves are SumOfBlades'.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/blade.h"
#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// Invariants: every blade canonical, none with a coefficient equal to the number 0, sort keys strictly
// ascending (so no two blades are like): the shape SumOfBlades::IsInStrictKeyOrder accepts. A blade
// is never changed once shared; a sum that changes a coefficient makes a blade of its own. The blades
// stand in chunks of at most kChunkSize, none empty; chunks are shared too, so a sum that changes one
// place of a large operand copies one chunk and shares the others.
// A SharedSumOfBlades belongs to one thread; the counts of its blades and chunks are not atomic.
class SharedSumOfBlades {
  public:
    static constexpr int kChunkSize = 64;

    SharedSumOfBlades() = default;
    SharedSumOfBlades(const SharedSumOfBlades&) = delete;
    SharedSumOfBlades& operator=(const SharedSumOfBlades&) = delete;
    ~SharedSumOfBlades() { Release(); }

    // Shares copies of the blades of m; false (and this empty) when m is not in strict key order.
    // Throws std::bad_alloc, leaving this empty.
    bool AssignCopyOf(const SumOfBlades& m);
    // The same with each blade's coefficient times -1, as SumOfBlades::Scale makes it, and blades of
    // coefficient 0 left out: -m as SumOfBlades::AssignDifference makes its subtrahend, in one pass.
    bool AssignNegatedCopyOf(const SumOfBlades& m);
    // this = a + b with exactly the blades, order and coefficients of SumOfBlades::AssignSum; the
    // blades of a and b that the sum keeps as they are stay shared. this may be a or b. Throws
    // std::bad_alloc, leaving this as it was.
    void AssignSum(const SharedSumOfBlades& a, const SharedSumOfBlades& b);
    // this = a - b, which is a + (-b), with exactly the blades, order and coefficients of
    // SumOfBlades::AssignDifference: the blades of -b are made only where the sum keeps them, b's
    // coefficients negated where they add. this may be a or b. Throws std::bad_alloc, leaving this as
    // it was.
    void AssignDifference(const SharedSumOfBlades& a, const SharedSumOfBlades& b);
    // The blades, copied into m (emptied first) in their order; false when memory runs out.
    bool CopyTo(SumOfBlades& m) const;
    void Release();
    std::size_t Count() const { return count_; }

  private:
    struct Node {
        long references = 1;  // the chunks holding it
        Blade blade;
    };
    struct Chunk {
        long references = 1;  // the sums holding it
        int count = 0;
        Node* nodes[kChunkSize];
    };
    class Builder;
    bool AssignCopyOfList(const SumOfBlades& m, bool negated);
    void AssignSumOf(const SharedSumOfBlades& a, const SharedSumOfBlades& b, bool negateB);
    static void Unshare(Node* node);
    static void Unshare(Chunk* chunk);

    std::vector<Chunk*> chunks_;
    std::size_t count_ = 0;
};

}  // namespace GeometricAlgebra
