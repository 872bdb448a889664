// Unit tests of exact matrices: element kinds and their arithmetic, storage and index checks, products,
// minors, cofactor determinants, adjugates and inverses with the singular flag, on seeded random laws.
#include "linear/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/scalar_text.h"

using LinearAlgebra::Element;
using LinearAlgebra::Matrix;
using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using TestSupport::Var;

namespace {

// A local overload, so that Describe works on expressions, quotients and matrices alike. Terms
// read as coefficient, colon, variables, and are joined by bars: 4 + 4y + y^2 gives "4 | 4:y |
// 1:y^2".
std::string Describe(const Expression& e) {
    return TestSupport::DescribeTerms(e);
}

// The denominator is left out only when it is 1. A result such as "(1) / (4)" therefore shows a
// quotient that has not been reduced to 0.25, which a comparison of numeric values would hide.
std::string Describe(const RationalExpression& r) {
    if (r.HasUnitDenominator())
        return Describe(r.numerator);
    return "(" + Describe(r.numerator) + ") / (" + Describe(r.denominator) + ")";
}

// "[[a, b], [c, d]]" with every scalar entry described structurally; "E" for empty, "M" for a block.
std::string Describe(const Matrix& m) {
    if (!m.HasStorage())
        return "none";
    std::string out = "[";
    for (int i = 0; i < m.rows; ++i) {
        out += i ? ", [" : "[";
        for (int j = 0; j < m.columns; ++j) {
            if (j)
                out += ", ";
            const Element* e = m.At(i, j);
            if (e->kind == LinearAlgebra::ELEMENT_SCALAR) {
                out += Describe(*e->Scalar());
            } else {
                out += e->kind == LinearAlgebra::ELEMENT_EMPTY ? "E" : "M";
            }
        }
        out += "]";
    }
    return out + "]";
}

// Fills a matrix with numbers given row by row.
void Fill(Matrix& m, int rows, int columns, const std::vector<double>& values) {
    // A failed ASSERT in a helper leaves only the helper, not the calling test, which carries on
    // with a matrix that may be partly filled.
    ASSERT_EQ(static_cast<int>(values.size()), rows * columns);
    // EnsureSize accepts a matrix that already has storage, so the same matrix can be filled again
    // with another shape.
    ASSERT_TRUE(m.EnsureSize(rows, columns));
    for (int i = 0; i < rows; ++i) {
        // The values are read row by row: in a 2 x 3 matrix the entry at row 1, column 2 is
        // values[1 * 3 + 2], the last of the six.
        for (int j = 0; j < columns; ++j) ASSERT_TRUE(m.At(i, j)->AssignNumber(values[i * columns + j]));
    }
}

// A missing or non-scalar entry leaves the result NaN. NaN compares unequal to every number, so a
// check on such an entry fails instead of passing by chance.
double NumberAt(const Matrix& m, int row, int column) {
    const Element* e = m.At(row, column);
    double v = std::nan("");
    if (e && e->Scalar())
        e->Scalar()->GetNumber(v);
    return v;
}

// Supplies x = 2 and y = 4 to Evaluate. Any other name returns false and leaves the output
// untouched.
class Values : public ScalarAlgebra::VariableEvaluator {
  public:
    bool GetVariableValue(const char* name, double& value) override {
        if (std::string(name) == "x")
            value = 2.0;
        else if (std::string(name) == "y")
            value = 4.0;
        else
            return false;
        return true;
    }
};

// ---- elements ----

TEST(Element, KindsAndValues) {
    Element e;
    EXPECT_EQ(e.kind, LinearAlgebra::ELEMENT_EMPTY);
    EXPECT_FALSE(e.Release());
    // The 7 is a marker: if the failed read wrote anything, the next check would see it.
    RationalExpression out(7.0);
    EXPECT_FALSE(e.GetScalar(out));
    EXPECT_TRUE(out.EqualsNumber(7.0));  // untouched on failure
    EXPECT_EQ(e.Scalar(), nullptr);

    EXPECT_TRUE(e.AssignScalarElement(Var("x")));
    EXPECT_TRUE(e.GetScalar(out));
    EXPECT_EQ(Describe(out), "1:x");
    EXPECT_TRUE(e.SetKind(LinearAlgebra::ELEMENT_SCALAR));  // same kind: reset to 0
    EXPECT_TRUE(e.Scalar()->EqualsNumber(0.0));

    EXPECT_TRUE(e.SetKind(LinearAlgebra::ELEMENT_MATRIX));
    ASSERT_EQ(e.kind, LinearAlgebra::ELEMENT_MATRIX);
    // Switching to the matrix kind creates a matrix object without rows or columns; the shape is
    // set separately, here by Fill.
    EXPECT_FALSE(e.value.matrix->HasStorage());
    EXPECT_TRUE(e.SetKind(LinearAlgebra::ELEMENT_MATRIX));  // zeroing a matrix without storage is fine
    Fill(*e.value.matrix, 1, 2, {5, 6});
    // Setting the same kind again keeps the 1 x 2 shape and only resets the entries to 0.
    EXPECT_TRUE(e.SetKind(LinearAlgebra::ELEMENT_MATRIX));
    EXPECT_EQ(Describe(*e.value.matrix), "[[0, 0]]");
    EXPECT_FALSE(e.GetScalar(out));

    for (int bad : {-1, 3, 100}) EXPECT_FALSE(e.SetKind(bad)) << bad;
    // A refused kind must leave the element as it was, here still a matrix.
    EXPECT_EQ(e.kind, LinearAlgebra::ELEMENT_MATRIX);
    EXPECT_TRUE(e.Release());
    EXPECT_EQ(e.kind, LinearAlgebra::ELEMENT_EMPTY);
}

TEST(Element, AssignIsDeepAndSelfSafe) {
    Element block;
    ASSERT_TRUE(block.SetKind(LinearAlgebra::ELEMENT_MATRIX));
    Fill(*block.value.matrix, 2, 1, {1, 2});
    Element copy;
    ASSERT_TRUE(copy.Assign(block));
    // Changing the source after the copy shows whether the two share entries; the copy must still
    // hold 1 and 2.
    block.value.matrix->At(0, 0)->AssignNumber(9.0);
    EXPECT_EQ(Describe(*copy.value.matrix), "[[1], [2]]");
    EXPECT_TRUE(copy.Assign(copy));
    EXPECT_EQ(Describe(*copy.value.matrix), "[[1], [2]]");

    Element scalar;
    // The source passed next lives inside the element being assigned. Clearing the target before
    // reading the source would lose the 3.
    scalar.AssignNumber(3.0);
    // The scalar's own value as the source of a new scalar value.
    EXPECT_TRUE(scalar.AssignScalarElement(*scalar.Scalar()));
    EXPECT_TRUE(scalar.Scalar()->EqualsNumber(3.0));
    Element empty;
    // Assigning an empty element succeeds and empties the target; it is not treated as a failure.
    EXPECT_TRUE(scalar.Assign(empty));
    EXPECT_EQ(scalar.kind, LinearAlgebra::ELEMENT_EMPTY);
}

TEST(Element, ProductTable) {
    // The same result element is used throughout, so each product must replace whatever kind the
    // previous one left behind.
    Element s, m, empty, r;
    s.AssignNumber(2.0);
    m.SetKind(LinearAlgebra::ELEMENT_MATRIX);
    Fill(*m.value.matrix, 2, 2, {1, 2, 3, 4});

    ASSERT_TRUE(r.AssignProduct(s, s));
    EXPECT_EQ(Describe(*r.Scalar()), "4");
    ASSERT_TRUE(r.AssignProduct(s, m));
    ASSERT_EQ(r.kind, LinearAlgebra::ELEMENT_MATRIX);
    EXPECT_EQ(Describe(*r.value.matrix), "[[2, 4], [6, 8]]");
    ASSERT_TRUE(r.AssignProduct(m, s));
    EXPECT_EQ(Describe(*r.value.matrix), "[[2, 4], [6, 8]]");
    ASSERT_TRUE(r.AssignProduct(m, m));
    // The first row is 1*1 + 2*3 = 7 and 1*2 + 2*4 = 10.
    EXPECT_EQ(Describe(*r.value.matrix), "[[7, 10], [15, 22]]");
    ASSERT_TRUE(r.AssignProduct(s, s));  // a block result turns back into a scalar
    EXPECT_EQ(r.kind, LinearAlgebra::ELEMENT_SCALAR);

    // An empty operand on either side makes the product fail; it does not count as zero.
    EXPECT_FALSE(r.AssignProduct(empty, s));
    EXPECT_FALSE(r.AssignProduct(m, empty));
    EXPECT_FALSE(r.AssignProduct(empty, empty));

    // The result may be an operand: x * x with x = 2 + y, the same as the product of two copies.
    Element x;
    x.AssignScalarElement(RationalExpression(2.0) + Var("y"));
    // The expected square is computed beforehand, because the next call overwrites x. With x = 2 +
    // y it is 4 + 4y + y^2.
    const RationalExpression square = *x.Scalar() * *x.Scalar();
    ASSERT_TRUE(x.AssignProduct(x, x));
    EXPECT_EQ(Describe(*x.Scalar()), Describe(square));
    EXPECT_EQ(Describe(*x.Scalar()), "4 | 4:y | 1:y^2");
    // An element may be both result and operand even when it holds a block, whereas the product of
    // whole matrices refuses this.
    ASSERT_TRUE(m.AssignProduct(m, s));
    EXPECT_EQ(Describe(*m.value.matrix), "[[2, 4], [6, 8]]");
}

TEST(Element, SumsAndScaling) {
    Element a, b, m, empty;
    a.AssignNumber(1.5);
    b.AssignScalarElement(Var("x"));
    ASSERT_TRUE(a.AddAssign(b));
    EXPECT_EQ(Describe(*a.Scalar()), "1.5 | 1:x");
    // Adding an element to itself must double each term once: 1.5 + x becomes 3 + 2x.
    ASSERT_TRUE(a.AddAssign(a));
    EXPECT_EQ(Describe(*a.Scalar()), "3 | 2:x");

    // An empty element takes the other's value.
    Element fresh;
    ASSERT_TRUE(fresh.AddAssign(b));
    EXPECT_EQ(Describe(*fresh.Scalar()), "1:x");
    // An empty target takes the other value, but an empty right-hand side is refused even when the
    // target holds something.
    EXPECT_FALSE(fresh.AddAssign(empty));
    EXPECT_FALSE(empty.AddAssign(empty));

    m.SetKind(LinearAlgebra::ELEMENT_MATRIX);
    Fill(*m.value.matrix, 1, 2, {1, 2});
    EXPECT_FALSE(a.AddAssign(m));  // kinds differ
    EXPECT_FALSE(m.AddAssign(a));
    ASSERT_TRUE(m.AddAssign(m));
    EXPECT_EQ(Describe(*m.value.matrix), "[[2, 4]]");

    ASSERT_TRUE(b.ScaleBy(RationalExpression(-2.0)));
    EXPECT_EQ(Describe(*b.Scalar()), "-2:x");
    // The factor reaches every entry of the block, so 2 and 4 become 2y and 4y.
    ASSERT_TRUE(m.ScaleBy(Var("y")));
    EXPECT_EQ(Describe(*m.value.matrix), "[[2:y, 4:y]]");
    EXPECT_FALSE(empty.ScaleBy(RationalExpression(2.0)));
}

// ---- storage and indexes ----

TEST(MatrixStorage, ResizeFreeAndZeros) {
    Matrix m;
    EXPECT_FALSE(m.HasStorage());
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.columns, 0);
    EXPECT_FALSE(m.Free());
    EXPECT_FALSE(m.SetZero());
    ASSERT_TRUE(m.Resize(2, 3));
    EXPECT_EQ(Describe(m), "[[0, 0, 0], [0, 0, 0]]");
    EXPECT_TRUE(m.IsConsistent());
    // Resize only gives storage to a matrix that has none. Changing an existing shape takes Free
    // first, or EnsureSize.
    EXPECT_FALSE(m.Resize(1, 1));  // already has storage
    EXPECT_EQ(m.rows, 2);
    m.At(1, 2)->AssignScalarElement(Var("x"));
    // SetZero must also turn a block entry back into a scalar zero. If the block survived, the
    // description would show "M".
    m.At(0, 0)->SetKind(LinearAlgebra::ELEMENT_MATRIX);
    ASSERT_TRUE(m.SetZero());
    EXPECT_EQ(Describe(m), "[[0, 0, 0], [0, 0, 0]]");
    EXPECT_TRUE(m.Free());
    EXPECT_FALSE(m.HasStorage());
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.columns, 0);
    EXPECT_TRUE(m.IsConsistent());
}

TEST(MatrixStorage, NonPositiveShapesAreRefused) {
    // The last pair matters on its own: -4 times -4 is 16, so a check of the element count alone
    // would accept it.
    const int shapes[][2] = {{0, 0}, {0, 1}, {1, 0}, {-1, 2}, {2, -3}, {-4, -4}};
    for (auto& s : shapes) {
        Matrix fresh;
        EXPECT_FALSE(fresh.Resize(s[0], s[1])) << s[0] << "x" << s[1];
        EXPECT_FALSE(fresh.EnsureSize(s[0], s[1])) << s[0] << "x" << s[1];
        EXPECT_FALSE(fresh.HasStorage());
        Matrix kept;
        Fill(kept, 1, 2, {1, 2});
        EXPECT_FALSE(kept.EnsureSize(s[0], s[1])) << s[0] << "x" << s[1];
        EXPECT_EQ(Describe(kept), "[[1, 2]]");  // a refused shape changes nothing
    }
}

TEST(MatrixStorage, EnsureSizeZeroesOrReshapes) {
    Matrix m;
    Fill(m, 2, 2, {1, 2, 3, 4});
    ASSERT_TRUE(m.EnsureSize(2, 2));
    // Even when the shape already fits, the old numbers must not survive, so a caller can rely on
    // starting from zeros.
    EXPECT_EQ(Describe(m), "[[0, 0], [0, 0]]");
    ASSERT_TRUE(m.EnsureSize(3, 1));
    EXPECT_EQ(Describe(m), "[[0], [0], [0]]");
}

TEST(MatrixStorage, IndexesOutsideTheMatrixGiveNone) {
    Matrix m;
    EXPECT_EQ(m.At(0, 0), nullptr);
    Fill(m, 2, 3, {1, 2, 3, 4, 5, 6});
    // Row and column need separate checks. In this 2 x 3 matrix, row 0 with column 3 has the flat
    // offset 3, which is a real entry of the next row. For row 1 << 30 the offset, three times
    // that, does not fit a 32-bit int, so the range check has to come before the multiplication.
    const int outside[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}, {2, 3}, {-1, -1}, {1 << 30, 0}};
    for (auto& p : outside) {
        EXPECT_EQ(m.At(p[0], p[1]), nullptr) << p[0] << "," << p[1];
        // The const overload of At is a separate path and gets the same indexes.
        const Matrix& c = m;
        EXPECT_EQ(c.At(p[0], p[1]), nullptr) << p[0] << "," << p[1];
    }
    EXPECT_EQ(NumberAt(m, 1, 2), 6.0);
}

TEST(MatrixStorage, AssignIsDeep) {
    Matrix a, b;
    Fill(a, 2, 1, {1, 2});
    a.At(1, 0)->SetKind(LinearAlgebra::ELEMENT_MATRIX);
    Fill(*a.At(1, 0)->value.matrix, 1, 1, {8});
    ASSERT_TRUE(b.Assign(a));
    a.At(0, 0)->AssignNumber(5.0);
    // This changes a number inside the source's nested block, so the copy must have duplicated the
    // block as well as the outer entries.
    a.At(1, 0)->value.matrix->At(0, 0)->AssignNumber(5.0);
    EXPECT_EQ(Describe(b), "[[1], [M]]");
    // Describe shows a block only as "M", so the number inside it has to be read directly.
    EXPECT_EQ(NumberAt(*b.At(1, 0)->value.matrix, 0, 0), 8.0);
    EXPECT_TRUE(b.Assign(b));
    EXPECT_EQ(Describe(b), "[[1], [M]]");
    Matrix none;
    // Copying a matrix without storage succeeds and takes the target's storage away.
    ASSERT_TRUE(b.Assign(none));
    EXPECT_FALSE(b.HasStorage());
}

// ---- arithmetic ----

TEST(MatrixArithmetic, ProductShapes) {
    Matrix a, b, c;
    Fill(a, 2, 3, {1, 2, 3, 4, 5, 6});
    Fill(b, 3, 2, {7, 8, 9, 10, 11, 12});
    ASSERT_TRUE(c.AssignProduct(a, b));
    // The first entry is 1*7 + 2*9 + 3*11 = 58. The same target then takes the reversed product,
    // so it must change from 2 x 2 to 3 x 3.
    EXPECT_EQ(Describe(c), "[[58, 64], [139, 154]]");
    ASSERT_TRUE(c.AssignProduct(b, a));
    EXPECT_EQ(c.rows, 3);
    EXPECT_EQ(c.columns, 3);
    EXPECT_EQ(Describe(c), "[[39, 54, 69], [49, 68, 87], [59, 82, 105]]");

    Matrix d;
    Fill(d, 2, 3, {1, 1, 1, 1, 1, 1});
    // Two 2 x 3 matrices do not fit: the left one has 3 columns, the right one only 2 rows.
    EXPECT_FALSE(c.AssignProduct(a, d));
    Matrix none;
    EXPECT_FALSE(c.AssignProduct(a, none));
    EXPECT_FALSE(c.AssignProduct(none, b));
}

TEST(MatrixArithmetic, ProductIntoItsOwnOperandFails) {
    Matrix a, b;
    Fill(a, 2, 2, {1, 2, 3, 4});
    Fill(b, 2, 2, {1, 0, 0, 1});
    // The product is refused even with the identity as the other factor, where the result would
    // equal a. Entries still needed as input would otherwise be overwritten, so both operands must
    // come out unchanged.
    EXPECT_FALSE(a.AssignProduct(a, b));
    EXPECT_FALSE(b.AssignProduct(a, b));
    EXPECT_FALSE(a.AssignProduct(a, a));
    EXPECT_EQ(Describe(a), "[[1, 2], [3, 4]]");
    EXPECT_EQ(Describe(b), "[[1, 0], [0, 1]]");
}

TEST(MatrixArithmetic, ProductOfSymbolsKeepsFactorOrder) {
    Matrix a, b, c;
    ASSERT_TRUE(a.Resize(1, 2));
    ASSERT_TRUE(b.Resize(2, 1));
    a.At(0, 0)->AssignScalarElement(Var("x"));
    a.At(0, 1)->AssignNumber(2.0);
    b.At(0, 0)->AssignScalarElement(Var("y"));
    b.At(1, 0)->AssignScalarElement(Var("x"));
    ASSERT_TRUE(c.AssignProduct(a, b));
    // The row times the column is x*y + 2*x. The term 2x leads the text although x*y is the first
    // pair along the row, and the product keeps x before y.
    EXPECT_EQ(Describe(c), "[[2:x | 1:x.y]]");
}

TEST(MatrixArithmetic, BlockEntriesMultiply) {
    // [[B]] * [[B]] with B = [[1, 2], [3, 4]] is [[B * B]].
    Matrix a, c;
    // The outer matrix is only 1 x 1, but its single entry is a whole 2 x 2 matrix, so the outer
    // product has to call the element product for blocks.
    ASSERT_TRUE(a.Resize(1, 1));
    a.At(0, 0)->SetKind(LinearAlgebra::ELEMENT_MATRIX);
    Fill(*a.At(0, 0)->value.matrix, 2, 2, {1, 2, 3, 4});
    Matrix b;
    ASSERT_TRUE(b.Assign(a));
    ASSERT_TRUE(c.AssignProduct(a, b));
    ASSERT_EQ(c.At(0, 0)->kind, LinearAlgebra::ELEMENT_MATRIX);
    EXPECT_EQ(Describe(*c.At(0, 0)->value.matrix), "[[7, 10], [15, 22]]");
    RationalExpression d;
    EXPECT_FALSE(a.GetDeterminant(d));  // a block is not a scalar
}

TEST(MatrixArithmetic, SumAndScale) {
    Matrix a, b;
    Fill(a, 2, 2, {1, 2, 3, 4});
    Fill(b, 2, 2, {10, 20, 30, 40});
    ASSERT_TRUE(a.AddAssign(b));
    EXPECT_EQ(Describe(a), "[[11, 22], [33, 44]]");
    ASSERT_TRUE(a.AddAssign(a));
    EXPECT_EQ(Describe(a), "[[22, 44], [66, 88]]");
    Matrix c;
    Fill(c, 2, 1, {1, 2});
    EXPECT_FALSE(a.AddAssign(c));
    Matrix none;
    EXPECT_FALSE(a.AddAssign(none));
    EXPECT_FALSE(none.AddAssign(a));

    // Scaling by one of the matrix's own entries uses the entry's value from before the scaling.
    ASSERT_TRUE(b.ScaleBy(*b.At(0, 0)->Scalar()));
    EXPECT_EQ(Describe(b), "[[100, 200], [300, 400]]");
    b.At(0, 1)->Release();  // empty entries are skipped
    ASSERT_TRUE(b.ScaleBy(RationalExpression(0.5)));
    EXPECT_EQ(Describe(b), "[[50, E], [150, 200]]");
    EXPECT_FALSE(none.ScaleBy(RationalExpression(2.0)));
}

// ---- minors, cofactors, determinants ----

TEST(MatrixMinors, MinorSkipsRowAndColumn) {
    Matrix a, m;
    Fill(a, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Dropping row 1 and column 0 leaves rows 0 and 2 with columns 1 and 2: 2, 3 and 8, 9. The
    // source need not be square, as the 2 x 3 case below shows.
    ASSERT_TRUE(m.AssignMinor(a, 1, 0));
    EXPECT_EQ(Describe(m), "[[2, 3], [8, 9]]");
    ASSERT_TRUE(m.AssignMinor(a, 2, 2));
    EXPECT_EQ(Describe(m), "[[1, 2], [4, 5]]");
    Matrix rect;
    Fill(rect, 2, 3, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(m.AssignMinor(rect, 0, 1));
    EXPECT_EQ(Describe(m), "[[4, 6]]");
}

TEST(MatrixMinors, RefusedIndexesAndShapes) {
    Matrix a, m, row, column, none;
    Fill(a, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Fill(row, 1, 3, {1, 2, 3});
    Fill(column, 3, 1, {1, 2, 3});
    const int outside[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {-7, 9}};
    // A marker value: refused cofactor calls must not write to their output.
    RationalExpression c(5.0);
    for (auto& p : outside) {
        EXPECT_FALSE(m.AssignMinor(a, p[0], p[1])) << p[0] << "," << p[1];
        EXPECT_FALSE(a.GetCofactor(p[0], p[1], c)) << p[0] << "," << p[1];
    }
    EXPECT_TRUE(c.EqualsNumber(5.0));
    // Removing the only row or the only column would leave an empty shape, which a matrix cannot
    // have, so the minor is refused.
    EXPECT_FALSE(m.AssignMinor(row, 0, 0));
    EXPECT_FALSE(m.AssignMinor(column, 0, 0));
    EXPECT_FALSE(m.AssignMinor(none, 0, 0));
    // The minor cannot replace its own source, and the source must be intact after the refusal.
    EXPECT_FALSE(a.AssignMinor(a, 0, 0));
    EXPECT_EQ(Describe(a), "[[1, 2, 3], [4, 5, 6], [7, 8, 9]]");
}

TEST(MatrixMinors, CofactorSignsAndTheOneByOneCase) {
    Matrix a;
    Fill(a, 3, 3, {2, 0, 1, 1, 3, 2, 1, 1, 1});
    // Signs follow row plus column, and the table is not transposed. At row 2, column 1 the minor
    // is 2*2 - 1*1 = 3, and the odd sum 3 makes the cofactor -3.
    const double expected[3][3] = {{1, 1, -2}, {1, 1, -2}, {-3, -3, 6}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            RationalExpression c;
            ASSERT_TRUE(a.GetCofactor(i, j, c));
            EXPECT_EQ(c.NumberValue(), expected[i][j]) << i << "," << j;
        }
    }
    Matrix one;
    Fill(one, 1, 1, {4});
    RationalExpression c(5.0);
    EXPECT_FALSE(one.GetCofactor(0, 0, c));  // no minor of a 1 x 1 matrix
    EXPECT_TRUE(c.EqualsNumber(5.0));
    // The determinant of a 1 x 1 matrix is its entry, so it must not go through the cofactor that
    // was just refused.
    ASSERT_TRUE(one.GetDeterminant(c));
    EXPECT_TRUE(c.EqualsNumber(4.0));
}

TEST(MatrixDeterminant, NumbersAndFailures) {
    struct Case {
        int n;
        std::vector<double> values;
        double det;
    } cases[] = {
        {2, {1, 2, 3, 4}, -2},
        {2, {1, 2, 2, 4}, 0},
        {3, {2, 0, 1, 1, 3, 2, 1, 1, 1}, 0},
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 10}, -3},
        {4, {1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0}, 30},
    };
    for (const Case& c : cases) {
        Matrix m;
        Fill(m, c.n, c.n, c.values);
        RationalExpression d;
        ASSERT_TRUE(m.GetDeterminant(d));
        double v = 0;
        ASSERT_TRUE(d.GetNumber(v));
        // Exact equality is right here, since small integers multiply and add in doubles without
        // rounding. In the 3 x 3 case ending in 10 the sum is 1*2 - 2*(-2) + 3*(-3) = -3.
        EXPECT_EQ(v, c.det) << Describe(m);
        EXPECT_TRUE(d.HasUnitDenominator());
    }
    Matrix rect, none, holey;
    Fill(rect, 2, 3, {1, 2, 3, 4, 5, 6});
    Fill(holey, 2, 2, {1, 2, 3, 4});
    // One empty entry is enough to make the determinant fail; it is not read as zero. The 9 stored
    // in d must survive all three failures.
    holey.At(1, 1)->Release();
    RationalExpression d(9.0);
    EXPECT_FALSE(rect.GetDeterminant(d));
    EXPECT_FALSE(none.GetDeterminant(d));
    EXPECT_FALSE(holey.GetDeterminant(d));
    EXPECT_TRUE(d.EqualsNumber(9.0));
}

TEST(MatrixDeterminant, SymbolicDiagonal) {
    Matrix m;
    // Resize fills the matrix with zeros, so only the diagonal has to be assigned and the
    // determinant is x*y minus zero.
    ASSERT_TRUE(m.Resize(2, 2));
    m.At(0, 0)->AssignScalarElement(Var("x"));
    m.At(1, 1)->AssignScalarElement(Var("y"));
    RationalExpression d;
    ASSERT_TRUE(m.GetDeterminant(d));
    EXPECT_EQ(Describe(d), "1:x.y");
}

// ---- adjugate and inverse ----

TEST(MatrixInverse, TwoByTwo) {
    Matrix a, inv;
    Fill(a, 2, 2, {1, 2, 3, 4});
    int nonSingular = -1;
    ASSERT_TRUE(inv.AssignInverse(a, nonSingular));
    EXPECT_EQ(nonSingular, 1);
    // The determinant is -2, so the inverse is the adjugate [[4, -2], [-3, 1]] divided by -2. The
    // adjugate is the transposed table of cofactors: the -3 belongs to row 0, column 1 of the
    // source and stands at row 1, column 0.
    EXPECT_EQ(Describe(inv), "[[-2, 1], [1.5, -0.5]]");
    Matrix adj;
    ASSERT_TRUE(adj.AssignAdjugate(a));
    EXPECT_EQ(Describe(adj), "[[4, -2], [-3, 1]]");
}

TEST(MatrixInverse, SingularLeavesTheTargetAlone) {
    Matrix a, target;
    Fill(a, 2, 2, {1, 2, 2, 4});
    Fill(target, 3, 1, {7, 7, 7});
    int nonSingular = -1;
    // A singular matrix is an answer, not an error: the call returns true and clears the flag.
    // Callers must look at both, since the target then still holds its old contents and even its
    // old 3 x 1 shape.
    ASSERT_TRUE(target.AssignInverse(a, nonSingular));
    EXPECT_EQ(nonSingular, 0);
    EXPECT_EQ(Describe(target), "[[7], [7], [7]]");
}

TEST(MatrixInverse, OneByOneHoldsTheReciprocal) {
    Matrix a, inv;
    Fill(a, 1, 1, {4});
    int nonSingular = -1;
    ASSERT_TRUE(inv.AssignInverse(a, nonSingular));
    EXPECT_EQ(nonSingular, 1);
    ASSERT_EQ(inv.rows, 1);
    ASSERT_EQ(inv.columns, 1);
    const RationalExpression* r = inv.At(0, 0)->Scalar();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Describe(*r), "(1) / (4)");  // 1 over 4 until a later product normalises it
    EXPECT_EQ(r->NumberValue(), 0.25);
    // EqualsNumber does not divide the quotient out, whereas NumberValue does; the two therefore
    // disagree about 1 over 4.
    EXPECT_FALSE(r->EqualsNumber(0.25));
    Matrix adj;
    EXPECT_FALSE(adj.AssignAdjugate(a));  // an adjugate needs cofactors
}

TEST(MatrixInverse, SymbolicDiagonal) {
    Matrix a, inv;
    ASSERT_TRUE(a.Resize(2, 2));
    a.At(0, 0)->AssignScalarElement(Var("x"));
    a.At(1, 1)->AssignScalarElement(Var("y"));
    int nonSingular = -1;
    ASSERT_TRUE(inv.AssignInverse(a, nonSingular));
    EXPECT_EQ(nonSingular, 1);
    // The cofactors y and x are divided by the determinant x*y, and the common factor cancels into
    // a negative exponent, leaving a denominator of 1.
    EXPECT_EQ(Describe(inv), "[[1:x^-1, 0], [0, 1:y^-1]]");
    Values values;  // x = 2, y = 4
    // Evaluate replaces the variables in the expression itself, so it works on a copy and the
    // inverse keeps its symbols.
    RationalExpression e(*inv.At(0, 0)->Scalar());
    ASSERT_TRUE(e.Evaluate(values));
    EXPECT_EQ(e.NumberValue(), 0.5);
    e.Assign(*inv.At(1, 1)->Scalar());
    ASSERT_TRUE(e.Evaluate(values));
    EXPECT_EQ(e.NumberValue(), 0.25);
}

TEST(MatrixInverse, Failures) {
    Matrix rect, none, holey, target;
    Fill(rect, 2, 3, {1, 2, 3, 4, 5, 6});
    Fill(holey, 2, 2, {1, 2, 3, 4});
    holey.At(0, 0)->Release();
    int nonSingular = -1;
    // Here the call itself returns false, unlike the singular case, which returns true with the
    // flag at 0.
    EXPECT_FALSE(target.AssignInverse(rect, nonSingular));
    EXPECT_FALSE(target.AssignInverse(none, nonSingular));
    EXPECT_FALSE(target.AssignInverse(holey, nonSingular));
    EXPECT_FALSE(target.AssignAdjugate(rect));
    EXPECT_FALSE(target.AssignAdjugate(none));
    Matrix a;
    Fill(a, 2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(a.AssignInverse(a, nonSingular));
    EXPECT_FALSE(a.AssignAdjugate(a));
    EXPECT_EQ(Describe(a), "[[1, 2], [3, 4]]");
}

// Seeded laws on small integer matrices: A * inverse(A) is the identity within rounding, and a matrix
// with two equal rows is singular exactly (integer arithmetic in doubles cancels without residue).
TEST(MatrixLaws, RandomInversesAndRepeatedRows) {
    // Every run draws new matrices. The trace prints the seed with any failure, so that run can be
    // repeated by putting the seed in here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> entry(-5, 5);
    int inverted = 0;
    for (int round = 0; round < 60; ++round) {
        // Sizes go 1, 2, 3, 4, 5 and start over, so the 60 rounds give 12 matrices of each size.
        const int n = 1 + round % 5;
        Matrix a, inv, product;
        std::vector<double> values(n * n);
        for (double& v : values) v = entry(rng);
        Fill(a, n, n, values);
        int nonSingular = -1;
        ASSERT_TRUE(inv.AssignInverse(a, nonSingular)) << Describe(a);
        if (nonSingular) {
            ++inverted;
            ASSERT_TRUE(product.AssignProduct(a, inv));
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    EXPECT_NEAR(NumberAt(product, i, j), i == j ? 1.0 : 0.0, 1e-9) << Describe(a);
                }
            }
        } else {
            RationalExpression d;
            ASSERT_TRUE(a.GetDeterminant(d));
            // With integer entries the zero must be exact, so no tolerance is applied here,
            // whereas the product with the inverse above involves divisions and gets 1e-9.
            EXPECT_TRUE(d.EqualsNumber(0.0));
        }
        if (n >= 2) {
            // The target row lies between 1 and n - 1, so row 0 is never copied onto itself. A 1 x
            // 1 matrix has no second row and would make the remainder divide by zero, hence the
            // size check.
            const int copyTo = 1 + static_cast<int>(rng() % (n - 1));
            for (int j = 0; j < n; ++j) a.At(copyTo, j)->AssignNumber(values[j]);
            ASSERT_TRUE(inv.AssignInverse(a, nonSingular));
            EXPECT_EQ(nonSingular, 0) << Describe(a);
        }
    }
    // Guards against a run that proves little: more than half of the 60 matrices must have taken
    // the inverse branch.
    EXPECT_GT(inverted, 30);
}

// ---- the expansion against the plain method ----

// The determinant exactly as the plain method states it: expansion along the first row through
// explicit minors, each cofactor the minor's determinant times -1 at odd positions.
bool PlainDeterminant(const Matrix& m, RationalExpression& value) {
    // Ends the recursion. The matrix must be square and have storage, which is not checked here.
    if (m.rows == 1)
        return m.At(0, 0)->GetScalar(value);
    RationalExpression sum, entry, term;
    for (int j = 0; j < m.columns; ++j) {
        Matrix minor;
        RationalExpression d;
        if (!minor.AssignMinor(m, 0, j) || !PlainDeterminant(minor, d))
            return false;
        // The expansion runs along row 0, so the column alone decides the sign. For [[1, 2], [3,
        // 4]] column 0 adds 1*4 and column 1 adds 2*(-3), giving -2.
        if (j % 2 != 0)
            d.AssignProduct(d, RationalExpression(-1.0));
        if (!m.At(0, j)->GetScalar(entry))
            return false;
        term.AssignProduct(entry, d);
        // Terms are added from left to right. The order matters, because rounding depends on it
        // and the results are later compared digit by digit.
        sum.AssignSum(sum, term);
    }
    // The output is written only once the whole sum is known, so a failure in any column leaves it
    // alone.
    return value.Assign(sum);
}

bool PlainCofactor(const Matrix& m, int row, int column, RationalExpression& value) {
    Matrix minor;
    if (!minor.AssignMinor(m, row, column) || !PlainDeterminant(minor, value))
        return false;
    // Here both indexes count, and the sign is applied as a multiplication by -1 after the minor's
    // determinant is complete.
    if ((row + column) % 2 != 0)
        value.AssignProduct(value, RationalExpression(-1.0));
    return true;
}

// Every bit of a coefficient counts: the expansion must give the same expressions, not nearly equal ones.
std::string Exact(const Expression& e) {
    std::string out;
    for (auto* it = e.terms.head; it; it = it->next) {
        auto* t = static_cast<Expression::Term*>(it);
        char c[64];
        // Seventeen significant digits tell any two different doubles apart, so equal text means
        // equal coefficients.
        std::snprintf(c, sizeof c, "%.17g", t->coefficient);
        out += out.empty() ? c : std::string(" | ") + c;
        for (auto* v = t->variables.head; v; v = v->next) {
            auto* var = static_cast<Expression::Variable*>(v);
            // A colon precedes the first variable and dots the others, and the exponent is written
            // even when it is 1.
            out += std::string(v == t->variables.head ? ":" : ".") + var->name + "^" +
                   std::to_string(var->exponent);
        }
    }
    return out.empty() ? "0" : out;
}

// Prints the denominator even when it is 1, unlike Describe, so two results with the same value
// but different denominators do not compare equal.
std::string Exact(const RationalExpression& r) {
    return Exact(r.numerator) + " / " + Exact(r.denominator);
}

// Every entry must be a scalar: Scalar gives null for an empty element, and the result is
// dereferenced without a check.
std::string Exact(const Matrix& m) {
    std::string out;
    for (int i = 0; i < m.rows; ++i) {
        for (int j = 0; j < m.columns; ++j) out += "(" + Exact(*m.At(i, j)->Scalar()) + ") ";
        out += "\n";
    }
    return out;
}

// Selects which cases RandomEntry may draw. NUMBERS stays with plain numbers, POLYNOMIALS adds
// sums and products of x and y, and QUOTIENTS adds 1 / (x + 1).
enum EntryKinds { NUMBERS, POLYNOMIALS, QUOTIENTS };

// Random entries that exercise rounding and zeros (numbers alone are expanded as doubles), term order
// (equal sort keys), and denominators other than 1 (with which no zero entry may be skipped).
void RandomEntry(Element& e, std::mt19937& rng, EntryKinds kinds) {
    RationalExpression x = Var("x"), y = Var("y"), one(1.0);
    int pick = std::uniform_int_distribution<int>(0, kinds == QUOTIENTS ? 9 : 8)(rng);
    // Folds the draws 4 to 8 back onto numbers: 5 and 7 become -1, while 4, 6 and 8 become a
    // random fraction. Of nine equally likely draws, two give zero, one a small integer, four a
    // fraction and two -1.
    if (kinds == NUMBERS && pick > 3)
        pick = pick % 2 ? 8 : 3;
    switch (pick) {
        // Zero has two cases, so it turns up often enough to exercise the skipping of zero
        // entries.
        case 0:
        case 1:
            e.AssignNumber(0.0);
            break;
        case 2:
            e.AssignNumber(std::uniform_int_distribution<int>(-4, 4)(rng));
            break;
        case 3:
            e.AssignNumber(std::uniform_real_distribution<double>(-1.0, 1.0)(rng));
            break;
        case 4:
            e.AssignScalarElement(x);
            break;
        case 5:
            e.AssignScalarElement(x * x + x * 0.3);
            break;
        case 6:
            e.AssignScalarElement(y * -1.0 + RationalExpression(0.1));
            break;
        case 7:
            e.AssignScalarElement(x * y + x * x * 2.0);
            break;
        case 8:
            e.AssignNumber(-1.0);
            break;
        default:
            e.AssignScalarElement(one / (x + one));
            break;
    }
}

TEST(MatrixLaws, ExpansionGivesThePlainMethodsExpressions) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 60; ++round) {
        // The kind changes every round and the size every third. Round 17 has kind 17 % 3 = 2,
        // quotients, and step 5, so n = 1 + 5 % 3 = 3. Numbers reach size 6 and polynomials size
        // 5.
        const EntryKinds kinds = static_cast<EntryKinds>(round % 3);
        // Denominators multiply up on every sum, so quotients stay in small matrices.
        const int step = round / 3, n = 1 + step % (kinds == NUMBERS ? 6 : kinds == POLYNOMIALS ? 5 : 3);
        Matrix a;
        ASSERT_TRUE(a.Resize(n, n));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) RandomEntry(*a.At(i, j), rng, kinds);
        }
        SCOPED_TRACE(Exact(a));
        RationalExpression d, plain;
        ASSERT_TRUE(a.GetDeterminant(d));
        ASSERT_TRUE(PlainDeterminant(a, plain));
        ASSERT_EQ(Exact(d), Exact(plain));
        // A 1 x 1 matrix has no cofactors or adjugate, so only its determinant is compared.
        if (n == 1)
            continue;
        Matrix adjugate;
        ASSERT_TRUE(adjugate.AssignAdjugate(a));
        // Kept for the whole round, row by row, because the inverse check below needs the
        // cofactors again in transposed order.
        std::vector<RationalExpression> plainCofactors(n * n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                RationalExpression c;
                RationalExpression& plainC = plainCofactors[i * n + j];
                ASSERT_TRUE(a.GetCofactor(i, j, c));
                ASSERT_TRUE(PlainCofactor(a, i, j, plainC));
                ASSERT_EQ(Exact(c), Exact(plainC)) << i << "," << j;
                // The adjugate is read with its indexes swapped: the cofactor of row i, column j
                // belongs at row j, column i.
                ASSERT_EQ(Exact(*adjugate.At(j, i)->Scalar()), Exact(plainC)) << j << "," << i;
            }
        }
        Matrix inverse;
        int nonSingular = -1;
        if (plain.IsZero() && !plain.EqualsNumber(0.0)) {
            // Zero over a quotient's denominator: not singular, and without a reciprocal.
            EXPECT_FALSE(inverse.AssignInverse(a, nonSingular));
            continue;
        }
        ASSERT_TRUE(inverse.AssignInverse(a, nonSingular));
        // The plain determinant decides which flag is expected, so a wrong singular verdict is
        // caught even when every cofactor agrees.
        ASSERT_EQ(nonSingular, plain.EqualsNumber(0.0) ? 0 : 1);
        if (nonSingular) {
            RationalExpression reciprocal(plain);
            ASSERT_TRUE(reciprocal.Invert());
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    RationalExpression expected;
                    // Each expected entry is the transposed cofactor times the inverted
                    // determinant. Dividing by the determinant in some other way could round
                    // differently, and the comparison allows no difference.
                    expected.AssignProduct(plainCofactors[j * n + i], reciprocal);
                    ASSERT_EQ(Exact(*inverse.At(i, j)->Scalar()), Exact(expected)) << i << "," << j;
                }
            }
        }
    }
}

// Zero times a minor over 1 + x is zero in lowest terms (zero over 1), and so is a sum that stays zero:
// a zero first row above quotients has the determinant 0, so the matrix is singular and its inverse
// leaves the target alone. The expansion may skip a zero entry only when nothing but 1 stands in any
// denominator; the plain method gives the same zero.
TEST(MatrixLaws, ZeroRowOverQuotientsIsSingular) {
    const RationalExpression one(1.0), q = one / (Var("x") + one);
    Matrix a;
    // The first row is left at the zeros from Resize; only the second row gets 1 / (x + 1).
    ASSERT_TRUE(a.Resize(2, 2));
    a.At(1, 0)->AssignScalarElement(q);
    a.At(1, 1)->AssignScalarElement(q);
    RationalExpression d, plain;
    ASSERT_TRUE(a.GetDeterminant(d));
    ASSERT_TRUE(PlainDeterminant(a, plain));
    EXPECT_EQ(Describe(d), "0");
    EXPECT_EQ(Exact(d), Exact(plain));
    EXPECT_TRUE(d.EqualsNumber(0.0));
    Matrix inverse;
    // Gives the target a shape that the inverse of a 2 x 2 matrix could not have, so an untouched
    // target is recognisable by its single row.
    ASSERT_TRUE(inverse.Resize(1, 1));
    int nonSingular = -1;
    EXPECT_TRUE(inverse.AssignInverse(a, nonSingular));
    EXPECT_EQ(nonSingular, 0);
    EXPECT_EQ(inverse.rows, 1);
}

// A large sparse matrix: zero entries over 1 are not expanded, so the determinant of a 40 x 40
// bidiagonal matrix is the product of its diagonal. (Expanded in full it could not finish.)
TEST(MatrixLaws, ZeroEntriesAreNotExpanded) {
    const int n = 40;
    Matrix a;
    ASSERT_TRUE(a.Resize(n, n));
    for (int i = 0; i < n; ++i) {
        // Twenty entries of -0.5 and twenty of 2 multiply to exactly 1: the signs cancel in pairs
        // and powers of two do not round.
        a.At(i, i)->AssignNumber(i % 2 ? 2.0 : -0.5);
        // The last row has no column to its right. The x entries above the diagonal cannot affect
        // the determinant of a triangular matrix, so no x may appear in the result.
        if (i + 1 < n)
            a.At(i, i + 1)->AssignScalarElement(Var("x"));
    }
    RationalExpression d;
    ASSERT_TRUE(a.GetDeterminant(d));
    EXPECT_EQ(Describe(d), "1");
}

}  // namespace
