/*
 * Builds and runs a Qt editor for three kinds of spectrum analyzer component: plain, cross and
 * higher order. The kind decides which tab pages and controls are created, and every widget that a
 * kind skips stays null. The constructor builds all pages first, then binds each control to a
 * getter/setter pair on the analyzer, with an optional enabling rule that runs after a change.
 * LoadControls fills the bindings and then reruns every rule. The Bands page edits the analyzer's
 * band records: edits flow through ApplyBand into a record, then UpdateComp, then the record is
 * reloaded into the edits.
 */
#include "components/SpectrumEditorForm.h"

#include "componentbase/QuorbelEdit.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/BiSpectrumAnalyzer.h"
#include "components/CrossSpectrumAnalyzer.h"
#include "core/ScalarMath.h"
#include "platform/gui/Dialogs.h"
#include "platform/vcl/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <type_traits>

namespace {

// Converts the std::string results of the helpers to QString for widget names and texts.
QString Q(const std::string& S) { return QString::fromStdString(S); }

// Edit kinds in field order: increment, display format, minimum, maximum, whole-number flag;
// Scientific has no display format.
const TEditKind Scientific{"1", nullptr, "0", "0", false};
const TEditKind WholeNumber{"1", "0", "0", "0", true};
// Band edges step by 0.1 and are limited to 0 through 1E38, shown with a leading space for
// positive values.
const TEditKind BandEdge{"0.1", " 0.00#;-0.00#", "0", "1E38", false};

// Builds a fractional edit kind with no display format; bounds default to "0", "0" when not given.
TEditKind Stepped(const char* Increment, const char* Min = "0", const char* Max = "0") {
  return {Increment, nullptr, Min, Max, false};
}

// Builds a whole-number edit kind shown with format "0", with the increment defaulting to 1.
TEditKind Counted(const char* Min, const char* Max, const char* Increment = "1") {
  return {Increment, "0", Min, Max, true};
}

// The zero padding a list item stands for: 2^k for the item k = LargestLog2(ZeroPadding), -1 (no
// item) beyond the last item.
int ZeroPaddingItem(int ZeroPadding) {
  // The result is compared against the data values 1 to 64 stored on ZeroPaddingBox items; for k =
  // 6 it gives 64, while any k above 6 gives -1, which findData matches to no item.
  const int k = LargestLog2(ZeroPadding);
  return k <= 6 ? 1 << k : -1;
}

// Sets the caption and component class for the kind; the OK button name, line list name and append
// question are the same for all three kinds.
TEditorFormSpec SpectrumSpec(TSpectrumFormKind Kind) {
  TEditorFormSpec s;
  switch (Kind) {
    case sfSpectrum:
      s.Caption = "Spectral analysis";
      s.ComponentClass = &TSpectrumAnalyzer::StaticClass();
      break;
    case sfCrossSpectrum:
      s.Caption = "Cross-spectral analysis";
      s.ComponentClass = &TCrossSpectrumAnalyzer::StaticClass();
      break;
    case sfBiSpectrum:
      s.Caption = "Higher order spectral analysis";
      s.ComponentClass = &TBiSpectrumAnalyzer::StaticClass();
      break;
  }
  s.OKButtonName = "OKButton";
  s.LineListName = "BandsBox";
  s.AppendQuestion = "Append existing bands templates?";
  return s;
}

}  // namespace

// Publishes FormatFloatRMS as a property read through FormatFloatRMS and written through
// SetFormatFloatRMS, so a stored format also refreshes the RMS column.
ZUNDRA_PUBLISH(TSpectrumEditorForm) {
  P.Prop("FormatFloatRMS", &TSpectrumEditorForm::FormatFloatRMS, &TSpectrumEditorForm::SetFormatFloatRMS);
}

// Widgets are created in page order before any Bind call, because the bindings and ConnectBands
// need the widget pointers to exist.
TSpectrumEditorForm::TSpectrumEditorForm(TComponent* AOwner, QWidget* Parent, TSpectrumFormKind Kind)
    : TZundraEditorForm(AOwner, Parent, SpectrumSpec(Kind)), FKind(Kind) {
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl1");
  BuildBasicPage();
  // The higher order kind gets no Averaging tab; BuildBasicPage places its averaging group on the
  // Basic page instead.
  if (FKind != sfBiSpectrum) {
    auto* page = new QWidget(PageControl);
    TRows group(this, page, "Averaging");
    BuildAveraging(page, &group);
    auto* layout = new QHBoxLayout(page);
    auto* column = new QVBoxLayout;
    column->addWidget(group.Box);
    column->addStretch(1);
    layout->addLayout(column, 1);
    layout->addStretch(1);
    PageControl->addTab(page, "Averaging");
  }
  BuildPeaksPage();
  BuildBandsPage();
  BuildOrderPage();
  if (FKind == sfSpectrum) BuildPhasePage();
  // EditPanel sits below the tabs in the main layout.
  auto* main = new QVBoxLayout(this);
  main->addWidget(PageControl, 1);
  main->addWidget(EditPanel);

  // Bindings come last; ConnectBands needs the band edits and LineList made by BuildBandsPage.
  BindBasic();
  BindAveraging();
  BindPeaks();
  BindOrderAndPhase();
  ConnectBands();
}

// ---- Pages ----

void TSpectrumEditorForm::BuildBasicPage() {
  auto* page = new QWidget(PageControl);
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  // The window, padding and flags lambdas are shared by both layouts, so each control is created
  // exactly once whichever branch runs.
  const auto window = [&](TRows& G) {
    WindowBox = G.List("WindowBox", "Window:",
                       {"Rectangular", "Hanning", "Hamming", "Flat top", "Bartlett", "Blackman", "Blackman-Harris",
                        "Blackman exact", "Cosine tapered", "Kaiser", "Chebyshev", "Exponent"});
    SidelobeAttBox = G.Edit("SidelobeAttBox", "Sidelobe atten.:", WholeNumber, "[dB]");
  };
  const auto padding = [&](TRows& G) {
    // The item data 1 to 64 is what the ZeroPadding binding looks up through ZeroPaddingItem; the
    // item text is parsed back as the stored value.
    ZeroPaddingBox = G.List("ZeroPaddingBox", "Zero padding:", {"1", "2", "4", "8", "16", "32", "64"},
                            {1, 2, 4, 8, 16, 32, 64});
  };
  const auto flags = [&](TRows& G) {
    RemoveDCBox = G.Check("RemoveDCBox", "Remove DC");
    // Only the higher order kind lacks the Logarithmic check box; LogarithmicRule returns early
    // when it is null.
    if (FKind != sfBiSpectrum) LogarithmicBox = G.Check("LogarithmicBox", "Logarithmic");
    ConjugateExtendBox = G.Check("ConjugateExtendBox", "Conjugate extend");
    FlipBox = G.Check("FlipBox", "Conjugate flip");
  };
  // The higher order kind stacks spectrum parameters and higher order control on the left, with
  // averaging on the right.
  if (FKind == sfBiSpectrum) {
    TRows spectrum(this, page, "Spectrum parameters");
    window(spectrum);
    padding(spectrum);
    flags(spectrum);
    left->addWidget(spectrum.Box);
    TRows averaging(this, page, "Averaging");
    BuildAveraging(page, &averaging);
    right->addWidget(averaging.Box);
    TRows higher(this, page, "Higher order control");
    FrequencyEdit = higher.Edit("FrequencyEdit", "Analyze frequency:", Scientific);
    SingleLinesBox = higher.Check("SingleLinesBox", "Single lines only");
    FrequencyLinesButton = NamedButton("FrequencyLinesButton", "Frequency lines...", higher.Box);
    higher.Widget(FrequencyLinesButton);
    left->addWidget(higher.Box);
  } else {
    TRows basic(this, page, "Basic parameters");
    if (FKind == sfSpectrum) {
      // The plain spectrum list has no item data, while the cross list maps its two items
      // explicitly to smFFT and smCZT because they are a subset of the methods.
      MethodsBox = basic.List("MethodsBox", "Method:",
                              {"FFT", "Yule-Walker", "Burg", "Covariance", "Modified Cov", "CZT", "Real cepstrum"});
    } else {
      MethodBox = basic.List("MethodBox", "Method:", {"FFT", "CZT"}, {smFFT, smCZT});
      SpectrumBox = basic.List("SpectrumBox", "Spectrum:",
                               {"Input", "Output", "Cross", "Coherence", "Transfer function"});
    }
    SpectrumTypeBox = basic.List("SpectrumTypeBox", "Spectrum type:", {"Amplt", "RMS", "Power", "PeakPeak", "Complex"});
    IntegrationBox = basic.List("IntegrationBox", "Integration:",
                                {"None", "Integrate once", "Integrate twice", "Differentiate once", "Differentiate twice"});
    if (FKind == sfSpectrum) {
      AROrderEdit = basic.Edit("AROrderEdit", "AR order:", Counted("0", "0", "3"));
      // basic.Label is read right after the Edit call, so it names that row's caption label; the
      // same pattern names the three CZT labels below.
      basic.Label->setObjectName("AROrderLabel");
    }
    padding(basic);
    ScaleFactorEdit = basic.Edit("ScaleFactorEdit", "Scale factor:", Scientific);
    CZTStartEdit = basic.Edit("CZTStartEdit", "CZT start:", Stepped("0.1"));
    basic.Label->setObjectName("CZTStartLabel");
    CZTEndEdit = basic.Edit("CZTEndEdit", "CZT stop:", Stepped("0.01"));
    basic.Label->setObjectName("CZTEndLabel");
    CZTStepEdit = basic.Edit("CZTStepEdit", "CZT step:", Stepped("0.1", "0", "1E30"));
    basic.Label->setObjectName("CZTStepLabel");
    flags(basic);
    left->addWidget(basic.Box);
    TRows logarithmic(this, page, "Logarithmic");
    // No item data is given, and "[dB]" is placed as the unit after the list.
    LogSpanBox = logarithmic.List("LogSpanBox", "Logarithmic span:", {"30", "45", "60", "90", "120", "150", "200", "350"},
                                  {}, "[dB]");
    LogScaleBox = logarithmic.List("LogScaleBox", "Logarithmic scale:", {"Absolute", "Relative"});
    right->addWidget(logarithmic.Box);
    TRows windowGroup(this, page, "Window");
    window(windowGroup);
    right->addWidget(windowGroup.Box);
  }
  left->addStretch(1);
  right->addStretch(1);
  PageControl->addTab(page, "Basic");
}

void TSpectrumEditorForm::BuildAveraging(QWidget* Page, TRows* G) {
  // The plain spectrum offers all six averaging types by position; the other kinds list three
  // types with explicit data, because they skip some enum values.
  if (FKind == sfSpectrum)
    AveragingTypeBox = G->List("AveragingTypeBox", "Averaging type:",
                               {"None", "Linear infinite", "Exponential infinite", "Linear finite", "Peak-hold",
                                "Peak-hold infinite"});
  else
    AveragingTypeBox = G->List("AveragingTypeBox", "Averaging type:",
                               {"Linear infinite", "Exponential infinite", "Linear finite"},
                               {avLinearInf, avExponentInf, avLinear});
  // The two counts are whole numbers from 0 to 3000000; AveragingRule decides which of them is
  // enabled.
  ExpDecayBox = G->Edit("ExpDecayBox", "Exponential decay factor:", Counted("0", "3000000"));
  AveragesEdit = G->Edit("AveragesEdit", "Number of averages to take:", Counted("0", "3000000"));
  if (FKind != sfBiSpectrum) StdDevBox = G->Check("StdDevBox", "Compute standard deviation");
  // Shows the analyzer's running average count, filled by ShowAveragesMade.
  AveragesMadeLabel = new QLabel(G->Box);
  AveragesMadeLabel->setObjectName("AveragesMadeLabel");
  G->Widget(AveragesMadeLabel);
  // The button is created on the page and then moved into its own row widget, where the stretch
  // keeps it left-aligned.
  ResetButton = NamedButton("ResetButton", "Reset", Page);
  auto* row = new QWidget(G->Box);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->addWidget(ResetButton);
  ResetButton->setParent(row);
  rowLayout->addStretch(1);
  G->Widget(row);
}

void TSpectrumEditorForm::BuildPeaksPage() {
  auto* page = new QWidget(PageControl);
  auto* layout = new QVBoxLayout(page);
  auto* groups = new QHBoxLayout;
  layout->addLayout(groups);
  TRows tracing(this, page, "Peak tracing");
  // The "All" item carries ptNone as its data; PeakTraceRule treats its position (5) separately.
  PeakTraceBox = tracing.List("PeakTraceBox", "Peak trace:",
                              {"None", "Current", "Largest", "Amplt harmonics", "Freq harmonics", "All"},
                              {ptNone, ptCurrent, ptLargest, ptAmpltHarmonics, ptFreqHarmonics, ptNone});
  LargestEdit = tracing.Edit("LargestEdit", "Largest peaks:", Counted("0", "600"));
  HarmonicsEdit = tracing.Edit("HarmonicsEdit", "Harmonics:", Counted("0", "30"));
  if (FKind != sfBiSpectrum) {
    InterpolationBox = tracing.List("InterpolationBox", "Interpolation:",
                                    {"None", "Numeric", "Quadratic", "Barycentric", "Quinn's first", "Quinn's second", "Jain"});
    InterpolationPrecisionBox = tracing.List("InterpolationPrecisionBox", "Interpolation precision:", {"2", "4", "6", "8"});
    TracedHarmonicsBox = tracing.Check("TracedHarmonicsBox", "Interpolate traced harmonics");
  }
  groups->addWidget(tracing.Box, 1);
  TRows bandwidth(this, page, "Bandwidth selection");
  BandwidthLEdit = bandwidth.Edit("BandwidthLEdit", "Low:", Stepped("1", "0", "1E30"), "[Hz]");
  BandwidthHEdit = bandwidth.Edit("BandwidthHEdit", "High:", Stepped("1", "0", "1E30"), "[Hz]");
  FullBWBox = bandwidth.Check("FullBWBox", "Use full bandwidth");
  // Trace interval is a percentage from 0 to 100 with one or two decimals shown.
  TraceIntervalEdit = bandwidth.Edit("TraceIntervalEdit", "Trace interval:", {"1", "0.0#;-0.0#", "0", "100", false}, "[%]");
  groups->addWidget(bandwidth.Box, 1);
  UpdatePeaksButton = NamedButton("UpdatePeaksButton", "Update peaks", page);
  auto* row = new QHBoxLayout;
  row->addWidget(UpdatePeaksButton);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  PageControl->addTab(page, "Peaks");
}

void TSpectrumEditorForm::BuildBandsPage() {
  auto* page = new QWidget(PageControl);
  // TemplateRow and LineList come from the base form, named by SpectrumSpec; here they are only
  // moved onto this page.
  TemplateRow()->setParent(page);
  LineList->setParent(page);
  LineList->setHeaderLabels({"   Nr.", "Range", "RMS"});
  // Column 0 is at least 35 pixels, or wider if the padded header text needs more room.
  LineList->setColumnWidth(0, std::max(35, LineList->fontMetrics().horizontalAdvance("   Nr.  ")));
  LineList->setColumnWidth(1, 120);
  LineList->setColumnWidth(2, 120);
  // Makes the minimum width equal to the sum of the column widths plus both frame edges, so all
  // three columns fit.
  LineList->setMinimumWidth(LineList->header()->length() + 2 * LineList->frameWidth());  // no sideways scrolling
  LineList->setSelectionBehavior(QAbstractItemView::SelectRows);
  LineList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AddSignalButton = NamedButton("AddSignalButton", "&Add band", page);
  DeleteBandButton = NamedButton("DeleteBandButton", "D&elete", page);
  TRows band(this, page, "Band parameters");
  StartTransEdit = band.Edit("StartTransEdit", "Start transition:", BandEdge, "[Hz]");
  // Each edge row's unit label is kept so ShowReference can hide "[Hz]" for references other than
  // the sampling frequency.
  HzLabels.push_back(band.UnitLabel);
  StartEdit = band.Edit("StartEdit", "Start:", BandEdge, "[Hz]");
  HzLabels.push_back(band.UnitLabel);
  EndEdit = band.Edit("EndEdit", "End:", BandEdge, "[Hz]");
  HzLabels.push_back(band.UnitLabel);
  EndTransEdit = band.Edit("EndTransEdit", "End transition:", BandEdge, "[Hz]");
  HzLabels.push_back(band.UnitLabel);
  // The labels are named HzLabel1 to HzLabel4 in edge order.
  for (size_t i = 0; i < HzLabels.size(); ++i) HzLabels[i]->setObjectName(Q("HzLabel" + std::to_string(i + 1)));
  ReferenceBox = band.List("ReferenceBox", "Reference:", {"Sampling freq.", "Nyquist freq.", "Order freq.", "N'th peak"});
  BandsPeakNumberEdit = band.Edit("BandsPeakNumberEdit", "Peak number:", Counted("0", "32000"));
  // The peak number caption is kept so it can be hidden together with its edit.
  PeakNumberLabel = band.Label;
  PeakNumberLabel->setObjectName("PeakNumberLabel");
  BandsRMSBox = band.Check("BandsRMSBox", "Adjust for spectrum type");
  // These defaults apply before any band is selected; ShowReference then sets visibility for the
  // sampling-frequency reference: peak number hidden, Hz labels shown.
  BandsRMSBox->setChecked(true);
  ReferenceBox->setCurrentIndex(fnSamplingFrequency);
  ShowReference();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddSignalButton);
  buttons->addWidget(DeleteBandButton);
  buttons->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(LineList, 1);
  left->addLayout(buttons);
  auto* right = new QVBoxLayout;
  right->addWidget(band.Box);
  right->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addLayout(right);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(TemplateRow());
  layout->addLayout(body, 1);
  PageControl->addTab(page, "Bands");
}

void TSpectrumEditorForm::BuildOrderPage() {
  auto* page = new QWidget(PageControl);
  auto* layout = new QHBoxLayout(page);
  TRows parameters(this, page, "Parameters");
  OrderEdit = parameters.Edit("OrderEdit", "Frequency:", Stepped("1", "0", "1E30"));
  // Despite its name, OrderTracingEdit is a list; the non-plain kinds drop "First peak" and map
  // their three items to the enum by data.
  if (FKind == sfSpectrum)
    OrderTracingEdit = parameters.List("OrderTracingEdit", "Tracing:", {"None", "First peak", "N'th peak", "Largest peak"});
  else
    OrderTracingEdit = parameters.List("OrderTracingEdit", "Tracing:", {"None", "N'th peak", "Largest peak"},
                                       {otNone, otNthPeak, otLargest});
  OrderPeakNumber = parameters.Edit("OrderPeakNumber", "Peak number:", Counted("1", "1000"));
  OrderActiveBox = parameters.Check("OrderActiveBox", "Active");
  auto* column = new QVBoxLayout;
  column->addWidget(parameters.Box);
  column->addStretch(1);
  layout->addLayout(column, 1);
  // The higher order kind has no chirp Z radius group, so a stretch holds the parameters column to
  // half the width.
  if (FKind != sfBiSpectrum) {
    TRows czt(this, page, "Chirp Z-transform");
    CZTRStartEdit = czt.Edit("CZTRStartEdit", "Start radius:", Stepped("0.001", "0", "1E30"));
    CZTRStopEdit = czt.Edit("CZTRStopEdit", "Stop radius:", Stepped("0.001", "0", "1E30"));
    auto* second = new QVBoxLayout;
    second->addWidget(czt.Box);
    second->addStretch(1);
    layout->addLayout(second, 1);
  } else {
    layout->addStretch(1);
  }
  PageControl->addTab(page, "Order");
}

void TSpectrumEditorForm::BuildPhasePage() {
  auto* page = new QWidget(PageControl);
  TRows phase(this, page, "Phase spectrum parameters");
  PhaseModeBox = phase.List("PhaseModeBox", "Mode:", {"Ignore", "Default", "Phase delay", "Group delay"});
  PhaseUnitsBox = phase.List("PhaseUnitsBox", "Units:", {"Radians", "Degrees"});
  // Each phase.Label read names the caption of the row just added.
  phase.Label->setObjectName("UnitsLabel");
  PhaseRangeBox = phase.List("PhaseRangeBox", "Range:", {"-Pi ... +Pi", "0 ... 2*Pi"});
  phase.Label->setObjectName("RangeLabel");
  RunningPhaseBox = phase.List("RunningPhaseBox", "Running:", {"Default", "Constant phase", "Integer lag", "Partial"});
  phase.Label->setObjectName("RunningPhaseLabel");
  UnwrapPhaseBox = phase.Check("UnwrapPhaseBox", "Unwrap phase");
  auto* layout = new QHBoxLayout(page);
  auto* column = new QVBoxLayout;
  column->addWidget(phase.Box);
  column->addStretch(1);
  layout->addLayout(column, 1);
  layout->addStretch(1);
  PageControl->addTab(page, "Phase");
}

// ---- Bindings ----

void TSpectrumEditorForm::BindBasic() {
  using A = TSpectrumAnalyzer;
  // Each accessor is a std::function that calls Analyzer() at every use, so bindings always act on
  // the analyzer current at that moment rather than one captured at construction.
  const std::function<A*()> ana = [this] { return Analyzer(); };
  const std::function<TSpectrum*()> spectrum = [this] { return static_cast<TSpectrum*>(Analyzer()); };
  const std::function<TSpectrumCZT*()> czt = [this] { return Analyzer()->CZT(); };
  // Turns a rule member pointer into a no-argument callable that a binding runs after it stores a
  // change.
  const auto rule = [this](void (TSpectrumEditorForm::*Rule)()) { return [this, Rule] { (this->*Rule)(); }; };
  // Only one of MethodsBox and MethodBox is created for a given kind; both are bound to the same
  // Method property and rule.
  BindList(MethodsBox, ana, &A::Method, &A::SetMethod, rule(&TSpectrumEditorForm::MethodRule));
  BindList(MethodBox, ana, &A::Method, &A::SetMethod, rule(&TSpectrumEditorForm::MethodRule));
  if (SpectrumBox) {
    const std::function<TCrossAnalyzer*()> cross = [this] {
      return static_cast<TCrossSpectrumAnalyzer*>(Analyzer())->CrossAnalyzer();
    };
    BindList(SpectrumBox, cross, &TCrossAnalyzer::Transform, &TCrossAnalyzer::SetCrossTransform);
  }
  BindList(SpectrumTypeBox, ana, &A::SpectrumType, &A::SetSpectrumType);
  BindList(IntegrationBox, ana, &A::Integration, &A::SetIntegration);
  BindEdit(AROrderEdit, ana, &A::AROrder, &A::SetAROrder);
  if (ZeroPaddingBox) {
    // ZeroPadding has a custom binding because the list's text, not its position, is the value:
    // with no item selected nothing is stored, otherwise text "16" stores 16.
    Bind<int>(
        ZeroPaddingBox, [this] { return Analyzer()->ZeroPadding(); },
        [this](int V) { Analyzer()->SetZeroPadding(V); },
        [this]() -> std::optional<int> {
          if (ZeroPaddingBox->currentIndex() < 0) return std::nullopt;
          return ZeroPaddingBox->currentText().toInt();
        },
        [this](int V) { ZeroPaddingBox->setCurrentIndex(ZeroPaddingBox->findData(ZeroPaddingItem(V))); }, {});
    // Each index change of the box is reported through Changed.
    QObject::connect(ZeroPaddingBox, &QComboBox::currentIndexChanged, this, [this] { Changed(ZeroPaddingBox); });
  }
  BindEdit(ScaleFactorEdit, ana, &A::ScaleFactor, &A::SetScaleFactor);
  // After a new start frequency is stored, CoupleCZT brings the stop edit in line with the
  // analyzer's stop frequency; the stop edit does the same for the start.
  BindEdit(CZTStartEdit, czt, &TSpectrumCZT::StartFrequency, &TSpectrumCZT::SetStartFrequency,
           [this] { CoupleCZT(CZTEndEdit, Analyzer()->CZT()->StopFrequency()); }, false);
  BindEdit(CZTEndEdit, czt, &TSpectrumCZT::StopFrequency, &TSpectrumCZT::SetStopFrequency,
           [this] { CoupleCZT(CZTStartEdit, Analyzer()->CZT()->StartFrequency()); }, false);
  BindEdit(CZTStepEdit, czt, &TSpectrumCZT::FrequencyStep, &TSpectrumCZT::SetFrequencyStep);
  BindCheck(RemoveDCBox, ana, &A::DCDump, &A::SetDCDump);
  BindCheck(LogarithmicBox, ana, &A::Logarithmic, &A::SetLogarithmic, rule(&TSpectrumEditorForm::LogarithmicRule));
  BindCheck(ConjugateExtendBox, spectrum, &TSpectrum::ConjExtend, &TSpectrum::SetConjExtend);
  BindCheck(FlipBox, spectrum, &TSpectrum::ConjFlip, &TSpectrum::SetConjFlip);
  BindList(LogSpanBox, ana, &A::LogSpan, &A::SetLogSpan);
  BindList(LogScaleBox, ana, &A::LogType, &A::SetLogType);
  BindList(WindowBox, ana, &A::Window, &A::SetWindowType, rule(&TSpectrumEditorForm::WindowRule));
  BindEdit(SidelobeAttBox, ana, &A::SidelobeAtt, &A::SetSidelobeAtt);
  if (FKind == sfBiSpectrum) {
    const std::function<TBiAnalyzer*()> bi = [this] { return static_cast<TBiSpectrumAnalyzer*>(Analyzer())->BiAnalyzer(); };
    BindEdit(FrequencyEdit, bi, &TBiAnalyzer::Frequency, &TBiAnalyzer::SetFrequency);
    BindCheck(SingleLinesBox, bi, &TBiAnalyzer::SingleLinesOnly, &TBiAnalyzer::SetSingleLinesOnly);
    QObject::connect(FrequencyLinesButton, &QPushButton::clicked, this, [this] {
      // Opening the line editor and the refresh run as one step inside Apply.
      Apply([this] {
        ViewValues(static_cast<TBiSpectrumAnalyzer*>(Analyzer())->BiAnalyzer()->Lines(), "Define spectral lines",
                   true, false);
        UpdateComp();
      });
    });
  }
}

void TSpectrumEditorForm::BindAveraging() {
  using A = TSpectrumAnalyzer;
  const std::function<A*()> ana = [this] { return Analyzer(); };
  // The averaging type change reruns AveragingRule so only the count that applies to the type
  // stays enabled.
  BindList(AveragingTypeBox, ana, &A::Averaging, &A::SetAveraging, [this] { AveragingRule(); });
  BindEdit(ExpDecayBox, ana, &A::ExpDecay, &A::SetExpDecay);
  BindEdit(AveragesEdit, ana, &A::Averages, &A::SetAverages);
  BindCheck(StdDevBox, ana, &A::CalcStdDev, &A::SetCalcStdDev);
  // Resetting the averages goes through Apply like any other change.
  QObject::connect(ResetButton, &QPushButton::clicked, this, [this] {
    Apply([this] { Analyzer()->ResetAveraging(); });
  });
}

void TSpectrumEditorForm::BindPeaks() {
  using P = TSpectrumPeaksAnalyzer;
  const std::function<P*()> peaks = [this] { return Analyzer()->Peaks(); };
  const std::function<TSpectrum*()> spectrum = [this] { return static_cast<TSpectrum*>(Analyzer()); };
  const std::function<TSpectrumPeakInterpolation*()> interpolation = [this] {
    return Analyzer()->Peaks()->Interpolation();
  };
  BindList(PeakTraceBox, peaks, &P::TraceMethod, &P::SetTraceMethod, [this] { PeakTraceRule(); });
  BindEdit(LargestEdit, peaks, &P::LargestCount, &P::SetLargestCount);
  // Harmonics is a property of the spectrum itself, not of the peaks analyzer the neighbouring
  // edits use.
  BindEdit(HarmonicsEdit, spectrum, &TSpectrum::Harmonics, &TSpectrum::SetHarmonics);
  using I = TSpectrumPeakInterpolation;
  BindList(InterpolationBox, interpolation, &I::Method, &I::SetMethod, [this] { InterpolationRule(); });
  BindList(InterpolationPrecisionBox, interpolation, &I::Precision, &I::SetPrecision);
  BindCheck(TracedHarmonicsBox, interpolation, &I::Harmonics, &I::SetHarmonics);
  BindEdit(BandwidthLEdit, peaks, &P::BandwidthL, &P::SetBandwidthL);
  BindEdit(BandwidthHEdit, peaks, &P::BandwidthH, &P::SetBandwidthH);
  BindCheck(FullBWBox, peaks, &P::UseFullBandwidth, &P::SetUseFullBandwidth, [this] { FullBandwidthRule(); });
  BindEdit(TraceIntervalEdit, peaks, &P::TraceInterval, &P::SetTraceInterval);
  // The button recomputes the peaks inside Apply.
  QObject::connect(UpdatePeaksButton, &QPushButton::clicked, this, [this] { Apply([this] { Analyzer()->Peaks()->Update(); }); });
}

void TSpectrumEditorForm::BindOrderAndPhase() {
  using P = TSpectrumPeaksAnalyzer;
  using A = TSpectrumAnalyzer;
  const std::function<P*()> peaks = [this] { return Analyzer()->Peaks(); };
  const std::function<A*()> ana = [this] { return Analyzer(); };
  const std::function<TSpectrum*()> spectrum = [this] { return static_cast<TSpectrum*>(Analyzer()); };
  const std::function<TSpectrumCZT*()> czt = [this] { return Analyzer()->CZT(); };
  BindEdit(OrderEdit, peaks, &P::OrderFrequency, &P::SetOrderFrequency);
  BindList(OrderTracingEdit, peaks, &P::OrderTracing, &P::SetOrderTracing);
  BindEdit(OrderPeakNumber, peaks, &P::OrderPeakNumber, &P::SetOrderPeakNumber);
  BindCheck(OrderActiveBox, peaks, &P::OrderActive, &P::SetOrderActive);
  BindEdit(CZTRStartEdit, czt, &TSpectrumCZT::StartRadius, &TSpectrumCZT::SetStartRadius);
  BindEdit(CZTRStopEdit, czt, &TSpectrumCZT::StopRadius, &TSpectrumCZT::SetStopRadius);
  BindList(PhaseModeBox, spectrum, &TSpectrum::PhaseMode, &TSpectrum::SetPhaseMode, [this] { PhaseModeRule(); });
  BindList(PhaseUnitsBox, spectrum, &TSpectrum::PhaseUnits, &TSpectrum::SetPhaseUnits);
  BindList(PhaseRangeBox, ana, &A::PhaseRange, &A::SetPhaseRange);
  BindList(RunningPhaseBox, ana, &A::RunningPhase, &A::SetRunningPhase);
  BindCheck(UnwrapPhaseBox, ana, &A::UnwrapPhase, &A::SetUnwrapPhase, [this] { UnwrapRule(); });
}

// If the analyzer's accepted value is 5 while Other shows 3, Other is set to 5 and its change
// handler stores it; if Other already shows 5, no change fires, so UpdateComp runs here.
void TSpectrumEditorForm::CoupleCZT(TZundraFloatEdit* Other, double Accepted) {
  double shown = 0;
  try {
    // Position throws EConvertError when the edit's text is not a number.
    shown = Other->Position();
  } catch (const EConvertError&) {
    shown = Accepted + 1;  // any text that is not the accepted value
  }
  if (shown != Accepted)
    Other->SetPosition(Accepted);  // its own change handler pushes
  else
    UpdateComp();
}

// ---- Enabling rules ----

void TSpectrumEditorForm::MethodRule() {
  // Neither method box exists for the higher order kind, so there is nothing to enable.
  if (!MethodsBox && !MethodBox) return;
  const TSpectrumMethod m = Analyzer()->Method();
  Enable(RemoveDCBox, m == smFFT);
  // The AR order applies only to the four autoregressive methods; CZT edits only to CZT and DC
  // removal only to FFT.
  Enable(AROrderEdit, m == smYuleWalker || m == smBurg || m == smCov || m == smMCov);
  for (QWidget* w : {CZTStartEdit, CZTEndEdit, CZTStepEdit}) Enable(w, m == smCZT);
}

void TSpectrumEditorForm::WindowRule() {
  const TSignalWindowType w = Analyzer()->Window();
  // Sidelobe attenuation is used only by the Kaiser and Chebyshev windows.
  Enable(SidelobeAttBox, w == wtKaiser || w == wtChebyshev);
}

void TSpectrumEditorForm::AveragingRule() {
  const TAveraging a = Analyzer()->Averaging();
  // The decay factor applies only to exponential averaging; the count only to finite linear
  // averaging and peak-hold.
  Enable(ExpDecayBox, a == avExponentInf);
  Enable(AveragesEdit, a == avLinear || a == avPeakHold);
  // StdDevBox is created for the cross kind as well, but only the plain spectrum kind updates its
  // enabled state here.
  if (FKind == sfSpectrum) Enable(StdDevBox, a == avLinearInf || a == avLinear);
}

void TSpectrumEditorForm::PeakTraceRule() {
  // The list position is compared directly with the pt values; with no item selected, nothing
  // changes.
  const int item = PeakTraceBox->currentIndex();
  if (item < 0) return;
  constexpr int All = 5;
  // For "All" the trace interval and harmonics edits keep their current enabled state, while the
  // largest count is disabled.
  if (item != All) {
    Enable(TraceIntervalEdit, item == ptCurrent || item == ptFreqHarmonics);
    Enable(HarmonicsEdit, item == ptCurrent || item == ptAmpltHarmonics || item == ptFreqHarmonics);
  }
  Enable(LargestEdit, item == ptLargest);
}

void TSpectrumEditorForm::LogarithmicRule() {
  // Reads the check box rather than the analyzer; the higher order kind has no check box and no
  // log controls.
  if (!LogarithmicBox) return;
  Enable(LogSpanBox, LogarithmicBox->isChecked());
  Enable(LogScaleBox, LogarithmicBox->isChecked());
}

void TSpectrumEditorForm::InterpolationRule() {
  // Precision applies only to numeric interpolation, compared by list position.
  if (InterpolationBox) Enable(InterpolationPrecisionBox, InterpolationBox->currentIndex() == imNumeric);
}

void TSpectrumEditorForm::FullBandwidthRule() {
  // With full bandwidth checked, both limits are ignored, so their edits are disabled.
  Enable(BandwidthLEdit, !FullBWBox->isChecked());
  Enable(BandwidthHEdit, !FullBWBox->isChecked());
}

void TSpectrumEditorForm::PhaseModeRule() {
  // The phase page exists only for the plain spectrum kind.
  if (!PhaseModeBox) return;
  // Units, range, running phase and unwrap are enabled only in the pm360 mode.
  const bool default360 = Analyzer()->PhaseMode() == pm360;
  for (QWidget* w : {static_cast<QWidget*>(PhaseUnitsBox), static_cast<QWidget*>(PhaseRangeBox),
                     static_cast<QWidget*>(RunningPhaseBox), static_cast<QWidget*>(UnwrapPhaseBox)})
    Enable(w, default360);
}

void TSpectrumEditorForm::UnwrapRule() {
  // Running phase is enabled only while unwrapping is on.
  if (RunningPhaseBox) Enable(RunningPhaseBox, Analyzer()->UnwrapPhase());
}

// ---- Loading and display ----

TStreamTemplates* TSpectrumEditorForm::Store(TAnalysis& Component) const {
  // The analyzer's Bands collection serves as the template store for the band list.
  return static_cast<TSpectrumAnalyzer&>(Component).Bands();
}

void TSpectrumEditorForm::LoadControls() {
  // While the TShowing guard lives, Showing() is true, so LineCheckChanged ignores the check-state
  // changes made while lines are loaded.
  const TShowing showing(*this);
  // Each load opens on the first tab.
  PageControl->setCurrentIndex(0);
  LoadBindings();
  // With no band records, there is no line to edit, so the band edits start disabled.
  if (Bands().Count() == 0) EnableBandEdits(false);
  ShowAveragesMade();
  // The rules run after LoadBindings because they read the values just loaded, from the analyzer
  // or from the widgets.
  FullBandwidthRule();
  WindowRule();
  MethodRule();
  PeakTraceRule();
  LogarithmicRule();
  AveragingRule();
  InterpolationRule();
  UnwrapRule();
  PhaseModeRule();
}

// A change may restart the averaging (a window, a length, the averaging type): the count follows.
void TSpectrumEditorForm::AsOneChange(const std::function<void()>& Step) {
  Step();
  if (Editing()) ShowAveragesMade();
}

void TSpectrumEditorForm::ShowAveragesMade() {
  // Averaged() is rendered as text, for example "Averages made: 12".
  AveragesMadeLabel->setText(Q("Averages made: " + std::to_string(Analyzer()->Averaged())));
}

void TSpectrumEditorForm::UpdateDisplay() {
  if (!Editing()) return;
  ShowAveragesMade();
  // FDisplayOnly tells BandsBoxZundraUpdateEdits to rewrite headers only, so a display refresh
  // never reloads the band edits under the user's typing.
  FDisplayOnly = true;
  // The scope guard clears the flag even if the list update throws.
  const TScopeExit done([this] { FDisplayOnly = false; });
  LineList->UpdateDisplay();
}

void TSpectrumEditorForm::SetFormatFloatRMS(const std::string& Value) {
  FFormatFloatRMS = Value;
  // Redisplays so the RMS column uses the new format at once.
  if (Editing()) UpdateDisplay();
}

// ---- Band lines ----

void TSpectrumEditorForm::ConnectBands() {
  // The list's own line definition passes no source edit, so no edge is changed; only reference,
  // RMS flag, active state and peak number are read back.
  LineList->OnZundraLineDefinition = [this](TObject*, int I, TListItem* It) { BandsBoxZundraLineDefinition(nullptr, I, It); };
  LineList->OnZundraUpdateEdits = [this](TObject*, int I, TListItem* It) { BandsBoxZundraUpdateEdits(I, It); };
  LineList->OnZundraDataIsDirty = [this](TObject*) { BandsBoxZundraDataIsDirty(); };
  QObject::connect(LineList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* It, int Column) { LineCheckChanged(It, Column); });
  QObject::connect(LineList, &QTreeWidget::itemDoubleClicked, this, [this] { BandsBoxDblClick(); });
  // Leaving an edit applies it and reloads it; typing applies it while keeping the typed text.
  for (TZundraFloatEdit* e : {StartTransEdit, StartEdit, EndEdit, EndTransEdit, BandsPeakNumberEdit}) {
    WatchRecordEdit(e, [this, e] { StartTransEditExit(e); });
    e->OnChange = [this, e](TObject*) { StartTransEditChange(e); };
  }
  // The reference list and the RMS check box have no text of their own to protect, so they use the
  // same exit path.
  WatchRecordEdit(ReferenceBox, [this] { StartTransEditExit(ReferenceBox); });
  WatchRecordEdit(BandsRMSBox, [this] { StartTransEditExit(BandsRMSBox); });
  QObject::connect(ReferenceBox, &QComboBox::currentIndexChanged, this, [this] { ReferenceBoxChange(); });
  QObject::connect(BandsRMSBox, &QCheckBox::toggled, this, [this] { StartTransEditChange(BandsRMSBox); });
  QObject::connect(AddSignalButton, &QPushButton::clicked, this, [this] { AddSignalButtonClick(); });
  QObject::connect(DeleteBandButton, &QPushButton::clicked, this, [this] { DeleteBandButtonClick(); });
}

TBandRecord* TSpectrumEditorForm::Band(int LineIndex) const {
  // Every band access goes through here, so nothing touches the records outside editing or with an
  // index outside 0 to Count()-1, for example the -1 of no selection.
  if (!Editing() || LineIndex < 0 || LineIndex >= Bands().Count()) return nullptr;
  return &Bands().Items(LineIndex);
}

std::string TSpectrumEditorForm::BandToStr(const TBandRecord& Band) {
  // Only the inner edges appear in the list, for example start 10 and end 20 as the two samples
  // joined by "<->".
  return SampleToStr(Band.Start, 0) + "<->" + SampleToStr(Band.End, 0);
}

void TSpectrumEditorForm::BandsBoxZundraLineDefinition(QObject* Source, int LineIndex, TListItem* Item) {
  TBandRecord* band = Band(LineIndex);
  if (!band) return;
  TBandRecord& b = *band;
  // The pointers let the code update the four edges in order without naming each field.
  double* edges[] = {&b.StartTrans, &b.Start, &b.End, &b.EndTrans};
  const TZundraFloatEdit* edits[] = {StartTransEdit, StartEdit, EndEdit, EndTransEdit};
  try {
    for (int k = 0; k < 4; ++k) {
      // Only the edit that raised the change writes its edge; a null Source writes none.
      if (Source != edits[k]) continue;
      // The new edge k pushes the edges after it up and those before it down, so they stay in order.
      const std::string text = edits[k]->text().toStdString();
      const double edge = StrToVal(text);
      // A refused value stops the loop, leaving all four edges unchanged.
      if (RefusedValue(edits[k], text, edge)) break;
      *edges[k] = edge;
      // Example: edges 1, 2, 5, 6 with End set to 8 give 1, 2, 8, 8; with Start set to 7 they give
      // 1, 7, 7, 7.
      for (int i = k + 1; i < 4; ++i) *edges[i] = std::max(*edges[i], *edges[i - 1]);
      for (int i = k - 1; i >= 0; --i) *edges[i] = std::min(*edges[i], *edges[i + 1]);
    }
  } catch (const EConvertError&) {
    // A text that is not a number leaves the edges as they were.
  }
  // With no reference selected, the record keeps its reference.
  if (ReferenceBox->currentIndex() >= 0) b.Reference = TBandReference(ReferenceBox->currentIndex());
  b.AdjustForSpectrumType = BandsRMSBox->isChecked();
  // Without a list item, the Active flag is not touched.
  if (Item) b.Active = Item->checkState(0) == Qt::Checked;
  try {
    // The peak number is rounded to an integer before it is stored, unless RefusedValue rejects
    // it.
    const double peak = BandsPeakNumberEdit->Position();
    if (!RefusedValue(BandsPeakNumberEdit, BandsPeakNumberEdit->text().toStdString(), peak, true))
      b.PeakNumber = RoundToInt(peak);
  } catch (const EConvertError&) {
    // A text that is not a number keeps the peak number.
  }
}

void TSpectrumEditorForm::LoadBandEdits(const TBandRecord& Band) {
  StartTransEdit->SetPosition(Band.StartTrans);
  StartEdit->SetPosition(Band.Start);
  EndEdit->SetPosition(Band.End);
  EndTransEdit->SetPosition(Band.EndTrans);
  // A reference beyond fnNthPeak has no list item, so the box shows no selection.
  ReferenceBox->setCurrentIndex(Band.Reference <= fnNthPeak ? int(Band.Reference) : -1);
  BandsPeakNumberEdit->SetIntPosition(Band.PeakNumber);
}

void TSpectrumEditorForm::WriteLineHeader(const TBandRecord& Band, TListItem* Item) {
  // The header shows the check state, the inner range and the RMS formatted with FFormatFloatRMS.
  if (Item) LineList->ZundraLineHeader(Item, Band.Active, {BandToStr(Band), FormatSample(FFormatFloatRMS, Band.RMS)});
}

void TSpectrumEditorForm::BandsBoxZundraUpdateEdits(int LineIndex, TListItem* Item) {
  const TBandRecord* band = Band(LineIndex);
  if (!band) return;
  // Outside display-only refreshes, selecting a line enables the edits and loads the record;
  // TUpdatesOff keeps the change signals from writing the record back.
  if (!FDisplayOnly) {
    EnableBandEdits(true);
    const TUpdatesOff off(*LineList);
    LoadBandEdits(*band);
  }
  WriteLineHeader(*band, Item);
}

void TSpectrumEditorForm::BandsBoxZundraDataIsDirty() {
  // The list reports a changed record, and the component is refreshed only while editing.
  if (Editing()) UpdateComp();
}

void TSpectrumEditorForm::EnableBandEdits(bool Value) {
  // BandsRMSBox is not in this set and stays enabled.
  for (QWidget* w : {static_cast<QWidget*>(StartTransEdit), static_cast<QWidget*>(StartEdit),
                     static_cast<QWidget*>(EndEdit), static_cast<QWidget*>(EndTransEdit),
                     static_cast<QWidget*>(ReferenceBox), static_cast<QWidget*>(BandsPeakNumberEdit)})
    Enable(w, Value);
}

void TSpectrumEditorForm::ShowReference() {
  // The peak number row shows only for the N'th-peak reference, and the Hz units only for sampling
  // frequency; with no item selected, both are hidden.
  const int reference = ReferenceBox->currentIndex();
  PeakNumberLabel->setVisible(reference == fnNthPeak);
  BandsPeakNumberEdit->setVisible(reference == fnNthPeak);
  for (QLabel* hz : HzLabels) hz->setVisible(reference == fnSamplingFrequency);
}

void TSpectrumEditorForm::ReferenceBoxChange() {
  ShowReference();
  // A new reference is also a band change, applied as though typed.
  StartTransEditChange(ReferenceBox);
}

void TSpectrumEditorForm::ApplyBand(QObject* Source, bool ReloadSource) {
  Apply([this, Source, ReloadSource] {
    const int index = LineList->SelectedIndex();
    TBandRecord* band = Band(index);
    // ApplyBand does nothing while list updates are off, which is how reloading the edits below
    // avoids writing the band again.
    if (!LineList->UpdatesEnabled() || !band) return;
    TListItem* item = LineList->topLevelItem(index);
    BandsBoxZundraLineDefinition(Source, index, item);
    UpdateComp();
    const TUpdatesOff off(*LineList);
    auto* typing = dynamic_cast<TZundraFloatEdit*>(Source);
    // While typing, the edit that raised the change keeps its text; on exit it is reloaded so that
    // an adjusted edge is displayed.
    if (typing && !ReloadSource) typing->SetFreezeDisplay(true);  // keeps the text being typed
    // Unfreezes the typed edit after the reload, even if the reload throws.
    const TScopeExit thaw([typing] {
      if (typing) typing->SetFreezeDisplay(false);
    });
    // Reloads all edits so the edges moved to keep them in order are displayed.
    LoadBandEdits(*band);
    WriteLineHeader(*band, item);
  });
}

// Exit applies the edit and reloads it, so a reordered or refused value is displayed.
void TSpectrumEditorForm::StartTransEditExit(QObject* Source) { ApplyBand(Source, true); }

void TSpectrumEditorForm::StartTransEditChange(QObject* Source) {
  // RecordEditChanged decides when the typed change is applied; it is applied without reloading
  // the typed edit.
  RecordEditChanged(Source, [this, Source] { ApplyBand(Source, false); });
}

void TSpectrumEditorForm::LineCheckChanged(TListItem* Item, int Column) {
  // Only the check column counts, and changes made while controls load are ignored.
  if (Column != 0 || Showing()) return;
  TBandRecord* band = Band(LineList->indexOfTopLevelItem(Item));
  const bool checked = Item->checkState(0) == Qt::Checked;
  // A state the record already holds is a no-op, so an itemChanged raised while writing a header
  // with the record's own Active value changes nothing.
  if (!band || band->Active == checked) return;
  Apply([this, band, checked] {
    band->Active = checked;
    UpdateComp();
  });
}

void TSpectrumEditorForm::AddSignalButtonClick() {
  Apply([this] {
    // The new band uses the sampling frequency as its reference, matching the default of
    // ReferenceBox.
    TBandRecord band;  // all zero, as a new band record is
    band.Reference = fnSamplingFrequency;
    AddRecordLine(Bands(), band);
    UpdateComp();
  });
}

void TSpectrumEditorForm::DeleteBandButtonClick() {
  Apply([this] {
    // Deletes the selected line; once no bands are left, the edits are disabled as in
    // LoadControls.
    LineList->ZundraDeleteLine();
    if (Bands().Count() == 0) EnableBandEdits(false);
    UpdateComp();
  });
}

void TSpectrumEditorForm::BandsBoxDblClick() {
  if (!Editing()) return;
  std::string format = FFormatFloatRMS;
  // A cancelled query keeps the current format; an accepted one is stored and redisplayed.
  if (InputQuery("Change RMS number format", "New float format:", format)) SetFormatFloatRMS(format);
}
