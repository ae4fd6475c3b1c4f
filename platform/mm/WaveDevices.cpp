/*
 * Resolves device numbers to device names and sends each query or open to either the in-process
 * fake device or the ALSA backend, after the format and name checks they share. The device-name
 * setting lives here, guarded by a mutex, so any thread may set or read it. Backends get their
 * shared helpers from here: posting callbacks to the main thread, the format check and the
 * frames-per-buffer count. An open wraps the caller's callback once in a shared pointer, which the
 * backend and every queued message then hold.
 */
#include "platform/mm/WaveDevices.h"

#include "platform/mm/WaveBackends.h"
#include "platform/vcl/MainThread.h"

#include <cerrno>
#include <mutex>
#include <utility>

// IsFake compares the full name exactly. A number n >= 0 yields "plughw:n", so only the wave
// mapper, through the setting, reaches the fake device.
const char* const FakeWaveDeviceName = "zundra-fake";
const char* const NoMainThreadWaveText =
    "No GUI application: the sound device's messages need a TApplication or a TMainThreadCalls";

namespace {

struct TNameSetting {
  std::mutex Lock;
  std::string Name;
};

// The function-local static is built on first use. Its mutex serialises SetWaveDeviceName and
// WaveDeviceName across threads.
TNameSetting& NameSetting() {
  static TNameSetting setting;
  return setting;
}

bool IsFake(const std::string& Name) { return Name == FakeWaveDeviceName; }

// The name is checked before the format, so an unknown number answers wrBadDeviceId even for a bad
// format. Unlike an open, a query does not need a main-thread queue.
int Query(int DeviceId, const TWaveFormat& Format, bool Capture) {
  const std::string name = WaveDeviceNameOf(DeviceId);
  if (name.empty()) return wrBadDeviceId;
  if (!WaveFormatSupported(Format)) return wrBadFormat;
  return IsFake(name) ? FakeWaveQuery(Capture, Format) : AlsaWaveQuery(name, Capture, Format);
}

// The one text table of both directions.
std::string ErrorText(int Result) {
  switch (Result) {
    case wrNoError: return "No error.";
    case wrError: return "Sound device error.";
    case wrBadDeviceId: return "No sound device of that number.";
    case wrAllocated: return "The sound device is in use.";
    case wrInvalidHandle: return "The sound device is not open.";
    case wrNoMemory: return "Out of memory for the sound device.";
    case wrInvalidParam: return "Invalid parameter for the sound device.";
    case wrBadFormat: return "The sound device does not support this format.";
    case wrStillPlaying: return "Buffers are still queued on the sound device.";
    case wrNoMainThread: return NoMainThreadWaveText;
    default: break;
  }
  // Negative codes not in the table are ALSA's. Unknown positive codes keep their number in the
  // text.
  if (Result < 0) return AlsaErrorText(Result);
  return "Unknown wave device error " + std::to_string(Result) + ".";
}

}  // namespace

std::string WaveDeviceNameOf(int DeviceId) {
  // For example, 2 gives "plughw:2", -1 gives the setting or "default", and -5 gives "", which
  // callers report as wrBadDeviceId.
  if (DeviceId >= 0) return "plughw:" + std::to_string(DeviceId);
  if (DeviceId != WAVE_MAPPER) return "";
  const std::string name = WaveDeviceName();
  return name.empty() ? "default" : name;
}

bool WaveDeviceMissing(int Result) {
  // ALSA reports an absent card as a negative errno, so these three count as missing beside
  // wrBadDeviceId.
  return Result == wrBadDeviceId || Result == -ENOENT || Result == -ENODEV || Result == -ENXIO;
}

void SetWaveDeviceName(const std::string& Name) {
  std::lock_guard lock(NameSetting().Lock);
  NameSetting().Name = Name;
}

std::string WaveDeviceName() {
  std::lock_guard lock(NameSetting().Lock);
  return NameSetting().Name;
}

void PostWaveMessage(const TSharedWaveCallback& Callback, TWaveMessage Message, TWaveHeader* Header) {
  try {
    // The lambda copies the shared pointer, so the callback outlives the device's destruction. The
    // header pointer is passed along as it is.
    QueueToMainThread([Callback, Message, Header] { (*Callback)(Message, Header); });
  } catch (...) {
    // The queue went away; an I/O thread must not die of it.
  }
}

bool WaveFormatSupported(const TWaveFormat& Format) {
  const int bits = Format.BitsPerSample;
  if (Format.FormatTag != 1 || Format.Channels < 1 || Format.Channels > 2) return false;
  if (bits != 8 && bits != 16 && bits != 32) return false;
  // For example, 16-bit stereo needs BlockAlign 16/8*2 = 4. AvgBytesPerSec is not checked.
  return Format.BlockAlign == bits / 8 * Format.Channels && Format.SamplesPerSec > 0;
}

uint32_t WaveFramesOf(const TWaveFormat& Format, uint32_t BufferBytes) {
  // 4096 bytes at BlockAlign 4 give 1024 frames. Fewer bytes than one block, or BlockAlign 0,
  // still give one frame.
  const uint32_t frames = Format.BlockAlign ? BufferBytes / Format.BlockAlign : 0;
  return frames > 0 ? frames : 1;
}

int WaveOutQuery(int DeviceId, const TWaveFormat& Format) { return Query(DeviceId, Format, false); }
int WaveInQuery(int DeviceId, const TWaveFormat& Format) { return Query(DeviceId, Format, true); }

namespace {

// Opens the device that DeviceId names, the fake one or an ALSA one, after the checks every device shares.
template <typename TDevice, typename TFakeOpen, typename TAlsaOpen>
int OpenWave(std::unique_ptr<TDevice>& Device, int DeviceId, const TWaveFormat& Format, uint32_t BufferBytes,
             TWaveCallback Callback, TFakeOpen FakeOpen, TAlsaOpen AlsaOpen) {
  const std::string name = WaveDeviceNameOf(DeviceId);
  if (name.empty()) return wrBadDeviceId;
  if (!WaveFormatSupported(Format)) return wrBadFormat;
  // This is checked before any backend runs, so no device starts without somewhere to send its
  // messages.
  if (!HasMainThreadQueue()) return wrNoMainThread;
  auto callback = std::make_shared<const TWaveCallback>(std::move(Callback));
  return IsFake(name) ? FakeOpen(Device, Format, std::move(callback))
                      : AlsaOpen(Device, name, Format, BufferBytes, std::move(callback));
}

}  // namespace

int WaveOutOpen(std::unique_ptr<TWaveOut>& Device, int DeviceId, const TWaveFormat& Format, uint32_t BufferBytes,
                TWaveCallback Callback) {
  return OpenWave(Device, DeviceId, Format, BufferBytes, std::move(Callback), FakeWaveOutOpen, AlsaWaveOutOpen);
}

int WaveInOpen(std::unique_ptr<TWaveIn>& Device, int DeviceId, const TWaveFormat& Format, uint32_t BufferBytes,
               TWaveCallback Callback) {
  return OpenWave(Device, DeviceId, Format, BufferBytes, std::move(Callback), FakeWaveInOpen, AlsaWaveInOpen);
}

// Both directions share one text table.
std::string WaveOutErrorText(int Result) { return ErrorText(Result); }
std::string WaveInErrorText(int Result) { return ErrorText(Result); }
