#pragma once
// The in-process fake wave device: opened through the device name FakeWaveDeviceName
// (WaveDevices.h), it plays and records nothing by itself. A test drives it from the main thread:
// it hands queued buffers back one by one (output: their bytes are kept as played; input: the test
// gives the recorded bytes), sets the position, and makes open, start and queue calls fail through
// FakeWaveSetup. Its messages go through the main-thread queue like a real device's.

#include "platform/mm/WaveDevices.h"

#include <cstdint>
#include <span>
#include <vector>

// Results the next fake devices give; all 0 (success) by default.
struct TFakeWaveSetup {
  int QueryResult = 0;
  int OpenResult = 0;
  int StartResult = 0;
  int QueueResult = 0;       // given by every queue call after QueueFailAfter successful ones
  int QueueFailAfter = -1;   // -1: queue calls never fail
};
// The process-wide setup (main thread only); ResetFakeWaveSetup puts the defaults back.
TFakeWaveSetup& FakeWaveSetup();
void ResetFakeWaveSetup();

// One open fake device.
class TFakeWave {
public:
  // The fake device of that direction opened last and not yet destroyed, or nullptr.
  static TFakeWave* Output();
  static TFakeWave* Input();

  const TWaveFormat& Format() const { return FFormat; }
  int Queued() const { return static_cast<int>(FQueue.size()); }
  bool Started() const { return FStarted; }
  bool Paused() const { return FPaused; }
  bool Closed() const { return FClosed; }
  int Resets() const { return FResets; }
  // Hands the oldest queued buffer back: output keeps its bytes as played; input copies Bytes (at
  // most the buffer's length) into it. The position advances by the buffer's frames. False when
  // nothing is queued.
  bool Complete(std::span<const uint8_t> Bytes = {});
  void SetPosition(int64_t Samples) { FPosition = Samples; }
  int64_t GetPosition() const { return FPosition; }
  // Every byte played so far, in order.
  const std::vector<uint8_t>& Played() const { return FPlayed; }

  // The device side (WaveDevices.h).
  TFakeWave(bool Capture, const TWaveFormat& Format, std::shared_ptr<const TWaveCallback> Callback);
  ~TFakeWave();
  int Queue(TWaveHeader* Header);
  int Reset();
  int Close();
  void CloseWhenPlayed();
  void SetPaused(bool Paused) { FPaused = Paused; }
  int Start();

private:
  void Return(TWaveHeader* Header, uint32_t Bytes);
  void CloseNow();

  const bool FCapture;
  const TWaveFormat FFormat;
  const std::shared_ptr<const TWaveCallback> FCallback;
  std::vector<TWaveHeader*> FQueue;
  std::vector<uint8_t> FPlayed;
  int64_t FPosition = 0;
  int FQueueCalls = 0;
  int FResets = 0;
  bool FStarted = false;
  bool FPaused = false;
  bool FClosing = false;
  bool FClosed = false;
};
