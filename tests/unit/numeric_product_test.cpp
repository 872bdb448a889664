// The numeric products against the symbolic ones on the same operands: t X times Y takes the path of
// symbolic coefficients, X times Y the numeric one; each blade of one is t times the other's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "containers/work_budget.h"
#include "geometry/multivector_toolbox.h"
#include "geometry/sum_of_blades.h"
#include "support/recorded_products.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;
using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;

namespace {

// The blades of m as "names=coefficient", where the coefficient of a symbolic blade is its factor of t.
std::vector<std::string> Blades(const SumOfBlades& m, bool symbolic) {
    std::vector<std::string> out;
    for (const auto* it = m.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        std::string names;
        for (const auto* v = blade->vectors.head; v; v = v->next)
            names += (names.empty() ? "" : "^") + std::string(static_cast<const Vector*>(v)->Name());
        double c = 0.0;
        const Expression& top = blade->coefficient.numerator;
        if (!symbolic) {
            c = blade->coefficient.NumberValue();
        } else if (top.terms.count == 1 && blade->coefficient.HasUnitDenominator()) {
            const auto* term = static_cast<const Expression::Term*>(top.terms.head);
            const auto* t = static_cast<const Expression::Variable*>(term->variables.head);
            if (term->variables.count == 1 && std::string(t->name) == "t" && t->exponent == 1)
                c = term->coefficient;
        }
        char number[64];
        std::snprintf(number, sizeof number, "%a", c);
        out.push_back(names + "=" + number);
    }
    return out;
}

struct Algebra {
    std::string name;
    std::vector<std::string> basis;
    TestSupport::TestMetric metric;
};

std::vector<Algebra> Algebras() {
    std::vector<Algebra> algebras;
    for (const auto& m : TestSupport::RecordedMetrics()) algebras.push_back({m.name, m.basis, m.metric});
    // More vectors than a bit set holds, every other one of negative square, and one null vector.
    Algebra wide{"wide", {}, TestSupport::TestMetric()};
    for (int i = 1; i <= 70; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "v%02d", i);
        wide.basis.push_back(name);
        if (i != 35)
            wide.metric.Set(name, name, i % 2 ? 1.0 : -1.0);
    }
    algebras.push_back(wide);
    return algebras;
}

// Operands over a basis: the recorded inputs that are all numbers, and for the wide basis long ones.
std::vector<std::string> Operands(const Algebra& a) {
    std::vector<std::string> out;
    for (const std::string& text : TestSupport::RecordedInputs(a.basis)) {
        if (text.find('$') == std::string::npos)
            out.push_back(text);
    }
    if (a.basis.size() > 64) {
        std::string vector, mixed = "0.5";
        for (std::size_t i = 0; i < a.basis.size(); ++i) {
            vector += (i ? " + " : "") + std::to_string(static_cast<int>(i % 7) - 3 + (i % 7 == 3 ? 1 : 0)) + "*" +
                      a.basis[i];
            if (i % 12 == 0)
                mixed += " + " + std::to_string(static_cast<int>(i) + 1) + "*" + a.basis[i] + "^" +
                         a.basis[(i + 34) % a.basis.size()];
        }
        out.push_back(vector);
        out.push_back(mixed);
    }
    return out;
}

// tx = t x: the same blades with the symbol t in each coefficient, which keeps them off the numeric
// path (the general path's result is then t times the numeric one).
void AssignTimesT(SumOfBlades& tx, const SumOfBlades& x) {
    ASSERT_TRUE(tx.Assign(x));
    RationalExpression t;
    t.numerator.AssignVariable("t");
    ASSERT_TRUE(tx.Scale(t));
}

TEST(NumericProduct, EveryBladeIsTheGeneralPathsOwn) {
    int compared = 0;
    for (const Algebra& a : Algebras()) {
        if (a.basis.size() > 64)
            continue;  // the general path takes minutes there: see OrthogonalProductsInManyVectors
        for (const std::string& x : Operands(a)) {
            for (const std::string& y : Operands(a)) {
                SumOfBlades X, Y, tX, numeric, general;
                TestSupport::ParseInput(X, x, a.metric);
                TestSupport::ParseInput(Y, y, a.metric);
                AssignTimesT(tX, X);
                ASSERT_TRUE(numeric.AssignGeometricProduct(X, Y));
                ASSERT_TRUE(general.AssignGeometricProduct(tX, Y));
                bool exact = TestSupport::AllExact({x, y});
                std::vector<std::string> n = Blades(numeric, false), g = Blades(general, true);
                std::string joinedN, joinedG;
                for (const auto& b : n) joinedN += b + ";";
                for (const auto& b : g) joinedG += b + ";";
                EXPECT_TRUE(TestSupport::StructuresMatch(joinedG, joinedN, exact, nullptr))
                    << a.name << ": (" << x << ") (" << y << ")\nnumeric " << joinedN << "\ngeneral " << joinedG;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 150);
}

// The reverse on doubles against the general path on t X in the five metrics (a table that is not
// symmetric is checked through the module, whose def_sig can make one).
TEST(NumericProduct, ReverseIsTheGeneralPathsOwn) {
    std::vector<Algebra> algebras = Algebras();
    algebras.pop_back();
    int compared = 0;
    for (const Algebra& a : algebras) {
        for (const std::string& x : Operands(a)) {
            SumOfBlades numeric, general;
            TestSupport::ParseInput(numeric, x, a.metric);
            AssignTimesT(general, numeric);
            ASSERT_TRUE(numeric.Reverse());
            ASSERT_TRUE(general.Reverse());
            std::string joinedN, joinedG;
            for (const auto& b : Blades(numeric, false)) joinedN += b + ";";
            for (const auto& b : Blades(general, true)) joinedG += b + ";";
            EXPECT_TRUE(TestSupport::StructuresMatch(joinedG, joinedN, TestSupport::AllExact({x}), nullptr))
                << a.name << ": (" << x << ")~\nnumeric " << joinedN << "\ngeneral " << joinedG;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 30);
    SumOfBlades zero;
    ASSERT_TRUE(zero.AssignNumber(0.0));
    ASSERT_TRUE(zero.Reverse());
    EXPECT_EQ(zero.blades.count, 0);  // the number 0 reversed is the empty sum, as the rewriting gives
}

// An orthogonal product computed another way: the vectors of both blades in a row, sorted by adjacent
// exchanges (each one a sign), equal neighbours cancelled with their square.
std::map<std::vector<int>, double> ReferenceProduct(const std::vector<std::pair<std::vector<int>, double>>& x,
                                                    const std::vector<std::pair<std::vector<int>, double>>& y,
                                                    const std::vector<double>& squares) {
    std::map<std::vector<int>, double> sum;
    for (const auto& a : x) {
        for (const auto& b : y) {
            std::vector<int> row = a.first;
            row.insert(row.end(), b.first.begin(), b.first.end());
            double c = a.second * b.second;
            for (bool changed = true; changed;) {
                changed = false;
                for (std::size_t k = 0; k + 1 < row.size(); ++k) {
                    if (row[k] > row[k + 1]) {
                        std::swap(row[k], row[k + 1]);
                        c = -c;
                        changed = true;
                    } else if (row[k] == row[k + 1]) {
                        c *= squares[static_cast<std::size_t>(row[k])];
                        row.erase(row.begin() + static_cast<long>(k), row.begin() + static_cast<long>(k) + 2);
                        changed = true;
                    }
                }
            }
            if (c != 0.0)
                sum[row] += c;
        }
    }
    return sum;
}

std::vector<std::pair<std::vector<int>, double>> Indexed(const SumOfBlades& m, const std::vector<std::string>& basis) {
    std::vector<std::pair<std::vector<int>, double>> out;
    for (const auto* it = m.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        std::vector<int> indexes;
        for (const auto* v = blade->vectors.head; v; v = v->next) {
            auto at = std::find(basis.begin(), basis.end(), static_cast<const Vector*>(v)->Name());
            indexes.push_back(static_cast<int>(at - basis.begin()));
        }
        out.emplace_back(indexes, blade->coefficient.NumberValue());
    }
    return out;
}

TEST(NumericProduct, OrthogonalProductsInManyVectors) {
    const Algebra wide = Algebras().back();
    std::vector<double> squares;
    for (const std::string& name : wide.basis) squares.push_back(wide.metric.Inner(name, name));
    std::vector<std::string> operands = Operands(wide);
    int compared = 0;
    for (const std::string& x : operands) {
        for (const std::string& y : operands) {
            SumOfBlades X, Y, product;
            TestSupport::ParseInput(X, x, wide.metric);
            TestSupport::ParseInput(Y, y, wide.metric);
            ASSERT_TRUE(product.AssignGeometricProduct(X, Y));
            std::map<std::vector<int>, double> expected;
            for (const auto& entry : ReferenceProduct(Indexed(X, wide.basis), Indexed(Y, wide.basis), squares)) {
                if (entry.second != 0.0)
                    expected.insert(entry);
            }
            std::map<std::vector<int>, double> got;
            for (const auto& entry : Indexed(product, wide.basis)) got.insert(entry);
            EXPECT_EQ(got, expected) << "(" << x << ") (" << y << ")";
            EXPECT_TRUE(product.IsCanonical());
            ++compared;
        }
    }
    EXPECT_GT(compared, 40);
}

// Squares whose value is known: the sum of the squares, and a blade with a null vector.
TEST(NumericProduct, KnownSquaresInManyVectors) {
    const Algebra wide = Algebras().back();
    struct Case {
        const char* x;
        const char* square;
    };
    const Case cases[] = {
        {"1*v01 + 1*v70", "=0x0p+0"},  // v01.v01 = 1, v70.v70 = -1: the bivector parts cancel
        {"3*v01 + 4*v03", "=0x1.9p+4"},
        {"2*v01^v02", "=0x1p+2"},
        {"1*v35", ""},
        {"1*v01 + 1*v35", "=0x1p+0"},
    };
    for (const Case& c : cases) {
        SumOfBlades X, square;
        TestSupport::ParseInput(X, c.x, wide.metric);
        ASSERT_TRUE(square.AssignGeometricProduct(X, X));
        std::string got;
        for (const auto& b : Blades(square, false)) got += (got.empty() ? "" : ";") + b;
        EXPECT_EQ(got, std::string(c.square) == "=0x0p+0" ? "" : c.square) << c.x;
    }
}

// 71 vectors, more than a bit set holds: w1 to w66 (in byte order w1 comes before w10 to w19, and those
// before w2), names that begin others or go on past "^" in byte order (w1b, w6x, w10a, x) and one that
// comes first (W3); squares alternately 1 and -1, tenths, 2 and -2 and one null vector.
TestSupport::TestMetric WideRecordedMetric() {
    TestSupport::TestMetric metric;
    for (int i = 1; i <= 66; ++i)
        metric.Set("w" + std::to_string(i), "w" + std::to_string(i), i % 2 ? 1.0 : -1.0);
    metric.Set("w1b", "w1b", 0.1).Set("W3", "W3", -0.1).Set("w6x", "w6x", 2.0).Set("w10a", "w10a", -2.0);
    return metric;
}

// Products past a bit set against those recorded from the engine before their path changed: vectors
// of every name squared (whose bivector parts cancel, and with coefficient 1 everywhere but on w1b and
// W3 the scalar too), times one another and times blades of grades up to 6 (products up to grade 12),
// in every product. Exact where the operands are binary fractions and no vector of square 0.1 or -0.1
// occurs in both.
TEST(NumericProduct, ProductsPastABitSetAreTheRecordedOnes) {
    const std::vector<TestSupport::RecordedCase> cases =
        TestSupport::ReadRecordedTable(std::string(MIVEX_TEST_DATA_DIR) + "/wide_products.txt");
    const TestSupport::TestMetric metric = WideRecordedMetric();
    std::map<std::string, int> compared;
    int empty = 0;
    for (const auto& c : cases) {
        SumOfBlades X, Y, r;
        TestSupport::ParseInput(X, c.x, metric);
        TestSupport::ParseInput(Y, c.y, metric);
        bool ok = c.operation == "gp"   ? r.AssignGeometricProduct(X, Y)
                  : c.operation == "op" ? r.AssignOuterProduct(X, Y)
                  : c.operation == "ip" ? r.AssignInnerProduct(X, Y)
                  : c.operation == "lc" ? GeometricAlgebra::AssignLeftContraction(r, X, Y)
                  : c.operation == "rc" ? GeometricAlgebra::AssignRightContraction(r, X, Y)
                  : c.operation == "sp" ? GeometricAlgebra::AssignScalarProduct(r, X, Y)
                                        : false;
        ASSERT_TRUE(ok) << c.operation;
        EXPECT_TRUE(r.IsCanonical()) << c.operation << ": (" << c.x << ") (" << c.y << ")";
        bool exact = TestSupport::AllExact({c.x, c.y});
        for (const char* tenth : {"w1b", "W3"}) {
            if (c.x.find(tenth) != std::string::npos && c.y.find(tenth) != std::string::npos)
                exact = false;
        }
        std::string why;
        EXPECT_TRUE(TestSupport::StructuresMatch(c.structure, TestSupport::Structure(r), exact, &why))
            << c.operation << ": (" << c.x << ") (" << c.y << ")\n" << why;
        ++compared[c.operation];
        empty += r.blades.count == 0;
    }
    for (const char* operation : {"gp", "op", "ip", "lc", "rc", "sp"})
        EXPECT_EQ(compared[operation], 14) << operation;
    EXPECT_EQ(empty, 15);  // the products that cancel or drop every term
}

// WideRecordedMetric with pairs that are not orthogonal: w1.w2 = 0.5, the null pair w10.x = -1 (x
// itself null), W3.w3 = 0.25, and w5.w7 = 0.75 one way only (w7.w5 = 0).
TestSupport::TestMetric WideObliqueMetric() {
    TestSupport::TestMetric metric = WideRecordedMetric();
    metric.Set("w1", "w2", 0.5).Set("w10", "x", -1.0).Set("W3", "w3", 0.25).SetOneWay("w5", "w7", 0.75);
    return metric;
}

// The names of the 71 vectors: w1 to w66, then the ones whose byte order is not their place.
std::vector<std::string> WideNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 66; ++i) names.push_back("w" + std::to_string(i));
    for (const char* name : {"w1b", "W3", "w6x", "w10a", "x"}) names.push_back(name);
    return names;
}

// The inner products' operands: a vector of all 71 (binary fractions), one of tenths, bivectors of
// neighbours over all of them (written in both orders), mixed and high grades with the oblique pairs
// (a scalar among them), a scalar alone and a sum with symbolic coefficients.
std::vector<std::string> WideInnerOperands() {
    const std::vector<std::string> names = WideNames();
    const double cycle[] = {-5, 2, -2, 5, 1, -3, 4, 0.5, -4, 3, -1};
    auto number = [](double c) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", c);
        return std::string(text);
    };
    std::string vector, tenths, bivectors;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string plus = i ? " + " : "";
        vector += plus + number(cycle[i % 11]) + "*" + names[i];
        const int t = static_cast<int>(i % 13) - 6;
        tenths += plus + number((t ? t : 7) / 10.0) + "*" + names[i];
        const std::string& next = names[(i + 1) % names.size()];
        bivectors += plus + number(cycle[(i + 4) % 11]) + "*" + (i % 3 ? names[i] + "^" + next : next + "^" + names[i]);
    }
    const std::string mixed =
        "0.5 + 2*w1^w10 + -1*w10^w10a + 3*w1^w1b^x + -0.25*W3^w1^w6x + 1.5*w2^w20^w3 + 1*w60^w6x + "
        "-2*w1^w2^w3^w4 + 0.75*w19^w2 + 4*x + -3*w66 + 1*w5^w7 + -2*w2^w5^w7^x + 0.5*w3^W3 + 1*w7";
    const std::string high =
        "2*w1^w2^w3^w4^w5^w6 + -1*w10^w11^w12^w13^w14^w15 + 0.25*w1b^w6x^w10a^x^W3^w20 + "
        "1*w1^w10^w19^w2^w30^w40 + -0.5*w3^w4^w5^w6^w7^w8 + 3*w5^w7^w10^x + 1.5*w40^w50^w60 + "
        "-1*w61^w62^w63^w64^w65^w66 + 0.75*w2^W3^w3^w7";
    return {vector, tenths, bivectors, mixed, high, "2.5", "$a + " + vector + " + $b*w5^w7 + 3*w1^w2"};
}

// The number of distinct vectors of two operand texts.
std::size_t VectorsNamed(const std::string& x, const std::string& y, const TestSupport::TestMetric& metric) {
    std::set<std::string> names;
    for (const std::string& text : {x, y}) {
        SumOfBlades m;
        TestSupport::ParseInput(m, text, metric);
        for (const auto* it = m.blades.head; it; it = it->next) {
            for (const auto* v = static_cast<const Blade*>(it)->vectors.head; v; v = v->next)
                names.insert(static_cast<const Vector*>(v)->Name());
        }
    }
    return names.size();
}

// Every pair of the inner products' operands that names more vectors than a bit set holds, in the
// orthogonal and the oblique metric, computed by the engine at hand.
std::vector<TestSupport::RecordedCase> WideInnerCases() {
    const std::vector<std::string> operands = WideInnerOperands();
    std::vector<TestSupport::RecordedCase> cases;
    for (const auto& metric : {std::make_pair("wide", WideRecordedMetric()),
                               std::make_pair("wide-oblique", WideObliqueMetric())}) {
        for (const std::string& x : operands) {
            for (const std::string& y : operands) {
                if (VectorsNamed(x, y, metric.second) <= 64)
                    continue;
                SumOfBlades X, Y, r;
                TestSupport::ParseInput(X, x, metric.second);
                TestSupport::ParseInput(Y, y, metric.second);
                EXPECT_TRUE(r.AssignInnerProduct(X, Y)) << metric.first << ": (" << x << ") (" << y << ")";
                cases.push_back({metric.first, "ip", x, y, "", TestSupport::Structure(r)});
            }
        }
    }
    return cases;
}

std::string WideInnerTablePath() {
    return std::string(MIVEX_TEST_DATA_DIR) + "/wide_inner_products.txt";
}

// Inner products past a bit set against those recorded from the general path before they took a path
// of their own: every blade, its place and its coefficient to the last bit, rounded or not, in an
// orthogonal metric and one with an oblique, a null and a one-way pair; scalars on either side multiply.
TEST(NumericProduct, InnerProductsPastABitSetAreTheRecordedOnes) {
    const std::vector<TestSupport::RecordedCase> now = WideInnerCases();
    // MIVEX_RECORD_WIDE_INNER=1 writes the table instead; done once, before the path changed.
    if (std::getenv("MIVEX_RECORD_WIDE_INNER")) {
        ASSERT_TRUE(TestSupport::WriteRecordedTable(WideInnerTablePath(), now));
        GTEST_SKIP() << "recorded " << now.size() << " cases";
    }
    const std::vector<TestSupport::RecordedCase> recorded = TestSupport::ReadRecordedTable(WideInnerTablePath());
    ASSERT_EQ(recorded.size(), now.size()) << "the table does not hold the cases the test computes";
    std::map<std::string, int> perMetric;
    int empty = 0, symbolic = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const TestSupport::RecordedCase& r = recorded[i];
        const TestSupport::RecordedCase& c = now[i];
        const std::string where = c.metric + ": (" + c.x + ") (" + c.y + ")";
        ASSERT_EQ(r.metric + r.operation + r.x + r.y, c.metric + c.operation + c.x + c.y) << where;
        EXPECT_EQ(r.structure, c.structure) << where;
        ++perMetric[c.metric];
        empty += c.structure.empty();
        symbolic += c.structure.find('{') != std::string::npos;
    }
    EXPECT_EQ(perMetric["wide"], 40);
    EXPECT_EQ(perMetric["wide-oblique"], 40);
    EXPECT_GT(symbolic, 0);
    EXPECT_LT(empty, 10);
}

// Names of which one begins another ("e1", "e10", "e1b"), so that sort-key order is not index order
// ("e10" before "e1^e10"), over a metric with an oblique pair, null vectors and a negative square.
Algebra NamedAlgebra() {
    Algebra named{"named", {"e1", "e10", "e1b", "e2", "n"}, TestSupport::TestMetric()};
    named.metric.Set("e1", "e1", 1.0).Set("e10", "e10", -1.0).Set("e2", "e2", 1.0);
    named.metric.Set("e1", "e10", 0.5).Set("e2", "n", -1.0);
    return named;
}

bool Outer(SumOfBlades& r, const SumOfBlades& x, const SumOfBlades& y) {
    return r.AssignOuterProduct(x, y);
}
bool Inner(SumOfBlades& r, const SumOfBlades& x, const SumOfBlades& y) {
    return r.AssignInnerProduct(x, y);
}
bool Geometric(SumOfBlades& r, const SumOfBlades& x, const SumOfBlades& y) {
    return r.AssignGeometricProduct(x, y);
}

// The numeric outer and inner products, contractions and scalar product against the general path on
// t X, in the five metrics and over the named basis (with its geometric product too), every operand
// pair, and each result in canonical order.
TEST(NumericProduct, OuterInnerAndGradedProductsAreTheGeneralPathsOwn) {
    using Apply = bool (*)(SumOfBlades&, const SumOfBlades&, const SumOfBlades&);
    const std::pair<const char*, Apply> operations[] = {
        {"op", Outer},
        {"ip", Inner},
        {"lc", GeometricAlgebra::AssignLeftContraction},
        {"rc", GeometricAlgebra::AssignRightContraction},
        {"sp", GeometricAlgebra::AssignScalarProduct},
        {"gp", Geometric},
    };
    std::vector<Algebra> algebras = Algebras();
    algebras.pop_back();
    algebras.push_back(NamedAlgebra());
    std::map<std::string, int> compared;
    for (const Algebra& a : algebras) {
        std::vector<std::string> operands = Operands(a);
        if (a.name == "named")
            operands.push_back("2*e1b + -1*e1^e1b^e2 + 0.5*e10^e1b + 3*e1^e10^e1b^e2^n + 0.75*n");
        for (const std::string& x : operands) {
            for (const std::string& y : operands) {
                SumOfBlades X, Y, tX;
                TestSupport::ParseInput(X, x, a.metric);
                TestSupport::ParseInput(Y, y, a.metric);
                AssignTimesT(tX, X);
                for (const auto& operation : operations) {
                    if (std::string(operation.first) == "gp" && a.name != "named")
                        continue;  // EveryBladeIsTheGeneralPathsOwn
                    SumOfBlades numeric, general;
                    ASSERT_TRUE(operation.second(numeric, X, Y));
                    ASSERT_TRUE(operation.second(general, tX, Y));
                    EXPECT_TRUE(numeric.IsCanonical()) << operation.first << " " << x << " | " << y;
                    std::string joinedN, joinedG;
                    for (const auto& b : Blades(numeric, false)) joinedN += b + ";";
                    for (const auto& b : Blades(general, true)) joinedG += b + ";";
                    EXPECT_TRUE(TestSupport::StructuresMatch(joinedG, joinedN, TestSupport::AllExact({x, y}),
                                                             nullptr))
                        << a.name << " " << operation.first << ": (" << x << ") (" << y << ")\nnumeric "
                        << joinedN << "\ngeneral " << joinedG;
                    ++compared[operation.first];
                }
            }
        }
    }
    EXPECT_EQ(compared["op"], 5 * 36 + 49);
    EXPECT_EQ(compared["gp"], 49);
}

// A product past a bit set takes one step of the work budget per pair of blades it keeps: with that
// many steps it is done, with one fewer it stops (and so does the rewriting it would fall back to).
TEST(NumericProduct, ProductsPastABitSetTakeAStepPerPairKept) {
    using Utilities::WorkBudget;
    const TestSupport::TestMetric metric = WideRecordedMetric();
    std::string vector, other;
    for (int i = 1; i <= 66; ++i) {
        vector += (i > 1 ? " + " : "") + std::to_string(i % 5 + 1) + "*w" + std::to_string(i);
        other += (i > 1 ? " + " : "") + std::to_string(i % 3 - 1) + ".5*w" + std::to_string(67 - i);
    }
    const std::string mixed = "0.5 + 2*w1^w10 + -1*w10^w10a + 3*w1^w1b^x + 4*x + -3*w66";
    using Apply = bool (*)(SumOfBlades&, const SumOfBlades&, const SumOfBlades&);
    struct Case {
        const char* name;
        Apply apply;
        const std::string& x;
        const std::string& y;
        std::uint64_t steps;
    };
    const Case cases[] = {
        {"gp", Geometric, vector, other, 66 * 66},
        {"op", Outer, vector, other, 66 * 66},
        {"lc", GeometricAlgebra::AssignLeftContraction, mixed, vector, 3 * 66},  // grades 0 and 1 of mixed
        {"rc", GeometricAlgebra::AssignRightContraction, mixed, vector, 5 * 66},  // grades 1 to 3
        {"sp", GeometricAlgebra::AssignScalarProduct, mixed, vector, 6 * 66},  // every pair
        {"ip", Inner, mixed, vector, 6 * 66},                                   // every pair
        {"ip", Inner, vector, mixed, 66 * 6},
    };
    for (const Case& c : cases) {
        SumOfBlades X, Y, r;
        TestSupport::ParseInput(X, c.x, metric);
        TestSupport::ParseInput(Y, c.y, metric);
        WorkBudget::Begin(WorkBudget::kUnlimited, WorkBudget::kUnlimited);
        ASSERT_TRUE(c.apply(r, X, Y)) << c.name;
        EXPECT_EQ(WorkBudget::StepsTaken(), c.steps) << c.name;
        EXPECT_GT(r.blades.count, 0) << c.name;
        WorkBudget::Begin(c.steps - 1, WorkBudget::kUnlimited);
        EXPECT_FALSE(c.apply(r, X, Y)) << c.name;
        EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::STEP_LIMIT) << c.name;
        WorkBudget::Begin(c.steps, WorkBudget::kUnlimited);
        EXPECT_TRUE(c.apply(r, X, Y)) << c.name;
        EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::NOT_STOPPED) << c.name;
    }
    WorkBudget::Begin(WorkBudget::kUnlimited, WorkBudget::kUnlimited);
}

// More names than are looked up one by one (30 vectors, past 24) and fewer than a bit set holds:
// the numbering sorts the names. Every other square negative, one null vector.
TEST(NumericProduct, OuterAndInnerProductsOverManyNames) {
    Algebra many{"many", {}, TestSupport::TestMetric()};
    for (int i = 1; i <= 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "w%d", i);  // w1, w10, w11, ..., w2: names begin others
        many.basis.push_back(name);
        if (i != 17)
            many.metric.Set(name, name, i % 2 ? 1.0 : -1.0);
    }
    // Together the operands name all 30 vectors (more than are looked up one by one), each alone 15 or 16.
    std::string vector, mixed = "0.5";
    for (int i = 0; i < 30; i += 2) {
        vector += (i ? " + " : "") + std::to_string(i % 5 - 2 + (i % 5 == 2 ? 3 : 0)) + "*" + many.basis[i];
        if (i % 4 == 0)
            mixed += " + " + std::to_string(i + 1) + "*" + many.basis[i + 1] + "^" + many.basis[(i + 3) % 30];
    }
    // (The general path of the graded products rewrites pseudo-versors of 30 vectors: minutes here.)
    const std::pair<const char*, bool (*)(SumOfBlades&, const SumOfBlades&, const SumOfBlades&)> operations[] = {
        {"op", Outer}, {"ip", Inner}};
    int compared = 0;
    for (const std::string& x : {vector, mixed}) {
        for (const std::string& y : {vector, mixed}) {
            SumOfBlades X, Y, tX;
            TestSupport::ParseInput(X, x, many.metric);
            TestSupport::ParseInput(Y, y, many.metric);
            AssignTimesT(tX, X);
            for (const auto& operation : operations) {
                SumOfBlades numeric, general;
                ASSERT_TRUE(operation.second(numeric, X, Y));
                ASSERT_TRUE(operation.second(general, tX, Y));
                EXPECT_TRUE(numeric.IsCanonical()) << operation.first;
                std::string joinedN, joinedG;
                for (const auto& b : Blades(numeric, false)) joinedN += b + ";";
                for (const auto& b : Blades(general, true)) joinedG += b + ";";
                EXPECT_EQ(joinedG, joinedN) << operation.first << ": (" << x << ") (" << y << ")";
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 8);
}

}  // namespace
