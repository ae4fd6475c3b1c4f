// TAudioSignal: format, buffers, running state, events.

#include "components/AudioSignalBase.h"

#include "core/ScalarMath.h"

#include <algorithm>
#include <new>

// Overlapping and MonitorFreq are published with setters that do nothing, so loading a stored
// value leaves the computed figures alone.
ZUNDRA_PUBLISH(TAudioSignal) {
  P.Prop("MonitorAggressiveness", &TAudioSignal::MonitorAggressiveness, &TAudioSignal::SetMonitorAggressiveness)
      .Default(0);
  P.Prop("AutoPull", &TAudioSignal::AutoPull, &TAudioSignal::SetAutoPull).Default(true);
  P.Prop("NumBuffers", &TAudioSignal::NumBuffers, &TAudioSignal::SetNumBuffers).Default(4);
  P.Prop("Stereo", &TAudioSignal::Stereo, &TAudioSignal::SetStereo).Default(false);
  P.Prop("Quantization", &TAudioSignal::Quantization, &TAudioSignal::SetBits).Default(16);
  P.Prop("WaveDevice", &TAudioSignal::WaveDevice, &TAudioSignal::SetWaveDevice).Default(-1);
  P.Prop("OnStart", &TAudioSignal::OnStart);
  P.Prop("OnStop", &TAudioSignal::OnStop);
  P.Prop("Overlapping", &TAudioSignal::Overlapping, &TAudioSignal::SetOverlapping);
  P.Prop("MonitorFreq", &TAudioSignal::MonitorFreq, &TAudioSignal::SetMonitorFreq);
}

TAudioSignal::TAudioSignal(TComponent* AOwner) : TSignal(AOwner), FBlock(std::make_unique<TSignal>(nullptr)) {
  SetActive(false);
  FBlock->SetUsesInputs(false);
  FFormat = TWaveFormat{};
  // The fields are set before MakeFormatConsistent: 16 bits and one channel give BlockAlign 2 and
  // FBufferSize 8192 from the requested 8192; AllocateBuffers then makes four buffers of 8192 +
  // 128 bytes.
  FFormat.BitsPerSample = 16;
  FFormat.Channels = 1;
  TSignal::SetChannelCount(1);
  SetSamplingFrequency(44100);
  MakeFormatConsistent();
  AllocateBuffers();
}

TAudioSignal::~TAudioSignal() {
  // Receivers can outlive the component while they wait for the device's close message; clearing
  // Owner lets them drop later messages.
  for (const auto& w : FReceivers) w->Owner = nullptr;
}

void TAudioSignal::CheckIdle() const {
  if (Active()) ERaise("Active = True!");
}

void TAudioSignal::SetMonitorAggressiveness(int Value) { FMonitorAggressiveness = std::clamp(Value, 0, 500); }

void TAudioSignal::SetNumBuffers(int Value) {
  CheckIdle();
  if (Value == FNumBuffers) return;
  // The device may still be using the old buffers, so it is released before they are replaced. The
  // clamp turns 30 into 24 and 1 into 2.
  ReleaseDevice();
  FNumBuffers = std::clamp(Value, 2, MaxBuffers);
  AllocateBuffers();
}

void TAudioSignal::SetBufferSize(int Bytes) {
  CheckIdle();
  if (Bytes == FRequestedSize) return;
  ReleaseDevice();
  // SetBufferSize(100) requests 512 bytes. A block align of 4 keeps 512 effective bytes, and a
  // block align of 6 gives 510.
  FRequestedSize = std::max(Bytes, 512);
  MakeFormatConsistent();
  AllocateBuffers();
}

void TAudioSignal::SetStereo(bool Value) {
  CheckIdle();
  FFormat.Channels = Value ? 2 : 1;
  TSignal::SetChannelCount(FFormat.Channels);
  MakeFormatConsistent();
}

void TAudioSignal::SetBits(int Value) {
  CheckIdle();
  // Out-of-range values are clamped to fit the 16-bit field; unsupported sizes are stored and left
  // for Start to refuse.
  FFormat.BitsPerSample = static_cast<uint16_t>(std::clamp(Value, 0, 0xFFFF));
  MakeFormatConsistent();
}

void TAudioSignal::SetChannelCount(int Value) {
  if (Value == ChannelCount()) return;
  TSignal::SetChannelCount(Value);
  // Any count other than 2 makes SetStereo(false), so a request of 3 channels ends at 1.
  SetStereo(Value == 2);
}

void TAudioSignal::SetSamplingFrequency(double Value) {
  if (Value == SamplingFrequency()) return;
  TSignal::SetSamplingFrequency(Value);
  // The frequency is rounded, so 44099.6 gives 44100; negative values give 0.
  FFormat.SamplesPerSec = static_cast<uint32_t>(std::max<int64_t>(0, RoundToInt64(Value)));
  MakeFormatConsistent();
}

void TAudioSignal::MakeFormatConsistent() {
  // The division comes first, so 12 bits counts as 1 byte per sample and fewer than 8 bits gives
  // BlockAlign 0, which makes FBufferSize and BufferSamples 0.
  FFormat.BlockAlign = static_cast<uint16_t>(FFormat.BitsPerSample / 8 * FFormat.Channels);
  FFormat.AvgBytesPerSec = FFormat.BlockAlign * FFormat.SamplesPerSec;
  FBufferSize = FFormat.BlockAlign ? FRequestedSize - FRequestedSize % FFormat.BlockAlign : 0;
}

// The requested size bounds every effective size, so the buffers need not follow a change of the
// block align; the 128 spare bytes cover the alignment.
void TAudioSignal::AllocateBuffers() {
  // The new buffers are built in a fresh vector and moved in only after all of them are allocated,
  // so a bad_alloc leaves the old ring in place; the () zero-fills each buffer.
  std::vector<TPcmBuffer> fresh(static_cast<size_t>(FNumBuffers));
  const size_t bytes = static_cast<size_t>(FRequestedSize) + 128;
  try {
    for (TPcmBuffer& b : fresh) {
      b.Raw.reset(new uint8_t[bytes]());
      const auto address = reinterpret_cast<uintptr_t>(b.Raw.get());
      // An address already on a 32-byte boundary moves a full 32 bytes, so the offset is 1 to 32
      // and stays inside the 128 spare bytes; for example, address % 32 = 8 gives +24.
      b.Data = b.Raw.get() + (32 - address % 32);
    }
  } catch (const std::bad_alloc&) {
    ERaise("Error allocating wave buffer memory!");
  }
  FBuffers = std::move(fresh);
  // The headers pointed into the old buffers, so they are cleared until InitHeaders fills them
  // again.
  FHeaders = {};
}

int TAudioSignal::BufferSamples() const {
  const int frame = SampleBytes() * FFormat.Channels;
  // For example, 8192 bytes of 16-bit stereo is a frame of 4 bytes, which gives 2048 samples per
  // channel.
  return frame > 0 ? FBufferSize / frame : 0;
}

void TAudioSignal::InitHeaders() {
  for (int i = 0; i < FNumBuffers; ++i) {
    TWaveHeader& h = FHeaders[static_cast<size_t>(i)];
    h = TWaveHeader{};
    h.Data = BufferData(i);
    h.BufferLength = static_cast<uint32_t>(FBufferSize);
    h.User = static_cast<uintptr_t>(i);
  }
}

// The search matches by address; a header from outside this ring gives -1.
int TAudioSignal::IndexOf(const TWaveHeader* Header) const {
  for (int i = 0; i < FNumBuffers; ++i)
    if (Header == &FHeaders[static_cast<size_t>(i)]) return i;
  return -1;
}

bool TAudioSignal::Update() {
  try {
    return TSignal::Update();
  } catch (...) {
    // Stopping before the rethrow keeps the device from streaming on after a failed update.
    StopAtOnce();
    throw;
  }
}

int64_t TAudioSignal::ElapsedOf(TWaveDevice* Device) {
  if (!Active() || !Device) return 0;
  int64_t position = 0;
  // A failed read and a position of 0 both give 0, with no allowance added.
  if (Device->Position(position) != wrNoError || position == 0) return 0;
  // For example, an aggressiveness of 100 ms at 44100 Hz adds 4410 samples.
  return position + TruncToInt64(FMonitorAggressiveness * SamplingFrequency() / 1000.0);
}

double TAudioSignal::ElapsedTime() {
  const double fs = SamplingFrequency();
  if (!Active() || !(fs > 0)) return 0;
  const int64_t samples = ElapsedSamples();
  // When the samples come from ElapsedOf, this removes the truncated allowance and adds the exact
  // one instead: 7 ms at 44100 Hz removes 308 samples and adds 0.007 s.
  const int64_t allowance = samples ? TruncToInt64(FMonitorAggressiveness * fs / 1000.0) : 0;
  return static_cast<double>(samples - allowance) / fs + FMonitorAggressiveness / 1000.0;
}

int TAudioSignal::RecomendedBufferSize() const {
  // Stereo 16-bit at 44100 Hz gives 35280 bytes for 200 ms, which is then passed to LargestExp2.
  return LargestExp2(TruncToInt(ChannelCount() * SampleBytes() * SamplingFrequency() * 0.2));
}

int TAudioSignal::RecomendedBufferLength() const {
  return LargestExp2(TruncToInt(ChannelCount() * SamplingFrequency() * 0.2));
}

void TAudioSignal::ReportOpen(TCallBackWin* Win) {
  Fire(OnStart, Win);
}

void TAudioSignal::ReportClose(TCallBackWin* Win) {
  ForgetReceiver(Win);
  Fire(OnStop, Win);
}

void TAudioSignal::ForgetReceiver(TCallBackWin* Win) {
  // Every entry that points at Win is removed; a Win that is not in the list changes nothing.
  std::erase_if(FReceivers, [Win](const auto& w) { return w.get() == Win; });
}
