#pragma once
// Bicoherence grid demo: the bicoherence plane of a vibration signal as a colour grid.

#include "demo/DemoForm.h"

#include <memory>

class QCheckBox;
class QLabel;
class TBiSpectrumAnalyzer;
class TSignalRead;
class TZundra;
class TZundraGridSeries;

class TBiSpectrumGridForm : public TDemoForm {
  ZUNDRA_CLASS(TBiSpectrumGridForm, TDemoForm)
public:
  explicit TBiSpectrumGridForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TBiSpectrumGridForm() override;

  TSignalRead* SignalRead1;
  TBiSpectrumAnalyzer* BiSpectrumAnalyzer;
  TSignalChart* Chart1;
  TZundraGridSeries* Series1;
  QCheckBox* SingleLinesOnlyBox;
  QLabel* ProgressLabel;
  // The plane shown: row r is the line at r df, counted from the bottom.
  TZundra* Matrix() const { return FMatrix.get(); }

  // Averages the bicoherence over the whole file and shows the plane.
  void Recalculate();

private:
  std::unique_ptr<TZundra> FMatrix;
};

inline const TFormClassRegistration<TBiSpectrumGridForm> BiSpectrumGridFormRegistration{"TBiSpectrumGridForm"};
