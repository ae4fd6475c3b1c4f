#pragma once
// Signal browsing demo: the overview of a long .wav file, built on a worker thread.

#include "demo/DemoForm.h"

class QCheckBox;
class QComboBox;
class QToolButton;
class TSignal;
class TSignalBrowse;
class TSignalHighLowSeries;
class TVec;
class TZundraPositionPanel;

// Draws Data as high-low bands into Series: the even-indexed values are the highs, the odd-indexed
// ones the lows, pair j at X0 + j Step. With PixelReduce the values are first reduced to the chart's
// width in pixels (Step scaled to match). Raises "Series is not THighLowSeries".
void DrawHighLow(TVec* Data, TChartSeries* Series, bool PixelReduce, double Step, double X0);

class TBrowseDemoForm : public TDemoForm {
  ZUNDRA_CLASS(TBrowseDemoForm, TDemoForm)
public:
  explicit TBrowseDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  TSignalBrowse* SignalBrowse1;
  TSignal* Signal1;
  TSignalChart* SignalChart1;
  TSignalHighLowSeries* Series1;
  QToolButton* OpenFileButton;
  QComboBox* ChannelBox;
  QCheckBox* ThreadedBox;
  TZundraPositionPanel* PositionPanel;

  void OpenFileButtonClick();
  // Draws the channel chosen in ChannelBox of what the browser holds.
  void Draw();

private:
  void ShowProgress(double Percent);
};

inline const TFormClassRegistration<TBrowseDemoForm> BrowseDemoFormRegistration{"TBrowseDemoForm"};
