// Polynomials in named variables with double coefficients (Expression, Term, Variable), held in a
// normal form; their printing, substitution and differentiation. Quotients are in rational_expression.h.
#pragma once

#include <cstddef>

#include "containers/list.h"

namespace Utilities {
class GrowingText;
}

namespace ScalarAlgebra {

// How scalars, blades and multivectors render. Any other value makes a rendering fail.
enum PrintMode : int {
    PRINT_SORT_KEY = 0,  // names only: the sort key of terms and blades
    PRINT_PLAIN = 1,     // plain text, "*" between factors
    PRINT_LATEX = 2,     // LaTeX, factors juxtaposed
};

// The size of the print buffers of callers that print into a fixed buffer (terminator included).
// The printers have no work buffers of their own: they render straight into the caller's fixed
// buffer, refusing what does not fit, or into a growing text of any length.
constexpr int kPrintBufferSize = 16384;

// Process-wide options of the plain and LaTeX renderings (the sort key ignores them). The defaults
// print two decimals in plain text and up to six in LaTeX.
struct PrintOptions {
    static constexpr int kDefaultDigits = -1;
    // The shortest text that reads back as the same number (15 to 17 significant digits).
    static constexpr int kExactDigits = -2;
    static constexpr int kMaxDigits = 17;
    int digits = kDefaultDigits;
    // Plain text writes symbols as the expression language reads them: "$a".
    bool markSymbols = false;
};
PrintOptions& CurrentPrintOptions();

// Supplies numeric values for variables during substitution.
class VariableEvaluator {
  public:
    virtual ~VariableEvaluator() = default;
    // True gives the variable the value returned; false leaves it symbolic.
    virtual bool GetVariableValue(const char* name, double& value) = 0;
};

// A polynomial: a sum of terms, each a coefficient times a product of variables to integer powers.
//
// Normal form, kept by every operation:
//  1. no term has the coefficient 0.0;
//  2. no two like terms (same variables with the same exponents): 2x + 3x is held as 5x;
//  3. terms in ascending sort-key order (the concatenated variable names), a new term inserted just
//     before the first term whose key is greater than or equal to its own: adding x then x^2 gives
//     x^2, x, while adding x^2 then x gives x, x^2;
//  4. zero is the expression without terms.
class Expression {
  public:
    class Variable : public Utilities::List::Item {
      public:
        Variable(const char* name, int exponent);
        Variable(const Variable&) = delete;
        Variable& operator=(const Variable&) = delete;
        ~Variable() override;
        Utilities::CompareResult CompareTo(const Utilities::List::Item* other) const override;
        Utilities::List::Item* Clone() const override;

        bool Print(char* buffer, int bufferSize, PrintMode mode) const;
        // Appends the text; false (the text as it was) on a failure.
        bool Print(Utilities::GrowingText& text, PrintMode mode) const;

        char* name;
        int exponent;
    };

    class Term : public Utilities::List::Item {
      public:
        Term() = default;
        Term(const Term&) = delete;
        Term& operator=(const Term&) = delete;
        ~Term() override;
        // Terms order by their sort keys: the variable names concatenated, so x, x^2 and 1/x compare
        // equal, and so do the variable sets {ab, c} and {a, bc}.
        Utilities::CompareResult CompareTo(const Utilities::List::Item* other) const override;
        Utilities::List::Item* Clone() const override;

        Variable* FindVariable(const char* name) const;
        bool IsLikeTerm(const Term& other) const;
        bool AssignProduct(const Term& a, const Term& b);
        bool AssignQuotient(const Term& a, const Term& b);
        // Copies src's coefficient and variables; src may be this term.
        bool Assign(const Term& src);
        void ClearVariables();
        // Sorted insertion of a variable by name (takes ownership).
        void InsertVariable(Variable* variable);

        bool Print(char* buffer, int bufferSize, PrintMode mode) const;
        bool Print(Utilities::GrowingText& text, PrintMode mode) const;
        bool AssignDerivative(const Term& src, const char* name);
        bool AssignEvaluation(const Term& src, VariableEvaluator& evaluator);
        // The term inside an expression (see Expression) is emptied instead of deleted.
        void DeleteSelf() override;

        double coefficient = 0.0;
        Utilities::List variables;

      private:
        friend class Expression;
        bool embedded_ = false;
    };

    Expression() { own_.embedded_ = true; }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    ~Expression();

    void AssignZero();
    bool AssignNumber(double x);
    bool AssignOne();
    bool AssignVariable(const char* name);
    bool Assign(const Expression& src);
    Term* FindLikeTerm(const Term& term) const;
    bool AddTerm(const Term& term);
    bool AddTerms(const Expression& src);
    bool AssignSum(const Expression& a, const Expression& b);
    bool AssignDifference(const Expression& a, const Expression& b);
    bool AssignProduct(const Expression& a, const Expression& b);
    bool AssignTermProduct(const Term& term, const Expression& b);
    bool AssignQuotient(const Expression& a, const Expression& b);
    bool IsEqual(const Expression& other) const;

    // Exactly the constant c: one term, coefficient c, no variables.
    bool IsConstant(double c) const {
        if (terms.count != 1)
            return false;
        auto* t = static_cast<const Term*>(terms.head);
        return t->variables.count == 0 && t->coefficient == c;
    }
    // Moves the terms of other into this expression (emptied first); other ends empty.
    void TakeTerms(Expression& other);
    // Checks the normal form; used by invariant checks and tests.
    bool IsNormal() const;

    // Renders into buffer (bufferSize bytes, terminator included): false, with nothing written past
    // it, when the whole text does not fit or the mode is unknown.
    bool Print(char* buffer, int bufferSize, PrintMode mode) const;
    // Appends the whole text, of any length; false on an unknown mode or when memory runs out.
    bool Print(Utilities::GrowingText& text, PrintMode mode) const;
    // this = d src / d name; this must not be src.
    bool AssignDerivative(const Expression& src, const char* name);
    // src with the variables known to the evaluator replaced by their values; this must not be src.
    bool AssignEvaluation(const Expression& src, VariableEvaluator& evaluator);

    Utilities::List terms;

  private:
    // A copy of src to link into terms: the own term when it is free, otherwise a new one.
    Term* CopyOf(const Term& src);

    // Storage inside the expression for one of its terms, so that a constant (the numerator and
    // denominator of every plain number) takes no allocation. It is in terms or unlinked, never in
    // another list: moving terms to another expression copies it there instead.
    Term own_;
};

}  // namespace ScalarAlgebra
