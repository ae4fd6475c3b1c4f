// The filter design window offscreen: designs made through its controls against the filter designed
// directly and against scipy, the band check gating pushes, failing designs, bands that survive being
// shown, the taps viewer, the dependent controls, and pictures at the current scale.
#include "components/FIRDesign.h"
#include "components/WavorasDialogs.h"
#include "componentbase/QuorbelEdit.h"
#include "componentbase/ZundraComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "tests/components/EditorFormTestUtil.h"
#include "tests/components/FirwinReference.h"
#include "tests/components/SavedFilterTemplates.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QCloseEvent>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr TBandFilterRecord Pass(double Start, double End, double Ripple = 1, double Gain = 1) {
  return {Start, End, Gain, Ripple, 0, true};
}
constexpr TBandFilterRecord Stop(double Start, double End, double Att = 40) { return {Start, End, 0, Att, 0, true}; }

const std::vector<TBandFilterRecord> LowPass = {Pass(0, 0.2), Stop(0.3, 1)};

void SetBands(TSignalFilter& F, const std::vector<TBandFilterRecord>& Bands) {
  F.Filters()->AddTemplate("Bands");
  for (const TBandFilterRecord& b : Bands) F.Filters()->Template()->Add(b);
  F.Filters()->Consolidate();
}

std::vector<TBandFilterRecord> BandsOf(TSignalFilter& F) {
  std::vector<TBandFilterRecord> b;
  for (int i = 0; i < F.Filters()->Template()->Count(); ++i) b.push_back(F.Filters()->Template()->Items(i));
  return b;
}

void Choose(QComboBox* Box, int Ordinal) { Box->setCurrentIndex(Box->findData(Ordinal)); }

int Ordinal(const QComboBox* Box) { return Box->currentData().toInt(); }

void Check(QCheckBox* Box, bool On) {
  if (Box->isChecked() != On) QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(4, Box->height() / 2));
}

// A filter fed by a signal of 64 samples at 1000 Hz; its window opens modeless through a dialog.
// Pushes are counted through OnParameterUpdate.
class FIRDesignFormTest : public ::testing::Test {
protected:
  FIRDesignFormTest() {
    Source->SetUsesInputs(false);
    Source->SetSamplingFrequency(1000);
    Source->Data()->Size(64, false);
    Filter->SetInput(Source);
    // A window that reaches the templates' 40 dB (the rectangular window stops at 21 dB).
    Filter->SetWindow(wtHamming);
    Filter->OnParameterUpdate = [this](TObject*) { ++Pushes; };
    Dialog->SetSource(Filter);
  }

  TFIRDesignForm* Open() {
    Dialog->Execute(false);
    return dynamic_cast<TFIRDesignForm*>(Dialog->EditorForm());
  }

  TComponent Owner{nullptr};
  TSignal* Source = new TSignal(&Owner);
  TSignalFilter* Filter = new TSignalFilter(&Owner);
  TSignalFilterDialog* Dialog = new TSignalFilterDialog(&Owner);
  int Pushes = 0;
};

// One design: the bands, the window's control input, and the same settings made directly.
struct TDesignCase {
  const char* Name;
  std::vector<TBandFilterRecord> Bands;
  std::function<void(TFIRDesignForm&)> ThroughWindow;
  std::function<void(TSignalFilter&)> Directly;
};

std::function<void(TFIRDesignForm&)> Iir(TIirFilterMethod M) {
  return [M](TFIRDesignForm& W) {
    Choose(W.ResponseBox, rstIIR);
    Choose(W.IirMethodEdit, M);
  };
}

std::function<void(TSignalFilter&)> IirDirect(TIirFilterMethod M) {
  return [M](TSignalFilter& F) {
    F.SetResponse(rstIIR);
    F.SetIirMethod(M);
  };
}

// A one-band response designed by the equiripple method with the automatic length.
std::function<void(TFIRDesignForm&)> Equiripple(TResponseType R) {
  return [R](TFIRDesignForm& W) {
    Choose(W.ResponseBox, R);
    Choose(W.FirMethodEdit, fimParksMcClellan);
  };
}

std::function<void(TSignalFilter&)> EquirippleDirect(TResponseType R) {
  return [R](TSignalFilter& F) {
    F.SetResponse(R);
    F.SetFirMethod(fimParksMcClellan);
  };
}

const std::vector<TBandFilterRecord> OneBand = {Pass(0.1, 0.8, 0.5)};

}  // namespace

// ---- Designs through the window ----

// Every response type and design method: the taps, length and order the window's controls give are
// those of the filter designed directly with the same settings.
TEST_F(FIRDesignFormTest, TheControlsDesignWhatTheFilterDesignsWithTheSameSettings) {
  const TDesignCase cases[] = {
      {"FIR, Hamming window, 31 taps", LowPass,
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstFIR);
         Choose(W.WindowEdit, wtHamming);
         Enter(W.FirLengthEdit, "31");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstFIR);
         F.SetWindow(wtHamming);
         F.SetFirLength(31);
       }},
      {"FIR, Kaiser window, automatic length", LowPass,
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstFIR);
         Choose(W.WindowEdit, wtKaiser);
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstFIR);
         F.SetWindow(wtKaiser);
       }},
      {"FIR, Blackman window, beta 0.2, band pass", {Stop(0, 0.2), Pass(0.3, 0.5), Stop(0.6, 1)},
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstFIR);
         Choose(W.WindowEdit, wtBlackman);
         Enter(W.BetaEdit, "0.2");
         Check(W.AutoLengthBox, false);
         Enter(W.FirLengthEdit, "41");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstFIR);
         F.SetWindow(wtBlackman);
         F.SetBeta(0.2);
         F.SetAutoFilterOrder(false);
         F.SetFirLength(41);
       }},
      {"FIR, Parks-McClellan, 25 taps, grid 20", LowPass,
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstFIR);
         Choose(W.FirMethodEdit, fimParksMcClellan);
         Check(W.AutoLengthBox, false);
         Enter(W.FirLengthEdit, "25");
         Enter(W.GridDensityEdit, "20");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstFIR);
         F.SetFirMethod(fimParksMcClellan);
         F.SetAutoFilterOrder(false);
         F.SetFirLength(25);
         F.SetGridDensity(20);
       }},
      {"FIR, Parks-McClellan, automatic length", LowPass, Equiripple(rstFIR), EquirippleDirect(rstFIR)},
      {"differentiator, Hanning window", OneBand,
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstDifferentiator);
         Choose(W.WindowEdit, wtHanning);
         Enter(W.FirLengthEdit, "20");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstDifferentiator);
         F.SetWindow(wtHanning);
         F.SetFirLength(20);
       }},
      {"differentiator, Parks-McClellan", OneBand, Equiripple(rstDifferentiator), EquirippleDirect(rstDifferentiator)},
      {"double differentiator", OneBand, Equiripple(rstDoubleDifferentiator), EquirippleDirect(rstDoubleDifferentiator)},
      {"integrator", OneBand, Equiripple(rstIntegrator), EquirippleDirect(rstIntegrator)},
      {"double integrator", OneBand, Equiripple(rstDoubleIntegrator), EquirippleDirect(rstDoubleIntegrator)},
      {"Hilbert, Kaiser window", OneBand,
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstHilbert);
         Choose(W.WindowEdit, wtKaiser);
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstHilbert);
         F.SetWindow(wtKaiser);
       }},
      {"Hilbert, Parks-McClellan", OneBand, Equiripple(rstHilbert), EquirippleDirect(rstHilbert)},
      {"IIR Butterworth", LowPass, Iir(fimButter), IirDirect(fimButter)},
      {"IIR Chebyshev I", LowPass, Iir(fimChebyshevI), IirDirect(fimChebyshevI)},
      {"IIR Chebyshev II", LowPass, Iir(fimChebyshevII), IirDirect(fimChebyshevII)},
      {"IIR elliptic", LowPass, Iir(fimElliptic), IirDirect(fimElliptic)},
      {"IIR DC filter", LowPass, Iir(fimDC), IirDirect(fimDC)},
      {"IIR notch", LowPass, Iir(fimNotch), IirDirect(fimNotch)},
      {"IIR Bessel, order 5, zero-pole discrete", LowPass,
       [](TFIRDesignForm& W) {
         Iir(fimBessel)(W);
         Choose(W.IirFrequencyTransformBox, ftZeroPoleDiscrete);
         Check(W.AutoOrderbox, false);
         Enter(W.PolyOrderEdit, "5");
       },
       [](TSignalFilter& F) {
         IirDirect(fimBessel)(F);
         F.SetIIRFrequencyTransform(ftZeroPoleDiscrete);
         F.SetAutoFilterOrder(false);
         F.SetOrder(5);
       }},
      {"Savitzky-Golay, 11 taps, order 3", {},
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstSavGolay);
         Enter(W.FirLengthEdit, "11");
         Enter(W.PolyOrderEdit, "3");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstSavGolay);
         F.SetFirLength(11);
         F.SetOrder(3);
       }},
      {"moving average, 5 taps", {},
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstMovingAverage);
         Enter(W.FirLengthEdit, "5");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstMovingAverage);
         F.SetFirLength(5);
       }},
      {"median, 7 samples", {},
       [](TFIRDesignForm& W) {
         Choose(W.ResponseBox, rstMedian);
         Enter(W.FirLengthEdit, "7");
       },
       [](TSignalFilter& F) {
         F.SetResponse(rstMedian);
         F.SetFirLength(7);
       }},
  };
  for (const TDesignCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    auto* filter = new TSignalFilter(&owner);
    filter->SetInput(Source);
    SetBands(*filter, c.Bands);
    TSignalFilter direct(nullptr);
    direct.SetInput(Source);
    SetBands(direct, c.Bands);
    c.Directly(direct);
    direct.ApplyChanges();

    TSignalFilterDialog dialog(nullptr);
    dialog.SetSource(filter);
    dialog.Execute(false);
    auto* w = dynamic_cast<TFIRDesignForm*>(dialog.EditorForm());
    ASSERT_NE(w, nullptr);
    c.ThroughWindow(*w);
    QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
    EXPECT_EQ(filter->Response(), direct.Response());
    EXPECT_EQ(RealOf(*filter->Taps()), RealOf(*direct.Taps()));
    EXPECT_EQ(filter->FirLength(), direct.FirLength());
    EXPECT_EQ(filter->Order(), direct.Order());
    EXPECT_EQ(w->FirLengthEdit->IntPosition(), direct.FirLength()) << "the designed length shows";
    QTest::mouseClick(w->OKButton, Qt::LeftButton);
    EXPECT_TRUE(filter->Prepared() || filter->Response() == rstMedian || filter->Taps()->Length() > 0);
  }
}

// scipy.signal.firwin(21, 0.25, window=('kaiser', 5.0), scale=False), scipy 1.10.1: the window's
// Kaiser design with "Ignore att.", beta 5 and 21 taps over the bands [0, 0.2] and [0.3, 1] cuts at
// the middle of the transition band. Our Kaiser window is 0 at both ends, so the comparison is on
// the 19 taps inside.
TEST_F(FIRDesignFormTest, AKaiserDesignThroughTheWindowMatchesScipyFirwin) {
  const std::vector<double>& firwin = KaiserFirwin21;
  SetBands(*Filter, {Pass(0, 0.2, 1), Stop(0.3, 1, 60)});
  TFIRDesignForm* w = Open();
  Choose(w->ResponseBox, rstFIR);
  Choose(w->WindowEdit, wtKaiser);
  Check(w->AutoLengthBox, false);
  EXPECT_TRUE(w->BetaEdit->isEnabled());
  EXPECT_TRUE(w->IgnoreAttBox->isEnabled());
  Check(w->IgnoreAttBox, true);
  Enter(w->BetaEdit, "5");
  Enter(w->FirLengthEdit, "21");
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  const std::vector<double> taps = RealOf(*Filter->Taps());
  ASSERT_EQ(taps.size(), 21u);
  ExpectNear(std::vector<double>(taps.begin() + 1, taps.end() - 1),
             std::vector<double>(firwin.begin() + 1, firwin.end() - 1), 1e-14);
  w->close();
}

// scipy.signal.butter(4, 0.2), scipy 1.10.1 (the cut-off End0 = 0.2 of Nyquist without the automatic
// order): b and a after dividing by a0.
TEST_F(FIRDesignFormTest, AButterworthDesignThroughTheWindowMatchesScipyButter) {
  const std::vector<double> b = {0.0048243433577162308, 0.019297373430864923, 0.028946060146297387,
                                 0.019297373430864923, 0.0048243433577162308};
  const std::vector<double> a = {1, -2.3695130071820376, 2.31398841441588, -1.0546654058785676, 0.18737949236818488};
  SetBands(*Filter, LowPass);
  TFIRDesignForm* w = Open();
  Choose(w->ResponseBox, rstIIR);
  Choose(w->IirMethodEdit, fimButter);
  Check(w->AutoOrderbox, false);
  EXPECT_TRUE(w->PolyOrderEdit->isEnabled());
  Type(w->PolyOrderEdit, "4");
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  std::vector<double> taps = RealOf(*Filter->Taps());
  ASSERT_EQ(taps.size(), 10u);
  const double a0 = taps[5];
  for (double& t : taps) t /= a0;
  ExpectNear(std::vector<double>(taps.begin(), taps.begin() + 5), b, 1e-12);
  ExpectNear(std::vector<double>(taps.begin() + 5, taps.end()), a, 1e-12);
  EXPECT_EQ(w->PolyOrderEdit->IntPosition(), 4);
  w->close();
}

// ---- The band check and failing designs ----

TEST_F(FIRDesignFormTest, AnInvalidBandSetShowsTheCheckMessageAndLeavesTheFilterUnchanged) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  Dialog->SetShowLive(true);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  QPointer<TFIRDesignForm> w = Open();
  ASSERT_TRUE(Filter->Prepared()) << "designed on opening";
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "Filter is OK!");
  EXPECT_FALSE(w->FilterLabel->isHidden());
  const std::vector<double> taps = RealOf(*Filter->Taps());
  w->LineList->SelectLine(1);
  Enter(w->BandStartEdit, "0.1");  // the stop band now starts inside the pass band
  EXPECT_DOUBLE_EQ(Filter->Filters()->Template()->Items(1).Start, 0.1) << "the band is edited";
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "End of filter band 1 overlaps start of filter band 2!");
  EXPECT_EQ(Pushes, 0);
  EXPECT_EQ(RealOf(*Filter->Taps()), taps);
  EXPECT_TRUE(Filter->Prepared());
  EXPECT_TRUE(shown.empty()) << "a refused live push only shows the message";

  w->Live1->trigger();
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);  // Update runs the same check
  EXPECT_EQ(shown, std::vector<std::string>{"End of filter band 1 overlaps start of filter band 2!"});
  EXPECT_EQ(Pushes, 0);
  EXPECT_EQ(RealOf(*Filter->Taps()), taps);
  EXPECT_TRUE(Filter->Prepared());

  w->LineList->SelectLine(1);  // the refused Update loaded the controls again
  Enter(w->BandStartEdit, "0.3");
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  EXPECT_EQ(Pushes, 1);
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "Filter is OK!");
  w->close();
}

// A template saved before band values were held to what a design can meet (a fixed 101-tap Hamming
// low pass with a 0 dB pass ripple and a 320 dB stop band) passes the window's check and Update
// pushes it; the Kaiser window, which reads the ripple, is refused with the band and its value.
TEST_F(FIRDesignFormTest, ATemplateSavedBeforeTheValueLimitsPassesTheCheckWhereNoDesignReadsThem) {
  TMemoryStream bytes;
  bytes.WriteBuffer(HammingTemplate.data(), static_cast<int>(HammingTemplate.size()));
  bytes.SetPosition(0);
  Filter->LoadTemplateFromStream(bytes);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  ASSERT_TRUE(Filter->Prepared()) << "designed on opening";
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "Filter is OK!");
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  EXPECT_EQ(Pushes, 1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Filter->Taps()->Length(), 101);
  Choose(w->WindowEdit, wtKaiser);
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "Gain or att./ripple of filter band 1 is out of range!");
  w->adjustSize();
  w->PageControl->setCurrentIndex(1);  // the bands and the check's message
  QCoreApplication::processEvents();
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(w->grab().toImage(), "fir_design_form_saved_template_" + scale + ".png")));
  EXPECT_EQ(Filter->Taps()->Length(), 101) << "the design in force stays";
  Choose(w->WindowEdit, wtHamming);
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "Filter is OK!");
  w->close();
  EXPECT_TRUE(shown.empty());
}

// With Live off a change is not pushed, but the band check runs all the same and shows its message.
TEST_F(FIRDesignFormTest, WithLiveOffEveryChangeShowsTheBandCheck) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  w->LineList->SelectLine(1);
  Enter(w->BandStartEdit, "0.1");
  EXPECT_EQ(w->FilterLabel->text().toStdString(), "End of filter band 1 overlaps start of filter band 2!");
  EXPECT_FALSE(w->FilterLabel->isHidden());
  EXPECT_EQ(Pushes, 0);
  w->Timer1Timer();
  EXPECT_TRUE(w->FilterLabel->isHidden());
  EXPECT_TRUE(shown.empty());
  w->close();
  EXPECT_EQ(shown, std::vector<std::string>{"End of filter band 1 overlaps start of filter band 2!"})
      << "the close refuses to push the bands and tells why";
  EXPECT_EQ(Pushes, 0);
}

// OK, the close box and Escape push before the window closes. A push the filter refuses (a design
// that fails, a band set that fails the check) keeps the window open with the reason in its message
// line, no box and nothing pushed; the design in force stays. Cancel then puts back the settings
// the window opened with, which design, so a window opened again closes without a complaint.
TEST_F(FIRDesignFormTest, AClosingPushTheFilterRefusesKeepsTheWindowOpenAndCancelRestoresADesign) {
  struct TCase {
    const char* Name;
    std::vector<TBandFilterRecord> Bands;
    std::function<void(TSignalFilter&)> Before;
    std::function<void(TFIRDesignForm&)> Change;
    std::function<void(TFIRDesignForm&)> Close;
    const char* Message;  // the start of the message line
  };
  const auto ok = [](TFIRDesignForm& W) { QTest::mouseClick(W.OKButton, Qt::LeftButton); };
  const auto closeBox = [](TFIRDesignForm& W) {
    QCloseEvent e;  // as the window system sends it for the close box
    QSpontaneKeyEvent::setSpontaneous(&e);
    QCoreApplication::instance()->notify(&W, &e);
    EXPECT_FALSE(e.isAccepted());
  };
  const auto escape = [](TFIRDesignForm& W) { QTest::keyClick(&W, Qt::Key_Escape); };
  const auto overlap = [](TFIRDesignForm& W) {
    W.LineList->SelectLine(1);
    Enter(W.BandStartEdit, "0.1");  // the stop band now starts inside the pass band
  };
  const auto butterworth = [](TFIRDesignForm& W) { Choose(W.IirMethodEdit, fimButter); };
  const std::vector<TBandFilterRecord> steep = {Pass(0, 0.2, 0.1), Stop(0.21, 1, 80)};
  const auto fir = [](TSignalFilter& F) { F.SetResponse(rstFIR); };
  const TCase cases[] = {
      {"IIR order, OK", steep, IirDirect(fimElliptic), butterworth, ok, "IIR filter design: the template needs order "},
      {"band check, OK", LowPass, fir, overlap, ok, "End of filter band 1 overlaps start of filter band 2!"},
      {"IIR order, close box", steep, IirDirect(fimElliptic), butterworth, closeBox,
       "IIR filter design: the template needs order "},
      {"band check, Escape", LowPass, fir, overlap, escape, "End of filter band 1 overlaps start of filter band 2!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    auto* filter = new TSignalFilter(&owner);
    filter->SetInput(Source);
    filter->SetWindow(wtHamming);
    SetBands(*filter, c.Bands);
    c.Before(*filter);
    int pushes = 0;
    filter->OnParameterUpdate = [&](TObject*) { ++pushes; };
    TSignalFilterDialog dialog(nullptr);
    dialog.SetSource(filter);
    std::vector<std::string> shown;
    TDialogSeamsScope scope(MessagesInto(shown));
    dialog.Execute(false);
    QPointer<TFIRDesignForm> w = dynamic_cast<TFIRDesignForm*>(dialog.EditorForm());
    ASSERT_TRUE(filter->Prepared());
    const std::vector<double> taps = RealOf(*filter->Taps());
    TSignalFilter opened(nullptr);  // the settings the window opened with
    opened.Assign(filter);
    c.Change(*w);
    c.Close(*w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.isNull()) << "the window stays open";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->MessageLine->text().toStdString().rfind(c.Message, 0), 0u) << w->MessageLine->text().toStdString();
    EXPECT_FALSE(w->MessageLine->isHidden());
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(pushes, 0);
    EXPECT_EQ(RealOf(*filter->Taps()), taps) << "the design in force stays";
    EXPECT_TRUE(filter->EditorActive());
    if (&c == &cases[0]) {  // the message line beside the buttons, at the window's own size
      w->adjustSize();
      QCoreApplication::processEvents();
      const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
      SaveTestPicture(w->grab().toImage(), "fir_design_form_refused_ok_" + scale + ".png");
    }

    QTest::mouseClick(w->CancelButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(shown.empty()) << "Cancel's push designs";
    EXPECT_EQ(filter->IirMethod(), opened.IirMethod());
    EXPECT_EQ(BandsOf(*filter).size(), c.Bands.size());
    EXPECT_DOUBLE_EQ(BandsOf(*filter)[1].Start, c.Bands[1].Start);
    EXPECT_NO_THROW(filter->Prepare());
    EXPECT_EQ(RealOf(*filter->Taps()), taps) << "the settings of the opening design as they did";

    dialog.Execute(false);  // opened again, the window closes at once
    QPointer<TFIRDesignForm> again = dynamic_cast<TFIRDesignForm*>(dialog.EditorForm());
    ASSERT_FALSE(again.isNull());
    QTest::mouseClick(again->OKButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());
    EXPECT_TRUE(shown.empty());
  }
}

// A design that fails (the window method takes 2 or 3 bands, an IIR design at most order 50) is
// reported and nothing is pushed: the taps, length, order and prepared state stay those of the
// previous design.
TEST_F(FIRDesignFormTest, AFailingDesignIsReportedAndThePreviousDesignStays) {
  struct TCase {
    std::vector<TBandFilterRecord> Bands;
    std::function<void(TSignalFilter&)> Before;
    std::function<void(TFIRDesignForm&)> Change;
    const char* Message;  // the start of the message reported
  };
  const TCase cases[] = {
      {{Stop(0, 0.1), Pass(0.2, 0.3), Stop(0.4, 0.5), Pass(0.6, 1)}, EquirippleDirect(rstFIR),
       [](TFIRDesignForm& W) { Choose(W.FirMethodEdit, fimWindow); }, "Windowed filter design: 2 or 3 bands required!"},
      {{Pass(0, 0.2, 0.1), Stop(0.21, 1, 80)}, IirDirect(fimElliptic),
       [](TFIRDesignForm& W) { Choose(W.IirMethodEdit, fimButter); }, "IIR filter design: the template needs order "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TComponent owner(nullptr);
    auto* filter = new TSignalFilter(&owner);
    filter->SetInput(Source);
    SetBands(*filter, c.Bands);
    c.Before(*filter);
    int pushes = 0;
    filter->OnParameterUpdate = [&](TObject*) { ++pushes; };
    TSignalFilterDialog dialog(nullptr);
    dialog.SetSource(filter);
    dialog.SetShowLive(true);
    std::vector<std::string> shown;
    TDialogSeamsScope scope(MessagesInto(shown));
    dialog.Execute(false);
    auto* w = dynamic_cast<TFIRDesignForm*>(dialog.EditorForm());
    ASSERT_TRUE(filter->Prepared());
    const std::vector<double> taps = RealOf(*filter->Taps());
    const int length = filter->FirLength(), order = filter->Order();
    c.Change(*w);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(c.Message, 0), 0u) << shown[0];
    EXPECT_EQ(w->FilterLabel->text().toStdString(), "Filter is OK!");
    EXPECT_EQ(pushes, 0);
    EXPECT_EQ(RealOf(*filter->Taps()), taps);
    EXPECT_EQ(filter->FirLength(), length);
    EXPECT_EQ(filter->Order(), order);
    EXPECT_TRUE(filter->Prepared());
    w->close();
  }
}

// A push whose listener fails (here after it has run a block with the new design) is reported, and
// the filter is put back as it was before the step: settings, bands, taps, length, order and the
// running state, so the next block comes out as from a filter that never saw the change. The Update
// button's step is the push alone: the settings made before it stay, the design in force stays.
TEST_F(FIRDesignFormTest, AFailingPushPutsBackThePreviousDesignAndSettings) {
  struct TCase {
    const char* Name;
    bool Live;
    std::function<void(TFIRDesignForm&)> Change;
    std::function<void(TSignalFilter&)> Kept;  // what the reference gets too: settings made before the step
  };
  const auto none = [](TSignalFilter&) {};
  const TCase cases[] = {
      {"response", true, [](TFIRDesignForm& W) { Choose(W.ResponseBox, rstIIR); }, none},
      {"window", true, [](TFIRDesignForm& W) { Choose(W.WindowEdit, wtHanning); }, none},
      {"band edge", true,
       [](TFIRDesignForm& W) {
         W.LineList->SelectLine(0);
         W.BandEndEdit->setText("0.25");  // one change: while Live it applies at once
       },
       none},
      {"Update button", false,
       [](TFIRDesignForm& W) {
         Choose(W.WindowEdit, wtHanning);
         QTest::mouseClick(W.ToolButton1, Qt::LeftButton);
       },
       [](TSignalFilter& F) { F.SetWindow(wtHanning); }},
  };
  const std::vector<double> first = Noise(64, 11), second = Noise(64, 12);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent owner(nullptr);
    auto* filter = new TSignalFilter(&owner);
    auto* reference = new TSignalFilter(&owner);
    for (TSignalFilter* f : {filter, reference}) {
      f->SetInput(Source);
      SetBands(*f, LowPass);
      f->SetResponse(rstFIR);
      f->SetAutoFilterOrder(false);  // 21 taps, whatever the window reaches
      f->SetFirLength(21);
    }
    TVec block, out, expected;
    SetReal(block, first);
    filter->Process(&block, &out);
    reference->Process(&block, &expected);
    bool failing = false;
    filter->OnParameterUpdate = [&](TObject*) {
      if (!failing) return;
      filter->Process(&block, &out);  // the listener runs the chain with the new design, then fails
      ERaise("Chart update failed");
    };
    TSignalFilterDialog dialog(nullptr);
    dialog.SetSource(filter);
    dialog.SetShowLive(c.Live);
    std::vector<std::string> shown;
    TDialogSeamsScope scope(MessagesInto(shown));
    dialog.Execute(false);
    auto* w = dynamic_cast<TFIRDesignForm*>(dialog.EditorForm());
    ASSERT_TRUE(filter->Prepared());
    const std::vector<double> taps = RealOf(*filter->Taps());
    const std::vector<TBandFilterRecord> bands = BandsOf(*filter);
    failing = true;
    c.Change(*w);
    ASSERT_FALSE(shown.empty());
    for (const std::string& m : shown) EXPECT_EQ(m, "Chart update failed");
    c.Kept(*reference);
    EXPECT_EQ(filter->Response(), rstFIR);
    EXPECT_EQ(filter->Window(), reference->Window());
    EXPECT_EQ(RealOf(*filter->Taps()), taps);
    EXPECT_EQ(filter->FirLength(), reference->FirLength());
    EXPECT_EQ(filter->Order(), reference->Order());
    EXPECT_EQ(BandsOf(*filter).size(), bands.size());
    EXPECT_DOUBLE_EQ(BandsOf(*filter)[0].End, bands[0].End);
    EXPECT_TRUE(filter->Prepared());
    EXPECT_EQ(Ordinal(w->ResponseBox), rstFIR) << "the controls show the filter as it is";
    failing = false;
    SetReal(block, second);
    filter->Process(&block, &out);
    reference->Process(&block, &expected);
    EXPECT_EQ(RealOf(out), RealOf(expected)) << "the running state is the one before the step";
    w->close();
  }
}

// With Live on every response pushes its changes; those not designed from the bands need no check.
TEST_F(FIRDesignFormTest, EveryResponseTypePushesWhileLive) {
  SetBands(*Filter, {Pass(0.1, 0.8, 0.5)});
  Dialog->SetShowLive(true);
  TFIRDesignForm* w = Open();
  for (TResponseType r : {rstDifferentiator, rstDoubleDifferentiator, rstIntegrator, rstDoubleIntegrator, rstHilbert,
                          rstSavGolay, rstMovingAverage, rstMedian, rstEnvelope, rstWavelet, rstUnit}) {
    SCOPED_TRACE(r);
    const int before = Pushes;
    Choose(w->ResponseBox, r);
    EXPECT_EQ(Filter->Response(), r);
    EXPECT_EQ(Pushes, before + 1);
  }
  w->close();
}

// ---- Bands shown and edited ----

// A 1 dB pass band, a 1.5 dB stop band, a pass band of gain 0.5 with 3 dB ripple and edges finer than
// the edits show: showing, leaving and redefining every line changes none of them.
TEST_F(FIRDesignFormTest, ShowingAndRedefiningLinesNeverChangesTheirBands) {
  const std::vector<TBandFilterRecord> bands = {Pass(0, 0.123456, 1), Stop(0.3, 0.4, 1.5), Pass(0.5, 0.9, 3, 0.5)};
  SetBands(*Filter, bands);
  Filter->SetResponse(rstFIR);
  QPointer<TFIRDesignForm> w = Open();
  for (int pass = 0; pass < 2; ++pass)
    for (int line : {0, 1, 2}) {
      w->LineList->SelectLine(line);
      for (TZundraFloatEdit* e : {w->BandStartEdit, w->BandEndEdit, w->GainEdit, w->AttRippleEdit})
        QTest::keyClick(e, Qt::Key_Return);
      w->PassStopBoxExit();
    }
  QTest::mouseClick(w->VerifyButton, Qt::LeftButton);
  QTest::mouseClick(w->OKButton, Qt::LeftButton);
  const std::vector<TBandFilterRecord> after = BandsOf(*Filter);
  ASSERT_EQ(after.size(), bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].Start, bands[i].Start);
    EXPECT_EQ(after[i].End, bands[i].End);
    EXPECT_EQ(after[i].Gain, bands[i].Gain);
    EXPECT_EQ(after[i].AttRipple, bands[i].AttRipple);
    EXPECT_EQ(after[i].Active, bands[i].Active);
  }
}

// A band edge typed as a number that is not finite is refused in the message line (not clamped to
// the edit's largest value); the band keeps its edges, and a finite value clears the message.
TEST_F(FIRDesignFormTest, ABandEdgeThatIsNotFiniteIsRefusedInTheMessageLine) {
  SetBands(*Filter, LowPass);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  w->PageControl->setCurrentIndex(1);
  w->LineList->SelectLine(1);
  Enter(w->BandEndEdit, "1e400");
  EXPECT_EQ(w->MessageLine->text().toStdString(), "End: 1e400 is not a finite number.");
  EXPECT_DOUBLE_EQ(Filter->Filters()->Template()->Items(1).End, 1);
  Enter(w->BandEndEdit, "9.5E-1");
  EXPECT_DOUBLE_EQ(Filter->Filters()->Template()->Items(1).End, 0.95);
  EXPECT_TRUE(w->MessageLine->isHidden());
  EXPECT_TRUE(shown.empty());
  w->close();
}

TEST_F(FIRDesignFormTest, TheBandEditsWriteTheSelectedBandAndShowItsType) {
  SetBands(*Filter, {Pass(0, 0.2, 1), Stop(0.3, 1, 60), Pass(0.5, 0.6, 0.5, 0.5)});
  TFIRDesignForm* w = Open();
  w->LineList->SelectLine(0);
  EXPECT_EQ(w->PassStopBox->currentText(), "Pass band");
  EXPECT_FALSE(w->GainEdit->isEnabled());
  Enter(w->AttRippleEdit, "0.8");
  EXPECT_DOUBLE_EQ(Filter->Filters()->Template()->Items(0).AttRipple, 0.8);
  Enter(w->BandStartEdit, "0.25");  // above the end: the end follows
  EXPECT_DOUBLE_EQ(Filter->Filters()->Template()->Items(0).End, 0.25);
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(1), "0.250<->0.250");
  w->LineList->SelectLine(2);
  EXPECT_EQ(w->PassStopBox->currentText(), "Pass band gain");
  EXPECT_TRUE(w->GainEdit->isEnabled());
  w->LineList->SelectLine(1);
  EXPECT_EQ(w->PassStopBox->currentText(), "Stop band");
  EXPECT_EQ(w->AttRippleEdit->MinValue(), "2");
  EXPECT_EQ(w->AttRippleEdit->MaxValue(), "300");
  w->PassStopBox->setCurrentIndex(0);
  EXPECT_EQ(w->AttRippleEdit->MaxValue(), "1");
  w->PassStopBoxExit();
  EXPECT_EQ(Filter->Filters()->Template()->Items(1).Gain, 1);
  EXPECT_EQ(Filter->Filters()->Template()->Items(1).AttRipple, 1) << "60 dB limited to the largest ripple";
  w->close();
}

// ---- The taps viewer ----

TEST_F(FIRDesignFormTest, ViewFilterOpensTheValueWindowOnTheDesignedTaps) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstMovingAverage);
  Filter->SetFirLength(4);
  TFIRDesignForm* w = Open();
  ASSERT_EQ(w->MenuItem(TFIRDesignForm::miViewFilter), w->Editfilter1);
  EXPECT_EQ(w->Editfilter1->text(), "View filter");
  EXPECT_TRUE(w->MenuItem(8)->isSeparator());
  w->Editfilter1->trigger();
  TQuorbelEditForm* viewer = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* v = dynamic_cast<TQuorbelEditForm*>(top); v && v->isVisible()) viewer = v;
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->Caption(), "Filter taps");
  EXPECT_FALSE(viewer->Modal());
  ASSERT_EQ(viewer->Zundra()->Rows(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer->Zundra()->Values(i, 0), 0.25) << i;
  viewer->close();
  w->close();
}

// ---- Dependent controls ----

TEST_F(FIRDesignFormTest, TheResponseShowsItsControls) {
  Filter->SetFirLength(20);
  TFIRDesignForm* w = Open();
  Choose(w->ResponseBox, rstIntegrator);
  EXPECT_EQ(Ordinal(w->FirMethodEdit), fimParksMcClellan) << "integrators are equiripple designs";
  EXPECT_FALSE(w->FirMethodEdit->isEnabled());
  EXPECT_FALSE(w->GridDensityEdit->isHidden());
  EXPECT_TRUE(w->PageControl->isTabVisible(1));
  EXPECT_FALSE(w->PageControl->isTabVisible(2));
  Choose(w->ResponseBox, rstSavGolay);
  EXPECT_EQ(w->FirLengthEdit->text(), "21");
  EXPECT_FALSE(w->PolyOrderEdit->isHidden());
  EXPECT_FALSE(w->PageControl->isTabVisible(1));
  Choose(w->ResponseBox, rstFIR);
  EXPECT_TRUE(w->PageControl->isTabVisible(2));
  Choose(w->ResponseBox, rstWavelet);
  struct TCase {
    TWaveletType Wavelet;
    bool Par1, Par2;
    const char* Max1;
  };
  for (const TCase& c : {TCase{wtCoiflet, true, false, "5"}, TCase{wtHaar, false, false, nullptr},
                         TCase{wtBSplineDual, true, true, "3"}}) {
    SCOPED_TRACE(c.Wavelet);
    Choose(w->WavltEdit, c.Wavelet);
    EXPECT_EQ(Filter->Wavelet(), c.Wavelet);
    EXPECT_EQ(w->WavltEdit1->isEnabled(), c.Par1);
    EXPECT_EQ(w->WavltEdit2->isEnabled(), c.Par2);
    if (c.Max1) {
      EXPECT_EQ(w->WavltEdit1->MaxValue(), c.Max1);
    }
  }
  w->close();
}

TEST_F(FIRDesignFormTest, AWindowWithoutAnItemIsShownUnselectedAndKept) {
  SetBands(*Filter, OneBand);
  Filter->SetResponse(rstFIR);
  Filter->SetWindow(wtExponent);
  Filter->SetAutoFilterOrder(false);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  EXPECT_EQ(w->WindowEdit->currentIndex(), -1);
  Choose(w->ResponseBox, rstHilbert);
  QTest::mouseClick(w->OKButton, Qt::LeftButton);
  EXPECT_EQ(Filter->Window(), wtExponent);
  EXPECT_EQ(shown, std::vector<std::string>{});
}

// Two controls show the one AutoFilterOrder, and a text that is not a whole number stores nothing.
TEST_F(FIRDesignFormTest, TheBoundControlsStoreOnlyWhatTheyRead) {
  Filter->SetFirLength(20);
  TFIRDesignForm* w = Open();
  Check(w->AutoOrderbox, !Filter->AutoFilterOrder());
  EXPECT_EQ(w->AutoLengthBox->isChecked(), Filter->AutoFilterOrder()) << "both boxes show the one setting";
  EXPECT_EQ(w->AutoOrderbox->isChecked(), Filter->AutoFilterOrder());
  struct TCase {
    const char* Text;
    int Length;
  };
  for (const TCase& c : {TCase{"31", 31}, TCase{"2.5", 31}, TCase{"x", 31}, TCase{"", 31}, TCase{"25", 25}}) {
    SCOPED_TRACE(c.Text);
    w->FirLengthEdit->setText(c.Text);
    EXPECT_EQ(Filter->FirLength(), c.Length);
  }
  w->close();
}

// A fixed window keeps the stored length: Hamming chosen for a Hilbert transformer of 31 taps
// designs 31 taps (it used to be refused, the window falling back to Rectangular). "Auto length"
// shows where it acts: for a fixed window only while the length is below 4, until a design stores
// the length it chose; for the Kaiser window and the equiripple method always.
TEST_F(FIRDesignFormTest, AutoLengthShowsWhereItActsAndAFixedWindowKeepsItsLength) {
  SetBands(*Filter, OneBand);
  Filter->SetResponse(rstHilbert);
  Filter->SetWindow(wtRectangular);
  Filter->SetFirLength(31);
  Dialog->SetShowLive(true);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  ASSERT_TRUE(Filter->AutoFilterOrder());
  EXPECT_TRUE(w->AutoLengthBox->isHidden());
  EXPECT_TRUE(w->FirLengthEdit->isEnabled());
  Choose(w->WindowEdit, wtHamming);
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_EQ(Filter->Window(), wtHamming);
  EXPECT_EQ(Ordinal(w->WindowEdit), wtHamming);
  EXPECT_EQ(Filter->Taps()->Length(), 31);
  EXPECT_TRUE(w->AutoLengthBox->isHidden());
  Choose(w->WindowEdit, wtKaiser);
  EXPECT_FALSE(w->AutoLengthBox->isHidden());
  EXPECT_FALSE(w->FirLengthEdit->isEnabled());
  Choose(w->WindowEdit, wtHanning);
  EXPECT_TRUE(w->AutoLengthBox->isHidden());
  // Below 4 taps the automatic length acts once: the design stores its length, and the box goes.
  w->FirLengthEdit->setText("1");
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_TRUE(w->AutoLengthBox->isHidden());
  EXPECT_GT(Filter->FirLength(), 4);
  EXPECT_EQ(w->FirLengthEdit->text().toStdString(), std::to_string(Filter->FirLength()));
  EXPECT_TRUE(w->FirLengthEdit->isEnabled());
  Choose(w->FirMethodEdit, fimParksMcClellan);
  EXPECT_FALSE(w->AutoLengthBox->isHidden());
  w->close();
}

// The controls stay under the mouse when "Auto length" or "Auto order" comes and goes: the window
// group and the type group keep their places and widths.
TEST_F(FIRDesignFormTest, TheGroupsStayPutWhenTheAutoBoxesComeAndGo) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  Filter->SetWindow(wtKaiser);
  TFIRDesignForm* w = Open();
  w->adjustSize();
  QCoreApplication::processEvents();
  const auto place = [w](QWidget* C) { return QRect(C->mapTo(w, QPoint(0, 0)), C->size()); };
  ASSERT_FALSE(w->AutoLengthBox->isHidden());
  const QRect window = place(w->WindowEdit), length = place(w->FirLengthEdit);
  for (const auto& [response, fixedWindow] : {std::pair{rstFIR, wtHamming}, std::pair{rstIIR, wtKaiser},
                                              std::pair{rstMovingAverage, wtKaiser}, std::pair{rstFIR, wtKaiser}}) {
    Choose(w->ResponseBox, response);
    Choose(w->WindowEdit, fixedWindow);
    QCoreApplication::processEvents();
    SCOPED_TRACE(w->ResponseBox->currentText().toStdString());
    EXPECT_EQ(place(w->WindowEdit), window);
    if (!w->FirLengthEdit->isHidden()) {
      EXPECT_EQ(place(w->FirLengthEdit), length);
    }
  }
  w->close();
}

// Choosing Blackman with a Beta that gives no Blackman window (the Kaiser default 4) puts the
// classic -0.16 into Beta and its edit, and the design runs; a Blackman Beta is kept, and one typed
// outside the range designs the classic window.
TEST_F(FIRDesignFormTest, ChoosingBlackmanGivesTheClassicBetaForOneOutsideItsRange) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  Filter->SetFirLength(41);
  Dialog->SetShowLive(true);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  ASSERT_DOUBLE_EQ(Filter->Beta(), 4);
  Choose(w->WindowEdit, wtBlackman);
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_EQ(Filter->Window(), wtBlackman);
  EXPECT_DOUBLE_EQ(Filter->Beta(), -0.16);
  EXPECT_EQ(w->BetaEdit->text().toStdString(), "-0.16");
  EXPECT_TRUE(w->BetaEdit->isEnabled());
  EXPECT_EQ(Filter->Taps()->Length(), 41);
  const std::vector<double> classic = RealOf(*Filter->Taps());
  Choose(w->WindowEdit, wtHamming);
  w->BetaEdit->setText("0.2");
  Choose(w->WindowEdit, wtBlackman);
  EXPECT_DOUBLE_EQ(Filter->Beta(), 0.2);
  // A Beta typed outside the range is kept and designs the classic Blackman window, as the filter
  // does with any such Beta.
  w->BetaEdit->setText("3");
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(Filter->Beta(), 3);
  EXPECT_EQ(RealOf(*Filter->Taps()), classic);
  w->close();
}

// ---- Typed numbers ----

// Typing stores nothing before Update: no prefix of the number meant is in force ("1", the first key
// of "1e2", would switch a fixed window to its automatic length; "1e40" on the way to "1e400" would
// design). A number that is not finite is refused and Update designs with the value in force.
TEST_F(FIRDesignFormTest, ATypedNumberActsOnUpdateAndNoPrefixOfItIsInForce) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  Filter->SetFirLength(37);
  Filter->SetNormalizedFrequency(2);
  TFIRDesignForm* w = Open();
  ASSERT_FALSE(Filter->AutoLengthApplies());
  TypeKeys(w->FirLengthEdit, "1e2", [&](const std::string& Typed) {
    EXPECT_EQ(Filter->FirLength(), 37) << Typed;
    EXPECT_FALSE(Filter->AutoLengthApplies()) << Typed;
  });
  TypeKeys(w->NormalizedFrequencyEdit, "1e400",
           [&](const std::string& Typed) { EXPECT_EQ(Filter->NormalizedFrequency(), 2) << Typed; });
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  EXPECT_EQ(Filter->FirLength(), 100);
  EXPECT_EQ(Filter->Taps()->Length(), 100);
  EXPECT_EQ(w->FirLengthEdit->IntPosition(), 100);
  EXPECT_EQ(Filter->NormalizedFrequency(), 2);
  EXPECT_EQ(w->NormalizedFrequencyEdit->Position(), 2) << "the edit shows the value in force again";
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Normalized frequency: 1e400 is not a finite number.");
  TSignalFilter direct(nullptr);
  direct.SetInput(Source);
  SetBands(direct, LowPass);
  direct.SetResponse(rstFIR);
  direct.SetWindow(wtHamming);
  direct.SetFirLength(100);
  direct.SetNormalizedFrequency(2);
  direct.ApplyChanges();
  EXPECT_EQ(RealOf(*Filter->Taps()), RealOf(*direct.Taps()));
  w->close();
}

// Every whole-number edit of the window takes an exponent that gives a whole number and refuses
// anything else in the message line, naming the edit, with the value in force kept; a value that
// succeeds afterwards clears the line.
TEST_F(FIRDesignFormTest, WholeNumberEditsTakeAnExponentAndRefuseFractions) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  Filter->SetFirLength(37);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  struct TCase {
    TZundraFloatEdit* Edit;
    const char* Text;
    std::function<int()> Setting;
    int InForce;
    const char* Message;  // nullptr: none
  };
  const auto length = [&] { return Filter->FirLength(); };
  const auto up = [&] { return Filter->UpSample(); };
  const TCase cases[] = {
      {w->FirLengthEdit, "1.5", length, 37, "Length: 1.5 is not a whole number."},
      {w->FirLengthEdit, "2.5E-3", length, 37, "Length: 2.5E-3 is not a whole number."},
      {w->FirLengthEdit, "1e400", length, 37, "Length: 1e400 is not a finite number."},
      {w->FirLengthEdit, "4.1e1", length, 41, nullptr},
      {w->UpFactorEdit, "2.5", up, 1, "Up factor: 2.5 is not a whole number."},
      {w->UpFactorEdit, "2e0", up, 2, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Enter(c.Edit, c.Text);
    EXPECT_EQ(c.Setting(), c.InForce);
    EXPECT_EQ(c.Edit->IntPosition(), c.InForce) << "the edit shows the value in force";
    const std::string message = c.Message ? c.Message : "";
    EXPECT_EQ(w->MessageLine->text().toStdString(), message);
    EXPECT_EQ(w->MessageLine->isHidden(), message.empty());
    if (c.Text == std::string("1.5")) {
      w->adjustSize();
      QCoreApplication::processEvents();
      const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
      SaveTestPicture(w->grab().toImage(), "fir_design_form_whole_" + scale + ".png");
    }
  }
  EXPECT_EQ(shown, std::vector<std::string>{});
  w->close();
}

// After Update the Beta edit of the Blackman window shows the Beta that designs: the classic -0.16
// for a Beta outside the Blackman range, as an edit the filter clamps does.
TEST_F(FIRDesignFormTest, BlackmansBetaEditShowsTheBetaThatDesigns) {
  SetBands(*Filter, LowPass);
  Filter->SetResponse(rstFIR);
  Filter->SetFirLength(41);
  TFIRDesignForm* w = Open();
  Choose(w->WindowEdit, wtBlackman);
  Type(w->BetaEdit, "5");
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  EXPECT_EQ(w->BetaEdit->text().toStdString(), "-0.16");
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Beta takes -0.16 in place of 5.");
  const std::vector<double> designed = RealOf(*Filter->Taps());
  Filter->SetBeta(ClassicBlackmanBeta);
  Filter->ApplyChanges();
  EXPECT_EQ(designed, RealOf(*Filter->Taps()));
  w->close();
}

// ---- Pictures ----

// The "Parameters" page of an FIR design and the "Designer" page with three bands, at the scale the
// test runs with (QT_SCALE_FACTOR); the names carry the scale in percent.
TEST_F(FIRDesignFormTest, PicturesOfTheWindow) {
  SetBands(*Filter, {Stop(0, 0.2, 60), Pass(0.3, 0.5, 1), Stop(0.6, 1, 60)});
  Filter->SetResponse(rstFIR);
  Filter->SetWindow(wtKaiser);
  TFIRDesignForm* w = Open();
  w->adjustSize();
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  for (int page : {0, 1}) {
    w->PageControl->setCurrentIndex(page);
    w->LineList->SelectLine(1);
    QCoreApplication::processEvents();
    const std::string name = std::string("fir_design_form_") + (page == 0 ? "parameters" : "designer") + "_" + scale + ".png";
    EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(w->grab().toImage(), name)));
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisible() || c->objectName().isEmpty()) continue;
      EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
      EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
    }
  }
  w->close();
}

// The "Parameters" page of a new filter with the Blackman window: "Auto length" shows beside the
// length (a fixed window before its first length), Beta shows the classic -0.16.
TEST_F(FIRDesignFormTest, PictureOfAFixedWindowBeforeItsFirstLength) {
  SetBands(*Filter, {Pass(0, 0.2, 1), Stop(0.3, 1, 90)});  // beyond the Blackman window: no design yet
  Filter->SetResponse(rstFIR);
  Filter->SetWindow(wtBlackman);
  Filter->SetBeta(ClassicBlackmanBeta);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TFIRDesignForm* w = Open();
  w->adjustSize();
  EXPECT_FALSE(w->AutoLengthBox->isHidden());
  EXPECT_EQ(w->BetaEdit->text().toStdString(), "-0.16");
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  w->PageControl->setCurrentIndex(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(w->grab().toImage(), "fir_design_form_blackman_" + scale + ".png")));
  w->close();
  EXPECT_EQ(shown, std::vector<std::string>{"The window cannot reach the att./ripple of filter band 2!"});
}
