// Test basis vectors with table-driven metrics, and small builders and describers of multivectors.
// Test code only.
#include "support/test_vectors.h"

#include <cstdio>
#include <sstream>

namespace TestSupport {

// For a vector with itself both writes hit the same entry. A later call for the same pair
// overwrites the earlier value, and the returned reference allows chaining.
TestMetric& TestMetric::Set(const std::string& a, const std::string& b, double value) {
    inner_[{a, b}] = value;
    inner_[{b, a}] = value;
    return *this;
}

// Call this after Set for the same pair, since Set writes both directions and would undo the
// asymmetry.
TestMetric& TestMetric::SetOneWay(const std::string& a, const std::string& b, double value) {
    inner_[{a, b}] = value;
    return *this;
}

// The map goes one way: the partner has no bar until it gets its own SetBar.
TestMetric& TestMetric::SetBar(const std::string& name, const std::string& partner, double factor) {
    bar_[name] = {partner, factor};
    return *this;
}

// A pair that was never set counts as orthogonal, and a vector without an entry for itself as
// null.
double TestMetric::Inner(const std::string& a, const std::string& b) const {
    auto it = inner_.find({a, b});
    return it == inner_.end() ? 0.0 : it->second;
}

// The pointer refers into the map, so it must not outlive the metric, and a later SetBar of the
// same name changes what it shows.
const std::pair<std::string, double>* TestMetric::BarOf(const std::string& name) const {
    auto it = bar_.find(name);
    return it == bar_.end() ? nullptr : &it->second;
}

TestMetric TestMetric::Orthonormal(int n) {
    TestMetric m;
    for (int i = 1; i <= n; ++i) m.Set("e" + std::to_string(i), "e" + std::to_string(i), 1.0);
    return m;
}

TestMetric TestMetric::Conformal() {
    TestMetric m = Orthonormal(3);
    // no.no and ni.ni stay unset and so read as 0, which makes both null vectors.
    m.Set("no", "ni", -1.0);
    return m;
}

GeometricAlgebra::Vector* TestVector::Bar(ScalarAlgebra::RationalExpression& factor) const {
    const auto* entry = metric_.BarOf(name_);
    // Without a bar entry factor is left as it was, so use it only when the result is not null.
    if (!entry)
        return nullptr;
    factor.AssignNumber(entry->second);
    // The new vector refers to the same metric object, not a copy, so the metric must outlive
    // every vector made from it, clones included.
    return new TestVector(metric_, entry->first);
}

double TestVector::InnerProduct(const GeometricAlgebra::Vector& other) const {
    // The lookup keeps the order this vector, then other, which matters for tables filled with
    // SetOneWay.
    return metric_.Inner(name_, other.Name());
}

void MakeBlade(GeometricAlgebra::Blade& blade, const TestMetric& metric, double coefficient,
               const std::string& names) {
    Utilities::List vectors;
    // Reading by whitespace ignores repeated spaces, and "" yields no names, so the vector list
    // stays empty.
    std::istringstream in(names);
    std::string name;
    while (in >> name) vectors.InsertAfter(new TestVector(metric, name), vectors.tail);
    blade.AssignVectors(vectors, ScalarAlgebra::RationalExpression(coefficient));
}

void AddBlade(GeometricAlgebra::SumOfBlades& m, const TestMetric& metric, double coefficient,
              const std::string& names) {
    GeometricAlgebra::Blade b;
    MakeBlade(b, metric, coefficient, names);
    m.AddBlade(b);
}

// Blades and vectors appear in stored order, so -2 times e1 ^ e2 reads "-2*e1^e2" and a scalar
// blade shows just its coefficient.
std::string Describe(const GeometricAlgebra::SumOfBlades& m) {
    std::string out;
    for (auto* it = m.blades.head; it; it = it->next) {
        auto* b = static_cast<GeometricAlgebra::Blade*>(it);
        if (!out.empty())
            out += " + ";
        double c = 0;
        if (b->coefficient.GetNumber(c)) {
            char text[64];
            // "%g" keeps six significant digits, so a coefficient of 1.0000001 reads "1"; small
            // rounding errors do not show in the text.
            std::snprintf(text, sizeof text, "%g", c);
            out += text;
        } else {
            out += "?";
        }
        for (auto* v = b->vectors.head; v; v = v->next) {
            out += (v == b->vectors.head) ? "*" : "^";
            out += static_cast<GeometricAlgebra::Vector*>(v)->Name();
        }
    }
    return out.empty() ? "0" : out;
}

}  // namespace TestSupport
