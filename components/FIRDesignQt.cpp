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

constexpr int MessageMs = 3000;

// Captions of a list with the ordinals of the members they stand for.
using TItems = std::initializer_list<std::pair<const char*, int>>;

QComboBox* NewList(const char* Name, TItems Items, QWidget* Parent) {
  auto* box = new QComboBox(Parent);
  box->setObjectName(Name);
  for (const auto& [caption, ordinal] : Items) box->addItem(caption, ordinal);
  return box;
}

// The ordinal of the selected item, -1 without a selection.
int Ordinal(const QComboBox* Box) { return Box->currentIndex() < 0 ? -1 : Box->currentData().toInt(); }

void Select(QComboBox* Box, int Ordinal) {
  const QSignalBlocker quiet(Box);
  Box->setCurrentIndex(Box->findData(Ordinal));
}

TZundraFloatEdit* NewEdit(TComponent* Owner, const char* Name, const char* Format, const char* Increment,
                          bool Integer, QWidget* Parent) {
  auto* e = new TZundraFloatEdit(Owner, Parent);
  e->SetName(Name);
  e->setObjectName(Name);
  e->SetIntegerIncrement(Integer);
  e->SetReFormat(Format);
  e->SetIncrement(Increment);
  return e;
}

// Limits that never cross while they change.
void SetLimits(TZundraFloatEdit* Edit, const char* Min, const char* Max) {
  Edit->SetMaxValue("1E300");
  Edit->SetMinValue(Min);
  Edit->SetMaxValue(Max);
}

QPushButton* NamedButton(const char* Name, const char* Caption, QWidget* Parent) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(Name);
  return b;
}

QLabel* NamedLabel(const char* Name, const char* Caption, QWidget* Parent) {
  auto* l = new QLabel(Caption, Parent);
  l->setObjectName(Name);
  return l;
}

// A row of a form grid: Label (created when Caption is given) and Control.
void Row(QGridLayout* Grid, int R, QLabel* Label, QWidget* Control, QWidget* Unit = nullptr) {
  if (Label) {
    Label->setBuddy(Control);
    Grid->addWidget(Label, R, 0);
  }
  Grid->addWidget(Control, R, 1);
  if (Unit) Grid->addWidget(Unit, R, 2);
}

TEditorFormSpec FIRDesignSpec() {
  TEditorFormSpec s;
  s.Caption = "Filter design";
  s.ComponentClass = &TSignalFilter::StaticClass();
  s.OKButtonName = "OKButton";
  s.LineListName = "BandsBox";
  s.AppendQuestion = "Append existing filter templates?";
  return s;
}

bool Among(TResponseType R, std::initializer_list<TResponseType> Set) {
  for (TResponseType s : Set)
    if (s == R) return true;
  return false;
}

}  // namespace

ZUNDRA_PUBLISH(TFIRDesignForm) {
  P.Prop("FormatFloatHz", &TFIRDesignForm::FormatFloatHz, &TFIRDesignForm::SetFormatFloatHz);
}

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
  Timer1->start();
}

// ---- Layout ----

QWidget* TFIRDesignForm::BuildParametersPage() {
  ParametersPage = new QWidget(this);
  ParametersPage->setObjectName("ParametersPage");
  auto* type = new QGroupBox("Filter type", ParametersPage);
  auto* g = new QGridLayout(type);
  ResponseBox = NewList("ResponseBox",
                        {{"Unit", rstUnit}, {"FIR", rstFIR}, {"Differentiator", rstDifferentiator},
                         {"Differentiator 2x", rstDoubleDifferentiator}, {"Integrator", rstIntegrator},
                         {"Integrator 2x", rstDoubleIntegrator}, {"Hilbert", rstHilbert}, {"IIR", rstIIR},
                         {"Savitzky-Golay", rstSavGolay}, {"Moving average", rstMovingAverage}, {"Median", rstMedian},
                         {"Envelope detector", rstEnvelope}, {"Wavelet", rstWavelet}},
                        type);
  FirMethodEdit = NewList("FirMethodEdit", {{"Window", fimWindow}, {"Parks-McClellan", fimParksMcClellan}}, type);
  IirMethodEdit = NewList("IirMethodEdit",
                          {{"Butterworth", fimButter}, {"Chebyshev I", fimChebyshevI}, {"Chebyshev II", fimChebyshevII},
                           {"Elliptic", fimElliptic}, {"DC filter", fimDC}, {"Notch", fimNotch}, {"Bessel", fimBessel}},
                          type);
  IirFrequencyTransformBox = NewList("IirFrequencyTransformBox",
                                     {{"State-space analog", ftStateSpaceAnalog}, {"Zero-pole analog", ftZeroPoleAnalog},
                                      {"Zero-pole discrete", ftZeroPoleDiscrete}},
                                     type);
  FirLengthEdit = NewEdit(this, "FirLengthEdit", "0", "1", true, type);
  LengthLabel = NamedLabel("LengthLabel", "Length:", type);
  AutoLengthBox = new QCheckBox("Auto length", type);
  AutoLengthBox->setObjectName("AutoLengthBox");
  GridDensityEdit = NewEdit(this, "GridDensityEdit", "0", "1", true, type);
  GridLabel = NamedLabel("GridLabel", "Grid:", type);
  PolyOrderEdit = NewEdit(this, "PolyOrderEdit", "0", "1", true, type);
  PolyLabel = NamedLabel("PolyLabel", "Poly order: ", type);
  AutoOrderbox = new QCheckBox("Auto order", type);
  AutoOrderbox->setObjectName("AutoOrderbox");
  NormalizedFrequencyEdit = NewEdit(this, "NormalizedFrequencyEdit", " 0.00#;-0.00#", "0.1", false, type);
  Row(g, 0, new QLabel("Response:", type), ResponseBox);
  Row(g, 1, new QLabel("FIR method:", type), FirMethodEdit);
  Row(g, 2, new QLabel("IIR method:", type), IirMethodEdit);
  Row(g, 3, new QLabel("IIR transform:", type), IirFrequencyTransformBox);
  Row(g, 4, LengthLabel, FirLengthEdit, AutoLengthBox);
  Row(g, 5, GridLabel, GridDensityEdit);
  Row(g, 6, PolyLabel, PolyOrderEdit, AutoOrderbox);
  Row(g, 7, new QLabel("Normalized frequency:", type), NormalizedFrequencyEdit);
  g->setRowStretch(8, 1);
  g->setColumnStretch(1, 1);

  auto* window = new QGroupBox("Window method", ParametersPage);
  auto* w = new QGridLayout(window);
  WindowEdit = NewList("WindowEdit",
                       {{"Rectangular", wtRectangular}, {"Hanning", wtHanning}, {"Hamming", wtHamming},
                        {"Flat top", wtFlatTop}, {"Bartlett", wtBartlet}, {"Blackman", wtBlackman},
                        {"Blackman-Harris", wtBlackmanHarris}, {"Blackman exact", wtBlackmanExact},
                        {"Cosine tapered", wtCosineTappered}, {"Kaiser", wtKaiser}, {"Chebyshev", wtChebyshev}},
                       window);
  BetaEdit = NewEdit(this, "BetaEdit", "0.00#;-0.00#", "0.1", false, window);
  IgnoreAttBox = new QCheckBox("Ignore att.", window);
  IgnoreAttBox->setObjectName("IgnoreAttBox");
  Row(w, 0, new QLabel("Window:", window), WindowEdit);
  Row(w, 1, new QLabel("Beta:", window), BetaEdit, IgnoreAttBox);
  w->setColumnStretch(1, 1);

  auto* wavelets = new QGroupBox("Wavelets", ParametersPage);
  auto* v = new QGridLayout(wavelets);
  WavltEdit = NewList("WavltEdit",
                      {{"Daublet", wtDaublet}, {"Coiflet", wtCoiflet}, {"Symlet", wtSymmlet}, {"BSpline", wtBSpline},
                       {"BSpline dual", wtBSplineDual}, {"Haar", wtHaar}, {"Vaidyanathan", wtVaidyanathan},
                       {"LinSpline", wtLinSpline}, {"QuadSpline", wtQuadSpline}},
                      wavelets);
  WavltDecompEdit = NewList("WavltDecompEdit", {{"Approx", wtApproximation}, {"Detail", wtDetail}}, wavelets);
  WavltDecompLabel = NamedLabel("WavltDecompLabel", "Decompositions:", wavelets);
  WavltEdit1 = NewEdit(this, "WavltEdit1", "0", "1", true, wavelets);
  WavltLabel1 = NamedLabel("WavltLabel1", "Par 1:", wavelets);
  WavltEdit2 = NewEdit(this, "WavltEdit2", "0", "1", true, wavelets);
  WavltLabel2 = NamedLabel("WavltLabel2", "Par 2:", wavelets);
  Row(v, 0, new QLabel("Wavelet:", wavelets), WavltEdit);
  Row(v, 1, WavltDecompLabel, WavltDecompEdit);
  Row(v, 2, WavltLabel1, WavltEdit1);
  Row(v, 3, WavltLabel2, WavltEdit2);
  v->setColumnStretch(1, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(window);
  right->addWidget(wavelets);
  right->addStretch(1);
  auto* page = new QHBoxLayout(ParametersPage);
  page->addWidget(type, 1);
  page->addLayout(right, 1);
  return ParametersPage;
}

QWidget* TFIRDesignForm::BuildDesignerPage() {
  DesignerPage = new QWidget(this);
  DesignerPage->setObjectName("DesignerPage");
  LineList->setParent(DesignerPage);
  TemplateRow()->setParent(DesignerPage);
  LineList->setHeaderLabels({"   Nr.", "Range", "Att./Ripple", "Gain"});
  const int widths[] = {35, 110, 65, 60};
  for (int c = 0; c < 4; ++c)
    LineList->setColumnWidth(c, std::max(widths[c], LineList->fontMetrics().horizontalAdvance(LineList->headerItem()->text(c)) + 16));
  AddBandButton = NamedButton("AddBandButton", "&Add band", DesignerPage);
  DeleteBandButton = NamedButton("DeleteBandButton", "D&elete", DesignerPage);
  VerifyButton = NamedButton("VerifyButton", "&Verify", DesignerPage);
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
  auto* group = new QGroupBox("Band parameters", Parent);
  group->setObjectName("BandGroup");
  auto* g = new QGridLayout(group);
  const char* const hz = "0.00#;-0.00#";
  BandStartEdit = NewEdit(this, "BandStartEdit", hz, "0.1", false, group);
  BandEndEdit = NewEdit(this, "BandEndEdit", hz, "0.1", false, group);
  for (TZundraFloatEdit* e : {BandStartEdit, BandEndEdit}) SetLimits(e, "0", "1E36");
  PassStopBox = NewList("PassStopBox", {{"Pass band", bkPass}, {"Stop band", bkStop}, {"Pass band gain", bkPassGain}}, group);
  GainEdit = NewEdit(this, "GainEdit", "0.00#;-0.00#", "1", false, group);
  SetLimits(GainEdit, "0", "1E38");
  AttRippleEdit = NewEdit(this, "AttRippleEdit", "0.0##;-0.0##", "1", false, group);
  NormalizationBox = new QCheckBox("Frequencies are normalized", group);
  NormalizationBox->setObjectName("NormalizationBox");
  NormalizationBox->setChecked(true);
  Row(g, 0, new QLabel("Start:", group), BandStartEdit, new QLabel("[Hz]", group));
  Row(g, 1, new QLabel("End:", group), BandEndEdit, new QLabel("[Hz]", group));
  Row(g, 2, new QLabel("Type:", group), PassStopBox);
  Row(g, 3, new QLabel("Gain:", group), GainEdit);
  Row(g, 4, new QLabel("Att./Ripple:", group), AttRippleEdit, new QLabel("[dB]", group));
  g->addWidget(NormalizationBox, 5, 0, 1, 3);
  g->setRowStretch(6, 1);
  PassStopBox->setCurrentIndex(bkPass);
  ShowBandKind(bkPass);
  return group;
}

QWidget* TFIRDesignForm::BuildProcessingPage() {
  ProcessingPage = new QWidget(this);
  ProcessingPage->setObjectName("ProcessingPage");
  auto* group = new QGroupBox("Multirate resampling", ProcessingPage);
  auto* g = new QGridLayout(group);
  DownFactorEdit = NewEdit(this, "DownFactorEdit", "0", "1", true, group);
  DownDelayEdit = NewEdit(this, "DownDelayEdit", "0", "1", true, group);
  UpFactorEdit = NewEdit(this, "UpFactorEdit", "0", "1", true, group);
  UpDelayEdit = NewEdit(this, "UpDelayEdit", "0", "1", true, group);
  Row(g, 0, new QLabel("Down factor:", group), DownFactorEdit);
  Row(g, 1, new QLabel("Down delay:", group), DownDelayEdit);
  Row(g, 2, new QLabel("Up factor:", group), UpFactorEdit);
  Row(g, 3, new QLabel("Up delay:", group), UpDelayEdit);
  g->setColumnStretch(1, 1);
  auto* page = new QVBoxLayout(ProcessingPage);
  page->addWidget(group);
  page->addStretch(1);
  return ProcessingPage;
}

void TFIRDesignForm::BuildMenuItems() {
  WindowEditMenu->addSeparator()->setObjectName("N4");
  Editfilter1 = WindowEditMenu->addAction("View filter");
  Editfilter1->setObjectName("Editfilter1");
}

void TFIRDesignForm::Connect() {
  const auto onList = [this](QComboBox* Box, void (TFIRDesignForm::*Handler)()) {
    QObject::connect(Box, &QComboBox::currentIndexChanged, this, [this, Handler] { (this->*Handler)(); });
  };
  const auto onBox = [this](QCheckBox* Box, void (TFIRDesignForm::*Handler)()) {
    QObject::connect(Box, &QCheckBox::toggled, this, [this, Handler] { (this->*Handler)(); });
  };
  const auto onEdit = [this](TZundraFloatEdit* Edit, void (TFIRDesignForm::*Handler)()) {
    Edit->OnChange = [this, Handler](TObject*) { (this->*Handler)(); };
  };
  onList(ResponseBox, &TFIRDesignForm::ResponseBoxChange);
  onList(FirMethodEdit, &TFIRDesignForm::FirMethodEditChange);
  onList(IirMethodEdit, &TFIRDesignForm::IirMethodEditChange);
  onList(IirFrequencyTransformBox, &TFIRDesignForm::IirFrequencyTransformBoxChange);
  onList(WindowEdit, &TFIRDesignForm::WindowEditChange);
  onList(WavltEdit, &TFIRDesignForm::WavltEditChange);
  onList(WavltDecompEdit, &TFIRDesignForm::WavltDecompEditChange);
  onList(PassStopBox, &TFIRDesignForm::PassStopBoxChange);
  onBox(AutoLengthBox, &TFIRDesignForm::AutoLengthBoxClick);
  onBox(AutoOrderbox, &TFIRDesignForm::AutoOrderboxClick);
  onBox(IgnoreAttBox, &TFIRDesignForm::IgnoreAttBoxClick);
  onBox(NormalizationBox, &TFIRDesignForm::NormalizationBoxClick);
  onEdit(FirLengthEdit, &TFIRDesignForm::FirLengthEditChange);
  onEdit(PolyOrderEdit, &TFIRDesignForm::PolyOrderEditChange);
  onEdit(GridDensityEdit, &TFIRDesignForm::GridDensityEditChange);
  onEdit(BetaEdit, &TFIRDesignForm::BetaEditChange);
  onEdit(NormalizedFrequencyEdit, &TFIRDesignForm::NormalizedFrequencyEditChange);
  onEdit(WavltEdit1, &TFIRDesignForm::WavltEdit1Change);
  onEdit(WavltEdit2, &TFIRDesignForm::WavltEdit2Change);
  onEdit(DownFactorEdit, &TFIRDesignForm::DownFactorEditChange);
  onEdit(DownDelayEdit, &TFIRDesignForm::DownDelayEditChange);
  onEdit(UpFactorEdit, &TFIRDesignForm::UpFactorEditChange);
  onEdit(UpDelayEdit, &TFIRDesignForm::UpDelayEditChange);

  // Band edits: leaving them or Enter applies and shows the band again; a change applies while Live.
  for (TZundraFloatEdit* e : {BandStartEdit, BandEndEdit, GainEdit, AttRippleEdit}) {
    WatchRecordEdit(e, [this, e] { BandStartEditExit(e); });
    e->OnChange = [this, e](TObject*) { RecordEditChanged([this, e] { ApplyBand(e, false); }); };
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
  return static_cast<TSignalFilter&>(Component).Filters();
}

void TFIRDesignForm::SetFormatFloatHz(const std::string& Value) { FFormatFloatHz = Value; }

void TFIRDesignForm::LoadControls() {
  ++FQuiet;
  const TScopeExit done([this] { --FQuiet; });
  TSignalFilter& f = *Filter();
  PageControl->setCurrentIndex(0);
  f.Prepare();  // the design's length and order show
  Select(ResponseBox, f.Response());
  Select(FirMethodEdit, f.FirMethod());
  Select(IirMethodEdit, f.IirMethod());
  Select(IirFrequencyTransformBox, f.IIRFrequencyTransform());
  Select(WindowEdit, f.Window());
  Select(WavltEdit, f.Wavelet());
  Select(WavltDecompEdit, f.WaveletDecomp());
  AutoLengthBox->setChecked(f.AutoFilterOrder());
  AutoOrderbox->setChecked(f.AutoFilterOrder());
  IgnoreAttBox->setChecked(f.IgnoreAtt());
  NormalizationBox->setChecked(f.UseNormalizedFrequency());
  ArrangeControls();
  FirLengthEdit->SetIntPosition(f.FirLength());
  PolyOrderEdit->SetIntPosition(f.Order());
  GridDensityEdit->SetIntPosition(f.GridDensity());
  BetaEdit->SetPosition(f.Beta());
  NormalizedFrequencyEdit->SetPosition(f.NormalizedFrequency());
  WavltEdit1->SetIntPosition(f.WaveletP1());
  WavltEdit2->SetIntPosition(f.WaveletP2());
  DownFactorEdit->SetIntPosition(f.DownSample());
  DownDelayEdit->SetIntPosition(f.DownDelay());
  UpFactorEdit->SetIntPosition(f.UpSample());
  UpDelayEdit->SetIntPosition(f.UpDelay());
  ResponseBox->setFocus();
  if (DesignedFromBands()) CheckFilter();
}

bool TFIRDesignForm::DesignedFromBands() const {
  return Filter()->Response() >= rstFIR && Filter()->Response() <= rstIIR;
}

bool TFIRDesignForm::LivePushAllowed() { return !DesignedFromBands() || CheckFilter() == ferNone; }

void TFIRDesignForm::BeforePush() {
  TSignalFilter& f = *Filter();
  if (!LivePushAllowed()) ERaise(FilterLabel->text().toStdString());
  if (f.ExternalTaps()) return;
  f.ApplyChanges();  // raises, leaving the filter as it was, when the design fails
  UpdateInterface();
}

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
  if (!Filter()) return;
  ++FQuiet;
  bool saved = true;
  LineList->ZundraDisableUpdate(saved);
  const TScopeExit done([&] {
    LineList->ZundraRestoreUpdate(saved);
    --FQuiet;
  });
  FirLengthEdit->SetIntPosition(Filter()->FirLength());
  PolyOrderEdit->SetIntPosition(Filter()->Order());
}

void TFIRDesignForm::UpdateDisplay() { LineList->UpdateDisplay(); }

// ---- Band check and message ----

int TFIRDesignForm::CheckFilter() {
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
  Timer1->stop();
  FilterLabel->hide();
}

// ---- Dependent controls ----

void TFIRDesignForm::ArrangeControls() {
  ++FQuiet;
  const TScopeExit done([this] { --FQuiet; });
  const TSignalFilter& f = *Filter();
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
  const bool autoLength = (equiripple || kaiser) && f.AutoFilterOrder();
  const bool designed = fir || equirippleOnly || iir;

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
  FirLengthEdit->SetIncrement(savGolay ? "2" : "1");
  AutoLengthBox->setVisible(equiripple || kaiser);
  GridDensityEdit->setVisible(equiripple);
  GridLabel->setVisible(equiripple);
  BetaEdit->setEnabled(byWindow && (f.Window() == wtBlackman || (kaiser && !f.AutoFilterOrder())));
  IgnoreAttBox->setEnabled(kaiser && !f.AutoFilterOrder());
  AutoOrderbox->setVisible(iir);
  PolyOrderEdit->setVisible(iir || savGolay);
  PolyLabel->setVisible(iir || savGolay);
  PolyOrderEdit->setEnabled(savGolay || (iir && !f.AutoFilterOrder()));
  PolyLabel->setEnabled(PolyOrderEdit->isEnabled());
  if (savGolay)
    SetLimits(PolyOrderEdit, "0", std::to_string(f.FirLength() - 1).c_str());
  else
    SetLimits(PolyOrderEdit, "1", "50");
  WavltEdit->setEnabled(wavelet);
  for (QWidget* c : std::initializer_list<QWidget*>{WavltDecompEdit, WavltDecompLabel, WavltEdit1, WavltLabel1, WavltEdit2, WavltLabel2})
    c->setVisible(wavelet);
  ArrangeWavelet();
}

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

// ---- Handlers of the filter settings ----

void TFIRDesignForm::Edit(const std::function<void()>& Change) {
  if (FQuiet > 0) return;
  Apply([&] {
    Change();
    ArrangeControls();
    UpdateComp();
  });
}

void TFIRDesignForm::EditText(TZundraFloatEdit* Source, const std::function<void(const std::string& Text)>& Store) {
  Edit([&] {
    try {
      Store(Source->text().toStdString());
    } catch (const EConvertError&) {
      // A text that is not a number leaves the setting as it was.
    }
  });
}

void TFIRDesignForm::ResponseBoxChange() {
  Edit([this] {
    if (Ordinal(ResponseBox) < 0) return;
    Filter()->SetResponse(TResponseType(Ordinal(ResponseBox)));
    const TResponseType r = Filter()->Response();
    if (Among(r, {rstDoubleDifferentiator, rstIntegrator, rstDoubleIntegrator})) Filter()->SetFirMethod(fimParksMcClellan);
    UpdateInterface();  // Savitzky-Golay may have made the length odd
  });
}

void TFIRDesignForm::FirMethodEditChange() {
  Edit([this] { Filter()->SetFirMethod(TFirFilterMethod(Ordinal(FirMethodEdit))); });
}

void TFIRDesignForm::IirMethodEditChange() {
  Edit([this] { Filter()->SetIirMethod(TIirFilterMethod(Ordinal(IirMethodEdit))); });
}

void TFIRDesignForm::IirFrequencyTransformBoxChange() {
  Edit([this] { Filter()->SetIIRFrequencyTransform(TIirFrequencyTransform(Ordinal(IirFrequencyTransformBox))); });
}

void TFIRDesignForm::WindowEditChange() {
  Edit([this] {
    if (Ordinal(WindowEdit) >= 0) Filter()->SetWindow(TSignalWindowType(Ordinal(WindowEdit)));
  });
}

void TFIRDesignForm::AutoLengthBoxClick() {
  Edit([this] {
    Filter()->SetAutoFilterOrder(AutoLengthBox->isChecked());
    ++FQuiet;
    AutoOrderbox->setChecked(AutoLengthBox->isChecked());
    --FQuiet;
  });
}

void TFIRDesignForm::AutoOrderboxClick() {
  Edit([this] {
    Filter()->SetAutoFilterOrder(AutoOrderbox->isChecked());
    ++FQuiet;
    AutoLengthBox->setChecked(AutoOrderbox->isChecked());
    --FQuiet;
  });
}

void TFIRDesignForm::IgnoreAttBoxClick() {
  Edit([this] { Filter()->SetIgnoreAtt(IgnoreAttBox->isChecked()); });
}

void TFIRDesignForm::NormalizationBoxClick() {
  Edit([this] { Filter()->SetUseNormalizedFrequency(NormalizationBox->isChecked()); });
}

void TFIRDesignForm::WavltEditChange() {
  Edit([this] {
    if (Ordinal(WavltEdit) >= 0) Filter()->SetWavelet(TWaveletType(Ordinal(WavltEdit)));
  });
}

void TFIRDesignForm::WavltDecompEditChange() {
  Edit([this] {
    if (Ordinal(WavltDecompEdit) >= 0) Filter()->SetWaveletDecomp(TWaveletDecomp(Ordinal(WavltDecompEdit)));
  });
}

void TFIRDesignForm::FirLengthEditChange() {
  EditText(FirLengthEdit, [this](const std::string& T) { Filter()->SetFirLength(StrToInt(T)); });
}

void TFIRDesignForm::PolyOrderEditChange() {
  Edit([this] { Filter()->SetOrder(PolyOrderEdit->IntPosition()); });
}

void TFIRDesignForm::GridDensityEditChange() {
  EditText(GridDensityEdit, [this](const std::string& T) { Filter()->SetGridDensity(StrToInt(T)); });
}

void TFIRDesignForm::BetaEditChange() {
  EditText(BetaEdit, [this](const std::string& T) { Filter()->SetBeta(StrToVal(T)); });
}

void TFIRDesignForm::NormalizedFrequencyEditChange() {
  EditText(NormalizedFrequencyEdit, [this](const std::string& T) { Filter()->SetNormalizedFrequency(StrToVal(T)); });
}

void TFIRDesignForm::WavltEdit1Change() {
  Edit([this] { Filter()->SetWaveletP1(WavltEdit1->IntPosition()); });
}

void TFIRDesignForm::WavltEdit2Change() {
  Edit([this] { Filter()->SetWaveletP2(WavltEdit2->IntPosition()); });
}

void TFIRDesignForm::DownFactorEditChange() {
  EditText(DownFactorEdit, [this](const std::string& T) { Filter()->SetDownSample(StrToInt(T)); });
}

void TFIRDesignForm::DownDelayEditChange() {
  EditText(DownDelayEdit, [this](const std::string& T) { Filter()->SetDownDelay(StrToInt(T)); });
}

void TFIRDesignForm::UpFactorEditChange() {
  EditText(UpFactorEdit, [this](const std::string& T) { Filter()->SetUpSample(StrToInt(T)); });
}

void TFIRDesignForm::UpDelayEditChange() {
  EditText(UpDelayEdit, [this](const std::string& T) { Filter()->SetUpDelay(StrToInt(T)); });
}

// ---- Bands ----

TBandFilterRecord* TFIRDesignForm::Band(int Index) const {
  return Filter() && Index >= 0 && Index < Bands().Count() ? &Bands().Items(Index) : nullptr;
}

void TFIRDesignForm::Show(TZundraFloatEdit* Edit, TShown& Shown, double V) {
  Edit->SetPosition(V);
  Shown = {Edit->text().toStdString(), V};
}

double TFIRDesignForm::Read(const TZundraFloatEdit* Edit, const TShown* Shown) {
  const std::string text = Edit->text().toStdString();
  if (Shown && text == Shown->Text) return Shown->Value;
  const double v = Edit->ClampValue(TCplx{StrToVal(text), 0}).Re;
  if (!std::isfinite(v)) ERaise("Not a finite number: " + text);
  return v;
}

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
  const bool shown = Index == FShownLine;
  try {
    if (Source == BandStartEdit) {
      b->Start = Read(BandStartEdit, shown ? &FShownStart : nullptr);
      if (b->Start > b->End) b->End = b->Start;
    } else if (Source == BandEndEdit) {
      b->End = Read(BandEndEdit, shown ? &FShownEnd : nullptr);
      if (b->End < b->Start) b->Start = b->End;
    }
    b->Gain = Read(GainEdit, shown ? &FShownGain : nullptr);
    b->AttRipple = Read(AttRippleEdit, shown ? &FShownAtt : nullptr);
    b->Active = Item && Item->checkState(0) == Qt::Checked;
  } catch (const Exception&) {
    // The fields stored before the failure stay.
  }
}

void TFIRDesignForm::ShowBand(int Index, TListItem* Item) {
  const TBandFilterRecord* b = Band(Index);
  if (!b || !Item) return;
  bool saved = true;
  LineList->ZundraDisableUpdate(saved);
  ++FQuiet;
  const TScopeExit done([&] {
    --FQuiet;
    LineList->ZundraRestoreUpdate(saved);
  });
  Show(BandStartEdit, FShownStart, b->Start);
  Show(BandEndEdit, FShownEnd, b->End);
  const TBandKind kind = b->Gain == 0 ? bkStop : b->Gain == 1 ? bkPass : bkPassGain;
  {
    const QSignalBlocker quiet(PassStopBox);
    PassStopBox->setCurrentIndex(kind);
  }
  ShowBandKind(kind);
  Show(GainEdit, FShownGain, b->Gain);
  Show(AttRippleEdit, FShownAtt, b->AttRipple);
  FShownLine = Index;
  ShowLineHeader(*b, Item);
}

void TFIRDesignForm::ShowLineHeader(const TBandFilterRecord& Band, TListItem* Item) {
  LineList->ZundraLineHeader(Item, Band.Active,
                             {FormatFloat(FFormatFloatHz, Band.Start) + "<->" + FormatFloat(FFormatFloatHz, Band.End),
                              FormatFloat("0.####", Band.AttRipple), FloatToStrGeneral(Band.Gain, 15, 0)});
}

void TFIRDesignForm::BandsBoxZundraLineDefinition(TObject*, int LineIndex, TListItem* Item) {
  if (Editing()) DefineBand(LineIndex, Item, LineList);
}

void TFIRDesignForm::BandsBoxZundraUpdateEdits(TObject*, int LineIndex, TListItem* Item) {
  if (Editing()) ShowBand(LineIndex, Item);
}

void TFIRDesignForm::BandsBoxZundraDataIsDirty(TObject*) {
  // Loading rebuilds the lines without touching the design.
  if (!Editing() || Loading()) return;
  Filter()->SetPrepared(false);
  UpdateComp();
}

void TFIRDesignForm::PassStopBoxChange() {
  if (!Editing() || PassStopBox->currentIndex() < 0) return;
  bool saved = true;
  LineList->ZundraDisableUpdate(saved);
  const TScopeExit done([&] { LineList->ZundraRestoreUpdate(saved); });
  ShowBandKind(TBandKind(PassStopBox->currentIndex()));
}

void TFIRDesignForm::PassStopBoxExit() { ApplyBand(PassStopBox, PassStopBox->currentIndex() != bkPassGain); }

void TFIRDesignForm::BandStartEditExit(QObject* Sender) { ApplyBand(Sender, true); }

void TFIRDesignForm::ApplyBand(QObject* Source, bool Reload) {
  // A band being shown writes its edits: nothing to apply, and no step may start meanwhile.
  if (FQuiet > 0 || !LineList->UpdatesEnabled()) return;
  Apply([this, Source, Reload] {
    const int i = LineList->SelectedIndex();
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
    TBandFilterList& bands = Bands();
    bands.Add(TBandFilterRecord{});
    try {
      LineList->ZundraAddNewLine();
    } catch (...) {
      bands.Delete(bands.Count() - 1);
      throw;
    }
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
    bool saved = true;
    LineList->ZundraDisableUpdate(saved);
    const TScopeExit done([&] { LineList->ZundraRestoreUpdate(saved); });
    Bands().Sort();
    CheckFilter();
    LineList->DoComboChange(nullptr);
  });
}

void TFIRDesignForm::BandsBoxDblClick() {
  Apply([this] {
    std::string format = FFormatFloatHz;
    if (!InputQuery("Change frequency number format", "New float format:", format)) return;
    FFormatFloatHz = format;
    LineList->UpdateDisplay();
  });
}

void TFIRDesignForm::Editfilter1Click() {
  Apply([this] { ViewValues(Filter()->Taps(), "Filter taps", false, false); });
}
