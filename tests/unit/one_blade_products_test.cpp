// Unit tests of the products of one blade by one blade: seeded random blades of built-in, composite
// and test vectors in several metrics (also asymmetric and non-finite ones), with coefficients that
// overflow, underflow and cancel, against the geometric and outer products of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "containers/work_budget.h"
#include "geometry/builtin_vectors.h"
#include "geometry/composite_vector.h"
#include "geometry/one_blade_products.h"
#include "support/recorded_products.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;

namespace {

// A vector whose inner products are read from a table that need not be symmetric nor finite.
class TableVector : public Vector {
  public:
    TableVector(const double (*table)[3], int index) : table_(table), index_(index) {}
    Utilities::List::Item* Clone() const override { return new TableVector(table_, index_); }
    Vector* Bar(ScalarAlgebra::RationalExpression&) const override { return nullptr; }
    double InnerProduct(const Vector& other) const override {
        const auto* t = dynamic_cast<const TableVector*>(&other);
        return t ? table_[index_][t->index_] : 0.0;
    }
    const char* Name() const override { return kNames[index_]; }
    const char* LatexName() const override { return Name(); }

  private:
    static constexpr const char* kNames[3] = {"t1", "t2", "t3"};
    const double (*table_)[3];
    int index_;
};

const double kAsymmetric[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, -1}};
const double kInfinite[3][3] = {{1, 0, 0}, {0, HUGE_VAL, 0}, {0, 0, 1}};
const double kOblique[3][3] = {{1, 0.5, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 0}};

// The vectors a blade may be made of in each family: built-in (with bars), composite, test vectors
// with odd names ("a^b" holds the separator, "" is empty), and table vectors.
using Maker = std::function<Vector*()>;
std::vector<std::vector<Maker>> Families() {
    static const TestSupport::TestMetric odd = [] {
        TestSupport::TestMetric m;
        m.Set("a", "a", 2.0).Set("b", "b", -1.0).Set("a", "b", 0.25).Set("a^b", "a^b", 1.0);
        return m;
    }();
    std::vector<std::vector<Maker>> families;
    std::vector<Maker> builtin;
    for (const char* name : {"e0", "e1", "e2", "e3", "no", "ni", "e1b", "nob"})
        builtin.push_back([name] { return GeometricAlgebra::CreateBuiltinVector(name); });
    builtin.push_back([] {
        return new GeometricAlgebra::CompositeVector(GeometricAlgebra::CreateBuiltinVector("e1"),
                                                     GeometricAlgebra::CreateBuiltinVector("e2b"));
    });
    families.push_back(builtin);
    std::vector<Maker> names;
    for (const char* name : {"a", "b", "a^b", ""})
        names.push_back([name] { return new TestSupport::TestVector(odd, name); });
    families.push_back(names);
    for (const double(*table)[3] : {kAsymmetric, kInfinite, kOblique}) {
        std::vector<Maker> tables;
        for (int i = 0; i < 3; ++i) tables.push_back([table, i] { return new TableVector(table, i); });
        families.push_back(tables);
    }
    return families;
}

const double kCoefficients[] = {1.0,    -1.0,    0.5,     3.0,  -2.5,   0.1,
                                1e300,  -1e300,  1e-300,  1e-200, 5e-324, 0.0};

// A sum of one blade of up to four vectors of the family (repeats and any order allowed), canonical
// unless keepOrder, with a coefficient from the list or a symbolic one.
void RandomBlade(SumOfBlades& m, const std::vector<Maker>& family, std::mt19937& random, bool keepOrder) {
    auto* blade = new Blade;
    int grade = static_cast<int>(random() % 5);
    for (int k = 0; k < grade; ++k)
        blade->vectors.InsertAfter(family[random() % family.size()](), blade->vectors.tail);
    if (random() % 10 == 0) {
        blade->coefficient.numerator.AssignVariable("s");
    } else {
        blade->coefficient.AssignNumber(kCoefficients[random() % (sizeof kCoefficients / sizeof(double))]);
    }
    if (!keepOrder)
        blade->Canonicalize();
    m.AssignZero();
    m.blades.InsertAfter(blade, nullptr);
}

TEST(OneBladeProducts, EqualTheEngineWhereverTheyAnswer) {
    std::mt19937 random(18);
    int answered[2] = {0, 0};
    for (const auto& family : Families()) {
        for (int round = 0; round < 4000; ++round) {
            SumOfBlades x, y;
            RandomBlade(x, family, random, round % 17 == 0);
            RandomBlade(y, family, random, round % 19 == 0);
            for (bool outer : {false, true}) {
                SumOfBlades fast, engine;
                ScalarAlgebra::RationalExpression marker(7.0);
                fast.AssignScalar(marker);
                const std::string untouched = TestSupport::Structure(fast);
                bool ok = outer ? engine.AssignOuterProduct(x, y) : engine.AssignGeometricProduct(x, y);
                if (GeometricAlgebra::AssignOneBladeProduct(fast, x, y, outer)) {
                    ++answered[outer];
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(TestSupport::Structure(fast), TestSupport::Structure(engine))
                        << TestSupport::Structure(x) << (outer ? " ^ " : " * ") << TestSupport::Structure(y);
                } else {
                    EXPECT_EQ(TestSupport::Structure(fast), untouched);
                }
            }
        }
    }
    // Enough of the cases were answered here to compare.
    EXPECT_GT(answered[0], 1000);
    EXPECT_GT(answered[1], 1000);
}

TEST(OneBladeProducts, LeaveWhatTheyDoNotTakeToTheEngine) {
    std::unique_ptr<Vector> e1(GeometricAlgebra::CreateBuiltinVector("e1"));
    std::unique_ptr<Vector> e2(GeometricAlgebra::CreateBuiltinVector("e2"));
    SumOfBlades two, v1, v2, both, r;
    two.AssignNumber(2.0);
    v1.AssignVector(*e1);
    v2.AssignVector(*e2);
    both.AssignSum(v1, v2);
    EXPECT_TRUE(GeometricAlgebra::AssignOneBladeProduct(r, two, v1, false));
    EXPECT_EQ(TestSupport::Structure(r), "e1=0x1p+1");
    EXPECT_TRUE(GeometricAlgebra::AssignOneBladeProduct(r, v2, v1, true));
    EXPECT_EQ(TestSupport::Structure(r), "e1^e2=-0x1p+0");
    // Two vectors (the metric enters), a sum of two blades, a product that is 0, one into itself.
    EXPECT_FALSE(GeometricAlgebra::AssignOneBladeProduct(r, v1, v2, false));
    EXPECT_FALSE(GeometricAlgebra::AssignOneBladeProduct(r, two, both, false));
    EXPECT_FALSE(GeometricAlgebra::AssignOneBladeProduct(r, v1, v1, true));
    EXPECT_FALSE(GeometricAlgebra::AssignOneBladeProduct(two, two, v1, false));
    EXPECT_EQ(TestSupport::Structure(r), "e1^e2=-0x1p+0");
    // A product refused by the work budget is the engine's to report.
    Utilities::WorkBudget::Begin(0, Utilities::WorkBudget::kUnlimited);
    EXPECT_FALSE(GeometricAlgebra::AssignOneBladeProduct(r, two, v1, false));
    Utilities::WorkBudget::Begin(Utilities::WorkBudget::kUnlimited, Utilities::WorkBudget::kUnlimited);
    EXPECT_EQ(TestSupport::Structure(r), "e1^e2=-0x1p+0");
}

}  // namespace
