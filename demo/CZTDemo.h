/*
 * A form whose three edits set the band that the spectrum analyzer's chirp z-transform computes; a
 * change to start or width runs on through the later handlers, so the step is recomputed each
 * time.
 */
#pragma once
// Chirp-Z-transform demo: a narrow band of the spectrum computed with many lines.

#include "demo/DemoForm.h"

class TSignalRead;
class TSpectrumAnalyzer;
class TZundraFloatEdit;

class TCZTDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TCZTDemoForm, TDemoForm)
public:
  explicit TCZTDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalRead* SignalRead1;
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TZundraFloatEdit* CZTStartEdit;
  TZundraFloatEdit* CZTBWEdit;
  TZundraFloatEdit* CZTLinesEdit;

  void CZTStartEditChange();
  void CZTBWEditChange();
  // The step is the band width over the line count: for example, 1000 Hz over 500 lines gives 2
  // Hz. The analyzer then updates.
  void CZTLinesEditChange();
};

inline const TFormClassRegistration<TCZTDemoForm> CZTDemoFormRegistration{"TCZTDemoForm"};
