#pragma once
// TAudioSignal, the base of the sound-card components of unit AudioSignal (code in
// AudioSignalBase.cpp, the monitor copy in AudioMonitor.cpp): the PCM format, the ring of device
// buffers, the running state and the monitor.
//
// The device's messages (opened, buffer played or recorded, closed) are queued by its I/O thread
// for the main thread (platform/vcl/MainThread.h: in a Qt program the application object's event
// loop runs them, in a program without one CheckSynchronize of platform/vcl/MainThreadCalls.h), so
// every handler, pull and conversion runs on the main thread. Without a main-thread queue (a plain
// QApplication is none) Start raises NoMainThreadWaveText of platform/mm/WaveDevices.h and nothing
// opens. A per-run receiver (TCallBackWinOut / TCallBackWinIn) takes the
// messages; those that arrive after the component is gone are dropped.
//
// Choices:
// - Any owner (or none) will do: the receivers are plain objects. OnStart and
//   OnStop get the receiver as Sender. OnStop fires when the device reports that it has closed.
// - Quantizations other than 8, 16 and 32 bits are stored, but Start refuses them with "Audio
//   format not supported by the specified device.", so they are never converted or monitored.
// - The monitor copy takes only samples that are complete and recorded since Start: never any of
//   the buffer slot the device is filling, never any from before Start. What is missing is left 0.
//   Overlapping and MonitorFreq are updated only between different marks and for a non-empty copy.
//
// Published, after TSignal's, in this order (in brackets the declared default, not stored while
// equal): MonitorAggressiveness (0, 0 .. 500), AutoPull (true), NumBuffers (4, 2 .. 24), Stereo
// (false), Quantization (16), WaveDevice (-1), OnStart, OnStop, Overlapping, MonitorFreq
// (read-only results; writes are ignored).

#include "components/Wavoras.h"
#include "platform/mm/WaveDevices.h"
#include "routines/SignalUtils.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

ZUNDRA_ENUM(TTrigger, trNone, trSingle, trAuto)
ZUNDRA_ENUM(TTriggerMode, trCrossing, trAboveBelow, trPeak)
ZUNDRA_ENUM(TTriggerPosition, tpAfter, tpBefore, tpCenter, tpUser)

// The recorder's buffer event: answers whether the buffer is accepted (requeued).
using TBufferInEvent = std::function<bool()>;
// The player's fill event: fills up to Samples samples per channel of the buffer in hand, may lower
// Samples, answers whether the buffer holds data to play.
using TBufferOutEvent = std::function<bool(int& Samples)>;

class TAudioSignal;

// The receiver of one run's device messages, kept until its device reports the close.
class TCallBackWin : public TObject {
public:
  TAudioSignal* Owner = nullptr;  // nil once the component is gone
  bool Closing = false;           // the run has ended: buffer messages are ignored, the close still counts
};

class TAudioSignal : public TSignal {
  ZUNDRA_CLASS(TAudioSignal, TSignal)
public:
  explicit TAudioSignal(TComponent* AOwner);
  ~TAudioSignal() override;

  // ---- Format and buffers; the setters raise "Active = True!" while Active ----
  int MonitorAggressiveness() const { return FMonitorAggressiveness; }
  void SetMonitorAggressiveness(int Value);
  bool AutoPull() const { return FAutoPull; }
  void SetAutoPull(bool Value) { FAutoPull = Value; }
  int NumBuffers() const { return FNumBuffers; }
  // Clamped to 2 .. 24; reallocates the buffers.
  void SetNumBuffers(int Value);
  bool Stereo() const { return FFormat.Channels == 2; }
  void SetStereo(bool Value);
  int Quantization() const { return FFormat.BitsPerSample; }
  // Bits per sample; the buffers stay.
  void SetBits(int Value);
  int WaveDevice() const { return FWaveDevice; }
  void SetWaveDevice(int Value) { FWaveDevice = Value; }
  // The effective buffer size in bytes: the requested size less its remainder by the block align.
  int BufferSize() const { return FBufferSize; }
  // Requested size := max(Bytes, 512); reallocates the buffers.
  void SetBufferSize(int Bytes);
  const TWaveFormat& Format() const { return FFormat; }

  TNotifyEvent OnStart;
  TNotifyEvent OnStop;

  float Overlapping() const { return FOverlapping; }
  void SetOverlapping(float) {}
  float MonitorFreq() const { return FMonitorFreq; }
  void SetMonitorFreq(float) {}

  // Any count other than 2 ends as one channel (Stereo follows).
  void SetChannelCount(int Value) override;
  // Samples per second := round(Value).
  void SetSamplingFrequency(double Value) override;
  // The update of the pull framework; on a failure the device stops at once, then it propagates.
  bool Update() override;

  // ---- Running ----
  // Opens the device and starts streaming; raises the messages of the class comment and the
  // device's text.
  virtual void Start() = 0;
  // Stops now: every buffer comes back unused and the device closes.
  virtual void StopAtOnce() {}
  // Stops refilling; the run ends when the queued buffers have come back.
  virtual void StopGracefully() {}
  // While Active, the device position in samples (0 when it fails); a non-zero position gets the
  // latency allowance trunc(MonitorAggressiveness x SamplingFrequency / 1000) added. 0 when idle.
  virtual int64_t ElapsedSamples() = 0;
  // While Active, the position in seconds plus MonitorAggressiveness / 1000; else 0.
  double ElapsedTime();
  // LargestExp2 of the bytes (samples) of about 200 ms.
  int RecomendedBufferSize() const;
  int RecomendedBufferLength() const;

  // ---- Monitor (AudioMonitor.cpp) ----
  // Mark, then copies the channels into Left and Right (either may be nil).
  virtual void MonitorData(TSignal* Left, TSignal* Right);
  // Mark := ElapsedSamples.
  virtual void Mark();
  // Fills Signal with Signal.Length samples of Channel around the mark.
  virtual void InternalMonitorData(TSignal* Signal, TChannel Channel) = 0;

  // For the receivers: OnStart and OnStop with the receiver as Sender (after the close the
  // receiver is let go).
  void ReportOpen(TCallBackWin* Win);
  void ReportClose(TCallBackWin* Win);

protected:
  static constexpr int MaxBuffers = 24;

  // Raises "Active = True!" while Active.
  void CheckIdle() const;
  // Lets go of a device still using the buffers before they change (the player's playing tail).
  virtual void ReleaseDevice() {}
  void MakeFormatConsistent();
  void AllocateBuffers();
  // Bytes per sample (0 for fewer than 8 bits) and samples per channel in one buffer (0 when none).
  int SampleBytes() const { return FFormat.BitsPerSample / 8; }
  int BufferSamples() const;
  // Initializes the headers of the ring for the device.
  void InitHeaders();
  // The ring index of a header of ours, or -1.
  int IndexOf(const TWaveHeader* Header) const;
  uint8_t* BufferData(int Index) const { return FBuffers[static_cast<size_t>(Index)].Data; }
  // The device position with the latency allowance, for ElapsedSamples.
  int64_t ElapsedOf(TWaveDevice* Device);
  // Lets go of a receiver whose device never opened.
  void ForgetReceiver(TCallBackWin* Win);
  // A new receiver for this component, kept until its device has reported the close.
  template <class W>
  std::shared_ptr<W> NewReceiver() {
    auto w = std::make_shared<W>();
    w->Owner = this;
    FReceivers.push_back(w);
    return w;
  }
  // Monitor helpers (AudioMonitor.cpp): the mark, the overlap figures and the sample reader.
  void ClearMonitor();
  void UpdateOverlap(int N);
  // Copies Count samples of channel C from PCM slot Slot, from sample Offset on, into Dst.
  void CopySlot(double* Dst, int Slot, int Offset, int Count, int C) const;
  // The channel the copy takes (mono: always chLeft); raises "not CheckRange(0,Channel,1)".
  int CopiedChannel(TChannel Channel) const;

  struct TPcmBuffer {
    std::unique_ptr<uint8_t[]> Raw;
    uint8_t* Data = nullptr;  // Raw rounded up to 32 bytes
  };

  TWaveFormat FFormat;
  int FRequestedSize = 8192;
  int FBufferSize = 0;
  int FNumBuffers = 4;
  int FWaveDevice = WAVE_MAPPER;
  int FMonitorAggressiveness = 0;
  bool FAutoPull = true;
  std::array<TWaveHeader, MaxBuffers> FHeaders{};
  std::vector<TPcmBuffer> FBuffers;
  int FCurrent = 0;              // the ring index queued next
  bool FBufferReady = false;     // a buffer is in hand (FByteCount bytes at FDataAddress)
  int FByteCount = 0;
  uint8_t* FDataAddress = nullptr;
  bool FRunning = false;         // buffers are refilled or requeued
  int64_t FFilled = 0;           // buffers filled (accepted) since Start
  int64_t FDone = 0;             // buffers come back since Start
  int64_t FOutstanding = 0;
  std::unique_ptr<TSignal> FBlock;  // the trigger's search block
  int64_t FMark = 0;
  int64_t FPrevMark = 0;
  float FOverlapping = 0;
  float FMonitorFreq = 0;

private:
  std::vector<std::shared_ptr<TCallBackWin>> FReceivers;
};
