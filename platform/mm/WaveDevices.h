#pragma once
// Wave output and input devices: PCM playback and recording through ALSA, one I/O thread per open
// device. The caller owns the buffers and their headers; a device takes a queued buffer, plays (or
// records) it whole and hands it back through the callback, which runs on the main thread
// (platform/vcl/MainThread.h): wmOpen once the device is open, wmDone (played) or wmData (recorded)
// per buffer in queue order, wmClose once it is closed. Results are 0 or an error code (the wr... codes below, or a negative ALSA code), which
// WaveOutErrorText and WaveInErrorText turn into the device's text.
//
// Choices:
// - Device numbers: -1 (the wave mapper) opens the device named by the device-name setting, the
//   ALSA "default" device when none is set; n >= 0 opens ALSA card n with conversions ("plughw:n").
//   The name FakeWaveDeviceName opens the in-process fake device of FakeWave.h instead.
// - Formats: PCM (tag 1) with 1 or 2 channels of 8 (unsigned), 16 or 32 bits (signed,
//   little-endian); anything else answers wrBadFormat. One ALSA period holds one buffer.
// - A buffer counts as played when the device has played all of it: its frames have gone into the
//   device's ring and the device's delay (the frames it still holds) has passed them, so wmDone
//   comes when the buffer has been heard. Positions count what the device has played (output) or
//   placed into the buffers (input), in samples per channel.
// - Close answers wrStillPlaying while buffers are queued, except CloseWhenPlayed (output), which
//   returns at once and lets the device play what is queued, then close by itself (wmClose).
// - Destroying a device stops it at once without calling back again; callbacks already queued for
//   the main thread still run, so the callback should check that its receiver still lives. A
//   message finding no main-thread queue (removed while the device ran) is lost.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The PCM format record.
struct TWaveFormat {
  uint16_t FormatTag = 1;  // 1: PCM
  uint16_t Channels = 1;
  uint32_t SamplesPerSec = 44100;
  uint32_t AvgBytesPerSec = 88200;
  uint16_t BlockAlign = 2;
  uint16_t BitsPerSample = 16;
  uint16_t ExtraSize = 0;
};

// Header flags.
constexpr uint32_t whdrDone = 0x01;
constexpr uint32_t whdrPrepared = 0x02;
constexpr uint32_t whdrInQueue = 0x10;

// The header of one buffer: the device reads BufferLength bytes from Data (output) or fills up to
// BufferLength bytes and sets BytesRecorded (input). User is the caller's.
struct TWaveHeader {
  uint8_t* Data = nullptr;
  uint32_t BufferLength = 0;
  uint32_t BytesRecorded = 0;
  uintptr_t User = 0;
  uint32_t Flags = 0;
};

// Result codes beside 0 (negative codes are ALSA's).
enum TWaveResult : int {
  wrNoError = 0,
  wrError = 1,
  wrBadDeviceId = 2,
  wrAllocated = 4,
  wrInvalidHandle = 5,
  wrNoMemory = 7,
  wrInvalidParam = 11,
  wrBadFormat = 32,
  wrStillPlaying = 33,
  wrNoMainThread = 1000,  // no main-thread queue to take the messages: NoMainThreadWaveText
};
// The text of wrNoMainThread: "No GUI application: the sound device's messages need a TApplication
// or a TMainThreadCalls" (the application object of platform/gui/Gui.h, a plain QApplication is
// none; the queue of a program without an event loop, platform/vcl/MainThreadCalls.h).
extern const char* const NoMainThreadWaveText;

enum TWaveMessage { wmOpen, wmClose, wmDone, wmData };

// Called on the main thread; Header is set for wmDone and wmData.
using TWaveCallback = std::function<void(TWaveMessage Message, TWaveHeader* Header)>;

// The device number that opens the device-name setting.
constexpr int WAVE_MAPPER = -1;
// The device name of the in-process fake device.
extern const char* const FakeWaveDeviceName;

// The device-name setting: the ALSA name (or FakeWaveDeviceName) the wave mapper opens; empty
// selects "default". Thread-safe.
void SetWaveDeviceName(const std::string& Name);
std::string WaveDeviceName();

// What every open device does.
class TWaveDevice {
public:
  virtual ~TWaveDevice() = default;
  // Returns every queued buffer at once (flags whdrDone, input: BytesRecorded as far as filled);
  // the position starts again at 0.
  virtual int Reset() = 0;
  // Samples per channel played (output) or recorded (input) since the device opened or was reset.
  virtual int Position(int64_t& Samples) = 0;
  // Closes the device; wrStillPlaying while buffers are queued (nothing happens then).
  virtual int Close() = 0;
};

class TWaveOut : public TWaveDevice {
public:
  // Queues a buffer for playing (Header->Flags must hold whdrPrepared).
  virtual int Write(TWaveHeader* Header) = 0;
  virtual int Pause() = 0;
  virtual int Restart() = 0;
  // Plays what is queued, then closes and calls back wmClose; returns at once.
  virtual void CloseWhenPlayed() = 0;
};

class TWaveIn : public TWaveDevice {
public:
  // Queues an empty buffer to be filled (Header->Flags must hold whdrPrepared).
  virtual int AddBuffer(TWaveHeader* Header) = 0;
  // Starts recording into the queued buffers.
  virtual int Start() = 0;
};

// Whether the device can take Format: 0 or an error code (wrBadFormat for an unsupported format).
int WaveOutQuery(int DeviceId, const TWaveFormat& Format);
int WaveInQuery(int DeviceId, const TWaveFormat& Format);
// Opens a device for buffers of BufferBytes bytes (its period); on success Device holds it and wmOpen
// is on its way to Callback. Without a main-thread queue (platform/vcl/MainThread.h) nothing opens:
// wrNoMainThread.
int WaveOutOpen(std::unique_ptr<TWaveOut>& Device, int DeviceId, const TWaveFormat& Format, uint32_t BufferBytes,
                TWaveCallback Callback);
int WaveInOpen(std::unique_ptr<TWaveIn>& Device, int DeviceId, const TWaveFormat& Format, uint32_t BufferBytes,
               TWaveCallback Callback);

// The name of the device a number opens ("default", the device-name setting, "plughw:n"); empty
// for a number below -1.
std::string WaveDeviceNameOf(int DeviceId);
// Whether a result says that the device does not exist (as on a machine without a sound card),
// rather than that it failed.
bool WaveDeviceMissing(int Result);

// The device's text for a result code.
std::string WaveOutErrorText(int Result);
std::string WaveInErrorText(int Result);
