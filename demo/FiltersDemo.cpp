// Filter editor demo. TSignalFilter designs a filter from a template of bands (pass bands with
// their gain and ripple, stop bands with their attenuation) and filters its input block by block.
// Here its input is a scaled impulse: the filtered block is the impulse response, and its spectrum
// the filter's frequency response. The design window edits the filter; every change designs it
// again, filters the impulse again and redraws the response and the taps.
#include "demo/FiltersDemo.h"

#include "charting/SignalSeriesTee.h"
#include "components/FIRDesign.h"
#include "components/SignalFilter.h"
#include "components/SpectrumAnalyzer.h"
#include "components/WavorasDialogs.h"
#include "core/ScalarMath.h"
#include "demo/DemoCharts.h"
#include "platform/gui/Gui.h"

#include <QComboBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

ZUNDRA_PUBLISH(TFiltersDemoForm) {}

namespace {
constexpr bool Modal = false;  // Execute: the editor window opens beside the demo (modeless)
}  // namespace

namespace {

// A widget that reports its resizes, for a hand-made layout of its children.
class TResizePanel : public QWidget {
public:
  using QWidget::QWidget;
  std::function<void()> OnResize;

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    Fire(OnResize);
  }
};

// An active band from Start to End (1 = Nyquist) with Gain (0 marks a stop band) and AttRipple: the
// attenuation of a stop band or the ripple of a pass band, in dB.
TBandFilterRecord Band(double Start, double End, double Gain, double AttRipple) {
  return {Start, End, Gain, AttRipple, 0, true};
}

}  // namespace

TFiltersDemoForm::TFiltersDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  // The impulse, filled once below; nothing computes it.
  Signal1 = new TSignal(this);
  Signal1->SetName("Signal1");
  Signal1->SetSamplingFrequency(2);
  Signal1->SetUsesInputs(false);

  // The filter works on the impulse as it is (not continuous: it never pulls Signal1). Frequencies
  // are normalised to a design frequency of 2, so 1 is the Nyquist frequency. The equiripple method
  // chooses the length from the bands' ripples and attenuations (AutoFilterOrder).
  SignalFilter1 = new TSignalFilter(this);
  SignalFilter1->SetName("SignalFilter1");
  SignalFilter1->SetInput(Signal1);
  SignalFilter1->SetContinuous(false);
  SignalFilter1->SetSamplingFrequency(2);
  SignalFilter1->SetFirMethod(fimParksMcClellan);
  SignalFilter1->SetIirMethod(fimButter);
  SignalFilter1->SetWindow(wtKaiser);
  SignalFilter1->SetResponse(rstFIR);
  SignalFilter1->SetBeta(4);
  SignalFilter1->SetGridDensity(16);
  SignalFilter1->SetOrder(6);
  SignalFilter1->SetNormalizedFrequency(2);
  SignalFilter1->SetUseNormalizedFrequency(true);
  SignalFilter1->SetAutoFilterOrder(true);
  SignalFilter1->SetFirLength(49);
  // The stored band templates: Start, End, Gain, AttRipple.
  TFilterList* bands = SignalFilter1->Filters();
  AddStoredTemplate(bands, "Lowpass", {Band(0, 0.35, 1, 0.005), Band(0.65, 1, 0, 62)});
  AddStoredTemplate(bands, "Highpass", {Band(0, 0.3, 0, 62), Band(0.5, 1, 1, 0.005)});
  AddStoredTemplate(bands, "Comb filter", {Band(0, 0.1, 5, 0.005), Band(0.2, 0.4, 1, 0.005), Band(0.6, 1, 3, 0.005)});
  AddStoredTemplate(bands, "Hilbert", {Band(0.1, 0.9, 1, 0.005)});
  AddStoredTemplate(bands, "Bandstop", {Band(0, 0.3, 1, 0.005), Band(0.5, 0.6, 0, 62), Band(0.8, 1, 1, 0.005)});
  AddStoredTemplate(bands, "Bandpass", {Band(0, 0.35, 0, 62), Band(0.5, 0.6, 1, 0.005), Band(0.75, 1, 0, 62)});
  bands->SetTemplateIndex(0);
  SignalFilter1->OnParameterUpdate = [this](TObject*) { SignalFilter1ParameterUpdate(); };
  SignalFilter1->OnAfterUpdate = [this](TObject*) { SignalFilter1AfterUpdate(); };

  // The response in dB, with the peaks of the marks interpolated between the lines. With the impulse
  // as its Output the analyzer shows the transfer function from the impulse to the filtered impulse:
  // the filter's gain at every line, 0 Hz included.
  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalFilter1);
  SpectrumAnalyzer->SetOutput(Signal1);
  SpectrumAnalyzer->SetLogarithmic(true);
  SpectrumAnalyzer->SetDCDump(false);  // the response at 0 Hz is part of the filter
  SpectrumAnalyzer->Peaks()->Interpolation()->SetMethod(imNumeric);
  SpectrumAnalyzer->SetSidelobeAtt(60);
  SpectrumAnalyzer->OnAfterUpdate = [this](TObject*) { ScaleFlatResponse(); };

  Signal2 = new TSignal(this);  // filled by SignalFilter1AfterUpdate
  Signal2->SetName("Signal2");
  Signal2->SetLength(512);
  Signal2->SetUsesInputs(false);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency response", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->FindTool<TAxisScaleTool>()->SetAxisScaleMode(amPeakHold);
  SpectrumChart->FindTool<TSpectrumMarkTool>()->SetMarkMode(mmFreeStyle);

  // The taps as stems from zero; the largest one marked.
  SignalChart = AddSignalChart("SignalChart", "Filter taps");
  SignalChart->BottomAxis().Title().Caption = "Tap index";
  SignalChart->LeftAxis().Title().Caption = "Tap value";
  SignalChart->Signals()->Add()->SetInput(Signal2);
  TapsSeries = new TSignalDiscreteSeries(this);
  TapsSeries->SetUseYOrigin(true);
  TapsSeries->SetYOrigin(0);
  TapsSeries->SetParentChart(SignalChart);
  auto* tapMarks = new TSignalMarkTool(this);
  tapMarks->SetMarkMode(tmMaximum);
  tapMarks->SetParentChart(SignalChart);
  tapMarks->SetSeries(TapsSeries);

  // Both charts in one panel that shares its height between them.
  auto* panel = new TResizePanel(this);
  panel->setObjectName("ChartPanel");
  for (QWidget* chart : {static_cast<QWidget*>(SpectrumChart), static_cast<QWidget*>(SignalChart)}) {
    ChartArea->removeWidget(chart);
    chart->setParent(panel);
  }
  ChartArea->addWidget(panel, 1);
  ChartPanel = panel;
  // The panel shares its height 1 : 0.8 and never squeezes a chart below its readable size: the
  // chart area scrolls below the two least heights.
  const QSize spectrum = SpectrumChart->minimumSizeHint(), taps = SignalChart->minimumSizeHint();
  panel->setMinimumSize(std::max(spectrum.width(), taps.width()), spectrum.height() + taps.height());
  panel->OnResize = [this] { ChartPanelResize(); };

  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(false);
  SignalFilterDialog1 = new TSignalFilterDialog(this);
  SignalFilterDialog1->SetName("SignalFilterDialog1");
  SignalFilterDialog1->SetSource(SignalFilter1);
  SignalFilterDialog1->SetShowLive(false);

  SignalChartEditor = AddChartEditor("SignalChartEditor", SignalChart);
  ChartEditButton->setText("Spectrum chart");
  SignalChartButton = AddToolButton("SignalChartButton", "Signal chart", [this] { SignalChartEditor->Execute(); });
  FilterEditButton = AddToolButton("FilterEditButton", "Filter editor", [this] { FilterEditButtonClick(); });

  Describe({"A filter designer component is available. Click on the Filter editor in the example below to display a "
            "filter design window. The TSignalFilter component can be used to design almost any filter that comes "
            "with the package and provides a convenient user interface. The component can also be used for "
            "on-line filtering. All filter setups can be saved on disk as templates."});
  RunCreation([this] {
    // The filtered impulse over the impulse is the filter's gain at every line; the chart shows it
    // in dB.
    Signal1->SetLength(4096);
    Signal1->Data()->SetZero();
    Signal1->SetValues(0, Signal1->Length() / 2);
    SpectrumAnalyzer->SetPhaseMode(pm360);
    SpectrumAnalyzer->Pull();  // pulls the filter, which designs and filters the impulse
  });
}

void TFiltersDemoForm::FilterEditButtonClick() {
  SignalFilterDialog1->Execute(Modal);
  auto* window = dynamic_cast<TFIRDesignForm*>(SignalFilterDialog1->EditorForm());
  if (!window || window == FDesignWindow) return;
  FDesignWindow = window;
  // After the window's own handler, which has made the chosen template current.
  QObject::connect(window->TemplateCombo, &QComboBox::activated, window,
                   Guarded([this, window] { TemplateChosen(*window); }));
}

// The "Hilbert" template holds the band of a Hilbert transformer: with the FIR response its one pass
// band would design a plain delay. Choosing it in the design window chooses the Hilbert response, as
// the window's Response box does, and choosing another template after it the FIR response again; a
// response chosen otherwise (IIR, a differentiator) stays.
void TFiltersDemoForm::TemplateChosen(TFIRDesignForm& Window) {
  const bool hilbert = SignalFilter1->Filters()->TemplateName() == "Hilbert";
  const TResponseType response = SignalFilter1->Response();
  TResponseType wanted = response;
  if (hilbert && response == rstFIR) wanted = rstHilbert;
  if (!hilbert && response == rstHilbert) wanted = rstFIR;
  if (wanted != response) Window.ResponseBox->setCurrentIndex(Window.ResponseBox->findData(static_cast<int>(wanted)));
}

void TFiltersDemoForm::SignalFilter1ParameterUpdate() { SpectrumAnalyzer->Pull(); }

void TFiltersDemoForm::SignalFilter1AfterUpdate() {
  Signal2->SetData(SignalFilter1->Taps());
  Signal2->UpdateNotify();
}

// A flat response (a delay, the unit response) varies by rounding noise only, about 1e-14 dB, which
// an automatic axis would stretch over the whole chart: the amplitude axis then spans FlatSpan dB
// about the response, and scales itself again once the response varies by more. A range the user
// set stays.
void TFiltersDemoForm::ScaleFlatResponse() {
  TChartAxis& left = SpectrumChart->LeftAxis();
  if (left.UserRange()) return;
  const TVec& amplt = *SpectrumAnalyzer->Amplt();
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int i = 0; i < amplt.Length(); ++i)
    if (std::isfinite(amplt.Values(i))) {
      lo = std::min(lo, amplt.Values(i));
      hi = std::max(hi, amplt.Values(i));
    }
  const bool flat = lo <= hi && hi - lo < FlatSpan;
  if (auto* scaling = SpectrumChart->FindTool<TAxisScaleTool>()) scaling->SetActive(!flat);
  if (flat)
    left.SetMinMax((lo + hi) / 2 - FlatSpan / 2, (lo + hi) / 2 + FlatSpan / 2);
  else if (FFlatShown)
    left.SetAutomatic(true);
  FFlatShown = flat;
}

void TFiltersDemoForm::ChartPanelResize() {
  // A panel too low for the share gives each chart its least height rather than cut the taps'.
  const int least = SpectrumChart->minimumSizeHint().height();
  const int top = std::max(least, std::min(TruncToInt(ChartPanel->height() / 1.8),
                                           ChartPanel->height() - SignalChart->minimumSizeHint().height()));
  SpectrumChart->setGeometry(0, 0, ChartPanel->width(), top);
  SignalChart->setGeometry(0, top, ChartPanel->width(), ChartPanel->height() - top);
}
