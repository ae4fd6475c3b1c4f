// The cross-spectrum analyzer: the averaged spectra, the derived coherence and transfer function,
// and the views.

#include "components/CrossSpectrumAnalyzer.h"

#include "routines/SignalUtils.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// The smallest denominator of the element-wise divisions (a zero-energy bin gives 0, not infinity).
constexpr double DivideThreshold = 5.56268464626801e-309;

// Dst := Src (n = 0) or Dst + Src.
void AddBlock(TVec* Dst, TVec* Src, uint32_t n) {
  if (n == 0 || Dst->Length() != Src->Length() || Dst->Complex() != Src->Complex())
    Dst->Copy(Src);
  else
    Dst->Add(Src);
}

// S is empty, or a chained signal not updated since it was created or marked (its data is not the
// current block); a hook that delivers the spectrum needs no data.
bool HoldsNoData(const TSignal* S, const TNotifyVecEvent& Hook) {
  if (Hook) return false;
  const bool chained = S->Input() || (S->MultiChannel() && S->Inputs()->Count() > 0);
  return S->Length() == 0 || (chained && S->Dirty());
}

// RunningAverage with a block count that fits an int (the weight saturates, it never wraps).
void AverageBlock(TVec* Dst, TVec* Src, uint32_t n, double p) {
  const int count = static_cast<int>(std::min<uint32_t>(n, INT_MAX - 1));
  RunningAverage(Dst, Src, count, RoundToInt(std::min(p, static_cast<double>(INT_MAX))));
}

}  // namespace

std::string CrossTransformToString(TCrossTransform T) {
  static const std::array<const char*, 5> Names = {"Input spectrum", "Output spectrum", "Cross spectrum",
                                                   "Coherernce", "Transfer function"};
  const auto i = static_cast<size_t>(T);
  return i < Names.size() ? Names[i] : "";
}

std::string CrossTransformCaption(TCrossTransform T) {
  return T == ctCoherence ? "Coherence" : CrossTransformToString(T);
}

// ---- TCrossAnalyzer ----

ZUNDRA_PUBLISH(TCrossAnalyzer) {
  using C = TCrossAnalyzer;
  P.Prop("Recursive", &C::Recursive, &C::SetRecursive).Default(true);
  P.Prop("Analysis", &C::Analysis, &C::SetCrossAnalysis);
  P.Prop("Transform", &C::Transform, &C::SetCrossTransform).Stored(false);
  P.Prop("CrossSpectrum", &C::CrossSpectrum, &C::SetCrossSpectrum).Stored(false);
  P.Prop("Coherence", &C::Coherence, &C::SetCoherence).Stored(false);
  P.Prop("InputSpectrum", &C::InputSpectrum, &C::SetInputSpectrum).Stored(false);
  P.Prop("OutputSpectrum", &C::OutputSpectrum, &C::SetOutputSpectrum).Stored(false);
  P.Prop("TransferFunction", &C::TransferFunction, &C::SetTransferFunction).Stored(false);
}

TCrossAnalyzer::TCrossAnalyzer(TCrossSpectrumAnalyzer* Analyzer)
    : FAnalyzer(Analyzer),
      FCrossSpectrum(std::make_unique<TVec>()),
      FCoherence(std::make_unique<TVec>()),
      FInputSpectrum(std::make_unique<TVec>()),
      FOutputSpectrum(std::make_unique<TVec>()),
      FTransferFunction(std::make_unique<TSpectrum>(nullptr)),
      FCrossSum(std::make_unique<TVec>()),
      FInputSum(std::make_unique<TVec>()),
      FOutputSum(std::make_unique<TVec>()),
      FWork(std::make_unique<TVec>()) {
  FCrossSpectrum->SetComplex(true);
  FTransferFunction->SetLength(0);
}

TCrossAnalyzer::~TCrossAnalyzer() = default;

void TCrossAnalyzer::SetCrossAnalysis(TCrossAnalysisSet S) {
  if (S == FAnalysis) return;
  FAnalysis = S;
  if (S.Contains(caCoherence)) CoherenceStep();
  if (S.Contains(caTransferFunction)) TransferStep();
}

void TCrossAnalyzer::Accumulate(TVec* C, TVec* Pxx, TVec* Pyy) {
  TCrossSpectrumAnalyzer& a = *FAnalyzer;
  const TAveraging mode = a.Averaging();
  TVec* cross = FRecursive ? FCrossSpectrum.get() : FCrossSum.get();
  TVec* input = FRecursive ? FInputSpectrum.get() : FInputSum.get();
  TVec* output = FRecursive ? FOutputSpectrum.get() : FOutputSum.get();
  const std::array<std::pair<TVec*, TVec*>, 3> parts = {{{cross, C}, {input, Pxx}, {output, Pyy}}};
  if (mode != avLinearInf && mode != avExponentInf && mode != avLinear) {
    a.SetAveraged(0);
    for (auto [dst, src] : parts) dst->Copy(src);
    return;
  }
  if (cross->Length() != C->Length()) a.SetAveraged(0);
  const uint32_t n = a.Averaged();
  const double p = mode == avExponentInf ? a.ExpDecay() : static_cast<double>(n) + 1;
  for (auto [dst, src] : parts) {
    if (FRecursive)
      AverageBlock(dst, src, n, p);
    else
      AddBlock(dst, src, n);
  }
  a.SetAveraged(n + 1);  // a Cardinal: from the largest value it wraps to 0
}

void TCrossAnalyzer::Update() {
  if (!FRecursive) {
    // The sums stay as they are, so that a second Update gives the same means.
    const double inv = 1.0 / std::max<uint32_t>(FAnalyzer->Averaged(), 1);
    const std::array<std::pair<TVec*, TVec*>, 3> parts = {
        {{FCrossSpectrum.get(), FCrossSum.get()}, {FInputSpectrum.get(), FInputSum.get()},
         {FOutputSpectrum.get(), FOutputSum.get()}}};
    for (auto [mean, sum] : parts) {
      mean->Copy(sum);
      mean->Scale(inv);
    }
  }
  if (FAnalysis.Contains(caTransferFunction)) TransferStep();
  if (FAnalysis.Contains(caCoherence)) CoherenceStep();
}

// H = Y conj(X) / |X|^2 = conj(Sxy) / Sxx: magnitude |Sxy| / Sxx, the phase of Output against Input.
void TCrossAnalyzer::TransferStep() {
  FWork->Copy(FCrossSpectrum.get());
  FWork->Conj();
  TSpectrum& h = *FTransferFunction;
  h.AmpltSpectrum(FWork.get());
  h.Amplt()->Divide(FInputSpectrum.get(), DivideThreshold);
  h.SetSamplingFrequency(FAnalyzer->SamplingFrequency());
}

void TCrossAnalyzer::CoherenceStep() {
  FCoherence->PowerSpectrum(FCrossSpectrum.get());
  FCoherence->Divide(FInputSpectrum.get(), DivideThreshold);
  FCoherence->Divide(FOutputSpectrum.get(), DivideThreshold);
}

// ---- TCrossSpectrumAnalyzer ----

ZUNDRA_PUBLISH(TCrossSpectrumAnalyzer) {
  using A = TCrossSpectrumAnalyzer;
  P.Prop("CrossAnalyzer", &A::CrossAnalyzer, &A::SetCrossAnalyzer);
  P.Prop("Averaging", &A::Averaging, &A::SetAveraging).Default(avLinearInf);
  P.Prop("OnGetInputSpectrum", &A::OnGetInputSpectrum);
  P.Prop("OnGetoutputSpectrum", &A::OnGetoutputSpectrum);
  P.Prop("OnUpdateSpectrum", &A::OnUpdateSpectrum);
}

TCrossSpectrumAnalyzer::TCrossSpectrumAnalyzer(TComponent* AOwner)
    : TSpectrumAnalyzer(AOwner),
      FCrossAnalyzer(std::make_unique<TCrossAnalyzer>(this)),
      FX(std::make_unique<TVec>()),
      FY(std::make_unique<TVec>()),
      FPxx(std::make_unique<TVec>()),
      FPyy(std::make_unique<TVec>()) {
  SetInterpolatedEstimates(false);
  SetAveraging(avLinearInf);
}

TCrossSpectrumAnalyzer::~TCrossSpectrumAnalyzer() = default;

bool TCrossSpectrumAnalyzer::Update() {
  return FCrossAnalyzer->Recursive() ? inherited::Update() : UpdateSilently();
}

void TCrossSpectrumAnalyzer::UpdateSpectrum() {
  BrowseCrossSpectrum();
  Fire(OnUpdateSpectrum, this);
  Fire(OnNotifyUpdate, this);
}

void TCrossSpectrumAnalyzer::CheckSignals() const {
  const TSignal* in = Input();
  const TSignal* out = Output();
  NilCheck(in, "Input = nil!");
  NilCheck(out, "Output = nil!");
  // A signal never filled, or a branch of a chain never updated (still dirty), holds no data yet: its
  // sampling frequency is no measurement to compare.
  if (in->SamplingFrequency() != out->SamplingFrequency() || in->Length() == 0 || out->Length() == 0) {
    if (HoldsNoData(in, OnGetInputSpectrum)) ERaise("Input holds no data yet");
    if (HoldsNoData(out, OnGetoutputSpectrum)) ERaise("Output holds no data yet");
  }
  if (in->SamplingFrequency() != out->SamplingFrequency())
    ERaise("Input.SamplingFrequency <> Output.SamplingFrequency");
  if (Method() != smFFT && Method() != smCZT) ERaise("not ((Method = smfFFT) or (Method = smfCZT))");
  // Unequal lengths would pad the shorter block and carry the length ratio into the magnitudes.
  if (in->Length() != out->Length()) ERaise("Input.Length <> Output.Length");
}

void TCrossSpectrumAnalyzer::BlockSpectrum(const TNotifyVecEvent& Hook, TSignal* Src, TVec* Dst) {
  if (Hook) {
    const TNotifyVecEvent handler = Hook;
    handler(this, Dst);
    return;
  }
  SpectrumOf(Src, Src->Length(), Dst);
  Dst->Scale(AmpltScale());
}

bool TCrossSpectrumAnalyzer::InternalUpdate() {
  const TAveraging mode = Averaging();
  const bool finite = mode == avLinear || mode == avPeakHold || mode == avCplxLinear;
  if (finite && Averaged() >= Averages()) return true;
  CheckSignals();
  BlockSpectrum(OnGetInputSpectrum, Input(), FX.get());
  BlockSpectrum(OnGetoutputSpectrum, Output(), FY.get());
  TCrossAnalyzer& c = *FCrossAnalyzer;
  c.FWork->ConjMul(FX.get(), FY.get());
  FPxx->PowerSpectrum(FX.get());
  FPyy->PowerSpectrum(FY.get());
  c.Accumulate(c.FWork.get(), FPxx.get(), FPyy.get());
  if (c.Recursive()) {
    c.Update();
    BrowseCrossSpectrum();
  }
  return true;
}

// Amplt holds a power-like spectrum P: the amplitude, RMS or peak-peak view is sqrt(P) scaled; the
// power view integrates the amplitudes and squares them again.
void TCrossSpectrumAnalyzer::ShowPower(TVec* P) {
  TVec* a = Amplt();
  if (a != P) a->Copy(P);
  switch (SpectrumType()) {
    case spAmplt:
    case spRMS:
    case spPeakPeak:
      a->Sqrt();
      if (SpectrumType() == spRMS) a->Scale(std::sqrt(2.0) / 2);
      if (SpectrumType() == spPeakPeak) a->Scale(2);
      IntegrateSpectrum();
      break;
    case spPower:
    case spComplex:
      if (Integration() == inNone) break;
      a->Sqrt();
      IntegrateSpectrum();
      a->Sqr();
      break;
  }
}

void TCrossSpectrumAnalyzer::ShowCrossSpectrum() {
  TVec* s = FCrossAnalyzer->CrossSpectrum();
  if (SpectrumType() == spComplex) {
    s->CplxToReal(Amplt(), Phase());
    return;
  }
  AmpltSpectrum(s);
  ShowPower(Amplt());
}

void TCrossSpectrumAnalyzer::BrowseCrossSpectrum() {
  TCrossAnalyzer& c = *FCrossAnalyzer;
  MarkLinear();
  switch (c.Transform()) {
    case ctInputSpectrum:
      ShowPower(c.InputSpectrum());
      break;
    case ctOutputSpectrum:
      ShowPower(c.OutputSpectrum());
      break;
    case ctCrossSpectrum:
      ShowCrossSpectrum();
      break;
    case ctCoherence:
      Amplt()->Copy(c.Coherence());
      break;
    case ctTransferFunction:
      Copy(c.TransferFunction());
      break;
  }
  RememberResolution();
  if (OnPeaksUpdate)
    Fire(OnPeaksUpdate, this);
  else
    Peaks()->Update();
  if (OnBandsUpdate)
    Fire(OnBandsUpdate, this);
  else
    Bands()->Update();
  if (c.Transform() != ctCoherence && Logarithmic()) ApplyDecibels();
  MinMax();
}

// ---- Start-up registration (platform/vcl/UnitRegistration.h) ----

// Registers the analyzer for streaming by name at start-up and takes it out at exit.
void RegisterCrossSpectrumAnalyzerUnit() { RegisterClass(&TCrossSpectrumAnalyzer::StaticClass()); }

void UnRegisterCrossSpectrumAnalyzerUnit() { UnRegisterClass(&TCrossSpectrumAnalyzer::StaticClass()); }
