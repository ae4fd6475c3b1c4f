#pragma once
// Envelope detection demo: the envelope of the demo signal, its spectrum, and the signal itself.

#include "demo/DemoForm.h"

class TSignalDecimator;
class TSignalIncBuffer;
class TSignalRead;
class TSpectrumAnalyzer;

class TEnvelopeDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TEnvelopeDemoForm, TDemoForm)
public:
  explicit TEnvelopeDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSignalDecimator* SignalDecimator1;
  TSignalIncBuffer* SignalIncBuffer1;
  TSignalIncBuffer* SignalIncBuffer2;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignalChart* SignalChart1;
};

inline const TFormClassRegistration<TEnvelopeDemoForm> EnvelopeDemoFormRegistration{"TEnvelopeDemoForm"};
