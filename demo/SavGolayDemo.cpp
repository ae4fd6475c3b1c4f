// Savitzky-Golay filter demo. Each value is replaced by the value at the centre of the polynomial
// fitted, by least squares, to the frame of values around it: peaks keep their height and width far
// better than under a moving average of the same frame. Frame size 1 (or order frame size - 1)
// leaves the data as it is.
#include "demo/SavGolayDemo.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "core/QuorbelPooled.h"
#include "demo/DemoCharts.h"

ZUNDRA_PUBLISH(TSavGolayDemoForm) {}

TSavGolayDemoForm::TSavGolayDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetWindowType(wtHanning);
  SpectrumAnalyzer->OnAfterUpdate = [this](TObject*) { SpectrumAnalyzerAfterUpdate(); };

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);

  FrameSizeEdit =
      AddFloatEdit("FrameSizeEdit", "Frame size:", {.Value = 11, .Step = 2, .Min = 0, .Max = 101, .Integer = true},
                   [this] { SpectrumAnalyzer->Update(); });
  OrderEdit = AddFloatEdit("OrderEdit", "Order:", {.Value = 7, .Step = 1, .Min = 0, .Max = 9, .Integer = true},
                           [this] { SpectrumAnalyzer->Update(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    SpectrumAnalyzer->Pull();
  });
  Describe({"Savitzky-golay filter is a polynomial smoothing FIR filter. In the example below it is applied to the "
            "logarithmic frequency spectrum. Change the frame size and the order of the polynomial. The frame "
            "size must be odd and order can not be bigger than frame size. Set both parameters to zero to see "
            "the raw spectrum."});
}

void TSavGolayDemoForm::SpectrumAnalyzerAfterUpdate() {
  int frame = FrameSizeEdit->IntPosition();
  if (frame % 2 == 0) ++frame;  // the frame has a centre
  TPooled<TZundra> h, diff;
  SavGolayImpulse(h.Get(), diff.Get(), frame, OrderEdit->IntPosition(), nullptr);
  SavGolayFilter(SpectrumAnalyzer->Amplt(), h.Get());
}
