#pragma once
// Helpers of the sound-card tests: a numbered block source, PCM byte images, delivery of the
// devices' messages and a fixture that routes the wave mapper to the fake device.

#include "components/AudioSignal.h"
#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "platform/mm/FakeWave.h"
#include "platform/vcl/MainThreadCalls.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// A pull-driven source of blocks of Length values; value j of block k is Value(k, j). Answers false
// for the blocks Refuse(k) names (their number is used up all the same). Counts its updates and
// lists the blocks it delivered.
class TBlockSource : public TSignal {
public:
  TBlockSource(int Length, std::function<double(int64_t, int)> Value) : TSignal(nullptr), FValue(std::move(Value)) {
    SetUsesInputs(false);
    SetLength(Length);
    SetSamplingFrequency(8000);
  }
  std::function<bool(int64_t)> Refuse;
  int64_t Blocks = 0;
  std::vector<int64_t> Delivered;

  bool InternalUpdate() override {
    const int64_t k = Blocks++;
    if (Refuse && Refuse(k)) return false;
    double* x = Data()->Values();
    for (int j = 0; j < Length(); ++j) x[j] = FValue(k, j);
    Delivered.push_back(k);
    return true;
  }

private:
  std::function<double(int64_t, int)> FValue;
};

// The far end of a recorder's chain: notes the first two values of each block it is pulled for
// and answers Accept.
class TBlockSink : public TSignal {
public:
  TBlockSink() : TSignal(nullptr) {}
  bool Accept = true;
  std::vector<std::pair<double, double>> Seen;
  bool InternalUpdate() override {
    const double* x = Input()->Data()->Values();
    Seen.emplace_back(x[0], x[1]);
    return Accept;
  }
};

// Runs every message the devices have queued for the main thread, also those queued meanwhile.
inline void Deliver() {
  while (CheckSynchronize()) {
  }
}

// The bytes of little-endian samples of type T.
template <class T>
std::vector<uint8_t> PcmBytes(const std::vector<T>& Samples) {
  std::vector<uint8_t> bytes(Samples.size() * sizeof(T));
  if (!bytes.empty()) std::memcpy(bytes.data(), Samples.data(), bytes.size());
  return bytes;
}

// A 16-bit stereo ".wav" file of Frames frames at 44.1 kHz written to FileName, every sample
// different from its neighbours; answers the PCM bytes of its data.
inline std::vector<uint8_t> WriteStereoWav(const std::string& FileName, int Frames) {
  std::vector<int16_t> samples(2 * static_cast<size_t>(Frames));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(static_cast<int64_t>(i * 7919 % 65536) - 32768);
  const std::vector<uint8_t> pcm = PcmBytes(samples);
  WriteBytes(FileName, WavImage(1, 2, 44100, 16, std::string(pcm.begin(), pcm.end())));
  return pcm;
}

// Pcm followed by zeros up to a whole number of Buffer bytes.
inline std::vector<uint8_t> ZeroPadded(std::vector<uint8_t> Pcm, size_t Buffer) {
  Pcm.resize((Pcm.size() + Buffer - 1) / Buffer * Buffer, 0);
  return Pcm;
}

// The wave mapper opens the fake device; its setup and the main-thread queue start clean.
class FakeSoundTest : public ::testing::Test {
protected:
  TMainThreadCalls Calls;

  void SetUp() override {
    Deliver();
    ResetFakeWaveSetup();
    SetWaveDeviceName(FakeWaveDeviceName);
  }
  void TearDown() override {
    Deliver();
    ResetFakeWaveSetup();
    SetWaveDeviceName("");
  }
};
