// The inverse with symbolic coefficients: X's coefficients as polynomials over the rationals (FLINT),
// fraction-free Gauss-Jordan elimination, the exact check X Y = det, and the result in lowest terms.
#include "geometry/symbolic_inverse.h"

#include <flint/fmpq.h>
#include <flint/fmpq_mpoly.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "containers/work_budget.h"
#include "scalar/polynomial_memory.h"

namespace GeometricAlgebra {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

using Mask = std::uint64_t;

// The whole algebra of more vectors than this (2^4 unknowns) is not searched with symbolic
// coefficients: the elimination's polynomials grow with the number of unknowns.
constexpr int kMaxAlgebraVectors = 4;
// Nor are more unknowns than this sought among X's own blades.
constexpr int kMaxOwnUnknowns = 16;

// ---- exact numbers and polynomials (owners of FLINT's objects) ----

class Rational {
  public:
    Rational() { fmpq_init(q); }
    explicit Rational(double x) {
        fmpq_init(q);
        Set(x);
    }
    Rational(const Rational&) = delete;
    Rational& operator=(const Rational&) = delete;
    ~Rational() {
        if (ScalarAlgebra::PolynomialMemory::Abandoned())
            return;
        ScalarAlgebra::PolynomialMemory::Releasing releasing;
        fmpq_clear(q);
    }

    // Exactly x, a finite double (a binary fraction): a mantissa of 53 bits times a power of 2.
    void Set(double x) {
        int e = 0;
        const double m = std::ldexp(std::frexp(x, &e), 53);
        fmpq_set_si(q, static_cast<slong>(m), 1);
        e -= 53;
        if (e > 0)
            fmpq_mul_2exp(q, q, static_cast<flint_bitcnt_t>(e));
        else if (e < 0)
            fmpq_div_2exp(q, q, static_cast<flint_bitcnt_t>(-e));
    }

    // The double nearest to the value, ties to even (exact where the value is a double); infinite past
    // the range of doubles, 0 below it.
    double Get() const {
        const fmpz* top = fmpq_numref(q);
        const fmpz* bottom = fmpq_denref(q);
        if (fmpz_is_zero(top))
            return 0.0;
        if (fmpz_bits(top) <= 53 && fmpz_bits(bottom) <= 53)
            return fmpz_get_d(top) / fmpz_get_d(bottom);  // one correctly rounded division
        // |top| 2^shift / bottom truncated to 55 or 56 bits, the last one sticky for a remainder.
        const long shift = 55 + static_cast<long>(fmpz_bits(bottom)) - static_cast<long>(fmpz_bits(top));
        fmpz_t n, quotient, remainder;
        fmpz_init(n), fmpz_init(quotient), fmpz_init(remainder);
        fmpz_abs(n, top);
        if (shift >= 0)
            fmpz_mul_2exp(n, n, static_cast<ulong>(shift));
        else
            fmpz_fdiv_q_2exp(n, n, static_cast<ulong>(-shift));
        fmpz_fdiv_qr(quotient, remainder, n, bottom);
        // Low bits dropped by a negative shift also count as sticky.
        bool sticky = !fmpz_is_zero(remainder);
        if (shift < 0) {
            fmpz_t low;
            fmpz_init(low);
            fmpz_abs(low, top);
            fmpz_fdiv_r_2exp(low, low, static_cast<ulong>(-shift));
            sticky = sticky || !fmpz_is_zero(low);
            fmpz_clear(low);
        }
        // quotient has 55 or 56 bits: keep 53 with the rounding of the rest.
        const long extra = static_cast<long>(fmpz_bits(quotient)) - 53;
        fmpz_t kept, rest;
        fmpz_init(kept), fmpz_init(rest);
        fmpz_fdiv_q_2exp(kept, quotient, static_cast<ulong>(extra));
        fmpz_fdiv_r_2exp(rest, quotient, static_cast<ulong>(extra));
        const ulong half = ulong(1) << (extra - 1);
        const ulong r = fmpz_get_ui(rest);
        if (r > half || (r == half && (sticky || fmpz_is_odd(kept))))
            fmpz_add_ui(kept, kept, 1);
        double value = std::ldexp(fmpz_get_d(kept), static_cast<int>(extra - shift));
        if (fmpz_sgn(top) < 0)
            value = -value;
        fmpz_clear(n), fmpz_clear(quotient), fmpz_clear(remainder), fmpz_clear(kept), fmpz_clear(rest);
        return value;
    }

    fmpq_t q;
};

class Ring {
  public:
    explicit Ring(long variables) { fmpq_mpoly_ctx_init(ctx, variables, ORD_DEGREVLEX); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    ~Ring() {
        if (ScalarAlgebra::PolynomialMemory::Abandoned())
            return;
        ScalarAlgebra::PolynomialMemory::Releasing releasing;
        fmpq_mpoly_ctx_clear(ctx);
    }
    fmpq_mpoly_ctx_t ctx;
};

class Poly {
  public:
    explicit Poly(const Ring& ring) : ring_(&ring) { fmpq_mpoly_init(p, ring.ctx); }
    Poly(Poly&& other) noexcept : ring_(other.ring_) {
        fmpq_mpoly_init(p, ring_->ctx);
        fmpq_mpoly_swap(p, other.p, ring_->ctx);
    }
    Poly(const Poly&) = delete;
    Poly& operator=(const Poly&) = delete;
    Poly& operator=(Poly&&) = delete;
    ~Poly() {
        if (ScalarAlgebra::PolynomialMemory::Abandoned())
            return;
        ScalarAlgebra::PolynomialMemory::Releasing releasing;
        fmpq_mpoly_clear(p, ring_->ctx);
    }

    const fmpq_mpoly_ctx_struct* ctx() const { return ring_->ctx; }
    bool IsZero() const { return fmpq_mpoly_is_zero(p, ring_->ctx); }
    long Length() const { return fmpq_mpoly_length(p, ring_->ctx); }

    fmpq_mpoly_t p;

  private:
    const Ring* ring_;
};

// The symbols of a multivector's coefficients, in name order, and the lowest power of each (0 when
// none is negative): every expression is multiplied by the monomial that lifts those powers to 0, so
// it becomes a polynomial; a quotient of two such keeps its value.
struct Symbols {
    std::vector<std::string> names;
    std::vector<long long> lowest;

    int IndexOf(const char* name) const {
        auto it = std::lower_bound(names.begin(), names.end(), name,
                                   [](const std::string& a, const char* b) { return std::strcmp(a.c_str(), b) < 0; });
        return it != names.end() && *it == name ? static_cast<int>(it - names.begin()) : -1;
    }
};

void CollectSymbols(const Expression& e, std::vector<std::pair<std::string, int>>& seen) {
    for (const List::Item* t = e.terms.head; t; t = t->next) {
        for (const List::Item* v = static_cast<const Expression::Term*>(t)->variables.head; v; v = v->next) {
            const auto* variable = static_cast<const Expression::Variable*>(v);
            seen.emplace_back(variable->name, variable->exponent);
        }
    }
}

// False for a coefficient that is no finite polynomial quotient (a denominator without terms, a
// number that is not finite).
bool ToPoly(const Expression& e, const Symbols& symbols, Poly& out) {
    fmpq_mpoly_zero(out.p, out.ctx());
    const std::size_t n = symbols.names.size();
    std::vector<ulong> exps(n);
    Rational c;
    for (const List::Item* t = e.terms.head; t; t = t->next) {
        const auto* term = static_cast<const Expression::Term*>(t);
        if (!std::isfinite(term->coefficient))
            return false;
        for (std::size_t i = 0; i < n; ++i) exps[i] = static_cast<ulong>(-symbols.lowest[i]);
        for (const List::Item* v = term->variables.head; v; v = v->next) {
            const auto* variable = static_cast<const Expression::Variable*>(v);
            const int i = symbols.IndexOf(variable->name);
            if (i < 0)
                return false;
            exps[static_cast<std::size_t>(i)] =
                static_cast<ulong>(static_cast<long long>(variable->exponent) - symbols.lowest[static_cast<std::size_t>(i)]);
        }
        c.Set(term->coefficient);
        fmpq_mpoly_push_term_fmpq_ui(out.p, c.q, exps.data(), out.ctx());
    }
    fmpq_mpoly_sort_terms(out.p, out.ctx());
    fmpq_mpoly_combine_like_terms(out.p, out.ctx());
    return true;
}

// The polynomial as an expression of the library: coefficients rounded to doubles (exact where they are
// binary fractions). False when a power leaves the range of int or memory runs out.
bool ToExpression(const Poly& poly, const Symbols& symbols, Expression& out) {
    out.AssignZero();
    const std::size_t n = symbols.names.size();
    std::vector<ulong> exps(n);
    Rational c;
    const long length = poly.Length();
    for (long i = 0; i < length; ++i) {
        fmpq_mpoly_get_term_coeff_fmpq(c.q, poly.p, i, poly.ctx());
        fmpq_mpoly_get_term_exp_ui(exps.data(), poly.p, i, poly.ctx());
        Expression::Term term;
        term.coefficient = c.Get();
        if (term.coefficient == 0.0 || !std::isfinite(term.coefficient))
            return false;
        for (std::size_t v = 0; v < n; ++v) {
            if (exps[v] == 0)
                continue;
            if (exps[v] > static_cast<ulong>(INT_MAX))
                return false;
            term.InsertVariable(new Expression::Variable(symbols.names[v].c_str(), static_cast<int>(exps[v])));
        }
        if (!out.AddTerm(term))
            return false;
    }
    return true;
}

// ---- the multivector on polynomials ----

struct PolyTerm {
    Mask blade;
    Poly coefficient;
};

// X's blades as bit sets; false for a blade whose vectors the table does not number in order.
bool MaskOf(const Blade& blade, const BladeTable& table, Mask& mask) {
    mask = 0;
    int previous = -1;
    for (const List::Item* v = blade.vectors.head; v; v = v->next) {
        const int i = IndexOfVectorName(table.vectors, static_cast<const Vector*>(v)->Name());
        if (i <= previous)
            return false;
        previous = i;
        mask |= Mask(1) << i;
    }
    return true;
}

const std::vector<BladeTerm>& Product(BladeTable& table, SumOfBlades::InverseType type, Mask x, Mask y) {
    return type == SumOfBlades::RIGHT_INVERSE ? table.Product(x, y) : table.Product(y, x);
}

// Charges the work budget with the terms a product of polynomials of these lengths makes.
bool ChargeProduct(const Poly& a, const Poly& b) {
    for (long n = std::max(1L, a.Length()) * std::max(1L, b.Length()); n > 0; --n) {
        if (!Utilities::WorkBudget::Charge())
            return false;
    }
    return true;
}

enum class Step { DONE, INEXACT, STOPPED };

// a = (p a - f b) / d, exactly; INEXACT when the division leaves a remainder (it never does in
// fraction-free elimination, whose entries are minors), STOPPED past the work budget.
Step Eliminate(Poly& a, const Poly& p, const Poly& f, const Poly& b, const Poly& d, Poly& scratch) {
    if (!ChargeProduct(a, p))
        return Step::STOPPED;
    fmpq_mpoly_mul(a.p, a.p, p.p, a.ctx());
    if (!f.IsZero() && !b.IsZero()) {
        if (!ChargeProduct(f, b))
            return Step::STOPPED;
        fmpq_mpoly_mul(scratch.p, f.p, b.p, a.ctx());
        fmpq_mpoly_sub(a.p, a.p, scratch.p, a.ctx());
    }
    if (fmpq_mpoly_is_one(d.p, a.ctx()))
        return Step::DONE;
    if (!ChargeProduct(a, d))
        return Step::STOPPED;
    return fmpq_mpoly_divides(a.p, a.p, d.p, a.ctx()) ? Step::DONE : Step::INEXACT;
}

// The system map[:, columns] y = 1 on every row, by fraction-free Gauss-Jordan elimination with
// structurally nonzero pivots (shortest first): afterwards every pivot row holds det times its unknown.
// solved false: some column has no pivot (all == true: the map is singular) or the rows left over are
// inconsistent. Every failure of the computation returns false.
struct Solution {
    std::vector<Poly> numerators;  // det * y, one per column (0 for a column without pivot)
    Poly det;
    explicit Solution(const Ring& ring) : det(ring) {}
};

bool Solve(const Ring& ring, const std::vector<PolyTerm>& x, BladeTable& table, SumOfBlades::InverseType type,
           std::size_t rows, const std::vector<Mask>& columns, bool all, Solution& solution, bool& solved) {
    solved = false;
    const std::size_t n = columns.size(), width = n + 1;
    std::vector<Poly> a;
    a.reserve(rows * width);
    for (std::size_t i = 0; i < rows * width; ++i) a.emplace_back(ring);
    Rational weight;
    Poly scratch(ring);
    for (std::size_t c = 0; c < n; ++c) {
        for (const PolyTerm& t : x) {
            for (const BladeTerm& term : Product(table, type, t.blade, columns[c])) {
                if (!Utilities::WorkBudget::Charge())
                    return false;
                weight.Set(term.weight);
                fmpq_mpoly_scalar_mul_fmpq(scratch.p, t.coefficient.p, weight.q, ring.ctx);
                Poly& entry = a[static_cast<std::size_t>(term.blade) * width + c];
                fmpq_mpoly_add(entry.p, entry.p, scratch.p, ring.ctx);
            }
        }
    }
    fmpq_mpoly_one(a[n].p, ring.ctx);  // row 0, the scalar blade: the right-hand side 1
    Poly previous(ring), product(ring);
    fmpq_mpoly_one(previous.p, ring.ctx);
    std::vector<long> pivotRow(n, -1);
    std::vector<bool> used(rows, false);
    bool anyPivot = false;
    for (std::size_t c = 0; c < n; ++c) {
        long best = -1;
        for (std::size_t r = 0; r < rows; ++r) {
            const Poly& e = a[r * width + c];
            if (!used[r] && !e.IsZero() && (best < 0 || e.Length() < a[static_cast<std::size_t>(best) * width + c].Length()))
                best = static_cast<long>(r);
        }
        if (best < 0) {
            if (all)
                return true;  // the map is singular
            continue;  // the unknown of a dependent column is 0
        }
        anyPivot = true;
        const std::size_t pr = static_cast<std::size_t>(best);
        used[pr] = true;
        pivotRow[c] = best;
        const Poly& pivot = a[pr * width + c];
        for (std::size_t r = 0; r < rows; ++r) {
            if (r == pr)
                continue;
            const Poly& f = a[r * width + c];
            for (std::size_t j = c + 1; j < width; ++j) {
                const Step step = Eliminate(a[r * width + j], pivot, f, a[pr * width + j], previous, product);
                if (step == Step::STOPPED)
                    return false;
                if (step == Step::INEXACT)
                    return true;  // no solution is claimed
            }
            if (used[r])
                continue;
            fmpq_mpoly_zero(a[r * width + c].p, ring.ctx);
        }
        // Earlier pivot rows were eliminated in this column too.
        for (std::size_t r = 0; r < rows; ++r) {
            if (r != pr && used[r])
                fmpq_mpoly_zero(a[r * width + c].p, ring.ctx);
        }
        fmpq_mpoly_set(previous.p, pivot.p, ring.ctx);
    }
    if (!anyPivot)
        return true;
    for (std::size_t r = 0; r < rows; ++r) {
        if (!used[r] && !a[r * width + n].IsZero())
            return true;  // inconsistent
    }
    solution.numerators.clear();
    for (std::size_t c = 0; c < n; ++c) {
        solution.numerators.emplace_back(ring);
        if (pivotRow[c] >= 0)
            fmpq_mpoly_swap(solution.numerators.back().p, a[static_cast<std::size_t>(pivotRow[c]) * width + n].p,
                            ring.ctx);
    }
    fmpq_mpoly_swap(solution.det.p, previous.p, ring.ctx);
    solved = true;
    return true;
}

// The exact check: X times the numerators (on the side asked) is det on the scalar blade and 0 on
// every other blade.
bool IsExactInverse(const Ring& ring, const std::vector<PolyTerm>& x, BladeTable& table,
                    SumOfBlades::InverseType type, std::size_t size, const std::vector<Mask>& columns,
                    const Solution& solution, bool& exact) {
    exact = false;
    std::vector<Poly> p;
    p.reserve(size);
    for (std::size_t b = 0; b < size; ++b) p.emplace_back(ring);
    Poly ac(ring), scratch(ring);
    Rational weight;
    for (const PolyTerm& t : x) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Poly& y = solution.numerators[c];
            if (y.IsZero())
                continue;
            if (!ChargeProduct(t.coefficient, y))
                return false;
            fmpq_mpoly_mul(ac.p, t.coefficient.p, y.p, ring.ctx);
            for (const BladeTerm& term : Product(table, type, t.blade, columns[c])) {
                if (!Utilities::WorkBudget::Charge())
                    return false;
                weight.Set(term.weight);
                fmpq_mpoly_scalar_mul_fmpq(scratch.p, ac.p, weight.q, ring.ctx);
                Poly& entry = p[static_cast<std::size_t>(term.blade)];
                fmpq_mpoly_add(entry.p, entry.p, scratch.p, ring.ctx);
            }
        }
    }
    if (!fmpq_mpoly_equal(p[0].p, solution.det.p, ring.ctx))
        return true;
    for (std::size_t b = 1; b < size; ++b) {
        if (!p[b].IsZero())
            return true;
    }
    exact = true;
    return true;
}

// scale * numerator / det in lowest terms (divided by their monic greatest common divisor, so the
// numbers stay those of the elimination), the denominator's first term (as it prints) positive.
bool ToCoefficient(const Ring& ring, const Symbols& symbols, const Poly& scale, const Poly& numerator,
                   const Poly& det, RationalExpression& out) {
    Poly top(ring), bottom(ring), g(ring);
    fmpq_mpoly_mul(top.p, scale.p, numerator.p, ring.ctx);
    fmpq_mpoly_set(bottom.p, det.p, ring.ctx);
    if (!fmpq_mpoly_gcd(g.p, top.p, bottom.p, ring.ctx))
        fmpq_mpoly_one(g.p, ring.ctx);
    if (!fmpq_mpoly_is_one(g.p, ring.ctx)) {
        if (!fmpq_mpoly_divides(top.p, top.p, g.p, ring.ctx) || !fmpq_mpoly_divides(bottom.p, bottom.p, g.p, ring.ctx))
            return false;
    }
    if (!ToExpression(top, symbols, out.numerator) || !ToExpression(bottom, symbols, out.denominator))
        return false;
    if (out.denominator.terms.count == 0)
        return false;
    if (static_cast<const Expression::Term*>(out.denominator.terms.head)->coefficient < 0.0) {
        for (List::Item* t = out.numerator.terms.head; t; t = t->next)
            static_cast<Expression::Term*>(t)->coefficient = -static_cast<Expression::Term*>(t)->coefficient;
        for (List::Item* t = out.denominator.terms.head; t; t = t->next)
            static_cast<Expression::Term*>(t)->coefficient = -static_cast<Expression::Term*>(t)->coefficient;
    }
    return out.Normalize();
}

bool Search(SumOfBlades& target, const SumOfBlades& X, BladeTable& table, SumOfBlades::InverseType type,
            bool& found) {
    found = false;
    // The symbols and their lowest powers.
    Symbols symbols;
    std::vector<std::pair<std::string, int>> seen;
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        CollectSymbols(blade->coefficient.numerator, seen);
        CollectSymbols(blade->coefficient.denominator, seen);
    }
    for (const auto& s : seen) symbols.names.push_back(s.first);
    std::sort(symbols.names.begin(), symbols.names.end());
    symbols.names.erase(std::unique(symbols.names.begin(), symbols.names.end()), symbols.names.end());
    symbols.lowest.assign(symbols.names.size(), 0);
    for (const auto& s : seen) {
        long long& low = symbols.lowest[static_cast<std::size_t>(symbols.IndexOf(s.first.c_str()))];
        low = std::min<long long>(low, s.second);
    }
    const Ring ring(std::max<long>(1, static_cast<long>(symbols.names.size())));

    // X = X' / scale with polynomial coefficients: scale is the least common multiple of the
    // denominators, and X^-1 = scale X'^-1.
    std::vector<PolyTerm> x;
    std::vector<Poly> denominators;
    Poly scale(ring), g(ring);
    fmpq_mpoly_one(scale.p, ring.ctx);
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        if (blade->coefficient.IsZero())
            continue;
        Mask mask = 0;
        if (!blade->canonical || !MaskOf(*blade, table, mask))
            return true;
        x.push_back(PolyTerm{mask, Poly(ring)});
        denominators.emplace_back(ring);
        if (!ToPoly(blade->coefficient.numerator, symbols, x.back().coefficient) ||
            !ToPoly(blade->coefficient.denominator, symbols, denominators.back()) || denominators.back().IsZero())
            return true;
        if (!fmpq_mpoly_gcd(g.p, scale.p, denominators.back().p, ring.ctx))
            return true;
        Poly factor(ring);
        if (!fmpq_mpoly_divides(factor.p, denominators.back().p, g.p, ring.ctx))
            return true;
        fmpq_mpoly_mul(scale.p, scale.p, factor.p, ring.ctx);
    }
    if (x.empty())
        return true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        Poly& c = x[i].coefficient;
        fmpq_mpoly_mul(c.p, c.p, scale.p, ring.ctx);
        if (!fmpq_mpoly_divides(c.p, c.p, denominators[i].p, ring.ctx))
            return true;
    }

    const std::size_t k = table.vectors.size(), size = std::size_t(1) << k;
    std::vector<Mask> own, whole;
    for (const PolyTerm& t : x) own.push_back(t.blade);
    for (std::size_t b = 0; b < size; ++b) whole.push_back(static_cast<Mask>(b));
    for (const std::vector<Mask>* columns : {&own, &whole}) {
        const bool all = columns == &whole;
        if (all ? k > static_cast<std::size_t>(kMaxAlgebraVectors) : own.size() > static_cast<std::size_t>(kMaxOwnUnknowns))
            continue;
        Solution solution(ring);
        bool solved = false, exact = false;
        if (!Solve(ring, x, table, type, size, *columns, all, solution, solved))
            return false;
        if (!solved)
            continue;
        if (!IsExactInverse(ring, x, table, type, size, *columns, solution, exact))
            return false;
        if (!exact)
            continue;
        std::vector<RationalExpression> coefficients(columns->size());
        for (std::size_t c = 0; c < columns->size(); ++c) {
            if (!solution.numerators[c].IsZero() &&
                !ToCoefficient(ring, symbols, scale, solution.numerators[c], solution.det, coefficients[c]))
                return false;
        }
        if (!AssignBitSetBlades(target, table.vectors, *columns, coefficients))
            return false;
        found = true;
        return true;
    }
    return true;
}

}  // namespace

bool AssignSymbolicInverse(SumOfBlades& target, const SumOfBlades& X, BladeTable& table,
                           SumOfBlades::InverseType type, bool& found) {
    found = false;
    target.AssignZero();
    const bool ok =
        ScalarAlgebra::PolynomialMemory::Run([&] { return Search(target, X, table, type, found); });
    if (!ok || !found) {
        found = false;
        target.AssignZero();
    }
    return ok;
}

}  // namespace GeometricAlgebra
