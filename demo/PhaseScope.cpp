// Phase scope demo. The analytic signal of a real block x is a(t) = x(t) + j H{x}(t), H the Hilbert
// transform (a 90 degree phase shift of every frequency). For a tone A cos(w t + p), a(t) =
// A e^{j(w t + p)}: its magnitude is the tone's envelope and its phase runs linearly with time, so
// the polar plot of a(t) is a circle; a mixture of tones or noise spreads the points over the disc.
// Each channel is shown on its own; a true phase scope would compare left with right (see the
// Lissajous demo). The ends of the block, where the transform computed through the FFT is least
// exact, are left out.
#include "demo/PhaseScope.h"

#include "components/SignalIn.h"
#include "core/QuorbelPooled.h"
#include "demo/LiveScopes.h"
#include "platform/chart/PolarSeries.h"
#include "routines/SignalUtilsTones.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <algorithm>

ZUNDRA_PUBLISH(TPhaseScopeForm) {}

namespace {

// The polar view of the analytic signal of Signal's data into Series, from 1% of the block on, for
// 80% of it.
void ShowPhase(TSignal* Signal, TPolarSeries* Series) {
  TPooled<TVec> analytic;
  analytic->Hilbert(Signal->Data());
  const int n = analytic->Length();
  analytic->SetSubRange(TruncToInt(0.01 * n), TruncToInt(0.8 * n));
  ShowPolar(analytic.Get(), 0, Series);
  analytic->SetFullRange();
}

}  // namespace

TPhaseScopeForm::TPhaseScopeForm(TComponent* AOwner, QWidget* Parent) : TLiveDemoForm(AOwner, Parent) {
  SignalIn1 = NewStereoInput(this, 11025, 0);
  Signal1 = NewMonitorSignal(this, "Signal1", 1024, SignalIn1->SamplingFrequency());
  Signal2 = NewMonitorSignal(this, "Signal2", 1024, SignalIn1->SamplingFrequency());

  // Top: the two phase charts side by side; below: the time signal.
  TopPanel = new QWidget(this);
  TopPanel->setObjectName("TopPanel");
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  LeftPhaseSeries = AddPolarChart(this, TopPanel, "LeftPhaseChart", "Left channel", 4);
  RightPhaseSeries = AddPolarChart(this, TopPanel, "RightPhaseChart", "Right channel", 1);
  LeftPhaseChart = LeftPhaseSeries->ParentChart();
  RightPhaseChart = RightPhaseSeries->ParentChart();
  top->addWidget(LeftPhaseChart, 1);
  top->addWidget(RightPhaseChart, 1);
  ChartArea->addWidget(TopPanel, 2);  // two thirds of the height for the plots
  SignalChart1 = AddSignalChart("SignalChart1", "Time signal");
  SignalChart1->BottomAxis().Title().Caption = "Time [s]";
  SignalChart1->Signals()->Add()->SetInput(Signal1);
  (new TFastLineSeries(this))->SetParentChart(SignalChart1);

  SpectrumEditButton->hide();  // no analyzer: the chart button only
  ChartEditor->SetChart(LeftPhaseChart);
  if (QWidget* view = ChartView()) view->installEventFilter(this);
  DeviceLabel->installEventFilter(this);  // the notice takes room from the view
  ChannelBox = AddComboBox("ChannelBox", "Channel:", {"Left", "Right"}, [] {});
  ChannelBox->setCurrentIndex(0);
  Describe({"The recording is set up for 11025 Hz stereo. You can select the channel you wish to monitor. This example "
            "shows, the relative phases of each channel separately. This is not especially useful for audio "
            "analysis, because a true phase scope compares left and right channel. This example demonstrates the use "
            "of a Hilbert transformer."});
}

TPhaseScopeForm::~TPhaseScopeForm() {
  StopTicks();
  SignalIn1->StopAtOnce();  // the recording ends with the window; its buffers come back unused
}

bool TPhaseScopeForm::eventFilter(QObject* Watched, QEvent* Event) {
  const bool view = Event->type() == QEvent::Resize && Watched == ChartView();
  const bool notice = Watched == DeviceLabel && (Event->type() == QEvent::Show || Event->type() == QEvent::Hide ||
                                                 Event->type() == QEvent::Resize);
  if (view || notice) FitPolarRow();
  return TLiveDemoForm::eventFilter(Watched, Event);
}

QWidget* TPhaseScopeForm::ChartView() const {
  const auto* scroller = findChild<QScrollArea*>("ChartScroller");
  return scroller ? scroller->viewport() : nullptr;
}

// Where the view is too low for the polar plots above the time signal but wide enough, the time
// signal joins their row, on the right, so that every chart shows whole; where it is too narrow as
// well (the column scrolls), the polar plots take the whole view rather than their least height,
// and the time signal is scrolled to below them.
void TPhaseScopeForm::FitPolarRow() {
  const QWidget* view = ChartView();
  if (!view || FFitting) return;
  FFitting = true;
  const int room = view->height() - (DeviceLabel->isVisible() ? DeviceLabel->height() : 0);
  const QSize polar = LeftPhaseChart->minimumSizeHint().expandedTo(RightPhaseChart->minimumSizeHint());
  const QSize time = SignalChart1->minimumSizeHint();
  const bool low = room < polar.height() + time.height();
  const bool beside = low && view->width() >= 2 * polar.width() + time.width() && room >= polar.height();
  auto* row = static_cast<QBoxLayout*>(TopPanel->layout());
  if (beside && SignalChart1->parentWidget() != TopPanel) {
    ChartArea->removeWidget(SignalChart1);
    row->addWidget(SignalChart1, 1);
  } else if (!beside && SignalChart1->parentWidget() == TopPanel) {
    row->removeWidget(SignalChart1);
    SignalChart1->setParent(ChartArea->parentWidget());
    ChartArea->addWidget(SignalChart1, 1);
    SignalChart1->show();
  }
  const int height = low && !beside ? std::max(polar.height(), room) : 0;
  if (TopPanel->minimumHeight() != height) TopPanel->setMinimumHeight(height);
  FFitting = false;
}

void TPhaseScopeForm::Tick() {
  EnsureStarted(SignalIn1);
  SignalIn1->MonitorData(Signal1, Signal2);
  RemoveDC(Signal1->Data(), 0, -1);
  RemoveDC(Signal2->Data(), 0, -1);
  ShowPhase(Signal1, LeftPhaseSeries);
  ShowPhase(Signal2, RightPhaseSeries);
  ShowTimeSignal();
}

void TPhaseScopeForm::ShowTimeSignal() {
  const bool right = ChannelBox->currentIndex() == 1;
  TSignal* shown = right ? Signal2 : Signal1;
  SignalChart1->Title().Text = right ? "Time signal - Right channel" : "Time signal - Left channel";
  SignalChart1->Signals()->Items(0)->SetInput(shown);
  shown->UpdateNotify();
}
