// Bicoherence test demo. Each block of the test signal is
//   x = sin(w1 t) + sin(w2 t) + sin(w1 t) sin(w2 t) + noise,
// and the product is cos((w2 - w1) t) / 2 - cos((w2 + w1) t) / 2: components at w2 - w1 and w2 + w1
// whose phases are the difference and the sum of the tones' phases. So the pairs (w1, w2 - w1) (sum
// w2) and (w1, w2) (sum w2 + w1) are phase coupled in every block, and their bicoherence is 1, while
// every other pair gets random phases from block to block and a bicoherence near 0.
#include "demo/BicoherenceTest.h"

#include "charting/ZundraGridSeries.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/SpectrumAnalyzer.h"
#include "components/SpectrumPeaks.h"
#include "core/QuorbelPooled.h"
#include "demo/BicoherencePlots.h"
#include "demo/DemoCharts.h"

#include "componentbase/ZundraComCtrls.h"

#include <QVBoxLayout>

ZUNDRA_PUBLISH(TBicoherenceTestForm) {}

namespace {
constexpr bool Real = false;  // real values, not complex
}  // namespace

namespace {
constexpr int BlockCount = 26;  // blocks averaged per recalculation
}

TBicoherenceTestForm::TBicoherenceTestForm(TComponent* AOwner, QWidget* Parent)
    : TDemoForm(AOwner, Parent), FMatrix(std::make_unique<TZundra>()) {
  // One second per block at 256 Hz: the bins fall on whole Hz.
  Signal1 = new TSignal(this);
  Signal1->SetName("Signal1");
  Signal1->SetLength(256);
  Signal1->SetSamplingFrequency(256);
  Signal1->SetContinuous(false);
  Signal1->SetUsesInputs(false);  // filled by Signal1AfterUpdate
  Signal1->OnAfterUpdate = [this](TObject*) { Signal1AfterUpdate(); };

  // The Kaiser window's low side lobes keep the tones' leakage out of the other pairs.
  BiSpectrumAnalyzer = new TBiSpectrumAnalyzer(this);
  BiSpectrumAnalyzer->SetName("BiSpectrumAnalyzer");
  BiSpectrumAnalyzer->SetInput(Signal1);
  BiSpectrumAnalyzer->SetAverages(2);
  BiSpectrumAnalyzer->SetWindowType(wtKaiser);
  BiSpectrumAnalyzer->SetSidelobeAtt(60);
  BiSpectrumAnalyzer->BiAnalyzer()->SetRecursive(false);
  BiSpectrumAnalyzer->BiAnalyzer()->SetTransform(hoBicoherence);
  BiSpectrumAnalyzer->BiAnalyzer()->SetSingleLinesOnly(false);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(Signal1);
  SpectrumAnalyzer->SetWindowType(wtHanning);
  SpectrumAnalyzer->Peaks()->Interpolation()->SetMethod(imNumeric);
  SpectrumAnalyzer->Peaks()->SetLargestCount(4);
  SpectrumAnalyzer->Peaks()->SetTraceMethod(ptLargest);

  Chart1 = AddSignalChart("Chart1", "Bicoherence");
  Chart1->BottomAxis().Title().Caption = "Frequency [Hz]";
  Chart1->LeftAxis().Title().Caption = "Frequency [Hz]";
  Series1 = new TZundraGridSeries(this);
  Series1->SetName("Series1");
  Series1->SetParentChart(Chart1);
  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  UsePeakHold(*SpectrumChart);
  ChartArea->setStretchFactor(Chart1, 2);  // two thirds for the bicoherence
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  Freq1Edit = AddFloatEdit("Freq1Edit", "Freq 1:", {.Value = 20, .Step = 1}, [this] { Recalculate(); });
  Freq2Edit = AddFloatEdit("Freq2Edit", "Freq 2:", {.Value = 80, .Step = 1}, [this] { Recalculate(); });
  AddToolButton("RecalculateButton", "Recalculate", [this] { Recalculate(); });

  RunCreation([this] {
    BiSpectrumAnalyzer->Amplt()->SetVal(0.0);
    Recalculate();  // the first edit's change
    Recalculate();  // the second's: the tones continue from the first run
    Describe({"The test signal is the sum of two sines (Freq 1 and Freq 2), their product and some Gaussian noise: "
              "sin(w1)+sin(w2)+sin(w1)*sin(w2)+noise. The product holds the sum and the difference frequencies "
              "w2+w1 and w2-w1, whose phases are the sum and the difference of the phases of the two sines. The "
              "bicoherence should therefore show two dots: at (w1, w2-w1), the pair whose sum is w2, and at "
              "(w2, w1), the pair whose sum is w1+w2. Change the frequencies to move the dots."});
  });
}

TBicoherenceTestForm::~TBicoherenceTestForm() { Series1->SetMatrix(nullptr); }

// sin(w1) + sin(w2) + sin(w1) sin(w2) + noise; the tones go on from block to block.
void TBicoherenceTestForm::Signal1AfterUpdate() {
  TVec* data = Signal1->Data();
  TPooled<TVec> tone1, tone2;
  tone1->Size(data);
  tone2->Size(data);
  Tone(tone1.Get(), FTone1);
  Tone(tone2.Get(), FTone2);
  data->Copy(tone1.Get());
  data->Add(tone2.Get());
  tone2->Mul(tone1.Get());
  data->Add(tone2.Get());
  tone1->RandGauss(0, 0.1);
  data->Add(tone1.Get());
}

// The bispectrum analyzer keeps the window set above: only the tones restart here.
void TBicoherenceTestForm::Recalculate() {
  const double fs = Signal1->SamplingFrequency();
  ToneInit(Freq1Edit->Position() / fs, 0, 1, FTone1, Real);
  ToneInit(Freq2Edit->Position() / fs, 0, 1, FTone2, Real);
  BiSpectrumAnalyzer->ResetAveraging();
  for (int i = 0; i < BlockCount; ++i) BiSpectrumAnalyzer->Pull();
  BiSpectrumAnalyzer->BiAnalyzer()->Update();
  ShowBicoherenceGrid(*BiSpectrumAnalyzer, *FMatrix, *Series1);
  SpectrumAnalyzer->Update();  // the spectrum of the last block
}
