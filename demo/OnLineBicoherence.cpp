// Bicoherence demo on live sound. The bicoherence of frequencies f1 and f2 measures how steadily
// the phase of the component at f1 + f2 equals the sum of the phases at f1 and f2:
//   b(f1, f2) = |E[X(f1) X(f2) conj(X(f1 + f2))]|^2 / E[|X(f1) X(f2) conj(X(f1 + f2))|^2],
// near 1 where one component modulates another, near 0 for independent ones. The expectation E is
// an exponential average over the blocks the timer takes from the recorder, so the estimate is good
// only while the sound's spectrum stays the same for many blocks. To save time and memory only the
// lines 20, 30, ..., 1010 Hz of the plane are computed; the chart shows the line nearest to the
// "Frequency:" edit.
#include "demo/OnLineBicoherence.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/SignalIn.h"
#include "components/SignalTimer.h"
#include "components/SpectrumAnalyzer.h"
#include "components/WavorasDialogs.h"
#include "demo/BicoherencePlots.h"
#include "demo/DemoCharts.h"
#include "demo/LiveScopes.h"
#include "platform/chart/ColorLine.h"
#include "platform/vcl/FloatText.h"

#include <QComboBox>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TOnLineBicoherenceForm) {}

namespace {
constexpr bool Modal = false;  // Execute: the editor window opens beside the demo (modeless)
}  // namespace

TOnLineBicoherenceForm::TOnLineBicoherenceForm(TComponent* AOwner, QWidget* Parent) : TLiveDemoForm(AOwner, Parent) {
  SignalTimer1->SetInterval(100);  // 10 ticks a second: the bicoherence costs more than a spectrum
  SignalIn1 = NewStereoInput(this, 44100, 32000);
  Signal1 = NewMonitorSignal(this, "Signal1", 1024, SignalIn1->SamplingFrequency());

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(Signal1);
  SpectrumAnalyzer->SetZeroPadding(2);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  BiSpectrumAnalyzer = new TBiSpectrumAnalyzer(this);
  BiSpectrumAnalyzer->SetName("BiSpectrumAnalyzer");
  BiSpectrumAnalyzer->SetInput(Signal1);
  BiSpectrumAnalyzer->SetAverages(2);
  BiSpectrumAnalyzer->SetWindowType(wtHanning);
  BiSpectrumAnalyzer->BiAnalyzer()->SetTransform(hoBicoherence);
  BiSpectrumAnalyzer->SetAveraging(avExponentInf);
  BiSpectrumAnalyzer->SetExpDecay(20);
  BiSpectrumAnalyzer->Amplt()->SetVal(0.0);
  UseLineRamp(*BiSpectrumAnalyzer->BiAnalyzer(), 100, 20, 10);

  SpectrumChart1 =
      AddSpectrumChart(*this, "SpectrumChart1", "Bicoherence", scsSpectrumAndMarks);  // the "Chart" button's
  SpectrumChart1->Spectrums()->Add()->SetInput(BiSpectrumAnalyzer);
  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  UsePeakHold(*SpectrumChart);
  FreqLine = new TColorLineSeries(this);
  FreqLine->SetParentChart(SpectrumChart);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  BiSpectrumAnalyzerDialog1 = new TBiSpectrumAnalyzerDialog(this);
  BiSpectrumAnalyzerDialog1->SetName("BiSpectrumAnalyzerDialog1");
  BiSpectrumAnalyzerDialog1->SetSource(BiSpectrumAnalyzer);
  AddToolButton("BispectrumButton", "Bispectrum", [this] { BiSpectrumAnalyzerDialog1->Execute(Modal); });
  // The chart button stays last: it edits the bicoherence chart.
  BottomPanel->layout()->removeWidget(ChartEditButton);
  static_cast<QBoxLayout*>(BottomPanel->layout())->insertWidget(BottomPanel->layout()->count() - 1, ChartEditButton);

  FreqEdit = AddFloatEdit("FreqEdit", "Frequency:", {.Value = 20, .Step = 10, .Min = 0, .Max = 1024},
                          [this] { FreqEditChange(); });
  ChannelBox = AddComboBox("ChannelBox", "Channel:", {"Left", "Right"}, [this] { ChannelBoxChange(); });
  ChannelBox->setCurrentIndex(0);
  Describe({"Bicoherence shows the frequencies related to the selected frequency. The bicoherence can also be run in "
            "real time, but before the spectrum is representative, sufficient number of running averages must be "
            "made. A very limiting condition is that the frequency spectrum of the analyzed signal may not change "
            "significantly during the analysis. Bicoherence can therefore be applied only in cases where it is "
            "possible to acquire sufficiently long signals whose frequency content does not change with time very "
            "quickly. For example, usually about 20 averages will be sufficient and with 90% overlapping. With a "
            "sampling frequency of 11 kHz and frequency spectrum length of 1024 frequency bins, that would mean that "
            "at least 6144/11025 = 0.4 seconds are needed during which the frequency content of the signal may not "
            "change significantly."});
  RunCreation([this] { FreqEditChange(); });
}

TOnLineBicoherenceForm::~TOnLineBicoherenceForm() {
  StopTicks();
  SignalIn1->StopAtOnce();  // the recording ends with the window; its buffers come back unused
}

void TOnLineBicoherenceForm::FreqEditChange() {
  const double f = FreqEdit->Position();
  BiSpectrumAnalyzer->SetSamplingFrequency(SignalIn1->SamplingFrequency());
  BiSpectrumAnalyzer->BiAnalyzer()->SetFrequency(f);
  FreqLine->SetValue(f);
  SpectrumChart1->Title().Text = "Bicoherence of frequency: " + FormatFloat("0", f) + " Hz";
  SpectrumChart1->update();
}

void TOnLineBicoherenceForm::ChannelBoxChange() { BiSpectrumAnalyzer->ResetAveraging(); }

void TOnLineBicoherenceForm::Tick() {
  EnsureStarted(SignalIn1);
  if (ChannelBox->currentIndex() == 1)
    SignalIn1->MonitorData(nullptr, Signal1);
  else
    SignalIn1->MonitorData(Signal1, nullptr);
  SpectrumAnalyzer->Pull();
  BiSpectrumAnalyzer->Pull();
}
