// The numeric products: basis vectors numbered in name order, blades as bit sets, plain-number
// coefficients as doubles in flat arrays, and a product table per metric. Symbolic work is elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// One basis-blade product: out = sum of weight * blade.
struct BladeTerm {
    std::uint64_t blade;
    double weight;
};

// The vectors of two multivectors numbered in name order (bit i: the i-th name), their inner products,
// and for a non-orthogonal metric the expansions of basis-blade products as short lists of (blade,
// number), each computed once from smaller ones (e_i ^ R = e_i R - e_i . R) and cached per metric.
class BladeTable {
  public:
    // The largest number of vectors of a non-orthogonal table (a table holds 4^n products at most).
    static const int kMaxTableVectors = 8;
    // The largest number of vectors of an orthogonal metric (one bit each).
    static const int kMaxVectors = 64;

    // The product of two basis blades. A rewritten table's product that the work budget stops is
    // empty and not kept: the caller checks the budget after its products.
    const std::vector<BladeTerm>& Product(std::uint64_t a, std::uint64_t b);
    // The reverse of a basis blade, of a rewritten table only; stopped by the budget as Product is.
    const std::vector<BladeTerm>& Reverse(std::uint64_t a);

    ~BladeTable();

    bool orthogonal = true;
    // The products come from the rewriting of rewritten_products.h, each computed once and kept: for
    // metrics that are not symmetric or have more than kMaxTableVectors vectors.
    bool rewritten = false;
    // One per name, in name order: borrowed from the multivectors of the call, cleared after it.
    std::vector<const Vector*> vectors;
    std::vector<double> gram;  // gram[i * n + j] = vectors[i] . vectors[j]

  private:
    struct PairHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
            return std::hash<std::uint64_t>()(p.first * 0x9e3779b97f4a7c15ull ^ p.second);
        }
    };
    std::vector<std::vector<BladeTerm>> products_;
    std::vector<bool> known_;
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::vector<BladeTerm>, PairHash> rewritten_;
    std::unordered_map<std::uint64_t, std::vector<BladeTerm>> reversed_;
    std::vector<BladeTerm> scratch_;
};

// The distinct vectors of the blades of the given multivectors, appended to vectors in name order;
// false when a blade is not canonical or a vector is composite (a name holding "^").
bool CollectVectorsByName(std::initializer_list<const SumOfBlades*> multivectors,
                          std::vector<const Vector*>& vectors);

// The product table of a non-orthogonal metric on these vectors (in name order) with these inner
// products, from a small cache shared by every product and inverse, so its products are expanded once
// per metric (rewritten when the metric is not symmetric or has more than kMaxTableVectors vectors); its vectors are set to the caller's (borrowed for the call). previous, when given, takes
// the vectors it held, for the caller to put back after the call: a product may run while an inverse
// holds the same table.
std::shared_ptr<BladeTable> CachedNonOrthogonalTable(const std::vector<const Vector*>& vectors,
                                                     const std::vector<double>& gram,
                                                     std::vector<const Vector*>* previous = nullptr);

// The multivector of bit-set blades over vectors in name order (bit i: vectors[i]) with these numbers,
// the blades in sort-key order (terms is sorted into it), each made from clones of the vectors.
bool AssignBitSetTerms(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                       std::vector<std::pair<std::uint64_t, double>>& terms);

// The same with a coefficient each (blades[i] takes coefficients[i]); blades of coefficient zero are
// left out.
bool AssignBitSetBlades(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                        const std::vector<std::uint64_t>& blades,
                        const std::vector<ScalarAlgebra::RationalExpression>& coefficients);

// The same for entries of a blade and an index each (entries is sorted into sort-key order): set(index,
// coefficient) fills the coefficient of each new blade (0/1 before it), false when that fails.
bool AssignBitSetBladesWith(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                            std::vector<std::pair<std::uint64_t, std::size_t>>& entries,
                            const std::function<bool(std::size_t, ScalarAlgebra::RationalExpression&)>& set);

// The inner products of the vectors, gram[i * n + j] = v_i . v_j; false when one is not finite.
// orthogonal tells whether every product of two different vectors is 0.
bool GramOf(const std::vector<const Vector*>& vectors, std::vector<double>& gram, bool& orthogonal);

// Sorts bit-set blades over vectors in name order (bit i: vectors[i]) into sort-key order, the order
// of the blades of every result built from them.
void SortInKeyOrder(const std::vector<const Vector*>& vectors, std::vector<std::uint64_t>& blades);

// The index of the vector named name among vectors in name order, or -1.
int IndexOfVectorName(const std::vector<const Vector*>& vectors, const char* name);

// Each numeric product below runs when every coefficient of both operands is a finite plain number,
// every blade canonical with distinct vectors, and the vectors fit a bit set; past 64 vectors the
// geometric, graded, outer and inner products run on lists of vector numbers (wide_blades.h), in
// orthogonal metrics (the outer and inner products in any). Otherwise a product returns false and leaves r untouched, and
// the caller takes the general path. So does a result past the range of a double. The blades, their
// order and the zero blades dropped are those of the general path; exact sums are exactly its sums.

// X Y, in any metric on at most kMaxVectors vectors (past them, orthogonal ones only).
bool AssignNumericGeometricProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y);

// X ^ Y: blades sharing a vector give nothing, the others their union with the sign of its order.
bool AssignNumericOuterProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y);

// X . Y by blades: a scalar multiplies the other blade; a blade of a grade not above the other's
// contracts from the left, a1 . (a2 . ( ... (ak . B))), a blade of a larger grade from the right,
// ((A . b1) . b2) ... . bk, with v . (c1 ^ ... ^ cm) = sum over i of (-1)^(i-1) (v . ci) times the
// blade without ci, and C . v = (-1)^(m-1) v . C. Any metric, symmetric or not.
bool AssignNumericInnerProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y);

// The parts of the geometric product of the blades of grade i of X and j of Y kept by a graded
// product: the grade j - i (left contraction), i - j (right contraction) or 0 (scalar product).
enum class GradedProduct { LEFT_CONTRACTION, RIGHT_CONTRACTION, SCALAR_PRODUCT };
bool AssignNumericGradedProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y,
                                GradedProduct kind);

// The reverse in place on the same terms: each blade times (-1)^(k(k-1)/2) for its grade k, blades
// of coefficient 0 dropped; false (and m untouched) when m does not qualify or the metric is not
// symmetric on its vectors.
bool ReverseNumerically(SumOfBlades& m);

}  // namespace GeometricAlgebra
