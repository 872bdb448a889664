// Basis vectors for unit tests: any names, any (also non-orthogonal or null) inner-product table and
// bar map, shared by all vectors of one TestMetric. Test code only.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "geometry/sum_of_blades.h"
#include "geometry/vector.h"

namespace TestSupport {

class TestMetric {
  public:
    // Symmetric: Set("a", "b", x) also sets b.a.
    TestMetric& Set(const std::string& a, const std::string& b, double value);
    // Only a.b: b.a stays as it is (a table that is not symmetric).
    TestMetric& SetOneWay(const std::string& a, const std::string& b, double value);
    TestMetric& SetBar(const std::string& name, const std::string& partner, double factor);
    double Inner(const std::string& a, const std::string& b) const;
    const std::pair<std::string, double>* BarOf(const std::string& name) const;

    // e1..en with ei.ei = 1.
    static TestMetric Orthonormal(int n);
    // e1, e2, e3, no, ni with no.ni = -1 and no bar map.
    static TestMetric Conformal();

  private:
    std::map<std::pair<std::string, std::string>, double> inner_;
    std::map<std::string, std::pair<std::string, double>> bar_;
};

class TestVector : public GeometricAlgebra::Vector {
  public:
    TestVector(const TestMetric& metric, std::string name) : metric_(metric), name_(std::move(name)) {}
    Utilities::List::Item* Clone() const override { return new TestVector(metric_, name_); }
    GeometricAlgebra::Vector* Bar(ScalarAlgebra::RationalExpression& factor) const override;
    double InnerProduct(const GeometricAlgebra::Vector& other) const override;
    const char* Name() const override { return name_.c_str(); }
    const char* LatexName() const override { return name_.c_str(); }

  private:
    const TestMetric& metric_;
    std::string name_;
};

// Builds a blade coefficient * v1 ^ v2 ^ ... from space-separated names ("" is a scalar); the vectors
// are appended in the given order and then canonicalized.
void MakeBlade(GeometricAlgebra::Blade& blade, const TestMetric& metric, double coefficient,
               const std::string& names);
// Adds such a blade to a multivector.
void AddBlade(GeometricAlgebra::SumOfBlades& m, const TestMetric& metric, double coefficient,
              const std::string& names);
// A structural text independent of the printers: "c*a^b" blades joined by " + ", "0" when empty;
// coefficients that are not numbers show as "?".
std::string Describe(const GeometricAlgebra::SumOfBlades& m);

}  // namespace TestSupport
