// The filter editor demo: the stored band templates design the filters they describe, every change
// made through the filter redraws the response and the taps, the design window works on the demo's
// filter, and the two charts share the panel's height.
#include "tests/demo/DemoTestSupport.h"

#include "charting/SignalSeriesTee.h"
#include "components/FIRDesign.h"
#include "components/SignalFilter.h"
#include "components/WavorasDialogs.h"
#include "core/ScalarMath.h"
#include "demo/FiltersDemo.h"
#include "platform/chart/Series.h"
#include "tests/support/GuiTestHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// Extremes of a response (dB) over [From, To], the line at 0 Hz left out.
struct TExtremes {
  double Min = 1e300;
  double Max = -1e300;
};
TExtremes Extremes(const TChartSeries& S, double From, double To) {
  TExtremes e;
  for (int i = 0; i < S.Count(); ++i) {
    const double x = S.XValue(i);
    if (x <= 0 || x < From || x > To) continue;
    e.Min = std::min(e.Min, S.YValue(i));
    e.Max = std::max(e.Max, S.YValue(i));
  }
  return e;
}

// What an equiripple design of a template gives: its length and, per band, the peak-to-peak ripple
// of a pass band or the highest level of a stop band, in dB below the response's maximum (the
// analyzer shows decibels relative to the largest line).
struct TBandWant {
  double Start, End;
  bool Pass;
  double Db;
};
struct TTemplateWant {
  const char* Name;
  int Length;
  std::vector<TBandWant> Bands;
};

// Lengths: the estimate of Herrmann, Rabiner and Chan (Rabiner & Gold, "Theory and application of
// digital signal processing", 1975), D(dp, ds) / df - f(dp, ds) df + 1 rounded up, for the pass
// deviation dp = (1 - 10^(-0.005/20)) / 2, the stop deviation ds = 10^(-62/20) and the narrowest
// transition df (fractions of the sampling frequency), made odd for a response that passes at the
// Nyquist frequency: 24.002 -> 25, 36.85 -> 37, 36.85 -> 37, 49.43 -> 50; the comb filter's 90.4 ->
// 91 (its deviations relative to the gains 5 and 3). With 25 taps the low pass reaches 60.05 dB of
// its 62 dB, so the design adds taps until every template is met, through the lengths the template
// can take (odd ones only when the last band passes): 26, 39, 39, 52, 95 (91 + 4). "Hilbert" is
// designed as the Hilbert transformer it holds the band of (type III, odd): 47 taps, the shortest
// odd length whose design keeps the band within 0.005 dB (scipy 1.10.1, signal.remez(N, [0.1, 0.9],
// [1], type='hilbert', fs=2, grid_density=16): 45 taps vary by 0.0060033 dB, 47 by 0.0030781 dB).
// Levels from scipy 1.10.1: signal.remez(N, bands, gains, weight=max(d)/d, fs=2, grid_density=16)
// with d the deviations above, then signal.freqz(h, worN=8192, fs=2) in dB below its maximum.
const TTemplateWant Lowpass{"Lowpass", 26, {{0, 0.35, true, 0.0034192}, {0.65, 1, false, -65.2916}}};
const TTemplateWant OtherTemplates[] = {
    {"Highpass", 39, {{0, 0.3, false, -62.9685}, {0.5, 1, true, 0.0044372}}},
    {"Bandstop", 39, {{0, 0.3, true, 0.0049359}, {0.5, 0.6, false, -62.0879}, {0.8, 1, true, 0.0049491}}},
    {"Bandpass", 52, {{0, 0.35, false, -63.5621}, {0.5, 0.6, true, 0.0042049}, {0.75, 1, false, -63.4178}}},
    {"Comb filter", 95, {{0, 0.1, true, 0.0008642}, {0.2, 0.4, true, 0.0044078}, {0.6, 1, true, 0.0014380}}},
    {"Hilbert", 47, {{0.1, 0.9, true, 0.0030781}}},
};

// The design on the demo's charts matches Want; the margins are ten times what this design and
// scipy's differ by (their grids differ).
void ExpectDesign(const TFiltersDemoForm& Form, const TTemplateWant& Want) {
  SCOPED_TRACE(Want.Name);
  EXPECT_EQ(Form.SignalFilter1->Filters()->TemplateName(), Want.Name);
  EXPECT_EQ(Form.SignalFilter1->Taps()->Length(), Want.Length);
  const TChartSeries& response = *Form.SpectrumChart->Series(0);
  for (const TBandWant& band : Want.Bands) {
    const TExtremes e = Extremes(response, band.Start, band.End);
    if (band.Pass) {
      EXPECT_NEAR(e.Max - e.Min, band.Db, 0.001) << band.Start;
    } else {
      EXPECT_NEAR(e.Max, band.Db, 1.5) << band.Start;
    }
  }
}

// The taps chart shows the filter's taps, one stem per tap at its index.
void ExpectTapsDrawn(const TFiltersDemoForm& Form) {
  const TVec& taps = *Form.SignalFilter1->Taps();
  const TChartSeries& stems = *Form.TapsSeries;
  ASSERT_EQ(stems.Count(), taps.Length());
  for (int i = 0; i < taps.Length(); ++i) {
    EXPECT_DOUBLE_EQ(stems.XValue(i), i);
    EXPECT_DOUBLE_EQ(stems.YValue(i), taps.Values(i));
  }
}

// A template chosen in the design window's list, as a click on it does.
void ChooseTemplate(TFIRDesignForm& Window, const std::string& Name) {
  const int index = Window.TemplateCombo->findText(QString::fromStdString(Name));
  ASSERT_GE(index, 0) << Name;
  Window.TemplateCombo->setCurrentIndex(index);
  Q_EMIT Window.TemplateCombo->activated(index);
}

// A response chosen in the design window's Response box.
void ChooseResponse(TFIRDesignForm& Window, TResponseType Response) {
  Window.ResponseBox->setCurrentIndex(Window.ResponseBox->findData(static_cast<int>(Response)));
}

class FilterEditorDemoTest : public TDemoTest {
protected:
  void SetUp() override {
    TDemoTest::SetUp();
    Form = std::make_unique<TFiltersDemoForm>(nullptr);
  }
  // The design window of the "Filter editor" button.
  TFIRDesignForm& OpenDesignWindow() {
    Form->FilterEditButton->click();
    auto* window = dynamic_cast<TFIRDesignForm*>(Form->SignalFilterDialog1->EditorForm());
    if (!window) throw std::runtime_error("the design window did not open");
    return *window;
  }
  std::unique_ptr<TFiltersDemoForm> Form;
};

}  // namespace

// The first block designs the selected template "Lowpass": the length that meets it and the taps of
// the equiripple design, which replace whatever taps the filter held.
TEST_F(FilterEditorDemoTest, FirstDesignIsTheLowpassTemplate) {
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ExpectDesign(*Form, Lowpass);
  // scipy 1.10.1: signal.remez(26, [0, 0.35, 0.65, 1], [1, 0], weight=[2.76057336, 1], fs=2), the
  // first half of the symmetric taps. Both designs are equiripple; their grids differ a little.
  const double want[13] = {0.00103966305581, -0.000944232941301, -0.00368369527953, 0.00349977384344,
                           0.00931248765346, -0.0095023832692,   -0.0199967048275,  0.0218559730341,
                           0.0399178328351,  -0.048833377342,    -0.0861615211087,  0.140083754776,
                           0.453318251954};
  const TVec& taps = *Form->SignalFilter1->Taps();
  ASSERT_EQ(taps.Length(), 26);
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR(taps.Values(i), want[i], 1.2e-3) << i;
    EXPECT_DOUBLE_EQ(taps.Values(25 - i), taps.Values(i)) << i;
  }
  ExpectTapsDrawn(*Form);
}

// The response is the filter's gain at every line, 0 Hz included: there it is the closed form
// |H(0)| = |sum of the taps| (in dB below the largest line, which lies within the pass band's
// ripple of 0.005 dB above it), and the low pass is flat into 0 Hz, so the line at 0 Hz equals the
// next one. (An amplitude spectrum of the filtered impulse would read half the gain at 0 Hz.)
TEST_F(FilterEditorDemoTest, DcLineIsTheFilterGain) {
  const TChartSeries& response = *Form->SpectrumChart->Series(0);
  ASSERT_GT(response.Count(), 1);
  EXPECT_EQ(response.XValue(0), 0);
  const TVec& taps = *Form->SignalFilter1->Taps();
  double gain = 0;
  for (int i = 0; i < taps.Length(); ++i) gain += taps.Values(i);
  EXPECT_NEAR(response.YValue(0), 20 * std::log10(std::abs(gain)), 0.005);
  EXPECT_NEAR(response.YValue(0), response.YValue(1), 1e-3);
}

// A change made through the filter, as the design window makes it: 90 dB in the stop band of the
// current template, then ParamUpdate. Herrmann's estimate gives 30.29 -> 31 taps, which reach 86.75
// dB; the design adds taps until it meets 90 dB: scipy 1.10.1, signal.remez(32, [0, 0.35, 0.65, 1],
// [1, 0], weight=[1, 9.0991], fs=2): stop band -90.93 dB, pass-band ripple 0.0044388 dB.
TEST_F(FilterEditorDemoTest, FilterChangeRedrawsTapsAndResponse) {
  Form->SignalFilter1->Filters()->Template()->Items(1).AttRipple = 90;
  Form->SignalFilter1->ParamUpdate(nullptr);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ExpectDesign(*Form, {"Lowpass", 32, {{0, 0.35, true, 0.0044388}, {0.65, 1, false, -90.9304}}});
  ExpectTapsDrawn(*Form);
}

// "Filter editor" opens the design window modeless on the demo's filter; with Live off a template
// chosen there is designed by its Update button.
TEST_F(FilterEditorDemoTest, DesignWindowDesignsTheChosenTemplate) {
  TFIRDesignForm& window = OpenDesignWindow();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isModal());
  EXPECT_EQ(window.Filter(), Form->SignalFilter1);
  EXPECT_TRUE(window.ToolButton1->isVisibleTo(&window));  // Live off: the Update button shows
  for (const TTemplateWant& want : OtherTemplates) {
    const std::vector<double> shown = Form->TapsSeries->YValues().Data();
    ChooseTemplate(window, want.Name);
    EXPECT_EQ(Form->TapsSeries->YValues().Data(), shown) << "designed before Update";
    window.ToolButton1->click();
    ExpectDesign(*Form, want);
    ExpectTapsDrawn(*Form);
  }
  ChooseTemplate(window, "Lowpass");
  window.ToolButton1->click();
  ExpectDesign(*Form, Lowpass);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// A design that fails (the window method of the FIR response takes two or three bands, "Hilbert"
// has one) shows its message and changes nothing; the window stays open and the next design works.
TEST_F(FilterEditorDemoTest, FailedDesignShowsItsMessage) {
  TFIRDesignForm& window = OpenDesignWindow();
  const std::vector<double> before = Form->TapsSeries->YValues().Data();
  ChooseTemplate(window, "Hilbert");
  ChooseResponse(window, rstFIR);
  window.FirMethodEdit->setCurrentIndex(fimWindow);
  window.ToolButton1->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("Windowed filter design: 2 or 3 bands required!"), std::string::npos) << Messages[0];
  EXPECT_EQ(Form->TapsSeries->YValues().Data(), before);
  EXPECT_EQ(Form->SignalFilterDialog1->EditorForm(), &window);
  EXPECT_TRUE(window.isVisible());

  Messages.clear();
  window.FirMethodEdit->setCurrentIndex(fimParksMcClellan);
  ChooseTemplate(window, "Lowpass");
  window.ToolButton1->click();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ExpectDesign(*Form, Lowpass);
  ExpectTapsDrawn(*Form);
}

// The "Hilbert" template chooses the Hilbert response (the Response box shows it) and designs an
// antisymmetric transformer whose response falls to nothing at 0 Hz and at the Nyquist frequency; the
// next template goes back to the FIR response. Another response the user chose stays.
TEST_F(FilterEditorDemoTest, HilbertTemplateDesignsAHilbertTransformer) {
  Form->resize(700, 500);
  Form->show();
  TFIRDesignForm& window = OpenDesignWindow();
  ChooseTemplate(window, "Hilbert");
  EXPECT_EQ(Form->SignalFilter1->Response(), rstHilbert);
  EXPECT_EQ(window.ResponseBox->currentText().toStdString(), "Hilbert");
  window.ToolButton1->click();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ExpectDesign(*Form, OtherTemplates[std::size(OtherTemplates) - 1]);
  const TVec& taps = *Form->SignalFilter1->Taps();
  for (int i = 0; i < taps.Length(); ++i)
    EXPECT_NEAR(taps.Values(i), -taps.Values(taps.Length() - 1 - i), 1e-12) << i;
  const TChartSeries& response = *Form->SpectrumChart->Series(0);
  EXPECT_LT(Extremes(response, 0.001, 0.02).Min, -20);  // 0 Hz itself is left out: its log is -inf
  EXPECT_LT(Extremes(response, 0.98, 1).Min, -20);
  ExpectTapsDrawn(*Form);
  SaveTestPicture(Form->grab().toImage(), "filter_editor_hilbert_dpr" + std::to_string(qRound(Form->devicePixelRatioF())) + ".png");

  ChooseTemplate(window, "Lowpass");
  EXPECT_EQ(Form->SignalFilter1->Response(), rstFIR);
  window.ToolButton1->click();
  ExpectDesign(*Form, Lowpass);

  ChooseResponse(window, rstIIR);
  ChooseTemplate(window, "Hilbert");
  EXPECT_EQ(Form->SignalFilter1->Response(), rstIIR);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// A flat response (the FIR response of the "Hilbert" band: a delay, whose levels differ by rounding
// noise only) is drawn on 1 dB about 0 dB, not on its noise; the next response that varies scales the
// axis again. Pictures of both.
TEST_F(FilterEditorDemoTest, FlatResponseIsDrawnOnADecibel) {
  Form->resize(700, 500);
  Form->show();
  TFIRDesignForm& window = OpenDesignWindow();
  ChooseTemplate(window, "Hilbert");
  ChooseResponse(window, rstFIR);
  window.ToolButton1->click();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  ASSERT_EQ(Form->SignalFilter1->Taps()->Length(), 5);  // the delay [0, 0, 1, 0, 0]
  const TChartAxis& left = Form->SpectrumChart->LeftAxis();
  SaveTestPicture(Form->grab().toImage(), "filter_editor_flat_dpr" + std::to_string(qRound(Form->devicePixelRatioF())) + ".png");
  Form->SpectrumChart->ToImage();
  EXPECT_NEAR(left.Max() - left.Min(), 1, 1e-9);
  EXPECT_LT(left.Min(), 0);
  EXPECT_GT(left.Max(), 0);
  EXPECT_GE(left.TickValues().size(), 3u);

  ChooseTemplate(window, "Lowpass");
  window.ToolButton1->click();
  SaveTestPicture(Form->grab().toImage(), "filter_editor_lowpass_dpr" + std::to_string(qRound(Form->devicePixelRatioF())) + ".png");
  Form->SpectrumChart->ToImage();
  EXPECT_LT(left.Min(), -65);
}

// The taps chart shows what each response filters with: the unit response a single tap of 1 (a
// copy), the responses without taps an empty plot that says why, and a FIR design its taps again.
// The chart is drawn at scale 1 and 2; pictures of the window at the scale the test runs with.
TEST_F(FilterEditorDemoTest, TapsChartShowsTheUnitTapOrWhyThereAreNone) {
  Form->resize(700, 500);
  Form->show();
  TFIRDesignForm& window = OpenDesignWindow();
  TSignalChart& chart = *Form->SignalChart;
  // Dark pixels (the note's text) in the middle rows of the plot, at Scale device pixels per pixel.
  const auto noteInk = [&](int Scale) {
    QImage image(chart.size() * Scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(Scale);
    {
      QPainter painter(&image);
      chart.Draw(painter, chart.rect());
    }
    const QRect plot = chart.ChartRect();
    int ink = 0;
    for (int y = (plot.center().y() - 10) * Scale; y <= (plot.center().y() + 10) * Scale; ++y)
      for (int x = (plot.left() + 2) * Scale; x < (plot.right() - 1) * Scale; ++x) ink += qGray(image.pixel(x, y)) < 100;
    return ink;
  };
  const std::string scale = std::to_string(RoundToInt(Form->devicePixelRatioF() * 100));
  ChooseResponse(window, rstUnit);
  window.ToolButton1->click();
  SaveTestPicture(Form->grab().toImage(), "filter_editor_unit_" + scale + ".png");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(Points(*Form->TapsSeries), (TPoints{{0, 1}}));
  EXPECT_EQ(chart.EmptyText(), "");
  chart.ToImage();
  EXPECT_LE(chart.LeftAxis().Min(), 0);  // the stem from 0 up to 1 inside the plot
  EXPECT_GE(chart.LeftAxis().Max(), 1);
  // Frames of 16 samples divide the impulse's 4096 for the envelope; the Haar wavelet takes order 1.
  Form->SignalFilter1->SetWaveletP1(1);
  for (const TResponseType response : {rstMedian, rstEnvelope, rstWavelet}) {
    SCOPED_TRACE(response);
    ChooseResponse(window, response);
    Form->SignalFilter1->SetFirLength(16);
    window.ToolButton1->click();
    EXPECT_EQ(Messages, std::vector<std::string>{});
    EXPECT_EQ(Form->TapsSeries->Count(), 0);
    EXPECT_EQ(chart.EmptyText().rfind("No taps: ", 0), 0u) << chart.EmptyText();
    for (const int s : {1, 2}) EXPECT_GT(noteInk(s), 40 * s * s) << s;
  }
  SaveTestPicture(Form->grab().toImage(), "filter_editor_no_taps_" + scale + ".png");
  ChooseResponse(window, rstFIR);
  window.ToolButton1->click();
  ExpectDesign(*Form, Lowpass);
  ExpectTapsDrawn(*Form);
  EXPECT_EQ(chart.EmptyText(), "");
}

// The tool bar: the analyzer's window, the chart editors of both charts, the design window.
TEST_F(FilterEditorDemoTest, ToolBarOpensTheEditors) {
  std::vector<std::string> captions;
  for (QToolButton* b : Form->BottomPanel->findChildren<QToolButton*>())
    captions.push_back(b->text().trimmed().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Spectrum", "Spectrum chart", "Signal chart", "Filter editor"}));
  EXPECT_EQ(Form->ChartEditor->Chart(), Form->SpectrumChart);
  EXPECT_EQ(Form->SignalChartEditor->Chart(), Form->SignalChart);
  TModalRecorder modal;
  Form->SignalChartButton->click();
  EXPECT_EQ(modal.Shown, std::vector<std::string>{"TChartEditorForm"});
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The spectrum chart takes the panel's height / 1.8, truncated, the taps chart the rest below it,
// where that leaves each chart its least height; a lower panel (a small window) gives the taps chart
// its least height, so that its axis titles are not cut.
TEST_F(FilterEditorDemoTest, ChartsShareThePanelHeight) {
  Form->show();
  for (int height : {400, 469, 600, 1001}) {
    Form->resize(700, height);
    QCoreApplication::processEvents();
    const int panel = Form->ChartPanel->height();
    SCOPED_TRACE(panel);
    ASSERT_GT(panel, 100);
    // The share where it leaves each chart its least height; else the taps chart keeps its own.
    const int spectrum = Form->SpectrumChart->minimumSizeHint().height();
    const int taps = Form->SignalChart->minimumSizeHint().height();
    const int top = std::max(spectrum, std::min(TruncToInt(panel / 1.8), panel - taps));
    if (TruncToInt(panel / 1.8) >= spectrum && panel - TruncToInt(panel / 1.8) >= taps) {
      EXPECT_EQ(top, TruncToInt(panel / 1.8));
    }
    EXPECT_EQ(Form->SpectrumChart->geometry(), QRect(0, 0, Form->ChartPanel->width(), top));
    EXPECT_EQ(Form->SignalChart->geometry(), QRect(0, top, Form->ChartPanel->width(), panel - top));
    EXPECT_GE(panel - top, taps);
  }
}

// Pictures of the demo in the main window and of its design window, at the scale the test runs with
// (QT_SCALE_FACTOR); the names carry the scale in percent.
TEST_F(FilterEditorDemoTest, Pictures) {
  auto& demo = OpenDemo<TFiltersDemoForm>("TFiltersDemoForm");
  Main->show();
  QCoreApplication::processEvents();
  const std::string scale = std::to_string(RoundToInt(Main->devicePixelRatioF() * 100));
  EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(Main->grab().toImage(), "demo_filter_editor_" + scale + ".png")));
  Main->resize(1100, 750);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      std::filesystem::exists(SaveTestPicture(Main->grab().toImage(), "demo_filter_editor_large_" + scale + ".png")));
  demo.FilterEditButton->click();
  auto* window = dynamic_cast<TFIRDesignForm*>(demo.SignalFilterDialog1->EditorForm());
  ASSERT_NE(window, nullptr);
  for (int page : {0, 1}) {
    window->PageControl->setCurrentIndex(page);
    QCoreApplication::processEvents();
    const std::string name =
        std::string("demo_filter_editor_") + (page == 0 ? "parameters_" : "designer_") + scale + ".png";
    EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(window->grab().toImage(), name)));
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}
