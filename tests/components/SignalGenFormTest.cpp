// The generator window and the editor-window frame offscreen: opening through the dialogs, Live and
// Update, the close paths, settings files, formulas edited through the window, the window following
// its generator, and pictures at the current scale in the build folder.
#include "components/SignalGen.h"
#include "components/WavorasDialogs.h"
#include "componentbase/ZundraComCtrls.h"
#include "tests/components/FormulaLines.h"
#include "platform/gui/Dialogs.h"
#include "tests/components/EditorFormTestUtil.h"
#include "tests/support/GuiTestHelpers.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Every published setting of a component, as its component stream holds them.
std::string Published(TZundraComponent& C) {
  TMemoryStream m;
  // Writing the whole component to a memory stream gives one string that holds every published
  // setting, so two calls can be compared to show that Cancel put back everything and not only the
  // fields a test reads.
  C.SaveToStream(m);
  return Contents(m);
}

// The template names of a generator, in order.
std::vector<std::string> Names(TSignalGenerator& G) {
  std::vector<std::string> n;
  // Reads the names by index from zero to Count, so the vector keeps the generator's own template
  // order; a generator without templates gives an empty vector.
  for (int i = 0; i < G.Sounds()->Templates()->Count(); ++i) n.push_back(G.Sounds()->Templates()->Strings(i));
  return n;
}

// A filter whose editor window class is registered nowhere.
class TUnknownEditorFilter : public TSignalFilter {
public:
  using TSignalFilter::TSignalFilter;
  // Because no editor window class is registered under this name, ShowDialog finds no window to
  // create for this filter, and the second half of the first test relies on that.
  std::string EditorClass() const override { return "TNoSuchForm"; }
};

// A generator at 8000 Hz with blocks of 16 samples; its editor window is opened modeless through a
// dialog. Pushes (ParamUpdate) are counted through OnParameterUpdate.
class SignalGenFormTest : public ::testing::Test {
protected:
  // With 8000 Hz and 16 samples, a 1000 Hz tone takes 8 samples per period, so one block holds
  // exactly two periods; the formula test builds its expected samples on these numbers.
  SignalGenFormTest() {
    Gen->SetName("Gen");
    Gen->SetSamplingFrequency(8000);
    Gen->SetLength(16);
    // Every push from the window reaches this counter, so tests can require an exact number of
    // pushes, such as one for each finished value with Live on and none while Live is off.
    Gen->OnParameterUpdate = [this](TObject*) { ++Pushes; };
    // Open() with no argument goes through this dialog, so each window it returns edits Gen.
    Dialog->SetSource(Gen);
  }

  TSignalGenForm* Open(TSignalGeneratorDialog& D) {
    // With false, the window opens modeless and Execute returns at once, so the test can drive the
    // still-open window. The cast gives null if the editor form is not a TSignalGenForm, which is
    // why some tests assert on it.
    D.Execute(false);
    return dynamic_cast<TSignalGenForm*>(D.EditorForm());
  }
  TSignalGenForm* Open() { return Open(*Dialog); }

  // A template "Formula" holding Lines, made current.
  void SetFormula(TSignalGenerator& G, const std::vector<TFuncSignalRecord>& Lines) {
    // AddTemplate makes the new template current, so the Add calls below go into "Formula" and not
    // into a template that was current before.
    G.Sounds()->AddTemplate("Formula");
    for (const TFuncSignalRecord& l : Lines) G.Sounds()->Template()->Add(l);
    G.Sounds()->Consolidate();
  }

  static void Close(QPointer<TSignalGenForm>& W) {
    // Closing is expected to delete the window through a posted deferred delete. The QPointer
    // reads null only after those posted events are flushed, so checking it without flushing would
    // fail even when the close worked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
  }

  // Members start in the order they are declared. Owner must come first, because Gen and Dialog
  // take its address and belong to it.
  TComponent Owner{nullptr};
  TSignalGenerator* Gen = new TSignalGenerator(&Owner);
  TSignalGeneratorDialog* Dialog = new TSignalGeneratorDialog(&Owner);
  int Pushes = 0;
};

}  // namespace

// ---- Opening ----

TEST_F(SignalGenFormTest, ShowDialogOpensTheWindowModallyAndSwitchesContinuousOn) {
  // Continuous starts off here so the check inside ShowModal proves that opening through the
  // dialog switched it on.
  Gen->SetContinuous(false);
  bool seen = false;
  TDialogSeams seams = DialogSeams();
  // This seam takes the place of the modal run. It checks the window while the window is "shown",
  // then clicks OK to end the run. The lookup uses "CloseButton", the object name of the OK
  // button.
  seams.ShowModal = [&](TForm& F) {
    auto& w = dynamic_cast<TSignalGenForm&>(F);
    seen = true;
    EXPECT_EQ(w.Caption(), "Signal Generator/Mixer/Modulator");
    EXPECT_TRUE(Gen->EditorActive());
    EXPECT_TRUE(Gen->Continuous());
    EXPECT_TRUE(w.Continuous1->isChecked());
    EXPECT_FALSE(w.Live());
    EXPECT_FALSE(w.Dock1->isChecked());
    EXPECT_FALSE(w.ToolButton1->isHidden());
    QTest::mouseClick(w.findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    return int(mrOk);
  };
  // The scope keeps these seams in force only for its lifetime. The second scope below is nested
  // inside it.
  TDialogSeamsScope scope(seams);
  EXPECT_TRUE(FormClassRegistered("TSIGNALGENFORM")) << "registered by including the header";
  ShowDialog(Gen);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(Gen->EditorActive());
  // No push happens while the window is open with Live off, so the single push counted here comes
  // from closing with OK.
  EXPECT_EQ(Pushes, 1) << "the close pushes once";
  // A filter naming a window class nobody registered: nothing opens, the seam is not asked.
  TUnknownEditorFilter filter(nullptr);
  // If this seam were ever reached, it would fail the test, which proves that no window was shown
  // for the unregistered class.
  seams.ShowModal = [](TForm&) { ADD_FAILURE() << "no window expected"; return int(mrCancel); };
  TDialogSeamsScope none(seams);
  ShowDialog(&filter);
}

TEST_F(SignalGenFormTest, DialogsPublishContinuousThenSourceAndStartAsTheirTableSays) {
  TSignalFilterDialog filter(nullptr);
  TBiSpectrumAnalyzerDialog bispectrum(nullptr);
  EXPECT_TRUE(Dialog->Continuous());
  EXPECT_FALSE(filter.Continuous());
  EXPECT_FALSE(bispectrum.Continuous());
  // Reading the published property list in its declared order shows that Continuous and Source are
  // the last two entries, with Source pointing back at Gen.
  const auto& props = GetPropList(Dialog->ClassType());
  ASSERT_GE(props.size(), 2u);
  EXPECT_EQ(props[props.size() - 2]->Name, "Continuous");
  EXPECT_EQ(props.back()->Name, "Source");
  EXPECT_EQ(GetObjectProp(*Dialog, *props.back()), Gen);
  EXPECT_FALSE(props[props.size() - 2]->HasDefault) << "Continuous is always stored";
}

// ---- Live, Update and the close paths ----

TEST_F(SignalGenFormTest, LiveOnPushesEveryChangeAndHidesUpdate) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1})});
  // With ShowLive set, the window opens with Live on, which hides the Update button, as checked
  // next.
  Dialog->SetShowLive(true);
  TSignalGenForm* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Live());
  EXPECT_TRUE(w->ToolButton1->isHidden());
  // Type only puts the text into the edit without confirming it, so nothing is stored or pushed
  // until Return is pressed.
  Type(w->FEdits[0], "250");
  EXPECT_EQ(Pushes, 0) << "typing is not finished";
  QTest::keyClick(w->FEdits[0], Qt::Key_Return);
  EXPECT_EQ(Pushes, 1) << "one push for the number typed";
  EXPECT_DOUBLE_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 250);
  // One spin step moves 250 to 251 and counts as a finished value, so it pushes at once.
  w->FEdits[0]->StepUp();
  EXPECT_EQ(Pushes, 2) << "a spin step is a finished value";
  EXPECT_DOUBLE_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 251);
  // The type box is indexed by the TFuncSignalType values, so setting the index to an enum value
  // selects that function. The later itemText checks rely on the same mapping.
  w->SignalTypeBox->setCurrentIndex(funConstant);
  EXPECT_EQ(Pushes, 3);
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funConstant);
}

TEST_F(SignalGenFormTest, LiveOffPushesOnlyOnUpdateAndAtTheClose) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1})});
  QPointer<TSignalGenForm> w = Open();
  Type(w->FEdits[0], "250");
  // With Live off, the typed text is still not applied without Enter, so the stored frequency
  // stays at 1000.
  EXPECT_DOUBLE_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 1000) << "applied only when left or on Enter";
  QTest::keyClick(w->FEdits[0], Qt::Key_Return);
  EXPECT_DOUBLE_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 250);
  w->SignalTypeBox->setCurrentIndex(funTriangle);
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funTriangle) << "the type applies at once";
  // With Live off, both the Enter and the type change reach the template, but neither of them
  // pushes.
  EXPECT_EQ(Pushes, 0);
  // The Update button sends one push of the current settings.
  QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
  EXPECT_EQ(Pushes, 1);
  w->Live1->trigger();  // Live on hides Update; Live off shows it again
  EXPECT_TRUE(w->ToolButton1->isHidden());
  w->Live1->trigger();
  EXPECT_FALSE(w->ToolButton1->isHidden());
  // OK pushes once more, ends editing and clears the display hook on the generator.
  QTest::mouseClick(w->OKButton, Qt::LeftButton);
  EXPECT_EQ(Pushes, 2);
  EXPECT_FALSE(Gen->EditorActive());
  EXPECT_FALSE(Gen->OnDisplayUpdate);
  Close(w);
}

TEST_F(SignalGenFormTest, CancelRestoresEveryPublishedSettingAndPushesOnce) {
  Gen->SetContinuous(false);
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1}), Fn(funConstant, {0.5})});
  // This snapshot is taken before opening. Opening itself switches Continuous on, and Cancel has
  // to undo that switch too.
  const std::string before = Published(*Gen);
  QPointer<TSignalGenForm> w = Open();
  Enter(w->FEdits[2], "7");
  w->SignalTypeBox->setCurrentIndex(funSquare);
  QTest::mouseClick(w->AddOpButton, Qt::LeftButton);
  // Two toggles leave Continuous as the opening set it, on. The ASSERT_NE just below makes sure
  // there are real changes for Cancel to undo.
  w->Continuous1->trigger();
  w->Continuous1->trigger();
  ASSERT_NE(Published(*Gen), before);
  QTest::mouseClick(w->CancelButton, Qt::LeftButton);
  // Every published setting is back as it was before, including Continuous off. Cancel still
  // pushes exactly once, so the generator receives the restored settings.
  EXPECT_EQ(Published(*Gen), before);
  EXPECT_FALSE(Gen->Continuous());
  EXPECT_EQ(Pushes, 1);
  Close(w);
}

TEST_F(SignalGenFormTest, TheCloseBoxKeepsTheChangesAsOkDoes) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1})});
  QPointer<TSignalGenForm> w = Open();
  w->SignalTypeBox->setCurrentIndex(funChirp);
  // Closing through the window's close box keeps the chirp and pushes once, the same as OK does.
  w->close();
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funChirp);
  EXPECT_EQ(Pushes, 1);
  Close(w);
}

// ---- Settings files ----

TEST_F(SignalGenFormTest, SettingsGoToACfgFileAndComeBackWithOrWithoutTheEarlierTemplates) {
  // The file goes in the build's test output folder. Removing any file left by an earlier run
  // makes the exists check below prove that this run wrote it.
  const std::string base = std::string(ZUNDRA_TEST_OUTPUT) + "/signal_gen_settings";
  std::filesystem::remove(base + ".cfg");
  SetFormula(*Gen, {Fn(funSine, {440, 0, 1})});
  struct TCase {
    int Answer;
    std::vector<std::string> Want;
  };
  // The No case must come first, because it is the case that writes the .cfg file which the Yes
  // case loads.
  for (const TCase& c : {TCase{mrNo, {"Formula"}}, TCase{mrYes, {"Formula", "Earlier"}}}) {
    SCOPED_TRACE(c.Answer == mrYes ? "Yes" : "No");
    // Each case starts with a fresh generator that holds only "Earlier", so the two answers can be
    // compared on the same start.
    TSignalGenerator other(nullptr);
    other.Sounds()->AddTemplate("Earlier");
    other.Sounds()->Template()->Add(Fn(funConstant, {3}));
    TSignalGeneratorDialog dialog(nullptr);
    dialog.SetSource(&other);
    std::vector<std::string> asked;
    TDialogSeams seams = DialogSeams();
    seams.FileDialog = [&](TFileDialogRequest& R) {
      // When saving, the seam returns the name without its extension, and the chosen filter adds
      // ".cfg". When loading, it gives the full name, so both cases open the same file.
      R.FileName = R.Mode == fdmSave ? base : base + ".cfg";  // saved: the "Config files" entry adds ".cfg"
      R.FilterIndex = 1;
      return true;
    };
    // Every question is recorded and answered with the case's answer, so the test can check both
    // the wording and that exactly one question was asked.
    seams.MessageBox = [&](const TMessageBoxRequest& R) {
      asked.push_back(R.Text);
      return c.Answer;
    };
    TDialogSeamsScope scope(seams);
    // Only the first pass writes the file, saving Gen's "Formula" through Gen's own window before
    // the window on the other generator loads it.
    if (c.Answer == mrNo) {
      TSignalGenForm* source = Open();
      source->Save1->trigger();
      source->close();
      ASSERT_TRUE(std::filesystem::exists(base + ".cfg"));
    }
    TSignalGenForm* w = Open(dialog);
    w->Load1->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{"Append existing signal templates?"});
    // With No, the loaded templates replace "Earlier". With Yes, "Earlier" stays after the loaded
    // "Formula". The combo box shows the same number of templates.
    EXPECT_EQ(Names(other), c.Want);
    EXPECT_EQ(w->TemplateCombo->count(), int(c.Want.size()));
    // In both cases the line list shows the one sine line of the loaded template "Formula".
    ASSERT_EQ(w->LineList->topLevelItemCount(), 1);
    EXPECT_EQ(w->LineList->topLevelItem(0)->text(1), "Sine");
    QTest::mouseClick(w->CancelButton, Qt::LeftButton);
    // Cancel returns to the copy taken when the window opened, so the load disappears in both
    // cases.
    EXPECT_EQ(Names(other), std::vector<std::string>{"Earlier"}) << "Cancel restores the settings from before the load";
  }
}

TEST_F(SignalGenFormTest, LoadingIntoAGeneratorWithoutTemplatesAsksNothingAndPushesWhileLive) {
  const std::string file = std::string(ZUNDRA_TEST_OUTPUT) + "/signal_gen_empty.cfg";
  SetFormula(*Gen, {Fn(funSine, {440, 0, 1})});
  // The file is written straight from the generator, without a window, so this test does not
  // depend on the save path.
  Gen->SaveTemplateToFile(file);
  TSignalGenerator empty(nullptr);
  int pushes = 0;
  empty.OnParameterUpdate = [&](TObject*) { ++pushes; };
  TSignalGeneratorDialog dialog(nullptr);
  dialog.SetSource(&empty);
  dialog.SetShowLive(true);
  TDialogSeams seams = DialogSeams();
  seams.FileDialog = [&](TFileDialogRequest& R) {
    R.FileName = file;
    return true;
  };
  TDialogSeamsScope scope(seams);
  TSignalGenForm* w = Open(dialog);
  w->Load1->trigger();
  // The generator had no templates to keep, so loading replaces nothing, and the test name
  // requires that no question is asked.
  EXPECT_EQ(Names(empty), std::vector<std::string>{"Formula"});
  EXPECT_EQ(pushes, 1) << "Live on: the loaded settings are pushed once";
  w->close();
}

// ---- Formulas edited through the window ----

// 2 sin(2 pi 1000 n / 8000) + 0.5, built line by line: a sine, a constant and "+".
TEST_F(SignalGenFormTest, AFormulaEditedThroughTheWindowGivesItsSamples) {
  TDialogSeams seams = DialogSeams();
  // When asked for a new template name, the seam answers "Mix". The template that results is the
  // one the lines below fill.
  seams.InputQuery = [](const TInputBoxRequest& R, std::string& Value) {
    EXPECT_EQ(R.Caption, "New template:");
    Value = "Mix";
    return true;
  };
  TDialogSeamsScope scope(seams);
  QPointer<TSignalGenForm> w = Open();
  QTest::mouseClick(w->NewButton, Qt::LeftButton);
  QTest::mouseClick(w->AddSignalButton, Qt::LeftButton);  // a new line takes the edits, then is edited
  // After the first AddSignal, the selected new line takes these type and edit values, giving sine
  // freq 1000, phase 0, amplitude 2.
  w->SignalTypeBox->setCurrentIndex(funSine);
  Enter(w->FEdits[0], "1000");
  Enter(w->FEdits[1], "0");
  Enter(w->FEdits[2], "2");
  // A second line is added for the constant 0.5, and AddOp then appends the operator that the op
  // box currently holds, which the list shows as "+".
  QTest::mouseClick(w->AddSignalButton, Qt::LeftButton);
  w->SignalTypeBox->setCurrentIndex(funConstant);
  Enter(w->FEdits[0], "0.5");
  Enter(w->FEdits[1], "0");
  QTest::mouseClick(w->AddOpButton, Qt::LeftButton);
  ASSERT_EQ(w->LineList->topLevelItemCount(), 3);
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(1), "Sine");
  EXPECT_EQ(w->LineList->topLevelItem(1)->text(1), "Constant");
  EXPECT_EQ(w->LineList->topLevelItem(2)->text(1), "+");
  QTest::mouseClick(w->OKButton, Qt::LeftButton);
  Close(w);
  // Pull computes one block of 16 samples from the formula confirmed by OK.
  ASSERT_TRUE(Gen->Pull());
  std::vector<double> want(16);
  // Worked example: at n = 2, 2·sin(π/2) + 0.5 = 2.5; at n = 4, 2·sin(π) + 0.5 = 0.5. The values
  // repeat every 8 samples.
  for (int n = 0; n < 16; ++n) want[n] = 2 * std::sin(2 * std::numbers::pi * 1000 * n / 8000) + 0.5;
  ExpectNear(RealOf(*Gen->Data()), want, 1e-9);
  // An empty compute message means the formula gave its samples without a complaint.
  EXPECT_EQ(Gen->ComputeMessage(), "");
}

TEST_F(SignalGenFormTest, TheTypeListSetsLabelsEditsAndCplx) {
  TSignalGenForm* w = Open();
  struct TCase {
    TFuncSignalType Type;
    std::vector<std::string> Labels;
    bool Cplx;
  };
  const TCase cases[] = {
      {funChirp, {"Freq:", "Phase:", "Amplt:", "DC:", "Freq2:", "Amplt2:", "Duty:"}, false},
      {funUnitImpulse, {}, false},
      {funSine, {"Freq:", "Phase:", "Amplt:"}, true},
      {funImpulse, {"High:", "Low:", "Rise:", "Fall:", "Amplt:"}, false},
      {funRandUniform, {"Low:", "Hi:"}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(FuncToString(c.Type));
    w->SignalTypeBox->setCurrentIndex(c.Type);
    // All seven label and edit slots are checked. For a sine with three labels, slots 3 to 6 must
    // have an empty label and a hidden edit.
    for (size_t k = 0; k < 7; ++k) {
      EXPECT_EQ(w->FLabels[k]->text().toStdString(), k < c.Labels.size() ? c.Labels[k] : "");
      EXPECT_EQ(w->FEdits[k]->isHidden(), k >= c.Labels.size());
    }
    // Of these types, only the sine and the uniform noise offer Cplx. The Continuous box stays
    // visible for every function line, unlike for operator lines.
    EXPECT_EQ(w->CplxCheckBox->isHidden(), !c.Cplx);
    EXPECT_FALSE(w->ContinuousBox->isHidden());
  }
  w->close();
}

// A line that changes its type keeps what means the same in both types and starts the rest from
// its defaults (at 8000 Hz: a tone of 500 Hz, a pulse of 4 samples every 32), so a sine turned into
// an impulse does not play a flat zero (the sine's Phase 0 is no pulse amplitude). The lists show
// the noise functions in words.
TEST_F(SignalGenFormTest, ATypeChangeKeepsWhatMeansTheSameAndStartsTheRestFromDefaults) {
  // The sine starts with Freq 1000, Phase 30 and Amplt 2. Each case below changes the type of the
  // result left by the case before it, so the order of the cases matters.
  SetFormula(*Gen, {Fn(funSine, {1000, 30, 2})});
  TSignalGenForm* w = Open();
  w->LineList->SelectLine(0);
  struct TCase {
    TFuncSignalType Type;
    std::vector<double> Params;  // the line's parameters after the change, as many as the type uses
  };
  const TCase cases[] = {
      {funImpulse, {0.0005, 0.0035, 0, 0, 2}},  // Amplt kept; High, Low, Rise, Fall start anew
      {funSquare, {500, 0, 2, 0}},              // Amplt kept; Freq, Phase, DC start anew
      {funRandUniform, {-1, 1}},                // the impulse's Low was a time, not a value
      {funChirp, {500, 0, 1, 0, 2000, 1, 1}},
      {funSine, {500, 0, 1}},                   // Freq and Amplt kept from the chirp
      {funTriangle, {500, 0, 1, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(FuncToString(c.Type));
    w->SignalTypeBox->setCurrentIndex(c.Type);
    const TFuncSignalRecord& line = Gen->Sounds()->Template()->Items(0);
    EXPECT_EQ(line.FuncType, c.Type);
    for (size_t k = 0; k < c.Params.size(); ++k) {
      EXPECT_DOUBLE_EQ(line.Params[k], c.Params[k]) << "parameter " << k;
      // The edits must show the same numbers the line now holds, so what is on screen never
      // differs from what is stored.
      EXPECT_DOUBLE_EQ(w->FEdits[k]->Position(), c.Params[k]) << "edit " << k;
    }
  }
  EXPECT_EQ(w->SignalTypeBox->itemText(funRandGauss), "Gaussian noise");
  EXPECT_EQ(w->SignalTypeBox->itemText(funRandUniform), "Uniform noise");
  w->SignalTypeBox->setCurrentIndex(funRandGauss);
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(1), "Gaussian noise");
  // Turning the line into Gaussian noise starts its second parameter at 1.
  EXPECT_DOUBLE_EQ(Gen->Sounds()->Template()->Items(0).Params[1], 1) << "StdDev";
  w->close();
}

TEST_F(SignalGenFormTest, OperatorLinesHideTheParametersAndTakeTheirNewOperatorOnLeaving) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1}), Fn(funSine, {500, 0, 1})});
  TSignalGenForm* w = Open();
  // The op box is set before adding, so the new operator line takes "*". It lands after the two
  // sines at index 2 and becomes selected.
  w->OpBox->setCurrentIndex(opMul);
  QTest::mouseClick(w->AddOpButton, Qt::LeftButton);
  ASSERT_EQ(w->LineList->SelectedIndex(), 2);
  EXPECT_EQ(w->LineList->topLevelItem(2)->text(1), "*");
  // An operator line hides every parameter edit, Cplx and Continuous, and turns off the type box,
  // leaving only the op box in use.
  for (TZundraFloatEdit* e : w->FEdits) EXPECT_TRUE(e->isHidden());
  EXPECT_TRUE(w->CplxCheckBox->isHidden());
  EXPECT_TRUE(w->ContinuousBox->isHidden());
  EXPECT_FALSE(w->SignalTypeBox->isEnabled());
  EXPECT_TRUE(w->OpBox->isEnabled());
  // With Live off, a new operator is held back until the op box loses focus, so the list still
  // shows "*".
  w->OpBox->setCurrentIndex(opSub);
  EXPECT_EQ(w->LineList->topLevelItem(2)->text(1), "*") << "Live off: applied when the list is left";
  w->OpBox->setFocus();
  w->FEdits[0]->setFocus();  // leaving OpBox
  // The focus-out event is sent directly because, in an inactive offscreen window, calls to
  // setFocus may deliver no focus events. It is this event that applies the new operator.
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(w->OpBox, &out);
  EXPECT_EQ(w->LineList->topLevelItem(2)->text(1), "-");
  EXPECT_EQ(Gen->Sounds()->Template()->Items(2).OperType, opSub);
  w->close();
}

// ---- Faults: a dying generator, failing pushes, windows sharing state ----

TEST_F(SignalGenFormTest, TheWindowClosesWhenItsGeneratorIsDestroyed) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1})});
  QPointer<TSignalGenForm> w = Open();
  // Gen is set to null after the delete so nothing later in the test reaches the freed generator.
  delete Gen;
  Gen = nullptr;
  // The window has let go of its destroyed generator, so editing afterwards touches nothing. After
  // events are processed, the window deletes itself and the dialog no longer holds it.
  EXPECT_EQ(w->Component(), nullptr);
  w->SignalTypeBox->setCurrentIndex(funSquare);  // touches nothing
  QCoreApplication::processEvents();
  Close(w);
  EXPECT_EQ(Dialog->EditorForm(), nullptr);
}

// A push the generator refuses is reported, and OK does not close the window on it: the window stays
// open with the reason in its message line. Cancel then puts back the copy taken at opening.
TEST_F(SignalGenFormTest, AFailingPushIsReportedAndOKKeepsTheWindowOpenOnIt) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1})});
  // Every push now raises, which exercises both the live-edit path and the close path when the
  // generator refuses.
  Gen->OnParameterUpdate = [](TObject*) { ERaise("Push refused"); };
  Dialog->SetShowLive(true);
  std::vector<std::string> shown;
  // Message boxes are collected into this vector, so reports can be counted without any dialog
  // appearing.
  TDialogSeamsScope scope(MessagesInto(shown));
  QPointer<TSignalGenForm> w = Open();
  // With Live on, the type change pushes at once. The refusal is reported once, but the change
  // stays in the generator, the type box and the list.
  w->SignalTypeBox->setCurrentIndex(funConstant);
  EXPECT_EQ(shown, std::vector<std::string>{"Push refused"});
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funConstant);
  EXPECT_EQ(w->SignalTypeBox->currentIndex(), int(funConstant));
  EXPECT_EQ(w->LineList->topLevelItem(0)->text(1), "Constant");
  // After OK, two reports have been collected. The window must still exist with the refusal shown
  // in its message line, and editing is still active.
  QTest::mouseClick(w->OKButton, Qt::LeftButton);  // the close's push fails too
  EXPECT_EQ(shown, std::vector<std::string>(2, "Push refused")) << "the rebuild's live push";
  // The posted deletes are flushed first, so a deletion that had been scheduled would make the
  // pointer read null here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(w.isNull()) << "OK keeps the window open on a refused push";
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Push refused");
  EXPECT_FALSE(w->MessageLine->isHidden());
  EXPECT_TRUE(Gen->EditorActive());
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funConstant) << "the settings stay as the user made them";
  // Cancel closes even when its push is refused. The copy from opening, the sine, is restored,
  // editing ends, and the display hook is cleared.
  QTest::mouseClick(w->CancelButton, Qt::LeftButton);  // a close that cannot be refused: reported, closed
  EXPECT_EQ(shown.back(), "Push refused");
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funSine);
  EXPECT_FALSE(Gen->EditorActive());
  EXPECT_FALSE(Gen->OnDisplayUpdate);
  Close(w);
}

TEST_F(SignalGenFormTest, TwoWindowsOnTwoGeneratorsKeepTheirOwnState) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1})});
  // gen2 has its own push counter and only gen2's dialog has Live on, so each window's pushes can
  // be told apart.
  TSignalGenerator* gen2 = new TSignalGenerator(&Owner);
  gen2->SetSamplingFrequency(8000);
  int pushes2 = 0;
  gen2->OnParameterUpdate = [&](TObject*) { ++pushes2; };
  SetFormula(*gen2, {Fn(funConstant, {2}), Fn(funConstant, {3}), Fn(funSine, {1, 0, 1})});
  TSignalGeneratorDialog dialog2(nullptr);
  dialog2.SetSource(gen2);
  dialog2.SetShowLive(true);
  TSignalGenForm* a = Open();
  TSignalGenForm* b = Open(dialog2);
  EXPECT_FALSE(a->Live());
  EXPECT_TRUE(b->Live());
  EXPECT_EQ(a->LineList->topLevelItemCount(), 1);
  EXPECT_EQ(b->LineList->topLevelItemCount(), 3);
  b->LineList->SelectLine(2);
  // Changing the type in window a does not move window b's type box, which stays on the selected
  // sine line.
  a->SignalTypeBox->setCurrentIndex(funTriangle);
  EXPECT_EQ(b->SignalTypeBox->currentIndex(), int(funSine));
  // Only b is Live, so entering 5 pushes once to gen2 and never to Gen. Window a's triangle kept
  // the sine's Freq of 1000.
  Enter(b->FEdits[0], "5");
  EXPECT_EQ(Pushes, 0);
  EXPECT_EQ(pushes2, 1);
  EXPECT_DOUBLE_EQ(gen2->Sounds()->Template()->Items(2).Params[0], 5);
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funTriangle);
  EXPECT_DOUBLE_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 1000);
  // Cancel in b restores only gen2's Freq of 1. The triangle set through window a stays in Gen.
  QTest::mouseClick(b->CancelButton, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(gen2->Sounds()->Template()->Items(2).Params[0], 1);
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).FuncType, funTriangle) << "the other window's edit stays";
  a->close();
}

TEST_F(SignalGenFormTest, ResyncActsOnTheSelectedLineOrOnAll) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1}), Fn(funSine, {500, 0, 1})});
  std::vector<int> resynced;
  // Each resync call records the line index it was given, so the order of calls can be checked.
  Gen->OnResync = [&](TObject*, int I) { resynced.push_back(I); };
  TSignalGenForm* w = Open();
  w->LineList->SelectLine(1);
  QTest::mouseClick(w->ResyncButton, Qt::LeftButton);
  EXPECT_EQ(resynced, std::vector<int>{1});
  w->LineList->clearSelection();
  // With no line selected, Resync does nothing. ResyncAll then calls once for each line in order,
  // 0 then 1, and neither button pushes.
  QTest::mouseClick(w->ResyncButton, Qt::LeftButton);  // no line: nothing
  QTest::mouseClick(w->ResyncAllButton, Qt::LeftButton);
  EXPECT_EQ(resynced, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(Pushes, 0);
  w->close();
}

// A parameter edited to a number that is not finite is refused where it is left, in the message
// line, naming the line and the parameter; the line keeps what it held, and so do the running
// generator's blocks. An exponent is typed as such: "1e3" is 1000.
TEST_F(SignalGenFormTest, AnEditedParameterThatIsNotFiniteIsRefusedByLineAndName) {
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1}), Fn(funSine, {500, 0, 1}), Op("+")});
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSignalGenForm* w = Open();
  struct TCase {
    const char* Text;
    bool Typed;  // typed key by key, else set as a pasted or stored text (typing takes no "N")
  };
  // "NaN" is set as whole text because typing takes no "N". "1e400" and "-1E999" lie beyond the
  // range of a double, so they become plus or minus infinity.
  for (const TCase& c : {TCase{"NaN", false}, TCase{"1e400", true}, TCase{"-1E999", true}}) {
    SCOPED_TRACE(c.Text);
    w->LineList->SelectLine(1);
    if (c.Typed)
      Type(w->FEdits[0], c.Text);
    else
      w->FEdits[0]->setText(c.Text);
    QTest::keyClick(w->FEdits[0], Qt::Key_Return);
    EXPECT_EQ(w->MessageLine->text().toStdString(), "Formula line 2: Freq must be finite");
    EXPECT_FALSE(w->MessageLine->isHidden());
    // The refused value never reaches the line, which keeps 500, and the running generator still
    // computes without a message.
    EXPECT_EQ(Gen->Sounds()->Template()->Items(1).Params[0], 500);
    EXPECT_TRUE(Gen->Pull());
    EXPECT_EQ(Gen->ComputeMessage(), "");
  }
  // A refusal is shown only in the window's message line, never in a message box.
  EXPECT_TRUE(shown.empty()) << "no message box";
  w->adjustSize();
  QCoreApplication::processEvents();
  // The scale in percent goes into the file name. For example, a pixel ratio of 1.5 gives "150".
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  SaveTestPicture(w->grab().toImage(), "signal_gen_form_not_finite_" + scale + ".png");
  // "1e3" is read as 1000 and accepted. A value that takes effect hides the earlier refusal.
  Enter(w->FEdits[0], "1e3");
  EXPECT_EQ(Gen->Sounds()->Template()->Items(1).Params[0], 1000);
  EXPECT_TRUE(w->MessageLine->isHidden()) << "a value in force clears the message";
  w->close();
}

// With Live on, typing a number stores and pushes nothing until it is finished: no prefix of it is
// in force ("1e40" on the way to "1e400"). Refused, it leaves the line, the generator and the edit at
// the value from before, which OK keeps.
TEST_F(SignalGenFormTest, WithLiveARefusalAfterAValidPrefixLeavesTheValueFromBefore) {
  SetFormula(*Gen, {Fn(funSine, {10, 0, 1})});
  Dialog->SetShowLive(true);
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSignalGenForm* w = Open();
  TZundraFloatEdit* freq = w->FEdits[0];
  // After each key, the callback receives the text typed so far and checks that the stored Freq is
  // still 10. This covers prefixes such as "1e40" that would be valid numbers.
  TypeKeys(freq, "1e400",
           [&](const std::string& Typed) { EXPECT_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 10) << Typed; });
  EXPECT_EQ(Pushes, 0);
  QTest::keyClick(freq, Qt::Key_Return);
  EXPECT_EQ(w->MessageLine->text().toStdString(), "Formula line 1: Freq must be finite");
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 10);
  // After the refusal, the edit goes back to 10, the value in force, so what is displayed matches
  // what is stored.
  EXPECT_EQ(freq->Position(), 10) << "the edit shows the value in force again";
  EXPECT_EQ(Pushes, 0);
  w->adjustSize();
  QCoreApplication::processEvents();
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  SaveTestPicture(w->grab().toImage(), "signal_gen_form_refused_prefix_" + scale + ".png");
  // OK keeps the value that was in force, 10, and no message box appears at any point.
  QTest::mouseClick(w->OKButton, Qt::LeftButton);
  EXPECT_EQ(Gen->Sounds()->Template()->Items(0).Params[0], 10);
  EXPECT_TRUE(shown.empty()) << "no message box";
}

TEST_F(SignalGenFormTest, TheWindowShowsTheComputeMessageAfterEachUpdate) {
  // A formula made only of "+" has no operands. Pull still returns true but leaves a compute
  // message, which the window shows in its label.
  SetFormula(*Gen, {Op("+")});
  TSignalGenForm* w = Open();
  ASSERT_TRUE(Gen->Pull());
  EXPECT_NE(Gen->ComputeMessage(), "");
  EXPECT_EQ(w->MessageLabel->text().toStdString(), Gen->ComputeMessage());
  w->close();
}

TEST_F(SignalGenFormTest, AnEmbeddedWindowFillsItsHostAndReturnsAtOnce) {
  QWidget host;
  // The window is embedded in a shown host of 700 by 520. Execute returns at once, and the
  // window's geometry must equal the host's whole rect.
  host.resize(700, 520);
  host.show();
  Dialog->Execute(true, &host);  // the failing modal seam would report a modal run
  auto* w = dynamic_cast<TSignalGenForm*>(Dialog->EditorForm());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), &host);
  EXPECT_EQ(w->geometry(), host.rect());
  EXPECT_TRUE(w->Component() == Gen);
  // Turning on Stay on top for an embedded window keeps it a child of the host, and OK still ends
  // editing.
  w->Stayontop1->trigger();
  EXPECT_TRUE(w->Stayontop1->isChecked());
  EXPECT_EQ(w->parentWidget(), &host) << "an embedded window stays a child";
  QTest::mouseClick(w->OKButton, Qt::LeftButton);
  EXPECT_FALSE(Gen->EditorActive());
}

TEST_F(SignalGenFormTest, ALineAddedWithoutATemplateIsRefusedAndLeavesNoRecord) {
  std::vector<std::string> shown;
  TDialogSeamsScope scope(MessagesInto(shown));
  TSignalGenForm* w = Open();
  // Without any template, AddSignal is refused with this one message. It leaves no line in the
  // template or in the list.
  QTest::mouseClick(w->AddSignalButton, Qt::LeftButton);
  EXPECT_EQ(shown, std::vector<std::string>{"Define template name first."});
  EXPECT_EQ(Gen->Sounds()->Template()->Count(), 0);
  EXPECT_EQ(w->LineList->topLevelItemCount(), 0);
  w->close();
}

TEST_F(SignalGenFormTest, WithLiveOnAddingAndDeletingLinesPushAndPrepareAgain) {
  SetFormula(*Gen, {Fn(funConstant, {1})});
  Dialog->SetShowLive(true);
  TSignalGenForm* w = Open();
  // Prepare is called before each edit, so the Prepared check shows that the edit marked the
  // generator for preparing again.
  Gen->Prepare();
  w->SignalTypeBox->setCurrentIndex(funConstant);
  QTest::mouseClick(w->AddSignalButton, Qt::LeftButton);
  EXPECT_FALSE(Gen->Prepared());
  const int afterAdd = Pushes;
  // Adding a line pushes at least once. Deleting it pushes exactly once more and leaves the
  // template's single original line.
  EXPECT_GE(afterAdd, 1);
  Gen->Prepare();
  QTest::mouseClick(w->DeleteSignalButton, Qt::LeftButton);
  EXPECT_FALSE(Gen->Prepared());
  EXPECT_EQ(Pushes, afterAdd + 1);
  EXPECT_EQ(Gen->Sounds()->Template()->Count(), 1);
  w->close();
}

// ---- Options ----

TEST_F(SignalGenFormTest, StayOnTopAndDockFollowTheirChecks) {
  TSignalGenForm* w = Open();
  // The first pass turns both options on and the second turns them off. Changing the window flags
  // can hide the window, so the visibility check proves that the window was shown again.
  for (bool on : {true, false}) {
    w->Stayontop1->trigger();
    EXPECT_EQ(w->Stayontop1->isChecked(), on);
    EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
    EXPECT_TRUE(w->isVisible());
    w->Dock1->trigger();
    // Dock switches the drag kind between dkDock when on and dkDrag when off.
    EXPECT_EQ(w->DragKind(), on ? dkDock : dkDrag);
  }
  w->close();
  // When the window is reopened from a dialog that asks for stay on top, the check starts already
  // set.
  Dialog->SetStayOnTop(true);
  w = Open();
  EXPECT_TRUE(w->Stayontop1->isChecked()) << "the check follows the style the dialog gave";
  w->close();
}

TEST_F(SignalGenFormTest, TheMenuAndBarHoldTheirItemsInOrder) {
  TSignalGenForm* w = Open();
  // The empty entries at positions 2 and 5 are the separators between the three groups of menu
  // items.
  const char* items[] = {"Live", "Continuous", "", "Stay on top", "Dock", "", "Save settings...", "Load settings..."};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w->MenuItem(i)->text().toStdString(), items[i]) << i;
  EXPECT_TRUE(w->MenuItem(2)->isSeparator());
  std::vector<std::string> bar;
  // The bar is read in this fixed order. The OK button carries the object name "CloseButton",
  // which other tests use to find it.
  for (QToolButton* b : {w->OKButton, w->CancelButton, w->OptionsButton, w->ToolButton1})
    bar.push_back(b->objectName().toStdString() + "=" + b->text().toStdString());
  EXPECT_EQ(bar, (std::vector<std::string>{"CloseButton=OK", "CancelButton=Cancel", "OptionsButton=Options",
                                           "ToolButton1=Update"}));
  w->close();
}

// ---- Pictures ----

// The window on a sine line (with "Cplx") and on a chirp line (all seven parameters), at the scale
// the test runs with (QT_SCALE_FACTOR); the names carry the scale in percent.
TEST_F(SignalGenFormTest, PicturesOfTheWindow) {
  // The chirp line gives values to all seven parameters, so the second picture shows every edit.
  // The sine picture includes Cplx.
  SetFormula(*Gen, {Fn(funSine, {1000, 0, 1}), Fn(funChirp, {100, 0, 1, 0, 2000, 1, 0.5})});
  TSignalGenForm* w = Open();
  w->adjustSize();
  const std::string scale = std::to_string(RoundToInt(w->devicePixelRatioF() * 100));
  for (int line : {0, 1}) {
    w->LineList->SelectLine(line);
    QCoreApplication::processEvents();
    // Each file is named after the selected line's function and the scale, so pictures taken at
    // different scales do not overwrite each other.
    const std::string name = "signal_gen_form_" + FuncToString(Gen->Sounds()->Template()->Items(line).FuncType);
    EXPECT_TRUE(std::filesystem::exists(SaveTestPicture(w->grab().toImage(), name + "_" + scale + ".png")));
    // Every visible named child must be at least as large as its minimum size hint. This guards
    // against adjustSize leaving any widget too small.
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisible() || c->objectName().isEmpty()) continue;
      EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
      EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
    }
  }
  w->close();
}
