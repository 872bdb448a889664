// Builders and structural texts of scalar expressions for tests. Test code only.
#include "support/scalar_text.h"

#include <cstdio>

namespace TestSupport {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;

RationalExpression Var(const char* name) {
    RationalExpression r;
    r.numerator.AssignVariable(name);
    return r;
}

void Fill(Expression& e, const std::vector<TermSpec>& terms) {
    // Clearing first means Fill replaces whatever e held instead of adding to it.
    e.AssignZero();
    for (const TermSpec& spec : terms) {
        Expression::Term t;
        t.coefficient = spec.coefficient;
        for (const Factor& f : spec.factors) t.InsertVariable(new Expression::Variable(f.name, f.exponent));
        e.AddTerm(t);
    }
}

RationalExpression Make(const std::vector<TermSpec>& top, const std::vector<TermSpec>& bottom) {
    RationalExpression r;
    Fill(r.numerator, top);
    // Calling Fill with an empty table would leave a zero denominator, because it starts with
    // AssignZero; skipping it keeps the denominator the constructor made.
    if (!bottom.empty())
        Fill(r.denominator, bottom);
    return r;
}

// Walks the lists in stored order, so the text also exposes the order of terms and factors: 2 x^2
// y followed by 3 gives "2:x^2.y | 3". numberFormat must consume exactly one double.
std::string DescribeTerms(const Expression& e, const char* numberFormat) {
    std::string out;
    for (auto* it = e.terms.head; it; it = it->next) {
        auto* t = static_cast<Expression::Term*>(it);
        char c[64];
        std::snprintf(c, sizeof c, numberFormat, t->coefficient);
        if (!out.empty())
            out += " | ";
        out += c;
        for (auto* v = t->variables.head; v; v = v->next) {
            auto* var = static_cast<Expression::Variable*>(v);
            out += (v == t->variables.head) ? ":" : ".";
            out += var->name;
            if (var->exponent != 1)
                out += "^" + std::to_string(var->exponent);
        }
    }
    // With "%g" a stored constant term of coefficient 0 also reads "0", so the text does not tell
    // it from an empty list.
    return out.empty() ? "0" : out;
}

}  // namespace TestSupport
