// Cross spectrum demo on live sound. Every tick the newest samples of both channels come from the
// recorder: x (left) is taken as the input of a system and y (right) as its output. The analyzer
// averages X conj(Y), |X|^2 and |Y|^2 exponentially (the newest blocks count most), and derives
//   the transfer function H = Y conj(X) / |X|^2 (the system's frequency response),
//   the coherence |X conj(Y)|^2 / (|X|^2 |Y|^2), near 1 where y depends linearly on x.
// Feed a test signal to the left input and a microphone listening to the loudspeakers to the right
// one, and H is the response of amplifier, cables, speakers, room and microphone together.
#include "demo/OnLineCoherence.h"

#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalIn.h"
#include "components/WavorasDialogs.h"
#include "demo/DemoCharts.h"
#include "demo/LiveScopes.h"
#include "platform/gui/Gui.h"

#include <QComboBox>

ZUNDRA_PUBLISH(TOnLineCoherenceForm) {}

namespace {
constexpr bool Modal = false;  // Execute: the editor window opens beside the demo (modeless)
}  // namespace

TOnLineCoherenceForm::TOnLineCoherenceForm(TComponent* AOwner, QWidget* Parent) : TLiveDemoForm(AOwner, Parent) {
  SignalIn1 = NewStereoInput(this, 44100, 32000);
  Signal1 = NewMonitorSignal(this, "Signal1", 2048, SignalIn1->SamplingFrequency());
  Signal2 = NewMonitorSignal(this, "Signal2", 2048, SignalIn1->SamplingFrequency());

  CrossAnalyzer = new TCrossSpectrumAnalyzer(this);
  CrossAnalyzer->SetName("CrossAnalyzer");
  CrossAnalyzer->SetInput(Signal1);
  CrossAnalyzer->SetOutput(Signal2);
  CrossAnalyzer->CrossAnalyzer()->SetCrossAnalysis({caCoherence, caTransferFunction});
  CrossAnalyzer->SetAveraging(avExponentInf);
  CrossAnalyzer->SetExpDecay(20);
  CrossAnalyzer->OnParameterUpdate = [this](TObject*) { CrossAnalyzerParameterUpdate(); };

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(CrossAnalyzer);

  // "Spectrum" opens the cross analyzer's own editor window.
  CrossSpectrumAnalyzerDialog = new TCrossSpectrumAnalyzerDialog(this);
  CrossSpectrumAnalyzerDialog->SetName("CrossSpectrumAnalyzerDialog");
  CrossSpectrumAnalyzerDialog->SetSource(CrossAnalyzer);
  QObject::disconnect(SpectrumEditButton, &QToolButton::clicked, this, nullptr);
  QObject::connect(SpectrumEditButton, &QToolButton::clicked, this,
                   Guarded([this] { CrossSpectrumAnalyzerDialog->Execute(Modal); }));

  SpectrumBox = AddComboBox("SpectrumBox", "Spectrum:",
                            {"Input spectrum", "Output spectrum", "Cross spectrum", "Coherence", "Transfer function"},
                            [this] { SpectrumBoxChange(); });
  SpectrumBox->setCurrentIndex(0);
  DescribeWithBullets(
      "The cross spectral analysis is useful when trying to determine:",
      {"What is the transfer function of the system.",
       "Is the system linear or not. If it is not linear, at which frequencies is the system non-linear."},
      {"", "This example shows how you can run these tests in real time. You could connect your test signal to the "
           "left channel and microphone input to the right channel. If your test signal would be going to the "
           "speakers, the microphone will be recording the sound coming from them and the transfer function would "
           "show you what is the frequency response of your audio system: amplifier + cables + speakers + room + "
           "microphone. "});
  ShowTransform();
}

TOnLineCoherenceForm::~TOnLineCoherenceForm() {
  StopTicks();
  SignalIn1->StopAtOnce();  // the recording ends with the window; its buffers come back unused
}

// Both channels at once, so that x and y are the same stretch of time.
void TOnLineCoherenceForm::Tick() {
  EnsureStarted(SignalIn1);
  SignalIn1->MonitorData(Signal1, Signal2);
  CrossAnalyzer->Pull();
}

// Another view of the same averages: nothing is recorded or averaged again.
void TOnLineCoherenceForm::ShowTransform() {
  const TCrossTransform transform = CrossAnalyzer->CrossAnalyzer()->Transform();
  SpectrumChart->Title().Text = CrossTransformCaption(transform);
  CrossAnalyzer->UpdateSpectrum();
}

void TOnLineCoherenceForm::SpectrumBoxChange() {
  CrossAnalyzer->CrossAnalyzer()->SetCrossTransform(static_cast<TCrossTransform>(std::max(0, SpectrumBox->currentIndex())));
  ShowTransform();
}

void TOnLineCoherenceForm::CrossAnalyzerParameterUpdate() {
  const QSignalBlocker quiet(SpectrumBox);  // the list follows; its change handler would only repeat
  SpectrumBox->setCurrentIndex(static_cast<int>(CrossAnalyzer->CrossAnalyzer()->Transform()));
  ShowTransform();
}
