#pragma once
// TSignalOut, the player of unit AudioSignal (code in SignalOut.cpp, its monitor in AudioMonitor.cpp).

#include "components/AudioSignalBase.h"

// Plays its input chain: pulls Input once per device buffer (while AutoPull) and converts the block
// into PCM samples, or lets OnBufferFill fill the buffer. A refill that answers false ends the run:
// no buffer is filled after it, the device plays what is queued, Active stays on until the last
// buffer has played (so the monitor shows the whole sound, also of a file shorter than the ring),
// and then the device closes. A file reader as the source delivers its last, zero-padded frame
// with true and ends on the pull after it, so every frame of the file is played. Raises "Buffer not
// ready!" (a pull outside a refill), "BufferSize < Input.Length!", "Wave output device already
// open." (a Start while the device plays), "Audio format not supported by the specified device.",
// "There must be at least one filled buffer" (the first pull of the input chain answered the end of
// data: an empty input, or one that has just delivered its last block; or OnBufferFill refused the
// first buffer) and the device's texts.
//
// Playing a file:
//   TSignalRead reader(nullptr);
//   reader.SetFileName("take.wav");
//   reader.SetLength(2 * 2048);       // one buffer: 2048 frames of a stereo file
//   TSignalOut out(nullptr);
//   out.SetInput(&reader);            // Start takes the channels, rate and buffer size from it
//   out.Start();
//
// Choices:
// - Start queues only the buffers whose fill answered true, and stops filling at the first false.
// - A buffer the chain refused holds silence, so an OnBufferFill that keeps it never replays an
//   earlier buffer's audio.
// - 8-bit playback converts through a work buffer of the component: the input stays untouched.
// - A new Start, a change of the buffers and the destructor cut short a tail still playing.
// - A queue call that fails leaves the filled buffers it did not queue out of the count; with
//   nothing left in the device the run ends at once.
//
// Published, after TAudioSignal's: BufferSize (8192), Rounding (rnTrunc), Input, Paused (false),
// OnBufferFill.
class TSignalOut : public TAudioSignal {
  ZUNDRA_CLASS(TSignalOut, TAudioSignal)
public:
  explicit TSignalOut(TComponent* AOwner);
  ~TSignalOut() override;

  TRounding Rounding() const { return FRounding; }
  void SetRounding(TRounding Value) { FRounding = Value; }
  bool Paused() const { return FPaused; }
  // Stored; while Active the device is paused or restarted.
  void SetPaused(bool Value);
  TBufferOutEvent OnBufferFill;

  void Start() override;
  void StopAtOnce() override;
  void StopGracefully() override;
  int64_t ElapsedSamples() override;
  // The samples being heard: from the mark (the device's position) on, through the buffers queued
  // and not yet played; what the ring does not hold is left 0. Copies while a buffer is
  // outstanding. Raises "<Name>: InternalMonitorData: Signal.Length = 0!".
  void InternalMonitorData(TSignal* Signal, TChannel Channel) override;
  // Converts Input.Data into the buffer in hand.
  bool InternalUpdate() override;

  // The device played a buffer (the receiver's BufferDone).
  void BufferDone();

protected:
  // Fills buffer Index of Size bytes; answers whether it holds data to play.
  virtual bool ReadBuffer(int Index, int Size);
  virtual void CloseWaveDevice();
  // Opens the device and fills the buffers; answers how many were filled.
  virtual int Setup();
  // Cuts a tail still playing.
  void ReleaseDevice() override;

private:
  void StartIt(int Filled);
  // Fills Size bytes of buffer Index with the format's silence.
  void FillSilence(int Index, int Size);
  // Queues the buffer at the ring index; on a failure Unqueued filled buffers (this one and those
  // behind it) stay out of the device.
  void QueueBuffer(int Unqueued);

  TRounding FRounding = rnTrunc;
  bool FPaused = false;
  bool FFirstPull = false;
  bool FFirstPullResult = false;
  std::unique_ptr<TWaveOut> FDevice;    // open while running
  std::unique_ptr<TWaveOut> FDraining;  // closed by us, still playing its tail
  std::shared_ptr<TCallBackWin> FCallbackWin;
  std::vector<double> FWork;            // 8-bit conversion
};

// The player's receiver.
class TCallBackWinOut : public TCallBackWin {
public:
  void WaveOpen();
  void WaveClose();
  void BufferDone();
};
