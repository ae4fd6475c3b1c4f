// Matrix storage, shape and complex rules, filling and copying, part operations, transposes, the
// matrix pool, and the vector members that read or view a matrix.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// All Doubles of the storage, row after row.
std::vector<double> Doubles(const TZundra& M) {
  // Complex entries take two Doubles each, so a 2 x 3 complex matrix yields 12 values; the product
  // is formed in int64_t so a large shape cannot overflow int before the copy.
  const int64_t n = static_cast<int64_t>(M.Rows()) * M.Cols() * (M.Complex() ? 2 : 1);
  return std::vector<double>(M.Values(), M.Values() + n);
}

// A Rows x Cols matrix with value (i, j) = 10*i + j (complex: re 10*i + j, im -(10*i + j)).
void Numbered(TZundra& M, int Rows, int Cols, bool Complex) {
  // Size fixes the shape and complex flag before any value is written, and indexing is row-major.
  // For example (2, 1) gets 21, or 21 - 21i when complex.
  M.Size(Rows, Cols, Complex);
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Cols; ++j) {
      const double v = 10 * i + j;
      if (Complex)
        M.CValues()[i * Cols + j] = TCplx{v, -v};
      else
        M.Values()[i * Cols + j] = v;
    }
}

// True only when RowIndex holds exactly one pointer per row and each pointer sits where row-major
// storage puts that row. The check catches row pointers left stale after the shape or complex flag
// changes.
bool RowsOnTheirValues(const TZundra& M) {
  const auto rows = M.RowIndex();
  if (static_cast<int>(rows.size()) != M.Rows()) return false;
  for (int i = 0; i < M.Rows(); ++i)
    if (rows[i] != M.Values() + static_cast<int64_t>(i) * M.Cols() * (M.Complex() ? 2 : 1)) return false;
  return true;
}

}  // namespace

// --- Defaults, shape and storage ------------------------------------------------------------------

TEST(Matrix, NewMatrixHasTheDocumentedDefaults) {
  TZundra m;
  EXPECT_EQ(m.Rows(), 0);
  EXPECT_EQ(m.Cols(), 0);
  EXPECT_FALSE(m.Complex());
  EXPECT_EQ(m.TriangleForm(), tfUpper);
  EXPECT_EQ(m.ConditionNumber(), cnNone);
  EXPECT_EQ(m.Balance(), btFull);
  EXPECT_EQ(m.EigGenType(), etAzBz);
  EXPECT_TRUE(m.ConditionCheck());
  EXPECT_FALSE(m.AutoZundraType());
  EXPECT_FALSE(m.RefineSolution());
  EXPECT_FALSE(m.TriangleUnit());
  EXPECT_EQ(m.SuperDiag(), 0);
  EXPECT_EQ(m.SubDiag(), 0);
  EXPECT_EQ(m.Tag(), 0);
  EXPECT_EQ(m.Caption(), "");
  EXPECT_EQ(m.LapackInfo(), 0);
  EXPECT_EQ(m.LapackMessage(), "");
  EXPECT_EQ(m.PoolSlot(), -1);
  EXPECT_EQ(m.Values(), nullptr);
  // Enumerations in their ordinal order.
  EXPECT_EQ(ztGeneral, 5);
  EXPECT_EQ(ztBandGeneral, 8);
  EXPECT_EQ(zoConjTrans, 2);
  EXPECT_EQ(btFull, 3);
}

// Turning RefineSolution off zeroes both error bounds, here set to 1 and 2 beforehand.
TEST(Matrix, RefineSolutionClearsTheErrorBounds) {
  TZundra m;
  m.SetFErr(1);
  m.SetBErr(2);
  m.SetRefineSolution(false);
  EXPECT_EQ(m.FErr(), 0);
  EXPECT_EQ(m.BErr(), 0);
}

// Twelve real Doubles in a 3 x 4 shape become 3 x 2 complex pairs without moving. Complex entry 2
// is row 1, column 0, built from Doubles 4 and 5. Switching back restores 4 columns and the
// original Doubles.
TEST(Matrix, ComplexSwitchReinterpretsTheSameDoubles) {
  TZundra m;
  m.SetIt(3, 4, false, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
  const double* block = m.Values();
  m.SetComplex(true);
  EXPECT_EQ(m.Rows(), 3);
  EXPECT_EQ(m.Cols(), 2);
  EXPECT_EQ(m.Values(), block);
  EXPECT_EQ(m.CValues()[2].Re, 10);  // row 1 starts at the same Double
  EXPECT_EQ(m.CValues()[2].Im, 11);
  EXPECT_TRUE(RowsOnTheirValues(m));
  m.SetComplex(false);
  EXPECT_EQ(m.Cols(), 4);
  EXPECT_EQ(Doubles(m), (std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
  EXPECT_TRUE(RowsOnTheirValues(m));
}

// Five real columns hold 2 complex pairs per row by integer halving, so the row stride drops to 4
// Doubles. Switching back then gives 4 columns, not 5.
TEST(Matrix, OddColumnCountDropsTheLastColumnAndKeepsRowsOnTheirValues) {
  TZundra m;
  Numbered(m, 3, 5, false);
  m.SetComplex(true);
  EXPECT_EQ(m.Cols(), 2);
  EXPECT_TRUE(m.Quadratic() == false);
  EXPECT_TRUE(RowsOnTheirValues(m));  // row 1 begins at Double 4, not 5
  m.SetComplex(false);
  EXPECT_EQ(m.Rows(), 3);
  EXPECT_EQ(m.Cols(), 4);
  EXPECT_TRUE(RowsOnTheirValues(m));
}

// OnSetSize fires once per real change of shape or flag and is passed the matrix itself. Repeating
// 2 x 3 fires nothing and keeps (1, 2) = 12.
TEST(Matrix, SizeKeepsValuesForTheSameShapeAndTheBlockForTheSameCount) {
  TZundra m;
  int events = 0;
  m.OnSetSize = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &m);
    ++events;
  };
  Numbered(m, 2, 3, false);
  EXPECT_EQ(events, 1);
  const double* block = m.Values();
  m.Size(2, 3, false);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(m.Values()[5], 12);
  // Same element count, 6, so the block is reused; the event still fires because the shape
  // differs.
  m.Size(3, 2, false);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(m.Values(), block);
  EXPECT_EQ(m.ActualSize(), 6);
  EXPECT_TRUE(m.Quadratic() == false);
  // Nine values need ActualSize 10, and the event count reaches 3 here.
  m.Size(3, 3, false);
  EXPECT_EQ(m.ActualSize(), 10);  // rounded up to even
  EXPECT_TRUE(m.Quadratic());
  m.SetComplex(true);
  EXPECT_EQ(events, 4);
  // SetRows and SetCols change one dimension each and leave the complex flag as it was.
  m.SetRows(5);
  EXPECT_EQ(m.Rows(), 5);
  m.SetCols(2);
  EXPECT_EQ(m.Cols(), 2);
  EXPECT_TRUE(m.Complex());
}

// Rows is checked before Cols. Then 70000 * 70000 = 4.9e9, past the int maximum of 2147483647, is
// refused. None of the failing calls changes the flag or the values.
TEST(Matrix, SizeRejectsNegativeAndOversizedShapesAndKeepsTheMatrix) {
  TZundra m;
  Numbered(m, 2, 2, false);
  EXPECT_EQ(MessageOf([&] { m.Size(-2, -3, true); }), "Rows < 0");
  EXPECT_EQ(MessageOf([&] { m.Size(2, -3, true); }), "Cols < 0");
  EXPECT_EQ(MessageOf([&] { m.Size(70000, 70000, true); }), "Rows*Cols > MaxInt");
  EXPECT_FALSE(m.Complex());
  EXPECT_EQ(m.Values()[3], 11);
}

// Only the overlap of the old and new shapes is checked. Going from 2 x 3 to 3 x 2 keeps the 2 x 2
// top-left block at the same (row, column) positions.
TEST(Matrix, ResizeKeepsTheTopLeftBlock) {
  TZundra m;
  Numbered(m, 2, 3, false);
  m.Resize(3, 2);
  EXPECT_EQ(m.Rows(), 3);
  EXPECT_EQ(m.Cols(), 2);
  EXPECT_EQ(m(0, 0), 0);
  EXPECT_EQ(m(0, 1), 1);
  EXPECT_EQ(m(1, 0), 10);
  EXPECT_EQ(m(1, 1), 11);

  TZundra c;
  Numbered(c, 2, 3, true);
  // Going from 2 x 3 complex to 1 x 4 keeps row 0, so entry 2 is still the old (0, 2) = 2 - 2i.
  c.Resize(1, 4);
  EXPECT_EQ(c.CValues()[2].Re, 2);
  EXPECT_EQ(c.CValues()[2].Im, -2);
}

TEST(Matrix, ResizeFromASourceWithAndWithoutTransposition) {
  TZundra src, m;
  Numbered(src, 2, 3, false);
  m.Resize(&src, 3, 2, true);  // 3 x 2 block of a 2 x 3 source: the top-left 2 x 2, then transposed
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Cols(), 3);
  EXPECT_EQ(m(0, 0), 0);
  // (1, 0) = 1 comes from source (0, 1), which shows the transposition.
  EXPECT_EQ(m(1, 0), 1);
  EXPECT_EQ(m(0, 1), 10);
  EXPECT_EQ(m(1, 1), 11);
  m.Resize(&src, 2, 3, true);  // same shape: the transpose
  EXPECT_EQ(m.Rows(), 3);
  // (2, 1) of the 3 x 2 result is source (1, 2) = 12.
  EXPECT_EQ(m(2, 1), 12);
  m.Resize(&src, 2, 3, false);
  EXPECT_EQ(Doubles(m), Doubles(src));
  // A matrix cannot be its own resize source.
  EXPECT_EQ(MessageOf([&] { m.Resize(&m, 1, 1, false); }), "A = Self");
}

TEST(Matrix, ElementAccessChecksEveryIndex) {
  TZundra m;
  Numbered(m, 2, 3, false);
  EXPECT_EQ(m.Values(1, 2), 12);
  // Turning ConditionCheck off does not remove the bounds checks. Each index is checked against
  // both ends: the upper ends are Rows-1 and Cols-1, and the lower end is zero.
  m.SetConditionCheck(false);  // guards memory: checked anyway
  const struct {
    int i, j;
    const char* msg;
  } cases[] = {{2, 0, "Indx1 > Rows-1"}, {0, 3, "Indx2 > Cols-1"}, {-1, 0, "Indx1 < 0"}, {0, -1, "Indx2 < 0"}};
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { m.Values(c.i, c.j); }), c.msg);
}

// --- Filling and copying ---------------------------------------------------------------------------

TEST(Matrix, SetItChecksTheCountBeforeSizing) {
  TZundra m;
  // A 1 x 2 complex matrix needs 4 Doubles, given as re/im pairs.
  m.SetIt(1, 2, true, {1, 2, 3, 4});
  EXPECT_EQ(m.CValues()[1].Im, 4);
  // The count must be Rows*Cols*2 for complex and Rows*Cols for real. It is checked first, so the
  // failed calls leave the 1 x 2 complex matrix untouched.
  EXPECT_EQ(MessageOf([&] { m.SetIt(2, 2, true, {1, 2, 3}); }), "Rows*Cols*2 <> (High(A)+1)");
  EXPECT_EQ(MessageOf([&] { m.SetIt(2, 2, false, {1, 2, 3}); }), "Rows*Cols <> (High(A)+1)");
  EXPECT_EQ(m.Rows(), 1);
  EXPECT_EQ(m.CValues()[0].Re, 1);
  // A zero-size shape with an empty span is accepted.
  m.SetIt(0, 0, false, std::span<const double>());
  EXPECT_EQ(m.Rows() * m.Cols(), 0);
}

TEST(Matrix, SetZeroOfABlock) {
  TZundra m;
  Numbered(m, 3, 3, true);
  // The block covers rows 1 to 2 and column 1 inclusive, which in the 3 x 3 complex matrix are
  // entries 4 and 7. Its neighbours (1, 2) = 12 and (1, 0) = 10 stay.
  m.SetZero(1, 1, 2, 1);
  EXPECT_EQ(m.CValues()[4].Re, 0);
  EXPECT_EQ(m.CValues()[4].Im, 0);
  EXPECT_EQ(m.CValues()[7].Im, 0);
  EXPECT_EQ(m.CValues()[5].Re, 12);
  EXPECT_EQ(m.CValues()[3].Re, 10);

  // With ConditionCheck on, reversed ends and ends outside the matrix are reported.
  EXPECT_EQ(MessageOf([&] { m.SetZero(0, 2, 0, 1); }), "Col > ToCol");
  EXPECT_EQ(MessageOf([&] { m.SetZero(2, 0, 1, 0); }), "Row > ToRow");
  EXPECT_EQ(MessageOf([&] { m.SetZero(0, 0, 3, 0); }), "ToRows > Rows-1");
  EXPECT_EQ(MessageOf([&] { m.SetZero(0, 0, 0, 3); }), "ToCols > Cols-1");
  EXPECT_EQ(MessageOf([&] { m.SetZero(-1, 0, 0, 0); }), "Row < 0");
  // With the check off, the reversed range is taken as empty and changes nothing.
  m.SetConditionCheck(false);
  const std::vector<double> before = Doubles(m);
  m.SetZero(0, 2, 0, 1);
  EXPECT_EQ(Doubles(m), before);
  // An empty block does nothing whatever its ends: none of them is checked against the matrix.
  for (const auto& [row, col, toRow, toCol] : {std::array{0, 5, 0, 4}, std::array{-1, 3, 9, 2},
                                             std::array{5, 0, 4, 9}, std::array{0, -2, 7, -3}}) {
    SCOPED_TRACE(testing::Message() << row << ", " << col << ", " << toRow << ", " << toCol);
    EXPECT_EQ(MessageOf([&] { m.SetZero(row, col, toRow, toCol); }), "");
    EXPECT_EQ(Doubles(m), before);
  }
}

TEST(Matrix, EyeAndFullZero) {
  TZundra m;
  // In a complex 2 x 3 identity, (1, 1) sits at Double 8: the row starts at 6 and column 1 adds 2.
  // Its imaginary parts are zero.
  m.Eye(2, 3, true);
  EXPECT_EQ(Doubles(m), (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  // With no arguments, SetZero clears all 12 Doubles.
  m.SetZero();
  EXPECT_EQ(Doubles(m), std::vector<double>(12, 0.0));
}

TEST(Matrix, CopyTakesShapeFlagAndValues) {
  TZundra a, b;
  Numbered(a, 2, 3, true);
  b.Copy(&a);
  EXPECT_TRUE(b.Complex());
  EXPECT_EQ(Doubles(b), Doubles(a));
  TZundra empty;
  // The 3 x 0 source has no elements. Copying it gives 0 x 0, not 3 x 0, while the complex flag
  // still follows the source.
  empty.Size(3, 0, true);
  b.Copy(&empty);
  EXPECT_EQ(b.Rows(), 0);
  EXPECT_EQ(b.Cols(), 0);
  EXPECT_TRUE(b.Complex());
  EXPECT_EQ(MessageOf([&] { b.Copy(nullptr); }), "Zundra = nil");
  EXPECT_EQ(MessageOf([&] { b.Copy(&b); }), "Zundra = Self");
  // A whole-matrix copy onto itself is refused only while ConditionCheck is on.
  b.SetConditionCheck(false);
  EXPECT_EQ(MessageOf([&] { b.Copy(&b); }), "");
}

TEST(Matrix, BlockCopyWithTransposition) {
  TZundra src, m;
  Numbered(src, 3, 3, false);
  m.Size(3, 4, false);
  m.SetZero();
  // The 2 x 3 block at source row 1 lands transposed in rows 0..2, columns 2..3.
  m.Copy(&src, 1, 0, 0, 2, 2, 3, true);
  EXPECT_EQ(Doubles(m), (std::vector<double>{0, 0, 10, 20, 0, 0, 11, 21, 0, 0, 12, 22}));
  // Without transposition, complex.
  TZundra csrc, c;
  Numbered(csrc, 3, 3, true);
  c.Size(2, 2, true);
  c.SetZero();
  // The 2 x 2 block from source (1, 1) lands at (0, 0), so entry 0 is 11 and entry 3 is (2, 2)
  // with imaginary part -22.
  c.Copy(&csrc, 1, 1, 0, 0, 2, 2, false);
  EXPECT_EQ(c.CValues()[0].Re, 11);
  EXPECT_EQ(c.CValues()[3].Im, -22);
}

TEST(Matrix, BlockCopyChecks) {
  TZundra src, m, empty, csrc;
  Numbered(src, 3, 3, false);
  Numbered(csrc, 3, 3, true);
  m.Size(2, 2, false);
  // The destination m is 2 x 2 real.
  m.SetConditionCheck(false);  // all of these guard memory
  const struct {
    TZundra* z;
    int zr, zc, r, c, nr, nc;
    bool t;
    const char* msg;
  } cases[] = {
      {&empty, 0, 0, 0, 0, 1, 1, false, "Zundra.Rows*Zundra.Cols = 0"},
      {&csrc, 0, 0, 0, 0, 1, 1, false, "Zundra.Complex <> Complex"},
      {&src, 2, 0, 0, 0, 2, 1, false, "ZundraRow + NrRows > Zundra.Rows"},
      {&src, 0, 2, 0, 0, 1, 2, false, "ZundraCol + NrCols > Zundra.Cols"},
      {&src, 0, 0, 0, 0, 3, 1, false, "Row + NrRows > Rows"},
      {&src, 0, 0, 0, 0, 1, 3, true, "Row + NrRows > Rows"},
      {&src, 0, 0, 0, 0, 1, 3, false, "Col + NrCols > Cols"},
      {&src, 0, 0, 0, 0, 3, 1, true, "Col + NrCols > Cols"},
      {&src, -1, 0, 0, 0, 1, 1, false, "ZundraRow < 0"},
      {&src, 0, 0, 0, -1, 1, 1, false, "Col < 0"},
      {&m, 0, 0, 0, 0, 1, 1, false, "Zundra = Self"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageOf([&] { m.Copy(c.z, c.zr, c.zc, c.r, c.c, c.nr, c.nc, c.t); }), c.msg) << c.msg;
}

TEST(Matrix, CopyVecReshapesAndWritesRuns) {
  TVec v;
  v.SetIt(false, {1, 2, 3, 4, 5, 6});
  TZundra m;
  // Six values split into 2 rows give a 2 x 3 matrix filled row by row, so (1, 0) is the fourth
  // value, 4.
  m.CopyVec(&v, 2);
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Cols(), 3);
  EXPECT_EQ(m(1, 0), 4);
  // The vector length must divide evenly by the row count (6 mod 4 = 2), and the row count must be
  // at least 1.
  EXPECT_EQ(MessageOf([&] { m.CopyVec(&v, 4); }), "Vec.Length mod NrRows <> 0");
  EXPECT_EQ(MessageOf([&] { m.CopyVec(&v, 0); }), "NrRows < 1");
  // A run from (0, 2) on continues into the next row.
  TVec run;
  run.SetIt(false, {7, 8, 9});
  // Two values from vector index 1 (8 and 9) start at (0, 2) and fill flat positions 2 and 3.
  m.CopyVec(&run, 1, 2, 0, 2);
  EXPECT_EQ(Doubles(m), (std::vector<double>{1, 2, 8, 9, 5, 6}));
  // Index 2 plus 2 values runs past a 3-long vector. Starting at (1, 1), flat position 4, 3 values
  // reach 7, past the 6 elements.
  EXPECT_EQ(MessageOf([&] { m.CopyVec(&run, 2, 2, 0, 0); }), "(VecIndex+Len-1) > Vec.Length");
  EXPECT_EQ(MessageOf([&] { m.CopyVec(&run, 0, 3, 1, 1); }),
            "(StartPos +VecIndex + Len) > Zundra.Cols*Zundra.Rows");
  TVec cv;
  cv.SetIt(true, {1, 2});
  EXPECT_EQ(MessageOf([&] { m.CopyVec(&cv, 0, 1, 0, 0); }), "Vec.Complex <> Complex");
  TVec empty;
  // The run form refuses an empty vector, but reshaping an empty vector into 3 rows gives an empty
  // matrix, since 0 mod 3 = 0.
  EXPECT_EQ(MessageOf([&] { m.CopyVec(&empty, 0, 0, 0, 0); }), "Vec.Length = 0");
  m.CopyVec(&empty, 3);
  EXPECT_EQ(m.Rows() * m.Cols(), 0);
}

TEST(Matrix, SetRowAndSetColWriteInsideTheMatrixOnly) {
  TZundra m;
  m.Size(2, 3, false);
  m.SetZero();
  TVec row, col, cplx;
  row.SetIt(false, {1, 2, 3});
  col.SetIt(false, {7, 8});
  cplx.SetIt(true, {1, 2, 3, 4, 5, 6});
  m.SetRow(&row, 1);
  // The column write comes second, so (1, 0) ends as 8, replacing the 1 written by SetRow.
  m.SetCol(&col, 0);
  EXPECT_EQ(Doubles(m), (std::vector<double>{7, 0, 0, 8, 2, 3}));
  m.SetRow(&row, 1, 0, 1, 2);  // values 2, 3 into row 0 from column 1
  m.SetCol(&row, 2, 1, 1, 1);  // value 3 into column 1 from row 1
  EXPECT_EQ(Doubles(m), (std::vector<double>{7, 2, 3, 8, 3, 3}));
  // The reported limits are Rows and Cols for whole-row and whole-column writes. Partial writes
  // check that Col+Len or Row+Len stays inside the matrix, and that VecIndex+Len stays inside the
  // vector.
  m.SetConditionCheck(false);  // these guard memory
  const struct {
    std::function<void()> f;
    const char* msg;
  } cases[] = {
      {[&] { m.SetRow(&row, 2); }, "Row > Rows"},
      {[&] { m.SetRow(&row, -1); }, "Row < 0"},
      {[&] { m.SetRow(&col, 0); }, "Vec.Length <> Cols"},
      {[&] { m.SetRow(&cplx, 0); }, "Complex <> Vec.Complex"},
      {[&] { m.SetRow(nullptr, 0); }, "Vec = nil"},
      {[&] { m.SetRow(&row, 0, 2, 0, 1); }, "Row > Rows-1"},
      {[&] { m.SetRow(&row, 0, 0, 2, 2); }, "(Col + Len) > Cols"},
      {[&] { m.SetRow(&row, 2, 0, 0, 2); }, "VecIndex + Len > Vec.Length"},
      {[&] { m.SetRow(&cplx, 0, 0, 0, 1); }, "Complex <> Vec.Complex"},
      {[&] { m.SetRow(&row, -1, 0, 0, 1); }, "VecIndex < 0"},
      {[&] { m.SetCol(&row, 0); }, "Vec.Length <> Vec.Rows"},
      {[&] { m.SetCol(&col, 3); }, "Col > Cols"},
      {[&] { m.SetCol(&col, -1); }, "Col < 0"},
      {[&] { m.SetCol(&row, 0, 1, 0, 2); }, "(Row+Len) > Rows"},
      {[&] { m.SetCol(&row, 0, 0, 3, 1); }, "Col > (Cols-1)"},
      {[&] { m.SetCol(&row, 2, 0, 0, 2); }, "VecIndex+ Len > Vec.Length"},
      {[&] { m.SetCol(&row, 0, -1, 0, 1); }, "Row < 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf(c.f), c.msg) << c.msg;
  // Nothing to do: an empty matrix or Len 0.
  TZundra empty;
  // An empty matrix or a zero Len returns before any index is checked.
  EXPECT_EQ(MessageOf([&] { empty.SetRow(&row, 5); }), "");
  EXPECT_EQ(MessageOf([&] { m.SetCol(&row, 9, 9, 9, 0); }), "");
}

TEST(Matrix, SetDiagWritesTheVectorAlongTheDiagonal) {
  TZundra m;
  m.Size(3, 3, false);
  m.SetZero();
  TVec d, two, one;
  d.SetIt(false, {1, 2, 3});
  two.SetIt(false, {4, 5});
  one.SetIt(false, {6});
  // k = 0 is the main diagonal, k > 0 lies above it and k < 0 below. Here k = 1 writes (0, 1) and
  // (1, 2), and k = -2 writes (2, 0).
  m.SetDiag(&d, 0);
  m.SetDiag(&two, 1);
  m.SetDiag(&one, -2);
  EXPECT_EQ(Doubles(m), (std::vector<double>{1, 4, 0, 0, 2, 5, 6, 0, 3}));
  // A shorter vector fills only its own length; nothing past the vector is read.
  m.SetDiag(&one, 0);
  EXPECT_EQ(m(0, 0), 6);
  EXPECT_EQ(m(1, 1), 2);
  // A non-square matrix: the diagonal ends at the last row.
  TZundra wide;
  wide.Size(2, 4, false);
  wide.SetZero();
  // In the 2 x 4 matrix, k = 2 writes (0, 2) = 4 and (1, 3) = 5.
  wide.SetDiag(&two, 2);
  EXPECT_EQ(Doubles(wide), (std::vector<double>{0, 0, 4, 0, 0, 0, 0, 5}));
  m.SetConditionCheck(false);
  TVec empty, cplx;
  cplx.SetIt(true, {1, 2});
  EXPECT_EQ(MessageOf([&] { m.SetDiag(&empty, 0); }), "Vec.Length = 0");
  // Length 3 plus k = 1 needs 4 columns, but m has 3. Length 2 with k = -2 needs 4 rows.
  EXPECT_EQ(MessageOf([&] { m.SetDiag(&d, 1); }), "Vec.Length + k  > Cols");
  EXPECT_EQ(MessageOf([&] { wide.SetDiag(&d, 0); }), "Vec.Length + k  > Cols");  // 3 > Rows
  EXPECT_EQ(MessageOf([&] { m.SetDiag(&two, -2); }), "Vec.Length - k  > Rows");
  EXPECT_EQ(MessageOf([&] { m.SetDiag(&cplx, 0); }), "Vec.Complex <> Complex");
}

// --- Element-wise and part operations ----------------------------------------------------------------

TEST(Matrix, AbsMagAndParts) {
  TZundra c, r;
  c.SetIt(1, 2, true, {3, -4, -1, 0});
  // The result is real and holds the modulus: |3 - 4i| = 5 and |-1| = 1.
  r.Abs(&c);
  EXPECT_FALSE(r.Complex());
  EXPECT_EQ(Doubles(r), (std::vector<double>{5, 1}));
  r.Mag(&c);
  EXPECT_EQ(Doubles(r), (std::vector<double>{5, 1}));
  r.RealPart(&c);
  EXPECT_EQ(Doubles(r), (std::vector<double>{3, -1}));
  r.ImagPart(&c);
  EXPECT_EQ(Doubles(r), (std::vector<double>{-4, 0}));
  TZundra re, im, z;
  re.SetIt(1, 2, false, {1, 2});
  im.SetIt(1, 2, false, {-3, 4});
  z.RealToCplx(&re, &im);
  EXPECT_EQ(Doubles(z), (std::vector<double>{1, -3, 2, 4}));
  // Abs and RealPart also take a real source and copy it, with Abs keeping the values' size.
  // ImagPart and Mag require a complex source.
  z.Abs(&re);
  EXPECT_EQ(Doubles(z), (std::vector<double>{1, 2}));
  z.RealPart(&re);
  EXPECT_EQ(Doubles(z), (std::vector<double>{1, 2}));

  // An empty source gives an empty real result.
  TZundra empty;
  // A 0 x 3 complex source still leaves r real and empty.
  empty.Size(0, 3, true);
  r.Abs(&empty);
  EXPECT_EQ(r.Rows() * r.Cols(), 0);
  EXPECT_FALSE(r.Complex());

  // Abs reports the self case with its own wording; the other members use "Zundra = Self".
  EXPECT_EQ(MessageOf([&] { r.Abs(&r); }), "Self = Zundra");
  EXPECT_EQ(MessageOf([&] { r.Mag(&re); }), "Zundra.Complex = False");
  EXPECT_EQ(MessageOf([&] { c.Mag(&c); }), "Zundra = Self");
  EXPECT_EQ(MessageOf([&] { r.ImagPart(nullptr); }), "Zundra = nil");
  EXPECT_EQ(MessageOf([&] { r.ImagPart(&re); }), "Zundra.Complex = False");
  EXPECT_EQ(MessageOf([&] { r.RealPart(&r); }), "Zundra = Self");
  TZundra tall;
  tall.Size(2, 1, false);
  // The two parts must agree in rows and columns, must be real, and neither can be the
  // destination.
  EXPECT_EQ(MessageOf([&] { z.RealToCplx(&re, &tall); }), "ReZundra.Rows <> ImZundra.Rows");
  tall.Size(1, 3, false);
  EXPECT_EQ(MessageOf([&] { z.RealToCplx(&re, &tall); }), "ReZundra.Cols <> ImZundra.Cols");
  EXPECT_EQ(MessageOf([&] { re.RealToCplx(&re, &im); }), "(ReZundra = Self) or (ImZundra = Self)");
  EXPECT_EQ(MessageOf([&] { r.RealToCplx(&c, &c); }), "ReZundra.Complex or ImZundra.Complex");
}

TEST(Matrix, ExtendToComplexAndConj) {
  TZundra m;
  m.SetIt(2, 2, false, {1, 2, 3, 4});
  // With false, each real value is copied into the imaginary part as well, giving 1 + 1i and so
  // on. The column count stays 2 while the storage doubles.
  m.ExtendToComplex(false);
  EXPECT_EQ(m.Cols(), 2);
  EXPECT_EQ(Doubles(m), (std::vector<double>{1, 1, 2, 2, 3, 3, 4, 4}));
  m.Conj();
  EXPECT_EQ(Doubles(m), (std::vector<double>{1, -1, 2, -2, 3, -3, 4, -4}));
  m.ExtendToComplex(true);  // already complex: unchanged
  EXPECT_EQ(m.CValues()[3].Im, -4);
  TZundra z;
  z.SetIt(1, 3, false, {5, 6, 7});
  // With true, the imaginary parts are zero.
  z.ExtendToComplex(true);
  EXPECT_EQ(Doubles(z), (std::vector<double>{5, 0, 6, 0, 7, 0}));
}

TEST(Matrix, ScaleAddSub) {
  TZundra a, b;
  a.SetIt(1, 3, false, {1, NAN, INF});
  // Scaling by 1 leaves NaN and infinity in place.
  a.Scale(1);
  EXPECT_TRUE(std::isnan(a.Values()[1]));
  EXPECT_EQ(a.Values()[2], INF);
  a.SetIt(1, 3, false, {1, 2, 3});
  b.SetIt(1, 3, false, {10, 20, 30});
  a.Scale(2);
  EXPECT_EQ(Doubles(a), (std::vector<double>{2, 4, 6}));
  a.Add(&b);
  EXPECT_EQ(Doubles(a), (std::vector<double>{12, 24, 36}));
  // The real update is 12 + (-0.5)*10 = 7, 24 - 10 = 14, 36 - 15 = 21.
  a.Add(&b, -0.5, 7);  // real: Re alone
  EXPECT_EQ(Doubles(a), (std::vector<double>{7, 14, 21}));
  a.Sub(&b);
  EXPECT_EQ(Doubles(a), (std::vector<double>{-3, -6, -9}));

  // Complex weighted add: (1 + 2i)*(3 - i) = 5 + 5i.
  TZundra c, d;
  c.SetIt(1, 1, true, {1, 1});
  d.SetIt(1, 1, true, {3, -1});
  // c becomes (1 + 1i) + (5 + 5i) = 6 + 6i. The plain Add then adds 3 - i, giving 9 + 5i.
  c.Add(&d, 1, 2);
  EXPECT_EQ(Doubles(c), (std::vector<double>{6, 6}));
  c.Add(&d);
  EXPECT_EQ(Doubles(c), (std::vector<double>{9, 5}));

  TZundra wrong;
  wrong.Size(1, 2, false);
  EXPECT_EQ(MessageOf([&] { a.Add(nullptr); }), "Zundra = nil");
  // Columns are compared before rows and before the complex flag. So complex 1 x 1 c against real
  // 1 x 3 a reports the column count.
  EXPECT_EQ(MessageOf([&] { a.Add(&wrong); }), "Zundra.Cols <> Cols");
  wrong.Size(2, 3, false);
  EXPECT_EQ(MessageOf([&] { a.Sub(&wrong); }), "Zundra.Rows <> Rows");
  EXPECT_EQ(MessageOf([&] { c.Add(&a); }), "Zundra.Cols <> Cols");
  wrong.Size(1, 3, true);
  EXPECT_EQ(MessageOf([&] { a.Sub(&wrong); }), "Zundra.Complex <> Complex");
  EXPECT_EQ(MessageOf([&] { a.Add(&a); }), "Zundra = Self");
  EXPECT_EQ(MessageOf([&] { a.Sub(&a); }), "Zundra = Self");
}

TEST(Matrix, MaxAndMin) {
  TZundra m;
  m.SetIt(2, 2, false, {3, -1, 7, 2});
  EXPECT_EQ(m.Max(), 7);
  EXPECT_EQ(m.Min(), -1);
  TZundra empty;
  // An empty matrix has no extremum and returns NaN; a complex matrix is refused.
  EXPECT_TRUE(std::isnan(empty.Max()));
  EXPECT_TRUE(std::isnan(empty.Min()));
  TZundra c;
  c.SetIt(1, 1, true, {1, 2});
  EXPECT_EQ(MessageOf([&] { c.Max(); }), "Complex = True");
  EXPECT_EQ(MessageOf([&] { c.Min(); }), "Complex = True");
}

// --- Transposes ------------------------------------------------------------------------------------------

TEST(Matrix, TransposeFromAnotherMatrixAndInPlace) {
  TZundra src, t;
  Numbered(src, 2, 3, false);
  t.Transp(&src);
  EXPECT_EQ(t.Rows(), 3);
  EXPECT_EQ(t.Cols(), 2);
  // Transposed, the 2 x 3 source becomes 3 x 2, and its values read down the source columns.
  EXPECT_EQ(Doubles(t), (std::vector<double>{0, 10, 1, 11, 2, 12}));
  EXPECT_FALSE(t.Quadratic());
  src.Transp();  // non-square in place, through a pooled copy
  EXPECT_EQ(Doubles(src), Doubles(t));
  TZundra sq;
  Numbered(sq, 3, 3, false);
  sq.Transp();
  EXPECT_EQ(Doubles(sq), (std::vector<double>{0, 10, 20, 1, 11, 21, 2, 12, 22}));
  // Transp and ConjTransp refuse the destination as the source, each with its own message.
  EXPECT_EQ(MessageOf([&] { t.Transp(&t); }), "Zundra = Self");
  EXPECT_EQ(MessageOf([&] { t.ConjTransp(&t); }), "X = Self");
}

TEST(Matrix, ConjugateTransposeInPlaceEqualsFromACopy) {
  TZundra m, fromCopy;
  m.SetIt(2, 2, true, {1, 2, 3, 4, 5, 6, 7, 8});
  fromCopy.ConjTransp(&m);
  m.ConjTransp();
  // (0, 1) of the result is the conjugate of source (1, 0) = 5 + 6i, which is 5 - 6i.
  const std::vector<double> expected{1, -2, 5, -6, 3, -4, 7, -8};
  EXPECT_EQ(Doubles(m), expected);
  EXPECT_EQ(Doubles(fromCopy), expected);
  TZundra wide;
  Numbered(wide, 2, 3, true);
  // After the in-place conjugate transpose the matrix is 3 x 2. Entry 1, at (0, 1), is the
  // conjugate of the old (1, 0) = 10 - 10i.
  wide.ConjTransp();
  EXPECT_EQ(wide.Rows(), 3);
  EXPECT_EQ(wide.CValues()[1].Re, 10);
  EXPECT_EQ(wide.CValues()[1].Im, 10);
  // A real matrix: a plain transpose.
  TZundra r;
  Numbered(r, 2, 3, false);
  r.ConjTransp();
  EXPECT_EQ(Doubles(r), (std::vector<double>{0, 10, 1, 11, 2, 12}));
}

TEST(Matrix, LargeTransposesAcrossSeveralTiles) {
  for (const bool complex : {false, true}) {
    TZundra m, expected;
    Numbered(m, 37, 37, complex);
    expected.Size(37, 37, complex);
    // Expected (i, j) is the conjugate of source (j, i) = 10j + i - (10j + i)i. When real, it is
    // just 10j + i.
    for (int i = 0; i < 37; ++i)
      for (int j = 0; j < 37; ++j) {
        const double v = 10 * j + i;
        if (complex)
          expected.CValues()[i * 37 + j] = TCplx{v, v};  // conjugate of (v, -v)
        else
          expected.Values()[i * 37 + j] = v;
      }
    TZundra fromCopy;
    fromCopy.ConjTransp(&m);
    m.ConjTransp();
    EXPECT_EQ(Doubles(m), Doubles(expected));
    EXPECT_EQ(Doubles(fromCopy), Doubles(expected));
  }
  TZundra wide, t;
  Numbered(wide, 20, 41, false);
  t.Transp(&wide);
  bool same = true;
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 20; ++j) same = same && t(i, j) == 10 * j + i;
  EXPECT_TRUE(same);
}

// --- Vector members ---------------------------------------------------------------------------------------

TEST(MatrixVector, CopyZundraGetRowAndDiag) {
  TZundra m;
  Numbered(m, 3, 4, false);
  TVec v;
  // The 3 x 4 matrix is flattened row by row, so v[5] is (1, 1) = 11.
  v.CopyZundra(&m);
  EXPECT_EQ(v.Length(), 12);
  EXPECT_EQ(v[5], 11);
  v.GetRow(&m, 2);
  EXPECT_EQ(v.Length(), 4);
  EXPECT_EQ(v[3], 23);
  v.SetIt(false, {0, 0, 0});
  // Two values from row 1, column 1 go to vector index 1; v[0] keeps its 0.
  v.GetRow(&m, 1, 1, 1, 2);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 11);
  EXPECT_EQ(v[2], 12);
  v.Diag(&m, 0);
  EXPECT_EQ(v.Length(), 3);
  EXPECT_EQ(v[2], 22);
  // For k = 2, the diagonal holds (0, 2) and (1, 3). For k = -1 it holds (1, 0) and (2, 1). In a 3
  // x 4 matrix, valid k runs from -2 to 3.
  v.Diag(&m, 2);
  EXPECT_EQ(v.Length(), 2);
  EXPECT_EQ(v[1], 13);
  v.Diag(&m, -1);
  EXPECT_EQ(v.Length(), 2);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 21);
  EXPECT_EQ(MessageOf([&] { v.Diag(&m, 4); }), "k out of range");
  EXPECT_EQ(MessageOf([&] { v.Diag(&m, -3); }), "k out of range");
  EXPECT_EQ(MessageOf([&] { v.Diag(nullptr, 0); }), "Zundra = nil");
  TZundra sq;
  Numbered(sq, 3, 3, true);
  // A complex matrix gives a complex diagonal vector.
  v.Diag(&sq, 0);
  EXPECT_TRUE(v.Complex());
  EXPECT_EQ(v.Length(), 3);
  EXPECT_EQ(MessageOf([&] { v.Diag(&sq, 3); }), "k out of range");

  v.SetConditionCheck(false);  // these guard memory
  TZundra empty;
  const struct {
    std::function<void()> f;
    const char* msg;
  } cases[] = {
      {[&] { v.GetRow(&empty, 0); }, "Zundra.Rows*Zundra.Cols = 0"},
      {[&] { v.GetRow(&m, 3); }, "Row > Zundra.Rows-1"},
      {[&] { v.GetRow(&m, -1); }, "Row < 0"},
      {[&] { v.GetRow(&m, 3, 0, 0, 1); }, "Row > (Zundra.Rows-1)"},
      {[&] { v.GetRow(&m, 0, 3, 0, 2); }, "(Col + Len) > Zundra.Cols"},
      {[&] { v.GetRow(&m, 0, 0, 2, 2); }, "(Index + len) > Length"},
      {[&] { v.GetRow(&sq, 0, 0, 0, 1); }, "Complex <> Zundra.Complex"},
  };
  // The vector is 3 long, so Index 2 plus 2 values overruns it.
  v.Size(3, false);
  for (const auto& c : cases) EXPECT_EQ(MessageOf(c.f), c.msg) << c.msg;
}

TEST(MatrixVector, SubRangeViewsTheMatrixValues) {
  TZundra m;
  Numbered(m, 2, 3, true);
  TVec v;
  // The view starts at complex element 2, which is (1, 0) = 10 - 10i in the 2 x 3 matrix. It
  // covers 3 elements and shares the matrix storage, so writes through it reach the matrix.
  v.SetSubRange(&m, 2, 3);
  EXPECT_TRUE(v.Complex());
  EXPECT_EQ(v.Length(), 3);
  EXPECT_EQ(v.CValues()[1].Re, 10);
  v.SetCValues(0, TCplx{-1, -1});
  EXPECT_EQ(m.CValues()[2].Re, -1);
  // A length of -1 runs to the end of the source, 6 elements here. Index 4 plus 3 would need 7.
  v.SetSubRange(&m, 0, -1);
  EXPECT_EQ(v.Length(), 6);
  EXPECT_EQ(MessageOf([&] { v.SetSubRange(&m, 4, 3); }), "(Index + Len) > Src.Length");
  // SetFullRange ends the view.
  v.SetFullRange();
  EXPECT_FALSE(v.IsSubRange());
}

TEST(MatrixVector, AViewAtTheEndOfTheMatrixHasItsReserve) {
  // A primitive working on the view may touch the four Doubles past its values; the matrix block has
  // them, and the view's scope keeps the matrix's own values whole.
  TZundra m;
  Numbered(m, 2, 2, true);
  TVec v;
  // The view covers the matrix's last two complex elements.
  v.SetSubRange(&m, 2, 2);
  {
    TViewReserveScope scope(v);
    // Two complex values are four Doubles, so this address is the first Double past both the view
    // and the matrix's values.
    double* past = v.Values() + 4;
    for (int i = 0; i < 4; ++i) past[i] = -1;
  }
  // The last element (1, 1) still reads 11 after the writes past the view.
  EXPECT_EQ(m.CValues()[3].Re, 11);
  v.SetFullRange();
}

TEST(MatrixVector, EnlistLendsTheRows) {
  TZundra m;
  Numbered(m, 3, 2, false);
  std::span<double* const> rows;
  // The span gets one pointer per row into the matrix storage, so a write through it shows in the
  // matrix.
  Enlist(&m, rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][1], 21);
  rows[1][0] = -5;
  EXPECT_EQ(m(1, 0), -5);
  // Dismiss takes the rows back and leaves the span empty.
  Dismiss(rows);
  EXPECT_TRUE(rows.empty());
}

// --- Matrix pool -------------------------------------------------------------------------------------------

namespace {

class MatrixPool : public ::testing::Test {
protected:
  // The pool is emptied after each test so slots taken or sized in one test do not reach the next.
  void TearDown() override { SetZundraCacheSize(0, 0); }
};

}  // namespace

TEST_F(MatrixPool, EmptyPoolMakesAndDestroysFreshMatrices) {
  TZundra *a = nullptr, *b = nullptr;
  // With no slots, every matrix is created fresh with PoolSlot -1, and none counts as used.
  CreateIt(a, b);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->PoolSlot(), -1);
  EXPECT_EQ(ZundraCache().UsedCount(), 0);
  a->Size(4, 4, true);
  // FreeIt destroys these and sets each pointer to null.
  FreeIt(a, b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST_F(MatrixPool, PooledMatricesKeepTheirPresetBlockAndComeBackReset) {
  SetZundraCacheSize(2, 4);
  EXPECT_EQ(ZundraCacheElements, 4);
  // The setting of 4 gives each slot's matrix an ActualSize of 16.
  EXPECT_EQ(ZundraCache().Slot(1).Obj->ActualSize(), 16);
  // The preset is the minimum capacity of every matrix, half of it complex.
  TZundra m;
  m.Size(1, 1, false);
  // ActualSize counts elements of the current kind, so the same 16 Doubles hold 8 complex values.
  EXPECT_EQ(m.ActualSize(), 16);
  m.Size(1, 1, true);
  EXPECT_EQ(m.ActualSize(), 8);

  TZundra *a = nullptr, *b = nullptr, *c = nullptr;
  CreateIt(a, b, c);
  // Slots are handed out in order, and a matrix created once both are taken is a fresh one.
  EXPECT_EQ(a->PoolSlot(), 0);
  EXPECT_EQ(b->PoolSlot(), 1);
  EXPECT_EQ(c->PoolSlot(), -1);  // all slots taken: a fresh one
  const double* block = a->Values();
  int events = 0;
  a->OnSetSize = [&](TObject*) { ++events; };
  a->Size(3, 2, true);  // complex flag, then shape
  EXPECT_EQ(events, 2);
  a->SetTriangleForm(tfLower);
  a->SetConditionCheck(false);
  a->SetAutoZundraType(true);
  a->SetCaption("x");
  a->SetTag(7);
  a->SetSubDiag(2);
  a->SetLapackInfo(3);
  a->SetLapackMessage("failed");
  // Resizing the pool while slot 0 is lent out is refused and keeps both slots.
  EXPECT_EQ(MessageOf([] { SetZundraCacheSize(1, 1); }), "ZundraCache[0] = Used");
  EXPECT_EQ(ZundraCache().Capacity(), 2);  // nothing destroyed
  TZundra* kept = a;
  FreeIt(c, b, a);
  EXPECT_EQ(events, 2);  // the reset does not reach the last borrower's handler
  EXPECT_FALSE(kept->Complex());
  EXPECT_EQ(kept->Rows(), 0);
  // The returned matrix keeps its pooled block but loses its shape, complex flag, settings,
  // caption, LAPACK result and handler.
  EXPECT_EQ(kept->Values(), block);
  EXPECT_EQ(kept->TriangleForm(), tfUpper);
  EXPECT_TRUE(kept->ConditionCheck());
  EXPECT_FALSE(kept->AutoZundraType());
  EXPECT_EQ(kept->Caption(), "");
  EXPECT_EQ(kept->LapackInfo(), 0);
  EXPECT_EQ(kept->LapackMessage(), "");
  // Tag and SubDiag are not reset and still hold 7 and 2.
  EXPECT_EQ(kept->Tag(), 7);
  EXPECT_EQ(kept->SubDiag(), 2);
  EXPECT_FALSE(kept->OnSetSize);
  EXPECT_EQ(ZundraCache().UsedCount(), 0);
}
