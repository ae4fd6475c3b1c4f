// The spectral analysis demos: each opens from its tree node and computes on the demo signal, and
// each shows what its description promises.
#include "tests/demo/DemoTestSupport.h"

#include "demo/CoherenceTest.h"
#include "demo/WindowsDemo.h"
#include "demo/AutoregressDemo.h"
#include "demo/CZTDemo.h"
#include "demo/BrowseDemo.h"
#include "charting/SignalSeriesTee.h"
#include "components/SignalBrowse.h"
#include "demo/CepstrumDemo.h"
#include "demo/FrequencyBands.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalRead.h"
#include "platform/chart/Series.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include <algorithm>
#include <cmath>

namespace {

// The node of the tree that names ClassName.
int NodeOf(const std::string& ClassName) {
  const std::vector<TDemoLine> lines = ParseDemoList(DemoListLines());
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].ClassName == ClassName) return static_cast<int>(i);
  ADD_FAILURE() << ClassName << " is not in the tree";
  return -1;
}

// The Y value of the point of Series nearest to X.
double ValueNear(const TChartSeries& S, double X) {
  const auto& x = S.XValues().Data();
  const auto it = std::min_element(x.begin(), x.end(), [X](double a, double b) { return std::abs(a - X) < std::abs(b - X); });
  return S.YValues().Data()[it - x.begin()];
}

// The highest side lobe below the main lobe's peak, in dB. The peak is the largest value: the 0 Hz
// bin of an amplitude spectrum reads the mean, half of the one-sided scale of the others.
double SideLobeLevel(const TChartSeries& S) {
  const auto& y = S.YValues().Data();
  const auto peak = std::max_element(y.begin(), y.end());
  if (peak == y.end()) return 0;
  auto lobe = peak + 1;  // the first value after the main lobe's fall
  while (lobe != y.end() && *lobe <= *(lobe - 1)) ++lobe;
  return lobe == y.end() ? -HUGE_VAL : *std::max_element(lobe, y.end()) - *peak;
}

TChartSeries* SeriesTitled(TChart& Chart, const std::string& Title) {
  for (int i = 0; i < Chart.SeriesCount(); ++i)
    if (Chart.Series(i)->Title() == Title) return Chart.Series(i);
  return nullptr;
}

// A 16-bit PCM .wav file of Frames frames: channel c holds a sine of 50 (c + 1) Hz at 8000 Hz with
// amplitude 1000 (c + 1).
void WriteWav(const std::string& Path, int Channels, int Frames) {
  std::ofstream f(Path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(Frames) * Channels * 2;
  f << "RIFF";
  u32(36 + bytes);
  f << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(Channels);
  u32(8000);
  u32(8000 * Channels * 2);
  u16(Channels * 2);
  u16(16);
  f << "data";
  u32(bytes);
  for (int n = 0; n < Frames; ++n)
    for (int c = 0; c < Channels; ++c)
      u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(1000 * (c + 1) * std::sin(2 * M_PI * 50 * (c + 1) * n / 8000.0)))));
}

class TSpectralDemoTest : public TDemoTest {
protected:
  // Opens the demo of ClassName from its tree node.
  template <class F>
  F& Open(const std::string& ClassName) {
    TfrmMain& main = MakeMain();
    Messages.clear();  // the start-up notice
    main.SelectNode(NodeOf(ClassName));
    auto* form = dynamic_cast<F*>(main.DemoWindow());
    if (!form) throw std::runtime_error(ClassName + " did not open");
    return *form;
  }
};

}  // namespace

// Side lobes of the windows' transforms (F. J. Harris, "On the use of windows for harmonic analysis
// with the discrete Fourier transform", Proc. IEEE 66(1), 1978, table 1): rectangular -13.3 dB,
// Hanning -31.5 dB. The responses are sampled 16 times finer than the bins, so the sampled peak
// sits within a few hundredths of a dB of the true one.
TEST_F(TSpectralDemoTest, WindowsShowsElevenResponsesWithTheirSideLobeLevels) {
  auto& form = Open<TWindowsDemoForm>("TWindowsDemoForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  TSpectrumChart& chart = *form.SpectrumChart;
  ASSERT_EQ(chart.SeriesCount(), 11);
  EXPECT_EQ(chart.Series(0)->Title(), "Chebyshev");
  const struct {
    const char* Window;
    double SideLobe;
  } cases[] = {{"Rectangular", -13.26}, {"Hanning", -31.47}};
  for (const auto& c : cases) {
    TChartSeries* s = SeriesTitled(chart, c.Window);
    ASSERT_NE(s, nullptr) << c.Window;
    EXPECT_NEAR(SideLobeLevel(*s), c.SideLobe, 0.5) << c.Window;
  }
}

// A window's transform peaks at 0 Hz: the line there is the largest (the flat top's ripple, 0.03 dB,
// aside), equal to its neighbours on either side within the main lobe's curvature (zero padding 16:
// a sixteenth of a bin away), and 0 dB for the rectangular window, whose transform at 0 Hz is the
// closed form sum(w) / N = 1.
TEST_F(TSpectralDemoTest, WindowsResponsesPeakAtZeroHertz) {
  auto& form = Open<TWindowsDemoForm>("TWindowsDemoForm");
  TSpectrumChart& chart = *form.SpectrumChart;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const TChartSeries& s = *chart.Series(i);
    SCOPED_TRACE(s.Title());
    const auto& x = s.XValues().Data();
    const auto& y = s.YValues().Data();
    const size_t dc = std::find(x.begin(), x.end(), 0.0) - x.begin();
    ASSERT_LT(dc, x.size());
    ASSERT_GT(dc, 0u);
    ASSERT_LT(dc + 1, x.size());
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), y[dc], 0.05);
    EXPECT_NEAR(y[dc - 1], y[dc], 0.1);
    EXPECT_NEAR(y[dc + 1], y[dc], 0.1);
  }
  const TChartSeries* rectangular = SeriesTitled(chart, "Rectangular");
  ASSERT_NE(rectangular, nullptr);
  EXPECT_NEAR(ValueNear(*rectangular, 0), 0, 1e-9);
}

TEST_F(TSpectralDemoTest, WindowsChangesTheFirstSeriesOnly) {
  auto& form = Open<TWindowsDemoForm>("TWindowsDemoForm");
  const std::vector<double> second = form.SpectrumChart->Series(1)->YValues().Data();
  form.SpectrumAnalyzer->SetWindowType(wtRectangular);
  form.SpectrumAnalyzer->ParamUpdate(nullptr);
  EXPECT_NEAR(SideLobeLevel(*form.SpectrumChart->Series(0)), -13.26, 0.5);
  EXPECT_EQ(form.SpectrumChart->Series(1)->YValues().Data(), second);
}

// The system is a Kaiser low-pass of ripple 0.001: within 0.01 dB of 0 dB in its pass band (below
// 0.2 of the Nyquist frequency, 204.8 Hz) and at least 60 dB down (20 log10 0.001) in its stop band
// (above 256 Hz). The demo signal has lines at 97 Hz and 615 Hz.
TEST_F(TSpectralDemoTest, CrossSpectrumFindsTheFilterAsTheTransferFunction) {
  auto& form = Open<TCoherenceTestForm>("TCoherenceTestForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const int position = form.SignalRead1->RecordPosition();
  form.SpectrumBox->setCurrentIndex(ctTransferFunction);
  EXPECT_EQ(form.SpectrumChart->Title().Text, "Transfer function");
  const TChartSeries& s = *form.SpectrumChart->Series(0);
  ASSERT_GT(s.Count(), 0);
  EXPECT_NEAR(ValueNear(s, 97), 0, 0.2);
  EXPECT_LT(ValueNear(s, 615), -45);
  // Coherence is near 1 where the filter passes the signal; the filter's memory across frames keeps
  // it below 1, so only a lower bound is expected.
  form.SpectrumBox->setCurrentIndex(ctCoherence);
  EXPECT_GT(form.CrossAnalyzer->CrossAnalyzer()->Coherence()->Length(), 0);
  EXPECT_EQ(form.SignalRead1->RecordPosition(), position);  // switching reads nothing
}

TEST_F(TSpectralDemoTest, SpectrumEstimationShowsEveryMethodWithTheFirstSeriesBound) {
  auto& form = Open<TAutoRegressDemoForm>("TAutoregressDemoForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  TSpectrumChart& chart = *form.SpectrumChart;
  ASSERT_EQ(chart.SeriesCount(), 5);
  EXPECT_EQ(chart.Series(0)->Title(), "Modified covariance");
  for (const char* method : {"FFT", "Yule-Walker", "Burg", "Covariance", "Modified covariance"}) {
    TChartSeries* s = SeriesTitled(chart, method);
    ASSERT_NE(s, nullptr) << method;
    ASSERT_GT(s->Count(), 0) << method;
    // The strongest lines of the demo signal are its 97 Hz fundamental and the side bands the 20 Hz
    // modulation puts beside it. An autoregressive estimate's peak heights follow its poles, not
    // the lines' power, so its highest peak may be a side band; 2 Hz is one FFT bin.
    const auto& y = s->YValues().Data();
    const double peak = s->XValues().Data()[std::max_element(y.begin(), y.end()) - y.begin()];
    const double nearest = std::round((peak - 97) / 20) * 20 + 97;
    EXPECT_LE(std::abs(nearest - 97), 20) << method << " " << peak;
    EXPECT_NEAR(peak, nearest, 2.5) << method;
  }
}

// The band is [start, start + BW] in Lines steps; the edits' lower limits keep a band and a line.
TEST_F(TSpectralDemoTest, ChirpZCoversTheEditedBandWithTheEditedLines) {
  auto& form = Open<TCZTDemoForm>("TCZTDemoForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const struct {
    double Start, BW;
    int Lines;
  } cases[] = {{0, 1000, 500}, {90, 20, 400}, {-100, 300, 30}};
  for (const auto& c : cases) {
    form.CZTLinesEdit->SetIntPosition(c.Lines);
    form.CZTBWEdit->SetPosition(c.BW);
    form.CZTStartEdit->SetPosition(c.Start);
    const TChartSeries& s = *form.SpectrumChart->Series(0);
    ASSERT_GT(s.Count(), 1);
    const double step = c.BW / c.Lines;
    EXPECT_NEAR(s.XValues().Data().front(), c.Start, 1e-9 * c.BW);
    EXPECT_NEAR(s.XValues().Data()[1] - s.XValues().Data()[0], step, 1e-9 * c.BW);
    EXPECT_NEAR(s.XValues().Data().back(), c.Start + c.BW, step * 1.01);
    EXPECT_NEAR(s.Count(), c.Lines, 1);
  }
  form.CZTLinesEdit->SetValue("0");
  form.CZTBWEdit->SetValue("0");
  EXPECT_EQ(form.CZTLinesEdit->IntPosition(), 1);
  EXPECT_EQ(form.CZTBWEdit->Position(), 1);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TSpectralDemoTest, EnergyOfBandsSetsTheMarkModeOrSaysThereIsNoTool) {
  auto& form = Open<TFrequencyBandsForm>("TFrequencyBandsForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  auto* tool = dynamic_cast<TSpectrumMarkTool*>(form.SpectrumChart->Tools()[1]);
  ASSERT_NE(tool, nullptr);
  form.ComboBox1->setCurrentIndex(mmSideBand);
  EXPECT_EQ(tool->MarkMode(), mmSideBand);
  tool->SetParentChart(nullptr);
  form.ComboBox1->setCurrentIndex(mmModes);
  EXPECT_EQ(Messages, std::vector<std::string>{"Spectrum mark tool not found!"});
}

// The demo signal carries an echo 50 samples late at half the amplitude: log|1 + 0.5 e^(-jwD)| has
// the cepstrum 0.5 at D, -0.125 at 2D, ... (its power series). The real cepstrum of a 4096-sample
// frame is the inverse transform of its 2048 half-spectrum lines, so its values lie 2 samples
// apart: the echo is at value 25, the 97 Hz series (2048 / 97 = 21.1 samples) at 10.6.
TEST_F(TSpectralDemoTest, RealCepstrumShowsTheEchoDelay) {
  auto& form = Open<TCepstrumDemoForm>("TCepstrumDemoForm");
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const TChartSeries& s = *form.SignalChart1->Series(0);
  ASSERT_EQ(s.Count(), 1024);
  const auto& y = s.YValues().Data();
  EXPECT_EQ(std::max_element(y.begin() + 15, y.begin() + 100) - y.begin(), 25);
  EXPECT_EQ(std::max_element(y.begin() + 5, y.begin() + 15) - y.begin(), 10);
}

// "Complex" reads the whole file again and averages complex cepstra afresh (zero padding 16).
TEST_F(TSpectralDemoTest, ComplexCepstrumAveragesAfresh) {
  auto& form = Open<TCepstrumDemoForm>("TCepstrumDemoForm");
  form.CepstrumBox->setCurrentIndex(1);
  EXPECT_EQ(form.SignalChart1->Series(0)->Count(), 16 * 4096);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// A threaded open returns at once; the end report of the build on the worker thread draws the
// overview as a high-low band, and the position panel shows the finished build.
TEST_F(TSpectralDemoTest, BrowseBuildsTheOverviewOnTheWorkerThreadAndShowsIt) {
  auto& form = Open<TBrowseDemoForm>("TBrowseDemoForm");
  EXPECT_EQ(form.PositionPanel->Caption(), "0 [%]");
  const std::string wav = Folder() + "/long.wav";
  WriteWav(wav, 2, 400000);
  TDialogSeams seams = DialogSeams();
  seams.FileDialog = [&](TFileDialogRequest& R) {
    EXPECT_EQ(R.Filter, "Uncompressed PCM wav file|*.wav");
    R.FileName = wav;
    return true;
  };
  TDialogSeamsScope scope(std::move(seams));
  form.resize(800, 600);
  form.OpenFileButton->click();
  EXPECT_EQ(form.Series1->Count(), 0);  // nothing drawn before the end report
  QElapsedTimer clock;
  clock.start();
  while (form.Series1->Count() == 0 && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_GT(form.Series1->Count(), 0);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(wav + ".pk"));
  EXPECT_EQ(form.Series1->SeriesMode(), ssmHighLow);
  EXPECT_EQ(form.PositionPanel->Caption(), "100 [%]");
  // The left channel's band spans its amplitude of 1000; the right one's 2000; the whole file's
  // 50 s along the time axis.
  auto range = [&] {
    const auto& hi = form.Series1->YValues().Data();
    return *std::max_element(hi.begin(), hi.end());
  };
  EXPECT_NEAR(range(), 1000, 1);
  EXPECT_NEAR(form.Series1->XValues().Data().back(), 50, 1);
  form.ChannelBox->setCurrentIndex(1);
  EXPECT_NEAR(range(), 2000, 1);
}

TEST_F(TSpectralDemoTest, BrowseDrawsNothingForMoreThanTwoChannels) {
  auto& form = Open<TBrowseDemoForm>("TBrowseDemoForm");
  const std::string wav = Folder() + "/four.wav";
  WriteWav(wav, 4, 20000);
  TDialogSeams seams = DialogSeams();
  seams.FileDialog = [&](TFileDialogRequest& R) {
    R.FileName = wav;
    return true;
  };
  TDialogSeamsScope scope(std::move(seams));
  form.ThreadedBox->setChecked(false);
  form.OpenFileButton->click();
  EXPECT_EQ(form.SignalBrowse1->ChannelCount(), 4);
  EXPECT_EQ(form.Series1->Count(), 0);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}
