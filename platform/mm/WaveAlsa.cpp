// The ALSA wave devices: a non-blocking PCM handle, a queue of the caller's buffers and one I/O
// thread that moves the samples between them. Every PCM call runs under the device's lock; the
// thread waits outside it, in poll() on the PCM's descriptors and a wake-up eventfd.
//
// A played buffer comes back when the device has played it, not when its samples have gone into
// the device's ring: the thread keeps the frame count at its end and hands it back once the frames
// written less the device's delay (the frames it still holds) have passed it.

#include "platform/mm/WaveBackends.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// ALSA reports its errors through the return codes too; its own printing to stderr stays off.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaError); });
}

snd_pcm_format_t AlsaFormat(const TWaveFormat& Format) {
  switch (Format.BitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    default: return SND_PCM_FORMAT_S32_LE;
  }
}

// Interleaved access, the format, one period of PeriodFrames and room for two; answers
// wrBadFormat when the device refuses the format.
int Configure(snd_pcm_t* Pcm, const TWaveFormat& Format, snd_pcm_uframes_t PeriodFrames) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(Pcm, hw) < 0) return wrBadFormat;
  if (snd_pcm_hw_params_set_access(Pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(Pcm, hw, AlsaFormat(Format)) < 0 ||
      snd_pcm_hw_params_set_channels(Pcm, hw, Format.Channels) < 0 ||
      snd_pcm_hw_params_set_rate(Pcm, hw, Format.SamplesPerSec, 0) < 0)
    return wrBadFormat;
  snd_pcm_uframes_t period = PeriodFrames;
  int dir = 0;
  snd_pcm_hw_params_set_period_size_near(Pcm, hw, &period, &dir);
  snd_pcm_uframes_t buffer = 2 * period;
  snd_pcm_hw_params_set_buffer_size_near(Pcm, hw, &buffer);
  if (const int err = snd_pcm_hw_params(Pcm, hw); err < 0) return err;

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  snd_pcm_sw_params_current(Pcm, sw);
  snd_pcm_hw_params_get_period_size(hw, &period, &dir);
  snd_pcm_sw_params_set_avail_min(Pcm, sw, period);
  snd_pcm_sw_params_set_start_threshold(Pcm, sw, period);  // playback starts with its first buffer
  return snd_pcm_sw_params(Pcm, sw);
}

int OpenPcm(snd_pcm_t*& Pcm, const std::string& Name, bool Capture, const TWaveFormat& Format,
            snd_pcm_uframes_t PeriodFrames) {
  SilenceAlsa();
  Pcm = nullptr;
  const snd_pcm_stream_t stream = Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  int err = snd_pcm_open(&Pcm, Name.c_str(), stream, SND_PCM_NONBLOCK);
  if (err == -EBUSY) return wrAllocated;
  if (err < 0) return err;
  err = Configure(Pcm, Format, PeriodFrames);
  if (err != 0) {
    snd_pcm_close(Pcm);
    Pcm = nullptr;
  }
  return err;
}

// The queue, the thread and the PCM handle of one open device, both directions.
class TAlsaStream {
public:
  TAlsaStream(snd_pcm_t* Pcm, bool Capture, const TWaveFormat& Format, TSharedWaveCallback Callback)
      : FPcm(Pcm), FCapture(Capture), FFrameBytes(Format.BlockAlign),
        FCallback(std::move(Callback)), FWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    const int count = snd_pcm_poll_descriptors_count(FPcm);
    FPcmFds.resize(static_cast<size_t>(std::max(count, 0)));
    if (count > 0) snd_pcm_poll_descriptors(FPcm, FPcmFds.data(), static_cast<unsigned>(count));
    PostWaveMessage(FCallback, wmOpen);
    FThread = std::thread([this] { Run(); });
  }

  ~TAlsaStream() {
    StopThread();
    if (FPcm) snd_pcm_close(FPcm);
    if (FWake >= 0) ::close(FWake);
  }

  int Queue(TWaveHeader* Header) {
    if (!Header || !Header->Data || !(Header->Flags & whdrPrepared)) return wrInvalidParam;
    {
      std::lock_guard lock(FLock);
      if (FFailure != 0) return FFailure;
      if (!FPcm) return wrInvalidHandle;
      Header->Flags = (Header->Flags & ~whdrDone) | whdrInQueue;
      Header->BytesRecorded = 0;
      FQueue.push_back(Header);
    }
    Wake();
    return wrNoError;
  }

  int Reset() {
    {
      std::lock_guard lock(FLock);
      if (FPcm) {
        snd_pcm_drop(FPcm);
        snd_pcm_prepare(FPcm);
      }
      FStarted = false;
      ReturnAll();
      FFrames = 0;
    }
    Wake();
    return wrNoError;
  }

  int Position(int64_t& Samples) {
    std::lock_guard lock(FLock);
    Samples = FCapture ? FFrames : PlayedFrames();
    return wrNoError;
  }

  int Close() {
    {
      std::lock_guard lock(FLock);
      if (!FQueue.empty() || !FSounding.empty()) return wrStillPlaying;
    }
    StopThread();
    if (FPcm) {
      snd_pcm_close(FPcm);
      FPcm = nullptr;
      PostWaveMessage(FCallback, wmClose);
    }
    return wrNoError;
  }

  void CloseWhenPlayed() {
    {
      std::lock_guard lock(FLock);
      FCloseWhenPlayed = true;
    }
    Wake();
  }

  int SetPaused(bool Paused) {
    std::lock_guard lock(FLock);
    FPaused = Paused;
    if (FPcm) {
      const snd_pcm_state_t state = snd_pcm_state(FPcm);
      if (Paused && state == SND_PCM_STATE_RUNNING && snd_pcm_pause(FPcm, 1) == 0) FHardwarePause = true;
      if (!Paused && FHardwarePause) snd_pcm_pause(FPcm, 0);
      if (!Paused) FHardwarePause = false;
    }
    Wake();
    return wrNoError;
  }

  int Start() {
    {
      std::lock_guard lock(FLock);
      if (!FPcm) return wrInvalidHandle;
      FStarted = true;
      if (const int err = snd_pcm_start(FPcm); err < 0 && snd_pcm_state(FPcm) != SND_PCM_STATE_RUNNING) return err;
    }
    Wake();
    return wrNoError;
  }

private:
  // What the thread does next: go on at once, wait for the PCM or the wake-up, or wait a while.
  enum TNext { nxAgain, nxPcm, nxWake, nxTick };

  void Run() {
    std::unique_lock lock(FLock);
    while (!FStop) {
      const TNext next = Step();
      if (next == nxAgain) continue;
      lock.unlock();
      Wait(next);
      lock.lock();
    }
  }

  TNext Step() {
    if (!FSounding.empty()) ReturnPlayed();
    if (FPcm && FFailure == 0 && !FQueue.empty() && !FPaused && (!FCapture || FStarted)) return Transfer();
    if (!FSounding.empty()) return AwaitPlayed();
    if (FCloseWhenPlayed && FQueue.empty() && FPcm) return Drain();
    return nxWake;
  }

  // Frames the device has played since open or reset: those written less those it still holds. A
  // device in underrun has played all; one whose delay cannot be read counts as having played all,
  // so that no buffer waits for it for ever.
  int64_t PlayedFrames() {
    if (!FPcm) return FFrames;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_state(FPcm) == SND_PCM_STATE_XRUN || snd_pcm_delay(FPcm, &delay) < 0) return FFrames;
    return std::max<int64_t>(0, FFrames - std::max<snd_pcm_sframes_t>(delay, 0));
  }

  // Hands back, in order, the written buffers that the device has played.
  void ReturnPlayed() {
    const int64_t played = PlayedFrames();
    while (!FSounding.empty() && FSounding.front().End <= played) {
      TWaveHeader* h = FSounding.front().Header;
      FSounding.pop_front();
      Finish(h, 0);
    }
  }

  // Nothing more to write now, buffers still to be heard: a ring filled below the start threshold
  // starts (nothing more may come to fill it), and the thread looks again in a while.
  TNext AwaitPlayed() {
    if (FPcm && FFailure == 0 && !FPaused && snd_pcm_state(FPcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(FPcm);
    return nxTick;
  }

  TNext Transfer() {
    TWaveHeader* h = FQueue.front();
    const uint32_t whole = h->BufferLength - h->BufferLength % FFrameBytes;
    const snd_pcm_uframes_t frames = (whole - FOffset) / FFrameBytes;
    if (frames == 0) {
      Complete();
      return nxAgain;
    }
    uint8_t* at = h->Data + FOffset;
    const snd_pcm_sframes_t n = FCapture ? snd_pcm_readi(FPcm, at, frames) : snd_pcm_writei(FPcm, at, frames);
    if (n > 0) {
      FOffset += static_cast<uint32_t>(n) * FFrameBytes;
      FFrames += n;
      if (FOffset >= whole) Complete();
      return nxAgain;
    }
    if (n == 0 || n == -EAGAIN) return nxPcm;
    if (n == -EPIPE || n == -ESTRPIPE) {  // under- or overrun: start again where we are
      snd_pcm_prepare(FPcm);
      if (FCapture) snd_pcm_start(FPcm);
      return nxAgain;
    }
    FFailure = static_cast<int>(n);  // the device is gone: every buffer comes back, new ones fail
    ReturnAll();
    return nxWake;
  }

  // Waits until the played tail has left the device, then closes it.
  TNext Drain() {
    const snd_pcm_state_t state = snd_pcm_state(FPcm);
    if (state == SND_PCM_STATE_PREPARED && FFrames > 0 && snd_pcm_start(FPcm) == 0) return nxAgain;
    snd_pcm_sframes_t delay = 0;
    if (state == SND_PCM_STATE_RUNNING && snd_pcm_delay(FPcm, &delay) == 0 && delay > 0) return nxTick;
    snd_pcm_close(FPcm);
    FPcm = nullptr;
    PostWaveMessage(FCallback, wmClose);
    return nxWake;
  }

  // The front buffer is done with the ring: recorded (it comes back now) or written whole (it comes
  // back once the device has played up to its end).
  void Complete() {
    TWaveHeader* h = FQueue.front();
    FQueue.pop_front();
    const uint32_t offset = std::exchange(FOffset, 0);
    if (FCapture)
      Finish(h, offset);
    else
      FSounding.push_back({h, FFrames});
  }

  void Finish(TWaveHeader* Header, uint32_t Recorded) {
    Header->BytesRecorded = FCapture ? Recorded : 0;
    Header->Flags = (Header->Flags & ~whdrInQueue) | whdrDone;
    PostWaveMessage(FCallback, FCapture ? wmData : wmDone, Header);
  }

  // Every buffer comes back at once, in queue order (a recording's first as far as it is filled).
  void ReturnAll() {
    while (!FSounding.empty()) {
      TWaveHeader* h = FSounding.front().Header;
      FSounding.pop_front();
      Finish(h, 0);
    }
    while (!FQueue.empty()) {
      TWaveHeader* h = FQueue.front();
      FQueue.pop_front();
      Finish(h, std::exchange(FOffset, 0));
    }
  }

  void Wait(TNext Next) {
    std::vector<pollfd> fds{{FWake, POLLIN, 0}};
    if (Next == nxPcm) fds.insert(fds.end(), FPcmFds.begin(), FPcmFds.end());
    // A tick rechecks a draining device; the PCM wait has a bound in case a plug-in never signals.
    const int timeout = Next == nxWake ? -1 : 10;
    ::poll(fds.data(), fds.size(), timeout);
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t r = ::read(FWake, &count, sizeof count);
  }

  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t r = ::write(FWake, &one, sizeof one);
  }

  void StopThread() {
    {
      std::lock_guard lock(FLock);
      FStop = true;
    }
    Wake();
    if (FThread.joinable()) FThread.join();
  }

  snd_pcm_t* FPcm;
  const bool FCapture;
  const uint32_t FFrameBytes;
  const TSharedWaveCallback FCallback;
  const int FWake;
  std::vector<pollfd> FPcmFds;
  std::mutex FLock;
  std::deque<TWaveHeader*> FQueue;
  // Playback: buffers written whole, with the frame count at their end, not yet played.
  struct TSounding {
    TWaveHeader* Header;
    int64_t End;
  };
  std::deque<TSounding> FSounding;
  uint32_t FOffset = 0;  // bytes of the front buffer done
  int64_t FFrames = 0;   // frames moved since open or reset
  int FFailure = 0;
  bool FStop = false;
  bool FPaused = false;
  bool FHardwarePause = false;
  bool FStarted = false;
  bool FCloseWhenPlayed = false;
  std::thread FThread;
};

class TAlsaWaveOut : public TWaveOut {
public:
  TAlsaWaveOut(snd_pcm_t* Pcm, const TWaveFormat& Format, TSharedWaveCallback Callback)
      : FStream(Pcm, false, Format, std::move(Callback)) {}
  int Write(TWaveHeader* Header) override { return FStream.Queue(Header); }
  int Pause() override { return FStream.SetPaused(true); }
  int Restart() override { return FStream.SetPaused(false); }
  int Reset() override { return FStream.Reset(); }
  int Position(int64_t& Samples) override { return FStream.Position(Samples); }
  int Close() override { return FStream.Close(); }
  void CloseWhenPlayed() override { FStream.CloseWhenPlayed(); }

private:
  TAlsaStream FStream;
};

class TAlsaWaveIn : public TWaveIn {
public:
  TAlsaWaveIn(snd_pcm_t* Pcm, const TWaveFormat& Format, TSharedWaveCallback Callback)
      : FStream(Pcm, true, Format, std::move(Callback)) {}
  int AddBuffer(TWaveHeader* Header) override { return FStream.Queue(Header); }
  int Start() override { return FStream.Start(); }
  int Reset() override { return FStream.Reset(); }
  int Position(int64_t& Samples) override { return FStream.Position(Samples); }
  int Close() override { return FStream.Close(); }

private:
  TAlsaStream FStream;
};

template <class Device, class Base>
int OpenDevice(std::unique_ptr<Base>& Out, const std::string& Name, bool Capture, const TWaveFormat& Format,
               uint32_t BufferBytes, TSharedWaveCallback Callback) {
  snd_pcm_t* pcm = nullptr;
  const int err = OpenPcm(pcm, Name, Capture, Format, WaveFramesOf(Format, BufferBytes));
  if (err != 0) return err;
  Out = std::make_unique<Device>(pcm, Format, std::move(Callback));
  return wrNoError;
}

}  // namespace

int AlsaWaveQuery(const std::string& Name, bool Capture, const TWaveFormat& Format) {
  snd_pcm_t* pcm = nullptr;
  const int err = OpenPcm(pcm, Name, Capture, Format, WaveFramesOf(Format, 8192));
  if (pcm) snd_pcm_close(pcm);
  return err;
}

int AlsaWaveOutOpen(std::unique_ptr<TWaveOut>& Device, const std::string& Name, const TWaveFormat& Format,
                    uint32_t BufferBytes, TSharedWaveCallback Callback) {
  return OpenDevice<TAlsaWaveOut>(Device, Name, false, Format, BufferBytes, std::move(Callback));
}

int AlsaWaveInOpen(std::unique_ptr<TWaveIn>& Device, const std::string& Name, const TWaveFormat& Format,
                   uint32_t BufferBytes, TSharedWaveCallback Callback) {
  return OpenDevice<TAlsaWaveIn>(Device, Name, true, Format, BufferBytes, std::move(Callback));
}

std::string AlsaErrorText(int Result) {
  if (Result == -ENOENT || Result == -ENODEV || Result == -ENXIO)
    return std::string("No such sound device (") + snd_strerror(Result) + ").";
  return std::string("Sound device error: ") + snd_strerror(Result) + ".";
}
