// The peak analysis of the spectrum analyzer: peak search, tracking, harmonic series, frequency
// interpolation, order tracking and the peak filter.

#include "components/SpectrumPeaks.h"

#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "routines/SignalUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Main-lobe width (bins) of the Kaiser and Chebyshev windows by sidelobe attenuation: the last
// threshold exceeded wins; 6 below them all and for the other windows.
constexpr std::array<std::pair<double, int>, 11> LobeWidths = {
    {{55, 8}, {90, 9}, {100, 10}, {115, 12}, {130, 14}, {145, 16}, {160, 17}, {175, 18}, {190, 19}, {205, 21},
     {230, 23}}};

// By the enum's declaration order the range holds imQuadratic, imBarycentric, both Quinn
// estimators and imJain, so reordering TInterpolationMethod changes which methods EffectiveMethod
// demotes.
bool IsFormula(TInterpolationMethod M) { return M >= imQuadratic && M <= imJain; }
// These three read more than the amplitude bins: imNumeric calls AmpltEst, and the Quinn
// estimators read the complex work spectrum.
bool NeedsEstimates(TInterpolationMethod M) { return M == imNumeric || M == imQuinnFirst || M == imQuinnSecond; }

// Re(X * conj(Y)) / |Y|^2, the real part of X / Y.
double RealRatio(const TCplx& X, const TCplx& Y) {
  // A zero Y gives a non-finite ratio; the result then flows into Interpolated, and Approximate
  // falls back to the unrefined frequency.
  return (X.Re * Y.Re + X.Im * Y.Im) / (Y.Re * Y.Re + Y.Im * Y.Im);
}

// Index of the largest of A[First .. Last] (the first on ties); First when the range is empty.
int LargestBin(const double* A, int First, int Last) {
  // Because the comparison is strict, the first maximum is kept: for A = {1, 3, 3, 2} over 0..3
  // the result is 1.
  int best = First;
  for (int i = First + 1; i <= Last; ++i)
    if (A[i] > A[best]) best = i;
  return best;
}

// std::sort is not stable, so marks of equal amplitude may come out in either order.
void SortByAmplitude(std::vector<TMarkRecord>& Marks) {
  std::sort(Marks.begin(), Marks.end(),
            [](const TMarkRecord& a, const TMarkRecord& b) { return a.Amplitude < b.Amplitude; });
}

}  // namespace

// ---- TSpectrumPeakInterpolation ----

ZUNDRA_PUBLISH(TSpectrumPeakInterpolation) {
  // Each published default matches the initial value of the field in the header.
  P.Prop("Precision", &TSpectrumPeakInterpolation::Precision, &TSpectrumPeakInterpolation::SetPrecision)
      .Default(ip6);
  P.Prop("Harmonics", &TSpectrumPeakInterpolation::Harmonics, &TSpectrumPeakInterpolation::SetHarmonics)
      .Default(false);
  P.Prop("Method", &TSpectrumPeakInterpolation::Method, &TSpectrumPeakInterpolation::SetMethod).Default(imNone);
}

void TSpectrumPeakInterpolation::SetPrecision(TInterpolationPrecision Value) {
  static constexpr std::array<double, 4> Factors = {1e2, 1e4, 1e6, 1e8};
  FPrecision = Value;
  const auto i = static_cast<size_t>(Value);
  // An index outside the table falls back to 1e6, the factor of ip6. For example, ip4 gives index
  // 1 and a factor of 1e4.
  FPrecisionFactor = i < Factors.size() ? Factors[i] : 1e6;
}

// ---- TSpectrumPeaksAnalyzer: settings ----

ZUNDRA_PUBLISH(TSpectrumPeaksAnalyzer) {
  using PA = TSpectrumPeaksAnalyzer;
  P.Prop("Active", &PA::Active, &PA::SetActive).Default(true);
  P.Prop("Interpolation", &PA::Interpolation, &PA::SetInterpolation);
  P.Prop("LargestCount", &PA::LargestCount, &PA::SetLargestCount).Default(1);
  P.Prop("TraceMethod", &PA::TraceMethod, &PA::SetTraceMethod).Default(ptNone);
  P.Prop("TraceInterval", &PA::TraceInterval, &PA::SetTraceInterval);
  P.Prop("HarmonicsCount", &PA::HarmonicsCount, &PA::SetHarmonicsCount);
  P.Prop("BandwidthL", &PA::BandwidthL, &PA::SetBandwidthL);
  P.Prop("BandwidthH", &PA::BandwidthH, &PA::SetBandwidthH);
  P.Prop("UseFullBandwidth", &PA::UseFullBandwidth, &PA::SetUseFullBandwidth).Default(true);
  P.Prop("OrderFrequency", &PA::OrderFrequency, &PA::SetOrderFrequency).Default(1.0);
  P.Prop("OrderTracing", &PA::OrderTracing, &PA::SetOrderTracing).Default(otNone);
  P.Prop("OrderPeakNumber", &PA::OrderPeakNumber, &PA::SetOrderPeakNumber).Default(1);
  P.Prop("OrderActive", &PA::OrderActive, &PA::SetOrderActive).Default(false);
}

// FInterpolation starts at the owned object. SetInterpolation may point it elsewhere, but
// FOwnInterpolation stays the object that is deleted.
TSpectrumPeaksAnalyzer::TSpectrumPeaksAnalyzer(TSpectrumAnalyzer* Analyzer)
    : FAnalyzer(Analyzer), FOwnInterpolation(new TSpectrumPeakInterpolation), FInterpolation(FOwnInterpolation) {}

// Only the owned object is deleted; an object installed through SetInterpolation is left to its
// owner.
TSpectrumPeaksAnalyzer::~TSpectrumPeaksAnalyzer() { delete FOwnInterpolation; }

void TSpectrumPeaksAnalyzer::SetInterpolation(TSpectrumPeakInterpolation* Value) {
  // Ignoring nil keeps FInterpolation non-null, and every FInterpolation-> below relies on that.
  if (Value) FInterpolation = Value;
}

void TSpectrumPeaksAnalyzer::SetLargestCount(int Value) { FLargestCount = std::max(Value, 0); }
void TSpectrumPeaksAnalyzer::SetTraceInterval(double Value) {
  FiniteCheck(Value, "TraceInterval");
  // Percent of the analyzer's BandWidth: 150 is stored as 100, and -5 as 0.
  FTraceInterval = std::clamp(Value, 0.0, 100.0);
}
// The value is used as a 1-based index into the marks in ApplyOrder, so it is kept at 1 or more.
void TSpectrumPeaksAnalyzer::SetOrderPeakNumber(int Value) { FOrderPeakNumber = std::max(Value, 1); }
int TSpectrumPeaksAnalyzer::HarmonicsCount() const { return A().Harmonics(); }
void TSpectrumPeaksAnalyzer::SetHarmonicsCount(int Value) { A().SetHarmonics(Value); }

void TSpectrumPeaksAnalyzer::SetBandwidthL(double Value) {
  FiniteCheck(Value, "BandwidthL");
  FBandwidthL = Value;
  const double h = A().LastHzRes();
  // With BandWidthL 0 and 2 Hz bins, a value of 100 Hz gives bin 50. A value below the analyzer's
  // lower edge gives bin 0.
  FLowBin = A().Input() && h > 0 ? std::max(RoundToInt((Value - A().BandWidthL()) / h), 0) : 0;
}

void TSpectrumPeaksAnalyzer::SetBandwidthH(double Value) {
  FiniteCheck(Value, "BandwidthH");
  FBandwidthH = Value;
  const double h = A().LastHzRes();
  const int last = A().Length() - 1;
  // Without an input or a resolution the band reaches the last bin. A value below the lower edge
  // gives a negative bin, and SearchRange then comes out empty.
  FHighBin = A().Input() && h > 0 ? std::min(RoundToInt((Value - A().BandWidthL()) / h), last) : last;
}

void TSpectrumPeaksAnalyzer::SetOrderActive(bool Value) {
  // Returning early on an unchanged value matters: scaling twice would divide or multiply the
  // marks twice.
  if (Value == FOrderActive) return;
  FOrderActive = Value;
  if (Value) {
    // The factor is frozen here, so switching off multiplies by the same number the marks were
    // divided by. For example, 100 Hz with a factor of 50 reads 2, and 2 goes back to 100 Hz.
    FOrderFactor = FOrderFrequency;
    ScaleMarks(1 / FOrderFactor);
  } else {
    ScaleMarks(FOrderFactor);
  }
}

void TSpectrumPeaksAnalyzer::SetOrderFrequency(double Value) {
  FiniteCheck(Value, "OrderFrequency");
  // A non-positive value is ignored because it would become the divisor of the marks and of the
  // sampling frequency.
  if (!(Value > 0) || Value == FOrderFrequency) return;
  FOrderFrequency = Value;
  if (!FOrderActive) return;
  // Switching off and on moves the marks from the old factor to the new one. For example, order 2
  // at 50 Hz becomes 100 Hz, which reads order 4 at 25 Hz.
  SetOrderActive(false);
  SetOrderActive(true);
  A().SetSamplingFrequency(A().LastSamplingFrequency() / Value);
}

void TSpectrumPeaksAnalyzer::ScaleMarks(double Factor) {
  TMarkList& marks = GetList();
  // GetValue returns a reference, so the list's records are scaled in place.
  for (int i = 0; i < marks.Count(); ++i) marks.GetValue(i).Frequency *= Factor;
}

TMarkList& TSpectrumPeaksAnalyzer::GetList() const { return A().Marks(); }
TMarkRecord TSpectrumPeaksAnalyzer::Marks(int Index) const { return GetList().GetValue(Index); }
void TSpectrumPeaksAnalyzer::SetMarks(int, const TMarkRecord&) { ERaise("Not supported!"); }

void TSpectrumPeaksAnalyzer::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TSpectrumPeaksAnalyzer*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  if (source == this) return;
  // The values are copied into whichever object FInterpolation points to; the pointer itself is
  // not copied.
  FInterpolation->SetMethod(source->FInterpolation->Method());
  FInterpolation->SetPrecision(source->FInterpolation->Precision());
  FInterpolation->SetHarmonics(source->FInterpolation->Harmonics());
  SetLargestCount(source->FLargestCount);
  SetTraceMethod(source->FTraceMethod);
  SetTraceInterval(source->FTraceInterval);
  SetHarmonicsCount(source->HarmonicsCount());
  // OrderActive is set before OrderFrequency so that, when the source is active, the new frequency
  // rescales the marks and the sampling frequency through SetOrderFrequency.
  SetOrderActive(source->FOrderActive);
  SetOrderFrequency(source->FOrderFrequency);
  SetOrderTracing(source->FOrderTracing);
  SetOrderPeakNumber(source->FOrderPeakNumber);
}

// ---- Update ----

void TSpectrumPeaksAnalyzer::Update() {
  // This runs on every update, before the bins are computed, so the axis resolution that the band
  // bins use is already in orders.
  if (FOrderActive) A().SetSamplingFrequency(A().LastSamplingFrequency() / FOrderFrequency);
  // Both bins are recomputed from the stored frequencies because this update may have changed the
  // resolution or the length.
  SetBandwidthH(FBandwidthH);
  SetBandwidthL(FBandwidthL);
  // When inactive the marks are left untouched, and neither the main-lobe width nor ApplyOrder
  // runs.
  if (!FActive) return;
  switch (FTraceMethod) {
    case ptNone:
      Adjust();
      break;
    case ptCurrent:
      Trace();
      break;
    case ptLargest:
      FindLargestPeaks();
      break;
    case ptAmpltHarmonics:
      AmpltHarmonics();
      break;
    case ptFreqHarmonics:
      FreqHarmonics();
      break;
  }
  SetMainlobeWidth();
  // ApplyOrder runs last so it reads the marks this update has just found.
  ApplyOrder();
}

void TSpectrumPeaksAnalyzer::SetMainlobeWidth() {
  int width = 6;
  if (A().Window() == wtKaiser || A().Window() == wtChebyshev)
    for (const auto& [att, w] : LobeWidths)
      if (A().SidelobeAtt() > att) width = w;
  // Example: a Kaiser window with 120 dB attenuation exceeds 55, 90, 100 and 115, giving 12. At
  // exactly 115 dB it gives 10.
  A().SetMainlobeWidth(width);
}

void TSpectrumPeaksAnalyzer::Refine(bool Approximating, double Reach) {
  TMarkList& marks = GetList();
  for (int i = 0; i < marks.Count(); ++i) {
    TMarkRecord& m = marks.GetValue(i);
    if (Approximating) {
      const double refined = Approximate(m.Frequency);
      // Example: with a Reach of 1 Hz, a mark at 200 Hz refined to 200.4 Hz moves, but refined to
      // 201.5 Hz it stays at 200 Hz.
      if (std::abs(refined - m.Frequency) < Reach) m.Frequency = refined;
    }
    // Amplitude and phase are read again even when the frequency is kept.
    m.Amplitude = A().AmpltEst(m.Frequency);
    m.Phase = A().PhaseEst(m.Frequency);
  }
}

void TSpectrumPeaksAnalyzer::Adjust() { Refine(false); }

void TSpectrumPeaksAnalyzer::Trace() {
  TMarkList& marks = GetList();
  // Each mark first jumps to the largest bin of its window; Refine then interpolates from that
  // bin.
  for (int i = 0; i < marks.Count(); ++i) Find(marks.GetValue(i).Frequency);
  Refine(true);
}

void TSpectrumPeaksAnalyzer::LogAmplt() {
  TMarkList& marks = GetList();
  for (int i = 0; i < marks.Count(); ++i) {
    TMarkRecord& m = marks.GetValue(i);
    A().AmpltLogEst(m.Amplitude, m.Frequency);
  }
}

// ---- Search ----

void TSpectrumPeaksAnalyzer::SearchRange(int& First, int& Last) const {
  const int last = A().Amplt()->Length() - 1;
  // With the full band the range is 0..Length-1. An empty spectrum gives 0..-1, which every caller
  // treats as nothing to search.
  First = FUseFullBandwidth ? 0 : std::clamp(FLowBin, 0, std::max(last, 0));
  Last = FUseFullBandwidth ? last : std::min(FHighBin, last);
}

void TSpectrumPeaksAnalyzer::Find(double& F) {
  const double h = A().HzRes(), f0 = A().BandWidthL();
  const TVec* amplt = A().Amplt();
  if (FTraceInterval <= 0 || !(h > 0) || amplt->Length() == 0 || amplt->Complex()) return;
  int first = 0, last = 0;
  SearchRange(first, last);
  if (last < first) return;
  // Half the window width: TraceInterval percent of BandWidth, halved. For example, 10 % of 1000
  // Hz gives ±50 Hz.
  const double w = FTraceInterval / 200 * A().BandWidth();
  const int lo = std::max(RoundToInt((F - f0 - w) / h), first);
  const int hi = std::min(RoundToInt((F - f0 + w) / h), last);
  // An empty window keeps F on the nearest bin of the search range.
  const int bin =
      hi <= lo ? std::clamp(RoundToInt((F - f0) / h), first, last) : LargestBin(amplt->Values(), lo, hi - 1);
  F = bin * h + f0;
}

// Bin i + 1 is a peak when A[i] <= A[i + 1] > A[i + 2] (a plateau counts once, at its last bin).
std::vector<TMarkRecord> TSpectrumPeaksAnalyzer::ScanPeaks() const {
  std::vector<TMarkRecord> peaks;
  const TVec* amplt = A().Amplt();
  if (amplt->Complex()) return peaks;
  const int n = amplt->Length();
  const int first = FUseFullBandwidth ? 0 : std::max(FLowBin, 0);
  // Since i + 2 must exist, the first and last bins of the spectrum are never peaks. The
  // candidates come out in bin order, not by amplitude, and callers sort them.
  const int last = FUseFullBandwidth ? n - 3 : std::min(FHighBin, n - 3);
  const double* a = amplt->Values();
  const double h = A().HzRes(), f0 = A().BandWidthL();
  for (int i = first; i <= last; ++i)
    if (a[i] <= a[i + 1] && a[i + 1] > a[i + 2]) peaks.push_back({(i + 1) * h + f0, a[i + 1], 0, 0});
  return peaks;
}

void TSpectrumPeaksAnalyzer::FindLargestPeaks() {
  TMarkList& marks = GetList();
  marks.Clear();
  if (FLargestCount <= 0) return;
  std::vector<TMarkRecord> peaks = ScanPeaks();
  SortByAmplitude(peaks);
  // Sorting ascending and taking the last keep entries keeps the largest peaks. For example,
  // amplitudes {5, 9, 2, 7} with LargestCount 2 add 7 and then 9. When there are fewer peaks than
  // LargestCount, all of them are added.
  const size_t keep = std::min(peaks.size(), static_cast<size_t>(FLargestCount));
  for (size_t i = peaks.size() - keep; i < peaks.size(); ++i) marks.Add(peaks[i]);
  Refine(true);
}

void TSpectrumPeaksAnalyzer::FindAllPeaks() {
  TMarkList& marks = GetList();
  marks.Clear();
  // Here LargestCount only gates the search: any positive value keeps every peak that survives.
  if (FLargestCount <= 0) return;
  // Of two neighbours closer than 1.4 bins (once three are kept) the smaller goes, the newer on a tie.
  const double close = 1.4 * A().HzRes();
  std::vector<TMarkRecord> kept;
  for (const TMarkRecord& peak : ScanPeaks()) {
    kept.push_back(peak);
    const size_t n = kept.size();
    // Example: with 1 Hz bins, close is 1.4 Hz. Peaks at 100, 102 and 103 Hz make the last two 1
    // Hz apart, and the smaller one is erased.
    if (n < 3 || !(std::abs(kept[n - 1].Frequency - kept[n - 2].Frequency) < close)) continue;
    const size_t smaller = kept[n - 2].Amplitude < kept[n - 1].Amplitude ? n - 2 : n - 1;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(smaller));
  }
  SortByAmplitude(kept);
  for (const TMarkRecord& m : kept) marks.Add(m);
  Refine(true);
}

void TSpectrumPeaksAnalyzer::AmpltHarmonics() {
  GetList().Clear();
  if (HarmonicsCount() <= 0) return;
  const TVec* amplt = A().Amplt();
  if (amplt->Length() == 0 || amplt->Complex()) return;
  int first = 0, last = 0;
  SearchRange(first, last);
  if (last < first) return;
  const int bin = LargestBin(amplt->Values(), first, last);
  // The zero record gives the fundamental and its harmonics zero fields until Refine fills in
  // amplitude and phase.
  PlaceHarmonics({0, 0, 0, 0}, Approximate(bin * A().HzRes() + A().BandWidthL()));
}

void TSpectrumPeaksAnalyzer::FreqHarmonics() {
  TMarkList& marks = GetList();
  // Unlike AmpltHarmonics, a count of 0 or an empty list leaves the marks as they are.
  if (HarmonicsCount() <= 0 || marks.Count() == 0) return;
  // Sorting reorders the analyzer's list itself. The lowest mark is copied because PlaceHarmonics
  // clears the list.
  marks.SortFreq();
  TMarkRecord lowest = marks.GetValue(0);
  Find(lowest.Frequency);
  PlaceHarmonics(lowest, Approximate(lowest.Frequency));
}

// Harmonic h at F0 + h (f1 - F0), while it lies within the band. Refined, each mark may move to a
// peak less than half the spacing away: one that finds none there (an absent harmonic beside the
// leakage slope of a present one) keeps its place, so no two marks read the same line.
void TSpectrumPeaksAnalyzer::PlaceHarmonics(TMarkRecord Fundamental, double F1) {
  TMarkList& marks = GetList();
  marks.Clear();
  Fundamental.Frequency = F1;
  marks.Add(Fundamental);
  const double f0 = A().BandWidthL(), top = A().BandWidthH(), step = F1 - f0;
  // Example: with f0 = 0, F1 = 50 Hz, a top of 500 Hz and a count of 20, marks go at 50, 100 … 500
  // Hz and 550 Hz stops the loop. If F1 is at or below f0, only the fundamental is placed.
  for (int h = 2; h <= HarmonicsCount() && step > 0; ++h) {
    Fundamental.Frequency = f0 + h * step;
    // The negated comparison also stops on a NaN frequency.
    if (!(Fundamental.Frequency <= top)) break;
    marks.Add(Fundamental);
  }
  // When Harmonics is false this still refreshes the amplitude and phase of every mark, including
  // the fundamental, but moves none.
  Refine(FInterpolation->Harmonics(), step / 2);
}

// ---- Interpolation ----

TInterpolationMethod TSpectrumPeaksAnalyzer::EffectiveMethod() const {
  const TInterpolationMethod m = FInterpolation->Method();
  const TSpectrumType type = A().SpectrumType();
  // Estimates are available only for an unaveraged spectrum whose analyzer allows interpolated
  // estimates.
  const bool estimates = A().Averaged() == 0 && A().InterpolatedEstimates();
  if (IsFormula(m) && (A().Window() != wtRectangular || type == spPower || type == spComplex ||
                       A().TransformRatio() != 1))
    return estimates ? imNumeric : imNone;
  if (NeedsEstimates(m) && !estimates) return imNone;
  return m;
}

double TSpectrumPeaksAnalyzer::Approximate(double F) {
  const TVec* amplt = A().Amplt();
  const double h = A().HzRes();
  if (amplt->Length() == 0 || amplt->Complex() || !(h > 0)) return F;
  const TInterpolationMethod method = EffectiveMethod();
  // Every method starts from the analyzer's converged maximum. The bin index and the formulas are
  // taken around that result, not around F.
  const double f = A().ConvergeToMaximum(F);
  if (method == imNone) return f;
  if (method == imNumeric) return ClimbToMaximum(f);
  const int k = RoundToInt((f - A().BandWidthL()) / h);
  if (k < 1 || k > amplt->Length() - 2) return f;  // a neighbour is missing
  const double refined = Interpolated(method, f, k);
  // A vanishing denominator yields inf or NaN, which is replaced by the converged frequency.
  return std::isfinite(refined) ? refined : f;
}

// Hill climbing on AmpltEst with steps from HzRes / 8 down to HzRes / P.
double TSpectrumPeaksAnalyzer::ClimbToMaximum(double F) const {
  const double h = A().HzRes(), stop = h / FInterpolation->PrecisionFactor();
  double best = A().AmpltEst(F);
  for (double s = h / 8; s > stop; s /= 2) {
    // Strict comparisons stop on a plateau, and the climb reaches only the local maximum nearest
    // F.
    for (double a; (a = A().AmpltEst(F + s)) > best; F += s) best = a;
    // Example: with 2 Hz bins and P = 1e6, the steps run from 0.25 Hz down through 17 halvings to
    // about 3.8e-6 Hz, and each step size climbs first up and then down.
    for (double a; (a = A().AmpltEst(F - s)) > best; F -= s) best = a;
  }
  return F;
}

// The formulas on the bins K - 1, K, K + 1 (1 <= K <= Length - 2) around the peak at F.
double TSpectrumPeaksAnalyzer::Interpolated(TInterpolationMethod Method, double F, int K) const {
  const double* a = A().Amplt()->Values();
  const double am = a[K - 1], a0 = a[K], ap = a[K + 1];
  const double h = A().HzRes(), f0 = A().BandWidthL();
  switch (Method) {
    case imQuadratic:
      // Vertex of the parabola through the three bins. For example, am = 0, a0 = 4, ap = 2 gives
      // an offset of 2 / 12 = 1/6 bin.
      return F + h * (ap - am) / (2 * (2 * a0 - am - ap));
    case imBarycentric:
      // With the same bins the offset is 2 / 6 = 1/3 bin.
      return F + h * (ap - am) / (am + a0 + ap);
    case imJain: {
      // Jain works on the side of the larger neighbour. Unlike the others, it is placed from f0
      // and K, so the sub-bin offset of F is dropped.
      if (ap < am) {
        const double r = a0 / am;
        return f0 + h * (K - 1 + r / (r + 1));
      }
      const double r = ap / a0;
      // Example: ap = 2 and a0 = 4 give r = 0.5 and a position of K + 1/3 bin.
      return f0 + h * (K + r / (r + 1));
    }
    case imQuinnFirst:
    case imQuinnSecond: {
      const TVec* x = A().WorkSpectrum();
      // Without a complex work spectrum covering bin K + 1, F is kept.
      if (!x->Complex() || x->Length() <= K + 1) return F;
      const TCplx* c = x->CValues();
      const double a1 = RealRatio(c[K - 1], c[K]), a2 = RealRatio(c[K + 1], c[K]);
      const double d1 = a1 / (1 - a1), d2 = -a2 / (1 - a2);
      // The first estimator takes d2 when both offsets are positive and d1 otherwise. The second
      // averages them and corrects with Tau of their squares.
      const double d = Method == imQuinnFirst ? (d1 > 0 && d2 > 0 ? d2 : d1)
                                              : (d1 + d2) / 2 + Tau(d2 * d2) - Tau(d1 * d1);
      return F + h * d;
    }
    default:
      return F;
  }
}

double TSpectrumPeaksAnalyzer::Tau(double X) {
  // These constants are computed once, on the first call.
  static const double r = std::sqrt(2.0 / 3.0), c = std::sqrt(6.0) / 24;
  // For X ≥ 0, as passed by Interpolated, both log arguments stay positive because X + 1 exceeds
  // r.
  return 0.25 * std::log(3 * X * X + 6 * X + 1) - c * std::log((X + 1 - r) / (X + 1 + r));
}

// ---- Order tracking ----

void TSpectrumPeaksAnalyzer::ApplyOrder() {
  if (!FOrderActive) return;
  TMarkList& marks = GetList();
  const double lastFs = A().LastSamplingFrequency();
  switch (FOrderTracing) {
    case otNone:
      break;
    case otFirstPeak:
      // Marks are in orders, so multiplying by FOrderFactor gives hertz. For example, order 2 at
      // 50 Hz makes 100 Hz the new order frequency. otFirstPeak acts only when there is exactly
      // one mark.
      if (marks.Count() == 1) SetOrderFrequency(marks.GetValue(0).Frequency * FOrderFactor);
      break;
    case otNthPeak:
      if (FOrderPeakNumber <= marks.Count())
        SetOrderFrequency(marks.GetValue(FOrderPeakNumber - 1).Frequency * FOrderFactor);
      else
        SetOrderFrequency(lastFs);
      break;
    case otLargest:
      if (marks.Count() == 0) {
        SetOrderFrequency(lastFs);
        break;
      }
      // The list is sorted by amplitude to find the largest mark and then by frequency, so it
      // leaves in frequency order whatever its order before.
      marks.SortAmplt();
      SetOrderFrequency(marks.GetValue(marks.Count() - 1).Frequency * FOrderFactor);
      marks.SortFreq();
      break;
  }
}

// ---- Peak filter ----

void TSpectrumPeaksAnalyzer::Filter(int Index) {
  if (!A().InterpolatedEstimates() || A().Averaging() != avNone || FInterpolation->Method() != imNumeric)
    ERaise("Not supported with current parameters!");
  TSignal* in = A().Input();
  NilCheck(in, "Input = nil!");
  const double f = GetList().GetValue(Index).Frequency;
  const double fs = A().LastSamplingFrequency();
  // SetOrderFrequency inside ApplyOrder may rescale the marks again; this guard only skips the
  // subtraction.
  if (!(fs > 0)) return;  // no spectrum yet: nothing to subtract
  TCplx c;
  A().ComplexEst(c, f);
  const double amplitude = CAbs(c) * A().AmpltScale();
  double phase = A().PhaseEst(f);
  // The tone needs radians in the -π..π convention, so the phase is converted to radians and the
  // 0..2π offset is removed.
  if (A().PhaseUnits() == puDeg) phase *= PI / 180;
  if (A().PhaseRange() == prZeroTwoPi) phase -= PI;
  // Under order tracking the axis frequency is converted back to hertz for the tone.
  const double hz = FOrderActive ? f * FOrderFactor : f;
  TVec* data = in->Data();
  TPooled<TVec> tone;
  tone->Size(data->Length(), data->Complex());
  TToneState state;
  // The tone's frequency is normalized to the sampling frequency, hz / fs.
  ToneInit(hz / fs, phase, amplitude, state, data->Complex());
  Tone(tone.Get(), state);
  // The input's data is changed in place; the spectrum and marks describe the old data until the
  // next update.
  data->Sub(tone.Get());
}

// The analyzer's update recomputes the spectrum of the filtered input and runs the peak update on
// it, so the spectrum and the marks both describe the filtered input.
void TSpectrumPeaksAnalyzer::FilterAll() {
  // No update runs between the calls, so every mark's tone is estimated from the spectrum of the
  // unfiltered input. An invalid index raises the list's error from Filter.
  for (int i = 0; i < GetList().Count(); ++i) Filter(i);
  A().Update();
}
