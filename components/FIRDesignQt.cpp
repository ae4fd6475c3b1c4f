/*
 * The Qt side of the filter design window builds its three pages, binds each setting control to
 * one TSignalFilter getter and setter, and edits the bands of the current template in the frame's
 * line list. A setting change stores its value and then ArrangeControls recomputes which dependent
 * controls are enabled or visible. A band edit goes through ApplyBand: Apply runs the step,
 * DefineBand reads the edits into the band, UpdateComp pushes the result, and ShowBand shows the
 * band again and remembers each edit's text and exact value in FShownLine and FShown*. AsOneChange
 * snapshots the filter's settings and design so that a failed step puts both back. BeforePush
 * gates every push: the band check runs first, then the design.
 */
#include "components/FIRDesign.h"

#include "componentbase/QuorbelEdit.h"
#include "componentbase/ZundraComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/vcl/FloatText.h"
#include "platform/vcl/SysUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// Timer1's interval. ShowMessage starts the timer only when it is not running, so a message shown
// 2 s after another one hides after 1 s, when the first interval ends.
constexpr int MessageMs = 3000;

// Blocks the box's signals so the bound setter does not run. findData gives -1 for an ordinal with
// no item, and that index clears the selection.
void Select(QComboBox* Box, int Ordinal) {
  const QSignalBlocker quiet(Box);
  Box->setCurrentIndex(Box->findData(Ordinal));
}

// Limits that never cross while they change.
void SetLimits(TZundraFloatEdit* Edit, const char* Min, const char* Max) {
  // Raising the maximum first stops the new minimum from crossing the old maximum. Going from
  // 1E-15..1 to 2..300, setting the minimum 2 while the maximum is still 1 would cross.
  Edit->SetMaxValue("1E300");
  Edit->SetMinValue(Min);
  Edit->SetMaxValue(Max);
}

QLabel* NamedLabel(const char* Name, const char* Caption, QWidget* Parent) {
  auto* l = new QLabel(Caption, Parent);
  l->setObjectName(Name);
  return l;
}

// The kinds of numeric edit the window has.
const TEditKind Whole{"1", "0", nullptr, nullptr, true};
const TEditKind Decimal{"0.1", "0.00#;-0.00#", nullptr, nullptr, false};
const TEditKind BandEdge{"0.1", "0.00#;-0.00#", "0", "1E36", false};

// LineListName is "BandsBox", and the constructor aliases the resulting LineList as BandsBox.
TEditorFormSpec FIRDesignSpec() {
  TEditorFormSpec s;
  s.Caption = "Filter design";
  s.ComponentClass = &TSignalFilter::StaticClass();
  s.OKButtonName = "OKButton";
  s.LineListName = "BandsBox";
  s.AppendQuestion = "Append existing filter templates?";
  return s;
}

// A linear scan; the sets passed here hold three items at most.
bool Among(TResponseType R, std::initializer_list<TResponseType> Set) {
  for (TResponseType s : Set)
    if (s == R) return true;
  return false;
}

}  // namespace

// Publishes FormatFloatHz through its getter and setter.
ZUNDRA_PUBLISH(TFIRDesignForm) {
  P.Prop("FormatFloatHz", &TFIRDesignForm::FormatFloatHz, &TFIRDesignForm::SetFormatFloatHz);
}

// The pages are built before BuildMenuItems and Connect, because Connect wires the controls and
// the Editfilter1 action those two create.
TFIRDesignForm::TFIRDesignForm(TComponent* AOwner, QWidget* Parent)
    : TZundraEditorForm(AOwner, Parent, FIRDesignSpec()) {
  BandsBox = LineList;
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->addTab(BuildParametersPage(), "Parameters");
  PageControl->addTab(BuildDesignerPage(), "Designer");
  PageControl->addTab(BuildProcessingPage(), "Processing");
  auto* main = new QVBoxLayout(this);
  main->addWidget(PageControl, 1);
  main->addWidget(EditPanel);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(MessageMs);
  BuildMenuItems();
  Connect();
  // The first timeout hides FilterLabel, which BuildDesignerPage already hid, and stops the timer.
  // ShowMessage starts it again later.
  Timer1->start();
}

// ---- Layout ----

QWidget* TFIRDesignForm::BuildParametersPage() {
  ParametersPage = new QWidget(this);
  ParametersPage->setObjectName("ParametersPage");
  TRows type(this, ParametersPage, "Filter type");
  ResponseBox = type.List("ResponseBox", "Response:",
                          {{"Unit", rstUnit}, {"FIR", rstFIR}, {"Differentiator", rstDifferentiator},
                           {"Differentiator 2x", rstDoubleDifferentiator}, {"Integrator", rstIntegrator},
                           {"Integrator 2x", rstDoubleIntegrator}, {"Hilbert", rstHilbert}, {"IIR", rstIIR},
                           {"Savitzky-Golay", rstSavGolay}, {"Moving average", rstMovingAverage}, {"Median", rstMedian},
                           {"Envelope detector", rstEnvelope}, {"Wavelet", rstWavelet}});
  FirMethodEdit = type.List("FirMethodEdit", "FIR method:", {{"Window", fimWindow}, {"Parks-McClellan", fimParksMcClellan}});
  IirMethodEdit = type.List("IirMethodEdit", "IIR method:",
                            {{"Butterworth", fimButter}, {"Chebyshev I", fimChebyshevI}, {"Chebyshev II", fimChebyshevII},
                             {"Elliptic", fimElliptic}, {"DC filter", fimDC}, {"Notch", fimNotch}, {"Bessel", fimBessel}});
  IirFrequencyTransformBox = type.List("IirFrequencyTransformBox", "IIR transform:",
                                       {{"State-space analog", ftStateSpaceAnalog}, {"Zero-pole analog", ftZeroPoleAnalog},
                                        {"Zero-pole discrete", ftZeroPoleDiscrete}});
  FirLengthEdit = type.Edit("FirLengthEdit", "Length:", Whole);
  LengthLabel = type.NamedLabel("LengthLabel");
  AutoLengthBox = type.CheckBeside("AutoLengthBox", "Auto length");
  GridDensityEdit = type.Edit("GridDensityEdit", "Grid:", Whole);
  GridLabel = type.NamedLabel("GridLabel");
  PolyOrderEdit = type.Edit("PolyOrderEdit", "Poly order: ", Whole);
  PolyLabel = type.NamedLabel("PolyLabel");
  AutoOrderbox = type.CheckBeside("AutoOrderbox", "Auto order");
  NormalizedFrequencyEdit = type.Edit("NormalizedFrequencyEdit", "Normalized frequency:", Decimal);
  type.Stretch();
  // The column of the two check boxes keeps its width (and its spacing) while they hide, so that
  // nothing on the page moves under the mouse when they come and go.
  // (A blank widget holds it: a layout drops the spacing of a column that holds spacer items only.)
  auto* checkColumn = new QWidget(type.Box);
  // The width is the wider of the two check boxes' size hints, and the height is 0, so the blank
  // widget adds no height to row 0.
  checkColumn->setFixedSize(std::max(AutoLengthBox->sizeHint().width(), AutoOrderbox->sizeHint().width()), 0);
  type.Grid()->addWidget(checkColumn, 0, 2);

  TRows window(this, ParametersPage, "Window method");
  WindowEdit = window.List("WindowEdit", "Window:",
                           {{"Rectangular", wtRectangular}, {"Hanning", wtHanning}, {"Hamming", wtHamming},
                            {"Flat top", wtFlatTop}, {"Bartlett", wtBartlet}, {"Blackman", wtBlackman},
                            {"Blackman-Harris", wtBlackmanHarris}, {"Blackman exact", wtBlackmanExact},
                            {"Cosine tapered", wtCosineTappered}, {"Kaiser", wtKaiser}, {"Chebyshev", wtChebyshev}});
  BetaEdit = window.Edit("BetaEdit", "Beta:", Decimal);
  IgnoreAttBox = window.CheckBeside("IgnoreAttBox", "Ignore att.");

  TRows wavelets(this, ParametersPage, "Wavelets");
  WavltEdit = wavelets.List("WavltEdit", "Wavelet:",
                            {{"Daublet", wtDaublet}, {"Coiflet", wtCoiflet}, {"Symlet", wtSymmlet}, {"BSpline", wtBSpline},
                             {"BSpline dual", wtBSplineDual}, {"Haar", wtHaar}, {"Vaidyanathan", wtVaidyanathan},
                             {"LinSpline", wtLinSpline}, {"QuadSpline", wtQuadSpline}});
  WavltDecompEdit = wavelets.List("WavltDecompEdit", "Decompositions:", {{"Approx", wtApproximation}, {"Detail", wtDetail}});
  WavltDecompLabel = wavelets.NamedLabel("WavltDecompLabel");
  WavltEdit1 = wavelets.Edit("WavltEdit1", "Par 1:", Whole);
  WavltLabel1 = wavelets.NamedLabel("WavltLabel1");
  WavltEdit2 = wavelets.Edit("WavltEdit2", "Par 2:", Whole);
  WavltLabel2 = wavelets.NamedLabel("WavltLabel2");

  auto* right = new QVBoxLayout;
  right->addWidget(window.Box);
  right->addWidget(wavelets.Box);
  right->addStretch(1);
  auto* page = new QHBoxLayout(ParametersPage);
  page->addWidget(type.Box, 1);
  page->addLayout(right, 1);
  return ParametersPage;
}

QWidget* TFIRDesignForm::BuildDesignerPage() {
  DesignerPage = new QWidget(this);
  DesignerPage->setObjectName("DesignerPage");
  // The frame's line list and template row move onto this page.
  LineList->setParent(DesignerPage);
  TemplateRow()->setParent(DesignerPage);
  LineList->setHeaderLabels({"   Nr.", "Range", "Att./Ripple", "Gain"});
  // Each column gets at least its header text's width plus 16 px, so a wide font widens the column
  // past these values.
  const int widths[] = {35, 110, 65, 60};
  for (int c = 0; c < 4; ++c)
    LineList->setColumnWidth(c, std::max(widths[c], LineList->fontMetrics().horizontalAdvance(LineList->headerItem()->text(c)) + 16));
  AddBandButton = NamedButton("AddBandButton", "&Add band", DesignerPage);
  DeleteBandButton = NamedButton("DeleteBandButton", "D&elete", DesignerPage);
  VerifyButton = NamedButton("VerifyButton", "&Verify", DesignerPage);
  // Carries the band check's message. It stays hidden until ShowMessage shows it.
  FilterLabel = NamedLabel("FilterLabel", "Filter design ", DesignerPage);
  FilterLabel->setWordWrap(true);
  FilterLabel->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddBandButton);
  buttons->addWidget(DeleteBandButton);
  buttons->addWidget(VerifyButton);
  buttons->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(LineList, 1);
  left->addLayout(buttons);
  left->addWidget(FilterLabel);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addWidget(BuildBandGroup(DesignerPage));
  auto* page = new QVBoxLayout(DesignerPage);
  page->addWidget(TemplateRow());
  page->addLayout(body, 1);
  return DesignerPage;
}

QGroupBox* TFIRDesignForm::BuildBandGroup(QWidget* Parent) {
  TRows band(this, Parent, "Band parameters");
  band.Box->setObjectName("BandGroup");
  BandStartEdit = band.Edit("BandStartEdit", "Start:", BandEdge, "[Hz]");
  BandStartUnit = band.UnitLabel;
  BandEndEdit = band.Edit("BandEndEdit", "End:", BandEdge, "[Hz]");
  BandEndUnit = band.UnitLabel;
  // The code uses currentIndex as the TBandKind, so the items must stay in the enum's order: pass
  // 0, stop 1, pass gain 2.
  PassStopBox = band.List("PassStopBox", "Type:", {{"Pass band", bkPass}, {"Stop band", bkStop}, {"Pass band gain", bkPassGain}});
  GainEdit = band.Edit("GainEdit", "Gain:", {"1", "0.00#;-0.00#", "0", "1E38", false});
  AttRippleEdit = band.Edit("AttRippleEdit", "Att./Ripple:", {"1", "0.0##;-0.0##", nullptr, nullptr, false}, "[dB]");
  NormalizationBox = band.Check("NormalizationBox", "Frequencies are normalized");
  // Normalized band edges are shares of the design frequency, not hertz.
  QObject::connect(NormalizationBox, &QCheckBox::toggled, this, [this](bool Normalized) {
    BandStartUnit->setVisible(!Normalized);
    BandEndUnit->setVisible(!Normalized);
  });
  // The box starts unchecked, so this fires toggled(true) and hides both "[Hz]" units. Connect has
  // not bound the box yet, so no filter is touched.
  NormalizationBox->setChecked(true);
  band.Stretch();
  // Starts with the pass-band kind: gain disabled at 1, att./ripple limits 1E-15..1.
  PassStopBox->setCurrentIndex(bkPass);
  ShowBandKind(bkPass);
  return band.Box;
}

QWidget* TFIRDesignForm::BuildProcessingPage() {
  ProcessingPage = new QWidget(this);
  ProcessingPage->setObjectName("ProcessingPage");
  TRows multirate(this, ProcessingPage, "Multirate resampling");
  DownFactorEdit = multirate.Edit("DownFactorEdit", "Down factor:", Whole);
  DownDelayEdit = multirate.Edit("DownDelayEdit", "Down delay:", Whole);
  UpFactorEdit = multirate.Edit("UpFactorEdit", "Up factor:", Whole);
  UpDelayEdit = multirate.Edit("UpDelayEdit", "Up delay:", Whole);
  auto* page = new QVBoxLayout(ProcessingPage);
  page->addWidget(multirate.Box);
  page->addStretch(1);
  return ProcessingPage;
}

void TFIRDesignForm::BuildMenuItems() {
  // The separator and "View filter" are appended to the frame's WindowEditMenu.
  WindowEditMenu->addSeparator()->setObjectName("N4");
  Editfilter1 = WindowEditMenu->addAction("View filter");
  Editfilter1->setObjectName("Editfilter1");
}

void TFIRDesignForm::Connect() {
  using F = TSignalFilter;
  // Calls Filter() on each use, so the bindings follow whichever component the window edits at the
  // time.
  const std::function<F*()> filter = [this] { return Filter(); };
  const auto arrange = [this] { ArrangeControls(); };
  // One row per setting: the control, the setting, what follows a change.
  BindList(ResponseBox, filter, &F::Response, &F::SetResponse, [this] {
    // These three responses are designed only by equiripple, so the filter stores
    // fimParksMcClellan. ArrangeControls also selects that method in the disabled list.
    if (Among(Filter()->Response(), {rstDoubleDifferentiator, rstIntegrator, rstDoubleIntegrator}))
      Filter()->SetFirMethod(fimParksMcClellan);
    UpdateInterface();  // Savitzky-Golay may have made the length odd
    ArrangeControls();
  });
  BindList(FirMethodEdit, filter, &F::FirMethod, &F::SetFirMethod, arrange);
  BindList(IirMethodEdit, filter, &F::IirMethod, &F::SetIirMethod, arrange);
  BindList(IirFrequencyTransformBox, filter, &F::IIRFrequencyTransform, &F::SetIIRFrequencyTransform, arrange);
  BindList(WindowEdit, filter, &F::Window, &F::SetWindow, [this] {
    // The Blackman window takes the classic Blackman Beta in place of one that gives no Blackman window.
    if (Filter()->Window() == wtBlackman && !IsBlackmanBeta(Filter()->Beta())) Filter()->SetBeta(ClassicBlackmanBeta);
    {
      // Writes the edit under TShowing, as the loaders do. The edit shows WindowBeta, for example
      // -0.16 after Blackman replaced the Kaiser default 4.
      const TShowing showing(*this);
      BetaEdit->SetPosition(Filter()->WindowBeta());
    }
    ArrangeControls();
  });
  BindList(WavltEdit, filter, &F::Wavelet, &F::SetWavelet, arrange);
  BindList(WavltDecompEdit, filter, &F::WaveletDecomp, &F::SetWaveletDecomp, arrange);
  // "Auto length" and "Auto order" show the one AutoFilterOrder.
  BindCheck(AutoLengthBox, filter, &F::AutoFilterOrder, &F::SetAutoFilterOrder, [this] { ShowAutoOrder(AutoOrderbox); });
  BindCheck(AutoOrderbox, filter, &F::AutoFilterOrder, &F::SetAutoFilterOrder, [this] { ShowAutoOrder(AutoLengthBox); });
  BindCheck(IgnoreAttBox, filter, &F::IgnoreAtt, &F::SetIgnoreAtt, arrange);
  BindCheck(NormalizationBox, filter, &F::UseNormalizedFrequency, &F::SetUseNormalizedFrequency, arrange);
  BindText(FirLengthEdit, filter, &F::FirLength, &F::SetFirLength, arrange);
  BindEdit(PolyOrderEdit, filter, &F::Order, &F::SetOrder, arrange);
  BindText(GridDensityEdit, filter, &F::GridDensity, &F::SetGridDensity, arrange);
  // Beta shows the value that designs: Blackman takes its classic Beta for one outside its range.
  BindText(BetaEdit, filter, &F::WindowBeta, &F::SetBeta, arrange);
  BindText(NormalizedFrequencyEdit, filter, &F::NormalizedFrequency, &F::SetNormalizedFrequency, arrange);
  BindEdit(WavltEdit1, filter, &F::WaveletP1, &F::SetWaveletP1, arrange);
  BindEdit(WavltEdit2, filter, &F::WaveletP2, &F::SetWaveletP2, arrange);
  BindText(DownFactorEdit, filter, &F::DownSample, &F::SetDownSample, arrange);
  BindText(DownDelayEdit, filter, &F::DownDelay, &F::SetDownDelay, arrange);
  BindText(UpFactorEdit, filter, &F::UpSample, &F::SetUpSample, arrange);
  BindText(UpDelayEdit, filter, &F::UpDelay, &F::SetUpDelay, arrange);
  // PassStopBox is not bound to the filter. The band kind belongs to the selected band, so it is
  // written only on exit, through PassStopBoxExit.
  QObject::connect(PassStopBox, &QComboBox::currentIndexChanged, this, [this] { PassStopBoxChange(); });

  // Band edits: leaving them or Enter applies and shows the band again; a change applies while Live.
  for (TZundraFloatEdit* e : {BandStartEdit, BandEndEdit, GainEdit, AttRippleEdit}) {
    WatchRecordEdit(e, [this, e] { BandStartEditExit(e); });
    // ApplyBand with Reload false only rewrites the line's texts, so the text still being typed in
    // the edit is not overwritten.
    e->OnChange = [this, e](TObject*) { RecordEditChanged(e, [this, e] { ApplyBand(e, false); }); };
  }
  WatchRecordEdit(PassStopBox, [this] { PassStopBoxExit(); });

  LineList->OnZundraLineDefinition = [this](TObject* S, int I, TListItem* It) { BandsBoxZundraLineDefinition(S, I, It); };
  LineList->OnZundraUpdateEdits = [this](TObject* S, int I, TListItem* It) { BandsBoxZundraUpdateEdits(S, I, It); };
  LineList->OnZundraDataIsDirty = [this](TObject* S) { BandsBoxZundraDataIsDirty(S); };
  QObject::connect(LineList, &QTreeWidget::itemDoubleClicked, this, [this] { BandsBoxDblClick(); });
  QObject::connect(AddBandButton, &QPushButton::clicked, this, [this] { AddBandButtonClick(); });
  QObject::connect(DeleteBandButton, &QPushButton::clicked, this, [this] { DeleteBandButtonClick(); });
  QObject::connect(VerifyButton, &QPushButton::clicked, this, [this] { VerifyButtonClick(); });
  QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  QObject::connect(Editfilter1, &QAction::triggered, this, [this] { Editfilter1Click(); });
}

// ---- Loading and pushing ----

TStreamTemplates* TFIRDesignForm::Store(TAnalysis& Component) const {
  // The frame's templates are the filter's Filters.
  return static_cast<TSignalFilter&>(Component).Filters();
}

void TFIRDesignForm::SetFormatFloatHz(const std::string& Value) { FFormatFloatHz = Value; }

// The whole load runs under TShowing, so nothing is written back. The first ArrangeControls sets
// limits from the settings (such as the Savitzky-Golay order limit of length - 1) before the
// loaded values are clamped. The second follows the loaded values.
void TFIRDesignForm::LoadControls() {
  const TShowing showing(*this);
  PageControl->setCurrentIndex(0);
  Filter()->Prepare();  // the design's length and order show
  ArrangeControls();    // the limits first, so that the values show whole
  LoadBindings();
  ArrangeControls();
  ResponseBox->setFocus();
  if (DesignedFromBands()) CheckFilter();
}

// Copies AutoFilterOrder into the other box under TShowing, so its own binding does not write it
// again.
void TFIRDesignForm::ShowAutoOrder(QCheckBox* Other) {
  {
    const TShowing showing(*this);
    Other->setChecked(Filter()->AutoFilterOrder());
  }
  ArrangeControls();
}

bool TFIRDesignForm::DesignedFromBands() const {
  // The responses whose ordinal lies from rstFIR to rstIIR, so TResponseType's order decides which
  // these are.
  return Filter()->Response() >= rstFIR && Filter()->Response() <= rstIIR;
}

// CheckFilter also shows its message, so every gated push shows the check's result. Responses not
// designed from bands always pass.
bool TFIRDesignForm::LivePushAllowed() { return !DesignedFromBands() || CheckFilter() == ferNone; }

void TFIRDesignForm::BeforePush() {
  TSignalFilter& f = *Filter();
  // The refusal raises with the text CheckFilter has just put into FilterLabel.
  if (!LivePushAllowed()) ERaise(FilterLabel->text().toStdString());
  // A filter with external taps skips the design and UpdateInterface.
  if (f.ExternalTaps()) return;
  f.ApplyChanges();  // raises, leaving the filter as it was, when the design fails
  UpdateInterface();
}

// Copies the settings into an ownerless TSignalFilter and keeps the design before the step. On any
// exception it puts both back and rethrows, so the caller still sees the failure.
void TFIRDesignForm::AsOneChange(const std::function<void()>& Step) {
  TSignalFilter* filter = Filter();
  TSignalFilter settings(nullptr);
  settings.Assign(filter);
  const TSignalFilter::TKeptDesign design = filter->KeepDesign();
  try {
    Step();
  } catch (...) {
    // A filter destroyed inside the step is gone from the window: nothing to put back.
    if (Filter() == filter) {
      filter->Assign(&settings);
      filter->PutBackDesign(design);
    }
    throw;
  }
}

void TFIRDesignForm::UpdateInterface() {
  // Without a filter there is nothing to show.
  if (!Filter()) return;
  const TShowing showing(*this);
  // With the line list's updates off, ApplyBand returns at once, so these writes start no band
  // step.
  const TUpdatesOff off(*LineList);
  FirLengthEdit->SetIntPosition(Filter()->FirLength());
  PolyOrderEdit->SetIntPosition(Filter()->Order());
  ArrangeControls();  // a designed length may end the automatic length of a fixed window
}

void TFIRDesignForm::UpdateDisplay() { LineList->UpdateDisplay(); }

// ---- Band check and message ----

int TFIRDesignForm::CheckFilter() {
  // CheckFilter on the template sets index to the band the fault concerns, and the message names
  // it. ferNone means the check passed.
  int index = 0;
  const TFilterError error = Bands().CheckFilter(index);
  ShowMessage(FilterErrorMessage(error, index));
  return error;
}

void TFIRDesignForm::ShowMessage(const std::string& Text) {
  FilterLabel->setText(QString::fromStdString(Text));
  FilterLabel->show();
  if (!Timer1->isActive()) Timer1->start();  // a running interval is not restarted
}

void TFIRDesignForm::Timer1Timer() {
  // Stopping makes the timer fire once per message instead of every 3 s.
  Timer1->stop();
  FilterLabel->hide();
}

// ---- Dependent controls ----

void TFIRDesignForm::ArrangeControls() {
  const TShowing showing(*this);
  const TSignalFilter& f = *Filter();
  // For example, FIR by window with Hanning gives fir and byWindow, with equiripple and kaiser
  // false. autoLength is then false, so the length edit stays enabled, Beta stays disabled and
  // Grid hides. rstIntegrator gives equirippleOnly, so Grid shows and the method list is fixed to
  // Parks-McClellan.
  const TResponseType r = f.Response();
  const bool fir = Among(r, {rstFIR, rstDifferentiator, rstHilbert});
  const bool equirippleOnly = Among(r, {rstDoubleDifferentiator, rstIntegrator, rstDoubleIntegrator});
  const bool iir = r == rstIIR;
  const bool savGolay = r == rstSavGolay;
  const bool lengthOnly = Among(r, {rstMovingAverage, rstMedian, rstEnvelope});
  const bool wavelet = r == rstWavelet;
  const bool equiripple = equirippleOnly || (fir && f.FirMethod() == fimParksMcClellan);
  const bool byWindow = fir && !equiripple;
  const bool kaiser = byWindow && f.Window() == wtKaiser;
  // Where the automatic length acts: equiripple, Kaiser, a fixed window only below 4 taps.
  const bool autoLengthShown = (fir || equirippleOnly) && f.AutoLengthApplies();
  // A fixed window's length edit stays enabled: a length typed there ends its automatic length.
  const bool autoLength = (equiripple || kaiser) && f.AutoFilterOrder();
  const bool designed = fir || equirippleOnly || iir;

  // Tab 1 is "Designer" and tab 2 is "Processing", in the order the constructor added them.
  // Processing shows only for rstFIR.
  PageControl->setTabVisible(1, designed);
  PageControl->setTabVisible(2, r == rstFIR);
  if (equirippleOnly) Select(FirMethodEdit, fimParksMcClellan);
  FirMethodEdit->setEnabled(fir);
  IirMethodEdit->setEnabled(iir);
  IirFrequencyTransformBox->setEnabled(iir && f.IirMethod() != fimDC && f.IirMethod() != fimNotch);
  WindowEdit->setEnabled(byWindow);
  NormalizedFrequencyEdit->setEnabled(designed);
  const bool length = fir || equirippleOnly || savGolay || lengthOnly;
  FirLengthEdit->setVisible(length);
  LengthLabel->setVisible(length);
  FirLengthEdit->setEnabled(length && !autoLength);
  // Steps by 2 for Savitzky-Golay, which keeps the length odd.
  FirLengthEdit->SetIncrement(savGolay ? "2" : "1");
  AutoLengthBox->setVisible(autoLengthShown);
  GridDensityEdit->setVisible(equiripple);
  GridLabel->setVisible(equiripple);
  BetaEdit->setEnabled(byWindow && (f.Window() == wtBlackman || (kaiser && !f.AutoFilterOrder())));
  IgnoreAttBox->setEnabled(kaiser && !f.AutoFilterOrder());
  AutoOrderbox->setVisible(iir);
  PolyOrderEdit->setVisible(iir || savGolay);
  PolyLabel->setVisible(iir || savGolay);
  PolyOrderEdit->setEnabled(savGolay || (iir && !f.AutoFilterOrder()));
  PolyLabel->setEnabled(PolyOrderEdit->isEnabled());
  // The polynomial order must stay below the length: length 7 gives limits 0..6. Other responses
  // use 1..50.
  if (savGolay)
    SetLimits(PolyOrderEdit, "0", std::to_string(f.FirLength() - 1).c_str());
  else
    SetLimits(PolyOrderEdit, "1", "50");
  WavltEdit->setEnabled(wavelet);
  for (QWidget* c : std::initializer_list<QWidget*>{WavltDecompEdit, WavltDecompLabel, WavltEdit1, WavltLabel1, WavltEdit2, WavltLabel2})
    c->setVisible(wavelet);
  ArrangeWavelet();
}

// Both parameters are disabled, then enabled per the table. Wavelets absent from it (Haar,
// Vaidyanathan, the splines) keep both disabled. BSpline, for example, takes par 1 in 1..3 and par
// 2 in 1..9, while Daublet takes par 1 in 1..10 and leaves par 2 disabled.
void TFIRDesignForm::ArrangeWavelet() {
  struct TRange {
    TWaveletType Wavelet;
    const char* Max1;
    const char* Max2;  // nullptr: par 2 stays disabled
  };
  static const TRange ranges[] = {{wtDaublet, "10", nullptr}, {wtSymmlet, "7", nullptr}, {wtCoiflet, "5", nullptr},
                                  {wtBSpline, "3", "9"},      {wtBSplineDual, "3", "9"}};
  for (QWidget* c : std::initializer_list<QWidget*>{WavltEdit1, WavltLabel1, WavltEdit2, WavltLabel2}) c->setEnabled(false);
  for (const TRange& r : ranges) {
    if (r.Wavelet != Filter()->Wavelet()) continue;
    WavltEdit1->setEnabled(true);
    WavltLabel1->setEnabled(true);
    SetLimits(WavltEdit1, "1", r.Max1);
    if (r.Max2) {
      WavltEdit2->setEnabled(true);
      WavltLabel2->setEnabled(true);
      SetLimits(WavltEdit2, "1", r.Max2);
    }
  }
}

// ---- Bands ----

TBandFilterRecord* TFIRDesignForm::Band(int Index) const {
  // nullptr also covers no filter and the -1 of no selection.
  return Filter() && Index >= 0 && Index < Bands().Count() ? &Bands().Items(Index) : nullptr;
}

void TFIRDesignForm::Show(TZundraFloatEdit* Edit, TShown& Shown, double V) {
  Edit->SetPosition(V);
  // Stores the text after SetPosition has formatted it, which is the text Read compares against.
  Shown = {Edit->text().toStdString(), V};
}

// Band start 0.12345 shown as "0.123" reads back as 0.12345 while the text is unchanged. A changed
// text is parsed, refused with a message when EditValueRefusal objects, and otherwise clamped to
// the edit's limits through its real part.
double TFIRDesignForm::Read(const TZundraFloatEdit* Edit, const TShown* Shown) const {
  const std::string text = Edit->text().toStdString();
  if (Shown && text == Shown->Text) return Shown->Value;
  const double typed = StrToVal(text);
  const std::string why = EditValueRefusal(RowName(Edit), text, typed, false);
  if (!why.empty()) ERaise(why);
  return Edit->ClampValue(TCplx{typed, 0}).Re;
}

// Pass and stop bands have a fixed gain of 1 and 0; only a pass band with gain edits it. Stop
// bands take 2..300 dB attenuation, the others 1E-15..1 dB ripple.
void TFIRDesignForm::ShowBandKind(TBandKind Kind) {
  GainEdit->setEnabled(Kind == bkPassGain);
  if (Kind == bkPass) GainEdit->SetPosition(1);
  if (Kind == bkStop) GainEdit->SetPosition(0);
  if (Kind == bkStop)
    SetLimits(AttRippleEdit, "2", "300");
  else
    SetLimits(AttRippleEdit, "1E-15", "1");
}

void TFIRDesignForm::DefineBand(int Index, TListItem* Item, QObject* Source) {
  TBandFilterRecord* b = Band(Index);
  if (!b) return;
  // The remembered values apply only to the line last shown. Otherwise an unchanged text from
  // another line would bring back that line's value.
  const bool shown = Index == FShownLine;
  try {
    if (Source == BandStartEdit) {
      b->Start = Read(BandStartEdit, shown ? &FShownStart : nullptr);
      // Moving an edge past the other drags it along: start 5 with end 3 makes the end 5 too.
      if (b->Start > b->End) b->End = b->Start;
    } else if (Source == BandEndEdit) {
      b->End = Read(BandEndEdit, shown ? &FShownEnd : nullptr);
      if (b->End < b->Start) b->Start = b->End;
    }
    // Gain and att./ripple are read on every call, whichever edit changed. A read that raises
    // leaves the fields stored before it.
    b->Gain = Read(GainEdit, shown ? &FShownGain : nullptr);
    b->AttRipple = Read(AttRippleEdit, shown ? &FShownAtt : nullptr);
    // A missing item makes the band inactive.
    b->Active = Item && Item->checkState(0) == Qt::Checked;
    if (Source != LineList) ShowInMessageLine("");
  } catch (const EConvertError&) {
    // Not a number (yet): the fields stored before it stay.
  } catch (const Exception& e) {
    ShowInMessageLine(e.what());  // a number that is not finite: the fields stored before it stay
  }
}

void TFIRDesignForm::ShowBand(int Index, TListItem* Item) {
  const TBandFilterRecord* b = Band(Index);
  if (!b || !Item) return;
  const TUpdatesOff off(*LineList);
  const TShowing showing(*this);
  Show(BandStartEdit, FShownStart, b->Start);
  Show(BandEndEdit, FShownEnd, b->End);
  // The kind comes from the gain: 0 is a stop band, 1 a pass band, anything else a pass band with
  // gain.
  const TBandKind kind = b->Gain == 0 ? bkStop : b->Gain == 1 ? bkPass : bkPassGain;
  {
    const QSignalBlocker quiet(PassStopBox);
    PassStopBox->setCurrentIndex(kind);
  }
  // The limits of the kind are set before the values show. Otherwise a stop band's 60 dB would be
  // clamped to the pass-band limit of 1.
  ShowBandKind(kind);
  Show(GainEdit, FShownGain, b->Gain);
  Show(AttRippleEdit, FShownAtt, b->AttRipple);
  FShownLine = Index;
  ShowLineHeader(*b, Item);
}

void TFIRDesignForm::ShowLineHeader(const TBandFilterRecord& Band, TListItem* Item) {
  // The range uses FFormatFloatHz, att./ripple uses "0.####", and the gain shows in general format
  // with 15 digits.
  LineList->ZundraLineHeader(Item, Band.Active,
                             {FormatFloat(FFormatFloatHz, Band.Start) + "<->" + FormatFloat(FFormatFloatHz, Band.End),
                              FormatFloat("0.####", Band.AttRipple), FloatToStrGeneral(Band.Gain, 15, 0)});
}

void TFIRDesignForm::BandsBoxZundraLineDefinition(TObject*, int LineIndex, TListItem* Item) {
  // Line callbacks act only while the window is editing.
  if (Editing()) DefineBand(LineIndex, Item, LineList);
}

void TFIRDesignForm::BandsBoxZundraUpdateEdits(TObject*, int LineIndex, TListItem* Item) {
  if (Editing()) ShowBand(LineIndex, Item);
}

void TFIRDesignForm::BandsBoxZundraDataIsDirty(TObject*) {
  // Loading rebuilds the lines without touching the design.
  if (!Editing() || Loading()) return;
  // Marks the design stale so that the push designs it again.
  Filter()->SetPrepared(false);
  UpdateComp();
}

// Only adjusts the gain edit and the limits. The band itself is written when the box is left.
void TFIRDesignForm::PassStopBoxChange() {
  if (!Editing() || PassStopBox->currentIndex() < 0) return;
  const TUpdatesOff off(*LineList);
  ShowBandKind(TBandKind(PassStopBox->currentIndex()));
}

// A band with gain whose gain is still 1 would show again as a plain pass band, so the "Pass band
// gain" choice is kept by not reloading.
void TFIRDesignForm::PassStopBoxExit() { ApplyBand(PassStopBox, PassStopBox->currentIndex() != bkPassGain); }

void TFIRDesignForm::BandStartEditExit(QObject* Sender) { ApplyBand(Sender, true); }

void TFIRDesignForm::ApplyBand(QObject* Source, bool Reload) {
  // A band being shown writes its edits: nothing to apply, and no step may start meanwhile.
  if (Showing() || !LineList->UpdatesEnabled()) return;
  Apply([this, Source, Reload] {
    const int i = LineList->SelectedIndex();
    // The selection and the updates are read again inside the step, since they can change before
    // it runs.
    if (!LineList->UpdatesEnabled() || !Band(i)) return;
    TListItem* item = LineList->topLevelItem(i);
    DefineBand(i, item, Source);
    UpdateComp();
    if (Reload)
      ShowBand(i, item);
    else
      ShowLineHeader(*Band(i), item);
  });
}

void TFIRDesignForm::AddBandButtonClick() {
  Apply([this] {
    // Appends a default band record, then marks the design stale and pushes.
    AddRecordLine(Bands(), TBandFilterRecord{});
    BandsBoxZundraDataIsDirty(this);
  });
}

void TFIRDesignForm::DeleteBandButtonClick() {
  Apply([this] {
    LineList->ZundraDeleteLine();
    BandsBoxZundraDataIsDirty(this);
  });
}

void TFIRDesignForm::VerifyButtonClick() {
  Apply([this] {
    const TUpdatesOff off(*LineList);
    // Sorts before the check, so its index refers to the sorted lines that DoComboChange rebuilds.
    Bands().Sort();
    CheckFilter();
    LineList->DoComboChange(nullptr);
  });
}

void TFIRDesignForm::BandsBoxDblClick() {
  Apply([this] {
    std::string format = FFormatFloatHz;
    // Cancel keeps the old format. The new one is taken as typed and applies to every line.
    if (!InputQuery("Change frequency number format", "New float format:", format)) return;
    FFormatFloatHz = format;
    LineList->UpdateDisplay();
  });
}

void TFIRDesignForm::Editfilter1Click() {
  // The taps open in a modeless value window titled "Filter taps".
  Apply([this] { ViewValues(Filter()->Taps(), "Filter taps", false, false); });
}
