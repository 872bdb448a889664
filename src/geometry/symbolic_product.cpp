// Polynomial coefficients on the product table: variables numbered in name order, terms as runs of
// (variable, power), their products summed per result blade in a hashed table, and the reverse by sign.
#include "geometry/symbolic_product.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The inner products of the vectors, gram[i * n + j] = v_i . v_j; false when one is not finite.
bool GramOf(const std::vector<const Vector*>& vectors, std::vector<double>& gram, bool& orthogonal) {
    const std::size_t n = vectors.size();
    gram.resize(n * n);
    orthogonal = true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double g = vectors[i]->InnerProduct(*vectors[j]);
            if (!std::isfinite(g))
                return false;
            gram[i * n + j] = g;
            if (i != j && g != 0.0)
                orthogonal = false;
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

}  // namespace

bool AssignTableGeometricProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    Operands operands;
    if (!Number(X, Y, operands))
        return false;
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
    return AssignSums(r, operands, sums);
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
            return false;
        if (!KeyOrdered(c.numerator) || !KeyOrdered(c.denominator))
            return false;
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
