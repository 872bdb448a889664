// A blade: a symbolic coefficient times the outer product of basis vectors, with its canonical order.
// Products involving the metric are in sum_of_blades.h; blades only know their own vectors.
#pragma once

#include <cstdint>

#include "containers/list.h"
#include "containers/name_ranks.h"
#include "geometry/vector.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

class SumOfBlades;

// Canonical order: the vectors stand in ascending byte order of their names. Canonicalize reaches it
// by adjacent exchanges and negates the coefficient once per exchange: the blade e2, e1 with
// coefficient 3 is held as e1, e2 with coefficient -3. `canonical` true means the order is known good.
class Blade : public Utilities::List::Item {
  public:
    Blade() = default;
    Blade(const Blade&) = delete;
    Blade& operator=(const Blade&) = delete;
    ~Blade() override;

    // Blades compare by sort key: the vector names in list order joined by "^" (scalars: ""). The key
    // is kept as the ranks of its tokens (containers/name_ranks.h) while the vectors list has not
    // changed (vectors.changes) and the ranks hold, so that comparing keys compares integers.
    Utilities::CompareResult CompareTo(const Utilities::List::Item* other) const override;
    Utilities::List::Item* Clone() const override;

    int Grade() const { return vectors.count; }
    bool Assign(const Blade& src);
    bool AssignScalar(const ScalarAlgebra::RationalExpression& c);
    bool AssignVector(const Vector& vector, const ScalarAlgebra::RationalExpression& c);
    // Moves the vectors out of the given list (which ends empty), then canonicalizes.
    bool AssignVectors(Utilities::List& list, const ScalarAlgebra::RationalExpression& c);
    bool Canonicalize(int* swaps = nullptr);
    // True when both blades hold the same basis vectors up to order; sign (+1 or -1) relates the orders.
    bool IsLike(const Blade& other, ScalarAlgebra::RationalExpression& sign) const;
    // The same vectors in the same order: for two canonical blades of one sort key, like with sign +1.
    bool HasSameVectors(const Blade& other) const;
    bool Scale(const ScalarAlgebra::RationalExpression& factor);
    bool GetCoefficientSquare(ScalarAlgebra::RationalExpression& value) const;
    bool RemoveVector(const char* name);
    // Removes every vector and resets the coefficient to 0, canonical true: the zero scalar.
    void Reset();

    // Outer and inner products, bar and coefficients.
    bool AssignOuterProduct(const Blade& a, const Blade& b);
    // Replaces each vector by its bar partner, in place; fails on the first vector without one.
    bool Bar();
    // The factor by which this basis blade, with its own coefficient, occurs in X.
    bool GetCoefficientIn(const SumOfBlades& X, ScalarAlgebra::RationalExpression& c) const;

    // Printing.
    bool Print(char* buffer, int bufferSize, ScalarAlgebra::PrintMode mode) const;
    // Appends the whole text, of any length; false on an unknown mode or when memory runs out.
    bool Print(Utilities::GrowingText& text, ScalarAlgebra::PrintMode mode) const;

    ScalarAlgebra::RationalExpression coefficient;
    Utilities::List vectors;
    bool canonical = false;

  private:
    struct CopyTag {};
    // The coefficient of a clone, copied as it is made rather than assigned over the default 0/1.
    Blade(const Blade& src, CopyTag) : coefficient(src.coefficient) {}

    // Keys of more vectors than this, or holding a name that is empty or holds "^", compare as texts.
    // (Seven keep a blade within one block size of the node pool.)
    static const int kRankedKeySize = 7;
    // Whether the key compares by ranks: key_ holds them then (made again when it is stale).
    bool HasRankedKey() const {
        if (keyChanges_ == vectors.changes && keyGeneration_ == Utilities::NameRanks::Generation())
            return keyRanked_;
        return MakeRankedKey();
    }
    bool MakeRankedKey() const;
    // Both keys by ranks, current together (the second key's names may renumber the ranks).
    bool BothRanked(const Blade& other) const;
    // Takes src's key when it is current, for vectors just copied from src's in the same order.
    void CopyKeyOf(const Blade& src);
    mutable bool keyRanked_ = false;
    mutable unsigned keyChanges_ = 0;     // vectors.changes when the key was made
    mutable unsigned keyGeneration_ = 0;  // the generation of the ranks then (0: never made)
    mutable std::uint32_t key_[kRankedKeySize];
};

}  // namespace GeometricAlgebra
