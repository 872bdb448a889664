// Matrix entries and exact matrix algorithms: storage, product, minors, cofactor expansion along the
// first row, adjugate and inverse. Solving a multivector's system is the inverse's business, not this.
#include "linear/matrix.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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
    // A failed allocation throws std::bad_alloc, as everywhere, after releasing the rows made so far.
    Element** storage = new Element*[newRows]();
    try {
        for (int i = 0; i < newRows; ++i) storage[i] = new Element[newColumns];
    } catch (...) {
        for (int i = 0; i < newRows; ++i) delete[] storage[i];
        delete[] storage;
        throw;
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

namespace {

// The plain expansion through explicit minors, for matrices too large for the index sets below (whose
// full expansion could not finish anyway unless almost every entry is zero).
bool CofactorByMinors(const Matrix& m, int row, int column, RationalExpression& value);

bool DeterminantByMinors(const Matrix& m, RationalExpression& value) {
    if (!m.elements || m.rows != m.columns)
        return false;
    if (m.rows == 1)
        return m.elements[0][0].GetScalar(value);
    RationalExpression sum, cofactor, entry, term;
    for (int j = 0; j < m.columns; ++j) {
        if (!CofactorByMinors(m, 0, j, cofactor) || !m.elements[0][j].GetScalar(entry) ||
            !term.AssignProduct(entry, cofactor) || !sum.AssignSum(sum, term)) {
            return false;
        }
    }
    return value.Assign(sum);
}

bool CofactorByMinors(const Matrix& m, int row, int column, RationalExpression& value) {
    Matrix minor;
    RationalExpression d;
    if (!minor.AssignMinor(m, row, column) || !DeterminantByMinors(minor, d))
        return false;
    if ((row + column) % 2 != 0 && !d.AssignProduct(d, RationalExpression(-1.0)))
        return false;
    return value.Assign(d);
}

using IndexSet = std::uint64_t;
constexpr int kMaxExpandedSize = 64;
// Beyond this many remembered minors the expansion goes on without remembering more, so that memory
// stays bounded; the values are the same either way.
constexpr std::size_t kMaxRememberedMinors = std::size_t(1) << 20;

IndexSet Bit(int i) {
    return IndexSet(1) << i;
}

IndexSet All(int n) {
    return Bit(n - 1) | (Bit(n - 1) - 1);
}

int Lowest(IndexSet set) {
    return __builtin_ctzll(set);
}

// The remembered minors by their row and column sets: open addressing in one array, linear probing,
// grown at half load (a minor's rows are never empty, so empty rows mark a free slot). No block per
// minor: the expansion of an 8 x 8 matrix remembers some two thousand of them.
template <typename Value>
class MinorTable {
  public:
    std::size_t Size() const { return count_; }

    const Value* Find(IndexSet rows, IndexSet columns) const {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = Home(rows, columns);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.rows == 0)
                return nullptr;
            if (slot.rows == rows && slot.columns == columns)
                return &slot.value;
        }
    }

    // The key must not be in the table yet.
    void Insert(IndexSet rows, IndexSet columns, const Value& value) {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        Place(rows, columns, value);
        ++count_;
    }

  private:
    struct Slot {
        IndexSet rows = 0;
        IndexSet columns = 0;
        Value value = Value();
    };

    std::size_t Home(IndexSet rows, IndexSet columns) const {
        std::uint64_t h = (rows * 0x9E3779B97F4A7C15ull) ^ (columns * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>(h ^ (h >> 29)) & (slots_.size() - 1);
    }
    void Place(IndexSet rows, IndexSet columns, const Value& value) {
        std::size_t i = Home(rows, columns);
        while (slots_[i].rows != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i].rows = rows;
        slots_[i].columns = columns;
        slots_[i].value = value;
    }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.rows != 0)
                Place(slot.rows, slot.columns, slot.value);
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// The steps of the expansion on expressions, as GetDeterminant and GetCofactor state them.
bool IsZeroValue(const RationalExpression& v) {
    return v.IsZero();
}
bool Negate(RationalExpression& v) {
    return v.AssignProduct(v, RationalExpression(-1.0));
}
bool AddProduct(RationalExpression& sum, const RationalExpression& entry, const RationalExpression& minor,
                RationalExpression& term) {
    return term.AssignProduct(entry, minor) && sum.AssignSum(sum, term);
}

// The same steps on numbers. When every entry is a constant over exactly 1, every value of the
// expansion is one too: a product of two is the product of their coefficients (a zero one holds no
// term), a sum is the sum of the coefficients (dropped when it is exactly 0), dividing by the
// denominator 1 changes nothing and multiplying by -1 negates. So one double operation per step gives
// bit for bit the coefficient the expressions would hold.
bool IsZeroValue(double v) {
    return v == 0.0;
}
bool Negate(double& v) {
    v = -v;
    return true;
}
bool AddProduct(double& sum, double entry, double minor, double& term) {
    term = entry * minor;
    sum = sum + term;
    return true;
}

// Cofactor expansion along the first row of every minor, over the row and column index sets of one
// matrix: the expansion of AssignMinor and GetDeterminant step for step. A minor's determinant depends
// on its entries alone, so each is expanded once and then reused, which gives structurally the same
// expressions (term order and rounding included) at a cost of about n 2^n products instead of n!.
template <typename Value>
class CofactorExpansion {
  public:
    // skipZeros: every entry is a scalar over exactly 1. A zero entry times a minor's determinant then
    // adds nothing, not even a denominator, and its minor need not be expanded.
    CofactorExpansion(int size, bool skip)
        : n(size), skipZeros(skip), entries(size * size), present(size * size, false) {}

    void Set(int row, int column, const Value& v) {
        entries[row * n + column] = v;
        present[row * n + column] = true;
    }

    // The determinant of the square submatrix on the given rows and columns; an entry that is not a
    // scalar fails it when the expansion reaches it.
    bool Determinant(IndexSet rows, IndexSet columns, Value& value) {
        const int top = Lowest(rows);
        if ((rows & (rows - 1)) == 0)
            return Entry(top, Lowest(columns), value);
        if (const Value* found = known.Find(rows, columns)) {
            value = *found;
            return true;
        }
        Value sum = Value(), minor = Value(), term = Value();
        int position = 0;
        for (IndexSet left = columns; left; left &= left - 1, ++position) {
            const int column = Lowest(left);
            if (!present[top * n + column])
                return false;
            const Value& entry = entries[top * n + column];
            if (skipZeros && IsZeroValue(entry))
                continue;
            if (!Determinant(rows & ~Bit(top), columns & ~Bit(column), minor))
                return false;
            if (position % 2 != 0 && !Negate(minor))
                return false;
            if (!AddProduct(sum, entry, minor, term))
                return false;
        }
        if (known.Size() < kMaxRememberedMinors)
            known.Insert(rows, columns, sum);
        value = sum;
        return true;
    }

    bool Determinant(Value& value) { return Determinant(All(n), All(n), value); }

    // The cofactor of a square matrix of at least 2 x 2 (the caller checks shape and indexes).
    bool Cofactor(int row, int column, Value& value) {
        if (!Determinant(All(n) & ~Bit(row), All(n) & ~Bit(column), value))
            return false;
        return (row + column) % 2 == 0 || Negate(value);
    }

  private:
    bool Entry(int row, int column, Value& value) const {
        if (!present[row * n + column])
            return false;
        value = entries[row * n + column];
        return true;
    }

    const int n;
    const bool skipZeros;
    std::vector<Value> entries;
    std::vector<bool> present;
    MinorTable<Value> known;
};

// The expansion of one square matrix of at most kMaxExpandedSize rows: on numbers when every entry is
// a constant over exactly 1, else on expressions.
class Expansion {
  public:
    explicit Expansion(const Matrix& m) : size(m.rows) {
        bool numeric = true, unitDenominators = true;
        for (int i = 0; i < m.rows; ++i) {
            for (int j = 0; j < m.columns; ++j) {
                const RationalExpression* e = m.elements[i][j].Scalar();
                double v = 0.0;
                unitDenominators = unitDenominators && e && e->HasUnitDenominator();
                numeric = numeric && unitDenominators && e->GetNumber(v);
            }
        }
        if (numeric) {
            numbers.reset(new CofactorExpansion<double>(size, true));
            for (int i = 0; i < size; ++i) {
                for (int j = 0; j < size; ++j) numbers->Set(i, j, m.elements[i][j].Scalar()->NumberValue());
            }
            return;
        }
        expressions.reset(new CofactorExpansion<RationalExpression>(size, unitDenominators));
        for (int i = 0; i < size; ++i) {
            for (int j = 0; j < size; ++j) {
                if (const RationalExpression* e = m.elements[i][j].Scalar())
                    expressions->Set(i, j, *e);
            }
        }
    }

    bool Determinant(RationalExpression& value) {
        if (expressions)
            return expressions->Determinant(value);
        double d = 0.0;
        return numbers->Determinant(d) && value.AssignNumber(d);
    }

    // Refuses what AssignMinor refuses, and a minor that is not square.
    bool Cofactor(int row, int column, RationalExpression& value) {
        if (row < 0 || row >= size || column < 0 || column >= size || size == 1)
            return false;
        if (expressions)
            return expressions->Cofactor(row, column, value);
        double c = 0.0;
        return numbers->Cofactor(row, column, c) && value.AssignNumber(c);
    }

  private:
    const int size;
    std::unique_ptr<CofactorExpansion<double>> numbers;
    std::unique_ptr<CofactorExpansion<RationalExpression>> expressions;
};

// Only square matrices are expanded; any other shape fails as the plain method fails on it.
bool Expandable(const Matrix& m) {
    return m.elements && m.rows == m.columns && m.rows <= kMaxExpandedSize;
}

// this = adjugate of source, each cofactor from the given expansion of source (none: by minors).
bool FillAdjugate(Matrix& target, const Matrix& source, Expansion* expansion) {
    if (&source == &target || !target.EnsureSize(source.rows, source.columns))
        return false;
    RationalExpression cofactor;
    for (int i = 0; i < target.rows; ++i) {
        for (int j = 0; j < target.columns; ++j) {
            // Transposed: entry (i, j) is the cofactor of source entry (j, i).
            bool ok =
                expansion ? expansion->Cofactor(j, i, cofactor) : CofactorByMinors(source, j, i, cofactor);
            if (!ok || !target.elements[i][j].AssignScalarElement(cofactor))
                return false;
        }
    }
    return true;
}

}  // namespace

bool Matrix::GetCofactor(int row, int column, RationalExpression& value) const {
    if (!Expandable(*this))
        return CofactorByMinors(*this, row, column, value);
    Expansion expansion(*this);
    return expansion.Cofactor(row, column, value);
}

bool Matrix::GetDeterminant(RationalExpression& value) const {
    if (!elements || rows != columns)
        return false;
    if (!Expandable(*this))
        return DeterminantByMinors(*this, value);
    Expansion expansion(*this);
    return expansion.Determinant(value);
}

bool Matrix::AssignAdjugate(const Matrix& source) {
    if (!Expandable(source))
        return FillAdjugate(*this, source, nullptr);
    Expansion expansion(source);
    return FillAdjugate(*this, source, &expansion);
}

bool Matrix::AssignInverse(const Matrix& source, int& nonSingular) {
    nonSingular = 1;
    if (&source == this || !source.elements || source.rows != source.columns)
        return false;
    // One expansion serves the determinant and every cofactor of the adjugate.
    std::unique_ptr<Expansion> expansion;
    if (Expandable(source))
        expansion.reset(new Expansion(source));
    RationalExpression d;
    if (!(expansion ? expansion->Determinant(d) : DeterminantByMinors(source, d)))
        return false;
    if (d.EqualsNumber(0.0)) {
        nonSingular = 0;
        return true;
    }
    if (!d.Invert())
        return false;
    if (source.rows == 1)
        return EnsureSize(1, 1) && elements[0][0].AssignScalarElement(d);
    return FillAdjugate(*this, source, expansion.get()) && ScaleBy(d);
}

}  // namespace LinearAlgebra
