// The spectrum analyzer: settings, the update pipeline, the averaging and the list.

#include "components/SpectrumAnalyzer.h"

#include "core/ScalarMath.h"
#include "platform/pellan/PellanDispatch.h"
#include "routines/SignalUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Fires Hook when it is assigned, otherwise runs Default.
template <class F>
void HookOr(const TNotifyEvent& Hook, TObject* Sender, F&& Default) {
  if (Hook)
    Fire(Hook, Sender);
  else
    Default();
}

// These three modes average the complex spectrum in FWork before amplitudes are taken, so
// AverageComplex, RepeatedBlock and ReshowHeldAverage branch on it and AverageAmplitudes leaves
// them alone.
bool IsComplexMode(TAveraging A) { return A == avCplxLinear || A == avCplxLinearInf || A == avCplxExponentInf; }

// a := (a (p - 1) + x) / p over n Doubles (built for AVX2 too: the same IEEE operations).
NSP_ELEMENTWISE void MeanStep(double* a, const double* x, int n, double p) {
  // With p = 3 and a the mean of two values, a becomes (2a + x) / 3, the mean of three; a fixed p
  // instead weights each new x by 1/p, an exponential average, and p must not be 0.
  const double keep = p - 1, inv = 1 / p;
  for (int i = 0; i < n; ++i) a[i] = (a[i] * keep + x[i]) * inv;
}

// MeanStep that also leaves the new mean in x: the result and its average written in one pass.
NSP_ELEMENTWISE void MeanStepShown(double* a, double* x, int n, double p) {
  const double keep = p - 1, inv = 1 / p;
  // The chained assignment stores the same new mean in both arrays, so the shown result needs no
  // copy afterwards.
  for (int i = 0; i < n; ++i) x[i] = a[i] = (a[i] * keep + x[i]) * inv;
}

// The running standard deviation after a new value x (new mean m, previous mean m', n values
// before): s := sqrt(((x - m)^2 + n (m' - m)^2 + (n - 1) s^2) / n).
void DeviationStep(double* s, const double* x, const double* m, const double* mPrev, int count, double n) {
  for (int i = 0; i < count; ++i) {
    const double dx = x[i] - m[i], dm = mPrev[i] - m[i];
    // Example: values 2 then 4, so n = 1, s = 0, m' = 2, m = 3; dx = 1, dm = -1 and s = sqrt((1 +
    // 1 + 0) / 1) = sqrt(2), the sample deviation of {2, 4}.
    s[i] = std::sqrt((dx * dx + n * dm * dm + (n - 1) * s[i] * s[i]) / n);
  }
}

void HoldMax(TVec* Held, const TVec* V) {
  // Only the common length is compared; elements of Held beyond V's length keep their old values.
  const int n = std::min(Held->Length(), V->Length());
  double* h = Held->Values();
  const double* v = V->Values();
  for (int i = 0; i < n; ++i) h[i] = std::max(h[i], v[i]);
}

}  // namespace

std::string SpectrumMethodToString(TSpectrumMethod M) {
  static const std::array<const char*, 7> Names = {
      "FFT", "Yule-Walker", "Burg", "Covariance", "Modified covariance", "Chirp-Z transform", "Real cepstrum"};
  // The index follows the order of TSpectrumMethod; a value past the table gives an empty string
  // instead of reading outside it.
  const auto i = static_cast<size_t>(M);
  return i < Names.size() ? Names[i] : "";
}



// ---- TSpectrumCZT ----

ZUNDRA_PUBLISH(TSpectrumCZT) {
  P.Prop("StartFrequency", &TSpectrumCZT::StartFrequency, &TSpectrumCZT::SetStartFrequency);
  P.Prop("StopFrequency", &TSpectrumCZT::StopFrequency, &TSpectrumCZT::SetStopFrequency).Default(0.5);
  P.Prop("FrequencyStep", &TSpectrumCZT::FrequencyStep, &TSpectrumCZT::SetFrequencyStep).Default(0.0078125);
  P.Prop("StartRadius", &TSpectrumCZT::StartRadius, &TSpectrumCZT::SetStartRadius).Default(1.0);
  P.Prop("StopRadius", &TSpectrumCZT::StopRadius, &TSpectrumCZT::SetStopRadius).Default(1.0);
}

void TSpectrumCZT::SetStartFrequency(double Value) {
  FiniteCheck(Value, "StartFrequency");
  FStartFrequency = Value;
  // Start above stop drags stop up with it, keeping Start <= Stop: with stop 0.5,
  // SetStartFrequency(0.7) leaves both at 0.7.
  if (Value > FStopFrequency) FStopFrequency = Value;
}

void TSpectrumCZT::SetStopFrequency(double Value) {
  FiniteCheck(Value, "StopFrequency");
  FStopFrequency = Value;
  // The mirror rule: a stop below start pulls start down to the same value.
  if (Value < FStartFrequency) FStartFrequency = Value;
}

void TSpectrumCZT::SetFrequencyStep(double Value) {
  FiniteCheck(Value, "FrequencyStep");
  // A negative step is stored as 0.
  FFrequencyStep = std::max(Value, 0.0);
}

void TSpectrumCZT::SetStartRadius(double Value) {
  FiniteCheck(Value, "StartRadius");
  // A negative start radius is stored as 0.
  FStartRadius = std::max(Value, 0.0);
}

void TSpectrumCZT::SetStopRadius(double Value) {
  FiniteCheck(Value, "StopRadius");
  FStopRadius = Value;
}

// ---- Construction and streaming ----

ZUNDRA_PUBLISH(TSpectrumAnalyzer) {
  using A = TSpectrumAnalyzer;
  P.Prop("Input", &A::Input, &A::SetInput);
  P.Prop("Output", &A::Output, &A::SetOutput);
  P.Prop("CrossSpectral", &A::CrossSpectral, &A::SetCrossSpectral).Default(false);
  P.Prop("Method", &A::Method, &A::SetMethod).Default(smFFT);
  P.Prop("AROrder", &A::AROrder, &A::SetAROrder).Default(100);
  P.Prop("CZT", &A::CZT, &A::SetCZT);
  P.Prop("Window", &A::Window, &A::SetWindowType).Default(wtRectangular);
  P.Prop("SidelobeAtt", &A::SidelobeAtt, &A::SetSidelobeAtt).Default(40.0);
  P.Prop("ExpWindow", &A::ExpWindow, &A::SetExpWindow).Default(0.01);
  P.Prop("DCDump", &A::DCDump, &A::SetDCDump).Default(true);
  P.Prop("SpectrumType", &A::SpectrumType, &A::SetSpectrumType).Default(spAmplt);
  P.Prop("ScaleFactor", &A::ScaleFactor, &A::SetScaleFactor).Default(1.0);
  P.Prop("Integration", &A::Integration, &A::SetIntegration).Default(inNone);
  P.Prop("Averaging", &A::Averaging, &A::SetAveraging).Default(avNone);
  P.Prop("Averages", &A::Averages, &A::SetAverages).Default(30);
  // Averaged is published as well, so the count of averages already made is part of the streamed
  // state.
  P.Prop("Averaged", &A::Averaged, &A::SetAveraged).Default(0);
  P.Prop("ExpDecay", &A::ExpDecay, &A::SetExpDecay).Default(5);
  P.Prop("CalcStdDev", &A::CalcStdDev, &A::SetCalcStdDev).Default(false);
  P.Prop("Logarithmic", &A::Logarithmic, &A::SetLogarithmic).Default(false);
  P.Prop("LogType", &A::LogType, &A::SetLogType).Default(ltAbsolute);
  P.Prop("LogSpan", &A::LogSpan, &A::SetLogSpan).Default(ls120);
  P.Prop("AutoCalculate", &A::AutoCalculate, &A::SetAutoCalculate).Default(false);
  P.Prop("Peaks", &A::Peaks, &A::SetPeaks);
  P.Prop("Bands", &A::Bands, &A::SetBands);
  P.Prop("UnwrapPhase", &A::UnwrapPhase, &A::SetUnwrapPhase).Default(false);
  P.Prop("RunningPhase", &A::RunningPhase, &A::SetRunningPhase).Default(rpConstPhase);
  P.Prop("PhaseRange", &A::PhaseRange, &A::SetPhaseRange);
  P.Prop("RealCepstrum", &A::RealCepstrum, &A::SetRealCepstrum);
  P.Prop("ConjFlip", &A::ConjFlip, &A::SetConjFlip).Default(true);
  P.Prop("ConjExtend", &A::ConjExtend, &A::SetConjExtend).Default(false);
  P.Prop("OnAfterComplexSpectrum", &A::OnAfterComplexSpectrum);
  P.Prop("OnBeforeSpectrumType", &A::OnBeforeSpectrumType);
  P.Prop("OnBeforeAverage", &A::OnBeforeAverage);
  P.Prop("OnAfterAverage", &A::OnAfterAverage);
  P.Prop("OnPeaksUpdate", &A::OnPeaksUpdate);
  P.Prop("OnBandsUpdate", &A::OnBandsUpdate);
}

// The CZT, peak and band helpers get this analyzer as owner; the work vectors are allocated once
// here and reused by every update.
TSpectrumAnalyzer::TSpectrumAnalyzer(TComponent* AOwner)
    : TSpectrum(AOwner),
      FCZT(std::make_unique<TSpectrumCZT>(this)),
      FPeaks(std::make_unique<TSpectrumPeaksAnalyzer>(this)),
      FBands(std::make_unique<TSpectrumBandsAnalyzer>(this)),
      FWork(std::make_unique<TVec>()),
      FOutSpectrum(std::make_unique<TVec>()),
      FScratch(std::make_unique<TVec>()),
      FScratch2(std::make_unique<TVec>()),
      FGoertz(std::make_unique<TVec>()) {}

TSpectrumAnalyzer::~TSpectrumAnalyzer() {
  // The private signals notify us as they go: let them go while the analyzer is whole.
  if (FPrivateInput && Input() == FPrivateInput.get()) SetInput(nullptr);
  // Cleared directly rather than through SetOutput, so no dirty flag or notification handling runs
  // during destruction.
  if (FPrivateOutput && FOutput == FPrivateOutput.get()) FOutput = nullptr;
  FPrivateInput.reset();
  FPrivateOutput.reset();
}

void TSpectrumAnalyzer::SaveToStream(TStream& Stream) {
  // Bands are consolidated before the inherited writer runs, so the stream holds FBands in its
  // consolidated form.
  FBands->Consolidate();
  inherited::SaveToStream(Stream);
}

void TSpectrumAnalyzer::LoadFromStream(TStream& Stream) {
  // All or nothing, the dropped template included.
  AllOrNothing([&] {
    // Reset before reading, so the index after a successful load is -1 unless the stream sets it.
    FBands->SetTemplateIndex(-1);
    inherited::LoadFromStream(Stream);
  });
}

void TSpectrumAnalyzer::Notification(TComponent* AComponent, TOperation Operation) {
  // SetOutput registered FreeNotification, so a destroyed Output arrives here and the pointer is
  // cleared before it can dangle.
  if (Operation == opRemove && AComponent && AComponent == FOutput) FOutput = nullptr;
  inherited::Notification(AComponent, Operation);
}

// ---- Settings ----

void TSpectrumAnalyzer::Recompute() {
  const auto state = ComponentState();
  // Setters run while a stream is read; skipping Update during csLoading or csReading keeps a
  // half-loaded set of properties from being computed.
  if (FAutoCalculate && !state.Contains(csLoading) && !state.Contains(csReading)) Update();
}

void TSpectrumAnalyzer::SetOutput(TSignal* Value) {
  if (Value == FOutput || BlockAssign()) return;
  FOutput = Value;
  // Registers for Notification, which clears FOutput when this signal is freed.
  if (Value) Value->FreeNotification(this);
}

// Output's chain is pulled like a second input, so that two branches of one source (the channels
// of a stereo file, say) deliver the same block; a signal the program fills has no input and keeps
// what it holds.
TSignal* TSpectrumAnalyzer::SideInput() const {
  if (!FOutput || FOutput == Input()) return nullptr;
  const TSignalCollection* inputs = FOutput->Inputs();
  // A signal counts as chained when it has a single input or a non-empty Inputs collection;
  // otherwise its data is used as it stands.
  const bool chained = FOutput->Input() || (inputs && inputs->Count() > 0);
  return chained ? FOutput : nullptr;
}

void TSpectrumAnalyzer::SetSidelobeAtt(double Value) {
  FiniteCheck(Value, "SidelobeAtt");
  // Held within 13..300: 10 becomes 13 and 500 becomes 300.
  const double clamped = std::clamp(Value, 13.0, 300.0);
  if (clamped != FSidelobeAtt) {
    SetDirty(true);
    FSidelobeAtt = clamped;
    // Of the window types checked here, only Kaiser and Chebyshev read the attenuation, so only
    // they have their cached windows rebuilt, and only with an input to size them.
    if ((FWindow == wtKaiser || FWindow == wtChebyshev) && Input()) {
      StaleWindows();
      EnsureWindow();
    }
  }
  // Runs even when the clamped value is unchanged.
  Recompute();
}

void TSpectrumAnalyzer::SetExpWindow(double Value) {
  FiniteCheck(Value, "ExpWindow");
  // Held at MINNUM or above, so zero or negative values never reach the exponential window.
  const double v = std::max(Value, MINNUM);
  if (v == FExpWindow) return;
  SetDirty(true);
  FExpWindow = v;
  if (FWindow == wtExponent && Input()) {
    StaleWindows();
    EnsureWindow();
  }
}

template <class T>
void TSpectrumAnalyzer::ApplySetting(T& Field, T Value, bool Restarts, bool Recomputes) {
  // An equal value does nothing: no dirty flag, no restart, no recompute.
  if (Value == Field) return;
  Field = Value;
  SetDirty(true);
  // Restart comes before Recompute so the recomputed result does not blend blocks averaged under
  // the old setting.
  if (Restarts) Restart();
  if (Recomputes) Recompute();
}

// DC removal and spectrum type change what is averaged, so they restart the average and recompute.
void TSpectrumAnalyzer::SetDCDump(bool Value) { ApplySetting(FDCDump, Value, true, true); }
void TSpectrumAnalyzer::SetSpectrumType(TSpectrumType Value) { ApplySetting(FSpectrumType, Value, true, true); }
void TSpectrumAnalyzer::SetScaleFactor(double Value) {
  FiniteCheck(Value, "ScaleFactor");
  // Stored before the range: the nearest factor in it, of the same sign (0 gives 1e-30).
  Value = std::copysign(InRange(std::fabs(Value), MinScaleFactor, MaxScaleFactor,
                                "ScaleFactor must be between 1e-30 and 1e30 in magnitude"),
                        Value);
  // The scale factor only recomputes; the running average is kept.
  ApplySetting(FScaleFactor, Value, false, true);
}
void TSpectrumAnalyzer::SetLogType(TLogType Value) { ApplySetting(FLogType, Value, false, true); }
void TSpectrumAnalyzer::SetLogSpan(TLogSpan Value) { ApplySetting(FLogSpan, Value, false, true); }
// Integration and averaging mode restart the average but leave the next Update to compute.
void TSpectrumAnalyzer::SetIntegration(TIntegration Value) { ApplySetting(FIntegration, Value, true, false); }
void TSpectrumAnalyzer::SetAveraging(TAveraging Value) { ApplySetting(FAveraging, Value, true, false); }

// Only stored; no restart or recompute follows.
void TSpectrumAnalyzer::SetAROrder(int Value) { FAROrder = InRange(Value, 0, INT32_MAX, "AROrder < 0"); }

void TSpectrumAnalyzer::SetAverages(uint32_t Value) {
  // Capped at INT32_MAX although the field is unsigned.
  FAverages = InRange(Value, uint32_t{0}, uint32_t{INT32_MAX}, "Averages > MaxInt");
}

void TSpectrumAnalyzer::SetAveraged(uint32_t Value) {
  if (Value == FAveraged || BlockAssign()) return;
  FAveraged = Value;
  SetDirty(true);
  // Lets an open editor show the new count even though no update ran.
  TellEditorAveraged();
}

void TSpectrumAnalyzer::SetExpDecay(int Value) {
  if (Value == FExpDecay) return;
  SetDirty(true);
  Restart();
  // Values below 1 are stored as 1, which keeps the exponential weight p passed to MeanStep at
  // least 1.
  FExpDecay = std::max(Value, 1);
}

void TSpectrumAnalyzer::SetCalcStdDev(bool Value) {
  if (Value == FCalcStdDev) return;
  FCalcStdDev = Value;
  // Switching off needs no restart: StartAverage then frees the deviation buffers and AddToAverage
  // skips them.
  if (Value) Restart();
}

void TSpectrumAnalyzer::SetRealCepstrum(bool Value) {
  if (Value == FRealCepstrum) return;
  FRealCepstrum = Value;
  Restart();
}

void TSpectrumAnalyzer::SetZeroPadding(int Value) {
  inherited::SetZeroPadding(Value);
  // A new padding changes the spectrum length, so the average starts over.
  Restart();
}

void TSpectrumAnalyzer::SetLogarithmic(bool Value) {
  if (Value == FLogarithmic) return;
  FLogarithmic = Value;
  if (FAverage) {
    // With an average held, the result goes back to the linear average so it is not converted to
    // decibels twice.
    Copy(FAverage.get());
    MarkLinear();
  }
  HookOr(OnPeaksUpdate, this, [this] { FPeaks->Adjust(); });
  // Outside design time, switching on converts the current amplitudes at once; the peaks were
  // adjusted first, on linear values.
  if (Value && !ComponentState().Contains(csDesigning)) ApplyDecibels();
  MinMax();
  SetDirty(true);
}

// ---- Operations ----

bool TSpectrumAnalyzer::ComputeSpectrum(TVec* Src, TVec* Src2, double Fs) {
  NilCheck(Src, "Src = nil");
  // Gives a private signal Data and Fs, created on first use.
  auto fill = [Fs](std::unique_ptr<TSignal>& Signal, TVec* Data) {
    // Private signals have no owner and live in the unique_ptr, created on the first call and
    // reused after.
    if (!Signal) Signal = std::make_unique<TSignal>(nullptr);
    Signal->SetData(Data);
    Signal->SetSamplingFrequency(Fs);
    return Signal.get();
  };
  // Input and Output share Fs.
  SetInput(fill(FPrivateInput, Src));
  // Without Src2, only a private output left from an earlier call is detached; an output assigned
  // by the program stays.
  if (Src2)
    SetOutput(fill(FPrivateOutput, Src2));
  else if (FPrivateOutput && FOutput == FPrivateOutput.get())
    FOutput = nullptr;
  return Update();
}

void TSpectrumAnalyzer::Process(TVec* Src, TVec* Src2, TVec* AmpltOut, TVec* PhaseOut, double Fs) {
  // The Boolean result of the update is not passed on; the outputs are copies, and a null vector
  // is skipped.
  ComputeSpectrum(Src, Src2, Fs);
  if (AmpltOut) AmpltOut->Copy(Amplt());
  if (PhaseOut) PhaseOut->Copy(Phase());
}

void TSpectrumAnalyzer::ResetAveraging() {
  // Restart clears the average, Recompute fills it again when AutoCalculate allows, and the editor
  // is told the new count either way.
  Restart();
  Recompute();
  TellEditorAveraged();
}

// An update tells an open editor window through OnDisplayUpdate; a count changed without one does
// the same, so that the window's "Averages made" reads Averaged at every moment.
void TSpectrumAnalyzer::TellEditorAveraged() {
  if (EditorActive()) Fire(OnDisplayUpdate, this);
}

void TSpectrumAnalyzer::InternalParamUpdate(TObject* Sender) {
  inherited::InternalParamUpdate(Sender);
  const TSignal* in = Input();
  // A parameter change computes again only when the input holds data.
  if (in && in->Length() > 0) Update();
}

bool TSpectrumAnalyzer::StatisticsIsValid() const {
  // Deviation statistics hold only for a linear amplitude spectrum without zero padding;
  // EnableStatistics sets exactly these three.
  return FSpectrumType == spAmplt && !FLogarithmic && ZeroPadding() == 1;
}

void TSpectrumAnalyzer::EnableStatistics() {
  SetSpectrumType(spAmplt);
  SetLogarithmic(false);
  SetZeroPadding(1);
  Update();
}

// ---- Update ----

void TSpectrumAnalyzer::BeforeInternalUpdate() {
  inherited::BeforeInternalUpdate();
  const TSignal* in = Input();
  if (!in) return;
  if (FMethod == smCZT) {
    // The CZT result starts at its own start frequency, so the left edge of the axis is the
    // input's plus StartFrequency.
    SetBandWidthL(in->BandWidthL() + FCZT->StartFrequency());
    SetSamplingFrequency(BaseSamplingFrequency());
  } else if (in->Complex()) {
    // A complex input with ConjFlip gets an axis centred on zero: a bandwidth of 1000 starts at
    // -500.
    if (ConjFlip()) SetBandWidthL(-in->BandWidth() / 2);
  } else if (ConjExtend() && !ConjFlip()) {
    // A real input extended with its conjugate half, unflipped, starts one bandwidth below the
    // input's left edge.
    SetBandWidthL(in->BandWidthL() - BandWidth());
  }
}

bool TSpectrumAnalyzer::InternalUpdate() {
  TSignal* in = Input();
  // No input or empty data keeps the previous result and still reports success.
  if (!in || in->Length() == 0) return true;
  // Private signals from ComputeSpectrum that are no longer connected are freed before any work.
  DropUnusedPrivateSignals();
  // The same block under the same settings would count twice into the average, so the held average
  // is shown instead.
  if (RepeatedBlock()) {
    ReshowHeldAverage();
    return true;
  }
  // A finite average that is complete keeps its result unchanged.
  if (Frozen()) return true;
  ComplexSpectrum();
  // Handlers see FWork before complex averaging, after complex averaging, before amplitude
  // averaging and after it, in that order.
  Fire(OnAfterComplexSpectrum, this);
  AverageComplex();
  Fire(OnBeforeSpectrumType, this);
  ApplySpectrumType();
  Fire(OnBeforeAverage, this);
  const bool shown = AverageAmplitudes();
  Fire(OnAfterAverage, this);
  // The result becomes the average; when AverageAmplitudes already wrote it in place, only the
  // sampling frequency is taken.
  if (FAverage) ResultFromAverage(shown);
  RememberResolution();
  FinishResult();
  return true;
}

void TSpectrumAnalyzer::FinishResult() {
  ApplyPhaseRange();
  // Peaks and bands run before ApplyDecibels, so both see linear amplitudes.
  HookOr(OnPeaksUpdate, this, [this] { FPeaks->Update(); });  // both see linear amplitudes
  HookOr(OnBandsUpdate, this, [this] { FBands->Update(); });
  // Decibels come after peaks and bands and before MinMax, so the range matches the shown values.
  if (FLogarithmic) ApplyDecibels();
  MinMax();
}

TSpectrumAnalyzer::TAnalysisKey TSpectrumAnalyzer::AnalysisKey() const {
  const TSpectrumCZT& c = *FCZT;
  // Every setting that changes the block's spectrum, including the Output pointer itself; a
  // different key between blocks restarts the average.
  return {FMethod,       FAROrder,     c.StartFrequency(), c.StopFrequency(), c.FrequencyStep(), c.StartRadius(),
          c.StopRadius(), FWindow,     FSidelobeAtt,       FExpWindow,        FScaleFactor,      FDCDump,
          FSpectrumType, FIntegration, static_cast<double>(FExpDecay), FUnwrapPhase, FRunningPhase,
          FRealCepstrum, FCrossSpectral, ConjFlip(), ConjExtend(), ZeroPadding(), PhaseMode(), PhaseUnits(),
          FOutput};
}

bool TSpectrumAnalyzer::Remembered(TSeenBlock& Seen, TSignal* S) {
  TVec* data = S->Data();
  // Complex data holds two doubles per element, so 512 complex values compare 1024 doubles.
  const size_t count = static_cast<size_t>(data->Length()) * (data->Complex() ? 2 : 1);
  const bool same = Seen.Valid && Seen.Updates == S->UpdateCount() && Seen.Fs == S->SamplingFrequency() &&
                    Seen.Values->Length() == data->Length() && Seen.Values->Complex() == data->Complex() &&
                    std::equal(data->Values(), data->Values() + count, Seen.Values->Values());
  // On any difference the snapshot is replaced, so the next call compares against this block; the
  // first call always returns false.
  if (!same) {
    Seen.Valid = true;
    Seen.Updates = S->UpdateCount();
    Seen.Fs = S->SamplingFrequency();
    Seen.Values->Copy(data);
  }
  return same;
}

bool TSpectrumAnalyzer::RepeatedBlock() {
  if (FAveraging == avNone) {
    // Without averaging the snapshots and key are dropped, so enabling averaging later never
    // matches an old block.
    FSeenInput.Valid = FSeenOutput.Valid = false;
    FAveragedKey.reset();
    return false;
  }
  // Both snapshots are taken in separate steps, so each is refreshed even when the other differs.
  const bool input = Remembered(FSeenInput, Input());
  const bool output = !FOutput || Remembered(FSeenOutput, FOutput);
  const TAnalysisKey key = AnalysisKey();
  const bool settings = FAveragedKey && *FAveragedKey == key;
  FAveragedKey = key;
  // Changed settings restart the average even when the block is new.
  if (!settings) Restart();
  const bool held = IsComplexMode(FAveraging) ? FCplxAverage != nullptr : FAverage != nullptr;
  // True only for the same input, the same output (or none), unchanged settings, an average of the
  // right kind and at least one block in it.
  return input && output && settings && held && FAveraged > 0;
}

void TSpectrumAnalyzer::ReshowHeldAverage() {
  // Complex modes hold a complex average, so the spectrum type is applied to it again; the others
  // copy the linear amplitude average back.
  if (IsComplexMode(FAveraging)) {
    FWork->Copy(FCplxAverage.get());
    ApplySpectrumType();
  } else {
    Copy(FAverage.get());
    MarkLinear();
  }
  // No block is added here, so Averaged stays as it was.
  FinishResult();
}

bool TSpectrumAnalyzer::Frozen() const {
  const bool finite = FAveraging == avLinear || FAveraging == avPeakHold || FAveraging == avCplxLinear;
  // Only the finite modes stop: with Averages 30, the thirtieth block is the last added; with
  // Averages 0 they never add one. The Inf modes never stop.
  return finite && FAveraged >= FAverages;
}

void TSpectrumAnalyzer::DropUnusedPrivateSignals() {
  // The private output belongs with the private input; once the input is another signal, the pair
  // is broken up.
  if (Input() != FPrivateInput.get() && FOutput && FOutput == FPrivateOutput.get()) FOutput = nullptr;
  if (FPrivateInput && Input() != FPrivateInput.get()) FPrivateInput.reset();
  if (FPrivateOutput && FOutput != FPrivateOutput.get()) FPrivateOutput.reset();
}

void TSpectrumAnalyzer::ComplexSpectrum() {
  if (!FOutput) {
    ApplySpectrumMethod(Input()->Length(), nullptr);
    return;
  }
  // Both spectra need one length: 1000 input samples and 1024 output samples are both transformed
  // at 1024.
  const int t = std::max(Input()->Length(), FOutput->Length());
  SpectrumOf(FOutput, t, FOutSpectrum.get());
  FOutSpectrum->Scale(FAmpltScale);
  ApplySpectrumMethod(t, nullptr);
  FWork->Scale(FAmpltScale);
  // Both spectra carry the amplitude scale already, so it is set to 1 and the factor s in
  // ApplySpectrumType does not apply it a second time.
  FAmpltScale = 1;
  CombineWithOutput();
}

bool TSpectrumAnalyzer::UpdateSilently() {
  TNotifyEvent listener = std::move(OnNotifyUpdate);
  OnNotifyUpdate = nullptr;
  // The listener is restored on every exit, exceptions included, so only this update goes
  // unannounced.
  const TScopeExit restore([this, &listener] { OnNotifyUpdate = std::move(listener); });
  return inherited::Update();  // the pull framework's Update, not an override's
}

void TSpectrumAnalyzer::SpectrumOf(TSignal* Src, int TargetLength, TVec* Dst) {
  TSignal* const previous = FSource;
  FSource = Src;
  // ApplySpectrumMethod reads FSource; the previous source returns when this scope ends, even on
  // an exception.
  const TScopeExit restore([this, previous] { FSource = previous; });
  ApplySpectrumMethod(TargetLength, Dst);
}

// Work := Work * conj(Out) (cross spectrum) or Work / Out (transfer function), element by element;
// the Goertzel copy becomes the inverse transform of the result.
void TSpectrumAnalyzer::CombineWithOutput() {
  // Both must be complex and of one length; anything else raises.
  if (!FWork->Complex() || !FOutSpectrum->Complex() || FWork->Length() != FOutSpectrum->Length())
    ERaise("Input and Output spectra differ");
  const int n = FWork->Length();
  TCplx* x = FWork->CValues();
  const TCplx* y = FOutSpectrum->CValues();
  // CrossSpectral takes the conjugate product; otherwise the quotient gives the transfer function.
  if (FCrossSpectral)
    for (int i = 0; i < n; ++i) x[i] = CMul(x[i], Conj(y[i]));
  else
    for (int i = 0; i < n; ++i) x[i] = CDiv(x[i], y[i]);
  if (!FHasGoertz) return;
  // A real source without ConjExtend has a half spectrum, inverted with the real inverse FFT.
  const bool halfSpectrum = !Source()->Complex() && !ConjExtend();
  if (halfSpectrum) {
    FWork->CReserve()[0] = C_ZERO;  // the combined Nyquist term is not kept
    FGoertz->IRealFFT(FWork.get(), false);
  } else {
    FScratch->Copy(FWork.get());
    // A rotated spectrum is turned back by half its length before the inverse, 512 for n = 1024;
    // the scratch copy keeps FWork as it is.
    if (SpectrumRotated()) FScratch->Rotate(n / 2);
    FGoertz->IFFT(FScratch.get(), false);
  }
}

void TSpectrumAnalyzer::AverageComplex() {
  if (!IsComplexMode(FAveraging)) {
    // Leaving the complex modes frees the complex average.
    FCplxAverage.reset();
    return;
  }
  if (!FCplxAverage) FCplxAverage = std::make_unique<TVec>();
  // A change of length or complexity restarts the complex average from this block.
  if (FCplxAverage->Length() != FWork->Length() || FCplxAverage->Complex() != FWork->Complex()) FAveraged = 0;
  if (FAveraged == 0) {
    FCplxAverage->Copy(FWork.get());
  } else {
    // Linear modes weight by the count: with 2 blocks averaged p is 3; the exponential mode uses
    // ExpDecay throughout.
    const double p = FAveraging == avCplxExponentInf ? FExpDecay : static_cast<double>(FAveraged) + 1;
    MeanStep(FCplxAverage->Values(), FWork->Values(), 2 * FWork->Length(), p);
  }
  ++FAveraged;
  // Later steps work on the averaged complex spectrum, not this block alone.
  FWork->Copy(FCplxAverage.get());
}

void TSpectrumAnalyzer::ApplySpectrumType() {
  MarkLinear();
  const double s = FAmpltScale;
  switch (FSpectrumType) {
    case spAmplt:
    case spRMS:
    case spPeakPeak: {
      AmpltSpectrum(FWork.get());
      // For an amplitude of 1 and s = 1: RMS gives about 0.707, peak-to-peak gives 2, amplitude
      // gives 1.
      const double factor = FSpectrumType == spRMS ? s * std::sqrt(2.0) / 2 : FSpectrumType == spPeakPeak ? 2 * s : s;
      Amplt()->Scale(factor);
      IntegrateSpectrum();
      ApplyPhaseSpectrum();
      break;
    }
    case spPower:
      // The squared amplitude without a root: |X|^2 s^2, each integration step applied twice.
      PowerSpectrum(FWork.get());
      Amplt()->Scale(s * s);
      IntegrateSpectrum();
      IntegrateSpectrum();
      ApplyPhaseSpectrum();
      break;
    case spComplex:
      FWork->Scale(s);
      // The scaled complex values go into Amplt and Phase through CplxToReal; no phase unwrapping
      // follows for this type.
      FWork->CplxToReal(Amplt(), Phase());
      IntegrateSpectrum();
      break;
  }
}

void TSpectrumAnalyzer::IntegrateSpectrum() {
  // Each step acts on Amplt once; the power spectrum calls this twice, so inTwice applies four
  // steps there.
  switch (FIntegration) {
    case inNone:
      break;
    case inOnce:
      Integrate();
      break;
    case inTwice:
      Integrate();
      Integrate();
      break;
    case diffOnce:
      Differentiate();
      break;
    case diffTwice:
      Differentiate();
      Differentiate();
      break;
  }
}

void TSpectrumAnalyzer::ApplyPhaseSpectrum() {
  // Only the 360-degree phase mode with UnwrapPhase set is unwrapped.
  if (PhaseMode() != pm360 || !FUnwrapPhase) return;
  const double l = Input()->Length();
  // For l = 1024 and FRatio = 2 the step argument is 2048 / 1023, about 2.002.
  PhaseUnwrap(Phase(), Phase(), FRunningPhase, l * FRatio / (l - 1), PhaseUnits() == puRad, 180);
}

bool TSpectrumAnalyzer::AverageAmplitudes() {
  bool shown = false;
  switch (FAveraging) {
    case avNone:
      FAveraged = 0;
      DiscardAverages();
      return false;
    case avCplxLinear:
    case avCplxLinearInf:
    case avCplxExponentInf:
      DiscardAverages();
      // These return before the count below, since AverageComplex has already counted this block.
      return false;
    case avLinearInf:
    case avLinear:
    case avExponentInf:
      // A result whose length changed restarts the average from this block.
      if (!AverageFits()) FAveraged = 0;
      if (FAveraged == 0)
        StartAverage();
      else
        shown = AddToAverage(FAveraging == avExponentInf ? FExpDecay : static_cast<double>(FAveraged) + 1);
      break;
    case avPeakHold:
    case avPeakHoldInf:
      if (!AverageFits()) FAveraged = 0;
      if (FAveraged == 0)
        StartAverage();
      else
        HoldPeaks();
      break;
  }
  ++FAveraged;  // a Cardinal: from the largest value it wraps to 0
  return shown;
}

// The average holds as many amplitudes and phases as the new result (a change restarts it).
bool TSpectrumAnalyzer::AverageFits() const {
  // Amplitudes and phases must both match in length; phases may be empty in both.
  return FAverage && FAverage->Amplt()->Length() == Amplt()->Length() &&
         FAverage->Phase()->Length() == Phase()->Length();
}

void TSpectrumAnalyzer::StartAverage() {
  // Created once and kept while averaging, so a running average allocates nothing per block.
  auto sized = [this](std::unique_ptr<TSpectrum>& S) {
    if (!S) S = std::make_unique<TSpectrum>(nullptr);
    // Complexity and phase mode are set before Copy, so the copy takes this spectrum's shape.
    S->SetComplex(Complex());
    S->SetPhaseMode(PhaseMode());
    S->Copy(this);
  };
  sized(FAverage);
  if (FCalcStdDev) {
    sized(FStdDev);
    sized(FPrevAverage);
    // The deviation starts at zero: one block has no spread.
    FStdDev->SetZero();
  } else {
    FStdDev.reset();
    FPrevAverage.reset();
  }
}

bool TSpectrumAnalyzer::AddToAverage(double Weight) {
  const bool deviation = FCalcStdDev && FStdDev && FPrevAverage && FStdDev->Length() == Length();
  // DeviationStep needs the mean before this block as m'.
  if (deviation) FPrevAverage->Copy(FAverage.get());
  // Amplt and Phase alike (Phase may be empty, pmIgnore).
  const std::array<std::pair<TVec*, TVec*>, 2> parts = {{{FAverage->Amplt(), Amplt()}, {FAverage->Phase(), Phase()}}};
  const auto fits = [](const std::pair<TVec*, TVec*>& P) {
    return P.first->Length() == P.second->Length() && P.first->Complex() == P.second->Complex();
  };
  // Where nothing reads the new block after this step (no deviation, no OnAfterAverage), the result
  // takes the new average in the same pass instead of a copy afterwards.
  if (!deviation && !OnAfterAverage && fits(parts[0]) && fits(parts[1])) {
    for (auto [avg, now] : parts)
      MeanStepShown(avg->Values(), now->Values(), now->Complex() ? 2 * now->Length() : now->Length(), Weight);
    // True tells ResultFromAverage that the result already holds the average.
    return true;
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    auto [avg, now] = parts[k];
    // On the slow path a mismatch raises instead of writing past a buffer.
    if (avg->Length() != now->Length() || avg->Complex() != now->Complex()) ERaise("Length <> Vec.Length");
    MeanStep(avg->Values(), now->Values(), now->Complex() ? 2 * now->Length() : now->Length(), Weight);
    if (!deviation) continue;
    TVec* s = k == 0 ? FStdDev->Amplt() : FStdDev->Phase();
    const TVec* prev = k == 0 ? FPrevAverage->Amplt() : FPrevAverage->Phase();
    // The deviation is kept only for real parts whose length matches.
    if (s->Length() != now->Length() || now->Complex()) continue;
    // FAveraged is still the count before this block, the n of DeviationStep.
    DeviationStep(s->Values(), now->Values(), avg->Values(), prev->Values(), now->Length(), FAveraged);
  }
  return false;
}

void TSpectrumAnalyzer::ResultFromAverage(bool InPlace) {
  // In place only the sampling frequency is missing; otherwise the whole average is copied into
  // the result.
  if (InPlace)
    SetSamplingFrequency(FAverage->SamplingFrequency());
  else
    Copy(FAverage.get());
}

void TSpectrumAnalyzer::HoldPeaks() {
  HoldMax(FAverage->Amplt(), Amplt());
  // Phases are held at their maximum alongside amplitudes.
  HoldMax(FAverage->Phase(), Phase());
}

void TSpectrumAnalyzer::DiscardAverages() {
  FAverage.reset();
  FPrevAverage.reset();
  FStdDev.reset();
}

void TSpectrumAnalyzer::ApplyPhaseRange() {
  // Shifts each phase up by half a turn, PI radians or 180 degrees.
  if (PhaseMode() == pm360 && FPhaseRange == prZeroTwoPi) Phase()->Offset(PhaseUnits() == puRad ? PI : 180);
}

// Decibels of the linear amplitudes (square roots first for a power spectrum); never twice.
void TSpectrumAnalyzer::ApplyDecibels() {
  // FInDecibels keeps a second call from taking logarithms of decibels; complex output is never
  // converted.
  if (FInDecibels || FSpectrumType == spComplex) return;
  // The square root turns power back into amplitude, so both types are scaled alike.
  if (FSpectrumType == spPower) Amplt()->Sqrt();
  double top = 0;
  int index = 0;
  Amplt()->Max(top, index);
  // The largest amplitude is the reference, kept in FRefMax.
  FRefMax = top;
  LogAmplt(10, LogSpanDb(), FRefMax, FLogType == ltAbsolute);
  // Peak values are converted too, so they match the shown amplitudes.
  FPeaks->LogAmplt();
  FInDecibels = true;
}

double TSpectrumAnalyzer::LogSpanDb() const {
  static const std::array<double, 8> Spans = {30, 45, 60, 90, 120, 150, 200, 350};
  const auto i = static_cast<size_t>(FLogSpan);
  // Index 0 gives 30 and index 7 gives 350; anything past the table gives 120.
  return i < Spans.size() ? Spans[i] : 120;
}

// ---- TSpectrumAnalyzerList ----

ZUNDRA_PUBLISH(TSpectrumAnalyzerList) {}

// Items cannot be assigned; every call throws ENoOperation.
void TSpectrumAnalyzerList::SetItems(int, TSpectrumAnalyzer*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the analyzers for streaming by name at start-up and takes them out at exit.
void RegisterSpectrumAnalyzerUnit() { RegisterClass<TSpectrumAnalyzer>(); }

// The class is removed by its class object, undoing RegisterSpectrumAnalyzerUnit.
void UnRegisterSpectrumAnalyzerUnit() { UnRegisterClass(&TSpectrumAnalyzer::StaticClass()); }
