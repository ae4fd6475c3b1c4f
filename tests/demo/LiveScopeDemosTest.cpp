// The live analysis demos (cross spectrum, bicoherence, phase scope, Lissajous) on the fake wave
// device: the monitor signals carry what was recorded, each demo's analysis of known stereo input,
// their controls, the device's error line, and closing while the device streams. Ticks are driven by
// calling TimerTick with the window's timer off.
#include "tests/demo/DemoTestSupport.h"
#include "tests/demo/FakeSoundInput.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalIn.h"
#include "components/SignalTimer.h"
#include "components/WavorasDialogs.h"
#include "demo/LissajousScope.h"
#include "demo/OnLineBicoherence.h"
#include "demo/OnLineCoherence.h"
#include "demo/PhaseScope.h"
#include "platform/chart/ColorLine.h"
#include "platform/chart/PolarSeries.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// White noise in -8000 .. 8000, a fixed sequence per Seed (splitmix64 of the index).
double Noise(int64_t I, uint64_t Seed) {
  uint64_t z = static_cast<uint64_t>(I) + Seed * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z % 16001) - 8000;
}

// A tone of Cycles periods per Block samples, amplitude 10000, starting at Phase.
TFakeStereoInput::TWave Tone(double Cycles, int Block, double Phase) {
  return [=](int64_t I) { return std::round(10000 * std::cos(2 * Pi * Cycles * static_cast<double>(I) / Block + Phase)); };
}

// Angle difference B - A in degrees, folded into -180 .. 180.
double AngleStep(double A, double B) { return std::remainder(B - A, 360.0); }

class LiveScopeDemoTest : public TDemoTest {
protected:
  void TearDown() override { Main.reset(); }

  // The demo of ClassName opened with its timer off: the test gives the ticks.
  template <class F>
  F& OpenLive(const std::string& ClassName) {
    F& form = OpenDemo<F>(ClassName);
    form.SignalTimer1->SetEnabled(false);
    return form;
  }

  // The first tick opens the recorder on the fake input.
  static void StartRecording(TLiveDemoForm& Form) {
    Form.TimerTick();
    ASSERT_EQ(Form.DeviceError(), "");
    ASSERT_NE(TFakeWave::Input(), nullptr);
    DeliverDeviceMessages();
  }

  // What the monitor copies into a signal of N samples: the N recorded samples that end half a buffer
  // (Frames frames) before the device's position, the newest the device may still be filling.
  static std::vector<double> Monitored(const TFakeStereoInput& In, bool Left, int N, int BufferFrames) {
    const int64_t end = In.Frames() - BufferFrames / 2;
    std::vector<double> x;
    for (int64_t i = end - N; i < end; ++i) x.push_back(Left ? In.Left(i) : In.Right(i));
    return x;
  }

  TFakeSoundScope Sound;
};

// ---- Cross spectrum ----

TEST_F(LiveScopeDemoTest, CrossSpectrumMonitorsBothChannelsOfTheSameStretch) {
  auto& form = OpenLive<TOnLineCoherenceForm>("TOnLineCoherenceForm");
  StartRecording(form);
  TFakeStereoInput in([](int64_t i) { return Noise(i, 1); }, [](int64_t i) { return Noise(i, 2); });
  in.Record(2, form.SignalIn1->BufferSize());
  form.TimerTick();
  const int frames = form.SignalIn1->BufferSize() / 4;  // 16-bit stereo
  EXPECT_EQ(RealOf(*form.Signal1->Data()), Monitored(in, true, 2048, frames));
  EXPECT_EQ(RealOf(*form.Signal2->Data()), Monitored(in, false, 2048, frames));
  EXPECT_EQ(form.Signal1->SamplingFrequency(), 44100);
}

// A linear system y = (x[n] + x[n-1]) / 2 has coherence 1 at every frequency it passes (the
// magnitude-squared coherence of a noise-free LTI system, Bendat & Piersol); two independent noises
// have coherence that falls towards 0 as the average grows.
TEST_F(LiveScopeDemoTest, CrossSpectrumCoherenceOfLinearlyRelatedChannelsIsNearOne) {
  struct Case {
    const char* Name;
    TFakeStereoInput::TWave Right;
    double Low, High;  // limits of the mean coherence over the band
  };
  const Case cases[] = {
      {"linear", [](int64_t i) { return std::round((Noise(i, 1) + Noise(i - 1, 1)) / 2); }, 0.98, 1.0001},
      {"independent", [](int64_t i) { return Noise(i, 2); }, 0.0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto& form = OpenLive<TOnLineCoherenceForm>("TOnLineCoherenceForm");
    StartRecording(form);
    TFakeStereoInput in([](int64_t i) { return Noise(i, 1); }, c.Right);
    for (int tick = 0; tick < 16; ++tick) {
      in.Record(1, form.SignalIn1->BufferSize());
      form.TimerTick();
      ASSERT_EQ(form.DeviceError(), "");
    }
    const TVec* coherence = form.CrossAnalyzer->CrossAnalyzer()->Coherence();
    ASSERT_GT(coherence->Length(), 500);
    // The band from 1% to 80% of the Nyquist frequency: the filter's zero at the Nyquist frequency
    // leaves the top with little output.
    const int first = coherence->Length() / 100, last = coherence->Length() * 8 / 10;
    double sum = 0;
    for (int k = first; k < last; ++k) sum += coherence->Values()[k];
    const double mean = sum / (last - first);
    EXPECT_GE(mean, c.Low);
    EXPECT_LE(mean, c.High);
    EXPECT_GT(form.SpectrumChart->Series(0)->Count(), 0);
  }
}

TEST_F(LiveScopeDemoTest, CrossSpectrumListAndEditorWindowShowTheSameView) {
  auto& form = OpenLive<TOnLineCoherenceForm>("TOnLineCoherenceForm");
  EXPECT_EQ(form.SpectrumBox->currentText(), "Input spectrum");
  EXPECT_EQ(form.SpectrumChart->Title().Text, "Input spectrum");

  form.SpectrumBox->setCurrentIndex(3);
  EXPECT_EQ(form.CrossAnalyzer->CrossAnalyzer()->Transform(), ctCoherence);
  EXPECT_EQ(form.SpectrumChart->Title().Text, "Coherence");  // the view's name spelled right

  // The editor window changes the view and reports a parameter update: the list follows.
  form.CrossAnalyzer->CrossAnalyzer()->SetCrossTransform(ctTransferFunction);
  form.CrossAnalyzer->ParamUpdate(nullptr);
  EXPECT_EQ(form.SpectrumBox->currentIndex(), 4);
  EXPECT_EQ(form.SpectrumChart->Title().Text, "Transfer function");

  // "Spectrum" opens the cross analyzer's editor window, modeless.
  form.SpectrumEditButton->click();
  ASSERT_NE(form.CrossSpectrumAnalyzerDialog->EditorForm(), nullptr);
  EXPECT_EQ(form.CrossSpectrumAnalyzerDialog->EditorForm()->ClassName(), "TCrossSpectrumAnaForm");
}

// ---- Bicoherence ----

TEST_F(LiveScopeDemoTest, BicoherenceFrequencyMovesAnalyzerLineAndTitle) {
  auto& form = OpenLive<TOnLineBicoherenceForm>("TOnLineBicoherenceForm");
  EXPECT_EQ(form.SpectrumChart1->Title().Text, "Bicoherence of frequency: 20 Hz");
  EXPECT_EQ(form.BiSpectrumAnalyzer->BiAnalyzer()->Frequency(), 20);
  EXPECT_EQ(form.FreqLine->Value(), 20);
  EXPECT_EQ(form.BiSpectrumAnalyzer->BiAnalyzer()->Lines()->Length(), 100);
  EXPECT_EQ(form.BiSpectrumAnalyzer->BiAnalyzer()->Lines()->Values()[99], 1010);

  form.FreqEdit->SetPosition(130);
  EXPECT_EQ(form.BiSpectrumAnalyzer->BiAnalyzer()->Frequency(), 130);
  EXPECT_EQ(form.FreqLine->Value(), 130);
  EXPECT_EQ(form.SpectrumChart1->Title().Text, "Bicoherence of frequency: 130 Hz");
}

TEST_F(LiveScopeDemoTest, BicoherenceMonitorsTheChosenChannelAndDrawsBothCharts) {
  auto& form = OpenLive<TOnLineBicoherenceForm>("TOnLineBicoherenceForm");
  StartRecording(form);
  TFakeStereoInput in(Tone(41.5, 1024, 0.3), [](int64_t i) { return Noise(i, 3); });
  const int frames = form.SignalIn1->BufferSize() / 4;
  for (int tick = 0; tick < 3; ++tick) {
    in.Record(1, form.SignalIn1->BufferSize());
    form.TimerTick();
  }
  EXPECT_EQ(form.DeviceError(), "");
  EXPECT_EQ(RealOf(*form.Signal1->Data()), Monitored(in, true, 1024, frames));
  EXPECT_GT(form.SpectrumChart->Series(0)->Count(), 0);
  EXPECT_GT(form.SpectrumChart1->Series(0)->Count(), 0);

  form.ChannelBox->setCurrentIndex(1);  // restarts the averaging
  EXPECT_EQ(form.BiSpectrumAnalyzer->Averaged(), 0);
  in.Record(1, form.SignalIn1->BufferSize());
  form.TimerTick();
  EXPECT_EQ(RealOf(*form.Signal1->Data()), Monitored(in, false, 1024, frames));
}

// ---- Phase scope ----

// The analytic signal of A cos(w n + p) is A e^{j(w n + p)}: with a whole number k of periods in the
// block its phase advances by 360 k / N degrees per sample and its magnitude is constant, so the
// normalised radius is 1 (closed form of the Hilbert transform of a periodic tone).
TEST_F(LiveScopeDemoTest, PhaseScopeShowsTheAnalyticSignalOfEachChannel) {
  auto& form = OpenLive<TPhaseScopeForm>("TPhaseScopeForm");
  StartRecording(form);
  TFakeStereoInput in(Tone(37, 1024, 0.4), Tone(100, 1024, -1.1));
  in.Record(2, form.SignalIn1->BufferSize());
  form.TimerTick();
  ASSERT_EQ(form.DeviceError(), "");
  struct Channel {
    TPolarSeries* Series;
    double Cycles;
  };
  for (const Channel& c : {Channel{form.LeftPhaseSeries, 37}, Channel{form.RightPhaseSeries, 100}}) {
    SCOPED_TRACE(c.Cycles);
    ASSERT_EQ(c.Series->Count(), 819);  // trunc(0.8 x 1024) values from trunc(0.01 x 1024) on
    double radiusError = 0, stepError = 0;
    for (int i = 0; i < c.Series->Count(); ++i) {
      radiusError = std::max(radiusError, std::abs(c.Series->YValue(i) - 1));
      if (i > 0)
        stepError = std::max(stepError, std::abs(AngleStep(c.Series->XValue(i - 1), c.Series->XValue(i)) -
                                                 360 * c.Cycles / 1024));
    }
    EXPECT_LT(radiusError, 1e-2);  // 16-bit rounding of the tone leaves about 1e-4
    EXPECT_LT(stepError, 0.5);     // degrees; about 0.005 seen
  }
  EXPECT_EQ(form.SignalChart1->Title().Text, "Time signal - Left channel");
  EXPECT_EQ(form.SignalChart1->Signals()->Items(0)->Input(), form.Signal1);
  EXPECT_GT(form.SignalChart1->Series(0)->Count(), 0);

  form.ChannelBox->setCurrentIndex(1);
  form.TimerTick();
  EXPECT_EQ(form.SignalChart1->Title().Text, "Time signal - Right channel");
  EXPECT_EQ(form.SignalChart1->Signals()->Items(0)->Input(), form.Signal2);
}

// ---- Lissajous ----

// z = right + j left turned by 45 degrees: left = right lies on the 45 degree line and turns to 90
// (or -90), left = -right on the 135 degree line and turns to 180 (or 0).
TEST_F(LiveScopeDemoTest, LissajousOfEqualChannelsIsVerticalOfOppositeOnesHorizontal) {
  struct Case {
    const char* Name;
    double Sign;   // right = Sign x left
    double Angle;  // the line's angle, modulo 180 degrees
  };
  for (const Case c : {Case{"mono", 1, 90}, Case{"opposite", -1, 0}}) {
    SCOPED_TRACE(c.Name);
    auto& form = OpenLive<TLissajousScopeForm>("TLissajousScopeForm");
    StartRecording(form);
    TFakeStereoInput in([](int64_t i) { return Noise(i, 4); }, [&c](int64_t i) { return c.Sign * Noise(i, 4); });
    in.Record(1, form.SignalIn1->BufferSize());
    form.TimerTick();
    TPolarSeries* s = form.PhaseSeries;
    ASSERT_EQ(s->Count(), 1000);
    double largest = 0, off = 0;
    for (int i = 0; i < s->Count(); ++i) {
      largest = std::max(largest, s->YValue(i));
      if (s->YValue(i) > 0) off = std::max(off, std::abs(std::remainder(s->XValue(i) - c.Angle, 180.0)));
    }
    EXPECT_NEAR(largest, 1, 1e-12);
    EXPECT_LT(off, 1e-9);
  }
}

TEST_F(LiveScopeDemoTest, LissajousSamplesBoxSetsTheBlockLength) {
  auto& form = OpenLive<TLissajousScopeForm>("TLissajousScopeForm");
  EXPECT_EQ(form.SamplesBox->currentText(), "1000");
  StartRecording(form);
  form.SamplesBox->setCurrentText("4000");
  EXPECT_EQ(form.Signal1->Length(), 4000);
  EXPECT_EQ(form.Signal2->Length(), 4000);
  TFakeStereoInput in([](int64_t i) { return Noise(i, 5); }, [](int64_t i) { return Noise(i, 6); });
  in.Record(2, form.SignalIn1->BufferSize());
  form.TimerTick();
  const int frames = form.SignalIn1->BufferSize() / 4;
  EXPECT_EQ(RealOf(*form.Signal1->Data()), Monitored(in, true, 4000, frames));
  EXPECT_EQ(form.PhaseSeries->Count(), 4000);
}

// A silent block (nothing recorded yet) has largest magnitude 0: its points stay at the origin
// instead of becoming 0/0 and vanishing.
TEST_F(LiveScopeDemoTest, LissajousOfSilenceDrawsItsPointsAtTheOrigin) {
  auto& form = OpenLive<TLissajousScopeForm>("TLissajousScopeForm");
  StartRecording(form);
  form.TimerTick();
  ASSERT_EQ(form.PhaseSeries->Count(), 1000);
  EXPECT_EQ(form.PhaseSeries->YValues().MaxValue(), 0);
}

// ---- All four ----

const char* const LiveScopeDemos[] = {"TOnLineCoherenceForm", "TOnLineBicoherenceForm", "TPhaseScopeForm",
                                      "TLissajousScopeForm"};

TEST_F(LiveScopeDemoTest, WithoutADeviceTheErrorShowsInTheWindowAndTheNextTickRetries) {
  for (const char* name : LiveScopeDemos) {
    SCOPED_TRACE(name);
    FakeWaveSetup().OpenResult = wrAllocated;
    auto& form = OpenLive<TLiveDemoForm>(name);
    form.TimerTick();
    EXPECT_EQ(form.DeviceError(), WaveInErrorText(wrAllocated));
    EXPECT_TRUE(form.DeviceLabel->isVisibleTo(&form));
    EXPECT_EQ(Messages, std::vector<std::string>{});  // in the window, not in a message box
    EXPECT_TRUE(form.isEnabled());

    FakeWaveSetup().OpenResult = 0;
    form.TimerTick();
    EXPECT_EQ(form.DeviceError(), "");
    EXPECT_FALSE(form.DeviceLabel->isVisibleTo(&form));
  }
}

// Closing while the timer runs and the recorder streams: the device closes with the window and no
// tick reaches the window afterwards. The timer's ticks and the device's messages wait in a queue of
// our own while the test runs (Qt's event queue hands them over through locks that ThreadSanitizer
// cannot see).
TEST_F(LiveScopeDemoTest, ClosingWhileStreamingLeavesNoDeviceNorTickThreads) {
  for (const char* name : LiveScopeDemos) {
    SCOPED_TRACE(name);
    auto& form = OpenDemo<TLiveDemoForm>(name);
    QPointer<TForm> window = &form;
    ASSERT_TRUE(form.SignalTimer1->Enabled());
    const TMainThreadCalls calls;
    form.TimerTick();
    TFakeStereoInput in([](int64_t i) { return Noise(i, 7); }, [](int64_t i) { return Noise(i, 8); });
    in.Record(1, RecorderOf(form)->BufferSize());
    ASSERT_TRUE(TFakeWave::Input() && TFakeWave::Input()->Started());
    // The timer's own ticks run for a while, queued from its thread, at least until one has shown
    // the recording (a loaded machine may hold the timer's thread back; ten seconds at the most).
    TVec* monitored = static_cast<TSignal*>(form.FindComponent("Signal1"))->Data();
    auto shown = [&] { return monitored->Max() - monitored->Min() > 0; };
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 150 || (!shown() && running.elapsed() < 10000)) CheckSynchronize(10);
    EXPECT_TRUE(shown());  // a tick showed the recording

    Main->SelectNode(0);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(TFakeWave::Input(), nullptr);
    DeliverDeviceMessages();  // late device messages and ticks find nothing
  }
}

}  // namespace
