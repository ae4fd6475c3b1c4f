#include "components/SignalAnalysis.h"
#include "tests/components/AnalyzerFixture.h"
#include "tests/support/TestHelpers.h"

#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double Half = std::sqrt(2.0) / 2;

std::string Saved(TSpectrumBands& List) {
  TMemoryStream m;
  List.SaveToStream(m);
  return Contents(m);
}

}  // namespace

// ---- Records and their stream ----

TEST(SpectrumBandList, RecordBytesFieldByField) {
  TSpectrumBands list;
  EXPECT_EQ(Saved(list), std::string(47, '\0'));  // the header alone, count 0
  TBandRecord b = Band(1.5, 2.5, 3.5, 4.5, fnNthPeak, -2);
  b.RMS = 0.25;
  b.AdjustForSpectrumType = true;
  list.Add(b);
  list.Add(Band(0, 0, 0, 0));
  list.Add(Band(0, 0, 0, 0));
  const std::string s = Saved(list);
  ASSERT_EQ(s.size(), 188u);
  std::string header(47, '\0');
  header.replace(33, 8, Bytes(3.0));
  EXPECT_EQ(s.substr(0, 47), header);
  const std::string r = s.substr(47, 47);
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r.substr(1, 8), Bytes(1.5));
  EXPECT_EQ(r.substr(9, 8), Bytes(2.5));
  EXPECT_EQ(r.substr(17, 8), Bytes(3.5));
  EXPECT_EQ(r.substr(25, 8), Bytes(4.5));
  EXPECT_EQ(r.substr(33, 8), Bytes(0.25));
  EXPECT_EQ(r[41], 3);
  EXPECT_EQ(r[42], 1);
  EXPECT_EQ(r.substr(43, 4), Bytes(int32_t{-2}));
}

TEST(SpectrumBandList, LoadReadsBackAndRejectsBadCounts) {
  TSpectrumBands list;
  TBandRecord b = Band(10, 20, 30, 40, fnOrder, 5);
  b.RMS = 1.25;
  list.Add(b);
  b.Reference = static_cast<TBandReference>(200);  // kept as it stands
  b.Active = false;
  list.Add(b);
  TMemoryStream m;
  list.SaveToStream(m);
  m.SetPosition(0);
  TSpectrumBands back;
  back.LoadFromStream(m);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(Saved(back), Saved(list));
  EXPECT_EQ(back.Items(1).Reference, 200);
  EXPECT_FALSE(back.Items(1).Active);
  EXPECT_EQ(back.Items(0).PeakNumber, 5);
  // A count beyond the stream, negative or NaN: EReadError, the list unchanged.
  for (double count : {3.0, -1.0, NAN}) {
    SCOPED_TRACE(count);
    std::string bytes = Contents(m);
    bytes.replace(33, 8, Bytes(count));
    TMemoryStream bad;
    bad.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    bad.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { back.LoadFromStream(bad); }), "Invalid stream format");
    EXPECT_EQ(back.Count(), 2);
  }
}

TEST(SpectrumBandList, OwnsItsRecordsAndRefusesWrites) {
  TSpectrumBands list;
  list.AddPointer(new TBandRecord(Band(1, 2, 3, 4)));
  list.Add(Band(5, 6, 7, 8));
  list.Delete(0);
  EXPECT_EQ(list.Items(0).Start, 6);
  EXPECT_EQ(MessageOf([&] { list.AddPointer(nullptr); }), "Rec = nil");
  EXPECT_EQ(MessageOf([&] { list.SetItems(0, TBandRecord{}); }), "Operation not supported!");
  TSpectrumAnalyzer a(nullptr);
  EXPECT_EQ(MessageOf([&] { a.Bands()->SetTemplate(nullptr); }), "Operation not supported!");
  EXPECT_EQ(MessageOf([&] { a.Bands()->SetItems(0, TBandRecord{}); }), "Operation not supported!");
}

// ---- RMS ----

// A sine of amplitude 2 at 150 Hz, 1024 samples at 1024 Hz: every band holding its bin reads
// 2 sqrt(2)/2, every band beside it 0.
class BandRms : public HandFedAnalyzer {
protected:
  void SetUp() override {
    HandFedAnalyzer::SetUp();
    bands.AddTemplate("Bands");
  }
  double Rms(const TBandRecord& B) {
    TSpectrumBands& list = *bands.Template();
    list.Clear();
    list.Add(B);
    analyzer.Update();
    return list.Items(0).RMS;
  }
};

TEST_F(BandRms, ReferenceKinds) {
  Feed(Sine(1024, 2, 150, 1024), 1024);
  Marks().Add({50, 0, 0, 0});
  Marks().Add({75, 0, 0, 0});
  peaks.SetOrderFrequency(50);
  struct Case {
    const char* Name;
    TBandRecord B;
    double Expected;
  };
  const Case cases[] = {
      {"hertz", Band(100, 100, 200, 200), 2 * Half},
      {"hertz beside", Band(300, 300, 400, 400), 0},
      {"sampling frequency", Band(0.1, 0.1, 0.2, 0.2, fnNyquist), 2 * Half},  // 102.4 .. 204.8 Hz
      {"orders of 50 Hz", Band(2, 2, 4, 4, fnOrder), 2 * Half},
      {"mark 1 (75 Hz)", Band(1.5, 1.5, 2.5, 2.5, fnNthPeak, 1), 2 * Half},
      {"mark 0 (50 Hz)", Band(1.5, 1.5, 2.5, 2.5, fnNthPeak, 0), 0},
      {"no mark 2", Band(0, 0, 100, 100, fnNthPeak, 2), 0},
      {"negative mark", Band(0, 0, 100, 100, fnNthPeak, -1), 0},
      {"unknown reference", Band(0, 0, 100, 100, static_cast<TBandReference>(9)), 0},
      {"reversed edges", Band(200, 200, 100, 100), 2 * Half},
      {"beyond the spectrum", Band(-50, -50, 5000, 5000), 2 * Half},
      {"flat part from a rising edge", Band(100, 140, 160, 200), 2 * Half},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NEAR(Rms(c.B), c.Expected, 1e-12);
  }
  // On the rising edge from 100 to 140 Hz, at 120 Hz the weight is a half; on the falling edge from
  // 160 to 200 Hz, at 190 Hz a quarter.
  Feed(Sine(1024, 2, 120, 1024), 1024);
  EXPECT_NEAR(Rms(Band(100, 140, 160, 200)), 0.5 * 2 * Half, 1e-12);
  Feed(Sine(1024, 2, 190, 1024), 1024);
  EXPECT_NEAR(Rms(Band(100, 140, 160, 200)), 0.25 * 2 * Half, 1e-12);
}

TEST_F(BandRms, InactiveBandKeepsItsResult) {
  Feed(Sine(1024, 2, 150, 1024), 1024);
  TBandRecord b = Band(100, 100, 200, 200);
  b.Active = false;
  b.RMS = 7;
  EXPECT_EQ(Rms(b), 7);
}

// Over the whole band a sine of amplitude A reads A sqrt(2)/2 whatever the padding: zero padding by
// R spreads its energy over R times the bins (Parseval), which the band divides out. Bins 0 and
// the last take part with their leakage; numpy (rfft of the padded block, sum of squares over the
// half spectrum) puts the readings within 3e-4 of A sqrt(2)/2.
TEST_F(BandRms, SineReadsItsRmsWithAnyPadding) {
  struct Case {
    int Length;
    double Freq;
    int Padding;
  };
  const Case cases[] = {{1024, 64, 1}, {1024, 64, 2}, {1024, 64, 4}, {1000, 100, 1}, {1000, 100.3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length * 10 + c.Padding);
    analyzer.SetZeroPadding(c.Padding);
    Feed(Sine(c.Length, 1, c.Freq, c.Length), c.Length);
    EXPECT_NEAR(Rms(Band(0, 0, c.Length, c.Length)), Half, 1e-3);
  }
}

// While order tracking has put the axis in orders of 64 Hz, edges in orders are read as orders and
// edges in hertz as hertz.
TEST_F(BandRms, EdgesFollowTheOrderAxis) {
  Feed(Sine(1024, 1, 64, 1024), 1024);
  peaks.SetTraceMethod(ptLargest);
  peaks.SetOrderTracing(otFirstPeak);
  peaks.SetOrderActive(true);
  analyzer.Update();
  analyzer.Update();
  ASSERT_EQ(peaks.OrderFrequency(), 64);
  ASSERT_DOUBLE_EQ(analyzer.HzRes(), 1.0 / 64);
  EXPECT_NEAR(Rms(Band(0.9, 0.9, 1.1, 1.1, fnOrder)), Half, 1e-12);
  EXPECT_NEAR(Rms(Band(60, 60, 68, 68)), Half, 1e-12);
  EXPECT_NEAR(Rms(Band(2, 2, 3, 3, fnOrder)), 0, 1e-12);
}

TEST_F(BandRms, HookReplacesTheComputation) {
  Feed(Sine(1024, 2, 150, 1024), 1024);
  int calls = 0;
  analyzer.OnBandsUpdate = [&](TObject*) { ++calls; };
  EXPECT_EQ(Rms(Band(100, 100, 200, 200)), 0);
  EXPECT_EQ(calls, 1);
}

// ---- Templates in streams ----

TEST_F(BandRms, TemplatesTravelWithTheAnalyzer) {
  TSpectrumBands& list = *bands.Template();
  list.Add(Band(100, 100, 200, 200));  // template 0, "Bands"
  bands.AddTemplate("High");
  list.Add(Band(300, 310, 390, 400, fnOrder, 4));
  list.Add(Band(0.4, 0.4, 0.5, 0.5, fnNyquist));
  bands.SetTemplateIndex(0);
  list.Items(0).End = 250;  // an edit of the current template, consolidated by the save
  TMemoryStream m;
  analyzer.SaveToStream(m);
  m.SetPosition(0);
  TSpectrumAnalyzer other(nullptr);
  other.LoadFromStream(m);
  TSpectrumBandsAnalyzer& b = *other.Bands();
  ASSERT_EQ(b.Templates()->Count(), 2);
  EXPECT_EQ(b.Templates()->Get(1), "High");
  EXPECT_EQ(b.TemplateIndex(), 0);
  EXPECT_EQ(b.TemplateName(), "Bands");
  ASSERT_EQ(b.Template()->Count(), 1);
  EXPECT_EQ(b.Items(0).End, 250);
  b.SetTemplateName("high");
  ASSERT_EQ(b.Template()->Count(), 2);
  EXPECT_EQ(b.Items(0).Reference, fnOrder);
  EXPECT_EQ(b.Items(0).PeakNumber, 4);
  EXPECT_EQ(b.Items(1).Start, 0.4);
}

TEST_F(BandRms, TemplateStoreStreamNamesItsClass) {
  bands.Template()->Add(Band(1, 2, 3, 4));
  TMemoryStream m;
  bands.SaveToStream(m);
  const std::string s = Contents(m);
  EXPECT_EQ(s.substr(0, 4 + 22), Bytes(int32_t{22}) + "TSpectrumBandsAnalyzer");
  m.SetPosition(0);
  TSpectrumAnalyzer other(nullptr);
  other.Bands()->LoadFromStream(m);
  EXPECT_EQ(other.Bands()->Template()->Count(), 1);
  EXPECT_EQ(other.Bands()->Items(0).End, 3);
}
