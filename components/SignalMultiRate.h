#pragma once
// The multi-rate components of unit SignalProcessing (code in SignalMultiRate.cpp): TSignalMultiRate,
// TSignalInterpolator, TSignalDecimator and TSignalDemodulator.
//
// The rate changes by a power of two through a cascade of half-band FIR stages, each changing it by
// 2. Two equiripple low-pass designs serve every stage: the wide filter (edges 0.25 and 0.75 of a
// design frequency of 2) for the early decimation and late interpolation stages, and the sharp
// filter (edges 0.45 and 0.55) for the stage at the lowest rate. Every stage keeps its own FIR state
// and output vector, so consecutive blocks filter as one stream.
//
// Choices:
// - The filters are designed on the first update after creation or a change of Ripple (not in the
//   setter): a component that never runs designs nothing, and a stream that sets Ripple designs once.
// - The stages are as many as the factor needs (no fixed upper count). Factor and EnvelopeFactor
//   above 2^30 raise "Factor > 2^30 not supported" ("EnvelopeFactor > ..."), a SubBandWidth that
//   would need more "SubBandWidth < 2^-30 not supported"; the interpolator raises
//   "Input.Length*Factor > MaxInt" for a block whose output an int cannot count. A SubBandWidth
//   stored before that check (a narrower band) loads as 2^-30, the narrowest band a factor of 2^30
//   cuts; no stored Factor can lie above 2^30 (the factor is a power of two held by an int).
// - The stages are set up again when the input's complex flag changes, so a stream may switch.
// - EnvelopeFactor 0 (and below) stores 0, "no envelope", so the envelope can be switched off again;
//   1 takes the absolute value at the input, before the first stage.
// - Factor 1 sets up no stage: the component copies its input.
// - Ripple (the deviation of both designs, pass band 1 +- Ripple, stop band at most Ripple) lies in
//   1e-13 .. 0.5, 0.5 excluded; the setter raises "Ripple must be >= 1e-13 and < 0.5" (and "Ripple
//   must be finite") before anything changes. At 0.5 the stop band may pass as much as the pass
//   band keeps: no low-pass is left. Below 1e-13 the length estimate turns over (a smaller ripple
//   gives a shorter filter, and from about 1e10 up a longer one again: two 10,000-tap stages that
//   do not converge), and double arithmetic over a few hundred taps cannot hold a smaller deviation.
//   Settings stored before this range (a Ripple of 0, say) still load: a stored Ripple outside it
//   loads as the nearest value inside (1e-13, or the largest double below 0.5).

#include "components/Wavoras.h"
#include "platform/vcl/UnitRegistration.h"
#include "routines/SignalUtils.h"

#include <memory>
#include <vector>

// The half-band stage cascade shared by the interpolator and the decimators.
//
// Published: Input, Factor (2), Ripple (0.0001). Update raises "Input = nil!" without an input and
// "MultiRate: Input.ChannelCount > 1 not supported!" for a multi-channel input.
class TSignalMultiRate : public TSignal {
  ZUNDRA_CLASS(TSignalMultiRate, TSignal)
public:
  explicit TSignalMultiRate(TComponent* AOwner);
  ~TSignalMultiRate() override;

  int Factor() const { return FFactor; }
  // Below 2 stores 1, else the smallest power of two at least Value; the stages are set up again.
  virtual void SetFactor(int Value);
  double Ripple() const { return FRipple; }
  // A new ripple designs the stage filters again on the next update. Raises "Ripple must be >=
  // 1e-13 and < 0.5" outside that range (see Choices), changing nothing; a stream being read stores
  // the nearest value inside instead.
  void SetRipple(double Value);

  // Raises for a missing or multi-channel input; sets the stages up when the factor, the ripple or
  // the input's complex flag changed since the last update.
  virtual void Initialize();
  // Designs the wide and the sharp filter for Ripple.
  virtual void InitFilters();
  // Runs Src through the component as one block of its input and copies the output to Dst. Raises
  // "Src = nil", "Dst = nil" and what Update raises.
  void Process(TVec* Src, TVec* Dst);

  // The stage count in use (log2 Factor once set up) and the two designs, for inspection.
  int StageCount() const { return static_cast<int>(FStages.size()); }
  const TVec* WideFilter() const { return FWide.get(); }
  const TVec* SharpFilter() const { return FSharp.get(); }

protected:
  // One rate-changing stage: its FIR state and the vector it writes (the last stage writes Data).
  struct TStage {
    TFirState State;
    std::unique_ptr<TVec> Output = std::make_unique<TVec>();
  };

  virtual void AllocFirBuffers() = 0;
  virtual void FreeFirBuffers();
  // log2 Factor.
  int FactorStages() const;
  // Appends a stage filtering with Taps by the given factors on real or complex data.
  void AddStage(TVec* Taps, bool ComplexData, int UpSample, int DownSample);
  // Designs one low-pass half-band filter with the given edges into H; Trim drops a zero first and
  // last tap.
  void DesignStageFilter(TVec* H, double Edge1, double Edge2, bool Trim) const;
  // Runs Src through every stage, the last one writing Dst. BeforeStage(k, v) may change v, the
  // vector about to enter stage k >= 1 (a stage output, so changing it in place is safe).
  template <class F>
  void RunStages(TVec* Src, TVec* Dst, F&& BeforeStage);

  TVec* Wide() const { return FWide.get(); }
  TVec* Sharp() const { return FSharp.get(); }
  // The input, checked by Initialize.
  TSignal* CheckedInput() const;
  // Stores the factor rounding as SetFactor says; answers whether it changed.
  bool StoreFactor(int Value);
  void Uninitialize() { FInitialized = false; }

private:
  std::unique_ptr<TVec> FWide;
  std::unique_ptr<TVec> FSharp;
  std::vector<TStage> FStages;
  std::unique_ptr<TSignal> FProcessSignal;  // the input of Process, made on first use
  int FFactor = 2;
  static constexpr double MinRipple = 1e-13;
  static constexpr double MaxRipple = 0.5;
  double FRipple = 0.0001;
  bool FInitialized = false;
  bool FFiltersDesigned = false;
  bool FStagesComplex = false;  // the data flag the stages were set up for
};

template <class F>
void TSignalMultiRate::RunStages(TVec* Src, TVec* Dst, F&& BeforeStage) {
  TVec* current = Src;
  const int n = StageCount();
  for (int k = 0; k < n; ++k) {
    if (k > 0) BeforeStage(k, current);
    TVec* out = (k == n - 1) ? Dst : FStages[static_cast<size_t>(k)].Output.get();
    FirFilter(current, out, FStages[static_cast<size_t>(k)].State);
    current = out;
  }
}

// Raises the rate of its input by Factor: the sharp filter first, then the wide filter at the higher
// rates, each stage up-sampling by 2 with gain 2.
//
// Delay: the stages' filters are linear-phase, so the output is the input delayed by
// D = sum over the stages k = 1 .. log2 Factor of (L_k - 1) / 2 * Factor / 2^k output samples
// (D / Factor input samples), with L_1 the sharp filter's length and the wide filter's after it
// (SharpFilter(), WideFilter()). At the default Ripple (91 and 15 taps): 45 output samples (22.5
// input samples) for Factor 2, 97 (24.25) for 4, 201 (25.125) for 8.
//
// Published: Input, Factor (2), Ripple (0.0001).
class TSignalInterpolator : public TSignalMultiRate {
  ZUNDRA_CLASS(TSignalInterpolator, TSignalMultiRate)
public:
  explicit TSignalInterpolator(TComponent* AOwner);

  // Both filters scaled by 2, so each stage keeps the level.
  void InitFilters() override;
  // Data := the input at Factor times its rate.
  bool InternalUpdate() override;

protected:
  void AllocFirBuffers() override;
};

// Lowers the rate of its input by Factor: the wide filter first, the sharp filter last, each stage
// decimating by 2. With EnvelopeFactor E >= 1 the absolute value is taken where the signal has been
// decimated by E (E = 1: at the input), so that the remaining stages smooth it into an envelope.
//
// Published: Input, Factor (2), EnvelopeFactor (0), Ripple (0.0001).
//
// Delay: every stage is a linear-phase FIR of odd length L that keeps the input sample of its
// output (down-sampling phase 0), so stage k (input rate / 2^k) delays by (L_k - 1) / 2 of its own
// samples, and the cascade by D = sum over the stages of 2^k (L_k - 1) / 2 input samples, which is
// D / Factor output samples: output sample m is the input around sample Factor m - D. At the
// default Ripple the wide filter has 15 taps and the sharp one 91, so D = 26 Factor - 7 input
// samples: 45 at Factor 2 (22.5 output samples), 97 at 4 (24.25), 201 at 8 (25.125), 409 at 16
// (25.5625). Another Ripple gives other lengths: WideFilter and SharpFilter hold them after the
// first update.
class TSignalDecimator : public TSignalMultiRate {
  ZUNDRA_CLASS(TSignalDecimator, TSignalMultiRate)
public:
  explicit TSignalDecimator(TComponent* AOwner);

  // As the base; EnvelopeFactor is lowered to at most the new factor.
  void SetFactor(int Value) override;
  int EnvelopeFactor() const { return FEnvelopeFactor; }
  // 0 (and below) stores 0 (no envelope), 1 stores 1, larger values the smallest power of two at
  // least Value; Factor is raised to at least EnvelopeFactor.
  virtual void SetEnvelopeFactor(int Value);

  // Data := Src decimated by Factor, with the envelope step where EnvelopeFactor asks.
  virtual void ApplyDecimation(TVec* Src);
  bool InternalUpdate() override;

protected:
  void AllocFirBuffers() override;
  // The down-sampling of the last (sharp) stage and the data flag of the stages.
  virtual int LastStageDownSample() const { return 2; }
  virtual bool StagesComplex(bool InputComplex) const { return InputComplex; }

private:
  int FEnvelopeFactor = 0;
};

// Cuts the sub-band SubBandFrequency .. SubBandFrequency + w out of its input (both normalised to
// the input's sampling frequency), w the power-of-two share of the band at least SubBandWidth: it
// mixes the band down to 0, decimates it by Factor / 2 and mixes it to a quarter of the output
// rate, so that it fills the output band. Factor follows from the sub-band (1 copies the input).
//
// Published: Input, Factor (writes ignored; 1, a copy, until a sub-band is set, so that no update
// mixes with tones never started), EnvelopeFactor (0; writes ignored), Ripple (0.0001),
// SubBandFrequency (0), SubBandWidth (0); both raise "<Name> must be finite" for NaN or an infinity
// before they clamp. Update also raises "(Input.Length mod 2) <> 0".
class TSignalDemodulator : public TSignalDecimator {
  ZUNDRA_CLASS(TSignalDemodulator, TSignalDecimator)
public:
  explicit TSignalDemodulator(TComponent* AOwner);
  ~TSignalDemodulator() override;

  // Ignored: the sub-band sets the factor.
  void SetFactor(int Value) override { (void)Value; }
  // Ignored: the envelope stays 0.
  void SetEnvelopeFactor(int Value) override;
  double SubBandFrequency() const { return FSubBandFrequency; }
  // Clamped to 0 .. 0.5; the factor and the mixing tones follow.
  void SetSubBandFrequency(double Value);
  double SubBandWidth() const { return FSubBandWidth; }
  void SetSubBandWidth(double Value);

  // The filters untrimmed, the sharp one scaled by 2 (the real part halves the level).
  void InitFilters() override;
  bool InternalUpdate() override;

protected:
  int LastStageDownSample() const override { return 1; }
  bool StagesComplex(bool InputComplex) const override {
    (void)InputComplex;
    return true;
  }

private:
  // The factor and the tone states for the current sub-band.
  void ComputeFactor();
  // Mixes V (complex) with the next block of Tone, conjugated when Conjugate.
  void Mix(TVec* V, TToneState& Tone, bool Conjugate);

  double FSubBandFrequency = 0;
  double FSubBandWidth = 0;
  TToneState FDownTone;  // moves the sub-band to 0
  TToneState FUpTone;    // moves it to a quarter of the output rate
  std::unique_ptr<TVec> FMixing;
};

// Registers TSignalDecimator, TSignalInterpolator and TSignalDemodulator by name at start-up
// (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalMultiRate)
