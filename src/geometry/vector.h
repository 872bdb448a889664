// The basis-vector interface of the geometric algebra: a vector is known by its name, answers the
// metric as a double and names its bar partner. Concrete bases live elsewhere (built-in, user-defined).
#pragma once

#include <cstdint>

#include "containers/list.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

// Two vector objects with equal names stand for the same basis vector; vectors order by the byte order
// of their names ("e1" before "e1b" before "e2"; "ni" before "nib" before "no").
class Vector : public Utilities::List::Item {
  public:
    // Every vector class compares by name; the comparison is not meant to be overridden.
    Utilities::CompareResult CompareTo(const Utilities::List::Item* other) const final;
    // A new vector of the same class naming the same basis vector; the caller owns it.
    Utilities::List::Item* Clone() const override = 0;
    // The bar partner (caller owns it) with its factor: bar(this) = factor * partner; none when there
    // is no partner, and then factor is not touched.
    virtual Vector* Bar(ScalarAlgebra::RationalExpression& factor) const = 0;
    virtual double InnerProduct(const Vector& other) const = 0;
    virtual const char* Name() const = 0;
    virtual const char* LatexName() const = 0;
    virtual bool IsComposite() const { return false; }
    // The number of the name among the interned names (containers/name_ranks.h): looked up by text
    // here; classes with shared or fixed names remember it.
    virtual std::uint32_t NameId() const;

    Vector* CloneVector() const { return static_cast<Vector*>(Clone()); }
};

}  // namespace GeometricAlgebra
