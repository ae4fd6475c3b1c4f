#pragma once
// Peak filtering demo: a clicked peak is subtracted from the signal as a single sine and the
// spectrum recomputed, on the demo signal or on two generated sines.

#include "demo/DemoForm.h"

class QCheckBox;
class QComboBox;
class TSignal;
class TSignalRead;
class TSpectrumAnalyzer;

class TPeakFilteringForm : public TDemoForm {
  ZUNDRA_CLASS(TPeakFilteringForm, TDemoForm)
public:
  explicit TPeakFilteringForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSignal* Signal1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QComboBox* ComboBox1;  // "Real world", "Two sines"
  QCheckBox* CheckBox1;  // logarithmic

  void ComboBox1Change();
  void CheckBox1Click();

private:
  void Signal1AfterUpdate();
};

inline const TFormClassRegistration<TPeakFilteringForm> PeakFilteringFormRegistration{"TPeakFilteringForm"};
