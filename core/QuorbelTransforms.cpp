// Fourier and cosine transforms, analytic signal, convolution and correlations, Goertzel, down-sampling
// and the reduction for drawing.
//
// The half spectrum of a real transform is N/2 + 1 complex values; the last lies in the reserve after
// the vector's values, where the primitives read and write it directly (on a view through a
// TViewReserveScope, so the view's own reserve takes it and the parent stays whole).

#include "core/Quorbel.h"
#include "core/QuorbelPooled.h"
#include "platform/lapack/VectorMath.h"
#include "platform/pellan/Pellan.h"
#include "platform/pellan/PellanTransform.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Base-2 logarithm of V's length, computed once per length and kept in V.
int TransformOrder(TVecs* V) {
  if (!V->FFTOrderStale()) return V->FFTOrder();
  const int64_t len = V->Length();
  int order = 1;
  int64_t p = 2;
  while (p < len) {
    p *= 2;
    ++order;
  }
  if (p != len) ERaise("Length is not power of two!");
  V->SetFFTOrder(order);
  return order;
}

// Order of the real signal behind a half spectrum V: one more than V's own, and 1 for a single value
// (the half spectrum of two real values).
int RealOrderOfHalfSpectrum(TVecs* V) { return V->Length() == 1 ? 1 : TransformOrder(V) + 1; }

int InverseFlags(bool NoScale) { return NoScale ? (NSP_Inv | NSP_NoScale) : NSP_Inv; }

// Forward real transform of N = 2^Order values into the half spectrum Dst (N/2 values, the last
// term into Dst's reserve).
void RealForward(const double* Src, TVecs* Dst, int Order) {
  TViewReserveScope reserve(*Dst);
  nspdRealFftNip(Src, Dst->CValues(), Order, NSP_Forw);
}

// Inverse real transform of the half spectrum Src (its reserve term included) into Dst's N = 2^Order
// doubles; Src is left as it is.
void RealInverse(TVecs* Src, double* Dst, int Order, int Flags) {
  TViewReserveScope reserve(*Src);
  nspdCcsFftNip(Src->CValues(), Dst, Order, Flags);
}

// The three autocorrelations differ only in kind and messages.
void AutoCorrOf(TVecs* Self, TVec* Vec, int Lags, int Kind, const std::string& Name) {
  NilCheck(Vec, "Vec = nil");
  if (Lags > Vec->Length()) ERaise(Name + ": Lags > Vec.Length");
  if (Vec == Self) ERaise(Name + ": Self = Vec");
  if (Lags < 0) ERaise("Value < 0");
  Self->Size(Lags, Vec->Complex());
  if (Vec->Complex())
    nspzAutoCorr(Vec->CValues(), Vec->Length(), Self->CValues(), Lags, Kind);
  else
    nspdAutoCorr(Vec->Values(), Vec->Length(), Self->Values(), Lags, Kind);
}

// Largest and smallest of A[0 .. N-1], N >= 1.
void MaxMinOf(const double* A, int N, double& Max, double& Min) {
  Max = A[0];
  Min = A[0];
  for (int i = 1; i < N; ++i) {
    if (A[i] > Max) Max = A[i];
    if (A[i] < Min) Min = A[i];
  }
}

// A copy of V in Temp when V is one of the vectors being written, else V itself.
TVec* Unaliased(TVec* V, const TVecs* W1, const TVecs* W2, TPooled<TVec>& Temp) {
  if (V == nullptr || (V != W1 && V != W2)) return V;
  Temp->Copy(V);
  return Temp.Get();
}

}  // namespace

bool IsPowerOfTwo(int N) {
  int64_t p = 2;
  while (p < N) p *= 2;
  return p == N;
}

// --- Fourier transforms ------------------------------------------------------------------------------

void TVecs::FFT() {
  if (Length() == 0) return;
  const int order = TransformOrder(this);
  if (Complex()) {
    nspzFft(CValues(), order, NSP_Forw);
    return;
  }
  {
    TViewReserveScope reserve(*this);
    nspdRealFft(Values(), order, NSP_Forw);
  }
  SetComplex(true);
}

void TVecs::IRealFFT(bool NoScale) {
  if (Length() == 0) return;
  if (!Complex()) ERaise("Complex = False");
  const int order = RealOrderOfHalfSpectrum(this);
  {
    TViewReserveScope reserve(*this);
    nspdCcsFft(Values(), order, InverseFlags(NoScale));
  }
  SetComplex(false);
}

void TVec::FFT(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec == this) ERaise("Self = Vec");
  if (Vec->Complex()) {
    Size(Vec->Length(), true);
    const int order = TransformOrder(Vec);
    nspzFftNip(Vec->CValues(), CValues(), order, NSP_Forw);
    return;
  }
  Size(Vec->Length() / 2, true);
  RealForward(Vec->Values(), this, TransformOrder(Vec));
}

void TVec::IFFT(TVec* Vec, bool NoScale) {
  NilCheck(Vec, "Vec = nil");
  const int order = TransformOrder(Vec);
  if (!Vec->Complex()) ERaise("Vec.Complex = False");
  Size(Vec->Length(), true);
  nspzFftNip(Vec->CValues(), CValues(), order, InverseFlags(NoScale));
}

void TVec::IRealFFT(TVec* Vec, bool NoScale) {
  NilCheck(Vec, "Vec = nil");
  if (!Vec->Complex()) ERaise("Vec.Complex = False");
  if (Vec == this) ERaise("Self = Vec");
  Size(2 * Vec->Length(), false);
  RealInverse(Vec, Values(), RealOrderOfHalfSpectrum(Vec), InverseFlags(NoScale));
}

// --- Cosine transforms and analytic signal -----------------------------------------------------------

void TVecs::DCT(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Complex()) ERaise("TVec.DCT: Vec.Complex = True");
  if (Vec == this) ERaise("TVec.DCT: Self = Vec");
  Size(Vec->Length(), false);
  nspdDct(Vec->Values(), Values(), Length(), NSP_Forw);
}

void TVecs::IDCT(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Complex()) ERaise("Vec.Complex = True");
  if (Vec == this) ERaise("Self = Vec");
  Size(Vec->Length(), false);
  nspdDct(Vec->Values(), Values(), Length(), NSP_Inv);
}

// H(x) is the inverse real transform of the half spectrum times -i, with the DC term and the term at
// half the sampling frequency removed (a Nyquist-rate sequence has no Hilbert transform).
void TVecs::Hilbert(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  if (Vec->Complex()) ERaise("Vec.Complex = True");
  if (Vec == this) ERaise("Self = Vec");
  const int n = Vec->Length();
  if (n == 0) {
    Size(0, true);
    return;
  }
  const int order = TransformOrder(Vec);
  const int half = n / 2;
  TPooled<TVec> spectrum;
  spectrum->Size(half + 1, true);  // the whole half spectrum in the values
  TCplx* t = spectrum->CValues();
  nspdRealFftNip(Vec->Values(), t, order, NSP_Forw);
  t[0] = C_ZERO;
  t[half] = C_ZERO;
  for (int k = 1; k < half; ++k) t[k] = {t[k].Im, -t[k].Re};
  Size(n, true);
  // H goes into the upper half of Self's 2n doubles; pair k is then written over doubles 2k and
  // 2k + 1, which never reach an H value not yet read (n + m > 2k + 1 for every m > k).
  double* h = Values() + n;
  nspdCcsFftNip(t, h, order, NSP_Inv);
  const double* x = Vec->Values();
  TCplx* out = CValues();
  for (int k = 0; k < n; ++k) {
    const double hk = h[k];
    out[k] = {x[k], hk};
  }
}

// --- Convolution and correlation -----------------------------------------------------------------------

void TVecs::Convolve(TVec* X, TVec* H) {
  NilCheck(X, "X = nil");
  NilCheck(H, "H = nil");
  if (X == this || H == this) ERaise("TVec.Convolve: (Self = X) or (Self = H)");
  const int64_t len = int64_t{X->Length()} + H->Length() - 1;
  if (len < 0) ERaise("Value < 0");
  Size(static_cast<int>(len), X->Complex() || H->Complex());
  if (!X->Complex() && !H->Complex())
    nspdConv(X->Values(), X->Length(), H->Values(), H->Length(), Values());
  else if (X->Complex() && H->Complex())
    nspzConv(X->CValues(), X->Length(), H->CValues(), H->Length(), CValues());
  else if (X->Complex())
    nspzdConv(X->CValues(), X->Length(), H->Values(), H->Length(), CValues());
  else
    nspdzConv(X->Values(), X->Length(), H->CValues(), H->Length(), CValues());
}

void TVecs::AutoCorrBiased(TVec* Vec, int Lags) { AutoCorrOf(this, Vec, Lags, NSP_Biased, "TVec.AutoCorrBiased"); }
void TVecs::AutoCorrNormal(TVec* Vec, int Lags) { AutoCorrOf(this, Vec, Lags, NSP_Normal, "TVec.AutoCorrNormal"); }
void TVecs::AutoCorrUnBiased(TVec* Vec, int Lags) {
  AutoCorrOf(this, Vec, Lags, NSP_UnBiased, "TVec.AutoCorrUnBiased");
}

void TVecs::CrossCorr(TVec* Vec1, TVec* Vec2, int HiLag, int LoLag) {
  NilCheck(Vec1, "Vec1 = nil");
  NilCheck(Vec2, "Vec2 = nil");
  if (HiLag <= LoLag) ERaise("TVec.CrossCorr: HiLag <= LoLag");
  if (Vec1 == this || Vec2 == this) ERaise("TVec.CrossCorr: (Self = Vec1) or (Self = Vec2)");
  const int64_t len = int64_t{HiLag} - LoLag + 1;
  if (len > INT32_MAX) ERaise("TVec.CrossCorr: HiLag - LoLag >= MaxInt");
  const bool c1 = Vec1->Complex(), c2 = Vec2->Complex();
  Size(static_cast<int>(len), c1 || c2);
  if (!c1 && !c2)
    nspdCrossCorr(Vec1->Values(), Vec1->Length(), Vec2->Values(), Vec2->Length(), Values(), LoLag, HiLag);
  else if (c1 && c2)
    nspzCrossCorr(Vec1->CValues(), Vec1->Length(), Vec2->CValues(), Vec2->Length(), CValues(), LoLag, HiLag);
  else if (c1)
    nspzdCrossCorr(Vec1->CValues(), Vec1->Length(), Vec2->Values(), Vec2->Length(), CValues(), LoLag, HiLag);
  else
    nspdzCrossCorr(Vec1->Values(), Vec1->Length(), Vec2->CValues(), Vec2->Length(), CValues(), LoLag, HiLag);
}

// --- Goertzel ---------------------------------------------------------------------------------------------

void TVecs::GoertzInit(double Freq) {
  if (ConditionCheck()) {
    if (!Complex() && Freq >= 0.5) ERaise("(not Complex) and (Freq >= 0.5)");
    if (Freq >= 1) ERaise("Freq >= 1)");
    if (Freq <= 0) ERaise("Freq <= 0)");
  }
  if (Complex())
    nspzGoertzInit(Freq, &FGoertz);
  else
    nspdGoertzInit(Freq, &FGoertz);
}

TCplx TVecs::Goertz() {
  if (Length() == 0) return C_ZERO;
  if (Complex()) {
    nspzGoertzReset(&FGoertz);
    return nspzbGoertz(&FGoertz, CValues(), Length());
  }
  nspdGoertzReset(&FGoertz);
  return nspdbGoertz(&FGoertz, Values(), Length());
}

// --- Down-sampling -----------------------------------------------------------------------------------------

void TVecs::DownSample(TVec* Src, int Factor, int Phase) {
  NilCheck(Src, "Src = nil");
  if (Factor < 1) ERaise("Factor < 1");
  if (Phase >= Factor) ERaise("(Phase+1) >= Factor");
  if (Phase < 0) ERaise("Phase < 0");
  if (Src == this) ERaise("Self = Src");
  if (Factor == 1) {
    Copy(Src);
    return;
  }
  const int srcLen = Src->Length();
  const int count = srcLen > Phase ? (srcLen - Phase - 1) / Factor + 1 : 0;
  Size(count, Src->Complex());
  if (count == 0) return;
  if (Complex()) {
    int n = count;
    nspzDownSample(Src->CValues(), srcLen, CValues(), n, Factor, Phase);
  } else {
    VDPACKI(count, Src->Values() + Phase, Factor, Values());
  }
}

// --- Reduction for drawing ------------------------------------------------------------------------------------

void TVec0::PixelDownSample(int Width, TVec* Src, TVec* X, TVec* NX, bool Uniform) {
  NilCheck(Src, "Src = nil");
  if (!Uniform && (X == nullptr || NX == nullptr)) ERaise("(X = nil) or (NX = nil)");
  const int len = Src->Length();
  if (!Uniform && len > X->Length()) ERaise("Index+Len > Src.Length");
  if (!Uniform && X->Length() != len) ERaise("SrcX.Length <> SrcY.Length");
  if (Src->Complex()) ERaise("Src.Complex = True");
  const int b = Width > 0 ? len / Width : 0;
  if (b <= 2) {
    Copy(Src);
    if (X != nullptr && NX != nullptr) NX->Copy(X);
    return;
  }
  // Read from copies when a source is also written.
  TPooled<TVec> srcCopy, xCopy;
  Src = Unaliased(Src, this, NX, srcCopy);
  X = Unaliased(X, this, NX, xCopy);
  const int n = len / b;
  const bool rest = len % b != 0;
  const int pairs = n + (rest ? 1 : 0);
  SetLength(2 * pairs);
  const double* y = Src->Values();
  double* out = Values();
  if (Uniform) {
    for (int c = 0; c < pairs; ++c) {
      const int first = c * b;
      MaxMinOf(y + first, std::min(b, len - first), out[2 * c], out[2 * c + 1]);
    }
    if (X != nullptr && NX != nullptr) {
      const double x0 = (*X)[0];
      NX->Size(Length(), false);
      double* nx = NX->Values();
      for (int k = 0; k < Length(); ++k) nx[k] = x0 + k * (b / 2.0);
    }
    return;
  }
  // X,Y form: `pairs` equal X intervals; interval j fills pair j, NX[2j] counting its values until the
  // pairs are packed, in X order, with their X positions.
  NX->Size(2 * pairs, false);
  double* nx = NX->Values();
  std::fill(nx, nx + 2 * pairs, 0.0);
  const double* x = X->Values();
  const double x0 = x[0];
  const double step = (x[len - 1] - x0) / (2.0 * pairs);
  const double w = 2.0 * step;
  const bool spread = w > 0 && IsNanInf(w) == false;
  for (int i = 0; i < len; ++i) {
    const int j = spread ? std::clamp(TruncToInt((x[i] - x0) / w), 0, pairs - 1) : 0;
    if (nx[2 * j] == 0) {
      out[2 * j] = y[i];
      out[2 * j + 1] = y[i];
    } else {
      if (y[i] > out[2 * j]) out[2 * j] = y[i];
      if (y[i] < out[2 * j + 1]) out[2 * j + 1] = y[i];
    }
    nx[2 * j] += 1;
  }
  int p = 0;
  for (int j = 0; j < pairs; ++j) {
    if (nx[2 * j] == 0) continue;
    out[2 * p] = out[2 * j];
    out[2 * p + 1] = out[2 * j + 1];
    nx[2 * p] = x0 + (2 * j) * step;
    nx[2 * p + 1] = x0 + (2 * j + 1) * step;
    ++p;
  }
  Resize(2 * p, false);
  NX->Resize(2 * p, false);
}
