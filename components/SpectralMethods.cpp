// The spectral methods of the spectrum analyzer: the complex spectrum by each method, the time
// window with its amplitude correction, and the estimates at a frequency (Goertzel terms of the
// prepared block) with the phase and group delay.

#include "components/SpectrumAnalyzer.h"

#include "core/ScalarMath.h"
#include "platform/pellan/PellanArith.h"
#include "platform/pellan/PellanDispatch.h"
#include "routines/SignalUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Below this the element-wise inverse of the AR spectra gives the largest value instead.
constexpr double ArInvThreshold = 5.56268464626801e-309;
constexpr int MaxCztPoints = 1000000;

// Natural logarithms of the largest factors, up or down, that the radii may put on a term (1e100)
// and that Bluestein's chirp may swing through (1e9).
constexpr double MaxCztWeight = 230.25850929940458;
constexpr double MaxCztChirp = 20.723265836946411;

std::string Fmt(double X) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", X);
  return text;
}

// The chirp-z points of radius r weight sample j by r^-j: kept within 1e+-100 (and the chirp's
// swing within 1e9) every intermediate value stays within 1e109 of the data, so the result is
// finite; beyond, the spectrum comes out as NaN or infinity. Bluestein's chirp swings by
// (R2/R1)^(k^2/(2(M-1))) over the k = 0 .. max(M, N) - 1 it runs through, and the transform's
// relative error grows as the double epsilon times that swing: within 1e9 it stays near 1e-7, at
// 1e20 it is 1e4. Raises for radii outside these ranges.
void CheckCztRadii(double R1, double R2, int N, int M) {
  const double weight = N > 1 ? MaxCztWeight / (N - 1) : INFINITY;
  const bool radiiFit = R1 > 0 && R2 > 0 && std::fabs(std::log(R1)) <= weight && std::fabs(std::log(R2)) <= weight;
  if (!radiiFit)
    ERaise("CZT.StartRadius and CZT.StopRadius must lie in " + Fmt(std::exp(-weight)) + " .. " + Fmt(std::exp(weight)) +
           " for a block of " + std::to_string(N) + " samples");
  const double span = std::max(M, N) - 1.0;
  const double chirp = span > 0 ? MaxCztChirp * 2 * std::max(M - 1, 1) / (span * span) : INFINITY;
  if (std::fabs(std::log(R2 / R1)) > chirp)
    ERaise("CZT.StopRadius / CZT.StartRadius must lie in " + Fmt(std::exp(-chirp)) + " .. " + Fmt(std::exp(chirp)) +
           " for " + std::to_string(M) + " points of a block of " + std::to_string(N) + " samples");
}

// LargestExp2(N) * ZeroPadding, the transform length of the padded methods.
int PaddedLength(int N, int ZeroPadding) {
  const int64_t n = int64_t{LargestExp2(N)} * ZeroPadding;
  if (n > (int64_t{1} << 30)) ERaise("ZeroPadding*Length > 2^30");
  return static_cast<int>(n);
}

// v[k] := (x[k] - Mean) * window[k] over Len values Stride doubles apart (Window nil: x[k] - Mean),
// the k-th window value WindowStep doubles apart. Built for AVX2 too: the same two IEEE operations.
NSP_ELEMENTWISE void CenterAndWindow(const double* x, double Mean, const double* Window, int WindowStep,
                                     double* v, int Len, int Stride) {
  if (!Window) {
    for (int k = 0; k < Len; ++k) v[int64_t(k) * Stride] = x[int64_t(k) * Stride] - Mean;
  } else if (Stride == 1 && WindowStep == 1) {
    for (int k = 0; k < Len; ++k) v[k] = (x[k] - Mean) * Window[k];
  } else {
    for (int k = 0; k < Len; ++k) v[int64_t(k) * Stride] = (x[int64_t(k) * Stride] - Mean) * Window[int64_t(k) * WindowStep];
  }
}

}  // namespace

TSignal* TSpectrumAnalyzer::Source() const { return FSource ? FSource : Input(); }

double TSpectrumAnalyzer::BaseSamplingFrequency() const {
  if (FMethod == smCZT) return 2 * (FCZT->StopFrequency() - FCZT->StartFrequency());
  const TSignal* in = Input();
  return in ? in->SamplingFrequency() : SamplingFrequency();
}

// ---- Complex spectrum ----

void TSpectrumAnalyzer::ApplySpectrumMethod(int TargetLength, TVec* Dst) {
  TSignal* src = Source();
  NilCheck(src, "Input = nil!");
  if (TargetLength < src->Length()) ERaise("TargetLength < Input.Length");
  if (src->Length() == 0) ERaise(src == Input() ? "Input.Length = 0" : "Output.Length = 0");
  // Interleaved channels analysed as one signal would give every peak at a wrong frequency.
  if (src->ChannelCount() > 1)
    ERaise("ChannelCount = " + std::to_string(src->ChannelCount()) + ": demultiplex first, the analyzer takes one channel");
  TVec* v = Dst ? Dst : FWork.get();
  switch (FMethod) {
    case smFFT:
      FftMethod(v, TargetLength);
      break;
    case smYuleWalker:
    case smBurg:
    case smCov:
    case smMCov:
      ArMethod(v);
      break;
    case smCZT:
      CztMethod(v);
      break;
    case smRealCepstrum:
      CepstrumMethod(v, TargetLength);
      break;
  }
  FinishSides(v);
  HalveDcTerm(v);
  const int length = v->Length();
  FAmpltScale = length > 0 ? WindowScaleFactor() * FScaleFactor * FRatio / length : 0;
}

// The input's Data at the front of Length values, zeros after, DC removed, windowed: one pass for
// the mean of each part and one that writes (x - mean) * window, which gives what subtracting and
// then multiplying in place gives.
void TSpectrumAnalyzer::Prepare(TVec* V, int Length) {
  const TVec* data = Source()->Data();
  const int len = data->Length();
  const int parts = data->Width();
  const TVec* w = WindowOf(len);
  const double* window = w ? w->Values() : nullptr;
  const int step = w ? w->Width() : 0;
  V->Size(Length, data->Complex());
  const double* x = data->Values();
  double* v = V->Values();
  for (int p = 0; p < parts; ++p)
    CenterAndWindow(x + p, FDCDump ? DCLevel(x + p, len, parts) : 0, window, step, v + p, len, parts);
  std::fill(v + static_cast<size_t>(parts) * len, v + static_cast<size_t>(parts) * Length, 0.0);
}

void TSpectrumAnalyzer::RefreshGoertzel(TVec* Prepared) {
  FHasGoertz = FPeaks->Interpolation()->Method() != imNone &&
               (FMethod == smFFT || FMethod == smCZT || FMethod == smRealCepstrum);
  if (FHasGoertz) FGoertz->Copy(Prepared);
}

// The block is prepared in FScratch and transformed out of place into V: FFTW's in-place real plans
// run through a buffer of their own, which costs a copy and an allocation per transform.
void TSpectrumAnalyzer::FftMethod(TVec* V, int TargetLength) {
  const int n = PaddedLength(TargetLength, ZeroPadding());
  TVec* block = FScratch.get();
  Prepare(block, n);
  RefreshGoertzel(block);
  V->FFT(block);
  FTransformLength = n;
  FRatio = static_cast<double>(n) / Source()->Length();
}

// The prediction coefficients of the model of order AROrder, zero-padded to
// LargestExp2(4 * count) * ZeroPadding, transformed and inverted. The model's spectrum Err / |A|^2 is
// that of a block of N values as the FFT method sees it: its expected |DFT|^2 is N Err / |A|^2, so the
// values are sqrt(N Err) / |A| and the ratio is n / N, and the amplitude scale then reads a noise
// level as the FFT method's spectrum of the same block does (rectangular window).
void TSpectrumAnalyzer::ArMethod(TVec* V) {
  // An order of 0 is a setting (the stored negative orders of older streams load as 0), not a fault
  // of the block: say which.
  if (FAROrder < 1) ERaise("AROrder < 1");
  TVec* x = FScratch.get();
  x->Copy(Source()->Data());
  if (FDCDump) RemoveDC(x, 0, -1);
  const int len = x->Length();
  const int order = std::min(len / 2, FAROrder);
  double err = 0;
  switch (FMethod) {
    case smBurg:
      ArBurg(x, order, V, FScratch2.get(), err);
      break;
    case smCov:
      ArCovariance(x, order, V, err);
      break;
    case smMCov:
      ArMCovariance(x, order, V, err);
      break;
    default:
      ArYuleWalker(x, V, FAROrder, err);
      break;
  }
  FHasGoertz = false;
  const int count = V->Length();
  const int n = PaddedLength(4 * count, ZeroPadding());
  V->Resize(n, true);
  V->FFT();
  V->Inv(ArInvThreshold);
  const double scale = std::sqrt(err * len);
  V->Scale(scale);
  if (!x->Complex()) {
    // The Nyquist term of the half spectrum, kept for ConjExtend.
    TCplx& nyquist = V->CReserve()[0];
    if (nyquist.Re != 0 || nyquist.Im != 0) nyquist = CMul(CInv(nyquist), scale);
  }
  FTransformLength = n;
  FRatio = static_cast<double>(n) / len;
}

// c = Trunc(span / step) points at StartFrequency + i * span / c, so that bin i of the spectrum
// (BandWidthL + i * HzRes) lies at the frequency it was computed at.
void TSpectrumAnalyzer::CztMethod(TVec* V) {
  if (!(FCZT->FrequencyStep() > 0)) ERaise("CZT.FrequencyStep = 0");
  TSignal* src = Source();
  const int len = src->Length();
  TVec* x = FScratch.get();
  Prepare(x, len);
  RefreshGoertzel(x);
  const double start = FCZT->StartFrequency();
  const double span = FCZT->StopFrequency() - start;
  const int c = std::clamp(TruncToInt(span / FCZT->FrequencyStep()), 0, MaxCztPoints);
  const double last = c > 0 ? start + (c - 1) * span / c : start;
  CheckCztRadii(FCZT->StartRadius(), FCZT->StopRadius(), len, c);
  Czt(x, c, start, last, V, src->SamplingFrequency(), FCZT->StartRadius(), FCZT->StopRadius());
  FTransformLength = c;
  FRatio = 2.0 * c / len;
}

void TSpectrumAnalyzer::CepstrumMethod(TVec* V, int TargetLength) {
  Prepare(V, LargestExp2(TargetLength));
  V->FFT();
  TVec* logs = FScratch.get();
  logs->Mag(V);
  CepstrumLn(logs);
  const int count = logs->Length();
  const int m = PaddedLength(count, ZeroPadding());
  logs->Rotate(count / 3);
  V->Size(m, false);
  std::copy_n(logs->Values(), count, V->Values());
  std::fill(V->Values() + count, V->Values() + m, 0.0);
  if (FDCDump) RemoveDC(V, 0, count);
  SignalWindow(V, wtHanning, 0, true, 0, count);
  RefreshGoertzel(V);
  V->FFT();
  FTransformLength = m;
  FRatio = static_cast<double>(m) / count;
}

// Two-sided forms: a complex input's spectrum centred (ConjFlip), a real input's extended to two
// sides (ConjExtend) at twice the sampling frequency.
void TSpectrumAnalyzer::FinishSides(TVec* V) {
  if (Source()->Complex()) {
    if (FMethod != smRealCepstrum && ConjFlip()) V->Rotate(V->Length() / 2);
  } else if (ConjExtend()) {
    ::ConjExtend(V);
    if (!ConjFlip()) V->Rotate(V->Length() / 2);
    SetSamplingFrequency(2 * BaseSamplingFrequency());
  }
}

// The amplitude scale doubles every term of a one-sided spectrum for the negative frequencies it
// stands for; the 0 Hz term has none, so it reads the mean of the block.
void TSpectrumAnalyzer::HalveDcTerm(TVec* V) const {
  if (Source()->Complex() || ConjExtend() || V->Length() == 0 || !V->Complex()) return;
  const bool startsAtDc = FMethod == smFFT || (FMethod == smCZT && FCZT->StartFrequency() == 0);
  if (!startsAtDc) return;
  TCplx& dc = V->CValues()[0];
  dc.Re *= 0.5;
  dc.Im *= 0.5;
}

bool TSpectrumAnalyzer::SpectrumRotated() const {
  const TSignal* src = Source();
  if (src && src->Complex()) return FMethod != smRealCepstrum && ConjFlip();
  return ConjExtend() && !ConjFlip();
}

void TSpectrumAnalyzer::Spectrum(TVec* Dst) {
  NilCheck(Dst, "Dst = nil");
  ApplySpectrumMethod(Input() ? Input()->Length() : 0, Dst);
  Dst->Scale(FAmpltScale);
}

// ---- Window ----

void TSpectrumAnalyzer::SetWindowType(TSignalWindowType Value) {
  FWindow = Value;
  SetDirty(true);
  if (Input()) EnsureWindow();
}

TSpectrumAnalyzer::TBuiltWindow& TSpectrumAnalyzer::SourceWindow() {
  return FSource && FSource != Input() ? FOutputWindow : FInputWindow;
}

const TSpectrumAnalyzer::TBuiltWindow& TSpectrumAnalyzer::SourceWindow() const {
  return FSource && FSource != Input() ? FOutputWindow : FInputWindow;
}

void TSpectrumAnalyzer::StaleWindows() {
  FInputWindow.Stale = true;
  FOutputWindow.Stale = true;
}

// Rebuilds the window of the signal read when its type, that signal's length or complex flag
// changed (restarting the averaging), or when a parameter of the window changed. Input and Output
// keep a window each, so blocks of two lengths do not rebuild (and restart) on every update.
void TSpectrumAnalyzer::EnsureWindow() {
  TSignal* src = Source();
  if (!src) return;
  TBuiltWindow& w = SourceWindow();
  const TVec* data = src->Data();
  if (!w.Stale && w.Type == FWindow && w.Length == data->Length() && w.Complex == data->Complex()) return;
  Restart();
  BuildWindow(w, data);
}

void TSpectrumAnalyzer::BuildWindow(TBuiltWindow& W, const TVec* Data) {
  TVec* w = W.Values.get();
  const int len = Data->Length();
  w->Size(len, false);
  w->SetVal(1);
  SignalWindow(w, FWindow, SignalWindowParam(FWindow, FSidelobeAtt, FExpWindow), false);
  const double mean = len > 0 ? w->Mean() : 0;
  W.Correction = mean != 0 ? 1 / mean : 1;
  double squares = 0;
  for (int i = 0; i < len; ++i) squares += w->Values()[i] * w->Values()[i];
  W.MeanSquare = len > 0 ? squares / len : 1;
  if (Data->Complex()) w->ExtendToComplex(false);
  W.Type = FWindow;
  W.Length = len;
  W.Complex = Data->Complex();
  W.Stale = false;
}

void TSpectrumAnalyzer::ApplyWindow(int Index, int Len) { WindowInto(FWork.get(), Index, Len); }

const TVec* TSpectrumAnalyzer::WindowOf(int Len) {
  EnsureWindow();
  if (FWindow == wtRectangular) return nullptr;
  const TVec* window = SourceWindow().Values.get();
  if (Len > window->Length()) ERaise("Len > Window.Length");
  return window;
}

// Both parts of a complex value take the same real factor.
void TSpectrumAnalyzer::WindowInto(TVec* V, int Index, int Len) {
  if (FWindow != wtRectangular) {
    if (Index < 0 || Len < 0) ERaise("(Index < 0) or (Len < 0)");
    if (int64_t{Index} + Len > V->Length()) ERaise("(Index + Len) > Work.Length");
  }
  const TVec* window = WindowOf(Len);
  if (!window) return;
  const double* w = window->Values();
  const int ws = window->Width();
  double* v = V->Values();
  if (V->Complex()) {
    for (int i = 0; i < Len; ++i) {
      const double f = w[i * ws];
      v[2 * (Index + i)] *= f;
      v[2 * (Index + i) + 1] *= f;
    }
  } else if (ws == 1) {
    nspdbMpy2(w, v + Index, Len);  // contiguous: the vector loop
  } else {
    for (int i = 0; i < Len; ++i) v[Index + i] *= w[i * ws];
  }
}

double TSpectrumAnalyzer::WindowScaleFactor() const {
  if (FMethod != smFFT && FMethod != smCZT) return 1;
  switch (FWindow) {
    case wtRectangular:
      return 1;
    case wtHanning:
    case wtBartlet:
      return 2;
    case wtHamming:
      return 1.85185185;
    case wtFlatTop:
      return 3.55790978;
    case wtBlackman:
      return 2.38095238;
    case wtBlackmanHarris:
      return 2.362782;
    case wtBlackmanExact:
      return 2.344168;
    default:  // cosine-tapered, Kaiser, Chebyshev, exponential
      return SourceWindow().Correction;
  }
}

double TSpectrumAnalyzer::NoiseBandwidth() const {
  if (FMethod != smFFT && FMethod != smCZT) return FRatio;
  const double c = WindowScaleFactor();
  return FRatio * c * c * SourceWindow().MeanSquare;
}

double TSpectrumAnalyzer::PaddingRatio() const { return FMethod == smFFT ? FRatio : 1; }

// ---- Estimates at a frequency ----

bool TSpectrumAnalyzer::Interpolating() const {
  return FAveraging == avNone && FPeaks->Interpolation()->Method() != imNone && FInterpolatedEstimates;
}

void TSpectrumAnalyzer::ComplexEst(TCplx& C, double F) {
  C = C_ZERO;
  const TSignal* in = Input();
  if (!FHasGoertz || !in || !(in->SamplingFrequency() > 0)) return;
  if (FMethod != smFFT && FMethod != smCZT && FMethod != smRealCepstrum) return;
  const bool complex = FGoertz->Complex();
  double f = (complex && ConjFlip()) ? F : F - BandWidthL();
  if (FMethod == smCZT) f += FCZT->StartFrequency();
  // k * BandWidth of the spectrum is the input's sampling frequency (also with ConjExtend).
  double norm = f * HzPerAxisUnit() / in->SamplingFrequency();
  if (complex && norm < 0) norm += 1;  // a negative frequency: the same DFT term
  if (norm <= 0) norm = 2.220446049250313e-16;
  if (complex && norm >= 1) norm = 0.9999999999999998;
  if (!complex && norm >= 0.5) norm = 0.4999999999999998;
  FGoertz->GoertzInit(norm);
  C = FGoertz->Goertz();
}

double TSpectrumAnalyzer::HzPerAxisUnit() const {
  const double fs = SamplingFrequency();
  return FLastFs > 0 && fs > 0 ? FLastFs / fs : 1;
}

int TSpectrumAnalyzer::StoredBin(double F) const {
  const double h = HzRes();
  if (!(h > 0)) return -1;
  return RoundToInt(std::clamp(F - BandWidthL(), 0.0, BandWidth() - h) / h);
}

double TSpectrumAnalyzer::StoredValue(const TVec* V, double F) const {
  const int i = StoredBin(F);
  return (i >= 0 && i < V->Length() && !V->Complex()) ? V->Values()[i] : 0;
}

double TSpectrumAnalyzer::AmpltEst(double F) {
  if (!Interpolating()) return StoredValue(Amplt(), F);
  TCplx c;
  ComplexEst(c, F);
  double a = CAbs(c) * FAmpltScale;
  if (FSpectrumType == spRMS) a *= std::sqrt(2.0) / 2;
  if (FSpectrumType == spPeakPeak) a *= 2;
  const double w = TWOPI * F;
  switch (FIntegration) {
    case inNone:
      break;
    case inOnce:
      a /= w;
      break;
    case inTwice:
      a /= w * w;
      break;
    case diffOnce:
      a *= w;
      break;
    case diffTwice:
      a *= w * w;
      break;
  }
  if (FSpectrumType == spPower && !FLogarithmic) a *= a;
  return a;
}

void TSpectrumAnalyzer::AmpltLogEst(double& V, double F) {
  if (!Interpolating()) {
    V = StoredValue(Amplt(), F);
    return;
  }
  const double span = LogSpanDb();
  if (FRefMax <= 0) {
    V = -span;
  } else if (FLogType == ltRelative) {
    V = std::max(20 * std::log10(V), 20 * std::log10(FRefMax) - span);
  } else {
    V = std::max(20 * std::log10(V / FRefMax), -span);
  }
}

// The Goertzel term is the DFT term of the block from its first sample, so a sine of phase p (the
// Tone convention, sin(2 pi f k + p)) gives the angle p - pi/2 at its own frequency, on a bin or off it.
double TSpectrumAnalyzer::PhaseEst(double F) {
  if (PhaseMode() == pmIgnore) return 0;
  if (!Interpolating()) return StoredSinePhase(F);
  TCplx c;
  ComplexEst(c, F);
  double phi = std::remainder(std::atan2(c.Im, c.Re) + PI / 2, TWOPI);  // -pi .. pi
  const bool degrees = PhaseUnits() == puDeg;
  if (degrees) phi *= 180 / PI;
  if (FPhaseRange == prZeroTwoPi) phi += degrees ? 180 : PI;
  return phi;
}

// The stored angle is the transform's, the phase of a cosine; a sine's phase is a quarter turn
// more (the Goertzel estimate above says the same), kept in the phase range unless unwrapped.
double TSpectrumAnalyzer::StoredSinePhase(double F) const {
  const int i = StoredBin(F);
  const TVec* phase = Phase();
  if (i < 0 || i >= phase->Length() || phase->Complex()) return 0;
  double phi = phase->Values()[i];
  if (PhaseMode() != pm360) return phi;  // a delay
  const double turn = PhaseUnits() == puDeg ? 360 : TWOPI;
  const double shift = FPhaseRange == prZeroTwoPi ? turn / 2 : 0;
  phi += turn / 4;
  return FUnwrapPhase ? phi : std::remainder(phi - shift, turn) + shift;
}

// ---- Delays ----

// The phase, unwrapped with the slope of half a turn per transform bin (rpConstPhase with R),
// divided by -2 pi f: the delay of each bin from the centre of the input block.
void TSpectrumAnalyzer::ComputePhaseDelay() {
  TVec* phase = Phase();
  const bool radians = PhaseUnits() == puRad;
  PhaseUnwrap(phase, phase, rpConstPhase, FRatio, radians, 180);
  const double turn = radians ? TWOPI : 360;
  const double h = HzRes();
  double* p = phase->Values();
  for (int i = 1; i < phase->Length(); ++i) p[i] /= -turn * h * i;
}

void TSpectrumAnalyzer::ComputeGroupDelay() {
  TSignal* in = Input();
  NilCheck(in, "Input = nil!");
  TVec* gd = Phase();
  GroupDelay(gd, in->Data(), FOutput ? FOutput->Data() : nullptr, ZeroPadding());
  // The routine covers the whole circle; keep one value per amplitude bin, in their order.
  const int n = Amplt()->Length();
  if (gd->Length() == n) {
    if (SpectrumRotated()) gd->Rotate(n / 2);
  } else {
    gd->Resize(n, true);
  }
}

// ---- Peaks ----

double TSpectrumAnalyzer::ConvergeToMaximum(double F) {
  const int n = Amplt()->Length();
  if (!(HzRes() > 0) || n == 0) return F;
  int pos = std::clamp(RoundToInt((F - BandWidthL()) / HzRes()), 0, n - 1);
  NearestMaximum(Amplt(), pos);
  return BandWidthL() + pos * HzRes();
}

void TSpectrumAnalyzer::InitPeakAnalysis() {
  switch (FPeaks->TraceMethod()) {
    case ptNone:
    case ptCurrent: {
      TSignal* in = Input();
      NilCheck(in, "Input = nil!");
      const int n = PaddedLength(in->Length(), ZeroPadding());
      Prepare(FWork.get(), n);
      SetLength(in->Complex() ? n : n / 2);
      break;
    }
    case ptLargest:
      Update();
      break;
    default:
      break;
  }
}

double TSpectrumAnalyzer::PeakApproximate(double F) { return FPeaks->Approximate(F); }
void TSpectrumAnalyzer::FilterPeak(int Index) { FPeaks->Filter(Index); }
