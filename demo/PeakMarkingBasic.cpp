// Peak marking demo. The spectrum mark tool on the chart does all the work: moving the mouse
// previews the peak nearest to it (or its harmonics, or the side bands around a carrier), a click
// adds that peak to the analyzer's marks, a click on a marked peak removes it and a double click
// clears them all. The marks are the analyzer's, so the spectrum analyzer dialog lists them too.
#include "demo/PeakMarkingBasic.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"
#include "demo/PeakDemoTools.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QComboBox>

ZUNDRA_PUBLISH(TPeakMarkingBasicForm) {}

TPeakMarkingBasicForm::TPeakMarkingBasicForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  // Zero padding 16 samples the spectrum finely, so a marked peak sits close to the true maximum.
  // The unwrapped phase makes the phase spectrum a continuous curve.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetZeroPadding(16);
  SpectrumAnalyzer->SetUnwrapPhase(true);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  // The chart's line series shows the spectrum, its point series the marks.
  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  ComboBox1 = AddComboBox("ComboBox1", "Mark mode:", MarkModeItems(), [this] { ComboBox1Change(); });
  PhaseBox = AddCheckBox("PhaseBox", "Phase", Qt::Unchecked);
  QObject::connect(PhaseBox, &QCheckBox::clicked, this, Guarded([this] { PhaseBoxClick(); }));

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    ComboBox1->setCurrentIndex(0);
    SpectrumAnalyzer->Pull();
    DescribeWithBullets(
        "Test peak marking features:",
        {"Move the mouse and click the left mouse button to mark a peak.",
         "Click with the left mouse button already marked peak once more to delete the mark.",
         "Double click with left mouse button to clear all marked peaks.",
         "Zoom-in the frequency spectrum by dragging a rectangle with the left mouse button.",
         "Pan the frequency spectrum by dragging with the right mouse button.",
         "Change the Mark mode list below the chart to Harmonic series and move the mouse.",
         "Change the Mark mode list below the chart to Sidebands 1 and mark two peaks. "
         "Modulation sidebands will be marked."},
        {});
  });
}

void TPeakMarkingBasicForm::ComboBox1Change() { ApplyMarkMode(*SpectrumChart, *ComboBox1); }

// The chart shows the amplitude or the phase of the same spectrum; the marks follow.
void TPeakMarkingBasicForm::PhaseBoxClick() {
  const bool phase = PhaseBox->isChecked();
  SpectrumChart->SetSpectrumPart(phase ? sppPhase : sppAmplt);
  SpectrumChart->LeftAxis().Title().Caption = phase ? "Phase [degrees]" : "Amplitude";
}
