#pragma once
// Lissajous demo: left against right channel as a cloud of points, turned so that a mono signal
// stands upright.

#include "demo/LiveDemo.h"

class QComboBox;
class TChart;
class TPolarSeries;
class TSignal;
class TSignalIn;

class TLissajousScopeForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TLissajousScopeForm, TLiveDemoForm)
public:
  explicit TLissajousScopeForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TLissajousScopeForm() override;

  TSignalIn* SignalIn1;
  TSignal* Signal1;  // left
  TSignal* Signal2;  // right
  TChart* PhaseChart;
  TPolarSeries* PhaseSeries;
  QComboBox* SamplesBox;

  // The monitor copies the number of samples chosen from now on.
  void SamplesBoxChange();

protected:
  void Tick() override;
};

inline const TFormClassRegistration<TLissajousScopeForm> LissajousScopeFormRegistration{"TLissajousScopeForm"};
