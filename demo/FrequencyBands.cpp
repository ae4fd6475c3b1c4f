// Energy of bands demo. The analyzer's band analysis sums the power of the spectral lines inside
// each band the user defines (in the analyzer's window, "Bands" page) and reports the band's RMS;
// the mark modes of the chart help to find where the bands should go: a single peak, a harmonic
// series, the side bands of a modulated line.
#include "demo/FrequencyBands.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

#include <QComboBox>

ZUNDRA_PUBLISH(TFrequencyBandsForm) {}

TFrequencyBandsForm::TFrequencyBandsForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  ComboBox1 = AddComboBox("ComboBox1", "Mark mode:",
                          {"Single peak", "Harmonic series", "Sidebands 1", "Sidebands 2", "Free style"},
                          [this] { ComboBox1Change(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    ComboBox1->setCurrentIndex(0);
    SpectrumAnalyzer->Pull();
  });
  Describe({"The frequency analyzer allows you to define frequency regions of interest and compute RMS of those "
            "regions. Click the spectrum button and then switch to Bands panel. First create a new template and "
            "then define a band and press the Update button."});
}

void TFrequencyBandsForm::ComboBox1Change() {
  auto* marks = SpectrumChart->FindTool<TSpectrumMarkTool>();
  if (!marks) ERaise("Spectrum mark tool not found!");
  marks->SetMarkMode(static_cast<TSpectrumMarkMode>(ComboBox1->currentIndex()));
}
