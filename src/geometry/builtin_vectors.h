// The built-in basis: two orthogonal copies of a 6-dimensional space (e0..e3 orthonormal, the null
// pair no, ni) with names, LaTeX names, metric and bar map. Composite vectors are in composite_vector.h.
#pragma once

#include "geometry/vector.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

// Each class stands for one basis vector and has no data: every instance of a class is the same
// vector. The metric looks only at the other vector's name, so any vector named like a built-in one
// pairs with it. The bar maps each vector to its twin; on the null vectors it is not an involution
// (the bar of the bar of no is -no).
#define MIVEX_DECLARE_BUILTIN_VECTOR(ClassName)                                \
    class ClassName : public Vector {                                          \
      public:                                                                  \
        Utilities::List::Item* Clone() const override;                         \
        Vector* Bar(ScalarAlgebra::RationalExpression& factor) const override; \
        double InnerProduct(const Vector& other) const override;               \
        const char* Name() const override;                                     \
        const char* LatexName() const override;                                \
        std::uint32_t NameId() const override;                                 \
    };

MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e0)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e1)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e2)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e3)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_no)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_ni)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e0_bar)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e1_bar)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e2_bar)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_e3_bar)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_no_bar)
MIVEX_DECLARE_BUILTIN_VECTOR(Vector_ni_bar)

#undef MIVEX_DECLARE_BUILTIN_VECTOR

// A new built-in basis vector of that name ("e0" ... "nib"), owned by the caller, or none.
Vector* CreateBuiltinVector(const char* name);

}  // namespace GeometricAlgebra
