#pragma once
// Order tracking demo: the first marked peak becomes the order frequency, and the spectrum's
// frequency axis and the marks read in orders (multiples) of it.

#include "demo/DemoForm.h"

class QComboBox;
class TSignalRead;
class TSpectrumAnalyzer;

class TPeakMarkingOrderForm : public TDemoForm {
  ZUNDRA_CLASS(TPeakMarkingOrderForm, TDemoForm)
public:
  explicit TPeakMarkingOrderForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QComboBox* ComboBox1;

  void ComboBox1Change();
  void SpectrumChartAfterMarkPeak();

private:
  // The bottom axis' title: hertz, or orders of the order frequency once one is chosen.
  void ShowAxisUnit();
};

inline const TFormClassRegistration<TPeakMarkingOrderForm> PeakMarkingOrderFormRegistration{"TPeakMarkingOrderForm"};
