// Order tracking demo. With order tracing otFirstPeak the analyzer's peak analysis takes the first
// marked peak as the order frequency (a shaft's rotation, say) and, with order tracking active,
// divides the frequency axis and every mark by it: a peak at 3.00 is the third harmonic of the
// rotation, one at 0.5 a sub-harmonic.
#include "demo/PeakMarkingOrder.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"
#include "demo/PeakDemoTools.h"
#include "platform/vcl/FloatText.h"

#include <QComboBox>

ZUNDRA_PUBLISH(TPeakMarkingOrderForm) {}

TPeakMarkingOrderForm::TPeakMarkingOrderForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetWindowType(wtHanning);
  SpectrumAnalyzer->Peaks()->SetOrderTracing(otFirstPeak);
  SpectrumAnalyzer->Peaks()->SetOrderActive(true);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->OnAfterMarkPeak = [this](TObject*) { SpectrumChartAfterMarkPeak(); };
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  ComboBox1 = AddComboBox("ComboBox1", "Mark mode:", MarkModeItems(), [this] { ComboBox1Change(); });

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    ComboBox1->setCurrentIndex(0);
    SpectrumAnalyzer->Pull();
    Describe({"Order tracking is a method known from vibration analysis of shafts, which makes the sampling "
              "frequency of the A/D to be an integer multiple of the frequency of the rotating shaft. In the "
              "example below you can examine the ratios between different frequency peaks. The first peak "
              "clicked will become the order frequency."});
  });
}

void TPeakMarkingOrderForm::ComboBox1Change() { ApplyMarkMode(*SpectrumChart, *ComboBox1); }

// A click changed the marks: the peak analysis picks the order frequency from them and rescales
// the axis and the marks; UpdateNotify redraws the chart.
void TPeakMarkingOrderForm::SpectrumChartAfterMarkPeak() {
  SpectrumAnalyzer->Peaks()->Update();
  ShowAxisUnit();
  SpectrumAnalyzer->UpdateNotify();
}

// Hertz until an order frequency is chosen (the default order of 1 Hz leaves the axis in hertz),
// then orders of that frequency.
void TPeakMarkingOrderForm::ShowAxisUnit() {
  const TSpectrumPeaksAnalyzer* peaks = SpectrumAnalyzer->Peaks();
  const bool orders = peaks->OrderActive() && peaks->OrderFrequency() != 1;
  SpectrumChart->BottomAxis().Title().Caption =
      orders ? "Order (1 = " + FormatFloat("0.00", peaks->OrderFrequency()) + " Hz)" : "Frequency [Hz]";
}
