/*
 * Declares the generator demo form: SignalGenerator1 feeds both SpectrumAnalyzer and SignalChart,
 * and edits made in SignalGeneratorDialog1 reach SignalGeneratorParameterUpdate through the
 * generator's OnParameterUpdate.
 */
#pragma once
// Signal generator demo: a formula generator feeding a spectrum and a time chart.

#include "demo/DemoForm.h"

class TSignalGenerator;
class TSignalGeneratorDialog;
class TSpectrumAnalyzer;

class TGeneratorDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TGeneratorDemoForm, TDemoForm)
public:
  explicit TGeneratorDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalGenerator* SignalGenerator1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignalChart* SignalChart;
  TSignalGeneratorDialog* SignalGeneratorDialog1;
  // Opened by the "Signal chart" button; the inherited ChartEditButton edits the spectrum chart.
  TChartEditor* SignalChartEditor;

  void GeneratorButtonClick();
  // Pulls the analyzer, which computes a new generator block and its spectrum.
  void SignalGeneratorParameterUpdate();
};

inline const TFormClassRegistration<TGeneratorDemoForm> GeneratorDemoFormRegistration{"TGeneratorDemoForm"};
