#pragma once
// Monitor recording demo: the sound card records 44.1 kHz stereo; the timer shows the latest
// samples of one channel and their spectrum, and "Record to file" writes the recording into a
// ".wav" file at the same time.
//
// Choices:
// - "Record to file" asks where to write, proposing the last file chosen, at first "test.wav" in
//   the user's data folder; cancelling leaves the box clear. Clearing the box closes the file, so
//   it is complete; checking it again asks again. The description names the file.
// - A recorder that cannot start shows why above the charts and tries again at the next tick.

#include "demo/LiveDemo.h"

#include <string>

class QCheckBox;
class QComboBox;
class TSignalIn;
class TSignalWrite;

class TMonitorDemoForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TMonitorDemoForm, TLiveDemoForm)
public:
  explicit TMonitorDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TMonitorDemoForm() override;

  TSignalIn* SignalIn1;
  TSignalWrite* SignalWrite1;
  TSignal* Signal1;  // the monitor signal
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignalChart* SignalChart1;
  QComboBox* ChannelBox;
  QCheckBox* RecordToFileBox;

  // The file "Record to file" writes (or proposes next).
  const std::string& RecordFile() const { return FRecordFile; }
  void RecordToFileBoxClick();

protected:
  // Starts the recorder when it is idle, copies the selected channel and computes its spectrum.
  void Tick() override;

private:
  void DescribeRecording();
  std::string FRecordFile;
};

inline const TFormClassRegistration<TMonitorDemoForm> MonitorDemoFormRegistration{"TMonitorDemoForm"};
