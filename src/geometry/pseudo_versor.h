// Pseudo-versors (a coefficient times the geometric product of a vector sequence) and their sums: the
// internal form in which the geometric product and the reverse are computed. They have no text form.
#pragma once

#include "containers/list.h"
#include "geometry/blade.h"
#include "geometry/vector.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

class SumOfBlades;

// coefficient * a1 a2 ... ak, geometric product in list order; the order is significant and never
// sorted. Pseudo-versors do not compare (the list-item default answers Incomparable).
class PseudoVersor : public Utilities::List::Item {
  public:
    PseudoVersor() = default;
    PseudoVersor(const PseudoVersor&) = delete;
    PseudoVersor& operator=(const PseudoVersor&) = delete;
    ~PseudoVersor() override;

    Utilities::List::Item* Clone() const override;

    bool Assign(const PseudoVersor& src);
    bool AssignScalar(const ScalarAlgebra::RationalExpression& c);
    bool AssignVector(const Vector& vector, const ScalarAlgebra::RationalExpression& c);
    // this = a b, then Simplify until nothing changes.
    bool AssignGeometricProduct(const PseudoVersor& a, const PseudoVersor& b);
    // Cancels the first pair of equal vectors that can be brought together past vectors orthogonal to
    // them: q w1 .. wm q = (-1)^m (q.q) w1 .. wm, and a null q makes the whole term zero. True when
    // something changed.
    bool Simplify();

    ScalarAlgebra::RationalExpression coefficient;
    Utilities::List vectors;
};

// Built by AddPseudoVersor: never two terms with the same vector sequence, none whose coefficient is
// the number 0 (e1 e2 + 2 e1 e2 is held as 3 e1 e2; e1 e2 and e2 e1 are different terms). Terms stand
// in the order of insertion, newest first.
class SumOfPseudoVersors {
  public:
    SumOfPseudoVersors() = default;
    SumOfPseudoVersors(const SumOfPseudoVersors&) = delete;
    SumOfPseudoVersors& operator=(const SumOfPseudoVersors&) = delete;
    virtual ~SumOfPseudoVersors();

    void AssignZero();
    bool AddPseudoVersor(const PseudoVersor& versor);
    bool AddSum(const SumOfPseudoVersors& src);
    PseudoVersor* FindLikePseudoVersor(const PseudoVersor& versor) const;
    bool Scale(const ScalarAlgebra::RationalExpression& factor);
    // q ^ R = q R - q . R, recursively on the blade's first vector q.
    bool AssignBlade(const Blade& blade);
    bool AssignSumOfBlades(const SumOfBlades& X);
    bool AssignGeometricProduct(const Vector& vector, const SumOfPseudoVersors& S);
    bool AssignGeometricProduct(const SumOfPseudoVersors& S, const SumOfPseudoVersors& T);
    // Reverses the vector sequence of every term, in place.
    bool Reverse();

    Utilities::List versors;
};

}  // namespace GeometricAlgebra
