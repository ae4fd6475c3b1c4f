// PolyRoots and the characteristic polynomial: the two routines of unit Polynoms that go through the
// eigenvalues of a matrix.

#include "core/Polynoms.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarGeneric.h"

using namespace scalar_generic;

namespace {

// The monic form -V/V[0] of a stripped polynomial, so V[0] = -1.
template <class T>
void Normalise(T* V, int L) {
  const T f = Div(Sub(Zero<T>(), One<T>()), V[0]);
  for (int j = 0; j < L; ++j) V[j] = Mul(V[j], f);
}

// Eig reports a failed QR iteration only in the matrix; its eigenvalues are then not all there.
void RaiseEigFailure(TZundra* M, const char* Caller) {
  if (!M->LapackMessage().empty()) ERaise(Caller + M->LapackMessage());
}

TCplx AsCplx(double X) { return {X, 0}; }
TCplx AsCplx(const TCplx& Z) { return Z; }

// Roots of the stripped, normalised polynomial V of length L >= 2 after the Zeros roots at zero.
template <class T>
void RootsOfStripped(TVec* V, int Zeros, TVec* Roots) {
  const int L = V->Length();
  T* v = ValuesOf<T>(V);
  Normalise(v, L);
  TPooled<TVec> eig;
  if (L == 2) {
    eig->Size(1, true);
    eig->CValues()[0] = AsCplx(v[1]);
  } else {
    TPooled<TZundra> companion;
    companion->Size(L - 1, L - 1, V->Complex());
    companion->SetZero();
    TPooled<TVec> ones;
    ones->Size(L - 2, V->Complex());
    ones->SetVal(1);
    companion->SetDiag(ones.Get(), -1);
    T* row0 = ValuesOf<T>(companion.Get());
    for (int j = 1; j < L; ++j) row0[j - 1] = v[j];
    companion->Eig(eig.Get(), ztGeneral);
    RaiseEigFailure(companion.Get(), "PolyRoots: ");
  }
  Roots->Size(Zeros + eig->Length(), true);
  Roots->SetZero();
  Roots->Copy(eig.Get(), 0, Zeros, eig->Length());
}

}  // namespace

void PolyRoots(TVec* Roots, TVec* Coeffs) {
  NilCheck(Roots, "Roots = nil");
  NilCheck(Coeffs, "Coeffs = nil");
  const int n = Coeffs->Length();
  TPooled<TVec> v;
  int first = 0, last = 0;
  StripZerosRange(Coeffs, v.Get(), first, last);
  if (v->Length() == 0) ERaise("Value < 0");
  const int zeros = n - 1 - last;
  if (v->Length() < 2) {
    Roots->Size(zeros, true);
    Roots->SetZero();
  } else if (v->Complex()) {
    RootsOfStripped<TCplx>(v.Get(), zeros, Roots);
  } else {
    RootsOfStripped<double>(v.Get(), zeros, Roots);
  }
}

void PolyCoeff(TZundra* A, TVec* Coeffs) {
  NilCheck(A, "A = nil");
  NilCheck(Coeffs, "Coeffs = nil");
  if (A->Rows() != A->Cols()) ERaise("Quadratic = False");
  TPooled<TVec> eig;
  eig->Size(0, true);
  if (A->Rows() > 0) {
    // A copy with the settings of a fresh matrix, so A's own kind detection and balancing play no part.
    TPooled<TZundra> a;
    a->Copy(A);
    a->Eig(eig.Get(), ztGeneral);
    RaiseEigFailure(a.Get(), "PolyCoeff: ");
  }
  TPooled<TVec> c, re;
  PolyCoeff(eig.Get(), c.Get());
  if (A->Complex()) {
    Coeffs->Copy(c.Get());
  } else {
    re->RealPart(c.Get());
    Coeffs->Copy(re.Get());
  }
}
