#pragma once
// The cross-spectrum analyzer: TCrossSpectrumAnalyzer with its computation state TCrossAnalyzer, the
// enumerations of its views and CrossTransformToString. Code in CrossSpectrumAnalyzer.cpp.
//
// Every block gives the spectra X of Input and Y of Output, the cross spectrum X conj(Y) and the
// power spectra |X|^2 and |Y|^2; these are averaged, and the coherence |Sxy|^2 / (Sxx Syy) and the
// transfer function H = Syx / Sxx (magnitude |Sxy| / Sxx) follow from the averages. One of five views
// becomes the analyzer's Amplt (and Phase), with the peaks, bands and decibels of the spectrum analyzer.
//
// Usage (examples/cross_spectrum.cpp): noise x through y[k] = (x[k] + x[k-1]) / 2, 16 blocks.
//   TCrossSpectrumAnalyzer analyzer(nullptr);
//   analyzer.SetInput(&input);    // two TSignals the program fills with each block
//   analyzer.SetOutput(&output);
//   analyzer.SetWindowType(wtHanning);
//   analyzer.Update();            // once per block: the spectra are averaged (avLinearInf)
//   TCrossAnalyzer& cross = *analyzer.CrossAnalyzer();
//   const int bin = RoundToInt(250 / analyzer.HzRes());
//   cross.TransferFunction()->Amplt()->Values()[bin];  // gain 0.71
//   cross.TransferFunction()->Phase()->Values()[bin];  // -45 (degrees)
//   cross.Coherence()->Values()[bin];                  // 1.00
//
// Choices:
// - Without Recursive the blocks add to sums kept apart from the published means: TCrossAnalyzer's
//   Update writes the means (sums / Averaged) and may run any number of times.
// - The transfer function is built from Y conj(X), so its phase is that of Output relative to Input.
// - Input and Output of different lengths raise "Input.Length <> Output.Length"; a missing Output
//   raises "Output = nil!". Where the sampling frequencies differ because one signal holds no data
//   yet (empty, or a branch of a chain not updated since it was marked), the message says so:
//   "Output holds no data yet" ("Input holds no data yet").
// - A pull marks and pulls Output's chain after Input's when Output has an input of its own, so two
//   branches of one source analyse the same block (TSpectrumAnalyzer::SideInput).
// - While Recursive is off, the OnNotifyUpdate handler is put back on every path, also when the
//   update raises.

#include "components/SpectrumAnalyzer.h"
#include "platform/vcl/Sets.h"
#include "platform/vcl/UnitRegistration.h"

#include <memory>
#include <string>

ZUNDRA_ENUM(TCrossTransform, ctInputSpectrum, ctOutputSpectrum, ctCrossSpectrum, ctCoherence, ctTransferFunction)
ZUNDRA_ENUM(TCrossSpectrumAnalysis, caCoherence, caTransferFunction)
using TCrossAnalysisSet = TSet<TCrossSpectrumAnalysis>;

// "Input spectrum", "Output spectrum", "Cross spectrum", "Coherernce", "Transfer function"; "" for an
// ordinal outside the type. These names stay as they were published, misspelling included: code
// and the settings it stores may compare them. What a window shows comes from CrossTransformCaption.
std::string CrossTransformToString(TCrossTransform T);
// The view's name as a window shows it: CrossTransformToString spelled right ("Coherence").
std::string CrossTransformCaption(TCrossTransform T);

class TCrossSpectrumAnalyzer;

// The averaged spectra of a cross-spectrum analyzer and what is derived from them.
// Published: Recursive (true), Analysis ([caCoherence, caTransferFunction]), Transform
// (ctInputSpectrum, not stored), and the read-only results CrossSpectrum, Coherence, InputSpectrum,
// OutputSpectrum, TransferFunction (not stored; writing them does nothing).
class TCrossAnalyzer : public TPersistent {
  ZUNDRA_CLASS(TCrossAnalyzer, TPersistent)

public:
  explicit TCrossAnalyzer(TCrossSpectrumAnalyzer* Analyzer);
  ~TCrossAnalyzer() override;

  TCrossSpectrumAnalyzer* Analyzer() const { return FAnalyzer; }
  bool Recursive() const { return FRecursive; }
  void SetRecursive(bool Value) { FRecursive = Value; }
  TCrossAnalysisSet Analysis() const { return FAnalysis; }
  // On a change stores S and derives the coherence, then the transfer function, as S asks.
  void SetCrossAnalysis(TCrossAnalysisSet S);
  TCrossTransform Transform() const { return FTransform; }
  void SetCrossTransform(TCrossTransform Value) { FTransform = Value; }

  // Averaged X conj(Y) (complex), magnitude-squared coherence, averaged |X|^2 and |Y|^2.
  TVec* CrossSpectrum() const { return FCrossSpectrum.get(); }
  TVec* Coherence() const { return FCoherence.get(); }
  TVec* InputSpectrum() const { return FInputSpectrum.get(); }
  TVec* OutputSpectrum() const { return FOutputSpectrum.get(); }
  // H = Y conj(X) / |X|^2 as a spectrum without owner.
  TSpectrum* TransferFunction() const { return FTransferFunction.get(); }
  void SetCrossSpectrum(TVec*) {}
  void SetCoherence(TVec*) {}
  void SetInputSpectrum(TVec*) {}
  void SetOutputSpectrum(TVec*) {}
  void SetTransferFunction(TSpectrum*) {}

  // Without Recursive the means of the sums first; then the transfer function and the coherence as
  // Analysis asks. Raises the messages of the vector routines.
  void Update();

private:
  friend class TCrossSpectrumAnalyzer;
  // Adds the block (C = X conj(Y), |X|^2, |Y|^2) to the averages as Averaging asks.
  void Accumulate(TVec* C, TVec* Pxx, TVec* Pyy);
  void TransferStep();
  void CoherenceStep();

  TCrossSpectrumAnalyzer* FAnalyzer;
  bool FRecursive = true;
  TCrossAnalysisSet FAnalysis{caCoherence, caTransferFunction};
  TCrossTransform FTransform = ctInputSpectrum;
  std::unique_ptr<TVec> FCrossSpectrum;
  std::unique_ptr<TVec> FCoherence;
  std::unique_ptr<TVec> FInputSpectrum;
  std::unique_ptr<TVec> FOutputSpectrum;
  std::unique_ptr<TSpectrum> FTransferFunction;
  // The sums of the blocks while Recursive is off, apart from the means above.
  std::unique_ptr<TVec> FCrossSum;
  std::unique_ptr<TVec> FInputSum;
  std::unique_ptr<TVec> FOutputSum;
  std::unique_ptr<TVec> FWork;  // the cross spectrum of the current block
};

// Analyses Input (x) and Output (y) together (see the header comment).
// Published beyond TSpectrumAnalyzer: CrossAnalyzer (writing does nothing), OnGetInputSpectrum,
// OnGetoutputSpectrum, OnUpdateSpectrum; Averaging defaults to avLinearInf.
// Update raises "Name: message" for "Input.SamplingFrequency <> Output.SamplingFrequency",
// "not ((Method = smfFFT) or (Method = smfCZT))", "Input.Length <> Output.Length", "Output = nil!",
// "Output holds no data yet", "Input holds no data yet".
class TCrossSpectrumAnalyzer : public TSpectrumAnalyzer {
  ZUNDRA_CLASS(TCrossSpectrumAnalyzer, TSpectrumAnalyzer)

public:
  explicit TCrossSpectrumAnalyzer(TComponent* AOwner);
  ~TCrossSpectrumAnalyzer() override;

  TCrossAnalyzer* CrossAnalyzer() const { return FCrossAnalyzer.get(); }
  void SetCrossAnalyzer(TCrossAnalyzer*) {}

  // When assigned, fills Vec with the complex spectrum of the input (of the output).
  TNotifyVecEvent OnGetInputSpectrum;
  TNotifyVecEvent OnGetoutputSpectrum;
  TNotifyEvent OnUpdateSpectrum;

  // The view of Transform into Amplt (and Phase), then the peaks, bands, decibels and MinMax.
  virtual void BrowseCrossSpectrum();
  // BrowseCrossSpectrum, then OnUpdateSpectrum and OnNotifyUpdate.
  void UpdateSpectrum();

  // Without Recursive, OnNotifyUpdate stays silent during the update.
  bool Update() override;
  bool InternalUpdate() override;
  // Every update accumulates: a change pushed from the editor window is computed by the program's
  // next update (the spectrum analyzer computes it at once).
  void InternalParamUpdate(TObject* Sender) override { TSpectrum::InternalParamUpdate(Sender); }
  std::string EditorClass() const override { return "TCrossSpectrumAnaForm"; }

private:
  void CheckSignals() const;
  // The scaled complex spectrum of Src into Dst, from Hook when assigned.
  void BlockSpectrum(const TNotifyVecEvent& Hook, TSignal* Src, TVec* Dst);
  // The power-like view of P (|X|^2, |Y|^2 or |Sxy|) into Amplt by SpectrumType.
  void ShowPower(TVec* P);
  void ShowCrossSpectrum();

  std::unique_ptr<TCrossAnalyzer> FCrossAnalyzer;
  std::unique_ptr<TVec> FX;
  std::unique_ptr<TVec> FY;
  std::unique_ptr<TVec> FPxx;  // |X|^2 and |Y|^2 of the block
  std::unique_ptr<TVec> FPyy;
};

// Registers TCrossSpectrumAnalyzer by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(CrossSpectrumAnalyzer)
