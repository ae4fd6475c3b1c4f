#pragma once
// TSignalIn, the recorder of unit AudioSignal (code in SignalIn.cpp, the monitor copy in
// AudioMonitor.cpp, the trigger in AudioTrigger.cpp).

#include "components/AudioSignalBase.h"

#include <array>

// Records: each buffer the device fills becomes one block of Data; the recorder fires
// OnBufferFilled and (while AutoPull) pulls its Input, the far end of the chain that starts here.
// A buffer that OnBufferFilled or the chain refuses (answer false) is not requeued, so recording
// ends when the queued buffers are used up; the chain still gets a buffer the handler refused.
//
// Recording into a file: the recorder's Input is the far end of its chain, here the writer, and
// the writer's Input is the recorder:
//   TSignalIn rec(nullptr);
//   TSignalWrite writer(nullptr);
//   writer.SetFileName("take.wav");  // with writer.SetPrecision(prSmallInt): 16-bit samples
//   writer.SetInput(&rec);            // the writer takes each recorded block
//   rec.SetInput(&writer);            // each buffer pulls the writer
//   rec.Start();                      // rec.StopGracefully() ends it; writer.CloseFile() after OnStop
// Raises "Buffer not ready!" (a pull outside a buffer message), "Wave Input
// device is already open", "Audio format not supported by the specified device.", "Error starting
// wave record: " + the device's text, and the device's texts.
//
// Samples: 8 bits give -128 .. 127 (the unsigned byte less 128), 16 and 32 bits their signed value.
//
// Choices:
// - A recorded buffer is the one the device handed back (not the ring's next index), so a refused
//   buffer never shifts the ones after it; requeueing takes the ring's next index, which keeps the
//   slots in recording order for the monitor.
// - Active is taken after the requeue, so an accepted buffer keeps the run going even when it was
//   the last one in the device; a requeue that fails with nothing left in the device ends the run.
// - The trigger's search keeps away from samples the monitor would not copy (see TAudioSignal), and
//   a peak trigger whose window is not complete yet is found again from its level crossing.
// - The trigger keeps AutoTriggerLag away from the oldest samples of the ring, but at most half of
//   what the ring holds (NumBuffers x BufferSize of audio): a longer lag could never let it fire.
//   With 16-bit stereo at 44.1 kHz and 4 buffers of 8192 bytes the ring holds 186 ms, so the
//   default 200 ms acts as 93 ms. AutoTriggerLag keeps the value set.
// - With tpAfter the window starts one sample before the one that crossed the level (it holds the
//   last sample on the near side of the level); tpUser counts UserPosition from that sample too.
// - ConvergeToMaximum and ConvergeToMinimum answer false for a signal of fewer than 3 samples.
//
// Published, after TAudioSignal's: BufferSize (8192), UsesInputs, Input, AutoTriggerLag (200,
// 0 .. 500), OnBufferFilled.
class TSignalIn : public TAudioSignal {
  ZUNDRA_CLASS(TSignalIn, TAudioSignal)
public:
  explicit TSignalIn(TComponent* AOwner);
  ~TSignalIn() override;

  int AutoTriggerLag() const { return FAutoTriggerLag; }
  void SetAutoTriggerLag(int Value);
  TBufferInEvent OnBufferFilled;

  void Start() override;
  void StopAtOnce() override;
  void StopGracefully() override;
  int64_t ElapsedSamples() override;
  // The latest recorded samples. Raises "(Channel = chRight) and (not Stereo)" and
  // "not CheckRange(0,Channel,1)".
  void InternalMonitorData(TSignal* Signal, TChannel Channel) override;
  // Update itself: a pull from downstream always converts the buffer in hand.
  bool InternalPull() override;
  // Converts the buffer in hand into Data.
  bool InternalUpdate() override;
  // Nothing: the upstream walk stops here.
  void MakeDirty() override {}

  // ---- Trigger (AudioTrigger.cpp) ----
  // Searches the newly recorded samples of TriggerChannel for the level condition and copies the
  // window placed by Position around the trigger into Left and Right; answers whether it copied.
  // With t the sample that met the condition and n the trigger signal's Length, the window starts
  // at t - 1 (tpAfter: one sample before the crossing), t - n + 1 (tpBefore: it ends at t),
  // t - n div 2 (tpCenter) or t - 1 - UserPosition (tpUser). Raises "TriggerChannel = nil".
  bool Trigger(TSignal* Left, TSignal* Right, TChannel TriggerChannel, float UpperLevel, float LowerLevel,
               int UserPosition, TTriggerPosition Position, TTriggerMode Mode, TTrigger TriggerType);
  // Climbs from Index to a strict local maximum (minimum) of Signal's Data.
  bool ConvergeToMaximum(TSignal* Signal, int& Index);
  bool ConvergeToMinimum(TSignal* Signal, int& Index);
  void ResetTrigger();
  void ResetTriggerCount();
  void ResetCatchUps();
  int TriggerCount(TChannel Channel) const { return FTriggerCount[ChannelIndex(Channel)]; }
  int CatchUps(TChannel Channel) const { return FCatchUps[ChannelIndex(Channel)]; }

  // The device filled a buffer (the receiver's BufferFinished).
  void BufferFinished(TWaveHeader* Header);

protected:
  // Hands Bytes bytes at Data to the chain; answers whether the buffer is accepted.
  virtual bool ProcessBuffer(uint8_t* Data, int Bytes);
  virtual void CloseWaveDevice();
  virtual void Setup();

private:
  static size_t ChannelIndex(TChannel Channel);
  void StartIt();
  void QueueBuffer();
  void ClearTrigger();
  // The first absolute sample the trigger may search from at Mark.
  int64_t TriggerLimit(int64_t Mark) const;

  int FAutoTriggerLag = 200;
  std::unique_ptr<TWaveIn> FDevice;
  std::shared_ptr<TCallBackWin> FCallbackWin;
  std::array<int64_t, 2> FSearchedUpTo{};
  std::array<bool, 2> FTriggered{};
  std::array<int, 2> FTriggerCount{};
  std::array<int, 2> FCatchUps{};
  int FTriggerIndex = 0;
};

// The recorder's receiver.
class TCallBackWinIn : public TCallBackWin {
public:
  void WaveOpenIn();
  void WaveCloseIn();
  void BufferFinished(TWaveHeader* Header);
};
