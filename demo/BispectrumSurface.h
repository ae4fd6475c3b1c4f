#pragma once
// Bicoherence surface demo: the whole bicoherence plane of a vibration signal as a surface.

#include "demo/DemoForm.h"

class QCheckBox;
class QLabel;
class TBiSpectrumAnalyzer;
class TSignalRead;
class TSurfaceSeries;

class TBiSpectrumSurfaceForm : public TDemoForm {
  ZUNDRA_CLASS(TBiSpectrumSurfaceForm, TDemoForm)
public:
  explicit TBiSpectrumSurfaceForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TBiSpectrumAnalyzer* BiSpectrumAnalyzer;
  TSignalChart* Chart1;
  TSurfaceSeries* Series1;
  QCheckBox* SingleLinesOnlyBox;
  QLabel* ProgressLabel;

  // Averages the bicoherence over the whole file and draws its surface.
  void Recalculate();

private:
  void DrawSurface();
};

inline const TFormClassRegistration<TBiSpectrumSurfaceForm> BiSpectrumSurfaceFormRegistration{"TBiSpectrumSurfaceForm"};
