/*
 * Builds polynomial coefficients from roots, evaluates coefficients with Horner's rule, and trims
 * zero values from the ends of a vector. Each public routine checks its vectors for nil, computes
 * into a pooled temporary and copies that temporary into the result last, so the result vector may
 * also be one of the arguments. Real and complex data share one template per algorithm, with the
 * scalar_generic helpers supplying the arithmetic for double and TCplx.
 */
#include "core/Polynoms.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarGeneric.h"

#include <cmath>

using namespace scalar_generic;

namespace {

// Zero in the sense of StripZerosRange: 0 or NaN.
bool ZeroOrNan(double X) { return X == 0 || std::isnan(X); }
// A complex value counts as zero only when both parts are 0 or NaN, so (0, 1) is kept.
bool ZeroOrNan(const TCplx& Z) { return ZeroOrNan(Z.Re) && ZeroOrNan(Z.Im); }
bool ExactZero(double X) { return X == 0; }
bool ExactZero(const TCplx& Z) { return Z.Re == 0 && Z.Im == 0; }

// c'(j) = c(j) - r*c(j-1) for every root r, in place from the top down.
template <class T>
void CoeffsFromRoots(const T* Roots, int N, T* C) {
  // Running j from the top down means C[j - 1] still holds its old value when it is used. For
  // example, the roots (2, 3) give (1, -2, 0) after the first root and (1, -5, 6) after the
  // second, which is x^2 - 5x + 6.
  C[0] = One<T>();
  for (int j = 1; j <= N; ++j) C[j] = Zero<T>();
  for (int k = 0; k < N; ++k)
    for (int j = k + 1; j >= 1; --j) C[j] = Sub(C[j], Mul(Roots[k], C[j - 1]));
}

template <class T>
T Horner(const T* C, int N, const T& X) {
  // C[0] is the highest power, and N = 0 gives zero. For example, (1, -5, 6) at X = 2 runs through
  // 1, then -3, then 0.
  T y = Zero<T>();
  for (int j = 0; j < N; ++j) y = Add(Mul(y, X), C[j]);
  return y;
}

// Index of the first (Dir 1) or last (Dir -1) value that IsZero rejects; -1 or N when none.
template <class T, class Pred>
int FirstNonZero(const T* V, int N, bool FromEnd, Pred IsZero) {
  // From the end, the result is -1 when every value is zero; from the front it is N. The vector
  // (0, 3, 0) gives 1 both ways.
  if (FromEnd) {
    int i = N - 1;
    while (i >= 0 && IsZero(V[i])) --i;
    return i;
  }
  int i = 0;
  while (i < N && IsZero(V[i])) ++i;
  return i;
}

template <class T, class Pred>
void ZeroRange(TVec* Src, int& First, int& Last, Pred IsZero) {
  const T* v = ValuesOf<T>(Src);
  First = FirstNonZero(v, Src->Length(), false, IsZero);
  Last = FirstNonZero(v, Src->Length(), true, IsZero);
}

// Dst := Src[First..Last] (empty when Last < First), through a pooled copy so Dst may be Src.
void CopyRange(TVec* Src, TVec* Dst, int First, int Last) {
  // An all-zero source, with First = N and Last = -1, gives length 0 here.
  const int len = Last >= First ? Last - First + 1 : 0;
  TPooled<TVec> t;
  t->Size(len, Src->Complex());
  if (len > 0) t->Copy(Src, First, 0, len);
  Dst->Copy(t.Get());
}

}  // namespace

void PolyCoeff(TVec* Roots, TVec* Coeffs) {
  NilCheck(Roots, "Roots = nil");
  NilCheck(Coeffs, "Coeffs = nil");
  const int n = Roots->Length();
  TPooled<TVec> c;
  // n roots give n + 1 coefficients, and no roots give the single coefficient 1.
  c->Size(n + 1, Roots->Complex());
  if (Roots->Complex())
    CoeffsFromRoots(Roots->CValues(), n, c->CValues());
  else
    CoeffsFromRoots(Roots->Values(), n, c->Values());
  Coeffs->Copy(c.Get());
}

void PolyEval(TVec* X, TVec* Coeffs, TVec* Y) {
  NilCheck(X, "X = nil");
  NilCheck(Coeffs, "Coeffs = nil");
  NilCheck(Y, "Y = nil");
  const int n = X->Length();
  const int nc = Coeffs->Length();
  TPooled<TVec> y;
  // Real data stay real; a complex point vector or a complex coefficient vector moves the whole
  // evaluation to complex.
  if (!X->Complex() && !Coeffs->Complex()) {
    y->Size(n, false);
    const double* x = X->Values();
    const double* c = Coeffs->Values();
    double* r = y->Values();
    for (int i = 0; i < n; ++i) r[i] = Horner(c, nc, x[i]);
  } else {
    // Real coefficients or points are widened to complex ones for the complex sum.
    TPooled<TVec> c;
    c->Copy(Coeffs);
    if (!c->Complex()) c->ExtendToComplex(true);
    y->Size(n, true);
    TCplx* r = y->CValues();
    const TCplx* cc = c->CValues();
    if (X->Complex()) {
      const TCplx* x = X->CValues();
      for (int i = 0; i < n; ++i) r[i] = Horner(cc, nc, x[i]);
    } else {
      const double* x = X->Values();
      for (int i = 0; i < n; ++i) r[i] = Horner(cc, nc, TCplx{x[i], 0});
    }
  }
  Y->Copy(y.Get());
}

void StripZerosRange(TVec* Src, TVec* Dst, int& First, int& Last) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Complex())
    ZeroRange<TCplx>(Src, First, Last, [](const TCplx& Z) { return ZeroOrNan(Z); });
  else
    ZeroRange<double>(Src, First, Last, [](double X) { return ZeroOrNan(X); });
  CopyRange(Src, Dst, First, Last);
}

void StripLeadZeros(TVec* Src, TVec* Dst) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  int first = 0, last = 0;
  if (Src->Complex())
    ZeroRange<TCplx>(Src, first, last, [](const TCplx& Z) { return ExactZero(Z); });
  else
    ZeroRange<double>(Src, first, last, [](double X) { return ExactZero(X); });
  // Last is set to the final index, so trailing zeros are kept. An all-zero vector has first equal
  // to its length and copies nothing.
  CopyRange(Src, Dst, first, Src->Length() - 1);
}

