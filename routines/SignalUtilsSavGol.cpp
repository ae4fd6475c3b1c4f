// Savitzky-Golay smoothing: local least-squares polynomial fits over an odd frame.

#include "core/QuorbelPooled.h"
#include "platform/pellan/PellanArith.h"
#include "routines/SignalUtils.h"

#include <cmath>

namespace {

void CheckSavGolay(int FrameSize, int Order, TVec* Weights) {
  if (FrameSize % 2 == 0) ERaise("not Odd(FrameSize)!");
  if (Order < 0 || Order > FrameSize - 1) ERaise("not CheckRange(0,Order,FrameSize-1)");
  if (FrameSize <= 0) ERaise("FrameSize <= 0");
  if (Weights == nullptr) return;
  if (Weights->Length() != FrameSize) ERaise("Weights.Length <> FrameSize!");
  if (Weights->Complex()) ERaise("Weights = complex!");
  // Written so that a NaN weight fails as well.
  for (int k = 0; k < FrameSize; ++k)
    if (!(Weights->Values()[k] > 0)) ERaise("Weights.Min <= 0");
}

// V (FrameSize x (Order+1)): row k holds (x_k/Scale)^p, x_k = k - FrameSize div 2.
void Vandermonde(TZundra* V, int FrameSize, int Order, double Scale) {
  const int m = FrameSize / 2;
  V->Size(FrameSize, Order + 1, false);
  for (int k = 0; k < FrameSize; ++k) {
    double* row = V->Values() + static_cast<size_t>(k) * (Order + 1);
    const double x = (k - m) / Scale;
    double power = 1;
    for (int p = 0; p <= Order; ++p, power *= x) row[p] = power;
  }
}

// Rows k of V (and of the identity right-hand side B, unless nil) weighed by sqrt(Weights[k]): the
// weighted fit.
void WeighRows(TZundra* V, TZundra* B, TVec* Weights) {
  for (int k = 0; k < V->Rows(); ++k) {
    const double w = std::sqrt(Weights->Values()[k]);
    double* row = V->Values() + static_cast<size_t>(k) * V->Cols();
    for (int p = 0; p < V->Cols(); ++p) row[p] *= w;
    if (B) B->Values()[static_cast<size_t>(k) * B->Cols() + k] = w;
  }
}

}  // namespace

void SavGolayImpulse(TZundra* H, TZundra* Diff, int FrameSize, int Order, TVec* Weights) {
  CheckSavGolay(FrameSize, Order, Weights);
  NilCheck(Diff, "Diff = nil");
  NilCheck(H, "H = nil");
  if (H == Diff) ERaise("H = Diff");
  // Positions scaled to [-1, 1] keep the powers (and the conditioning) tame for long frames.
  const double scale = FrameSize > 1 ? FrameSize / 2 : 1;
  TPooled<TZundra> v, lhs, rhs;
  Vandermonde(v.Get(), FrameSize, Order, scale);
  lhs->Copy(v.Get());
  rhs->Eye(FrameSize, FrameSize, false);
  if (Weights != nullptr) WeighRows(lhs.Get(), rhs.Get(), Weights);
  // Least squares V * Diff = I rather than an inverse of the normal equations.
  lhs->LQRSolve(rhs.Get(), Diff, nullptr);
  if (lhs->LapackInfo() != 0) ERaise("SavGolayImpulse: " + lhs->LapackMessage());
  H->Mul(v.Get(), Diff);
  // Back to integer positions: the x^p coefficient is the scaled one over scale^p.
  double factor = 1;
  for (int p = 0; p <= Order; ++p, factor /= scale) {
    double* row = Diff->Values() + static_cast<size_t>(p) * FrameSize;
    for (int k = 0; k < FrameSize; ++k) row[k] *= factor;
  }
}

// The centre row of H is row 0 of Diff (the fit's value at x = 0 is its constant term), and that row
// of the least-squares inverse of A = sqrt(W) V, times sqrt(W), is A's minimum-norm solution r of
// A^T r = e0 (r = A (A^T A)^-1 e0) times sqrt(W). So the taps take A^T ((Order+1) x FrameSize), not
// the FrameSize x FrameSize matrices above.
void SavGolayImpulse(TVec* H, int FrameSize, int Order, TVec* Weights) {
  CheckSavGolay(FrameSize, Order, Weights);
  NilCheck(H, "H = nil");
  const double scale = FrameSize > 1 ? FrameSize / 2 : 1;
  TPooled<TZundra> v;
  Vandermonde(v.Get(), FrameSize, Order, scale);
  if (Weights != nullptr) WeighRows(v.Get(), nullptr, Weights);
  TPooled<TVec> e0, r;
  e0->Size(Order + 1, false);
  e0->SetZero();
  e0->Values()[0] = 1;
  v->LQRSolve(e0.Get(), r.Get(), nullptr, zoTrans);
  if (v->LapackInfo() != 0) ERaise("SavGolayImpulse: " + v->LapackMessage());
  if (Weights != nullptr)
    for (int k = 0; k < FrameSize; ++k) r->Values()[k] *= std::sqrt(Weights->Values()[k]);
  H->Copy(r.Get());
}

void SavGolayFilter(TVec* Data, TZundra* H) {
  NilCheck(Data, "Data = nil");
  NilCheck(H, "H = nil");
  if (int64_t{H->Rows()} * H->Cols() == 0) ERaise("H.Rows*H.Cols = 0");
  if (H->Rows() != H->Cols()) ERaise("H.Rows <> H.Cols");
  if (H->Complex()) ERaise("H = complex!");
  if (Data->Complex()) ERaise("Data = complex!");
  const int r = H->Rows();
  const int n = Data->Length();
  if (n < r) ERaise("Data.Length < H.Rows");
  const int half = r / 2;
  TPooled<TVec> copy, taps;
  copy->Copy(Data);
  // The FIR convolves; reversing the centre row makes it the same correlation as the edge rows.
  taps->Size(r, false);
  const double* centre = H->Values() + static_cast<size_t>(half) * r;
  for (int k = 0; k < r; ++k) taps->Values()[k] = centre[r - 1 - k];
  FirFilter(Data, taps.Get(), 1, 1);
  const double* x = copy->Values();
  double* y = Data->Values();
  for (int j = 0; j < half; ++j) y[j] = nspdDotProd(x, H->Values() + static_cast<size_t>(j) * r, r);
  for (int j = half + 1; j < r; ++j)
    y[n - r + j] = nspdDotProd(x + (n - r), H->Values() + static_cast<size_t>(j) * r, r);
}
