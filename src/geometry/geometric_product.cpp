// The geometric product and the reverse: numeric coefficients on the bit-set blades of blade_table.h,
// polynomial ones on its tables in symbolic_product.h, any others through sums of vector sequences
// (vector_sequences.h).
#include "geometry/blade_table.h"
#include "geometry/sum_of_blades.h"
#include "geometry/symbolic_product.h"
#include "geometry/vector_sequences.h"

namespace GeometricAlgebra {

bool SumOfBlades::AssignGeometricProduct(const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == this || &Y == this)
        return false;
    if (AssignNumericGeometricProduct(*this, X, Y) || AssignTableGeometricProduct(*this, X, Y))
        return true;
    return AssignGeometricProductBySequences(*this, X, Y);
}

bool SumOfBlades::Reverse() {
    if (ReverseNumerically(*this) || ReverseOnTable(*this))
        return true;
    return ReverseBySequences(*this);
}

}  // namespace GeometricAlgebra
