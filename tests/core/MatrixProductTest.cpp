// Matrix type detection, the matrix and vector products by kind and operation, the outer product, the
// difference of two matrices and the norms.
//
// The products are checked against a plain triple loop on std::complex over the matrix each kind
// stands for (the symmetric or Hermitian completion of the named triangle, the triangle with zeros and
// an optional unit diagonal). The values a kind tells the routine to ignore are NaN, so any read of
// them shows in the result. A few products are also checked against values computed with numpy.

#include "core/Quorbel.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

namespace {

using C = std::complex<double>;
using Dense = std::vector<std::vector<C>>;

// Storage is row-major: element (i, j) sits at index i * Cols + j, in CValues (one TCplx per
// element) for complex matrices and in Values otherwise. The 64-bit index keeps the product from
// overflowing int on large shapes.
C At(const TZundra& M, int i, int j) {
  const int64_t k = static_cast<int64_t>(i) * M.Cols() + j;
  return M.Complex() ? C(M.CValues()[k].Re, M.CValues()[k].Im) : C(M.Values()[k], 0);
}

// Writes with the same row-major index as At; for a real matrix the imaginary part of V is
// dropped.
void Put(TZundra& M, int i, int j, C V) {
  const int64_t k = static_cast<int64_t>(i) * M.Cols() + j;
  if (M.Complex())
    M.CValues()[k] = TCplx{V.real(), V.imag()};
  else
    M.Values()[k] = V.real();
}

// Copies the whole matrix into a dense std::complex grid so the reference code below never has to
// know about the storage.
Dense Read(const TZundra& M) {
  Dense d(M.Rows(), std::vector<C>(M.Cols()));
  for (int i = 0; i < M.Rows(); ++i)
    for (int j = 0; j < M.Cols(); ++j) d[i][j] = At(M, i, j);
  return d;
}

// Small distinct values, different for every seed.
void Fill(TZundra& M, int Rows, int Cols, bool Complex, int Seed) {
  // Size also sets the complex flag, so the matrix must be sized before Put is called for each
  // element.
  M.Size(Rows, Cols, Complex);
  int k = Seed;
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Cols; ++j) {
      // A small linear congruential step: with Seed 1 the first k is (1 * 37 + 11) % 101 = 48,
      // giving 48 % 13 - 6 = 3 as real part and, for complex, 48 % 7 - 3 = 3 as imaginary part, so
      // the first value is 3+3i. Real parts stay in -6..6 and imaginary parts in -3..3.
      k = (k * 37 + 11) % 101;
      Put(M, i, j, C(k % 13 - 6, Complex ? k % 7 - 3 : 0));
    }
}

// The diagonal belongs to both triangles (i == j passes either comparison), so off-diagonal
// entries alone decide which half is outside.
bool InTriangle(TTriangleForm Form, int i, int j) { return Form == tfUpper ? i <= j : i >= j; }

// Puts NaN where the kind says the routine reads nothing (and a finite garbage into the imaginary
// part of a Hermitian diagonal, which the routines take as zero).
void Spoil(TZundra& M, TZundraType Kind) {
  // For a real matrix the imaginary part is left 0, because Put stores only the real part anyway.
  const C nan(NAN, M.Complex() ? NAN : 0);
  for (int i = 0; i < M.Rows(); ++i)
    for (int j = 0; j < M.Cols(); ++j) {
      if (i == j) {
        // A unit triangle's stored diagonal is not part of the matrix it stands for, so it is
        // replaced by NaN.
        if (Kind == ztTriangle && M.TriangleUnit()) Put(M, i, j, nan);
        // The diagonal keeps its real part but gets imaginary part 99; Effective uses only the
        // real part, so a routine that reads that imaginary part produces a visibly wrong product.
        if ((Kind == ztHermitian || Kind == ztHermPosDef) && M.Complex()) Put(M, i, j, C(At(M, i, j).real(), 99));
      } else if (!InTriangle(M.TriangleForm(), i, j)) {
        Put(M, i, j, nan);
      }
    }
}

// The matrix the kind stands for.
Dense Effective(const TZundra& M, TZundraType Kind) {
  // Starts from the stored values and only replaces the entries the kind does not read, so its
  // result does not depend on what Spoil put there.
  Dense d = Read(M);
  const int n = M.Rows();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const bool inside = InTriangle(M.TriangleForm(), i, j);
      switch (Kind) {
        case ztSymmetric:
        case ztSymmPosDef:
          // Mirrors from the named triangle: with tfUpper, entry (1, 0) is taken from stored (0,
          // 1).
          if (!inside) d[i][j] = At(M, j, i);
          break;
        case ztHermitian:
        case ztHermPosDef:
          // The Hermitian diagonal is taken as real, discarding the imaginary part Spoil planted.
          if (i == j) d[i][j] = At(M, i, i).real();
          else if (!inside) d[i][j] = std::conj(At(M, j, i));
          break;
        case ztTriangle:
          // A unit triangle has ones on the diagonal whatever is stored; outside the triangle it
          // is zero.
          if (i == j && M.TriangleUnit()) d[i][j] = 1;
          else if (!inside) d[i][j] = 0;
          break;
        // Other kinds, including ztGeneral and the kinds IsSpecial rejects for the field, are used
        // exactly as stored.
        default:
          break;
      }
    }
  return d;
}

Dense Apply(const Dense& A, TZundraOperation Op) {
  // Transposes for both zoTrans and zoConjTrans, conjugating only for zoConjTrans; the result has
  // A[0].size() rows, and 0 rows for an empty input.
  if (Op == zoNone) return A;
  Dense t(A.empty() ? 0 : A[0].size(), std::vector<C>(A.size()));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < A[i].size(); ++j) t[j][i] = Op == zoConjTrans ? std::conj(A[i][j]) : A[i][j];
  return t;
}

Dense Product(const Dense& A, const Dense& B) {
  // The inner dimension is taken from B.size(), so the caller must pass operands whose shapes
  // already agree.
  Dense c(A.size(), std::vector<C>(B[0].size()));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < B[0].size(); ++j)
      for (size_t k = 0; k < B.size(); ++k) c[i][j] += A[i][k] * B[k][j];
  return c;
}

// The ASSERTs return from this helper on the first mismatch, reporting Where and the position,
// rather than flooding the log with every element.
void ExpectMatrix(const TZundra& M, const Dense& Expected, const std::string& Where) {
  ASSERT_EQ(M.Rows(), static_cast<int>(Expected.size())) << Where;
  ASSERT_EQ(M.Cols(), static_cast<int>(Expected[0].size())) << Where;
  for (int i = 0; i < M.Rows(); ++i)
    for (int j = 0; j < M.Cols(); ++j) {
      const C v = At(M, i, j);
      ASSERT_NEAR(v.real(), Expected[i][j].real(), 1e-9) << Where << " at " << i << "," << j;
      ASSERT_NEAR(v.imag(), Expected[i][j].imag(), 1e-9) << Where << " at " << i << "," << j;
    }
}

// The kinds a routine reads by pattern for this field: symmetric kinds and triangles for real
// data, Hermitian kinds and triangles for complex data; any other kind is compared as a general
// matrix.
bool IsSpecial(TZundraType Kind, bool Complex) {
  if (Complex) return Kind == ztHermitian || Kind == ztHermPosDef || Kind == ztTriangle;
  return Kind == ztSymmetric || Kind == ztSymmPosDef || Kind == ztTriangle;
}

// Which operand a product reads by its kind: the first rule that applies (symmetric or Hermitian
// first, then triangular; the left operand before the right one). 0 when none.
int SpecialOperand(TZundraType T1, TZundraType T2, bool Complex) {
  const auto sh = [&](TZundraType T) {
    return Complex ? (T == ztHermitian || T == ztHermPosDef) : (T == ztSymmetric || T == ztSymmPosDef);
  };
  // For example (ztTriangle, ztSymmetric) on real data returns 2: the symmetric right operand wins
  // over the triangular left one.
  if (sh(T1)) return 1;
  if (sh(T2)) return 2;
  if (T1 == ztTriangle) return 1;
  if (T2 == ztTriangle) return 2;
  return 0;
}

// The three operations, looped over for each operand so every combination of plain, transposed and
// conjugate-transposed is covered.
const TZundraOperation kOps[] = {zoNone, zoTrans, zoConjTrans};
const char* OpName(TZundraOperation Op) { return Op == zoNone ? "N" : (Op == zoTrans ? "T" : "C"); }

// Builds the failure label from the field, the numeric kinds, both operations, the triangle form
// and the unit flag, so a failing combination can be identified.
std::string Describe(bool Complex, TZundraType T1, TZundraType T2, TZundraOperation Op1, TZundraOperation Op2,
                     TTriangleForm Form, bool Unit) {
  return std::string(Complex ? "complex" : "real") + " kinds " + std::to_string(T1) + "," + std::to_string(T2) +
         " ops " + OpName(Op1) + OpName(Op2) + (Form == tfUpper ? " upper" : " lower") + (Unit ? " unit" : "");
}

}  // namespace

// --- Type detection -----------------------------------------------------------------------------------

TEST(MatrixType, DetectionTable) {
  // Complex cases hold re, im pairs row by row, so a 2x2 complex case has eight numbers.
  const struct {
    int rows, cols;
    bool complex;
    std::vector<double> values;
    bool posDef;
    TZundraType kind;
    TTriangleForm form;
  } cases[] = {
      {2, 2, false, {0, 0, 0, 0}, false, ztTriangle, tfLower},
      {2, 2, false, {1, 2, 2, 1}, false, ztSymmetric, tfUpper},
      {2, 2, false, {1, 0, 2, 3}, false, ztTriangle, tfLower},
      {2, 2, false, {1, 2, 0, 3}, false, ztTriangle, tfUpper},
      {2, 2, false, {1, 2, 3, 4}, false, ztGeneral, tfUpper},
      {2, 2, true, {2, 0, 1, 1, 1, -1, 3, 0}, false, ztHermitian, tfUpper},
      {2, 2, true, {1, 0, 2, 0, 2, 0, 1, 0}, false, ztHermitian, tfUpper},  // real values: Hermitian wins
      {2, 2, true, {1, 0, 1, 1, 1, 1, 2, 0}, false, ztSymmetric, tfUpper},
      {2, 2, true, {0, 0, 0, 1, 0, 0, 0, 0}, false, ztTriangle, tfUpper},  // an imaginary part is not zero
      // Trial Cholesky: eigenvalues 3, 1 and 3, -1; the Hermitian one has determinant 4 and trace 5.
      {2, 2, false, {2, 1, 1, 2}, true, ztSymmPosDef, tfUpper},
      {2, 2, false, {1, 2, 2, 1}, true, ztSymmetric, tfUpper},
      {2, 2, true, {2, 0, 1, 1, 1, -1, 3, 0}, true, ztHermPosDef, tfUpper},
      {2, 2, true, {-2, 0, 1, 1, 1, -1, 3, 0}, true, ztHermitian, tfUpper},
  };
  // Each case starts from a fresh matrix, so detection results and TriangleForm never carry over
  // from the previous case.
  for (const auto& c : cases) {
    TZundra m;
    m.SetIt(c.rows, c.cols, c.complex, c.values);
    // LapackInfo is preset to a nonzero value so that the check below shows the trial Cholesky
    // resets it to 0 whether or not the matrix turns out positive definite.
    m.SetLapackInfo(5);
    // The message streams the two off-diagonal values to tell the 2x2 cases apart.
    EXPECT_EQ(m.DetectMatrixType(c.posDef), c.kind) << c.values[1] << c.values[2];
    EXPECT_EQ(m.TriangleForm(), c.form);
    if (c.posDef) {
      EXPECT_EQ(m.LapackInfo(), 0);
    }
  }
  // A 2x3 matrix is not square, so detection yields ztGeneral even though all values are zero, and
  // the TriangleForm set beforehand is left as it was.
  TZundra wide;
  wide.SetIt(2, 3, false, {0, 0, 0, 0, 0, 0});
  wide.SetTriangleForm(tfLower);
  EXPECT_EQ(wide.DetectMatrixType(), ztGeneral);
  EXPECT_EQ(wide.TriangleForm(), tfLower);
}

// --- Matrix products ------------------------------------------------------------------------------------

TEST(MatrixProduct, EveryRuleAndOperationAgainstThePlainProduct) {
  // ztHermitian on real data appears here, and ztSymmetric on complex data below, to show that
  // such a kind is treated as general: SpecialOperand returns 0 for those pairs.
  const std::vector<std::pair<TZundraType, TZundraType>> realKinds = {
      {ztSymmetric, ztGeneral}, {ztSymmPosDef, ztGeneral}, {ztGeneral, ztSymmetric}, {ztTriangle, ztGeneral},
      {ztGeneral, ztTriangle},  {ztGeneral, ztGeneral},    {ztHermitian, ztGeneral}, {ztTriangle, ztSymmetric},
      {ztSymmetric, ztTriangle}};
  const std::vector<std::pair<TZundraType, TZundraType>> complexKinds = {
      {ztHermitian, ztGeneral}, {ztHermPosDef, ztGeneral}, {ztGeneral, ztHermitian}, {ztTriangle, ztGeneral},
      {ztGeneral, ztTriangle},  {ztGeneral, ztGeneral},    {ztSymmetric, ztGeneral}, {ztTriangle, ztHermitian}};
  int checked = 0;
  for (const bool complex : {false, true})
    for (const auto& [t1, t2] : complex ? complexKinds : realKinds)
      for (const TZundraOperation op1 : kOps)
        for (const TZundraOperation op2 : kOps)
          for (const TTriangleForm form : {tfUpper, tfLower})
            for (const bool unit : {false, true}) {
              // Decides which operand gets a triangle form, a unit flag and NaN spoiling, and
              // which operand must be square.
              const int special = SpecialOperand(t1, t2, complex);
              // op1(A) is m x k, op2(B) k x p; a special operand is square.
              const int m = special == 2 ? 2 : 3, k = 3, p = special == 1 ? 2 : (special == 2 ? 3 : 4);
              TZundra a, b, c;
              // The stored shape is swapped when the operation transposes, so op1(A) always comes
              // out m x k.
              Fill(a, op1 == zoNone ? m : k, op1 == zoNone ? k : m, complex, 1);
              Fill(b, op2 == zoNone ? k : p, op2 == zoNone ? p : k, complex, 2);
              // Binds to a even when special is 0; it is only used inside the branch below.
              TZundra& s = special == 1 ? a : b;
              if (special != 0) {
                s.SetTriangleForm(form);
                s.SetTriangleUnit(unit);
                Spoil(s, special == 1 ? t1 : t2);
              }
              // The reference before the product: Self must not touch its operands.
              const Dense ea = special == 1 ? Effective(a, t1) : Read(a);
              const Dense eb = special == 2 ? Effective(b, t2) : Read(b);
              // The reference applies the operation after completing the matrix the kind stands
              // for, as the routine must.
              const Dense expected = Product(Apply(ea, op1), Apply(eb, op2));
              // Mul is given both kinds and both operations; the first matching rule of
              // SpecialOperand decides which operand is read by pattern.
              c.Mul(&a, &b, t1, t2, op1, op2);
              ExpectMatrix(c, expected, Describe(complex, t1, t2, op1, op2, form, unit));
              EXPECT_EQ(c.Complex(), complex);
              ++checked;
            }
  // 9 real and 8 complex kind pairs, 3 x 3 operation pairs and 2 forms times 2 unit flags, 612
  // products in all.
  EXPECT_EQ(checked, (9 + 8) * 9 * 4);
}

TEST(MatrixProduct, ValuesFromNumpy) {
  // numpy: A @ B, A.conj().T @ B, A @ B.T for A = [[1+2j, 3-1j], [1j, 2]], B = [[2-1j, 1], [1+1j, -1j]].
  TZundra a, b, c;
  // Complex values are given as re, im pairs row by row: 1+2i, 3-1i, 0+1i, 2+0i.
  a.SetIt(2, 2, true, {1, 2, 3, -1, 0, 1, 2, 0});
  b.SetIt(2, 2, true, {2, -1, 1, 0, 1, 1, 0, -1});
  c.Mul(&a, &b);
  ExpectMatrix(c, {{C(8, 5), C(0, -1)}, {C(3, 4), C(0, -1)}}, "AB");
  c.Mul(&a, &b, zoConjTrans, zoNone);
  ExpectMatrix(c, {{C(1, -6), C(0, -2)}, {C(9, 1), C(3, -1)}}, "AHB");
  c.Mul(&a, &b, zoNone, zoTrans);
  ExpectMatrix(c, {{C(7, 2), C(-2, 0)}, {C(3, 2), C(-1, -1)}}, "ABT");
  // numpy: S @ B with S = [[2, 1, 0], [1, 3, 4], [0, 4, 5]] from its upper triangle; T.T @ B with
  // T = [[1, 0, 0], [2, 3, 0], [4, 5, 6]]; B = [[1, 2], [3, 4], [5, 6]].
  TZundra s, t, r;
  // The -7 entries lie below the diagonal; the expected SB, built from the upper triangle, matches
  // only if Mul ignores them.
  s.SetIt(3, 3, false, {2, 1, 0, -7, 3, 4, -7, -7, 5});
  r.SetIt(3, 2, false, {1, 2, 3, 4, 5, 6});
  c.Mul(&s, &r, ztSymmetric, ztGeneral);
  ExpectMatrix(c, {{5, 8}, {30, 38}, {37, 46}}, "SB");
  // Lower-triangular T with -7 above the diagonal, which the tfLower form tells Mul to ignore.
  t.SetIt(3, 3, false, {1, -7, -7, 2, 3, -7, 4, 5, 6});
  t.SetTriangleForm(tfLower);
  c.Mul(&t, &r, ztTriangle, ztGeneral, zoTrans, zoNone);
  ExpectMatrix(c, {{27, 34}, {34, 42}, {30, 36}}, "TtB");
}

TEST(MatrixProduct, AutomaticTypeDetectionSetsTheTriangle) {
  TZundra l, b, c;
  // l is [[1, 0], [2, 3]], lower triangular; with AutoZundraType on, Mul detects its kind and
  // changes its TriangleForm as a side effect.
  l.SetIt(2, 2, false, {1, 0, 2, 3});
  l.SetAutoZundraType(true);
  b.SetIt(2, 1, false, {1, 1});
  c.Mul(&l, &b);  // ztGeneral passed, ztTriangle detected
  EXPECT_EQ(l.TriangleForm(), tfLower);
  // [[1, 0], [2, 3]] times [1, 1] gives [1, 5].
  ExpectMatrix(c, {{1}, {5}}, "auto triangle");
  TZundra spd;
  spd.SetIt(2, 2, false, {2, 1, 1, 2});
  spd.SetAutoZundraType(true);
  // The form is preset to lower so the check below shows detection overrides it with the upper
  // form the detection table gives symmetric matrices.
  spd.SetTriangleForm(tfLower);
  c.Mul(&spd, &b, ztSymmPosDef, ztGeneral);
  EXPECT_EQ(spd.TriangleForm(), tfUpper);
  // [[2, 1], [1, 2]] times [1, 1] gives [3, 3].
  ExpectMatrix(c, {{3}, {3}}, "auto symmetric");
}

TEST(MatrixProduct, ShapesAndChecks) {
  TZundra a, b, c;
  Fill(a, 3, 2, false, 1);
  Fill(b, 3, 4, false, 2);
  // a is 3x2, so aᵀ is 2x3, and 2x3 times 3x4 gives 2x4.
  c.Mul(&a, &b, zoTrans, zoNone);
  EXPECT_EQ(c.Rows(), 2);
  EXPECT_EQ(c.Cols(), 4);
  TZundra b24, empty, cplx, sq, wide, cwide;
  Fill(b24, 2, 4, false, 3);
  Fill(cplx, 2, 2, true, 4);
  Fill(sq, 3, 3, false, 5);
  Fill(wide, 2, 3, false, 6);
  Fill(cwide, 2, 3, true, 6);
  // aᵀ has 3 columns against b24's 2 rows; the message names the stored sizes compared after
  // taking the operations into account.
  EXPECT_EQ(MessageOf([&] { c.Mul(&a, &b24, zoTrans, zoNone); }), "Zundra1.Rows <> Zundra2.Rows");
  c.SetConditionCheck(false);  // shape checks run anyway
  const struct {
    std::function<void()> f;
    const char* msg;
  } cases[] = {
      {[&] { c.Mul(&a, &cplx); }, "Zundra1.Complex <> Zundra2.Complex"},
      {[&] { c.Mul(&c, &b); }, "(Self = Zundra1) or (Self = Zundra2)"},
      {[&] { c.Mul(&a, &c); }, "(Self = Zundra1) or (Self = Zundra2)"},
      {[&] { c.Mul(&a, &b); }, "Zundra1.Cols <> Zundra2.Rows"},
      {[&] { c.Mul(&a, &b, zoNone, zoTrans); }, "Zundra1.Cols <> Zundra2.Cols"},
      {[&] { c.Mul(&b, &a, zoTrans, zoTrans); }, "Zundra1.Rows <> Zundra2.Cols"},
      {[&] { c.Mul(&wide, &b, ztSymmetric, ztGeneral); }, "Zundra1.Symmetric and not Zundra1.Quadratic"},
      {[&] { c.Mul(&b, &wide, ztGeneral, ztSymmetric); }, "Zundra2.Symmetric and not Zundra2.Quadratic"},
      {[&] { c.Mul(&cwide, &cwide, ztHermitian, ztGeneral); }, "Zundra1.Hermitian and not Zundra1.Quadratic"},
      {[&] { c.Mul(&cwide, &cwide, ztGeneral, ztHermitian); }, "Zundra2.Hermitian and not Zundra2.Quadratic"},
      {[&] { c.Mul(&wide, &sq, ztTriangle, ztGeneral); }, "Zundra1.Triangle and not Zundra1.Quadratic"},
      {[&] { c.Mul(&sq, &a, ztGeneral, ztTriangle); }, "Zundra2.Triangle and not Zundra2.Quadratic"},
      {[&] { c.Mul(&sq, &wide, ztSymmetric, ztGeneral); }, "Zundra1.Cols <> Zundra2.Rows"},
      {[&] { c.Mul(&sq, &wide, ztTriangle, ztGeneral, zoTrans, zoNone); }, "Zundra1.Rows <> Zundra2.Rows"},
      {[&] { c.Mul(&sq, &wide, ztTriangle, ztGeneral); }, "Zundra1.Cols <> Zundra2.Rows"},
      {[&] { c.Mul(&a, &sq, ztGeneral, ztTriangle); }, "Zundra1.Cols <> Zundra2.Rows"},
      {[&] { c.Mul(&a, &sq, ztGeneral, ztTriangle, zoNone, zoTrans); }, "Zundra1.Cols <> Zundra2.Cols"},
  };
  // Each failing call must throw the exact message listed; ConditionCheck off does not skip them.
  for (const auto& t : cases) EXPECT_EQ(MessageOf(t.f), t.msg) << t.msg;
  // A failed product leaves Self's values.
  EXPECT_EQ(c.Rows(), 2);
  EXPECT_EQ(c.Cols(), 4);
  // An empty operand gives 0 x 0 with the first operand's flag.
  empty.Size(0, 3, true);
  TZundra e2;
  e2.Size(3, 0, true);
  c.Mul(&empty, &e2);
  EXPECT_EQ(c.Rows(), 0);
  EXPECT_EQ(c.Cols(), 0);
  EXPECT_TRUE(c.Complex());
}

// --- Vector-matrix product ------------------------------------------------------------------------------

TEST(VectorMatrixProduct, EveryKindAndOperationAgainstThePlainProduct) {
  // ztGeneral is included as the unspecial baseline; the Hermitian kinds are skipped for real
  // data.
  const TZundraType kinds[] = {ztSymmetric, ztSymmPosDef, ztHermitian, ztHermPosDef, ztTriangle, ztGeneral};
  for (const bool complex : {false, true})
    for (const TZundraType kind : kinds) {
      if (!complex && (kind == ztHermitian || kind == ztHermPosDef)) continue;
      const bool special = IsSpecial(kind, complex);
      for (const TZundraOperation op : kOps)
        for (const TTriangleForm form : {tfUpper, tfLower})
          for (const bool unit : {false, true}) {
            TZundra a;
            // Special kinds need a square matrix; the general case uses 3x4 so the transposing
            // operations change the result length.
            Fill(a, 3, special ? 3 : 4, complex, 3);
            a.SetTriangleForm(form);
            a.SetTriangleUnit(unit);
            if (special) Spoil(a, kind);
            const Dense opA = Apply(special ? Effective(a, kind) : Read(a), op);
            TZundra xm;
            // x gets as many entries as op(A) has rows, since the product is the row vector x
            // times op(A).
            Fill(xm, 1, static_cast<int>(opA.size()), complex, 4);
            const Dense expected = Product(Read(xm), opA);
            TVec x, y;
            // Takes row 0 of the 1-row matrix as the input vector, so the reference and the
            // routine see the same values.
            x.GetRow(&xm, 0);
            y.TensorProd(&x, &a, kind, op);
            const std::string where = Describe(complex, kind, kind, op, op, form, unit);
            ASSERT_EQ(y.Length(), static_cast<int>(expected[0].size())) << where;
            EXPECT_EQ(y.Complex(), complex);
            for (int j = 0; j < y.Length(); ++j) {
              const C v = complex ? C(y.CValues()[j].Re, y.CValues()[j].Im) : C(y[j], 0);
              EXPECT_NEAR(v.real(), expected[0][j].real(), 1e-9) << where;
              EXPECT_NEAR(v.imag(), expected[0][j].imag(), 1e-9) << where;
            }
            // Self may be the input vector.
            x.TensorProd(&x, &a, kind, op);
            ASSERT_EQ(x.Length(), y.Length()) << where;
            // Values holds two doubles per complex entry, so the loop covers 2 * Length doubles
            // for complex vectors.
            for (int j = 0; j < x.Length() * (complex ? 2 : 1); ++j) EXPECT_EQ(x.Values()[j], y.Values()[j]) << where;
          }
    }
}

TEST(VectorMatrixProduct, ValuesAndChecks) {
  TVec x, y;
  TZundra a;
  x.SetIt(false, {1, 2});
  a.SetIt(2, 3, false, {1, 2, 3, 4, 5, 6});
  // [1, 2] times [[1, 2, 3], [4, 5, 6]] gives [1 + 8, 2 + 10, 3 + 12] = [9, 12, 15].
  y.TensorProd(&x, &a, ztGeneral, zoNone);
  ASSERT_EQ(y.Length(), 3);
  EXPECT_EQ(y[0], 9);
  EXPECT_EQ(y[1], 12);
  EXPECT_EQ(y[2], 15);
  // numpy: x @ H.T and x @ H for x = [1+1j, 2-1j], H = [[2, 1+1j], [1-1j, 3]].
  TVec cx;
  TZundra h;
  cx.SetIt(true, {1, 1, 2, -1});
  h.SetIt(2, 2, true, {2, 0, 1, 1, 1, -1, 3, 0});
  // The Hermitian kind with zoTrans must give x times Hᵀ, which differs from x times H because Hᵀ
  // is the conjugate of H.
  y.TensorProd(&cx, &h, ztHermitian, zoTrans);
  EXPECT_NEAR(y.CValues()[0].Re, 5, 1e-12);
  EXPECT_NEAR(y.CValues()[0].Im, 3, 1e-12);
  EXPECT_NEAR(y.CValues()[1].Re, 8, 1e-12);
  EXPECT_NEAR(y.CValues()[1].Im, -3, 1e-12);
  y.TensorProd(&cx, &h, ztHermitian, zoNone);
  EXPECT_NEAR(y.CValues()[0].Re, 3, 1e-12);
  EXPECT_NEAR(y.CValues()[1].Im, -1, 1e-12);

  TZundra sq, band;
  sq.SetIt(2, 2, false, {1, 2, 3, 4});
  const struct {
    std::function<void()> f;
    const char* msg;
  } cases[] = {
      {[&] { y.TensorProd(&x, &a, ztGeneral, zoTrans); }, "Length <> Zundra.Cols"},
      {[&] { y.TensorProd(&cx, &a, ztGeneral, zoNone); }, "Complex <> Zundra.Complex"},
      {[&] {
         TVec three;
         three.SetIt(false, {1, 2, 3});
         y.TensorProd(&three, &a, ztGeneral, zoNone);
       },
       "Length <> Zundra.Rows"},
      {[&] { y.TensorProd(&x, &sq, ztHermitian, zoNone); }, "ZundraType not supported"},
      {[&] { y.TensorProd(&x, &sq, ztBandGeneral, zoNone); }, "ZundraType not supported"},
      {[&] { y.TensorProd(&cx, &h, ztBandHermPosDef, zoNone); }, "ZundraType not supported"},
      {[&] { y.TensorProd(&x, &a, ztTriangle, zoNone); }, "Zundra.Triangle and not Zundra.Quadratic"},
      {[&] { y.TensorProd(&x, &a, ztSymmetric, zoNone); }, "Zundra.Symmetric and not Zundra.Quadratic"},
      {[&] { y.TensorProd(nullptr, &a, ztGeneral, zoNone); }, "Vec = nil"},
  };
  for (const auto& t : cases) EXPECT_EQ(MessageOf(t.f), t.msg) << t.msg;
  TVec empty;
  TZundra none;
  // An empty vector times a 0x0 matrix is valid and gives an empty result rather than an error.
  y.TensorProd(&empty, &none, ztGeneral, zoNone);
  EXPECT_EQ(y.Length(), 0);
}

// --- Outer product, difference, norms ---------------------------------------------------------------------

TEST(MatrixProduct, OuterProductAndDifference) {
  TVec u, v;
  u.SetIt(false, {1, 2, 3});
  v.SetIt(false, {4, 5});
  TZundra m;
  // Outer product: entry (i, j) is u[i] * v[j], giving a 3x2 matrix.
  m.TensorProd(&u, &v);
  ExpectMatrix(m, {{4, 5}, {8, 10}, {12, 15}}, "outer");
  TVec cu, cv;
  cu.SetIt(true, {0, 1});
  cv.SetIt(true, {0, 1, 2, 0});
  // cu is [i] and cv is [i, 2]; the result [i*i, i*2] = [-1, 2i] shows the second vector is not
  // conjugated.
  m.TensorProd(&cu, &cv);
  ExpectMatrix(m, {{C(-1, 0), C(0, 2)}}, "complex outer");
  EXPECT_EQ(MessageOf([&] { m.TensorProd(&u, &cv); }), "Vec1.Complex <> Vec2.Complex");

  TZundra a, b, d;
  a.SetIt(2, 2, false, {5, 6, 7, 8});
  b.SetIt(2, 2, false, {1, 2, 3, 5});
  d.Sub(&a, &b);
  ExpectMatrix(d, {{4, 4}, {4, 3}}, "A - B");
  // Self as the second operand still gives A - B, since the result equals the one computed into d.
  b.Sub(&a, &b);  // Self may be an operand
  ExpectMatrix(b, {{4, 4}, {4, 3}}, "A - Self");
  TZundra other;
  other.Size(2, 3, false);
  // A 2x3 operand fails on columns; a 3x2 one below fails on rows, and a complex 2x2 one on the
  // complex flag.
  EXPECT_EQ(MessageOf([&] { d.Sub(&a, &other); }), "A.Cols <> B.Cols");
  other.Size(3, 2, false);
  EXPECT_EQ(MessageOf([&] { d.Sub(&a, &other); }), "A.Rows <> B.Rows");
  other.Size(2, 2, true);
  EXPECT_EQ(MessageOf([&] { d.Sub(&a, &other); }), "A.Complex <> B.Complex");
}

TEST(MatrixNorms, RealComplexAndEmpty) {
  // numpy.linalg.norm of [[1, -2], [3, 4]]: 1 -> 6, inf -> 7, 'fro' -> 5.477225575051661.
  TZundra m;
  m.SetIt(2, 2, false, {1, -2, 3, 4});
  // Norm1 is the largest column sum of absolute values: |1| + |3| = 4, |-2| + |4| = 6, so 6.
  EXPECT_EQ(m.Norm1(), 6);
  // NormInf is the largest row sum: 1 + 2 = 3, 3 + 4 = 7, so 7.
  EXPECT_EQ(m.NormInf(), 7);
  // The Frobenius norm sqrt(1 + 4 + 9 + 16) = sqrt(30).
  EXPECT_NEAR(m.NormFro(), 5.477225575051661, 1e-15);
  // numpy.linalg.norm of [[3+4j, 1], [0, -2j]]: 1 -> 5, inf -> 6.
  TZundra c;
  c.SetIt(2, 2, true, {3, 4, 1, 0, 0, 0, 0, -2});
  // Complex absolute values: column sums |3+4i| + 0 = 5 and 1 + |-2i| = 3, row sums 5 + 1 = 6 and
  // 0 + 2 = 2.
  EXPECT_EQ(c.Norm1(), 5);
  EXPECT_EQ(c.NormInf(), 6);
  // NormFro rejects complex matrices with an exception instead of computing a value.
  EXPECT_EQ(MessageOf([&] { c.NormFro(); }), "Complex = True");
  TZundra empty;
  // An empty matrix gives NaN rather than 0 for both norms.
  EXPECT_TRUE(std::isnan(empty.Norm1()));
  EXPECT_TRUE(std::isnan(empty.NormInf()));
  TZundra nan;
  // A NaN element makes both norms NaN instead of being skipped by the maximum.
  nan.SetIt(1, 2, false, {NAN, 1});
  EXPECT_TRUE(std::isnan(nan.Norm1()));
  EXPECT_TRUE(std::isnan(nan.NormInf()));
}
