// Rate factors, lengths and counts at the ends of the int range: the filter, the multi-rate
// components and the buffers either run in memory the block needs or raise a clear message before
// they allocate anything.

#include "components/SignalProcessing.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A hand-filled source: BlockLength values 1, 2, 3, ... at 1000 Hz.
struct TSource {
  TSignal Signal{nullptr};
  explicit TSource(int BlockLength) {
    Signal.SetUsesInputs(false);
    std::vector<double> x(static_cast<size_t>(BlockLength));
    for (int i = 0; i < BlockLength; ++i) x[static_cast<size_t>(i)] = i + 1;
    Signal.Data()->SetIt(false, x);
    Signal.SetSamplingFrequency(1000);
  }
};

// The template file (".cfg") of a FIR filter with the taps 0.25, 0.5, 0.25 that keeps every
// Down-th output from phase Delay.
std::string FirTemplate(int Down, int Delay) {
  TSignalFilter f(nullptr);
  f.SetResponse(rstFIR);
  f.SetExternalTaps(true);
  f.Taps()->SetIt(false, {0.25, 0.5, 0.25});
  f.SetDownSample(Down);
  f.SetDownDelay(Delay);
  TMemoryStream m;
  f.SaveTemplateToStream(m);
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

}  // namespace

TEST(RateFactors, FilterTemplatesWithHugeDownSampleLoadAndKeepEveryDthOutput) {
  // 2^27 made the kernel's split test overflow int and write past a stack array on the first block;
  // INT_MAX asked for 16 GB. Both keep output DownDelay of the single-rate stream and then one
  // output per DownSample inputs: none more in the blocks that follow.
  struct TCase {
    int Down, Delay;
    std::vector<double> First;  // outputs of the first block of 1, 2, 3, ...
  };
  const TCase cases[] = {
      {1 << 27, 0, {0.25}},                   // y[0] = 0.25 x[0]
      {1 << 27, 5, {0.25 * 6 + 0.5 * 5 + 0.25 * 4}},  // y[5] = 0.25 x[5] + 0.5 x[4] + 0.25 x[3]
      {INT_MAX, 1, {0.25 * 2 + 0.5 * 1}},
      {INT_MAX, INT_MAX - 1, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "DownSample " << c.Down << " DownDelay " << c.Delay);
    const std::string cfg = FirTemplate(c.Down, c.Delay);
    TMemoryStream m;
    m.WriteBuffer(cfg.data(), static_cast<int>(cfg.size()));
    m.SetPosition(0);
    TSignalFilter filter(nullptr);
    filter.LoadTemplateFromStream(m);
    ASSERT_EQ(filter.DownSample(), c.Down);
    TSource source(1024);
    filter.SetInput(&source.Signal);
    filter.Update();
    EXPECT_EQ(RealOf(*filter.Data()), c.First);
    EXPECT_DOUBLE_EQ(filter.SamplingFrequency(), 1000.0 / c.Down);
    for (int block = 0; block < 3; ++block) {
      filter.Update();
      EXPECT_EQ(filter.Data()->Length(), 0);
    }
  }
}

TEST(RateFactors, MultiRateFactorsBeyondTwoToThe30AreRefusedWhenSetAndLoaded) {
  TSignalDecimator decimator(nullptr);
  EXPECT_EQ(MessageOf([&] { decimator.SetFactor(INT_MAX); }), "Factor > 2^30 not supported");
  EXPECT_EQ(MessageOf([&] { decimator.SetEnvelopeFactor((1 << 30) + 1); }), "EnvelopeFactor > 2^30 not supported");
  EXPECT_EQ(decimator.Factor(), 2);
  EXPECT_EQ(decimator.EnvelopeFactor(), 0);
  decimator.SetFactor(1 << 30);  // the largest that works
  EXPECT_EQ(decimator.Factor(), 1 << 30);

  TSignalDemodulator demodulator(nullptr);
  EXPECT_EQ(MessageOf([&] { demodulator.SetSubBandWidth(1e-12); }), "SubBandWidth < 2^-30 not supported");
  EXPECT_EQ(demodulator.SubBandWidth(), 0);

  // A stream carrying such a factor does not load.
  TSignalInterpolator source(nullptr);
  TMemoryStream m;
  source.SaveToStream(m);
  std::string bytes(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
  const size_t at = bytes.find("Factor");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes[at + 6], '\x02');  // an Int8 value: 2
  bytes.replace(at + 6, 2, std::string("\x04\xff\xff\xff\x7f", 5));  // an Int32 value: INT_MAX
  TMemoryStream damaged;
  damaged.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  damaged.SetPosition(0);
  TSignalInterpolator loaded(nullptr);
  EXPECT_THROW(loaded.LoadFromStream(damaged), Exception);
  EXPECT_EQ(loaded.Factor(), 2);
}

TEST(RateFactors, OutputsAnIntCannotCountRaiseBeforeAnythingIsAllocated) {
  TSource source(1024);
  TSignalInterpolator interpolator(nullptr);
  interpolator.SetFactor(1 << 30);  // 1024 * 2^30 outputs
  interpolator.SetInput(&source.Signal);
  EXPECT_NE(MessageOf([&] { interpolator.Update(); }).find("Input.Length*Factor > MaxInt"), std::string::npos);

  TSignalIncBuffer inc(nullptr);
  inc.SetFactor(INT_MAX);
  inc.SetInput(&source.Signal);
  EXPECT_NE(MessageOf([&] { inc.Update(); }).find("Input.Length*Factor > MaxInt"), std::string::npos);
  EXPECT_EQ(inc.Length(), 0);
  inc.SetFactor(2);  // the same block with a factor that fits joins as before
  inc.Update();
  EXPECT_EQ(inc.Length(), 1024);

  TSignalBuffer buffer(nullptr);
  buffer.SetAutoBufferSize(false);
  buffer.SetTargetType(trtLength);
  buffer.SetBufferLength(INT_MAX);
  TSource stereo(1024);
  stereo.Signal.SetChannelCount(2);
  buffer.SetInput(&stereo.Signal);
  EXPECT_NE(MessageOf([&] { buffer.Update(); }).find("ChannelCount*BufferLength > MaxInt"), std::string::npos);
}
