// Lissajous demo. Each pair of samples (left l, right r) is a point z = r + j l: right on the
// horizontal, left on the vertical axis. The points are turned 45 degrees counterclockwise, so that
// l = r (mono, z on the 45 degree line) stands vertical and l = -r (the channels in opposite phase,
// cancelling each other) lies horizontal; the radius is normalised to the block's largest. Low
// frequencies change little from sample to sample and draw lines; high ones scatter the points.
#include "demo/LissajousScope.h"

#include "components/SignalIn.h"
#include "core/QuorbelPooled.h"
#include "demo/LiveScopes.h"
#include "platform/chart/PolarSeries.h"

#include <QComboBox>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TLissajousScopeForm) {}

TLissajousScopeForm::TLissajousScopeForm(TComponent* AOwner, QWidget* Parent) : TLiveDemoForm(AOwner, Parent) {
  SignalIn1 = NewStereoInput(this, 44100, 32000);
  Signal1 = NewMonitorSignal(this, "Signal1", 1000, SignalIn1->SamplingFrequency());
  Signal2 = NewMonitorSignal(this, "Signal2", 1000, SignalIn1->SamplingFrequency());

  PhaseSeries = AddPolarChart(this, this, "PhaseChart", "Lissajous", 4);
  PhaseSeries->CirclePen().Visible = false;
  PhaseChart = PhaseSeries->ParentChart();
  ChartArea->addWidget(PhaseChart, 1);

  SpectrumEditButton->hide();  // no analyzer: the chart button only
  ChartEditor->SetChart(PhaseChart);
  SamplesBox = AddComboBox("SamplesBox", "Samples:", {"500", "1000", "2000", "3000", "4000", "8000", "16000"},
                           [this] { SamplesBoxChange(); });
  SamplesBox->setCurrentIndex(1);
  Describe({"This example shows the angle of the Left versus Right channel, if Left is on the Y and Right is on the X "
            "axis. The coordinates are rotated by 45 degrees counterclockwise. This type of a phase scope is also "
            "referred to as Lissajous. If there will be more low frequencies the scope will start showing lines. If "
            "there will be more high frequencies the dots will be scattered around. Vertical line indicates a mono "
            "signal. Horizontal line indicates that left and right channel are 180 degrees out of phase "
            "(cancellation). "});
}

TLissajousScopeForm::~TLissajousScopeForm() {
  StopTicks();
  SignalIn1->StopAtOnce();  // the recording ends with the window; its buffers come back unused
}

void TLissajousScopeForm::SamplesBoxChange() {
  const int n = SamplesBox->currentText().toInt();
  Signal1->SetLength(n);
  Signal2->SetLength(n);
}

void TLissajousScopeForm::Tick() {
  EnsureStarted(SignalIn1);
  SignalIn1->MonitorData(Signal1, Signal2);
  TPooled<TVec> z;
  z->RealToCplx(Signal2->Data(), Signal1->Data());
  ShowPolar(z.Get(), 45, PhaseSeries);
}
