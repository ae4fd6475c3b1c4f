// Amplt ratios demo. When the first peak is marked, the analyzer's scale factor is divided by that
// peak's amplitude and the spectrum recomputed: the peak then reads 1, and every other peak (marked
// later, or read off the axis) reads its amplitude as a ratio to the first one.
#include "demo/AmpltRatios.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"
#include "demo/PeakDemoTools.h"

#include <QComboBox>

#include <cmath>

ZUNDRA_PUBLISH(TAmpltRatiosForm) {}

TAmpltRatiosForm::TAmpltRatiosForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetWindowType(wtHanning);
  SpectrumAnalyzer->Peaks()->SetOrderTracing(otFirstPeak);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->OnAfterMarkPeak = [this](TObject*) { SpectrumChartAfterMarkPeak(); };
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  ComboBox1 = AddComboBox("ComboBox1", "Mark mode:", MarkModeItems(), [this] { ComboBox1Change(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    ComboBox1->setCurrentIndex(0);
    SpectrumAnalyzer->Pull();
    Describe({"In the example below you can examine the amplitude ratios between different frequency peaks. "
              "The first peak clicked will become 1."});
  });
}

void TAmpltRatiosForm::ComboBox1Change() { ApplyMarkMode(*SpectrumChart, *ComboBox1); }

// Only the first mark rescales; a zero amplitude (a peak of silence) leaves the scale alone.
void TAmpltRatiosForm::SpectrumChartAfterMarkPeak() {
  const TMarkList& marks = SpectrumAnalyzer->Marks();
  if (marks.Count() != 1) return;
  const double amplitude = marks.GetValue(0).Amplitude;
  if (amplitude == 0 || !std::isfinite(amplitude)) return;
  SpectrumAnalyzer->SetScaleFactor(SpectrumAnalyzer->ScaleFactor() / amplitude);
  SpectrumAnalyzer->Update();
}
