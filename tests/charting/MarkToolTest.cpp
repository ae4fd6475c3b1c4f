// The mark tools driven by simulated mouse moves and clicks on rendered charts.
#include "charting/SignalSeriesTee.h"
#include "charting/WavorasTee.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/chart/Gallery.h"
#include "platform/chart/Series.h"
#include "platform/gui/Dialogs.h"
#include "tests/charting/ToneSpectrumChart.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// A spectrum that records the peaks it is asked to filter.
class TFilteringSpectrum : public TSpectrum {
public:
  using TSpectrum::TSpectrum;
  std::vector<int> Filtered;
  void FilterPeak(int Index) override { Filtered.push_back(Index); }
};

// Triangular peaks of height 1 and half width 8 bins at the given bins over a floor of 0.01.
void FillPeaks(TSpectrum& S, const std::vector<int>& Bins) {
  for (int i = 0; i < S.Length(); ++i) {
    double a = 0.01;
    for (int b : Bins) a = std::max(a, 1 - std::abs(i - b) / 8.0);
    S.Amplt()->SetValues(i, a);
    S.Phase()->SetValues(i, 30);
  }
}

// A spectrum chart 600 x 300 with a spectrum of Length bins (HzRes 1, BandWidthL 0), its line
// series, a stem series for the marks and a spectrum mark tool, rendered once.
template <class TSpectrumClass = TSpectrum>
struct TSpectrumToolFixture {
  TComponent Owner{nullptr};
  TSpectrumChart* Chart = new TSpectrumChart(&Owner);
  TSpectrumClass* Spectrum = new TSpectrumClass(&Owner);
  TLineSeries* Line = new TLineSeries(&Owner);
  TSignalDiscreteSeries* Marks = new TSignalDiscreteSeries(&Owner);
  TSpectrumMarkTool* Tool = new TSpectrumMarkTool(&Owner);
  int AfterMarkPeak = 0;

  explicit TSpectrumToolFixture(const std::vector<int>& Peaks, int Length = 200) {
    MakePlain(*Chart, 600, 300);
    Spectrum->SetUsesInputs(false);
    Spectrum->SetLength(Length);
    Spectrum->SetSamplingFrequency(2.0 * Length);  // HzRes 1
    FillPeaks(*Spectrum, Peaks);
    Line->SetParentChart(Chart);
    Marks->SetParentChart(Chart);
    Marks->Marks().Visible = true;
    Chart->Spectrums()->Add()->SetInput(Spectrum);
    Tool->SetParentChart(Chart);
    Tool->SetSeries(Line);
    Tool->SetMarkSeries(Marks);
    Chart->OnAfterMarkPeak = [this](TObject* Sender) {
      EXPECT_EQ(Sender, Tool);
      ++AfterMarkPeak;
    };
    Spectrum->Update();
    Chart->show();
    Chart->ToImage();
    QTest::mouseMove(Chart, QPoint(0, 0));  // the pointer may rest where an earlier test left it
  }
  QPoint At(double F) const {
    return {Chart->BottomAxis().CalcPosValue(F), (Chart->ChartRect().top() + Chart->ChartRect().bottom()) / 2};
  }
  void Move(double F) { QTest::mouseMove(Chart, At(F)); }
  void Click(double F) {
    Move(F);
    QTest::mouseClick(Chart, Qt::LeftButton, {}, At(F));
  }
  // A double click as the window system delivers it: a click, then a press flagged double and its release.
  void DoubleClick(double X) {
    Move(X);
    QTest::mouseClick(Chart, Qt::LeftButton, {}, At(X));
    QTest::mouseDClick(Chart, Qt::LeftButton, {}, At(X));
    QTest::mouseRelease(Chart, Qt::LeftButton, {}, At(X));
  }
  std::vector<double> Shown() const { return Marks->XValues().Data(); }
  std::vector<double> Marked() const {
    std::vector<double> f;
    for (int i = 0; i < Spectrum->Marks().Count(); ++i) f.push_back(Spectrum->Marks().GetValue(i).Frequency);
    return f;
  }
};

// Message boxes answered and recorded.
struct TMessages {
  std::vector<std::string> Texts;
  TDialogSeamsScope Scope{[this] {
    TDialogSeams s = DialogSeams();
    s.MessageBox = [this](const TMessageBoxRequest& R) {
      Texts.push_back(R.Text);
      return static_cast<int>(mrOk);
    };
    return s;
  }()};
};

}  // namespace

TEST(SpectrumMarkTool, IdentityDefaultsAndTheChartClassItNeeds) {
  TComponent owner(nullptr);
  auto* tool = new TSpectrumMarkTool(&owner);
  EXPECT_TRUE(tool->CursorActive());
  EXPECT_TRUE(tool->DoubleClickClear());
  EXPECT_EQ(tool->MarkMode(), mmSingle);
  EXPECT_EQ(tool->MarkType(), mtAmplt);
  EXPECT_EQ(tool->AmpltFormat(), "0.00#");
  EXPECT_EQ(tool->FreqFormat(), "0.00#");
  EXPECT_TRUE(tool->LabelHeaders());
  EXPECT_EQ(tool->Carrier(), -1);
  EXPECT_EQ(tool->Description(), "Spectrum mark cursor");
  EXPECT_EQ(tool->EditorClass(), "TSpectrumMarkToolEditor");
  auto* signalTool = new TSignalMarkTool(&owner);
  EXPECT_EQ(signalTool->Description(), "Signal mark cursor");
  EXPECT_EQ(signalTool->EditorClass(), "TSignalMarkToolEditor");
  EXPECT_EQ(signalTool->MarkMode(), tmMaximum);
  auto* signalChart = new TSignalChart(&owner);
  auto* spectrumChart = new TSpectrumChart(&owner);
  ExpectRaise([&] { tool->SetParentChart(signalChart); }, "TSpectrumChart type required!");
  ExpectRaise([&] { signalTool->SetParentChart(spectrumChart); }, "TSignalChart type required!");
  EXPECT_EQ(tool->ParentChart(), nullptr);
  tool->SetParentChart(spectrumChart);
  signalTool->SetParentChart(signalChart);
  EXPECT_EQ(spectrumChart->Tools().Count(), 1);
  // The unit puts the three tools in the gallery, in this order.
  const std::vector<TClass>& gallery = TeeToolGallery();
  std::vector<std::string> names;
  for (TClass c : gallery) names.push_back(c->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"TSpectrumMarkTool", "TSignalMarkTool", "TAxisScaleTool"}));
}

TEST(SpectrumMarkTool, TheNearestPeakIsPreviewedMarkedByAClickAndRemovedByTheNext) {
  TSpectrumToolFixture f({40, 120});
  for (double x : {33.0, 40.0, 46.0}) {  // anywhere on the slopes of the peak at 40
    f.Move(x);
    EXPECT_EQ(f.Shown(), (std::vector<double>{40})) << x;
    ASSERT_EQ(f.Tool->CursorMarks().Count(), 1);
    EXPECT_EQ(f.Tool->CursorMarks().GetValue(0).Amplitude, 1);
  }
  EXPECT_TRUE(f.Marked().empty());  // a move only previews
  f.Click(36);
  EXPECT_EQ(f.Marked(), (std::vector<double>{40}));
  EXPECT_EQ(f.AfterMarkPeak, 1);
  f.Move(115);  // the marked peak stays shown beside the preview
  EXPECT_EQ(f.Shown(), (std::vector<double>{40, 120}));
  f.Click(44);
  EXPECT_TRUE(f.Marked().empty());
  EXPECT_EQ(f.AfterMarkPeak, 2);
  SaveTestPicture(f.Chart->ToImage(), "spectrum_mark_tool.png");
}

TEST(SpectrumMarkTool, HarmonicsArePreviewedAndMarkedButNeverRemovedByAClick) {
  TSpectrumToolFixture f({50, 100, 150});
  f.Spectrum->SetHarmonics(3);
  f.Tool->SetMarkMode(mmHarmonic);
  f.Move(47);
  EXPECT_EQ(f.Shown(), (std::vector<double>{50, 100, 150}));
  f.Click(47);
  EXPECT_EQ(f.Marked(), (std::vector<double>{50, 100, 150}));
  f.Click(52);
  EXPECT_EQ(f.Marked(), (std::vector<double>{50, 100, 150}));
  EXPECT_EQ(f.AfterMarkPeak, 2);
}

TEST(SpectrumMarkTool, SideBandsNeedACarrierClickFirst) {
  TSpectrumToolFixture f({20, 100, 120});
  f.Tool->SetMarkMode(mmSideBand);
  f.Click(97);
  EXPECT_EQ(f.Tool->Carrier(), 100);
  EXPECT_EQ(f.Marked(), (std::vector<double>{100}));
  EXPECT_EQ(f.AfterMarkPeak, 0);  // a carrier is pending
  f.Move(118);                     // the preview shows the pair about the carrier
  EXPECT_EQ(f.Shown(), (std::vector<double>{20, 80, 100, 120}));
  f.Click(118);
  EXPECT_EQ(f.Marked(), (std::vector<double>{20, 80, 100, 120}));
  EXPECT_EQ(f.Tool->Carrier(), -1);
  EXPECT_EQ(f.AfterMarkPeak, 1);
}

TEST(SpectrumMarkTool, MarksStayInsideTheSpectrum) {
  // 100 bins: BandWidthH is 100, one bin past the last.
  TSpectrumToolFixture f({25}, 100);
  ASSERT_EQ(f.Spectrum->BandWidthH(), 100);
  f.Chart->BottomAxis().SetMinMax(0, 120);
  f.Chart->ToImage();
  f.Spectrum->SetHarmonics(4);
  f.Tool->SetMarkMode(mmHarmonic);
  f.Move(25);
  EXPECT_EQ(f.Shown(), (std::vector<double>{25, 50, 75}));  // not 100
  f.Click(25);
  EXPECT_EQ(f.Marked(), (std::vector<double>{25, 50, 75}));
  f.Tool->SetMarkMode(mmFreeStyle);
  f.Move(110);  // beyond the last bin
  EXPECT_EQ(f.Shown(), (std::vector<double>{25, 50, 75}));
  f.Tool->AddCursorMark(f.Spectrum, 100);
  f.Tool->AddCursorMark(f.Spectrum, -1);
  EXPECT_EQ(f.Tool->CursorMarks().Count(), 3);
}

TEST(SpectrumMarkTool, APeakFilterThatTheSpectrumRefusesIsReportedAndChangesNothing) {
  TSpectrumToolFixture f({40});
  f.Tool->SetPeakFilterMode(true);
  TMessages messages;
  f.Click(40);
  EXPECT_EQ(messages.Texts, (std::vector<std::string>{"Peak filter method not supported!"}));
  EXPECT_TRUE(f.Marked().empty());
  f.Tool->SetPeakFilterMode(false);  // the tool goes on working
  f.Click(40);
  EXPECT_EQ(f.Marked(), (std::vector<double>{40}));
}

TEST(SpectrumMarkTool, PeakFilterModeAndFilterPeaksFilterInsteadOfMarking) {
  TSpectrumToolFixture<TFilteringSpectrum> f({40, 80, 120});
  f.Tool->SetPeakFilterMode(true);
  f.Click(40);
  EXPECT_EQ(f.Spectrum->Filtered, (std::vector<int>{0}));
  EXPECT_TRUE(f.Marked().empty());
  f.Tool->SetPeakFilterMode(false);
  f.Spectrum->Filtered.clear();
  for (double x : {40, 80, 120}) f.Click(x);
  ASSERT_EQ(f.Marked().size(), 3u);
  f.Tool->FilterPeaks();
  EXPECT_EQ(f.Spectrum->Filtered, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(f.Marked().empty());
  EXPECT_EQ(f.Marks->Count(), 0);
}

TEST(SpectrumMarkTool, ADoubleClickClearsOnlyWithDoubleClickClear) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear);
    TSpectrumToolFixture f({40, 80});
    f.Spectrum->Marks().Add({80, 1, 30, 0});
    f.Tool->SetDoubleClickClear(clear);
    f.DoubleClick(40);  // its first click marks 40
    const std::vector<double> expected = clear ? std::vector<double>{} : std::vector<double>{40, 80};
    EXPECT_EQ(f.Marked(), expected);
  }
}

TEST(SpectrumMarkTool, MarkTextsFollowMarkTypeAndLabelHeaders) {
  TSpectrumToolFixture f({40});
  f.Move(40);
  ASSERT_EQ(f.Tool->CursorMarks().Count(), 1);
  struct TCase {
    TSpectrumMarkType Type;
    bool Headers;
    std::string Text;
  };
  for (const TCase& c : {TCase{mtAmplt, true, "1.00"}, TCase{mtPhase, true, "P=30.00"}, TCase{mtPhase, false, "30.00"},
                         TCase{mtAmpltPhase, true, "A=1.00\nP=30.00"}, TCase{mtAmpltPhase, false, "1.00\n30.00"}}) {
    f.Tool->SetMarkType(c.Type);
    f.Tool->SetLabelHeaders(c.Headers);
    std::string text = "untouched";
    f.Tool->GetMarkText(f.Marks, 0, text);
    EXPECT_EQ(text, c.Text);
    text = "untouched";
    f.Tool->GetMarkText(f.Marks, 1, text);  // beyond the marks shown
    EXPECT_EQ(text, "untouched");
  }
}

TEST(SpectrumMarkTool, WithoutSeriesDataOrInactiveCursorTheMouseMarksNothing) {
  TSpectrumToolFixture f({40});
  f.Tool->SetCursorActive(false);
  f.Move(60);  // the first move puts the cursor at the centre of the axes, the next ones follow
  f.Click(40);
  EXPECT_TRUE(f.Marked().empty());
  EXPECT_EQ(f.Marks->Count(), 0);
  EXPECT_NEAR(f.Tool->CursorX(), 40, 1);  // the cursor follows the mouse
  f.Tool->SetCursorActive(true);
  f.Spectrum->SetLength(0);  // an empty spectrum
  f.Spectrum->Update();
  f.Click(40);
  EXPECT_TRUE(f.Marked().empty());
  f.Chart->ToImage();
  // No series at all, then a series that no collection item binds.
  TComponent owner(nullptr);
  auto* bare = new TSpectrumChart(&owner);
  auto* bareTool = new TSpectrumMarkTool(&owner);
  bareTool->SetParentChart(bare);
  bare->show();
  bare->ToImage();
  QTest::mouseClick(bare, Qt::LeftButton, {}, QPoint(90, 90));
  EXPECT_EQ(bareTool->CursorMarks().Count(), 0);
  auto* chart = new TSpectrumChart(&owner);
  auto* line = new TLineSeries(&owner);
  auto* marks = new TPointSeries(&owner);
  line->SetParentChart(chart);
  marks->SetParentChart(chart);
  auto* tool = new TSpectrumMarkTool(&owner);
  tool->SetParentChart(chart);
  tool->SetSeries(line);
  tool->SetMarkSeries(marks);
  chart->show();
  chart->ToImage();
  QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(marks->Count(), 0);
  tool->ClearPeaks();
  tool->FilterPeaks();
  delete marks;  // the tool forgets a deleted mark series
  EXPECT_EQ(tool->MarkSeries(), nullptr);
  QTest::mouseMove(chart, QPoint(110, 100));
}

namespace {

// A signal chart 600 x 300: cos(2 pi n / 40) for n = 0..99 at 100 Hz, a line series, a point
// series for the marks and a signal mark tool, rendered once.
struct TSignalToolFixture {
  TComponent Owner{nullptr};
  TSignalChart* Chart = new TSignalChart(&Owner);
  TSignal* Signal = new TSignal(&Owner);
  TLineSeries* Line = new TLineSeries(&Owner);
  TPointSeries* Marks = new TPointSeries(&Owner);
  TSignalMarkTool* Tool = new TSignalMarkTool(&Owner);

  TSignalToolFixture() {
    MakePlain(*Chart, 600, 300);
    Signal->SetUsesInputs(false);
    std::vector<double> x(100);
    for (size_t n = 0; n < x.size(); ++n) x[n] = std::cos(2 * std::numbers::pi * n / 40.0);
    Signal->Data()->SetIt(false, std::span<const double>(x));
    Signal->SetSamplingFrequency(100);
    Line->SetParentChart(Chart);
    Marks->SetParentChart(Chart);
    Marks->Marks().Visible = true;
    Chart->Signals()->Add()->SetInput(Signal);
    Tool->SetParentChart(Chart);
    Tool->SetSeries(Line);
    Tool->SetMarkSeries(Marks);
    Signal->Update();
    Chart->show();
    Chart->ToImage();
    QTest::mouseMove(Chart, QPoint(0, 0));  // the pointer may rest where an earlier test left it
  }
  QPoint At(double T) const {
    return {Chart->BottomAxis().CalcPosValue(T), (Chart->ChartRect().top() + Chart->ChartRect().bottom()) / 2};
  }
  void Move(double T) { QTest::mouseMove(Chart, At(T)); }
  void Click(double T) {
    Move(T);
    QTest::mouseClick(Chart, Qt::LeftButton, {}, At(T));
  }
  // A double click as the window system delivers it: a click, then a press flagged double and its release.
  void DoubleClick(double T) {
    Move(T);
    QTest::mouseClick(Chart, Qt::LeftButton, {}, At(T));
    QTest::mouseDClick(Chart, Qt::LeftButton, {}, At(T));
    QTest::mouseRelease(Chart, Qt::LeftButton, {}, At(T));
  }
};

}  // namespace

TEST(SignalMarkTool, MaximaMinimaAndZeroCrossingsAreSnappedTo) {
  struct TCase {
    TSignalMarkMode Mode;
    double MouseAt;
    double Time;
    double Amplitude;
  };
  // cos(2 pi n / 40): maxima at n = 40, 80, minima at 20, 60, zero crossings at 10, 30, ...
  for (const TCase& c : {TCase{tmMaximum, 0.35, 0.40, 1}, TCase{tmMinimum, 0.24, 0.20, -1},
                         TCase{tmZeroCrossing, 0.32, 0.30, 0}, TCase{tmFreeStyle, 0.33, 0.33, std::cos(2 * std::numbers::pi * 33 / 40.0)}}) {
    SCOPED_TRACE(c.Mode);
    TSignalToolFixture f;
    f.Tool->SetMarkMode(c.Mode);
    f.Move(c.MouseAt);
    ASSERT_EQ(f.Tool->CursorMarks().Count(), 1);
    EXPECT_NEAR(f.Tool->CursorMark().Time, c.Time, 1e-12);
    EXPECT_NEAR(f.Tool->CursorMark().Amplitude, c.Amplitude, 1e-12);
    EXPECT_NEAR(f.Marks->XValue(0), c.Time, 1e-12);
    f.Click(c.MouseAt);
    ASSERT_EQ(f.Signal->Marks().Count(), 1);
    EXPECT_NEAR(f.Signal->Marks().GetValue(0).Time, c.Time, 1e-12);
    f.Click(c.MouseAt);
    EXPECT_EQ(f.Signal->Marks().Count(), 0);
  }
}

TEST(SignalMarkTool, AnEmptySignalIsIgnored) {
  TSignalToolFixture f;
  f.Signal->SetLength(0);
  f.Signal->Update();
  f.Chart->ToImage();
  const int shown = f.Marks->Count();
  f.Click(0.3);
  EXPECT_EQ(f.Marks->Count(), shown);
  EXPECT_EQ(f.Signal->Marks().Count(), 0);
}

TEST(SignalMarkTool, AMarkAtTimeZeroIsPreviewedButNotAdded) {
  TSignalToolFixture f;
  f.Click(0.03);  // the maximum at n = 0
  EXPECT_EQ(f.Tool->CursorMark().Time, 0);
  EXPECT_EQ(f.Marks->Count(), 1);
  EXPECT_EQ(f.Signal->Marks().Count(), 0);
}

TEST(SignalMarkTool, MarksAreShownSortedByTimeWithTheirAmplitudes) {
  TSignalToolFixture f;
  f.Tool->SetMarkMode(tmMinimum);
  f.Click(0.62);
  f.Click(0.18);
  f.Tool->SetMarkMode(tmMaximum);
  f.Move(0.43);
  EXPECT_EQ(f.Marks->XValues().Data(), (std::vector<double>{0.2, 0.4, 0.6}));
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) {
    std::string t;
    f.Tool->GetMarkText(f.Marks, i, t);
    texts.push_back(t);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"-1.00", "1.00", "-1.00"}));
  f.Chart->BottomAxis().Title().Caption = "Time [s]";
  f.Chart->ToImage();  // the marks' labels take two rows under the axis: the title moves down
  EXPECT_EQ(f.Chart->BottomAxis().Title().Caption, "\nTime [s]");
  SaveTestPicture(f.Chart->ToImage(), "signal_mark_tool.png");
  f.DoubleClick(0.43);
  EXPECT_EQ(f.Signal->Marks().Count(), 0);
  f.Chart->ToImage();
  EXPECT_EQ(f.Chart->BottomAxis().Title().Caption, "Time [s]");
}

// With PeakZoomBand the analyzer's peak search band follows the visible frequencies after each drawing.
TEST(SpectrumMarkTool, PeakZoomBandFollowsTheVisibleFrequencies) {
  TToneSpectrumChart f;
  ASSERT_TRUE(f.Analyzer->Pull());
  f.Chart->BottomAxis().SetMinMax(20, 60);
  f.Chart->ToImage();
  EXPECT_EQ(f.Analyzer->Peaks()->BandwidthH(), 0);  // off by default
  f.Tool->SetPeakZoomBand(true);
  f.Chart->ToImage();
  EXPECT_EQ(f.Analyzer->Peaks()->BandwidthL(), 20);
  EXPECT_EQ(f.Analyzer->Peaks()->BandwidthH(), 60);
}

// The frequency scale stays, with its grid, while marks are previewed and set: the marks' labels
// join it at their points.
TEST(SpectrumMarkTool, TheNumericScaleStaysWithMarksAndAfterHovering) {
  TSpectrumToolFixture<> f({40, 120});
  const TChartAxis& bottom = f.Chart->BottomAxis();
  const std::vector<double> ticks = bottom.TickValues();
  ASSERT_GE(ticks.size(), 4u);
  f.Move(42);
  f.Chart->ToImage();
  EXPECT_EQ(bottom.TickValues(), ticks);
  ASSERT_EQ(bottom.PointLabels().size(), 1u);
  f.Click(120);
  f.Move(40);
  const QImage picture = f.Chart->ToImage();
  SaveTestPicture(picture, "marked_spectrum_scale.png");
  EXPECT_EQ(bottom.TickValues(), ticks);
  EXPECT_EQ(bottom.PointLabels().size(), 2u);
  int shown = 0;
  for (int i = 0; i < static_cast<int>(ticks.size()); ++i) shown += bottom.TickLabelShown(i);
  EXPECT_GE(shown, static_cast<int>(ticks.size()) - 2);
}

// The preview goes when the mouse leaves the chart (the marks stay), and after a zoom it is the
// peak under the mouse in the zoomed scale.
TEST(SpectrumMarkTool, ThePreviewLeavesWithTheMouseAndFollowsAZoom) {
  TSpectrumToolFixture<> f({40, 120, 160});
  f.Click(120);
  f.Move(40);
  f.Chart->ToImage();
  EXPECT_EQ(f.Shown(), (std::vector<double>{40, 120}));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(f.Chart, &leave);
  f.Chart->ToImage();
  EXPECT_EQ(f.Shown(), std::vector<double>{120});
  EXPECT_EQ(f.Marked(), std::vector<double>{120});

  f.Move(60);  // back over the chart (a move to where the pointer already is sends nothing)
  f.Move(40);
  f.Chart->ToImage();
  EXPECT_EQ(f.Shown(), (std::vector<double>{40, 120}));
  const QPoint mouse = f.At(40);
  const int x1 = f.Chart->BottomAxis().CalcPosValue(100), x2 = f.Chart->BottomAxis().CalcPosValue(180);
  f.Chart->ZoomRect(QRect(QPoint(x1, f.Chart->ChartRect().top()), QPoint(x2, f.Chart->ChartRect().bottom())));
  f.Chart->ToImage();
  const double under = f.Chart->BottomAxis().CalcPosPoint(mouse.x());
  ASSERT_GT(under, 100);
  ASSERT_LT(under, 140);
  EXPECT_EQ(f.Shown(), std::vector<double>{120});  // the peak under the mouse now, marked already
  f.Chart->UndoZoom();
  f.Chart->ToImage();
  EXPECT_EQ(f.Shown(), (std::vector<double>{40, 120}));
}

// A click up to 3 pixels beside a tone one bin wide marks the tone, not the noise beside it, also
// where a pixel holds hundreds of bins.
TEST(SpectrumMarkTool, AClickBesideANarrowToneMarksTheTone) {
  for (int length : {1 << 14, 1 << 20}) {
    SCOPED_TRACE(length);
    const int tone = length / 3;
    TSpectrumToolFixture<> f({}, length);
    std::mt19937 rng(length);
    std::uniform_real_distribution<double> noise(1e-4, 1e-3);
    double* amplt = f.Spectrum->Amplt()->Values();
    for (int i = 0; i < length; ++i) amplt[i] = noise(rng);
    amplt[tone] = 1;
    f.Spectrum->Update();
    f.Chart->ToImage();
    for (int dx : {-3, -2, 2, 3}) {
      SCOPED_TRACE(dx);
      f.Spectrum->Marks().Clear();
      const QPoint at = f.At(tone) + QPoint(dx, 0);
      QTest::mouseMove(f.Chart, at);
      QTest::mouseClick(f.Chart, Qt::LeftButton, {}, at);
      ASSERT_EQ(f.Marked().size(), 1u);
      EXPECT_NEAR(f.Marked()[0], tone, 1);
    }
  }
}

// Whether Box covers a pixel of the line Line draws through its points.
bool CoversLine(const QRect& Box, const TChartSeries& Line) {
  for (int i = 1; i < Line.Count(); ++i) {
    const QPointF a(Line.CalcXPos(i - 1), Line.CalcYPos(i - 1)), b(Line.CalcXPos(i), Line.CalcYPos(i));
    const int steps = static_cast<int>(std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()))) + 1;
    for (int k = 0; k <= steps; ++k)
      if (Box.contains((a + (b - a) * (double(k) / steps)).toPoint())) return true;
  }
  return false;
}

// A chart too low for a box above the marked peak (no headroom, the peak at the top of the plot)
// puts the box where it covers no line, not over the peak's flank below the mark.
TEST(SpectrumMarkTool, AMarkBoxWithoutRoomAboveCoversNoLine) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    TSpectrumToolFixture<> f({50});
    f.Chart->resize(600, 130);
    f.Chart->LeftAxis().SetMinMax(0, 1);  // the peak's top on the plot's top edge
    f.Chart->ToImage();                   // the axes at the new size
    f.Tool->SetMarkType(mtAmpltPhase);
    f.Click(50);
    ASSERT_EQ(f.Spectrum->Marks().Count(), 1);
    EXPECT_NEAR(f.Spectrum->Marks().GetValue(0).Frequency, 50, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.Chart, &leave);
    QImage picture(f.Chart->size() * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    {
      QPainter painter(&picture);
      f.Chart->Draw(painter, f.Chart->rect());
    }
    SaveTestPicture(picture, "mark_box_low_chart_x" + std::to_string(scale) + ".png");
    ASSERT_EQ(f.Marks->MarkBoxes().size(), 1u);
    const QRect box = f.Marks->MarkBoxes()[0];
    EXPECT_TRUE(f.Chart->rect().contains(box));
    EXPECT_FALSE(CoversLine(box, *f.Line)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  }
}

// The values of the marks are drawn: a mark series hooked as a form leaves it (its marks hidden)
// shows them once the tool takes it. Three peaks 6 bins (15 pixels) apart with amplitude and phase
// texts: each box is drawn, clear of the others and of every marked peak, with the texts the tool
// gives in the formats chosen, while the numeric scale under the axis stays.
TEST(SpectrumMarkTool, MarkValuesAreDrawnClearOfEachOtherAndOfThePeaks) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    TSpectrumToolFixture<> f({50, 56, 62, 150});
    f.Tool->SetMarkSeries(nullptr);
    f.Marks->Marks().Visible = false;
    f.Tool->SetMarkSeries(f.Marks);
    f.Tool->SetMarkType(mtAmpltPhase);
    f.Tool->SetAmpltFormat("0.0000");
    for (double peak : {50, 56, 62, 150}) f.Click(peak);
    ASSERT_EQ(f.Spectrum->Marks().Count(), 4);
    QEvent leave(QEvent::Leave);  // the pointer leaves: the marks without a preview
    QApplication::sendEvent(f.Chart, &leave);
    QImage picture(f.Chart->size() * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    {
      QPainter painter(&picture);
      f.Chart->Draw(painter, f.Chart->rect());
    }
    SaveTestPicture(picture, "marked_values_x" + std::to_string(scale) + ".png");
    const std::vector<QRect>& boxes = f.Marks->MarkBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(f.Chart->rect().contains(boxes[i]));
      for (size_t j = 0; j < boxes.size(); ++j) {
        const QPoint other(f.Marks->CalcXPos(static_cast<int>(j)), f.Marks->CalcYPos(static_cast<int>(j)));
        EXPECT_FALSE(boxes[i].contains(other)) << i << " covers the peak of " << j;
        if (j != i) {
          EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " and " << j;
        }
      }
      // The box's own colour inside it (a pixel off the text's centre line).
      const QPoint inside = boxes[i].topLeft() + QPoint(2, 2);
      EXPECT_TRUE(IsColor(picture, inside.x() * scale, inside.y() * scale, 0xE1FFFF, 2)) << i;
      std::string text;
      f.Tool->GetMarkText(f.Marks, static_cast<int>(i), text);
      const TMarkRecord& m = f.Tool->CursorMarks().GetValue(static_cast<int>(i));
      EXPECT_EQ(text, "A=" + FormatSample("0.0000", m.Amplitude) + "\nP=30.00");
    }
    EXPECT_EQ(f.Chart->BottomAxis().PointLabels().size(), 4u);
    EXPECT_GE(f.Chart->BottomAxis().TickValues().size(), 4u);
  }
}
