// Matrix type detection, matrix and vector products on BLAS, outer product, difference and norms.
//
// The storage is row-major and BLAS is column-major: BLAS sees every matrix transposed. A product
// C = op1(A) * op2(B) is therefore computed as C^T = op2(B)^T * op1(A)^T with the operands swapped.
// The transpose letter of an operand stays the same under this view (op(X)^T of the stored X^T is
// op applied to the stored matrix), while a triangle letter flips: the user's upper triangle is the
// lower one of the stored transpose.

#include "core/Quorbel.h"
#include "core/QuorbelPooled.h"
#include "platform/lapack/Lapack.h"

#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

bool IsSymmetricKind(TZundraType T) { return T == ztSymmPosDef || T == ztSymmetric; }
bool IsHermitianKind(TZundraType T) { return T == ztHermPosDef || T == ztHermitian; }
bool IsBandKind(TZundraType T) { return T == ztBandSymmPosDef || T == ztBandHermPosDef || T == ztBandGeneral; }

// The BLAS letters for an operand held row by row.
char TransLetter(TZundraOperation Op) { return Op == zoNone ? 'N' : (Op == zoTrans ? 'T' : 'C'); }
char UploLetter(const TZundra* M) { return M->TriangleForm() == tfUpper ? 'L' : 'U'; }
char DiagLetter(const TZundra* M) { return M->TriangleUnit() ? 'U' : 'N'; }

// Leading dimension of a stored matrix: its row length, at least 1 as BLAS asks.
int Ld(const TZundra* M) { return M->Cols() > 0 ? M->Cols() : 1; }

// Rows of op2(B) must match the columns of op1(A); the messages name the pair of operations.
void CheckProductShape(const TZundra* A, const TZundra* B, bool TransA, bool TransB) {
  if (!TransB) {
    if (TransA) {
      if (B->Rows() != A->Rows()) ERaise("Zundra1.Rows <> Zundra2.Rows");
    } else if (B->Rows() != A->Cols()) {
      ERaise("Zundra1.Cols <> Zundra2.Rows");
    }
  } else if (TransA) {
    if (B->Cols() != A->Rows()) ERaise("Zundra1.Rows <> Zundra2.Cols");
  } else if (B->Cols() != A->Cols()) {
    ERaise("Zundra1.Cols <> Zundra2.Cols");
  }
}

void CheckSquare(const TZundra* M, const std::string& Msg) {
  if (M->Rows() != M->Cols()) ERaise(Msg);
}

// A pooled matrix taken only when a copy is needed.
using TOptionalTemp = std::optional<TPooled<TZundra>>;

// op(M): M itself for zoNone, else a transposed (conjugated) copy in Tmp.
TZundra* Operand(TZundra* M, TZundraOperation Op, TOptionalTemp& Tmp) {
  if (Op == zoNone) return M;
  Tmp.emplace();
  if (Op == zoTrans) return (*Tmp)->Transp(M);
  return (*Tmp)->ConjTransp(M);
}

// A Hermitian operand as op(H) needs: H for zoNone and zoConjTrans, conj(H) for zoTrans.
TZundra* HermitianOperand(TZundra* H, TZundraOperation Op, TOptionalTemp& Tmp) {
  if (Op != zoTrans) return H;
  Tmp.emplace();
  (*Tmp)->Copy(H);
  (*Tmp)->SetTriangleForm(H->TriangleForm());  // the copy reads the same triangle
  return (*Tmp)->Conj();
}

}  // namespace

// --- Type detection ------------------------------------------------------------------------------------

namespace {

template <class E>
bool IsZero(const E& V) {
  if constexpr (std::is_same_v<E, TCplx>)
    return V.Re == 0 && V.Im == 0;
  else
    return V == 0;
}

template <class E>
bool Same(const E& A, const E& B) {
  if constexpr (std::is_same_v<E, TCplx>)
    return A.Re == B.Re && A.Im == B.Im;
  else
    return A == B;
}

// Every value strictly above (Upper) or below the diagonal is zero.
template <class E>
bool OffTriangleZero(const E* A, int N, bool Upper) {
  for (int i = 0; i < N; ++i) {
    const E* row = A + static_cast<int64_t>(i) * N;
    const int from = Upper ? i + 1 : 0;
    const int to = Upper ? N : i;
    for (int j = from; j < to; ++j)
      if (!IsZero(row[j])) return false;
  }
  return true;
}

template <class E>
bool IsSymmetric(const E* A, int N) {
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j)
      if (!Same(A[static_cast<int64_t>(i) * N + j], A[static_cast<int64_t>(j) * N + i])) return false;
  return true;
}

bool IsHermitian(const TCplx* A, int N) {
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j)
      if (!Same(A[static_cast<int64_t>(i) * N + j], ::Conj(A[static_cast<int64_t>(j) * N + i]))) return false;
  return true;
}

}  // namespace

TZundraType TZundra1::DetectMatrixType(bool TestPosDef) {
  if (FRows != FCols) return ztGeneral;
  const int n = FRows;
  const bool lower = FComplex ? OffTriangleZero(CValues(), n, true) : OffTriangleZero(FValues, n, true);
  SetTriangleForm(tfLower);
  if (lower) return ztTriangle;
  SetTriangleForm(tfUpper);
  const bool upper = FComplex ? OffTriangleZero(CValues(), n, false) : OffTriangleZero(FValues, n, false);
  if (upper) return ztTriangle;

  const bool symmetric = FComplex ? IsSymmetric(CValues(), n) : IsSymmetric(FValues, n);
  const bool hermitian = FComplex && IsHermitian(CValues(), n);
  bool posDef = false;
  if (TestPosDef && (symmetric || hermitian)) {
    // Column-major, the transposed copy is this matrix, so the letter names the user's triangle.
    TPooled<TZundra> trial;
    trial->Transp(Self());
    const char uplo = FTriangleForm == tfUpper ? 'U' : 'L';
    int info = 0;
    if (FComplex)
      zpotrf_(&uplo, &n, LapackCplx(trial->Values()), &n, &info, 1);
    else
      dpotrf_(&uplo, &n, trial->Values(), &n, &info, 1);
    posDef = info == 0;
    FLapackInfo = 0;
  }
  TZundraType kind = ztGeneral;
  if (symmetric) kind = ztSymmetric;
  if (hermitian) kind = ztHermitian;
  if (posDef && symmetric) kind = ztSymmPosDef;
  if (posDef && hermitian) kind = ztHermPosDef;
  return kind;
}

// --- Matrix product --------------------------------------------------------------------------------------

namespace {

// C := S * B (Left) or B * S with S symmetric (real) or Hermitian (complex), read by its triangle.
void SymmetricProduct(TZundra* C, TZundra* S, TZundra* B, bool Left, const TCplx& One, const TCplx& Zero) {
  if (Left)
    C->Size(S->Rows(), B->Cols(), S->Complex());
  else
    C->Size(B->Rows(), S->Cols(), S->Complex());
  // Column-major C^T = B^T S^T (side R) or S^T B^T (side L), M x N = C.Cols x C.Rows.
  const char side = Left ? 'R' : 'L';
  const char uplo = UploLetter(S);
  const int m = C->Cols(), n = C->Rows();
  const int lds = Ld(S), ldb = Ld(B), ldc = Ld(C);
  if (S->Complex()) {
    const lapack_cplx alpha{One.Re, One.Im}, beta{Zero.Re, Zero.Im};
    zhemm_(&side, &uplo, &m, &n, &alpha, LapackCplx(S->Values()), &lds, LapackCplx(B->Values()), &ldb, &beta,
           LapackCplx(C->Values()), &ldc, 1, 1);
  } else {
    dsymm_(&side, &uplo, &m, &n, &One.Re, S->Values(), &lds, B->Values(), &ldb, &Zero.Re, C->Values(), &ldc, 1, 1);
  }
}

// C := op(T) * C (Left) or C * op(T), T triangular by its triangle and unit flag, in place.
void TriangularProduct(TZundra* C, TZundra* T, TZundraOperation Op, bool Left, const TCplx& One) {
  const char side = Left ? 'R' : 'L';
  const char uplo = UploLetter(T), trans = TransLetter(Op), diag = DiagLetter(T);
  const int m = C->Cols(), n = C->Rows();
  const int ldt = Ld(T), ldc = Ld(C);
  if (C->Complex()) {
    const lapack_cplx alpha{One.Re, One.Im};
    ztrmm_(&side, &uplo, &trans, &diag, &m, &n, &alpha, LapackCplx(T->Values()), &ldt, LapackCplx(C->Values()),
           &ldc, 1, 1, 1, 1);
  } else {
    dtrmm_(&side, &uplo, &trans, &diag, &m, &n, &One.Re, T->Values(), &ldt, C->Values(), &ldc, 1, 1, 1, 1);
  }
}

// C := op1(A) * op2(B).
void GeneralProduct(TZundra* C, TZundra* A, TZundra* B, TZundraOperation Op1, TZundraOperation Op2,
                    const TCplx& One, const TCplx& Zero) {
  const int rows = Op1 == zoNone ? A->Rows() : A->Cols();
  const int inner = Op1 == zoNone ? A->Cols() : A->Rows();
  const int cols = Op2 == zoNone ? B->Cols() : B->Rows();
  C->Size(rows, cols, A->Complex());
  const char transB = TransLetter(Op2), transA = TransLetter(Op1);
  const int lda = Ld(A), ldb = Ld(B), ldc = Ld(C);
  if (A->Complex()) {
    const lapack_cplx alpha{One.Re, One.Im}, beta{Zero.Re, Zero.Im};
    zgemm_(&transB, &transA, &cols, &rows, &inner, &alpha, LapackCplx(B->Values()), &ldb, LapackCplx(A->Values()),
           &lda, &beta, LapackCplx(C->Values()), &ldc, 1, 1);
  } else {
    dgemm_(&transB, &transA, &cols, &rows, &inner, &One.Re, B->Values(), &ldb, A->Values(), &lda, &Zero.Re,
           C->Values(), &ldc, 1, 1);
  }
}

}  // namespace

TZundra* TZundra1::Mul(TZundra* Zundra1, TZundra* Zundra2, TZundraType Type1, TZundraType Type2,
                       TZundraOperation Op1, TZundraOperation Op2) {
  NilCheck(Zundra1, "Zundra1 = nil");
  NilCheck(Zundra2, "Zundra2 = nil");
  if (Zundra1->Complex() != Zundra2->Complex()) ERaise("Zundra1.Complex <> Zundra2.Complex");
  if (Zundra1 == this || Zundra2 == this) ERaise("(Self = Zundra1) or (Self = Zundra2)");
  const bool complex = Zundra1->Complex();
  if (Zundra1->Rows() * Zundra1->Cols() == 0 || Zundra2->Rows() * Zundra2->Cols() == 0)
    return Size(0, 0, complex);
  if (Zundra1->AutoZundraType()) Type1 = Zundra1->DetectMatrixType(false);
  if (Zundra2->AutoZundraType()) Type2 = Zundra2->DetectMatrixType(false);
  SetComplex(complex);
  if (!complex) {
    if (Op1 == zoConjTrans) Op1 = zoTrans;
    if (Op2 == zoConjTrans) Op2 = zoTrans;
  }
  TOptionalTemp tmp1, tmp2;

  // Symmetric (real) or Hermitian (complex) on the left, then on the right. op of a real symmetric
  // matrix is the matrix; op of a Hermitian one is the matrix or its conjugate.
  const bool special1 = complex ? IsHermitianKind(Type1) : IsSymmetricKind(Type1);
  const bool special2 = complex ? IsHermitianKind(Type2) : IsSymmetricKind(Type2);
  const char* kindName = complex ? "Hermitian" : "Symmetric";
  if (special1 || special2) {
    TZundra* s = special1 ? Zundra1 : Zundra2;
    const std::string name = special1 ? "Zundra1" : "Zundra2";
    CheckSquare(s, name + "." + kindName + " and not " + name + ".Quadratic");
    if (special1) {
      CheckProductShape(Zundra1, Zundra2, false, Op2 != zoNone);
      TZundra* a = complex ? HermitianOperand(Zundra1, Op1, tmp1) : Zundra1;
      SymmetricProduct(Self(), a, Operand(Zundra2, Op2, tmp2), true, FCOne, FCZero);
    } else {
      CheckProductShape(Zundra1, Zundra2, Op1 != zoNone, false);
      TZundra* b = complex ? HermitianOperand(Zundra2, Op2, tmp2) : Zundra2;
      SymmetricProduct(Self(), b, Operand(Zundra1, Op1, tmp1), false, FCOne, FCZero);
    }
    return Self();
  }

  // Triangular on the left, then on the right: Self takes the other operand (with its operation
  // applied) and is multiplied in place.
  if (Type1 == ztTriangle || Type2 == ztTriangle) {
    const bool left = Type1 == ztTriangle;
    CheckSquare(left ? Zundra1 : Zundra2,
                left ? "Zundra1.Triangle and not Zundra1.Quadratic" : "Zundra2.Triangle and not Zundra2.Quadratic");
    CheckProductShape(Zundra1, Zundra2, Op1 != zoNone, Op2 != zoNone);
    TZundra* other = left ? Zundra2 : Zundra1;
    const TZundraOperation otherOp = left ? Op2 : Op1;
    if (otherOp == zoNone)
      Copy(other);
    else if (otherOp == zoTrans)
      Transp(other);
    else
      ConjTransp(other);
    TriangularProduct(Self(), left ? Zundra1 : Zundra2, left ? Op1 : Op2, left, FCOne);
    return Self();
  }

  CheckProductShape(Zundra1, Zundra2, Op1 != zoNone, Op2 != zoNone);
  GeneralProduct(Self(), Zundra1, Zundra2, Op1, Op2, FCOne, FCZero);
  return Self();
}

TZundra* TZundra::Mul(TZundra* Zundra1, TZundra* Zundra2, TZundraOperation Op1, TZundraOperation Op2) {
  return TZundra1::Mul(Zundra1, Zundra2, ztGeneral, ztGeneral, Op1, Op2);
}

// --- Vector-matrix product -------------------------------------------------------------------------------

void TVecs::TensorProd(TVec* Vec, TZundra* Zundra, TZundraType ZundraType, TZundraOperation Operation) {
  NilCheck(Vec, "Vec = nil");
  NilCheck(Zundra, "Zundra = nil");
  const bool complex = Zundra->Complex();
  if (!complex && Operation == zoConjTrans) Operation = zoTrans;
  if (Operation == zoNone) {
    if (Vec->Length() != Zundra->Rows()) ERaise("Length <> Zundra.Rows");
  } else if (Vec->Length() != Zundra->Cols()) {
    ERaise("Length <> Zundra.Cols");
  }
  if (Vec->Complex() != complex) ERaise("Complex <> Zundra.Complex");
  if (Zundra->AutoZundraType()) ZundraType = Zundra->DetectMatrixType(false);
  if (IsBandKind(ZundraType) || (!complex && IsHermitianKind(ZundraType))) ERaise("ZundraType not supported");
  // Complex symmetric matrices go through the general product.
  if (complex && IsSymmetricKind(ZundraType)) ZundraType = ztGeneral;
  if (IsSymmetricKind(ZundraType)) CheckSquare(Zundra, "Zundra.Symmetric and not Zundra.Quadratic");
  if (IsHermitianKind(ZundraType)) CheckSquare(Zundra, "Zundra.Hermitian and not Zundra.Quadratic");
  if (ZundraType == ztTriangle) CheckSquare(Zundra, "Zundra.Triangle and not Zundra.Quadratic");

  const int resultLength = Operation == zoNone ? Zundra->Cols() : Zundra->Rows();
  if (Vec->Length() == 0 || Zundra->Rows() * Zundra->Cols() == 0) {
    Size(0, complex);
    return;
  }
  const int one = 1;
  const int lda = Ld(Zundra);
  const int rowsX = Zundra->Cols(), colsX = Zundra->Rows();  // the stored matrix as BLAS sees it
  const lapack_cplx alpha{FCOne.Re, FCOne.Im}, beta{FCZero.Re, FCZero.Im};

  if (ZundraType == ztTriangle) {
    Copy(Vec);
    const char uplo = UploLetter(Zundra), trans = TransLetter(Operation), diag = DiagLetter(Zundra);
    if (complex)
      ztrmv_(&uplo, &trans, &diag, &rowsX, LapackCplx(Zundra->Values()), &lda, LapackCplx(Values()), &one, 1, 1, 1);
    else
      dtrmv_(&uplo, &trans, &diag, &rowsX, Zundra->Values(), &lda, Values(), &one, 1, 1, 1);
    return;
  }

  // The other routines need the input apart from Self; a Hermitian matrix under zoTrans takes the
  // conjugated input, since x * H^T = conj(conj(x) * H).
  const bool conjugate = IsHermitianKind(ZundraType) && Operation == zoTrans;
  std::optional<TPooled<TVec>> copy;
  TVec* input = Vec;
  if (Vec == this || conjugate) {
    copy.emplace();
    input = copy->Get();
    input->Copy(Vec);
  }
  if (conjugate) {
    TCplx* x = input->CValues();
    for (int i = 0; i < input->Length(); ++i) x[i].Im = -x[i].Im;
  }
  Size(resultLength, complex);
  if (IsHermitianKind(ZundraType)) {
    const char uplo = UploLetter(Zundra);
    zhemv_(&uplo, &rowsX, &alpha, LapackCplx(Zundra->Values()), &lda, LapackCplx(input->Values()), &one, &beta,
           LapackCplx(Values()), &one, 1);
    if (conjugate) {
      TCplx* y = CValues();
      for (int i = 0; i < resultLength; ++i) y[i].Im = -y[i].Im;
    }
  } else if (IsSymmetricKind(ZundraType)) {
    const char uplo = UploLetter(Zundra);
    dsymv_(&uplo, &rowsX, &FCOne.Re, Zundra->Values(), &lda, input->Values(), &one, &FCZero.Re, Values(), &one, 1);
  } else {
    const char trans = TransLetter(Operation);
    if (complex)
      zgemv_(&trans, &rowsX, &colsX, &alpha, LapackCplx(Zundra->Values()), &lda, LapackCplx(input->Values()), &one,
             &beta, LapackCplx(Values()), &one, 1);
    else
      dgemv_(&trans, &rowsX, &colsX, &FCOne.Re, Zundra->Values(), &lda, input->Values(), &one, &FCZero.Re, Values(),
             &one, 1);
  }
}

// --- Outer product and difference ------------------------------------------------------------------------

TZundra* TZundra1::TensorProd(TVec* Vec1, TVec* Vec2, bool, bool) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Complex() != Vec2->Complex()) ERaise("Vec1.Complex <> Vec2.Complex");
  Size(Vec1->Length(), Vec2->Length(), Vec1->Complex());
  const int rows = FRows, cols = FCols;
  if (FComplex) {
    const TCplx* a = Vec1->CValues();
    const TCplx* b = Vec2->CValues();
    TCplx* c = CValues();
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) c[static_cast<int64_t>(i) * cols + j] = CMul(a[i], b[j]);
  } else {
    const double* a = Vec1->Values();
    const double* b = Vec2->Values();
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) FValues[static_cast<int64_t>(i) * cols + j] = a[i] * b[j];
  }
  return Self();
}

TZundra* TZundra::Sub(TZundra* A, TZundra* B) {
  NilCheck(A, "A = nil");
  NilCheck(B, "B = nil");
  if (A->Rows() != B->Rows()) ERaise("A.Rows <> B.Rows");
  if (A->Cols() != B->Cols()) ERaise("A.Cols <> B.Cols");
  if (A->Complex() != B->Complex()) ERaise("A.Complex <> B.Complex");
  Size(A);
  const int64_t n = DoubleCount();
  const double* a = A->Values();
  const double* b = B->Values();
  double* c = Values();
  for (int64_t i = 0; i < n; ++i) c[i] = a[i] - b[i];
  return this;
}

// --- Norms -------------------------------------------------------------------------------------------------

namespace {

// Largest of the values, NaN when any is NaN.
double LargestSum(const std::vector<double>& Sums) {
  double best = Sums.front();
  for (double s : Sums) {
    if (std::isnan(s)) return s;
    if (s > best) best = s;
  }
  return best;
}

}  // namespace

double TZundra1::Norm1() const {
  if (FRows * FCols == 0) return NAN;
  std::vector<double> sums(static_cast<size_t>(FCols), 0.0);
  for (int i = 0; i < FRows; ++i) {
    if (FComplex) {
      const TCplx* row = CValues() + static_cast<int64_t>(i) * FCols;
      for (int j = 0; j < FCols; ++j) sums[j] += CAbs(row[j]);
    } else {
      const double* row = FValues + static_cast<int64_t>(i) * FCols;
      for (int j = 0; j < FCols; ++j) sums[j] += std::fabs(row[j]);
    }
  }
  return LargestSum(sums);
}

double TZundra1::NormInf() const {
  if (FRows * FCols == 0) return NAN;
  std::vector<double> sums(static_cast<size_t>(FRows), 0.0);
  const int one = 1;
  for (int i = 0; i < FRows; ++i) {
    if (FComplex) {
      const TCplx* row = CValues() + static_cast<int64_t>(i) * FCols;
      for (int j = 0; j < FCols; ++j) sums[i] += CAbs(row[j]);
    } else {
      sums[i] = dasum_(&FCols, FValues + static_cast<int64_t>(i) * FCols, &one);
    }
  }
  return LargestSum(sums);
}

double TZundra1::NormFro() const {
  if (FComplex) ERaise("Complex = True");
  double total = 0;
  for (int i = 0; i < FRows; ++i) {
    const double* row = FValues + static_cast<int64_t>(i) * FCols;
    double rowSum = 0;
    for (int j = 0; j < FCols; ++j) rowSum += row[j] * row[j];
    total += rowSum;
  }
  return std::sqrt(total);
}
