// Exact matrices of rational expressions (entries may themselves be matrices): product, cofactor
// determinant, adjugate and inverse with a singular flag. No pivoting, elimination or tolerance.
#pragma once

#include "scalar/rational_expression.h"

namespace LinearAlgebra {

class Matrix;

enum ElementKind : int { ELEMENT_EMPTY = 0, ELEMENT_SCALAR = 1, ELEMENT_MATRIX = 2 };

// A tagged matrix entry. It owns its value; which member of `value` is live follows `kind`, and both
// are none for the empty kind. A new element is empty.
class Element {
  public:
    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    virtual ~Element();

    bool Release();
    // The same kind resets the value (a scalar to 0, a matrix entry to zeros); another kind replaces it.
    bool SetKind(int newKind);
    bool AssignScalarElement(const ScalarAlgebra::RationalExpression& expression);
    bool AssignNumber(double x);
    bool GetScalar(ScalarAlgebra::RationalExpression& expression) const;
    // The scalar value itself, or none when this is not a scalar element.
    const ScalarAlgebra::RationalExpression* Scalar() const;
    bool Assign(const Element& other);
    // The operands may be this element: they are copied first.
    bool AssignProduct(const Element& a, const Element& b);
    bool AddAssign(const Element& other);
    bool ScaleBy(const ScalarAlgebra::RationalExpression& factor);

    int kind = ELEMENT_EMPTY;
    union Value {
        ScalarAlgebra::RationalExpression* scalar;
        Matrix* matrix;
    } value{nullptr};
};

// Invariant: `elements` is none exactly when the matrix has no storage, and then the shape is 0 x 0;
// with storage both dimensions are positive and every one of the `rows` row arrays holds `columns`
// elements. An index is valid when 0 <= row < rows and 0 <= column < columns; every operation refuses
// any other index, and a shape that is not positive in both dimensions.
class Matrix {
  public:
    Matrix() = default;
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
    virtual ~Matrix();

    bool Resize(int newRows, int newColumns);
    bool Free();
    bool SetZero();
    bool EnsureSize(int newRows, int newColumns);
    bool HasStorage() const { return elements != nullptr; }
    // Element (row, column), or none for an index outside the matrix.
    Element* At(int row, int column);
    const Element* At(int row, int column) const;

    bool Assign(const Matrix& src);
    bool AssignProduct(const Matrix& a, const Matrix& b);
    bool AddAssign(const Matrix& other);
    bool ScaleBy(const ScalarAlgebra::RationalExpression& factor);
    bool AssignMinor(const Matrix& source, int row, int column);
    bool GetCofactor(int row, int column, ScalarAlgebra::RationalExpression& value) const;
    bool GetDeterminant(ScalarAlgebra::RationalExpression& value) const;
    bool AssignAdjugate(const Matrix& source);
    // nonSingular = 0 when the determinant is structurally zero; this matrix is then left as it was.
    bool AssignInverse(const Matrix& source, int& nonSingular);

    // Checks the storage invariant above; used by invariant checks and tests.
    bool IsConsistent() const;

    Element** elements = nullptr;
    int rows = 0;
    int columns = 0;
};

}  // namespace LinearAlgebra
