#include "demo/DemoForm.h"

#include "componentbase/ZundraComCtrls.h"
#include "demo/RichEdit.h"
#include "platform/chart/Series.h"
#include "platform/gui/Gui.h"
#include "platform/gui/MessageLine.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

ZUNDRA_PUBLISH(TDemoForm) {}

namespace {
const char* const EditRegistryPath = "\\Software\\Orvanth\\Quorbel";

// The largest share of the window the description takes by itself.
constexpr double DescriptionShare = 0.4;

// A label's words without the colon that ends it: "Lines:" names the value "Lines".
std::string ValueName(std::string Label) {
  while (!Label.empty() && (Label.back() == ':' || Label.back() == ' ')) Label.pop_back();
  return Label;
}

bool IsChart(const QWidget* W) { return dynamic_cast<const TChart*>(W) != nullptr; }  // TChart has no meta-object

// The least height a layout gives W: its own minimum where one is set, else its hint.
int LeastHeight(const QWidget* W) { return std::max(W->minimumSizeHint().height(), W->minimumHeight()); }

bool HoldsChart(const QWidget* W) {
  if (IsChart(W)) return true;
  const QList<QWidget*> inside = W->findChildren<QWidget*>();
  return std::any_of(inside.begin(), inside.end(), IsChart);
}

// The charts' column scrolls where the window is smaller than the charts' readable heights, but
// never hides a chart altogether: the window's least size shows any one chart whole, below the
// lines of the column that hold no chart (a live demo's device notice), and as wide as the column's
// widest row (charts side by side), with room for the vertical scroll bar where the column scrolls.
class TChartScroller : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  QSize minimumSizeHint() const override {
    const QSize least = QScrollArea::minimumSizeHint();
    const QWidget* column = widget();
    if (!column || !column->layout()) return least;
    int width = column->layout()->minimumSize().width(), chartHeight = 0;
    for (const QWidget* w : column->findChildren<QWidget*>())
      if (IsChart(w) && !w->isHidden()) {
        width = std::max(width, w->minimumSizeHint().width());
        chartHeight = std::max(chartHeight, w->minimumSizeHint().height());
      }
    int lines = 0, columnHeight = 0;
    const QLayout& layout = *column->layout();
    for (int i = 0; i < layout.count(); ++i) {
      const QWidget* w = layout.itemAt(i)->widget();
      if (!w || w->isHidden()) continue;
      if (HoldsChart(w)) {
        columnHeight += LeastHeight(w) + layout.spacing();
        continue;
      }
      // A wrapped text (heightForWidth) takes the most lines at the column's least width.
      lines += std::max(LeastHeight(w), w->heightForWidth(width)) + layout.spacing();
    }
    columnHeight += lines;
    const int height = lines + chartHeight;
    if (columnHeight > height) width += verticalScrollBar()->sizeHint().width();
    const int frame = 2 * frameWidth();
    return least.expandedTo(QSize(width + frame, height + frame));
  }

protected:
  // A line that comes or goes in the column (the device notice) changes the least size.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == widget() && Event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(Watched, Event);
  }
};

// Shows Text in a window's message line; an empty text hides the line.
void ShowInLine(QLabel& Line, const std::string& Text) {
  Line.setText(QString::fromStdString(Text));
  Line.setToolTip(Line.text());
  Line.setVisible(!Text.empty());
}

// Applies the value of a tool-bar edit when editing is finished, and only a value that can be used.
class TEditApplier {
public:
  TEditApplier(TDemoForm& Form, TZundraFloatEdit& Edit, std::string Name, std::function<void()> Change)
      : FForm(Form), FEdit(Edit), FName(std::move(Name)), FChange(std::move(Change)), FInForce(Edit.Value()) {}

  // A change of the text: typing waits for the end of the editing; a step or a value set by code
  // is a finished value.
  void Changed() {
    if (!FEdit.Typing()) Apply(false);
  }
  // Return: the typed value, or a message why it is not used.
  void Finished() { Apply(false); }
  // The focus left: the typed value, else the value in force is shown again.
  void Left() { Apply(true); }

private:
  void Apply(bool RestoreRefused) {
    if (FApplying) return;
    const std::string text = FEdit.Value();
    if (text == FInForce && !FEdit.Typing()) return;
    std::string why = Check(text);
    if (why.empty()) {
      FApplying = true;
      try {
        FChange();
      } catch (const std::exception& E) {
        why = FName + ": " + text + " cannot be used (" + E.what() + ").";
      }
      FApplying = false;
    }
    if (why.empty()) {
      FInForce = text;
      FEdit.setModified(false);
      ShowInLine(*FForm.MessageLine, "");
      return;
    }
    ShowInLine(*FForm.MessageLine, why + " " + FName + " stays " + FInForce + ".");
    if (RestoreRefused || !FEdit.Typing()) Restore();
  }

  // Why Text cannot be used, or nothing: the rule of every numeric edit (EditValueRefusal; an
  // integer edit takes whole numbers only), then the limits, the edit's own (equal limits: none).
  std::string Check(const std::string& Text) const {
    if (Text.find_first_not_of(' ') == std::string::npos) return FName + " needs a number.";
    TCplx z, lo, hi;
    try {
      StrToCplx(Text, z);
      StrToCplx(FEdit.MinValue(), lo);
      StrToCplx(FEdit.MaxValue(), hi);
    } catch (const std::exception&) {
      return FName + ": " + Text + " is not a number.";
    }
    // An imaginary part that is not finite refuses the number as well.
    const std::string why = EditValueRefusal(FName, Text, std::isfinite(z.Im) ? z.Re : z.Im, FEdit.IntegerIncrement());
    if (!why.empty()) return why;
    if (lo.Re != hi.Re && !(z.Re >= lo.Re && z.Re <= hi.Re))
      return FName + " must lie between " + SampleToStr(lo.Re, 0) + " and " + SampleToStr(hi.Re, 0) + ".";
    return {};
  }

  void Restore() {
    FApplying = true;
    FEdit.setText(QString::fromStdString(FInForce));
    FApplying = false;
  }

  TDemoForm& FForm;
  TZundraFloatEdit& FEdit;
  std::string FName;
  std::function<void()> FChange;
  std::string FInForce;  // the text of the value last applied
  bool FApplying = false;
};

}  // namespace

std::string DemoSignalFile() { return ProgramFolder() + "/bz.sfs"; }

TDemoForm::TDemoForm(TComponent* AOwner, QWidget* Parent) : TBasicForm3(AOwner, Parent) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->removeWidget(RichEdit1);
  DescriptionSplitter = new QSplitter(Qt::Vertical, this);
  DescriptionSplitter->setObjectName("DescriptionSplitter");
  DescriptionSplitter->setChildrenCollapsible(false);
  DescriptionSplitter->addWidget(RichEdit1);
  // The charts keep a readable height each (their minimum size hint) and scroll where the window
  // is smaller than that; the window is never smaller than one chart.
  auto* chartScroller = new TChartScroller(DescriptionSplitter);
  chartScroller->setObjectName("ChartScroller");
  chartScroller->setWidgetResizable(true);
  chartScroller->setFrameShape(QFrame::NoFrame);
  auto* charts = new QWidget;
  charts->setObjectName("ChartArea");
  ChartArea = new QVBoxLayout(charts);
  ChartArea->setContentsMargins(0, 0, 0, 0);
  ChartArea->setSpacing(0);
  chartScroller->setWidget(charts);
  DescriptionSplitter->addWidget(chartScroller);
  DescriptionSplitter->setStretchFactor(0, 0);
  DescriptionSplitter->setStretchFactor(1, 1);
  layout->addWidget(DescriptionSplitter, 1);
  QObject::connect(DescriptionSplitter, &QSplitter::splitterMoved, this, [this] { FDescriptionSized = true; });
  QObject::connect(RichEdit1->document(), &QTextDocument::contentsChanged, this, [this] { FitDescription(); });

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName("BottomPanel");
  FToolBar = new QHBoxLayout(BottomPanel);
  FToolBar->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(BottomPanel);
  FToolBar->addStretch();  // buttons and the demo's controls go before it
  MessageLine = new TMessageLine(this);  // under the tool bar
  layout->addWidget(MessageLine);
  SpectrumEditButton = AddToolButton("SpectrumEditButton", "Spectrum", [this] { SpectrumEditButtonClick(); });
  ChartEditButton = AddToolButton("ChartEditButton", "Chart", [this] { ChartEditButtonClick(); });

  ChartEditor = AddChartEditor("ChartEditor", nullptr);
  SpectrumAnalyzerDialog = new TSpectrumAnalyzerDialog(this);
  SpectrumAnalyzerDialog->SetName("SpectrumAnalyzerDialog");
  SpectrumAnalyzerDialog->SetRegistryPath(EditRegistryPath);
  SpectrumAnalyzerDialog->SetContinuous(false);
}

void TDemoForm::SpectrumEditButtonClick() { SpectrumAnalyzerDialog->Execute(false); }

void TDemoForm::ChartEditButtonClick() { ChartEditor->Execute(); }

TChartEditor* TDemoForm::AddChartEditor(const char* Name, TChart* Chart) {
  auto* editor = new TChartEditor(this);
  editor->SetName(Name);
  if (Chart) editor->SetChart(Chart);
  editor->OnChange = [this](TObject*) { ShowMessage(""); };  // what the chart shows now is the user's
  return editor;
}

namespace {
// The name of Axis on Chart, for the message line.
std::string AxisName(TChart& Chart, const TChartAxis& Axis) {
  if (&Axis == &Chart.LeftAxis()) return "left";
  if (&Axis == &Chart.BottomAxis()) return "bottom";
  return &Axis == &Chart.RightAxis() ? "right" : "top";
}
}  // namespace

// A chart's legend shows only where a demo has several series to tell apart. A range the user set
// for an axis goes when the axis shows another quantity (the chart makes it automatic); the
// message line says so.
void TDemoForm::AddChart(TAnalysisChart* Chart) {
  Chart->OnUserRangeReleased = [this, Chart](TChartAxis& Axis, const std::string& Was) {
    ShowMessage("The " + AxisName(*Chart, Axis) + " axis is automatic again: it shows " + Axis.Title().Caption +
                " now, and the range set for " + Was + " does not apply.");
  };
  Chart->Legend().Visible = false;
  ChartArea->addWidget(Chart, 1);
  if (!ChartEditor->Chart()) ChartEditor->SetChart(Chart);
}

TSignalChart* TDemoForm::AddSignalChart(const char* Name, const std::string& Title) {
  auto* chart = new TSignalChart(this, this);
  chart->SetName(Name);
  chart->setObjectName(Name);
  chart->Title().Text = Title;
  AddChart(chart);
  return chart;
}

QToolButton* TDemoForm::AddToolButton(const char* Name, const std::string& Caption, std::function<void()> Click) {
  auto* button = new QToolButton(BottomPanel);
  button->setObjectName(Name);
  button->setText(QString::fromStdString(Caption));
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
  auto applier = std::make_shared<TEditApplier>(*this, *edit, ValueName(Label), std::move(Change));
  edit->OnChange = [applier](TObject*) { applier->Changed(); };
  edit->OnExit = [applier](TObject*) { applier->Left(); };
  edit->OnKeyDown = [applier](TObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) applier->Finished();
  };
  FToolBar->insertWidget(FToolBar->count() - 1, edit);
  return edit;
}

QComboBox* TDemoForm::AddComboBox(const char* Name, const std::string& Label, const std::vector<std::string>& Items,
                                  std::function<void()> Change) {
  AddLabel(Label);
  auto* box = new QComboBox(BottomPanel);
  box->setObjectName(Name);
  for (const std::string& item : Items) box->addItem(QString::fromStdString(item));
  // A new view starts without the message of the one before (the change may give its own).
  QObject::connect(box, &QComboBox::currentIndexChanged, this, Guarded([this, Change = std::move(Change)] {
                     ShowMessage("");
                     Change();
                   }));
  FToolBar->insertWidget(FToolBar->count() - 1, box);
  return box;
}

QCheckBox* TDemoForm::AddCheckBox(const char* Name, const std::string& Caption, Qt::CheckState State) {
  auto* box = new QCheckBox(QString::fromStdString(Caption), BottomPanel);
  box->setObjectName(Name);
  box->setCheckState(State);
  // A new view starts without the message of the one before; connected first, the demo's own
  // handler runs after it and may give its own.
  QObject::connect(box, &QCheckBox::toggled, this, [this] { ShowMessage(""); });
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

void TDemoForm::ShowMessage(const std::string& Text) { ShowInLine(*MessageLine, Text); }

void TDemoForm::FitDescription() {
  if (FDescriptionSized) return;
  const int total = DescriptionSplitter->height();
  if (total <= 0) return;
  QTextDocument* doc = RichEdit1->document();
  doc->setTextWidth(RichEdit1->viewport()->width());
  const int frame = RichEdit1->height() - RichEdit1->viewport()->height();
  const int needed = static_cast<int>(std::ceil(doc->documentLayout()->documentSize().height())) + frame;
  int height = std::min(needed, static_cast<int>(total * DescriptionShare));
  // Where that would make the charts scroll and a smaller description lets them fit, the description
  // gives them the room, down to its own least height (it scrolls instead).
  const auto* scroller = static_cast<const QScrollArea*>(DescriptionSplitter->widget(1));
  const int charts = scroller->widget()->minimumSizeHint().height() + 2 * scroller->frameWidth();
  const int room = total - DescriptionSplitter->handleWidth() - charts;
  if (room < height && room >= RichEdit1->minimumSizeHint().height()) height = room;
  DescriptionSplitter->setSizes({height, total - height - DescriptionSplitter->handleWidth()});
}

void TDemoForm::resizeEvent(QResizeEvent* Event) {
  TBasicForm3::resizeEvent(Event);
  FitDescription();
}

void TDemoForm::showEvent(QShowEvent* Event) {
  TBasicForm3::showEvent(Event);
  FitDescription();
}
