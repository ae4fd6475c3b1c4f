/*
 * Implements the fake wave devices. TFakeWaveOut and TFakeWaveIn forward every device call to a
 * TFakeWave of their own, which keeps the queued headers in a vector and hands them back only when
 * a test calls Complete or Reset. Construction makes the device the current one of its direction
 * and posts wmOpen. Complete, Reset and the close calls post wmData, wmDone or wmClose. The
 * process-wide TFakeWaveSetup is read at each query, open, start and queue call and decides which
 * of them fail.
 */
#include "platform/mm/FakeWave.h"

#include "platform/mm/WaveBackends.h"

#include <algorithm>
#include <cstring>

namespace {

// One slot per direction, returned by reference so the constructor can set it and the destructor
// clear it. Opening a second device of the same direction takes the slot over.
TFakeWave*& Current(bool Capture) {
  static TFakeWave* output = nullptr;
  static TFakeWave* input = nullptr;
  return Capture ? input : output;
}

class TFakeWaveOut : public TWaveOut {
public:
  TFakeWaveOut(const TWaveFormat& Format, TSharedWaveCallback Callback) : FFake(false, Format, std::move(Callback)) {}
  int Write(TWaveHeader* Header) override { return FFake.Queue(Header); }
  int Pause() override {
    FFake.SetPaused(true);
    return wrNoError;
  }
  int Restart() override {
    FFake.SetPaused(false);
    return wrNoError;
  }
  int Reset() override { return FFake.Reset(); }
  int Position(int64_t& Samples) override {
    Samples = FFake.GetPosition();
    return wrNoError;
  }
  int Close() override { return FFake.Close(); }
  void CloseWhenPlayed() override { FFake.CloseWhenPlayed(); }

private:
  TFakeWave FFake;
};

class TFakeWaveIn : public TWaveIn {
public:
  TFakeWaveIn(const TWaveFormat& Format, TSharedWaveCallback Callback) : FFake(true, Format, std::move(Callback)) {}
  int AddBuffer(TWaveHeader* Header) override { return FFake.Queue(Header); }
  int Start() override { return FFake.Start(); }
  int Reset() override { return FFake.Reset(); }
  int Position(int64_t& Samples) override {
    Samples = FFake.GetPosition();
    return wrNoError;
  }
  int Close() override { return FFake.Close(); }

private:
  TFakeWave FFake;
};

}  // namespace

TFakeWaveSetup& FakeWaveSetup() {
  static TFakeWaveSetup setup;
  return setup;
}

// Assigning a value-initialized setup restores the member defaults: every result 0, and
// QueueFailAfter -1.
void ResetFakeWaveSetup() { FakeWaveSetup() = TFakeWaveSetup{}; }

TFakeWave* TFakeWave::Output() { return Current(false); }
TFakeWave* TFakeWave::Input() { return Current(true); }

TFakeWave::TFakeWave(bool Capture, const TWaveFormat& Format, std::shared_ptr<const TWaveCallback> Callback)
    : FCapture(Capture), FFormat(Format), FCallback(std::move(Callback)) {
  Current(FCapture) = this;
  PostWaveMessage(FCallback, wmOpen);
}

TFakeWave::~TFakeWave() {
  // Clears the slot only while it still names this device, so a newer device of the same direction
  // stays current.
  if (Current(FCapture) == this) Current(FCapture) = nullptr;
}

int TFakeWave::Queue(TWaveHeader* Header) {
  // This check comes before the closed and failure checks, so a bad header answers wrInvalidParam
  // even on a closed device.
  if (!Header || !Header->Data || !(Header->Flags & whdrPrepared)) return wrInvalidParam;
  if (FClosed || FClosing) return wrInvalidHandle;
  const TFakeWaveSetup& setup = FakeWaveSetup();
  // With QueueFailAfter 2, the first two calls succeed and every later one answers QueueResult.
  // Failed calls are not counted, because FQueueCalls is raised only after this check.
  if (setup.QueueFailAfter >= 0 && FQueueCalls >= setup.QueueFailAfter) return setup.QueueResult;
  ++FQueueCalls;
  Header->Flags = (Header->Flags & ~whdrDone) | whdrInQueue;
  Header->BytesRecorded = 0;
  FQueue.push_back(Header);
  return wrNoError;
}

bool TFakeWave::Complete(std::span<const uint8_t> Bytes) {
  // A capture device hands nothing back until Start has succeeded; playback needs no start.
  if (FQueue.empty() || (FCapture && !FStarted)) return false;
  TWaveHeader* h = FQueue.front();
  FQueue.erase(FQueue.begin());
  uint32_t bytes = h->BufferLength;
  if (FCapture) {
    // Capture copies at most BufferLength bytes. With a 4096-byte buffer, 6000 given bytes record
    // 4096, and 100 given bytes record 100.
    bytes = static_cast<uint32_t>(std::min<size_t>(Bytes.size(), h->BufferLength));
    if (bytes > 0) std::memcpy(h->Data, Bytes.data(), bytes);
  } else {
    FPlayed.insert(FPlayed.end(), h->Data, h->Data + bytes);
  }
  // Position counts whole frames: 4096 bytes at BlockAlign 4 add 1024. A BlockAlign of 0 leaves
  // the position as it was.
  FPosition += FFormat.BlockAlign ? bytes / FFormat.BlockAlign : 0;
  Return(h, bytes);
  // A pending CloseWhenPlayed takes effect once the last queued buffer has come back.
  if (FClosing && FQueue.empty()) CloseNow();
  return true;
}

void TFakeWave::Return(TWaveHeader* Header, uint32_t Bytes) {
  Header->BytesRecorded = FCapture ? Bytes : 0;
  Header->Flags = (Header->Flags & ~whdrInQueue) | whdrDone;
  PostWaveMessage(FCallback, FCapture ? wmData : wmDone, Header);
}

int TFakeWave::Reset() {
  ++FResets;
  // Each queued buffer comes back with 0 bytes, in queue order, with its own message. A capture
  // device must be started again afterwards.
  for (TWaveHeader* h : FQueue) Return(h, 0);
  FQueue.clear();
  FPosition = 0;
  FStarted = false;
  return wrNoError;
}

int TFakeWave::Close() {
  // A second Close of a closed device succeeds without posting another wmClose.
  if (!FQueue.empty()) return wrStillPlaying;
  if (!FClosed) CloseNow();
  return wrNoError;
}

void TFakeWave::CloseWhenPlayed() {
  FClosing = true;
  // Setting FClosing also makes Queue refuse new buffers from now on.
  if (FQueue.empty() && !FClosed) CloseNow();
}

void TFakeWave::CloseNow() {
  FClosed = true;
  PostWaveMessage(FCallback, wmClose);
}

int TFakeWave::Start() {
  // A non-zero StartResult fails the call and leaves the device unstarted.
  if (FakeWaveSetup().StartResult != 0) return FakeWaveSetup().StartResult;
  FStarted = true;
  return wrNoError;
}

// The direction and format are ignored: every query answers the configured QueryResult.
int FakeWaveQuery(bool, const TWaveFormat&) { return FakeWaveSetup().QueryResult; }

int FakeWaveOutOpen(std::unique_ptr<TWaveOut>& Device, const TWaveFormat& Format, TSharedWaveCallback Callback) {
  // A failing open creates no device and leaves Device untouched.
  if (FakeWaveSetup().OpenResult != 0) return FakeWaveSetup().OpenResult;
  Device = std::make_unique<TFakeWaveOut>(Format, std::move(Callback));
  return wrNoError;
}

int FakeWaveInOpen(std::unique_ptr<TWaveIn>& Device, const TWaveFormat& Format, TSharedWaveCallback Callback) {
  if (FakeWaveSetup().OpenResult != 0) return FakeWaveSetup().OpenResult;
  Device = std::make_unique<TFakeWaveIn>(Format, std::move(Callback));
  return wrNoError;
}
