// A composite vector: one basis vector of the space of 2-blades first ^ second, with the inner product
// those 2-blades induce. It has no bar partner; the outer-product algebra itself is elsewhere.
#pragma once

#include "geometry/vector.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

// Identity and order are those of `name` ("e1_e2b"). Names that would not fit their fields are cut
// at the field size (always NUL-terminated) and namesCut is set: two such composites may share a name.
class CompositeVector : public Vector {
  public:
    static const int kNameSize = 32;
    static const int kLatexNameSize = 128;

    // Takes ownership of both factors.
    CompositeVector(Vector* first, Vector* second);
    CompositeVector(const CompositeVector&) = delete;
    CompositeVector& operator=(const CompositeVector&) = delete;
    ~CompositeVector() override;

    Utilities::List::Item* Clone() const override;
    // None: a composite vector has no bar partner; factor is not touched.
    Vector* Bar(ScalarAlgebra::RationalExpression& factor) const override;
    // The inner product of the two 2-blades; 0 with a vector that is not composite.
    double InnerProduct(const Vector& other) const override;
    const char* Name() const override { return name; }
    const char* LatexName() const override { return latexName; }
    bool IsComposite() const override { return true; }
    // Looked up once per object (a clone takes its source's).
    std::uint32_t NameId() const override;

    Vector* first;
    Vector* second;
    char name[kNameSize];
    char latexName[kLatexNameSize];
    // True when either name was cut to fit its field.
    bool namesCut = false;

  private:
    mutable std::uint32_t nameId_ = 0;
    mutable bool nameIdKnown_ = false;
};

}  // namespace GeometricAlgebra
