#pragma once
// The time-domain signal analyzer of unit SignalAnalysis (code in SignalAnalyzer.cpp):
// TSignalAnalyzer, its typed list TSignalAnalyzerList and the enumerations of its settings.
//
// One update turns the first of exactly two inputs into a time-domain analysis: the windowed and
// scaled signal, its autocorrelation, its cross-correlation with the second input, its discrete
// cosine transform or the inverse, or a real cepstrum (the DCT of the floored natural logarithm of
// the power spectrum that a private spectrum analyzer computes).
//
// Every transform needs exactly two items in Inputs, the autocorrelation and the others too: with
// fewer or more Update raises "Inputs.Count <> 2". Item 0 needs an input; item 1 may have none unless
// Transform is ttCrossCorr, so one connected input (and its timing) does for every other transform.
//
// What each transform gives, with x the prepared item 0 (mean removed with RemoveDC, integrated,
// windowed, scaled) and y item 1 prepared the same way:
// - ttAutoCorr: CorrTaps1 values, r[k] = sum over n of x[n + k] x[n] for the lags k = 0 .. CorrTaps1 - 1,
//   plain (ctNormal), divided by the length (ctBiased) or by the length - k (ctUnbiased).
// - ttCrossCorr: CorrTaps1 - CorrTaps2 + 1 values, Data[i] = sum over n of x[n + k] conj(y[n]) for
//   the lag k = CorrTaps2 + i, from CorrTaps2 up to CorrTaps1, always plain (AutoCorrType does not
//   apply). A y that lags x by d samples peaks at k = -d: set CorrTaps2 to -d or below to see it
//   (CorrTaps2 runs from -CorrTaps1 to CorrTaps1 - 1; lags below CorrTaps2 are left out).
// - ttRealCepstrum: the DCT (scipy.fft.dct(.., norm='ortho')) of the natural logarithm, in double,
//   of x's power spectrum as a private spectrum analyzer gives it (this component's Window,
//   SidelobeAtt and Averaging, DC removed, no zero padding: LargestExp2(length) / 2 bins), floored
//   by the rule of every cepstrum (CepstrumLn, routines/SignalUtilsSpectra.h) at a power 1E-20
//   times the largest (-200 dB), a block without power throughout; the first two values (c[0], the mean log level, and c[1]) are set to 0. The spectra
//   are averaged by Averaging over the blocks, as the spectrum analyzer averages them (avLinear
//   stops after Averages blocks and then shows the cepstrum of that average);
//   ResetAveraging starts the average anew. An empty block raises "Inputs[0].Length = 0".
//
// Choices:
// - The window follows Window whenever the analyzer computes ttWindow: a window chosen before the
//   inputs were connected applies from the first update on, and a new input length or SidelobeAtt
//   rebuilds it. The window is real; complex data take the same factor in both parts.
// - CorrTaps2 may be negative (down to -CorrTaps1), so that the cross-correlation reaches a second
//   signal that lags the first; streams hold it as any other integer.
// - The lags a block can use bound the correlations: CorrTaps1 is stored as given (any int from 2),
//   and an update takes it as far as the blocks reach. The autocorrelation of a block of N samples
//   takes at most N lags (the vector routine raises "TVec.AutoCorrNormal: Lags > Vec.Length" and the
//   like); the cross-correlation of blocks of N and M samples at most N + M - 1, the length of the
//   whole correlation, beyond which every lag is 0: more raise "CorrTaps1 = C1 and CorrTaps2 = C2 ask
//   for L lags; the cross-correlation of blocks of N and M samples has W" before anything is
//   allocated, so a stored CorrTaps1 of 2^28 costs nothing but the message.

#include "components/SpectrumAnalyzer.h"
#include "components/Wavoras.h"
#include "platform/vcl/UnitRegistration.h"

#include <memory>

ZUNDRA_ENUM(TTimeTransform, ttWindow, ttAutoCorr, ttCrossCorr, ttDct, ttInverseDct, ttRealCepstrum)
ZUNDRA_ENUM(TAutoCorrType, ctNormal, ctBiased, ctUnbiased)

// The time-domain analysis of Inputs item 0 (and item 1 for the cross-correlation) into Data.
//
// Published beyond TSignal, in this order (initial value; the floats SidelobeAtt, ScaleFactor and
// ExpWindow take theirs as stream default, so that a 0 is stored too; the others have none): Inputs
// (empty), RemoveDC (false), AutoCorrType (ctNormal), CorrTaps1 (100, at least 2), CorrTaps2 (0,
// -CorrTaps1 .. CorrTaps1 - 1), SidelobeAtt (40, clamped to 13 .. 300), Averaging (avNone), Averages (30),
// ScaleFactor (1), Window (wtRectangular), Transform (ttWindow), Integration (inNone), ExpWindow (0.01).
// SidelobeAtt, ScaleFactor and ExpWindow raise "<Name> must be finite" for NaN or an infinity and
// then change nothing. Update raises "Inputs.Count <> 2" unless Inputs holds exactly two items,
// "Inputs[0] = nil!" (and for ttCrossCorr "Inputs[1] = nil!") for an item without an input,
// "Inputs[0].Length = 0" for the cepstrum of an empty block, and the messages of the correlation and
// transform routines.
class TSignalAnalyzer : public TSignal {
  ZUNDRA_CLASS(TSignalAnalyzer, TSignal)
public:
  explicit TSignalAnalyzer(TComponent* AOwner);
  ~TSignalAnalyzer() override;

  // Mean removal of the working copies.
  bool RemoveDC() const { return FRemoveDC; }
  void SetRemoveDC(bool Value) { FRemoveDC = Value; }
  TAutoCorrType AutoCorrType() const { return FAutoCorrType; }
  void SetAutoCorrType(TAutoCorrType Value) { FAutoCorrType = Value; }
  int CorrTaps1() const { return FCorrTaps1; }
  // CorrTaps1 := max(Value, 2); CorrTaps2 is brought into -CorrTaps1 .. CorrTaps1 - 1.
  void SetCorrTaps(int Value);
  int CorrTaps2() const { return FCorrTaps2; }
  // Ignored unless Inputs holds exactly two items (a stream being read stores it whatever the
  // inputs, so that a saved analyzer loads back as it was); Value clamped to -CorrTaps1 .. CorrTaps1 - 1.
  void SetCorrTaps2(int Value);
  double SidelobeAtt() const { return FSidelobeAtt; }
  // On a change marks dirty and stores Value clamped to 13 .. 300.
  void SetSidelobeAtt(double Value);
  TAveraging Averaging() const { return FAveraging; }
  void SetAveraging(TAveraging Value) { FAveraging = Value; }
  int Averages() const { return FAverages; }
  // Any value but 0 is ignored; 0 is ResetAveraging.
  void SetAverages(int Value);
  double ScaleFactor() const { return FScaleFactor; }
  // The factor the windowed block (Transform ttWindow) is multiplied by; the other transforms do not
  // use it. Any finite value is stored as it is: 0 gives a zero block. (The spectrum analyzers
  // refuse 0 and the reader takes it for 1: each header says its own.)
  void SetScaleFactor(double Value) {
    FiniteCheck(Value, "ScaleFactor");
    FScaleFactor = Value;
  }
  TSignalWindowType Window() const { return FWindow; }
  // Stores the window; with an input on item 0 builds it for that input's length.
  void SetWindow(TSignalWindowType Value);
  TTimeTransform Transform() const { return FTransform; }
  void SetTransform(TTimeTransform Value) { FTransform = Value; }
  TIntegration Integration() const { return FIntegration; }
  void SetIntegration(TIntegration Value) { FIntegration = Value; }
  double ExpWindow() const { return FExpWindow; }
  void SetExpWindow(double Value) {
    FiniteCheck(Value, "ExpWindow");
    FExpWindow = Value;
  }

  // Averages := 0 and the cepstrum's spectrum averaging restarts.
  void ResetAveraging();
  // T (seconds) moves to the nearest local maximum (minimum) of Data.
  void NearestMaximum(double& T);
  void NearestMinimum(double& T);
  // X (a sample position) moves to the nearest zero crossing of Data, interpolated; Y is the value there.
  void ZeroCrossing(double& X, double& Y);

  // The analysis by Transform (see the header comment).
  bool InternalUpdate() override;

protected:
  // While UsesInputs: item 0 needs an input ("Inputs[0] = nil!"), item 1 only for ttCrossCorr
  // ("Inputs[1] = nil!").
  void CheckInputs() const override;

private:
  TSignal* MainInput() const;
  // The window vector for Length values of Window and its parameters, rebuilt when any changed.
  void BuildWindow(int Length);
  void ApplyWindow();
  // Source's Data into Work, then the mean removals and zeroings that RemoveDC and Integration ask for.
  void PrepareCopy(TSignal* Source, TVec* Work);
  void WindowTransform();
  void AutoCorrTransform();
  void CrossCorrTransform();
  // Raises when the cross-correlation would hold more lags than the whole correlation of blocks of N
  // and M samples has (N + M - 1), before anything is allocated.
  void CheckCrossLags(int N, int M) const;
  void CepstrumTransform();

  std::unique_ptr<TVec> FWindowVec;
  std::unique_ptr<TVec> FMain;    // working copy M of input 0
  std::unique_ptr<TVec> FSecond;  // working copy S of input 1
  std::unique_ptr<TVec> FLogSpectrum;  // the cepstrum's floored log power spectrum
  std::unique_ptr<TSpectrumAnalyzer> FSpectrum;
  // What the window vector was built for.
  TSignalWindowType FBuiltWindow = wtRectangular;
  double FBuiltParam = 0;
  bool FRemoveDC = false;
  TAutoCorrType FAutoCorrType = ctNormal;
  int FCorrTaps1 = 100;
  int FCorrTaps2 = 0;
  double FSidelobeAtt = 40;
  TAveraging FAveraging = avNone;
  int FAverages = 30;
  double FScaleFactor = 1;
  TSignalWindowType FWindow = wtRectangular;
  TTimeTransform FTransform = ttWindow;
  TIntegration FIntegration = inNone;
  double FExpWindow = 0.01;
};

// A list of TSignalAnalyzer items that it owns.
class TSignalAnalyzerList : public TAnalysisList {
  ZUNDRA_CLASS(TSignalAnalyzerList, TAnalysisList)
public:
  explicit TSignalAnalyzerList(TComponent* AOwner) : TAnalysisList(AOwner) {}

  TSignalAnalyzer* Items(int Index) const { return static_cast<TSignalAnalyzer*>(Item(Index)); }
  // Raises ENoOperation: items are made by the list.
  void SetItems(int Index, TSignalAnalyzer* Value);
  TSignalAnalyzer* operator[](int Index) const { return Items(Index); }
  TAnalysis* AddItem() override { return new TSignalAnalyzer(this); }
};

// Registers TSignalAnalyzer by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(SignalAnalyzer)
