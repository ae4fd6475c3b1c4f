// The monitor copies, the climbing helpers and the trigger, on the fake device.

#include "tests/components/AudioTestUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A recorder on the fake device whose buffers hold Wave(absolute sample index) in every channel
// (the right channel negated). Record(n) fills the next n buffers; the position follows.
class TRecording {
public:
  TRecording(int Bits, bool Stereo, int BufferSize, double Fs, std::function<double(int64_t)> Wave)
      : FWave(std::move(Wave)) {
    In.SetBits(Bits);
    In.SetStereo(Stereo);
    In.SetBufferSize(BufferSize);
    In.SetSamplingFrequency(Fs);
    In.OnBufferFilled = [] { return true; };
    In.Start();
    Device = TFakeWave::Input();
  }
  ~TRecording() { In.StopAtOnce(); }

  void Record(int Buffers) {
    const int s = In.Stereo() ? 2 : 1;
    const int d = In.BufferSize() / (In.Quantization() / 8) / s;
    for (int b = 0; b < Buffers; ++b) {
      std::vector<uint8_t> bytes;
      for (int j = 0; j < d; ++j, ++FNext)
        for (int c = 0; c < s; ++c) Append(bytes, c == 0 ? FWave(FNext) : -FWave(FNext));
      ASSERT_TRUE(Device->Complete(bytes));
      Deliver();
    }
  }

  TSignalIn In{nullptr};
  TFakeWave* Device = nullptr;

private:
  void Append(std::vector<uint8_t>& Bytes, double V) const {
    switch (In.Quantization()) {
      case 8: Bytes.push_back(static_cast<uint8_t>(V + 128)); break;
      case 16: {
        const auto b = PcmBytes(std::vector<int16_t>{static_cast<int16_t>(V)});
        Bytes.insert(Bytes.end(), b.begin(), b.end());
        break;
      }
      default: {
        const auto b = PcmBytes(std::vector<int32_t>{static_cast<int32_t>(V)});
        Bytes.insert(Bytes.end(), b.begin(), b.end());
      }
    }
  }

  std::function<double(int64_t)> FWave;
  int64_t FNext = 0;
};

double Index(int64_t P) { return static_cast<double>(P % 30000); }

// Values P .. P + N - 1 of Index, then Zeros zeros.
std::vector<double> Stretch(int64_t P, int N, int Zeros = 0) {
  std::vector<double> x;
  for (int i = 0; i < N; ++i) x.push_back(Index(P + i));
  x.insert(x.end(), static_cast<size_t>(Zeros), 0.0);
  return x;
}

TSignal* Sized(TSignal& S, int N) {
  S.SetUsesInputs(false);
  S.SetLength(N);
  return &S;
}

}  // namespace

// ---- Recorder monitor ----

TEST_F(FakeSoundTest, MonitorCopiesTheNewestCompleteSamplesBeforeTheMarkLessHalfABuffer) {
  // 16-bit mono, 8192 bytes, 4 buffers: d = 4096; mark 10000 ends the copy at 10000 - 2048 = 7952,
  // in buffer 1 at offset 3856.
  TRecording r(16, false, 8192, 44100, Index);
  r.Record(3);
  r.Device->SetPosition(10000);
  TSignal a(nullptr), b(nullptr);
  r.In.MonitorData(Sized(a, 100), nullptr);
  ExpectNear(RealOf(*a.Data()), Stretch(7852, 100), 0);
  EXPECT_DOUBLE_EQ(a.SamplingFrequency(), 44100);

  // Longer than what was recorded since Start: the recording first, then zeros; nothing from
  // before Start.
  r.In.MonitorData(Sized(b, 8000), nullptr);
  ExpectNear(RealOf(*b.Data()), Stretch(0, 7952, 48), 0);
}

TEST_F(FakeSoundTest, MonitorNeverCopiesTheSlotBeingRecorded) {
  TRecording r(16, false, 8192, 44100, Index);
  r.Record(5);                   // samples 0 .. 20479; ring slot 0 now holds 16384 .. 20479
  r.Device->SetPosition(20000);  // recording slot 4 (ring slot 0): complete from 4096 on
  TSignal s(nullptr);
  r.In.MonitorData(Sized(s, 16384), nullptr);
  ExpectNear(RealOf(*s.Data()), Stretch(4096, 17952 - 4096, 16384 - (17952 - 4096)), 0);
}

TEST_F(FakeSoundTest, MonitorReadsWholeSamplesOfEachChannel) {
  struct Case {
    int Bits;
    double Scale;
  };
  for (const Case c : {Case{8, 0}, Case{16, 1}, Case{32, 65536}}) {
    auto wave = [&c](int64_t p) { return c.Bits == 8 ? static_cast<double>(p % 100) : (p + 1) * c.Scale; };
    TRecording r(c.Bits, true, 4096, 8000, wave);
    r.Record(2);
    const int d = 4096 / (c.Bits / 8) / 2;
    r.Device->SetPosition(2 * d);
    TSignal left(nullptr), right(nullptr);
    r.In.MonitorData(Sized(left, 10), Sized(right, 10));
    const int64_t end = 2 * d - d / 2;
    std::vector<double> wantLeft, wantRight;
    for (int64_t p = end - 10; p < end; ++p) {
      wantLeft.push_back(wave(p));
      wantRight.push_back(-wave(p));
    }
    ExpectNear(RealOf(*left.Data()), wantLeft, 0);
    ExpectNear(RealOf(*right.Data()), wantRight, 0);
  }
}

TEST_F(FakeSoundTest, MonitorChecksItsChannelAndKeepsItsFiguresFinite) {
  TRecording r(16, false, 8192, 44100, Index);
  TSignal s(nullptr);
  Sized(s, 882);
  ExpectRaise([&] { r.In.InternalMonitorData(&s, chRight); }, "(Channel = chRight) and (not Stereo)");
  ExpectRaise([&] { r.In.InternalMonitorData(&s, static_cast<TChannel>(5)); }, "not CheckRange(0,Channel,1)");

  r.Record(2);
  r.Device->SetPosition(8000);
  r.In.MonitorData(&s, nullptr);
  r.Device->SetPosition(8441);  // 441 samples later: 100 copies a second, half of 882 repeated
  r.In.MonitorData(&s, nullptr);
  EXPECT_FLOAT_EQ(r.In.MonitorFreq(), 100);
  EXPECT_FLOAT_EQ(r.In.Overlapping(), 50);
  r.In.MonitorData(&s, nullptr);  // the same mark again
  EXPECT_FLOAT_EQ(r.In.MonitorFreq(), 100);
  EXPECT_FLOAT_EQ(r.In.Overlapping(), 100);
  r.In.SetOverlapping(3);
  r.In.SetMonitorFreq(3);
  EXPECT_FLOAT_EQ(r.In.Overlapping(), 100);
}

TEST_F(FakeSoundTest, MonitorWithOneBufferOutstandingLeavesTheSignalAlone) {
  TSignalIn in(nullptr);
  in.SetNumBuffers(2);
  in.SetBufferSize(512);
  in.OnBufferFilled = [] { return false; };
  in.Start();
  TFakeWave::Input()->Complete(std::vector<uint8_t>(512, 1));
  Deliver();  // refused: one buffer left in the device
  TSignal s(nullptr);
  SetReal(*Sized(s, 3)->Data(), {7, 8, 9});
  in.MonitorData(&s, nullptr);
  ExpectNear(RealOf(*s.Data()), {7, 8, 9}, 0);
  in.StopAtOnce();
}

// ---- Player monitor ----

TEST_F(FakeSoundTest, PlayerMonitorCopiesFromTheMarkOn) {
  TBlockSource source(256, [](int64_t k, int j) { return static_cast<double>(k * 256 + j); });
  TSignalOut out(nullptr);
  out.SetName("Out");
  out.SetInput(&source);
  out.Start();  // buffers 0 .. 3 hold samples 0 .. 1023
  TFakeWave::Output()->Complete();
  Deliver();    // buffer 0 played and refilled with 1024 .. 1279: buffer 1 plays now
  TSignal s(nullptr);
  ExpectRaise([&] { out.MonitorData(Sized(s, 0), nullptr); }, "Out: InternalMonitorData: Signal.Length = 0!");
  TFakeWave::Output()->SetPosition(300);  // the mark's offset in the playing buffer
  out.MonitorData(Sized(s, 600), nullptr);
  ExpectNear(RealOf(*s.Data()), Stretch(300, 600), 0);
  out.MonitorData(Sized(s, 1000), nullptr);  // up to the end of the newest buffer queued (1279)
  ExpectNear(RealOf(*s.Data()), Stretch(300, 980, 20), 0);
  out.StopAtOnce();
}

// The mark is where the device has played up to; the copy starts there however late the devices's
// buffer messages come (here none has come yet while buffer 1 plays).
TEST_F(FakeSoundTest, PlayerMonitorFollowsThePositionAheadOfTheBufferMessages) {
  TBlockSource source(256, [](int64_t k, int j) { return static_cast<double>(k * 256 + j); });
  TSignalOut out(nullptr);
  out.SetInput(&source);
  out.Start();  // buffers 0 .. 3 hold samples 0 .. 1023
  TSignal s(nullptr);
  struct Case {
    int64_t Position;
    int Length;
    std::vector<double> Want;
  };
  const std::vector<Case> cases = {
      {100, 200, Stretch(100, 200)},
      {300, 200, Stretch(300, 200)},        // in buffer 1, buffer 0's message still on its way
      {900, 200, Stretch(900, 124, 76)},    // in the newest buffer: up to its end
      {1100, 50, std::vector<double>(50)},  // past what is queued: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Position);
    TFakeWave::Output()->SetPosition(c.Position);
    out.MonitorData(Sized(s, c.Length), nullptr);
    ExpectNear(RealOf(*s.Data()), c.Want, 0);
  }
  out.StopAtOnce();
}

// A source shorter than the ring: every buffer is queued at the start and the first refill is
// refused. The player stays Active and its monitor shows what is heard up to the last buffer.
TEST_F(FakeSoundTest, PlayerMonitorShowsASourceShorterThanTheRingToItsEnd) {
  TBlockSource source(256, [](int64_t k, int j) { return static_cast<double>(k * 256 + j); });
  source.Refuse = [](int64_t k) { return k >= 4; };
  TSignalOut out(nullptr);
  out.SetInput(&source);
  int stops = 0;
  out.OnStop = [&](TObject*) { ++stops; };
  out.Start();
  TFakeWave* device = TFakeWave::Output();
  TSignal s(nullptr);
  for (int played = 1; played <= 3; ++played) {
    SCOPED_TRACE(played);
    ASSERT_TRUE(device->Complete());
    Deliver();
    ASSERT_TRUE(out.Active());
    const int64_t position = played * 256 + 50;
    device->SetPosition(position);
    out.MonitorData(Sized(s, 300), nullptr);
    const int rest = static_cast<int>(std::min<int64_t>(300, 1024 - position));
    ExpectNear(RealOf(*s.Data()), Stretch(position, rest, 300 - rest), 0);
  }
  ASSERT_TRUE(device->Complete());
  Deliver();
  EXPECT_FALSE(out.Active());
  EXPECT_EQ(stops, 1);
}

// ---- Climbing ----

TEST_F(FakeSoundTest, ConvergeClimbsToStrictLocalExtremes) {
  TSignalIn in(nullptr);
  struct Case {
    std::vector<double> X;
    int Start;
    bool Maximum;
    bool Want;
    int End;
  };
  const std::vector<Case> cases = {
      {{0, 1, 3, 2, 0}, 1, true, true, 2},
      {{0, 1, 3, 2, 0}, 9, true, true, 2},   // from Length - 2
      {{0, 1, 3, 2, 0}, -4, true, true, 2},  // from 1
      {{5, 5, 5, 5}, 1, true, false, 1},
      {{0, 4, 3, 2, 1}, 3, true, true, 1},   // climbs back
      {{3, 1, 2, 5, 0}, 3, false, true, 1},
      {{5, 5, 5}, 1, false, false, 1},
      {{1, 2}, 0, true, false, 0},           // too short: untouched
      {{}, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    TSignal s(nullptr);
    SetReal(*Sized(s, static_cast<int>(c.X.size()))->Data(), c.X);
    int i = c.Start;
    const bool found = c.Maximum ? in.ConvergeToMaximum(&s, i) : in.ConvergeToMinimum(&s, i);
    EXPECT_EQ(found, c.Want) << c.X.size() << " values from " << c.Start;
    EXPECT_EQ(i, c.Want || c.X.size() >= 3 ? c.End : c.Start) << c.X.size() << " values from " << c.Start;
  }
}

// ---- Trigger ----
// 16-bit mono, 1024-byte buffers (d = 512), 4 buffers, 1000 Hz: AutoTriggerLag 200 ms = 200 samples.
// A call after every buffer searches the samples from half a buffer before the previous mark to
// half a buffer before this one.

namespace {

// 0, a step up to 1000 at 2500 that falls back to 0 at 2550 (and to -1000 from 2600 to 2650).
double Step(int64_t p) {
  if (p >= 2500 && p < 2550) return 1000;
  if (p >= 2600 && p < 2650) return -1000;
  return 0;
}

struct TTriggerCall {
  TTriggerMode Mode;
  TTrigger Kind;
  TTriggerPosition Position;
  float Upper, Lower;
  int Length;
};

// Records buffer after buffer from mark 2560 to 4096, calling the trigger after each; answers the
// calls that copied, by mark.
std::vector<int64_t> TriggerCalls(TRecording& R, const TTriggerCall& C, TSignal& Left) {
  std::vector<int64_t> copied;
  R.Record(5);
  for (int b = 5; b <= 8; ++b) {
    if (b > 5) R.Record(1);
    Sized(Left, C.Length);
    if (R.In.Trigger(&Left, nullptr, chLeft, C.Upper, C.Lower, 0, C.Position, C.Mode, C.Kind))
      copied.push_back(R.Device->GetPosition());
  }
  return copied;
}

}  // namespace

TEST_F(FakeSoundTest, TriggerCrossingFiresOnRisingEdgesOnlyWithoutALowerLevel) {
  TRecording r(16, false, 1024, 1000, Step);
  TSignal left(nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(TriggerCalls(r, {trCrossing, trAuto, tpAfter, 500, -inf, 100}, left), (std::vector<int64_t>{3072}));
  // The window starts one sample before the one that crossed.
  ExpectNear(RealOf(*left.Data()), [] {
    std::vector<double> x{0};
    x.insert(x.end(), 50, 1000);
    x.insert(x.end(), 49, 0);
    return x;
  }(), 0);
  EXPECT_EQ(r.In.TriggerCount(chLeft), 1);
  EXPECT_EQ(r.In.CatchUps(chLeft), 1);  // the first call only catches up
}

TEST_F(FakeSoundTest, TriggerModesAndPositionsPlaceTheWindow) {
  struct Case {
    const char* What;
    TTriggerCall Call;
    std::vector<int64_t> Copied;
    int64_t FirstSample;  // of the last window copied
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"falling through -500", {trCrossing, trAuto, tpAfter, inf, -500, 20}, {3072}, 2599},
      {"both edges", {trCrossing, trAuto, tpAfter, 500, -500, 20}, {3072, 3584}, 2599},
      // Still above at the next call's first sample: fires again there, then falls behind.
      {"above or below", {trAboveBelow, trAuto, tpAfter, 500, -inf, 20}, {3072, 3584}, 2500},
      {"single shot", {trAboveBelow, trSingle, tpAfter, 500, -inf, 20}, {3072}, 2499},
      {"before", {trCrossing, trAuto, tpBefore, 500, -inf, 20}, {3072}, 2481},
      {"center", {trCrossing, trAuto, tpCenter, 500, -inf, 20}, {3072}, 2490},
  };
  for (const Case& c : cases) {
    TRecording r(16, false, 1024, 1000, Step);
    TSignal left(nullptr);
    EXPECT_EQ(TriggerCalls(r, c.Call, left), c.Copied) << c.What;
    std::vector<double> want;
    for (int64_t p = c.FirstSample; p < c.FirstSample + 20; ++p) want.push_back(Step(p));
    ExpectNear(RealOf(*left.Data()), want, 0);
    EXPECT_EQ(r.In.TriggerCount(chLeft), static_cast<int>(c.Copied.size())) << c.What;
  }
}

// The settings of a stereo 44.1 kHz recording with 4 buffers of 8192 bytes: the ring holds 8192
// frames (186 ms), less than the default AutoTriggerLag of 200 ms. Called after every buffer (46 ms,
// like a 50 ms timer), the trigger fires at the step up at 12000, its window starting one sample
// before it.
TEST_F(FakeSoundTest, TriggerWithTheDefaultLagFiresWhenTheRingHoldsLessThanTheLag) {
  TRecording r(16, true, 8192, 44100, [](int64_t p) { return p >= 12000 ? 1000.0 : 0.0; });
  ASSERT_EQ(r.In.AutoTriggerLag(), 200);
  ASSERT_EQ(r.In.NumBuffers(), 4);
  TSignal left(nullptr);
  r.Record(5);
  int fired = 0;
  for (int b = 0; b < 6; ++b) {
    if (r.In.Trigger(Sized(left, 200), nullptr, chLeft, 500, -1e9f, 0, tpAfter, trCrossing, trSingle)) ++fired;
    r.Record(1);
  }
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(r.In.TriggerCount(chLeft), 1);
  std::vector<double> want(200, 1000.0);
  want[0] = 0;
  ExpectNear(RealOf(*left.Data()), want, 0);
}

TEST_F(FakeSoundTest, SingleShotWaitsForResetTrigger) {
  TRecording r(16, false, 1024, 1000, [](int64_t p) { return p % 100 == 0 ? 1000.0 : 0.0; });
  TSignal left(nullptr);
  const TTriggerCall call{trCrossing, trSingle, tpAfter, 500, -1e9f, 10};
  EXPECT_EQ(TriggerCalls(r, call, left).size(), 1u);
  EXPECT_EQ(r.In.TriggerCount(chLeft), 1);
  r.In.ResetTrigger();
  // Quiet calls search nothing, so the next one has fallen behind the ring and catches up first.
  r.Record(1);
  EXPECT_FALSE(r.In.Trigger(Sized(left, 10), nullptr, chLeft, 500, -1e9f, 0, tpAfter, trCrossing, trSingle));
  EXPECT_EQ(r.In.CatchUps(chLeft), 2);
  r.Record(1);
  EXPECT_TRUE(r.In.Trigger(Sized(left, 10), nullptr, chLeft, 500, -1e9f, 0, tpAfter, trCrossing, trSingle));
  EXPECT_EQ(r.In.TriggerCount(chLeft), 2);
  r.In.ResetTriggerCount();
  r.In.ResetCatchUps();
  EXPECT_EQ(r.In.TriggerCount(chLeft), 0);
  EXPECT_EQ(r.In.CatchUps(chLeft), 0);
}

TEST_F(FakeSoundTest, APeakWhoseWindowIsNotCompleteYetIsFoundAgain) {
  // A peak of 600 at 2760: rising through 300 at 2730. Centred in 400 samples its window ends at
  // 2960, after the first search (mark 3072 searches up to 2816): the next call must copy it.
  auto peak = [](int64_t p) { return std::max(0.0, 600.0 - 10.0 * std::abs(static_cast<double>(p - 2760))); };
  TRecording r(16, false, 1024, 1000, peak);
  TSignal left(nullptr);
  EXPECT_EQ(TriggerCalls(r, {trPeak, trAuto, tpCenter, 300, -1e9f, 400}, left), (std::vector<int64_t>{3584}));
  EXPECT_EQ(left.Data()->Values()[200], 600);
  EXPECT_EQ(left.Data()->Values()[199], 590);
  EXPECT_EQ(r.In.TriggerCount(chLeft), 1);
}

TEST_F(FakeSoundTest, TriggerWaitsForTheRingAndCopiesWithoutSearchingWhenNone) {
  TRecording r(16, false, 1024, 1000, Index);
  TSignal left(nullptr), right(nullptr);
  r.Record(3);
  EXPECT_FALSE(r.In.Trigger(Sized(left, 10), nullptr, chLeft, 0, 0, 0, tpAfter, trAboveBelow, trAuto));
  EXPECT_EQ(r.In.CatchUps(chLeft), 0);
  ExpectRaise([&] { r.In.Trigger(&left, nullptr, chRight, 0, 0, 0, tpAfter, trAboveBelow, trAuto); },
              "TriggerChannel = nil");
  EXPECT_TRUE(r.In.Trigger(&left, nullptr, chLeft, 0, 0, 0, tpAfter, trAboveBelow, trNone));
  ExpectNear(RealOf(*left.Data()), Stretch(1536 - 256 - 10, 10), 0);
}
