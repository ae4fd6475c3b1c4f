// Signal generator demo. The generator evaluates a formula in postfix order, a whole block at a
// time: function lines (sine, pulses, noise, ...) push a block, operator lines combine the blocks
// before them. Four formulas are stored as templates; the generator's editor window switches
// between them and edits them, and every change recomputes the signal and its spectrum.
#include "demo/GeneratorDemo.h"

#include "components/SignalGenerator.h"
#include "components/SpectrumAnalyzer.h"
#include "components/WavorasDialogs.h"
#include "demo/DemoCharts.h"

#include <QToolButton>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TGeneratorDemoForm) {}

namespace {
constexpr bool Modal = false;  // Execute: the editor window opens beside the demo (modeless)
}  // namespace

namespace {

// An active, real, continuous function line with its parameters p0, p1, ...
TFuncSignalRecord Function(TFuncSignalType Func, std::initializer_list<double> Params) {
  TFuncSignalRecord line;
  line.Active = true;
  line.OpType = optFunction;
  line.FuncType = Func;
  line.Continuous = true;
  std::copy(Params.begin(), Params.end(), line.Params.begin());
  return line;
}

// An active operator line.
TFuncSignalRecord Operator(TOperSignalType Op) {
  TFuncSignalRecord line;
  line.Active = true;
  line.OpType = optOperator;
  line.OperType = Op;
  return line;
}

}  // namespace

TGeneratorDemoForm::TGeneratorDemoForm(TComponent* AOwner, QWidget* Parent) : TDemoForm(AOwner, Parent) {
  SignalGenerator1 = new TSignalGenerator(this);
  SignalGenerator1->SetName("SignalGenerator1");
  SignalGenerator1->SetPhaseUnits(puRad);
  // Sine: frequency [Hz], phase, amplitude. Impulse: high, low, rise and fall times [s], amplitude.
  AddStoredTemplate(SignalGenerator1->Sounds(), "Simple sine", {Function(funSine, {10, 0, 1})});
  AddStoredTemplate(SignalGenerator1->Sounds(), "Gaussian noise", {Function(funRandGauss, {0, 1})});
  AddStoredTemplate(SignalGenerator1->Sounds(), "Modulation",
                    {Function(funSine, {10, 0, 1}), Function(funSine, {20, 0, 1}), Operator(opMul)});
  AddStoredTemplate(SignalGenerator1->Sounds(), "Pulses", {Function(funImpulse, {0.05, 0.01, 0.01, 0.1, 1})});
  SignalGenerator1->Sounds()->SetTemplateIndex(0);
  SignalGenerator1->OnParameterUpdate = [this](TObject*) { SignalGeneratorParameterUpdate(); };

  SpectrumAnalyzer = new TSpectrumAnalyzer(this);
  SpectrumAnalyzer->SetName("SpectrumAnalyzer");
  SpectrumAnalyzer->SetInput(SignalGenerator1);
  SpectrumAnalyzer->Peaks()->Interpolation()->SetMethod(imNumeric);
  SpectrumAnalyzer->Peaks()->SetTraceMethod(ptLargest);
  SpectrumAnalyzer->SetWindowType(wtKaiser);
  SpectrumAnalyzer->SetSidelobeAtt(60);

  SpectrumChart = AddSpectrumChart(*this, "SpectrumChart", "Frequency spectrum", scsSpectrumAndMarks);
  SpectrumChart->Spectrums()->Add()->SetInput(SpectrumAnalyzer);
  SpectrumChart->FindTool<TSpectrumMarkTool>()->SetMarkType(mtAmpltPhase);
  SignalChart = AddSignalChart("SignalChart", "Signal");
  (new TFastLineSeries(this))->SetParentChart(SignalChart);
  SignalChart->Signals()->Add()->SetInput(SignalGenerator1);
  // The spectrum takes 1/1.8 of the height, the signal the rest.
  ChartArea->setStretchFactor(SpectrumChart, 5);
  ChartArea->setStretchFactor(SignalChart, 4);
  SpectrumAnalyzerDialog->SetSource(SpectrumAnalyzer);  // the analyzer the "Spectrum" button edits
  SpectrumAnalyzerDialog->SetShowLive(true);

  SignalGeneratorDialog1 = new TSignalGeneratorDialog(this);
  SignalGeneratorDialog1->SetName("SignalGeneratorDialog1");
  SignalGeneratorDialog1->SetSource(SignalGenerator1);
  SignalGeneratorDialog1->SetShowLive(true);
  SignalGeneratorDialog1->SetContinuous(true);

  SignalChartEditor = AddChartEditor("SignalChartEditor", SignalChart);
  ChartEditButton->setText("Spectrum chart");
  AddToolButton("SignalChartButton", "Signal chart", [this] { SignalChartEditor->Execute(); });
  AddToolButton("GeneratorButton", "Generator", [this] { GeneratorButtonClick(); });

  Describe({"Vectorized signal generator allows generation of very complex signals in real time and needs only a "
            "small fraction of time required by the best function evaluators. The generator uses postfix notation. "
            "(HP style). It has a wide range of built-in functions and it is easy to connect them to form processing "
            "chains. Press on the Generator button to get to know the editor. For the start just select different "
            "functions from the template menu."});
  RunCreation([this] {
    SignalGenerator1->SetSamplingFrequency(1024);
    SignalGenerator1->SetLength(1024);
    SpectrumAnalyzer->Pull();
  });
}

// The generator's editor window, modeless.
void TGeneratorDemoForm::GeneratorButtonClick() { SignalGeneratorDialog1->Execute(Modal); }

// Every change made in the editor window computes a new block and its spectrum.
void TGeneratorDemoForm::SignalGeneratorParameterUpdate() { SpectrumAnalyzer->Pull(); }
