// Peak formatting demo. Each marked peak carries two labels: the mark tool writes amplitude and
// phase ("A=", "P=") into the mark series' labels, and the chart draws them with the series' own
// marks formatting. "Chart series" opens the chart editor (series colours, point styles, label
// frames); "Mark tool" opens the mark tool's editor window (number formats, label headers).
#include "demo/PeakMarkingFormating.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"
#include "demo/PeakDemoTools.h"
#include "charting/SpectrumMarkToolEdit.h"

#include <QToolButton>

ZUNDRA_PUBLISH(TPeakMarkingFormatingForm) {}

TPeakMarkingFormatingForm::TPeakMarkingFormatingForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  TSpectrumMarkTool& marks = *SpectrumChart->FindTool<TSpectrumMarkTool>();
  marks.SetMarkType(mtAmpltPhase);
  marks.SetAmpltFormat("0.000#");
  marks.SetPhaseFormat("0.000#");
  marks.SetFreqFormat("0.000#");
  marks.SetLabelHeaders(true);
  marks.SetDoubleClickClear(true);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);

  // The pattern's "Chart" button becomes "Chart series"; "Mark tool" follows it.
  SeriesButton = ChartEditButton;
  SeriesButton->setText("Chart series");
  MarkToolButton = AddToolButton("MarkToolButton", "Mark tool", [this] { MarkToolButtonClick(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    SpectrumAnalyzer->Pull();
    DescribeWithBullets("Marked peaks can be formatted in many ways:",
                        {"Change the formatting of the marks' chart series by clicking on the Chart series button.",
                         "Change the formatting of displayed amplitude labels, by clicking on the Mark tool button."},
                        {});
  });
}

void TPeakMarkingFormatingForm::MarkToolButtonClick() {
  TSpectrumMarkToolEditor editor(nullptr);
  editor.SetEditedObject(&FindSpectrumMarkTool(*SpectrumChart));
  editor.ShowModal();
}
