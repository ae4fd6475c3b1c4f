// Chirp-Z-transform demo. The chirp z-transform evaluates the z-transform on any arc of the unit
// circle: here the band from Start to Start + BW in Lines equal steps, so a narrow band gets as many
// lines as asked for, far finer than the FFT's Fs / N spacing, at the cost of one transform.
#include "demo/CZTDemo.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

ZUNDRA_PUBLISH(TCZTDemoForm) {}

TCZTDemoForm::TCZTDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);

  // A band needs a width and at least one line: the edits do not go below 1.
  CZTStartEdit = AddFloatEdit("CZTStartEdit", "Start freq:", {.Value = 0, .Step = 10, .Min = -5000, .Max = 5000},
                              [this] { CZTStartEditChange(); });
  CZTBWEdit = AddFloatEdit("CZTBWEdit", "BW:", {.Value = 1000, .Step = 10, .Min = 1, .Max = 10000},
                           [this] { CZTBWEditChange(); });
  CZTLinesEdit =
      AddFloatEdit("CZTLinesEdit", "Lines:", {.Value = 500, .Step = 5, .Min = 1, .Max = 100000, .Integer = true},
                   [this] { CZTLinesEditChange(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    SpectrumAnalyzer->SetMethod(smCZT);
    SpectrumAnalyzer->Pull();
    CZTStartEditChange();
  });
  Describe({"Chirp Z-transform allows efficient oversampling of narrow frequency bands in the frequency spectrum. "
            "Start Freq defines the left edge of the frequency band. BW is the bandwidth of the frequency band and "
            "Lines defines the number of lines to be computed within that frequency band. Hold down the CTRL key "
            "and double click the edit boxes to change the up/down step.",
            ""});
}

// Each edit sets its part of the band and passes on: start, then stop, then the step.
void TCZTDemoForm::CZTStartEditChange() {
  SpectrumAnalyzer->CZT()->SetStartFrequency(CZTStartEdit->Position());
  CZTBWEditChange();
}

void TCZTDemoForm::CZTBWEditChange() {
  SpectrumAnalyzer->CZT()->SetStopFrequency(CZTStartEdit->Position() + CZTBWEdit->Position());
  CZTLinesEditChange();
}

void TCZTDemoForm::CZTLinesEditChange() {
  TSpectrumCZT* czt = SpectrumAnalyzer->CZT();
  czt->SetFrequencyStep((czt->StopFrequency() - czt->StartFrequency()) / CZTLinesEdit->IntPosition());
  SpectrumAnalyzer->Update();
}
