// The signal processing demos: each computes on the demo signal and shows what its description
// promises. The windows are made directly; the all-demos test opens them from the tree.
#include "tests/demo/DemoTestSupport.h"

#include "demo/Demodulator.h"
#include "demo/DiscreteSeriesDemo.h"
#include "demo/EnvelopeDemo.h"
#include "demo/GeneratorDemo.h"
#include "demo/InterpolateDecimate.h"
#include "demo/PhaseDemo.h"
#include "charting/SignalSeriesTee.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/SignalGenerator.h"
#include "components/SignalMultiRate.h"
#include "components/SignalRead.h"
#include "components/SignalRouting.h"
#include "components/SpectrumAnalyzer.h"
#include "platform/chart/Series.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>

#include <csignal>
#include <sys/resource.h>

namespace {

constexpr double Pi = std::numbers::pi;

class TProcessingDemoTest : public TDemoTest {
protected:
  template <class F>
  F& Make() {
    auto* form = new F(nullptr);
    Form.reset(form);
    return *form;
  }
  std::unique_ptr<TForm> Form;
};

// The largest Y of Series over X in [From, To].
double MaxIn(const TChartSeries& S, double From, double To) {
  double result = -INFINITY;
  for (int i = 0; i < S.Count(); ++i)
    if (S.XValues().Data()[i] >= From && S.XValues().Data()[i] <= To) result = std::max(result, S.YValues().Data()[i]);
  return result;
}

// The X of the largest Y of Series.
double PeakX(const TChartSeries& S) {
  const auto& y = S.YValues().Data();
  return S.XValues().Data()[std::max_element(y.begin(), y.end()) - y.begin()];
}

}  // namespace

// What each stored formula computes, k the sample at 1024 Hz: "Simple sine" sin(2 pi 10 t);
// "Modulation" sin(2 pi 10 t) sin(2 pi 20 t); "Pulses" a trapezoid of period 0.17 s rising over
// 0.01 s, high for 0.05 s, falling over 0.1 s and low for 0.01 s.
TEST_F(TProcessingDemoTest, GeneratorDrawsTheFormulaOfEachTemplate) {
  auto& form = Make<TGeneratorDemoForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const auto pulse = [](double t) {
    t = std::fmod(t, 0.17);
    if (t < 0.01) return t / 0.01;
    if (t < 0.06) return 1.0;
    if (t < 0.16) return 1 - (t - 0.06) / 0.1;
    return 0.0;
  };
  const struct {
    const char* Name;
    std::function<double(double)> Formula;
  } cases[] = {{"Simple sine", [](double t) { return std::sin(2 * Pi * 10 * t); }},
               {"Modulation", [](double t) { return std::sin(2 * Pi * 10 * t) * std::sin(2 * Pi * 20 * t); }},
               {"Pulses", pulse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form.SignalGenerator1->Sounds()->SetTemplateName(c.Name);
    form.SignalGenerator1->SetPrepared(false);
    form.SignalGenerator1->ParamUpdate(nullptr);
    const TChartSeries& s = *form.SignalChart->Series(0);
    ASSERT_EQ(s.Count(), 1024);
    double error = 0;
    for (int k = 0; k < s.Count(); ++k) {
      EXPECT_NEAR(s.XValues().Data()[k], k / 1024.0, 1e-12);
      error = std::max(error, std::abs(s.YValues().Data()[k] - c.Formula(k / 1024.0)));
    }
    EXPECT_LT(error, 1e-6);
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TProcessingDemoTest, GeneratorSpectrumPeaksAtTheSineFrequency) {
  auto& form = Make<TGeneratorDemoForm>();
  EXPECT_NEAR(PeakX(*form.SpectrumChart->Series(0)), 10, 0.5);
}

// The demo signal (2048 Hz) holds lines at 97 Hz and its harmonics and at 615 Hz. Decimating 32
// times leaves the band below 32 Hz; the stages' stop bands begin at 0.55 of the last stage's
// half band (35.2 Hz) and are 80 dB down (ripple 0.0001).
TEST_F(TProcessingDemoTest, DecimationKeepsWhatLayAboveTheNewBand75DbDown) {
  std::filesystem::remove(ProgramFolder() + "/bz.dat");
  auto& form = Make<TInterpolateDecimateForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(ProgramFolder() + "/bz.dat"));
  const TChartSeries& original = *form.SpectrumChart->Series(0);
  const TChartSeries& filtered = *form.SpectrumChart->Series(1);
  ASSERT_GT(filtered.Count(), 0);
  const double line = MaxIn(original, 90, 105);
  EXPECT_GT(line, -10);  // the 97 Hz line is there
  EXPECT_LT(MaxIn(filtered, 40, 1024), line - 75);
  EXPECT_LT(MaxIn(filtered, 90, 105), line - 75);

  // Both analyzers follow the dialog's settings; each edit moves its own file.
  form.SpectrumAnalyzer->SetLogType(ltAbsolute);
  form.SpectrumAnalyzer->ParamUpdate(nullptr);
  EXPECT_EQ(form.SpectrumAnalyzer1->LogType(), ltAbsolute);
  form.FilePositionEdit1->SetIntPosition(2048);
  EXPECT_EQ(form.SignalRead2->RecordPosition(), 2048);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// A disk that fills while the filtered signal is written (here: a file size limit below the 800 KB
// of "bz.dat"): the message names the file and the reason, and no partial file is left beside
// "bz.dat". (Tests running beside this one write "bz.dat" in the same folder, so only this
// process's files are looked at.)
TEST_F(TProcessingDemoTest, DecimationOnAFullDiskLeavesNoPartialFile) {
  const std::string partial = "bz.partial-" + std::to_string(QCoreApplication::applicationPid()) + "-";
  const auto partials = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder()))
      if (entry.path().filename().string().rfind(partial, 0) == 0) names.push_back(entry.path().string());
    return names;
  };
  ASSERT_EQ(partials(), std::vector<std::string>{});
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Make<TInterpolateDecimateForm>();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  ASSERT_EQ(Messages.size(), 1u);
  const std::string& message = Messages[0];
  EXPECT_EQ(message.rfind("SignalWrite1: Cannot write file \"" + ProgramFolder() + "/" + partial, 0), 0u) << message;
  EXPECT_NE(message.find(".dat\". File too large"), std::string::npos) << message;
  EXPECT_EQ(partials(), std::vector<std::string>{});
}

// The demo's file goes beside the program when that folder is writable, else in the cache folder.
TEST_F(TProcessingDemoTest, DecimationFileGoesToAWritableFolder) {
  const std::string cache = Folder() + "/cache";
  EnvOverride xdg("XDG_CACHE_HOME", cache.c_str());
  EXPECT_EQ(DemoOutputFile("bz.dat", Folder()), Folder() + "/bz.dat");
  const std::string fallback = DemoOutputFile("bz.dat", Folder() + "/missing");
  EXPECT_EQ(fallback.rfind(cache + "/", 0), 0u) << fallback;
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(fallback).parent_path()));
  // A cache folder that cannot be made: its path is a file.
  WriteFile(Folder() + "/file", "x");
  EnvOverride blocked("XDG_CACHE_HOME", (Folder() + "/file").c_str());
  try {
    DemoOutputFile("bz.dat", Folder() + "/missing");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()).rfind("Cannot create the folder " + Folder() + "/file", 0), 0u) << e.Message();
  }
}

// The demodulator and the edits agree from the start: the band 0.25 .. 0.5 of 2048 Hz, 512 to
// 1024 Hz, whose strongest line is the 615 Hz tone (the whole signal's is the 97 Hz fundamental).
// A new frequency keeps the bandwidth; a band that does not fit below 0.5 is not zoomed.
TEST_F(TProcessingDemoTest, ZoomSpectrumUsesTheEditedBandFromTheStart) {
  auto& form = Make<TDemodulatorForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(form.SG1->SubBandFrequency(), 0.25);
  EXPECT_EQ(form.SG1->SubBandWidth(), form.ZundraFloatEdit2->Position());
  const int factor = form.SG1->Factor();
  EXPECT_GT(factor, 1);
  form.ZundraFloatEdit1->SetPosition(0.2);
  EXPECT_EQ(form.SG1->SubBandFrequency(), 0.2);
  EXPECT_EQ(form.SG1->SubBandWidth(), 0.25);
  EXPECT_EQ(form.SG1->Factor(), factor);
  form.ZundraFloatEdit1->SetPosition(0.26);
  EXPECT_EQ(form.SG1->Factor(), 1);
  form.ZundraFloatEdit1->SetPosition(0.25);
  const TChartSeries& zoom = *form.SpectrumChart2->Series(0);
  ASSERT_GT(zoom.Count(), 0);
  EXPECT_NEAR(PeakX(zoom), 615, 2);
  EXPECT_NEAR(PeakX(*form.SpectrumChart3->Series(0)), 97, 2);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

TEST_F(TProcessingDemoTest, EnvelopeIsTheSignalDecimated64Times) {
  auto& form = Make<TEnvelopeDemoForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(form.SignalDecimator1->SamplingFrequency(), 2048.0 / 64);
  // Envelope factor 1 rectifies before the stages: the envelope of the last block lies above 0.
  const std::vector<double> envelope = RealOf(*form.SignalDecimator1->Data());
  ASSERT_FALSE(envelope.empty());
  EXPECT_GT(*std::min_element(envelope.begin(), envelope.end()), 0);
  EXPECT_GT(form.SpectrumChart->Series(0)->Count(), 0);
  EXPECT_EQ(form.SignalChart1->Series(0)->Count(), 13 * 1024);
}

// FractionalFIRImpulse samples the ideal low-pass of 30 taps, cut-off fc = 0.225 (the middle of the
// transition band), at t = g step - 14.5: h(t) = sin(2 pi fc t) / (pi t); trunc(30 / step) points.
TEST_F(TProcessingDemoTest, DiscreteSeriesDrawsTheOversampledImpulseResponse) {
  auto& form = Make<TDiscreteSeriesDemoForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const struct {
    double Step;
    int Points;
  } cases[] = {{1, 30}, {0.5, 60}, {0.25, 120}};
  for (const auto& c : cases) {
    form.StepEdit->SetPosition(c.Step);
    const TChartSeries& s = *form.Series1;
    ASSERT_EQ(s.Count(), c.Points) << c.Step;
    for (int g = 0; g < s.Count(); g += 7) {
      const double t = g * c.Step - 14.5;
      EXPECT_NEAR(s.XValues().Data()[g], g * c.Step, 1e-12);
      EXPECT_NEAR(s.YValues().Data()[g], std::sin(2 * Pi * 0.225 * t) / (Pi * t), 1e-9) << g;
    }
  }
  // The edit keeps the step within 0.1 .. 1.
  form.StepEdit->SetValue("0");
  EXPECT_EQ(form.StepEdit->Position(), 0.1);
  EXPECT_EQ(form.Series1->Count(), 300);
}

// A symmetric FIR filter has linear phase in its pass band: after unwrapping, the drawn phase has
// a constant slope there (below 0.25 of the Nyquist frequency, the first eighth of the points).
TEST_F(TProcessingDemoTest, PhaseDemoShowsALinearPhaseInThePassBand) {
  auto& form = Make<TPhaseDemoForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  for (int length : {60, 31}) {
    form.StepEdit->SetIntPosition(length);
    const auto& y = form.Series1->YValues().Data();
    ASSERT_GT(y.size(), 64u);
    const size_t band = y.size() / 10;
    for (size_t i = 2; i < band; ++i) EXPECT_NEAR(y[i] - 2 * y[i - 1] + y[i - 2], 0, 1e-6) << length << " " << i;
  }
  // The edits keep the length within 4 .. 64 and the zero padding power within 1 .. 10.
  form.StepEdit->SetValue("0");
  form.ZeroPaddEdit->SetValue("0");
  EXPECT_EQ(form.StepEdit->IntPosition(), 4);
  EXPECT_EQ(form.ZeroPaddEdit->IntPosition(), 1);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// The pass band shows the filter's linear phase, a delay of (n - 1) / 2 samples: -90 (n - 1) f
// degrees at f (1 = Nyquist), drawn as a line against the normalised frequency. The taps are the
// ideal low pass of cut-off 0.265 (sinc, no window); the references are scipy 1.10.1:
// numpy.degrees(numpy.unwrap(numpy.angle(H))) of signal.freqz(h, worN=N/2) with
// h = 0.265 sinc(0.265 (k - (n - 1) / 2)), k = 0 .. n - 1, N = 1024 (n = 60) and 512 (n = 31), the
// transform lengths of zero padding 16. Point i lies at f = i / (N / 2).
TEST_F(TProcessingDemoTest, PhaseDemoShowsTheLinearPhaseOfTheTaps) {
  auto& form = Make<TPhaseDemoForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_NE(dynamic_cast<TFastLineSeries*>(form.Series1), nullptr) << "a line, not stems";
  const struct {
    int Length;
    int Points;  // N / 2
    int Index;
    double Phase;
  } cases[] = {{60, 512, 26, -269.6484375}, {60, 512, 51, -528.92578125}, {60, 512, 102, -1057.8515625},
               {31, 256, 13, -137.109375},  {31, 256, 26, -274.21875},    {31, 256, 51, -537.890625}};
  for (const auto& c : cases) {
    form.StepEdit->SetIntPosition(c.Length);
    ASSERT_EQ(form.Series1->Count(), c.Points) << c.Length;
    EXPECT_NEAR(form.Series1->XValues().Data()[c.Index], static_cast<double>(c.Index) / c.Points, 1e-12);
    EXPECT_NEAR(form.Series1->YValues().Data()[c.Index], c.Phase, 1e-6) << c.Length << " " << c.Index;
    // The closed form at that frequency: -180 (n - 1) i / N.
    EXPECT_NEAR(form.Series1->YValues().Data()[c.Index], -90.0 * (c.Length - 1) * c.Index / c.Points, 1e-6);
  }
  EXPECT_EQ(form.SignalChart1->BottomAxis().Title().Caption, "Normalized frequency (1 = Nyquist)");
  EXPECT_EQ(form.SignalChart1->LeftAxis().Title().Caption, "Phase [degrees]");
}
