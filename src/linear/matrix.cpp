// Matrix entries and exact matrix algorithms: storage, product, minors, cofactor expansion along the
// first row, adjugate and inverse. Solving a multivector's system is the inverse's business, not this.
#include "linear/matrix.h"

#include <cassert>
#include <new>

namespace LinearAlgebra {

using ScalarAlgebra::RationalExpression;

#ifdef MIVEX_CHECK_INVARIANTS
#define CHECK_CONSISTENT(m) assert((m).IsConsistent())
#else
#define CHECK_CONSISTENT(m) ((void)0)
#endif

// ---- Element ----

Element::~Element() {
    Release();
}

bool Element::Release() {
    bool had = false;
    if (kind == ELEMENT_SCALAR) {
        had = value.scalar != nullptr;
        delete value.scalar;
    } else if (kind == ELEMENT_MATRIX) {
        had = value.matrix != nullptr;
        delete value.matrix;
    }
    value.scalar = nullptr;
    kind = ELEMENT_EMPTY;
    return had;
}

bool Element::SetKind(int newKind) {
    if (newKind != ELEMENT_EMPTY && newKind != ELEMENT_SCALAR && newKind != ELEMENT_MATRIX)
        return false;
    if (newKind == kind) {
        if (kind == ELEMENT_SCALAR)
            return value.scalar->AssignNumber(0.0);
        if (kind == ELEMENT_MATRIX && value.matrix->HasStorage())
            return value.matrix->SetZero();
        return true;
    }
    Release();
    if (newKind == ELEMENT_SCALAR) {
        value.scalar = new RationalExpression();
    } else if (newKind == ELEMENT_MATRIX) {
        value.matrix = new Matrix();
    }
    kind = newKind;
    return true;
}

bool Element::AssignScalarElement(const RationalExpression& expression) {
    if (kind == ELEMENT_SCALAR)
        return value.scalar->Assign(expression);
    // The expression may live inside the value about to be released.
    RationalExpression* copy = new RationalExpression(expression);
    Release();
    value.scalar = copy;
    kind = ELEMENT_SCALAR;
    return true;
}

bool Element::AssignNumber(double x) {
    return AssignScalarElement(RationalExpression(x));
}

bool Element::GetScalar(RationalExpression& expression) const {
    if (kind != ELEMENT_SCALAR)
        return false;
    return expression.Assign(*value.scalar);
}

const RationalExpression* Element::Scalar() const {
    return kind == ELEMENT_SCALAR ? value.scalar : nullptr;
}

bool Element::Assign(const Element& other) {
    if (&other == this)
        return true;
    switch (other.kind) {
        case ELEMENT_SCALAR:
            return AssignScalarElement(*other.value.scalar);
        case ELEMENT_MATRIX:
            return SetKind(ELEMENT_MATRIX) && value.matrix->Assign(*other.value.matrix);
        default:
            Release();
            return true;
    }
}

bool Element::AssignProduct(const Element& a, const Element& b) {
    if (&a == this || &b == this) {
        Element copy;
        if (!copy.Assign(*this))
            return false;
        return AssignProduct(&a == this ? copy : a, &b == this ? copy : b);
    }
    bool blockResult = a.kind == ELEMENT_MATRIX || b.kind == ELEMENT_MATRIX;
    if (!SetKind(blockResult ? ELEMENT_MATRIX : ELEMENT_SCALAR))
        return false;
    if (a.kind == ELEMENT_EMPTY || b.kind == ELEMENT_EMPTY)
        return false;
    if (a.kind == ELEMENT_SCALAR && b.kind == ELEMENT_SCALAR) {
        return value.scalar->AssignProduct(*a.value.scalar, *b.value.scalar);
    }
    if (a.kind == ELEMENT_SCALAR)
        return value.matrix->Assign(*b.value.matrix) && value.matrix->ScaleBy(*a.value.scalar);
    if (b.kind == ELEMENT_SCALAR)
        return value.matrix->Assign(*a.value.matrix) && value.matrix->ScaleBy(*b.value.scalar);
    return value.matrix->AssignProduct(*a.value.matrix, *b.value.matrix);
}

bool Element::AddAssign(const Element& other) {
    if (other.kind == ELEMENT_EMPTY)
        return false;
    // Adding to an empty element gives a copy of other: for scalars the same value as 0 + other, and it
    // lets a sum of block entries start without a matrix of zeros of the right shape.
    if (kind == ELEMENT_EMPTY)
        return Assign(other);
    if (kind != other.kind)
        return false;
    if (kind == ELEMENT_SCALAR)
        return value.scalar->AssignSum(*value.scalar, *other.value.scalar);
    return value.matrix->AddAssign(*other.value.matrix);
}

bool Element::ScaleBy(const RationalExpression& factor) {
    if (kind == ELEMENT_SCALAR)
        return value.scalar->AssignProduct(*value.scalar, factor);
    if (kind == ELEMENT_MATRIX)
        return value.matrix->ScaleBy(factor);
    return false;
}

// ---- Matrix: storage ----

Matrix::~Matrix() {
    Free();
}

bool Matrix::IsConsistent() const {
    if (!elements)
        return rows == 0 && columns == 0;
    if (rows <= 0 || columns <= 0)
        return false;
    for (int i = 0; i < rows; ++i) {
        if (!elements[i])
            return false;
    }
    return true;
}

bool Matrix::Resize(int newRows, int newColumns) {
    if (elements || newRows <= 0 || newColumns <= 0)
        return false;
    Element** storage = new (std::nothrow) Element*[newRows];
    if (!storage)
        return false;
    for (int i = 0; i < newRows; ++i) {
        storage[i] = new (std::nothrow) Element[newColumns];
        if (!storage[i]) {
            while (i-- > 0) delete[] storage[i];
            delete[] storage;
            return false;
        }
    }
    elements = storage;
    rows = newRows;
    columns = newColumns;
    CHECK_CONSISTENT(*this);
    return SetZero();
}

bool Matrix::Free() {
    if (!elements)
        return false;
    for (int i = 0; i < rows; ++i) delete[] elements[i];
    delete[] elements;
    elements = nullptr;
    rows = columns = 0;
    CHECK_CONSISTENT(*this);
    return true;
}

bool Matrix::SetZero() {
    if (!elements)
        return false;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (!elements[i][j].AssignNumber(0.0))
                return false;
        }
    }
    return true;
}

bool Matrix::EnsureSize(int newRows, int newColumns) {
    if (elements && rows == newRows && columns == newColumns)
        return SetZero();
    // Checked before freeing, so that a refused shape leaves the matrix as it was.
    if (newRows <= 0 || newColumns <= 0)
        return false;
    if (elements)
        Free();
    return Resize(newRows, newColumns);
}

Element* Matrix::At(int row, int column) {
    if (!elements || row < 0 || row >= rows || column < 0 || column >= columns)
        return nullptr;
    return &elements[row][column];
}

const Element* Matrix::At(int row, int column) const {
    if (!elements || row < 0 || row >= rows || column < 0 || column >= columns)
        return nullptr;
    return &elements[row][column];
}

// ---- Matrix: arithmetic ----

bool Matrix::Assign(const Matrix& src) {
    if (&src == this)
        return true;
    if (!src.elements) {
        if (elements)
            Free();
        return true;
    }
    if (!EnsureSize(src.rows, src.columns))
        return false;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (!elements[i][j].Assign(src.elements[i][j]))
                return false;
        }
    }
    return true;
}

bool Matrix::AssignProduct(const Matrix& a, const Matrix& b) {
    if (!a.elements || !b.elements || &a == this || &b == this || a.columns != b.rows)
        return false;
    if (!elements || rows != a.rows || columns != b.columns) {
        if (!EnsureSize(a.rows, b.columns))
            return false;
    }
    Element term;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Starting from an empty element gives the same sum as starting from 0 and also lets a
            // product of block entries build its block.
            Element& sum = elements[i][j];
            sum.Release();
            for (int k = 0; k < a.columns; ++k) {
                if (!term.AssignProduct(a.elements[i][k], b.elements[k][j]) || !sum.AddAssign(term))
                    return false;
            }
        }
    }
    return true;
}

bool Matrix::AddAssign(const Matrix& other) {
    if (!elements || !other.elements || rows != other.rows || columns != other.columns)
        return false;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (!elements[i][j].AddAssign(other.elements[i][j]))
                return false;
        }
    }
    return true;
}

bool Matrix::ScaleBy(const RationalExpression& factor) {
    if (!elements)
        return false;
    // The factor may be one of this matrix's own entries, which the loop changes.
    RationalExpression f(factor);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Element& e = elements[i][j];
            if (e.kind == ELEMENT_EMPTY)
                continue;
            if (!e.ScaleBy(f))
                return false;
        }
    }
    return true;
}

// ---- Matrix: minors, determinant, adjugate, inverse ----

bool Matrix::AssignMinor(const Matrix& source, int row, int column) {
    if (&source == this || !source.elements)
        return false;
    if (row < 0 || row >= source.rows || column < 0 || column >= source.columns)
        return false;
    if (source.rows == 1 || source.columns == 1)
        return false;
    if (!EnsureSize(source.rows - 1, source.columns - 1))
        return false;
    for (int i = 0, si = 0; si < source.rows; ++si) {
        if (si == row)
            continue;
        for (int j = 0, sj = 0; sj < source.columns; ++sj) {
            if (sj == column)
                continue;
            if (!elements[i][j].Assign(source.elements[si][sj]))
                return false;
            ++j;
        }
        ++i;
    }
    return true;
}

bool Matrix::GetCofactor(int row, int column, RationalExpression& value) const {
    Matrix minor;
    RationalExpression d;
    if (!minor.AssignMinor(*this, row, column) || !minor.GetDeterminant(d))
        return false;
    if ((row + column) % 2 != 0 && !d.AssignProduct(d, RationalExpression(-1.0)))
        return false;
    return value.Assign(d);
}

bool Matrix::GetDeterminant(RationalExpression& value) const {
    if (!elements || rows != columns)
        return false;
    if (rows == 1)
        return elements[0][0].GetScalar(value);
    RationalExpression sum, cofactor, entry, term;
    for (int j = 0; j < columns; ++j) {
        if (!GetCofactor(0, j, cofactor) || !elements[0][j].GetScalar(entry) ||
            !term.AssignProduct(entry, cofactor) || !sum.AssignSum(sum, term)) {
            return false;
        }
    }
    return value.Assign(sum);
}

bool Matrix::AssignAdjugate(const Matrix& source) {
    if (&source == this || !EnsureSize(source.rows, source.columns))
        return false;
    RationalExpression cofactor;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Transposed: entry (i, j) is the cofactor of source entry (j, i).
            if (!source.GetCofactor(j, i, cofactor) || !elements[i][j].AssignScalarElement(cofactor))
                return false;
        }
    }
    return true;
}

bool Matrix::AssignInverse(const Matrix& source, int& nonSingular) {
    nonSingular = 1;
    if (&source == this)
        return false;
    RationalExpression d;
    if (!source.GetDeterminant(d))
        return false;
    if (d.EqualsNumber(0.0)) {
        nonSingular = 0;
        return true;
    }
    if (!d.Invert())
        return false;
    if (source.rows == 1)
        return EnsureSize(1, 1) && elements[0][0].AssignScalarElement(d);
    return AssignAdjugate(source) && ScaleBy(d);
}

}  // namespace LinearAlgebra
