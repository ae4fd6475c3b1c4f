// The circular buffer with its state record, and the stateless CircularBuffer.

#include "routines/SignalUtils.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// A buffer of 10 and its record; Write(n) appends the next n values of the sequence 1, 2, 3, ...
class CircularBufferFixture : public ::testing::Test {
protected:
  void SetUp() override { InitCircularBuffer(10, st); }
  int Write(int n) {
    std::vector<double> v(n);
    std::iota(v.begin(), v.end(), next);
    next += n;
    SetReal(src, v);
    return WriteToCircularBuffer(&buf, &src, st);
  }
  std::vector<double> Read(int n, double overlap = 0) {
    dst.Size(n, false);
    ReadFromCircularBuffer(&buf, &dst, st, overlap);
    return RealOf(dst);
  }
  TCircularBufferState st;
  TVec buf, src, dst;
  double next = 1;
};

TEST_F(CircularBufferFixture, WriteReadOverrun) {
  EXPECT_EQ(Write(8), 0);
  EXPECT_EQ(Read(5), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(st.Overrun);
  EXPECT_EQ(PeekCircularBuffer(st), 3);
  EXPECT_EQ(Write(8), 1);  // free space 7
  EXPECT_TRUE(st.Overrun);
  // The oldest value (6) was overwritten; reading goes on from the oldest one kept.
  EXPECT_EQ(PeekCircularBuffer(st), 10);
  EXPECT_EQ(Read(10), (std::vector<double>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_FALSE(st.Underrun);
  EXPECT_EQ(PeekCircularBuffer(st), 0);
}

// Writes that exactly fill the buffer: it is full, not empty, and the next write is an overrun.
TEST_F(CircularBufferFixture, FullIsNotEmpty) {
  Write(6);
  Write(4);
  EXPECT_EQ(st.WritePosition, st.ReadPosition);
  EXPECT_EQ(PeekCircularBuffer(st), 10);
  EXPECT_FALSE(st.Overrun);
  Write(1);
  EXPECT_TRUE(st.Overrun);
  EXPECT_EQ(Read(10), (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // Empty after reading everything: a read now is an underrun.
  EXPECT_EQ(PeekCircularBuffer(st), 0);
  Read(1);
  EXPECT_TRUE(st.Underrun);
}

TEST_F(CircularBufferFixture, UnderrunConsumesOnlyWhatIsStored) {
  Write(6);
  const auto got = Read(10);
  EXPECT_TRUE(st.Underrun);
  EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(PeekCircularBuffer(st), 0);
  Write(3);
  EXPECT_EQ(Read(3), (std::vector<double>{7, 8, 9}));
}

TEST_F(CircularBufferFixture, OverlapSteps) {
  Write(10);
  EXPECT_EQ(Read(4, 50), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(st.ReadPosition, 2);
  EXPECT_EQ(Read(4, 100), (std::vector<double>{3, 4, 5, 6}));
  EXPECT_EQ(st.ReadPosition, 3);
  EXPECT_EQ(PeekCircularBuffer(st), 7);
}

TEST_F(CircularBufferFixture, MonitorLeavesTheStateAlone) {
  Write(7);
  Write(6);  // wraps; 13 written, the newest at index 2
  const TCircularBufferState before = st;
  dst.Size(4, false);
  MonitorCircularBuffer(&buf, &dst, st);
  EXPECT_EQ(RealOf(dst), (std::vector<double>{10, 11, 12, 13}));
  EXPECT_EQ(st.ReadPosition, before.ReadPosition);
  EXPECT_EQ(st.Count, before.Count);
}

TEST_F(CircularBufferFixture, ResizeKeepsUnreadValuesAndReportsDiscarded) {
  Write(8);
  Read(3);
  ResizeCircularBuffer(20, st, &buf);
  EXPECT_EQ(buf.Length(), 20);
  EXPECT_EQ(PeekCircularBuffer(st), 5);
  EXPECT_FALSE(st.Overrun);
  EXPECT_FALSE(st.Underrun);
  Write(2);
  EXPECT_EQ(Read(7), (std::vector<double>{4, 5, 6, 7, 8, 9, 10}));

  Write(6);  // 11 .. 16
  ResizeCircularBuffer(4, st, &buf);
  EXPECT_EQ(buf.Length(), 4);
  EXPECT_TRUE(st.Overrun);  // 11 and 12 were dropped
  EXPECT_EQ(PeekCircularBuffer(st), 4);
  EXPECT_EQ(Read(4), (std::vector<double>{13, 14, 15, 16}));
}

TEST_F(CircularBufferFixture, Checks) {
  ExpectRaise([&] { Write(11); }, "Src.Length > State.BufferSize");
  dst.SetLength(3);
  ExpectRaise([&] { ReadFromCircularBuffer(&buf, &dst, st, 0); }, "Buffer.Length <> BufferSize");
  Write(2);
  dst.SetLength(11);
  ExpectRaise([&] { ReadFromCircularBuffer(&buf, &dst, st, 0); }, "Dst.Length > State.BufferSize");
  SetCplx(src, {{1, 1}});
  ExpectRaise([&] { WriteToCircularBuffer(&buf, &src, st); }, "Src.Complex <> Buffer.Complex");
  ExpectRaise([&] { InitCircularBuffer(0, st); }, "BufferSize < 1");
  ExpectRaise([&] { ResizeCircularBuffer(0, st, &buf); }, "NewSize < 1");
  st.ReadPosition = 12;
  ExpectRaise([&] { Write(1); }, "State positions outside the buffer");
}

TEST(CircularBuffer, KeepsTheNewestValues) {
  TVec buf, src;
  SetReal(src, {1, 2, 3});
  CircularBuffer(&buf, &src, 5);
  EXPECT_EQ(RealOf(buf), (std::vector<double>{1, 2, 3}));
  SetReal(src, {4, 5, 6});
  CircularBuffer(&buf, &src, 5);
  EXPECT_EQ(RealOf(buf), (std::vector<double>{2, 3, 4, 5, 6}));
  SetReal(src, {7});
  CircularBuffer(&buf, &src, 5);
  EXPECT_EQ(RealOf(buf), (std::vector<double>{3, 4, 5, 6, 7}));
  // Longer than Len: only its last Len values stay.
  SetReal(src, {8, 9, 10, 11, 12, 13, 14});
  CircularBuffer(&buf, &src, 5);
  EXPECT_EQ(RealOf(buf), (std::vector<double>{10, 11, 12, 13, 14}));
  // A shorter Len empties the buffer first.
  SetReal(src, {15});
  CircularBuffer(&buf, &src, 3);
  EXPECT_EQ(RealOf(buf), (std::vector<double>{15}));
  SetCplx(src, {{1, 1}});
  ExpectRaise([&] { CircularBuffer(&buf, &src, 3); }, "Buffer.Complex <> Src.Complex");
}

}  // namespace
