// The sound demos on the fake wave device, driven tick by tick (TimerTick) with the timer off, and
// on ALSA's own "file" plug-in, where the devices and the timer run their threads (those suites
// carry "Threads" in their names for the ThreadSanitizer run).
#include "tests/demo/DemoTestSupport.h"
#include "tests/demo/FakeSoundInput.h"

#include "components/AudioSignal.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/MonitorDemo.h"
#include "demo/PlaybackDemo.h"
#include "demo/RichEdit.h"
#include "demo/TriggerDemo.h"
#include "platform/chart/Series.h"
#include "platform/gui/Gui.h"
#include "platform/mm/FakeWave.h"
#include "tests/components/AudioTestUtil.h"
#include "tests/support/GuiTestHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace {

// Runs the queued calls and the event loop until Done answers true; a minute without that is a
// failure (a hang guard). A streaming device queues its next message at once, so each round runs
// only what was queued before it.
bool RunUntil(const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    RunGuarded([] { CheckSynchronize(10); });
    QCoreApplication::processEvents();
  }
  return true;
}

// The threads of this process. ThreadSanitizer starts a thread of its own with the first thread
// made, so one is made and ended first.
int ThreadCount() {
  std::thread([] {}).join();
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Little-endian 16-bit stereo PCM of Frames frames whose left sample of frame i is Left(i) and
// right sample Right(i).
std::vector<uint8_t> StereoPcm(int Frames, const std::function<int(int)>& Left, const std::function<int(int)>& Right) {
  std::vector<int16_t> samples;
  for (int i = 0; i < Frames; ++i) {
    samples.push_back(static_cast<int16_t>(Left(i)));
    samples.push_back(static_cast<int16_t>(Right(i)));
  }
  return PcmBytes(samples);
}

// Channel C (0 left, 1 right) of 16-bit stereo PCM, frames First .. First + Count - 1.
std::vector<double> ChannelOf(const std::vector<uint8_t>& Pcm, int C, int First, int Count) {
  std::vector<double> x;
  for (int i = First; i < First + Count; ++i) {
    int16_t v;
    std::memcpy(&v, Pcm.data() + (static_cast<size_t>(i) * 2 + static_cast<size_t>(C)) * 2, 2);
    x.push_back(v);
  }
  return x;
}

std::vector<double> ValuesOf(const TSignal& S) { return DataOf(S); }

// The bytes of the "data" chunk of the ".wav" file FileName (written with the 44 bytes of header
// before it).
std::string WavData(const std::string& FileName) {
  const std::string bytes = FileBytes(FileName);
  if (bytes.size() < 44 || bytes.substr(36, 4) != "data") return "(no data chunk)";
  uint32_t size;
  std::memcpy(&size, bytes.data() + 40, 4);
  return bytes.substr(44, size);
}

// Whether Chart's first series has points.
bool Draws(const TChart& Chart) { return Chart.SeriesCount() > 0 && Chart.Series(0)->Count() > 0; }

// The demos of this file, with the dialogs answered by the test and the data folder in the test's
// folder.
class LiveDemoTest : public TDemoTest {
protected:
  void SetUp() override {
    TDemoTest::SetUp();
    DataHome = std::make_unique<EnvOverride>("XDG_DATA_HOME", (Folder() + "/data").c_str());
    TDialogSeams seams = DialogSeams();
    seams.FileDialog = [this](TFileDialogRequest& R) {
      FileRequests.push_back(R);
      if (!FileAnswer) return false;
      R.FileName = *FileAnswer;
      return true;
    };
    FileSeams = std::make_unique<TDialogSeamsScope>(std::move(seams));
  }
  void TearDown() override {
    Main.reset();
    DeliverDeviceMessages();
    SetWaveDeviceName("");
  }

  // The demo of ClassName, its timer off: the test ticks.
  template <class F>
  F& Open(const std::string& ClassName) {
    F& form = OpenDemo<F>(ClassName);
    form.SignalTimer1->SetEnabled(false);
    return form;
  }

  std::unique_ptr<EnvOverride> DataHome;
  std::vector<TFileDialogRequest> FileRequests;
  std::optional<std::string> FileAnswer;
  std::unique_ptr<TDialogSeamsScope> FileSeams;
};

// The wave mapper opens the fake device.
class FakeDeviceDemoTest : public LiveDemoTest {
protected:
  void SetUp() override {
    LiveDemoTest::SetUp();
    DeliverDeviceMessages();
    Sound.emplace();
  }
  void TearDown() override {
    LiveDemoTest::TearDown();
    Sound.reset();
  }
  std::optional<TFakeSoundScope> Sound;
};

// Monitor recording's buffers: 32000 bytes, 8000 frames of 16-bit stereo.
constexpr int RecordFrames = 8000;

// Hands the recorder's oldest queued buffer back filled with Pcm's frames from First on.
void Record(const std::vector<uint8_t>& Pcm, int First, int Frames) {
  ASSERT_NE(TFakeWave::Input(), nullptr);
  const std::span<const uint8_t> bytes(Pcm.data() + static_cast<size_t>(First) * 4, static_cast<size_t>(Frames) * 4);
  ASSERT_TRUE(TFakeWave::Input()->Complete(bytes));
  DeliverDeviceMessages();
}

}  // namespace

// ---- Monitor playback ----

TEST_F(FakeDeviceDemoTest, PlaybackBeforeAnyFileShowsEmptyChartsAndNoError) {
  auto& demo = Open<TPlaybackDemoForm>("TPlaybackDemoForm");
  demo.TimerTick();
  EXPECT_EQ(TFakeWave::Output(), nullptr);
  EXPECT_FALSE(Draws(*demo.SpectrumChart));
  EXPECT_FALSE(Draws(*demo.SignalChart1));
  EXPECT_EQ(demo.DeviceError(), "");
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The file's bytes reach the device whole and in order, in buffers of 30000 bytes, and the monitor
// shows the samples being played.
TEST_F(FakeDeviceDemoTest, PlaybackOfTheOpenedFileReachesTheDeviceInOrder) {
  auto& demo = Open<TPlaybackDemoForm>("TPlaybackDemoForm");
  const std::string file = Folder() + "/take.wav";
  const std::vector<uint8_t> pcm = WriteStereoWav(file, 40000);  // 160000 bytes: 5.3 buffers
  FileAnswer = file;
  QTest::mouseClick(demo.OpenFileButton, Qt::LeftButton);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_EQ(FileRequests[0].Filter, "Uncompressed PCM wav|*.wav");
  TFakeWave* device = TFakeWave::Output();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Format().Channels, 2);
  EXPECT_EQ(device->Format().SamplesPerSec, 44100u);
  DeliverDeviceMessages();

  // Nothing played yet: the monitor copies from the first sample of the playing buffer.
  for (int channel : {0, 1}) {
    demo.ChannelBox->setCurrentIndex(channel);
    demo.TimerTick();
    EXPECT_EQ(ValuesOf(*demo.Signal1), ChannelOf(pcm, channel, 0, 2048)) << channel;
  }
  EXPECT_TRUE(Draws(*demo.SpectrumChart));
  EXPECT_TRUE(Draws(*demo.SignalChart1));

  ASSERT_TRUE(device->Complete());
  EXPECT_EQ(device->Played().size(), 30000u);
  DeliverDeviceMessages();
  while (device->Complete()) DeliverDeviceMessages();
  EXPECT_TRUE(device->Played() == ZeroPadded(pcm, 30000));
  EXPECT_FALSE(demo.SignalOut1->Active());
  EXPECT_EQ(demo.DeviceError(), "");
}

// A file shorter than the player's ring (6 s at 8 kHz mono: four buffers of 15000 samples, all
// queued at the start) shows while it plays, to its last buffer: each tick copies what the device
// is playing, from its position on.
TEST_F(FakeDeviceDemoTest, PlaybackShowsAFileShorterThanTheRingToItsEnd) {
  auto& demo = Open<TPlaybackDemoForm>("TPlaybackDemoForm");
  const std::string file = Folder() + "/short.wav";
  std::vector<int16_t> samples(48000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(static_cast<int>(i % 20000) - 10000);
  const std::vector<uint8_t> pcm = PcmBytes(samples);
  WriteBytes(file, WavImage(1, 1, 8000, 16, std::string(pcm.begin(), pcm.end())));
  demo.Play(file);
  TFakeWave* device = TFakeWave::Output();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Queued(), 4);
  DeliverDeviceMessages();
  auto heard = [&](int64_t First) {  // 2048 samples from First on, zeros behind the file's end
    std::vector<double> x;
    for (int64_t p = First; p < First + 2048; ++p) x.push_back(p < 48000 ? samples[static_cast<size_t>(p)] : 0);
    return x;
  };
  for (int played = 0; played < 4; ++played) {
    SCOPED_TRACE(played);
    if (played > 0) {
      ASSERT_TRUE(device->Complete());
      DeliverDeviceMessages();
    }
    const int64_t position = played * 15000 + 1000;
    device->SetPosition(position);
    demo.TimerTick();
    EXPECT_TRUE(demo.SignalOut1->Active());
    EXPECT_EQ(ValuesOf(*demo.Signal1), heard(position));
  }
  ASSERT_TRUE(device->Complete());
  DeliverDeviceMessages();
  EXPECT_FALSE(demo.SignalOut1->Active());
  EXPECT_EQ(demo.DeviceError(), "");
}

// A file opened while another plays: the player stops at once and the new file starts only from
// the call posted behind the device's close report, not inside the button's handler.
TEST_F(FakeDeviceDemoTest, OpeningAFileWhilePlayingStartsItAfterTheDeviceClosed) {
  auto& demo = Open<TPlaybackDemoForm>("TPlaybackDemoForm");
  const std::string first = Folder() + "/first.wav", second = Folder() + "/second.wav";
  WriteStereoWav(first, 100000);
  const std::vector<uint8_t> pcm = StereoPcm(20000, [](int i) { return i % 1000; }, [](int i) { return -(i % 1000); });
  WriteBytes(second, WavImage(1, 2, 22050, 16, std::string(pcm.begin(), pcm.end())));
  demo.Play(first);
  TFakeWave* device = TFakeWave::Output();
  ASSERT_NE(device, nullptr);
  DeliverDeviceMessages();
  ASSERT_TRUE(device->Complete());
  DeliverDeviceMessages();

  demo.Play(second);
  EXPECT_EQ(device->Resets(), 1);
  EXPECT_EQ(TFakeWave::Output(), device);  // the old device still waits for its close report
  EXPECT_EQ(demo.PendingFile(), second);
  DeliverDeviceMessages();
  EXPECT_EQ(demo.PendingFile(), "");
  TFakeWave* next = TFakeWave::Output();
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next, device);
  EXPECT_EQ(next->Format().SamplesPerSec, 22050u);
  ASSERT_TRUE(next->Complete());
  EXPECT_TRUE(next->Played() == std::vector<uint8_t>(pcm.begin(), pcm.begin() + 30000));
}

// The window goes while the new file waits for the old device's close: nothing starts afterwards.
TEST_F(FakeDeviceDemoTest, ClosingTheWindowWhileAFileWaitsStartsNothing) {
  auto& demo = Open<TPlaybackDemoForm>("TPlaybackDemoForm");
  const std::string file = Folder() + "/take.wav";
  WriteStereoWav(file, 100000);
  demo.Play(file);
  DeliverDeviceMessages();
  demo.Play(file);
  Main->SelectNode(0);
  DeliverDeviceMessages();
  EXPECT_EQ(TFakeWave::Output(), nullptr);
}

// ---- Monitor recording ----

TEST_F(FakeDeviceDemoTest, RecordingShowsTheSelectedChannelOfTheInput) {
  auto& demo = Open<TMonitorDemoForm>("TMonitorDemoForm");
  EXPECT_TRUE(Draws(*demo.SpectrumChart));  // the zeros before the first tick
  demo.TimerTick();
  TFakeWave* device = TFakeWave::Input();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->Started());
  EXPECT_EQ(device->Format().Channels, 2);
  EXPECT_EQ(device->Format().SamplesPerSec, 44100u);
  DeliverDeviceMessages();
  const std::vector<uint8_t> pcm = StereoPcm(4 * RecordFrames, [](int i) { return i % 30000 - 15000; },
                                             [](int i) { return 7 * (i % 4000); });
  Record(pcm, 0, RecordFrames);
  Record(pcm, RecordFrames, RecordFrames);
  // The newest 4096 samples up to half a buffer before the device's position.
  const int end = 2 * RecordFrames - RecordFrames / 2;
  for (int channel : {0, 1}) {
    demo.ChannelBox->setCurrentIndex(channel);
    demo.TimerTick();
    EXPECT_EQ(ValuesOf(*demo.Signal1), ChannelOf(pcm, channel, end - 4096, 4096)) << channel;
  }
  const TChartSeries& time = *demo.SignalChart1->Series(0);
  ASSERT_EQ(time.Count(), 4096);
  EXPECT_EQ(time.YValue(0), ChannelOf(pcm, 1, end - 4096, 1)[0]);
  EXPECT_EQ(demo.DeviceError(), "");
}

// "Record to file" asks for the file, proposing "test.wav" in the user's data folder; the ".wav"
// holds the recorded buffers from then on, and clearing the box closes it.
TEST_F(FakeDeviceDemoTest, RecordToFileWritesTheChosenWav) {
  auto& demo = Open<TMonitorDemoForm>("TMonitorDemoForm");
  EXPECT_EQ(demo.RecordFile().rfind(Folder() + "/data/", 0), 0u) << demo.RecordFile();
  EXPECT_EQ(std::filesystem::path(demo.RecordFile()).filename(), "test.wav");
  EXPECT_FALSE(demo.RichEdit1->toPlainText().contains("C:\\test.wav"));
  EXPECT_TRUE(demo.RichEdit1->toPlainText().contains(QString::fromStdString(demo.RecordFile())));

  demo.TimerTick();
  DeliverDeviceMessages();
  const std::vector<uint8_t> pcm = StereoPcm(4 * RecordFrames, [](int i) { return (i * 37) % 60000 - 30000; },
                                             [](int i) { return -(i % 25000); });
  Record(pcm, 0, RecordFrames);  // before the box: not in the file

  // Cancelled: the box stays clear and nothing is written.
  QTest::mouseClick(demo.RecordToFileBox, Qt::LeftButton);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_EQ(FileRequests[0].Mode, fdmSave);
  EXPECT_EQ(FileRequests[0].FileName, demo.RecordFile());
  EXPECT_TRUE(std::filesystem::is_directory(FileRequests[0].InitialDir));
  EXPECT_FALSE(demo.RecordToFileBox->isChecked());

  const std::string file = Folder() + "/take.wav";
  FileAnswer = file;
  QTest::mouseClick(demo.RecordToFileBox, Qt::LeftButton);
  EXPECT_TRUE(demo.RecordToFileBox->isChecked());
  EXPECT_EQ(demo.RecordFile(), file);
  EXPECT_TRUE(demo.RichEdit1->toPlainText().contains(QString::fromStdString(file)));
  Record(pcm, RecordFrames, RecordFrames);
  Record(pcm, 2 * RecordFrames, RecordFrames);
  QTest::mouseClick(demo.RecordToFileBox, Qt::LeftButton);
  EXPECT_FALSE(demo.RecordToFileBox->isChecked());
  Record(pcm, 3 * RecordFrames, RecordFrames);  // after the box: not in the file

  const std::vector<uint8_t> want(pcm.begin() + RecordFrames * 4, pcm.begin() + 3 * RecordFrames * 4);
  EXPECT_EQ(WavData(file), std::string(want.begin(), want.end()));
  // The format: PCM, 2 channels, 44100 Hz, 16 bits.
  EXPECT_EQ(FileBytes(file).substr(8, 28), WavImage(1, 2, 44100, 16, "").substr(8, 28));
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// ---- Recording trigger ----

// The frame placed around the first sample at or above the level, frozen until "Reset trigger".
// The search starts once the ring (10 buffers) has filled; its first call skips what came before
// (one catch-up).
TEST_F(FakeDeviceDemoTest, TriggerFiresAtTheLevelAndFreezesUntilReset) {
  auto& demo = Open<TTriggerDemoForm>("TTriggerDemoForm");
  EXPECT_EQ(demo.CountLabel->text(), "Count = 0");  // shows its value before the first trigger
  demo.TimerTick();
  TFakeWave* device = TFakeWave::Input();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Format().SamplesPerSec, 11025u);
  DeliverDeviceMessages();
  constexpr int Frames = 4000;  // 16000 bytes of 16-bit stereo
  // On the left, 20000 at frames 45000, 61000, 77000, ... and a ramp below the level elsewhere;
  // the right channel crosses often, but it is not the trigger channel.
  auto left = [](int i) { return i >= 40000 && i % 16000 == 13000 ? 20000 : i % 1000; };
  const std::vector<uint8_t> pcm = StereoPcm(40 * Frames, left, [](int i) { return i % 100 == 0 ? 16000 : 0; });
  int recorded = 0;
  // Records and ticks buffer by buffer until the count shows Count; answers whether it did.
  auto recordUntilCount = [&](int Count) {
    const QString want = QString::fromStdString("Count = " + std::to_string(Count));
    while (recorded < 40 && demo.CountLabel->text() != want) {
      Record(pcm, recorded++ * Frames, Frames);
      demo.TimerTick();
    }
    return demo.CountLabel->text() == want;
  };

  struct Case {
    int Position;  // PositionEdit's index
    int First;     // the frame at Signal1's first sample
  };
  const std::vector<Case> cases = {{0, 45000 - 1}, {1, 61000 - 4095}, {2, 77000 - 2048}};
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.Position);
    demo.PositionEdit->setCurrentIndex(c.Position);
    ASSERT_TRUE(recordUntilCount(static_cast<int>(k) + 1));
    std::vector<double> want;
    for (int i = c.First; i < c.First + 4096; ++i) want.push_back(left(i));
    EXPECT_EQ(ValuesOf(*demo.Signal1), want);
    EXPECT_EQ(demo.SignalChart1->Title().Text, "Signal just after the sample, which triggered (Catch ups =1)");
    EXPECT_TRUE(Draws(*demo.SpectrumChart));

    // Fired: later samples change nothing until the reset.
    Record(pcm, recorded++ * Frames, Frames);
    demo.TimerTick();
    EXPECT_EQ(ValuesOf(*demo.Signal1), want);
    QTest::mouseClick(demo.findChild<QToolButton*>("ResetTriggerButton"), Qt::LeftButton);
  }
  EXPECT_EQ(demo.DeviceError(), "");
}

// ---- No sound device ----

namespace {

// ALSA without any device, as on a machine without a sound card.
class NoDeviceDemoTest : public LiveDemoTest {
protected:
  void SetUp() override {
    LiveDemoTest::SetUp();
    std::ofstream(Folder() + "/empty.conf") << "# no devices\n";
    AlsaConfig = std::make_unique<EnvOverride>("ALSA_CONFIG_PATH", (Folder() + "/empty.conf").c_str());
    SetWaveDeviceName("");
    WriteStereoWav(File(), 1000);
  }
  std::string File() const { return Folder() + "/take.wav"; }

  // The demo of ClassName after its first try to start the device: the first tick, after "Open
  // file" for playback.
  TLiveDemoForm& OpenAndStart(const std::string& ClassName) {
    auto& demo = Open<TLiveDemoForm>(ClassName);
    if (auto* playback = dynamic_cast<TPlaybackDemoForm*>(&demo)) playback->Play(File());
    demo.TimerTick();
    return demo;
  }

  std::unique_ptr<EnvOverride> AlsaConfig;
};

}  // namespace

// The window says what needs the device and names it, beside the device's own text (so that after a
// ".wav" was opened it does not read as if the file were missing); no message box opens, and the
// window stays usable, trying again at every tick.
TEST_F(NoDeviceDemoTest, TheErrorShowsInTheWindow) {
  const struct {
    const char* Name;
    const char* Needs;
  } cases[] = {{"TPlaybackDemoForm", "Playback"}, {"TMonitorDemoForm", "Recording"}, {"TTriggerDemoForm", "Recording"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLiveDemoForm& demo = OpenAndStart(c.Name);
    const std::string error = demo.DeviceError();
    const std::string start =
        std::string(c.Needs) + " needs a sound device: \"default\" cannot be opened. No such sound device (";
    EXPECT_EQ(error.rfind(start, 0), 0u) << error;
    EXPECT_TRUE(demo.DeviceLabel->isVisibleTo(&demo));
    demo.TimerTick();
    EXPECT_EQ(demo.DeviceError(), error);
    EXPECT_EQ(Messages, std::vector<std::string>{});
  }
}

// A device that comes back: the next tick that starts it hides the error.
TEST_F(FakeDeviceDemoTest, AFailedStartShowsUntilTheDeviceStarts) {
  auto& demo = Open<TMonitorDemoForm>("TMonitorDemoForm");
  FakeWaveSetup().OpenResult = wrAllocated;
  demo.TimerTick();
  EXPECT_EQ(demo.DeviceError(), WaveInErrorText(wrAllocated));
  ResetFakeWaveSetup();
  demo.TimerTick();
  EXPECT_EQ(demo.DeviceError(), "");
  EXPECT_NE(TFakeWave::Input(), nullptr);
}

// ---- On ALSA's file plug-in, with the devices' and the timer's threads ----

namespace {

// A temporary ALSA configuration with the PCMs "zundra_play" (into out.raw) and "zundra_rec"
// (from in.raw). The devices' messages and the timer's ticks reach the main thread through a
// TMainThreadCalls instead of the application's event queue: Qt's queue synchronises where
// ThreadSanitizer cannot see it.
class LiveDemoThreads : public LiveDemoTest {
protected:
  void SetUp() override {
    LiveDemoTest::SetUp();
    Calls = std::make_unique<TMainThreadCalls>();
    std::ofstream(Folder() + "/asound.conf")
        << "pcm.zundra_play { type file slave.pcm { type null } file \"" << OutFile() << "\" format \"raw\" }\n"
        << "pcm.zundra_rec { type file slave.pcm { type null } file \"" << Folder() << "/rec.raw\" infile \""
        << InFile() << "\" format \"raw\" }\n";
    AlsaConfig = std::make_unique<EnvOverride>("ALSA_CONFIG_PATH", (Folder() + "/asound.conf").c_str());
  }
  void TearDown() override {
    LiveDemoTest::TearDown();
    Calls.reset();
  }
  std::string OutFile() const { return Folder() + "/out.raw"; }
  std::string InFile() const { return Folder() + "/in.raw"; }

  std::unique_ptr<EnvOverride> AlsaConfig;
  std::unique_ptr<TMainThreadCalls> Calls;
};

// Paces the devices of Demo as a sound clock would, some milliseconds per buffer: the null
// plug-in streams as fast as it is asked. Playback's few buffers take 20 ms each, so that the
// 50 ms timer ticks several times while they play, however loaded the machine.
void Pace(TForm& Demo) {
  auto wait = [](int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); };
  for (int i = 0; i < Demo.ComponentCount(); ++i) {
    if (auto* in = dynamic_cast<TSignalIn*>(Demo.Components(i))) in->OnBufferFilled = [wait] {
        wait(3);
        return true;
      };
    if (auto* reader = dynamic_cast<TSignalRead*>(Demo.Components(i))) reader->OnBeforeUpdate = [wait](TObject*) { wait(20); };
  }
}

}  // namespace

TEST_F(LiveDemoThreads, PlaybackPlaysTheWholeFileWhileTheChartsFollow) {
  SetWaveDeviceName("zundra_play");
  const int threads = ThreadCount();
  auto& demo = OpenDemo<TPlaybackDemoForm>("TPlaybackDemoForm");
  const std::string file = Folder() + "/take.wav";
  const std::vector<uint8_t> pcm = WriteStereoWav(file, 44100 * 3);
  const std::vector<uint8_t> want = ZeroPadded(pcm, 30000);
  Pace(demo);
  int ticks = 0;
  demo.SignalTimer1->SetOnTimer([&](TObject*) {
    ++ticks;
    demo.TimerTick();
  });
  demo.Play(file);
  ASSERT_TRUE(RunUntil([&] {
    return !demo.SignalOut1->Active() && std::filesystem::exists(OutFile()) && std::filesystem::file_size(OutFile()) >= want.size();
  }));
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(FileBytes(OutFile()) == std::string(want.begin(), want.end()));
  EXPECT_EQ(demo.DeviceError(), "");
  Main->SelectNode(0);
  DeliverDeviceMessages();
  EXPECT_EQ(ThreadCount(), threads);
}

// One signal, x(i) = 0.78 sin(2 pi 440 i / 8000), stored at 8, 16, 24 and 32 bits and as float,
// plays at its own level whatever the file's precision: each sample the player writes is
// x(i) x 32768 (the 16-bit full scale), off by at most the file's own step (half an 8-bit step is
// 128 in 16-bit units) and the player's truncation.
TEST_F(LiveDemoThreads, PlaybackPlaysEveryPrecisionAtTheFilesLevel) {
  SetWaveDeviceName("zundra_play");
  constexpr int Frames = 8000;
  auto x = [](int i) { return 0.78 * std::sin(2 * M_PI * 440 * i / 8000.0); };
  auto samples = [&](auto Sample) {
    std::string data;
    for (int i = 0; i < Frames; ++i) data += Sample(x(i));
    return data;
  };
  auto le = [](int64_t V, int Bytes) {  // the low Bytes bytes of V, little-endian
    std::string b;
    for (int k = 0; k < Bytes; ++k) b += static_cast<char>((V >> (8 * k)) & 0xFF);
    return b;
  };
  struct Case {
    const char* Name;
    uint16_t Tag;
    uint16_t Bits;
    std::string Data;
    double Tolerance;  // in 16-bit units: the file's rounding, then the player's truncation
  };
  const std::vector<Case> cases = {
      {"8-bit", 1, 8, samples([&](double v) { return le(std::lround(v * 128) + 128, 1); }), 128},
      {"16-bit", 1, 16, samples([&](double v) { return le(std::lround(v * 32768), 2); }), 0.5},
      {"24-bit", 1, 24, samples([&](double v) { return le(std::lround(v * 8388608), 3); }), 1.01},
      {"32-bit", 1, 32, samples([&](double v) { return le(std::lround(v * 2147483648.0), 4); }), 1.01},
      {"float", 3, 32, samples([&](double v) { return Bytes(static_cast<float>(v)); }), 1.01},
  };
  auto& demo = OpenDemo<TPlaybackDemoForm>("TPlaybackDemoForm");
  int stops = 0;
  const TNotifyEvent demoStop = demo.SignalOut1->OnStop;
  demo.SignalOut1->OnStop = [&](TObject* Sender) {
    demoStop(Sender);
    ++stops;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(OutFile());
    const std::string file = Folder() + "/tone " + c.Name + ".wav";
    WriteBytes(file, WavImage(c.Tag, 1, 8000, c.Bits, c.Data));
    const int stopsBefore = stops;
    demo.Play(file);
    ASSERT_EQ(demo.DeviceError(), "");
    ASSERT_TRUE(RunUntil([&] { return stops > stopsBefore; }));
    const std::string out = FileBytes(OutFile());
    ASSERT_EQ(out.size(), 30000u);  // one buffer of 15000 16-bit samples, zero-padded
    double worst = 0;
    for (int i = 0; i < Frames; ++i) {
      int16_t v;
      std::memcpy(&v, out.data() + 2 * i, 2);
      worst = std::max(worst, std::abs(v - x(i) * 32768));
    }
    EXPECT_LE(worst, c.Tolerance);
  }
}

// Recording from the plug-in's input file: the monitor shows consecutive samples of it, and the
// chosen ".wav" holds a run of its frames.
TEST_F(LiveDemoThreads, RecordingShowsAndWritesTheInputFile) {
  SetWaveDeviceName("zundra_rec");
  const int frames = 44100 * 20;
  const std::vector<uint8_t> in = StereoPcm(frames, [](int i) { return i % 30000 - 15000; }, [](int i) { return -(i % 30000); });
  WriteBytes(InFile(), std::string(in.begin(), in.end()));
  auto& demo = OpenDemo<TMonitorDemoForm>("TMonitorDemoForm");
  Pace(demo);
  FileAnswer = Folder() + "/take.wav";
  QTest::mouseClick(demo.RecordToFileBox, Qt::LeftButton);
  ASSERT_TRUE(demo.RecordToFileBox->isChecked());
  auto shows = [&] {
    const std::vector<double> x = ValuesOf(*demo.Signal1);
    for (size_t i = 1; i < x.size(); ++i)
      if (x[i] != x[i - 1] + 1 && !(x[i] == -15000 && x[i - 1] == 14999)) return false;
    return x[0] != 0 || x[1] != 0;
  };
  ASSERT_TRUE(RunUntil(shows));
  // A new recording is written under its name as it goes, so a recording stopped by a crash is
  // there; nothing is written beside it.
  const auto written = [&] {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(*FileAnswer, ec);
    return ec ? 0 : bytes;
  };
  ASSERT_TRUE(RunUntil([&] { return written() > 44 + 3 * 32000; }));
  QTest::mouseClick(demo.RecordToFileBox, Qt::LeftButton);
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
  const std::string data = WavData(*FileAnswer);
  ASSERT_EQ(data.size() % 32000, 0u);
  const std::string input(in.begin(), in.end());
  EXPECT_NE(input.find(data), std::string::npos);
  EXPECT_EQ(demo.DeviceError(), "");
}

// The window goes while the device streams and the timer ticks: every thread it started ends.
TEST_F(LiveDemoThreads, ClosingWhileStreamingLeavesNoThreadRunning) {
  const std::string file = Folder() + "/take.wav";
  WriteStereoWav(file, 44100 * 60);
  WriteBytes(InFile(), std::string(44100 * 4 * 60, '\x01'));
  for (const char* name : {"TPlaybackDemoForm", "TMonitorDemoForm", "TTriggerDemoForm"}) {
    SCOPED_TRACE(name);
    SetWaveDeviceName(std::string(name) == "TPlaybackDemoForm" ? "zundra_play" : "zundra_rec");
    const int threads = ThreadCount();
    auto& demo = OpenDemo<TLiveDemoForm>(name);
    Pace(demo);
    if (auto* playback = dynamic_cast<TPlaybackDemoForm*>(&demo)) playback->Play(file);
    int ticks = 0;
    demo.SignalTimer1->SetOnTimer([&](TObject*) {
      ++ticks;
      demo.TimerTick();
    });
    ASSERT_TRUE(RunUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(demo.DeviceError(), "");
    EXPECT_GT(ThreadCount(), threads);
    Main->SelectNode(0);
    DeliverDeviceMessages();
    EXPECT_EQ(ThreadCount(), threads);
  }
}

// ---- Pictures ----

namespace {

// Two tones on the left (440 Hz and 1250 Hz), one on the right (700 Hz), at Rate samples a second,
// with a peak of 20000 at frame Peak.
std::vector<uint8_t> Tones(int Frames, double Rate, int Peak = -1) {
  auto tone = [Rate](int i, double f, double a) { return a * std::sin(2 * M_PI * f * i / Rate); };
  return StereoPcm(
      Frames, [&](int i) { return i == Peak ? 20000 : RoundToInt(tone(i, 440, 8000) + tone(i, 1250, 3000)); },
      [&](int i) { return RoundToInt(tone(i, 700, 6000)); });
}

// Renders Demo in Main at 1000 x 700 as "live_<Name>_<scale in percent>.png" and checks that every
// named control gets its size.
void Picture(TfrmMain& Main, TForm& Demo, const std::string& Name) {
  Main.resize(1000, 700);
  Main.show();
  QCoreApplication::processEvents();
  const std::string scale = std::to_string(RoundToInt(Demo.devicePixelRatioF() * 100));
  SaveTestPicture(Demo.grab().toImage(), "live_" + Name + "_" + scale + ".png");
  for (QWidget* c : Demo.findChildren<QWidget*>()) {
    if (!c->isVisible() || c->objectName().isEmpty()) continue;
    EXPECT_GE(c->width(), c->minimumSizeHint().width()) << Name << " " << c->objectName().toStdString();
    EXPECT_GE(c->height(), c->minimumSizeHint().height()) << Name << " " << c->objectName().toStdString();
  }
}

}  // namespace

// The three windows with data in their charts, at the scale the test runs with (QT_SCALE_FACTOR).
TEST_F(FakeDeviceDemoTest, PicturesWithData) {
  {
    auto& demo = Open<TPlaybackDemoForm>("TPlaybackDemoForm");
    const std::vector<uint8_t> pcm = Tones(40000, 22050);
    WriteBytes(Folder() + "/tones.wav", WavImage(1, 2, 22050, 16, std::string(pcm.begin(), pcm.end())));
    demo.Play(Folder() + "/tones.wav");
    DeliverDeviceMessages();
    demo.TimerTick();
    const std::vector<double> x = ValuesOf(*demo.Signal1);
    EXPECT_GT(*std::max_element(x.begin(), x.end()), 5000);
    Picture(*Main, demo, "playback");
  }
  {
    auto& demo = Open<TMonitorDemoForm>("TMonitorDemoForm");
    demo.TimerTick();
    DeliverDeviceMessages();
    const std::vector<uint8_t> pcm = Tones(2 * RecordFrames, 44100);
    Record(pcm, 0, RecordFrames);
    Record(pcm, RecordFrames, RecordFrames);
    demo.TimerTick();
    Picture(*Main, demo, "monitor");
  }
  {
    auto& demo = Open<TTriggerDemoForm>("TTriggerDemoForm");
    demo.TimerTick();
    DeliverDeviceMessages();
    const std::vector<uint8_t> pcm = Tones(16 * 4000, 11025, 45000);
    for (int k = 0; k < 16 && demo.CountLabel->text() == "Count = 0"; ++k) {
      Record(pcm, k * 4000, 4000);
      demo.TimerTick();
    }
    EXPECT_EQ(demo.CountLabel->text(), "Count = 1");
    Picture(*Main, demo, "trigger");
  }
}

// The three windows on a machine without a sound device.
TEST_F(NoDeviceDemoTest, Pictures) {
  for (const auto& [name, picture] : std::vector<std::pair<std::string, std::string>>{
           {"TPlaybackDemoForm", "playback_nodevice"}, {"TMonitorDemoForm", "monitor_nodevice"},
           {"TTriggerDemoForm", "trigger_nodevice"}}) {
    TLiveDemoForm& demo = OpenAndStart(name);
    ASSERT_NE(demo.DeviceError(), "");
    Picture(*Main, demo, picture);
  }
}
