// Unit SignalUtils: frequency responses, spectrum averaging and measures, half spectra, cepstra,
// phase routines and peak separation.

#include "routines/SignalUtilsSpectra.h"

#include "core/Polynoms.h"
#include "core/Probabilities.h"
#include "core/QuorbelPooled.h"
#include "platform/pellan/PellanArith.h"
#include "platform/pellan/PellanMove.h"
#include "routines/SignalUtilsSpectraImpl.h"
#include "routines/SignalUtilsTones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace SpectraImpl;

namespace SpectraImpl {

// The product is taken in 64 bits, so ZeroPadding * Len cannot overflow before the 2^30 check.
// Only then is it narrowed and passed to LargestExp2.
int PaddedLength(int64_t ZeroPadding, int64_t Len) {
  if (ZeroPadding < 1) ERaise("ZeroPadding < 1");
  const int64_t n = ZeroPadding * Len;
  if (n > (int64_t{1} << 30)) ERaise("LargestExp2: N > 2^30");
  return LargestExp2(static_cast<int32_t>(n));
}

// Src is copied only when Dst is another vector. When they are the same, as FrequencyResponse
// calls it, the work happens in place.
void PadAndTransform(TVec* Src, TVec* Dst, int N) {
  if (Dst != Src) Dst->Copy(Src);
  Dst->Resize(N, true);
  Dst->FFT();
}

}  // namespace SpectraImpl

namespace {

// The largest finite value of the real V and Extra, 0 when none is above 0.
double LargestFinite(const TVec* V, double Extra) {
  // Extra counts only when it is finite and positive; infinities and NaN in V are skipped, so the
  // result is never below 0. For V = {-1, inf, 3} and a NaN Extra, it is 3.
  double top = std::isfinite(Extra) && Extra > 0 ? Extra : 0;
  const double* v = V->Values();
  for (int i = 0; i < V->Length(); ++i)
    if (std::isfinite(v[i]) && v[i] > top) top = v[i];
  return top;
}

// X[i] of a real or complex vector as a complex value.
TCplx At(TVec* X, int i) { return X->Complex() ? X->CValues()[i] : TCplx{X->Values()[i], 0}; }

// a*b*conj(c) written into Dst (real Dst takes the real part, which is the whole value for real data).
void Put(TVec* Dst, int k, const TCplx& a, const TCplx& b, const TCplx& c) {
  const TCplx v = CMul(CMul(a, b), Conj(c));
  if (Dst->Complex())
    Dst->CValues()[k] = v;
  else
    Dst->Values()[k] = v.Re;
}

}  // namespace

// --- Frequency responses ----------------------------------------------------------------------------

void FrequencyResponseS(TVec* Num, TVec* Den, TVec* Frequencies, TVec* Response) {
  NilCheck(Num, "Num = nil");
  NilCheck(Den, "Den = nil");
  NilCheck(Frequencies, "Frequencies = nil");
  NilCheck(Response, "Response = nil");
  if (Frequencies->Complex()) ERaise("Frequencies.Complex = True!");
  const int n = Frequencies->Length();
  TPooled<TVec> s, num, den;
  s->Size(n, true);
  // The polynomials are evaluated at s = j*omega for each frequency.
  for (int i = 0; i < n; ++i) s->CValues()[i] = TCplx{0, Frequencies->Values()[i]};
  PolyEval(s.Get(), Num, num.Get());
  PolyEval(s.Get(), Den, den.Get());
  num->Divide(den.Get(), 1.0 / MAXNUM);
  Response->Copy(num.Get());
}

double FrequencyResponse(TVec* Num, TVec* Den, TVec* Response, int ZeroPadding, bool Scale,
                         TSignalWindowType Window, double WindowParam) {
  NilCheck(Num, "Num = nil");
  NilCheck(Response, "Response = nil");
  const int numLen = Num->Length();
  const bool numComplex = Num->Complex();  // Response may be Num, which the transform makes complex
  if (numLen == 0) ERaise("Num.Length = 0");
  if (Den != nullptr) {
    // Coefficients: transformed as they are, never windowed.
    const int N = PaddedLength(ZeroPadding, std::max(numLen, Den->Length()));
    const bool cplx = Num->Complex() || Den->Complex();
    TPooled<TVec> a, b;
    a->Copy(Num);
    b->Copy(Den);
    if (cplx) {
      a->ExtendToComplex(true);
      b->ExtendToComplex(true);
    }
    PadAndTransform(a.Get(), a.Get(), N);
    PadAndTransform(b.Get(), b.Get(), N);
    // For real coefficients, the ratio of the two half-rate terms in the reserves is taken before
    // the division. It is put into Response's reserve after the copy.
    const TCplx nyq = cplx ? TCplx{0, 0} : CDiv(a->CReserve()[0], b->CReserve()[0]);
    a->Divide(b.Get(), 1.0 / MAXNUM);
    Response->Copy(a.Get());
    if (!cplx) Response->CReserve()[0] = nyq;
    // Returns the response length over the coefficient count.
    return static_cast<double>(Response->Length()) / numLen;
  }
  const int N = PaddedLength(ZeroPadding, numLen);
  if (Response != Num) Response->Copy(Num);
  Response->Resize(N, true);
  // The window covers the first numLen values, the coefficients themselves.
  SignalWindow(Response, Window, WindowParam, true, 0, numLen);
  Response->FFT();
  // c is m over numLen, with m twice the response length for real input. With Scale, f = c /
  // Length is 2/numLen for real input and 1/numLen for complex input.
  const int m = numComplex ? Response->Length() : 2 * Response->Length();
  const double c = static_cast<double>(m) / numLen;
  if (Scale) {
    const double f = c / Response->Length();
    Response->Scale(f);
    // The half-rate term in the reserve gets the same factor f, applied on its own.
    if (!numComplex) Response->CReserve()[0] = CMul(Response->CReserve()[0], f);
  }
  return c;
}

void LogRamp(TVec* Vec, double StartExp, double StopExp) {
  NilCheck(Vec, "Vec = nil");
  const int n = Vec->Length();
  // Keeps the length and makes the vector real.
  Vec->Size(n, false);
  double* v = Vec->Values();
  // A single value gets 10^StartExp. For n = 3 from 0 to 2, the values are 1, 10, 100.
  const double step = n > 1 ? (StopExp - StartExp) / (n - 1) : 0.0;
  for (int i = 0; i < n; ++i) v[i] = std::pow(10.0, StartExp + i * step);
}

// --- Averaging, bispectrum and measures -------------------------------------------------------------

namespace {

// Old*(n-1)/n + New/n over Count doubles.
void Blend(double* Old, const double* New, int64_t Count, double n) {
  // For n = 4: Old*0.75 + New/4.
  const double w = (n - 1) / n;
  for (int64_t i = 0; i < Count; ++i) Old[i] = Old[i] * w + New[i] / n;
}

// The weight of the new data: 0 means "just copy".
int64_t AverageWeight(int Count, int n) {
  // n <= 1 asks for the plain running mean: with Count 3, w = 4 and the new data weigh 1/4. n >= 2
  // with Count > 0 uses the fixed weight 1/n. A Count <= 0 always means copy.
  int64_t w = n;
  if (w <= 1) w = int64_t{Count} + 1;
  if (w < 2 || Count <= 0) return 0;
  return w;
}

}  // namespace

void RunningAverage(TVec* Averaged, TVec* Data, int Count, int n) {
  NilCheck(Averaged, "Averaged = nil");
  NilCheck(Data, "Data = nil");
  const int64_t w = AverageWeight(Count, n);
  if (w == 0) {
    if (Averaged != Data) Averaged->Copy(Data);
    return;
  }
  if (Averaged->Length() != Data->Length()) ERaise("Averaged.Length <> Data.Length");
  if (Averaged->Complex() != Data->Complex()) ERaise("Averaged.Complex <> Data.Complex");
  // Averaging data with itself leaves them as they are.
  if (Averaged == Data) return;
  // DoubleCount covers both parts of complex values.
  Blend(Averaged->Values(), Data->Values(), Data->DoubleCount(), static_cast<double>(w));
}

void RunningAverage(TZundra* Averaged, TZundra* Data, int Count, int n) {
  NilCheck(Averaged, "Averaged = nil");
  NilCheck(Data, "Data = nil");
  const int64_t w = AverageWeight(Count, n);
  if (w == 0) {
    if (Averaged != Data) Averaged->Copy(Data);
    return;
  }
  if (Averaged->Rows() != Data->Rows() || Averaged->Cols() != Data->Cols())
    ERaise("Averaged size <> Data size");
  if (Averaged->Complex() != Data->Complex()) ERaise("Averaged.Complex <> Data.Complex");
  if (Averaged == Data) return;
  Blend(Averaged->Values(), Data->Values(), Data->DoubleCount(), static_cast<double>(w));
}

void BiSpectrum(TVec* Dst, TVec* Spectrum, int Index, bool Full) {
  NilCheck(Dst, "Dst = nil");
  NilCheck(Spectrum, "Spectrum = nil");
  const int L = Spectrum->Length();
  // A spectrum of at most one value gives an empty complex Dst.
  if (L <= 1) {
    Dst->Size(0, true);
    return;
  }
  if (Index < 0) ERaise("Index < 0");
  if (Index > L / 2 - 1) ERaise("Index > (Spectrum.Length div 2) -1");
  TPooled<TVec> out;
  const bool cplx = Spectrum->Complex();
  const TCplx xi = At(Spectrum, Index);
  if (!Full) {
    // Value j is X[i]*X[i+j]*conj(X[2i+j]). The length L-2i keeps 2i+j below L; for L = 8 and
    // Index 2, that gives 4 values.
    out->Size(L - 2 * Index, cplx);
    for (int j = 0; j < L - 2 * Index; ++j) Put(out.Get(), j, xi, At(Spectrum, Index + j), At(Spectrum, 2 * Index + j));
  } else {
    out->Size(L, cplx);
    out->SetZero();
    // Only k from Index to L-Index-1 keep k+Index inside the spectrum; the rest stay 0.
    for (int k = Index; k < L - Index; ++k) Put(out.Get(), k, xi, At(Spectrum, k), At(Spectrum, k + Index));
  }
  Dst->Copy(out.Get());
}

void BiSpectrumVert(TVec* Dst, TVec* Spectrum, int Index, bool Full) {
  NilCheck(Dst, "Dst = nil");
  NilCheck(Spectrum, "Spectrum = nil");
  const int L = Spectrum->Length();
  if (Index < 0) ERaise("Index < 0");
  const bool cplx = Spectrum->Complex();
  TPooled<TVec> out;
  if (!Full) {
    if (Index > L - 1) ERaise("Index > (Spectrum.Length-1)");
    // m keeps Index+k below L. For L = 8 and Index 5, m = 3 and k reaches 2, so the last index
    // read is 7.
    const int m = Index < L / 2 ? Index + 1 : L - Index;
    out->Size(m, cplx);
    const TCplx xi = At(Spectrum, Index);
    for (int k = 0; k < m; ++k) Put(out.Get(), k, xi, At(Spectrum, k), At(Spectrum, Index + k));
  } else {
    const int h = L / 2;
    if (Index > h) ERaise("Index > (Spectrum.Length div 2)");
    out->Size(h, cplx);
    out->SetZero();
    // The first c values come from row Index and the remaining h-c from row r, about half a
    // spectrum further on. For L = 8 and Index 1: c = 2, r = 6. At Index == h, c = h and r = L, so
    // the second part is skipped.
    const int c = Index == h ? Index : Index + 1;
    if (c > 0) {
      const TCplx xi = At(Spectrum, Index);
      for (int k = 0; k < c; ++k) Put(out.Get(), k, xi, At(Spectrum, k), At(Spectrum, Index + k));
    }
    const int r = Index == h ? Index + h : Index + h + 1;
    if (r < L) {
      const TCplx xr = At(Spectrum, r);
      for (int j = 0; j < h - c; ++j) Put(out.Get(), c + j, xr, At(Spectrum, j), At(Spectrum, r + j));
    }
  }
  Dst->Copy(out.Get());
}

// A zero rms gives 0, not a division by zero.
double Crest(double rms, double peak) { return rms == 0 ? 0.0 : peak / rms; }

double Crest(const TCplx& rms, const TCplx& peak) {
  return rms.Re == 0 && rms.Im == 0 ? 0.0 : CAbs(CDiv(peak, rms));
}

double Peak(double max, double min, double mean) { return std::max(std::fabs(max - mean), std::fabs(mean - min)); }

double Peak(const TCplx& max, const TCplx& min, const TCplx& mean) {
  const TCplx a = CSub(max, mean), b = CSub(mean, min);
  return CAbs(Bigger(a, b) ? a : b);
}

double RmsOfSpectrum(TVec* Amplt, TSpectrumType SpectrumType, int Index, int Len) {
  NilCheck(Amplt, "Amplt = nil");
  if (SpectrumType == spComplex) ERaise("RMS of complex SpectrumType not supported!");
  if (Amplt->Complex()) ERaise("Complex = True");
  if (Index < 0 || Len < -1) ERaise("(Index < 0) or (Len < -1)");
  // Len -1 with an Index past the end gives 0 rather than raising.
  if (Len == -1) Len = std::max(0, Amplt->Length() - Index);
  if (Len == 0) return 0;
  if (int64_t{Index} + Len > Amplt->Length()) ERaise("(Index+Len) > Amplt.Length");
  const double* v = Amplt->Values() + Index;
  double S = 0, P = 0;
  for (int i = 0; i < Len; ++i) {
    S += v[i] * v[i];
    P += v[i];
  }
  // h is 1/sqrt(2). An amplitude spectrum with a single line of 2 gives sqrt(4)*h, about 1.414.
  // spPower sums the values themselves, not their squares.
  const double h = std::sqrt(2.0) / 2;
  switch (SpectrumType) {
    case spAmplt: return std::sqrt(S) * h;
    case spRMS: return std::sqrt(S);
    case spPower: return std::sqrt(P) * h;
    case spPeakPeak: return std::sqrt(S) * h / 2;
    default: ERaise("RMS of complex SpectrumType not supported!");
  }
  return 0;
}

// --- Half spectra -------------------------------------------------------------------------------------

TVec* ConjExtend(TVec* Vec) {
  NilCheck(Vec, "Vec = nil");
  const int n = Vec->Length();
  if (n == 0) return Vec;
  if (!Vec->Complex()) ERaise("not Src.Complex");
  // The half-rate term is read before Resize changes the vector.
  const TCplx nyq = Vec->CReserve()[0];
  Vec->Resize(2 * n, false);
  // It goes to index n, so the n+1 values 0..n are what nspzbConjExtend1 receives.
  Vec->CValues()[n] = nyq;
  nspzbConjExtend1(Vec->CValues(), n + 1);
  return Vec;
}

void ConjExtend(TVec* Src, TVec* Dst) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  // A real Src leaves Dst unchanged.
  if (!Src->Complex()) return;
  if (Src == Dst) {
    ConjExtend(Dst);
    return;
  }
  const int n = Src->Length();
  // Sized before the empty check, so an empty Src gives an empty complex Dst.
  Dst->Size(2 * n, true);
  if (n == 0) return;
  // The half-frequency term is read from the reserve just past Src's values.
  TViewReserveScope reserve(*Src);
  nspzbConjExtend2(Src->CValues(), Dst->CValues(), n + 1);
}

void BandFlip(TVec* X) {
  NilCheck(X, "X = nil");
  if (X->Complex()) {
    X->Conj();
    return;
  }
  // A real vector is treated as Length/2 complex values, so its length must be even.
  if (X->Length() % 2 != 0) ERaise("Odd(X.Length) = True!");
  if (X->Length() < 2) return;
  nspzbConj1(X->CValues(), X->Length() / 2);
}

// --- Cepstra ------------------------------------------------------------------------------------------

double CepstrumLogFloor(double LnLargest) {
  // The floor sits a fixed ratio below the largest value but never under CepstrumLnOfZero. When
  // nothing is positive, the log is -inf and the floor is CepstrumLnOfZero.
  return std::max(LnLargest + std::log(CepstrumFloorRatio), CepstrumLnOfZero);
}

double FlooredLn(double X, double Floor) {
  const double y = std::log(X);
  return y < Floor ? Floor : y;  // NaN compares false and stays
}

double CepstrumLn(TVec* V, double Extra) {
  NilCheck(V, "V = nil");
  // The floor follows the largest finite value of V and Extra, so every value, Extra included, is
  // floored alike.
  const double floor = CepstrumLogFloor(std::log(LargestFinite(V, Extra)));
  double* v = V->Values();
  for (int i = 0; i < V->Length(); ++i) v[i] = FlooredLn(v[i], floor);
  return floor;
}

void RealCepstrum(TVec* Src, TVec* Dst, bool RemoveDC, TSignalWindowType Window, bool Magnitude) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  TPooled<TVec> work;
  work->Copy(Src);
  if (RemoveDC) ::RemoveDC(work.Get(), 0, -1);
  // Transform with padding 1, no scaling, and window parameter 40.
  FrequencyResponse(work.Get(), nullptr, work.Get(), 1, false, Window, 40);
  // The half-rate term (in the reserve) belongs to the log spectrum of the whole circle.
  const double halfRateMagnitude = CAbs(work->CReserve()[0]);
  work->Abs();
  // The half-rate magnitude is both part of the largest value and floored with the same floor.
  const double halfRate = FlooredLn(halfRateMagnitude, CepstrumLn(work.Get(), halfRateMagnitude));
  // The mean removed from the log spectrum leaves the half-rate term too, so that only c[0] moves.
  double mean = 0;
  if (RemoveDC) {
    mean = work->Mean();
    work->Offset(-mean);
  }
  if (Magnitude) {
    // The magnitude form takes a second forward transform of the log spectrum, not an inverse one.
    FrequencyResponse(work.Get(), nullptr, work.Get(), 1, false, Window, 40);
    work->Abs();
    Dst->Copy(work.Get());
    return;
  }
  work->ExtendToComplex(true);
  work->CReserve()[0] = TCplx{halfRate - mean, 0};
  // The inverse real transform gives the whole circle; only its first half is kept.
  Dst->IRealFFT(work.Get(), false);
  Dst->Resize(Dst->Length() / 2, false);
}

double CplxCepstrum(TVec* Src, TVec* Dst, int ZeroPadding, TCepstrumSigns& Signs) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Complex()) ERaise("Src.Complex = True!");
  if (Src->Length() == 0) ERaise("Src.Length = 0");
  const int N = PaddedLength(ZeroPadding, Src->Length());
  TPooled<TVec> X, mag, phase;
  PadAndTransform(Src, X.Get(), N);
  // A negative 0 Hz term is a gain of -1: the cepstrum is that of -Src, the sign kept apart.
  Signs.Zero = X->CValues()[0].Re < 0 ? -1 : 1;
  if (Signs.Zero < 0) {
    X->Scale(-1.0);
    // The reserve is negated too, so both halves describe -Src.
    X->CReserve()[0] = CMul(X->CReserve()[0], -1.0);
  }
  const TCplx nyq = X->CReserve()[0];
  // Only the magnitude of the half-rate term goes on, so its sign is kept here.
  Signs.HalfRate = nyq.Re < 0 ? -1 : 1;
  X->CartToPolar(mag.Get(), phase.Get());
  // Unwrapping in radians with rpIntegerLag removes a linear phase and answers its integer lag.
  // CplxCepstrumInv needs that lag to add the phase back.
  const double lag = PhaseUnwrap(phase.Get(), phase.Get(), rpIntegerLag, 1, true, 180);
  const double floor = CepstrumLn(mag.Get(), CAbs(nyq));
  X->RealToCplx(mag.Get(), phase.Get());
  // The reserve takes only the floored log magnitude; its phase is dropped.
  X->CReserve()[0] = TCplx{FlooredLn(CAbs(nyq), floor), 0};
  Dst->IRealFFT(X.Get(), false);
  return lag;
}

double CplxCepstrum(TVec* Src, TVec* Dst, int ZeroPadding) {
  TCepstrumSigns signs;
  return CplxCepstrum(Src, Dst, ZeroPadding, signs);
}

namespace {

// The inverse of both forms: with Signs, the half-rate term takes its sign and the result the 0 Hz
// sign; without, the half-rate term takes the phase of the delay, -Lag pi.
void CplxCepstrumInvOf(TVec* Src, TVec* Dst, int Length, double Lag, const TCepstrumSigns* Signs) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Complex()) ERaise("Src.Complex = True!");
  if (Length < 0) ERaise("Length < 0");
  if (Src->Length() == 0) {
    Dst->Size(Length, false);
    Dst->SetZero();
    return;
  }
  TPooled<TVec> Y;
  Y->FFT(Src);
  const int n = Y->Length();
  TCplx* y = Y->CValues();
  // Undoes rpIntegerLag: the unwrap added pi*Lag/n per bin, and this subtracts it again.
  for (int k = 1; k < n; ++k) y[k].Im -= k * Lag * PI / n;
  double nyqRe = Y->CReserve()[0].Re;
  // Log magnitudes at the floor of the largest stand for the zeros the forward transform floored.
  double top = std::isfinite(nyqRe) ? nyqRe : -INFINITY;
  for (int k = 0; k < n; ++k)
    if (std::isfinite(y[k].Re) && y[k].Re > top) top = y[k].Re;
  // Values at or under the forward floor, plus a tolerance, count as floored zeros.
  const double zero = CepstrumLogFloor(top) + CepstrumFloorTolerance;
  for (int k = 0; k < n; ++k)
    if (y[k].Re <= zero) y[k] = TCplx{CepstrumLnOfZero, 0};
  if (nyqRe <= zero) nyqRe = CepstrumLnOfZero;
  Y->Exp();
  if (Signs)
    Y->CReserve()[0] = TCplx{Signs->HalfRate < 0 ? -std::exp(nyqRe) : std::exp(nyqRe), 0};
  else
    Y->CReserve()[0] = CMul(Expj(-Lag * PI), std::exp(nyqRe));
  Dst->IRealFFT(Y.Get(), false);
  // The result is cut or extended to Length values.
  Dst->Resize(Length, true);
  if (Signs && Signs->Zero < 0) Dst->Scale(-1.0);
}

}  // namespace

void CplxCepstrumInv(TVec* Src, TVec* Dst, int Length, double Lag, const TCepstrumSigns& Signs) {
  CplxCepstrumInvOf(Src, Dst, Length, Lag, &Signs);
}

void CplxCepstrumInv(TVec* Src, TVec* Dst, int Length, double Lag) {
  CplxCepstrumInvOf(Src, Dst, Length, Lag, nullptr);
}

// --- Phase --------------------------------------------------------------------------------------------

void PhaseWrap(TVec* Src, TVec* Dst, double Lag, bool Radians) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Complex()) ERaise("Src.Complex");
  const int n = Src->Length();
  if (Dst != Src) Dst->Copy(Src);
  if (n == 0) return;
  // The slope is the one rpIntegerLag adds, here subtracted. In degrees, with n = 4 and Lag 2, a =
  // 90: 0, 90, 180 and 270 come off d[0..3].
  const double a = (Radians ? Lag * PI : Lag * 180.0) / n;
  double* d = Dst->Values();
  for (int i = 1; i < n; ++i) d[i] -= a * i;
}

double PhaseUnwrap(TVec* Src, TVec* Dst, TRunningPhase Mode, double Param, bool Radians, double Tolerance) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (Src->Complex()) ERaise("Src.Complex");
  // Written so that a NaN Param is refused too.
  if ((Mode == rpConstPhase || Mode == rpPartial) && !(Param > 0)) ERaise("Param <= 0");
  const int n = Src->Length();
  // rpPartial works on the values in place; a separate Dst starts as a copy of Src.
  if (Dst != Src) {
    if (Mode == rpPartial)
      Dst->Copy(Src);
    else
      Dst->Size(n, false);
  }
  if (n == 0) return 0;
  const double P = Radians ? TWOPI : 360.0;
  const double tol = Radians ? Tolerance * PI / 180.0 : Tolerance;
  const double* s = Src->Values();
  double* d = Dst->Values();
  if (Mode != rpPartial) {
    // A jump of more than P - tol counts as a wrap. With Tolerance 180 in degrees the threshold is
    // 180, so a step of 350 subtracts 360 from this and every later value.
    double corr = 0, prev = s[0];
    for (int i = 1; i < n; ++i) {
      const double cur = s[i];
      const double diff = cur - prev;
      if (diff > P - tol)
        corr -= P;
      else if (diff < -(P - tol))
        corr += P;
      d[i] = cur + corr;
      prev = cur;
    }
  }
  // Every mode starts at phase 0.
  d[0] = 0;
  const double e = P / (2 * Param);
  switch (Mode) {
    case rpConstPhase:
      for (int i = 1; i < n; ++i) d[i] += e * i;
      return e * (n - 1);
    case rpIntegerLag: {
      const double end = d[n - 1];
      // L is the end phase in half periods, rounded, with the opposite sign. For an end of -3pi in
      // radians, L = 3 and the slope is 3pi/n per index, which brings the end near 0.
      double L = RoundToInt(std::fabs(end) / (P / 2));
      if (end > 0) L = -L;
      const double slope = P * L / (2.0 * n);
      for (int i = 1; i < n; ++i) d[i] += slope * i;
      return L;
    }
    case rpPartial: {
      // g is halved unless LargestExp2 gave Param itself, within 0.0001. The ramp restarts every g
      // values, and values above half a period are moved down by P.
      int g = LargestExp2(TruncToInt(Param));
      if (std::fabs(g - Param) > 0.0001) g /= 2;
      for (int i = 0; i < n; ++i) {
        const double h = d[i] + e * (i % g);
        d[i] = h > P / 2 ? h - P : h;
      }
      return 0;
    }
    default: return 0;
  }
}

// --- Peak separation ------------------------------------------------------------------------------------

double DistinctCDF(double x, double Mean, double StdDev) {
  if (StdDev < 0) ERaise("StdDev < 0");
  // A zero deviation puts all mass at Mean.
  if (StdDev == 0) return x == Mean ? 0.0 : 100.0;
  // The percentage of the distribution lying within |x-Mean| of the mean. At x = Mean + StdDev it
  // is about 68.3.
  return (1 - 2 * NormalCDF(Mean - std::fabs(x - Mean), Mean, StdDev)) * 100;
}

double DistinctCDF(std::span<const double> Means, std::span<const double> StdDevs, int Resolution,
                   int MaxPoints) {
  if (Means.size() != StdDevs.size()) ERaise("Length(Means) <> Length(StdDevs)");
  if (Resolution < 1) ERaise("Resolution < 1");
  if (MaxPoints < 2) ERaise("MaxPoints < 2");
  const size_t m = Means.size();
  for (double s : StdDevs)
    if (s < 0) ERaise("StdDev < 0");
  // Fewer than two peaks have nothing to separate.
  if (m < 2) return 0;
  double lo = INF, hi = -INF, minSd = INF;
  for (size_t i = 0; i < m; ++i) {
    lo = std::min(lo, Means[i] - 3 * StdDevs[i]);
    hi = std::max(hi, Means[i] + 3 * StdDevs[i]);
    minSd = std::min(minSd, StdDevs[i]);
  }
  const double span = hi - lo;
  if (!(span > 0)) return 0;
  // A zero minSd gives step 0, which the next test sends to MaxPoints points over the span.
  double step = 3 * minSd / Resolution;
  int count;
  if (!(step > 0) || span / step + 1 > MaxPoints) {
    step = span / (MaxPoints - 1);
    count = MaxPoints;
  } else {
    count = TruncToInt(span / step) + 1;
  }
  std::vector<double> env(count, 0.0);
  for (size_t p = 0; p < m; ++p) {
    // A peak narrower than step/1.5 becomes one bin of height 1/step, an area of 1.
    if (StdDevs[p] * 1.5 >= step) {
      for (int i = 0; i < count; ++i) env[i] = std::max(env[i], NormalPDF(lo + i * step, Means[p], StdDevs[p]));
    } else {
      const int bin = std::clamp(RoundToInt((Means[p] - lo) / step), 0, count - 1);
      env[bin] = std::max(env[bin], 1 / step);
    }
  }
  double sum = 0;
  for (double v : env) sum += v;
  // env is the upper envelope of the peaks, and sum*step its area. Peaks that fully overlap give
  // area 1 and 0%; m peaks fully apart give area m and 100%.
  return (sum * step - 1) / static_cast<double>(m - 1) * 100;
}
