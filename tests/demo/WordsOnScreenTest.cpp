// Words on screen: every text a user reads in the program (window titles, labels, buttons, list
// items, hints, descriptions, tree captions, chart titles and series names) is scanned for a list of
// misspellings, wrong units, bad punctuation and object names that once stood there. The scan covers
// the main window, every window of the demo tree with the windows its buttons open, and every editor
// window of the library.
#include "tests/demo/DemoTestSupport.h"
#include "tests/demo/FakeSoundInput.h"

#include "charting/AxisScaleToolEdit.h"
#include "charting/SignalDiscreteSeriesEdit.h"
#include "charting/SignalMarkToolEdit.h"
#include "charting/SpectrumMarkToolEdit.h"
#include "componentbase/QuorbelEdit.h"
#include "componentbase/ZundraStepEdit.h"
#include "componentbase/ZundraComCtrls.h"
#include "components/BiSpectrumAna.h"
#include "components/CrossSpectrumAna.h"
#include "components/FIRDesign.h"
#include "components/SignalGen.h"
#include "components/SpectrumAna.h"
#include "demo/DemoForm.h"
#include "platform/chart/ChartEditor.h"
#include "platform/chart/Series.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <set>

namespace {

// The mistakes, each with what is wrong.
struct TMistake {
  const char* Pattern;
  const char* What;
};
const TMistake Mistakes[] = {
    {"(?i)\\bformating\\b|\\bformated\\b", "formatting / formatted"},
    {"(?i)usefull", "useful"},
    {"(?i)wassend", "was sent"},
    {"(?i)paramter", "parameter"},
    {"(?i)tapper", "tapered"},
    {"(?i)logarthmic", "logarithmic"},
    {"(?i)degress", "degrees"},
    {"(?i)convinient", "convenient"},
    {"(?i)generatation", "generation"},
    {"(?i)stronly", "strongly"},
    {"(?i)themselfs", "themselves"},
    {"(?i)\\b(less|more|bigger|larger|smaller|rather|other) then\\b", "than"},
    {"\\bLissajou\\b", "Lissajous"},
    {"(?i)cancelation", "cancellation"},
    {"(?i)\\bthe the\\b", "a doubled word"},
    {"(?i)\\bobserver what\\b", "observe"},
    {"(?i)\\b11025 kHz\\b", "11025 Hz"},
    {"\\d(k|M)?Hz\\b|\\d(dB|MB)\\b|Khz", "a unit without its space, or \"Khz\""},
    {"\\bYuleWalker\\b|Yulle", "Yule-Walker"},
    {"\\bFlatTop\\b", "Flat top"},
    {"BlackmanHarris|BlackmanExact|CosineTappered", "window names in words"},
    {"\\bBartlet\\b", "Bartlett"},
    {"\\bFir\\b|\\bIir\\b", "FIR / IIR"},
    {"(?i)aribtrary|commericial|underalying|construnction|aplications|eliptic|neccessary|refered|"
     "Vaidyanthan|\\bprogramm\\b|responsivnes\\b|\\bspeak in to\\b",
     "a misspelling"},
    {"[^.]\\.\\.(?!\\.)", "two full stops (an ellipsis has three)"},
    {"[a-z]\\.[A-Z][a-z]", "no space after a full stop"},
    {"[a-z] \\.[A-Z]", "a space before a full stop"},
    {"\\bSeries\\d+\\b|\\bEditing [A-Z]\\w+\\b|MarkToolEditor", "an object name"},
};

// The texts a user reads in Window and its children, each with where it stands.
class TTextScan {
public:
  void Window(const QWidget& W, const std::string& Where) {
    Add(W.windowTitle(), Where + " title");
    Widget(W, Where);
    for (const QWidget* w : W.findChildren<QWidget*>()) Widget(*w, Where);
  }

  // Every text that matches a mistake, with the mistake.
  std::vector<std::string> Mistaken() const {
    std::vector<std::string> found;
    for (const TMistake& m : Mistakes) {
      const QRegularExpression re(m.Pattern);
      EXPECT_TRUE(re.isValid()) << m.Pattern;
      for (const auto& [text, where] : FTexts)
        if (re.match(text).hasMatch())
          found.push_back(std::string(m.What) + ": \"" + text.toStdString() + "\" (" + where + ")");
    }
    return found;
  }

  size_t Count() const { return FTexts.size(); }

private:
  void Add(const QString& Text, const std::string& Where) {
    if (!Text.trimmed().isEmpty()) FTexts.insert({Text, Where});
  }
  void Add(const std::string& Text, const std::string& Where) { Add(QString::fromStdString(Text), Where); }

  void Actions(const QList<QAction*>& List, const std::string& Where) {
    for (const QAction* a : List) {
      Add(a->text(), Where + " menu");
      Add(a->toolTip() == a->text().remove('&') ? QString() : a->toolTip(), Where + " menu hint");
      if (a->menu()) Actions(a->menu()->actions(), Where);
    }
  }

  void Model(const QAbstractItemModel& M, const QModelIndex& Parent, const std::string& Where) {
    for (int r = 0; r < M.rowCount(Parent); ++r)
      for (int c = 0; c < M.columnCount(Parent); ++c) {
        const QModelIndex i = M.index(r, c, Parent);
        Add(M.data(i, Qt::DisplayRole).toString(), Where + " list");
        Add(M.data(i, Qt::ToolTipRole).toString(), Where + " list hint");
        if (c == 0 && M.hasChildren(i)) Model(M, i, Where);
      }
    if (!Parent.isValid())
      for (int c = 0; c < M.columnCount(); ++c)
        Add(M.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), Where + " column header");
  }

  void Chart(TChart& C, const std::string& Where) {
    Add(C.Title().Text, Where + " chart title");
    for (TChartAxis* a : {&C.LeftAxis(), &C.BottomAxis(), &C.RightAxis(), &C.TopAxis()})
      Add(a->Title().Caption, Where + " axis title");
    for (int i = 0; i < C.SeriesCount(); ++i) {
      const TChartSeries* s = C.Series(i);
      if (C.Legend().Visible) Add(SeriesDisplayName(*s, i), Where + " legend");
      Add(s->Title(), Where + " series title");
    }
  }

  void Widget(const QWidget& W, const std::string& Where) {
    Add(W.toolTip(), Where + " hint");
    if (auto* l = qobject_cast<const QLabel*>(&W)) Add(l->text(), Where + " label");
    if (auto* b = qobject_cast<const QAbstractButton*>(&W)) Add(b->text(), Where + " button");
    if (auto* g = qobject_cast<const QGroupBox*>(&W)) Add(g->title(), Where + " group");
    if (auto* t = qobject_cast<const QTabWidget*>(&W))
      for (int i = 0; i < t->count(); ++i) Add(t->tabText(i), Where + " tab");
    if (auto* c = qobject_cast<const QComboBox*>(&W))
      for (int i = 0; i < c->count(); ++i) Add(c->itemText(i), Where + " list item");
    if (auto* e = qobject_cast<const QTextEdit*>(&W)) Add(e->toPlainText(), Where + " text");
    if (auto* v = qobject_cast<const QAbstractItemView*>(&W); v && v->model()) Model(*v->model(), {}, Where);
    if (auto* m = qobject_cast<const QMenuBar*>(&W)) Actions(m->actions(), Where);
    if (auto* b = qobject_cast<const QToolButton*>(&W); b && b->menu()) Actions(b->menu()->actions(), Where);
    if (auto* c = dynamic_cast<TChart*>(const_cast<QWidget*>(&W))) Chart(*c, Where);
  }

  std::set<std::pair<QString, std::string>> FTexts;
};

// The top-level windows shown now, the main window aside.
std::vector<QPointer<QWidget>> OpenWindows(const QWidget& Main) {
  std::vector<QPointer<QWidget>> open;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &Main && w->isVisible() && dynamic_cast<TForm*>(w)) open.emplace_back(w);
  return open;
}

class TWordsTest : public TDemoTest {
protected:
  TTextScan Scan;

  // While it lives, a window opened modally is scanned and answers OK.
  TDialogSeamsScope ScanningModals() {
    TDialogSeams seams = DialogSeams();
    seams.ShowModal = [this](TForm& F) {
      F.resize(F.sizeHint());
      Scan.Window(F, F.ClassName());
      return static_cast<int>(mrOk);
    };
    return TDialogSeamsScope(std::move(seams));
  }

  // Clicks Button and scans what it opens, modal or not; windows it left open are closed.
  void OpenFrom(QAbstractButton& Button, const QWidget& Main, const std::string& Where) {
    Button.click();
    QApplication::processEvents();
    for (QPointer<QWidget>& w : OpenWindows(Main)) {
      if (!w) continue;
      Scan.Window(*w, Where + " > " + Button.text().toStdString());
      w->close();
    }
    QApplication::processEvents();
  }
};

// Buttons of a demo's tool bar that open a window of the library (the others start work: reading a
// file, recomputing, resetting a trigger).
bool OpensAWindow(const QToolButton& B) {
  static const std::set<QString> names = {"SpectrumEditButton", "ChartEditButton",     "MarkToolButton",
                                          "GeneratorButton",    "FilterEditButton",    "SignalChartButton",
                                          "BispectrumButton",   "SpectrumChartButton"};
  return names.count(B.objectName()) != 0;
}

}  // namespace

TEST_F(TWordsTest, NoWindowShowsAMisspellingAWrongUnitOrAnObjectName) {
  const TFakeSoundScope sound;
  const TDialogSeamsScope modals = ScanningModals();
  TfrmMain& main = MakeMain();
  main.resize(1000, 700);
  main.show();
  Scan.Window(main, "main window");
  for (int node = 0; node < main.NodeCount(); ++node) {
    if (!main.NodeInfo(node) || !main.NodeInfo(node)->FormClass) continue;
    main.SelectNode(node);
    QPointer<TForm> window = main.DemoWindow();
    ASSERT_NE(window, nullptr);
    const std::string where = main.TreeView1->currentItem()->text(0).toStdString();
    // The function and component lists name routines and classes as code calls them.
    if (where == "Function list" || where == "Component list") continue;
    Scan.Window(*window, where);
    if (auto* demo = dynamic_cast<TDemoForm*>(window.data()))
      for (QToolButton* b : demo->BottomPanel->findChildren<QToolButton*>())
        if (b->isVisibleTo(demo) && OpensAWindow(*b)) OpenFrom(*b, main, where);
  }
  main.SelectNode(0);

  // The editor windows of the library, also those no demo opens, with every page built.
  for (const char* name : {"TSpectrumAnaForm", "TCrossSpectrumAnaForm", "TBiSpectrumAnaForm", "TFIRDesignForm",
                           "TSignalGenForm", "TSpectrumMarkToolEditor", "TSignalMarkToolEditor",
                           "TAxisScaleToolEditor", "TSignalDiscreteSeriesEditor"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FormClassRegistered(name));
    std::unique_ptr<TForm> form(CreateForm(name, nullptr));
    Scan.Window(*form, name);
  }
  TZundraFloatEdit edit(nullptr);
  TZundraStepEditForm steps(nullptr);
  Scan.Window(steps, "number properties");
  TQuorbelEditForm values(nullptr);
  Scan.Window(values, "value window");
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  chart->Title().Text = "Frequency spectrum";
  (new TFastLineSeries(&owner))->SetParentChart(chart);
  TChartEditorForm chartEditor(nullptr, chart);
  chartEditor.SetCaption(ChartEditorCaption(*chart));
  Scan.Window(chartEditor, "chart editor");

  EXPECT_GT(Scan.Count(), 500u);  // the scan reached the windows' texts
  EXPECT_EQ(Scan.Mistaken(), std::vector<std::string>{});
}
