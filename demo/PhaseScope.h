#pragma once
// Phase scope demo: the analytic signal of each recorded channel drawn in polar form, beside the
// time signal of the channel chosen.

#include "demo/LiveDemo.h"

class QComboBox;
class TChart;
class TPolarSeries;
class TSignal;
class TSignalIn;

class TPhaseScopeForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TPhaseScopeForm, TLiveDemoForm)
public:
  explicit TPhaseScopeForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TPhaseScopeForm() override;

  TSignalIn* SignalIn1;
  TSignal* Signal1;  // left
  TSignal* Signal2;  // right
  QWidget* TopPanel;
  TChart* LeftPhaseChart;
  TChart* RightPhaseChart;
  TPolarSeries* LeftPhaseSeries;
  TPolarSeries* RightPhaseSeries;
  TSignalChart* SignalChart1;
  QComboBox* ChannelBox;

protected:
  void Tick() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // The chart column's view, whose resizes FitPolarRow follows (and the device notice's).
  QWidget* ChartView() const;
  // The polar plots' row: two thirds of the chart column above the time signal; the time signal
  // beside them where the view is too low for both rows; the whole view where the column scrolls.
  void FitPolarRow();
  bool FFitting = false;  // FitPolarRow moves widgets, which resizes the view
  // The time chart shows the channel of ChannelBox.
  void ShowTimeSignal();
};

inline const TFormClassRegistration<TPhaseScopeForm> PhaseScopeFormRegistration{"TPhaseScopeForm"};
