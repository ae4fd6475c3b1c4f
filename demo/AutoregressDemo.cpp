// Spectrum estimation demo: one series per estimation method. The FFT estimate depends on the
// window; the autoregressive ones (Yule-Walker, Burg, covariance, modified covariance) fit an
// all-pole model of order AROrder to the signal and draw that model's spectrum, which shows sharp
// peaks without side lobes when the order is high enough to hold every line of the signal.
#include "demo/AutoregressDemo.h"

#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

ZUNDRA_PUBLISH(TAutoRegressDemoForm) {}

TAutoRegressDemoForm::TAutoRegressDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalRead1 = new TSignalRead(this);
  SignalRead1->SetName("SignalRead1");
  SignalRead1->SetLength(1024);

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalRead1);
  SpectrumAnalyzer->SetZeroPadding(16);
  SpectrumAnalyzer->SetLogarithmic(true);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Spectral estimators", scsNone);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->Legend().CheckBoxes = true;
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  RunCreation([this] {
    SignalRead1->SetFileName(DemoSignalFile());
    Describe({"Different frequency estimation methods have different success estimating frequency spectrum. Press "
              "the spectrum button to modify the parameters for the first series. Press the chart button and move "
              "the series of your choice to the first place so that it can be modified with the spectrum analyzer "
              "dialog. Autoregressive methods are affected by the AR order parameter and FFT is affected by the "
              "Window parameter. All methods are affected by the \"Zero padding\"."});
    BuildSeries();
  });
}

// One series per method, each new one in the first place (the one the analyzer draws into).
void TAutoRegressDemoForm::BuildSeries() {
  SpectrumAnalyzer->SetWindowType(wtHanning);
  SpectrumAnalyzer->SetZeroPadding(8);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetLogType(ltRelative);
  SpectrumAnalyzer->SetAROrder(180);
  for (TSpectrumMethod method : {smFFT, smYuleWalker, smBurg, smCov, smMCov}) {
    TChartSeries* series = NewFirstSeries(SpectrumChart);
    SpectrumAnalyzer->SetMethod(method);
    series->SetTitle(SpectrumMethodToString(method));
    SpectrumAnalyzer->Pull();
  }
  SpectrumChart->Legend().Visible = true;
}
