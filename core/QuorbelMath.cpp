// Element-wise math of the vector: arithmetic, scalar operations and fills, elementary functions,
// real/complex conversions and reordering. The loops are the block primitives of PellanArith.h and
// the vector math functions of VectorMath.h; this file holds the checks, the sizing and the choice of
// primitive for real, complex and mixed operands.
//
// Choices:
// - Every check that keeps an access inside the vectors runs always, whatever ConditionCheck says:
//   the lengths of two operands, negative indices and lengths, ranges beyond a vector, the complex
//   flag of a ranged operand. ConditionCheck switches off only the checks that cannot lead outside
//   the storage ("Self = Vec" and the like). Negative indices and lengths of ranged forms raise
//   instead of reaching the loop.
// - DotProd checks its real range: Index and VecIndex count, and Len -1 takes as many values as both
//   vectors hold from their indices.
// - PowerSpectrum runs its checks before it changes Self (an empty Vec still only makes Self real);
//   ConjMul refuses Self as a source always, before it sizes Self.
// - Rotate of an empty vector does nothing.
// - The ranged Abs and Mag write real magnitudes and raise "Complex = True" for a complex Self; the
//   ranged Sin, Cos and Reverse raise "Complex <> X.Complex" / "Vec.Complex <> Complex" for operands
//   of different kinds; Expj of a complex Omega raises "Omega.Complex := True" also in the whole form.
// - Replace matches |v - Value| <= Tol literally, so a NaN value never matches a finite Value.
// - Where a real vector turns complex in place (Offset and Scale by a complex number,
//   ExtendToComplex, Expj) its values go through one pooled temporary; the mixed-operand products,
//   sums and differences widen the real operand into one pooled temporary, as the family states.

#include "core/Quorbel.h"
#include "core/QuorbelPooled.h"
#include "platform/lapack/BlasDot.h"
#include "platform/lapack/Lapack.h"
#include "platform/lapack/VectorMath.h"
#include "platform/pellan/PellanArith.h"
#include "platform/pellan/PellanMove.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The threshold of the complex DivideVec: the square root of the smallest normal double (rounded up).
constexpr double kDivideVecThreshold = 7.458340731200208e-155;

// static_cast makes no runtime check, so the object passed in must really be a TVec; the TVecs,
// TVec0 and TVec1 methods reach the shared helpers through this cast.
TVec* AsVec(TVecs* V) { return static_cast<TVec*>(V); }

// Address of element Index of the vector's current kind.
double* At(TVec* V, int Index) { return V->Values() + static_cast<int64_t>(Index) * V->Width(); }
// Index counts complex elements, so it is valid only for a complex V; TCplx pointer arithmetic
// steps whole (re, im) pairs without the Width factor that At needs.
TCplx* CAt(TVec* V, int Index) { return V->CValues() + Index; }
// The sum is taken in 64 bits so a large Index plus Len cannot wrap. Example: Index 2, Len 3,
// Length 5 gives 5 > 5, false, so it fits; Len 4 gives 6 > 5, so it lies beyond.
bool Beyond(int Index, int Len, int Length) { return static_cast<int64_t>(Index) + Len > Length; }

// Dst := Real widened to complex (v, v).
void Widen(TVec* Real, TVec* Dst) {
  const int n = Real->Length();
  Dst->Size(n, true);
  // Passing the real values as both the real and the imaginary source is what gives (v, v): a
  // widened 3 becomes (3, 3), not (3, 0).
  nspzb2RealToCplx(Real->Values(), Real->Values(), Dst->CValues(), n);
}

// A real vector turned complex in place: Fill(values, complex values, n) writes the new values from
// a pooled copy of the old ones.
template <class F>
void TurnComplex(TVec* S, F Fill) {
  const int n = S->Length();
  TPooled<TVec> t;
  // Fill reads only from this copy, so it never depends on what Size leaves in S's storage once S
  // holds n complex values.
  t->Copy(S);
  S->Size(n, true);
  Fill(t->Values(), S->CValues(), n);
}

// Value k of a real vector turned complex becomes F(v).
template <class F>
void TurnComplexEach(TVec* S, F ToCplx) {
  TurnComplex(S, [&](const double* Src, TCplx* Dst, int N) {
    for (int k = 0; k < N; ++k) Dst[k] = ToCplx(Src[k]);
  });
}

enum TBinOp { boMul, boAdd, boSub };

// S := S op V for equal lengths; a real operand meeting a complex one is widened to (v, v).
void CombineInto(TVec* S, TVec* V, TBinOp Op) {
  // Both operands have n elements, which each caller checks before it gets here; only S is
  // written.
  const int n = S->Length();
  // For operands of one kind, addition and subtraction are element-wise on every double, so
  // DoubleCount covers both parts of a complex vector. Multiplication needs the complex primitive:
  // (1,2)*(3,4) is (-5,10), not (3,8).
  if (S->Complex() == V->Complex()) {
    if (Op == boMul && S->Complex())
      nspzbMpy2(V->CValues(), S->CValues(), n);
    else if (Op == boMul)
      nspdbMpy2(V->Values(), S->Values(), n);
    else if (Op == boAdd)
      nspdbAdd2(V->Values(), S->Values(), S->DoubleCount());
    else
      nspdbSub2(V->Values(), S->Values(), S->DoubleCount());
    return;
  }
  // With mixed kinds the real operand is widened to interleaved (v, v) pairs and the operation
  // runs on 2n plain doubles. Example: (2,3) times real 4 widens 4 to (4,4) and gives (8,12), the
  // complex product; adding gives (6,7).
  TPooled<TVec> t;
  const int64_t doubles = 2 * static_cast<int64_t>(n);
  // S is already complex, so it is updated in place against the widened V.
  if (S->Complex()) {
    Widen(V, t.Get());
    if (Op == boMul) nspdbMpy2(t->Values(), S->Values(), doubles);
    if (Op == boAdd) nspdbAdd2(t->Values(), S->Values(), doubles);
    if (Op == boSub) nspdbSub2(t->Values(), S->Values(), doubles);
  } else {
    // S's real values are saved in t before Size turns S complex; the three-operand primitives
    // then read from t and V and write into S.
    Widen(S, t.Get());
    S->Size(n, true);
    if (Op == boMul) nspdbMpy3(V->Values(), t->Values(), S->Values(), doubles);
    if (Op == boAdd) nspdbAdd3(V->Values(), t->Values(), S->Values(), doubles);
    // The widened S comes first here, while Mul and Add take V first, because a difference depends
    // on the order of its operands.
    if (Op == boSub) nspdbSub3(t->Values(), V->Values(), S->Values(), doubles);
  }
}

// y += alpha*x over n elements of one kind (BLAS level 1).
void Axpy(double* X, double* Y, int N, bool Complex, double Re, double Im) {
  // An empty range makes no BLAS call.
  if (N < 1) return;
  // BLAS routines take every argument by address, so the unit strides and N are passed as
  // pointers.
  const int one = 1;
  if (Complex) {
    // alpha is Re + i·Im; the real branch passes only Re, so Im has no effect on real vectors.
    const lapack_cplx alpha{Re, Im};
    zaxpy_(&N, &alpha, LapackCplx(X), &one, LapackCplx(Y), &one);
  } else {
    daxpy_(&N, &Re, X, &one, Y, &one);
  }
}

// Checks of the ranged two-operand forms, in their order; answers false for Len 0.
bool RangedChecks(TVec* S, TVec* V, int VecIndex, int Index, int Len, const char* NegativeMsg) {
  // The checks run in a fixed order. Len 0 returns false before any bound check, so an empty range
  // at any non-negative index passes. Example: Index 8, Len 0, Length 5 returns false without
  // raising.
  NilCheck(V, "Vec = nil");
  if (Len < 0 || Index < 0 || VecIndex < 0) ERaise(NegativeMsg);
  if (Len == 0) return false;
  if (Beyond(VecIndex, Len, V->Length())) ERaise("VecIndex + Len) > Vec.Length");
  if (Beyond(Index, Len, S->Length())) ERaise("(Index + Len) > Length");
  // Both ranges must be of one kind, so the ranged callers never widen an operand.
  if (S->Complex() != V->Complex()) ERaise("Complex <> Vec.Complex");
  if (S->ConditionCheck() && S == V) ERaise("Self = Vec");
  return true;
}

// Shared by the ranged Mul, Add, Sub and ConjMul and by the range checks of Abs and Mag.
constexpr const char* kRangedNegative = "(Len <= 0) or (Index < 0) or (VecIndex < 0)";

// Checks of the one-operand ranged forms; answers false for Len 0.
bool OwnRange(TVec* S, int Index, int Len, const char* BeyondMsg) {
  if (Len < 0 || Index < 0) ERaise("(Len <= 0) or (Index < 0)");
  // Len 0 returns before the bound check, so an empty range at any non-negative Index is accepted.
  if (Len == 0) return false;
  if (Beyond(Index, Len, S->Length())) ERaise(BeyondMsg);
  return true;
}

// Len of a dot product after its checks: -1 takes what both hold from their indices.
int DotLength(TVec* S, TVec* V, int VecIndex, int Index, int Len) {
  NilCheck(V, "Vec = nil");
  const int shorter = std::min(V->Length(), S->Length());
  if (Len == -1) {
    // Example: V length 10, S length 6, VecIndex 7, Index 1 gives min(3, 5) = 3, so Len becomes 3.
    // With VecIndex 12 the difference is -2, which the clamp turns into 0.
    const int64_t left = std::min(static_cast<int64_t>(V->Length()) - VecIndex, static_cast<int64_t>(S->Length()) - Index);
    Len = static_cast<int>(std::clamp<int64_t>(left, 0, shorter));
  }
  // An explicit Len may not exceed the shorter vector, even where both ranges would fit.
  if (Len < 0 || Len > shorter) ERaise("not CheckRange(0,ALength,Min(Vec.Length,Length))");
  // Len 0 returns before the index checks, so negative indices with an empty range do not raise.
  if (Len < 1) return Len;
  if (Index < 0 || VecIndex < 0) ERaise("(Index < 0) or (VecIndex < 0)");
  if (Beyond(VecIndex, Len, V->Length())) ERaise("VecIndex + Len) > Vec.Length");
  if (Beyond(Index, Len, S->Length())) ERaise("(Index + Len) > Length");
  return Len;
}

// Value Index+k := Offset + Step*k for k < Len ((.., 0) when complex).
void RampFill(TVec* S, double Offset, double Step, int Index, int Len) {
  if (S->Complex()) {
    TCplx* v = CAt(S, Index);
    // Each value is computed as Offset + Step*k rather than by repeated addition, so rounding does
    // not build up along the range. Example: Offset 1, Step 0.5 gives 1, 1.5, 2, each with
    // imaginary part 0.
    for (int k = 0; k < Len; ++k) v[k] = {Offset + Step * k, 0.0};
  } else {
    double* v = At(S, Index);
    for (int k = 0; k < Len; ++k) v[k] = Offset + Step * k;
  }
}

// Complex sine (Cosine clear) or cosine of N values; Dst may be Src.
void CplxSinCos(const TCplx* Src, TCplx* Dst, int N, bool Cosine) {
  TPooled<TVec> a, b;
  double *x, *y, *s, *c, *ch, *sh, *unused1, *unused2;
  // Six work arrays of N doubles come from the two pooled vectors.
  a->WorkAreas(N, N, N, N, x, y, s, c);
  b->WorkAreas(N, N, 0, 0, ch, sh, unused1, unused2);
  // Src is split into x and y before Dst is written and every later read uses the work arrays;
  // this is what lets Dst be Src.
  nspzbCplxTo2Real(Src, x, y, N);
  VDSINCOS(N, x, s, c);
  VDCOSH(N, y, ch);
  VDSINH(N, y, sh);
  if (Cosine) {
    // cos(x+iy) = cos x·cosh y − i·sin x·sinh y.
    for (int k = 0; k < N; ++k) Dst[k] = {c[k] * ch[k], -(s[k] * sh[k])};
  } else {
    // sin(x+iy) = sin x·cosh y + i·cos x·sinh y.
    for (int k = 0; k < N; ++k) Dst[k] = {s[k] * ch[k], c[k] * sh[k]};
  }
}

// Complex tangent (sin 2x + i sinh 2y) / (cos 2x + cosh 2y) of N values; Dst may be Src.
void CplxTan(const TCplx* Src, TCplx* Dst, int N) {
  TPooled<TVec> a, b;
  double *x, *y, *s, *c, *ch, *sh, *unused1, *unused2;
  a->WorkAreas(N, N, N, N, x, y, s, c);
  b->WorkAreas(N, N, 0, 0, ch, sh, unused1, unused2);
  nspzbCplxTo2Real(Src, x, y, N);
  // x and y are doubled in place, so every later call works on 2x and 2y.
  nspdbMpy1(2.0, x, N);
  nspdbMpy1(2.0, y, N);
  VDSINCOS(N, x, s, c);
  VDCOSH(N, y, ch);
  VDSINH(N, y, sh);
  // ch becomes the denominator cos 2x + cosh 2y.
  nspdbAdd2(c, ch, N);
  // The reciprocal is taken once and used for both parts. Check: for x = 0 the result is i·sinh
  // 2y/(1 + cosh 2y) = i·tanh y.
  VDINV(N, ch, ch);
  for (int k = 0; k < N; ++k) Dst[k] = {s[k] * ch[k], sh[k] * ch[k]};
}

// Dst[k] := (cos w, sin w) of N real angles.
void ExpjInto(const double* Omega, TCplx* Dst, int N) {
  TPooled<TVec> t;
  double *s, *c, *unused1, *unused2;
  t->WorkAreas(N, N, 0, 0, s, c, unused1, unused2);
  VDSINCOS(N, Omega, s, c);
  // Cosines become the real parts and sines the imaginary parts. Example: w = 0 gives (1, 0).
  nspzb2RealToCplx(c, s, Dst, N);
}

template <class E>
void RotateValues(E* V, int N, int Offset) {
  // b is the number of places to rotate right, reduced modulo N; N must be positive, and Rotate
  // checks this. Negating in 64 bits keeps the smallest int from overflowing.
  int64_t b = (Offset < 0 ? -static_cast<int64_t>(Offset) : Offset) % N;
  // A left rotation by |Offset| is a right rotation by N − |Offset|. Example: N 5, Offset −2 gives
  // b 3, so [a b c d e] becomes [c d e a b].
  if (Offset < 0) b = (N - b) % N;
  if (b == 0) return;
  // The last b elements move to the front. Example: N 5, Offset 2 (or 7) gives [d e a b c].
  std::rotate(V, V + (N - b), V + N);
}

}  // namespace

// --- Arithmetic between vectors -----------------------------------------------------------------------

void TVecs::Mul(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Length() != Vec->Length()) ERaise("Length <> Vec.Length");
  // The self check here runs whatever ConditionCheck says.
  if (Vec == this) ERaise("Self = Vec");
  // The kinds may differ; CombineInto widens the real operand.
  CombineInto(AsVec(this), Vec, boMul);
}

void TVec::Mul(TVec* Vec1, TVec* Vec2) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Length() != Vec2->Length()) ERaise("Vec1.Length <> Vec2.Length");
  if (Vec1 == this || Vec2 == this) ERaise("(Self = Vec1) or (Self = Vec2)");
  const int n = Vec1->Length();
  // The result is complex when either operand is.
  Size(n, Vec1->Complex() || Vec2->Complex());
  if (Vec1->Complex() == Vec2->Complex()) {
    if (Complex())
      nspzbMpy3(Vec1->CValues(), Vec2->CValues(), CValues(), n);
    else
      nspdbMpy3(Vec1->Values(), Vec2->Values(), Values(), n);
    return;
  }
  TPooled<TVec> t;
  TVec* cplx = Vec1->Complex() ? Vec1 : Vec2;
  // Example: Vec1 real [2] and Vec2 complex [(1,3)]: 2 widens to (2,2), and the 2n doubles
  // multiply to (2,6).
  Widen(Vec1->Complex() ? Vec2 : Vec1, t.Get());
  nspdbMpy3(cplx->Values(), t->Values(), Values(), 2 * static_cast<int64_t>(n));
}

void TVec0::Mul(TVec* Vec, int VecIndex, int Index, int Len) {
  TVec* self = AsVec(this);
  // RangedChecks requires one kind for both ranges, so no widening is needed and Self is not
  // resized.
  if (!RangedChecks(self, Vec, VecIndex, Index, Len, kRangedNegative)) return;
  if (Complex())
    nspzbMpy2(CAt(Vec, VecIndex), CAt(self, Index), Len);
  else
    nspdbMpy2(At(Vec, VecIndex), At(self, Index), Len);
}

void TVec1::Mul(TVec* Vec1, TVec* Vec2, int Vec1Index, int Vec2Index, int Index, int Len) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Len < 0 || Index < 0 || Vec1Index < 0 || Vec2Index < 0)
    ERaise("(Len <= 0) or (Index < 0) or (Vec1Index < 0) or (Vec2Index < 0)");
  // Len 0 returns after the negative checks but before the bound checks.
  if (Len == 0) return;
  if (Beyond(Vec1Index, Len, Vec1->Length())) ERaise("(Vec1Index + Len) > Vec1.Length");
  if (Beyond(Vec2Index, Len, Vec2->Length())) ERaise("(Vec2Index + Len) > Vec2.Length");
  if (Beyond(Index, Len, Length())) ERaise("(Index + Len) > Length");
  if (Vec1->Complex() != Vec2->Complex()) ERaise("Vec1.Complex  <> Vec2.Complex");
  if (Complex() != Vec1->Complex()) ERaise("Complex <> Vec1.Complex");
  // All three vectors are of one kind; Self keeps its length, and only the range is written.
  if (ConditionCheck() && (Vec1 == this || Vec2 == this)) ERaise("(Self = Vec1) or (Self = Vec2)");
  TVec* self = AsVec(this);
  if (Complex())
    nspzbMpy3(CAt(Vec1, Vec1Index), CAt(Vec2, Vec2Index), CAt(self, Index), Len);
  else
    nspdbMpy3(At(Vec1, Vec1Index), At(Vec2, Vec2Index), At(self, Index), Len);
}

void TVecs::Add(TVec* Vec, double Re, double Im) {
  NilCheck(Vec, "Vec = nil");
  if (ConditionCheck() && Vec == this) ERaise("TVec.Add: Self = Vec");
  if (Vec->Length() != Length()) ERaise("Vec.Length <> Length");
  // A factor of exactly 1 takes the plain sum, which also accepts mixed kinds. Any other factor
  // requires one kind and goes through axpy: Add(V, 2, 0) gives Self := Self + 2·V.
  if (Re == 1 && Im == 0) {
    CombineInto(AsVec(this), Vec, boAdd);
    return;
  }
  if (Vec->Complex() != Complex()) ERaise("TVec.Add: Vec.Complex <> Complex");
  Axpy(Vec->Values(), Values(), Length(), Complex(), Re, Im);
}

void TVec::Add(TVec* Vec1, TVec* Vec2) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Length() != Vec2->Length()) ERaise("Vec1.Length <> Vec2.Length");
  // Without widening, both operands must be of one kind.
  if (Vec1->Complex() != Vec2->Complex()) ERaise("Vec1.Complex <> Vec2.Complex");
  if (Vec1 == this || Vec2 == this) ERaise("(Self = Vec1) or (Self = Vec2)");
  Size(Vec1->Length(), Vec1->Complex());
  // DoubleCount is read after Size, so for complex operands it covers both parts.
  nspdbAdd3(Vec1->Values(), Vec2->Values(), Values(), this->DoubleCount());
}

void TVec0::Add(TVec* Vec, int VecIndex, int Index, int Len, double Re, double Im) {
  TVec* self = AsVec(this);
  if (!RangedChecks(self, Vec, VecIndex, Index, Len, kRangedNegative)) return;
  // The unit factor adds Len·Width doubles directly; otherwise Axpy counts Len elements of the
  // range's kind.
  if (Re == 1 && Im == 0)
    nspdbAdd2(At(Vec, VecIndex), At(self, Index), static_cast<int64_t>(Len) * self->Width());
  else
    Axpy(At(Vec, VecIndex), At(self, Index), Len, Complex(), Re, Im);
}

void TVecs::Sub(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Length() != Length()) ERaise("Vec.Length <> Length");
  if (Vec == this) ERaise("Vec = Src");
  CombineInto(AsVec(this), Vec, boSub);
}

void TVec::Sub(TVec* Vec1, TVec* Vec2) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Length() != Vec2->Length()) ERaise("Vec1.Length <> Vec2.Length");
  if (Vec1->Complex() != Vec2->Complex()) ERaise("Vec1.Complex  <> Vec2.Complex");
  if (Vec1 == this || Vec2 == this) ERaise("(Self = Vec1) or (Self = Vec2)");
  Size(Vec1->Length(), Vec1->Complex());
  nspdbSub3(Vec1->Values(), Vec2->Values(), Values(), this->DoubleCount());
}

void TVec0::Sub(TVec* Vec, int VecIndex, int Index, int Len) {
  TVec* self = AsVec(this);
  if (!RangedChecks(self, Vec, VecIndex, Index, Len, kRangedNegative)) return;
  // RangedChecks has made both kinds equal, so subtracting Len·Width doubles handles real and
  // complex ranges alike.
  nspdbSub2(At(Vec, VecIndex), At(self, Index), static_cast<int64_t>(Len) * self->Width());
}

void TVec::ConjMul(TVec* Vec1, TVec* Vec2) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Length() != Vec2->Length()) ERaise("Vec1.Length <> Vec2.Length");
  if (Vec1 == this || Vec2 == this) ERaise("(Self = Vec1) or (Self = Vec2)");
  // A real Vec2 is its own conjugate, so the result is a plain product.
  if (!Vec2->Complex()) {
    Mul(Vec1, Vec2);
    return;
  }
  // Self := conj(Vec2), then Self *= Vec1, giving Vec1·conj(Vec2). Example: Vec1 (1,2), Vec2
  // (3,4): conj gives (3,−4) and the product is (11,2). A real Vec1 is widened by CombineInto.
  Size(Vec2->Length(), true);
  nspzbConj2(Vec2->CValues(), CValues(), Length());
  TVecs::Mul(Vec1);
}

void TVec0::ConjMul(TVec* Vec, int VecIndex, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  if (Len < 0 || Index < 0 || VecIndex < 0) ERaise(kRangedNegative);
  if (Len == 0) return;
  if (Beyond(VecIndex, Len, Vec->Length())) ERaise("VecIndex+Len > Vec.Length");
  // Only Vec's range is bounds-checked here; the ranged Mul checks Self's range and the kinds.
  if (!Vec->Complex()) {
    Mul(Vec, VecIndex, Index, Len);
    return;
  }
  TCplx* range = CAt(Vec, VecIndex);
  // The source range is conjugated in place, so Vec is written to. restore conjugates it a second
  // time, and two conjugations give back Vec's own values.
  nspzbConj1(range, Len);
  TScopeExit restore([&] { nspzbConj1(range, Len); });
  Mul(Vec, VecIndex, Index, Len);
}

void TVecs::Divide(TVec* Vec, double Threshold) {
  NilCheck(Vec, "Vec = nil");
  if (Length() != Vec->Length()) ERaise("TVec.Divide: Length <> Vec.Length");
  if (Vec == this) ERaise("TVec.Divide: Self = Vec");
  TPooled<TVec> t;
  // Dividing is multiplying by the thresholded inverse held in the pooled t, so mixed kinds work
  // through CombineInto's widening.
  t->Inv(Vec, Threshold);
  CombineInto(AsVec(this), t.Get(), boMul);
}

void TVec::Divide(TVec* Vec1, TVec* Vec2, double Threshold) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (Vec1->Length() != Vec2->Length()) ERaise("Vec1.Length <> Vec2.Length");
  if (Vec1->Complex() != Vec2->Complex()) ERaise("Vec1.Complex  <> Vec2.Complex");
  if (Vec1 == this || Vec2 == this) ERaise("(Self = Vec1) or (Self = Vec2)");
  TPooled<TVec> t;
  t->Inv(Vec2, Threshold);
  // Mul sizes Self to Vec1's length and kind.
  Mul(Vec1, t.Get());
}

void TVec0::DivideVec(TVec* Num, TVec* Den) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  if (Num->Length() != Den->Length()) ERaise("Num.Length <> Den.Length");
  if (Num->Complex() != Den->Complex()) ERaise("Num.Complex  <> Den.Complex");
  if (ConditionCheck() && (Num == this || Den == this)) ERaise("(Self = Num) or (Self = Den)");
  const int n = Num->Length();
  Size(n, Num->Complex());
  if (Complex()) {
    // The inverse of Den is written into Self first and then multiplied by Num, with the fixed
    // threshold. The real branch divides directly and uses no threshold.
    nspzbInvThresh2(Den->CValues(), CValues(), n, kDivideVecThreshold);
    nspzbMpy2(Num->CValues(), CValues(), n);
  } else {
    VDDIV(n, Num->Values(), Den->Values(), Values());
  }
}

void TVec1::DivideVec(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Length() != Length()) ERaise("Vec.Length <> Length");
  if (Vec->Complex() != Complex()) ERaise("Vec.Complex  <> Complex");
  if (ConditionCheck() && Vec == this) ERaise("(Self = Vec)");
  const int n = Length();
  if (!Complex()) {
    // The real values are divided in place, Self := Self / Vec.
    VDDIV(n, Values(), Vec->Values(), Values());
    return;
  }
  TPooled<TVec> t;
  t->Size(n, true);
  nspzbInvThresh2(Vec->CValues(), t->CValues(), n, kDivideVecThreshold);
  nspzbMpy2(t->CValues(), CValues(), n);
}

double TVec0::DotProd(TVec* Vec, int VecIndex, int Index, int Len) {
  TVec* self = AsVec(this);
  const int n = DotLength(self, Vec, VecIndex, Index, Len);
  // An empty range returns NaN before the kind check, so complex vectors with nothing to multiply
  // still give NaN.
  if (n < 1) return NAN;
  if (Vec->Complex() || Complex()) ERaise("Vec.Complex or Self.Complex");
  return nspdDotProd(At(self, Index), At(Vec, VecIndex), n);
}

void TVecs::DotProd(TVec* Vec, TCplx& Z, bool Conj, int VecIndex, int Index, int Len) {
  TVec* self = AsVec(this);
  const int n = DotLength(self, Vec, VecIndex, Index, Len);
  // At least one operand must be complex. This check comes before the empty-range return, so an
  // empty range still needs a complex operand and then gives zero.
  if (!(Vec->Complex() || Complex())) ERaise("not (Vec.Complex or Complex)");
  if (n < 1) {
    Z = C_ZERO;
    return;
  }
  if (Vec->Complex() && Complex()) {
    if (Conj) {
      const int one = 1;
      // ZDOTC conjugates its first vector, which here is Vec, so Z = Σ conj(Vec[k])·Self[k].
      const lapack_cplx r = ZDOTC(n, LapackCplx(CAt(Vec, VecIndex)), one, LapackCplx(CAt(self, Index)), one);
      Z = {r.re, r.im};
    } else {
      Z = nspzDotProd(CAt(self, Index), CAt(Vec, VecIndex), n);
    }
    return;
  }
  // The only conjugated form supported is the one with both vectors complex.
  if (Conj) ERaise("Operation not supported: Conj(complex vector)*(real vector)!");
  if (Complex())
    Z = nspzdDotProd(CAt(self, Index), At(Vec, VecIndex), n);
  else
    Z = nspdzDotProd(At(self, Index), CAt(Vec, VecIndex), n);
}

// --- Scalar operations and fills ---------------------------------------------------------------------

void TVecs::Offset(double X) {
  // A complex vector gets X added to its real parts only.
  if (Complex())
    nspzbAdd1({X, 0.0}, CValues(), Length());
  else
    nspdbAdd1(X, Values(), Length());
}

void TVec::Offset(const TCplx& Z) {
  if (Complex()) {
    nspzbAdd1(Z, CValues(), Length());
    return;
  }
  // A real vector becomes complex. Example: v = 2 with Z = (1,3) gives (3,3).
  TurnComplexEach(this, [Z](double v) { return TCplx{v + Z.Re, Z.Im}; });
}

void TVec1::Offset(double X, int Index, int Len) {
  TVec* self = AsVec(this);
  if (!OwnRange(self, Index, Len, "(Index + Len) > Length")) return;
  // Len·Width doubles are offset, so a complex range gets X on both parts: (1,2) offset by 5
  // becomes (6,7).
  nspdbAdd1(X, At(self, Index), static_cast<int64_t>(Len) * self->Width());
}

void TVec0::Offset(const TCplx& Z, int Index, int Len) {
  TVec* self = AsVec(this);
  if (!OwnRange(self, Index, Len, "(Index + Len) > Length")) return;
  // A real Self takes only Z.Re and stays real.
  if (Complex())
    nspzbAdd1(Z, CAt(self, Index), Len);
  else
    nspdbAdd1(Z.Re, At(self, Index), Len);
}

void TVecs::Scale(double X) {
  if (X == 1) return;
  // DoubleCount covers both parts, so a complex value is scaled by the real X.
  nspdbMpy1(X, Values(), DoubleCount());
}

void TVec::Scale(const TCplx& Z) {
  if (Complex()) {
    // A unit factor leaves the values as they are and skips the loop.
    if (Z.Re == 1 && Z.Im == 0) return;
    nspzbMpy1(Z, CValues(), Length());
    return;
  }
  // A real vector becomes complex: v turns into (v·Re, v·Im).
  TurnComplexEach(this, [Z](double v) { return TCplx{v * Z.Re, v * Z.Im}; });
}

void TVec1::Scale(double X, int Index, int Len) {
  if (Len == 0) return;
  TVec* self = AsVec(this);
  // Len 0 has already returned, so OwnRange's false result cannot occur here; it only raises.
  OwnRange(self, Index, Len, "Index+Len > Length");
  nspdbMpy1(X, At(self, Index), static_cast<int64_t>(Len) * self->Width());
}

void TVec0::Scale(const TCplx& Z, int Index, int Len) {
  if (Len == 0) return;
  TVec* self = AsVec(this);
  OwnRange(self, Index, Len, "Index+Len > Length");
  // A real Self takes only Z.Re and stays real.
  if (Complex())
    nspzbMpy1(Z, CAt(self, Index), Len);
  else
    nspdbMpy1(Z.Re, At(self, Index), Len);
}

// Scaling by −1 negates both parts of a complex value, so z becomes −z.
void TVecs::Sign() { Scale(-1.0); }

void TVecs::Inv(double Threshold) {
  if (Complex())
    nspzbInvThresh1(CValues(), Length(), std::sqrt(Threshold));
  else
    nspdbInvThresh1(Values(), Length(), Threshold);
}

void TVec::Inv(TVec* Vec, double Threshold) {
  NilCheck(Vec, "Vec = nil");
  // Self takes Vec's length and kind, as the test of Complex() below relies on. Unlike the
  // in-place Inv, Threshold is passed here unchanged for complex values.
  Size(Vec);
  if (Complex())
    nspzbInvThresh2(Vec->CValues(), CValues(), Length(), Threshold);
  else
    nspdbInvThresh2(Vec->Values(), Values(), Length(), Threshold);
}

void TVecs::SetVal(double X) {
  // For a complex vector, every element becomes (X, 0).
  if (Complex())
    nspzbSet({X, 0.0}, CValues(), Length());
  else
    nspdbSet(X, Values(), Length());
}

void TVec0::SetVal(const TCplx& Z) {
  if (Complex())
    nspzbSet(Z, CValues(), Length());
  else
    nspdbSet(Z.Re, Values(), Length());
}

void TVec1::SetVal(double X, int Index, int Len) {
  // An empty range or a negative Index returns quietly instead of raising.
  if (Len <= 0 || Index < 0) return;
  if (Beyond(Index, Len, Length())) ERaise("Index+Len > Length");
  TVec* self = AsVec(this);
  if (Complex())
    nspzbSet({X, 0.0}, CAt(self, Index), Len);
  else
    nspdbSet(X, At(self, Index), Len);
}

void TVec::SetVal(const TCplx& Z, int Index, int Len) {
  if (Len <= 0 || Index < 0) return;
  if (Beyond(Index, Len, Length())) ERaise("Index+Len > Length");
  if (Complex())
    nspzbSet(Z, CAt(this, Index), Len);
  else
    nspdbSet(Z.Re, At(this, Index), Len);
}

// DoubleCount zeroes both parts of complex values.
void TVecs::SetZero() { nspdbZero(Values(), DoubleCount()); }

void TVec::SetZero(int Index, int Len) {
  if (Len <= 0 || Index < 0) return;
  if (Beyond(Index, Len, Length())) ERaise("Len + Index > Length");
  // The range counts elements, so Len·Width doubles are zeroed.
  nspdbZero(At(this, Index), static_cast<int64_t>(Len) * Width());
}

// The values become 0, 1, 2, … Length − 1.
void TVecs::Ramp() { RampFill(AsVec(this), 0.0, 1.0, 0, Length()); }

void TVec1::Ramp(double Offset, double Step) { RampFill(AsVec(this), Offset, Step, 0, Length()); }

void TVec0::Ramp(double Offset, double Step, int Index, int Len) {
  if (Len <= 0 || Index < 0) return;
  if (Beyond(Index, Len, Length())) ERaise("Index+Len > fLength");
  RampFill(AsVec(this), Offset, Step, Index, Len);
}

// --- Elementary functions -------------------------------------------------------------------------

void TVecs::Abs(int Index, int Len) {
  if (Complex()) {
    // A complex Self can only be done whole; any other range raises.
    if (Index != 0 || (Len != -1 && Len != Length())) ERaise("Vec.Complex <> Complex");
    TPooled<TVec> t;
    // The magnitudes are built in a pooled vector and copied back, so Self ends real.
    t->Mag(AsVec(this));
    Copy(t.Get());
    return;
  }
  // Len −1 means to the end. Example: Length 5, Index 2 gives 3; Index 5 gives 0, so nothing is
  // done; Index 7 gives −2, which raises below.
  if (Len == -1) Len = static_cast<int>(std::max<int64_t>(static_cast<int64_t>(Length()) - Index, -2));
  if (Len < 0 || Index < 0) ERaise("(Len < 0) or (Index < 0)");
  if (Beyond(Index, Len, Length())) ERaise("(Index + Len) > Length");
  nspdbAbs1(At(AsVec(this), Index), Len);
}

void TVec::Abs(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec == this) ERaise("Self = Vec");
  // A complex source gives its magnitudes, and Self becomes real.
  if (Vec->Complex()) {
    Mag(Vec);
    return;
  }
  Size(Vec->Length(), false);
  nspdbAbs2(Vec->Values(), Values(), Length());
}

void TVecs::Mag(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (!Vec->Complex()) ERaise("Complex = False");
  if (Vec == this) ERaise("Self = Vec");
  // Self becomes real and takes Vec's length.
  Size(Vec->Length(), false);
  nspzbMag(Vec->CValues(), Values(), Length());
}

namespace {

// Checks of the ranged Abs and Mag, in their order; answers false for Len 0.
bool MagRangeChecks(TVec* S, TVec* Vec, int VecIndex, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  // An empty Vec raises only when ConditionCheck is on.
  if (S->ConditionCheck() && Vec->Length() == 0) ERaise("Vec.Length = 0");
  // The bound checks come before the negative checks here. A negative Len makes the sum smaller,
  // so it passes them and then raises below.
  if (Beyond(VecIndex, Len, Vec->Length())) ERaise("VecIndex + Len) > Vec.Length");
  if (Beyond(Index, Len, S->Length())) ERaise("(Index + Len) > Length");
  if (Len < 0 || Index < 0 || VecIndex < 0) ERaise(kRangedNegative);
  if (Len == 0) return false;
  if (S->ConditionCheck() && S == Vec) ERaise("Self = Vec");
  // Self receives real magnitudes, so it must be real.
  if (S->Complex()) ERaise("Complex = True");
  return true;
}

}  // namespace

void TVec::Abs(TVec* Vec, int VecIndex, int Index, int Len) {
  if (!MagRangeChecks(this, Vec, VecIndex, Index, Len)) return;
  // A real source gives absolute values, a complex one gives magnitudes.
  if (Vec->Complex())
    nspzbMag(CAt(Vec, VecIndex), At(this, Index), Len);
  else
    nspdbAbs2(At(Vec, VecIndex), At(this, Index), Len);
}

void TVec::Mag(TVec* Vec, int VecIndex, int Index, int Len) {
  if (!MagRangeChecks(this, Vec, VecIndex, Index, Len)) return;
  // Unlike the ranged Abs, the ranged Mag refuses a real source.
  if (!Vec->Complex()) ERaise("Vec.Complex = False");
  nspzbMag(CAt(Vec, VecIndex), At(this, Index), Len);
}

void TVecs::Sqr() {
  if (Complex())
    nspzbSqr1(CValues(), Length());
  else
    nspdbSqr1(Values(), Length());
}

void TVec::Sqr(TVec* Vec, int VecIndex, int Index, int Len) {
  // Both ranges must be of one kind.
  if (!RangedChecks(this, Vec, VecIndex, Index, Len, "(Len < 0) or (Index < 0) or (VecIndex < 0)")) return;
  if (Complex())
    nspzbSqr2(CAt(Vec, VecIndex), CAt(this, Index), Len);
  else
    nspdbSqr2(At(Vec, VecIndex), At(this, Index), Len);
}

void TVecs::Sqrt() {
  if (Complex())
    nspzbSqrt1(CValues(), Length());
  else
    VDSQRT(Length(), Values(), Values());
}

void TVec::Sqrt(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  // Self takes X's length and kind.
  Size(Vec);
  if (Complex())
    nspzbSqrt2(Vec->CValues(), CValues(), Length());
  else
    VDSQRT(Length(), Vec->Values(), Values());
}

void TVecs::Exp() {
  if (!Complex()) {
    VDEXP(Length(), Values(), Values());
    return;
  }
  TCplx* v = CValues();
  // ::Exp names the function at global scope; unqualified, the name would find this member first.
  for (int k = 0; k < Length(); ++k) v[k] = ::Exp(v[k]);
}

void TVecs::Ln() {
  if (!Complex()) {
    VDLN(Length(), Values(), Values());
    return;
  }
  TPooled<TVec> amp, phase;
  // ln z = ln|z| + i·arg z: the amplitude is logged and the phase becomes the imaginary part.
  // Example: (0,1) has amplitude 1 and phase π/2, so the result is (0, π/2).
  CartToPolar(amp.Get(), phase.Get());
  amp->Ln();
  RealToCplx(amp.Get(), phase.Get());
}

void TVec0::Log10() {
  if (!Complex()) {
    VDLOG10(Length(), Values(), Values());
    return;
  }
  Ln();
  // Scale(double) scales both parts, which matches log10 z = ln z / ln 10.
  Scale(1.0 / LN10);
}

void TVec0::LogN(double N) {
  // Both kinds go through Ln. Example: N 2 scales by 1/ln 2, about 1.4427.
  if (N == 0 || std::isnan(N)) ERaise("N = 0");
  Ln();
  Scale(1.0 / std::log(N));
}

void TVec0::Sin() {
  if (Complex())
    CplxSinCos(CValues(), CValues(), Length(), false);
  else
    VDSIN(Length(), Values(), Values());
}

void TVec0::Cos() {
  if (Complex())
    CplxSinCos(CValues(), CValues(), Length(), true);
  else
    VDCOS(Length(), Values(), Values());
}

void TVec0::Tan() {
  if (Complex())
    CplxTan(CValues(), CValues(), Length());
  else
    VDTAN(Length(), Values(), Values());
}

void TVec::Sin(TVec* X) {
  NilCheck(X, "X = nil");
  // Self takes X's length and kind.
  Size(X);
  if (Complex())
    CplxSinCos(X->CValues(), CValues(), Length(), false);
  else
    VDSIN(Length(), X->Values(), Values());
}

void TVec::Tan(TVec* X) {
  NilCheck(X, "X = nil");
  Size(X);
  if (Complex())
    CplxTan(X->CValues(), CValues(), Length());
  else
    VDTAN(Length(), X->Values(), Values());
}

namespace {

// Ranged sine or cosine of X into S.
void RangedSinCos(TVec* S, TVec* X, int XIndex, int Index, int Len, bool Cosine) {
  NilCheck(X, "X = nil");
  // A negative index or an empty or negative Len returns quietly.
  if (XIndex < 0 || Index < 0 || Len <= 0) return;
  if (Beyond(XIndex, Len, X->Length())) ERaise("XIndex + Len) > X.Length");
  if (Beyond(Index, Len, S->Length())) ERaise("(Index + Len) > Length");
  if (S->Complex() != X->Complex()) ERaise("Complex <> X.Complex");
  if (S->Complex())
    CplxSinCos(CAt(X, XIndex), CAt(S, Index), Len, Cosine);
  else if (Cosine)
    VDCOS(Len, At(X, XIndex), At(S, Index));
  else
    VDSIN(Len, At(X, XIndex), At(S, Index));
}

}  // namespace

void TVec::Sin(TVec* X, int XIndex, int Index, int Len) { RangedSinCos(this, X, XIndex, Index, Len, false); }

void TVec::Cos(TVec* X, int XIndex, int Index, int Len) { RangedSinCos(this, X, XIndex, Index, Len, true); }

void TVec::Expj() {
  if (Complex()) ERaise("Complex = True");
  // Each angle w becomes (cos w, sin w). Example: [0] becomes [(1,0)].
  TurnComplex(this, ExpjInto);
}

void TVec::Expj(TVec* Omega) {
  NilCheck(Omega, "Omega = nil");
  if (Omega == this) ERaise("Self = Omega");
  if (Omega->Complex()) ERaise("Omega.Complex := True");
  // Self becomes complex with Omega's length.
  Size(Omega->Length(), true);
  ExpjInto(Omega->Values(), CValues(), Length());
}

void TVec::Expj(TVec* Omega, int OmegaIndex, int Index, int Len) {
  NilCheck(Omega, "Omega = nil");
  if (Omega == this) ERaise("Self = Omega");
  if (OmegaIndex < 0 || Index < 0 || Len <= 0) return;
  if (Beyond(OmegaIndex, Len, Omega->Length())) ERaise("OmegaIndex + Len) > Omega.Length");
  if (Beyond(Index, Len, Length())) ERaise("(Index + Len) > Length");
  if (Omega->Complex()) ERaise("Omega.Complex := True");
  // Self must already be complex and keeps its length; only the range is written.
  if (!Complex()) ERaise("Complex = False");
  ExpjInto(At(Omega, OmegaIndex), CAt(this, Index), Len);
}

// --- Real and complex conversions ----------------------------------------------------------------------

void TVecs::Conj() {
  // A real vector is left unchanged.
  if (Complex()) nspzbConj1(CValues(), Length());
}

void TVecs::RealPart(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec == this) ERaise("Self = Vec");
  if (!Vec->Complex()) {
    // A real Vec is copied, so Self ends as Vec's copy.
    Copy(Vec);
    return;
  }
  Size(Vec->Length(), false);
  nspzbReal(Vec->CValues(), Values(), Length());
}

namespace {

// Checks of the conversions that take a complex Vec into a real Self.
void ComplexSourceChecks(TVecs* S, TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  // A real Vec raises here.
  if (!Vec->Complex()) ERaise("Vec.Complex = False");
  if (Vec == S) ERaise("Self = Vec");
}

}  // namespace

void TVecs::ImagPart(TVec* Vec) {
  ComplexSourceChecks(this, Vec);
  Size(Vec->Length(), false);
  nspzbImag(Vec->CValues(), Values(), Length());
}

void TVecs::PhaseSpectrum(TVec* Vec) {
  ComplexSourceChecks(this, Vec);
  Size(Vec->Length(), false);
  nspzbPhase(Vec->CValues(), Values(), Length());
}

void TVecs::PowerSpectrum(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Length() == 0) {
    SetComplex(false);
    return;
  }
  ComplexSourceChecks(this, Vec);
  Size(Vec->Length(), false);
  nspzbPowerSpectr(Vec->CValues(), Values(), Length());
}

void TVecs::CartToPolar(TVec* AmpVec, TVec* PhaseVec) {
  NilCheck(AmpVec, "AmpVec = nil");
  NilCheck(PhaseVec, "PhaseVec = nil");
  // An empty real Self is accepted and gives two empty real vectors.
  if (!Complex() && Length() > 0) ERaise("TVec.CartToPolar: Not complex!");
  if (AmpVec == this || PhaseVec == this) ERaise("(Self = AmpVec) or (Self = PhaseVec)");
  const int n = Length();
  AmpVec->Size(n, false);
  PhaseVec->Size(n, false);
  if (n > 0) nspzbCartToPolar(CValues(), AmpVec->Values(), PhaseVec->Values(), n);
}

void TVecs::CplxToReal(TVec* ReVec, TVec* ImVec) {
  NilCheck(ReVec, "ReVec = nil");
  NilCheck(ImVec, "ImVec = nil");
  if (!Complex()) ERaise("Complex = False");
  if (ReVec == this || ImVec == this) ERaise("(Self = ReVec) or (Self = ImVec)");
  const int n = Length();
  // Both outputs become real with Self's length.
  ReVec->Size(n, false);
  ImVec->Size(n, false);
  nspzbCplxTo2Real(CValues(), ReVec->Values(), ImVec->Values(), n);
}

void TVecs::RealToCplx(TVec* ReVec, TVec* ImVec) {
  NilCheck(ReVec, "ReVec = nil");
  NilCheck(ImVec, "ImVec = nil");
  if (ReVec->Length() != ImVec->Length()) ERaise("ReVec.Length <> ImVec.Length");
  if (ReVec == this || ImVec == this) ERaise("(Self = ReVec) or (Self = ImVec)");
  // Self becomes complex, with ReVec's values as real parts and ImVec's as imaginary parts.
  Size(ReVec->Length(), true);
  nspzb2RealToCplx(ReVec->Values(), ImVec->Values(), CValues(), Length());
}

void TVecs::ExtendToComplex(bool Zeros) {
  if (Complex()) return;
  if (Zeros)
    TurnComplex(AsVec(this), [](const double* Src, TCplx* Dst, int N) {
      // The values are written through a double view of Dst with factor 2 and phase 0, so each v
      // becomes (v, 0); without Zeros a 3 becomes (3, 3).
      nspdUpSample(Src, N, reinterpret_cast<double*>(Dst), 2, 0);
    });
  else
    TurnComplex(AsVec(this), [](const double* Src, TCplx* Dst, int N) { nspzb2RealToCplx(Src, Src, Dst, N); });
}

void TVec::ExtendToComplex(TVec* Vec, bool Zeros) {
  NilCheck(Vec, "Vec = nil");
  if (Vec == this) ERaise("Self = Src");
  // Self copies Vec and is then extended in place, so Vec is not changed.
  Copy(Vec);
  TVecs::ExtendToComplex(Zeros);
}

// --- Reordering and selection --------------------------------------------------------------------------

void TVecs::Reverse() {
  if (Complex())
    std::reverse(CValues(), CValues() + Length());
  else
    std::reverse(Values(), Values() + Length());
}

void TVec0::Reverse(TVec* Vec, int VecIndex, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  if (Len < 0 || Index < 0 || VecIndex < 0) ERaise("(Len < 0) or (Index < 0) or (VecIndex < 0)");
  if (Len == 0) return;
  if (Beyond(VecIndex, Len, Vec->Length())) ERaise("(Len + VecIndex) > Vec.Length");
  if (Beyond(Index, Len, Length())) ERaise("(Len + Index) > fLength");
  if (Vec->Complex() != Complex()) ERaise("Vec.Complex <> Complex");
  TVec* self = AsVec(this);
  // With Self as the source, the ranges may overlap. The source range is copied into t, and the
  // call is repeated with t as the source from index 0.
  if (Vec == self) {
    // The ranges may overlap: reverse in place through a copy of the source range.
    TPooled<TVec> t;
    t->Size(Len, Complex());
    t->Copy(Vec, VecIndex, 0, Len);
    Vec = t.Get();
    VecIndex = 0;
    Reverse(Vec, VecIndex, Index, Len);
    return;
  }
  if (Complex())
    std::reverse_copy(CAt(Vec, VecIndex), CAt(Vec, VecIndex) + Len, CAt(self, Index));
  else
    std::reverse_copy(At(Vec, VecIndex), At(Vec, VecIndex) + Len, At(self, Index));
}

void TVecs::Rotate(int Offset) {
  // An empty vector returns before RotateValues, whose modulo by N needs N > 0.
  if (Length() == 0) return;
  if (Complex())
    RotateValues(CValues(), Length(), Offset);
  else
    RotateValues(Values(), Length(), Offset);
}

void TVecs::ThreshBottom(double Threshold) {
  if (Complex())
    nspzbThresh1(CValues(), Length(), Threshold, NSP_LT);
  else
    nspdbThresh1(Values(), Length(), Threshold, NSP_LT);
}

void TVecs::Replace(double Value, double NewValue, double Tol) {
  const int n = Length();
  if (!Complex()) {
    double* v = Values();
    // NaN never compares equal, so it is matched with isnan.
    if (std::isnan(Value)) {
      for (int k = 0; k < n; ++k)
        if (std::isnan(v[k])) v[k] = NewValue;
    } else if (std::isinf(Value)) {
      for (int k = 0; k < n; ++k)
        if (std::isinf(v[k])) v[k] = NewValue;
    } else {
      for (int k = 0; k < n; ++k)
        if (std::fabs(v[k] - Value) <= Tol) v[k] = NewValue;
    }
    return;
  }
  TCplx* z = CValues();
  const TCplx repl{NewValue, 0.0};
  if (std::isnan(Value)) {
    for (int k = 0; k < n; ++k)
      if (std::isnan(z[k].Re) || std::isnan(z[k].Im)) z[k] = repl;
  } else if (std::isinf(Value)) {
    for (int k = 0; k < n; ++k)
      if (std::isinf(z[k].Re) || std::isinf(z[k].Im)) z[k] = repl;
  } else {
    for (int k = 0; k < n; ++k)
      if (z[k].Im == 0 && std::fabs(z[k].Re - Value) <= Tol) z[k] = repl;
  }
}
