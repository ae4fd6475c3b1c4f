#include "demo/DemoForm.h"

#include "componentbase/ZundraComCtrls.h"
#include "components/SignalRead.h"
#include "components/SpectrumAnalyzer.h"
#include "demo/RichEdit.h"
#include "platform/chart/Series.h"
#include "platform/gui/Gui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ZUNDRA_PUBLISH(TDemoForm) {}

namespace {
const char* const EditRegistryPath = "\\Software\\Orvanth\\Quorbel";
}

std::string DemoSignalFile() { return ProgramFolder() + "/bz.sfs"; }

TDemoForm::TDemoForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setFixedHeight(110);
  // The charts keep a readable height each (their minimum size hint) and scroll where the window
  // is smaller than that.
  auto* chartScroller = new QScrollArea(this);
  chartScroller->setObjectName("ChartScroller");
  chartScroller->setWidgetResizable(true);
  chartScroller->setFrameShape(QFrame::NoFrame);
  auto* chartHolder = new QWidget;
  ChartArea = new QVBoxLayout(chartHolder);
  ChartArea->setContentsMargins(0, 0, 0, 0);
  ChartArea->setSpacing(0);
  chartScroller->setWidget(chartHolder);
  layout->addWidget(chartScroller, 1);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName("BottomPanel");
  FToolBar = new QHBoxLayout(BottomPanel);
  FToolBar->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(BottomPanel);
  FToolBar->addStretch();  // buttons and the demo's controls go before it
  SpectrumEditButton = AddToolButton("SpectrumEditButton", "      Spectrum      ", [this] { SpectrumEditButtonClick(); });
  ChartEditButton = AddToolButton("ChartEditButton", "Chart", [this] { ChartEditButtonClick(); });

  ChartEditor = new TChartEditor(this);
  ChartEditor->SetName("ChartEditor");
  SpectrumAnalyzerDialog = new TSpectrumAnalyzerDialog(this);
  SpectrumAnalyzerDialog->SetName("SpectrumAnalyzerDialog");
  SpectrumAnalyzerDialog->SetRegistryPath(EditRegistryPath);
  SpectrumAnalyzerDialog->SetContinuous(false);
}

void TDemoForm::SpectrumEditButtonClick() { SpectrumAnalyzerDialog->Execute(false); }

void TDemoForm::ChartEditButtonClick() { ChartEditor->Execute(); }

TSignalRead* TDemoForm::NewSignalRead(const char* Name, int Length) {
  auto* reader = new TSignalRead(this);
  reader->SetName(Name);
  reader->SetLength(Length);
  return reader;
}

TSpectrumAnalyzer* TDemoForm::NewAnalyzer(const char* Name, TSignal* Input) {
  auto* analyzer = new TSpectrumAnalyzer(this);
  analyzer->SetName(Name);
  analyzer->SetInput(Input);
  return analyzer;
}

// A chart's legend shows only where a demo has several series to tell apart.
void TDemoForm::AdoptChart(TAnalysisChart* Chart) {
  Chart->Legend().Visible = false;
  ChartArea->addWidget(Chart, 1);
  if (!ChartEditor->Chart()) ChartEditor->SetChart(Chart);
}

TSpectrumChart* TDemoForm::AddSpectrumChart(const char* Name, const std::string& Title, bool Series) {
  auto* chart = new TSpectrumChart(this, this);
  chart->SetName(Name);
  chart->setObjectName(Name);
  chart->Title().Text = Title;
  chart->BottomAxis().Title().Caption = "Frequency [Hz]";
  auto* scale = new TAxisScaleTool(this);
  scale->SetUpperMargin(20);
  scale->SetLowerMargin(5);
  scale->SetAxisScaleMode(amAuto);
  scale->SetDataIsSpectrum(true);
  scale->SetParentChart(chart);  // first: a new chart clears the tool's axis
  scale->SetAxis(&chart->LeftAxis());
  auto* marks = new TSpectrumMarkTool(this);
  marks->SetMarkMode(mmSingle);
  marks->SetMarkType(mtAmplt);
  marks->SetAmpltFormat("0.00#");
  marks->SetFreqFormat("0.00#");
  marks->SetPhaseFormat("0.00#");
  marks->SetParentChart(chart);
  if (Series) {
    auto* line = new TFastLineSeries(this);
    line->SetParentChart(chart);
    auto* points = new TPointSeries(this);
    points->SetParentChart(chart);
    marks->SetSeries(line);
    marks->SetMarkSeries(points);
  }
  AdoptChart(chart);
  return chart;
}

TSignalChart* TDemoForm::AddSignalChart(const char* Name, const std::string& Title) {
  auto* chart = new TSignalChart(this, this);
  chart->SetName(Name);
  chart->setObjectName(Name);
  chart->Title().Text = Title;
  AdoptChart(chart);
  return chart;
}

TChartSeries* TDemoForm::NewFirstSeries(TSpectrumChart* Chart) {
  auto* series = new TFastLineSeries(this);
  series->SetParentChart(Chart);
  Chart->ExchangeSeries(Chart->SeriesCount() - 1, 0);
  return series;
}

void TDemoForm::UseAnalyzer(TSpectrumAnalyzer* Analyzer, bool ShowLive) {
  SpectrumAnalyzerDialog->SetSource(Analyzer);
  SpectrumAnalyzerDialog->SetShowLive(ShowLive);
  Analyzer->OnParameterUpdate = [Analyzer](TObject*) { Analyzer->Update(); };
}

QToolButton* TDemoForm::AddToolButton(const char* Name, const std::string& Caption, std::function<void()> Click) {
  auto* button = new QToolButton(BottomPanel);
  button->setObjectName(Name);
  button->setText(QString::fromStdString(Caption));
  button->setAutoRaise(true);
  QObject::connect(button, &QToolButton::clicked, this, Guarded(std::move(Click)));
  FToolBar->insertWidget(FToolBar->count() - 1, button);
  return button;
}

QLabel* TDemoForm::AddLabel(const std::string& Label) {
  auto* label = new QLabel(QString::fromStdString(Label), BottomPanel);
  FToolBar->insertWidget(FToolBar->count() - 1, label);
  return label;
}

TZundraFloatEdit* TDemoForm::AddFloatEdit(const char* Name, const std::string& Label, const TEditRange& Range,
                                          std::function<void()> Change) {
  AddLabel(Label);
  auto* edit = new TZundraFloatEdit(this, BottomPanel);
  edit->SetName(Name);
  edit->setObjectName(Name);
  edit->SetRegistryPath(EditRegistryPath);
  edit->SetStoreInRegistry(false);
  edit->SetIntegerIncrement(Range.Integer);
  if (Range.Integer) edit->SetReFormat("0");
  edit->SetIncrement(std::to_string(Range.Step));
  if (Range.Min != Range.Max) {
    edit->SetMaxValue(std::to_string(Range.Max));
    edit->SetMinValue(std::to_string(Range.Min));
  }
  edit->SetPosition(Range.Value);
  edit->setFixedWidth(80);
  edit->OnChange = [Change = std::move(Change)](TObject*) { RunGuarded(Change); };
  FToolBar->insertWidget(FToolBar->count() - 1, edit);
  return edit;
}

QComboBox* TDemoForm::AddComboBox(const char* Name, const std::string& Label, const std::vector<std::string>& Items,
                                  std::function<void()> Change) {
  AddLabel(Label);
  auto* box = new QComboBox(BottomPanel);
  box->setObjectName(Name);
  for (const std::string& item : Items) box->addItem(QString::fromStdString(item));
  QObject::connect(box, &QComboBox::currentIndexChanged, this, Guarded(std::move(Change)));
  FToolBar->insertWidget(FToolBar->count() - 1, box);
  return box;
}

QCheckBox* TDemoForm::AddCheckBox(const char* Name, const std::string& Caption, bool Checked) {
  auto* box = new QCheckBox(QString::fromStdString(Caption), BottomPanel);
  box->setObjectName(Name);
  box->setChecked(Checked);
  FToolBar->insertWidget(FToolBar->count() - 1, box);
  return box;
}

void TDemoForm::Describe(const std::vector<std::string>& Paragraphs) {
  RichEdit1->Clear();
  for (const std::string& p : Paragraphs) RichEdit1->AddLine(p);
}

void TDemoForm::DescribeWithBullets(const std::string& Heading, const std::vector<std::string>& Bullets,
                                    const std::vector<std::string>& After) {
  RichEdit1->Clear();
  RichEdit1->AddLine(Heading);
  RichEdit1->AddLine("");
  RichEdit1->SetParagraph(true, 10);
  for (const std::string& b : Bullets) RichEdit1->AddLine(b);
  RichEdit1->SetParagraph(false, 0);
  for (const std::string& p : After) RichEdit1->AddLine(p);
}

void TDemoForm::RunCreation(const std::function<void()>& Step) { RunGuarded(Step); }
