// Numeric products on blades over more vectors than a bit set holds: blades as ascending lists of
// vector numbers in one array, sums keyed by packed sort keys. Numbering the vectors is in blade_table.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// Blades over vectors numbered in name order, each an ascending list of vector numbers (so its
// vectors stand in canonical order), one after another in one array, with a plain-number coefficient.
class WideBlades {
  public:
    // A blade is its vectors added one by one, then ended with its coefficient.
    void AddVector(std::uint32_t index) { indexes_.push_back(index); }
    void EndBlade(double coefficient);
    void Reserve(std::size_t blades, std::size_t vectors);

    std::size_t Count() const { return coefficients_.size(); }
    const std::uint32_t* VectorsOf(std::size_t k) const { return indexes_.data() + StartOf(k); }
    std::size_t GradeOf(std::size_t k) const { return ends_[k] - StartOf(k); }
    double CoefficientOf(std::size_t k) const { return coefficients_[k]; }
    // The largest grade of a blade, 0 when there are none.
    std::size_t MaxGrade() const { return maxGrade_; }

  private:
    std::size_t StartOf(std::size_t k) const { return k ? ends_[k - 1] : 0; }

    // Blade k: indexes_[StartOf(k)] up to indexes_[ends_[k]]. (Nothing is allocated before the first
    // blade: every numeric product holds two of these, most of them empty.)
    std::vector<std::uint32_t> indexes_;
    std::vector<std::size_t> ends_;
    std::vector<double> coefficients_;
    std::size_t maxGrade_ = 0;
};

// The grade that a product keeps of the product of two blades of grades i and j: -1 for none,
// kEveryGrade for all of it.
using GradeTarget = int (*)(int i, int j);
const int kEveryGrade = -2;

// The inner products of vectors numbered in name order: their squares, and for each vector the others
// whose inner product with it (it on the left) is not 0, by number (none when the metric is orthogonal).
struct WideMetric {
    std::vector<double> squares;
    std::vector<std::vector<std::pair<std::uint32_t, double>>> others;
    bool orthogonal = true;

    // v . j, v on the left.
    double Inner(std::uint32_t v, std::uint32_t j) const;
};

// The metric of the vectors; false when an inner product is not finite.
bool WideMetricOf(const std::vector<const Vector*>& vectors, WideMetric& metric);

// The sum of the products of every pair of blades of x and y (x's blade on the left) in an orthogonal
// metric with these squares, keeping of each the grade target(i, j): the blades in sort-key order,
// each made from clones of the vectors, blades of sum 0 dropped. A pair multiplies the coefficients,
// then the squares of the vectors both blades hold, in order, then takes the sign of the exchanges;
// the sums add the pairs in order (x's blades outer). Each pair kept is one step of the work budget;
// false (r untouched) when the budget stops the product or a sum is not finite.
bool AssignWideOrthogonalProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                                 const std::vector<double>& squares, const WideBlades& x, const WideBlades& y,
                                 GradeTarget target);

// x . y in any metric, pair by pair (x's blades outer) as the general path takes it: a scalar multiplies
// the other blade; a blade of a grade not above the other's contracts from the left, a1 . (a2 . ( ...
// (ak . B))), a larger one from the right, ((A . b1) . b2) ... . bk, the contracted blade carrying its
// coefficient through the steps and the other's multiplying at the end. Each step sums like blades in
// the order of the blades before it (sort-key order), so every coefficient is the general path's to
// the last bit. One step of the work budget per pair; false (r untouched) when the budget stops the
// product or a sum is not finite.
bool AssignWideInnerProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors, const WideMetric& metric,
                            const WideBlades& x, const WideBlades& y);

// x ^ y: pairs of blades sharing a vector give nothing, the others their union with the sign of its
// order; any metric (no inner product is read).
bool AssignWideOuterProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors, const WideBlades& x,
                            const WideBlades& y);

}  // namespace GeometricAlgebra
