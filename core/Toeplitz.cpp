#include "core/Toeplitz.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarGeneric.h"

using namespace scalar_generic;

namespace {

// Solves T*x = y for the n x n Toeplitz matrix T(i, j) = Col[i - j] below and on the diagonal and
// conj(Col[j - i]) above it, y = -(Col[1..n]). F, B (forward and backward vectors) and X hold n values.
template <class T>
void LevinsonSolve(const T* Col, int n, T* F, T* B, T* X) {
  const T minusOne = Sub(Zero<T>(), One<T>());
  F[0] = Div(One<T>(), Col[0]);
  B[0] = F[0];
  X[0] = Div(Mul(minusOne, Col[1]), Col[0]);
  for (int m = 1; m < n; ++m) {
    // Errors of the extended vectors: last row times [F; 0], first row times [0; B], last row times [X; 0].
    T ef = Zero<T>(), eb = Zero<T>(), ex = Zero<T>();
    for (int i = 0; i < m; ++i) {
      ef = Add(ef, Mul(Col[m - i], F[i]));
      eb = Add(eb, Mul(ConjOf(Col[i + 1]), B[i]));
      ex = Add(ex, Mul(Col[m - i], X[i]));
    }
    const T inv = Div(One<T>(), Sub(One<T>(), Mul(ef, eb)));
    // New F[i] and B[i] from the old F[i] and B[i - 1]; downwards, so both are still old when read.
    for (int i = m; i >= 0; --i) {
      const T f = i < m ? F[i] : Zero<T>();
      const T b = i > 0 ? B[i - 1] : Zero<T>();
      F[i] = Mul(Sub(f, Mul(ef, b)), inv);
      B[i] = Mul(Sub(b, Mul(eb, f)), inv);
    }
    const T step = Sub(Mul(minusOne, Col[m + 1]), ex);
    X[m] = Zero<T>();
    for (int i = 0; i <= m; ++i) X[i] = Add(X[i], Mul(step, B[i]));
  }
}

template <class T>
void LevinsonOf(TVec* R, TVec* A) {
  const int p = R->Length() - 1;
  TPooled<TVec> work, a;
  T *f = nullptr, *b = nullptr, *x = nullptr, *unused = nullptr;
  work->WorkAreas(p, p, p, 0, f, b, x, unused);
  LevinsonSolve(ValuesOf<T>(R), p, f, b, x);
  a->Size(p + 1, R->Complex());
  T* av = ValuesOf<T>(a.Get());
  av[0] = One<T>();
  for (int i = 0; i < p; ++i) av[i + 1] = x[i];
  A->Copy(a.Get());
}

}  // namespace

void Levinson(TVec* R, TVec* A) {
  NilCheck(R, "R = nil");
  NilCheck(A, "A = nil");
  if (R->Length() < 2) return;
  if (R->Complex())
    LevinsonOf<TCplx>(R, A);
  else
    LevinsonOf<double>(R, A);
}
