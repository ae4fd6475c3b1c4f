// The signal processing demos: each computes on the demo signal and shows what its description
// promises. The windows are made directly; the all-demos test opens them from the tree.
#include "tests/demo/DemoTestSupport.h"

#include "demo/Demodulator.h"
#include "demo/DiscreteSeriesDemo.h"
#include "demo/EnvelopeDemo.h"
#include "demo/GeneratorDemo.h"
#include "demo/InterpolateDecimate.h"
#include "demo/PhaseDemo.h"
#include "demo/RichEdit.h"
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
// of "bz.dat"): the message names "bz.dat" and the reason. Written in place of an earlier "bz.dat",
// that file stays as it was and the values written are kept in the one hidden file beside it that
// the message names, which reads as a ".dat" file; a new "bz.dat" keeps them under its name.
// (Tests running beside this one write "bz.dat" in the same folder, so only this process's files
// are looked at.)
TEST_F(TProcessingDemoTest, DecimationOnAFullDiskNamesWhereTheValuesAre) {
  const std::string partial = ".bz.dat.partial-" + std::to_string(QCoreApplication::applicationPid()) + "-";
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
  const std::string name = ProgramFolder() + "/bz.dat";
  const std::vector<std::string> kept = partials();
  ASSERT_LE(kept.size(), 1u);
  if (kept.empty()) {
    EXPECT_EQ(message, "SignalWrite1: Cannot write file \"" + name + "\". File too large");
    return;
  }
  EXPECT_EQ(message, "SignalWrite1: Cannot write file \"" + name + "\". File too large; \"" + name +
                         "\" stays as it was, and the values written are kept in \"" + kept[0] + "\"");
  TSignalRead reader(nullptr);
  reader.SetFileName(kept[0]);
  reader.OpenFile();
  EXPECT_GT(reader.RecordLength(), 1000);
  reader.CloseFile();
  std::filesystem::remove(kept[0]);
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

// The demo signal (2048 Hz) is amplitude modulated at 20 Hz. Decimating 32 times (to 64 Hz, whose
// half band reaches 32 Hz) keeps that modulation, and the rectified signal's largest line after
// DC is the modulation frequency; the text states the factor and the rates.
TEST_F(TProcessingDemoTest, EnvelopeShowsTheModulationAsItsLargestLine) {
  auto& form = Make<TEnvelopeDemoForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_EQ(form.SignalDecimator1->SamplingFrequency(), 2048.0 / 32);
  // Envelope factor 1 rectifies before the stages: the envelope of the last block lies above 0.
  const std::vector<double> envelope = RealOf(*form.SignalDecimator1->Data());
  ASSERT_FALSE(envelope.empty());
  EXPECT_GT(*std::min_element(envelope.begin(), envelope.end()), 0);
  const TChartSeries& spectrum = *form.SpectrumChart->Series(0);
  ASSERT_GT(spectrum.Count(), 0);
  EXPECT_NEAR(spectrum.XValues().MaxValue(), 32, 0.5);
  // Above the few lines that DC and the window leave at the bottom of the band.
  double peak = 1, top = -INFINITY;
  for (int i = 0; i < spectrum.Count(); ++i)
    if (spectrum.XValue(i) > 2 && spectrum.YValue(i) > top) top = spectrum.YValue(i), peak = spectrum.XValue(i);
  EXPECT_NEAR(peak, 20, 0.5);
  EXPECT_EQ(form.SignalChart1->Series(0)->Count(), 13 * 1024);
  const std::string text = form.RichEdit1->toPlainText().toStdString();
  for (const char* said : {"reduced by 32 times", "from 2048 Hz to 64 Hz", "modulated at 20 Hz"})
    EXPECT_NE(text.find(said), std::string::npos) << said;
}

// Every number of the text is what the chain computes. The demo signal is sampled at 2048 Hz; the
// last decimating stage runs at 2048 / 16 = 128 Hz with the band edges 0.45 and 0.55 of its 64 Hz
// half band: pass band to 28.8 Hz (the cutoff), stop band from 35.2 Hz, a 6.4 Hz transition, below
// 1% of the 1024 Hz band. One FIR filter meeting those figures: scipy 1.10.1
// signal.kaiserord(80, 6.4 / 1024) gives 1607 taps, the equiripple estimate
// (-20 log10(1e-4) - 13) / (14.6 * 6.4 / 2048) + 1 about 1470: more than 1400 either way.
TEST_F(TProcessingDemoTest, DecimationTextStatesWhatTheDemoComputes) {
  auto& form = Make<TInterpolateDecimateForm>();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  const double fs = form.SignalRead2->SamplingFrequency();
  EXPECT_EQ(fs, 2048);
  EXPECT_EQ(form.SignalDecimator1->Factor(), 32);
  EXPECT_EQ(form.SignalInterpolator1->Factor(), 32);
  const double half = fs / 32;  // the last stage's half band
  EXPECT_DOUBLE_EQ(0.45 * half, 28.8);
  EXPECT_DOUBLE_EQ(0.55 * half, 35.2);
  EXPECT_LT(0.1 * half / (fs / 2), 0.01);
  EXPECT_EQ(form.SignalDecimator1->WideFilter()->Length(), 15);
  EXPECT_EQ(form.SignalDecimator1->SharpFilter()->Length(), 91);
  const std::string text = form.RichEdit1->toPlainText().toStdString();
  for (const char* said : {"sampled at 2048 Hz", "decimated 32 times and interpolated 32 times", "up to 28.8 Hz",
                           "from 35.2 Hz on attenuates by 80 dB", "only 6.4 Hz", "less than 1%", "20 Hz line",
                           "more than 1400 taps", "with 15 and 91 taps", "130 dB"})
    EXPECT_NE(text.find(said), std::string::npos) << said;
  for (const char* gone : {"73 Hz", "4666", "3 Hz", "3600"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  // In the pass band the two spectra match: the 20 Hz line within 0.5 dB.
  const TChartSeries& original = *form.SpectrumChart->Series(0);
  const TChartSeries& filtered = *form.SpectrumChart->Series(1);
  const double line = MaxIn(original, 19, 21);
  EXPECT_GT(line, MaxIn(original, 5, 15) + 20);  // a line, not noise
  EXPECT_NEAR(MaxIn(filtered, 19, 21), line, 0.5);
  // The stop band: the 97 Hz line more than 80 dB down. Each interpolating stage doubles the rate to
  // 128, 256, 512 and 1024 Hz and leaves an image of the 20 Hz line at 20 Hz on either side of its
  // input rate, in its stop band (designed for 80 dB): all of them more than 70 dB below the line.
  EXPECT_LT(MaxIn(filtered, 90, 100), MaxIn(original, 90, 105) - 80);
  EXPECT_LT(MaxIn(filtered, 45, 1024), line - 70);
  for (double image : {108.0, 148.0, 236.0, 276.0, 492.0, 532.0, 1004.0})
    EXPECT_GT(MaxIn(filtered, image - 2, image + 2), MaxIn(filtered, image + 8, image + 12)) << image;
  for (const char* said : {"more than 80 dB lower", "20 Hz on either side of 128, 256, 512 and 1024 Hz",
                           "more than 70 dB below it"})
    EXPECT_NE(text.find(said), std::string::npos) << said;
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
