// Envelope detection demo. The decimator with envelope factor 1 takes the absolute value of the
// signal before its low-pass stages: rectifying moves the modulation of a carrier down to its own
// frequency, and decimating 32 times keeps only that slow envelope. The demo signal's 20 Hz
// modulation needs that rate: 2048 Hz / 32 = 64 Hz keeps the band up to 28.8 Hz (the last stage's
// pass band, 0.45 of its 64 Hz half band), where 64-fold decimation would end at 16 Hz. Eleven
// decimated blocks are joined, so the envelope's spectrum resolves low frequencies finely.
#include "demo/EnvelopeDemo.h"

#include "components/SignalMultiRate.h"
#include "components/SignalRead.h"
#include "components/SignalRouting.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

ZUNDRA_PUBLISH(TEnvelopeDemoForm) {}

TEnvelopeDemoForm::TEnvelopeDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  // reader -> envelope and 32-fold decimation -> the last 11 blocks -> spectrum
  SignalDecimator1 = new TSignalDecimator(this);
  SignalDecimator1->SetName("SignalDecimator1");
  SignalDecimator1->SetInput(SignalRead1);
  SignalDecimator1->SetEnvelopeFactor(1);
  SignalDecimator1->SetRipple(0.0001);
  SignalDecimator1->SetFactor(32);
  SignalIncBuffer1 = new TSignalIncBuffer(this);
  SignalIncBuffer1->SetName("SignalIncBuffer1");
  SignalIncBuffer1->SetInput(SignalDecimator1);
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalIncBuffer1);
  SpectrumAnalyzer->SetWindowType(wtHanning);

  // reader -> the last 13 blocks -> time chart
  SignalIncBuffer2 = new TSignalIncBuffer(this);
  SignalIncBuffer2->SetName("SignalIncBuffer2");
  SignalIncBuffer2->SetInput(SignalRead1);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum of the envelope", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SignalChart1 = AddSignalChart("SignalChart1", "Original time signal");
  SignalChart1->BottomAxis().Title().Caption = "Time [s]";
  (new TFastLineSeries(this))->SetParentChart(SignalChart1);
  SignalChart1->Signals()->Add()->SetInput(SignalIncBuffer2);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    SignalIncBuffer2->SetSuspendNotifyUpdate(true);  // the time chart draws once, at the end
    SignalIncBuffer2->SetFactor(13);
    SignalIncBuffer1->SetFactor(11);
    // Each pull reads a block and decimates it; the time buffer joins the same block without reading.
    while (SignalIncBuffer1->Pull()) SignalIncBuffer2->Update();
    SpectrumAnalyzer->SetZeroPadding(4);
    SpectrumAnalyzer->Update();
    SignalIncBuffer2->UpdateNotify();
  });
  Describe({"The strongest peak in the spectrum shows the frequency of the envelope. That frequency is noticed on the "
            "bottom chart when looking at the peaks of the time signal only. The sampling frequency is reduced by 32 "
            "times, from 2048 Hz to 64 Hz. In the example below the envelope is modulated at 20 Hz."});
}
