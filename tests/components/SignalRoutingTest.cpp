/*
 * Tests the routing signals (mux, demux, increasing and decreasing buffers and the circular
 * buffer) by feeding them from a counting source whose values encode block number and position, so
 * any lost, repeated or reordered sample shows up as a wrong number. Fixed turns a plain TSignal
 * into an input-free source with given values, and Block and Join build the expected sequences.
 * Each test sets the input and parameters first, then calls Pull or Update, and reads the result
 * through RealOf.
 */
#include "components/SignalProcessing.h"
#include "tests/support/TestHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// A pull-driven source of consecutive blocks 0, 1, 2, ... of BlockLength values: value i of block b
// is b * 1000 + i. Counts its updates.
class TCountingSource : public TSignal {
public:
  // Marked as not using inputs, so each update produces its block from InternalUpdate alone.
  explicit TCountingSource(int BlockLength) : TSignal(nullptr), FBlock(BlockLength) {
    SetUsesInputs(false);
    SetSamplingFrequency(1000);
  }
  bool InternalUpdate() override {
    std::vector<double> x(static_cast<size_t>(FBlock));
    // Value i of block b is b * 1000 + i. For example, the third update (Updates 2) with length
    // 100 gives 2000..2099. Values stay distinct while blocks hold fewer than 1000 values, and
    // every test here stays below that.
    for (int i = 0; i < FBlock; ++i) x[static_cast<size_t>(i)] = Updates * 1000 + i;
    Data()->SetIt(false, x);
    // Set again after the new data, so every block leaves at 1000 Hz, the rate the sampling-time
    // test below multiplies by.
    SetSamplingFrequency(1000);
    ++Updates;
    return true;
  }
  // Read by the tests to check how many blocks a consumer pulled from this source.
  int Updates = 0;

private:
  int FBlock;
};

// The values the counting source puts at positions From..From+Len-1 of block B. For example,
// Block(3, 0, 100) is 3000..3099.
std::vector<double> Block(int B, int From, int Len) {
  std::vector<double> x(static_cast<size_t>(Len));
  for (int i = 0; i < Len; ++i) x[static_cast<size_t>(i)] = B * 1000 + From + i;
  return x;
}

// Concatenates the parts in argument order.
std::vector<double> Join(std::initializer_list<std::vector<double>> Parts) {
  std::vector<double> out;
  for (const auto& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Makes S an input-free source holding X at 1000 Hz and returns its address for SetInput. S stays
// owned by the caller and must outlive the consumer.
TSignal* Fixed(TSignal& S, const std::vector<double>& X) {
  S.SetUsesInputs(false);
  S.Data()->SetIt(false, X);
  S.SetSamplingFrequency(1000);
  return &S;
}

}  // namespace

// ---- Mux and demux ----

TEST(SignalMuxTest, InterleavesAndDemuxTakesAChannelBack) {
  TSignal a(nullptr), b(nullptr);
  TSignalMux mux(nullptr);
  // Channels follow the order in which inputs are added: a is channel 0 and b is channel 1.
  mux.Inputs()->Add()->SetInput(Fixed(a, {1, 2, 3, 4}));
  mux.Inputs()->Add()->SetInput(Fixed(b, {5, 6, 7, 8}));
  ASSERT_TRUE(mux.Update());
  EXPECT_EQ(mux.ChannelCount(), 2);
  // Interleaved frame by frame (a[0], b[0], a[1], b[1], ...), giving 8 values in 2 channels.
  ExpectNear(RealOf(*mux.Data()), {1, 5, 2, 6, 3, 7, 4, 8}, 0);
  EXPECT_DOUBLE_EQ(mux.SamplingFrequency(), 1000);

  TSignalDemux demux(nullptr);
  demux.SetInput(&mux);
  for (int channel : {0, 1}) {
    demux.SetChannel(channel);
    ASSERT_TRUE(demux.Update());
    ExpectNear(RealOf(*demux.Data()), RealOf(channel == 0 ? *a.Data() : *b.Data()), 0);
    EXPECT_EQ(demux.ChannelCount(), 1);
    EXPECT_DOUBLE_EQ(demux.SamplingFrequency(), 1000);
  }
  demux.SetChannel(-1);
  // InternalUpdate is called directly so that the message can be captured. The allowed range is 0
  // <= channel < input channel count, which is 2 here.
  EXPECT_EQ(MessageOf([&] { demux.InternalUpdate(); }), "Channel < 0");
  demux.SetChannel(2);
  EXPECT_EQ(MessageOf([&] { demux.InternalUpdate(); }), "Channel >= Input.ChannelCount");
}

TEST(SignalMuxTest, MismatchedOrMissingInputsRaise) {
  TSignalMux mux(nullptr);
  EXPECT_EQ(mux.ChannelCount(), 0);
  // A mux with no inputs reports 0 channels and refuses to update.
  EXPECT_EQ(MessageOf([&] { mux.InternalUpdate(); }), "Inputs.Count = 0");
  TSignal a(nullptr), b(nullptr);
  mux.Inputs()->Add()->SetInput(Fixed(a, {1, 2, 3, 4}));
  mux.Inputs()->Add()->SetInput(Fixed(b, {5, 6, 7}));
  // Inputs of 4 and 3 values cannot be interleaved.
  EXPECT_EQ(MessageOf([&] { mux.InternalUpdate(); }), "Inputs[i].Input.Length <> Self.Length!");
}

// ---- Increasing and decreasing buffers ----

TEST(SignalIncBufferTest, JoinsTheLastFactorBlocksOldestFirst) {
  TCountingSource src(100);
  TSignalIncBuffer inc(nullptr);
  EXPECT_EQ(inc.Length(), 0);
  // A factor below 1 is stored as 1.
  inc.SetFactor(0);
  EXPECT_EQ(inc.Factor(), 1);
  inc.SetFactor(3);
  inc.SetInput(&src);
  std::vector<int> lengths;
  for (int p = 0; p < 5; ++p) {
    ASSERT_TRUE(inc.Pull());
    lengths.push_back(inc.Length());
  }
  // The length grows by one 100-value block per pull until Factor blocks are held, then stays at
  // 300.
  EXPECT_EQ(lengths, (std::vector<int>{100, 200, 300, 300, 300}));
  // After five pulls (blocks 0..4), only the last three remain, oldest first.
  ExpectNear(RealOf(*inc.Data()), Join({Block(2, 0, 100), Block(3, 0, 100), Block(4, 0, 100)}), 0);
}

// Each 400-value block is handed out as 4 segments of 100, so 8 pulls need only 2 source updates.
TEST(SignalDecBufferTest, HandsOutTheSegmentsInTimeOrderPullingOncePerBlock) {
  TCountingSource src(400);
  TSignalDecBuffer dec(nullptr);
  dec.SetFactor(4);
  dec.SetInput(&src);
  std::vector<double> out;
  for (int p = 0; p < 8; ++p) {
    ASSERT_TRUE(dec.Pull());
    EXPECT_EQ(dec.Length(), 100);
    const std::vector<double> y = RealOf(*dec.Data());
    out.insert(out.end(), y.begin(), y.end());
  }
  EXPECT_EQ(src.Updates, 2);
  ExpectNear(out, Join({Block(0, 0, 400), Block(1, 0, 400)}), 0);
}

// Blocks of 10 cut into 4 used to come out as four blocks of 2, losing samples 8 and 9 of every block.
TEST(SignalDecBufferTest, AFactorThatDoesNotDivideTheBlockIsRefusedAndNothingIsLost) {
  TCountingSource src(10);
  TSignalDecBuffer dec(nullptr);
  dec.SetName("Dec");
  dec.SetFactor(4);
  dec.SetInput(&src);
  // 10 is not a multiple of 4, so the pull raises. HasSubstr is used because the expected text is
  // only part of the message.
  EXPECT_THAT(MessageOf([&] { dec.Pull(); }), ::testing::HasSubstr("Factor = 4 does not divide Input.Length = 10"));
  // 5 divides 10, so five pulls of 2 values each cover exactly one source block.
  dec.SetFactor(5);
  dec.Reset();
  std::vector<double> out;
  for (int p = 0; p < 5; ++p) {
    ASSERT_TRUE(dec.Pull());
    const std::vector<double> y = RealOf(*dec.Data());
    out.insert(out.end(), y.begin(), y.end());
  }
  EXPECT_EQ(out.size(), 10u);
  // The output equals the block the source still holds, which shows that all ten values came from
  // its single update.
  EXPECT_EQ(out, RealOf(*src.Data()));
}

// ---- Circular buffer ----

TEST(SignalBufferTest, SettersClampAndTheBufferIsStreamable) {
  TSignalBuffer buf(nullptr);
  EXPECT_TRUE(buf.AutoBufferSize());
  EXPECT_EQ(buf.BufferSizeLimit(), 200000);
  EXPECT_EQ(buf.TargetType(), trtSamplingTime);
  EXPECT_EQ(buf.BufferType(), bftStreaming);
  // A negative limit is stored as 0, and overlapping above 100 is stored as 100.
  buf.SetBufferSizeLimit(-5);
  EXPECT_EQ(buf.BufferSizeLimit(), 0);
  buf.SetOverlapping(150);
  EXPECT_DOUBLE_EQ(buf.Overlapping(), 100);
  // Each routing class must be registered under its class name for FindClass to find it.
  for (const char* name : {"TSignalBuffer", "TSignalMux", "TSignalDemux", "TSignalIncBuffer", "TSignalDecBuffer"})
    EXPECT_NE(FindClass(name), nullptr) << name;
}

// Producer and consumer block lengths over several pulls: every input value comes out once, in
// order, whatever the two lengths (the mono case a buffer sized to the larger block would block).
TEST(SignalBufferTest, StreamingDeliversEveryValueInOrder) {
  struct Case {
    int In, Out;
  };
  // Cases cover a producer shorter than, longer than, equal to and much shorter than the consumer.
  for (const Case c : {Case{100, 150}, Case{150, 100}, Case{64, 64}, Case{17, 256}}) {
    TCountingSource src(c.In);
    TSignalBuffer buf(nullptr);
    buf.SetInput(&src);
    buf.SetLength(c.Out);
    std::vector<double> out;
    // Pull answers false while too little is stored, and those pulls add nothing to out.
    for (int p = 0; p < 40; ++p)
      if (buf.Pull()) {
        EXPECT_EQ(buf.Length(), c.Out);
        const std::vector<double> y = RealOf(*buf.Data());
        out.insert(out.end(), y.begin(), y.end());
      }
    // At least two output blocks are needed so that the comparison crosses an output block
    // boundary.
    ASSERT_GE(out.size(), static_cast<size_t>(2 * c.Out)) << c.In << " " << c.Out;
    std::vector<double> want;
    // Source blocks are appended until the expected sequence is at least as long as out, then
    // trimmed to out's length.
    for (int b = 0; static_cast<int>(want.size()) < static_cast<int>(out.size()); ++b) {
      const std::vector<double> x = Block(b, 0, c.In);
      want.insert(want.end(), x.begin(), x.end());
    }
    want.resize(out.size());
    ExpectNear(out, want, 0);
    EXPECT_FALSE(buf.BufferOverrun());
  }
}

// Output 250 from blocks of 100: pulls 1 and 2 store 100 and 200, too few, so they answer false.
// Pull 3 stores 300, hands out 250 and keeps 50.
TEST(SignalBufferTest, StreamingAnswersFalseUntilABlockIsStored) {
  TCountingSource src(100);
  TSignalBuffer buf(nullptr);
  buf.SetInput(&src);
  buf.SetLength(250);
  EXPECT_FALSE(buf.Pull());
  EXPECT_FALSE(buf.Pull());
  EXPECT_TRUE(buf.Pull());
  EXPECT_EQ(buf.StoredCount(), 50);
}

TEST(SignalBufferTest, FixedSizeHonoursBufferLengthAndRaisesWhenTooSmall) {
  TCountingSource src(100);
  TSignalBuffer buf(nullptr);
  buf.SetInput(&src);
  buf.SetAutoBufferSize(false);
  buf.SetTargetType(trtLength);
  // With the fixed size of 300 and output 200, two 100-value blocks are needed, so the first pull
  // is false and the second true.
  buf.SetBufferLength(300);
  buf.SetLength(200);
  EXPECT_FALSE(buf.Pull());
  EXPECT_TRUE(buf.Pull());
  buf.SetBufferLength(150);
  // A buffer of 150 cannot hold an output of 200.
  EXPECT_EQ(MessageOf([&] { buf.InternalUpdate(); }), "Buffer too small for Output!");
  buf.SetLength(10);
  buf.SetBufferLength(50);
  // Output 10 fits in 50, but the 100-value input block does not.
  EXPECT_EQ(MessageOf([&] { buf.InternalUpdate(); }), "Buffer too small for Input!");
  buf.SetAutoBufferSize(true);
  buf.SetBufferSizeLimit(50);
  // With auto sizing, the size needed exceeds the limit of 50.
  EXPECT_EQ(MessageOf([&] { buf.InternalUpdate(); }), "Buffer size limit reached!");
}

TEST(SignalBufferTest, SamplingTimeRoundsToTheLength) {
  TCountingSource src(10);
  TSignalBuffer buf(nullptr);
  buf.SetInput(&src);
  buf.SetLength(10);
  buf.SetBufferSamplingTime(1.001);  // 1001 values at 1000 Hz
  ASSERT_TRUE(buf.Pull());
  // 1.001 s x 1000 Hz gives 1001 values, which is not a multiple of the output length of 10.
  EXPECT_EQ(buf.BufferLength(), 1001);
}

TEST(SignalBufferTest, ScrollingWithoutOverlapKeepsMovingOn) {
  TCountingSource src(100);
  TSignalBuffer buf(nullptr);
  buf.SetInput(&src);
  // A scrolling buffer of 300 pulls a new block each time and keeps the last three: after 6 pulls,
  // blocks 3, 4 and 5.
  buf.SetBufferType(bftScrolling);
  buf.SetTargetType(trtLength);
  buf.SetBufferLength(300);
  for (int p = 0; p < 6; ++p) ASSERT_TRUE(buf.Pull());
  EXPECT_EQ(src.Updates, 6);
  ExpectNear(RealOf(*buf.Data()), Join({Block(3, 0, 100), Block(4, 0, 100), Block(5, 0, 100)}), 0);
}
