// The left and right inverse of a multivector: the search among its own blades (on doubles for plain
// numbers), then in the whole algebra of its vectors (pivoted elimination on doubles), the acceptance
// check with the scale, and the hand-over of symbolic coefficients to their exact search.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "containers/work_budget.h"
#include "geometry/blade_table.h"
#include "geometry/sum_of_blades.h"
#include "geometry/symbolic_inverse.h"
#include "linear/matrix.h"

namespace GeometricAlgebra {

using LinearAlgebra::Matrix;
using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// The indeterminates are named with a leading double quote and then "__" and the index. No variable of
// the expression language can hold a double quote (a name scan stops at it, and a string literal ends
// at it), so a coefficient of the user can never be mistaken for a sought one.
constexpr char kIndeterminatePrefix[] = "\"__";
constexpr size_t kIndeterminatePrefixLength = sizeof kIndeterminatePrefix - 1;
constexpr int kIndeterminateNameSize = 32;
// More digits than any index below the number of blades can have; refusing them keeps atoi in range.
constexpr int kMaxIndexDigits = 9;
// The one tolerance of the algebra: how far from 1 the substituted product may be.
constexpr double kInverseTolerance = 0.0001;

bool FormatIndeterminate(int index, char (&name)[kIndeterminateNameSize]) {
    int n = std::snprintf(name, sizeof name, "%s%d", kIndeterminatePrefix, index);
    return n > 0 && n < kIndeterminateNameSize;
}

// The index of an indeterminate the inverse made ("\"__" and the decimal index without a sign or a
// leading zero), or -1 for any other name.
int IndeterminateIndex(const char* name) {
    if (std::strncmp(name, kIndeterminatePrefix, kIndeterminatePrefixLength) != 0)
        return -1;
    const char* digits = name + kIndeterminatePrefixLength;
    size_t length = 0;
    while (digits[length] >= '0' && digits[length] <= '9') ++length;
    if (length == 0 || length > kMaxIndexDigits || digits[length] != '\0')
        return -1;
    if (length > 1 && digits[0] == '0')
        return -1;
    return std::atoi(digits);
}

// Answers the indeterminates by their entries of the solution column; every other variable stays
// symbolic.
class SolutionEvaluator : public ScalarAlgebra::VariableEvaluator {
  public:
    explicit SolutionEvaluator(const Matrix& s) : solution(s) {}

    bool GetVariableValue(const char* name, double& value) override {
        if (!solution.HasStorage() || solution.columns < 1)
            return false;
        int k = IndeterminateIndex(name);
        if (k < 0 || k >= solution.rows)
            return false;
        RationalExpression entry;
        if (!solution.At(k, 0)->GetScalar(entry))
            return false;
        double number = 0.0;
        value = entry.GetNumber(number) ? number : 0.0;
        return true;
    }

  private:
    const Matrix& solution;
};

// Row r of the system: the number multiplying each single indeterminate in the coefficient's numerator.
// A term holding an indeterminate together with anything else is not a number times it and is skipped.
bool FillRow(const Blade& blade, int r, Matrix& A, Matrix& b) {
    if (!b.At(r, 0)->AssignNumber(blade.Grade() == 0 ? 1.0 : 0.0))
        return false;
    for (const List::Item* it = blade.coefficient.numerator.terms.head; it; it = it->next) {
        auto* term = static_cast<const Expression::Term*>(it);
        if (term->variables.count != 1)
            continue;
        auto* v = static_cast<const Expression::Variable*>(term->variables.head);
        if (v->exponent != 1)
            continue;
        int w = IndeterminateIndex(v->name);
        LinearAlgebra::Element* entry = A.At(r, w);
        // The first such term counts (terms in normal form never have the coefficient 0, so a nonzero
        // entry was set by an earlier one; like terms are merged, so there is none in practice).
        if (!entry || !entry->Scalar()->IsZero())
            continue;
        // The quotient of the term by 1 times the indeterminate is its coefficient.
        if (!entry->AssignNumber(term->coefficient))
            return false;
    }
    return true;
}

// The substituted product counts as 1 when every coefficient is a number, the scalar one within the
// tolerance of 1 and every other one within the tolerance of 0. Only for multivectors the numeric
// search below cannot number (composite vectors, metrics it cannot tabulate).
bool IsNumericallyOne(const SumOfBlades& product) {
    bool sawScalar = false;
    for (const List::Item* it = product.blades.head; it; it = it->next) {
        auto* blade = static_cast<const Blade*>(it);
        double c = 0.0;
        if (!blade->coefficient.GetNumber(c))
            return false;
        if (blade->Grade() == 0) {
            sawScalar = true;
            c -= 1.0;
        }
        if (!(std::fabs(c) <= kInverseTolerance))
            return false;
    }
    return sawScalar;
}

// ---- the search on doubles ----

// Up to this many blades the search among the argument's own blades solves its system exactly, as
// scripts have always seen it; more unknowns go to the elimination below.
constexpr int kMaxExactUnknowns = 8;
// The whole algebra of more vectors than this (2^10 unknowns) is not searched.
constexpr int kMaxSearchedVectors = 10;
// A blade of the product other than the scalar vanishes up to rounding when its coefficient is at most
// kRoundingFactor * N * epsilon times the sum of the magnitudes of the products summed into it (N: the
// number of blades of the algebra searched).
constexpr double kRoundingFactor = 16.0;
constexpr double kEpsilon = 2.220446049250313e-16;

using Mask = std::uint64_t;
using Terms = std::vector<std::pair<Mask, double>>;

// A multivector on doubles: its vectors in name order, their product table, its blades as bit sets.
struct NumericForm {
    std::vector<const Vector*> vectors;  // borrowed from the multivector
    BladeTable table;                    // an orthogonal metric's
    std::shared_ptr<BladeTable> cached;  // a non-orthogonal metric's, shared with the products
    BladeTable& Table() { return cached ? *cached : table; }
    Terms x;
    int size = 0;  // 2^k blades for k vectors
};

// The blades of m as bit sets of the form's vectors; false for a coefficient that is no finite number,
// a vector the form does not hold or a blade not in canonical order.
bool TermsOf(const SumOfBlades& m, const NumericForm& form, Terms& terms) {
    terms.clear();
    for (const List::Item* it = m.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        double c = 0.0;
        if (!blade->canonical || !blade->coefficient.GetNumber(c) || !std::isfinite(c))
            return false;
        Mask mask = 0;
        int previous = -1;
        for (const List::Item* v = blade->vectors.head; v; v = v->next) {
            int i = IndexOfVectorName(form.vectors, static_cast<const Vector*>(v)->Name());
            if (i <= previous)
                return false;
            previous = i;
            mask |= Mask(1) << i;
        }
        terms.emplace_back(mask, c);
    }
    return true;
}

// X's vectors numbered and their product table; false for a blade not canonical, a composite vector,
// more vectors than are searched, or a metric the product table cannot hold.
bool NumberVectors(const SumOfBlades& X, NumericForm& form) {
    std::vector<const Vector*>& vectors = form.vectors;
    if (!CollectVectorsByName({&X}, vectors))
        return false;
    const std::size_t k = vectors.size();
    if (k > static_cast<std::size_t>(kMaxSearchedVectors))
        return false;
    std::vector<double> gram;
    bool orthogonal = true;
    if (!GramOf(vectors, gram, orthogonal))
        return false;
    if (!orthogonal) {
        if (k > static_cast<std::size_t>(BladeTable::kMaxTableVectors))
            return false;
        for (std::size_t i = 0; i < k; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (gram[i * k + j] != gram[j * k + i])
                    return false;
            }
        }
    }
    if (orthogonal) {
        form.table.orthogonal = true;
        form.table.gram = std::move(gram);
        form.table.vectors = vectors;
    } else {
        form.cached = CachedNonOrthogonalTable(vectors, gram);
    }
    form.size = 1 << k;
    return true;
}

// False when X does not qualify for the search on doubles: NumberVectors refuses it or a coefficient
// is no finite plain number.
bool Number(const SumOfBlades& X, NumericForm& form) {
    return NumberVectors(X, form) && TermsOf(X, form, form.x);
}

// Some coefficient of X holds a symbol (is no plain number).
bool HasSymbols(const SumOfBlades& X) {
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        double c = 0.0;
        if (!static_cast<const Blade*>(it)->coefficient.GetNumber(c))
            return true;
    }
    return false;
}

// Every coefficient of X is over the denominator 1 (as every sum and product leaves a number).
bool OverOne(const SumOfBlades& X) {
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (!static_cast<const Blade*>(it)->coefficient.HasUnitDenominator())
            return false;
    }
    return true;
}

const std::vector<BladeTerm>& Product(NumericForm& form, Mask a, Mask b) {
    return form.Table().Product(a, b);
}

// The product X Y (right inverse) or Y X (left) by blade, and for each blade the sum of the magnitudes
// of the products summed into it.
void Multiply(NumericForm& form, const Terms& y, SumOfBlades::InverseType type, std::vector<double>& p,
              std::vector<double>& scale) {
    p.assign(form.size, 0.0);
    scale.assign(form.size, 0.0);
    for (const auto& a : form.x) {
        for (const auto& c : y) {
            const double ac = a.second * c.second;
            const std::vector<BladeTerm>& terms = type == SumOfBlades::RIGHT_INVERSE
                                                      ? Product(form, a.first, c.first)
                                                      : Product(form, c.first, a.first);
            for (const BladeTerm& t : terms) {
                const double v = ac * t.weight;
                p[t.blade] += v;
                scale[t.blade] += std::fabs(v);
            }
        }
    }
}

// The acceptance check: the scalar part of the product within the tolerance of 1, every other blade
// within rounding of zero relative to the sizes of the products that make it.
bool IsInverse(NumericForm& form, const Terms& y, SumOfBlades::InverseType type) {
    std::vector<double> p, scale;
    Multiply(form, y, type, p, scale);
    if (!(std::fabs(p[0] - 1.0) <= kInverseTolerance))
        return false;
    const double bound = kRoundingFactor * form.size * kEpsilon;
    for (int b = 1; b < form.size; ++b) {
        if (!(std::fabs(p[b]) <= bound * scale[b]))
            return false;
    }
    return true;
}

// The multiplication map on the whole algebra, row-major: entry (b, j) is the coefficient of blade b in
// X e_j (right inverse) or e_j X (left).
void MultiplicationMap(NumericForm& form, SumOfBlades::InverseType type, std::vector<double>& map) {
    const std::size_t n = static_cast<std::size_t>(form.size);
    map.assign(n * n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        for (const auto& a : form.x) {
            const std::vector<BladeTerm>& terms = type == SumOfBlades::RIGHT_INVERSE ? Product(form, a.first, j)
                                                                                      : Product(form, j, a.first);
            for (const BladeTerm& t : terms) map[t.blade * n + j] += a.second * t.weight;
        }
    }
}

// Solves map[:, columns] y = 1 (the scalar blade) over every row of the map: elimination with partial
// pivoting, then one step of refinement. A column whose best pivot is within rounding of zero is
// dependent and gets the unknown 0. Returns the number of dependent columns.
int SolveForOne(const std::vector<double>& map, int size, const std::vector<Mask>& columns,
                std::vector<double>& y) {
    const std::size_t rows = static_cast<std::size_t>(size), n = columns.size();
    std::vector<double> a(rows * n);
    double largest = 0.0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            a[r * n + c] = map[r * rows + columns[c]];
            largest = std::fmax(largest, std::fabs(a[r * n + c]));
        }
    }
    const double tiny = static_cast<double>(rows) * kEpsilon * largest;
    std::vector<long> pivotRow(n, -1);
    std::vector<std::size_t> usedAt(rows, n);  // the column a row is the pivot of; n: none
    int dependent = 0;
    for (std::size_t c = 0; c < n; ++c) {
        long best = -1;
        double bestSize = tiny;
        for (std::size_t r = 0; r < rows; ++r) {
            if (usedAt[r] == n && std::fabs(a[r * n + c]) > bestSize) {
                best = static_cast<long>(r);
                bestSize = std::fabs(a[r * n + c]);
            }
        }
        if (best < 0) {
            ++dependent;
            continue;
        }
        const std::size_t p = static_cast<std::size_t>(best);
        pivotRow[c] = best;
        usedAt[p] = c;
        const double pivot = a[p * n + c];
        for (std::size_t r = 0; r < rows; ++r) {
            if (usedAt[r] != n)
                continue;
            const double f = a[r * n + c] / pivot;
            a[r * n + c] = f;  // kept for the right-hand sides
            if (f == 0.0)
                continue;
            for (std::size_t c2 = c + 1; c2 < n; ++c2) a[r * n + c2] -= f * a[p * n + c2];
        }
    }
    auto solve = [&](std::vector<double> b, std::vector<double>& out) {
        for (std::size_t c = 0; c < n; ++c) {
            if (pivotRow[c] < 0)
                continue;
            const double bp = b[static_cast<std::size_t>(pivotRow[c])];
            for (std::size_t r = 0; r < rows; ++r) {
                if (usedAt[r] > c)
                    b[r] -= a[r * n + c] * bp;
            }
        }
        out.assign(n, 0.0);
        for (std::size_t c = n; c-- > 0;) {
            if (pivotRow[c] < 0)
                continue;
            const std::size_t p = static_cast<std::size_t>(pivotRow[c]);
            double s = b[p];
            for (std::size_t c2 = c + 1; c2 < n; ++c2) s -= a[p * n + c2] * out[c2];
            out[c] = s / a[p * n + c];
        }
    };
    std::vector<double> one(rows, 0.0), residual(rows), correction;
    one[0] = 1.0;
    solve(one, y);
    for (std::size_t r = 0; r < rows; ++r) {
        long double s = r == 0 ? 1.0L : 0.0L;
        for (std::size_t c = 0; c < n; ++c) s -= static_cast<long double>(map[r * rows + columns[c]]) * y[c];
        residual[r] = static_cast<double>(s);
    }
    solve(residual, correction);
    for (std::size_t c = 0; c < n; ++c) y[c] += correction[c];
    return dependent;
}

// The solution as terms without its zeros; with chop, also without the entries within rounding of zero
// relative to the largest one.
Terms SolutionTerms(const std::vector<Mask>& columns, const std::vector<double>& y, bool chop) {
    double largest = 0.0;
    for (double v : y) largest = std::fmax(largest, std::fabs(v));
    const double below = chop ? static_cast<double>(y.size()) * kEpsilon * largest : 0.0;
    Terms terms;
    for (std::size_t c = 0; c < y.size(); ++c) {
        if (std::fabs(y[c]) > below)
            terms.emplace_back(columns[c], y[c]);
    }
    return terms;
}

// The accepted solution, with its rounding residues dropped where that keeps it an inverse.
bool Accept(NumericForm& form, SumOfBlades::InverseType type, const std::vector<Mask>& columns,
            const std::vector<double>& y, Terms& inverse) {
    for (bool chop : {true, false}) {
        inverse = SolutionTerms(columns, y, chop);
        if (IsInverse(form, inverse, type))
            return true;
    }
    return false;
}

// Every row of the system on X's own blades, then the whole algebra of X's vectors; false when the
// multiplication map is singular (no inverse exists).
bool SearchOnDoubles(NumericForm& form, SumOfBlades::InverseType type, Terms& inverse) {
    std::vector<double> map, y;
    MultiplicationMap(form, type, map);
    std::vector<Mask> own;
    for (const auto& t : form.x) own.push_back(t.first);
    SolveForOne(map, form.size, own, y);
    if (Accept(form, type, own, y, inverse))
        return true;
    std::vector<Mask> all(static_cast<std::size_t>(form.size));
    for (int b = 0; b < form.size; ++b) all[static_cast<std::size_t>(b)] = static_cast<Mask>(b);
    if (SolveForOne(map, form.size, all, y) > 0)
        return false;
    return Accept(form, type, all, y, inverse);
}

// ---- the search among X's own blades on doubles ----
//
// For X of plain numbers the exact search below makes nothing but double operations on them: the
// coefficient of blade b and indeterminate j in X Y is the sum over i (in X's order) of x_i x_j times
// the table's number of the pair, the matrix is expanded along its first rows on numbers, the
// determinant tested against 0, each entry of the inverse is a cofactor over the determinant, and
// each coefficient of Y is x_j times its solution. The search here makes the same operations on the
// same numbers in the same order, so its results and decisions are those bit for bit. Where that
// sequence leaves the range of a double the exact search decides.

enum class OwnSearch { FOUND, NOT_FOUND, UNDECIDED };

// The magnitudes below bound the numbers of the expansion: with entries below 2^e (e >= 0), a minor of
// m <= 8 rows is below m! 2^(m e) times its rounding, (1 + 2^-53)^(3m), so below 2^(17 + m e).
constexpr int kMinorBits = 17;
// Below 2^1020 every such number is finite, with room for the sums of the check.
constexpr int kFiniteBits = 1020;

// The bits the entries of the matrix need: the e above.
int EntryBits(const std::vector<double>& a) {
    double largest = 0.0;
    for (double v : a) largest = std::fmax(largest, std::fabs(v));
    return largest < 1.0 ? 0 : std::ilogb(largest) + 1;
}

// The determinants of the square submatrices on the last rows of an n x n matrix of numbers
// (row-major), by their columns (of[columns]): the cofactor expansion along the top row of each. The
// exact expansion skips a zero entry (its place still counts for the sign); with every minor finite,
// its term is a zero, which adds nothing, so it is not tested for. Each set needs those of fewer
// columns only, which are smaller numbers, so one pass in increasing order makes them all.
void LowerMinors(const double* a, int n, std::vector<double>& of) {
    const unsigned sets = 1u << n;
    of.assign(sets, 0.0);
    std::vector<int> size(sets, 0);
    for (unsigned columns = 1; columns < sets; ++columns) {
        size[columns] = size[columns >> 1] + static_cast<int>(columns & 1);
        const double* top = a + (n - size[columns]) * n;
        if ((columns & (columns - 1)) == 0) {
            of[columns] = top[__builtin_ctz(columns)];
            continue;
        }
        double sum = 0.0;
        bool odd = false;
        for (unsigned left = columns; left; left &= left - 1, odd = !odd) {
            const int column = __builtin_ctz(left);
            const double minor = of[columns & ~(1u << column)];
            const double term = top[column] * (odd ? -minor : minor);
            sum = sum + term;
        }
        of[columns] = sum;
    }
}

// The search among X's own blades on the numbers of its numeric form: found, the inverse in terms
// (sort-key order), when the solution passes the check with the scale.
OwnSearch SearchOwnBladesOnDoubles(NumericForm& form, SumOfBlades::InverseType type, Terms& inverse) {
    const Terms& x = form.x;
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (x[i].first == x[j].first)
                return OwnSearch::UNDECIDED;  // like blades, which the exact search merges
        }
    }
    // sums[slot * n + j]: the coefficient of indeterminate j in the blade of that slot of X Y (or Y X).
    std::vector<int> slotOf(static_cast<std::size_t>(form.size), -1);
    std::vector<Mask> blades;
    std::vector<double> sums;
    for (int i = 0; i < n; ++i) {
        // Each pair of blades is one step of the work budget.
        if (!Utilities::WorkBudget::Charge(static_cast<std::uint64_t>(n)))
            return OwnSearch::NOT_FOUND;
        for (int j = 0; j < n; ++j) {
            const double c = x[i].second * x[j].second;
            if (c == 0.0)
                continue;
            const std::vector<BladeTerm>& terms = type == SumOfBlades::RIGHT_INVERSE
                                                      ? Product(form, x[i].first, x[j].first)
                                                      : Product(form, x[j].first, x[i].first);
            for (const BladeTerm& t : terms) {
                int& slot = slotOf[t.blade];
                if (slot < 0) {
                    slot = static_cast<int>(blades.size());
                    blades.push_back(t.blade);
                    sums.resize(sums.size() + static_cast<std::size_t>(n), 0.0);
                }
                const double value = t.weight == 1.0 ? c : t.weight == -1.0 ? -c : c * t.weight;
                double& sum = sums[static_cast<std::size_t>(slot * n + j)];
                sum = sum + value;
            }
        }
    }
    for (double v : sums) {
        if (!std::isfinite(v))
            return OwnSearch::UNDECIDED;
    }
    // The blades of the product (a coefficient not 0) in sort-key order, the scalar first: one row each
    // for the first n; missing rows stay zero.
    std::vector<Mask> rows;
    for (std::size_t k = 0; k < blades.size(); ++k) {
        for (int j = 0; j < n; ++j) {
            if (sums[k * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] != 0.0) {
                rows.push_back(blades[k]);
                break;
            }
        }
    }
    SortInKeyOrder(form.vectors, rows);
    // Without a scalar blade (which sorts first) the right-hand side is 0, and so is every solution.
    if (rows.empty() || rows.front() != 0)
        return OwnSearch::NOT_FOUND;
    std::vector<double> a(static_cast<std::size_t>(n * n), 0.0);
    for (int r = 0; r < n && r < static_cast<int>(rows.size()); ++r) {
        const std::size_t slot = static_cast<std::size_t>(slotOf[rows[static_cast<std::size_t>(r)]]);
        for (int j = 0; j < n; ++j) {
            const double v = sums[slot * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
            a[static_cast<std::size_t>(r * n + j)] = v == 0.0 ? 0.0 : v;
        }
    }
    const int bits = EntryBits(a);
    if (kMinorBits + n * bits > kFiniteBits)
        return OwnSearch::UNDECIDED;
    std::vector<double> minors;
    LowerMinors(a.data(), n, minors);
    const unsigned all = (1u << n) - 1;
    const double determinant = minors[all];
    if (determinant == 0.0)
        return OwnSearch::NOT_FOUND;
    // The solution is the inverse times the right-hand side 1, 0, ..., 0: its first column, the
    // cofactors of the first row over the determinant, plus every other column times 0, which adds
    // nothing while those entries (cofactors over the determinant) are finite.
    if (n > 1 && kMinorBits + (n - 1) * bits - std::ilogb(determinant) > kFiniteBits)
        return OwnSearch::UNDECIDED;
    // Y's coefficients are x_j times the solution, zeros dropped.
    inverse.clear();
    for (int j = 0; j < n; ++j) {
        double cofactor = 1.0;
        if (n > 1) {
            cofactor = minors[all & ~(1u << j)];
            if (j % 2 != 0)
                cofactor = -cofactor;
        }
        const double s = cofactor / determinant;
        if (s == 0.0)
            continue;
        const double y = x[static_cast<std::size_t>(j)].second * s;
        if (y == 0.0)
            continue;
        if (!std::isfinite(y))
            return OwnSearch::NOT_FOUND;
        inverse.emplace_back(x[static_cast<std::size_t>(j)].first, y);
    }
    std::vector<Mask> order;
    for (const auto& t : inverse) order.push_back(t.first);
    SortInKeyOrder(form.vectors, order);
    Terms sorted;
    for (Mask m : order) {
        for (const auto& t : inverse) {
            if (t.first == m)
                sorted.push_back(t);
        }
    }
    inverse.swap(sorted);
    return IsInverse(form, inverse, type) ? OwnSearch::FOUND : OwnSearch::NOT_FOUND;
}

// The search among X's own blades: the candidate Y with one indeterminate per blade, the first n rows
// of its product with X, their exact solution. found: this solution passes the check (the check with
// the scale when X has a numeric form, else the plain tolerance). For X of symbols, and for numbers
// the search on doubles leaves undecided.
bool SearchOwnBlades(SumOfBlades& target, const SumOfBlades& X, SumOfBlades::InverseType type,
                     NumericForm* form, bool& found) {
    found = false;
    // The candidate Y: X's blades in X's order, the i-th coefficient times the indeterminate number i.
    SumOfBlades Y;
    int n = 0;
    for (const List::Item* it = X.blades.head; it; it = it->next, ++n) {
        char name[kIndeterminateNameSize];
        if (!FormatIndeterminate(n, name))
            return false;
        RationalExpression u;
        if (!u.numerator.AssignVariable(name))
            return false;
        auto* blade = static_cast<Blade*>(it->Clone());
        Y.blades.InsertAfter(blade, Y.blades.tail);
        if (!blade->coefficient.AssignProduct(blade->coefficient, u))
            return false;
    }
    if (n == 0)
        return false;

    SumOfBlades P;
    if (!(type == SumOfBlades::LEFT_INVERSE ? P.AssignGeometricProduct(Y, X) : P.AssignGeometricProduct(X, Y)))
        return false;

    // One row per blade of P in list order (the scalar first); blades past the n-th are not read, and
    // missing ones leave zero rows.
    Matrix A, b;
    if (!A.Resize(n, n) || !b.Resize(n, 1))
        return false;
    int r = 0;
    for (const List::Item* it = P.blades.head; it && r < n; it = it->next, ++r) {
        if (!FillRow(*static_cast<const Blade*>(it), r, A, b))
            return false;
    }

    Matrix inverse, s;
    int nonSingular = 0;
    if (!inverse.AssignInverse(A, nonSingular))
        return false;
    if (!nonSingular)
        return true;
    if (!s.AssignProduct(inverse, b))
        return false;

    SolutionEvaluator evaluator(s);
    if (!form) {
        SumOfBlades check;
        if (!check.AssignEvaluation(evaluator, P))
            return false;
        if (!IsNumericallyOne(check))
            return true;
        found = true;
        return target.AssignEvaluation(evaluator, Y);
    }
    if (!target.AssignEvaluation(evaluator, Y))
        return false;
    Terms terms;
    found = TermsOf(target, *form, terms) && IsInverse(*form, terms, type);
    if (!found)
        target.AssignZero();
    return true;
}

}  // namespace

bool SumOfBlades::AssignGeometricInverse(const SumOfBlades& X, InverseType type, InverseResult& result) {
    result = INVERSE_FOUND;
    if (&X == this)
        return false;
    AssignZero();
    if (type != LEFT_INVERSE && type != RIGHT_INVERSE)
        return false;
    // Zero has no inverse to look for, whether it is held as no blade or as blades with coefficient 0
    // (the number 0 is one scalar blade).
    bool zero = true;
    for (const List::Item* it = X.blades.head; it && zero; it = it->next)
        zero = static_cast<const Blade*>(it)->coefficient.IsZero();
    if (zero)
        return false;

    NumericForm form;
    const bool numeric = Number(X, form);
    if (!numeric && HasSymbols(X)) {
        // The generic inverse, exact on rational expressions; X's vectors must be numbered.
        NumericForm symbolic;
        if (NumberVectors(X, symbolic)) {
            bool found = false;
            if (!AssignSymbolicInverse(*this, X, symbolic.Table(), type, found))
                return false;
            if (!found)
                result = SINGULAR;
            return true;
        }
    }
    if (!numeric || X.blades.count <= kMaxExactUnknowns) {
        Terms own;
        const OwnSearch search =
            numeric && OverOne(X) ? SearchOwnBladesOnDoubles(form, type, own) : OwnSearch::UNDECIDED;
        if (search == OwnSearch::FOUND)
            return AssignBitSetTerms(*this, form.vectors, own);
        if (search == OwnSearch::UNDECIDED) {
            bool found = false;
            bool ok = SearchOwnBlades(*this, X, type, numeric ? &form : nullptr, found);
            if (!ok && !numeric)
                return false;
            if (ok && found)
                return true;
            AssignZero();
            if (!numeric) {
                result = SINGULAR;
                return true;
            }
        }
    }
    Terms inverse;
    if (!SearchOnDoubles(form, type, inverse)) {
        result = SINGULAR;
        return true;
    }
    return AssignBitSetTerms(*this, form.vectors, inverse);
}

}  // namespace GeometricAlgebra
