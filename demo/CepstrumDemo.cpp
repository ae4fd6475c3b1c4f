// Cepstral analysis demo. The cepstrum is the inverse transform of the logarithm of the spectrum:
// whatever repeats along the frequency axis shows up as a peak at the repetition's "quefrency".
// A harmonic series spaced f0 apart gives a peak at 1/f0; an echo delayed by D multiplies the
// spectrum by (1 + a e^(-jwD)), which the logarithm turns into a sum, and gives peaks at D, 2D, ...
// The real cepstrum uses the magnitude only; the complex cepstrum keeps the phase, so a signal can
// be rebuilt from it after removing an echo (homomorphic filtering).
#include "demo/CepstrumDemo.h"

#include "charting/SignalSeriesTee.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "core/Quorbel.h"
#include "demo/DemoCharts.h"
#include "routines/SignalUtilsSpectra.h"

#include <QComboBox>

ZUNDRA_PUBLISH(TCepstrumDemoForm) {}

namespace {
constexpr bool RemoveMean = true;  // RealCepstrum: the mean is removed first
constexpr bool OfMagnitude = true;  // RealCepstrum: of the magnitude spectrum
}  // namespace

TCepstrumDemoForm::TCepstrumDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(4096);

  SpectrumAnalyzer1 = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer1->SetName("SpectrumAnalyzer1");
  SpectrumAnalyzer1->SetInput(SignalRead1);
  SpectrumAnalyzer1->SetZeroPadding(2);
  SpectrumAnalyzer1->SetAveraging(avLinearInf);
  SpectrumAnalyzer1->SetWindowType(wtHanning);
  SpectrumAnalyzer1->OnAfterUpdate = [this](TObject*) { SpectrumAnalyzer1AfterUpdate(); };

  Signal1 = new TSignal(this);  // filled by SpectrumAnalyzer1AfterUpdate
  Signal1->SetName("Signal1");
  Signal1->SetUsesInputs(false);

  // The spectrum on top: its marks as stems, its scale fitted tightly to the data.
  SpectrumChart2 = AddSpectrumChart(*this, "SpectrumChart2", "Frequency spectrum", scsNone);
  SpectrumChart2->Spectrums()->Add()->SetInput(SpectrumAnalyzer1);
  auto* line = new TFastLineSeries(this);
  line->SetParentChart(SpectrumChart2);
  auto* stems = new TSignalDiscreteSeries(this);
  stems->SetParentChart(SpectrumChart2);
  auto* scale = SpectrumChart2->FindTool<TAxisScaleTool>();
  scale->SetUpperMargin(0);
  scale->SetLowerMargin(0);
  scale->SetDataIsSpectrum(false);
  auto* spectrumMarks = SpectrumChart2->FindTool<TSpectrumMarkTool>();
  spectrumMarks->SetSeries(line);
  spectrumMarks->SetMarkSeries(stems);

  // The cepstrum below, with a tool that marks its maxima.
  SignalChart1 = AddSignalChart("SignalChart1", "Cepstrum");
  SignalChart1->Signals()->Add()->SetInput(Signal1);
  SignalChart1->BottomAxis().Title().Caption = "Quefrency [s]";
  SignalChart1->LeftAxis().Title().Caption = "Cepstrum";
  auto* cepstrum = new TFastLineSeries(this);
  cepstrum->SetParentChart(SignalChart1);
  auto* cepstrumMarks = new TSignalMarkTool(this);
  cepstrumMarks->SetMarkMode(tmMaximum);
  cepstrumMarks->SetTimeFormat("0.0000#");
  cepstrumMarks->SetParentChart(SignalChart1);
  cepstrumMarks->SetSeries(cepstrum);

  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer1);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  ChartEditor->SetChart(SignalChart1);  // "Chart" edits the cepstrum chart
  SpectrumChartEditor = AddChartEditor("SpectrumChartEditor", SpectrumChart2);
  SpectrumChartButton = AddToolButton("SpectrumChartButton", "Spectrum chart", [this] { SpectrumChartEditor->Execute(); });
  CepstrumBox = AddComboBox("CepstrumBox", "Cepstrum:", {"Real", "Complex"}, [this] { Compute(); });

  FWork = std::make_unique<TVec>();
  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    SignalRead1->SetOverlappingPercent(50);
    Describe({"Complex cepstrum can be used to measure echo delays and for homomorphic filtering. Real cepstrum can "
              "detect periodicities in the frequency spectrum. "});
    Compute();
  });
}

TCepstrumDemoForm::~TCepstrumDemoForm() = default;

void TCepstrumDemoForm::Compute() {
  SignalRead1->SetRecordPosition(0);
  SpectrumAnalyzer1->ResetAveraging();
  FFrames = 0;
  SpectrumAnalyzer1->PullUntilEnd();
  // Quefrency is a time: the complex cepstrum holds one value per sample of the (zero-padded)
  // block, 1 / Fs apart; the real cepstrum is the transform of the half spectrum's logarithm, whose
  // value q stands for a ripple of period Fs / (2 q) Hz along the spectrum, a quefrency of 2 q / Fs.
  const double fs = SignalRead1->SamplingFrequency();
  if (fs > 0) Signal1->SetSamplingFrequency(CepstrumBox->currentIndex() == 1 ? fs : fs / 2);
  Signal1->UpdateNotify();
}

// After each frame's spectrum: the cepstrum of the frame's time data, averaged over the frames.
void TCepstrumDemoForm::SpectrumAnalyzer1AfterUpdate() {
  if (CepstrumBox->currentIndex() == 1)
    CplxCepstrum(SignalRead1->Data(), FWork.get(), 16);
  else
    RealCepstrum(SignalRead1->Data(), FWork.get(), RemoveMean, wtHanning, OfMagnitude);
  // The first value is the mean log level; it would dwarf every peak of the chart.
  FWork->SetValues(0, 0);
  RunningAverage(Signal1->Data(), FWork.get(), FFrames++, 0);
}
