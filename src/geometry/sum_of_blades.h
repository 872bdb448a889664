// A multivector: a sum of blades in canonical form, with the operations of the algebra. Products,
// inverse, printing and calculus are implemented in their own sources next to this one.
#pragma once

#include <cassert>
#include <vector>

#include "containers/list.h"
#include "geometry/blade.h"
#include "geometry/vector.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

// Invariants of every result built by AddBlade:
//  1. no two like blades (same vectors up to order): 2 e1^e2 + 3 e2^e1 is held as -e1^e2;
//  2. no blade added has a coefficient equal to the number 0;
//  3. blades in ascending sort-key order, the scalar first: 1, e1, e1^e2, e2.
// AssignNumber, AssignScalar, AssignVariable and AssignVector put their blade in directly, so the
// number 0 is one scalar blade with coefficient 0 (it prints, converts and combines as zero).
class SumOfBlades {
  public:
    enum InverseType { LEFT_INVERSE = 0, RIGHT_INVERSE = 1 };
    enum InverseResult { SINGULAR = 0, INVERSE_FOUND = 1 };

    SumOfBlades() = default;
    SumOfBlades(const SumOfBlades&) = delete;
    SumOfBlades& operator=(const SumOfBlades&) = delete;
    virtual ~SumOfBlades();

    // ---- data model ----
    void AssignZero();
    bool Assign(const SumOfBlades& src);
    bool AddBlade(const Blade& blade);
    bool AddSum(const SumOfBlades& src);
    // this = a + b, as AssignZero, AddSum(a), AddSum(b) make it; this may be a or b.
    bool AssignSum(const SumOfBlades& a, const SumOfBlades& b);
    bool AssignDifference(const SumOfBlades& a, const SumOfBlades& b);
    bool Scale(const ScalarAlgebra::RationalExpression& factor);
    bool AssignNumber(double x);
    bool AssignScalar(const ScalarAlgebra::RationalExpression& c);
    bool AssignVariable(const char* name);
    bool AssignVector(const Vector& vector);
    bool GetNumber(double& value) const;
    bool GetBlade(int index, Blade& blade) const;
    Blade* FindLikeBlade(const Blade& blade, ScalarAlgebra::RationalExpression& sign) const;
    bool RemoveZeroBlades();
    // Moves the blades of other into this multivector (emptied first); other ends empty.
    void TakeBlades(SumOfBlades& other);
    // this = src as AddSum makes it in an empty sum. When that is src's blades exactly (src strictly
    // in order: canonical, no coefficient 0, sort keys ascending) they are moved and src ends empty;
    // otherwise they are merged as copies and src stays as it is.
    bool AssignMovingFrom(SumOfBlades& src);
    // Checks the invariants above; used by invariant checks and tests.
    bool IsCanonical() const;
    // Every blade canonical, each sort key above the one before (so no two blades are like).
    bool IsInStrictKeyOrder() const;

    // ---- outer and inner products, bar, grades ----
    bool AssignOuterProduct(const Vector& v, const SumOfBlades& X);
    bool AssignOuterProduct(const SumOfBlades& X, const SumOfBlades& Y);
    bool AssignInnerProduct(const Vector& v, const Blade& B);
    bool AssignInnerProduct(const Blade& B, const Vector& v);
    bool AssignInnerProduct(const Vector& v, const SumOfBlades& X);
    bool AssignInnerProduct(const SumOfBlades& X, const Vector& v);
    bool AssignInnerProduct(const Blade& A, const Blade& B);
    bool AssignInnerProduct(const SumOfBlades& X, const SumOfBlades& Y);
    // The bar of src as a proper multivector again (canonical blades, like blades merged).
    bool AssignBar(const SumOfBlades& src);
    bool AssignGradePart(int grade, const SumOfBlades& X);
    bool RemoveGrade(int grade);
    bool SetGradePart(int grade, SumOfBlades& part);
    bool GetSquareMagnitude(ScalarAlgebra::RationalExpression& value) const;

    // ---- geometric product and reverse ----
    bool AssignGeometricProduct(const SumOfBlades& X, const SumOfBlades& Y);
    bool Reverse();

    // ---- inverse ----
    bool AssignGeometricInverse(const SumOfBlades& X, InverseType type, InverseResult& result);

    // ---- printing and coefficient calculus ----
    bool Print(char* buffer, int bufferSize, ScalarAlgebra::PrintMode mode) const;
    // Appends the whole text, of any length; false on an unknown mode or when memory runs out.
    bool Print(Utilities::GrowingText& text, ScalarAlgebra::PrintMode mode) const;
    bool AssignDerivative(const SumOfBlades& src, const char* name);
    bool AssignAntiDerivative(const SumOfBlades& src, const char* name);
    bool AssignEvaluation(ScalarAlgebra::VariableEvaluator& evaluator, const SumOfBlades& src);

    Utilities::List blades;

  private:
    // Whether the blades are canonical and in sort-key order (what AddSum merges by one walk): known
    // from the last check or merge while the list has not changed since, else checked again.
    bool KnownInOrder() const;
    mutable bool inOrder_ = false;
    mutable unsigned inOrderAt_ = 0;  // blades.changes when inOrder_ was found
    // Removes and deletes one of the blades, keeping what is known of the order.
    void RemoveKeepingOrder(Blade* blade);
    // Appends a copy of every blade of src (each also to placed when given) when src is strictly in
    // order: canonical blades, none with the coefficient 0, sort keys ascending. Otherwise it appends
    // nothing, and this ends empty. inOrder tells which; false only when a copy fails.
    bool CopyInOrder(const Utilities::List& src, std::vector<Blade*>* placed, bool& inOrder);
};

}  // namespace GeometricAlgebra

// Debug and sanitizer builds check the invariants of a multivector after operations that build one;
// release builds pay nothing.
#ifdef MIVEX_CHECK_INVARIANTS
#define CHECK_CANONICAL(m) assert((m).IsCanonical())
#else
#define CHECK_CANONICAL(m) ((void)0)
#endif
