#pragma once
// Monitor playback demo: a ".wav" file plays through the sound card while the timer copies the
// samples being played into a signal, whose spectrum and time signal the charts show 20 times a
// second, independently of the audio stream.
//
// Choices:
// - The player sends buffers of 30000 bytes: the reader's frame is sized so (15000 16-bit samples),
//   since the player takes its buffer size, channels and sampling frequency from its input.
// - Every file plays at its own level: the player stays at 16 bits, and the reader's ScaleFactor
//   takes the file's samples (8, 16, 24, 32 bits or float) to that scale; conversion truncates
//   toward zero (the player's Rounding), a float sample of 1 or more plays as 32767.
// - Opening a file while one plays stops the player at once; the new file starts from a call posted
//   when the device reports that it has closed, never from inside a device message, so no handler
//   waits for the device and the window never goes under one.
// - A player that cannot start (no sound card, a file it cannot read) shows why above the charts.

#include "demo/LiveDemo.h"

#include <string>

class QComboBox;
class QToolButton;
class TSignalOut;
class TSignalRead;

class TPlaybackDemoForm : public TLiveDemoForm {
  ZUNDRA_CLASS(TPlaybackDemoForm, TLiveDemoForm)
public:
  explicit TPlaybackDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);
  ~TPlaybackDemoForm() override;

  TSignalRead* SignalRead1;
  TSignalOut* SignalOut1;
  TSignal* Signal1;  // the monitor signal
  TSpectrumAnalyzer* SpectrumAnalyzer;
  TSpectrumChart* SpectrumChart;
  TSignalChart* SignalChart1;
  QComboBox* ChannelBox;
  QToolButton* OpenFileButton;

  // Asks for a ".wav" file and plays it.
  void OpenFileButtonClick();
  // Plays FileName from its start: at once when nothing plays, else once the playing file stopped.
  void Play(const std::string& FileName);
  // The file waiting for the player to stop; empty when none waits.
  const std::string& PendingFile() const { return FPendingFile; }

protected:
  // While the player runs: the monitor copy of the selected channel and the spectrum.
  void Tick() override;

private:
  void SignalOut1Stop();
  void StartPendingFile();

  std::string FPendingFile;
  bool FStopping = false;  // stopped for the pending file; its close is awaited
};

inline const TFormClassRegistration<TPlaybackDemoForm> PlaybackDemoFormRegistration{"TPlaybackDemoForm"};
