// The geometric product and the reverse with polynomial, quotient and numeric coefficients on the
// product tables, against the rewriting through vector sequences on the same operands: the same
// blades, order and texts, in the five kinds of metric, one that rounds, one that is not symmetric and
// one of nine vectors; and the cases only the rewriting serves, against records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "containers/work_budget.h"
#include "geometry/blade_table.h"
#include "geometry/composite_vector.h"
#include "geometry/sum_of_blades.h"
#include "geometry/symbolic_product.h"
#include "geometry/vector_sequences.h"
#include "scalar/expression.h"
#include "support/recorded_products.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using TestSupport::TestMetric;
using TestSupport::TestVector;

namespace {

std::string Printed(const SumOfBlades& m) {
    char buffer[ScalarAlgebra::kPrintBufferSize];
    return m.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_PLAIN) ? std::string(buffer) : "(unprintable)";
}

// Where the arithmetic is exact, the very same blades, coefficients and text; elsewhere every term of
// every coefficient of the difference within rounding of the largest term of either (a blade whose
// coefficient is a rounding residue may be in one and not the other).
::testing::AssertionResult Same(const SumOfBlades& expected, const SumOfBlades& actual, bool exact) {
    if (exact) {
        if (TestSupport::Structure(expected) == TestSupport::Structure(actual) &&
            Printed(expected) == Printed(actual)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "\nexpected " << TestSupport::Structure(expected) << "\nactual   "
                                             << TestSupport::Structure(actual);
    }
    // (A difference of quotients rounds by itself: the very same result needs no difference.)
    if (TestSupport::Structure(expected) == TestSupport::Structure(actual))
        return ::testing::AssertionSuccess();
    double scale = 1.0;
    for (const SumOfBlades* m : {&expected, &actual}) {
        for (const auto* it = m->blades.head; it; it = it->next) {
            for (const auto* t = static_cast<const Blade*>(it)->coefficient.numerator.terms.head; t; t = t->next)
                scale = std::fmax(scale, std::fabs(static_cast<const Expression::Term*>(t)->coefficient));
        }
    }
    SumOfBlades difference;
    if (!difference.AssignDifference(expected, actual))
        return ::testing::AssertionFailure() << "no difference";
    for (const auto* it = difference.blades.head; it; it = it->next) {
        for (const auto* t = static_cast<const Blade*>(it)->coefficient.numerator.terms.head; t; t = t->next) {
            if (std::fabs(static_cast<const Expression::Term*>(t)->coefficient) > 1e-13 * scale)
                return ::testing::AssertionFailure() << "\nexpected " << Printed(expected) << "\nactual   "
                                                     << Printed(actual) << "\ndiffer by " << Printed(difference);
        }
    }
    return ::testing::AssertionSuccess();
}

// X Y and the reverse by the rewriting through sums of vector sequences, which the cases at the end
// of this file check against their records.
bool RewrittenProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    return GeometricAlgebra::AssignGeometricProductBySequences(r, X, Y);
}

bool RewrittenReverse(SumOfBlades& m) {
    return GeometricAlgebra::ReverseBySequences(m);
}

// Inner products by pairs of names, not necessarily symmetric; pairs not given are 0.
using Gram = std::map<std::pair<std::string, std::string>, double>;

class GramVector : public GeometricAlgebra::Vector {
  public:
    GramVector(std::shared_ptr<const Gram> gram, std::string name) : gram_(std::move(gram)), name_(std::move(name)) {}
    Utilities::List::Item* Clone() const override { return new GramVector(gram_, name_); }
    GeometricAlgebra::Vector* Bar(RationalExpression&) const override { return nullptr; }
    double InnerProduct(const GeometricAlgebra::Vector& other) const override {
        auto it = gram_->find({name_, other.Name()});
        return it == gram_->end() ? 0.0 : it->second;
    }
    const char* Name() const override { return name_.c_str(); }
    const char* LatexName() const override { return name_.c_str(); }

  private:
    std::shared_ptr<const Gram> gram_;
    std::string name_;
};

struct Algebra {
    std::string name;
    std::vector<std::string> basis;
    std::shared_ptr<const Gram> gram;
    bool exact;    // every inner product a binary fraction
    int maxGrade;  // of the random blades
};

std::vector<Algebra> Algebras() {
    std::vector<Algebra> out;
    for (const auto& m : TestSupport::RecordedMetrics()) {
        auto gram = std::make_shared<Gram>();
        for (const std::string& a : m.basis) {
            for (const std::string& b : m.basis) (*gram)[{a, b}] = m.metric.Inner(a, b);
        }
        out.push_back({m.name, m.basis, gram, true, 5});
    }
    // Inner products that round, and a null vector among non-orthogonal ones.
    out.push_back({"rounded", {"u", "v", "w"},
                   std::make_shared<Gram>(Gram{{{"u", "u"}, 0.1}, {{"u", "v"}, 0.3}, {{"v", "u"}, 0.3},
                                               {{"v", "v"}, -0.7}, {{"v", "w"}, 0.2}, {{"w", "v"}, 0.2}}),
                   false, 3});
    // Not symmetric: u.v is not v.u, w.u is not 0 where u.w is, and v.w where w.v is.
    out.push_back({"skew", {"u", "v", "w"},
                   std::make_shared<Gram>(Gram{{{"u", "u"}, 1.0}, {{"u", "v"}, 0.5}, {{"v", "u"}, -0.25},
                                               {{"v", "v"}, -1.0}, {{"w", "u"}, 2.0}, {{"v", "w"}, 0.75},
                                               {{"w", "w"}, 1.0}}),
                   true, 3});
    // More non-orthogonal vectors than a table expands: neighbours with inner products 0.5.
    Algebra nine{"nine", {}, nullptr, true, 4};
    auto gram = std::make_shared<Gram>();
    for (int i = 1; i <= 9; ++i) {
        std::string v = "f" + std::to_string(i);
        nine.basis.push_back(v);
        (*gram)[{v, v}] = i % 3 == 0 ? -1.0 : 1.0;
        if (i > 1) {
            std::string u = "f" + std::to_string(i - 1);
            (*gram)[{u, v}] = (*gram)[{v, u}] = 0.5;
        }
    }
    nine.gram = gram;
    out.push_back(nine);
    return out;
}

// A polynomial coefficient of up to three terms. Powered: in the variables a, b, ab and x (so that
// keys such as "ab" meet), up to two of them a term, powers -1 to 3, constants too. Otherwise a number
// times one of a, b, c and d, so that a product's terms all have two variables and distinct keys.
// Numbers are binary fractions or, when rounded, tenths; a plain number alone when numeric.
void RandomCoefficient(RationalExpression& c, std::mt19937& rng, bool rounded, bool powered,
                       bool numeric = false) {
    static const char* const tricky[] = {"a", "b", "ab", "x"};
    static const char* const plain[] = {"a", "b", "c", "d"};
    c.AssignNumber(0.0);
    int terms = numeric ? 1 : std::uniform_int_distribution<int>(1, 3)(rng);
    for (int t = 0; t < terms; ++t) {
        int k = std::uniform_int_distribution<int>(-6, 6)(rng);
        double number = (k == 0 ? 1 : k) * (rounded ? 0.1 : 0.5);
        RationalExpression term(number);
        int variables = numeric ? 0 : powered ? std::uniform_int_distribution<int>(0, 2)(rng) : 1;
        for (int v = 0; v < variables; ++v) {
            RationalExpression power;
            int which = std::uniform_int_distribution<int>(0, 3)(rng);
            power.numerator.AssignVariable(powered ? tricky[which] : plain[which]);
            int exponent = powered ? std::uniform_int_distribution<int>(-1, 3)(rng) : 1;
            if (exponent == 0)
                continue;
            if (exponent < 0) {
                power.Invert();
                power.Normalize();
            }
            for (int e = 1; e < (exponent < 0 ? 1 : exponent); ++e) term.AssignProduct(term, power);
            term.AssignProduct(term, power);
        }
        c.AssignSum(c, term);
    }
}

void RandomMultivector(SumOfBlades& m, const Algebra& a, std::mt19937& rng, bool roundedNumbers, bool powered,
                       bool numeric = false) {
    m.AssignZero();
    int blades = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int i = 0; i < blades; ++i) {
        std::vector<std::string> names = a.basis;
        std::shuffle(names.begin(), names.end(), rng);
        names.resize(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, a.maxGrade)(rng)) %
                     (a.basis.size() + 1));
        Utilities::List vectors;
        for (const std::string& name : names) vectors.InsertAfter(new GramVector(a.gram, name), vectors.tail);
        RationalExpression c;
        RandomCoefficient(c, rng, roundedNumbers, powered, numeric);
        Blade blade;
        blade.AssignVectors(vectors, c);
        m.AddBlade(blade);
    }
}

TEST(SymbolicProduct, EveryProductIsTheRewritingsOwn) {
    int onTable = 0, cases = 0;
    for (const Algebra& a : Algebras()) {
        for (int seed = 1; seed <= 80; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            const bool roundedNumbers = seed % 3 == 0;
            SumOfBlades x, y;
            const bool orthogonalAlgebra = a.name == "euclidean" || a.name == "minkowski" || a.name == "degenerate";
            // (Quotients in the other metrics take the rewriting, which takes its time over them.)
            const bool powered = seed % 4 == 0, numeric = seed % 5 == 1,
                       quotient = !numeric && seed % 6 == 5 && orthogonalAlgebra;
            RandomMultivector(x, a, rng, roundedNumbers, powered, numeric);
            RandomMultivector(y, a, rng, roundedNumbers, powered, numeric);
            if (quotient) {
                // A quotient of two polynomials as a factor of one operand.
                RationalExpression top, bottom, q;
                RandomCoefficient(top, rng, false, false);
                RandomCoefficient(bottom, rng, false, false);
                bottom.AssignSum(bottom, RationalExpression(1.0));
                q.AssignQuotient(top, bottom);
                x.Scale(q);
            }
            SCOPED_TRACE(a.name + " seed " + std::to_string(seed) + ": (" + Printed(x) + ") (" + Printed(y) + ")");
            SumOfBlades table, rewritten, general;
            ASSERT_TRUE(RewrittenProduct(rewritten, x, y));
            ASSERT_TRUE(general.AssignGeometricProduct(x, y));
            ++cases;
            const bool exact = a.exact && !roundedNumbers;
            if (numeric) {
                // Plain numbers take the numeric path in every one of these metrics.
                SumOfBlades numbers;
                EXPECT_TRUE(GeometricAlgebra::AssignNumericGeometricProduct(numbers, x, y));
                EXPECT_TRUE(Same(rewritten, numbers, exact));
            }
            const bool done = GeometricAlgebra::AssignTableGeometricProduct(table, x, y);
            // Terms of two variables each, all of distinct keys: nothing sends the product back; on
            // orthogonal vectors nothing does.
            EXPECT_TRUE(done || (powered && !orthogonalAlgebra));
            if (done && quotient) {
                // Quotients on orthogonal vectors take the rewriting's own steps: its very result.
                EXPECT_EQ(TestSupport::Structure(table), TestSupport::Structure(rewritten));
            }
            if (done) {
                ++onTable;
                EXPECT_TRUE(table.IsCanonical());
                for (const auto* it = table.blades.head; it; it = it->next) {
                    EXPECT_TRUE(static_cast<const Blade*>(it)->coefficient.numerator.IsNormal());
                }
                EXPECT_TRUE(Same(rewritten, table, exact));
            }
            // Whichever path it takes, the product is the rewriting's.
            EXPECT_TRUE(Same(rewritten, general, exact));
            if (HasFailure())
                return;
        }
    }
    // Ties of keys (x and x^2 in one result coefficient) send some powered products back.
    EXPECT_GT(onTable, cases * 3 / 4) << onTable << " of " << cases;
}

TEST(SymbolicProduct, TermsOfOneKeyKeepTheRewritingsOrder) {
    // a e1 times (1 + a) e1 is a + a^2, two terms of the key "a" whose order the sort key does not
    // decide; (a + ab) e1 times (b + 1) e1 holds a*b and ab (the key "ab" twice); a e1 times a^-1 e1
    // gives 1 alone, and a e1 times (a + b) e1 the keys "a" and "ab". On orthogonal vectors the table
    // makes the products with terms of one key again in the rewriting's order; with e1 . e2 = 0.5 (and
    // e2 added to both operands, which brings a and a^2, or a and a^-1, into one coefficient in every
    // case) terms of one key send the product back to the rewriting.
    struct Case {
        std::vector<std::pair<const char*, int>> x, y;  // terms of a coefficient of e1: variable, power
    };
    auto coefficient = [](const std::vector<std::pair<const char*, int>>& terms) {
        RationalExpression c;
        for (const auto& t : terms) {
            RationalExpression term(1.0);
            if (t.first) {
                RationalExpression v;
                v.numerator.AssignVariable(t.first);
                if (t.second < 0) {
                    v.Invert();
                    v.Normalize();
                }
                for (int e = 0; e < (t.second < 0 ? -t.second : t.second); ++e) term.AssignProduct(term, v);
            }
            c.AssignSum(c, term);
        }
        return c;
    };
    const Case cases[] = {
        {{{"a", 1}}, {{nullptr, 0}, {"a", 1}}},
        {{{"a", 1}, {"ab", 1}}, {{"b", 1}, {nullptr, 0}}},
        {{{"a", 1}, {"a", 2}}, {{"a", 1}, {nullptr, 0}, {"a", 3}}},
        {{{"a", 1}}, {{"a", -1}}},
        {{{"a", 1}}, {{"a", 1}, {"b", 1}}},
    };
    for (bool orthogonal : {true, false}) {
        auto gram = std::make_shared<Gram>(Gram{{{"e1", "e1"}, 1.0}, {{"e2", "e2"}, -1.0}});
        if (!orthogonal)
            (*gram)[{"e1", "e2"}] = (*gram)[{"e2", "e1"}] = 0.5;
        for (const Case& c : cases) {
            SumOfBlades x, y, table, rewritten, general;
            for (int side = 0; side < 2; ++side) {
                SumOfBlades& m = side == 0 ? x : y;
                for (const char* name : {"e1", "e2"}) {
                    Utilities::List vectors;
                    vectors.InsertAfter(new GramVector(gram, name), nullptr);
                    Blade blade;
                    blade.AssignVectors(vectors, std::string(name) == "e2" ? RationalExpression(1.0)
                                                                           : coefficient(side == 0 ? c.x : c.y));
                    m.AddBlade(blade);
                }
            }
            SCOPED_TRACE(std::string(orthogonal ? "orthogonal: " : "e1.e2 = 0.5: ") + Printed(x) + " times " +
                         Printed(y));
            const bool onTable = orthogonal;
            EXPECT_EQ(GeometricAlgebra::AssignTableGeometricProduct(table, x, y), onTable);
            ASSERT_TRUE(RewrittenProduct(rewritten, x, y));
            ASSERT_TRUE(general.AssignGeometricProduct(x, y));
            EXPECT_EQ(TestSupport::Structure(general), TestSupport::Structure(rewritten));
            EXPECT_EQ(Printed(general), Printed(rewritten));
            if (onTable) {
                EXPECT_EQ(TestSupport::Structure(table), TestSupport::Structure(rewritten));
            } else {
                EXPECT_EQ(table.blades.count, 0) << "r is left untouched";
            }
        }
    }
}

TEST(SymbolicProduct, EveryReverseIsTheRewritingsOwn) {
    int onTable = 0, cases = 0;
    for (const Algebra& a : Algebras()) {
        for (int seed = 1; seed <= 100; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(1000 + seed));
            SumOfBlades x;
            RandomMultivector(x, a, rng, seed % 3 == 0, seed % 2 == 0);
            // Every fourth operand takes a quotient of two polynomials as one coefficient.
            if (seed % 4 == 0) {
                RationalExpression top, bottom, q;
                RandomCoefficient(top, rng, false, false);
                RandomCoefficient(bottom, rng, false, false);
                RationalExpression one(1.0);
                bottom.AssignSum(bottom, one);
                q.AssignQuotient(top, bottom);
                x.Scale(q);
            }
            SCOPED_TRACE(a.name + " seed " + std::to_string(seed) + ": " + Printed(x));
            SumOfBlades table, rewritten, general;
            table.Assign(x);
            rewritten.Assign(x);
            general.Assign(x);
            ASSERT_TRUE(RewrittenReverse(rewritten));
            ASSERT_TRUE(general.Reverse());
            ++cases;
            const bool exact = a.exact && seed % 3 != 0;
            const bool done = GeometricAlgebra::ReverseOnTable(table);
            // Terms of distinct keys, no quotient: the table serves every metric, symmetric or not; on
            // orthogonal vectors every coefficient.
            const bool orthogonalAlgebra = a.name == "euclidean" || a.name == "minkowski" || a.name == "degenerate";
            EXPECT_TRUE(done || (seed % 2 == 0 && !orthogonalAlgebra));
            if (done && orthogonalAlgebra && seed % 2 == 0) {
                // Powers or quotients: the rewriting's steps, its very result.
                EXPECT_EQ(TestSupport::Structure(table), TestSupport::Structure(rewritten));
            }
            if (done) {
                ++onTable;
                EXPECT_TRUE(table.IsCanonical());
                EXPECT_TRUE(Same(rewritten, table, exact));
            } else {
                EXPECT_EQ(TestSupport::Structure(table), TestSupport::Structure(x)) << "m is left untouched";
            }
            EXPECT_TRUE(Same(rewritten, general, exact));
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(onTable, cases / 2) << onTable << " of " << cases;
}

TEST(SymbolicProduct, AStoppedRewritingKeepsNoProduct) {
    // A metric that is not symmetric, under names no other product uses, so that its table starts
    // empty: each limit stops the product somewhere inside the rewriting of its basis blades (or lets
    // it finish), and the product made afterwards without a limit is still the rewriting's.
    const Utilities::WorkBudget::Account unlimited = Utilities::WorkBudget::Suspend();
    int stopped = 0;
    for (std::uint64_t limit : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 1000}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string p = "p" + std::to_string(limit), q = "q" + std::to_string(limit),
                          r = "r" + std::to_string(limit);
        auto gram = std::make_shared<Gram>(Gram{{{p, p}, 1.0}, {{p, q}, 0.5}, {{q, p}, 2.0}, {{q, q}, -1.0},
                                                {{q, r}, 0.25}, {{r, r}, 1.0}, {{r, p}, -0.5}});
        auto blade = [&](SumOfBlades& m, const std::vector<std::string>& names, double c) {
            Utilities::List vectors;
            for (const std::string& n : names) vectors.InsertAfter(new GramVector(gram, n), vectors.tail);
            Blade b;
            b.AssignVectors(vectors, RationalExpression(c));
            m.AddBlade(b);
        };
        SumOfBlades x, y, expected, product;
        blade(x, {p, q, r}, 1.0);
        blade(x, {q}, 2.0);
        blade(y, {r, q, p}, -0.5);
        blade(y, {p, r}, 3.0);
        ASSERT_TRUE(RewrittenProduct(expected, x, y));
        Utilities::WorkBudget::Begin(limit, Utilities::WorkBudget::kUnlimited);
        if (!product.AssignGeometricProduct(x, y)) {
            ++stopped;
        } else {
            EXPECT_EQ(TestSupport::Structure(product), TestSupport::Structure(expected));
        }
        Utilities::WorkBudget::Begin(Utilities::WorkBudget::kUnlimited, Utilities::WorkBudget::kUnlimited);
        ASSERT_TRUE(product.AssignGeometricProduct(x, y));
        EXPECT_EQ(TestSupport::Structure(product), TestSupport::Structure(expected));
    }
    Utilities::WorkBudget::Resume(unlimited);
    EXPECT_GT(stopped, 5);
    EXPECT_LT(stopped, 11);
}

// ---- The cases only the rewriting serves, against their records ----
//
// Products and reverses no table serves: quotients and coefficients with terms of one key on vectors
// that are not orthogonal, sums that are not finite, composite vectors, blades not in canonical order,
// and more than 64 vectors with symbols or inner products between them. Their results were recorded
// from the rewriting through lists of cloned vectors before that engine was replaced; the inputs are
// made again by the seeded generator below, and recorded too, so a changed generator shows as such.

struct RewritingCase {
    std::string label;
    SumOfBlades x, y;
    bool reverse = false;
};

// A quotient of two random polynomials (the denominator 1 plus one).
RationalExpression RandomQuotient(std::mt19937& rng) {
    RationalExpression top, bottom, q;
    RandomCoefficient(top, rng, false, false);
    RandomCoefficient(bottom, rng, false, false);
    bottom.AssignSum(bottom, RationalExpression(1.0));
    q.AssignQuotient(top, bottom);
    return q;
}

// Up to three blades of grade up to three, so that the rewriting of quotients stays quick.
void SmallMultivector(SumOfBlades& m, const Algebra& a, std::mt19937& rng, bool powered) {
    Algebra small = a;
    small.maxGrade = std::min(a.maxGrade, 3);
    RandomMultivector(m, small, rng, false, powered);
    while (m.blades.count > 3) m.blades.Remove(m.blades.tail, true);
}

void AddGramBlade(SumOfBlades& m, const std::shared_ptr<const Gram>& gram, const std::vector<std::string>& names,
                  const RationalExpression& c) {
    Utilities::List vectors;
    for (const std::string& n : names) vectors.InsertAfter(new GramVector(gram, n), vectors.tail);
    Blade blade;
    blade.AssignVectors(vectors, c);
    m.AddBlade(blade);
}

// A blade put in as it is: its vectors in the given order, not canonicalized.
void AddRawBlade(SumOfBlades& m, const std::shared_ptr<const Gram>& gram, const std::vector<std::string>& names,
                 const RationalExpression& c) {
    auto* blade = new Blade;
    for (const std::string& n : names) blade->vectors.InsertAfter(new GramVector(gram, n), blade->vectors.tail);
    blade->coefficient.Assign(c);
    blade->canonical = false;
    m.blades.InsertAfter(blade, m.blades.tail);
}

RationalExpression Symbol(const char* name, double factor = 1.0) {
    RationalExpression v;
    v.numerator.AssignVariable(name);
    v.AssignProduct(v, RationalExpression(factor));
    return v;
}

std::vector<std::unique_ptr<RewritingCase>> RewritingCases() {
    std::vector<std::unique_ptr<RewritingCase>> out;
    auto add = [&](const std::string& label, bool reverse) -> RewritingCase& {
        out.push_back(std::make_unique<RewritingCase>());
        out.back()->label = label;
        out.back()->reverse = reverse;
        return *out.back();
    };
    for (const Algebra& a : Algebras()) {
        if (a.name == "euclidean" || a.name == "minkowski" || a.name == "degenerate")
            continue;
        for (int seed = 1; seed <= 12; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(7000 + seed));
            // (Quotients over inner products that round take seconds to reduce: powers only there.)
            const bool powered = seed % 2 == 0 || a.name == "rounded";
            RewritingCase& c = add(a.name + (powered ? " powered" : " quotient") + " gp " + std::to_string(seed), false);
            SmallMultivector(c.x, a, rng, powered);
            SmallMultivector(c.y, a, rng, powered);
            if (!powered)
                c.x.Scale(RandomQuotient(rng));
            RewritingCase& r = add(a.name + (powered ? " powered" : " quotient") + " rev " + std::to_string(seed), true);
            SmallMultivector(r.x, a, rng, powered);
            if (!powered)
                r.x.Scale(RandomQuotient(rng));
        }
    }
    // Sums that overflow: inf and nan coefficients, symbolic and numeric.
    auto conformal = std::make_shared<Gram>(Gram{{{"e1", "e1"}, 1.0}, {{"e2", "e2"}, 1.0},
                                                {{"no", "ni"}, -1.0}, {{"ni", "no"}, -1.0}});
    {
        RewritingCase& c = add("conformal overflow gp", false);
        AddGramBlade(c.x, conformal, {"e1"}, RationalExpression(1e308));
        AddGramBlade(c.x, conformal, {"no"}, Symbol("a", 1e308));
        AddGramBlade(c.x, conformal, {"e1", "ni"}, RationalExpression(-1e308));
        AddGramBlade(c.y, conformal, {"e1"}, RationalExpression(1e308));
        AddGramBlade(c.y, conformal, {"ni"}, Symbol("a", 1e308));
        AddGramBlade(c.y, conformal, {"no", "e1"}, RationalExpression(1e308));
        RewritingCase& r = add("conformal overflow rev", true);
        AddGramBlade(r.x, conformal, {"e1", "no", "ni"}, Symbol("b", 1e308));
        AddGramBlade(r.x, conformal, {"e2"}, Symbol("b", -1e308));
    }
    // Blades not in canonical order, one with a vector twice.
    for (int reverse = 0; reverse < 2; ++reverse) {
        RewritingCase& c = add(std::string("conformal raw blades ") + (reverse ? "rev" : "gp"), reverse != 0);
        AddRawBlade(c.x, conformal, {"ni", "e1", "no"}, Symbol("a", 2.0));
        AddRawBlade(c.x, conformal, {"e2", "e1"}, RationalExpression(3.0));
        AddRawBlade(c.x, conformal, {"no", "e2", "no"}, Symbol("b"));
        AddRawBlade(c.y, conformal, {"no", "e1"}, Symbol("b", -1.0));
        AddRawBlade(c.y, conformal, {"e2", "ni", "e1"}, RationalExpression(0.5));
    }
    // Composite vectors: 2-blades of the conformal vectors as vectors of their own.
    {
        // The factors refer to their metric for as long as the cases live.
        static const TestMetric kept = TestMetric::Conformal();
        auto composite = [&](const char* a, const char* b) -> GeometricAlgebra::Vector* {
            return new GeometricAlgebra::CompositeVector(new TestVector(kept, a), new TestVector(kept, b));
        };
        auto blade = [&](SumOfBlades& m, std::vector<std::pair<const char*, const char*>> names,
                         const RationalExpression& coefficient) {
            Utilities::List vectors;
            for (const auto& n : names) vectors.InsertAfter(composite(n.first, n.second), vectors.tail);
            Blade b;
            b.AssignVectors(vectors, coefficient);
            m.AddBlade(b);
        };
        for (int reverse = 0; reverse < 2; ++reverse) {
            RewritingCase& c = add(std::string("composite ") + (reverse ? "rev" : "gp"), reverse != 0);
            blade(c.x, {{"e1", "e2"}, {"no", "ni"}}, Symbol("a"));
            blade(c.x, {{"e1", "no"}}, RationalExpression(2.0));
            blade(c.x, {{"e1", "ni"}, {"e1", "no"}, {"e2", "e3"}}, Symbol("b", -1.0));
            blade(c.y, {{"e1", "ni"}}, Symbol("a", 0.5));
            blade(c.y, {{"no", "ni"}, {"e2", "e3"}}, RationalExpression(-3.0));
        }
    }
    // Past 64 vectors: 70 orthonormal ones with symbols, and 66 with inner products between neighbours.
    {
        auto orthonormal = std::make_shared<Gram>();
        for (int i = 1; i <= 70; ++i) (*orthonormal)[{"g" + std::to_string(i), "g" + std::to_string(i)}] = 1.0;
        RewritingCase& c = add("70 vectors symbolic gp", false);
        for (int i = 1; i <= 70; ++i) {
            std::string name = "s" + std::to_string(i % 7);
            AddGramBlade(c.x, orthonormal, {"g" + std::to_string(i)}, Symbol(name.c_str(), i));
            AddGramBlade(c.y, orthonormal, {"g" + std::to_string(71 - i)}, Symbol(name.c_str(), 0.5));
        }
        AddGramBlade(c.y, orthonormal, {"g1", "g70"}, Symbol("t"));
        RewritingCase& r = add("70 vectors symbolic rev", true);
        for (int i = 1; i <= 70; i += 3) {
            AddGramBlade(r.x, orthonormal, {"g" + std::to_string(i), "g" + std::to_string(71 - i)},
                         Symbol("s", i));
        }
        auto chain = std::make_shared<Gram>();
        for (int i = 1; i <= 66; ++i) {
            std::string v = "h" + std::to_string(i);
            (*chain)[{v, v}] = i % 5 == 0 ? -1.0 : 1.0;
            if (i > 1) {
                std::string u = "h" + std::to_string(i - 1);
                (*chain)[{u, v}] = (*chain)[{v, u}] = 0.5;
            }
        }
        RewritingCase& d = add("66 vectors oblique gp", false);
        for (int i = 1; i <= 66; ++i) {
            AddGramBlade(d.x, chain, {"h" + std::to_string(i)}, RationalExpression(i % 3 - 1.0));
            if (i % 4 == 0)
                AddGramBlade(d.y, chain, {"h" + std::to_string(i), "h" + std::to_string(i - 1)},
                             RationalExpression(0.25 * i));
        }
        AddGramBlade(d.y, chain, {"h2"}, RationalExpression(2.0));
    }
    return out;
}

std::string RewritingRecordPath() {
    return std::string(MIVEX_TEST_DATA_DIR) + "/rewritten_products.txt";
}

TEST(SymbolicProduct, CasesOnlyTheRewritingServesMatchTheirRecords) {
    std::vector<std::unique_ptr<RewritingCase>> cases = RewritingCases();
    std::vector<std::string> now;
    for (const auto& c : cases) {
        SumOfBlades r;
        bool ok = c->reverse ? r.Assign(c->x) && r.Reverse() : r.AssignGeometricProduct(c->x, c->y);
        EXPECT_TRUE(ok) << c->label;
        now.push_back(c->label + "\t" + TestSupport::Structure(c->x) + "\t" + TestSupport::Structure(c->y) + "\t" +
                      TestSupport::Structure(r));
    }
    // MIVEX_RECORD_REWRITTEN=1 writes the records instead; done once, before the engine changed.
    if (std::getenv("MIVEX_RECORD_REWRITTEN")) {
        std::ofstream out(RewritingRecordPath());
        out << "# Products and reverses recorded from the rewriting through lists of cloned vectors, before\n"
               "# it was replaced; fields separated by tabs: case, x, y, result (blades, exact coefficients).\n";
        for (const std::string& line : now) out << line << '\n';
        ASSERT_TRUE(static_cast<bool>(out));
        GTEST_SKIP() << "recorded " << now.size() << " cases";
    }
    std::ifstream in(RewritingRecordPath());
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            recorded.push_back(line);
    }
    ASSERT_EQ(recorded.size(), now.size()) << "the records do not hold the cases the test makes";
    for (std::size_t k = 0; k < now.size(); ++k) {
        const std::string inputs = now[k].substr(0, now[k].rfind('\t'));
        ASSERT_EQ(recorded[k].substr(0, recorded[k].rfind('\t')), inputs) << "the generator changed its inputs";
        EXPECT_EQ(recorded[k], now[k]) << cases[k]->label;
    }
}

}  // namespace
