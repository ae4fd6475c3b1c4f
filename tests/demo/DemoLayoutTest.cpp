// Demo windows on small screens and the scopes' plots: at the main window's least size and on a
// 960 x 540 screen (1920 x 1080 at scale 2) every chart of a demo with several charts keeps a plot
// of a readable height (the chart area scrolls instead); the phase scopes and the Lissajous plot
// are square and show both axes. Pictures of each go to the build folder, named with the device
// pixel ratio (run the suite with QT_SCALE_FACTOR=2 for those at scale 2).
#include "tests/demo/DemoTestSupport.h"
#include "tests/demo/FakeSoundInput.h"

#include "core/ScalarMath.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoForm.h"
#include "demo/LissajousScope.h"
#include "demo/PeakMarkingBasic.h"
#include "demo/PhaseScope.h"
#include "demo/RichEdit.h"
#include "components/SpectrumEditorForm.h"
#include "platform/chart/PolarSeries.h"
#include "tests/support/GuiTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>

namespace {

std::vector<TChart*> ChartsOf(QWidget& Window) {
  std::vector<TChart*> charts;
  for (QWidget* w : Window.findChildren<QWidget*>())
    if (auto* chart = dynamic_cast<TChart*>(w)) charts.push_back(chart);
  return charts;
}

// The main window at Size, shown and laid out, its picture saved as Name.
void ShowAt(TfrmMain& Main, const QSize& Size, const std::string& Name) {
  Main.resize(Size);
  Main.show();
  QApplication::processEvents();
  const QImage picture = Main.grab().toImage();
  SaveTestPicture(picture, Name + "_" + std::to_string(Size.width()) + "x" + std::to_string(Size.height()) + "_dpr" +
                               std::to_string(qRound(picture.devicePixelRatio())) + ".png");
}

// Four lines of tick labels: the least plot height that still reads as a chart.
int ReadableHeight(TChart& Chart) {
  return 4 * QFontMetrics(MakeFont(Chart.LeftAxis().LabelsFont())).height();
}

// The banner's motto shows all its lines inside the banner, and every name of the demo tree (all
// nodes open, so that the tree scrolls) shows whole beside the tree's scroll bar.
void ExpectBannerAndNamesWhole(TfrmMain& Main) {
  const QLabel& motto = *Main.Label2;
  EXPECT_LE(motto.heightForWidth(motto.width()), motto.height()) << "motto " << motto.width();
  EXPECT_TRUE(Main.Panel2->rect().contains(QRect(motto.mapTo(Main.Panel2, QPoint(0, 0)), motto.size())));
  QTreeWidget& tree = *Main.TreeView1;
  tree.expandAll();
  QApplication::processEvents();
  EXPECT_TRUE(tree.verticalScrollBar()->isVisible());
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  for (int i = 0; i < Main.NodeCount(); ++i) {
    QTreeWidgetItem* item = Main.Node(i);
    tree.scrollToItem(item);
    const QRect row = tree.visualItemRect(item);
    EXPECT_LE(row.right(), tree.viewport()->rect().right());
    EXPECT_LE(tree.fontMetrics().horizontalAdvance(item->text(0)), row.width() - 2 * margin)
        << item->text(0).toStdString();
  }
}

// Every chart the demo shows lies whole in the chart area's view, without scrolling, and draws its
// title and its axes' titles (not the compact form that leaves them out for want of room).
void ExpectEveryChartWhole(TDemoForm& Form) {
  auto* scroller = Form.findChild<QScrollArea*>("ChartScroller");
  ASSERT_NE(scroller, nullptr);
  const QRect view = scroller->viewport()->rect();
  for (TChart* chart : ChartsOf(Form)) {
    if (!chart->isVisibleTo(&Form)) continue;
    SCOPED_TRACE(chart->Name());
    chart->ToImage();
    const QRect shown(chart->mapTo(scroller->viewport(), QPoint(0, 0)), chart->size());
    EXPECT_TRUE(view.contains(shown)) << shown.y() << " + " << shown.height() << " in " << view.height();
    EXPECT_FALSE(chart->Compact());
    const QRect plot = chart->ChartRect();
    EXPECT_GE(plot.height(), ReadableHeight(*chart));
    // The titles are drawn where they fit: the horizontal axis's along the plot, the vertical one's
    // along the chart's height.
    const auto width = [](const TChartFont& Font, const std::string& Text) {
      return QFontMetrics(MakeFont(Font)).horizontalAdvance(QString::fromStdString(Text));
    };
    EXPECT_LE(width(chart->Title().Font, chart->Title().Text), chart->width()) << chart->Title().Text;
    const TAxisTitle& bottom = chart->BottomAxis().Title();
    EXPECT_LE(width(bottom.Font, bottom.Caption), plot.width()) << bottom.Caption;
    const TAxisTitle& left = chart->LeftAxis().Title();
    EXPECT_LE(width(left.Font, left.Caption), chart->height() - 16) << left.Caption;
  }
}

// The description's box ends between two of its lines or below its text: no line is cut through.
void ExpectDescriptionLinesWhole(QTextEdit& Description) {
  const double top = Description.verticalScrollBar()->value();
  const double bottom = top + Description.viewport()->height();
  const QTextDocument& doc = *Description.document();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QPointF at = doc.documentLayout()->blockBoundingRect(block).topLeft();
    const QTextLayout& layout = *block.layout();
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QRectF line = layout.lineAt(i).rect().translated(at);
      EXPECT_FALSE(line.top() + 1 < bottom && line.bottom() - 1 > bottom)
          << "line " << i << " of " << block.text().left(30).toStdString() << ": " << line.top() << " .. "
          << line.bottom() << ", the box ends at " << bottom << " (scrolled " << top << ")";
    }
  }
}

}  // namespace

TEST_F(TDemoTest, ChartsKeepAReadableHeightOnSmallScreens) {
  const TFakeSoundScope sound;
  for (const char* name : {"TBicoherenceTestForm", "TCepstrumDemoForm", "TPeakInterpolateForm", "TGeneratorDemoForm",
                           "TDemodulatorForm", "TPhaseScopeForm"}) {
    SCOPED_TRACE(name);
    TForm& form = OpenDemo<TForm>(name);
    if (auto* live = dynamic_cast<TLiveDemoForm*>(&form)) FeedLiveDemo(*live);
    TfrmMain& main = *Main;
    const QSize least = main.minimumSizeHint();
    EXPECT_LE(least.width(), 960);
    EXPECT_LE(least.height(), 540);
    for (const QSize size : {least, QSize(960, 540)}) {
      SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
      ShowAt(main, size, name);
      const std::vector<TChart*> charts = ChartsOf(form);
      ASSERT_GE(charts.size(), 2u);
      for (TChart* chart : charts) {
        if (!chart->isVisibleTo(&form)) continue;
        chart->ToImage();
        SCOPED_TRACE(chart->Name());
        EXPECT_GE(chart->ChartRect().height(), ReadableHeight(*chart));
        EXPECT_LT(chart->LeftAxis().CalcPosValue(chart->LeftAxis().Max()),
                  chart->LeftAxis().CalcPosValue(chart->LeftAxis().Min()));
      }
    }
    main.hide();
  }
}

TEST_F(TDemoTest, ScopesAreSquareAndShowBothAxes) {
  const TFakeSoundScope sound;
  struct TCase {
    const char* Name;
    std::function<std::vector<TChart*>(TForm&)> Charts;
  };
  const TCase cases[] = {
      {"TLissajousScopeForm", [](TForm& F) { return std::vector<TChart*>{static_cast<TLissajousScopeForm&>(F).PhaseChart}; }},
      {"TPhaseScopeForm",
       [](TForm& F) {
         auto& scope = static_cast<TPhaseScopeForm&>(F);
         return std::vector<TChart*>{scope.LeftPhaseChart, scope.RightPhaseChart};
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm& form = OpenDemo<TForm>(c.Name);
    FeedLiveDemo(dynamic_cast<TLiveDemoForm&>(form));
    for (const QSize size : {QSize(750, 469), QSize(960, 540)}) {
      ShowAt(*Main, size, c.Name);
      for (TChart* chart : c.Charts(form)) {
        SCOPED_TRACE(chart->Name());
        const QImage image = chart->ToImage();
        const QRect plot = chart->ChartRect();
        EXPECT_NEAR(plot.width(), plot.height(), 1);
        const TChartAxis& h = chart->BottomAxis();
        const TChartAxis& v = chart->LeftAxis();
        EXPECT_TRUE(h.Visible());
        EXPECT_TRUE(v.Visible());
        EXPECT_GE(h.TickValues().size(), 3u);
        EXPECT_GE(v.TickValues().size(), 3u);
        EXPECT_NEAR(h.Max() - h.Min(), v.Max() - v.Min(), 1e-9 * (v.Max() - v.Min()));
        // The points show: the series' colour inside the plot.
        const TColor ink = chart->Series(0)->SeriesColor();
        int inked = 0;
        for (int y = plot.top() + 1; y < plot.bottom(); ++y)
          for (int x = plot.left() + 1; x < plot.right(); ++x) inked += IsColor(image, x, y, ink, 40);
        EXPECT_GT(inked, 50);
      }
    }
    Main->hide();
  }
}

// At full size on a 1920 x 1080 screen at scale 2 (960 x 540) the Filter editor shows both charts
// whole without scrolling (so the taps' "Tap value" title reads whole), the demo tree its names whole
// beside its scroll bar, and the Phase scope its polar plots over the view's height, with their
// angle labels inside the outer circle, and its time signal beside them. Pictures go to the build
// folder.
TEST_F(TDemoTest, AtFullSizeTitlesAndNamesReadWhole) {
  const TFakeSoundScope sound;
  auto& filters = OpenDemo<TDemoForm>("TFiltersDemoForm");
  ShowAt(*Main, QSize(960, 540), "fullsize_FilterEditor");
  auto* scroller = filters.findChild<QScrollArea*>("ChartScroller");
  ASSERT_NE(scroller, nullptr);
  for (TChart* chart : ChartsOf(filters)) {
    SCOPED_TRACE(chart->Name());
    const QRect shown(chart->mapTo(scroller->viewport(), QPoint(0, 0)), chart->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(shown)) << shown.y() << " " << shown.height();
    EXPECT_GE(chart->height(), chart->minimumSizeHint().height());
  }
  ExpectBannerAndNamesWhole(*Main);
  Main->hide();

  auto& scope = OpenDemo<TPhaseScopeForm>("TPhaseScopeForm");
  FeedLiveDemo(scope);
  ShowAt(*Main, QSize(960, 540), "fullsize_PhaseScope");
  // Too low for both rows: the time signal stands beside the polar plots, all of them in the view.
  ExpectEveryChartWhole(scope);
  EXPECT_EQ(scope.SignalChart1->parentWidget(), scope.TopPanel);
  for (TChart* chart : {scope.LeftPhaseChart, scope.RightPhaseChart}) {
    SCOPED_TRACE(chart->Name());
    chart->ToImage();
    const auto* polar = dynamic_cast<const TPolarSeries*>(chart->Series(0));
    ASSERT_NE(polar, nullptr);
    EXPECT_GE(chart->ChartRect().height(), 0.6 * chart->height());
    const QPointF centre = polar->PolarToPixel(0, 0);
    const double radius = chart->ChartRect().width() / 2.0;
    for (double a = 0; a < 360; a += polar->AngleIncrement()) {
      const QRectF box = polar->AngleLabelBox(a);
      for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        EXPECT_LT(std::hypot(corner.x() - centre.x(), corner.y() - centre.y()), radius - 2) << a;
    }
  }
  Main->hide();
}

// Peak marking: a click on the demo signal's highest peak writes its value beside it, in a box
// clear of the peak; a spectrum with eleven windows (Windows) tells every series apart.
TEST_F(TDemoTest, MarkedPeaksShowTheirValuesAndEverySeriesItsColour) {
  auto& form = OpenDemo<TDemoForm>("TPeakMarkingBasicForm");
  auto* chart = dynamic_cast<TSpectrumChart*>(ChartsOf(form).front());
  ASSERT_NE(chart, nullptr);
  ShowAt(*Main, QSize(1000, 700), "PeakMarking_before");
  TChartSeries* line = chart->Series(0);
  TChartSeries* marks = chart->Series(1);
  int top = 0;
  for (int i = 1; i < line->Count(); ++i)
    if (line->YValue(i) > line->YValue(top)) top = i;
  chart->ToImage();
  const QPoint at(line->CalcXPos(top), chart->ChartRect().center().y());
  QTest::mouseMove(chart, at);
  QTest::mouseClick(chart, Qt::LeftButton, {}, at);
  ShowAt(*Main, QSize(1000, 700), "PeakMarking_marked");
  chart->ToImage();
  ASSERT_EQ(marks->MarkBoxes().size(), 1u);
  const QRect box = marks->MarkBoxes()[0];
  EXPECT_FALSE(box.contains(QPoint(marks->CalcXPos(0), marks->CalcYPos(0))));
  EXPECT_LT(box.bottom(), marks->CalcYPos(0));  // above the peak: the axis left room for it
  EXPECT_EQ(marks->MarkText(0), FormatSample("0.00#", marks->YValue(0)));

  auto& windows = OpenDemo<TDemoForm>("TWindowsDemoForm");
  TChart* spectra = ChartsOf(windows).front();
  ASSERT_EQ(spectra->SeriesCount(), 11);
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < i; ++j)
      EXPECT_FALSE(spectra->Series(i)->SeriesColor() == spectra->Series(j)->SeriesColor() &&
                   spectra->Series(i)->Pen().Style == spectra->Series(j)->Pen().Style)
          << spectra->Series(i)->Title() << " and " << spectra->Series(j)->Title();
  ShowAt(*Main, QSize(750, 469), "Windows");
  Main->hide();
}

// At the least size and at full size the legends of the windows' spectra name every window: in
// columns where they fit, else in a column that scrolls (the wheel over it); each window's check box
// switches its curve. Pictures of both.
TEST_F(TDemoTest, SeriesLegendsNameEverySeries) {
  for (const char* demo : {"TWindowsDemoForm", "TWindowFiltersForm"}) {
    SCOPED_TRACE(demo);
    auto& form = OpenDemo<TDemoForm>(demo);
    auto* chart = form.findChild<TChart*>("SpectrumChart");
    ASSERT_NE(chart, nullptr);
    std::vector<std::string> titles;
    for (int i = 0; i < chart->SeriesCount(); ++i) titles.push_back(chart->Series(i)->Title());
    ASSERT_EQ(titles.size(), 11u);
    Main->show();  // drawn once, the charts give their least sizes
    QApplication::processEvents();
    for (const QSize size : {Main->minimumSizeHint(), QSize(960, 540)}) {
      SCOPED_TRACE(size.height());
      ShowAt(*Main, size, std::string("legend_") + demo);
      chart->ToImage();
      EXPECT_FALSE(chart->Compact()) << chart->width() << " x " << chart->height() << ", least "
                                     << chart->minimumSizeHint().width() << " x " << chart->minimumSizeHint().height();
      EXPECT_TRUE(chart->rect().contains(chart->LegendRect()));
      std::set<std::string> named;
      const QPoint inside = chart->LegendRect().center();
      QWheelEvent down(inside, chart->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
      for (size_t k = 0; k < titles.size(); ++k) {
        for (const std::string& t : chart->LegendTexts()) named.insert(t);
        QApplication::sendEvent(chart, &down);
        chart->ToImage();
      }
      EXPECT_EQ(named, std::set<std::string>(titles.begin(), titles.end()));
    }
    Main->hide();
  }
}

// Every axis says its quantity and unit: linear or dB, a phase in degrees, a quefrency in seconds.
// The spectrum charts' left axes follow their analyzer's settings. Each demo's picture goes to the
// build folder.
TEST_F(TDemoTest, AxesSayTheirQuantityAndUnit) {
  const struct {
    const char* Demo;
    const char* Chart;
    const char* Bottom;
    const char* Left;
  } cases[] = {
      {"TWindowsDemoForm", "SpectrumChart", "Frequency [Hz]", "Amplitude [dB]"},
      {"TWindowFiltersForm", "SpectrumChart", "Frequency [Hz]", "Amplitude [dB]"},
      {"TFiltersDemoForm", "SpectrumChart", "Frequency [Hz]", "Amplitude [dB]"},
      {"TFiltersDemoForm", "SignalChart", "Tap index", "Tap value"},
      {"TPhaseShifterForm", "SpectrumChart", "Frequency [Hz]", "Amplitude"},
      {"TDifferentiatorForm", "SpectrumChart", "Frequency [Hz]", "Amplitude"},
      {"TPhaseDemoForm", "SignalChart1", "Normalized frequency (1 = Nyquist)", "Phase [degrees]"},
      {"TCepstrumDemoForm", "SignalChart1", "Quefrency [s]", "Cepstrum"},
      {"TCepstrumDemoForm", "SpectrumChart2", "Frequency [Hz]", "Amplitude"},
      {"TPeakMarkingOrderForm", "SpectrumChart", "Frequency [Hz]", "Amplitude"},
      {"TCoherenceTestForm", "SpectrumChart", "Frequency [Hz]", "Input spectrum [dB]"},
      {"TIirZerosForm", "ZeroPoleChart", "Real", "Imaginary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Demo) + " " + c.Chart);
    TDemoForm& form = OpenDemo<TDemoForm>(c.Demo);
    EXPECT_EQ(Messages, std::vector<std::string>{});
    auto* chart = form.findChild<TChart*>(c.Chart);
    ASSERT_NE(chart, nullptr);
    ShowAt(*Main, QSize(1100, 750), std::string("axes_") + c.Demo);
    EXPECT_EQ(chart->BottomAxis().Title().Caption, c.Bottom);
    EXPECT_EQ(chart->LeftAxis().Title().Caption, c.Left);
  }
}

// The left axis follows the analyzer: linear and dB.
TEST_F(TDemoTest, SpectrumAxisFollowsTheAnalyzer) {
  TDemoForm& form = OpenDemo<TDemoForm>("TWindowFiltersForm");
  auto* chart = form.findChild<TSpectrumChart*>("SpectrumChart");
  ASSERT_NE(chart, nullptr);
  auto* analyzer = dynamic_cast<TSpectrumAnalyzer*>(chart->Spectrums()->Items(0)->Input());
  ASSERT_NE(analyzer, nullptr);
  chart->ToImage();
  EXPECT_EQ(chart->LeftAxis().Title().Caption, "Amplitude [dB]");
  analyzer->SetLogarithmic(false);
  chart->ToImage();
  EXPECT_EQ(chart->LeftAxis().Title().Caption, "Amplitude");
  chart->LeftAxis().Title().Caption = "Gain";  // a demo's own title stays
  analyzer->SetLogarithmic(true);
  chart->ToImage();
  EXPECT_EQ(chart->LeftAxis().Title().Caption, "Gain");
}

// At the main window's least size every demo shows a chart whole, with a plot of a readable height,
// without scrolling to it; the least size fits a 960 x 540 screen (1920 x 1080 at scale 2). At full
// size on that screen every chart a demo shows lies whole in the view with its titles (the
// description gives way first). The live demos run once on the fake device and once without any
// sound device, where the notice that says so shows whole above the charts. At both sizes the
// description's box cuts none of its lines, and the banner's motto, every name of the demo tree (all
// nodes open, beside the tree's scroll bar) and every chart's title read whole. Pictures of each
// demo at both sizes go to the build folder.
TEST_F(TDemoTest, AtTheLeastSizeAndAtFullSizeEveryDemoShowsItsCharts) {
  std::ofstream(Folder() + "/empty.conf") << "# no devices\n";
  for (const bool device : {true, false}) {
    SCOPED_TRACE(device ? "fake sound device" : "no sound device");
    std::optional<TFakeSoundScope> sound;
    std::optional<EnvOverride> noDevice;
    if (device)
      sound.emplace();
    else
      noDevice.emplace("ALSA_CONFIG_PATH", (Folder() + "/empty.conf").c_str());
    const int nodes = MakeMain().NodeCount();
    int notices = 0;
    for (int node = 0; node < nodes; ++node) {
      TfrmMain& main = MakeMain();  // each demo from the window's first size on
      if (!main.NodeInfo(node) || !main.NodeInfo(node)->FormClass) continue;
      main.SelectNode(node);
      auto* form = dynamic_cast<TDemoForm*>(main.DemoWindow());
      if (!form) continue;  // an introduction page
      auto* live = dynamic_cast<TLiveDemoForm*>(form);
      if (!device && !live) continue;
      const std::string name = main.TreeView1->currentItem()->text(0).toStdString();
      SCOPED_TRACE(name);
      if (live) FeedLiveDemo(*live);
      main.show();  // as in the program: the window is shown when a notice comes and changes its least size
      QApplication::processEvents();
      notices += live && !live->DeviceError().empty();
      const QSize least = main.minimumSizeHint();
      EXPECT_LE(least.width(), 960);
      EXPECT_LE(least.height(), 540);
      ShowAt(main, least,
             std::string(device ? "least_" : "least_nodevice_") +
                 QString::fromStdString(name).replace('/', '_').replace(' ', '_').toStdString());
      EXPECT_EQ(main.size(), least);
      auto* scroller = form->findChild<QScrollArea*>("ChartScroller");
      ASSERT_NE(scroller, nullptr);
      const QRect view = scroller->viewport()->rect();
      std::vector<TChart*> charts = ChartsOf(*form);
      std::erase_if(charts, [&](TChart* c) { return !c->isVisibleTo(form); });
      ASSERT_FALSE(charts.empty());
      // The first chart's plot lies inside the view without scrolling, of a readable height.
      TChart& first = *charts.front();
      first.ToImage();
      const QRect plot(first.mapTo(scroller->viewport(), first.ChartRect().topLeft()), first.ChartRect().size());
      EXPECT_TRUE(view.contains(plot)) << plot.y() << " " << plot.height() << " in " << view.height();
      EXPECT_GE(first.ChartRect().height(), ReadableHeight(first));
      if (live && live->DeviceLabel->isVisible()) {
        QLabel& notice = *live->DeviceLabel;
        const QRect shown(notice.mapTo(scroller->viewport(), QPoint(0, 0)), notice.size());
        EXPECT_TRUE(view.contains(shown));
        EXPECT_GE(notice.height(), notice.heightForWidth(notice.width()));
      }
      for (TChart* chart : charts)
        EXPECT_LE(QFontMetrics(MakeFont(chart->Title().Font)).horizontalAdvance(QString::fromStdString(chart->Title().Text)),
                  chart->width())
            << chart->Title().Text;
      ExpectDescriptionLinesWhole(*form->RichEdit1);
      ExpectBannerAndNamesWhole(main);
      {
        SCOPED_TRACE("full size");
        ShowAt(main, QSize(960, 540),
               std::string(device ? "full_" : "full_nodevice_") +
                   QString::fromStdString(name).replace('/', '_').replace(' ', '_').toStdString());
        ExpectEveryChartWhole(*form);
        ExpectDescriptionLinesWhole(*form->RichEdit1);
        if (live && live->DeviceLabel->isVisible()) {
          QLabel& notice = *live->DeviceLabel;
          EXPECT_TRUE(scroller->viewport()->rect().contains(
              QRect(notice.mapTo(scroller->viewport(), QPoint(0, 0)), notice.size())));
        }
      }
      main.hide();
    }
    EXPECT_EQ(notices, device ? 0 : 6);  // every live demo but playback, which waits for a file
  }
}

// Peak marking: a left-axis range typed in the chart editor for the linear amplitude (-0.1 .. 1.2)
// goes when the analyzer's window switches the spectrum to dB (Logarithmic, then Update), and when
// the Phase box shows the phase: the axis is automatic again, the spectrum shows inside it, and the
// message line says so. Pictures before and after.
TEST_F(TDemoTest, ARangeTypedForOneQuantityGoesWhenTheAxisShowsAnother) {
  auto& form = OpenDemo<TPeakMarkingBasicForm>("TPeakMarkingBasicForm");
  ShowAt(*Main, QSize(1000, 700), "user_range_before");
  TSpectrumChart& chart = *form.SpectrumChart;
  TChartAxis& left = chart.LeftAxis();
  const auto typeRange = [&] {
    TChartEditorForm editor(nullptr, &chart);
    editor.AutomaticBox[0]->setChecked(false);
    editor.MinimumEdit[0]->setText("-0.1");
    editor.MaximumEdit[0]->setText("1.2");
    Q_EMIT editor.MaximumEdit[0]->editingFinished();
    ShowAt(*Main, QSize(1000, 700), "user_range_" + std::to_string(form.PhaseBox->isChecked()) + "_typed");
    ASSERT_TRUE(left.UserRange());
    ASSERT_EQ(left.Min(), -0.1);
    ASSERT_EQ(left.Max(), 1.2);
  };
  // The share of the spectrum's points that lie inside the left axis's range.
  const auto inside = [&] {
    const TChartSeries& line = *chart.Series(0);
    int in = 0;
    for (int i = 0; i < line.Count(); ++i) in += line.YValue(i) >= left.Min() && line.YValue(i) <= left.Max();
    return line.Count() ? double(in) / line.Count() : 0.0;
  };
  typeRange();
  EXPECT_GT(inside(), 0.99);
  form.SpectrumEditButton->click();
  TSpectrumEditorForm* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = dynamic_cast<TSpectrumEditorForm*>(w); e && e->isVisible()) window = e;
  ASSERT_NE(window, nullptr);
  window->LogarithmicBox->click();
  window->ToolButton1->click();  // "Update"
  QApplication::processEvents();
  ShowAt(*Main, QSize(1000, 700), "user_range_db");
  EXPECT_EQ(left.Title().Caption, "Amplitude [dB]");
  EXPECT_TRUE(left.Automatic());
  EXPECT_GT(inside(), 0.99);  // not a stub at 0 dB
  EXPECT_EQ(form.MessageLine->text().toStdString(),
            "The left axis is automatic again: it shows Amplitude [dB] now, and the range set for Amplitude does "
            "not apply.");
  EXPECT_FALSE(form.MessageLine->isHidden());
  window->close();

  typeRange();  // a range for the decibels, then the phase
  form.PhaseBox->click();
  QApplication::processEvents();
  ShowAt(*Main, QSize(1000, 700), "user_range_phase");
  EXPECT_TRUE(left.Automatic());
  EXPECT_GT(inside(), 0.99);
  EXPECT_NE(form.MessageLine->text().toStdString().find("it shows Phase [degrees] now"), std::string::npos);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  Main->hide();
}
