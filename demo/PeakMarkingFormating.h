#pragma once
// Peak formatting demo: marked peaks labelled with amplitude and phase; the chart editor formats the
// mark series, the mark tool's editor window the label texts.

#include "demo/DemoForm.h"

class QToolButton;
class TSignalRead;
class TSpectrumAnalyzer;

class TPeakMarkingFormatingForm : public TDemoForm {
  ZUNDRA_CLASS(TPeakMarkingFormatingForm, TDemoForm)
public:
  explicit TPeakMarkingFormatingForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  QToolButton* SeriesButton;    // "Chart series"
  QToolButton* MarkToolButton;  // "Mark tool"

  void MarkToolButtonClick();
};

inline const TFormClassRegistration<TPeakMarkingFormatingForm> PeakMarkingFormatingFormRegistration{
    "TPeakMarkingFormatingForm"};
