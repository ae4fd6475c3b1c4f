// The spectrum of unit Wavoras: storage, timing, conversions, arithmetic and distortion measures.

#include "components/WavorasSpectrum.h"
#include "components/WavorasInputs.h"

#include "core/ScalarGeneric.h"
#include "core/ScalarMath.h"
#include "platform/lapack/VectorMath.h"
#include "platform/pellan/PellanArith.h"
#include "platform/pellan/PellanStats.h"
#include "platform/vcl/ComponentStream.h"

#include <algorithm>
#include <cmath>

using scalar_generic::VisitValues;

namespace {

std::string Padded(std::string S, size_t Width) {
  // Same padding as the signal listings: longer texts stay whole.
  if (S.size() < Width) S.append(Width - S.size(), ' ');
  return S;
}

size_t ColumnWidth() { return static_cast<size_t>(std::max(SignalTextColumnWidth, 0)); }

// The header line of the spectrum listings: H1 padded, H2, blanks up to two columns, H3.
void AddHeader(TStrings& Strings, const std::string& H1, const std::string& H2, const std::string& H3) {
  if (H1.empty() && H2.empty() && H3.empty()) return;
  // Example with column width 12: H1 "Freq" is padded to 12 and H2 "Amp" follows; the two are
  // padded to 24, then "Phase" is appended. Three empty headers add no line.
  Strings.Add(Padded(Padded(H1, ColumnWidth()) + H2, 2 * ColumnWidth()) + H3);
}

TSpectrum& Checked(TSpectrum* S) {
  NilCheck(S, "Spectrum = nil");
  return *S;
}

// Runs a measure; any failure inside gives 0.
template <class F>
double Measured(F&& Measure) {
  // Catches everything, including the raises of BandSum and of the vector routines, so a measure
  // answers 0 instead of failing.
  try {
    return Measure();
  } catch (...) {
    return 0;
  }
}

}  // namespace

ZUNDRA_PUBLISH(TSpectrum) {
  // Amplt and Phase are not stored as properties: they travel in SpectrumBinaryData.
  P.Prop("Amplt", &TSpectrum::Amplt, &TSpectrum::SetAmplt).Stored(false);
  P.Prop("Phase", &TSpectrum::Phase, &TSpectrum::SetPhase).Stored(false);
  P.Prop("BandWidth", &TSpectrum::BandWidth);
  P.Prop("Length", &TSpectrum::Length, &TSpectrum::SetLength)
      .Default(64)
      .SizesStreamedData(&TSpectrum::StreamedValueBytes);
  P.Prop("MainlobeWidth", &TSpectrum::MainlobeWidth, &TSpectrum::SetMainlobeWidth).Default(8);
  P.Prop("PhaseMode", &TSpectrum::PhaseMode, &TSpectrum::SetPhaseMode).Default(pm360);
  P.Prop("PhaseUnits", &TSpectrum::PhaseUnits, &TSpectrum::SetPhaseUnits).Default(puDeg);
  P.Prop("SamplingFrequency", &TSpectrum::SamplingFrequency, &TSpectrum::SetSamplingFrequency).Default(1.0);
  // Derived from SamplingFrequency, Length, Complex and ZeroPadding: written, they would bring the
  // frequency back through a division that may change its last bit. Older streams holding them read.
  P.Prop("SamplingTime", &TSpectrum::SamplingTime, &TSpectrum::SetSamplingTime).Stored(false);
  P.Prop("HzRes", &TSpectrum::HzRes, &TSpectrum::SetHzRes).Stored(false);
  P.Prop("Dt", &TSpectrum::Dt, &TSpectrum::SetDt).Stored(false);
  P.Prop("Harmonics", &TSpectrum::Harmonics, &TSpectrum::SetHarmonics).Default(10);
  P.Prop("Complex", &TSpectrum::Complex, &TSpectrum::SetComplex).Default(false);
  P.Prop("ZeroPadding", &TSpectrum::ZeroPadding, &TSpectrum::SetZeroPadding).Default(1);
}

// ---- Construction and timing ----

TSpectrum::TSpectrum(TComponent* AOwner)
    : TAnalysis(AOwner),
      FAmplt(std::make_unique<TVec>()),
      FPhase(std::make_unique<TVec>()),
      FMarks(std::make_unique<TMarkList>()) {
  // Frequency order, which Lobes and the measures rely on.
  FMarks->SetSortType(srtFreq);
  SetComplex(false);
  // The hooks are set before SetLength(64), so sizing both vectors updates the timing; the
  // sampling frequency of 1 is then set on 64 bins.
  FAmplt->SetOnSetLength([this](TObject* Sender) { UpdateSetLength(Sender); });
  FPhase->SetOnSetLength([this](TObject* Sender) { UpdateSetLength(Sender); });
  SetLength(64);
  SetSamplingFrequency(1.0);
}

TSpectrum::~TSpectrum() {
  // As in TSignal, the hooks must not reach a half-destroyed spectrum.
  FAmplt->SetOnSetLength(nullptr);
  FPhase->SetOnSetLength(nullptr);
}

void TSpectrum::SetSamplingTime(double Value) {
  // Raises for NaN or an infinity before any field changes.
  FiniteCheck(Value, "SamplingTime");
  // Length mirrors Amplt also in template mode.
  FLength = FAmplt->Length();
  if (BlockAssign()) return;
  // A time so short that the sampling frequency it gives overflows is refused, as that frequency is.
  if (Value > 0 && FLength > 0 && !std::isfinite(FLength * Factor() / FZeroPadding / Value))
    ERaise("SamplingTime too small: the sampling frequency must be finite");
  FSamplingTime = Value > 0 ? Value : 0;
  // A time of 0 or below stores 0 and keeps frequency, Dt, HzRes and BandWidth; BandWidthH is
  // still recomputed below.
  if (Value > 0) {
    if (FLength <= 0) {
      FBandWidth = 0;
      FSamplingTime = 0;
      FDt = 0;
      FHzRes = 0;
    } else {
      // F = N × Factor() / ZeroPadding / T, Dt = 1 / F, BandWidth = F / Factor(), HzRes =
      // BandWidth / N. For example, doubling ZeroPadding at the same T halves F, BandWidth and
      // HzRes.
      FSamplingFrequency = FLength * Factor() / FZeroPadding / Value;
      FDt = 1 / FSamplingFrequency;
      FBandWidth = FSamplingFrequency / Factor();
      FHzRes = FBandWidth / FLength;
    }
  }
  FBandWidthH = FBandWidthL + FBandWidth;
}

void TSpectrum::SetSamplingFrequency(double Value) {
  FiniteCheck(Value, "SamplingFrequency");
  if (BlockAssign()) return;
  SetSamplingTime(Value > 0 ? FLength * Factor() / FZeroPadding / Value : 0);
  // Stored after the call, so the exact Value remains, including 0 and below.
  FSamplingFrequency = Value;
}

void TSpectrum::SetDt(double Value) {
  FiniteCheck(Value, "Dt");
  // A Dt of 0 sets frequency 0, which gives duration 0.
  SetSamplingFrequency(Value != 0 ? 1 / Value : 0);
}

void TSpectrum::SetComplex(bool Value) {
  if (BlockAssign()) return;
  FComplex = Value;
  // Keeps the sampling frequency exactly, a value of 0 or below too.
  SetSamplingFrequency(FSamplingFrequency);
}

void TSpectrum::SetZeroPadding(int Value) {
  // The comparison uses the raw Value. Values of 0 or below become 1 (e.g. -3 gives 1), and the
  // timing is recomputed with the frequency kept.
  if (Value == FZeroPadding) return;
  FZeroPadding = std::max(Value, 1);
  SetSamplingFrequency(FSamplingFrequency);
}

void TSpectrum::SetLength(int Value) {
  if (BlockAssign()) return;
  // Each resize fires UpdateSetLength; both calls derive the timing from Amplt's length.
  FAmplt->SetLength(Value);
  FPhase->SetLength(Value);
}

void TSpectrum::UpdateSetLength(TObject*) {
  // The timing follows Amplt: Phase may be empty (pmIgnore).
  const int length = FAmplt->Length();
  if (FSamplingFrequency > 0) {
    // The sampling frequency stays, exactly (see TSignal::UpdateSetLength).
    const double frequency = FSamplingFrequency;
    SetSamplingTime(length * Factor() / FZeroPadding / frequency);
    FSamplingFrequency = frequency;
    return;
  }
  double t = FSamplingTime;
  // Without a positive frequency the duration scales with the length; FLength is still the old
  // length here, so Dt stays.
  if (t > 0 && FLength > 0) t = t * length / FLength;
  SetSamplingTime(t);
}

void TSpectrum::SetBandWidthL(double Value) {
  FBandWidthL = Value;
  FBandWidthH = Value + FBandWidth;
}

// Example: 1 becomes 2, and 150 becomes 100.
void TSpectrum::SetMainlobeWidth(int Value) { FMainlobeWidth = std::clamp(Value, 2, 100); }

void TSpectrum::SetAmplt(TVec* Value) {
  // Nil and Amplt itself are ignored.
  if (Value && Value != FAmplt.get()) FAmplt->Copy(Value);
}

void TSpectrum::SetPhase(TVec* Value) {
  if (Value && Value != FPhase.get()) FPhase->Copy(Value);
}

void TSpectrum::BeforeInternalUpdate() {
  if (!UsesInputs()) return;
  TSignal* source = Input();
  // Like TSignal without the channel count: with MultiChannel the input of Inputs item 0 is used,
  // and the frequency is set last so the duration uses the input's complex flag.
  if (MultiChannel()) source = Inputs()->Count() > 0 ? Inputs()->Items(0)->Input() : nullptr;
  if (!source) return;
  SetComplex(source->Complex());
  SetBandWidthL(source->BandWidthL());
  SetSamplingFrequency(source->SamplingFrequency());
}

void TSpectrum::Size(TSpectrum* Src) {
  TSpectrum& src = Checked(Src);
  SetComplex(src.Complex());
  // Length before frequency, so Src's frequency is applied to the new bin count.
  SetLength(src.Length());
  SetSamplingFrequency(src.SamplingFrequency());
}

// ---- Filling from a complex transform ----

void TSpectrum::ToDegrees() {
  // Converts only when PhaseUnits is degrees; radians are left as computed.
  if (FPhaseUnits == puDeg) FPhase->Scale(180 / PI);
}

// Magnitudes as a vector loop (squares without a root for Squared), angles only when PhaseMode
// keeps them, then in the same pass over X.
void TSpectrum::FillFromTransform(TVec* X, bool Squared) {
  NilCheck(X, "Vec = nil");
  const bool angles = FPhaseMode == pm360 || FPhaseMode == pmPhaseDelay;
  // The joint pass needs a non-empty complex X; a real X raises there.
  if (angles && X->Length() > 0) {
    if (!X->Complex()) ERaise("TVec.CartToPolar: Not complex!");
    PolarOf(X, Squared);
  } else {
    // pmIgnore empties Phase; with angles but an empty X, Phase is sized to 0; pmGroupDelay leaves
    // Phase as it is.
    if (FPhaseMode == pmIgnore) FPhase->SetLength(0);
    if (angles) FPhase->Size(0, false);
    MagnitudesOf(X, Squared);
  }
  if (FPhaseMode == pmPhaseDelay) ComputePhaseDelay();
  if (FPhaseMode == pmGroupDelay) ComputeGroupDelay();
}

// One pass over the complex X: the spectrum is the largest array of an update, read once for both
// results. The values equal those of PhaseSpectrum, ToDegrees and MagnitudesOf one after the other.
void TSpectrum::PolarOf(TVec* X, bool Squared) {
  // Both outputs are resized before X is read, so X may be neither of them.
  if (X == FPhase.get() || X == FAmplt.get()) ERaise("Self = Vec");
  const int n = X->Length();
  FPhase->Size(n, false);
  FAmplt->Size(n, false);
  // Radians become degrees inside the same pass, matching what ToDegrees does separately.
  const double phaseScale = FPhaseUnits == puDeg ? 180 / PI : 1;
  nspzbCartToPolarScaled(X->CValues(), FAmplt->Values(), FPhase->Values(), n, phaseScale, Squared);
}

void TSpectrum::MagnitudesOf(TVec* X, bool Squared) {
  // A complex X with Squared goes through PowerSpectrum; otherwise magnitudes come first and are
  // squared when asked, so a real x gives x².
  if (Squared && X->Complex() && X->Length() > 0) {
    FAmplt->PowerSpectrum(X);
    return;
  }
  FAmplt->Abs(X);
  if (Squared) FAmplt->Sqr();
}

void TSpectrum::AmpltSpectrum(TVec* X) { FillFromTransform(X, false); }

void TSpectrum::PowerSpectrum(TVec* X) { FillFromTransform(X, true); }

void TSpectrum::PhaseSpectrum(TVec* X) {
  switch (FPhaseMode) {
    // pmIgnore leaves Phase untouched.
    case pmIgnore:
      break;
    case pm360:
    case pmPhaseDelay:
      FPhase->PhaseSpectrum(X);
      ToDegrees();
      if (FPhaseMode == pmPhaseDelay) ComputePhaseDelay();
      break;
    case pmGroupDelay:
      ComputeGroupDelay();
      break;
  }
}

void TSpectrum::RMSSpectrum(TVec* X) {
  AmpltSpectrum(X);
  // Peak to RMS of a sine: an amplitude of 1 becomes about 0.7071.
  FAmplt->Scale(1 / std::sqrt(2.0));
}

void TSpectrum::ComputeGroupDelay() { ERaise("Not implemented!"); }
void TSpectrum::ComputePhaseDelay() { ERaise("Not implemented"); }

// ---- Arithmetic ----

void TSpectrum::Add(TSpectrum* S) {
  TSpectrum& s = Checked(S);
  FAmplt->Add(s.Amplt());
  // Phase is skipped under pmIgnore, where it may be empty.
  if (FPhaseMode != pmIgnore) FPhase->Add(s.Phase());
}

void TSpectrum::Subtract(TSpectrum* S) {
  TSpectrum& s = Checked(S);
  FAmplt->Sub(s.Amplt());
  if (FPhaseMode != pmIgnore) FPhase->Sub(s.Phase());
}

void TSpectrum::Mul(TSpectrum* S) {
  TSpectrum& s = Checked(S);
  FAmplt->Mul(s.Amplt());
  // Amplitudes multiply while phases add, as for complex numbers in polar form; Divide below
  // subtracts them.
  if (FPhaseMode != pmIgnore) FPhase->Add(s.Phase());
}

void TSpectrum::Divide(TSpectrum* S) {
  TSpectrum& s = Checked(S);
  FAmplt->Divide(s.Amplt(), 0);
  if (FPhaseMode != pmIgnore) FPhase->Sub(s.Phase());
}

void TSpectrum::Scale(double X) {
  FAmplt->Scale(X);
  FPhase->Scale(X);
}

void TSpectrum::SetZero() {
  FAmplt->SetZero();
  FPhase->SetZero();
}

void TSpectrum::Copy(TSpectrum* S) {
  TSpectrum& s = Checked(S);
  // Copying onto itself does nothing; the frequency comes last so it is applied on the copied
  // length.
  if (&s == this) return;
  FAmplt->Copy(s.Amplt());
  FPhase->Copy(s.Phase());
  SetSamplingFrequency(s.SamplingFrequency());
}

void CopySpectrum(TSpectrum* Src, TSpectrum* Dst, int SrcIndex, int DstIndex, int Len) {
  TSpectrum& src = Checked(Src);
  TSpectrum& dst = Checked(Dst);
  dst.Amplt()->Copy(src.Amplt(), SrcIndex, DstIndex, Len);
  // Phases are copied only when the source keeps them.
  if (src.PhaseMode() != pmIgnore) dst.Phase()->Copy(src.Phase(), SrcIndex, DstIndex, Len);
  dst.SetSamplingFrequency(src.SamplingFrequency());
}

void TSpectrum::BandFlip() {
  FAmplt->Reverse();
  FPhase->Reverse();
}

// ---- Look-ups ----

double TSpectrum::AmpltEst(double F) { return (*FAmplt)[TruncToInt((F - FBandWidthL) / FHzRes)]; }
// The bin is truncated: BandWidthL 0, HzRes 0.5 and F 1.9 give 3.8, so bin 3; AmpltEst above reads
// the same bin of Amplt.
double TSpectrum::PhaseEst(double F) { return (*FPhase)[TruncToInt((F - FBandWidthL) / FHzRes)]; }
double TSpectrum::PeakApproximate(double F) { return F; }
void TSpectrum::FilterPeak(int) { ERaise("Peak filter method not supported!"); }

// Both extremes in one pass, the largest with its first position (Max and Min raise for complex
// amplitudes; an empty spectrum reads NaN at position 0).
void TSpectrum::MinMaxAmplt() {
  if (FAmplt->Complex() || FAmplt->Length() == 0) {
    double x = NAN;
    int index = 0;
    FAmplt->Max(x, index);
    FMaxAmplt = x;
    FMaxFreqIndex = index;
    FAmplt->Min(x, index);
    FMinAmplt = x;
    return;
  }
  // Minimum, maximum and the first index of the maximum in one pass over the real amplitudes.
  nspdMinMaxExt(FAmplt->Values(), FAmplt->Length(), &FMinAmplt, &FMaxAmplt, &FMaxFreqIndex);
}

// Both extremes in one pass: the phases are read once per update (Max and Min raise for complex ones).
void TSpectrum::MinMaxPhase() {
  // Under pmIgnore the previous phase extremes stay.
  if (FPhaseMode == pmIgnore) return;
  if (FPhase->Complex()) {
    FMaxPhase = FPhase->Max();
    FMinPhase = FPhase->Min();
    return;
  }
  nspdMinMax(FPhase->Values(), FPhase->Length(), &FMinPhase, &FMaxPhase);
}

void TSpectrum::MinMax() {
  MinMaxAmplt();
  MinMaxPhase();
}

// ---- Integration, differentiation, decibels ----

template <bool Integrating>
void TSpectrum::ScaleByFrequency() {
  const int n = FAmplt->Length();
  if (n == 0) return;
  // Integrating from 0 Hz skips bin 0, which would divide by 0; that bin keeps its value.
  const int start = (Integrating && FBandWidthL == 0) ? 1 : 0;
  VisitValues(FAmplt.get(), [&](auto* A) {
    // Bin i times 2 pi f (divided by it when integrating).
    auto apply = [&](int i, double f) {
      const double w = TWOPI * f;
      A[i] = scalar_generic::Scale(A[i], Integrating ? 1 / w : w);
    };
    if (!FConjExtend) {
      // Bin i sits at BandWidthL + i × HzRes. With HzRes 10, differentiating multiplies bin 3 by
      // 2π × 30, about 188.5.
      for (int i = start; i < n; ++i) apply(i, FBandWidthL + i * FHzRes);
      return;
    }
    // Conjugate-extended spectra compute one half and mirror it.
    const int h = n / 2;
    if (FConjFlip) {
      // Example n = 8: bins 0 to 3 are scaled and bins 1 to 3 are copied to 7 to 5; bin 4 is left
      // as it was.
      for (int i = start; i < h; ++i) {
        apply(i, FBandWidthL + i * FHzRes);
        if (i >= 1) A[n - i] = A[i];
      }
    } else {
      // Example n = 8, h = 4: bins 4 to 7 are scaled at their own frequencies and copied to bins 4
      // to 1; bin 0 is left as it was.
      for (int i = start; i < h; ++i) {
        apply(h + i, FBandWidthL + (h + i) * FHzRes);
        A[h - i] = A[h + i];
      }
    }
  });
}

void TSpectrum::Integrate() { ScaleByFrequency<true>(); }
void TSpectrum::Differentiate() { ScaleByFrequency<false>(); }

void TSpectrum::LogAmplt(double Base, double Span, double Reference, bool Relative) {
  if (FAmplt->Complex()) ERaise("Complex = True");
  const int n = FAmplt->Length();
  double* a = FAmplt->Values();
  if (Reference <= 0) {
    // A reference of 0 or below puts every value at -Span.
    std::fill(a, a + n, -Span);
    return;
  }
  // ln(x) / ln(b) with b = Base^0.05 equals 20 × log base Base of x, so Base 10 gives decibels.
  const double b = std::pow(Base, 0.05);
  const double lnB = std::log(b);
  // Relative: the floor is -Span after division by Reference. Absolute: the floor sits Span below
  // the reference's level.
  const double floor = Relative ? -Span : std::log(Reference) / lnB - Span;
  const double divisor = Relative ? Reference : 1;
  const double floorLinear = std::pow(b, floor);
  // Block by block: the quotients, their logarithms in one vector loop (VDLN), then the floor.
  constexpr int kBlock = 256;
  // Stack blocks of 256 keep the temporary arrays fixed in size whatever the spectrum length.
  double x[kBlock], ln[kBlock];
  for (int at = 0; at < n; at += kBlock) {
    const int len = std::min(kBlock, n - at);
    // Example with Base 10, Relative, Reference 1 and Span 100: 0.001 gives -60, while 1e-6 lies
    // under the linear floor 1e-5 and gives -100.
    for (int i = 0; i < len; ++i) x[i] = a[at + i] / divisor;
    VDLN(len, x, ln);
    for (int i = 0; i < len; ++i) {
      double y = x[i] < floorLinear ? floor : ln[i] / lnB;
      // A floor below the smallest double leaves tiny values at -inf otherwise.
      if (y < floor) y = floor;
      a[at + i] = y;
    }
  }
}

// ---- Distortion measures ----

namespace {
// Lobe edges far beyond any spectrum are held at this distance, so that the sums of edges that
// the measures form stay exact integers.
constexpr double FarBin = 1e15;

// Example: an edge at 1e20 bins becomes 1e15.
int64_t BinOf(double X) { return RoundToInt64(std::clamp(X, -FarBin, FarBin)); }

// The main lobes (first and last bin) that are not noise, by frequency: those of the marks (sorted
// by frequency) and, with DC, the lobe at 0 Hz that the mean's removal left, held inside the Last + 1
// bins, which it may only partly reach. The bool says whether the first lobe is that one at bin 0.
template <class TLeft, class TRight>
std::pair<std::vector<std::pair<int64_t, int64_t>>, bool> Lobes(const TMarkList& Marks, bool DC, int64_t Last,
                                                               TLeft Left, TRight Right) {
  std::vector<std::pair<int64_t, int64_t>> lobes;
  for (int k = 0; k < Marks.Count(); ++k) {
    const double f = Marks.GetValue(k).Frequency;
    lobes.emplace_back(Left(f), Right(f));
  }
  // The DC lobe counts only when it overlaps bins 0 to Last; it is clipped to 0 on the left and to
  // Last + 1 on the right.
  if (!DC || Right(0) < 0 || Left(0) > Last) return {lobes, false};
  const auto dc = std::make_pair(std::max<int64_t>(Left(0), 0), std::min(Right(0), Last + 1));
  const bool first = lobes.empty() || dc < lobes.front();
  // Inserted in pair order, which needs the mark lobes already sorted; the callers sort the marks
  // by frequency first.
  lobes.insert(std::lower_bound(lobes.begin(), lobes.end(), dc), dc);
  return {lobes, first && dc.first == 0};
}
}  // namespace

int64_t TSpectrum::LobeLeft(double F) const {
  // Half the main lobe, widened by PaddingRatio(), lies on each side. With BandWidthL 0, HzRes 1,
  // width 8 and a ratio of 1, a mark at 100 Hz spans bins 96 to 104.
  return BinOf((F - FBandWidthL - FMainlobeWidth * PaddingRatio() * FHzRes / 2) / FHzRes);
}

int64_t TSpectrum::LobeRight(double F) const {
  return BinOf((F - FBandWidthL + FMainlobeWidth * PaddingRatio() * FHzRes / 2) / FHzRes);
}

void TSpectrum::CheckAmplitudes() const {
  // The callers run this outside Measured, so a wrong spectrum type reaches them as a raise
  // instead of a result of 0.
  if (AmpltType() == spComplex) ERaise("SpectrumType spComplex: the measures read amplitudes, not real and imaginary parts");
  if (AmpltInDecibels()) ERaise("Logarithmic: the measures read linear amplitudes, not decibels");
}

double TSpectrum::AmplitudeOf(double V) const {
  switch (AmpltType()) {
    // Converts to peak amplitude: RMS 0.7071 gives 1, power 4 gives 2, and peak-to-peak 2 gives 1.
    case spRMS: return V * std::sqrt(2.0);
    case spPower: return std::sqrt(std::abs(V));
    case spPeakPeak: return V / 2;
    default: return V;
  }
}

// A power spectrum holds the squared amplitudes; the other types a fixed multiple of them.
double TSpectrum::BandSum(int64_t From, int64_t To, bool Squares) const {
  // An empty band, as between touching lobes, adds 0.
  if (From > To) return 0;
  if (FAmplt->Complex()) ERaise("Complex = True");
  // Raised inside a measure, this becomes a result of 0 through Measured.
  if (From < 0 || To >= FAmplt->Length()) ERaise("Mark outside the spectrum");
  const double* a = FAmplt->Values();
  double sum = 0;
  if (AmpltType() == spPower) {
    if (Squares)
      for (int64_t i = From; i <= To; ++i) sum += std::abs(a[i]);
    else
      for (int64_t i = From; i <= To; ++i) sum += std::sqrt(std::abs(a[i]));
    return sum;
  }
  // k is the factor to peak amplitude, so squares scale by k² (2 for RMS) and amplitudes by k.
  const double k = AmplitudeOf(1);
  if (Squares) {
    for (int64_t i = From; i <= To; ++i) sum += a[i] * a[i];
    return sum * k * k;
  }
  for (int64_t i = From; i <= To; ++i) sum += std::abs(a[i]);
  return sum * k;
}

// The bins below the first lobe, between neighbouring lobes (from R to L inclusive) and above the
// last lobe (from R on).
double TSpectrum::NoisePower() {
  // Lobes needs the marks in frequency order.
  FMarks->SortFreq();
  const int64_t last = FAmplt->Length() - 1;
  const auto lobes = Lobes(*FMarks, DCRemoved(), last, [this](double F) { return LobeLeft(F); },
                           [this](double F) { return LobeRight(F); }).first;
  // The band below the first lobe; a lobe starting at bin 0 gives the empty band 0 to -1.
  double noise = BandSum(0, lobes.front().first - 1, true);
  for (size_t k = 0; k + 1 < lobes.size(); ++k) noise += BandSum(lobes[k].second, lobes[k + 1].first, true);
  noise += BandSum(lobes.back().second, last, true);
  const double b = NoiseBandwidth();
  // Divided by the noise bandwidth only when that is above 0.
  return b > 0 ? noise / b : noise;
}

std::pair<double, double> TSpectrum::NoiseAndDistortion() {
  double sum = NoisePower();
  // After sorting by amplitude the largest mark is last. Every other mark's squared amplitude
  // counts as distortion, and the marks stay in amplitude order.
  FMarks->SortAmplt();
  const int count = FMarks->Count();
  for (int k = 0; k + 1 < count; ++k) sum += std::pow(MarkAmplitude(k), 2);
  return {sum, std::abs(MarkAmplitude(count - 1))};
}

double TSpectrum::SNR() {
  CheckAmplitudes();
  return Measured([&] {
    if (FMarks->Count() == 0) return 0.0;
    const double noise = NoisePower();
    double signal = 0;
    for (int k = 0; k < FMarks->Count(); ++k) signal += std::pow(MarkAmplitude(k), 2);
    // Example: signal power 1 over noise 0.001 gives 30 dB.
    return 10 * std::log10(signal / noise);
  });
}

double TSpectrum::SINAD() {
  CheckAmplitudes();
  const double result = Measured([&] {
    if (FMarks->Count() == 0) return 0.0;
    const auto [sum, largest] = NoiseAndDistortion();
    // The largest mark squared over noise plus distortion, in dB.
    return 10 * std::log10(largest * largest / sum);
  });
  // Runs outside Measured, so frequency order returns even when the measure failed.
  FMarks->SortFreq();
  return result;
}

double TSpectrum::THD() {
  CheckAmplitudes();
  return Measured([&] {
    if (FMarks->Count() == 0) return 0.0;
    FMarks->SortFreq();
    // Mark 0 by frequency is the fundamental; with Harmonics 10 and 4 marks, marks 1 to 3 count.
    // Three harmonics of 0.01 against 1 give √(3e-4) × 100 ≈ 1.73 %.
    const int n = std::min(FHarmonics, FMarks->Count()) - 1;
    double sum = 0;
    for (int k = 1; k <= n; ++k) sum += std::pow(MarkAmplitude(k), 2);
    return std::sqrt(sum) * 100 / std::abs(MarkAmplitude(0));
  });
}

double TSpectrum::THDN() {
  CheckAmplitudes();
  return Measured([&] {
    if (FMarks->Count() == 0) return 0.0;
    const auto [sum, largest] = NoiseAndDistortion();
    // Percent of the largest mark; e.g. a sum of 1e-4 against 1 gives 1 %.
    return std::sqrt(sum) * 100 / largest;
  });
}

double TSpectrum::SFDR() {
  CheckAmplitudes();
  const double result = Measured([&] {
    const int count = FMarks->Count();
    if (count < 2) return 0.0;
    FMarks->SortAmplt();
    // The largest over the second largest, in dB: 1 and 0.001 give 60 dB; fewer than two marks
    // answer 0.
    return 20 * std::log10(MarkAmplitude(count - 1) / MarkAmplitude(count - 2));
  });
  FMarks->SortFreq();
  return result;
}

double TSpectrum::NF() {
  CheckAmplitudes();
  return Measured([&] {
    const int count = FMarks->Count();
    if (count == 0) return 0.0;
    FMarks->SortFreq();
    const int n = FAmplt->Length();
    const auto [lobes, dcFirst] = Lobes(*FMarks, DCRemoved(), n - 1, [this](double F) { return LobeLeft(F); },
                                        [this](double F) { return LobeRight(F); });
    // Nothing below the lobe the DC removal left at bin 0.
    int64_t d = dcFirst ? -1 : lobes.front().first;
    double noise = d >= 0 ? BandSum(0, d, false) : 0;
    for (size_t k = 0; k + 1 < lobes.size(); ++k) {
      const int64_t r = lobes[k].second;
      const int64_t l = lobes[k + 1].first;
      noise += BandSum(r, l, false);
      // d grows by each gap's width l − r; the divisor below combines it with the bins after the
      // last lobe.
      d += l - r;
    }
    const int64_t rLast = lobes.back().second;
    noise += BandSum(rLast, n - 1, false);
    FMarks->SortAmplt();
    const double largest = MarkAmplitude(count - 1);
    // Example: 64 bins, one lobe from 10 to 18 and no DC give d = 10. The noise sums bins 0–10 and
    // 18–63, and the divisor is 64 + 10 − 18 − 1 = 55 times the largest amplitude.
    return 20 * std::log10(noise / (largest * static_cast<double>(n + d - rLast - 1)));
  });
}

double TSpectrum::RMS() {
  CheckAmplitudes();
  return Measured([&] {
    const int n = FAmplt->Length();
    if (n == 0) return 0.0;
    const double b = NoiseBandwidth();
    // The whole spectrum's squared amplitudes are divided by the noise bandwidth (by 1 when that
    // is not above 0). The root times √2 / 2 turns a peak amplitude of 1 in one bin at bandwidth 1
    // into about 0.707.
    const double s = BandSum(0, n - 1, true) / (b > 0 ? b : 1);
    return std::sqrt(s) * std::sqrt(2.0) / 2;
  });
}

// ---- Listings and streams ----

void TSpectrum::MarksToStrings(TStrings& Strings, const std::string& Format, const std::string& H1,
                               const std::string& H2, const std::string& H3) {
  AddHeader(Strings, H1, H2, H3);
  const size_t w = ColumnWidth();
  for (int i = 0; i < FMarks->Count(); ++i) {
    const TMarkRecord& m = FMarks->GetValue(i);
    Strings.Add(Padded(FormatSample(Format, m.Frequency), w) + Padded(FormatSample(Format, m.Amplitude), w) +
                FormatSample(Format, m.Phase));
  }
}

void TSpectrum::ValuesToStrings(TStrings& Strings, const std::string& Format, const std::string& H1,
                                const std::string& H2, const std::string& H3) {
  AddHeader(Strings, H1, H2, H3);
  const size_t w = ColumnWidth();
  const int phases = FPhase->Length();
  for (int i = 0; i < FAmplt->Length(); ++i) {
    // Bin i is listed at i × HzRes.
    std::string line = Padded(FormatSample(Format, i * FHzRes), w) + Padded(FormatSample(Format, (*FAmplt)[i]), w);
    // Phases appear only for bins that Phase holds, so an empty Phase gives two-column lines.
    if (i < phases) line += FormatSample(Format, (*FPhase)[i]);
    Strings.Add(line);
  }
}

void TSpectrum::SaveBinaryStream(TStream& Stream) {
  FMarks->SaveToStream(Stream);
  FAmplt->SaveToStream(Stream, prDouble, rnTrunc);
  // The order is marks, Amplt, Phase; LoadBinaryStream reads in the same order.
  FPhase->SaveToStream(Stream, prDouble, rnTrunc);
}

void TSpectrum::LoadBinaryStream(TStream& Stream) {
  TMarkList marks;
  marks.LoadFromStream(Stream);
  TVec amplt, phase;
  // All three are read into temporaries before any replaces the stored ones, so a damaged stream
  // changes nothing.
  amplt.LoadFromStream(Stream);
  phase.LoadFromStream(Stream);
  FMarks->Assign(marks);
  // Frequency order again after the copy, as the constructor set.
  FMarks->SetSortType(srtFreq);
  FAmplt->Assign(&amplt);
  FPhase->Assign(&phase);
}

void TSpectrum::Assign(const TPersistent* Source) {
  inherited::Assign(Source);
  if (BlockAssign()) return;
  if (const auto* source = dynamic_cast<const TSpectrum*>(Source)) {
    // Only for a TSpectrum source outside templates; both vectors are copied through SetAmplt and
    // SetPhase.
    SetAmplt(source->Amplt());
    SetPhase(source->Phase());
  }
}

void TSpectrum::DefineProperties(TFiler& Filer) {
  inherited::DefineProperties(Filer);
  // No samples at design time or in templates; reading checks BlockAssign again when the data is
  // read.
  const bool hasData = !ComponentState().Contains(csDesigning) && !BlockAssign();
  Filer.DefineBinaryProperty(
      "SpectrumBinaryData",
      [this](TStream& Stream) {
        if (!BlockAssign()) LoadBinaryStream(Stream);
      },
      [this](TStream& Stream) { SaveBinaryStream(Stream); }, hasData);
}

