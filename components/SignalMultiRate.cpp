// The multi-rate components of unit SignalProcessing.

#include "components/SignalMultiRate.h"

#include "core/QuorbelPooled.h"
#include "core/ScalarMath.h"
#include "routines/OptimalFIR.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// A first tap below this is the zero of an odd half-band length and is trimmed with the last one.
constexpr double ZeroTap = 2.220446049250313E-14;

// The classes the unit registers by name.
std::array<TClass, 3> SignalMultiRateClasses() {
  // Registration and unregistration both build their list here, so they always act on the same
  // three classes.
  return {&TSignalDecimator::StaticClass(), &TSignalInterpolator::StaticClass(),
          &TSignalDemodulator::StaticClass()};
  }

// The largest rate factor: 2^30, the largest power of two an int holds.
constexpr int MaxFactor = 1 << 30;

// Below 2 gives 1, else the smallest power of two at least Value; above MaxFactor raises.
int RoundFactor(int Value, const char* Name) {
  // The check comes before rounding, so a value above 2^30 raises instead of rounding past what an
  // int holds; 1, 0 and negatives give factor 1, which sets up no stage.
  if (Value > MaxFactor) ERaise(std::string(Name) + " > 2^30 not supported");
  return Value < 2 ? 1 : LargestExp2(Value);
}

}  // namespace

// ---- TSignalMultiRate ----

// The subclasses publish in their own orders.
ZUNDRA_PUBLISH(TSignalMultiRate) {}

TSignalMultiRate::TSignalMultiRate(TComponent* AOwner)
    : TSignal(AOwner), FWide(std::make_unique<TVec>()), FSharp(std::make_unique<TVec>()) {
  ClearFPU();
}

// The qualified call runs this class's FreeFirBuffers, which frees every FIR state set up so far.
TSignalMultiRate::~TSignalMultiRate() { TSignalMultiRate::FreeFirBuffers(); }

bool TSignalMultiRate::StoreFactor(int Value) {
  // Answers false when the rounded value equals the stored one: 5 with 8 stored rounds to 8, so
  // callers keep their stages.
  const int f = RoundFactor(Value, "Factor");
  if (f == FFactor) return false;
  FFactor = f;
  return true;
}

void TSignalMultiRate::SetFactor(int Value) {
  if (!StoreFactor(Value)) return;
  // Only the cascade depends on the factor; the filter designs are kept, so the next Initialize
  // rebuilds the stages without designing again.
  FInitialized = false;
}

void TSignalMultiRate::SetRipple(double Value) {
  FiniteCheck(Value, "Ripple");
  // The upper bound passed is the largest double below MaxRipple, so 0.5 itself lies outside the
  // range.
  Value = InRange(Value, MinRipple, std::nextafter(MaxRipple, 0.0), "Ripple must be >= 1e-13 and < 0.5");
  if (Value == FRipple) return;
  FRipple = Value;
  FInitialized = false;
  // Both flags drop: the taps change, and stages built on the old taps must be rebuilt.
  FFiltersDesigned = false;
}

void TSignalMultiRate::DesignStageFilter(TVec* H, double Edge1, double Edge2, bool Trim) const {
  RemezImpulse(H, {Edge1, Edge2}, FRipple, ftLowPass, 1, 2);
  const int n = H->Length();
  // The n > 2 guard keeps at least one tap; the rotation and the resize to n - 2 drop the
  // near-zero first tap together with the last one, so an odd length stays odd.
  if (Trim && n > 2 && std::fabs(H->Values(0)) < ZeroTap) {
    H->Rotate(-1);
    H->Resize(n - 2, false);
  }
}

void TSignalMultiRate::InitFilters() {
  DesignStageFilter(FWide.get(), 0.25, 0.75, true);
  DesignStageFilter(FSharp.get(), 0.45, 0.55, true);
}

// Counts doublings until 2^n reaches FFactor: Factor 8 gives 3, Factor 1 gives 0; FFactor is a
// power of two up to 2^30, so 1 << n stays in range.
int TSignalMultiRate::FactorStages() const {
  int n = 0;
  while ((1 << n) < FFactor) ++n;
  return n;
}

void TSignalMultiRate::AddStage(TVec* Taps, bool ComplexData, int UpSample, int DownSample) {
  FStages.emplace_back();
  FirInit(Taps, FStages.back().State, ComplexData, UpSample, 0, DownSample, 0);
}

void TSignalMultiRate::FreeFirBuffers() {
  // Only states that FirInit set up are freed; clearing drops the stage output vectors too.
  for (TStage& s : FStages)
    if (s.State.Initialized) FirFree(s.State);
  FStages.clear();
}

TSignal* TSignalMultiRate::CheckedInput() const {
  TSignal* input = Input();
  NilCheck(input, "Input = nil!");
  // Raised before any design or stage work, so a bad input changes nothing.
  if (input->ChannelCount() > 1) ERaise("MultiRate: Input.ChannelCount > 1 not supported!");
  return input;
}

void TSignalMultiRate::Initialize() {
  const bool complex = CheckedInput()->Complex();
  // New taps make every existing stage stale, whatever the factor.
  if (!FFiltersDesigned) {
    InitFilters();
    FFiltersDesigned = true;
    FInitialized = false;
  }
  // Stages are reused only when set up and built for the input's current complex flag; a switch
  // between real and complex data rebuilds them.
  if (FInitialized && complex == FStagesComplex) return;
  FreeFirBuffers();
  FStagesComplex = complex;
  // A failing set-up leaves no stage half made: the next update tries again.
  TScopeExit cleanUp([this] {
    if (!FInitialized) FreeFirBuffers();
  });
  AllocFirBuffers();
  FInitialized = true;
}

void TSignalMultiRate::Process(TVec* Src, TVec* Dst) {
  NilCheck(Src, "Src = nil");
  NilCheck(Dst, "Dst = nil");
  if (!FProcessSignal) FProcessSignal = std::make_unique<TSignal>(nullptr);
  FProcessSignal->SetUsesInputs(false);
  FProcessSignal->Data()->Copy(Src);
  TSignal* saved = Input();
  // The component's own input is swapped for the block and put back even when Update raises.
  SetInput(FProcessSignal.get());
  {
    TScopeExit restore([this, saved] { SetInput(saved); });
    Update();
  }
  Dst->Copy(Data());
}

// ---- TSignalInterpolator ----

ZUNDRA_PUBLISH(TSignalInterpolator) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Factor", &TSignalMultiRate::Factor, &TSignalMultiRate::SetFactor);
  P.Prop("Ripple", &TSignalMultiRate::Ripple, &TSignalMultiRate::SetRipple).Default(0.0001);
}

TSignalInterpolator::TSignalInterpolator(TComponent* AOwner) : TSignalMultiRate(AOwner) {}

void TSignalInterpolator::InitFilters() {
  // Wide() and Sharp() return the stored taps, so the scaled vectors are what AddStage hands to
  // the stages.
  inherited::InitFilters();
  Wide()->Scale(2);
  Sharp()->Scale(2);
}

void TSignalInterpolator::AllocFirBuffers() {
  const int n = FactorStages();
  const bool complex = CheckedInput()->Complex();
  // The sharp filter runs first, at the lowest rate, and every later stage uses the wide one:
  // Factor 8 gives sharp, wide, wide, each up by 2.
  for (int k = 0; k < n; ++k) AddStage(k == 0 ? Sharp() : Wide(), complex, 2, 1);
}

bool TSignalInterpolator::InternalUpdate() {
  Initialize();
  TSignal* input = Input();
  // Refused before the first stage allocates anything.
  if (int64_t(input->Length()) * Factor() > INT_MAX) ERaise("Input.Length*Factor > MaxInt");
  // Factor 1 built no stage, so the input passes unchanged.
  if (StageCount() == 0)
    Data()->Copy(input->Data());
  else
    RunStages(input->Data(), Data(), [](int, TVec*) {});
  // Factor 4 on a 1000 Hz input gives 4000 Hz.
  SetSamplingFrequency(Factor() * input->SamplingFrequency());
  return true;
}

// ---- TSignalDecimator ----

ZUNDRA_PUBLISH(TSignalDecimator) {
  P.Prop("Input", &TAnalysis::Input, &TAnalysis::SetInput);
  P.Prop("Factor", &TSignalMultiRate::Factor, &TSignalMultiRate::SetFactor);
  P.Prop("EnvelopeFactor", &TSignalDecimator::EnvelopeFactor, &TSignalDecimator::SetEnvelopeFactor);
  P.Prop("Ripple", &TSignalMultiRate::Ripple, &TSignalMultiRate::SetRipple).Default(0.0001);
}

TSignalDecimator::TSignalDecimator(TComponent* AOwner) : TSignalMultiRate(AOwner) {}

void TSignalDecimator::SetFactor(int Value) {
  if (!StoreFactor(Value)) return;
  // Keeps EnvelopeFactor at or below Factor: a factor of 4 lowers an envelope factor of 8 to 4.
  FEnvelopeFactor = std::min(Factor(), FEnvelopeFactor);
  Uninitialize();
}

void TSignalDecimator::SetEnvelopeFactor(int Value) {
  // Values below 2 keep 0 or 1, with negatives becoming 0; larger ones round up, 3 giving 4.
  const int e = Value < 2 ? std::max(Value, 0) : RoundFactor(Value, "EnvelopeFactor");
  if (e == FEnvelopeFactor) return;
  FEnvelopeFactor = e;
  // SetFactor is virtual and does nothing in the demodulator; in the decimator, an envelope factor
  // of 16 with Factor 4 raises Factor to 16.
  SetFactor(std::max(Factor(), FEnvelopeFactor));
  Uninitialize();
}

void TSignalDecimator::AllocFirBuffers() {
  const int n = FactorStages();
  const bool complex = StagesComplex(CheckedInput()->Complex());
  // n - 1 wide stages decimate by 2 at the high rates, then one sharp stage at the lowest: Factor
  // 8 gives wide, wide, sharp.
  for (int k = 0; k < n - 1; ++k) AddStage(Wide(), complex, 1, 2);
  if (n > 0) AddStage(Sharp(), complex, 1, LastStageDownSample());
}

void TSignalDecimator::ApplyDecimation(TVec* Src) {
  NilCheck(Src, "Src = nil");
  const int e = FEnvelopeFactor;
  // E = 1: the stages smooth the absolute values of the input (a copy: the input stays as it is).
  std::optional<TPooled<TVec>> rectified;
  if (e == 1) {
    rectified.emplace();
    (*rectified)->Copy(Src);
    (*rectified)->Abs();
    Src = rectified->Get();
  }
  if (StageCount() == 0) {
    Data()->Copy(Src);
    return;
  }
  // Before stage k the signal has been decimated by 2^k.
  RunStages(Src, Data(), [e](int k, TVec* V) {
    // Stage k sees the signal decimated by 2^k, so EnvelopeFactor 4 rectifies the output of stage
    // 1 before stage 2; e = 0 matches no k.
    if ((1 << k) == e) V->Abs();
  });
  // An envelope factor equal to 2^StageCount rectifies the final output: Factor 8 with e = 8 takes
  // the absolute value after the third stage.
  if ((1 << StageCount()) == e) Data()->Abs();
}

bool TSignalDecimator::InternalUpdate() {
  Initialize();
  TSignal* input = Input();
  ApplyDecimation(input->Data());
  // Factor 4 on 8000 Hz gives 2000 Hz.
  SetSamplingFrequency(input->SamplingFrequency() / Factor());
  return true;
}

// ---- TSignalDemodulator ----

ZUNDRA_PUBLISH(TSignalDemodulator) {
  P.Prop("SubBandFrequency", &TSignalDemodulator::SubBandFrequency, &TSignalDemodulator::SetSubBandFrequency);
  P.Prop("SubBandWidth", &TSignalDemodulator::SubBandWidth, &TSignalDemodulator::SetSubBandWidth);
}

TSignalDemodulator::TSignalDemodulator(TComponent* AOwner)
    : TSignalDecimator(AOwner), FMixing(std::make_unique<TVec>()) {
  ComputeFactor();
}

TSignalDemodulator::~TSignalDemodulator() = default;

void TSignalDemodulator::SetEnvelopeFactor(int Value) {
  (void)Value;
  // Always passes 0, whatever Value, so the demodulator takes no envelope.
  TSignalDecimator::SetEnvelopeFactor(0);
}

void TSignalDemodulator::SetSubBandFrequency(double Value) {
  FiniteCheck(Value, "SubBandFrequency");
  // Clamped after the finite check: 0.7 stores 0.5, -1 stores 0.
  const double v = std::clamp(Value, 0.0, 0.5);
  if (v == FSubBandFrequency) return;
  FSubBandFrequency = v;
  ComputeFactor();
}

void TSignalDemodulator::SetSubBandWidth(double Value) {
  FiniteCheck(Value, "SubBandWidth");
  double v = std::clamp(Value, 0.0, 0.5);
  if (v == FSubBandWidth) return;
  // A narrower band would need a factor above 2^30: refused before anything changes, or, stored
  // before the check, read as the narrowest band a factor of 2^30 cuts.
  if (v > 0) v = InRange(v, 0.5 / (MaxFactor / 2), 0.5, "SubBandWidth < 2^-30 not supported");
  FSubBandWidth = v;
  ComputeFactor();
}

void TSignalDemodulator::ComputeFactor() {
  double w = 0;
  if (FSubBandWidth > 0) {
    // w is a power-of-two fraction of 0.5 no smaller than the width: a width of 0.1 gives w =
    // 0.125 and Factor 8.
    const int b = TruncToInt(0.5 / FSubBandWidth);
    w = 0.5 / LargestExp2(b);
    if (w < FSubBandWidth) w *= 2;
  }
  // A band reaching past 0.5 falls back to Factor 1: frequency 0.4 with w = 0.125 would end at
  // 0.525.
  if (FSubBandFrequency + w > 0.5) w = 0;
  if (w > 0) {
    // Qualified, since this class's own SetFactor ignores writes; 1 / w is a power of two here.
    TSignalDecimator::SetFactor(TruncToInt(1 / w));
    // The down tone sits at the band's centre, FSubBandFrequency + w / 2.
    ToneInit(FSubBandFrequency + w / 2, 0, 1, FDownTone, true);
    ToneInit(0.25, 0, 1, FUpTone, true);
  } else {
    TSignalDecimator::SetFactor(1);
  }
}

void TSignalDemodulator::InitFilters() {
  // Untrimmed, and only the sharp filter is doubled.
  DesignStageFilter(Wide(), 0.25, 0.75, false);
  DesignStageFilter(Sharp(), 0.45, 0.55, false);
  Sharp()->Scale(2);
}

void TSignalDemodulator::Mix(TVec* V, TToneState& Tone, bool Conjugate) {
  // Sized to the block, then filled from the given tone state.
  FMixing->Size(V->Length(), true);
  ::Tone(FMixing.get(), Tone);
  if (Conjugate) FMixing->Conj();
  V->Mul(FMixing.get());
}

bool TSignalDemodulator::InternalUpdate() {
  TSignal* input = Input();
  NilCheck(input, "Input = nil!");
  // Checked before Initialize, so an odd block changes no stage.
  if (input->Length() % 2 != 0) ERaise("(Input.Length mod 2) <> 0");
  Initialize();
  if (Factor() == 1) {
    Data()->Copy(input->Data());
    SetSamplingFrequency(input->SamplingFrequency());
    return true;
  }
  {
    TPooled<TVec> mixed;
    mixed->Copy(input->Data());
    // Mixing works on complex samples, so real input is extended first.
    if (!mixed->Complex()) mixed->ExtendToComplex(true);
    Mix(mixed.Get(), FDownTone, true);
    ApplyDecimation(mixed.Get());
  }
  // The up mix runs on the decimated output, which is now in Data.
  Mix(Data(), FUpTone, false);
  {
    TPooled<TVec> re;
    // A temporary holds the real part, since Data is both its source and its target.
    re->RealPart(Data());
    Data()->Copy(re.Get());
  }
  SetBandWidthL(FSubBandFrequency * input->SamplingFrequency());
  // The last stage here does not down-sample, so the stages decimate by Factor / 2: Factor 8 on
  // 8000 Hz gives 2000 Hz.
  SetSamplingFrequency(input->SamplingFrequency() * 2 / Factor());
  return true;
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the multi-rate components for streaming by name at start-up and takes them out at exit.
void RegisterSignalMultiRateUnit() { RegisterClasses(SignalMultiRateClasses()); }

void UnRegisterSignalMultiRateUnit() { UnRegisterClasses(SignalMultiRateClasses()); }
