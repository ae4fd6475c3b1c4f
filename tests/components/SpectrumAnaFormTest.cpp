// The spectrum, cross-spectrum and bispectrum editor windows offscreen: every control loaded from a
// configured analyzer and pushed back, the dependent controls, band lines edited through the line
// list, Cancel, two windows at once, refused settings, and pictures of every page.
#include "components/BiSpectrumAna.h"
#include "components/CrossSpectrumAna.h"
#include "components/SpectrumAna.h"
#include "components/WavorasDialogs.h"
#include "componentbase/ZundraComCtrls.h"
#include "core/ScalarMath.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MessageLine.h"
#include "tests/components/AnalyzerFixture.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Saves the whole component through SaveToStream and returns the bytes as a string, so two calls
// can be compared for any change at all: every setting and every band line. The tests use it to
// show that opening a window writes nothing and that Cancel puts everything back.
std::string Published(TZundraComponent& C) {
  TMemoryStream m;
  C.SaveToStream(m);
  return Contents(m);
}

// What a control shows: a list its item's text ("" without one), a check box "on" or "off", a
// numeric edit its text.
std::string Shown(QWidget* W) {
  // The casts are tried in this order, and the first that fits decides. A list with no current
  // item (index -1) gives "" through currentText. A widget of none of the three kinds fails the
  // test and gives "".
  if (auto* box = dynamic_cast<QComboBox*>(W)) return box->currentText().toStdString();
  if (auto* check = dynamic_cast<QCheckBox*>(W)) return check->isChecked() ? "on" : "off";
  if (auto* edit = dynamic_cast<TZundraFloatEdit*>(W)) return edit->text().trimmed().toStdString();
  ADD_FAILURE() << "no control";
  return {};
}

// selectAll first, so the keys replace the edit's text instead of adding to it. Edit must be a
// TZundraFloatEdit. Without a Return the tests treat the number as not finished, and the analyzer
// keeps its earlier value.
void Type(QWidget* Edit, const std::string& Text) {
  dynamic_cast<TZundraFloatEdit*>(Edit)->selectAll();
  QTest::keyClicks(Edit, QString::fromStdString(Text));
}

// The Return finishes the number. With Live on it is then stored and pushed; with Live off it is
// stored without a push.
void Enter(QWidget* Edit, const std::string& Text) {
  Type(Edit, Text);
  QTest::keyClick(Edit, Qt::Key_Return);
}

// Changes a control as a user would: a list to the item with the text Value, a check box to
// Value "on"/"off", a numeric edit by typing Value and Enter.
void Change(QWidget* W, const std::string& Value) {
  // findText needs the item's exact text. ASSERT_GE ends only this helper, so a missing item is
  // reported under the caller's SCOPED_TRACE and the caller goes on.
  if (auto* box = dynamic_cast<QComboBox*>(W)) {
    const int item = box->findText(QString::fromStdString(Value));
    ASSERT_GE(item, 0) << Value;
    box->setCurrentIndex(item);
  } else if (auto* check = dynamic_cast<QCheckBox*>(W)) {
    // setChecked emits nothing when the box already has that state. Each check-box row in the
    // tables therefore moves to the opposite of its Loaded value, so that a change and a push
    // happen.
    check->setChecked(Value == "on");
  } else {
    Enter(W, Value);
  }
}

// Starts from the default seams and replaces only the message box. Each text is recorded and
// answered with OK, so a test can assert that no box appeared or which text it showed. Shown is
// captured by reference and must outlive every use of the returned seams.
TDialogSeams MessagesInto(std::vector<std::string>& Shown) {
  TDialogSeams seams = DialogSeams();
  seams.MessageBox = [&Shown](const TMessageBoxRequest& R) {
    Shown.push_back(R.Text);
    return int(mrOk);
  };
  return seams;
}

// A spectrum analyzer with no setting at its default.
void Configure(TSpectrumAnalyzer& A) {
  // The values set here are the Loaded column of SharedControls and SpectrumControls. For example,
  // smBurg shows as "Burg", SetAROrder(12) as "12" and SetLogSpan(ls90) as "90".
  A.SetMethod(smBurg);
  A.SetSpectrumType(spPower);
  A.SetIntegration(inOnce);
  A.SetAROrder(12);
  A.SetZeroPadding(16);
  A.SetScaleFactor(2.5);
  A.CZT()->SetStartFrequency(0.125);
  A.CZT()->SetStopFrequency(0.375);
  A.CZT()->SetFrequencyStep(0.25);
  A.SetDCDump(false);
  A.SetLogarithmic(true);
  A.SetConjExtend(true);
  A.SetConjFlip(false);
  A.SetLogSpan(ls90);
  A.SetLogType(ltRelative);
  A.SetWindowType(wtKaiser);
  A.SetSidelobeAtt(60);
  // avExponentInf enables ExpDecayBox and disables AveragesEdit and StdDevBox. This is why
  // CheckControls enables each control before changing it.
  A.SetAveraging(avExponentInf);
  A.SetExpDecay(7);
  A.SetAverages(12);
  A.SetCalcStdDev(true);
  // p refers to the peaks analyzer that A holds. The Peaks settings below go through it, and
  // SetHarmonics between them is A's own.
  TSpectrumPeaksAnalyzer& p = *A.Peaks();
  p.SetTraceMethod(ptAmpltHarmonics);
  p.SetLargestCount(4);
  A.SetHarmonics(6);
  p.Interpolation()->SetMethod(imNumeric);
  p.Interpolation()->SetPrecision(ip4);
  p.Interpolation()->SetHarmonics(true);
  p.SetBandwidthL(100);
  p.SetBandwidthH(2000);
  p.SetUseFullBandwidth(false);
  p.SetTraceInterval(12.5);
  p.SetOrderFrequency(50);
  p.SetOrderTracing(otLargest);
  p.SetOrderPeakNumber(3);
  A.CZT()->SetStartRadius(0.5);
  A.CZT()->SetStopRadius(0.75);
  A.SetPhaseMode(pmPhaseDelay);
  A.SetPhaseUnits(puRad);
  A.SetPhaseRange(prZeroTwoPi);
  A.SetRunningPhase(rpPartial);
  A.SetUnwrapPhase(true);
}

// One row of the control tables: the control, what Configure makes it show, a value to change it
// to, and the analyzer's setting read back as a number with the value that change stores.
struct TControlCase {
  // Control is an objectName that findChild looks up. Stored is compared as a double, so
  // enumerations compare by their value and check boxes by 1 for on and 0 for off.
  const char* Control;
  std::string Loaded;
  std::string NewValue;
  std::function<double(TSpectrumAnalyzer&)> Setting;
  double Stored;
};

using S = TSpectrumAnalyzer;
// Calls a const getter of A's peaks analyzer through a pointer to member. For example, Peak(A,
// &TSpectrumPeaksAnalyzer::BandwidthL) gives 100 after Configure and 150 after BandwidthLEdit is
// changed.
double Peak(S& A, double (TSpectrumPeaksAnalyzer::*Get)() const) { return (A.Peaks()->*Get)(); }

// The controls all three windows share (the bispectrum window has no "Logarithmic"), then those of
// the spectrum window only.
const std::vector<TControlCase> SharedControls = {
    {"ZeroPaddingBox", "16", "64", [](S& A) { return A.ZeroPadding(); }, 64},
    {"RemoveDCBox", "off", "on", [](S& A) { return A.DCDump(); }, 1},
    {"ConjugateExtendBox", "on", "off", [](S& A) { return A.ConjExtend(); }, 0},
    {"FlipBox", "off", "on", [](S& A) { return A.ConjFlip(); }, 1},
    {"WindowBox", "Kaiser", "Chebyshev", [](S& A) { return A.Window(); }, wtChebyshev},
    {"SidelobeAttBox", "60", "75", [](S& A) { return A.SidelobeAtt(); }, 75},
    {"ExpDecayBox", "7", "9", [](S& A) { return A.ExpDecay(); }, 9},
    {"AveragesEdit", "12", "25", [](S& A) { return A.Averages(); }, 25},
    {"AveragingTypeBox", "Exponential infinite", "Linear finite", [](S& A) { return A.Averaging(); }, avLinear},
    {"PeakTraceBox", "Amplt harmonics", "Freq harmonics", [](S& A) { return A.Peaks()->TraceMethod(); }, ptFreqHarmonics},
    {"LargestEdit", "4", "17", [](S& A) { return A.Peaks()->LargestCount(); }, 17},
    {"HarmonicsEdit", "6", "11", [](S& A) { return A.Harmonics(); }, 11},
    {"BandwidthLEdit", "100", "150", [](S& A) { return Peak(A, &TSpectrumPeaksAnalyzer::BandwidthL); }, 150},
    {"BandwidthHEdit", "2000", "2500", [](S& A) { return Peak(A, &TSpectrumPeaksAnalyzer::BandwidthH); }, 2500},
    {"FullBWBox", "off", "on", [](S& A) { return A.Peaks()->UseFullBandwidth(); }, 1},
    {"TraceIntervalEdit", "12.5", "33.25", [](S& A) { return A.Peaks()->TraceInterval(); }, 33.25},
    {"OrderEdit", "50", "60", [](S& A) { return A.Peaks()->OrderFrequency(); }, 60},
    {"OrderTracingEdit", "Largest peak", "N'th peak", [](S& A) { return A.Peaks()->OrderTracing(); }, otNthPeak},
    {"OrderPeakNumber", "3", "8", [](S& A) { return A.Peaks()->OrderPeakNumber(); }, 8},
    {"OrderActiveBox", "off", "on", [](S& A) { return A.Peaks()->OrderActive(); }, 1},
};

// Only the spectrum window has these names. The cross-spectrum window shows that it has no
// MethodsBox, AROrderEdit or PhaseModeBox, and the bispectrum window has no MethodsBox,
// LogarithmicBox or ScaleFactorEdit.
const std::vector<TControlCase> SpectrumControls = {
    {"MethodsBox", "Burg", "Modified Cov", [](S& A) { return A.Method(); }, smMCov},
    {"SpectrumTypeBox", "Power", "PeakPeak", [](S& A) { return A.SpectrumType(); }, spPeakPeak},
    {"IntegrationBox", "Integrate once", "Differentiate twice", [](S& A) { return A.Integration(); }, diffTwice},
    {"AROrderEdit", "12", "30", [](S& A) { return A.AROrder(); }, 30},
    {"ScaleFactorEdit", "2.5", "4.75", [](S& A) { return A.ScaleFactor(); }, 4.75},
    {"CZTStepEdit", "0.25", "0.5", [](S& A) { return A.CZT()->FrequencyStep(); }, 0.5},
    {"LogarithmicBox", "on", "off", [](S& A) { return A.Logarithmic(); }, 0},
    {"LogSpanBox", "90", "350", [](S& A) { return A.LogSpan(); }, ls350},
    {"LogScaleBox", "Relative", "Absolute", [](S& A) { return A.LogType(); }, ltAbsolute},
    {"StdDevBox", "on", "off", [](S& A) { return A.CalcStdDev(); }, 0},
    {"InterpolationBox", "Numeric", "Jain", [](S& A) { return A.Peaks()->Interpolation()->Method(); }, imJain},
    {"InterpolationPrecisionBox", "4", "8", [](S& A) { return A.Peaks()->Interpolation()->Precision(); }, ip8},
    {"TracedHarmonicsBox", "on", "off", [](S& A) { return A.Peaks()->Interpolation()->Harmonics(); }, 0},
    {"CZTRStartEdit", "0.5", "0.25", [](S& A) { return A.CZT()->StartRadius(); }, 0.25},
    {"CZTRStopEdit", "0.75", "0.875", [](S& A) { return A.CZT()->StopRadius(); }, 0.875},
    {"PhaseModeBox", "Phase delay", "Default", [](S& A) { return A.PhaseMode(); }, pm360},
    {"PhaseUnitsBox", "Radians", "Degrees", [](S& A) { return A.PhaseUnits(); }, puDeg},
    {"PhaseRangeBox", "0 ... 2*Pi", "-Pi ... +Pi", [](S& A) { return A.PhaseRange(); }, prPiPi},
    {"RunningPhaseBox", "Partial", "Integer lag", [](S& A) { return A.RunningPhase(); }, rpIntegerLag},
    {"UnwrapPhaseBox", "on", "off", [](S& A) { return A.UnwrapPhase(); }, 0},
};

// Analyzers of the three kinds, each with a dialog; pushes are counted.
class SpectrumAnaFormTest : public ::testing::Test {
protected:
  // Counts each OnParameterUpdate of all three analyzers in Pushes. This lets a test tell a push
  // apart from a change that was only stored. The refusal test replaces Ana's handler, and from
  // then on its pushes are not counted.
  SpectrumAnaFormTest() {
    for (TSpectrumAnalyzer* a : {static_cast<TSpectrumAnalyzer*>(Ana), static_cast<TSpectrumAnalyzer*>(Cross),
                                 static_cast<TSpectrumAnalyzer*>(Bi)})
      a->OnParameterUpdate = [this](TObject*) { ++Pushes; };
  }

  // The dialog is created with Owner as its owner. Execute(false) returns with the window still
  // open for the test to drive. The form comes back through dynamic_cast, so it is nullptr if the
  // dialog's form is not a TSpectrumEditorForm. Live decides whether a finished change pushes at
  // once.
  template <class D, class A>
  TSpectrumEditorForm* Open(A* Analyzer, bool Live = false) {
    auto* d = new D(&Owner);
    d->SetSource(Analyzer);
    d->SetShowLive(Live);
    d->Execute(false);
    return dynamic_cast<TSpectrumEditorForm*>(d->EditorForm());
  }
  // The spectrum analyzer's window, the one most tests use.
  TSpectrumEditorForm* OpenAna(bool Live = false) { return Open<TSpectrumAnalyzerDialog>(Ana, Live); }

  // findChild searches by objectName through all descendants. EXPECT rather than ASSERT lets a
  // table loop go on, naming every control that is missing.
  static QWidget* Control(TSpectrumEditorForm* W, const char* Name) {
    QWidget* c = W->findChild<QWidget*>(Name);
    EXPECT_NE(c, nullptr) << Name;
    return c;
  }

  // Each control of Cases shows its loaded value; changed (enabled first, as a user would find it
  // after choosing what enables it), it stores its value in A and pushes (Live on).
  void CheckControls(TSpectrumEditorForm* W, TSpectrumAnalyzer& A, const std::vector<TControlCase>& Cases) {
    // All loaded values are checked before any change, because changing one control can enable,
    // disable or alter others. Reading them first compares each one with the state just loaded.
    for (const TControlCase& c : Cases) EXPECT_EQ(Shown(Control(W, c.Control)), c.Loaded) << c.Control;
    for (const TControlCase& c : Cases) {
      SCOPED_TRACE(c.Control);
      const int before = Pushes;
      // Configure's choices leave some controls disabled, for example AveragesEdit under
      // avExponentInf. Enabling the control first lets the change reach it as a user's would once
      // the control that enables it had been chosen.
      Control(W, c.Control)->setEnabled(true);
      Change(Control(W, c.Control), c.NewValue);
      // The setting is read from A after each single change. For example, WindowBox set to
      // "Chebyshev" must leave A.Window() equal to wtChebyshev.
      EXPECT_DOUBLE_EQ(c.Setting(A), c.Stored);
      // Greater than, not equal: the test asks only that each change pushes at least once.
      EXPECT_GT(Pushes, before);
    }
  }

  // A template "Bands" with Lines, made current.
  static void SetBands(TSpectrumAnalyzer& A, const std::vector<TBandRecord>& Lines) {
    // Adds the template "Bands" and its lines, then Consolidate. The tests then read the lines
    // through Bands()->Items, and Template()->Count() counts them.
    A.Bands()->AddTemplate("Bands");
    for (const TBandRecord& b : Lines) A.Bands()->Template()->Add(b);
    A.Bands()->Consolidate();
  }

  // Owner is declared first, so it exists when the three analyzers below are built with &Owner.
  // They belong to it, as do the dialogs Open creates.
  TComponent Owner{nullptr};
  TSpectrumAnalyzer* Ana = new TSpectrumAnalyzer(&Owner);
  TCrossSpectrumAnalyzer* Cross = new TCrossSpectrumAnalyzer(&Owner);
  TBiSpectrumAnalyzer* Bi = new TBiSpectrumAnalyzer(&Owner);
  // Set to 0 for each test. It is raised only by the handlers set in the constructor.
  int Pushes = 0;
};

}  // namespace

// ---- Every control: loaded, then pushed back ----

TEST_F(SpectrumAnaFormTest, EveryControlLoadsItsSettingAndPushesItsChangeWhileLive) {
  Configure(*Ana);
  // OrderActive is set off, so that OrderActiveBox loads "off" and its change to "on" stores 1.
  Ana->Peaks()->SetOrderActive(false);
  std::vector<TControlCase> cases = SpectrumControls;
  cases.insert(cases.end(), SharedControls.begin(), SharedControls.end());
  // Live is on, so each finished change in CheckControls must push.
  TSpectrumEditorForm* w = OpenAna(true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Spectral analysis");
  EXPECT_EQ(Pushes, 0) << "opening pushes nothing";
  CheckControls(w, *Ana, cases);
  w->close();
}

// With Live off, each change is stored in the analyzer at once but nothing is pushed. The click on
// ToolButton1 (Update) then pushes once for both changes together.
TEST_F(SpectrumAnaFormTest, WithLiveOffAChangeIsStoredAtOnceAndPushedOnUpdate) {
  TSpectrumEditorForm* w = OpenAna();
  Change(w->WindowBox, "Hamming");
  Enter(w->ScaleFactorEdit, "44");
  EXPECT_EQ(Ana->Window(), wtHamming);
  EXPECT_EQ(Ana->ScaleFactor(), 44);
  EXPECT_EQ(Pushes, 0);
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  EXPECT_EQ(Pushes, 1);
  w->close();
}

TEST_F(SpectrumAnaFormTest, ChirpZStartAndStopFollowWhatTheAnalyzerAcceptsWithOnePushPerChange) {
  // The CZT method is chosen before opening, so the chirp-z edits load enabled.
  Ana->SetMethod(smCZT);
  TSpectrumEditorForm* w = OpenAna(true);
  // Sets the stop to 0.25 first. The start of 0.375 that follows is then above the stop, and the
  // analyzer raises the stop to 0.375. The stop of 0.125 after that is below the start of 0.375,
  // and the start comes down to 0.125. Each SetPosition pushes exactly once, and each edit shows
  // the value the analyzer keeps.
  Enter(w->CZTEndEdit, "0.25");
  ASSERT_DOUBLE_EQ(Ana->CZT()->StopFrequency(), 0.25);
  const int before = Pushes;
  w->CZTStartEdit->SetPosition(0.375);  // above the stop: the analyzer raises the stop with it
  EXPECT_EQ(Pushes, before + 1);
  EXPECT_DOUBLE_EQ(Ana->CZT()->StartFrequency(), 0.375);
  EXPECT_DOUBLE_EQ(Ana->CZT()->StopFrequency(), 0.375);
  EXPECT_DOUBLE_EQ(w->CZTEndEdit->Position(), 0.375);
  w->CZTEndEdit->SetPosition(0.125);  // below the start: the start follows down
  EXPECT_EQ(Pushes, before + 2);
  EXPECT_DOUBLE_EQ(w->CZTStartEdit->Position(), 0.125);
  EXPECT_DOUBLE_EQ(Ana->CZT()->StartFrequency(), 0.125);
  w->close();
}

TEST_F(SpectrumAnaFormTest, ResetAndUpdatePeaksActAtOnceWithoutAPush) {
  // Four averages made under linear infinite averaging. ResetButton must set them to 0, and the
  // label follows without a push.
  Ana->SetAveraging(avLinearInf);
  Ana->SetAveraged(4);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSpectrumEditorForm* w = OpenAna(true);
  EXPECT_EQ(w->AveragesMadeLabel->text(), "Averages made: 4");
  QTest::mouseClick(w->ResetButton, Qt::LeftButton);
  EXPECT_EQ(Ana->Averaged(), 0u);
  EXPECT_EQ(w->AveragesMadeLabel->text(), "Averages made: 0");
  // UpdatePeaks acts without a push and without any message box, which the recorded list shows.
  QTest::mouseClick(w->UpdatePeaksButton, Qt::LeftButton);
  EXPECT_EQ(Pushes, 0);
  EXPECT_TRUE(shown.empty());
  w->close();
}

// "Averages made" reads Averaged at every moment. A channel switch as a program makes it without
// AutoCalculate (ResetAveraging, then a pull brings the other channel's block): the window reads 0 at
// once, and the next update starts the average on the new block alone. On-bin sines of a 1024-point
// rectangular block read their amplitudes (closed form): 100 Hz at 1 and 2 on the left, averaged to
// 1.5; 300 Hz at 0.5 on the right, with nothing left at 100 Hz. A change of the window's own that
// restarts the averaging, Live off, shows 0 too.
TEST_F(SpectrumAnaFormTest, AveragesMadeReadsAveragedAtEveryMoment) {
  auto* signal = new TSignal(&Owner);
  // The data is set straight on the signal. With AutoCalculate off, each feed calls Update itself.
  signal->SetUsesInputs(false);
  Ana->SetInput(signal);
  Ana->SetAveraging(avLinearInf);
  ASSERT_FALSE(Ana->AutoCalculate());
  const auto feed = [&](const std::vector<double>& X) {
    signal->Data()->SetIt(false, std::span<const double>(X.data(), X.size()));
    // With a sampling frequency of 1024 and 1024 points, the bins are 1 Hz apart, so bin 100 holds
    // the 100 Hz sine and bin 300 the 300 Hz one.
    signal->SetSamplingFrequency(1024);
    Ana->Update();
  };
  TSpectrumEditorForm* w = OpenAna();
  const auto shown = [&] { return w->AveragesMadeLabel->text().toStdString(); };
  const auto amplt = [&](int Bin) { return Ana->Amplt()->Values(Bin); };
  feed(Sine(1024, 1, 100, 1024));
  // Linear infinite averaging of the amplitudes 1 and 2 at bin 100 gives (1 + 2) / 2 = 1.5, and
  // the label reads 2.
  feed(Sine(1024, 2, 100, 1024));
  EXPECT_EQ(shown(), "Averages made: 2");
  EXPECT_NEAR(amplt(100), 1.5, 1e-12);

  // The label reads 0 without any Update, so the window follows Averaged itself and not only its
  // own updates.
  Ana->ResetAveraging();
  EXPECT_EQ(Ana->Averaged(), 0u);
  EXPECT_EQ(shown(), "Averages made: 0");
  // The average restarts on this block alone: 0.5 at bin 300 and nothing at bin 100. If the
  // earlier blocks were still counted, bin 100 would keep a share of them.
  feed(Sine(1024, 0.5, 300, 1024));
  EXPECT_EQ(Ana->Averaged(), 1u);
  EXPECT_EQ(shown(), "Averages made: 1");
  EXPECT_NEAR(amplt(300), 0.5, 1e-12);
  EXPECT_NEAR(amplt(100), 0, 1e-12);

  // With Live off, the window's own change restarts the averaging with no push. An Averaged set
  // from outside, 5, shows at once as well.
  Change(w->WindowBox, "Hamming");
  EXPECT_EQ(Pushes, 0);
  EXPECT_EQ(Ana->Averaged(), 0u);
  EXPECT_EQ(shown(), "Averages made: 0");
  Ana->SetAveraged(5);
  EXPECT_EQ(shown(), "Averages made: 5");
  w->close();
}

// ---- Dependent controls ----

TEST_F(SpectrumAnaFormTest, EachMethodEnablesExactlyTheControlsItUses) {
  TSpectrumEditorForm* w = OpenAna();
  struct TCase {
    const char* Method;
    bool RemoveDC, AROrder, CZT;
  };
  // Each method with what it enables. FFT enables RemoveDC; Burg and Covariance enable the AR
  // order and its label; CZT enables the three chirp-z edits; Real cepstrum enables none of them.
  for (const TCase& c : {TCase{"FFT", true, false, false}, TCase{"Burg", false, true, false},
                         TCase{"Covariance", false, true, false}, TCase{"CZT", false, false, true},
                         TCase{"Real cepstrum", false, false, false}}) {
    SCOPED_TRACE(c.Method);
    Change(w->MethodsBox, c.Method);
    EXPECT_EQ(w->RemoveDCBox->isEnabled(), c.RemoveDC);
    EXPECT_EQ(w->AROrderEdit->isEnabled(), c.AROrder);
    EXPECT_EQ(w->findChild<QLabel*>("AROrderLabel")->isEnabled(), c.AROrder);
    for (QWidget* e : {w->CZTStartEdit, w->CZTEndEdit, w->CZTStepEdit}) EXPECT_EQ(e->isEnabled(), c.CZT);
  }
  w->close();
}

TEST_F(SpectrumAnaFormTest, ListsEnableTheirDependentControls) {
  TSpectrumEditorForm* w = OpenAna();
  struct TCase {
    QComboBox* List;
    const char* Item;
    std::vector<std::pair<QWidget*, bool>> Enabled;
  };
  // The cases run in this order on one window, so each starts from the state the earlier ones
  // left. PeakTraceBox ends on "Amplt harmonics", which the check after the loop reads.
  const std::vector<TCase> cases = {
      {w->WindowBox, "Kaiser", {{w->SidelobeAttBox, true}}},
      {w->WindowBox, "Chebyshev", {{w->SidelobeAttBox, true}}},
      {w->WindowBox, "Hanning", {{w->SidelobeAttBox, false}}},
      {w->AveragingTypeBox, "Exponential infinite", {{w->ExpDecayBox, true}, {w->AveragesEdit, false}, {w->StdDevBox, false}}},
      {w->AveragingTypeBox, "Linear finite", {{w->ExpDecayBox, false}, {w->AveragesEdit, true}, {w->StdDevBox, true}}},
      {w->AveragingTypeBox, "Peak-hold", {{w->ExpDecayBox, false}, {w->AveragesEdit, true}, {w->StdDevBox, false}}},
      {w->AveragingTypeBox, "Linear infinite", {{w->ExpDecayBox, false}, {w->AveragesEdit, false}, {w->StdDevBox, true}}},
      {w->PeakTraceBox, "Largest", {{w->TraceIntervalEdit, false}, {w->HarmonicsEdit, false}, {w->LargestEdit, true}}},
      {w->PeakTraceBox, "Current", {{w->TraceIntervalEdit, true}, {w->HarmonicsEdit, true}, {w->LargestEdit, false}}},
      {w->PeakTraceBox, "All", {{w->TraceIntervalEdit, true}, {w->HarmonicsEdit, true}, {w->LargestEdit, false}}},
      {w->PeakTraceBox, "Amplt harmonics", {{w->TraceIntervalEdit, false}, {w->HarmonicsEdit, true}, {w->LargestEdit, false}}},
      {w->InterpolationBox, "Numeric", {{w->InterpolationPrecisionBox, true}}},
      {w->InterpolationBox, "Quadratic", {{w->InterpolationPrecisionBox, false}}},
      {w->PhaseModeBox, "Group delay", {{w->PhaseUnitsBox, false}, {w->UnwrapPhaseBox, false}, {w->RunningPhaseBox, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    Change(c.List, c.Item);
    for (const auto& [control, enabled] : c.Enabled) EXPECT_EQ(control->isEnabled(), enabled) << control->objectName().toStdString();
  }
  // The last PeakTraceBox case stored ptAmpltHarmonics. Choosing "All" then stores ptNone.
  EXPECT_EQ(Ana->Peaks()->TraceMethod(), ptAmpltHarmonics);
  Change(w->PeakTraceBox, "All");
  EXPECT_EQ(Ana->Peaks()->TraceMethod(), ptNone) << "\"All\" stores no value outside the enumeration";
  w->close();
}

TEST_F(SpectrumAnaFormTest, LoadingEnablesByTheLoadedValuesAndWritesNothing) {
  Configure(*Ana);
  // pm360 is the "Default" phase mode and unwrap is off. avCplxLinear has no item in
  // AveragingTypeBox, so the list loads with index -1.
  Ana->SetPhaseMode(pm360);
  Ana->SetUnwrapPhase(false);
  Ana->SetAveraging(avCplxLinear);
  Ana->SetAveraged(5);
  const std::string before = Published(*Ana);
  TSpectrumEditorForm* w = OpenAna();
  // The published bytes are the same after opening, so loading the controls and enabling them
  // stores nothing into the analyzer.
  EXPECT_EQ(Published(*Ana), before);
  EXPECT_EQ(Ana->Averaged(), 5u) << "the averaging is not restarted";
  EXPECT_EQ(w->AveragesMadeLabel->text(), "Averages made: 5");
  EXPECT_EQ(w->AveragingTypeBox->currentIndex(), -1);
  EXPECT_TRUE(w->SidelobeAttBox->isEnabled()) << "Kaiser";
  EXPECT_TRUE(w->AROrderEdit->isEnabled()) << "Burg";
  EXPECT_FALSE(w->RemoveDCBox->isEnabled());
  EXPECT_TRUE(w->LogSpanBox->isEnabled());
  EXPECT_TRUE(w->BandwidthLEdit->isEnabled()) << "full bandwidth off";
  EXPECT_TRUE(w->RunningPhaseBox->isEnabled()) << "the default phase mode enables all, whatever Unwrap shows";
  // After the user turns Unwrap on and off, Running phase is disabled. At loading, under the
  // default phase mode, it stayed enabled.
  w->UnwrapPhaseBox->setChecked(true);
  w->UnwrapPhaseBox->setChecked(false);
  EXPECT_FALSE(w->RunningPhaseBox->isEnabled());
  w->LogarithmicBox->setChecked(false);
  EXPECT_FALSE(w->LogSpanBox->isEnabled());
  // The list still has no item chosen, so the setting that has none stays in the analyzer.
  EXPECT_EQ(Ana->Averaging(), avCplxLinear) << "kept until an item is chosen";
  EXPECT_FALSE(w->StartEdit->isEnabled()) << "no band to edit";
  w->close();
}

// ---- Band lines ----

TEST_F(SpectrumAnaFormTest, BandEditsReachTheBandsAndKeepTheEdgesInOrder) {
  // One band with StartTrans 10, Start 20, End 30 and EndTrans 40. The table below keeps
  // StartTrans <= Start <= End <= EndTrans. For example, StartTrans 50 raises all four edges to
  // 50, and EndTrans 5 then lowers them all to 5.
  SetBands(*Ana, {Band(10, 20, 30, 40)});
  TSpectrumEditorForm* w = OpenAna();
  w->LineList->SelectLine(0);
  // A reference into the analyzer's bands, so each check reads the band as the window left it.
  const TBandRecord& b = Ana->Bands()->Items(0);
  struct TCase {
    QWidget* Edit;
    const char* Text;
    double StartTrans, Start, End, EndTrans;
  };
  for (const TCase& c : {TCase{w->StartEdit, "15", 10, 15, 30, 40}, TCase{w->EndTransEdit, "45", 10, 15, 30, 45},
                         TCase{w->StartTransEdit, "50", 50, 50, 50, 50}, TCase{w->EndTransEdit, "5", 5, 5, 5, 5},
                         TCase{w->EndEdit, "8", 5, 5, 8, 8}, TCase{w->StartEdit, "2", 2, 2, 8, 8}}) {
    SCOPED_TRACE(c.Text);
    Enter(c.Edit, c.Text);
    EXPECT_DOUBLE_EQ(b.StartTrans, c.StartTrans);
    EXPECT_DOUBLE_EQ(b.Start, c.Start);
    EXPECT_DOUBLE_EQ(b.End, c.End);
    EXPECT_DOUBLE_EQ(b.EndTrans, c.EndTrans);
    EXPECT_DOUBLE_EQ(w->StartTransEdit->Position(), c.StartTrans);
    EXPECT_DOUBLE_EQ(w->EndTransEdit->Position(), c.EndTrans);
  }
  // Column 1 of the line list shows Start and End as "2<->8".
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(1), "2<->8");
  EXPECT_EQ(Pushes, 0);
  // With Live off, choosing an item in the list only shows the peak-number edit and hides the Hz
  // label. The band takes the reference at the Return below.
  Change(w->ReferenceBox, "N'th peak");
  EXPECT_EQ(b.Reference, fnSamplingFrequency) << "Live off: applied when left";
  EXPECT_FALSE(w->BandsPeakNumberEdit->isHidden());
  EXPECT_TRUE(w->HzLabels[0]->isHidden());
  QTest::keyClick(w->ReferenceBox, Qt::Key_Return);
  EXPECT_EQ(b.Reference, fnNthPeak);
  Enter(w->BandsPeakNumberEdit, "3");
  EXPECT_EQ(b.PeakNumber, 3);
  // With Live off, the RMS check box is likewise applied to the band at the Return on it.
  w->BandsRMSBox->setChecked(false);
  QTest::keyClick(w->BandsRMSBox, Qt::Key_Return);
  EXPECT_FALSE(b.AdjustForSpectrumType);
  w->close();
}

// A band edge or peak number typed as a number that is not finite is refused in the message line;
// the band keeps its edges and its peak number.
TEST_F(SpectrumAnaFormTest, ABandEdgeThatIsNotFiniteIsRefusedInTheMessageLine) {
  SetBands(*Ana, {Band(10, 20, 30, 40)});
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSpectrumEditorForm* w = OpenAna();
  w->LineList->SelectLine(0);
  const TBandRecord& b = Ana->Bands()->Items(0);
  // 1e400 overflows a double, so the number is not finite and is refused in the message line, with
  // no message box. The four edges stay 10, 20, 30 and 40. The 1.5e1 that follows is taken whole,
  // as 15.
  Enter(w->StartEdit, "1e400");
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Start: 1e400 is not a finite number.");
  EXPECT_DOUBLE_EQ(b.StartTrans, 10);
  EXPECT_DOUBLE_EQ(b.Start, 20);
  EXPECT_DOUBLE_EQ(b.End, 30);
  EXPECT_DOUBLE_EQ(b.EndTrans, 40);
  Enter(w->StartEdit, "1.5e1");
  EXPECT_DOUBLE_EQ(b.Start, 15);
  Change(w->ReferenceBox, "N'th peak");
  QTest::keyClick(w->ReferenceBox, Qt::Key_Return);
  Enter(w->BandsPeakNumberEdit, "2");
  // The refused peak number leaves 2 in the band; it is not converted to some large int.
  Enter(w->BandsPeakNumberEdit, "1e400");
  EXPECT_EQ(b.PeakNumber, 2) << "not the largest int";
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Peak number: 1e400 is not a finite number.");
  EXPECT_TRUE(shown.empty());
  w->close();
}

TEST_F(SpectrumAnaFormTest, WithLiveEveryFinishedBandEditPushesOnce) {
  SetBands(*Ana, {Band(0, 0, 100, 100)});
  TSpectrumEditorForm* w = OpenAna(true);
  w->LineList->SelectLine(0);
  const TBandRecord& b = Ana->Bands()->Items(0);
  // Typing alone stores nothing and pushes nothing. The Return stores End 250, raises EndTrans to
  // 250 to keep the order, and pushes once.
  Type(w->EndEdit, "250");
  EXPECT_DOUBLE_EQ(b.End, 100) << "typing is not finished";
  EXPECT_EQ(Pushes, 0);
  QTest::keyClick(w->EndEdit, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(b.End, 250);
  EXPECT_DOUBLE_EQ(b.EndTrans, 250);
  EXPECT_EQ(Pushes, 1);
  // Each later action on the band pushes exactly once, so the count goes 2, 3, 4, 5. With Live on,
  // a reference chosen in the list is applied at once, unlike under Live off.
  w->EndEdit->StepUp();  // a spin step is finished at once
  EXPECT_GT(b.End, 250);
  EXPECT_EQ(Pushes, 2);
  Change(w->ReferenceBox, "Nyquist freq.");
  EXPECT_EQ(b.Reference, fnNyquist);
  EXPECT_EQ(Pushes, 3);
  w->BandsRMSBox->setChecked(false);
  EXPECT_FALSE(b.AdjustForSpectrumType);
  EXPECT_EQ(Pushes, 4);
  w->LineList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(b.Active);
  EXPECT_EQ(Pushes, 5);
  w->close();
}

TEST_F(SpectrumAnaFormTest, AddAndDeleteBandsThroughTheLineList) {
  SetBands(*Ana, {Band(1, 2, 3, 4)});
  TSpectrumEditorForm* w = OpenAna(true);
  w->LineList->SelectLine(0);
  // The selected band has reference N'th peak and peak number 7. The added band takes both, as the
  // checks below show, along with edges of 0, Active and RMS adjustment on.
  Change(w->ReferenceBox, "N'th peak");
  Enter(w->BandsPeakNumberEdit, "7");
  const int before = Pushes;
  QTest::mouseClick(w->AddSignalButton, Qt::LeftButton);
  ASSERT_EQ(Ana->Bands()->Template()->Count(), 2);
  const TBandRecord& b = Ana->Bands()->Items(1);
  EXPECT_TRUE(b.Active);
  EXPECT_EQ(b.Reference, fnNthPeak);
  EXPECT_EQ(b.PeakNumber, 7);
  EXPECT_TRUE(b.AdjustForSpectrumType);
  for (double edge : {b.StartTrans, b.Start, b.End, b.EndTrans}) EXPECT_EQ(edge, 0);
  EXPECT_EQ(w->LineList->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_GT(Pushes, before);
  w->LineList->SelectLine(0);
  QTest::mouseClick(w->DeleteBandButton, Qt::LeftButton);
  ASSERT_EQ(Ana->Bands()->Template()->Count(), 1);
  EXPECT_EQ(Ana->Bands()->Items(0).PeakNumber, 7);
  w->close();
}

TEST_F(SpectrumAnaFormTest, TheRmsFormatRedrawsEveryLine) {
  TBandRecord a = Band(0, 1, 2, 3), b = Band(0, 4, 5, 6);
  a.RMS = 1.23456;
  b.RMS = 0.5;
  SetBands(*Ana, {a, b});
  TSpectrumEditorForm* w = OpenAna();
  // The RMS column is written with the format "0.000", so 1.23456 shows as "1.235".
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(2), "1.235");
  TDialogSeams seams = DialogSeams();
  std::string asked;
  // The query gets the current format as its value and answers "0.0". Both lines are then redrawn:
  // 1.2 and 0.5.
  seams.InputQuery = [&](const TInputBoxRequest& R, std::string& Value) {
    asked = R.Caption + "|" + R.Prompt + "|" + Value;
    Value = "0.0";
    return true;
  };
  TDialogSeamsScope scope(seams);
  w->BandsBoxDblClick();
  EXPECT_EQ(asked, "Change RMS number format|New float format:|0.000");
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(2), "1.2");
  EXPECT_EQ(w->LineList->topLevelItem(1)->text(2), "0.5");
  // OnDisplayUpdate redraws from the analyzer: 2.26 under "0.0" gives "2.3", and the label gives
  // the 3 averages made.
  Ana->Bands()->Items(1).RMS = 2.26;
  Ana->SetAveraged(3);
  Ana->OnDisplayUpdate(Ana);
  EXPECT_EQ(w->LineList->topLevelItem(1)->text(2), "2.3");
  EXPECT_EQ(w->AveragesMadeLabel->text(), "Averages made: 3");
  w->close();
}

TEST_F(SpectrumAnaFormTest, LoadingSettingsAsksWhetherToAppendTheEarlierBandTemplates) {
  const std::string base = std::string(ZUNDRA_TEST_OUTPUT) + "/spectrum_form_settings";
  // The .cfg file is removed first, so the load can only read what this test's Save1 wrote.
  std::filesystem::remove(base + ".cfg");
  SetBands(*Ana, {Band(1, 2, 3, 4)});
  TSpectrumAnalyzer other(nullptr);
  other.Bands()->AddTemplate("Earlier");
  std::vector<std::string> asked;
  TDialogSeams seams = DialogSeams();
  // A save is given base and a load base + ".cfg". FilterIndex 1 picks the first filter in either
  // dialog.
  seams.FileDialog = [&](TFileDialogRequest& R) {
    R.FileName = R.Mode == fdmSave ? base : base + ".cfg";
    R.FilterIndex = 1;
    return true;
  };
  seams.MessageBox = [&](const TMessageBoxRequest& R) {
    asked.push_back(R.Text);
    return int(mrYes);
  };
  TDialogSeamsScope scope(seams);
  TSpectrumEditorForm* source = OpenAna();
  source->Save1->trigger();
  source->close();
  // other starts with its own template "Earlier". Answering yes to the one question keeps it
  // beside the loaded template, giving 2, and the line list shows the single loaded band.
  TSpectrumEditorForm* w = Open<TSpectrumAnalyzerDialog>(&other);
  w->Load1->trigger();
  EXPECT_EQ(asked, std::vector<std::string>{"Append existing bands templates?"});
  EXPECT_EQ(other.Bands()->Templates()->Count(), 2);
  EXPECT_EQ(w->LineList->topLevelItemCount(), 1);
  w->close();
}

// ---- Cancel, two windows, refusals ----

TEST_F(SpectrumAnaFormTest, CancelPutsBackEverySettingAndEveryBand) {
  Configure(*Ana);
  SetBands(*Ana, {Band(1, 2, 3, 4)});
  const std::string before = Published(*Ana);
  QPointer<TSpectrumEditorForm> w = OpenAna();
  // A method, a window, an unfinished typing, a band edge and an added band. Cancel must restore
  // the published bytes exactly.
  Change(w->MethodsBox, "CZT");
  Change(w->WindowBox, "Hanning");
  Type(w->LargestEdit, "9");
  w->LineList->SelectLine(0);
  Enter(w->EndEdit, "77");
  QTest::mouseClick(w->AddSignalButton, Qt::LeftButton);
  ASSERT_NE(Published(*Ana), before);
  QTest::mouseClick(w->CancelButton, Qt::LeftButton);
  EXPECT_EQ(Published(*Ana), before);
  // The QPointer lets the form go away at Cancel without leaving a dangling pointer in the test.
  EXPECT_EQ(Pushes, 1) << "the close pushes once";
}

TEST_F(SpectrumAnaFormTest, TwoWindowsKeepTheirOwnState) {
  TSpectrumAnalyzer other(nullptr);
  other.SetWindowType(wtHamming);
  TSpectrumEditorForm* a = OpenAna();
  TSpectrumEditorForm* b = Open<TSpectrumAnalyzerDialog>(&other);
  // The RMS format is set only in window a; b keeps "0.000". Each window's changes reach only its
  // own analyzer and enable only its own controls.
  a->SetFormatFloatRMS("0.0");
  Change(a->WindowBox, "Flat top");
  Change(b->MethodsBox, "CZT");
  EXPECT_EQ(b->FormatFloatRMS(), "0.000");
  EXPECT_EQ(Shown(b->WindowBox), "Hamming");
  EXPECT_EQ(other.Window(), wtHamming);
  EXPECT_EQ(Ana->Window(), wtFlatTop);
  EXPECT_EQ(Ana->Method(), smFFT);
  EXPECT_EQ(Shown(a->MethodsBox), "FFT");
  EXPECT_TRUE(b->CZTStartEdit->isEnabled());
  EXPECT_FALSE(a->CZTStartEdit->isEnabled());
  b->close();
  a->close();
}

TEST_F(SpectrumAnaFormTest, ARefusedSettingShowsItsMessageAndLeavesWindowAndAnalyzerAsTheyWere) {
  // Replaces the counting handler. Sender is the form, and it raises for Chebyshev or a scale
  // factor above 1000. Each raise reaches the message box, and the window and analyzer go back to
  // what they held before: Hanning, with SidelobeAtt disabled.
  Ana->OnParameterUpdate = [](TObject* Sender) {
    const auto* a = dynamic_cast<TSpectrumEditorForm*>(Sender)->Analyzer();
    if (a->Window() == wtChebyshev) ERaise("Chebyshev refused");
    if (a->ScaleFactor() > 1000) ERaise("Scale factor too large");
  };
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSpectrumEditorForm* w = OpenAna(true);
  Change(w->WindowBox, "Hanning");
  Change(w->WindowBox, "Chebyshev");
  EXPECT_EQ(shown, std::vector<std::string>{"Chebyshev refused"});
  EXPECT_EQ(Ana->Window(), wtHanning);
  EXPECT_EQ(Shown(w->WindowBox), "Hanning");
  EXPECT_FALSE(w->SidelobeAttBox->isEnabled());
  Enter(w->ScaleFactorEdit, "5000");
  EXPECT_EQ(shown.back(), "Scale factor too large");
  // The edit and the analyzer both return to 1, the value held before the typing.
  EXPECT_EQ(Ana->ScaleFactor(), 1) << "the value from before the typing, not a prefix of the refused one";
  EXPECT_EQ(Shown(w->ScaleFactorEdit), "1");
  w->close();
}

// A number typed with an exponent is taken whole. A number that is not finite is refused in the
// message line and stores nothing. A number the analyzer clamps is stored clamped, the message line
// says so, and Update shows the value in force in the edit. What is typed acts on Update.
TEST_F(SpectrumAnaFormTest, TypedNumbersTakeTheirExponentAndUpdateShowsTheValuesInForce) {
  // The clamping below follows from these bounds: 1400 is stored as 300, and 5 as 13.
  Ana->SetWindowType(wtKaiser);  // its sidelobe attenuation is clamped to 13 .. 300 dB
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSpectrumEditorForm* w = OpenAna();
  struct TCase {
    QWidget* Edit;
    const char* Text;
    // A typed number waits for Update. A text set whole, as by a paste, is stored and checked
    // before Update.
    bool Typed;  // key by key, else set as a pasted text
    std::function<double(TSpectrumAnalyzer&)> Setting;
    double InForce;
    const char* Message;  // nullptr: none
    const char* ShownAfterUpdate;
  };
  const auto sidelobe = [](S& A) { return A.SidelobeAtt(); };
  const auto scale = [](S& A) { return A.ScaleFactor(); };
  // The rows run in order on one window, so each starts from the value the row before left. The
  // 1e400 row therefore keeps 13, and the -1E999 row keeps 0.0025. nullptr for ShownAfterUpdate
  // skips the text check.
  const TCase cases[] = {
      {w->SidelobeAttBox, "1e2", true, sidelobe, 100, nullptr, "1e2"},
      {w->SidelobeAttBox, "1400", true, sidelobe, 300, "Sidelobe atten. takes 300 in place of 1400.", "300"},
      {w->SidelobeAttBox, "5", true, sidelobe, 13, "Sidelobe atten. takes 13 in place of 5.", "13"},
      {w->SidelobeAttBox, "1e400", false, sidelobe, 13, "Sidelobe atten.: 1e400 is not a finite number.", "13"},
      {w->ScaleFactorEdit, "2.5E-3", true, scale, 0.0025, nullptr, "2.5E-3"},
      {w->ScaleFactorEdit, "-1E999", false, scale, 0.0025, "Scale factor: -1E999 is not a finite number.", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    auto* edit = dynamic_cast<TZundraFloatEdit*>(c.Edit);
    const double before = c.Setting(*Ana);
    const std::string message = c.Message ? c.Message : "";
    if (c.Typed) {
      Type(edit, c.Text);
      EXPECT_DOUBLE_EQ(c.Setting(*Ana), before) << "typing is not finished before Update";
    } else {
      edit->setText(c.Text);  // a text set whole is finished at once
      EXPECT_DOUBLE_EQ(c.Setting(*Ana), c.InForce);
      EXPECT_EQ(w->MessageLine->text().toStdString(), message);
    }
    EXPECT_EQ(edit->text().toStdString(), c.Text);
    QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(c.Setting(*Ana), c.InForce);
    // The message line is hidden exactly when the row expects no message.
    EXPECT_EQ(w->MessageLine->isHidden(), message.empty());
    // After Update the edit's position is the value in force, for example 300 where 1400 was
    // typed.
    EXPECT_DOUBLE_EQ(edit->Position(), c.InForce) << "the edit shows the value in force";
    if (c.ShownAfterUpdate) {
      EXPECT_EQ(edit->text().toStdString(), c.ShownAfterUpdate);
    }
    EXPECT_EQ(w->MessageLine->text().toStdString(), message) << "the message stays after Update";
    if (c.Text == std::string("1400")) {
      w->adjustSize();
      QCoreApplication::processEvents();
      // The device pixel ratio as a percent: 1.5 gives "150".
      const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
      SaveTestPicture(w->grab().toImage(), "spectrum_form_clamped_" + scale + ".png");
    }
  }
  EXPECT_TRUE(shown.empty());
  w->close();
}

// Typing a number stores nothing until it is finished, so no prefix of it is ever in force ("1e40"
// on the way to "1e400", which the analyzer would clamp to 300); the refusal leaves the analyzer and
// the edit at the value from before. A refusal's message goes with the next edit that succeeds.
TEST_F(SpectrumAnaFormTest, ARefusalAfterAValidPrefixLeavesTheValueFromBeforeAndTheNextEditClearsIt) {
  Ana->SetWindowType(wtKaiser);
  Ana->SetSidelobeAtt(60);
  // Logarithmic starts off, so the click below turns it on. avLinear enables AveragesEdit.
  Ana->SetLogarithmic(false);
  Ana->SetAveraging(avLinear);  // the number of averages is enabled
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSpectrumEditorForm* w = OpenAna(true);
  auto* edit = dynamic_cast<TZundraFloatEdit*>(w->SidelobeAttBox);
  edit->selectAll();
  // One key at a time. The prefixes "1", "1e", "1e4" and "1e40" are each never stored, so the
  // attenuation stays 60 throughout.
  for (char c : std::string("1e400")) {
    QTest::keyClicks(edit, QString(QChar(c)));
    EXPECT_EQ(Ana->SidelobeAtt(), 60) << edit->text().toStdString();
  }
  EXPECT_EQ(Pushes, 0);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Ana->SidelobeAtt(), 60);
  EXPECT_EQ(edit->Position(), 60);
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Sidelobe atten.: 1e400 is not a finite number.");
  EXPECT_EQ(Pushes, 0);
  w->adjustSize();
  QCoreApplication::processEvents();
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  SaveTestPicture(w->grab().toImage(), "spectrum_form_refused_prefix_" + scale + ".png");
  // The click lands 4 pixels in from the left edge, half way down, so it hits the box itself. This
  // successful change hides the refusal's message.
  QTest::mouseClick(w->LogarithmicBox, Qt::LeftButton, {}, QPoint(4, w->LogarithmicBox->height() / 2));
  EXPECT_TRUE(Ana->Logarithmic());
  EXPECT_TRUE(w->MessageLine->isHidden()) << w->MessageLine->text().toStdString();
  // A whole-number setting: an exponent that gives a whole number is taken, a fraction refused.
  Enter(w->AveragesEdit, "1.5");
  // 1.5 is refused as not whole, and the edit shows the count in force. 1e2 is whole and is stored
  // as 100.
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Number of averages to take: 1.5 is not a whole number.");
  EXPECT_EQ(Shown(w->AveragesEdit), std::to_string(Ana->Averages()));
  Enter(w->AveragesEdit, "1e2");
  EXPECT_EQ(Ana->Averages(), 100u);
  EXPECT_TRUE(w->MessageLine->isHidden());
  EXPECT_EQ(shown, std::vector<std::string>{});
  w->close();
}

// ---- Cross-spectrum and bispectrum windows ----

TEST_F(SpectrumAnaFormTest, CrossSpectrumWindowControls) {
  Configure(*Cross);
  Cross->Peaks()->SetOrderActive(false);
  // The CZT method and coherence are loaded, and the cross table's MethodBox and SpectrumBox rows
  // then change them to FFT and the transfer function.
  Cross->SetMethod(smCZT);
  Cross->CrossAnalyzer()->SetCrossTransform(ctCoherence);
  TSpectrumEditorForm* w = Open<TCrossSpectrumAnalyzerDialog>(Cross, true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Cross-spectral analysis");
  EXPECT_EQ(w->PageControl->count(), 5);
  // The cross-spectrum form leaves these members null, as it has no such controls.
  EXPECT_EQ(w->MethodsBox, nullptr);
  EXPECT_EQ(w->AROrderEdit, nullptr);
  EXPECT_EQ(w->PhaseModeBox, nullptr);
  std::vector<TControlCase> cases = SharedControls;
  cases.push_back({"MethodBox", "CZT", "FFT", [](S& A) { return A.Method(); }, smFFT});
  cases.push_back({"SpectrumBox", "Coherence", "Transfer function",
                   [](S& A) { return static_cast<TCrossSpectrumAnalyzer&>(A).CrossAnalyzer()->Transform(); },
                   ctTransferFunction});
  cases.push_back({"StdDevBox", "on", "off", [](S& A) { return A.CalcStdDev(); }, 0});
  CheckControls(w, *Cross, cases);
  // MethodBox was changed to FFT in the table, so RemoveDC is enabled and the chirp-z start edit
  // is disabled.
  EXPECT_TRUE(w->RemoveDCBox->isEnabled()) << "FFT chosen";
  EXPECT_FALSE(w->CZTStartEdit->isEnabled());
  w->close();
}

TEST_F(SpectrumAnaFormTest, CrossSpectrumWindowShowsNoItemForASettingWithoutOneAndKeepsIt) {
  // avNone and otFirstPeak have no item, so both lists show index -1 and the analyzer keeps these
  // settings until an item is chosen.
  Cross->SetAveraging(avNone);
  Cross->Peaks()->SetOrderTracing(otFirstPeak);
  TSpectrumEditorForm* w = Open<TCrossSpectrumAnalyzerDialog>(Cross);
  EXPECT_EQ(w->AveragingTypeBox->currentIndex(), -1);
  EXPECT_EQ(w->OrderTracingEdit->currentIndex(), -1);
  EXPECT_TRUE(w->StdDevBox->isEnabled());
  EXPECT_EQ(Cross->Averaging(), avNone);
  Change(w->AveragingTypeBox, "Exponential infinite");
  EXPECT_EQ(Cross->Averaging(), avExponentInf);
  EXPECT_TRUE(w->ExpDecayBox->isEnabled());
  EXPECT_FALSE(w->AveragesEdit->isEnabled());
  w->close();
}

TEST_F(SpectrumAnaFormTest, BiSpectrumWindowControls) {
  Configure(*Bi);
  Bi->Peaks()->SetOrderActive(false);
  Bi->SetAveraging(avExponentInf);
  Bi->BiAnalyzer()->SetFrequency(125);
  TSpectrumEditorForm* w = Open<TBiSpectrumAnalyzerDialog>(Bi, true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Higher order spectral analysis");
  // Four pages, and six controls absent, against five pages for the cross-spectrum window.
  EXPECT_EQ(w->PageControl->count(), 4);
  for (QWidget* none : {static_cast<QWidget*>(w->MethodsBox), static_cast<QWidget*>(w->LogarithmicBox),
                        static_cast<QWidget*>(w->StdDevBox), static_cast<QWidget*>(w->InterpolationBox),
                        static_cast<QWidget*>(w->CZTRStartEdit), static_cast<QWidget*>(w->ScaleFactorEdit)})
    EXPECT_EQ(none, nullptr);
  std::vector<TControlCase> cases = SharedControls;
  cases.push_back({"FrequencyEdit", "125", "250",
                   [](S& A) { return static_cast<TBiSpectrumAnalyzer&>(A).BiAnalyzer()->Frequency(); }, 250});
  cases.push_back({"SingleLinesBox", "off", "on",
                   [](S& A) { return static_cast<TBiSpectrumAnalyzer&>(A).BiAnalyzer()->SingleLinesOnly(); }, 1});
  CheckControls(w, *Bi, cases);
  std::string caption;
  TDialogSeams seams = DialogSeams();
  // The lines dialog opens through ShowModal, which records its caption and answers OK. That one
  // answer gives exactly one push.
  seams.ShowModal = [&](TForm& F) {
    caption = F.Caption();
    return int(mrOk);
  };
  TDialogSeamsScope scope(seams);
  const int before = Pushes;
  QTest::mouseClick(w->FrequencyLinesButton, Qt::LeftButton);
  EXPECT_EQ(caption, "Define spectral lines");
  EXPECT_EQ(Pushes, before + 1);
  w->close();
}

TEST_F(SpectrumAnaFormTest, DialogsOpenTheWindowsByTheAnalyzersClassNames) {
  // Each of the three form class names must be registered. Each dialog must open the matching form
  // class.
  for (const char* name : {"TSpectrumAnaForm", "TCrossSpectrumAnaForm", "TBispectrumAnaForm"})
    EXPECT_TRUE(FormClassRegistered(name)) << name;
  EXPECT_NE(dynamic_cast<TBiSpectrumAnaForm*>(Open<TBiSpectrumAnalyzerDialog>(Bi)), nullptr);
  EXPECT_NE(dynamic_cast<TCrossSpectrumAnaForm*>(Open<TCrossSpectrumAnalyzerDialog>(Cross)), nullptr);
  EXPECT_NE(dynamic_cast<TSpectrumAnaForm*>(OpenAna()), nullptr);
}

// ---- Pictures ----

// Every page of the three windows at the scale the test runs with (QT_SCALE_FACTOR); the names
// carry the scale in percent.
TEST_F(SpectrumAnaFormTest, PicturesOfEveryPage) {
  for (TSpectrumAnalyzer* a : {static_cast<TSpectrumAnalyzer*>(Ana), static_cast<TSpectrumAnalyzer*>(Cross),
                               static_cast<TSpectrumAnalyzer*>(Bi)}) {
    // The same settings and two bands for all three analyzers. The first band's RMS of 0.70710678
    // shows in the line list under the default format.
    Configure(*a);
    a->Peaks()->SetOrderActive(false);
    TBandRecord band = Band(100, 200, 300, 400);
    band.RMS = 0.70710678;
    SetBands(*a, {band, Band(1000, 1100, 1200, 1300)});
  }
  const std::vector<std::pair<std::string, TSpectrumEditorForm*>> windows = {
      {"spectrum", OpenAna()},
      {"cross_spectrum", Open<TCrossSpectrumAnalyzerDialog>(Cross)},
      {"bispectrum", Open<TBiSpectrumAnalyzerDialog>(Bi)}};
  for (const auto& [name, w] : windows) {
    w->adjustSize();
    // Selecting the first line fills the band edits before the pictures are taken.
    w->LineList->SelectLine(0);
    const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
    for (int page = 0; page < w->PageControl->count(); ++page) {
      w->PageControl->setCurrentIndex(page);
      QCoreApplication::processEvents();
      // The file name joins the window, the page's tab text and the scale percent.
      const std::string file = name + "_form_" + w->PageControl->tabText(page).toStdString() + "_" + scale + ".png";
      EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(w->grab().toImage(), file)));
      for (QWidget* c : w->PageControl->currentWidget()->findChildren<QWidget*>()) {
        // Each visible named control on the page must be at least as large as its minimumSizeHint
        // at this scale.
        if (!c->isVisible() || c->objectName().isEmpty()) continue;
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name << " " << c->objectName().toStdString();
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name << " " << c->objectName().toStdString();
      }
    }
    w->close();
  }
}
