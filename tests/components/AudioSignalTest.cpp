// The sound-card components on the fake device: settings, playback and recording paths, errors.
// (The monitor and trigger: AudioMonitorTest.cpp; real streaming through ALSA: AudioAlsaTest.cpp.)

#include "tests/components/AudioTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// 16-bit mono player of blocks of 256 values from Source, 4 buffers.
void Wire(TSignalOut& Out, TBlockSource& Source) {
  // The name shows up as the prefix of error texts, as in "Out: BufferSize < Input.Length!"
  // further down.
  Out.SetName("Out");
  Out.SetInput(&Source);
}

// The int16 image of block k of the numbered source below.
std::vector<int16_t> Numbered(int64_t K, int Length) {
  // Values stay below 30000, so they fit in int16 without wrapping; for example K = 2, J = 5 gives
  // 79. The formula must match NumberedValue so the expected bytes equal what the player converts.
  std::vector<int16_t> x(static_cast<size_t>(Length));
  for (int j = 0; j < Length; ++j) x[static_cast<size_t>(j)] = static_cast<int16_t>((K * 37 + j) % 30000);
  return x;
}

// The block function given to each TBlockSource here; it must agree with Numbered sample for
// sample.
double NumberedValue(int64_t K, int J) { return static_cast<double>((K * 37 + J) % 30000); }

}  // namespace

// ---- Settings ----

TEST_F(FakeSoundTest, SettingsAreClampedAndKeepTheFormatConsistent) {
  // The defaults of a fresh recorder, checked before any setter runs.
  TSignalIn in(nullptr);
  EXPECT_EQ(in.BufferSize(), 8192);
  EXPECT_EQ(in.NumBuffers(), 4);
  EXPECT_EQ(in.Quantization(), 16);
  EXPECT_EQ(in.WaveDevice(), -1);
  EXPECT_DOUBLE_EQ(in.SamplingFrequency(), 44100);
  EXPECT_FALSE(in.UsesInputs());
  EXPECT_EQ(in.AutoTriggerLag(), 200);

  struct Case {
    const char* What;
    std::function<void(TSignalIn&)> Set;
    std::function<int(const TSignalIn&)> Get;
    int Want;
  };
  // Each case runs on its own fresh TSignalIn so no setting carries over. 16-bit stereo frames are
  // 4 bytes, so 8190 drops to 8188. 22050.4 Hz yields 22050 frames a second of 2 bytes each, so
  // AvgBytesPerSec is 44100. A channel count of 3 leaves the count at 1.
  const std::vector<Case> cases = {
      {"NumBuffers 1", [](TSignalIn& s) { s.SetNumBuffers(1); }, [](const TSignalIn& s) { return s.NumBuffers(); }, 2},
      {"NumBuffers 30", [](TSignalIn& s) { s.SetNumBuffers(30); }, [](const TSignalIn& s) { return s.NumBuffers(); }, 24},
      {"BufferSize 100", [](TSignalIn& s) { s.SetBufferSize(100); }, [](const TSignalIn& s) { return s.BufferSize(); }, 512},
      {"MonitorAggressiveness 800", [](TSignalIn& s) { s.SetMonitorAggressiveness(800); },
       [](const TSignalIn& s) { return s.MonitorAggressiveness(); }, 500},
      {"AutoTriggerLag -5", [](TSignalIn& s) { s.SetAutoTriggerLag(-5); }, [](const TSignalIn& s) { return s.AutoTriggerLag(); }, 0},
      {"16-bit stereo 8190", [](TSignalIn& s) { s.SetStereo(true); s.SetBufferSize(8190); },
       [](const TSignalIn& s) { return s.BufferSize(); }, 8188},
      {"block align of 32-bit stereo", [](TSignalIn& s) { s.SetStereo(true); s.SetBits(32); },
       [](const TSignalIn& s) { return static_cast<int>(s.Format().BlockAlign); }, 8},
      {"ChannelCount 3", [](TSignalIn& s) { s.SetChannelCount(3); }, [](const TSignalIn& s) { return s.ChannelCount(); }, 1},
      {"ChannelCount 2", [](TSignalIn& s) { s.SetChannelCount(2); }, [](const TSignalIn& s) { return s.Stereo() ? 2 : 0; }, 2},
      {"sampling frequency 22050.4", [](TSignalIn& s) { s.SetSamplingFrequency(22050.4); },
       [](const TSignalIn& s) { return static_cast<int>(s.Format().AvgBytesPerSec); }, 44100},
  };
  // Set changes one setting and Get reads the clamped or derived result back.
  for (const Case& c : cases) {
    TSignalIn s(nullptr);
    c.Set(s);
    EXPECT_EQ(c.Get(s), c.Want) << c.What;
  }
}

TEST_F(FakeSoundTest, RecommendedSizesHoldAbout200Milliseconds) {
  // 200 ms at 44100 Hz is 8820 frames, which is 17640 bytes of 16-bit mono; the expected sizes are
  // the next powers of two, 16384 and 32768.
  TSignalOut out(nullptr);  // 16-bit mono at 44100 Hz
  EXPECT_EQ(out.RecomendedBufferSize(), 32768);    // LargestExp2(17640)
  EXPECT_EQ(out.RecomendedBufferLength(), 16384);  // LargestExp2(8820)
  // At 8000 Hz stereo, 200 ms is 1600 frames: 3200 samples over both channels and 6400 bytes,
  // giving 4096 and 8192.
  out.SetStereo(true);
  out.SetSamplingFrequency(8000);
  EXPECT_EQ(out.RecomendedBufferSize(), 8192);    // LargestExp2(6400)
  EXPECT_EQ(out.RecomendedBufferLength(), 4096);  // LargestExp2(3200)
}

TEST_F(FakeSoundTest, FormatAndBufferSettingsRaiseWhileRunning) {
  TBlockSource source(256, NumberedValue);
  TSignalOut out(nullptr);
  Wire(out, source);
  out.Start();
  ASSERT_TRUE(out.Active());
  // Each setter that changes the format or the buffers must raise while the player is Active.
  for (auto set : std::vector<std::function<void()>>{[&] { out.SetBufferSize(1024); }, [&] { out.SetNumBuffers(8); },
                                                     [&] { out.SetStereo(true); }, [&] { out.SetBits(8); }})
    ExpectRaise(set, "Active = True!");
  out.StopAtOnce();
  EXPECT_FALSE(out.Active());
  // Once stopped, the same setter that raised above is accepted.
  out.SetNumBuffers(8);
  EXPECT_EQ(out.NumBuffers(), 8);
}

TEST_F(FakeSoundTest, PublishedSettingsGoThroughTheComponentStream) {
  TSignalIn in(nullptr);
  in.SetNumBuffers(6);
  in.SetStereo(true);
  in.SetBits(8);
  in.SetBufferSize(1024);
  in.SetWaveDevice(2);
  in.SetMonitorAggressiveness(40);
  in.SetAutoPull(false);
  in.SetAutoTriggerLag(300);
  // Saving to the stream and loading back must carry every published setting; a saved component
  // comes back inactive.
  TMemoryStream stream;
  in.SaveToStream(stream);
  stream.SetPosition(0);
  TSignalIn loaded(nullptr);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.NumBuffers(), 6);
  EXPECT_TRUE(loaded.Stereo());
  EXPECT_EQ(loaded.Quantization(), 8);
  EXPECT_EQ(loaded.BufferSize(), 1024);
  EXPECT_EQ(loaded.WaveDevice(), 2);
  EXPECT_EQ(loaded.MonitorAggressiveness(), 40);
  EXPECT_FALSE(loaded.AutoPull());
  EXPECT_EQ(loaded.AutoTriggerLag(), 300);
  EXPECT_FALSE(loaded.Active());

  TSignalOut out(nullptr);
  out.SetRounding(rnRound);
  out.SetPaused(true);
  TMemoryStream played;
  out.SaveToStream(played);
  played.SetPosition(0);
  TSignalOut back(nullptr);
  back.LoadFromStream(played);
  EXPECT_EQ(back.Rounding(), rnRound);
  EXPECT_TRUE(back.Paused());
}

// ---- Playback ----

// The refusal ends the refilling; the queued tail plays out with Active on, so that a monitor
// follows it, and the device closes after its last buffer.
TEST_F(FakeSoundTest, PlaybackPlaysEveryPulledBlockInOrderAndStaysActiveThroughTheTail) {
  // Blocks 0 to 8 are delivered and block 9 is refused, so exactly nine blocks are expected in the
  // played bytes.
  TBlockSource source(256, NumberedValue);
  source.Refuse = [](int64_t k) { return k == 9; };
  TSignalOut out(nullptr);
  Wire(out, source);
  int starts = 0, stops = 0;
  out.OnStart = [&](TObject*) { ++starts; };
  out.OnStop = [&](TObject*) { ++stops; };
  // Start fills and queues all four buffers with blocks 0 to 3 before any completion arrives.
  out.Start();
  // 256 values of 2 bytes each give 512 bytes.
  EXPECT_EQ(out.BufferSize(), 512);  // taken from the input's block
  TFakeWave* device = TFakeWave::Output();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Queued(), 4);
  Deliver();
  EXPECT_EQ(starts, 1);

  // Blocks 4 .. 8 refill the buffers as they come back; block 9 is refused.
  for (int played = 0; played < 5; ++played) {
    ASSERT_TRUE(device->Complete());
    Deliver();
    EXPECT_TRUE(out.Active()) << played;
  }
  // The sixth completion asks for block 9, which is refused, so that buffer is not queued again.
  ASSERT_TRUE(device->Complete());
  Deliver();
  EXPECT_EQ(device->Queued(), 3);  // the tail still plays
  for (int left = 3; left > 0; --left) {
    EXPECT_TRUE(out.Active()) << left << " buffers to play";
    EXPECT_EQ(stops, 0);
    ASSERT_TRUE(device->Complete());
    Deliver();
  }
  // Active stays on after the last completion and turns off only after this further Deliver.
  Deliver();
  EXPECT_FALSE(out.Active());
  EXPECT_EQ(stops, 1);

  std::vector<uint8_t> want;
  for (int k = 0; k < 9; ++k) {
    const auto block = PcmBytes(Numbered(k, 256));
    want.insert(want.end(), block.begin(), block.end());
  }
  EXPECT_EQ(device->Played(), want);
}

TEST_F(FakeSoundTest, StartQueuesOnlyTheBuffersThatWereFilled) {
  TBlockSource source(256, NumberedValue);
  // Only blocks 0 and 1 are accepted, so Start queues two buffers and the player ends after them.
  source.Refuse = [](int64_t k) { return k >= 2; };
  TSignalOut out(nullptr);
  Wire(out, source);
  out.Start();
  TFakeWave* device = TFakeWave::Output();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Queued(), 2);
  while (device->Complete()) Deliver();
  Deliver();
  EXPECT_FALSE(out.Active());
  auto want = PcmBytes(Numbered(0, 256));
  const auto second = PcmBytes(Numbered(1, 256));
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_EQ(device->Played(), want);
}

TEST_F(FakeSoundTest, PlaybackConvertsBySizeAndRoundingAndLeavesTheInputUntouched) {
  // In 8-bit, the trunc cases are -0.5 giving 127.5 and then 127, -128.9 giving -0.9 and then 0,
  // and 200 giving 328 clamped to 255.
  const std::vector<double> x = {0.1, -0.5, 1.5, -1.5, 126.7, -128.9, 200, -300};
  struct Case {
    int Bits;
    TRounding Rounding;
    std::vector<uint8_t> Want;
  };
  // rnTruncNeg goes toward minus infinity (-0.5 to -1, -128.9 to -129); rnTrunc goes toward zero
  // (-0.5 to 0, -1.5 to -1).
  const std::vector<Case> cases = {
      {8, rnTrunc, {128, 127, 129, 126, 254, 0, 255, 0}},  // trunc(x + 128), saturated
      {8, rnRound, {128, 128, 130, 126, 255, 0, 255, 0}},  // ties to even: 127.5 -> 128, 129.5 -> 130
      {16, rnTruncNeg, PcmBytes(std::vector<int16_t>{0, -1, 1, -2, 126, -129, 200, -300})},
      {32, rnTrunc, PcmBytes(std::vector<int32_t>{0, 0, 1, -1, 126, -128, 200, -300})},
  };
  for (const Case& c : cases) {
    TSignal input(nullptr);
    input.SetUsesInputs(false);
    SetReal(*input.Data(), x);
    TSignalOut out(nullptr);
    out.SetBits(c.Bits);
    out.SetRounding(c.Rounding);
    // With AutoPull off, the player does not pull its input itself; the fill event below feeds
    // each buffer.
    out.SetAutoPull(false);
    out.SetInput(&input);
    // The fill event converts the input into the buffer in hand.
    out.OnBufferFill = [&](int& Samples) {
      // The count is set before Update, so the buffer takes all eight values.
      Samples = static_cast<int>(x.size());
      return out.Update();
    };
    out.Start();
    // Only the first buffer is completed, and only its leading bytes are compared.
    out.StopGracefully();
    TFakeWave* device = TFakeWave::Output();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Complete());
    const std::vector<uint8_t> first(device->Played().begin(), device->Played().begin() + c.Want.size());
    EXPECT_EQ(first, c.Want) << c.Bits << " bits, rounding " << c.Rounding;
    // The conversion must leave the input's values as they were, not rounded in place.
    EXPECT_EQ(RealOf(*input.Data()), x) << "the input changed, " << c.Bits << " bits";
    out.StopAtOnce();
    Deliver();
  }
}

TEST_F(FakeSoundTest, PausedPlaybackPausesTheDevice) {
  TBlockSource source(256, NumberedValue);
  TSignalOut out(nullptr);
  Wire(out, source);
  out.SetPaused(true);
  out.Start();
  TFakeWave* device = TFakeWave::Output();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->Paused());
  out.SetPaused(false);
  EXPECT_FALSE(device->Paused());
  out.StopAtOnce();
  // Stopping at once resets the device once.
  EXPECT_EQ(device->Resets(), 1);
}

// Every frame of a file reaches the device in order, the last buffer zero-padded: a file shorter
// than one buffer, one buffer, 64 buffers and 3 s (64.6 buffers of 2048 frames).
TEST_F(FakeSoundTest, EveryFrameOfAFileIsPlayedInOrderWithTheLastBufferZeroPadded) {
  constexpr int BufferFrames = 2048;
  for (int frames : {1000, 2048, 131072, 132300}) {
    SCOPED_TRACE(frames);
    TempFolder temp;
    // WriteStereoWav returns the PCM bytes it wrote, which are compared with the device's output
    // below.
    const std::string name = temp.File("take.wav");
    const std::vector<uint8_t> pcm = WriteStereoWav(name, frames);
    TSignalRead reader(nullptr);
    reader.SetFileName(name);
    // 4096 samples per pull is 2048 stereo frames, one buffer.
    reader.SetLength(2 * BufferFrames);
    TSignalOut out(nullptr);
    out.SetInput(&reader);
    out.Start();
    TFakeWave* device = TFakeWave::Output();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Format().Channels, 2);
    EXPECT_EQ(device->Format().SamplesPerSec, 44100u);
    while (device->Complete()) Deliver();
    Deliver();
    EXPECT_FALSE(out.Active());
    // A stereo 16-bit frame is 4 bytes, so the output is padded to whole buffers of 8192 bytes;
    // 1000 frames give 4000 bytes plus 4192 zeros.
    EXPECT_TRUE(device->Played() == ZeroPadded(pcm, 4 * BufferFrames));
  }
}

// Block 5 is refused by the chain, but the fill event keeps its buffer: it plays silence, not the
// audio that buffer slot held before.
TEST_F(FakeSoundTest, ARefusedBufferThatTheFillEventKeepsPlaysSilence) {
  struct Case {
    int Bits;
    // 8-bit samples are offset by 128, so their silence is 128; 16-bit silence is 0.
    uint8_t Silence;
  };
  for (const Case c : {Case{8, 128}, Case{16, 0}}) {
    TBlockSource source(256, [](int64_t K, int J) { return static_cast<double>((K * 7 + J) % 100 - 50); });
    source.Refuse = [](int64_t k) { return k == 5; };
    TSignalOut out(nullptr);
    out.SetBits(c.Bits);
    Wire(out, source);
    int fills = 0;
    // The event returns true six times, for blocks 0 to 5; the seventh call returns false.
    out.OnBufferFill = [&](int& Samples) {  // blocks 0 .. 5, then the end
      Samples = 256;
      return ++fills <= 6;
    };
    out.Start();
    TFakeWave* device = TFakeWave::Output();
    ASSERT_NE(device, nullptr);
    while (device->Complete()) Deliver();
    Deliver();
    EXPECT_FALSE(out.Active());
    std::vector<uint8_t> want;
    for (int64_t k = 0; k < 5; ++k)
      for (int j = 0; j < 256; ++j) {
        const int v = static_cast<int>((k * 7 + j) % 100 - 50);
        const auto sample = c.Bits == 8 ? std::vector<uint8_t>{static_cast<uint8_t>(v + 128)}
                                        : PcmBytes(std::vector<int16_t>{static_cast<int16_t>(v)});
        want.insert(want.end(), sample.begin(), sample.end());
      }
    // Block 5 appears as 256 samples of silence in the expected bytes.
    want.resize(want.size() + static_cast<size_t>(256 * c.Bits / 8), c.Silence);
    const std::vector<uint8_t>& played = device->Played();
    ASSERT_EQ(played.size(), want.size()) << c.Bits << " bits";
    EXPECT_TRUE(played == want) << c.Bits << " bits, first difference at byte "
                                << std::mismatch(played.begin(), played.end(), want.begin()).first - played.begin();
  }
}

// ---- Recording ----

TEST_F(FakeSoundTest, RecordingConvertsEachBufferIntoOneBlock) {
  struct Case {
    int Bits;
    bool Stereo;
    std::vector<uint8_t> Bytes;
    std::vector<double> Want;
  };
  // 8-bit input is unsigned with 128 as zero: 0 gives -128, 255 gives 127 and 1 gives -127. Stereo
  // values come out in the order they were recorded.
  const std::vector<Case> cases = {
      {8, false, {128, 0, 255, 1}, {0, -128, 127, -127}},
      {16, true, PcmBytes(std::vector<int16_t>{-32768, 32767, 5, -5}), {-32768, 32767, 5, -5}},
      {32, false, PcmBytes(std::vector<int32_t>{std::numeric_limits<int32_t>::min(), 7}),
       {static_cast<double>(std::numeric_limits<int32_t>::min()), 7}},
  };
  for (const Case& c : cases) {
    TSignalIn in(nullptr);
    in.SetBits(c.Bits);
    in.SetStereo(c.Stereo);
    std::vector<double> seen;
    in.OnBufferFilled = [&] {
      in.Update();
      seen = RealOf(*in.Data());
      return true;
    };
    in.Start();
    TFakeWave* device = TFakeWave::Input();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Complete(c.Bytes));
    Deliver();
    EXPECT_EQ(seen, c.Want) << c.Bits << " bits";
    EXPECT_EQ(in.ChannelCount(), c.Stereo ? 2 : 1);
    in.StopAtOnce();
  }
}

TEST_F(FakeSoundTest, AWhole16BitBufferGivesHalfAsManySamples) {
  TSignalIn in(nullptr);  // 8192 bytes, 16 bits
  int length = 0;
  in.OnBufferFilled = [&] {
    in.Update();
    length = in.Length();
    return true;
  };
  in.Start();
  // 8192 bytes of 16-bit samples make 4096 samples.
  ASSERT_TRUE(TFakeWave::Input()->Complete(std::vector<uint8_t>(8192, 1)));
  Deliver();
  EXPECT_EQ(length, 4096);
  in.StopAtOnce();
}

TEST_F(FakeSoundTest, ARefusedBufferDoesNotShiftTheBuffersAfterIt) {
  TSignalIn in(nullptr);
  in.SetBufferSize(512);
  std::vector<double> firsts;
  in.OnBufferFilled = [&] {
    in.Update();
    firsts.push_back(in.Data()->Values()[0]);
    // Returning false for the second buffer keeps it out of the ring.
    return firsts.size() != 2;  // the second buffer is refused
  };
  in.Start();
  TFakeWave* device = TFakeWave::Input();
  for (int16_t k = 0; k < 7; ++k) {
    // Buffer k holds only the value k, so the recorded order can be read from each first sample.
    ASSERT_TRUE(device->Complete(PcmBytes(std::vector<int16_t>(256, k))));
    Deliver();
  }
  EXPECT_EQ(firsts, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
  // The refused buffer is not queued again, which leaves three of the four.
  EXPECT_EQ(device->Queued(), 3);  // one buffer fewer in the ring
  EXPECT_TRUE(in.Active());
  in.StopAtOnce();
}

// Recording into a file while the handler decides the length: its false stops the requeueing even
// though the writer at the far end of the chain accepts every buffer, and every buffer recorded
// still reaches the writer.
TEST_F(FakeSoundTest, AHandlerRefusingABufferEndsARecordingThatPullsItsChain) {
  TempFolder temp;
  TSignalIn rec(nullptr);
  rec.SetBufferSize(512);
  TSignalWrite writer(nullptr);
  writer.SetFileName(temp.File("take.dat"));
  writer.SetInput(&rec);
  // Recorder and writer are each the other's input, so the recording pulls its chain through the
  // writer.
  rec.SetInput(&writer);
  int buffers = 0;
  // The first call returns true; every later call returns false.
  rec.OnBufferFilled = [&] { return ++buffers < 2; };  // refuses the second buffer and those after it
  rec.Start();
  TFakeWave* device = TFakeWave::Input();
  ASSERT_NE(device, nullptr);
  for (int16_t k = 0; rec.Active(); ++k) {
    ASSERT_LT(k, 20) << "the recording does not end";
    ASSERT_TRUE(device->Complete(PcmBytes(std::vector<int16_t>(256, k))));
    Deliver();
  }
  Deliver();
  EXPECT_FALSE(rec.Active());
  // One accepted buffer plus the refused second one and the three queued behind it make 5 handler
  // calls.
  EXPECT_EQ(buffers, 5);  // the first one requeued; the second and the three queued behind it not
  EXPECT_EQ(writer.RecordLength(), 5 * 256);
  writer.CloseFile();
  TSignalRead back(nullptr);
  back.SetFileName(temp.File("take.dat"));
  back.SetLength(5 * 256);
  back.Pull();
  // Sample 255 is the last of each 256-sample block, and it holds that block's k.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(back.Data()->Values()[k * 256 + 255], k);
}

TEST_F(FakeSoundTest, StopGracefullyProcessesNoFurtherBufferAndClosesWithTheLastOne) {
  TSignalIn in(nullptr);
  in.SetBufferSize(512);
  int processed = 0, stops = 0;
  in.OnBufferFilled = [&] {
    ++processed;
    return true;
  };
  in.OnStop = [&](TObject*) { ++stops; };
  in.Start();
  TFakeWave* device = TFakeWave::Input();
  ASSERT_TRUE(device->Complete());
  Deliver();
  // From here no completed buffer reaches OnBufferFilled; the recorder stays Active until the
  // fourth buffer comes back.
  in.StopGracefully();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(device->Complete());
    Deliver();
    EXPECT_TRUE(in.Active()) << i;
  }
  ASSERT_TRUE(device->Complete());
  Deliver();
  EXPECT_FALSE(in.Active());
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(TFakeWave::Input(), nullptr);  // closed and let go
}

// ---- Errors ----

TEST_F(FakeSoundTest, PullingARecorderChainOutsideABufferFails) {
  TSignalIn in(nullptr);
  in.SetName("SignalIn1");
  TSignal chain(nullptr);
  chain.SetName("Chain");
  chain.SetInput(&in);
  // Pulling the chain outside a buffer message must raise, and the text is prefixed with the
  // recorder's name.
  ExpectRaise([&] { chain.Pull(); }, "SignalIn1: Buffer not ready!");
  TSignalOut out(nullptr);
  out.SetName("SignalOut1");
  TSignal input(nullptr);
  input.SetUsesInputs(false);
  out.SetInput(&input);
  // Activating the player this way fills no buffer, so Update has none in hand.
  out.SetActive(true);
  ExpectRaise([&] { out.Update(); }, "SignalOut1: Buffer not ready!");
}

TEST_F(FakeSoundTest, StartFailuresRaiseTheirTextsAndLeaveTheComponentIdle) {
  struct Case {
    const char* What;
    std::function<void()> Arrange;
    int Bits;
    std::string Want;
  };
  const std::vector<Case> cases = {
      {"24 bits", [] {}, 24, "Audio format not supported by the specified device."},
      {"format query", [] { FakeWaveSetup().QueryResult = wrBadFormat; }, 16,
       "Audio format not supported by the specified device."},
      {"open", [] { FakeWaveSetup().OpenResult = wrAllocated; }, 16, WaveOutErrorText(wrAllocated)},
      {"queue", [] { FakeWaveSetup().QueueFailAfter = 2; FakeWaveSetup().QueueResult = wrNoMemory; }, 16,
       WaveOutErrorText(wrNoMemory)},
  };
  for (const Case& c : cases) {
    // Each case starts from the default fake setup, so one case's failure does not carry into the
    // next.
    ResetFakeWaveSetup();
    c.Arrange();
    TBlockSource source(256, NumberedValue);
    TSignalOut out(nullptr);
    Wire(out, source);
    out.SetBits(c.Bits);
    EXPECT_EQ(MessageOf([&] { out.Start(); }), c.Want) << c.What;
    // Two buffers were queued before the queue failure. The player stays Active until they play
    // out.
    if (std::string(c.What) == "queue") {
      // The two queued buffers still play, then the device closes.
      EXPECT_TRUE(out.Active());
      while (TFakeWave::Output()->Complete()) Deliver();
    }
    Deliver();
    EXPECT_FALSE(out.Active()) << c.What;
  }
  ResetFakeWaveSetup();
  TSignalOut empty(nullptr);
  TBlockSource ended(256, NumberedValue);
  // Every block is refused, so Start has nothing to queue.
  ended.Refuse = [](int64_t) { return true; };
  Wire(empty, ended);
  ExpectRaise([&] { empty.Start(); }, "There must be at least one filled buffer");
  EXPECT_FALSE(empty.Active());
}

TEST_F(FakeSoundTest, RecorderStartFailuresRaiseTheirTexts) {
  TSignalIn in(nullptr);
  FakeWaveSetup().StartResult = wrError;
  ExpectRaise([&] { in.Start(); }, "Error starting wave record: " + WaveInErrorText(wrError));
  EXPECT_FALSE(in.Active());
  ResetFakeWaveSetup();
  in.Start();
  // A second Start on a running recorder raises.
  ExpectRaise([&] { in.Start(); }, "Wave Input device is already open");
  in.StopAtOnce();
  // A player of a chain sets its format first, which it may not while running; one that fills
  // its buffers through the event meets the open device.
  TBlockSource source(256, NumberedValue);
  TSignalOut out(nullptr);
  Wire(out, source);
  out.Start();
  ExpectRaise([&] { out.Start(); }, "Active = True!");
  out.StopAtOnce();
  TSignalOut filler(nullptr);
  filler.OnBufferFill = [](int&) { return true; };
  filler.Start();
  ExpectRaise([&] { filler.Start(); }, "Wave output device already open.");
  filler.StopAtOnce();
}

TEST_F(FakeSoundTest, AFailingUpdateInABufferMessageStopsTheDeviceAndPropagates) {
  TBlockSource source(256, NumberedValue);
  TSignalOut out(nullptr);
  Wire(out, source);
  out.Start();
  TFakeWave* device = TFakeWave::Output();
  // Lengthening the source after Start makes the next refill larger than the 256 samples a
  // 512-byte buffer holds.
  source.SetLength(1024);  // more than a buffer holds
  ASSERT_TRUE(device->Complete());
  // The error raised inside the buffer message comes out of Deliver. By then the device has been
  // reset and emptied.
  EXPECT_EQ(MessageOf([] { Deliver(); }), "Out: BufferSize < Input.Length!");
  EXPECT_FALSE(out.Active());
  EXPECT_EQ(device->Resets(), 1);
  EXPECT_EQ(device->Queued(), 0);
}

TEST_F(FakeSoundTest, MessagesForADestroyedComponentAreDropped) {
  int stops = 0;
  {
    TSignalIn in(nullptr);
    in.OnStop = [&](TObject*) { ++stops; };
    in.OnBufferFilled = [] { return true; };
    in.Start();
    TFakeWave::Input()->Complete();
  }  // the data and close messages are still queued
  Deliver();
  EXPECT_EQ(stops, 0);
}

TEST_F(FakeSoundTest, ElapsedSamplesAndTimeFollowThePositionWithTheAllowance) {
  TSignalIn in(nullptr);
  in.SetSamplingFrequency(8000);
  // The allowance is 100 ms, which is 800 samples at 8000 Hz.
  in.SetMonitorAggressiveness(100);  // 800 samples
  EXPECT_EQ(in.ElapsedSamples(), 0);
  EXPECT_EQ(in.ElapsedTime(), 0);
  in.Start();
  EXPECT_EQ(in.ElapsedSamples(), 0);  // position 0: no allowance
  TFakeWave::Input()->SetPosition(4000);
  // Position 4000 plus the 800-sample allowance is 4800 samples, and 4800 / 8000 = 0.6 s.
  EXPECT_EQ(in.ElapsedSamples(), 4800);
  EXPECT_DOUBLE_EQ(in.ElapsedTime(), 0.6);
  in.StopAtOnce();
  // After stopping, the count goes back to 0.
  EXPECT_EQ(in.ElapsedSamples(), 0);
}

// ---- Soak: 10^5 buffers each way, random refusals ----

TEST_F(FakeSoundTest, SoakPlaybackLosesDuplicatesAndReordersNothing) {
  constexpr int64_t Wanted = 100000;
  constexpr int L = 256;
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run of the test sees the same
  // refusals; the shift drops the low bits.
  auto random = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TBlockSource source(L, NumberedValue);
  // About one block in 100 is refused, and each refusal ends a run, so the 10^5 buffers take many
  // runs.
  source.Refuse = [&](int64_t) { return random() % 100 == 0; };
  // Delivered lists the block indices the source handed out, in order, and is the reference for
  // the played bytes.
  const std::vector<int64_t>& filled = source.Delivered;
  TSignalOut out(nullptr);
  Wire(out, source);
  int64_t played = 0, runs = 0, checked = 0;
  while (played < Wanted) {
    // When the first block is refused, Start raises and nothing plays; the next attempt draws a
    // new number.
    if (MessageOf([&] { out.Start(); }) == "There must be at least one filled buffer") continue;
    ++runs;
    TFakeWave* device = TFakeWave::Output();
    ASSERT_NE(device, nullptr);
    while (device->Complete()) {
      ++played;
      Deliver();
    }
    Deliver();
    ASSERT_FALSE(out.Active());
    // Every byte played is the next block filled, once.
    const std::vector<uint8_t>& bytes = device->Played();
    // Each block is 256 16-bit samples, 2 * L bytes.
    ASSERT_EQ(bytes.size() % (2 * L), 0u);
    for (size_t at = 0; at < bytes.size(); at += 2 * L, ++checked) {
      ASSERT_LT(checked, static_cast<int64_t>(filled.size()));
      const auto want = PcmBytes(Numbered(filled[static_cast<size_t>(checked)], L));
      ASSERT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + static_cast<ptrdiff_t>(at))) << checked;
    }
  }
  // After all runs, every block handed out has been matched, so no filled block was dropped.
  EXPECT_EQ(checked, static_cast<int64_t>(filled.size()));
  EXPECT_GT(runs, 100);
}

TEST_F(FakeSoundTest, SoakRecordingLosesDuplicatesAndReordersNothing) {
  constexpr int64_t Wanted = 100000;
  uint32_t seed = 777;
  auto random = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TSignalIn in(nullptr);
  in.SetBufferSize(512);
  // Six buffers of 256 samples; each refused buffer drops out of the ring, and the run ends when
  // none is left.
  in.SetNumBuffers(6);
  TBlockSink sink;
  sink.SetInput(&in);
  in.SetInput(&sink);
  int64_t recorded = 0, runs = 0;
  while (recorded < Wanted) {
    in.Start();
    ++runs;
    TFakeWave* device = TFakeWave::Input();
    ASSERT_NE(device, nullptr);
    while (in.Active()) {
      // Buffer k holds k in its first two samples; the chain refuses about one in 50.
      std::vector<int16_t> block(256, 0);
      // The index is split in base 32768 so both parts fit in int16; for example 70000 becomes 2
      // and 4464.
      block[0] = static_cast<int16_t>(recorded / 32768);
      block[1] = static_cast<int16_t>(recorded % 32768);
      sink.Accept = random() % 50 != 0;
      ASSERT_TRUE(device->Complete(PcmBytes(block)));
      ++recorded;
      Deliver();
    }
    // Lets the recorder finish stopping before the next Start.
    Deliver();
  }
  // Every buffer recorded reached the chain once, in order.
  ASSERT_EQ(static_cast<int64_t>(sink.Seen.size()), recorded);
  for (int64_t k = 0; k < recorded; ++k) {
    const auto [high, low] = sink.Seen[static_cast<size_t>(k)];
    // Refused buffers are counted too, since Seen must hold every recorded index in order.
    ASSERT_EQ(high * 32768 + low, static_cast<double>(k)) << k;
  }
  EXPECT_GT(runs, 100);
}
