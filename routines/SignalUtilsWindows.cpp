/*
 * Multiplies a range [Index, Index+Len) of a real or complex vector in place by a window, and
 * builds FIR designs from such windows. The library windows go through LibraryRange and
 * ApplyWindow to the Pellan primitives; the others go through OwnRange and compute their weights,
 * mostly with MultiplyRange. SignalWindow picks one window by type and can then scale the range,
 * by a fixed factor or by its own mean. A FIR design checks the band edges (BandEdges), fixes the
 * length and parity (DesignLength), fills the ideal taps (FillIdeal through FirImpulse or
 * FractionalFIRImpulse), applies a window and multiplies by Gain; the Kaiser helpers turn a ripple
 * and a transition width into beta and a length.
 */
#include "routines/SignalUtilsWindows.h"

#include "core/ScalarGeneric.h"
#include "platform/pellan/PellanWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

std::string DspForQuorbel = "DSP for Quorbel: signal routines (windows, filters, spectra)";

using namespace scalar_generic;

namespace {

// The spacing of doubles at 1 (2^-52); used for the mean-scaling threshold and to stop the Bessel
// series.
constexpr double MachineEps = 2.220446049250313e-16;
// Upper bound of every designed FIR length.
constexpr int MaxFirLength = 10000;

// Resolves Len -1 and checks that [Index, Index+Len) lies in Vec. Answers false when there is nothing
// to do (Len 0).
bool ResolveRange(const TVec* Vec, int Index, int& Len) {
  // Len 0 returns before any check, so even a negative Index passes then; Len -1 with Index past
  // the end gives a negative Len, which the Index check reports first.
  if (Len == -1) Len = Vec->Length() - Index;
  if (Len == 0) return false;
  if (Index < 0) ERaise("Index < 0");
  if (Index > Vec->Length()) ERaise("Index+Len > Src.Length");
  if (Len < 0) ERaise("Len < 0");
  // The sum is taken in 64 bits so Index + Len cannot wrap.
  if (int64_t{Index} + Len > Vec->Length()) ERaise("Index+Len > Src.Length");
  return true;
}

// Multiplies the range by Value(k), k = 0 .. Len-1, both parts alike on a complex vector.
template <class F>
void MultiplyRange(TVec* Vec, int Index, int Len, F Value) {
  VisitValues(Vec, [&](auto* P) {
    // Value(k) gets the position within the range, not within Vec.
    for (int k = 0; k < Len; ++k) P[k] = Scale(P[k], Value(k));
  }, Index);
}

void SetZero(TVec* Vec, int i) {
  VisitValues(Vec, [](auto* P) { *P = {}; }, i);
}

// Range handling of the library windows: Len below 3 does nothing, before any check.
bool LibraryRange(TVec* Vec, int Index, int& Len) {
  NilCheck(Vec, "Vec = nil");
  if (Len == -1) Len = Vec->Length() - Index;
  // Len 1 or 2, and any Len below -1, returns at once, even with an out-of-range Index.
  if (Len < 3) return false;
  return ResolveRange(Vec, Index, Len);
}

// Range handling of the own windows: nothing for Len 0, every other Len checked.
bool OwnRange(TVec* Vec, int Index, int& Len) {
  NilCheck(Vec, "Vec = nil");
  return ResolveRange(Vec, Index, Len);
}

// Runs the real or the complex form of a window primitive over the range.
template <class... A>
void ApplyWindow(TVec* Vec, int Index, int Len, void (*Real)(double*, int, A...),
                   void (*Cplx)(TCplx*, int, A...), A... Args) {
  // Both pointers start at element Index, so the primitive sees only the range.
  if (Vec->Complex())
    Cplx(Vec->CValues() + Index, Len, Args...);
  else
    Real(Vec->Values() + Index, Len, Args...);
}

// a0 - a1 cos(2 pi k/(N-1)) + a2 cos(4 pi k/(N-1)); a single sample stays as it is.
void CosineWindow(TVec* Vec, int Index, int Len, double a0, double a1, double a2) {
  ApplyWindow(Vec, Index, Len, WinCosine, WinCosine, a0, a1, a2);
}

// Multiplies the range by Factor (a real factor, or a complex one on a complex vector).
void ScaleRange(TVec* Vec, int Index, int Len, TCplx Factor) {
  if (Vec->Complex()) {
    TCplx* p = Vec->CValues() + Index;
    for (int k = 0; k < Len; ++k) p[k] = CMul(p[k], Factor);
  } else {
    double* p = Vec->Values() + Index;
    for (int k = 0; k < Len; ++k) p[k] *= Factor.Re;
  }
}

// Divides the range by its mean, unless the mean is lost in rounding (zero-mean data).
void ScaleByMean(TVec* Vec, int Index, int Len) {
  if (!ResolveRange(Vec, Index, Len)) return;
  TCplx sum = C_ZERO;
  double magnitude = 0;
  VisitValues(Vec, [&](const auto* P) {
    for (int k = 0; k < Len; ++k) {
      sum = Add(sum, AsCplx(P[k]));
      magnitude += Magnitude(P[k]);
    }
  }, Index);
  const TCplx mean = CDiv(sum, Len);
  const double meanMagnitude = magnitude / Len;
  // The mean counts as zero when it falls below sqrt(eps) times the mean magnitude: values 1 and
  // -1 have mean 0 against a limit near 1.5e-8 and stay unscaled; values 2 and 2 are divided by 2.
  const double limit = std::sqrt(MachineEps) * meanMagnitude;
  // The negated comparison also catches a NaN mean.
  if (!(CAbs(mean) > limit) || !std::isfinite(CAbs(mean))) return;
  ScaleRange(Vec, Index, Len, CDiv(1.0, mean));
}

// A factor of 1 leaves the range as it is; SignalWindow applies the others only when asked to
// scale.
double FixedScaleFactor(TSignalWindowType Window) {
  switch (Window) {
    case wtHanning:
    case wtBartlet: return 2;
    case wtHamming: return 1.85185185;
    case wtFlatTop: return 3.55790978;
    case wtBlackmanHarris: return 2.362782;
    case wtBlackmanExact: return 2.344168;
    default: return 1;
  }
}

// These types are scaled by the measured mean instead of a fixed factor.
bool ScalesByMean(TSignalWindowType Window) {
  switch (Window) {
    case wtBlackman:
    case wtCosineTappered:
    case wtKaiser:
    case wtChebyshev:
    case wtExponent: return true;
    default: return false;
  }
}

// ---- FIR design helpers ----

bool IsOddKind(TFilterType T) {
  return T == ftHighPass || T == ftBandStop || T == ftHilbertIII || T == ftDifferentiatorIII;
}
bool IsEvenKind(TFilterType T) { return T == ftHilbertIV || T == ftDifferentiatorIV; }
// The window-design kinds are the contiguous enumerators from ftLowPass to ftDifferentiatorIV.
bool IsWindowKind(TFilterType T) { return T >= ftLowPass && T <= ftDifferentiatorIV; }

// The design length n brought to the kind's parity and into [Lo, MaxFirLength] without losing it.
// OddKinds are the kinds that need an odd length. Raises for the kinds 8 to 13.
int DesignLength(int n, TFilterType T, bool OddKind, int Lo) {
  if (!IsWindowKind(T)) ERaise("FilterType not supported!");
  const bool even = IsEvenKind(T);
  // Example: n 10 for a high-pass kind becomes 11; an n above MaxFirLength is clamped to 10000
  // and, for a kind needing an odd length, lowered to 9999 instead of raised.
  n = std::clamp(n, Lo, MaxFirLength);
  if (OddKind && n % 2 == 0) n = n < MaxFirLength ? n + 1 : n - 1;
  // The even kinds are never odd kinds, so at most one of the two adjustments applies.
  if (even && n % 2 != 0) n = n < MaxFirLength ? n + 1 : n - 1;
  return n;
}

// Normalised band edges of the ideal response: q the lower one, s the upper one.
struct TBandEdges {
  double q = 0;
  double s = 0;
};

TBandEdges BandEdges(const TSampleArray& W, TFilterType T, double FS) {
  if (!(FS > 0)) ERaise("FS <= 0");
  const size_t n = W.size();
  if ((T == ftLowPass || T == ftHighPass) && (n < 1 || n > 2)) ERaise("not (1 < Length(W) < 2)");
  if ((T == ftBandPass || T == ftBandStop) && (n < 2 || n > 4)) ERaise("not (2 < Length(W) < 4)");
  if (n != 1 && n != 2 && n != 4) ERaise("Length(W) must be 1,2 or 4");
  // Edges are divided by half the sampling frequency, so 1 is the Nyquist frequency: FS 1000 and W
  // {100} give q 0.2.
  const double c = FS / 2;
  TBandEdges e;
  if (n == 1) {
    e.q = W[0] / c;
  } else if (n == 2) {
    if (T == ftLowPass || T == ftHighPass) {
      // With two edges a low- or high-pass cut-off sits in the middle of the transition band:
      // {100, 200} at FS 1000 gives q 0.3.
      e.q = (W[0] + W[1]) / (2 * c);
    } else if (T == ftBandPass || T == ftBandStop) {
      e.q = W[0] / c;
      e.s = W[1] / c;
    }
  } else {
    // Four edges give one cut-off in the middle of each transition band.
    e.q = (W[0] + W[1]) / (2 * c);
    e.s = (W[2] + W[3]) / (2 * c);
  }
  return e;
}

// The ideal impulse of kind T at d taps from the centre (x = pi d). Kinds 0 to 7 only.
double IdealTap(TFilterType T, double d, const TBandEdges& e, double FS) {
  const double x = PI * d;
  // Distances this close to 0 take the limit value at the centre instead of dividing by x.
  const bool centre = std::fabs(x) <= 1e-25;
  const double q = e.q, s = e.s;
  double h = 0;
  switch (T) {
    case ftLowPass: return centre ? q : std::sin(q * x) / x;
    case ftHighPass: return centre ? 1 - q : -std::sin(q * x) / x;
    case ftBandPass: return centre ? s - q : (std::sin(s * x) - std::sin(q * x)) / x;
    case ftBandStop: return centre ? 1 - s + q : (std::sin(q * x) - std::sin(s * x)) / x;
    case ftHilbertIII:
    case ftHilbertIV:
      if (!centre) {
        const double sh = std::sin(x / 2);
        // The Hilbert taps are 2*sin^2(pi*d/2)/(pi*d), which is 0 at the centre and at every even
        // whole distance.
        h = 2 * sh * sh / x;
      }
      break;
    case ftDifferentiatorIII:
    case ftDifferentiatorIV:
      if (!centre) h = FS * (std::cos(x) / d - std::sin(x) / (x * d));
      break;
    default: return 0;
  }
  // Tiny results are flushed to exactly 0.
  return std::fabs(h) < 1e-25 ? 0 : h;
}

// Taps g = 0 .. Count-1 at d = Offset + g*Step - C.
void FillIdeal(double* H, int Count, double Offset, double Step, double C, TFilterType T,
               const TBandEdges& e, double FS) {
  // FirImpulse passes Offset 0 and Step 1, giving whole distances around the centre C;
  // FractionalFIRImpulse spaces them by Step.
  for (int g = 0; g < Count; ++g) H[g] = IdealTap(T, Offset + g * Step - C, e, FS);
}

void ScaleTaps(TVec* H, double Gain) {
  double* p = H->Values();
  const int n = H->Length();
  for (int i = 0; i < n; ++i) p[i] *= Gain;
}

// Kaiser's length for the transition bands in W (2 or 4 edges).
int KaiserDesignLength(const TSampleArray& W, double Ripple, double FS) {
  // The longer of the lengths needed by the two transition bands wins.
  int n = KaiserFirLength({W[0], W[1]}, Ripple, FS);
  if (W.size() == 4) n = std::max(n, KaiserFirLength({W[2], W[3]}, Ripple, FS));
  return n;
}

void CheckKaiserEdges(const TSampleArray& W) {
  if (W.size() != 2 && W.size() != 4) ERaise("(Length(W) <> 2) and (Length(W) <> 4)");
}

}  // namespace

// ---- Windows ----

TVec* Bartlett(TVec* Vec, int Index, int Len) {
  if (LibraryRange(Vec, Index, Len)) ApplyWindow(Vec, Index, Len, nspdWinBartlett, nspzWinBartlett);
  return Vec;
}

TVec* Hanning(TVec* Vec, int Index, int Len) {
  if (LibraryRange(Vec, Index, Len)) ApplyWindow(Vec, Index, Len, nspdWinHann, nspzWinHann);
  return Vec;
}

TVec* Hamming(TVec* Vec, int Index, int Len) {
  if (LibraryRange(Vec, Index, Len)) ApplyWindow(Vec, Index, Len, nspdWinHamming, nspzWinHamming);
  return Vec;
}

TVec* Blackman(TVec* Vec, double Alpha, int Index, int Len) {
  if (LibraryRange(Vec, Index, Len)) ApplyWindow(Vec, Index, Len, nspdWinBlackman, nspzWinBlackman, Alpha);
  return Vec;
}

TVec* BlackmanOptimal(TVec* Vec, int Index, int Len) {
  if (LibraryRange(Vec, Index, Len)) ApplyWindow(Vec, Index, Len, nspdWinBlackmanOpt, nspzWinBlackmanOpt);
  return Vec;
}

TVec* BlackmanExact(TVec* Vec, int Index, int Len) {
  if (OwnRange(Vec, Index, Len)) CosineWindow(Vec, Index, Len, 0.42659071, 0.49656062, 0.07684867);
  return Vec;
}

TVec* BlackmanHarris(TVec* Vec, int Index, int Len) {
  if (OwnRange(Vec, Index, Len)) CosineWindow(Vec, Index, Len, 0.42323, 0.49755, 0.07922);
  return Vec;
}

TVec* FlatTop(TVec* Vec, int Index, int Len) {
  if (OwnRange(Vec, Index, Len)) CosineWindow(Vec, Index, Len, 0.2810639, 0.5208972, 0.1980399);
  return Vec;
}

TVec* Kaiser(TVec* Vec, double Beta, int Index, int Len) {
  if (!OwnRange(Vec, Index, Len)) return Vec;
  // Example Len 5: m 2, k 1 gives r -0.5 and the weight I0(Beta*sqrt(0.75))/I0(Beta); k 0 and 4
  // give 0, and a single sample becomes 0.
  const double m = (Len - 1) / 2.0;
  const double scale = 1 / BesselI0(Beta);
  const int last = Len - 1;
  MultiplyRange(Vec, Index, Len, [&](int k) {
    if (k == 0 || k == last) return 0.0;
    const double r = (k - m) / m;
    const double f = 1 - r * r;
    return f > 0 ? scale * BesselI0(Beta * std::sqrt(f)) : 0.0;
  });
  // The ends are set, not multiplied, so that they are 0 also where the data held NaN or infinity.
  SetZero(Vec, Index);
  SetZero(Vec, Index + last);
  return Vec;
}

TVec* Chebyshev(TVec* Vec, double Attenuation, int Index, int Len) {
  if (!OwnRange(Vec, Index, Len)) return Vec;
  const int n = Len;
  if (n == 1) return Vec;
  const int h = n / 2;
  std::vector<double> c(h);
  // The factors 1/((k+1)(k+2)) feed the term recurrence below.
  for (int k = 0; k < h; ++k) c[k] = 1.0 / ((k + 1.0) * (k + 2.0));
  const double x0 = std::pow(10.0, 2.5 * Attenuation / 20);
  const double r = std::log10(x0 + std::sqrt(x0 * x0 - 1)) / (n - 1);
  const double th = std::tanh(r);
  const double t = th * th;
  const double v = 1.0 / (n - 1);
  std::vector<double> w(n);
  w[0] = w[n - 1] = v;
  double peak = v;
  // m is the number of weights up to and including the middle; each is mirrored to its partner at
  // n - j.
  const int m = n % 2 != 0 ? h + 1 : h;
  for (int j = 2; j <= m; ++j) {
    double term = t, sum = 0;
    for (int k = 1; k <= j - 2; ++k) {
      term = term * t * (j - 1 - k) * (n - j - k) * c[k - 1];
      sum += term;
    }
    w[j - 1] = w[n - j] = t + sum;
    if (w[j - 1] > peak) peak = w[j - 1];
  }
  // Dividing by the largest weight makes the peak exactly 1.
  for (double& x : w) x /= peak;
  MultiplyRange(Vec, Index, Len, [&](int k) { return w[k]; });
  return Vec;
}

TVec* CosineTappered(TVec* Vec, double Percent, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  if (!CheckRange(0.0, Percent, 100.0)) ERaise("not (0 < Percent < 100)");
  if (!ResolveRange(Vec, Index, Len)) return Vec;
  // Each end gets Len*Percent/200 samples of taper: Len 100 at 20 percent gives 10, rising as (1 -
  // cos(pi*j/9))/2 from 0 to 1.
  const int taper = RoundToInt(Len * Percent / 200);
  if (taper <= 1) return Vec;  // a taper of one sample leaves it
  std::vector<double> w(taper);
  for (int j = 0; j < taper; ++j) w[j] = (1 - std::cos(PI * j / (taper - 1))) / 2;
  const int tailStart = Len - taper;
  MultiplyRange(Vec, Index, Len, [&](int k) {
    // Where the tapers meet (Percent 100, odd Len) the sample is 1 from either side.
    if (k < taper) return w[k];
    if (k >= tailStart) return w[Len - 1 - k];
    return 1.0;
  });
  return Vec;
}

TVec* ExponentWindow(TVec* Vec, double FinalValue, int Index, int Len) {
  if (!OwnRange(Vec, Index, Len)) return Vec;
  if (Len == 1) return Vec;
  // a is chosen so that the last weight is FinalValue: Len 3 and 0.25 give 1, 0.5, 0.25.
  const double a = std::log(FinalValue) / (Len - 1);
  MultiplyRange(Vec, Index, Len, [&](int k) { return k == 0 ? 1.0 : std::exp(a * k); });
  return Vec;
}

TVec* SignalWindow(TVec* Vec, TSignalWindowType Window, double WindowParam, bool Scale, int Index, int Len) {
  NilCheck(Vec, "Vec = nil");
  // wtRectangular falls to the default and leaves the data; wtCosineTappered always tapers 20
  // percent and ignores WindowParam.
  switch (Window) {
    case wtHanning: Hanning(Vec, Index, Len); break;
    case wtHamming: Hamming(Vec, Index, Len); break;
    case wtFlatTop: FlatTop(Vec, Index, Len); break;
    case wtBartlet: Bartlett(Vec, Index, Len); break;
    case wtBlackman: Blackman(Vec, WindowParam, Index, Len); break;
    case wtBlackmanHarris: BlackmanHarris(Vec, Index, Len); break;
    case wtBlackmanExact: BlackmanExact(Vec, Index, Len); break;
    case wtCosineTappered: CosineTappered(Vec, 20, Index, Len); break;
    case wtKaiser: Kaiser(Vec, WindowParam, Index, Len); break;
    case wtChebyshev: Chebyshev(Vec, WindowParam, Index, Len); break;
    case wtExponent: ExponentWindow(Vec, WindowParam, Index, Len); break;
    default: break;
  }
  if (!Scale) return Vec;
  if (ScalesByMean(Window)) {
    // Len here is still the caller's value, so -1 still means to the end for ScaleByMean.
    ScaleByMean(Vec, Index, Len);
  } else {
    const double f = FixedScaleFactor(Window);
    // A range that does nothing (Len 0) skips the scaling; ResolveRange raises on a bad range
    // here.
    if (f != 1 && ResolveRange(Vec, Index, Len)) ScaleRange(Vec, Index, Len, TCplx{f, 0});
  }
  return Vec;
}

std::string SignalWindowToString(TSignalWindowType Window) {
  switch (Window) {
    case wtRectangular: return "Rectangular";
    case wtHanning: return "Hanning";
    case wtHamming: return "Hamming";
    case wtFlatTop: return "Flat top";
    case wtBartlet: return "Bartlett";
    case wtBlackman: return "Blackman";
    case wtBlackmanHarris: return "Blackman-Harris";
    case wtBlackmanExact: return "Blackman exact";
    case wtCosineTappered: return "Cosine tapered";
    case wtKaiser: return "Kaiser";
    case wtChebyshev: return "Chebyshev";
    case wtExponent: return "Exponent down";
  }
  // A value outside the listed enumerators gives an empty string.
  return "";
}

// ---- Kaiser helpers ----

double SignalWindowParam(TSignalWindowType Window, double SidelobeAtt, double ExpWindow) {
  switch (Window) {
    // Blackman always gets the fixed alpha -0.16, whatever the attenuation.
    case wtBlackman: return -0.16;
    case wtKaiser: return KaiserBetaWindowAtt(SidelobeAtt);
    case wtChebyshev: return SidelobeAtt;
    case wtExponent: return ExpWindow;
    default: return 0;
  }
}

double KaiserBetaWindowAtt(double Att) {
  // Attenuation is clamped to [13, 300] dB first, and below 13.26 dB beta is 0. Example: 80 dB
  // gives 0.12438 * 86.3, about 10.73.
  const double a = EnsureRange(13.0, Att, 300.0);
  if (a < 13.26) return 0;
  if (a > 60) return 0.12438 * (a + 6.3);
  return 0.76609 * std::pow(a - 13.26, 0.4) + 0.09834 * (a - 13.26);
}

double KaiserBetaWindow(double Ripple) { return KaiserBetaWindowAtt(-20 * std::log10(Ripple)); }

double KaiserBetaFir(double Ripple) {
  const double a = -20 * std::log10(Ripple);
  // Example: Ripple 0.001 is 60 dB, giving 0.1102 * 51.3, about 5.65.
  if (a > 50) return 0.1102 * (a - 8.7);
  if (a >= 21) return 0.5842 * std::pow(a - 21, 0.4) + 0.07886 * (a - 21);
  return 0;
}

int KaiserFirLength(const TSampleArray& W, double Ripple, double FS) {
  if (W.empty()) return 0;
  if (W.size() != 2) ERaise("Length(W) <> 2");
  const double a = -20 * std::log10(Ripple);
  // delta is the transition width in radians per sample.
  const double delta = PI * std::fabs(W[1] - W[0]) / (FS / 2);
  // A zero-width band (or FS 0) needs an unbounded length: the largest integer stands for it.
  if (!(delta > 0) || !std::isfinite(delta)) return a > 8 ? std::numeric_limits<int>::max() : 0;
  // Example: Ripple 0.001 (60 dB), W {1000, 1200}, FS 8000 give delta = pi*200/4000, about 0.157,
  // and a length of 52 / 0.359, about 145.
  return RoundToInt((a - 8) / (2.285 * delta));
}

double BesselI0(double X) {
  if (std::isnan(X)) return NAN;
  const double x2 = X * X;
  double sum = 1, term = 1;
  for (int k = 1;; ++k) {
    // Each term is the previous one times (X/2)^2/k^2, the power series of I0; the sum stops once
    // a term no longer changes it beyond rounding.
    term *= x2 / (4.0 * k * k);
    sum += term;
    if (term <= 2 * MachineEps * sum) return sum;
  }
}

// ---- FIR designs ----

void FirImpulse(TVec* H, const TSampleArray& W, TFilterType FilterType, double FS) {
  NilCheck(H, "H = nil");
  const TBandEdges e = BandEdges(W, FilterType, FS);
  // The edges are checked for every kind, but only the window kinds write taps; other kinds return
  // with H as it was.
  if (!IsWindowKind(FilterType)) return;
  const int n = H->Length();
  // H keeps its length and becomes real.
  H->Size(n, false);
  FillIdeal(H->Values(), n, 0, 1, (n - 1) / 2.0, FilterType, e, FS);
}

void FirImpulse(TVec* H, const TSampleArray& W, double WindowParam, TFilterType FilterType,
                TSignalWindowType Window, double Gain, double FS) {
  NilCheck(H, "H = nil");
  if (H->Length() < 4) ERaise("H.Length < 4");
  const int n = DesignLength(H->Length(), FilterType, IsOddKind(FilterType), 1);
  // Checked before H is resized, so bad edges raise with H unchanged.
  BandEdges(W, FilterType, FS);
  H->Size(n, false);
  FirImpulse(H, W, FilterType, FS);
  // The window covers all taps and is not scaled; Gain alone sets the level.
  SignalWindow(H, Window, WindowParam, false, 0, -1);
  ScaleTaps(H, Gain);
}

void KaiserImpulse(TVec* H, const TSampleArray& W, double Ripple, TFilterType FilterType, double Gain,
                   double FS) {
  NilCheck(H, "H = nil");
  CheckKaiserEdges(W);
  TSampleArray edges = W;
  if (FilterType >= ftHilbertIII && FilterType <= ftDifferentiatorIV) {
    // These kinds pass everything up to the Nyquist frequency: only the band near 0 is a transition.
    Ripple /= 2;
    // Example: FS 1000, W {400, 450}: the band becomes {300, 500}, a transition twice as wide,
    // with half the ripple.
    edges[0] = FS / 2 - 2 * (FS / 2 - edges[0]);
    edges[1] = FS / 2;
  }
  // Kaiser designs are at least 4 taps long.
  const int n = DesignLength(KaiserDesignLength(edges, Ripple, FS), FilterType, IsOddKind(FilterType), 4);
  BandEdges(edges, FilterType, FS);
  H->Size(n, false);
  FirImpulse(H, edges, FilterType, FS);
  Kaiser(H, KaiserBetaFir(Ripple), 0, -1);
  ScaleTaps(H, Gain);
}

void FractionalKaiserImpulse(TVec* H, const TSampleArray& W, double Ripple, double Offset, double Step,
                             TFilterType FilterType, double Gain, double FS) {
  NilCheck(H, "H = nil");
  CheckKaiserEdges(W);
  // Band-pass is also kept odd here, unlike in KaiserImpulse.
  const bool odd = IsOddKind(FilterType) || FilterType == ftBandPass;
  const int n = DesignLength(KaiserDesignLength(W, Ripple, FS), FilterType, odd, 4);
  // FractionalFIRImpulse gives trunc(n/Step) taps, and the Kaiser window then spans all of them.
  FractionalFIRImpulse(n, Offset, Step, H, W, FilterType, FS);
  Kaiser(H, KaiserBetaFir(Ripple), 0, -1);
  ScaleTaps(H, Gain);
}

void FractionalFIRImpulse(int N, double Offset, double Step, TVec* H, const TSampleArray& W,
                          TFilterType FilterType, double FS) {
  NilCheck(H, "H = nil");
  if (!CheckRange(MachineEps, Step, 1000.0)) ERaise("not CheckRange(0+EPS,Step,1000)");
  // Example: N 11, Step 0.5 gives 22 taps at distances Offset + 0.5*g - 5.
  const double count = std::trunc(N / Step);
  // The count is limited to 2^30 before it is turned into an int.
  if (count > 1073741824.0) ERaise("N/Step too large");
  const TBandEdges e = BandEdges(W, FilterType, FS);
  const int taps = TruncToInt(count);
  H->Size(taps, false);
  if (!IsWindowKind(FilterType)) {
    // Kinds without an ideal response get H zero-filled at the computed length.
    std::fill_n(H->Values(), taps, 0.0);
    return;
  }
  FillIdeal(H->Values(), taps, Offset, Step, (N - 1) / 2.0, FilterType, e, FS);
}
