// Words on screen: every text a user reads in the program (window titles, labels, buttons, list
// items, hints, descriptions, tree captions, chart titles and series names) is scanned for a list of
// misspellings, wrong units, bad punctuation and object names that once stood there. The scan covers
// the main window, every window of the demo tree with the windows its buttons open, and every editor
// window of the library; the marks a chart draws are read as drawn. Checks of the windows: a tool-bar
// label names its value with a colon, a description names the controls as they read, normalized
// band edges carry no "[Hz]". The library's header comments are read for misspelt words too.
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
#include "components/CrossSpectrumAnalyzer.h"
#include "components/SignalGenerator.h"
#include "demo/CoherenceTest.h"
#include "demo/DemoForm.h"
#include "demo/GeneratorDemo.h"
#include "demo/PeakInterpolate.h"
#include "platform/chart/ChartEditor.h"
#include "platform/chart/Series.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>

namespace {

// The mistakes, each with what is wrong; a mistake with Where applies to the texts whose place
// holds that word only.
struct TMistake {
  const char* Pattern;
  const char* What;
  const char* Where = nullptr;
};
// Misspelt words: looked for on screen and in the comments of the library's headers.
const TMistake Misspellings[] = {
    {"(?i)\\bformating\\b|\\bformated\\b", "formatting / formatted"},
    {"(?i)usefull\\b", "useful"},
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
    {"(?i)aribtrary|commericial|underalying|construnction|aplications|eliptic|neccessary|refered|"
     "Vaidyanthan|\\bprogramm\\b|responsivnes\\b|\\bspeak in to\\b|comming|transformes\\b|\\bderivate\\b|"
     "coherernce",
     "a misspelling"},
    {"\\bspectrums\\b", "spectra"},
    {"(?i)\\bthis tests\\b", "these tests"},
};
// What else a window must not show.
const TMistake ScreenMistakes[] = {
    {"(?i)\\bobserver what\\b", "observe"},
    {"(?i)\\b11025 kHz\\b", "11025 Hz"},
    {"\\d(k|M)?Hz\\b|\\d(dB|MB)\\b|Khz", "a unit without its space, or \"Khz\""},
    {"\\bYuleWalker\\b|Yulle", "Yule-Walker"},
    {"\\bFlatTop\\b", "Flat top"},
    {"BlackmanHarris|BlackmanExact|CosineTappered", "window names in words"},
    {"\\bBartlet\\b", "Bartlett"},
    {"\\bFir\\b|\\bIir\\b", "FIR / IIR"},
    {"\\bParksMcClellan\\b|\\bTransferFunction\\b", "words run together"},
    {"\\bRaise:", "Rise (a pulse's rising edge)"},
    {"Mark mode edit box", "the Mark mode list is a list"},
    {"\\bKaiser in Chebyshev\\b|\\bthe width the\\b", "a word missing or wrong"},
    {"in radians \\(as fractions", "fractions of the sampling frequency are not radians"},
    {"Exponential Infinite", "Exponential infinite, as Linear infinite"},
    {"^0\\d", "a leading zero"},
    {"\\((dB|Hz|s|%)\\):", "a unit in round brackets (the windows write [dB])"},
    {"[A-Za-z]  [a-z]", "two blanks between words"},
    {"\\)[A-Z]", "no space after a bracket"},
    {"(^|[=\\s(])-[\\d.]", "a hyphen for a minus sign (the axes write \u2212)", "marks"},
    {"[^.]\\.\\.(?!\\.)", "two full stops (an ellipsis has three)"},
    {"[a-z]\\.[A-Z][a-z]", "no space after a full stop"},
    {"[a-z] \\.[A-Z]", "a space before a full stop"},
    {"(?i)\\bseries\\d+\\b|\\bEditing [A-Z]\\w+\\b|MarkToolEditor", "an object name"},
    {"\\bhilbert\\b", "Hilbert, a name"},
    {"\\bRandGauss\\b|\\bRandUniform\\b", "words, not a function's name"},
};

// The texts a user reads in Window and its children, each with where it stands.
class TTextScan {
public:
  void Window(const QWidget& W, const std::string& Where) {
    Add(W.windowTitle(), Where + " title");
    Widget(W, Where);
    for (const QWidget* w : W.findChildren<QWidget*>()) Widget(*w, Where);
    ToolBarLabels(W, Where);
    NamedControls(W, Where);
    NormalizedUnits(W, Where);
  }

  // Every text that matches a mistake, with the mistake, and what the windows' checks found.
  std::vector<std::string> Mistaken() const {
    std::vector<std::string> found = FFound;
    for (const auto& list : {std::span<const TMistake>(Misspellings), std::span<const TMistake>(ScreenMistakes)})
      for (const TMistake& m : list) {
        const QRegularExpression re(m.Pattern);
        EXPECT_TRUE(re.isValid()) << m.Pattern;
        for (const auto& [text, where] : FTexts)
          if ((!m.Where || where.find(m.Where) != std::string::npos) && re.match(text).hasMatch())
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
    C.ToImage();  // the texts of a drawing: axis titles, marks and point labels as drawn
    Add(C.Title().Text, Where + " chart title");
    for (TChartAxis* a : {&C.LeftAxis(), &C.BottomAxis(), &C.RightAxis(), &C.TopAxis()}) {
      Add(a->Title().Caption, Where + " axis title");
      for (const TChartAxis::TPointLabel& label : a->PointLabels()) Add(label.Text, Where + " point label of marks");
    }
    for (int i = 0; i < C.SeriesCount(); ++i) {
      TChartSeries* s = C.Series(i);
      if (C.Legend().Visible) Add(SeriesDisplayName(*s, i), Where + " legend");
      Add(s->Title(), Where + " series title");
      if (s->Marks().Visible)
        for (int k = 0; k < std::min(s->Count(), 20); ++k) Add(s->MarkText(k), Where + " marks");
    }
  }

  // A label of a tool bar that names the list or edit after it ends with a colon ("Data:"), or with
  // the relation the value is compared by ("Trigger, if >=").
  void ToolBarLabels(const QWidget& W, const std::string& Where) {
    for (const QBoxLayout* row : W.findChildren<QBoxLayout*>())
      for (int i = 0; i + 1 < row->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(row->itemAt(i)->widget());
        QWidget* next = row->itemAt(i + 1)->widget();
        if (label && (qobject_cast<QComboBox*>(next) || qobject_cast<QLineEdit*>(next)) &&
            !label->text().endsWith(':') && !label->text().endsWith('='))
          FFound.push_back("a label without its colon: \"" + label->text().toStdString() + "\" (" + Where + ")");
      }
  }

  // A description that sends the user to "the X button" ("box", "list") names a control of the window
  // as it reads; the editor windows' "Update" is not the demo's.
  void NamedControls(const QWidget& W, const std::string& Where) {
    std::set<QString> names = {"update"};
    for (const QAbstractButton* b : W.findChildren<QAbstractButton*>()) names.insert(b->text().remove('&').toLower());
    for (const QLabel* l : W.findChildren<QLabel*>()) names.insert(l->text().remove(':').trimmed().toLower());
    const QRegularExpression named("\\bthe ([A-Z][\\w ]*?) (button|box|list)\\b");
    for (const QTextEdit* t : W.findChildren<QTextEdit*>())
      for (auto m = named.globalMatch(t->toPlainText()); m.hasNext();) {
        const QRegularExpressionMatch match = m.next();
        if (!names.count(match.captured(1).toLower()))
          FFound.push_back("no control reads \"" + match.captured(1).toStdString() + "\": \"" +
                           match.captured(0).toStdString() + "\" (" + Where + ")");
      }
  }

  // Band edges that the window says are normalized carry no "[Hz]".
  void NormalizedUnits(const QWidget& W, const std::string& Where) {
    for (const QGroupBox* g : W.findChildren<QGroupBox*>()) {
      bool normalized = false;
      for (const QCheckBox* c : g->findChildren<QCheckBox*>())
        normalized = normalized || (c->text().contains("normalized") && c->isChecked());
      for (const QLabel* l : g->findChildren<QLabel*>())
        if (normalized && l->text() == "[Hz]" && !l->isHidden())
          FFound.push_back("\"[Hz]\" beside normalized frequencies (" + Where + ")");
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
    if (auto* e = qobject_cast<const QLineEdit*>(&W)) Add(e->text(), Where + " edit");
    if (auto* v = qobject_cast<const QAbstractItemView*>(&W); v && v->model()) Model(*v->model(), {}, Where);
    if (auto* m = qobject_cast<const QMenuBar*>(&W)) Actions(m->actions(), Where);
    if (auto* b = qobject_cast<const QToolButton*>(&W); b && b->menu()) Actions(b->menu()->actions(), Where);
    if (auto* c = dynamic_cast<TChart*>(const_cast<QWidget*>(&W))) Chart(*c, Where);
  }

  std::set<std::pair<QString, std::string>> FTexts;
  std::vector<std::string> FFound;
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
    // What shows only after a choice: a marked peak of negative phase (its mark reads "P=" and the
    // phase), the coherence view's title, the pulse's parameters in the generator window.
    if (auto* peaks = dynamic_cast<TPeakInterpolateForm*>(window.data())) peaks->PhaseEdit->SetPosition(-100);
    if (auto* cross = dynamic_cast<TCoherenceTestForm*>(window.data())) cross->SpectrumBox->setCurrentIndex(ctCoherence);
    if (auto* generator = dynamic_cast<TGeneratorDemoForm*>(window.data()))
      generator->SignalGenerator1->Sounds()->SetTemplateIndex(3);  // "Pulses"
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
  for (const std::string& mistake : Scan.Mistaken()) ADD_FAILURE() << mistake;  // each in full
}

// The comments of the library's headers are read as its documentation: no misspelt word, quotes of
// published texts aside (a name kept as it was published is quoted as it stands).
TEST(WordsInTheLibrary, HeaderCommentsHaveNoMisspeltWord) {
  namespace fs = std::filesystem;
  const fs::path root = (fs::path(ZUNDRA_TEST_DATA) / ".." / ".." / "..").lexically_normal();
  ASSERT_TRUE(fs::exists(root / "components" / "SignalFilter.h"));
  const QRegularExpression quoted("\"[^\"]*\"");
  std::vector<QRegularExpression> misspelt;
  for (const TMistake& m : Misspellings) misspelt.emplace_back(m.Pattern);
  std::vector<std::string> found;
  int headers = 0;
  for (const char* folder : {"core", "componentbase", "routines", "components", "charting", "platform", "demo", "design"})
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".h") continue;
      ++headers;
      std::ifstream file(entry.path());
      int number = 0;
      for (std::string line; std::getline(file, line);) {
        ++number;
        const size_t slashes = line.find("//");
        if (slashes == std::string::npos) continue;
        const QString comment = QString::fromStdString(line.substr(slashes)).remove(quoted);
        for (size_t i = 0; i < misspelt.size(); ++i)
          if (misspelt[i].match(comment).hasMatch())
            found.push_back(std::string(Misspellings[i].What) + ": " + entry.path().filename().string() + ":" +
                            std::to_string(number) + " " + line.substr(slashes));
      }
    }
  EXPECT_GT(headers, 100);
  EXPECT_EQ(found, std::vector<std::string>{});
}
