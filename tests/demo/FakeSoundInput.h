#pragma once
// The live demos on the fake wave device: the wave mapper opens it while a TFakeSoundScope lives,
// the device's messages run on the GUI queue, and a TFakeStereoInput records chosen 16-bit stereo
// samples into the recorder's buffers.

#include "components/SignalIn.h"
#include "components/SignalTimer.h"
#include "demo/LiveDemo.h"
#include "platform/gui/Gui.h"
#include "platform/mm/FakeWave.h"
#include "platform/vcl/MainThreadCalls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Runs the calls queued for the GUI thread (the devices' messages and the timers' ticks: in the
// TMainThreadCalls of the threaded tests, else posted to the application) and those they post; a
// failure of one goes to the application's handler, as in the program.
inline void DeliverDeviceMessages() {
  for (int i = 0; i < 4; ++i) {
    RunGuarded([] {
      while (CheckSynchronize()) {
      }
    });
    QCoreApplication::sendPostedEvents();
  }
}

// The wave mapper opens the fake device, its setup clean, for the life of the object.
class TFakeSoundScope {
public:
  TFakeSoundScope() {
    ResetFakeWaveSetup();
    SetWaveDeviceName(FakeWaveDeviceName);
  }
  ~TFakeSoundScope() {
    DeliverDeviceMessages();
    ResetFakeWaveSetup();
    SetWaveDeviceName("");
  }
  TFakeSoundScope(const TFakeSoundScope&) = delete;
  TFakeSoundScope& operator=(const TFakeSoundScope&) = delete;
};

// Frame i of the recording holds (Left(i), Right(i)) as 16-bit samples.
class TFakeStereoInput {
public:
  using TWave = std::function<double(int64_t)>;
  TFakeStereoInput(TWave Left, TWave Right) : FLeft(std::move(Left)), FRight(std::move(Right)) {}

  // Fills the next Buffers buffers (of BufferBytes bytes: the recorder's BufferSize) of the open
  // fake input and delivers its messages.
  void Record(int Buffers, int BufferBytes) {
    TFakeWave* device = TFakeWave::Input();
    ASSERT_NE(device, nullptr) << "no fake input is open";
    ASSERT_EQ(device->Format().BitsPerSample, 16);
    ASSERT_EQ(device->Format().Channels, 2);
    for (int b = 0; b < Buffers; ++b) {
      const int frames = BufferBytes / 4;
      std::vector<int16_t> samples;
      for (int j = 0; j < frames; ++j, ++FNext) {
        samples.push_back(static_cast<int16_t>(FLeft(FNext)));
        samples.push_back(static_cast<int16_t>(FRight(FNext)));
      }
      std::vector<uint8_t> bytes(samples.size() * 2);
      std::memcpy(bytes.data(), samples.data(), bytes.size());
      ASSERT_TRUE(device->Complete(bytes));
      DeliverDeviceMessages();
    }
  }
  // Frames recorded so far.
  int64_t Frames() const { return FNext; }
  // Value i of a channel as recorded (16-bit).
  double Left(int64_t i) const { return static_cast<int16_t>(FLeft(i)); }
  double Right(int64_t i) const { return static_cast<int16_t>(FRight(i)); }

private:
  TWave FLeft, FRight;
  int64_t FNext = 0;
};

// The recorder of a live demo window, or nullptr.
inline TSignalIn* RecorderOf(const TComponent& Form) {
  for (int i = 0; i < Form.ComponentCount(); ++i)
    if (auto* in = dynamic_cast<TSignalIn*>(Form.Components(i))) return in;
  return nullptr;
}

// Stops the window's timer and gives it what it needs to draw: a tick that opens its recorder,
// a tone of 1 kHz left and 1.5 kHz right recorded into two buffers, and the tick that shows them.
inline void FeedLiveDemo(TLiveDemoForm& Form) {
  Form.SignalTimer1->SetEnabled(false);
  Form.TimerTick();
  DeliverDeviceMessages();
  TSignalIn* in = RecorderOf(Form);
  if (!in || !TFakeWave::Input()) return;
  const double fs = in->SamplingFrequency();
  TFakeStereoInput tones([fs](int64_t i) { return 8000 * std::sin(2 * 3.141592653589793 * 1000 * i / fs); },
                         [fs](int64_t i) { return 6000 * std::sin(2 * 3.141592653589793 * 1500 * i / fs); });
  tones.Record(2, in->BufferSize());
  Form.TimerTick();
}
