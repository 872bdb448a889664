// exp, log and sqrt of multivectors: closed forms where the square is a scalar, or a scalar plus a part
// whose square is 0 or a number (motors; bivectors of 4 or 5 vectors), a scaled Taylor series otherwise.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/multivector_toolbox.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

const Blade& BladeAt(const List::Item* it) {
    return *static_cast<const Blade*>(it);
}

double SumOfSizes(const SumOfBlades& x) {
    double sum = 0.0;
    for (const List::Item* it = x.blades.head; it; it = it->next)
        sum += std::fabs(BladeAt(it).coefficient.NumberValue());
    return sum;
}

// Splits x into its scalar coefficient and the rest.
bool SplitScalar(const SumOfBlades& x, RationalExpression& scalar, SumOfBlades& rest) {
    scalar = 0.0;
    rest.AssignZero();
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        const Blade& b = BladeAt(it);
        if (b.Grade() == 0) {
            if (!scalar.AssignSum(scalar, b.coefficient))
                return false;
        } else if (!rest.AddBlade(b)) {
            return false;
        }
    }
    return true;
}

bool AddScalar(SumOfBlades& x, double value) {
    Blade b;
    return b.AssignScalar(RationalExpression(value)) && x.AddBlade(b);
}

bool Product(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades out;
    if (!out.AssignGeometricProduct(a, b))
        return false;
    r.TakeBlades(out);
    return true;
}

// exp(y) for numeric y by scaling y down to a small size, summing the Taylor series to the last
// significant term and squaring back.
bool NumericExp(SumOfBlades& r, const SumOfBlades& y) {
    double size = SumOfSizes(y);
    int squarings = 0;
    while (size > 0.25 && squarings < 1100) {
        size /= 2.0;
        ++squarings;
    }
    SumOfBlades z, term, sum;
    if (!z.Assign(y) || !z.Scale(RationalExpression(std::ldexp(1.0, -squarings))))
        return false;
    if (!AddScalar(term, 1.0) || !AddScalar(sum, 1.0))
        return false;
    for (int n = 1; n <= 60; ++n) {
        if (!Product(term, term, z) || !term.Scale(RationalExpression(1.0 / n)) || !sum.AddSum(term))
            return false;
        double largestTerm = 0.0, largestSum = 0.0;
        LargestCoefficient(term, largestTerm);
        LargestCoefficient(sum, largestSum);
        if (largestTerm <= 1e-18 * largestSum)
            break;
    }
    for (int i = 0; i < squarings; ++i) {
        if (!Product(sum, sum, sum))
            return false;
    }
    r.TakeBlades(sum);
    return true;
}

// The entire functions C(z) = cosh(sqrt z) and S(z) = sinh(sqrt z)/sqrt z of z = y*y, whose values give
// exp(y) = C + S y, and the derivative S'(z) (C'(z) is S(z)/2).
struct SquareFunctions {
    double C, S, dS;
};

SquareFunctions FunctionsOfSquare(double s) {
    SquareFunctions f = {1.0, 1.0, 1.0 / 6.0};
    double a = std::sqrt(std::fabs(s));
    if (s < 0) {
        f.C = std::cos(a);
        f.S = std::sin(a) / a;
    } else if (s > 0) {
        f.C = std::cosh(a);
        f.S = std::sinh(a) / a;
    }
    if (std::fabs(s) >= 1.0) {
        f.dS = (f.C - f.S) / (2.0 * s);
    } else {
        // S'(z) = sum over k >= 1 of k z^(k-1) / (2k+1)!, without the cancellation of (C - S) / 2z.
        double term = 1.0 / 6.0, sum = term;
        for (int k = 2; k < 20; ++k) {
            term *= s * k / ((k - 1) * (2.0 * k) * (2.0 * k + 1));
            sum += term;
        }
        f.dS = sum;
    }
    return f;
}

// Splits y*y into a numeric scalar s and the rest q, and answers true when q*q is zero (exactly, or for
// numbers within rounding of the size of q squared): the square of a bivector of the conformal or
// projective model of 3D space, a scalar plus a null 4-vector.
bool ScalarPlusNilpotent(const SumOfBlades& square, double& s, SumOfBlades& q) {
    RationalExpression scalar;
    if (!SplitScalar(square, scalar, q) || !scalar.GetNumber(s))
        return false;
    SumOfBlades qq;
    if (!qq.AssignGeometricProduct(q, q) || !qq.RemoveZeroBlades())
        return false;
    if (qq.blades.count == 0)
        return true;
    double largestQ = 0.0, largestQQ = 0.0;
    return LargestCoefficient(q, largestQ) && LargestCoefficient(qq, largestQQ) &&
           largestQQ <= 1e-13 * largestQ * largestQ;
}

// Splits a numeric y*y into s + q where q*q is a number t other than 0 (up to rounding noise of the
// other grades, below 1e-13 of the size of q squared): the square of a bivector of 4 or 5 vectors.
bool ScalarPlusRoot(const SumOfBlades& square, double& s, SumOfBlades& q, double& t, double& largestQ) {
    RationalExpression scalar;
    SumOfBlades qq, qqScalar;
    if (!SplitScalar(square, scalar, q) || !scalar.GetNumber(s) || !LargestCoefficient(q, largestQ) ||
        !qq.AssignGeometricProduct(q, q) || !SplitScalar(qq, scalar, qqScalar) || !scalar.GetNumber(t)) {
        return false;
    }
    double rest = 0.0;
    return LargestCoefficient(qqScalar, rest) && rest <= 1e-13 * largestQ * largestQ && t != 0.0;
}

// C(z) = cosh(sqrt z) and S(z) = sinh(sqrt z)/sqrt z at a complex z.
std::complex<double> ComplexC(std::complex<double> z) {
    return std::cosh(std::sqrt(z));
}

std::complex<double> ComplexS(std::complex<double> z) {
    std::complex<double> w = std::sqrt(z);
    return std::abs(w) < 1e-4 ? 1.0 + z / 6.0 + z * z / 120.0 : std::sinh(w) / w;
}

// For y*y = s + q with q*q = t, a number other than 0, y*y has the two eigenvalues z = s +- sqrt(t)
// (complex when t < 0), and f(s + q) = A + B q with A = (f(z+) + f(z-))/2, B = (f(z+) - f(z-))/(2 sqrt t).
// Answers A and B for C and for S.
void TwoRootFunctions(double s, double t, double& aC, double& bC, double& aS, double& bS) {
    double root = std::sqrt(std::fabs(t));
    if (t > 0) {
        std::complex<double> zp(s + root, 0.0), zm(s - root, 0.0);
        aC = (ComplexC(zp) + ComplexC(zm)).real() / 2.0;
        bC = (ComplexC(zp) - ComplexC(zm)).real() / (2.0 * root);
        aS = (ComplexS(zp) + ComplexS(zm)).real() / 2.0;
        bS = (ComplexS(zp) - ComplexS(zm)).real() / (2.0 * root);
    } else {
        // z- is the conjugate of z+, and so are the values: A = Re f(z+), B = Im f(z+) / sqrt(-t).
        std::complex<double> zp(s, root);
        aC = ComplexC(zp).real();
        bC = ComplexC(zp).imag() / root;
        aS = ComplexS(zp).real();
        bS = ComplexS(zp).imag() / root;
    }
}

}  // namespace

ToolboxOutcome AssignExp(SumOfBlades& r, const SumOfBlades& x) {
    RationalExpression scalar;
    SumOfBlades y, out;
    if (!SplitScalar(x, scalar, y))
        return ToolboxOutcome::FAILED;
    y.RemoveZeroBlades();
    double scalarValue = 0.0;
    if (!scalar.GetNumber(scalarValue))
        return ToolboxOutcome::TRANSCENDENTAL_SYMBOL;
    SumOfBlades square, nilpotent;
    double squareValue = 0.0;
    if (!square.AssignGeometricProduct(y, y))
        return ToolboxOutcome::FAILED;
    square.RemoveZeroBlades();
    bool scalarSquare = true;
    for (const List::Item* it = square.blades.head; it; it = it->next)
        scalarSquare = scalarSquare && BladeAt(it).Grade() == 0;
    if (scalarSquare) {
        double s = 0.0;
        if (square.blades.count == 1 && !BladeAt(square.blades.head).coefficient.GetNumber(s))
            return ToolboxOutcome::TRANSCENDENTAL_SYMBOL;
        double even = 1.0, odd = 1.0;  // exp(y) = even + odd * y
        if (s < 0) {
            double a = std::sqrt(-s);
            even = std::cos(a);
            odd = std::sin(a) / a;
        } else if (s > 0) {
            double a = std::sqrt(s);
            even = std::cosh(a);
            odd = std::sinh(a) / a;
        }
        if (!std::isfinite(even) || !std::isfinite(odd))
            return ToolboxOutcome::NOT_FINITE;
        if (!out.Assign(y) || (odd != 1.0 && !out.Scale(RationalExpression(odd))) || !AddScalar(out, even))
            return ToolboxOutcome::FAILED;
    } else if (ScalarPlusNilpotent(square, squareValue, nilpotent)) {
        // y*y = s + q with q*q = 0, so (y*y)^k = s^k + k s^(k-1) q and every function of y*y is
        // f(s) + f'(s) q: exp(y) = C(s) + C'(s) q + (S(s) + S'(s) q) y, with symbols kept in q.
        SquareFunctions f = FunctionsOfSquare(squareValue);
        if (!std::isfinite(f.C) || !std::isfinite(f.S) || !std::isfinite(f.dS))
            return ToolboxOutcome::NOT_FINITE;
        SumOfBlades qy;
        if (!qy.AssignGeometricProduct(nilpotent, y) || !qy.Scale(RationalExpression(f.dS)) ||
            !nilpotent.Scale(RationalExpression(f.S / 2.0)) || !out.Assign(y) ||
            !out.Scale(RationalExpression(f.S)) || !out.AddSum(qy) || !out.AddSum(nilpotent) ||
            !AddScalar(out, f.C)) {
            return ToolboxOutcome::FAILED;
        }
    } else {
        double largest = 0.0;
        if (!LargestCoefficient(y, largest))
            return ToolboxOutcome::TRANSCENDENTAL_SYMBOL;
        double t = 0.0, largestQ = 0.0;
        SumOfBlades q;
        // The two eigenvalues of y*y give a closed form whose rounding grows with |q| / sqrt|t| (a q
        // nearly null); the series' grows with the size of y. The smaller wins.
        if (ScalarPlusRoot(square, squareValue, q, t, largestQ) &&
            largestQ <= std::fmax(16.0, SumOfSizes(y)) * std::sqrt(std::fabs(t))) {
            double aC = 0.0, bC = 0.0, aS = 0.0, bS = 0.0;
            TwoRootFunctions(squareValue, t, aC, bC, aS, bS);
            if (!std::isfinite(aC) || !std::isfinite(bC) || !std::isfinite(aS) || !std::isfinite(bS))
                return ToolboxOutcome::NOT_FINITE;
            // exp(y) = C(y*y) + S(y*y) y = aC + bC q + (aS + bS q) y.
            SumOfBlades qy;
            if (!qy.AssignGeometricProduct(q, y) || !qy.Scale(RationalExpression(bS)) ||
                !q.Scale(RationalExpression(bC)) || !out.Assign(y) || !out.Scale(RationalExpression(aS)) ||
                !out.AddSum(qy) || !out.AddSum(q) || !AddScalar(out, aC)) {
                return ToolboxOutcome::FAILED;
            }
        } else if (!NumericExp(out, y)) {
            return ToolboxOutcome::FAILED;
        }
    }
    if (scalarValue != 0.0) {
        double factor = std::exp(scalarValue);
        if (!std::isfinite(factor))
            return ToolboxOutcome::NOT_FINITE;
        if (!out.Scale(RationalExpression(factor)))
            return ToolboxOutcome::FAILED;
    }
    double check = 0.0;
    if (LargestCoefficient(out, check) && !std::isfinite(check))
        return ToolboxOutcome::NOT_FINITE;
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

namespace {

// Coefficients of a computed versor below this share of its size are rounding noise.
constexpr double kVersorTolerance = 1e-9;

bool GradePart(SumOfBlades& r, int k, const SumOfBlades& x) {
    return r.AssignGradePart(k, x);
}

// sin(t)/t and (t cos t - sin t)/(t sin^2 t), by their series near 0.
double SinOverT(double t) {
    return std::fabs(t) < 1e-4 ? 1.0 - t * t / 6.0 : std::sin(t) / t;
}

double Correction(double t) {
    if (std::fabs(t) < 1e-4)
        return -1.0 / 3.0 - 7.0 * t * t / 90.0;
    double s = std::sin(t);
    return (t * std::cos(t) - s) / (t * s * s);
}

// The largest coefficient of a - b.
double Distance(const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades difference;
    if (!difference.AssignDifference(a, b))
        return INFINITY;
    double largest = 0.0;
    if (!LargestCoefficient(difference, largest))
        return INFINITY;
    return largest;
}

// The log of a rotor or motor with numeric coefficients.
ToolboxOutcome NumericLog(SumOfBlades& r, const SumOfBlades& x) {
    double largest = 0.0;
    if (!LargestCoefficient(x, largest))
        return ToolboxOutcome::NEEDS_NUMBERS;
    SumOfBlades m;
    // Drop rounding noise of other grades first: a rotor computed by products carries some.
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (std::fabs(BladeAt(it).coefficient.NumberValue()) > kVersorTolerance * largest &&
            !m.AddBlade(BladeAt(it)))
            return ToolboxOutcome::FAILED;
    }
    int top = 0;
    bool onlyScalar = true;
    for (const List::Item* it = m.blades.head; it; it = it->next) {
        int k = BladeAt(it).Grade();
        if (k != 0 && k != 2 && k != 4)
            return ToolboxOutcome::NOT_A_VERSOR;
        onlyScalar = onlyScalar && k == 0;
        top = k > top ? k : top;
    }
    SumOfBlades s0, b2, q4;
    if (!GradePart(s0, 0, m) || !GradePart(b2, 2, m) || !GradePart(q4, 4, m))
        return ToolboxOutcome::FAILED;
    double s = 0.0;
    s0.GetNumber(s);
    if (onlyScalar) {
        if (!(s > 0))
            return ToolboxOutcome::NEGATIVE_SCALAR;
        return r.AssignNumber(std::log(s)) ? ToolboxOutcome::OK : ToolboxOutcome::FAILED;
    }
    // A rotor or motor has m m~ = 1.
    SumOfBlades reversed, norm, one;
    if (!reversed.Assign(m) || !reversed.Reverse() || !Product(norm, m, reversed) || !AddScalar(one, 1.0))
        return ToolboxOutcome::FAILED;
    if (Distance(norm, one) > 1e-8)
        return ToolboxOutcome::NOT_A_VERSOR;
    // m = cos T + (sin T / T) L with the angle T = t + d, d a 4-vector with d d = 0: so
    // <m>_2^2 = -sin^2 t - 2 sin t cos t d and <m>_4 = -d sin t, which give t and then
    // L = <m>_2 (T / sin T) = <m>_2 / f(t) * (1 + g(t) <m>_4).
    SumOfBlades bb;
    if (!Product(bb, b2, b2))
        return ToolboxOutcome::FAILED;
    SumOfBlades bbScalar;
    double minusSinSquare = 0.0;
    if (!GradePart(bbScalar, 0, bb) || !bbScalar.GetNumber(minusSinSquare))
        return ToolboxOutcome::FAILED;
    double sinSquare = -minusSinSquare;
    if (sinSquare < -kVersorTolerance)
        return ToolboxOutcome::NOT_A_VERSOR;  // a boost: hyperbolic, not handled
    double sine = std::sqrt(std::fmax(0.0, sinSquare));
    double t = std::atan2(sine, s);
    if (sine < 1e-12 && s < 0)
        return ToolboxOutcome::NO_UNIQUE_LOGARITHM;
    double f = SinOverT(t), g = Correction(t);
    SumOfBlades correction, log, part;
    if (!Product(correction, b2, q4) || !correction.Scale(RationalExpression(g)) || !correction.AddSum(b2) ||
        !correction.Scale(RationalExpression(1.0 / f)) || !GradePart(log, 2, correction)) {
        return ToolboxOutcome::FAILED;
    }
    // The closed form assumed the shapes above; a multivector of another kind fails the check.
    SumOfBlades back;
    if (AssignExp(back, log) != ToolboxOutcome::OK || Distance(back, m) > 1e-7 * (largest > 1 ? largest : 1))
        return ToolboxOutcome::NOT_A_VERSOR;
    r.TakeBlades(log);
    return ToolboxOutcome::OK;
}

// The symbols of x, when every coefficient is a polynomial of degree at most 1 in them (no product or
// power of symbols, no symbol in a denominator); false otherwise.
bool AffineSymbols(const SumOfBlades& x, std::vector<std::string>& names) {
    using ScalarAlgebra::Expression;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        const RationalExpression& c = BladeAt(it).coefficient;
        if (!c.HasUnitDenominator())
            return false;
        for (const List::Item* t = c.numerator.terms.head; t; t = t->next) {
            const List& variables = static_cast<const Expression::Term*>(t)->variables;
            if (variables.count == 0)
                continue;
            auto* v = static_cast<const Expression::Variable*>(variables.head);
            if (variables.count > 1 || v->exponent != 1)
                return false;
            if (std::find(names.begin(), names.end(), v->name) == names.end())
                names.push_back(v->name);
        }
    }
    return true;
}

// Numbers for the symbols: `chosen` gets `value`, all others `others`.
class PointValues : public SymbolValues {
  public:
    PointValues(const char* chosen, double value, double others)
        : chosen(chosen), value(value), others(others) {}
    const RationalExpression* ValueOf(const char* name) const override {
        return chosen && std::strcmp(name, chosen) == 0 ? &value : &others;
    }
    const char* chosen;
    RationalExpression value, others;
};

// The numeric log at a point: OK, FAILED when an operation failed, NEEDS_NUMBERS when x is no motor
// there (so not one whose symbols stand only in its translation).
ToolboxOutcome LogAt(SumOfBlades& r, const SumOfBlades& x, const char* chosen, double value, double others) {
    SumOfBlades point;
    if (!AssignSubstitution(point, x, PointValues(chosen, value, others)))
        return ToolboxOutcome::FAILED;
    ToolboxOutcome outcome = NumericLog(r, point);
    return outcome == ToolboxOutcome::OK || outcome == ToolboxOutcome::FAILED ? outcome
                                                                              : ToolboxOutcome::NEEDS_NUMBERS;
}

// The log of a motor whose symbols stand only in its translation, where log is affine in them: with
// L(0) at every symbol 0 and D_k = L(symbol k at 1) - L(0), log(x) = L(0) + sum of symbol_k D_k. The
// log at 2 for each symbol, and at 1 for all, must agree with that; otherwise numbers are needed.
ToolboxOutcome AffineLog(SumOfBlades& r, const SumOfBlades& x) {
    std::vector<std::string> names;
    if (!AffineSymbols(x, names))
        return ToolboxOutcome::NEEDS_NUMBERS;
    SumOfBlades base, out, all, check, at, direction;
    ToolboxOutcome outcome = LogAt(base, x, nullptr, 0.0, 0.0);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (!out.Assign(base) || !all.Assign(base))
        return ToolboxOutcome::FAILED;
    double size = 1.0;
    for (const std::string& name : names) {
        outcome = LogAt(at, x, name.c_str(), 1.0, 0.0);
        if (outcome == ToolboxOutcome::OK)
            outcome = LogAt(check, x, name.c_str(), 2.0, 0.0);
        if (outcome != ToolboxOutcome::OK)
            return outcome;
        if (!direction.AssignDifference(at, base))
            return ToolboxOutcome::FAILED;
        double largest = 0.0;
        LargestCoefficient(direction, largest);
        size = std::fmax(size, largest);
        SumOfBlades twice, clean;
        // Rounding noise of the difference (below 1e-12 of its largest coefficient) is no direction.
        if (!twice.Assign(direction) || !twice.Scale(RationalExpression(2.0)) || !twice.AddSum(base) ||
            !AssignChopped(clean, direction, 1e-12 * largest) || !all.AddSum(clean)) {
            return ToolboxOutcome::FAILED;
        }
        if (Distance(twice, check) > 1e-9 * size)
            return ToolboxOutcome::NEEDS_NUMBERS;
        RationalExpression symbol;
        if (!symbol.numerator.AssignVariable(name.c_str()) || !clean.Scale(symbol) || !out.AddSum(clean))
            return ToolboxOutcome::FAILED;
    }
    outcome = LogAt(check, x, nullptr, 0.0, 1.0);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (Distance(all, check) > 1e-9 * size)
        return ToolboxOutcome::NEEDS_NUMBERS;
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

}  // namespace

ToolboxOutcome AssignLog(SumOfBlades& r, const SumOfBlades& x) {
    double largest = 0.0;
    return LargestCoefficient(x, largest) ? NumericLog(r, x) : AffineLog(r, x);
}

ToolboxOutcome AssignSqrt(SumOfBlades& r, const SumOfBlades& x) {
    double largest = 0.0;
    if (!LargestCoefficient(x, largest)) {
        SumOfBlades log;
        ToolboxOutcome outcome = AffineLog(log, x);
        if (outcome != ToolboxOutcome::OK)
            return outcome;
        if (!log.Scale(RationalExpression(0.5)))
            return ToolboxOutcome::FAILED;
        return AssignExp(r, log);
    }
    SumOfBlades cleaned;
    bool onlyScalar = true;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (BladeAt(it).coefficient.IsZero())
            continue;
        onlyScalar = onlyScalar && BladeAt(it).Grade() == 0;
    }
    if (onlyScalar) {
        double s = 0.0;
        if (!cleaned.AssignGradePart(0, x) || !cleaned.GetNumber(s))
            return ToolboxOutcome::FAILED;
        if (s < 0)
            return ToolboxOutcome::NEGATIVE_SCALAR;
        return r.AssignNumber(std::sqrt(s)) ? ToolboxOutcome::OK : ToolboxOutcome::FAILED;
    }
    SumOfBlades log;
    ToolboxOutcome outcome = AssignLog(log, x);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (!log.Scale(RationalExpression(0.5)))
        return ToolboxOutcome::FAILED;
    return AssignExp(r, log);
}

}  // namespace GeometricAlgebra
