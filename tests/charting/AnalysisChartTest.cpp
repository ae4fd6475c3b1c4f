/*
 * Tests for the spectrum and signal charts: how inputs bound through collection items refill the
 * series on an update, how switching the spectrum part refills every series, how freeing an input
 * clears its items, and how a chart streams. The recording chart logs each index passed to
 * RedrawInput. The hand-made spectra skip inputs so their bins are known in advance. Bind pairs
 * collection item i with the chart's series i by position, so an item past the last series has no
 * series to fill.
 */
#include "charting/WavorasTee.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/Streams.h"
#include "platform/chart/Series.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A spectrum chart that records which series it refills.
class TRecordingChart : public TSpectrumChart {
public:
  using TSpectrumChart::TSpectrumChart;
  // Indices in call order; a test clears it before the next step.
  std::vector<int> Redrawn;
  // The index is logged before the base refill runs, so an item with no series is still recorded.
  void RedrawInput(int Index) override {
    Redrawn.push_back(Index);
    TSpectrumChart::RedrawInput(Index);
  }
};

// A spectrum filled by hand: Length bins of the given value, HzRes 2, BandWidthL 100.
TSpectrum* HandSpectrum(TComponent* Owner, double Value, int Length = 4) {
  // Bin i holds amplitude Value + i and phase -(Value + i). With Value 10 that gives 10..13 and
  // -10..-13.
  auto* s = new TSpectrum(Owner);
  s->SetUsesInputs(false);
  s->SetLength(Length);
  // For Length 4 this is Fs 16, and 16 / 2 / 4 = 2 Hz per bin. The series X values then run 100,
  // 102, 104, 106 from BandWidthL.
  s->SetSamplingFrequency(2.0 * 2 * Length);  // real source: HzRes = Fs / 2 / N = 2
  s->SetBandWidthL(100);
  for (int i = 0; i < Length; ++i) {
    s->Amplt()->SetValues(i, Value + i);
    s->Phase()->SetValues(i, -Value - i);
  }
  return s;
}

// Owner owns the chart, both spectra and every series, so all of them go when the fixture does.
struct TChartFixture : ::testing::Test {
  TComponent Owner{nullptr};
  TRecordingChart* Chart = new TRecordingChart(&Owner);
  TSpectrum* A = HandSpectrum(&Owner, 10);
  TSpectrum* B = HandSpectrum(&Owner, 20);
  std::vector<TFastLineSeries*> Series;

  // Items and series are added in the same order, so item i feeds series i.
  void Bind(const std::vector<TSpectrum*>& Inputs, int SeriesCount) {
    for (TSpectrum* s : Inputs) Chart->Spectrums()->Add()->SetInput(s);
    for (int i = 0; i < SeriesCount; ++i) {
      Series.push_back(new TFastLineSeries(&Owner));
      Series.back()->SetParentChart(Chart);
    }
  }
};

}  // namespace

TEST_F(TChartFixture, ConstructorSetsTheChartUp) {
  EXPECT_TRUE(Chart->AutoAnalysisUpdate());
  EXPECT_FALSE(Chart->PixelDownSample());
  EXPECT_FALSE(Chart->View3D());
  EXPECT_EQ(Chart->BevelOuter(), bvLowered);
  EXPECT_EQ(Chart->Color(), clWhite);
  EXPECT_EQ(Chart->SpectrumPart(), sppAmplt);
  EXPECT_NE(GetClass("tspectrumchart"), nullptr);
  EXPECT_NE(GetClass("TSignalChart"), nullptr);
}

TEST_F(TChartFixture, AnUpdateRefillsExactlyTheSeriesBoundToTheSenderInIndexOrder) {
  // A sits in items 0 and 2. An update from A refills only those two, in index order, and series 1
  // stays empty.
  Bind({A, B, A}, 3);
  A->Update();
  EXPECT_EQ(Chart->Redrawn, (std::vector<int>{0, 2}));
  EXPECT_EQ(Series[0]->Count(), 4);
  EXPECT_EQ(Series[1]->Count(), 0);
  EXPECT_EQ(Series[2]->YValues().Data(), (std::vector<double>{10, 11, 12, 13}));
  EXPECT_EQ(Series[2]->XValues().Data(), (std::vector<double>{100, 102, 104, 106}));
  Chart->Redrawn.clear();
  // UpdateNotify reaches the chart just as Update does, and only B's item is refilled.
  B->UpdateNotify();
  EXPECT_EQ(Chart->Redrawn, (std::vector<int>{1}));
  EXPECT_EQ(Series[1]->YValues().Data(), (std::vector<double>{20, 21, 22, 23}));
}

TEST_F(TChartFixture, ItemsWithoutASeriesAreLeftAlone) {
  // Three items but one series: RedrawInput runs for all three, yet only series 0 gets points.
  Bind({A, A, A}, 1);
  A->Update();
  EXPECT_EQ(Chart->Redrawn, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Series[0]->Count(), 4);
}

TEST_F(TChartFixture, AutoAnalysisUpdateOffLeavesTheSeriesButSpectrumPartStillRefills) {
  Bind({A}, 1);
  // With this off an update leaves the series untouched. Switching the part below still refills
  // them.
  Chart->SetAutoAnalysisUpdate(false);
  A->Update();
  EXPECT_TRUE(Chart->Redrawn.empty());
  EXPECT_EQ(Series[0]->Count(), 0);
  Chart->SetSpectrumPart(sppPhase);
  EXPECT_EQ(Series[0]->YValues().Data(), (std::vector<double>{-10, -11, -12, -13}));
}

TEST_F(TChartFixture, SpectrumPartSwitchingRefillsEverySeriesAndFiresOnce) {
  Bind({A, B}, 2);
  int fired = 0;
  // The handler sees series 1 already holding the new part, so the refill happens before the
  // event.
  Chart->OnSpectrumMode = [&](TObject* Sender) {
    EXPECT_EQ(Sender, static_cast<TObject*>(Chart));
    EXPECT_EQ(Series[1]->YValue(0), Chart->SpectrumPart() == sppPhase ? -20 : 20);  // refilled before the event
    ++fired;
  };
  // Setting the current part again fires nothing.
  Chart->SetSpectrumPart(sppAmplt);
  EXPECT_EQ(fired, 0);
  Chart->SetSpectrumPart(sppPhase);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Series[0]->YValue(3), -13);
  Chart->SetSpectrumPart(sppPhase);
  EXPECT_EQ(fired, 1);
  // The out-of-range value reads as amplitude. Phase was current, so this counts as a change and
  // fires a second time.
  Chart->SetSpectrumPart(static_cast<TSpectrumPart>(7));  // taken as sppAmplt
  EXPECT_EQ(Chart->SpectrumPart(), sppAmplt);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(Series[0]->YValue(3), 13);
}

TEST_F(TChartFixture, FreeingABoundComponentResetsItsItems) {
  Bind({A, B, A}, 3);
  // Deleting A clears items 0 and 2 and keeps item 1 bound to B.
  delete A;
  EXPECT_EQ(Chart->Spectrums()->Items(0)->Input(), nullptr);
  EXPECT_EQ(Chart->Spectrums()->Items(1)->Input(), B);
  EXPECT_EQ(Chart->Spectrums()->Items(2)->Input(), nullptr);
  // Series 0 stays empty while series 1 gets B's first phase value, -20.
  Chart->SetSpectrumPart(sppPhase);  // skips the reset items
  EXPECT_EQ(Series[0]->Count(), 0);
  EXPECT_EQ(Series[1]->YValue(0), -20);
}

TEST_F(TChartFixture, AnInputOwnedElsewhereStillResetsItsItems) {
  // With no owner the spectrum is freed by the test itself, and the chart still hears of it.
  auto* elsewhere = HandSpectrum(nullptr, 5);
  Bind({elsewhere}, 1);
  delete elsewhere;
  EXPECT_EQ(Chart->Spectrums()->Items(0)->Input(), nullptr);
}

TEST_F(TChartFixture, SettingSpectrumsCopiesTheItems) {
  TSpectrumCollection other(nullptr);
  other.Add()->SetInput(B);
  other.Add()->SetInput(A);
  // The items are copied into the chart's own collection, keeping their inputs and order.
  Chart->SetSpectrums(&other);
  ASSERT_EQ(Chart->InputCount(), 2);
  EXPECT_EQ(Chart->Spectrums()->Items(1)->Input(), A);
  // The search starts at the given index. Starting at 1 misses B in item 0; starting at 0 finds it
  // and writes 0 back.
  int index = 1;
  EXPECT_TRUE(Chart->FindInput(B, index) == false);
  index = 0;
  EXPECT_TRUE(Chart->FindInput(B, index));
  EXPECT_EQ(index, 0);
}

TEST(SignalChart, ASignalFilledByHandRedrawsOnPull) {
  TComponent owner(nullptr);
  auto* chart = new TSignalChart(&owner);
  auto* series = new TLineSeries(&owner);
  series->SetParentChart(chart);
  auto* signal = new TSignal(&owner);
  signal->SetUsesInputs(false);
  signal->SetLength(4);
  // Fs 4 over 4 samples gives X steps of 0.25 from 0.
  signal->SetSamplingFrequency(4);
  chart->Signals()->Add()->SetInput(signal);
  // Pull runs this handler to fill the values, and the chart then redraws the series from them.
  signal->OnAfterUpdate = [&](TObject*) {
    for (int i = 0; i < 4; ++i) signal->SetValues(i, i * i);
  };
  signal->Pull();
  EXPECT_EQ(series->XValues().Data(), (std::vector<double>{0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(series->YValues().Data(), (std::vector<double>{0, 1, 4, 9}));
  TVec* data;
  double dx, x0;
  chart->GetInputData(0, data, dx, x0);
  EXPECT_EQ(data, signal->Data());
  EXPECT_EQ(dx, 0.25);
  EXPECT_EQ(x0, 0);
  delete signal;
  // After the delete the item is cleared and GetInputData reports null data.
  EXPECT_EQ(chart->Signals()->Items(0)->Input(), nullptr);
  chart->GetInputData(0, data, dx, x0);
  EXPECT_EQ(data, nullptr);
}

// The main road: a signal filled by hand, an analyzer pulling it, a chart redrawing on every pull.
TEST(SpectrumChart, ASignalThroughTheAnalyzerRedrawsTheChartOnPull) {
  TComponent owner(nullptr);
  auto* signal = new TSignal(&owner);
  signal->SetUsesInputs(false);
  auto* analyzer = new TSpectrumAnalyzer(&owner);
  analyzer->SetInput(signal);
  auto* chart = new TSpectrumChart(&owner);
  MakePlain(*chart);
  auto* series = new TFastLineSeries(&owner);
  series->SetParentChart(chart);
  chart->Spectrums()->Add()->SetInput(analyzer);
  int frequency = 16;
  // The handler does nothing, because feed writes the signal's data directly before each pull.
  signal->OnAfterUpdate = [&](TObject*) {};
  auto feed = [&] {
    TVec& d = *signal->Data();
    d.SetLength(256);
    // 256 samples at Fs 256 put the bins 1 Hz apart, so the sine's peak lands on 16 and later on
    // 40.
    for (int i = 0; i < 256; ++i) d.SetValues(i, std::sin(2 * 3.141592653589793 * frequency * i / 256.0));
    signal->SetSamplingFrequency(256);
  };
  feed();
  ASSERT_TRUE(analyzer->Pull());
  ASSERT_EQ(series->Count(), analyzer->Length());
  auto peakAt = [&] {
    int best = 0;
    for (int i = 1; i < series->Count(); ++i)
      if (series->YValue(i) > series->YValue(best)) best = i;
    return series->XValue(best);
  };
  EXPECT_DOUBLE_EQ(peakAt(), 16);
  const QImage first = chart->ToImage();
  frequency = 40;
  feed();
  analyzer->Pull();
  EXPECT_DOUBLE_EQ(peakAt(), 40);
  EXPECT_NE(chart->ToImage(), first);
  // The phase part puts the analyzer's phase values on Y, one per bin.
  chart->SetSpectrumPart(sppPhase);
  EXPECT_EQ(series->YValues().Data(), std::vector<double>(analyzer->Phase()->Values(),
                                                          analyzer->Phase()->Values() + analyzer->Phase()->Length()));
}

// The charts are registered by class name: a stream makes the right class with its settings.
TEST(SpectrumChart, StreamsItsSettingsAndIsCreatedByClassName) {
  TSpectrumChart chart(nullptr);
  chart.SetName("Chart");
  chart.SetAutoAnalysisUpdate(false);
  chart.SetPixelDownSample(true);
  chart.SetSpectrumPart(sppPhase);
  chart.Spectrums()->Add();
  TMemoryStream stream;
  WriteComponent(stream, chart);
  stream.SetPosition(0);
  // The stream holds the class name, so the object made is a spectrum chart carrying the settings
  // written above.
  std::unique_ptr<TComponent> read(ReadComponent(stream, nullptr));
  auto* copy = dynamic_cast<TSpectrumChart*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->AutoAnalysisUpdate());
  EXPECT_TRUE(copy->PixelDownSample());
  EXPECT_EQ(copy->SpectrumPart(), sppPhase);
  EXPECT_EQ(copy->Spectrums()->Count(), 1);
}
