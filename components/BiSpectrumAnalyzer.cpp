// The bispectrum analyzer: the accumulation of the block bispectra, the result matrix and its lines.

#include "components/BiSpectrumAnalyzer.h"

#include "core/QuorbelPooled.h"
#include "routines/SignalUtils.h"
#include "routines/SignalUtilsPeaks.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// How a block enters an accumulator: a := a Keep + block Gain (copy: 0, 1; sum: 1, 1; running
// average with weight p: (p - 1) / p, 1 / p).
struct TBlend {
  double Keep;
  double Gain;
};

// One stretch of a bispectrum row: Out[t] := Out[t] Keep + v Gain and Pow[t] := Pow[t] Keep + q Gain
// with v = X[Pivot] X[From + t] conj(X[Pivot + From + t]), t < Count, and q = |v|^2, or with Pair
// q = |X[Pivot] X[From + t]|^2 (Pow may be nil). The spectrum comes split into real and imaginary
// parts, so that the loop runs over plain arrays.
void BlendStretch(const double* Re, const double* Im, int Pivot, int From, int Count, TCplx* Out, double* Pow,
                  bool Pair, TBlend B) {
  const double pr = Re[Pivot], pi = Im[Pivot];
  const double* ar = Re + From;
  const double* ai = Im + From;
  const double* cr = Re + Pivot + From;
  const double* ci = Im + Pivot + From;
  for (int t = 0; t < Count; ++t) {
    const double tr = pr * ar[t] - pi * ai[t], ti = pr * ai[t] + pi * ar[t];  // X[Pivot] X[k]
    const double vr = tr * cr[t] + ti * ci[t], vi = ti * cr[t] - tr * ci[t];  // times conj(X[Pivot + k])
    Out[t].Re = Out[t].Re * B.Keep + vr * B.Gain;
    Out[t].Im = Out[t].Im * B.Keep + vi * B.Gain;
    if (Pow) Pow[t] = Pow[t] * B.Keep + (Pair ? tr * tr + ti * ti : vr * vr + vi * vi) * B.Gain;
  }
}

// A stretch where the block is 0: only the old values decay.
void DecayStretch(TCplx* Out, double* Pow, int Count, double Keep) {
  if (Keep == 1) return;
  for (int t = 0; t < Count; ++t) {
    Out[t].Re *= Keep;
    Out[t].Im *= Keep;
    if (Pow) Pow[t] *= Keep;
  }
}

}  // namespace

// ---- TBiAnalyzer ----

ZUNDRA_PUBLISH(TBiAnalyzer) {
  using B = TBiAnalyzer;
  P.Prop("BicoherenceType", &B::BicoherenceType, &B::SetBicoherenceType).Default(bctModified);
  P.Prop("Recursive", &B::Recursive, &B::SetRecursive).Default(true);
  P.Prop("Transform", &B::Transform, &B::SetTransform);
  P.Prop("Frequency", &B::Frequency, &B::SetFrequency);
  P.Prop("Bispectrum", &B::Bispectrum, &B::SetBispectrum).Stored(false);
  P.Prop("SingleLinesOnly", &B::SingleLinesOnly, &B::SetSingleLinesOnly);
  P.Prop("Lines", &B::Lines, &B::SetLines);
}

TBiAnalyzer::TBiAnalyzer(TBiSpectrumAnalyzer* Analyzer)
    : FAnalyzer(Analyzer),
      FBispectrum(std::make_unique<TZundra>()),
      FLines(std::make_unique<TVec>()),
      FSum(std::make_unique<TZundra>()),
      FNorm(std::make_unique<TZundra>()),
      FPower(std::make_unique<TZundra>()) {}

TBiAnalyzer::~TBiAnalyzer() = default;

void TBiAnalyzer::SetRecursive(bool Value) {
  if (Value == FRecursive) return;
  FRecursive = Value;
  FAnalyzer->SetAveraged(0);
}

void TBiAnalyzer::SetSingleLinesOnly(bool Value) {
  if (Value == FSingleLinesOnly) return;
  FSingleLinesOnly = Value;
  FAnalyzer->SetAveraged(0);
}

void TBiAnalyzer::SetLines(TVec* Value) {
  NilCheck(Value, "Lines = nil");
  if (Value != FLines.get()) FLines->Copy(Value);
}

void TBiAnalyzer::SetFrequency(double Value) {
  if (Value >= 0) FFrequency = Value;
}

double TBiAnalyzer::ShownFrequency() const {
  const double top = std::max(0.0, FAnalyzer->HzRes() * (FAnalyzer->Length() / 2));
  return std::clamp(FFrequency, 0.0, top);
}

int TBiAnalyzer::LineBin(int j, int Half) const {
  const double hz = FAnalyzer->HzRes();
  const int bin = hz > 0 ? RoundToInt(FLines->Values()[j] / hz) : 0;
  return std::clamp(bin, 0, std::max(Half - 1, 0));
}

void TBiAnalyzer::FreeUpMemory() {
  FSum->Size(0, 0, true);
  FNorm->Size(0, 0, false);
  FPower->Size(0, 0, false);
}

// Whole plane, row b: pivot b over the first c columns, then pivot r over the h - c others (while r
// lies inside the block), the layout of BiSpectrumVert. Line j: BiSpectrum's row at its bin i,
// X[i] X[k] conj(X[k + i]) for k = i .. N - i - 1.
int TBiAnalyzer::RowStretches(int Row, int N, TStretch* S) const {
  const int h = N / 2;
  if (FSingleLinesOnly) {
    const int i = LineBin(Row, h);
    S[0] = {i, i, std::max(N - 2 * i, 0), i};
    return 1;
  }
  const int b = Row, c = b == h ? b : b + 1, r = b == h ? b + h : b + h + 1;
  S[0] = {b, 0, c, 0};
  if (r >= N) return 1;
  S[1] = {r, 0, h - c, c};
  return 2;
}

// ---- Accumulation ----

void TBiAnalyzer::SizeAccumulators(int N) {
  const int n = N / 2;
  const int rows = FSingleLinesOnly ? FLines->Length() : n + 1;
  const int cols = FSingleLinesOnly ? N : n;
  const int powerCols = FBicoherenceType == bctDefault ? N : 0;
  if (FSum->Rows() == rows && FSum->Cols() == cols && FSum->Complex() && FNorm->Rows() == rows &&
      FNorm->Cols() == cols && !FNorm->Complex() && FPower->Cols() == powerCols)
    return;
  FSum->Size(rows, cols, true);
  FNorm->Size(rows, cols, false);
  FPower->Size(powerCols > 0 ? 1 : 0, powerCols, false);
  FAnalyzer->SetAveraged(0);
}

void TBiAnalyzer::Accumulate(const TVec* X) {
  TBiSpectrumAnalyzer& a = *FAnalyzer;
  const int N = X->Length();
  SizeAccumulators(N);
  const TAveraging mode = a.Averaging();
  const bool averaging = mode == avLinearInf || mode == avExponentInf || mode == avLinear;
  const uint32_t m = averaging ? a.Averaged() : 0;
  TBlend blend{0, 1};
  if (m == 0) {
    std::fill_n(FSum->Values(), FSum->DoubleCount(), 0.0);  // a copy: nothing old may leak in
    std::fill_n(FNorm->Values(), FNorm->DoubleCount(), 0.0);
    std::fill_n(FPower->Values(), FPower->DoubleCount(), 0.0);
  } else if (!FRecursive) {
    blend = {1, 1};
  } else {
    const double p = mode == avExponentInf ? a.ExpDecay() : static_cast<double>(m) + 1;
    blend = {(p - 1) / p, 1 / p};
  }

  FXRe.resize(static_cast<size_t>(N));
  FXIm.resize(static_cast<size_t>(N));
  for (int k = 0; k < N; ++k) {
    const TCplx x = X->Complex() ? X->CValues()[k] : TCplx{X->Values()[k], 0};
    FXRe[static_cast<size_t>(k)] = x.Re;
    FXIm[static_cast<size_t>(k)] = x.Im;
  }
  const double* re = FXRe.data();
  const double* im = FXIm.data();
  const bool pair = FBicoherenceType == bctDefault;
  const int cols = FSum->Cols();
  TStretch stretches[2];
  for (int row = 0; row < FSum->Rows(); ++row) {
    TCplx* out = FSum->CValues() + static_cast<int64_t>(row) * cols;
    double* pow = FNorm->Values() + static_cast<int64_t>(row) * cols;
    const int count = RowStretches(row, N, stretches);
    int at = 0;  // the cells outside the stretches hold 0: only the old values decay
    for (int j = 0; j < count; ++j) {
      const TStretch& st = stretches[j];
      DecayStretch(out + at, pow + at, st.Offset - at, blend.Keep);
      BlendStretch(re, im, st.Pivot, st.From, st.Count, out + st.Offset, pow + st.Offset, pair, blend);
      at = st.Offset + st.Count;
    }
    DecayStretch(out + at, pow + at, cols - at, blend.Keep);
  }
  if (pair) {
    double* p = FPower->Values();
    for (int k = 0; k < N; ++k) p[k] = p[k] * blend.Keep + (re[k] * re[k] + im[k] * im[k]) * blend.Gain;
  }
  a.SetAveraged(averaging ? m + 1 : 0);  // a Cardinal: from the largest value it wraps to 0
}

// ---- Result ----

void TBiAnalyzer::Update() {
  const TAveraging mode = FAnalyzer->Averaging();
  const bool linearSums = !FRecursive && (mode == avLinearInf || mode == avLinear);
  const bool sums = !FRecursive && (linearSums || mode == avExponentInf);
  const double m = std::max<double>(FAnalyzer->Averaged(), 1);
  if (FTransform == hoBicoherence)
    Normalise(sums && FBicoherenceType == bctModified ? 1 / m : 1);  // bctDefault: m^2 / (m m)
  else
    CubeRootMagnitude(linearSums ? 1 / m : 1);
  if (!FRecursive) FreeUpMemory();
}

// Bispectrum := |A|^2 Scale / normalisation element by element: the accumulated |B|^2 (bctModified),
// or the accumulated |X(b) X(k)|^2 times the accumulated |X(b + k)|^2 (bctDefault). A zero
// normalisation bounds |A|^2 to 0 as well (Cauchy-Schwarz): the bicoherence there is 0, not 0/0.
// NaN flows on.
void TBiAnalyzer::Normalise(double Scale) {
  FBispectrum->Size(FNorm->Rows(), FNorm->Cols(), false);
  if (FSum->Rows() != FNorm->Rows() || FSum->Cols() != FNorm->Cols()) return;
  const int64_t count = FBispectrum->DoubleCount();
  const TCplx* a = FSum->CValues();
  const double* d = FNorm->Values();
  double* out = FBispectrum->Values();
  for (int64_t k = 0; k < count; ++k)
    out[k] = d[k] == 0 ? 0 : (a[k].Re * a[k].Re + a[k].Im * a[k].Im) * Scale / d[k];
  if (FBicoherenceType != bctDefault) return;
  const int N = FPower->Cols(), cols = FNorm->Cols();
  if (FPower->Rows() != 1 || N == 0) return;
  const double* p = FPower->Values();
  TStretch stretches[2];
  for (int row = 0; row < FNorm->Rows(); ++row) {
    double* r = out + static_cast<int64_t>(row) * cols;
    const int n = RowStretches(row, N, stretches);
    for (int j = 0; j < n; ++j) {
      const TStretch& st = stretches[j];
      for (int t = 0; t < st.Count; ++t) {
        const double power = p[st.Pivot + st.From + t];
        r[st.Offset + t] = power == 0 ? 0 : r[st.Offset + t] / power;
      }
    }
  }
}

// Bispectrum := cube root of |A| Scale.
void TBiAnalyzer::CubeRootMagnitude(double Scale) {
  FBispectrum->Size(FSum->Rows(), FSum->Cols(), false);
  const int64_t count = FBispectrum->DoubleCount();
  const TCplx* a = FSum->CValues();
  double* out = FBispectrum->Values();
  for (int64_t k = 0; k < count; ++k) out[k] = std::cbrt(std::hypot(a[k].Re, a[k].Im) * Scale);
}

// ---- Lines ----

void TBiAnalyzer::DecodeBiAnalysis(TVec* V) {
  if (FSingleLinesOnly)
    DecodeSingleLineMatrix(V);
  else
    DecodeBispectrumMatrix(V);
}

void TBiAnalyzer::DecodeBispectrumMatrix(TVec* V) {
  NilCheck(V, "V = nil");
  const int length = FAnalyzer->Length();
  V->Size(length, false);
  V->SetZero();
  const double hz = FAnalyzer->HzRes();
  const TZundra& b = *FBispectrum;
  const int R = b.Rows(), C = b.Cols();
  if (hz <= 0 || R == 0 || C == 0) return;
  const int i = RoundToInt(ShownFrequency() / hz);
  if (i < 0 || i >= C) return;  // no column holds the line at this bin
  double* v = V->Values();
  const double* m = b.Values();
  // Rows i .. R - 1 of column i, then the folded part: row l - R, column i + l - R + 1.
  for (int k = i; k < std::min(R, length); ++k) v[k] = m[static_cast<int64_t>(k) * C + i];
  for (int l = R; l < std::min(2 * C - i, length); ++l) v[l] = m[static_cast<int64_t>(l - R) * C + i + l - R + 1];
}

void TBiAnalyzer::DecodeSingleLineMatrix(TVec* V) {
  NilCheck(V, "V = nil");
  const TZundra& b = *FBispectrum;
  const int C = b.Cols();
  V->Size(C, false);
  V->SetZero();
  const double hz = FAnalyzer->HzRes();
  const double f = ShownFrequency();
  const int j = FLines->Length() > 0 ? FindNearest(FLines.get(), f) : -1;
  if (hz <= 0 || j < 0 || j >= b.Rows()) return;
  const double line = FLines->Values()[j];
  if (!(std::fabs(line - f) <= hz)) return;
  // The bin its row was computed at; a line outside the half spectrum has no row of its own.
  const int c = RoundToInt(line / hz);
  if (c < 0 || c != LineBin(j, C / 2) || C - 2 * c <= 0) return;
  std::copy_n(b.Values() + static_cast<int64_t>(j) * C + c, C - 2 * c, V->Values() + c);
}

void TBiAnalyzer::GetFullSpectrum(TZundra* M, bool Flip) {
  NilCheck(M, "M = nil");
  const int length = FAnalyzer->Length(), rows = length / 2;
  M->Size(rows, length, false);
  const double kept = FFrequency;
  const TScopeExit restore([this, kept] { FFrequency = kept; });
  TPooled<TVec> line;
  for (int r = 0; r < rows; ++r) {
    FFrequency = r * FAnalyzer->HzRes();
    DecodeBiAnalysis(line.Get());
    const int target = Flip ? rows - 1 - r : r;
    double* dst = M->Values() + static_cast<int64_t>(target) * length;
    std::fill_n(dst, length, 0.0);
    std::copy_n(line->Values(), std::min(line->Length(), length), dst);
  }
}

// ---- TBiSpectrumAnalyzer ----

ZUNDRA_PUBLISH(TBiSpectrumAnalyzer) {
  using A = TBiSpectrumAnalyzer;
  P.Prop("BiAnalyzer", &A::BiAnalyzer, &A::SetBiAnalyzer);
  P.Prop("Averaging", &A::Averaging, &A::SetAveraging).Default(avLinearInf);
  P.Prop("OnGetSpectrum", &A::OnGetSpectrum);
  P.Prop("OnUpdateSpectrum", &A::OnUpdateSpectrum);
}

TBiSpectrumAnalyzer::TBiSpectrumAnalyzer(TComponent* AOwner)
    : TSpectrumAnalyzer(AOwner), FBiAnalyzer(std::make_unique<TBiAnalyzer>(this)), FX(std::make_unique<TVec>()) {
  SetAveraging(avLinearInf);
}

TBiSpectrumAnalyzer::~TBiSpectrumAnalyzer() = default;

bool TBiSpectrumAnalyzer::Update() {
  return FBiAnalyzer->Recursive() ? inherited::Update() : UpdateSilently();
}

void TBiSpectrumAnalyzer::UpdateSpectrum() {
  BrowseBispectrum();
  Fire(OnUpdateSpectrum, this);
  Fire(OnNotifyUpdate, this);
}

bool TBiSpectrumAnalyzer::InternalUpdate() {
  TBiAnalyzer& b = *FBiAnalyzer;
  if (Averaging() == avLinear && Averaged() >= Averages()) {
    if (b.Recursive()) BrowseBispectrum();
    return true;
  }
  SetMethod(smFFT);
  if (OnGetSpectrum) {
    Fire(OnGetSpectrum, this, FX.get());
  } else {
    NilCheck(Input(), "Input = nil!");
    ApplySpectrumMethod(Input()->Length(), FX.get());
  }
  SetLength(FX->Length());
  SetSpectrumType(spAmplt);
  b.FFrequency = b.ShownFrequency();  // clamped against the resolution the spectrum has now
  b.Accumulate(FX.get());
  if (b.Recursive()) {
    b.Update();
    BrowseBispectrum();
  }
  return true;
}

void TBiSpectrumAnalyzer::BrowseBispectrum() {
  FBiAnalyzer->DecodeBiAnalysis(Amplt());
  RememberResolution();
  if (OnPeaksUpdate)
    Fire(OnPeaksUpdate, this);
  else
    Peaks()->Update();
  if (OnBandsUpdate)
    Fire(OnBandsUpdate, this);
  else
    Bands()->Update();
  MinMax();
}
