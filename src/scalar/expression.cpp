// Arithmetic on polynomials in normal form: variables, terms, sorted insertion, sums, products and
// division by a single term. Printing, substitution and derivatives live in their own sources.
#include "scalar/expression.h"

#include <cassert>
#include <cstring>

#include "containers/work_budget.h"
#include "scalar/exponent_range.h"

namespace ScalarAlgebra {

using Utilities::CompareResult;
using Utilities::List;

namespace {

// Only the sign of the difference counts, so strcmp results and byte differences of any size both
// fit.
CompareResult CompareBytes(int difference) {
    if (difference < 0)
        return Utilities::LessThan;
    if (difference > 0)
        return Utilities::GreaterThan;
    return Utilities::EqualTo;
}

// Walks the concatenation of a term's variable names one byte at a time, without building it.
class KeyCursor {
  public:
    // The initial Skip steps past empty names, so a constant term, which has no variables, starts
    // at the end and Peek gives -1 at once.
    explicit KeyCursor(const Expression::Term& term)
        : variable(static_cast<const Expression::Variable*>(term.variables.head)) {
        Skip();
    }
    // The current byte as unsigned, or -1 at the end of the key.
    int Peek() const { return variable ? static_cast<unsigned char>(variable->name[offset]) : -1; }
    // Skip has left the cursor on a byte other than NUL or at the end, so adding one to the offset
    // reaches the terminator at most and does not read past it.
    void Advance() {
        ++offset;
        Skip();
    }

  private:
    // A loop and not a single test, because the next name may be empty too. Afterwards the cursor
    // is either on a real byte or has no variable left.
    void Skip() {
        while (variable && variable->name[offset] == '\0') {
            variable = static_cast<const Expression::Variable*>(variable->next);
            offset = 0;
        }
    }
    const Expression::Variable* variable;
    std::size_t offset = 0;
};

// The caller owns the copy, terminator included, and must free it with delete[] as the destructor
// of Variable does.
char* CopyName(const char* name) {
    std::size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Sorted insertion: the item goes immediately before the first item that does not sort before it.
void InsertSorted(List& list, List::Item* item) {
    List::Item* at = list.head;
    while (at && at->CompareTo(item) == Utilities::LessThan) at = at->next;
    if (at) {
        list.InsertBefore(item, at);
    } else {
        // Nothing sorts at or after the item, or the list is empty; in the empty case the tail is
        // null and the item becomes the sole entry.
        list.InsertAfter(item, list.tail);
    }
}

#ifdef MIVEX_CHECK_INVARIANTS
// IsNormal compares terms pairwise, so its cost grows with the square of their number; hence the
// check after an addition is compiled in only on request.
#define CHECK_NORMAL(e) assert((e).IsNormal())
#else
#define CHECK_NORMAL(e) ((void)0)
#endif

}  // namespace

// ---- Variable ----

Expression::Variable::Variable(const char* n, int e) : name(CopyName(n)), exponent(e) {}

Expression::Variable::~Variable() {
    delete[] name;
}

// The exponent takes no part: x^2 and x^5 compare equal, and a term therefore has to merge equal
// names before it inserts them.
CompareResult Expression::Variable::CompareTo(const List::Item* other) const {
    return CompareBytes(std::strcmp(name, static_cast<const Variable*>(other)->name));
}

List::Item* Expression::Variable::Clone() const {
    return new Variable(name, exponent);
}

// ---- Term ----

Expression::Term::~Term() {
    variables.RemoveAll(true);
}

// The order looks at the joined names alone, not at exponents or coefficient. The key of x is a
// prefix of that of x*y, so -1 against 'y' puts x first, and a constant precedes both. Equal does
// not mean like terms: x^2 and x^3 share the key "x", and a*b shares "ab" with a single variable
// named ab.
CompareResult Expression::Term::CompareTo(const List::Item* other) const {
    KeyCursor a(*this), b(*static_cast<const Term*>(other));
    // The test for the end is needed as well as the equality: two identical keys both reach -1 and
    // would otherwise match forever.
    while (a.Peek() >= 0 && a.Peek() == b.Peek()) {
        a.Advance();
        b.Advance();
    }
    return CompareBytes(a.Peek() - b.Peek());
}

List::Item* Expression::Term::Clone() const {
    // The guard deletes the half-made copy if Assign throws while allocating; it is cleared just
    // before the return, when the caller becomes the owner.
    Utilities::ScopeDelete<Term> copy(new Term);
    copy.object->Assign(*this);
    Term* made = copy.object;
    copy.object = nullptr;
    return made;
}

// Without the test for itself, ClearVariables would empty the source before it is read.
bool Expression::Term::Assign(const Term& src) {
    if (&src == this)
        return true;
    ClearVariables();
    coefficient = src.coefficient;
    variables.AppendCopyOf(src.variables);
    return true;
}

void Expression::Term::ClearVariables() {
    variables.RemoveAll(true);
}

void Expression::Term::InsertVariable(Variable* variable) {
    InsertSorted(variables, variable);
}

Expression::Variable* Expression::Term::FindVariable(const char* name) const {
    for (List::Item* it = variables.head; it; it = it->next) {
        auto* v = static_cast<Variable*>(it);
        if (std::strcmp(v->name, name) == 0)
            return v;
    }
    return nullptr;
}

// Walking both lists in step is enough because variables are kept sorted by name: x^2*y matches
// another x^2*y however it was built, but not x*y^2.
bool Expression::Term::IsLikeTerm(const Term& other) const {
    if (variables.count != other.variables.count)
        return false;
    const List::Item* a = variables.head;
    const List::Item* b = other.variables.head;
    for (; a && b; a = a->next, b = b->next) {
        auto* va = static_cast<const Variable*>(a);
        auto* vb = static_cast<const Variable*>(b);
        if (va->exponent != vb->exponent || std::strcmp(va->name, vb->name) != 0)
            return false;
    }
    return true;
}

// Neither operand may be this term, since its variables are cleared before the operands are read.
// A power that overflows throws with this term half built, so callers pass a scratch term. For
// example 2*x^2*y times 3*x^-2*z gives 6*y*z: the powers of x add to 0 and x is dropped.
bool Expression::Term::AssignProduct(const Term& a, const Term& b) {
    if (&a == this || &b == this)
        return false;
    ClearVariables();
    coefficient = a.coefficient * b.coefficient;
    for (List::Item* it = a.variables.head; it; it = it->next) {
        auto* v = static_cast<Variable*>(it);
        if (Variable* w = b.FindVariable(v->name)) {
            int sum = AddExponents(v->exponent, w->exponent);
            if (sum != 0)
                InsertVariable(new Variable(v->name, sum));
        } else {
            InsertVariable(new Variable(v->name, v->exponent));
        }
    }
    // Names found in both operands were settled by the first loop, including those that cancelled,
    // so this pass adds just the ones a lacks.
    for (List::Item* it = b.variables.head; it; it = it->next) {
        auto* w = static_cast<Variable*>(it);
        if (!a.FindVariable(w->name))
            InsertVariable(new Variable(w->name, w->exponent));
    }
    return true;
}

bool Expression::Term::AssignQuotient(const Term& a, const Term& b) {
    if (&a == this || &b == this)
        return false;
    ClearVariables();
    coefficient = a.coefficient / b.coefficient;
    for (List::Item* it = b.variables.head; it; it = it->next) {
        auto* w = static_cast<Variable*>(it);
        Variable* v = a.FindVariable(w->name);
        // A variable missing from the dividend counts as power 0, so 1/x gives 0 - 1 = -1. The
        // checked subtraction also catches 0 - (-2147483648), which does not fit an int.
        int e = SubtractExponents(v ? v->exponent : 0, w->exponent);
        if (e != 0)
            InsertVariable(new Variable(w->name, e));
    }
    for (List::Item* it = a.variables.head; it; it = it->next) {
        auto* v = static_cast<Variable*>(it);
        if (v->exponent != 0 && !b.FindVariable(v->name))
            InsertVariable(new Variable(v->name, v->exponent));
    }
    return true;
}

// An embedded term is not a heap object of its own, so deleting it would be invalid; it is emptied
// instead and its storage can be used again.
void Expression::Term::DeleteSelf() {
    if (!embedded_) {
        delete this;
        return;
    }
    ClearVariables();
    coefficient = 0.0;
}

// ---- Expression ----

Expression::~Expression() {
    // The own term goes with the members; only when others are linked must the list be emptied.
    if (terms.count == 1 && terms.head == &own_)
        return;
    terms.RemoveAll(true);
}

// The term inside the expression saves an allocation when it is not linked in a list. The caller
// must link the result before asking for another copy, because until then the own term still looks
// free and would be handed out twice.
Expression::Term* Expression::CopyOf(const Term& src) {
    if (own_.list || &src == &own_)
        return static_cast<Term*>(src.Clone());
    own_.Assign(src);
    return &own_;
}

void Expression::AssignZero() {
    terms.RemoveAll(true);
}

// After AssignZero the own term is free (and empty): a single term goes there.
bool Expression::AssignNumber(double x) {
    AssignZero();
    // Zero is represented by an empty list, as normal form allows no term with coefficient 0;
    // negative zero ends here too.
    if (x == 0.0)
        return true;
    own_.coefficient = x;
    terms.InsertAfter(&own_, nullptr);
    return true;
}

bool Expression::AssignOne() {
    return AssignNumber(1.0);
}

bool Expression::AssignVariable(const char* name) {
    AssignZero();
    // The name is copied after AssignZero, so it must not point into a variable this expression
    // held.
    own_.InsertVariable(new Variable(name, 1));
    own_.coefficient = 1.0;
    terms.InsertAfter(&own_, nullptr);
    return true;
}

bool Expression::Assign(const Expression& src) {
    if (&src == this)
        return true;
    AssignZero();
    // A constant (the parts of every plain number) is its coefficient alone.
    const auto* first = static_cast<const Term*>(src.terms.head);
    if (src.terms.count == 1 && first->variables.count == 0) {
        own_.coefficient = first->coefficient;
        // AssignZero left the own term without variables, so setting the coefficient completes the
        // constant.
        return terms.InsertAfter(&own_, nullptr);
    }
    for (const List::Item* it = src.terms.head; it; it = it->next) {
        // Appending at the tail keeps the source's order without comparing; the first copy fills
        // the own term and later ones go on the heap.
        terms.InsertAfter(CopyOf(*static_cast<const Term*>(it)), terms.tail);
    }
    return true;
}

// Moves the terms in their order and leaves the other expression empty. Heap terms are relinked,
// not copied, which makes this a cheap last step for results built in a local.
void Expression::TakeTerms(Expression& other) {
    if (&other == this)
        return;
    AssignZero();
    while (other.terms.head) {
        auto* t = static_cast<Term*>(other.terms.head);
        other.terms.Remove(t, false);
        if (t != &other.own_) {
            terms.InsertAfter(t, terms.tail);
            continue;
        }
        // The other's own term stays there: its coefficient and variables move into this one's,
        // which AssignZero freed and no moved term can have taken.
        own_.coefficient = t->coefficient;
        while (t->variables.head) {
            List::Item* v = t->variables.head;
            // Unlinking with false keeps the variable alive so that it can change owner, and
            // appending at the tail preserves the sorted names.
            t->variables.Remove(v, false);
            own_.variables.InsertAfter(v, own_.variables.tail);
        }
        t->coefficient = 0.0;
        terms.InsertAfter(&own_, terms.tail);
    }
}

// Scans from the head because a matching sort key is not enough: x^2 and x^3 compare equal in
// order and still are different terms.
Expression::Term* Expression::FindLikeTerm(const Term& term) const {
    for (List::Item* it = terms.head; it; it = it->next) {
        auto* t = static_cast<Term*>(it);
        if (t->IsLikeTerm(term))
            return t;
    }
    return nullptr;
}

bool Expression::AddTerm(const Term& term) {
    if (term.coefficient == 0.0)
        return true;
    if (Term* like = FindLikeTerm(term)) {
        // Changing a coefficient cannot move the term, as the order ignores it. A sum of exactly 0
        // removes the term: 3x plus -3x leaves nothing, while a rounding remainder stays as a
        // small term.
        like->coefficient += term.coefficient;
        if (like->coefficient == 0.0)
            terms.Remove(like, true);
        CHECK_NORMAL(*this);
        return true;
    }
    InsertSorted(terms, CopyOf(term));
    CHECK_NORMAL(*this);
    return true;
}

bool Expression::AddTerms(const Expression& src) {
    // A sum with itself reads the source before any term changes.
    if (&src == this) {
        Expression copy;
        copy.Assign(src);
        return AddTerms(copy);
    }
    for (List::Item* it = src.terms.head; it; it = it->next) {
        if (!AddTerm(*static_cast<Term*>(it)))
            return false;
    }
    return true;
}

// The binary operations build into a local result, so an operand may also be the result object.
bool Expression::AssignSum(const Expression& a, const Expression& b) {
    Expression result;
    result.Assign(a);
    if (!result.AddTerms(b))
        return false;
    // The target changes only here, so a failure or an exception before this point leaves it as it
    // was.
    TakeTerms(result);
    return true;
}

bool Expression::AssignDifference(const Expression& a, const Expression& b) {
    Expression result;
    result.Assign(b);
    // Negating b in place keeps its order, and adding a then gives a - b: for 3x and x, -x + 3x =
    // 2x.
    for (List::Item* it = result.terms.head; it; it = it->next) static_cast<Term*>(it)->coefficient *= -1.0;
    if (!result.AddTerms(a))
        return false;
    TakeTerms(result);
    return true;
}

bool Expression::AssignProduct(const Expression& a, const Expression& b) {
    Expression result;
    // One scratch term serves all pairs, since AddTerm copies what it keeps. For (x + 1)(x - 1)
    // the products -x and x cancel inside result, leaving x^2 and -1.
    Term p;
    for (List::Item* s = a.terms.head; s; s = s->next) {
        for (List::Item* t = b.terms.head; t; t = t->next) {
            // Each term a product makes is one step of the work budget; past it the product stops.
            if (!Utilities::WorkBudget::Charge())
                return false;
            p.AssignProduct(*static_cast<Term*>(s), *static_cast<Term*>(t));
            // Nonzero factors can still underflow to 0, such as 1e-200 times 1e-200.
            if (p.coefficient == 0.0)
                continue;
            if (!result.AddTerm(p))
                return false;
        }
    }
    TakeTerms(result);
    return true;
}

bool Expression::AssignTermProduct(const Term& term, const Expression& b) {
    Expression left;
    left.terms.InsertAfter(term.Clone(), nullptr);
    return AssignProduct(left, b);
}

// Zero divided by anything is zero, tested before the divisor is looked at. Otherwise the divisor
// must have exactly one term; if not, this becomes zero and the answer is false. For example (6x^2
// + 4x)/(2x) gives 3x + 2.
bool Expression::AssignQuotient(const Expression& a, const Expression& b) {
    Expression result;
    if (a.terms.count == 0) {
        AssignZero();
        return true;
    }
    if (b.terms.count != 1) {
        AssignZero();
        return false;
    }
    // The reference stays valid even when b is this expression, because nothing here changes
    // before TakeTerms.
    const Term& divisor = *static_cast<Term*>(b.terms.head);
    Term q;
    for (List::Item* s = a.terms.head; s; s = s->next) {
        q.AssignQuotient(*static_cast<Term*>(s), divisor);
        if (!result.AddTerm(q))
            return false;
    }
    TakeTerms(result);
    return true;
}

// Compares position by position with exact doubles, so a NaN coefficient makes an expression
// unequal even to itself.
bool Expression::IsEqual(const Expression& other) const {
    if (terms.count != other.terms.count)
        return false;
    for (const List::Item *a = terms.head, *b = other.terms.head; a && b; a = a->next, b = b->next) {
        auto* ta = static_cast<const Term*>(a);
        auto* tb = static_cast<const Term*>(b);
        if (ta->coefficient != tb->coefficient || !ta->IsLikeTerm(*tb))
            return false;
    }
    return true;
}

bool Expression::IsNormal() const {
    if (!terms.IsConsistent())
        return false;
    for (const List::Item* it = terms.head; it; it = it->next) {
        auto* t = static_cast<const Term*>(it);
        if (t->coefficient == 0.0 || !t->variables.IsConsistent())
            return false;
        for (const List::Item* v = t->variables.head; v && v->next; v = v->next) {
            // Strictly ascending names also rule out the same variable appearing twice in a term.
            if (v->CompareTo(v->next) != Utilities::LessThan)
                return false;
        }
        // Like terms need not be neighbours, since unlike terms with the same key may stand
        // between them; so all later terms are checked.
        for (const List::Item* u = it->next; u; u = u->next) {
            if (t->IsLikeTerm(*static_cast<const Term*>(u)))
                return false;
        }
        // Equal keys are allowed here, as for x and x^2; only a descending pair breaks the order.
        if (it->next && it->CompareTo(it->next) == Utilities::GreaterThan)
            return false;
    }
    return true;
}

}  // namespace ScalarAlgebra
