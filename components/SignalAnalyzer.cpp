// The time-domain signal analyzer of unit SignalAnalysis.

#include "components/SignalAnalyzer.h"

#include "core/ScalarMath.h"
#include "routines/SignalUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Dst := ln Src of the power spectrum Src by the floor rule of every cepstrum (CepstrumLn of
// SignalUtilsSpectra.h) on its magnitudes: ln P = 2 ln sqrt(P).
void PowerLn(TVec* Src, TVec* Dst) {
  Dst->Sqrt(Src);
  CepstrumLn(Dst);
  Dst->Scale(2.0);
}

// Values (complex values of complex data) zeroed at the start of the copy by diffOnce and diffTwice.
int ZeroedLeading(TIntegration Integration) {
  switch (Integration) {
    case diffOnce: return 2;
    case diffTwice: return 4;
    default: return 0;
  }
}

// Mean removals of the copy beyond the first: inOnce one, inTwice two.
int ExtraMeanRemovals(TIntegration Integration) {
  switch (Integration) {
    case inOnce: return 1;
    case inTwice: return 2;
    default: return 0;
  }
}

}  // namespace

ZUNDRA_PUBLISH(TSignalAnalyzer) {
  using A = TSignalAnalyzer;
  PublishInputs(P);
  P.Prop("RemoveDC", &A::RemoveDC, &A::SetRemoveDC);
  P.Prop("AutoCorrType", &A::AutoCorrType, &A::SetAutoCorrType);
  P.Prop("CorrTaps1", &A::CorrTaps1, &A::SetCorrTaps);
  P.Prop("CorrTaps2", &A::CorrTaps2, &A::SetCorrTaps2);
  // The float defaults are what a new analyzer holds, so that any other value (0 too) is stored.
  P.Prop("SidelobeAtt", &A::SidelobeAtt, &A::SetSidelobeAtt).Default(40.0);
  P.Prop("Averaging", &A::Averaging, &A::SetAveraging);
  P.Prop("Averages", &A::Averages, &A::SetAverages);
  P.Prop("ScaleFactor", &A::ScaleFactor, &A::SetScaleFactor).Default(1.0);
  P.Prop("Window", &A::Window, &A::SetWindow);
  P.Prop("Transform", &A::Transform, &A::SetTransform);
  P.Prop("Integration", &A::Integration, &A::SetIntegration);
  P.Prop("ExpWindow", &A::ExpWindow, &A::SetExpWindow).Default(0.01);
}

TSignalAnalyzer::TSignalAnalyzer(TComponent* AOwner)
    : TSignal(AOwner),
      FWindowVec(std::make_unique<TVec>()),
      FMain(std::make_unique<TVec>()),
      FSecond(std::make_unique<TVec>()),
      FLogSpectrum(std::make_unique<TVec>()),
      FSpectrum(std::make_unique<TSpectrumAnalyzer>(nullptr)) {
  SetMultiChannel(true);
}

TSignalAnalyzer::~TSignalAnalyzer() = default;

// ---- Settings ----

TSignal* TSignalAnalyzer::MainInput() const { return Inputs()->Count() > 0 ? Inputs()->Items(0)->Input() : nullptr; }

void TSignalAnalyzer::SetCorrTaps(int Value) {
  FCorrTaps1 = std::max(Value, 2);
  if (FCorrTaps2 >= FCorrTaps1 || FCorrTaps2 < -FCorrTaps1) SetCorrTaps2(FCorrTaps2);
}

void TSignalAnalyzer::SetCorrTaps2(int Value) {
  // A stream being read takes the stored value whatever the inputs: an analyzer saved after its
  // second input went still holds the CorrTaps2 it had, and loads back as it was saved.
  if (Inputs()->Count() != 2 && !ReadingStream()) return;
  FCorrTaps2 = std::clamp(Value, -FCorrTaps1, FCorrTaps1 - 1);
}

void TSignalAnalyzer::SetSidelobeAtt(double Value) {
  FiniteCheck(Value, "SidelobeAtt");
  if (Value == FSidelobeAtt) return;
  SetDirty(true);
  FSidelobeAtt = std::clamp(Value, 13.0, 300.0);
  TSignal* input = MainInput();
  if (input && (FWindow == wtKaiser || FWindow == wtChebyshev)) BuildWindow(input->Length());
}

void TSignalAnalyzer::SetAverages(int Value) {
  if (Value == 0) ResetAveraging();
}

void TSignalAnalyzer::ResetAveraging() {
  FAverages = 0;
  FSpectrum->ResetAveraging();
}

void TSignalAnalyzer::SetWindow(TSignalWindowType Value) {
  FWindow = Value;
  if (TSignal* input = MainInput()) BuildWindow(input->Length());
}

// ---- Window ----

void TSignalAnalyzer::BuildWindow(int Length) {
  const double param = SignalWindowParam(FWindow, FSidelobeAtt, FExpWindow);
  TVec* w = FWindowVec.get();
  if (FBuiltWindow == FWindow && FBuiltParam == param && w->Length() == Length) return;
  w->Size(Length, false);
  w->SetVal(1);
  SignalWindow(w, FWindow, param, false);
  FBuiltWindow = FWindow;
  FBuiltParam = param;
}

// Data (input 0's length) times the window; both parts of complex values alike.
void TSignalAnalyzer::ApplyWindow() {
  BuildWindow(Data()->Length());
  if (FWindow != wtRectangular) Data()->Mul(FWindowVec.get());
}

// ---- Update ----

void TSignalAnalyzer::PrepareCopy(TSignal* Source, TVec* Work) {
  Work->Copy(Source->Data());
  if (FRemoveDC) {
    for (int i = 0; i <= ExtraMeanRemovals(FIntegration); ++i) ::RemoveDC(Work, 0, -1);
  }
  Work->SetZero(0, std::min(ZeroedLeading(FIntegration), Work->Length()));
}

void TSignalAnalyzer::CheckInputs() const {
  if (!UsesInputs()) return;
  const TSignalCollection* inputs = Inputs();
  const int needed = FTransform == ttCrossCorr ? 2 : 1;
  for (int i = 0; i < std::min(needed, inputs->Count()); ++i)
    if (!inputs->Items(i)->Input()) ERaise("Inputs[" + std::to_string(i) + "] = nil!");
}

bool TSignalAnalyzer::InternalUpdate() {
  if (Inputs()->Count() != 2) ERaise("Inputs.Count <> 2");
  TSignal* main = MainInput();
  if (!main) ERaise("Inputs[0] = nil!");
  PrepareCopy(main, FMain.get());
  switch (FTransform) {
    case ttWindow: WindowTransform(); break;
    case ttAutoCorr: AutoCorrTransform(); break;
    case ttCrossCorr: CrossCorrTransform(); break;
    case ttDct: Data()->DCT(FMain.get()); break;
    case ttInverseDct: Data()->IDCT(FMain.get()); break;
    case ttRealCepstrum: CepstrumTransform(); break;
  }
  MinMax();
  return true;
}

void TSignalAnalyzer::WindowTransform() {
  Data()->Copy(FMain.get());
  Data()->Scale(FScaleFactor);
  ApplyWindow();
}

void TSignalAnalyzer::AutoCorrTransform() {
  FCorrTaps1 = std::max(FCorrTaps1, 2);
  switch (FAutoCorrType) {
    case ctNormal: Data()->AutoCorrNormal(FMain.get(), FCorrTaps1); break;
    case ctBiased: Data()->AutoCorrBiased(FMain.get(), FCorrTaps1); break;
    case ctUnbiased: Data()->AutoCorrUnBiased(FMain.get(), FCorrTaps1); break;
  }
}

void TSignalAnalyzer::CrossCorrTransform() {
  TSignal* second = Inputs()->Items(1)->Input();
  if (!second) ERaise("Inputs[1] = nil!");
  PrepareCopy(second, FSecond.get());
  // The second copy loses its mean once more whenever a pre-processing step is chosen.
  if (FIntegration != inNone && FRemoveDC) ::RemoveDC(FSecond.get(), 0, -1);
  FCorrTaps1 = std::max(FCorrTaps1, 2);
  FCorrTaps2 = std::clamp(FCorrTaps2, -FCorrTaps1, FCorrTaps1 - 1);
  CheckCrossLags(FMain->Length(), FSecond->Length());
  Data()->CrossCorr(FMain.get(), FSecond.get(), FCorrTaps1, FCorrTaps2);
}

void TSignalAnalyzer::CheckCrossLags(int N, int M) const {
  // 64-bit: CorrTaps1 may be any int, CorrTaps2 down to -CorrTaps1.
  const int64_t lags = int64_t{FCorrTaps1} - FCorrTaps2 + 1;
  const int64_t whole = std::max(int64_t{N} + M - 1, int64_t{1});
  if (lags > whole)
    ERaise("CorrTaps1 = " + std::to_string(FCorrTaps1) + " and CorrTaps2 = " + std::to_string(FCorrTaps2) +
           " ask for " + std::to_string(lags) + " lags; the cross-correlation of blocks of " + std::to_string(N) +
           " and " + std::to_string(M) + " samples has " + std::to_string(whole));
}

// The DCT of the natural logarithm of the power spectrum, floored as every cepstrum is.
void TSignalAnalyzer::CepstrumTransform() {
  TSignal* input = MainInput();
  if (input->Length() == 0) ERaise("Inputs[0].Length = 0");
  TSpectrumAnalyzer& p = *FSpectrum;
  p.SetInput(input);
  p.SetDCDump(true);
  p.SetLogarithmic(false);
  // Writing ZeroPadding restarts the spectrum's averaging even when unchanged: only on a change.
  if (p.ZeroPadding() != 1) p.SetZeroPadding(1);
  p.SetWindowType(FWindow);
  p.SetSidelobeAtt(FSidelobeAtt);
  p.SetAveraging(FAveraging);
  p.SetLogType(ltRelative);
  p.SetSpectrumType(spPower);
  p.Update();
  FAverages = static_cast<int>(std::min<uint32_t>(p.Averages(), INT32_MAX));
  // The log goes to a work vector: the analyzer keeps its average in Amplt, and a frozen average
  // (avLinear after Averages blocks) is not computed again.
  PowerLn(p.Amplt(), FLogSpectrum.get());
  Data()->DCT(FLogSpectrum.get());
  Data()->SetZero(0, std::min(2, Data()->Length()));
}

// ---- Searches ----

void TSignalAnalyzer::NearestMaximum(double& T) {
  int bin = RoundToInt(T / Dt());
  ::NearestMaximum(Data(), bin);
  T = bin * Dt();
}

void TSignalAnalyzer::NearestMinimum(double& T) {
  int bin = RoundToInt(T / Dt());
  ::NearestMinimum(Data(), bin);
  T = bin * Dt();
}

void TSignalAnalyzer::ZeroCrossing(double& X, double& Y) { NearestZeroCrossing(Data(), X, Y, true); }

// ---- TSignalAnalyzerList ----

ZUNDRA_PUBLISH(TSignalAnalyzerList) {}

void TSignalAnalyzerList::SetItems(int, TSignalAnalyzer*) { throw ENoOperation(); }

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the analyzer for streaming by name at start-up and takes it out at exit.
void RegisterSignalAnalyzerUnit() { RegisterClass(&TSignalAnalyzer::StaticClass()); }

void UnRegisterSignalAnalyzerUnit() { UnRegisterClass(&TSignalAnalyzer::StaticClass()); }
