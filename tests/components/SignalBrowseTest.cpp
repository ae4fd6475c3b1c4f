// The signal file browser: the overview file (values against max/min written out here, names, reuse
// and rebuild), spans and positions, the guarded readers, and builds on the worker thread.

#include "components/FileSignal.h"
#include "tests/components/FileSignalTestUtil.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestHelpers.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// ---- Files and references ----

// Deterministic values in -Range .. Range (a linear congruential sequence).
std::vector<double> Noise(int Count, int Range, uint32_t Seed = 1) {
  // Seed is taken by value, so each call with the same Seed gives the same sequence, and the tests
  // can rebuild the expected values by calling Noise again with the same arguments.
  std::vector<double> v(static_cast<size_t>(Count));
  for (double& x : v) {
    Seed = Seed * 1664525u + 1013904223u;
    // Seed >> 8 is at most 2^24 - 1 and never negative, so the remainder lies in 0 .. 2 x Range;
    // for example, Range 1000 takes it modulo 2001 and shifts the result to -1000 .. 1000.
    x = static_cast<int>(Seed >> 8) % (2 * Range + 1) - Range;
  }
  return v;
}

struct TRecord {
  double Fs;
  int Channels;
  std::vector<double> Values;  // channels interleaved
};

// A ".dat" file of Float64 records.
void WriteDat(const std::string& Name, const std::vector<TRecord>& Records) {
  std::string bytes;
  for (const TRecord& r : Records) {
    // Every record gets its own header, and the count written is the number of values over all
    // channels. The fourth argument is the complex flag, set to 0 here, and the fifth is the
    // channel count, matching the field order ReadDat expects.
    bytes += DatHeader(static_cast<int32_t>(r.Values.size()), r.Fs, prDouble, 0, r.Channels);
    for (double v : r.Values) bytes += Bytes(v);
  }
  WriteBytes(Name, bytes);
}

// A PCM ".wav" file of 8- or 16-bit samples (Values on the integer scale, 8-bit ones -128 .. 127).
void WriteWav(const std::string& Name, int Channels, int Bits, const std::vector<double>& Values) {
  std::string data;
  for (double v : Values)
    data += Bits == 8 ? Bytes(static_cast<uint8_t>(v + 128)) : Bytes(static_cast<int16_t>(v));
  // Every wav file uses a rate of 8000, which is the 8000 the tests divide by the Increment to get
  // the expected overview rate.
  WriteBytes(Name, WavImage(1, static_cast<uint16_t>(Channels), 8000, static_cast<uint16_t>(Bits), data));
}

// A ".dat" record read straight from the bytes.
struct TDatRecord {
  double Fs = 0;
  int Precision = 0;
  int Channels = 0;
  std::vector<double> Values;
};

// Reads records back to back until fewer than 24 bytes remain. Each header holds the count, Fs,
// precision, complex flag and channels, which is 4 + 8 + 4 + 4 + 4 bytes, and the count is
// followed by that many values of the record's precision.
std::vector<TDatRecord> ReadDat(const std::string& Name) {
  const std::string b = FileBytes(Name);
  std::vector<TDatRecord> records;
  size_t at = 0;
  auto take = [&](auto& v) {
    std::memcpy(&v, b.data() + at, sizeof v);
    at += sizeof v;
  };
  while (at + 24 <= b.size()) {
    TDatRecord r;
    int32_t n, precision, complex, channels;
    // The built-in comma operator runs these in order, so the fields are read in file order; the
    // complex flag is read only to step past it.
    take(n), take(r.Fs), take(precision), take(complex), take(channels);
    r.Precision = precision;
    r.Channels = channels;
    for (int i = 0; i < n; ++i) {
      if (precision == prDouble) {
        double v;
        take(v);
        r.Values.push_back(v);
      } else if (precision == prSmallInt) {
        int16_t v;
        take(v);
        r.Values.push_back(v);
      } else if (precision == prShortInt) {
        int8_t v;
        take(v);
        r.Values.push_back(v);
      } else {
        // An unknown precision records a test failure and returns the records read so far, because
        // the width of the remaining values cannot be known.
        ADD_FAILURE() << "unexpected precision " << precision;
        return records;
      }
    }
    records.push_back(r);
  }
  return records;
}

// The overview written out: per run of 2 x Increment samples (the last may be shorter) every
// channel's maximum, then every channel's minimum.
std::vector<double> ExpectedOverview(const std::vector<double>& Values, int Channels, int Increment) {
  const int samples = static_cast<int>(Values.size()) / Channels;
  std::vector<double> out;
  // With Increment 100, runs are 200 samples long: 250 samples give the runs 0..199 and 200..249,
  // so 4 values, and the last pair comes from 50 samples with no zero padding.
  for (int first = 0; first < samples; first += 2 * Increment) {
    const int last = std::min(samples, first + 2 * Increment);
    // The start values are beyond any sample, so the first sample of a run always replaces them.
    std::vector<double> hi(Channels, -1e300), lo(Channels, 1e300);
    for (int i = first; i < last; ++i)
      for (int c = 0; c < Channels; ++c) {
        hi[c] = std::max(hi[c], Values[i * Channels + c]);
        lo[c] = std::min(lo[c], Values[i * Channels + c]);
      }
    out.insert(out.end(), hi.begin(), hi.end());
    out.insert(out.end(), lo.begin(), lo.end());
  }
  return out;
}

class SignalBrowseTest : public ::testing::Test {
protected:
  SignalBrowseTest() {
    // Unthreaded, each build runs inside OpenBrowseFile, so the events and the ".pk" file are
    // complete as soon as the call returns.
    Browser.SetThreaded(false);
    Browser.OnProgressUpdate = [this](TObject* Sender, TZundraProgressEvent Event) {
      EXPECT_EQ(Sender, &Browser);
      Events.push_back(Event);
    };
  }
  int Count(TZundraProgressEvent E) const { return static_cast<int>(std::count(Events.begin(), Events.end(), E)); }
  // Sets the file's time Seconds away from the overview's.
  void ShiftTime(const std::string& Name, const std::string& Overview, int Seconds) {
    // A negative Seconds makes the signal file older than its overview, and a positive one makes
    // it newer.
    std::filesystem::last_write_time(Name, std::filesystem::last_write_time(Overview) + std::chrono::seconds(Seconds));
  }

  TempFolder Temp;
  TSignalBrowse Browser{nullptr};
  std::vector<TZundraProgressEvent> Events;
};

TEST_F(SignalBrowseTest, NewBrowserStartsInOverviewMode) {
  TSignalBrowse b(nullptr);
  EXPECT_EQ(b.Increment(), 100);
  EXPECT_EQ(b.SpanLimit(), 8192);
  EXPECT_EQ(b.SpanLength(), 16384);
  EXPECT_TRUE(b.IsOverview());
  EXPECT_TRUE(b.Threaded());
  EXPECT_FALSE(b.Building());
  // Zero and negative increments are both raised to 1.
  for (int n : {0, -5}) {
    b.SetIncrement(n);
    EXPECT_EQ(b.Increment(), 1);
  }
}

// Every case built in the calling thread; the ".pk" record equals the runs' maxima and minima.
TEST_F(SignalBrowseTest, OverviewHoldsMaxAndMinOfEveryRun) {
  struct TCase {
    const char* Name;
    const char* File;
    int Channels, Increment, Bits;  // Bits 0: a ".dat" file of doubles
    std::vector<double> Values;
    int Precision;
  };
  // Expected precision follows the source: 8-bit wav gives prShortInt, 16-bit wav gives prSmallInt
  // and doubles give prDouble. Noise(3200, 127) stays within the 8-bit range. The 17-channel case
  // has 25 runs of 20 samples, so 850 values.
  const TCase cases[] = {
      {"mono dat, 16 runs", "a.dat", 1, 100, 0, Noise(3200, 1000), prDouble},
      {"8-bit wav keeps negative values", "b.wav", 1, 100, 8, Noise(3200, 128 - 1), prShortInt},
      {"record shorter than a frame: no zero padding", "c.dat", 1, 100, 0, Ramp(250, 5), prDouble},
      {"Increment 1 reduces runs of 2", "d.dat", 1, 1, 0, Noise(37, 50), prDouble},
      {"17 channels", "e.dat", 17, 10, 0, Noise(17 * 500, 300), prDouble},
      {"stereo 16-bit wav over several frames and written blocks", "f.wav", 2, 1, 16, Noise(2 * 70007, 30000),
       prSmallInt},
  };
  // The same Browser is reused for every case, so Events is cleared and the Increment set afresh
  // before each open.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Temp.File(c.File);
    if (c.Bits == 0)
      WriteDat(name, {{1000, c.Channels, c.Values}});
    else
      WriteWav(name, c.Channels, c.Bits, c.Values);
    Events.clear();
    Browser.SetIncrement(c.Increment);
    Browser.OpenBrowseFile(name);
    EXPECT_EQ(Events, (std::vector<TZundraProgressEvent>{mpeStart, mpeFinish}));
    const auto pk = ReadDat(name + ".pk");
    ASSERT_EQ(pk.size(), 1u);
    EXPECT_EQ(pk[0].Channels, c.Channels);
    EXPECT_EQ(pk[0].Precision, c.Precision);
    // For example, the ".dat" case at Increment 100 gives 1000 / 100 = 10, and the 16-bit stereo
    // wav case at Increment 1 gives 8000.
    EXPECT_DOUBLE_EQ(pk[0].Fs, (c.Bits ? 8000.0 : 1000.0) / c.Increment);
    EXPECT_EQ(pk[0].Values, ExpectedOverview(c.Values, c.Channels, c.Increment));
    EXPECT_EQ(Browser.PeakFile()->FileIsOpen(), true);
  }
}

TEST_F(SignalBrowseTest, EachRecordIsReducedOnItsOwn) {
  // With Increment 25 the first record has 20 runs of 50 samples, so 40 values, and the second has
  // 9 runs, so 18 values. Their rates become 1000 / 25 = 40 and 500 / 25 = 20.
  const std::vector<double> first = Noise(1000, 100, 7), second = Noise(450, 100, 9);
  WriteDat(Temp.File("two.dat"), {{1000, 1, first}, {500, 1, second}});
  Browser.SetIncrement(25);
  Browser.OpenBrowseFile(Temp.File("two.dat"));
  const auto pk = ReadDat(Temp.File("two.dat.pk"));
  ASSERT_EQ(pk.size(), 2u);
  EXPECT_EQ(pk[0].Values, ExpectedOverview(first, 1, 25));
  EXPECT_EQ(pk[1].Values, ExpectedOverview(second, 1, 25));
  EXPECT_DOUBLE_EQ(pk[0].Fs, 40);
  EXPECT_DOUBLE_EQ(pk[1].Fs, 20);
}

// The progress range counts the frames of every record and is set before the start report. With
// Increment 1 a frame is 16384 runs of 2 samples: records of 100000 and 40000 samples are 4 and 2
// frames.
TEST_F(SignalBrowseTest, ProgressRangeCoversEveryRecordFromTheStartReport) {
  WriteDat(Temp.File("p.dat"), {{1000, 1, Noise(100000, 100, 7)}, {1000, 1, Noise(40000, 100, 8)}});
  Browser.SetIncrement(1);
  // The dialog is taken from the browser so the handler can read its range and counter at the
  // moment each event arrives.
  TZundraProgressDialog& progress = *Browser.ProgressThread();
  std::vector<int> atStart, atFinish;
  // This handler replaces the fixture's one, so Events stays empty in this test.
  Browser.OnProgressUpdate = [&](TObject*, TZundraProgressEvent Event) {
    if (Event == mpeStart) atStart = {progress.Min(), progress.Max()};
    if (Event == mpeFinish) atFinish = {progress.Counter()};
  };
  Browser.OpenBrowseFile(Temp.File("p.dat"));
  EXPECT_EQ(atStart, (std::vector<int>{0, 5}));
  EXPECT_EQ(atFinish, (std::vector<int>{5}));
}

TEST_F(SignalBrowseTest, OverviewIsNamedAfterTheWholeFileName) {
  WriteDat(Temp.File("x.dat"), {{1000, 1, Noise(800, 10, 3)}});
  WriteWav(Temp.File("x.wav"), 1, 16, Noise(800, 1000, 4));
  // Both files share the stem "x". The checks below show each gets "<full name>.pk" of its own,
  // built with the default Increment 100, which is 4 runs for 800 samples.
  Browser.OpenBrowseFile(Temp.File("x.dat"));
  Browser.OpenBrowseFile(Temp.File("x.wav"));
  EXPECT_FALSE(std::filesystem::exists(Temp.File("x.pk")));
  EXPECT_EQ(ReadDat(Temp.File("x.dat.pk"))[0].Values, ExpectedOverview(Noise(800, 10, 3), 1, 100));
  EXPECT_EQ(ReadDat(Temp.File("x.wav.pk"))[0].Values, ExpectedOverview(Noise(800, 1000, 4), 1, 100));
}

// A current overview is reused (no build); a newer signal file, another Increment or an overview
// cut short make a new one.
TEST_F(SignalBrowseTest, OverviewIsReusedOnlyWhileItIsCurrent) {
  const std::string name = Temp.File("r.dat"), pk = name + ".pk";
  WriteDat(name, {{1000, 1, Noise(5000, 100)}});
  Browser.OpenBrowseFile(name);
  // After this shift the overview is newer than the signal file. Reuse still reports a start and a
  // finish, so later steps tell a rebuild apart by the overview's values.
  ShiftTime(name, pk, -10);
  Events.clear();
  Browser.OpenBrowseFile(name);
  EXPECT_EQ(Events, (std::vector<TZundraProgressEvent>{mpeStart, mpeFinish}));
  EXPECT_TRUE(Browser.PeakFile()->FileIsOpen());

  ShiftTime(name, pk, 10);  // touched after the overview was made
  WriteDat(name, {{1000, 1, Noise(5000, 100, 5)}});
  // WriteDat sets the signal file's time to now, so it is shifted again to stay newer than the
  // overview whatever the clock resolution is.
  ShiftTime(name, pk, 10);
  Events.clear();
  Browser.OpenBrowseFile(name);
  EXPECT_EQ(Count(mpeStart), 1);
  EXPECT_EQ(ReadDat(pk)[0].Values, ExpectedOverview(Noise(5000, 100, 5), 1, 100));

  // The signal file is made older again so that only the Increment differs from the stored
  // overview.
  ShiftTime(name, pk, -10);
  Browser.SetIncrement(50);
  Events.clear();
  Browser.OpenBrowseFile(name);
  EXPECT_EQ(Count(mpeStart), 1);
  EXPECT_EQ(ReadDat(pk)[0].Values, ExpectedOverview(Noise(5000, 100, 5), 1, 50));

  // Dropping 16 bytes removes two doubles from the record. The rebuild at Increment 50 restores 50
  // runs, so 100 values.
  WriteBytes(pk, FileBytes(pk).substr(0, FileBytes(pk).size() - 16));  // two values short
  ShiftTime(name, pk, -10);
  Events.clear();
  Browser.OpenBrowseFile(name);
  EXPECT_EQ(Count(mpeStart), 1);
  EXPECT_EQ(ReadDat(pk)[0].Values.size(), 100u);
}

// A record of 1 000 000 samples shown whole comes from the overview, 10000 values; a short span
// comes from the signal file itself.
TEST_F(SignalBrowseTest, SpansAndPositions) {
  const std::vector<double> values = Noise(1000000, 20000);
  WriteWav(Temp.File("long.wav"), 1, 16, values);
  Browser.OpenBrowseFile(Temp.File("long.wav"));
  Browser.LoadFullRecord();
  EXPECT_TRUE(Browser.IsOverview());
  EXPECT_EQ(Browser.SpanLength(), 1000000);
  // 1,000,000 samples at 8000 per second make 125 seconds. In overview mode the data are 5000 runs
  // of 200 samples, each giving a maximum and a minimum, at 8000 / 100 = 80 per second.
  EXPECT_DOUBLE_EQ(Browser.SpanTime(), 125);
  EXPECT_EQ(Browser.PeakFile()->Length(), 10000);
  EXPECT_EQ(Browser.Data()->Length(), 10000);
  EXPECT_DOUBLE_EQ(Browser.SamplingFrequency(), 80);
  const std::vector<double> overview = ExpectedOverview(values, 1, 100);
  EXPECT_EQ(std::vector<double>(Browser.Data()->Values(), Browser.Data()->Values() + 10000), overview);

  Browser.SetRecordPosition(12345);
  // In overview mode the position lands on 12300, a multiple of the Increment 100.
  EXPECT_EQ(Browser.RecordPosition(), 12300);

  Browser.SetSpanTime(0.125);
  // 0.125 s x 8000 = 1000 samples, below SpanLimit 8192, so the browser reads raw samples from the
  // signal file instead of the overview.
  EXPECT_EQ(Browser.SpanLength(), 1000);
  EXPECT_FALSE(Browser.IsOverview());
  Browser.SetRecordPosition(5000);
  EXPECT_EQ(Browser.RecordPosition(), 5000);
  EXPECT_DOUBLE_EQ(Browser.SamplingFrequency(), 8000);
  EXPECT_EQ(std::vector<double>(Browser.Data()->Values(), Browser.Data()->Values() + 1000),
            std::vector<double>(values.begin() + 5000, values.begin() + 6000));
  Browser.SetRecordTimePosition(0.5);
  // 0.5 s x 8000 = 4000 samples.
  EXPECT_EQ(Browser.RecordPosition(), 4000);
}

TEST_F(SignalBrowseTest, BadFilesRaiseAndLeaveTheBrowserIdle) {
  // A missing file raises before any progress event.
  ExpectRaise([&] { Browser.OpenBrowseFile(Temp.File("missing.dat")); }, "File not found: " + Temp.File("missing.dat"));
  EXPECT_TRUE(Events.empty());

  // The header claims 4 values with the complex flag set, followed by 8 doubles.
  WriteBytes(Temp.File("z.dat"), DatHeader(4, 100, prDouble, 1, 1) + Bytes(1.0) + Bytes(2.0) + Bytes(3.0) +
                                     Bytes(4.0) + Bytes(5.0) + Bytes(6.0) + Bytes(7.0) + Bytes(8.0));
  ExpectRaise([&] { Browser.OpenBrowseFile(Temp.File("z.dat")); }, "Overview of complex signals is not supported!");
  // The refused complex file still reports a start and a finish, and it leaves neither a build
  // running nor an overview open.
  EXPECT_EQ(Events, (std::vector<TZundraProgressEvent>{mpeStart, mpeFinish}));
  EXPECT_FALSE(Browser.Building());
  EXPECT_FALSE(Browser.PeakFile()->FileIsOpen());

  WriteDat(Temp.File("wide.dat"), {{1000, 17, Noise(17 * 10, 5)}});
  // The file holds only 10 samples per channel, yet a huge Increment with 17 channels is refused
  // with the message below.
  Browser.SetIncrement(10000000);
  ExpectRaise([&] { Browser.OpenBrowseFile(Temp.File("wide.dat")); },
              "Too many channels for the overview: 17 channels of 160000000 samples");
}

// ---- Builds on the worker thread ----

class SignalBrowseThreads : public SignalBrowseTest {
protected:
  SignalBrowseThreads() {
    Browser.SetThreaded(true);
    // An update interval of 1 lets progress events arrive often during the build.
    Browser.ProgressThread()->SetUpdateInterval(1);
  }
  bool WaitForFinish(int Finishes = 1) {
    // qWaitFor keeps the Qt event loop running for up to 20000 ms, so events sent from the worker
    // reach the handler. Events is never cleared in these tests, so Finishes counts every finish
    // so far.
    return QTest::qWaitFor([&] { return Count(mpeFinish) == Finishes; }, 20000);
  }
};

// The build runs on the worker; meanwhile the readers are refused to the GUI thread.
TEST_F(SignalBrowseThreads, ThreadsBuildWritesTheOverviewWhileTheReadersAreRefused) {
  // 300000 samples per channel give 1500 runs of 200. A maximum and a minimum for each of 2
  // channels makes the 6000 values checked at the end.
  const std::vector<double> values = Noise(2 * 300000, 20000);
  WriteWav(Temp.File("t.wav"), 2, 16, values);
  Browser.OpenBrowseFile(Temp.File("t.wav"));
  ASSERT_TRUE(Browser.Building());
  ExpectRaise([&] { Browser.SignalFile(); }, "Overview build in progress!");
  ExpectRaise([&] { Browser.SetRecordPosition(0); }, "Overview build in progress!");
  // Opening the same file again is refused while its build is running.
  ExpectRaise([&] { Browser.OpenBrowseFile(Temp.File("t.wav")); }, "Overview build in progress!");
  ASSERT_TRUE(WaitForFinish());
  EXPECT_FALSE(Browser.Building());
  EXPECT_EQ(Events.front(), mpeStart);
  EXPECT_EQ(Events.back(), mpeFinish);
  EXPECT_EQ(ReadDat(Temp.File("t.wav.pk"))[0].Values, ExpectedOverview(values, 2, 100));
  EXPECT_TRUE(Browser.PeakFile()->FileIsOpen());
  Browser.LoadFullRecord();
  EXPECT_EQ(Browser.Data()->Length(), 6000);
}

// Cancelled at once: one frame is written and opened; the next open builds the whole overview.
TEST_F(SignalBrowseThreads, ThreadsCancelledOverviewIsRebuiltOnTheNextOpen) {
  const std::vector<double> values = Noise(100000, 1000);
  WriteDat(Temp.File("c.dat"), {{1000, 1, values}});
  Browser.OnProgressUpdate = [this](TObject*, TZundraProgressEvent Event) {
    // Count is still 0 only for the first start, so only the first build is stopped.
    if (Event == mpeStart && Count(mpeStart) == 0) Browser.ProgressThread()->Stop();
    Events.push_back(Event);
  };
  Browser.OpenBrowseFile(Temp.File("c.dat"));
  ASSERT_TRUE(WaitForFinish());
  // Only the cut-short overview is written, and it is still opened.
  EXPECT_EQ(ReadDat(Temp.File("c.dat.pk"))[0].Values.size(), 2u * 164);  // one frame: 164 runs of 200
  EXPECT_TRUE(Browser.PeakFile()->FileIsOpen());
  // The short overview makes this open rebuild it; this is the second start and finish counted by
  // Events.
  Browser.OpenBrowseFile(Temp.File("c.dat"));
  ASSERT_TRUE(WaitForFinish(2));
  EXPECT_EQ(Count(mpeStart), 2);
  EXPECT_EQ(ReadDat(Temp.File("c.dat.pk"))[0].Values, ExpectedOverview(values, 1, 100));
}

TEST_F(SignalBrowseThreads, ThreadsDestroyingDuringABuildEndsItFirst) {
  WriteWav(Temp.File("d.wav"), 1, 16, Noise(2000000, 100));
  // A new browser is threaded by default, so the build of 2,000,000 samples is still running when
  // the browser is deleted.
  auto* browser = new TSignalBrowse(nullptr);
  browser->OpenBrowseFile(Temp.File("d.wav"));
  EXPECT_TRUE(browser->Building());
  delete browser;  // stops the build, closes the overview and returns
  // More than the 24-byte header remains, so values were written before the build ended.
  EXPECT_GT(FileBytes(Temp.File("d.wav.pk")).size(), 24u);
}

}  // namespace
