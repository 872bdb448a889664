// Cancelling the common factor of two polynomials: conversion to and from FLINT's fmpz_mpoly (exact
// scaling of the double coefficients) and its gcd with cofactors. Quotient arithmetic is elsewhere.
#include "scalar/common_factors.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mpoly.h>
#include <flint/fmpz_vec.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/work_budget.h"
#include "scalar/polynomial_memory.h"

namespace ScalarAlgebra {

using Utilities::List;

namespace {

// Owners of the FLINT objects of one cancellation, released on every way out (an exception included).
class PolynomialContext {
  public:
    explicit PolynomialContext(slong variables) { fmpz_mpoly_ctx_init(ctx, variables, ORD_LEX); }
    PolynomialContext(const PolynomialContext&) = delete;
    PolynomialContext& operator=(const PolynomialContext&) = delete;
    ~PolynomialContext() {
        if (PolynomialMemory::Abandoned())
            return;
        PolynomialMemory::Releasing releasing;
        fmpz_mpoly_ctx_clear(ctx);
    }
    fmpz_mpoly_ctx_t ctx;
};

class Polynomial {
  public:
    explicit Polynomial(const PolynomialContext& context) : context_(context) { fmpz_mpoly_init(p, context_.ctx); }
    Polynomial(const Polynomial&) = delete;
    Polynomial& operator=(const Polynomial&) = delete;
    ~Polynomial() {
        if (PolynomialMemory::Abandoned())
            return;
        PolynomialMemory::Releasing releasing;
        fmpz_mpoly_clear(p, context_.ctx);
    }
    fmpz_mpoly_t p;

  private:
    const PolynomialContext& context_;
};

class Integer {
  public:
    Integer() { fmpz_init(v); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    ~Integer() {
        if (PolynomialMemory::Abandoned())
            return;
        PolynomialMemory::Releasing releasing;
        fmpz_clear(v);
    }
    fmpz_t v;
};

bool NameBefore(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

bool SameName(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

const Expression::Term& TermAt(const List::Item* it) {
    return *static_cast<const Expression::Term*>(it);
}

// The distinct variable names of both polynomials, sorted; a name's index is its FLINT variable.
class VariableNames {
  public:
    VariableNames(const Expression& a, const Expression& b) {
        Collect(a);
        Collect(b);
        std::sort(names_.begin(), names_.end(), NameBefore);
        names_.erase(std::unique(names_.begin(), names_.end(), SameName), names_.end());
    }
    std::size_t size() const { return names_.size(); }
    const char* operator[](std::size_t i) const { return names_[i]; }
    std::size_t IndexOf(const char* name) const {
        return static_cast<std::size_t>(std::lower_bound(names_.begin(), names_.end(), name, NameBefore) -
                                        names_.begin());
    }

  private:
    void Collect(const Expression& e) {
        for (const List::Item* it = e.terms.head; it; it = it->next) {
            for (const List::Item* v = TermAt(it).variables.head; v; v = v->next)
                names_.push_back(static_cast<const Expression::Variable*>(v)->name);
        }
    }
    std::vector<const char*> names_;
};

// A finite nonzero double as odd * 2^exponent.
struct BinaryFraction {
    std::int64_t odd;
    long exponent;
};

bool Split(double x, BinaryFraction& out) {
    if (!std::isfinite(x) || x == 0.0)
        return false;
    int e = 0;
    double f = std::frexp(x, &e);  // |f| in [0.5, 1): f * 2^53 is an integer of at most 53 bits
    auto m = static_cast<std::int64_t>(std::ldexp(f, 53));
    long exponent = static_cast<long>(e) - 53;
    while ((m & 1) == 0) {
        m /= 2;
        ++exponent;
    }
    out.odd = m;
    out.exponent = exponent;
    return true;
}

// The polynomial as FLINT's: coefficients scaled by 2^-scale (the smallest binary exponent among them)
// to integers, each power raised by shift (of its variable). False when a coefficient is not finite.
bool ToFlint(const Expression& e, const VariableNames& names, const std::vector<long>& shift, Polynomial& out,
             long& scale, const PolynomialContext& context) {
    std::vector<BinaryFraction> parts;
    parts.reserve(e.terms.count);
    scale = LONG_MAX;
    for (const List::Item* it = e.terms.head; it; it = it->next) {
        BinaryFraction part{};
        if (!Split(TermAt(it).coefficient, part))
            return false;
        parts.push_back(part);
        scale = std::min(scale, part.exponent);
    }
    std::vector<ulong> powers(names.size());
    Integer c;
    std::size_t k = 0;
    for (const List::Item* it = e.terms.head; it; it = it->next, ++k) {
        for (std::size_t j = 0; j < names.size(); ++j) powers[j] = static_cast<ulong>(shift[j]);
        for (const List::Item* v = TermAt(it).variables.head; v; v = v->next) {
            auto* variable = static_cast<const Expression::Variable*>(v);
            std::size_t j = names.IndexOf(variable->name);
            powers[j] = static_cast<ulong>(variable->exponent + shift[j]);
        }
        fmpz_set_si(c.v, static_cast<slong>(parts[k].odd));
        fmpz_mul_2exp(c.v, c.v, static_cast<ulong>(parts[k].exponent - scale));
        fmpz_mpoly_push_term_fmpz_ui(out.p, c.v, powers.data(), context.ctx);
    }
    fmpz_mpoly_sort_terms(out.p, context.ctx);
    return true;
}

// c * 2^scale as a double, when it is one exactly.
bool ExactDouble(const fmpz_t c, long scale, double& out) {
    flint_bitcnt_t zeros = fmpz_val2(c);
    if (fmpz_bits(c) - zeros > 53)
        return false;
    Integer odd;
    fmpz_fdiv_q_2exp(odd.v, c, zeros);
    long exponent = scale + static_cast<long>(zeros);
    if (exponent > 2000 || exponent < -2000)
        return false;
    auto m = static_cast<double>(fmpz_get_si(odd.v));
    double x = std::ldexp(m, static_cast<int>(exponent));
    if (!std::isfinite(x) || x == 0.0 || std::ldexp(x, static_cast<int>(-exponent)) != m)
        return false;
    out = x;
    return true;
}

// FLINT's polynomial times 2^scale as an Expression in normal form; false when a coefficient is not
// exactly a double.
bool FromFlint(const Polynomial& in, long scale, const VariableNames& names, const PolynomialContext& context,
               Expression& out) {
    Expression result;
    Integer c;
    std::vector<ulong> powers(names.size());
    Expression::Term term;
    slong length = fmpz_mpoly_length(in.p, context.ctx);
    for (slong i = 0; i < length; ++i) {
        fmpz_mpoly_get_term_coeff_fmpz(c.v, in.p, i, context.ctx);
        if (!ExactDouble(c.v, scale, term.coefficient))
            return false;
        fmpz_mpoly_get_term_exp_ui(powers.data(), in.p, i, context.ctx);
        term.ClearVariables();
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (powers[j] != 0)
                term.InsertVariable(new Expression::Variable(names[j], static_cast<int>(powers[j])));
        }
        if (!result.AddTerm(term))
            return false;
    }
    out.TakeTerms(result);
    return true;
}

bool Cancel(Expression& numerator, Expression& denominator, bool* cancelled) {
    // The work is about that of a product of the operands with a few terms each.
    for (long i = 0; i < static_cast<long>(numerator.terms.count) + denominator.terms.count; ++i) {
        if (!Utilities::WorkBudget::Charge())
            return false;
    }
    VariableNames names(numerator, denominator);
    if (names.size() == 0)
        return true;

    // The smallest monomial that clears the negative powers of both, and the guard on the powers.
    std::vector<long> lowest(names.size(), 0), highest(names.size(), 0);
    for (const Expression* e : {&numerator, &denominator}) {
        for (const List::Item* it = e->terms.head; it; it = it->next) {
            for (const List::Item* v = TermAt(it).variables.head; v; v = v->next) {
                auto* variable = static_cast<const Expression::Variable*>(v);
                std::size_t j = names.IndexOf(variable->name);
                lowest[j] = std::min(lowest[j], static_cast<long>(variable->exponent));
                highest[j] = std::max(highest[j], static_cast<long>(variable->exponent));
            }
        }
    }
    std::vector<long> shift(names.size());
    for (std::size_t j = 0; j < names.size(); ++j) {
        shift[j] = -lowest[j];
        if (highest[j] + shift[j] > kMaxCancelledPower)
            return true;
    }

    PolynomialContext context(static_cast<slong>(names.size()));
    Polynomial top(context), bottom(context), divisor(context), topCofactor(context), bottomCofactor(context);
    long topScale = 0, bottomScale = 0;
    if (!ToFlint(numerator, names, shift, top, topScale, context) ||
        !ToFlint(denominator, names, shift, bottom, bottomScale, context)) {
        return true;
    }
    if (!fmpz_mpoly_gcd_cofactors(divisor.p, topCofactor.p, bottomCofactor.p, top.p, bottom.p, context.ctx) ||
        fmpz_mpoly_is_fmpz(divisor.p, context.ctx)) {
        return true;
    }
    // A step with FLINT's polynomials still held: their bytes count against a memory limit.
    if (!Utilities::WorkBudget::Charge())
        return false;
    // Only the primitive part of the divisor goes: its integer content returns to both cofactors.
    Integer content;
    _fmpz_vec_content(content.v, divisor.p->coeffs, divisor.p->length);
    fmpz_mpoly_scalar_mul_fmpz(topCofactor.p, topCofactor.p, content.v, context.ctx);
    fmpz_mpoly_scalar_mul_fmpz(bottomCofactor.p, bottomCofactor.p, content.v, context.ctx);

    Expression reducedTop, reducedBottom;
    if (!FromFlint(topCofactor, topScale, names, context, reducedTop) ||
        !FromFlint(bottomCofactor, bottomScale, names, context, reducedBottom)) {
        return true;
    }
    if (reducedBottom.terms.head && TermAt(reducedBottom.terms.head).coefficient < 0.0) {
        for (Expression* e : {&reducedTop, &reducedBottom}) {
            for (List::Item* it = e->terms.head; it; it = it->next)
                static_cast<Expression::Term*>(it)->coefficient = -static_cast<Expression::Term*>(it)->coefficient;
        }
    }
    numerator.TakeTerms(reducedTop);
    denominator.TakeTerms(reducedBottom);
    if (cancelled)
        *cancelled = true;
    return true;
}

}  // namespace

bool CancelCommonFactors(Expression& numerator, Expression& denominator, bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    if (numerator.terms.count == 0 || denominator.terms.count == 0)
        return true;
    return PolynomialMemory::Run([&] { return Cancel(numerator, denominator, cancelled); });
}

void ReleasePolynomialCaches() {
    flint_cleanup();
}

}  // namespace ScalarAlgebra
