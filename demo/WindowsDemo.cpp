// Windows demo: each window's own frequency response, drawn by a spectrum analyzer fed with a block
// of ones. The window multiplies the block, so the spectrum is the window's transform: a main lobe
// at 0 Hz and side lobes whose height tells how much a strong line leaks into its neighbours. The
// block is complex (1 + 0j): its spectrum is two-sided, from -0.5 to 0.5 cycles per sample, and
// every line, 0 Hz included, reads the transform at the same scale. (A real block would give a
// one-sided spectrum, whose 0 Hz line reads the mean, half the scale of the lines beside it.)
#include "demo/WindowsDemo.h"

#include "components/SpectrumAnalyzer.h"
#include "demo/DemoCharts.h"

ZUNDRA_PUBLISH(TWindowsDemoForm) {}

TWindowsDemoForm::TWindowsDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // A 64-sample block at a sampling frequency of 1: frequencies read as cycles per sample.
  Signal1 = new TSignal(this);
  Signal1->SetComplex(true);
  Signal1->SetLength(64);
  Signal1->SetSamplingFrequency(1);
  Signal1->SetUsesInputs(false);  // filled by hand below
  Signal1->OnAfterUpdate = [this](TObject*) { Signal1->Data()->SetVal(TCplx{1, 0}); };

  // Zero padding 16 interpolates the response finely enough to show every side lobe. DC removal is
  // off: the block of ones is all "DC", removing the mean would leave nothing to transform.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(Signal1);
  SpectrumAnalyzer->SetZeroPadding(16);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetDCDump(false);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Window functions", scsNone);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->Legend().CheckBoxes = true;
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  RunCreation([this] {
    Describe({"Different time signal windows have different mainlobe width and different sidelobe attenuation. "
              "Press the spectrum button to modify the parameters for the first series. Press the chart button "
              "and move the series of your choice to the first place so that it can be modified with the "
              "spectrum analyzer dialog."});
    BuildSeries();
  });
}

// One series per window type. The chart draws the analyzer into series 0, so each new series is
// moved to the first place before the pull; the older ones keep the responses they got.
void TWindowsDemoForm::BuildSeries() {
  for (int w = wtRectangular; w <= wtChebyshev; ++w) {
    TChartSeries* series = NewFirstSeries(SpectrumChart);
    SpectrumAnalyzer->SetSidelobeAtt(60);  // read by the Kaiser and Chebyshev windows
    SpectrumAnalyzer->SetWindowType(static_cast<TSignalWindowType>(w));
    series->SetTitle(SignalWindowToString(static_cast<TSignalWindowType>(w)));
    SpectrumAnalyzer->Pull();
  }
  SpectrumChart->Legend().Visible = true;
}
