#pragma once
// Decimation/interpolation demo: a very narrow low-pass built from 32-fold decimation followed by
// 32-fold interpolation, compared with the unfiltered signal in one spectrum chart.

#include "demo/DemoForm.h"

#include <string>

class TSignalDecimator;
class TSignalInterpolator;
class TSignalRead;
class TSignalWrite;
class TSpectrumAnalyzer;

// Where the demo writes its file Name: in Folder when that folder exists and is writable, else in
// the user's cache folder (made when missing). Raises "Cannot create the folder <path>" when the
// cache folder cannot be made.
std::string DemoOutputFile(const std::string& Name, const std::string& Folder);

class TInterpolateDecimateForm : public TDemoForm {
  ZUNDRA_CLASS(TInterpolateDecimateForm, TDemoForm)
public:
  explicit TInterpolateDecimateForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSignalDecimator* SignalDecimator1;
  TSignalInterpolator* SignalInterpolator1;
  TSignalWrite* SignalWrite1;
  TSignalRead* SignalRead2;
  TSignalRead* SignalRead3;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumAnalyzer* SpectrumAnalyzer1;
  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* FilePositionEdit1;
  TZundraFloatEdit* FilePositionEdit2;

  void FilePositionEdit1Change();
  void FilePositionEdit2Change();
  void SpectrumAnalyzerParameterUpdate();

private:
  void FilterDemoSignal();
  void ShowSpectra();
};

inline const TFormClassRegistration<TInterpolateDecimateForm> InterpolateDecimateFormRegistration{
    "TInterpolateDecimateForm"};
