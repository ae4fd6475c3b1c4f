// Real streaming through ALSA without sound hardware: a test configuration defines PCMs of ALSA's
// own "file" plug-in over a "null" slave, which writes what is played into a file and records from
// an input file. The devices run their I/O threads, so the suite's name carries "Threads" for the
// ThreadSanitizer run.

#include "tests/components/AudioTestUtil.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the main-thread calls until Done answers true; a minute without that is a failure (a hang
// guard only: the plug-ins run as fast as the machine, without a sound clock).
bool WaitUntil(const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CheckSynchronize(20);
  }
  return true;
}

// A temporary ALSA configuration with the PCMs "zundra_play" (into out.raw), "zundra_rec" (from
// in.raw) and "zundra_clock" (TClock), in force for the fixture's life.
class SoundCardThreads : public ::testing::Test {
protected:
  void SetUp() override {
    std::ofstream(Folder.File("asound.conf"))
        << "pcm.zundra_play { type file slave.pcm { type null } file \"" << OutFile() << "\" format \"raw\" }\n"
        << "pcm_type.zundra_clock { lib \"" << ZUNDRA_CLOCK_PCM << "\" }\n"
        << "pcm.zundra_clock { type zundra_clock }\n"
        << "pcm.zundra_rec { type file slave.pcm { type null } file \"" << Folder.File("rec.raw") << "\" infile \""
        << InFile() << "\" format \"raw\" }\n";
    FConfig = std::make_unique<EnvOverride>("ALSA_CONFIG_PATH", Folder.File("asound.conf").c_str());
    Deliver();
  }
  void TearDown() override {
    Deliver();
    SetWaveDeviceName("");
  }
  std::string OutFile() const { return Folder.File("out.raw"); }
  std::string InFile() const { return Folder.File("in.raw"); }

  TMainThreadCalls Calls;
  TempFolder Folder;

private:
  std::unique_ptr<EnvOverride> FConfig;
};

// The clock of the PCM "zundra_clock" (clockpcm/ClockPcm.cpp): it plays only the frames Play lets
// it play. The plug-in stays loaded while this lives, so ALSA opens the same one.
class TClock {
public:
  TClock() : FHandle(dlopen(ZUNDRA_CLOCK_PCM, RTLD_NOW)) {
    if (!FHandle) return;
    FWritten = reinterpret_cast<int64_t (*)()>(dlsym(FHandle, "ZundraClockWritten"));
    FPlayed = reinterpret_cast<int64_t (*)()>(dlsym(FHandle, "ZundraClockPlayed"));
    FPlay = reinterpret_cast<void (*)(int64_t)>(dlsym(FHandle, "ZundraClockPlay"));
  }
  ~TClock() {
    if (FHandle) dlclose(FHandle);
  }
  TClock(const TClock&) = delete;
  TClock& operator=(const TClock&) = delete;
  bool Loaded() const { return FWritten && FPlayed && FPlay; }
  int64_t Written() const { return FWritten(); }
  int64_t Played() const { return FPlayed(); }
  // Plays up to Frames more, never more than the PCM has taken.
  void Play(int64_t Frames) { FPlay(std::min(Frames, Written() - Played())); }

private:
  void* FHandle;
  int64_t (*FWritten)() = nullptr;
  int64_t (*FPlayed)() = nullptr;
  void (*FPlay)(int64_t) = nullptr;
};

}  // namespace

// On a device whose ring of two buffers fills long before it has played them, a buffer comes back
// (and is refilled) only once the device has played it, and the monitor copies what is being
// heard: from the device's position, out of the buffers not yet played.
TEST_F(SoundCardThreads, APlayedBufferComesBackOnceTheDeviceHasPlayedIt) {
  TClock clock;
  ASSERT_TRUE(clock.Loaded()) << dlerror();
  SetWaveDeviceName("zundra_clock");
  TBlockSource source(256, [](int64_t k, int j) { return static_cast<double>(k * 256 + j); });  // mono, 16 bits
  source.Refuse = [](int64_t k) { return k >= 6; };
  TSignalOut out(nullptr);
  out.SetInput(&source);
  int stops = 0;
  out.OnStop = [&](TObject*) { ++stops; };
  out.Start();  // buffers 0 .. 3 (samples 0 .. 1023) queued, blocks 0 .. 3 pulled
  ASSERT_TRUE(WaitUntil([&] { return clock.Written() == 512; }));  // the ring holds buffers 0 and 1
  TSignal s(nullptr);
  s.SetUsesInputs(false);
  s.SetLength(300);
  auto heard = [](int64_t First) {
    std::vector<double> x;
    for (int64_t p = First; p < First + 300; ++p) x.push_back(static_cast<double>(p));
    return x;
  };
  struct Step {
    int64_t Play;    // frames the device plays next
    int64_t Blocks;  // blocks pulled by then: 4 at the start, one more for each buffer played whole
  };
  // Buffer b ends at frame 256 (b + 1); block 6, pulled when buffer 2 has played, is refused.
  for (const Step step : {Step{0, 4}, Step{100, 4}, Step{155, 4}, Step{1, 5}, Step{250, 5}, Step{300, 7}}) {
    const int64_t position = clock.Played() + step.Play;
    SCOPED_TRACE(position);
    // Played as the device takes the frames: it takes a period when the ring has room for one.
    ASSERT_TRUE(WaitUntil([&] {
      clock.Play(position - clock.Played());
      return clock.Played() == position;
    }));
    // The position reaches the player, and so does every buffer message sent before it.
    ASSERT_TRUE(WaitUntil([&] { return out.ElapsedSamples() == position && source.Blocks >= step.Blocks; }));
    Deliver();
    EXPECT_EQ(source.Blocks, step.Blocks);
    out.MonitorData(&s, nullptr);
    EXPECT_EQ(RealOf(*s.Data()), heard(position));
  }
  // The rest plays to the end: blocks 4 and 5 follow, and the device closes after the last.
  ASSERT_TRUE(WaitUntil([&] {
    clock.Play(64);
    return stops == 1;
  }));
  EXPECT_FALSE(out.Active());
  EXPECT_EQ(source.Delivered, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(clock.Played(), 6 * 256);
}

TEST_F(SoundCardThreads, PlaybackOfAConstantGivesExactlyItsBytes) {
  SetWaveDeviceName("zundra_play");
  struct Case {
    int Bits;
    int Channels;
    double Value;
    std::string Sample;  // one sample's bytes
  };
  const std::vector<Case> cases = {
      {16, 1, 1234.75, Bytes<int16_t>(1234)},   // truncated toward zero
      {8, 2, 0.5, Bytes<uint8_t>(128)},          // trunc(0.5 + 128)
      {32, 2, -70000.9, Bytes<int32_t>(-70000)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(OutFile());
    TBlockSource source(1024, [&c](int64_t, int) { return c.Value; });
    source.SetChannelCount(c.Channels);
    source.Refuse = [](int64_t k) { return k == 5; };
    TSignalOut out(nullptr);
    out.SetBits(c.Bits);
    out.SetInput(&source);
    int stops = 0;
    out.OnStop = [&](TObject*) { ++stops; };
    out.Start();
    ASSERT_TRUE(WaitUntil([&] { return stops == 1; })) << c.Bits << " bits";
    EXPECT_FALSE(out.Active());
    std::string want;
    for (int i = 0; i < 5 * 1024; ++i) want += c.Sample;
    EXPECT_EQ(FileBytes(OutFile()), want) << c.Bits << " bits";
  }
}

// A 3 s ".wav" file (64.6 buffers of 2048 frames) played to its end: every frame, in order, and
// the last buffer zero-padded.
TEST_F(SoundCardThreads, PlaybackOfAFilePlaysEveryFrame) {
  SetWaveDeviceName("zundra_play");
  const std::string name = Folder.File("take.wav");
  const std::vector<uint8_t> pcm = WriteStereoWav(name, 132300);
  TSignalRead reader(nullptr);
  reader.SetFileName(name);
  reader.SetLength(2 * 2048);
  TSignalOut out(nullptr);
  out.SetInput(&reader);
  int stops = 0;
  out.OnStop = [&](TObject*) { ++stops; };
  out.Start();
  ASSERT_TRUE(WaitUntil([&] { return stops == 1; }));
  const std::vector<uint8_t> want = ZeroPadded(pcm, 4 * 2048);
  EXPECT_TRUE(FileBytes(OutFile()) == std::string(want.begin(), want.end()));
}

TEST_F(SoundCardThreads, RecordingFromAnInputFileOf8BitBytes) {
  SetWaveDeviceName("zundra_rec");
  constexpr int Buffers = 10, Size = 512;
  std::string in;
  for (int i = 0; i < (Buffers + 8) * Size; ++i) in += static_cast<char>((i * 7 + i / 256) % 256);
  WriteBytes(InFile(), in);

  TSignalIn rec(nullptr);
  rec.SetBits(8);
  rec.SetBufferSize(Size);
  rec.SetSamplingFrequency(8000);
  std::vector<double> got;
  rec.OnBufferFilled = [&] {
    rec.Update();
    const std::vector<double> block = RealOf(*rec.Data());
    got.insert(got.end(), block.begin(), block.end());
    if (got.size() == Buffers * Size) rec.StopGracefully();
    return true;
  };
  int stops = 0;
  rec.OnStop = [&](TObject*) { ++stops; };
  rec.Start();
  ASSERT_TRUE(WaitUntil([&] { return stops == 1; }));
  EXPECT_FALSE(rec.Active());
  ASSERT_EQ(got.size(), static_cast<size_t>(Buffers * Size));
  for (int i = 0; i < Buffers * Size; ++i)
    ASSERT_EQ(got[static_cast<size_t>(i)], static_cast<uint8_t>(in[static_cast<size_t>(i)]) - 128.0) << i;
  EXPECT_EQ(*std::min_element(got.begin(), got.end()), -128);
  EXPECT_EQ(*std::max_element(got.begin(), got.end()), 127);
}

TEST_F(SoundCardThreads, StopAtOnceFromABufferMessageEndsAnEndlessRun) {
  SetWaveDeviceName("zundra_play");
  TBlockSource source(256, [](int64_t k, int j) { return static_cast<double>((k + j) % 100); });
  TSignalOut out(nullptr);
  out.SetInput(&source);
  out.SetNumBuffers(8);
  int stops = 0;
  out.OnStop = [&](TObject*) { ++stops; };
  source.OnAfterUpdate = [&](TObject*) {
    if (source.Blocks == 200) out.StopAtOnce();
  };
  out.Start();
  ASSERT_TRUE(WaitUntil([&] { return stops == 1; }));
  EXPECT_FALSE(out.Active());
  EXPECT_EQ(source.Blocks, 200);
}

TEST(SoundCardAlsa, AMachineWithoutTheDeviceGetsTheDevicesTextNotACrash) {
  TMainThreadCalls calls;
  TempFolder folder;
  std::ofstream(folder.File("empty.conf")) << "# no devices\n";
  EnvOverride config("ALSA_CONFIG_PATH", folder.File("empty.conf").c_str());
  SetWaveDeviceName("");
  for (int device : {-1, 3}) {
    TSignalIn in(nullptr);
    in.SetWaveDevice(device);
    const std::string message = MessageOf([&] { in.Start(); });
    EXPECT_EQ(message.rfind("No such sound device", 0), 0u) << device << ": " << message;
    EXPECT_FALSE(in.Active());
    TSignalOut out(nullptr);
    out.SetWaveDevice(device);
    out.OnBufferFill = [](int&) { return true; };
    EXPECT_EQ(MessageOf([&] { out.Start(); }), message);
    EXPECT_FALSE(out.Active());
  }
  Deliver();
}

// A plain QApplication installs no main-thread queue: neither direction opens, and the message
// names what is missing.
TEST(SoundCardAlsa, WithoutAMainThreadQueueNothingOpens) {
  const TMainThreadQueue application = MainThreadQueue();  // the test main's application object
  SetMainThreadQueue(nullptr);
  TScopeExit putBack([&] { SetMainThreadQueue(application); });
  SetWaveDeviceName(FakeWaveDeviceName);
  const std::string expected =
      "No GUI application: the sound device's messages need a TApplication or a TMainThreadCalls";
  TSignalIn in(nullptr);
  ExpectRaise([&] { in.Start(); }, expected);
  EXPECT_FALSE(in.Active());
  TSignalOut out(nullptr);
  out.OnBufferFill = [](int&) { return true; };
  ExpectRaise([&] { out.Start(); }, expected);
  EXPECT_FALSE(out.Active());
  SetWaveDeviceName("");
}
