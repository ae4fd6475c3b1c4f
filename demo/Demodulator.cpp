// Zoom-spectrum demo. The demodulator cuts the band Frequency .. Frequency + Bandwidth (fractions of
// the sampling frequency) out of the signal: it mixes the band down to 0 Hz with a complex tone and
// decimates it through half-band stages, so that the band fills the output's whole spectrum. A
// spectrum of the same length then resolves the band with Fs / Bandwidth times finer lines.
#include "demo/Demodulator.h"

#include "componentbase/ZundraComCtrls.h"
#include "charting/SignalSeriesTee.h"
#include "components/SignalMultiRate.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

ZUNDRA_PUBLISH(TDemodulatorForm) {}

namespace {

// The scale tools of both charts follow the data with no margins.
void FitScale(TSpectrumChart* Chart) {
  auto* scale = Chart->FindTool<TAxisScaleTool>();
  scale->SetUpperMargin(0);
  scale->SetLowerMargin(0);
  scale->SetDataIsSpectrum(false);
}

}  // namespace

TDemodulatorForm::TDemodulatorForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  // The zoom: the sub-band 0.25 .. 0.25 + 0.25 of the sampling frequency.
  SG1 = new TSignalDemodulator(this);
  SG1->SetName("SG1");
  SG1->SetInput(SignalRead1);
  SG1->SetRipple(0.0001);

  SpectrumAnalyzer1 = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer1->SetName("SpectrumAnalyzer1");
  SpectrumAnalyzer1->SetInput(SG1);
  SpectrumAnalyzer1->SetZeroPadding(4);
  SpectrumAnalyzer1->SetWindowType(wtHanning);
  SpectrumAnalyzer3 = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer3->SetName("SpectrumAnalyzer3");
  SpectrumAnalyzer3->SetInput(SignalRead1);
  SpectrumAnalyzer3->SetZeroPadding(4);
  SpectrumAnalyzer3->SetWindowType(wtHanning);

  SpectrumChart2 = AddSpectrumChart(*this, "SpectrumChart2", "Zoomed spectrum", scsNone);
  auto* line = new TFastLineSeries(this);
  line->SetParentChart(SpectrumChart2);
  auto* stems = new TSignalDiscreteSeries(this);
  stems->SetParentChart(SpectrumChart2);
  auto* marks = SpectrumChart2->FindTool<TSpectrumMarkTool>();
  marks->SetSeries(line);
  marks->SetMarkSeries(stems);
  SpectrumChart2->Spectrums()->Add()->SetInput(SpectrumAnalyzer1);
  SpectrumChart3 = AddSpectrumChart(*this, "SpectrumChart3", "Original spectrum", scsSpectrumAndMarks);
  SpectrumChart3->Spectrums()->Add()->SetInput(SpectrumAnalyzer3);
  FitScale(SpectrumChart2);
  FitScale(SpectrumChart3);

  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer1);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  SpectrumAnalyzer1->OnParameterUpdate = [this](TObject*) { SpectrumAnalyzerParameterUpdate(); };
  SpectrumAnalyzer3->OnParameterUpdate = SpectrumAnalyzer1->OnParameterUpdate;
  SpectrumChartEditor = AddChartEditor("SpectrumChartEditor", SpectrumChart3);
  AddToolButton("SpectrumChartButton", "Spectrum chart", [this] { SpectrumChartEditor->Execute(); });

  // The demodulator clamps both to 0 .. 0.5; a band that does not fit below 0.5 is not zoomed.
  ZundraFloatEdit1 = AddFloatEdit("ZundraFloatEdit1", "Frequency:", {.Value = 0.25, .Step = 0.001, .Min = -1, .Max = 1},
                                  [this] { ZundraFloatEditChange(); });
  ZundraFloatEdit2 = AddFloatEdit("ZundraFloatEdit2", "Bandwidth:", {.Value = 0.25, .Step = 0.001, .Min = -1, .Max = 1},
                                  [this] { ZundraFloatEditChange(); });

  Describe({"TSignalDemodulator component moves the selected bandwidth down to 0 Hz. The component features multi-rate, "
            "multi-stage decimation which allows demodulation of very narrow frequency bands (less than 0.01% of "
            "original bandwidth is not a problem). In the example below you can change the Frequency and Bandwidth "
            "parameters. Bandwidth change will have effect only when the change made will result in sampling "
            "frequency reduction/increase by 2x. Both frequency and bandwidth are defined as fractions of the "
            "sampling frequency and must range between 0 and 0.5 and frequency + bandwidth may not be "
            "bigger than 0.5. The component also allows you to sample with sampling frequency of 44.1 kHz directly "
            "from the sound card and have a real time frequency spectrum display of bandwidth between 20 and 20.1 "
            "kHz with frequency resolution of 1 mHz (for example)."});
  // The demodulator takes its sub-band from the edits from the start.
  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    ZundraFloatEditChange();
  });
}

// The sub-band of the edits, then both spectra from the start of the file.
void TDemodulatorForm::ZundraFloatEditChange() {
  SG1->SetSubBandFrequency(ZundraFloatEdit1->Position());
  SG1->SetSubBandWidth(ZundraFloatEdit2->Position());
  ComputeSpectra();
}

// The demodulator's filters need a few blocks to fill: the second pull shows a settled band.
void TDemodulatorForm::ComputeSpectra() {
  SignalRead1->SetRecordPosition(0);
  SpectrumAnalyzer1->Pull();
  SpectrumAnalyzer1->Pull();
  SpectrumAnalyzer3->Update();
}

void TDemodulatorForm::SpectrumAnalyzerParameterUpdate() {
  SpectrumAnalyzer1->Update();
  SpectrumAnalyzer3->Update();
}
