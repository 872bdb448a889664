// Polynomial coefficients on the product table: variables numbered in name order, terms as runs of
// (variable, power), their products summed per result blade in a hashed table, and the reverse by sign.
#include "geometry/symbolic_product.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "containers/work_budget.h"
#include "geometry/blade_table.h"
#include "scalar/exponent_range.h"

namespace GeometricAlgebra {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

using Mask = std::uint64_t;

// A variable and its power in a term; a term's variables stand in name order.
struct Power {
    int variable;
    int exponent;
};

// A term of an operand's coefficient: its number and its powers at powers[first, first + count).
struct OperandTerm {
    double coefficient;
    std::uint32_t first;
    std::uint32_t count;
};

// A blade of an operand: its bit set and its terms at terms[first, first + count).
struct OperandBlade {
    Mask blade;
    std::uint32_t first;
    std::uint32_t count;
};

// The names of the variables of both operands, sorted; a variable is its index.
class VariableNames {
  public:
    void Collect(const Expression& e) {
        for (const List::Item* it = e.terms.head; it; it = it->next) {
            for (const List::Item* v = static_cast<const Expression::Term*>(it)->variables.head; v; v = v->next)
                names_.push_back(static_cast<const Expression::Variable*>(v)->name);
        }
    }
    void Sort() {
        auto less = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
        auto same = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
        std::sort(names_.begin(), names_.end(), less);
        names_.erase(std::unique(names_.begin(), names_.end(), same), names_.end());
    }
    int IndexOf(const char* name) const {
        auto it = std::lower_bound(names_.begin(), names_.end(), name,
                                   [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        return static_cast<int>(it - names_.begin());
    }
    const char* operator[](int i) const { return names_[static_cast<std::size_t>(i)]; }

  private:
    std::vector<const char*> names_;
};

// The operands numbered: vectors in name order, blades as bit sets, coefficients as runs of powers.
struct Operands {
    std::vector<const Vector*> vectors;
    VariableNames names;
    std::vector<OperandBlade> x, y;
    std::vector<OperandTerm> terms;
    std::vector<Power> powers;
};

// The bit sets of the blades of m; false when a blade is not canonical with distinct vectors, a
// vector is composite or has no name, or there are more vectors than bits.
bool BitSetsOf(const SumOfBlades& m, const std::vector<const Vector*>& vectors, std::vector<OperandBlade>& out) {
    for (const List::Item* it = m.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        Mask mask = 0;
        int previous = -1;
        for (const List::Item* v = blade->vectors.head; v; v = v->next) {
            const char* name = static_cast<const Vector*>(v)->Name();
            if (*name == '\0')
                return false;
            int i = IndexOfVectorName(vectors, name);
            if (i <= previous)
                return false;
            previous = i;
            mask |= Mask(1) << i;
        }
        out.push_back({mask, 0, 0});
    }
    return true;
}

bool Number(const SumOfBlades& X, const SumOfBlades& Y, Operands& out) {
    if (!CollectVectorsByName({&X, &Y}, out.vectors) ||
        out.vectors.size() > static_cast<std::size_t>(BladeTable::kMaxVectors)) {
        return false;
    }
    out.x.reserve(static_cast<std::size_t>(X.blades.count));
    out.y.reserve(static_cast<std::size_t>(Y.blades.count));
    if (!BitSetsOf(X, out.vectors, out.x) || !BitSetsOf(Y, out.vectors, out.y))
        return false;
    for (const SumOfBlades* m : {&X, &Y}) {
        for (const List::Item* it = m->blades.head; it; it = it->next) {
            const RationalExpression& c = static_cast<const Blade*>(it)->coefficient;
            if (!c.HasUnitDenominator())
                return false;
            out.names.Collect(c.numerator);
        }
    }
    out.names.Sort();
    for (int side = 0; side < 2; ++side) {
        const SumOfBlades& m = side == 0 ? X : Y;
        std::vector<OperandBlade>& blades = side == 0 ? out.x : out.y;
        std::size_t k = 0;
        for (const List::Item* it = m.blades.head; it; it = it->next, ++k) {
            const Expression& top = static_cast<const Blade*>(it)->coefficient.numerator;
            blades[k].first = static_cast<std::uint32_t>(out.terms.size());
            blades[k].count = static_cast<std::uint32_t>(top.terms.count);
            for (const List::Item* t = top.terms.head; t; t = t->next) {
                const auto* term = static_cast<const Expression::Term*>(t);
                out.terms.push_back({term->coefficient, static_cast<std::uint32_t>(out.powers.size()),
                                     static_cast<std::uint32_t>(term->variables.count)});
                for (const List::Item* v = term->variables.head; v; v = v->next) {
                    const auto* variable = static_cast<const Expression::Variable*>(v);
                    out.powers.push_back({out.names.IndexOf(variable->name), variable->exponent});
                }
            }
        }
    }
    return true;
}

// A sum of one result blade and one term (a run of powers), hashed by both.
struct Sum {
    Mask blade;
    std::uint32_t first;
    std::uint32_t count;
    std::uint64_t hash;
    double value;
};

std::uint64_t HashOf(const Power* powers, std::size_t count) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i < count; ++i) {
        h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(powers[i].variable)) << 32) ^
             static_cast<std::uint32_t>(powers[i].exponent);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    }
    return h;
}

std::uint64_t Mix(std::uint64_t h, Mask blade) {
    h ^= blade + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 31);
}

// The sums of the product: an open-addressing index of (blade, term) into the sums, the powers of
// every term met kept once.
class Sums {
  public:
    explicit Sums(std::size_t expected) {
        std::size_t size = 16;
        while (size < 2 * expected) size *= 2;
        slots_.assign(size, -1);
        sums_.reserve(expected);
    }

    void Add(Mask blade, const Power* powers, std::size_t count, std::uint64_t termHash, double value) {
        const std::uint64_t h = Mix(termHash, blade);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t at = h & mask;; at = (at + 1) & mask) {
            int slot = slots_[at];
            if (slot < 0) {
                slots_[at] = static_cast<int>(sums_.size());
                sums_.push_back({blade, static_cast<std::uint32_t>(powers_.size()),
                                 static_cast<std::uint32_t>(count), h, value});
                powers_.insert(powers_.end(), powers, powers + count);
                if (2 * sums_.size() > slots_.size())
                    Grow();
                return;
            }
            Sum& s = sums_[static_cast<std::size_t>(slot)];
            if (s.hash == h && s.blade == blade && s.count == count &&
                std::equal(powers, powers + count, powers_.begin() + s.first,
                           [](const Power& a, const Power& b) {
                               return a.variable == b.variable && a.exponent == b.exponent;
                           })) {
                s.value += value;
                return;
            }
        }
    }

    std::vector<Sum>& sums() { return sums_; }
    const std::vector<Power>& powers() const { return powers_; }

  private:
    void Grow() {
        std::vector<int> larger(2 * slots_.size(), -1);
        std::size_t mask = larger.size() - 1;
        for (std::size_t k = 0; k < sums_.size(); ++k) {
            std::size_t at = sums_[k].hash & mask;
            while (larger[at] >= 0) at = (at + 1) & mask;
            larger[at] = static_cast<int>(k);
        }
        slots_.swap(larger);
    }

    std::vector<int> slots_;
    std::vector<Sum> sums_;
    std::vector<Power> powers_;
};

// The powers of the product of two terms (variables in name order, powers of 0 left out).
std::size_t MultiplyPowers(const Power* a, std::size_t na, const Power* b, std::size_t nb, Power* out) {
    std::size_t i = 0, j = 0, k = 0;
    while (i < na || j < nb) {
        if (j == nb || (i < na && a[i].variable < b[j].variable)) {
            out[k++] = a[i++];
        } else if (i == na || b[j].variable < a[i].variable) {
            out[k++] = b[j++];
        } else {
            int e = ScalarAlgebra::AddExponents(a[i].exponent, b[j].exponent);
            if (e != 0)
                out[k++] = {a[i].variable, e};
            ++i;
            ++j;
        }
    }
    return k;
}

// The sort-key order of two terms: their variable names concatenated, compared byte by byte, as
// Expression::Term compares them (powers play no part).
int CompareKeys(const VariableNames& names, const Power* a, std::size_t na, const Power* b, std::size_t nb) {
    std::size_t i = 0, j = 0;
    const char* p = na ? names[a[0].variable] : nullptr;
    const char* q = nb ? names[b[0].variable] : nullptr;
    for (;;) {
        while (p && *p == '\0') p = ++i < na ? names[a[i].variable] : nullptr;
        while (q && *q == '\0') q = ++j < nb ? names[b[j].variable] : nullptr;
        int x = p ? static_cast<unsigned char>(*p) : -1;
        int y = q ? static_cast<unsigned char>(*q) : -1;
        if (x != y || x < 0)
            return x - y;
        ++p;
        ++q;
    }
}

// The terms of each result blade in sort-key order, and whether that order is decided by the keys
// alone (no two terms of one blade share a key); sums of 0 left out. False when a sum is not finite.
bool OrderTerms(Sums& sums, const VariableNames& names, std::vector<std::size_t>& order, bool& decided) {
    std::vector<Sum>& all = sums.sums();
    const std::vector<Power>& powers = sums.powers();
    order.clear();
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (!std::isfinite(all[k].value))
            return false;
        if (all[k].value != 0.0)
            order.push_back(k);
    }
    auto compare = [&](std::size_t a, std::size_t b) {
        const Sum& s = all[a];
        const Sum& t = all[b];
        return CompareKeys(names, powers.data() + s.first, s.count, powers.data() + t.first, t.count);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (all[a].blade != all[b].blade)
            return all[a].blade < all[b].blade;
        return compare(a, b) < 0;
    });
    decided = true;
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (all[order[k]].blade == all[order[k - 1]].blade && compare(order[k - 1], order[k]) == 0)
            decided = false;
    }
    return true;
}

// Appends a term of the given number and powers to e, whose terms it follows in sort-key order.
void AppendTerm(Expression& e, double coefficient, const Power* powers, std::size_t count,
                const VariableNames& names) {
    auto* term = new Expression::Term;
    e.terms.InsertAfter(term, e.terms.tail);
    term->coefficient = coefficient;
    for (std::size_t i = 0; i < count; ++i) {
        term->variables.InsertAfter(new Expression::Variable(names[powers[i].variable], powers[i].exponent),
                                    term->variables.tail);
    }
}

// The table for the vectors: a local orthogonal one, or the cached one of a non-orthogonal metric
// (previous takes the vectors it held).
BladeTable* TableFor(const std::vector<const Vector*>& vectors, std::vector<double>& gram, bool orthogonal,
                     BladeTable& local, std::shared_ptr<BladeTable>& shared,
                     std::vector<const Vector*>& previous) {
    if (orthogonal) {
        local.gram.swap(gram);
        local.vectors = vectors;
        return &local;
    }
    shared = CachedNonOrthogonalTable(vectors, gram, &previous);
    return shared.get();
}

// Whether the terms of e are in an order the sort key decides alone (no two neighbours of one key).
bool KeyOrdered(const Expression& e) {
    for (const List::Item* it = e.terms.head; it && it->next; it = it->next) {
        if (it->CompareTo(it->next) == Utilities::EqualTo)
            return false;
    }
    return true;
}

// The result from its sums: the terms of each blade in sort-key order, the blades in theirs; false
// (r untouched) when a sum is not finite or the sort key does not decide the order of the terms.
bool AssignSums(SumOfBlades& r, const Operands& operands, Sums& sums) {
    std::vector<std::size_t> order;
    bool decided = true;
    if (!OrderTerms(sums, operands.names, order, decided) || !decided)
        return false;
    // One entry per result blade: the first of its run of terms in order.
    const std::vector<Sum>& all = sums.sums();
    std::vector<std::pair<Mask, std::size_t>> entries;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || all[order[k]].blade != all[order[k - 1]].blade)
            entries.emplace_back(all[order[k]].blade, k);
    }
    const std::vector<Power>& summed = sums.powers();
    return AssignBitSetBladesWith(r, operands.vectors, entries, [&](std::size_t k, RationalExpression& coefficient) {
        const Mask blade = all[order[k]].blade;
        for (; k < order.size() && all[order[k]].blade == blade; ++k) {
            // So is each term of the result: the budget sees the memory it takes.
            if (!Utilities::WorkBudget::Charge())
                return false;
            const Sum& s = all[order[k]];
            AppendTerm(coefficient.numerator, s.value, summed.data() + s.first, s.count, operands.names);
        }
        return true;
    });
}

// The reverse in a metric that is not symmetric, through the rewritten reverses of the basis blades
// of the metric's table: each blade's terms times the numbers of its reverse, summed per result blade.
bool ReverseByRewriting(SumOfBlades& m) {
    SumOfBlades none;
    Operands operands;
    if (!Number(m, none, operands))
        return false;
    std::vector<double> gram;
    bool orthogonal = true;
    if (!GramOf(operands.vectors, gram, orthogonal) || orthogonal)
        return false;
    std::vector<const Vector*> previous;
    std::shared_ptr<BladeTable> table = CachedNonOrthogonalTable(operands.vectors, gram, &previous);
    struct Release {
        BladeTable* table;
        std::vector<const Vector*>& previous;
        ~Release() { table->vectors.swap(previous); }
    } release{table.get(), previous};
    if (!table->rewritten)
        return false;
    Sums sums(operands.terms.size());
    const Power* powers = operands.powers.data();
    for (const OperandBlade& a : operands.x) {
        if (a.count == 0)
            continue;
        const std::vector<BladeTerm>& reverse = table->Reverse(a.blade);
        for (std::uint32_t s = a.first; s < a.first + a.count; ++s) {
            if (!Utilities::WorkBudget::Charge())
                return false;
            const OperandTerm& term = operands.terms[s];
            const std::uint64_t hash = HashOf(powers + term.first, term.count);
            for (const BladeTerm& t : reverse) {
                const double value =
                    t.weight == 1.0 ? term.coefficient : t.weight == -1.0 ? -term.coefficient : term.coefficient * t.weight;
                sums.Add(t.blade, powers + term.first, term.count, hash, value);
            }
        }
    }
    if (Utilities::WorkBudget::Stopped() != Utilities::WorkBudget::NOT_STOPPED)
        return false;
    SumOfBlades result;
    if (!AssignSums(result, operands, sums))
        return false;
    m.TakeBlades(result);
    return true;
}

// ---- The product on orthogonal vectors in the rewriting's own order of operations ----
//
// Where the sort key leaves the order of a coefficient's terms open, that order is the history of its
// sums and products: a new term goes just before the first term whose key is not smaller. The
// polynomials below make every sum and product of the rewriting on orthogonal vectors, in its order:
// the operands' blades as sequences (the last blade first), the products of every pair with the
// cancellations of equal vectors, like sequences summed as they come (the newest sequence first), and
// each sequence back as a blade summed into the result. So their terms, numbers and orders are the
// rewriting's, rounding included.

// A term: its powers at pool[first, first + count) and its number.
struct OrderedTerm {
    std::uint32_t first;
    std::uint32_t count;
    double coefficient;
};
using OrderedPolynomial = std::vector<OrderedTerm>;

class OrderedArithmetic {
  public:
    using Coefficient = OrderedPolynomial;
    OrderedArithmetic(const VariableNames& names, std::vector<Power>& pool) : names_(names), pool_(pool) {}

    static bool IsZero(const OrderedPolynomial& c) { return c.empty(); }
    static bool One(OrderedPolynomial& c) {
        c.assign(1, {0, 0, 1.0});
        return true;
    }

    // Expression::AddTerm: a like term takes the sum (and leaves at 0), a new one goes before the
    // first term whose key is not smaller.
    void AddTerm(OrderedPolynomial& e, const OrderedTerm& t) const {
        if (t.coefficient == 0.0)
            return;
        for (std::size_t k = 0; k < e.size(); ++k) {
            if (Like(e[k], t)) {
                e[k].coefficient += t.coefficient;
                if (e[k].coefficient == 0.0)
                    e.erase(e.begin() + static_cast<std::ptrdiff_t>(k));
                return;
            }
        }
        std::size_t at = 0;
        while (at < e.size() && Key(e[at], t) < 0) ++at;
        e.insert(e.begin() + static_cast<std::ptrdiff_t>(at), t);
    }

    // a * b of two polynomials over the denominator 1: the terms' products added one by one, then
    // each divided by the denominator 1 into a new polynomial, as the quotient does.
    bool Product(const OrderedPolynomial& a, const OrderedPolynomial& b, OrderedPolynomial& out) {
        OrderedPolynomial product;
        for (const OrderedTerm& s : a) {
            for (const OrderedTerm& t : b) {
                if (!Utilities::WorkBudget::Charge())
                    return false;
                const double c = s.coefficient * t.coefficient;
                OrderedTerm p = Multiply(s, t, c);
                if (c == 0.0)
                    continue;
                AddTerm(product, p);
            }
        }
        Divide(product, out);
        return true;
    }

    // c times a number.
    bool Scale(const OrderedPolynomial& c, double x, OrderedPolynomial& out) {
        if (x == 0.0) {
            out.clear();
            return true;
        }
        OrderedPolynomial number{{0, 0, x}};
        return Product(c, number, out);
    }

    // a + b over the denominator 1: a times 1, 1 times b added into it, then divided by 1.
    bool Sum(const OrderedPolynomial& a, const OrderedPolynomial& b, OrderedPolynomial& out) {
        if (a.empty() || b.empty()) {
            out = a.empty() ? b : a;
            return true;
        }
        OrderedPolynomial p1, p2;
        for (const OrderedTerm& s : a) {
            if (!Utilities::WorkBudget::Charge())
                return false;
            AddTerm(p1, {s.first, s.count, s.coefficient * 1.0});
        }
        for (const OrderedTerm& t : b) {
            if (!Utilities::WorkBudget::Charge())
                return false;
            AddTerm(p2, {t.first, t.count, 1.0 * t.coefficient});
        }
        for (const OrderedTerm& t : p2) AddTerm(p1, t);
        Divide(p1, out);
        return true;
    }

  private:
    void Divide(const OrderedPolynomial& e, OrderedPolynomial& out) const {
        OrderedPolynomial q;
        for (const OrderedTerm& t : e) AddTerm(q, {t.first, t.count, t.coefficient / 1.0});
        out.swap(q);
    }

    OrderedTerm Multiply(const OrderedTerm& s, const OrderedTerm& t, double c) {
        // The product's run goes past every run before it, so reading them while writing it is safe
        // once the pool has grown (which may move it).
        const std::size_t first = pool_.size();
        pool_.resize(first + s.count + t.count);
        const Power* base = pool_.data();
        std::size_t count =
            MultiplyPowers(base + s.first, s.count, base + t.first, t.count, pool_.data() + first);
        pool_.resize(first + count);
        return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), c};
    }

    bool Like(const OrderedTerm& a, const OrderedTerm& b) const {
        if (a.count != b.count)
            return false;
        for (std::uint32_t k = 0; k < a.count; ++k) {
            const Power& x = pool_[a.first + k];
            const Power& y = pool_[b.first + k];
            if (x.variable != y.variable || x.exponent != y.exponent)
                return false;
        }
        return true;
    }

    int Key(const OrderedTerm& a, const OrderedTerm& b) const {
        return CompareKeys(names_, pool_.data() + a.first, a.count, pool_.data() + b.first, b.count);
    }

    const VariableNames& names_;
    std::vector<Power>& pool_;
};

// The same steps on quotients: the coefficients' own arithmetic, in the same order.
class RationalArithmetic {
  public:
    using Coefficient = RationalExpression;
    static bool IsZero(const RationalExpression& c) { return c.EqualsNumber(0.0); }
    static bool Product(const RationalExpression& a, const RationalExpression& b, RationalExpression& out) {
        return out.AssignProduct(a, b);
    }
    static bool Scale(const RationalExpression& c, double x, RationalExpression& out) {
        return out.AssignProduct(c, RationalExpression(x));
    }
    static bool Sum(const RationalExpression& a, const RationalExpression& b, RationalExpression& out) {
        return out.AssignSum(a, b);
    }
    static bool One(RationalExpression& c) { return c.AssignNumber(1.0); }
};

// A sequence of vectors (indexes) with its coefficient.
template <typename Coefficient>
struct VersorInOrder {
    std::vector<int> vectors;
    Coefficient coefficient;
    bool live = true;
};

// Cancels equal vectors as the rewriting does, each cancellation multiplying by q . q and by the sign
// of the vectors between; false when a null vector meets itself (the sequence is 0) or the budget
// stops the work (stopped set).
template <typename Arithmetic>
bool CancelInOrder(std::vector<int>& v, const std::vector<double>& gram, std::size_t n, Arithmetic& arithmetic,
                   typename Arithmetic::Coefficient& c, bool& stopped) {
    for (;;) {
        bool changed = false;
        for (std::size_t q = 0; q < v.size() && !changed; ++q) {
            int between = 0;
            for (std::size_t t = q + 1; t < v.size(); ++t) {
                const std::size_t iq = static_cast<std::size_t>(v[q]), it = static_cast<std::size_t>(v[t]);
                if (v[t] == v[q]) {
                    const double x = gram[iq * n + iq];
                    if (x == 0.0)
                        return false;
                    typename Arithmetic::Coefficient scaled;
                    if (!arithmetic.Scale(c, x, scaled) ||
                        !arithmetic.Scale(scaled, between % 2 != 0 ? -1.0 : 1.0, c)) {
                        stopped = true;
                        return false;
                    }
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(t));
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(q));
                    changed = true;
                    break;
                }
                if (gram[iq * n + it] != 0.0)
                    break;
                ++between;
            }
        }
        if (!changed)
            return true;
    }
}

// The operand's blades as sequences, the last blade first, each coefficient (set by coefficient(k,
// c) for the k-th blade) multiplied by 1 once per vector after the first (the rewriting builds q ^ R
// as q R); blades of coefficient 0 left out.
template <typename Arithmetic, typename SetCoefficient>
bool VersorsOf(const std::vector<OperandBlade>& blades, Arithmetic& arithmetic, SetCoefficient coefficient,
               std::vector<VersorInOrder<typename Arithmetic::Coefficient>>& out) {
    typename Arithmetic::Coefficient one;
    if (!arithmetic.One(one))
        return false;
    for (std::size_t k = blades.size(); k-- > 0;) {
        VersorInOrder<typename Arithmetic::Coefficient> v;
        for (Mask bits = blades[k].blade; bits; bits &= bits - 1) v.vectors.push_back(__builtin_ctzll(bits));
        if (!coefficient(k, v.coefficient))
            return false;
        for (std::size_t j = 1; j < v.vectors.size(); ++j) {
            typename Arithmetic::Coefficient c;
            if (!arithmetic.Product(one, v.coefficient, c))
                return false;
            v.coefficient = c;
        }
        if (!arithmetic.IsZero(v.coefficient))
            out.push_back(v);
    }
    return true;
}

// X Y on orthogonal vectors from the operands' sequences (px, py) into blades by bit set; false when
// the budget stops it.
template <typename Arithmetic>
bool ProductInOrder(Arithmetic& arithmetic, const std::vector<VersorInOrder<typename Arithmetic::Coefficient>>& px,
                    const std::vector<VersorInOrder<typename Arithmetic::Coefficient>>& py,
                    const std::vector<double>& gram, std::size_t n,
                    std::map<Mask, typename Arithmetic::Coefficient>& result) {
    using Coefficient = typename Arithmetic::Coefficient;
    std::vector<VersorInOrder<Coefficient>> products;
    std::map<std::vector<int>, std::size_t> live;
    for (const auto& a : px) {
        for (const auto& b : py) {
            VersorInOrder<Coefficient> p;
            if (!arithmetic.Product(a.coefficient, b.coefficient, p.coefficient))
                return false;
            p.vectors = a.vectors;
            p.vectors.insert(p.vectors.end(), b.vectors.begin(), b.vectors.end());
            bool stopped = false;
            if (!CancelInOrder(p.vectors, gram, n, arithmetic, p.coefficient, stopped)) {
                if (stopped)
                    return false;
                continue;
            }
            if (arithmetic.IsZero(p.coefficient))
                continue;
            auto found = live.find(p.vectors);
            if (found != live.end()) {
                auto& f = products[found->second];
                Coefficient sum;
                if (!arithmetic.Sum(f.coefficient, p.coefficient, sum))
                    return false;
                f.coefficient = sum;
                if (arithmetic.IsZero(f.coefficient)) {
                    f.live = false;
                    live.erase(found);
                }
                continue;
            }
            live.emplace(p.vectors, products.size());
            products.push_back(p);
        }
    }
    // Back as blades, the newest sequence first: p R = p ^ R on orthogonal vectors, R's coefficient
    // times 1 and by the sign of p's place among R's vectors; each summed into the result times 1.
    Coefficient one;
    if (!arithmetic.One(one))
        return false;
    for (auto it = products.rbegin(); it != products.rend(); ++it) {
        if (!it->live)
            continue;
        const std::vector<int>& v = it->vectors;
        Coefficient c = it->coefficient;
        Mask mask = 0;
        for (std::size_t j = v.size(); j-- > 0;) {
            const Mask bit = Mask(1) << v[j];
            if (mask & bit)
                return false;  // a vector left twice: not a product of orthogonal vectors
            if (j + 1 < v.size()) {
                Coefficient scaled;
                if (!arithmetic.Product(one, c, scaled))
                    return false;
                c = scaled;
                if (__builtin_popcountll(mask & (bit - 1)) % 2 != 0) {
                    if (!arithmetic.Scale(c, -1.0, scaled))
                        return false;
                    c = scaled;
                }
            }
            mask |= bit;
        }
        if (arithmetic.IsZero(c))
            continue;
        auto found = result.find(mask);
        if (found == result.end()) {
            result.emplace(mask, c);
            continue;
        }
        Coefficient added, sum;
        if (!arithmetic.Scale(c, 1.0, added) || !arithmetic.Sum(found->second, added, sum))
            return false;
        if (arithmetic.IsZero(sum)) {
            result.erase(found);
        } else {
            found->second = sum;
        }
    }
    return true;
}

// The blades of the map (bit set to coefficient) in sort-key order into r, each coefficient made by
// fill(its coefficient in the map, the blade's coefficient).
template <typename Coefficient, typename Fill>
bool AssignMappedBlades(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                        const std::map<Mask, Coefficient>& result, Fill fill) {
    std::vector<std::pair<Mask, std::size_t>> entries;
    std::vector<const Coefficient*> coefficients;
    for (const auto& blade : result) {
        entries.emplace_back(blade.first, coefficients.size());
        coefficients.push_back(&blade.second);
    }
    return AssignBitSetBladesWith(r, vectors, entries, [&](std::size_t k, RationalExpression& coefficient) {
        return fill(*coefficients[k], coefficient);
    });
}

// X Y on orthogonal vectors with polynomial coefficients; false (r untouched) when the budget stops it.
bool AssignProductInOrder(SumOfBlades& r, Operands& operands, const std::vector<double>& gram) {
    std::vector<Power>& pool = operands.powers;
    OrderedArithmetic arithmetic(operands.names, pool);
    std::vector<VersorInOrder<OrderedPolynomial>> px, py;
    for (int side = 0; side < 2; ++side) {
        const std::vector<OperandBlade>& blades = side == 0 ? operands.x : operands.y;
        auto coefficient = [&](std::size_t k, OrderedPolynomial& c) {
            for (std::uint32_t t = blades[k].first; t < blades[k].first + blades[k].count; ++t) {
                const OperandTerm& term = operands.terms[t];
                c.push_back({term.first, term.count, term.coefficient});
            }
            return true;
        };
        if (!VersorsOf(blades, arithmetic, coefficient, side == 0 ? px : py))
            return false;
    }
    std::map<Mask, OrderedPolynomial> result;
    if (!ProductInOrder(arithmetic, px, py, gram, operands.vectors.size(), result))
        return false;
    return AssignMappedBlades(r, operands.vectors, result,
                              [&](const OrderedPolynomial& p, RationalExpression& coefficient) {
                                  for (const OrderedTerm& t : p) {
                                      if (!Utilities::WorkBudget::Charge())
                                          return false;
                                      AppendTerm(coefficient.numerator, t.coefficient, pool.data() + t.first,
                                                 t.count, operands.names);
                                  }
                                  return true;
                              });
}

// X Y on orthogonal vectors with any coefficients (quotients among them), by the rewriting's steps on
// the coefficients themselves; false (r untouched) for other operands or when the budget stops it.
bool AssignRationalProductInOrder(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    std::vector<const Vector*> vectors;
    std::vector<OperandBlade> x, y;
    if (!CollectVectorsByName({&X, &Y}, vectors) || vectors.size() > static_cast<std::size_t>(BladeTable::kMaxVectors) ||
        !BitSetsOf(X, vectors, x) || !BitSetsOf(Y, vectors, y)) {
        return false;
    }
    std::vector<double> gram;
    bool orthogonal = true;
    if (!GramOf(vectors, gram, orthogonal) || !orthogonal)
        return false;
    RationalArithmetic arithmetic;
    std::vector<VersorInOrder<RationalExpression>> px, py;
    for (int side = 0; side < 2; ++side) {
        std::vector<const RationalExpression*> coefficients;
        for (const List::Item* it = (side == 0 ? X : Y).blades.head; it; it = it->next)
            coefficients.push_back(&static_cast<const Blade*>(it)->coefficient);
        auto coefficient = [&](std::size_t k, RationalExpression& c) { return c.Assign(*coefficients[k]); };
        if (!VersorsOf(side == 0 ? x : y, arithmetic, coefficient, side == 0 ? px : py))
            return false;
    }
    std::map<Mask, RationalExpression> result;
    if (!ProductInOrder(arithmetic, px, py, gram, vectors.size(), result))
        return false;
    return AssignMappedBlades(r, vectors, result, [](const RationalExpression& c, RationalExpression& coefficient) {
        return coefficient.Assign(c);
    });
}

// The reverse on orthogonal vectors by the rewriting's own steps on each coefficient: the blade as a
// sequence (times 1 once per vector after the first), the sequence reversed and back as a blade (times
// 1 per vector again and by the sign of each one's place). The blades stay distinct, so nothing is
// summed; blades of coefficient 0 are left out.
bool ReverseInOrder(SumOfBlades& m, const std::vector<const Vector*>& vectors,
                    const std::vector<OperandBlade>& blades) {
    RationalArithmetic arithmetic;
    RationalExpression one;
    if (!arithmetic.One(one))
        return false;
    std::vector<std::pair<Mask, std::size_t>> entries;
    std::vector<RationalExpression> coefficients(blades.size());
    std::size_t k = 0;
    for (const List::Item* it = m.blades.head; it; it = it->next, ++k) {
        RationalExpression& c = coefficients[k];
        if (!c.Assign(static_cast<const Blade*>(it)->coefficient))
            return false;
        std::vector<int> v;
        for (Mask bits = blades[k].blade; bits; bits &= bits - 1) v.push_back(__builtin_ctzll(bits));
        RationalExpression scaled;
        for (std::size_t j = 1; j < v.size(); ++j) {
            if (!arithmetic.Product(one, c, scaled) || !c.Assign(scaled))
                return false;
        }
        if (arithmetic.IsZero(c))
            continue;
        Mask mask = 0;
        for (std::size_t j = 0; j < v.size(); ++j) {
            // The reversed sequence from its last vector (the blade's first) outwards.
            const Mask bit = Mask(1) << v[j];
            if (j > 0) {
                if (!arithmetic.Product(one, c, scaled) || !c.Assign(scaled))
                    return false;
                if (__builtin_popcountll(mask & (bit - 1)) % 2 != 0 &&
                    (!arithmetic.Scale(c, -1.0, scaled) || !c.Assign(scaled))) {
                    return false;
                }
            }
            mask |= bit;
        }
        if (!arithmetic.IsZero(c))
            entries.emplace_back(mask, k);
    }
    SumOfBlades result;
    if (!AssignBitSetBladesWith(result, vectors, entries, [&](std::size_t j, RationalExpression& coefficient) {
            return coefficient.Assign(coefficients[j]);
        })) {
        return false;
    }
    m.TakeBlades(result);
    return true;
}

}  // namespace

bool AssignTableGeometricProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    Operands operands;
    if (!Number(X, Y, operands))
        return AssignRationalProductInOrder(r, X, Y);
    std::vector<double> gram;
    bool orthogonal = true;
    if (!GramOf(operands.vectors, gram, orthogonal))
        return false;
    BladeTable local;
    std::shared_ptr<BladeTable> shared;
    std::vector<const Vector*> previous;
    BladeTable* table = TableFor(operands.vectors, gram, orthogonal, local, shared, previous);
    if (!table)
        return false;
    // The table reads the caller's vectors only for this call; those it held before come back after.
    struct Release {
        BladeTable* table;
        std::vector<const Vector*>& previous;
        ~Release() { table->vectors.swap(previous); }
    } release{table, previous};

    std::size_t pairs = 0;
    for (const OperandBlade& a : operands.x) {
        for (const OperandBlade& b : operands.y) pairs += static_cast<std::size_t>(a.count) * b.count;
    }
    Sums sums(pairs);
    std::vector<Power> product;
    const std::vector<OperandTerm>& terms = operands.terms;
    const Power* powers = operands.powers.data();
    for (const OperandBlade& a : operands.x) {
        for (const OperandBlade& b : operands.y) {
            if (a.count == 0 || b.count == 0)
                continue;
            const std::vector<BladeTerm>& expansion = table->Product(a.blade, b.blade);
            for (std::uint32_t s = a.first; s < a.first + a.count; ++s) {
                const OperandTerm& ts = terms[s];
                for (std::uint32_t u = b.first; u < b.first + b.count; ++u) {
                    // Each term a product makes is one step of the work budget.
                    if (!Utilities::WorkBudget::Charge())
                        return false;
                    const OperandTerm& tu = terms[u];
                    product.resize(ts.count + tu.count);
                    std::size_t count =
                        MultiplyPowers(powers + ts.first, ts.count, powers + tu.first, tu.count, product.data());
                    const double c = ts.coefficient * tu.coefficient;
                    if (c == 0.0)
                        continue;
                    const std::uint64_t hash = HashOf(product.data(), count);
                    for (const BladeTerm& t : expansion) {
                        const double value = t.weight == 1.0 ? c : t.weight == -1.0 ? -c : c * t.weight;
                        sums.Add(t.blade, product.data(), count, hash, value);
                    }
                }
            }
        }
    }
    // A rewritten product stopped by the budget is empty: the budget tells.
    if (Utilities::WorkBudget::Stopped() != Utilities::WorkBudget::NOT_STOPPED)
        return false;
    if (AssignSums(r, operands, sums))
        return true;
    // The sort key leaves the order of some terms open, or a sum is not finite: on orthogonal vectors
    // the products are made again in the rewriting's own order.
    return orthogonal && Utilities::WorkBudget::Stopped() == Utilities::WorkBudget::NOT_STOPPED &&
           AssignProductInOrder(r, operands, table->gram);
}

bool ReverseOnTable(SumOfBlades& m) {
    std::vector<const Vector*> vectors;
    std::vector<OperandBlade> blades;
    if (!CollectVectorsByName({&m}, vectors) || vectors.size() > static_cast<std::size_t>(BladeTable::kMaxVectors) ||
        !BitSetsOf(m, vectors, blades)) {
        return false;
    }
    // The rewriting turns a blade into products of its vectors less their inner products, so its
    // reverse is the blade's sign of reversion only when each pair's inner product reads the same both ways.
    const std::size_t n = vectors.size();
    bool orthogonal = true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const double g = vectors[i]->InnerProduct(*vectors[j]);
            if (g != vectors[j]->InnerProduct(*vectors[i]))
                return ReverseByRewriting(m);
            if (g != 0.0)
                orthogonal = false;
        }
    }
    for (const List::Item* it = m.blades.head; it; it = it->next) {
        const RationalExpression& c = static_cast<const Blade*>(it)->coefficient;
        // The rewriting sums the lower-grade parts of non-orthogonal blades, which cancel; a sum of
        // quotients reduces to lowest terms and may move a number between numerator and denominator,
        // so quotients stay on the table only where nothing is summed.
        if (!c.HasUnitDenominator() && (!orthogonal || c.denominator.terms.count < 2 || c.IsZero()))
            return orthogonal && ReverseInOrder(m, vectors, blades);
        // Terms whose order the sort key leaves open keep the order the rewriting's steps give them.
        if (!KeyOrdered(c.numerator) || !KeyOrdered(c.denominator))
            return orthogonal && ReverseInOrder(m, vectors, blades);
    }
    for (List::Item* it = m.blades.head; it;) {
        List::Item* next = it->next;
        auto* blade = static_cast<Blade*>(it);
        const int k = blade->Grade();
        if (blade->coefficient.IsZero()) {
            m.blades.Remove(blade, true);
        } else if ((k * (k - 1) / 2) % 2 != 0) {
            for (List::Item* t = blade->coefficient.numerator.terms.head; t; t = t->next)
                static_cast<Expression::Term*>(t)->coefficient *= -1.0;
        }
        it = next;
    }
    CHECK_CANONICAL(m);
    return true;
}

}  // namespace GeometricAlgebra
