// A file reader at the head of a pull chain: every frame of the file reaches the end of the chain,
// the last, partial one zero-padded, before the end of data.

#include "components/FileSignal.h"
#include "components/SignalAnalysis.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr int Frame = 4096;
constexpr int Bin = 64;  // 64 whole cycles a frame at fs = Frame

// Amplitude of the sine in frame k.
double FrameAmplitude(int K) { return 1 + K % 3; }

// A ".dbn" file of one record: Whole frames, frame k a sine of FrameAmplitude(k) at bin 64, then
// Tail samples of a sine of amplitude TailAmplitude, at fs = 4096 Hz.
std::string SineFrames(const TempFolder& Temp, int Whole, int Tail, double TailAmplitude) {
  const int n = Whole * Frame + Tail;
  std::string bytes = Bytes(int32_t(n)) + Bytes(n / double(Frame));
  for (int i = 0; i < n; ++i) {
    const int k = i / Frame;
    const double a = k < Whole ? FrameAmplitude(k) : TailAmplitude;
    bytes += Bytes(a * std::sin(2 * M_PI * Bin * (i % Frame) / Frame));
  }
  const std::string name = Temp.File("frames.dbn");
  WriteBytes(name, bytes);
  return name;
}

}  // namespace

// An analyzer averaging the amplitude spectra of every frame pulled until the end. With the
// rectangular window a bin-centred sine of amplitude a reads a; over half a frame, followed by the
// zero padding, it reads a / 2 (half the samples of the same DFT sum).
TEST(FileChain, EveryFrameOfAFileReachesTheEndOfAPullChain) {
  struct Case {
    int Whole;
    int Tail;
    uint32_t Frames;
    const char* What;
  };
  const Case cases[] = {
      {100, 0, 100, "exactly 100 frames"},
      {100, Frame / 2, 101, "100 frames and half a frame"},
      {1, 0, 1, "one frame"},
      {0, Frame / 2, 1, "half a frame only"},
  };
  constexpr double TailAmplitude = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder temp;
    TSignalRead reader(nullptr);
    reader.SetFileName(SineFrames(temp, c.Whole, c.Tail, TailAmplitude));
    reader.SetLength(Frame);
    TSpectrumAnalyzer analyzer(nullptr);
    analyzer.SetInput(&reader);
    analyzer.SetAveraging(avLinearInf);
    EXPECT_FALSE(analyzer.PullUntilEnd());
    EXPECT_EQ(analyzer.Averaged(), c.Frames);
    double sum = c.Tail > 0 ? TailAmplitude / 2 : 0;
    for (int k = 0; k < c.Whole; ++k) sum += FrameAmplitude(k);
    EXPECT_NEAR(analyzer.Amplt()->Values()[Bin], sum / c.Frames, 1e-9);
  }
}

// The pull that answers the end of data closes the file; the next one starts at frame 0 again.
TEST(FileChain, AfterTheEndOfDataTheNextPullStartsOver) {
  TempFolder temp;
  TSignalRead reader(nullptr);
  reader.SetFileName(SineFrames(temp, 2, 0, 0));
  reader.SetLength(Frame);
  TSignal sink(nullptr);
  sink.SetInput(&reader);
  std::vector<bool> answers;
  std::vector<int> positions;
  for (int i = 0; i < 4; ++i) {
    answers.push_back(sink.Pull());
    positions.push_back(reader.RecordPosition());
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(positions, (std::vector<int>{Frame, 2 * Frame, 0, Frame}));
}
