// Linear solvers, inverse, eigenvalues and least squares of the matrix on the system LAPACK.
//
// The storage is row-major and LAPACK column-major, so LAPACK sees a dense Self as its transpose M = A^T:
// - the triangle letter flips (the row-by-row upper triangle is LAPACK's lower one);
// - the solve of op(A) x = b becomes, on M: zoNone 'T', zoTrans 'N', and zoConjTrans (complex) the
//   conjugated system M conj(x) = conj(b), i.e. B and X are conjugated around the solve;
// - the kinds without a transposition letter solve with M itself: for a Hermitian A, M = conj(A),
//   so zoNone and zoConjTrans go through conjugation and zoTrans solves directly;
// - the norm letter of the condition estimate flips ('1' of A is 'I' of M), so RCond is that of Self
//   in the norm ConditionNumber names.
// The band layouts are handed over as a transposed copy, which is LAPACK's own band scheme of A
// itself: no letter flips there, zoTrans of a Hermitian band matrix goes through conjugation.
//
// Choices:
// - Every operation is applied, for every kind (the Hermitian and positive definite kinds included,
//   so a complex matrix under zoTrans solves the system it stands for).
// - LUSolve checks squareness and the length of B in the vector form and the band kinds' B.Rows
//   ("B.Length <> Rows", "B.Length <> Cols", "B.Rows <> Cols"), and the band shape ("SubDiag < 0",
//   "SuperDiag < 0", "Rows < SuperDiag+1" / "Rows < SubDiag+1" for the positive definite band), so
//   LAPACK never reads or writes outside the storage.
// - LapackInfo is reset to 0 at the start of every call, so a failure of an earlier call does not
//   stop the steps of the next one.
// - With several right-hand sides, FErr and BErr hold the largest of the bounds.
// - The condition estimate of the band kinds takes the norm of the matrix the layout stands for.
// - Inv works on a pooled copy and writes the inverse back only on success: a numerical failure
//   leaves Self's values intact (LapackInfo and LapackMessage set, nothing raised). A real matrix
//   with ztHermitian is inverted as the symmetric matrix it is.
// - Eig examines the INFO of the tridiagonal steps: a failure sets LapackInfo and LapackMessage
//   (the Cholesky message for a matrix that is not positive definite, "Failed to find eigenvalues!"
//   when the iteration does not converge) and fills Vec with NAN.
// - LQRSolve examines INFO: a rank-deficient system sets LapackInfo and LapackMessage
//   ("LQRSolve: rank deficient, R(i,i) = 0") and fills X with NAN. LapackMessage is cleared at the
//   start as in the other solvers.
// - Integer workspaces (pivots) are plain std::vector<int>; the Double workspaces come from the pool.
// - A nil B, X or Vec raises "B = nil", "X = nil", "Vec = nil".

#include "core/Quorbel.h"
#include "core/QuorbelPooled.h"
#include "platform/lapack/Lapack.h"
#include "platform/vcl/Fpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// --- Messages ------------------------------------------------------------------------------------------
// Every text the solvers raise or leave in LapackMessage, in one place. Texts that INFO follows are
// joined with it in decimal, without a blank unless the text has one.

namespace Msg {
constexpr const char* LUSolvePrefix = "LUSolve: ";
constexpr const char* BComplex = "B.Complex <> Complex";
constexpr const char* BSelf = "B = Self";
constexpr const char* XSelf = "X = Self";
constexpr const char* BNil = "B = nil";
constexpr const char* XNil = "X = nil";
constexpr const char* VecNil = "Vec = nil";
constexpr const char* NotSquare = "Quadratic = False";
constexpr const char* BRowsRows = "B.Rows <> Rows";
constexpr const char* BRowsCols = "B.Rows <> Cols";
constexpr const char* BLengthRows = "B.Length <> Rows";
constexpr const char* BLengthCols = "B.Length <> Cols";
constexpr const char* BandGeneralRows = "SubDiag+SuperDiag+1 <> Rows";
constexpr const char* SubDiagNegative = "SubDiag < 0";
constexpr const char* SuperDiagNegative = "SuperDiag < 0";
constexpr const char* BandRowsUpper = "Rows < SuperDiag+1";
constexpr const char* BandRowsLower = "Rows < SubDiag+1";
constexpr const char* KindNotSupported = "ZundraType not supported";
constexpr const char* ComplexSymmPosDef =
    "Eig: Complex symmetric positive definite matrix type not supported. Use general!";
constexpr const char* ComplexBandSymmPosDef =
    "Eig: Complex band symmetric positive definite matrix type not supported. Use general!";
constexpr const char* HermitianNotComplex = "Hermitian solve: not complex!";
constexpr const char* ComplexSymmetricEig = "Eig: Complex symmetric matrix type not supported. Use general!";
constexpr const char* EigFailed = "Failed to find eigenvalues!";

// Factorization failures: prefix + INFO + middle + INFO + suffix (the minor's text has no blank).
constexpr const char* CholeskyMinor = "Cholesky: leading minor of order ";
constexpr const char* CholeskyMinorEnd = "is not positive definite";
constexpr const char* BunchSingular = "Bunch Kauffman: singular at D(";
constexpr const char* LUSingular = "LU factorization: U(";
constexpr const char* FactorizationSingular = "Factorization: U(";
constexpr const char* PivotMiddle = ",";
constexpr const char* PivotZero = ") = 0";
constexpr const char* PivotSingular = ") = 0 (singular)";
constexpr const char* Invalid = "parameter is invalid!";
constexpr const char* InvalidBlank = " parameter is invalid!";

// The inverting step of Inv, by kind, real / complex.
constexpr const char* InvPosDef[2] = {"Erorr at inverse: ", "Cholesky: Erorr at inverse: "};
constexpr const char* InvSymmetric[2] = {"Bunch-Kauffman: Erorr at inverse:", "Bunch-Kauffman: Erorr at inverse: "};
constexpr const char* InvHermitian = "Factorization: Erorr at inverse: ";
constexpr const char* InvTriangle = "Triangle: Erorr at inverse:";
constexpr const char* InvGeneral[2] = {"LU factorization: Erorr at inverse: ", "Factorization: Erorr at inverse: "};

// LQRSolve.
constexpr const char* LQRRank = "LQRSolve: rank deficient, R(";
constexpr const char* LQRSelf = "B = Self or X = Self";
constexpr const char* LQRRowsRows = "fRows <> B.Rows";
constexpr const char* LQRColsRows = "fCols <> B.Rows";
constexpr const char* LQRRowsLength = "fRows <> B.Length";
constexpr const char* LQRColsLength = "fCols <> B.Length";
constexpr const char* LQRComplex = "fComplex <> B.Complex";
}  // namespace Msg

// LUSolve's factorization families and the messages of their solve, refinement and condition steps,
// each real / complex.
enum TFamily { fmPosDef, fmBandPosDef, fmBunch, fmTriangle, fmGeneral, fmBandGeneral };

struct TStepTexts {
  const char* Solve[2];
  const char* Refine[2];
  const char* Cond[2];
};

constexpr TStepTexts StepTexts[] = {
    // fmPosDef
    {{"Erorr at inverse:", "Cholesky: Erorr at solve:"},
     {"Bunch-Kauffman: Erorr at refine solution:", "LU: Erorr at refine solution:"},
     {"Bunch-Kauffman: Erorr at condition number estimate:", "Bunch-Kauffman: Erorr at condition number estimate:"}},
    // fmBandPosDef
    {{"Erorr at inverse:", "Cholesky: Erorr at solve:"},
     {"Bunch-Kauffman: Erorr at refine solution:", "LU: Erorr at refine solution:"},
     {"Bunch-Kauffman: Erorr at condition number estimate:", "Bunch-Kauffman: Erorr at condition number estimate:"}},
    // fmBunch
    {{"Bunch-Kauffman: Erorr at solve:", "Bunch-Kauffman: Erorr at solve:"},
     {"Bunch-Kauffman: Erorr at refine solution:", "Bunch-Kauffman: Erorr at refine solution:"},
     {"Bunch-Kauffman: Erorr at condition number estimate:", "Bunch-Kauffman: Erorr at condition number estimate:"}},
    // fmTriangle
    {{"Triangle: Erorr at solve:", "Triangle: Erorr at solve:"},
     {"Triangle: Erorr at refine solution:", "Triangle: Erorr at refine solution:"},
     {"Triangle: Erorr at condition number estimate:", "Triangle: Erorr at condition number estimate:"}},
    // fmGeneral
    {{"LU solve: Erorr at solve:", "LU: Erorr at solve:"},
     {"LU: Erorr at refine solution:", "LU: Erorr at refine solution:"},
     {"LU: Erorr at condition number estimate:", "LU: Erorr at condition number estimate:"}},
    // fmBandGeneral
    {{"Erorr at inverse:", "Erorr at solve:"},
     {"Erorr at refine solution:", "Erorr at refine solution:"},
     {"Band general: Erorr at condition number estimate:", "Erorr at condition number estimate:"}},
};

std::string Num(int Info) { return std::to_string(Info); }

std::string PivotText(const char* Prefix, int Info, const char* Suffix) {
  return Prefix + Num(Info) + Msg::PivotMiddle + Num(Info) + Suffix;
}

std::string CholeskyText(int Info) { return Msg::CholeskyMinor + Num(Info) + Msg::CholeskyMinorEnd; }

// The factorization message of a family for INFO (negative: the invalid argument).
std::string FactorText(TFamily Family, int Info) {
  if (Info < 0) return Num(Info) + Msg::Invalid;
  switch (Family) {
    case fmPosDef:
    case fmBandPosDef:
      return CholeskyText(Info);
    case fmBunch:
      return PivotText(Msg::BunchSingular, Info, Msg::PivotZero);
    default:
      return PivotText(Msg::LUSingular, Info, Msg::PivotSingular);
  }
}

// --- Helpers -------------------------------------------------------------------------------------------

// The control word of the solver steps (53-bit precision), back to the unit's word on every way out.
class TSolverControlWord {
public:
  TSolverControlWord() { Set8087CW(0x123F); }
  ~TSolverControlWord() { Set8087CW(0x133F); }
  TSolverControlWord(const TSolverControlWord&) = delete;
  TSolverControlWord& operator=(const TSolverControlWord&) = delete;
};

template <class T>
constexpr bool IsCplx = std::is_same_v<T, lapack_cplx>;

template <class T>
T* As(double* P) {
  if constexpr (IsCplx<T>)
    return LapackCplx(P);
  else
    return P;
}

template <class T>
constexpr int Width = IsCplx<T> ? 2 : 1;

void ConjValues(double* P, int64_t Count) {
  for (int64_t i = 0; i < Count; ++i) P[2 * i + 1] = -P[2 * i + 1];
}

void FillNan(double* P, int64_t Count) { std::fill(P, P + Count, NAN); }

bool IsBand(TZundraType Kind) { return Kind == ztBandSymmPosDef || Kind == ztBandHermPosDef || Kind == ztBandGeneral; }

// KD of a positive definite band: the named triangle's width.
int BandWidth(const TZundra* A) { return A->TriangleForm() == tfUpper ? A->SuperDiag() : A->SubDiag(); }

// Shape checks of the band layouts; the layout must cover what LAPACK reads.
void CheckBand(const TZundra* A, TZundraType Kind) {
  if (Kind == ztBandGeneral) {
    if (A->SubDiag() < 0) ERaise(Msg::SubDiagNegative);
    if (A->SuperDiag() < 0) ERaise(Msg::SuperDiagNegative);
    if (A->Rows() != A->SubDiag() + A->SuperDiag() + 1) ERaise(Msg::BandGeneralRows);
    return;
  }
  const bool upper = A->TriangleForm() == tfUpper;
  if (BandWidth(A) < 0) ERaise(upper ? Msg::SuperDiagNegative : Msg::SubDiagNegative);
  if (A->Rows() < BandWidth(A) + 1) ERaise(upper ? Msg::BandRowsUpper : Msg::BandRowsLower);
}

// Norm 1 or Inf of the N x N matrix a band layout stands for (a positive definite band is the
// symmetric / Hermitian completion of its triangle, so both norms agree).
double BandNorm(const TZundra* A, TZundraType Kind, bool One) {
  const int n = A->Cols();
  std::vector<double> colSums(n, 0.0), rowSums(n, 0.0);
  auto mag = [A](int r, int j) {
    const int64_t k = static_cast<int64_t>(r) * A->Cols() + j;
    return A->Complex() ? std::hypot(A->CValues()[k].Re, A->CValues()[k].Im) : std::fabs(A->Values()[k]);
  };
  if (Kind == ztBandGeneral) {
    const int kl = A->SubDiag(), ku = A->SuperDiag();
    for (int j = 0; j < n; ++j)
      for (int i = std::max(0, j - ku); i <= std::min(n - 1, j + kl); ++i) {
        const double v = mag(ku + i - j, j);
        colSums[j] += v;
        rowSums[i] += v;
      }
  } else {
    const int kd = BandWidth(A);
    const bool upper = A->TriangleForm() == tfUpper;
    for (int j = 0; j < n; ++j) {
      const int from = upper ? std::max(0, j - kd) : j;
      const int to = upper ? j : std::min(n - 1, j + kd);
      for (int i = from; i <= to; ++i) {
        const double v = mag(upper ? kd + i - j : i - j, j);
        colSums[j] += v;
        if (i != j) colSums[i] += v;
      }
    }
    rowSums = colSums;
  }
  const auto& sums = One ? colSums : rowSums;
  return *std::max_element(sums.begin(), sums.end());
}

// --- LUSolve ---------------------------------------------------------------------------------------------

// What LAPACK is asked: the family, the letters, and whether the system is solved conjugated.
struct TSolvePlan {
  TFamily Family = fmGeneral;
  bool Band = false;
  bool Hermitian = false;  // HE routines for a complex symmetric-like kind
  char Uplo = 'U';
  char Trans = 'N';
  char Diag = 'N';
  bool Conj = false;
};

TSolvePlan PlanSolve(const TZundra* A, TZundraType Kind, TZundraOperation Op) {
  const bool cplx = A->Complex();
  TSolvePlan p;
  switch (Kind) {
    case ztSymmPosDef:
      if (cplx) ERaise(Msg::ComplexSymmPosDef);
      p.Family = fmPosDef;
      break;
    case ztHermPosDef:
      p.Family = fmPosDef;
      p.Hermitian = cplx;
      break;
    case ztSymmetric:
      p.Family = fmBunch;
      break;
    case ztHermitian:
      if (!cplx) ERaise(Msg::HermitianNotComplex);
      p.Family = fmBunch;
      p.Hermitian = true;
      break;
    case ztTriangle:
      p.Family = fmTriangle;
      break;
    case ztGeneral:
      p.Family = fmGeneral;
      break;
    case ztBandSymmPosDef:
      if (cplx) ERaise(Msg::ComplexBandSymmPosDef);
      p.Family = fmBandPosDef;
      break;
    case ztBandHermPosDef:
      p.Family = fmBandPosDef;
      p.Hermitian = cplx;
      break;
    case ztBandGeneral:
      p.Family = fmBandGeneral;
      break;
    default:
      ERaise(Msg::KindNotSupported);
  }
  p.Band = IsBand(Kind);
  const bool upper = A->TriangleForm() == tfUpper;
  p.Uplo = (upper != p.Band) ? 'L' : 'U';
  p.Diag = A->TriangleUnit() ? 'U' : 'N';
  // A real matrix: zoConjTrans is zoTrans.
  const TZundraOperation op = (!cplx && Op == zoConjTrans) ? zoTrans : Op;
  if (p.Family == fmTriangle || p.Family == fmGeneral || p.Family == fmBandGeneral) {
    if (p.Band) {
      p.Trans = op == zoNone ? 'N' : (op == zoTrans ? 'T' : 'C');
    } else {
      p.Trans = op == zoNone ? 'T' : 'N';
      p.Conj = op == zoConjTrans;
    }
  } else if (cplx) {
    // Symmetric: op(A) is conj(A) only under zoConjTrans. Hermitian: only under zoTrans; LAPACK sees
    // conj(A) of a dense Hermitian matrix, A itself of a band one.
    if (!p.Hermitian)
      p.Conj = op == zoConjTrans;
    else
      p.Conj = p.Band ? op == zoTrans : op != zoTrans;
  }
  return p;
}

// Factor, solve, refine and estimate for the NRHS columns (length N) in Xd. Returns with LapackInfo
// and LapackMessage set; raises only for arguments.
template <class T>
void SolveCore(TZundra* A, double* Xd, int NRHS, const TSolvePlan& P, TZundraType Kind) {
  constexpr int c = IsCplx<T> ? 1 : 0;
  const TStepTexts& texts = StepTexts[P.Family];
  const int n = A->Cols();
  const int kl = A->SubDiag(), ku = A->SuperDiag(), kd = BandWidth(A);
  const bool refine = A->RefineSolution();
  const TConditionNumber cn = A->ConditionNumber();
  const char* uplo = &P.Uplo;
  const char* trans = &P.Trans;
  const char* diag = &P.Diag;
  const int ldx = std::max(1, n);
  int info = 0;

  TSolverControlWord cw;
  TPooled<TZundra> af, keep, rhs;
  TPooled<TVec> work;

  // The factor copy AF and, for the band kinds, the layout LAPACK expects as A.
  int ldaf = ldx, lda = ldx;
  const T* a = As<T>(A->Values());
  if (!P.Band) {
    af->Copy(A);
  } else if (P.Family == fmBandPosDef) {
    af->Transp(A);
    ldaf = A->Rows();
    if (refine) {
      keep->Transp(A);
      a = As<T>(keep->Values());
      lda = A->Rows();
    }
  } else {
    // Room for the fill-in of the pivoted factorization above the band.
    ldaf = 2 * kl + ku + 1;
    af->Size(n, ldaf, A->Complex());
    af->SetZero();
    const int w = Width<T>;
    for (int r = 0; r < A->Rows(); ++r) {
      const double* src = A->Values() + static_cast<int64_t>(r) * n * w;
      for (int j = 0; j < n; ++j)
        std::memcpy(af->Values() + (static_cast<int64_t>(j) * ldaf + kl + r) * w, src + static_cast<int64_t>(j) * w,
                    w * sizeof(double));
    }
    if (refine) {
      keep->Transp(A);
      a = As<T>(keep->Values());
      lda = A->Rows();
    }
  }
  T* f = As<T>(af->Values());

  // Workspaces: the blocked routines' 32*N, the real work of the complex routines, the bounds.
  const int lwork = std::max(32 * n, 1);
  const int64_t xCount = static_cast<int64_t>(n) * NRHS;
  work->Size(lwork * Width<T> + 2 * n + 2 * NRHS, false);
  T* wk = As<T>(work->Values());
  double* rwork = work->Values() + static_cast<int64_t>(lwork) * Width<T>;
  double* ferr = rwork + 2 * n;
  double* berr = ferr + NRHS;
  std::vector<int> ipiv(std::max(n, 1)), iwork(std::max(n, 1));

  T* x = As<T>(Xd);
  if (P.Conj) ConjValues(Xd, xCount);
  if (refine) {
    rhs->Size(NRHS, n, A->Complex());
    std::memcpy(rhs->Values(), Xd, xCount * Width<T> * sizeof(double));
  }
  const T* b = As<T>(rhs->Values());

  auto fail = [&](const std::string& Text) {
    A->SetLapackInfo(info);
    A->SetLapackMessage(Text);
  };

  // a. Factorization.
  switch (P.Family) {
    case fmPosDef:
      if constexpr (IsCplx<T>) zpotrf_(uplo, &n, f, &ldaf, &info, 1);
      else dpotrf_(uplo, &n, f, &ldaf, &info, 1);
      break;
    case fmBandPosDef:
      if constexpr (IsCplx<T>) zpbtrf_(uplo, &n, &kd, f, &ldaf, &info, 1);
      else dpbtrf_(uplo, &n, &kd, f, &ldaf, &info, 1);
      break;
    case fmBunch:
      if constexpr (IsCplx<T>) {
        if (P.Hermitian) zhetrf_(uplo, &n, f, &ldaf, ipiv.data(), wk, &lwork, &info, 1);
        else zsytrf_(uplo, &n, f, &ldaf, ipiv.data(), wk, &lwork, &info, 1);
      } else {
        dsytrf_(uplo, &n, f, &ldaf, ipiv.data(), wk, &lwork, &info, 1);
      }
      break;
    case fmTriangle:
      break;
    case fmGeneral:
      if constexpr (IsCplx<T>) zgetrf_(&n, &n, f, &ldaf, ipiv.data(), &info);
      else dgetrf_(&n, &n, f, &ldaf, ipiv.data(), &info);
      break;
    case fmBandGeneral:
      if constexpr (IsCplx<T>) zgbtrf_(&n, &n, &kl, &ku, f, &ldaf, ipiv.data(), &info);
      else dgbtrf_(&n, &n, &kl, &ku, f, &ldaf, ipiv.data(), &info);
      break;
  }
  A->SetLapackInfo(info);
  if (info != 0) return fail(FactorText(P.Family, info));

  // b. Solve in place in X.
  switch (P.Family) {
    case fmPosDef:
      if constexpr (IsCplx<T>) zpotrs_(uplo, &n, &NRHS, f, &ldaf, x, &ldx, &info, 1);
      else dpotrs_(uplo, &n, &NRHS, f, &ldaf, x, &ldx, &info, 1);
      break;
    case fmBandPosDef:
      if constexpr (IsCplx<T>) zpbtrs_(uplo, &n, &kd, &NRHS, f, &ldaf, x, &ldx, &info, 1);
      else dpbtrs_(uplo, &n, &kd, &NRHS, f, &ldaf, x, &ldx, &info, 1);
      break;
    case fmBunch:
      if constexpr (IsCplx<T>) {
        if (P.Hermitian) zhetrs_(uplo, &n, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
        else zsytrs_(uplo, &n, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
      } else {
        dsytrs_(uplo, &n, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
      }
      break;
    case fmTriangle:
      if constexpr (IsCplx<T>) ztrtrs_(uplo, trans, diag, &n, &NRHS, f, &ldaf, x, &ldx, &info, 1, 1, 1);
      else dtrtrs_(uplo, trans, diag, &n, &NRHS, f, &ldaf, x, &ldx, &info, 1, 1, 1);
      break;
    case fmGeneral:
      if constexpr (IsCplx<T>) zgetrs_(trans, &n, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
      else dgetrs_(trans, &n, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
      break;
    case fmBandGeneral:
      if constexpr (IsCplx<T>) zgbtrs_(trans, &n, &kl, &ku, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
      else dgbtrs_(trans, &n, &kl, &ku, &NRHS, f, &ldaf, ipiv.data(), x, &ldx, &info, 1);
      break;
  }
  A->SetLapackInfo(info);
  if (info != 0) return fail(texts.Solve[c] + Num(info));

  // c. Refinement against the kept A and the right-hand sides as LAPACK saw them.
  if (refine) {
    switch (P.Family) {
      case fmPosDef:
        if constexpr (IsCplx<T>)
          zporfs_(uplo, &n, &NRHS, a, &lda, f, &ldaf, b, &ldx, x, &ldx, ferr, berr, wk, rwork, &info, 1);
        else
          dporfs_(uplo, &n, &NRHS, a, &lda, f, &ldaf, b, &ldx, x, &ldx, ferr, berr, wk, iwork.data(), &info, 1);
        break;
      case fmBandPosDef:
        if constexpr (IsCplx<T>)
          zpbrfs_(uplo, &n, &kd, &NRHS, a, &lda, f, &ldaf, b, &ldx, x, &ldx, ferr, berr, wk, rwork, &info, 1);
        else
          dpbrfs_(uplo, &n, &kd, &NRHS, a, &lda, f, &ldaf, b, &ldx, x, &ldx, ferr, berr, wk, iwork.data(), &info,
                  1);
        break;
      case fmBunch:
        if constexpr (IsCplx<T>) {
          if (P.Hermitian)
            zherfs_(uplo, &n, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk, rwork, &info,
                    1);
          else
            zsyrfs_(uplo, &n, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk, rwork, &info,
                    1);
        } else {
          dsyrfs_(uplo, &n, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk, iwork.data(),
                  &info, 1);
        }
        break;
      case fmTriangle:
        if constexpr (IsCplx<T>)
          ztrrfs_(uplo, trans, diag, &n, &NRHS, a, &lda, b, &ldx, x, &ldx, ferr, berr, wk, rwork, &info, 1, 1, 1);
        else
          dtrrfs_(uplo, trans, diag, &n, &NRHS, a, &lda, b, &ldx, x, &ldx, ferr, berr, wk, iwork.data(), &info, 1,
                  1, 1);
        break;
      case fmGeneral:
        if constexpr (IsCplx<T>)
          zgerfs_(trans, &n, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk, rwork, &info,
                  1);
        else
          dgerfs_(trans, &n, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk, iwork.data(),
                  &info, 1);
        break;
      case fmBandGeneral:
        if constexpr (IsCplx<T>)
          zgbrfs_(trans, &n, &kl, &ku, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk,
                  rwork, &info, 1);
        else
          dgbrfs_(trans, &n, &kl, &ku, &NRHS, a, &lda, f, &ldaf, ipiv.data(), b, &ldx, x, &ldx, ferr, berr, wk,
                  iwork.data(), &info, 1);
        break;
    }
    A->SetLapackInfo(info);
    if (info != 0) return fail(texts.Refine[c] + Num(info));
    A->SetFErr(*std::max_element(ferr, ferr + NRHS));
    A->SetBErr(*std::max_element(berr, berr + NRHS));
  }

  // d. Condition estimate of Self in the named norm.
  if (cn != cnNone) {
    const bool one = cn == cnNorm1;
    const double anorm = P.Band ? BandNorm(A, Kind, one) : (one ? A->Norm1() : A->NormInf());
    // LAPACK sees a dense Self transposed: its '1' norm is Self's Inf norm.
    const char norm = (one != P.Band) ? 'I' : '1';
    double rcond = 0;
    switch (P.Family) {
      case fmPosDef:
        if constexpr (IsCplx<T>) zpocon_(uplo, &n, f, &ldaf, &anorm, &rcond, wk, rwork, &info, 1);
        else dpocon_(uplo, &n, f, &ldaf, &anorm, &rcond, wk, iwork.data(), &info, 1);
        break;
      case fmBandPosDef:
        if constexpr (IsCplx<T>) zpbcon_(uplo, &n, &kd, f, &ldaf, &anorm, &rcond, wk, rwork, &info, 1);
        else dpbcon_(uplo, &n, &kd, f, &ldaf, &anorm, &rcond, wk, iwork.data(), &info, 1);
        break;
      case fmBunch:
        if constexpr (IsCplx<T>) {
          if (P.Hermitian) zhecon_(uplo, &n, f, &ldaf, ipiv.data(), &anorm, &rcond, wk, &info, 1);
          else zsycon_(uplo, &n, f, &ldaf, ipiv.data(), &anorm, &rcond, wk, &info, 1);
        } else {
          dsycon_(uplo, &n, f, &ldaf, ipiv.data(), &anorm, &rcond, wk, iwork.data(), &info, 1);
        }
        break;
      case fmTriangle:
        if constexpr (IsCplx<T>) ztrcon_(&norm, uplo, diag, &n, f, &ldaf, &rcond, wk, rwork, &info, 1, 1, 1);
        else dtrcon_(&norm, uplo, diag, &n, f, &ldaf, &rcond, wk, iwork.data(), &info, 1, 1, 1);
        break;
      case fmGeneral:
        if constexpr (IsCplx<T>) zgecon_(&norm, &n, f, &ldaf, &anorm, &rcond, wk, rwork, &info, 1);
        else dgecon_(&norm, &n, f, &ldaf, &anorm, &rcond, wk, iwork.data(), &info, 1);
        break;
      case fmBandGeneral:
        if constexpr (IsCplx<T>)
          zgbcon_(&norm, &n, &kl, &ku, f, &ldaf, ipiv.data(), &anorm, &rcond, wk, rwork, &info, 1);
        else
          dgbcon_(&norm, &n, &kl, &ku, f, &ldaf, ipiv.data(), &anorm, &rcond, wk, iwork.data(), &info, 1);
        break;
    }
    A->SetLapackInfo(info);
    if (info != 0) return fail(texts.Cond[c] + Num(info));
    A->SetRCond(rcond);
  }
  if (P.Conj) ConjValues(Xd, xCount);
}

// The checks and the run shared by both forms; Xd holds the NRHS right-hand sides as columns.
void RunSolve(TZundra* A, double* Xd, int NRHS, TZundraType Kind, TZundraOperation Op) {
  const TSolvePlan plan = PlanSolve(A, Kind, Op);
  if (A->Complex())
    SolveCore<lapack_cplx>(A, Xd, NRHS, plan, Kind);
  else
    SolveCore<double>(A, Xd, NRHS, plan, Kind);
  if (A->LapackInfo() != 0) ERaise(Msg::LUSolvePrefix + A->LapackMessage());
}

// Start of every LUSolve: message and INFO cleared, the kind detected when asked, the shape checked.
// Answers the kind to use and the length of one right-hand side.
TZundraType PrepareSolve(TZundra* A, TZundraType Kind, int& N) {
  A->SetLapackMessage("");
  A->SetLapackInfo(0);
  if (A->AutoZundraType()) Kind = A->DetectMatrixType(false);
  if (IsBand(Kind)) {
    CheckBand(A, Kind);
    N = A->Cols();
  } else {
    if (A->Rows() != A->Cols()) ERaise(Msg::NotSquare);
    N = A->Rows();
  }
  return Kind;
}

// --- Eig -------------------------------------------------------------------------------------------------

template <class T>
void EigCore(TZundra* A, TVec* Vec, TZundraType Kind) {
  const int n = A->Rows();
  const int lwork = std::max(32 * n, 1);
  const char uplo = A->TriangleForm() == tfUpper ? 'L' : 'U';
  int info = 0;

  TSolverControlWord cw;
  TPooled<TZundra> copy;
  TPooled<TVec> work;
  copy->Copy(A);
  T* m = As<T>(copy->Values());
  // work, tau (N), then three real arrays of 4N (d, e / wr, wi / PTEQR's work, scale).
  work->Size((lwork + n) * Width<T> + 12 * n, false);
  T* wk = As<T>(work->Values());
  T* tau = wk + lwork;
  double* r1 = work->Values() + static_cast<int64_t>(lwork + n) * Width<T>;
  double* r2 = r1 + 4 * n;
  double* r3 = r2 + 4 * n;

  auto fail = [&](const std::string& Text) {
    A->SetLapackInfo(info);
    A->SetLapackMessage(Text);
  };

  if (Kind == ztGeneral || Kind == ztTriangle) {
    const char job = "NSPB"[A->Balance()];
    int ilo = 1, ihi = n;
    if constexpr (IsCplx<T>) zgebal_(&job, &n, m, &n, &ilo, &ihi, r3, &info, 1);
    else dgebal_(&job, &n, m, &n, &ilo, &ihi, r3, &info, 1);
    A->SetLapackInfo(info);
    if (info != 0) return fail(Num(info) + Msg::Invalid);
    if constexpr (IsCplx<T>) zgehrd_(&n, &ilo, &ihi, m, &n, tau, wk, &lwork, &info);
    else dgehrd_(&n, &ilo, &ihi, m, &n, tau, wk, &lwork, &info);
    A->SetLapackInfo(info);
    if (info != 0) return fail(Num(info) + Msg::Invalid);
    const int ldz = 1;
    Vec->Size(n, true);
    if constexpr (IsCplx<T>) {
      lapack_cplx z{};
      zhseqr_("E", "N", &n, &ilo, &ihi, m, &n, LapackCplx(Vec->CValues()), &z, &ldz, wk, &lwork, &info, 1, 1);
    } else {
      double z = 0;
      dhseqr_("E", "N", &n, &ilo, &ihi, m, &n, r1, r2, &z, &ldz, wk, &lwork, &info, 1, 1);
      for (int i = 0; i < n; ++i) Vec->CValues()[i] = Cplx(r1[i], r2[i]);
    }
    A->SetLapackInfo(info);
    if (info > 0) return fail(Msg::EigFailed);
    if (info < 0) return fail(Num(info) + Msg::Invalid);
    return;
  }

  // Symmetric and Hermitian kinds: tridiagonal form (d in r1, e in r2), then its eigenvalues.
  if constexpr (IsCplx<T>) zhetrd_(&uplo, &n, m, &n, r1, r2, tau, wk, &lwork, &info, 1);
  else dsytrd_(&uplo, &n, m, &n, r1, r2, tau, wk, &lwork, &info, 1);
  A->SetLapackInfo(info);
  Vec->Size(n, false);
  if (info == 0) {
    if (Kind == ztSymmPosDef || Kind == ztHermPosDef) {
      const int ldz = 1;
      if constexpr (IsCplx<T>) {
        lapack_cplx z{};
        zpteqr_("N", &n, r1, r2, &z, &ldz, r3, &info, 1);
      } else {
        double z = 0;
        dpteqr_("N", &n, r1, r2, &z, &ldz, r3, &info, 1);
      }
    } else {
      dsterf_(&n, r1, r2, &info);
    }
    A->SetLapackInfo(info);
  }
  if (info != 0) {
    FillNan(Vec->Values(), n);
    if (info < 0) return fail(Num(info) + Msg::Invalid);
    return fail((Kind == ztSymmPosDef || Kind == ztHermPosDef) ? CholeskyText(info) : Msg::EigFailed);
  }
  std::memcpy(Vec->Values(), r1, static_cast<size_t>(n) * sizeof(double));
}

// --- Inv -------------------------------------------------------------------------------------------------

template <class T>
void InvCore(TZundra* A, TZundraType Kind) {
  constexpr int c = IsCplx<T> ? 1 : 0;
  const int n = A->Rows();
  const int lwork = std::max(32 * n, 1);
  const char uplo = A->TriangleForm() == tfUpper ? 'L' : 'U';
  const char diag = A->TriangleUnit() ? 'U' : 'N';
  int info = 0;

  TPooled<TZundra> copy;
  TPooled<TVec> work;
  copy->Copy(A);
  T* m = As<T>(copy->Values());
  work->Size(lwork * Width<T>, false);
  T* wk = As<T>(work->Values());
  std::vector<int> ipiv(std::max(n, 1));

  auto step = [&](auto&& Text) {
    A->SetLapackInfo(info);
    if (info != 0) A->SetLapackMessage(Text());
    return info == 0;
  };
  const bool hermitian = IsCplx<T> && (Kind == ztHermitian);
  switch (Kind) {
    case ztSymmPosDef:
    case ztHermPosDef:
      if constexpr (IsCplx<T>) zpotrf_(&uplo, &n, m, &n, &info, 1);
      else dpotrf_(&uplo, &n, m, &n, &info, 1);
      if (!step([&] { return info < 0 ? Num(info) + Msg::InvalidBlank : CholeskyText(info); })) return;
      if constexpr (IsCplx<T>) zpotri_(&uplo, &n, m, &n, &info, 1);
      else dpotri_(&uplo, &n, m, &n, &info, 1);
      if (!step([&] { return Msg::InvPosDef[c] + Num(info); })) return;
      break;
    case ztSymmetric:
    case ztHermitian:
      if constexpr (IsCplx<T>) {
        if (hermitian) zhetrf_(&uplo, &n, m, &n, ipiv.data(), wk, &lwork, &info, 1);
        else zsytrf_(&uplo, &n, m, &n, ipiv.data(), wk, &lwork, &info, 1);
      } else {
        dsytrf_(&uplo, &n, m, &n, ipiv.data(), wk, &lwork, &info, 1);
      }
      if (!step([&] {
            if (info < 0) return Num(info) + Msg::Invalid;
            return hermitian ? PivotText(Msg::FactorizationSingular, info, Msg::PivotSingular)
                             : PivotText(Msg::BunchSingular, info, Msg::PivotZero);
          }))
        return;
      if constexpr (IsCplx<T>) {
        if (hermitian) zhetri_(&uplo, &n, m, &n, ipiv.data(), wk, &info, 1);
        else zsytri_(&uplo, &n, m, &n, ipiv.data(), wk, &info, 1);
      } else {
        dsytri_(&uplo, &n, m, &n, ipiv.data(), wk, &info, 1);
      }
      if (!step([&] { return (hermitian ? std::string(Msg::InvHermitian) : Msg::InvSymmetric[c]) + Num(info); }))
        return;
      break;
    case ztTriangle:
      if constexpr (IsCplx<T>) ztrtri_(&uplo, &diag, &n, m, &n, &info, 1, 1);
      else dtrtri_(&uplo, &diag, &n, m, &n, &info, 1, 1);
      if (!step([&] { return Msg::InvTriangle + Num(info); })) return;
      break;
    default:  // ztGeneral
      if constexpr (IsCplx<T>) zgetrf_(&n, &n, m, &n, ipiv.data(), &info);
      else dgetrf_(&n, &n, m, &n, ipiv.data(), &info);
      if (!step([&] {
            return info < 0 ? Num(info) + Msg::Invalid : PivotText(Msg::LUSingular, info, Msg::PivotSingular);
          }))
        return;
      if constexpr (IsCplx<T>) zgetri_(&n, m, &n, ipiv.data(), wk, &lwork, &info);
      else dgetri_(&n, m, &n, ipiv.data(), wk, &lwork, &info);
      if (!step([&] { return Msg::InvGeneral[c] + Num(info); })) return;
      break;
  }
  // Only a complete inverse replaces Self.
  std::memcpy(A->Values(), copy->Values(), static_cast<size_t>(n) * n * Width<T> * sizeof(double));
}

// --- LQRSolve --------------------------------------------------------------------------------------------

// GELS on the columns (length L = max(Rows, Cols), NRHS of them) in Xd; R receives the triangle.
template <class T>
void LQRCore(TZundra* A, double* Xd, int NRHS, TZundra* R, TZundraOperation Op) {
  const int rows = A->Rows(), cols = A->Cols();
  const int lda = std::max(1, rows);
  const int ldb = std::max({1, rows, cols});
  const char trans = Op == zoNone ? 'N' : ((Op == zoTrans || !IsCplx<T>) ? 'T' : 'C');
  int info = 0;

  TSolverControlWord cw;
  TPooled<TZundra> copy;
  TPooled<TVec> work;
  // LAPACK's view of the transposed copy is Self itself.
  copy->Transp(A);
  T* m = As<T>(copy->Values());
  T* x = As<T>(Xd);

  T query{};
  int lwork = -1;
  if constexpr (IsCplx<T>) zgels_(&trans, &rows, &cols, &NRHS, m, &lda, x, &ldb, &query, &lwork, &info, 1);
  else dgels_(&trans, &rows, &cols, &NRHS, m, &lda, x, &ldb, &query, &lwork, &info, 1);
  double optimum = 0;
  if constexpr (IsCplx<T>) optimum = query.re;
  else optimum = query;
  lwork = std::max(1, RoundToInt(optimum));
  work->Size(lwork * Width<T>, false);
  if constexpr (IsCplx<T>)
    zgels_(&trans, &rows, &cols, &NRHS, m, &lda, x, &ldb, LapackCplx(work->Values()), &lwork, &info, 1);
  else
    dgels_(&trans, &rows, &cols, &NRHS, m, &lda, x, &ldb, work->Values(), &lwork, &info, 1);
  A->SetLapackInfo(info);
  if (info > 0) {
    A->SetLapackMessage(PivotText(Msg::LQRRank, info, Msg::PivotZero));
    FillNan(Xd, static_cast<int64_t>(ldb) * NRHS * Width<T>);
  } else if (info < 0) {
    A->SetLapackMessage(Num(info) + Msg::Invalid);
  }

  if (R != nullptr) {
    const int k = std::min(rows, cols);
    R->Size(k, k, A->Complex());
    R->SetZero();
    const int w = Width<T>;
    for (int i = 0; i < k; ++i)
      for (int j = i; j < k; ++j)
        std::memcpy(R->Values() + (static_cast<int64_t>(i) * k + j) * w,
                    copy->Values() + (static_cast<int64_t>(j) * lda + i) * w, w * sizeof(double));
  }
}

void RunLQR(TZundra* A, double* Xd, int NRHS, TZundra* R, TZundraOperation Op) {
  A->SetLapackMessage("");
  A->SetLapackInfo(0);
  if (A->Complex())
    LQRCore<lapack_cplx>(A, Xd, NRHS, R, Op);
  else
    LQRCore<double>(A, Xd, NRHS, R, Op);
}

}  // namespace

// --- Members ---------------------------------------------------------------------------------------------

void TZundra1::LUSolve(TZundra* B, TZundra* X, TZundraType ZundraType, TZundraOperation Operation) {
  NilCheck(B, Msg::BNil);
  NilCheck(X, Msg::XNil);
  if (B == this) ERaise(Msg::BSelf);
  if (X == this) ERaise(Msg::XSelf);
  if (FRows * FCols == 0) return;
  if (B->Complex() != FComplex) ERaise(Msg::BComplex);
  int n = 0;
  const TZundraType kind = PrepareSolve(Self(), ZundraType, n);
  if (B->Rows() != n) ERaise(IsBand(kind) ? Msg::BRowsCols : Msg::BRowsRows);
  // Each right-hand side becomes one contiguous row: a column in LAPACK's view.
  if (X == B)
    X->Transp();
  else
    X->Transp(B);
  RunSolve(Self(), X->Values(), X->Rows(), kind, Operation);
  X->Transp();
}

void TZundra::LUSolve(TVec* B, TVec* X, TZundraType ZundraType, TZundraOperation Operation) {
  NilCheck(B, Msg::BNil);
  NilCheck(X, Msg::XNil);
  if (Rows() * Cols() == 0) return;
  if (B->Complex() != Complex()) ERaise(Msg::BComplex);
  int n = 0;
  const TZundraType kind = PrepareSolve(this, ZundraType, n);
  if (B->Length() != n) ERaise(IsBand(kind) ? Msg::BLengthCols : Msg::BLengthRows);
  if (X != B) X->Copy(B);
  RunSolve(this, X->Values(), 1, kind, Operation);
}

void TZundra1::Inv(TZundraType ZundraType) {
  if (FRows * FCols == 0) return;
  if (FRows != FCols) ERaise(Msg::NotSquare);
  FLapackMessage.clear();
  FLapackInfo = 0;
  if (FAutoZundraType) ZundraType = DetectMatrixType(false);
  if (ZundraType > ztGeneral) ERaise(Msg::KindNotSupported);
  if (FComplex)
    InvCore<lapack_cplx>(Self(), ZundraType);
  else
    InvCore<double>(Self(), ZundraType);
}

void TZundra::Eig(TVec* Vec, TZundraType ZundraType) {
  NilCheck(Vec, Msg::VecNil);
  SetLapackMessage("");
  SetLapackInfo(0);
  if (Rows() * Cols() == 0) return;
  if (Rows() != Cols()) ERaise(Msg::NotSquare);
  if (AutoZundraType()) ZundraType = DetectMatrixType(false);
  if (ZundraType > ztGeneral) ERaise(Msg::KindNotSupported);
  if (Complex() && ZundraType == ztSymmetric) ERaise(Msg::ComplexSymmetricEig);
  if (Complex())
    EigCore<lapack_cplx>(this, Vec, ZundraType);
  else
    EigCore<double>(this, Vec, ZundraType);
}

void TZundra1::LQRSolve(TZundra* B, TZundra* X, TZundra* R, TZundraOperation Operation) {
  NilCheck(B, Msg::BNil);
  NilCheck(X, Msg::XNil);
  if (B == this || X == this) ERaise(Msg::LQRSelf);
  if (Operation == zoNone) {
    if (FRows != B->Rows()) ERaise(Msg::LQRRowsRows);
  } else if (FCols != B->Rows()) {
    ERaise(Msg::LQRColsRows);
  }
  if (FComplex != B->Complex()) ERaise(Msg::LQRComplex);
  const int len = std::max(FRows, FCols);
  const int solution = Operation == zoNone ? FCols : FRows;
  const int nrhs = B->Cols();
  if (X == B) {
    X->Resize(len, nrhs);
    X->Transp();
  } else {
    X->Resize(B, len, nrhs, true);
  }
  RunLQR(Self(), X->Values(), nrhs, R, Operation);
  X->Resize(nrhs, solution);
  X->Transp();
}

void TZundra::LQRSolve(TVec* B, TVec* X, TZundra* R, TZundraOperation Operation) {
  NilCheck(B, Msg::BNil);
  NilCheck(X, Msg::XNil);
  if (Operation == zoNone) {
    if (Rows() != B->Length()) ERaise(Msg::LQRRowsLength);
  } else if (Cols() != B->Length()) {
    ERaise(Msg::LQRColsLength);
  }
  if (Complex() != B->Complex()) ERaise(Msg::LQRComplex);
  const int len = std::max(Rows(), Cols());
  const int solution = Operation == zoNone ? Cols() : Rows();
  if (X == B)
    X->Resize(len, true);
  else
    X->Resize(B, len, true);
  RunLQR(this, X->Values(), 1, R, Operation);
  if (solution < len) X->Resize(solution, false);
}
