// The main window: the demo tree from its list, navigation, demo windows by class name, the
// source viewer with its demo folder, the link label and closing.
#include "tests/demo/DemoTestSupport.h"

#include "demo/GeneratorDemo.h"
#include "demo/IntroPages.h"
#include "components/SignalGenerator.h"
#include "components/WavorasDialogs.h"
#include "platform/vcl/Settings.h"
#include "tests/support/GuiTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace {

// One expected row of the demo tree: Depth is the nesting level (0 for a group or page, 1 for a
// demo under it), Caption the node's text, ClassName the demo window class opened by name, and
// UnitName the source unit's base name, empty on every depth 0 row.
struct TTreeRow {
  int Depth;
  const char* Caption;
  const char* ClassName;
  const char* UnitName;
};

// The demo tree as the program's documentation lists it.
const TTreeRow TreeRows[] = {
    {0, "Introduction", "TIntroduction", ""},
    {0, "Spectral analysis", "TIntroSpectralForm", ""},
    {1, "Windows", "TWindowsDemoForm", "WindowsDemo"},
    {1, "Cross-spectrum", "TCoherenceTestForm", "CoherenceTest"},
    {1, "Spectrum estimation", "TAutoregressDemoForm", "AutoregressDemo"},
    {1, "Chirp-Z-transform", "TCZTDemoForm", "CZTDemo"},
    {1, "Signal browsing", "TBrowseDemoForm", "BrowseDemo"},
    {1, "Energy of bands", "TFrequencyBandsForm", "FrequencyBands"},
    {1, "Cepstral analysis", "TCepstrumDemoForm", "CepstrumDemo"},
    {0, "Spectrum peak analysis", "TIntroPeakSpectralForm", ""},
    {1, "Peak marking", "TPeakMarkingBasicForm", "PeakMarkingBasic"},
    {1, "Peak formatting", "TPeakMarkingFormatingForm", "PeakMarkingFormating"},
    {1, "Peak filtering", "TPeakFilteringForm", "PeakFiltering"},
    {1, "Peak interpolation", "TPeakInterpolateForm", "PeakInterpolate"},
    {1, "Order tracking", "TPeakMarkingOrderForm", "PeakMarkingOrder"},
    {1, "Amplt ratios", "TAmpltRatiosForm", "AmpltRatios"},
    {0, "Higher order spectral analysis", "TIntroHigherSpectralForm", ""},
    {1, "Bicoherence", "TBispectrumTestForm", "BispectrumTest"},
    {1, "Bicoherence surface", "TBispectrumSurfaceForm", "BispectrumSurface"},
    {1, "Bicoherence grid", "TBispectrumGridForm", "BispectrumColorGrid"},
    {1, "Bicoherence test", "TBicoherenceTestForm", "BicoherenceTest"},
    {0, "Signal processing", "TIntroSignalForm", ""},
    {1, "Window based filters", "TWindowFiltersForm", "WindowFilters"},
    {1, "Parks McClellan", "TOptimalFiltersForm", "OptimalFilters"},
    {1, "IIR filters", "TIirFilteringForm", "IIRFiltering"},
    {1, "Pole-Zero", "TIirZerosForm", "IIRZeros"},
    {1, "Group delay", "TIirGroupDelayForm", "IirGroupDelay"},
    {1, "Zoom-spectrum", "TDemodulatorForm", "Demodulator"},
    {1, "Envelope detection", "TEnvelopeDemoForm", "EnvelopeDemo"},
    {1, "Integration/Differentiation", "TDifferentiatorForm", "Differentiator"},
    {1, "Phase shifters", "TPhaseShifterForm", "PhaseShifter"},
    {1, "Savitzky-Golay filter", "TSavGolayDemoForm", "SavGolayDemo"},
    {1, "Median filter", "TMedianDemoForm", "MedianDemo"},
    {1, "Decimation/interpolation", "TInterpolateDecimateForm", "InterpolateDecimate"},
    {1, "Signal generator", "TGeneratorDemoForm", "GeneratorDemo"},
    {1, "Discrete series", "TDiscreteSeriesDemoForm", "DiscreteSeriesDemo"},
    {1, "Phase demo", "TPhaseDemoForm", "PhaseDemo"},
    {1, "Filter editor", "TFiltersDemoForm", "FiltersDemo"},
    {0, "Playback and Recording", "TIntroPlaybackForm", ""},
    {1, "Monitor playback", "TPlaybackDemoForm", "PlaybackDemo"},
    {1, "Monitor recording", "TMonitorDemoForm", "MonitorDemo"},
    {1, "Recording trigger", "TTriggerDemoForm", "TriggerDemo"},
    {1, "Cross spectrum", "TOnLineCoherenceForm", "OnLineCoherence"},
    {1, "Bicoherence", "TOnLineBicoherenceForm", "OnLineBicoherence"},
    {1, "Phase scope", "TPhaseScopeForm", "PhaseScope"},
    {1, "Lissajous", "TLissajousScopeForm", "LissajousScope"},
    {0, "Design", "TIntroDesignForm", ""},
    {0, "Performance", "TIntroPerformanceForm", ""},
    {0, "Function list", "TIntroFunList", ""},
    {0, "Component list", "TIntroCompListForm", ""},
};
// Both the parsed list and the window's node count must equal this, so a node added to the demo
// list needs a row here at the same position.
constexpr int RowCount = static_cast<int>(std::size(TreeRows));

// Counts ancestors by walking parent() until it is null; a top-level QTreeWidget item has no
// parent, so it gives 0, and "Windows" under "Spectral analysis" gives 1.
int Depth(const QTreeWidgetItem* Item) {
  int d = 0;
  for (const QTreeWidgetItem* p = Item->parent(); p; p = p->parent()) ++d;
  return d;
}

// Linear search that returns the first row with this caption, or -1 when none matches.
// "Bicoherence" appears twice, so it would give the higher-order group's row; the tests look up
// captions that occur only once.
int RowOf(const char* Caption) {
  for (int i = 0; i < RowCount; ++i)
    if (std::string(TreeRows[i].Caption) == Caption) return i;
  return -1;
}

// The source page stays in the tab widget and only its tab is hidden or shown, so visibility is
// read from the tab at that page's index rather than from the page widget.
bool SourceTabVisible(const TfrmMain& M) { return M.PageControl1->isTabVisible(M.PageControl1->indexOf(M.TabSource)); }

// The tests below load the unit into the viewer by switching to this page; they switch to TabForm
// and back to make it load again.
void ShowSourceTab(TfrmMain& M) { M.PageControl1->setCurrentWidget(M.TabSource); }

// A folder of demo sources: the program's source and one unit with CR LF line breaks.
const char* const UnitText =
    "// Windows\r\n/* shows\r\n   windows */\r\nint Count = 0;\r\nClass k;\r\nauto Url = \"http://x/*y*/\"; int n;\r\n";

// Builds Root/sources holding Sigdemo.cpp, whose presence makes a folder count as the demo folder,
// plus the unit file unless UnitFile is null. create_directories does not fail on an existing
// folder, so repeated calls in one test are harmless.
std::string MakeSourceFolder(const std::string& Root, const char* UnitFile = "WindowsDemo.cpp") {
  const std::string folder = Root + "/sources";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/Sigdemo.cpp", "int main() {}\n");
  if (UnitFile) WriteFile(folder + "/" + UnitFile, UnitText);
  return folder;
}

// Opens DemoKey with creation allowed, then stores the folder under DemoPathValue; the ASSERT
// returns from this helper on failure, and the test goes on.
void StoreDemoPath(const std::string& Folder) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(DemoKey, true));
  reg.WriteString(DemoPathValue, Folder);
}

// Opens read-only, so a missing key gives false instead of being created; the && skips ValueExists
// when the key cannot be opened.
bool StoredValueExists(const char* Name) {
  TRegistry reg;
  return reg.OpenKeyReadOnly(DemoKey) && reg.ValueExists(Name);
}

// QTextCursor::charFormat reports the character before the cursor, so the cursor goes to Position
// + 1: Position 0 puts it at 1 and reads the first character. The const_cast is there only because
// the cursor's constructor takes a non-const document; the cursor only reads.
QTextCharFormat FormatAt(const QTextDocument& Doc, int Position) {
  QTextCursor c(const_cast<QTextDocument*>(&Doc));
  c.setPosition(Position + 1);  // the format of the character before the cursor
  return c.charFormat();
}

}  // namespace

using MainWindowTest = TDemoTest;

// Before the window is shown there is no selection and no demo window; only the first group
// (Introduction) starts expanded, while "Spectrum peak analysis" at index 9 starts collapsed.
TEST_F(MainWindowTest, StartsWithTheNoticeTheTreeAndNoSelection) {
  TfrmMain& m = MakeMain();
  EXPECT_EQ(Messages, std::vector<std::string>{StartupNotice});
  EXPECT_EQ(m.Caption(), "Halcyra: DSP for Quorbel");
  EXPECT_EQ(m.SelectedIndex(), -1);
  EXPECT_EQ(m.DemoWindow(), nullptr);
  EXPECT_EQ(m.PageControl1->currentWidget(), m.TabForm);
  EXPECT_TRUE(m.Node(0)->isExpanded());
  EXPECT_FALSE(m.Node(9)->isExpanded());
  EXPECT_TRUE(m.Memo1->isHidden());
  EXPECT_EQ(m.Label2->text().toStdString(), QuorbelMotto);
  EXPECT_EQ(m.TreeView1->palette().color(QPalette::Base), QColor(255, 255, 213));
  EXPECT_EQ(m.Panel2->height(), 81);
  EXPECT_EQ(m.Panel1->height(), 31);
}

// Checks the parser and the window against the same table: each parsed line's four fields, then
// the node's text and its depth counted from its parents.
TEST_F(MainWindowTest, TreeHoldsEveryLineOfTheList) {
  const std::vector<TDemoLine> lines = ParseDemoList(DemoListLines());
  ASSERT_EQ(static_cast<int>(lines.size()), RowCount);
  TfrmMain& m = MakeMain();
  ASSERT_EQ(m.NodeCount(), RowCount);
  for (int i = 0; i < RowCount; ++i) {
    const TTreeRow& r = TreeRows[i];
    SCOPED_TRACE(r.Caption);
    EXPECT_EQ(lines[i].Depth, r.Depth);
    EXPECT_EQ(lines[i].Caption, r.Caption);
    EXPECT_EQ(lines[i].ClassName, r.ClassName);
    EXPECT_EQ(lines[i].UnitName, r.UnitName);
    EXPECT_EQ(m.Node(i)->text(0).toStdString(), r.Caption);
    EXPECT_EQ(Depth(m.Node(i)), r.Depth);
    // A class not registered yet (its demo is not built) gives a node that opens nothing.
    const TExampleInfo* info = m.NodeInfo(i);
    // Every node has an info record, even one whose class is not registered.
    ASSERT_NE(info, nullptr);
    const bool registered = FormClassRegistered(r.ClassName);
    // FormClass is set exactly when the class is registered, and the unit name is kept only then,
    // so an unbuilt demo shows no source tab.
    EXPECT_EQ(static_cast<bool>(info->FormClass), registered);
    EXPECT_EQ(info->UnitName, registered ? r.UnitName : "");
    // Top-level pages must always open something, so an unregistered depth 0 class fails here.
    if (r.Depth == 0) {
      EXPECT_TRUE(registered) << "introduction pages are all registered";
    }
  }
}

// Six input lines give five records because the empty line is dropped; that makes "  Deep;TDeep"
// lines[3] with depth 2 after the tab-indented depth 1 line. Leading spaces or a tab set the
// depth, and "Plain" without ";" keeps its whole text as caption with HasRecord false.
TEST(DemoListTest, SplitsLinesIntoDepthCaptionClassAndUnit) {
  const std::vector<TDemoLine> lines =
      ParseDemoList({"Top;TTop", " Child;TChild;ChildUnit", "\tTabbed;TTab;U;extra", "", "  Deep;TDeep", "Plain"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].Depth, 1);
  EXPECT_EQ(lines[1].UnitName, "ChildUnit");
  EXPECT_EQ(lines[2].Depth, 1);
  EXPECT_EQ(lines[2].UnitName, "U;extra");  // split at the first ";" only
  EXPECT_EQ(lines[3].Depth, 2);
  EXPECT_EQ(lines[3].UnitName, "");
  EXPECT_FALSE(lines[4].HasRecord);
  EXPECT_EQ(lines[4].Caption, "Plain");
  ExpectRaise([] { ParseDemoList({"Top;T", "  Too deep;T"}); }, "Invalid level of line 2 of the demo list");
  ExpectRaise([] { ParseDemoList({" Child first;T"}); }, "Invalid level of line 1 of the demo list");
}

// Showing the window gives the tree focus, which selects node 0; its page is put into TabForm and
// owned by the main window, and Help stays disabled.
TEST_F(MainWindowTest, FocusSelectsTheFirstNodeWhichShowsTheIntroduction) {
  TfrmMain& m = MakeMain();
  m.show();
  EXPECT_EQ(m.SelectedIndex(), 0);
  auto* page = dynamic_cast<TIntroduction*>(m.DemoWindow());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), m.TabForm);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->Owner(), &m);
  EXPECT_EQ(m.Label1->text(), "Introduction");
  EXPECT_EQ(m.StatusBar1->currentMessage(), "Introduction");
  EXPECT_FALSE(m.btnHelp->isEnabled());
}

// Previous is disabled at the first node and Next at the last one.
TEST_F(MainWindowTest, PreviousAndNextWalkTheListAcrossGroups) {
  TfrmMain& m = MakeMain();
  m.show();
  EXPECT_FALSE(m.btnPrevious->isEnabled());
  EXPECT_TRUE(m.btnNext->isEnabled());
  QTest::mouseClick(m.btnNext, Qt::LeftButton);
  EXPECT_EQ(m.SelectedIndex(), 1);
  EXPECT_EQ(m.Label1->text(), "Spectral analysis");

  // ">" from the last child of a group goes to the next group's page, which opens.
  m.SelectNode(RowOf("Cepstral analysis"));
  // Next follows the flat list order, not siblings: from "Cepstral analysis", the last child of
  // its group, it reaches the next group's page, which opens a window.
  QTest::mouseClick(m.btnNext, Qt::LeftButton);
  EXPECT_EQ(m.SelectedIndex(), RowOf("Spectrum peak analysis"));
  EXPECT_NE(dynamic_cast<TIntroPeakSpectralForm*>(m.DemoWindow()), nullptr);
  QTest::mouseClick(m.btnPrevious, Qt::LeftButton);
  EXPECT_EQ(m.SelectedIndex(), RowOf("Cepstral analysis"));
  // Going back into a collapsed group expands it, so the selected child is visible.
  EXPECT_TRUE(m.Node(m.SelectedIndex())->parent()->isExpanded());

  m.SelectNode(RowCount - 1);
  EXPECT_FALSE(m.btnNext->isEnabled());
  EXPECT_TRUE(m.btnPrevious->isEnabled());
  EXPECT_NE(dynamic_cast<TIntroCompListForm*>(m.DemoWindow()), nullptr);
  QTest::mouseClick(m.btnPrevious, Qt::LeftButton);
  EXPECT_EQ(m.SelectedIndex(), RowCount - 2);
}

// Selecting another node destroys the previous demo window (the QPointer goes null), and TabForm
// keeps exactly one direct TForm child.
TEST_F(MainWindowTest, OneDemoWindowAtATime) {
  TfrmMain& m = MakeMain();
  m.show();
  QPointer<TForm> first = m.DemoWindow();
  m.SelectNode(RowOf("Design"));
  EXPECT_TRUE(first.isNull());
  EXPECT_NE(dynamic_cast<TIntroDesignForm*>(m.DemoWindow()), nullptr);
  EXPECT_EQ(m.TabForm->findChildren<TForm*>(Qt::FindDirectChildrenOnly).size(), 1);
  // Help stays disabled whatever is shown next.
  m.SelectNode(RowOf("Performance"));
  EXPECT_FALSE(m.btnHelp->isEnabled());
}

TEST_F(MainWindowTest, NodeWithoutWindowClassOpensNothing) {
  // Looks for the first row whose class is not registered; since every depth 0 class is
  // registered, any row found is a demo under a group.
  int row = 0;
  while (row < RowCount && FormClassRegistered(TreeRows[row].ClassName)) ++row;
  if (row == RowCount) GTEST_SKIP() << "every demo is built";
  TfrmMain& m = MakeMain();
  m.show();
  m.SelectNode(row);
  // Opening such a node still closes the previous window; the label shows its caption and no
  // source tab appears.
  EXPECT_EQ(m.DemoWindow(), nullptr);  // the introduction is closed, nothing opens
  EXPECT_EQ(m.Label1->text().toStdString(), TreeRows[row].Caption);
  EXPECT_FALSE(SourceTabVisible(m));
}

TEST_F(MainWindowTest, SourceTabOnlyForNodesWithAUnit) {
  // The stub registers a window class for the "Windows" row so it opens without its real demo; the
  // scope ends the registration.
  TStubFormScope stub("TWindowsDemoForm");
  TfrmMain& m = MakeMain();
  m.show();
  EXPECT_FALSE(SourceTabVisible(m));
  m.SelectNode(RowOf("Windows"));
  EXPECT_NE(m.DemoWindow(), nullptr);
  EXPECT_TRUE(SourceTabVisible(m));
  ShowSourceTab(m);
  EXPECT_EQ(m.PageControl1->currentWidget(), m.TabSource);
  // Choosing another node returns to "Example".
  m.SelectNode(RowOf("Spectral analysis"));
  // Selecting another node goes back to the example page and hides the source tab, since "Spectral
  // analysis" has no unit.
  EXPECT_EQ(m.PageControl1->currentWidget(), m.TabForm);
  EXPECT_FALSE(SourceTabVisible(m));
}

TEST_F(MainWindowTest, SourceViewerShowsTheUnitHighlighted) {
  TStubFormScope stub("TWindowsDemoForm");
  StoreDemoPath(MakeSourceFolder(Folder()));
  TfrmMain& m = MakeMain();
  m.show();
  m.SelectNode(RowOf("Windows"));
  ShowSourceTab(m);
  ASSERT_NE(m.SourceViewer(), nullptr);
  EXPECT_FALSE(m.btnConfig->isVisible());
  EXPECT_EQ(m.ViewerUnit(), "WindowsDemo");
  EXPECT_TRUE(m.SourceViewer()->isReadOnly());
  EXPECT_EQ(m.SourceViewer()->lineWrapMode(), QTextEdit::NoWrap);
  const QTextDocument& doc = *m.SourceViewer()->document();
  // The CR LF breaks of UnitText come out as single "\n" in the viewer.
  ASSERT_EQ(doc.toPlainText(),
            "// Windows\n/* shows\n   windows */\nint Count = 0;\nClass k;\nauto Url = \"http://x/*y*/\"; int n;\n");
  // Positions behind three CR LF line breaks still hit their words.
  const int intAt = static_cast<int>(doc.toPlainText().indexOf("int"));
  // The keyword "int" is bold over exactly its three characters; the character after it is not.
  EXPECT_TRUE(FormatAt(doc, intAt).font().bold());
  EXPECT_TRUE(FormatAt(doc, intAt + 2).font().bold());
  EXPECT_FALSE(FormatAt(doc, intAt + 3).font().bold());
  EXPECT_FALSE(FormatAt(doc, intAt - 1).font().italic());
  // "Class" is not bold: the capital letter makes it an identifier, not a keyword.
  EXPECT_FALSE(FormatAt(doc, static_cast<int>(doc.toPlainText().indexOf("Class"))).font().bold());
  const QTextCharFormat comment = FormatAt(doc, static_cast<int>(doc.toPlainText().indexOf("windows */")));
  EXPECT_TRUE(comment.font().italic());
  EXPECT_EQ(comment.foreground().color(), QColor(0, 0, 128));
  // A web address in a string is a literal, and the keyword behind it is still bold.
  const int url = static_cast<int>(doc.toPlainText().indexOf("//x"));
  EXPECT_FALSE(FormatAt(doc, url).font().italic());
  EXPECT_EQ(FormatAt(doc, url).foreground().color(), QColor(0, 110, 0));
  EXPECT_TRUE(FormatAt(doc, static_cast<int>(doc.toPlainText().lastIndexOf("int"))).font().bold());
  m.resize(900, 500);
  QApplication::processEvents();  // the viewer shows once the event loop runs
  SaveTestPicture(m.grab().toImage(), "demo_source.png");

  // The same unit again: no reload.
  QTextEdit* viewer = m.SourceViewer();
  m.PageControl1->setCurrentWidget(m.TabForm);
  ShowSourceTab(m);
  EXPECT_EQ(m.SourceViewer(), viewer);
  EXPECT_TRUE(Messages.size() == 1);
}

TEST_F(MainWindowTest, StaleDemoPathLosesOnlyItsValue) {
  TStubFormScope stub("TWindowsDemoForm");
  // A stored folder without Sigdemo.cpp counts as stale.
  StoreDemoPath(Folder());  // no Sigdemo.cpp there
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(DemoKey, false));
    reg.WriteString("Other", "kept");
  }
  TfrmMain& m = MakeMain();
  m.show();
  m.SelectNode(RowOf("Windows"));
  ShowSourceTab(m);
  // Only DemoPathValue is removed; other values under DemoKey, like "Other", stay. The Configure
  // button appears and no viewer is made.
  EXPECT_FALSE(StoredValueExists(DemoPathValue));
  EXPECT_TRUE(StoredValueExists("Other"));
  EXPECT_TRUE(m.btnConfig->isVisible());
  EXPECT_EQ(m.SourceViewer(), nullptr);
}

TEST_F(MainWindowTest, DemoFolderFallsBackToTheCandidates) {
  TStubFormScope stub("TWindowsDemoForm");
  // The unit file is written in lower case but still loads below, so the unit name is matched
  // regardless of letter case.
  const std::string sources = MakeSourceFolder(Folder(), "windowsdemo.cpp");  // letter case differs
  TfrmMain& m = MakeMain();
  EXPECT_EQ(m.DemoFolder(), "");
  // With no stored path the folder stays empty; the first candidate lacks Sigdemo.cpp, so the
  // second one is chosen.
  m.SourceFolderCandidates = {Folder(), sources};
  EXPECT_EQ(m.DemoFolder(), sources);
  m.show();
  m.SelectNode(RowOf("Windows"));
  ShowSourceTab(m);
  ASSERT_NE(m.SourceViewer(), nullptr);
  EXPECT_TRUE(m.SourceViewer()->toPlainText().startsWith("// Windows"));
  EXPECT_FALSE(m.btnConfig->isVisible());
}

TEST_F(MainWindowTest, ConfigureStoresTheFolderAndShowsTheSource) {
  TStubFormScope stub("TWindowsDemoForm");
  const std::string sources = MakeSourceFolder(Folder());
  TfrmMain& m = MakeMain();
  m.show();
  m.SelectNode(RowOf("Windows"));
  ShowSourceTab(m);
  ASSERT_TRUE(m.btnConfig->isVisible());
  EXPECT_EQ(m.SourceViewer(), nullptr);

  // Cancelled: nothing stored.
  QTest::mouseClick(m.btnConfig, Qt::LeftButton);
  EXPECT_EQ(FolderCaptions, std::vector<std::string>{"Folder with Quorbel demo source"});
  EXPECT_FALSE(StoredValueExists(DemoPathValue));

  // With an answer the folder is stored under DemoPathValue, becomes DemoFolder, the viewer loads,
  // and the Configure button hides.
  FolderAnswer = sources;
  QTest::mouseClick(m.btnConfig, Qt::LeftButton);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(DemoKey));
  EXPECT_EQ(reg.ReadString(DemoPathValue), sources);
  EXPECT_EQ(m.DemoFolder(), sources);
  EXPECT_NE(m.SourceViewer(), nullptr);
  EXPECT_FALSE(m.btnConfig->isVisible());
}

TEST_F(MainWindowTest, MissingUnitFileIsReportedAndTriedAgain) {
  TStubFormScope stub("TWindowsDemoForm");
  // Passing nullptr leaves out the unit file, so the folder is valid but WindowsDemo.cpp is
  // missing.
  const std::string sources = MakeSourceFolder(Folder(), nullptr);
  StoreDemoPath(sources);
  TfrmMain& m = MakeMain();
  m.show();
  m.SelectNode(RowOf("Windows"));
  ShowSourceTab(m);
  ASSERT_EQ(Messages.size(), 2u);
  // rfind with start 0 finds the text only at position 0, so this checks that the second message
  // begins with the quoted path; the first message is the startup notice.
  EXPECT_EQ(Messages[1].rfind("Cannot open file \"" + sources + "/WindowsDemo.cpp\"", 0), 0u) << Messages[1];
  EXPECT_EQ(m.SourceViewer(), nullptr);
  // ViewerUnit stays empty after the failure, so the next showing of the page tries the file again
  // rather than treating the unit as loaded.
  EXPECT_EQ(m.ViewerUnit(), "");

  WriteFile(sources + "/WindowsDemo.cpp", UnitText);
  m.PageControl1->setCurrentWidget(m.TabForm);
  ShowSourceTab(m);
  EXPECT_NE(m.SourceViewer(), nullptr);
}

TEST_F(MainWindowTest, LinkUnderlinesUnderTheMouse) {
  TfrmMain& m = MakeMain();
  m.show();
  // Sends a synthetic mouse move at local point (2, 2) straight to the widget, with no button
  // held.
  auto move = [](QWidget* W) {
    QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), W->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(W, &e);
  };
  EXPECT_FALSE(m.Label3->font().underline());
  move(m.Label3);
  EXPECT_TRUE(m.Label3->font().underline());
  // The underline goes when the mouse moves over another widget, the banner panel or the tree's
  // viewport, not only when it leaves the label.
  move(m.Panel2);
  EXPECT_FALSE(m.Label3->font().underline());
  move(m.Label3);
  move(m.TreeView1->viewport());
  EXPECT_FALSE(m.Label3->font().underline());
}

// Close hides the window and frees every node's info record, so NodeInfo gives null for each node.
TEST_F(MainWindowTest, CloseReleasesTheRecords) {
  TfrmMain& m = MakeMain();
  m.show();
  QTest::mouseClick(m.btnClose, Qt::LeftButton);
  EXPECT_FALSE(m.isVisible());
  for (int i = 0; i < m.NodeCount(); ++i) EXPECT_EQ(m.NodeInfo(i), nullptr);
}

// Closing the main window ends the program: the editor windows a demo opened (modeless, without a
// parent) close with it, so no window is left open (the application quits on its last window).
TEST_F(MainWindowTest, CloseEndsTheProgramWithTheEditorWindowsOfTheDemo) {
  TfrmMain& m = MakeMain();
  m.show();
  m.SelectNode(RowOf("Signal generator"));
  auto* demo = dynamic_cast<TGeneratorDemoForm*>(m.DemoWindow());
  ASSERT_NE(demo, nullptr);
  // The generator's editor window is modeless and top-level, with no parent to take it down with
  // the demo.
  QTest::mouseClick(demo->findChild<QToolButton*>("GeneratorButton"), Qt::LeftButton);
  QPointer<TForm> editor = demo->SignalGeneratorDialog1->EditorForm();
  ASSERT_FALSE(editor.isNull());
  ASSERT_TRUE(editor->isVisible());
  ASSERT_TRUE(editor->isWindow());
  QTest::mouseClick(m.btnClose, Qt::LeftButton);
  // Windows removed with deleteLater are destroyed only when DeferredDelete events are delivered,
  // so they are flushed here before checking.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(m.isVisible());
  EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "the generator window closes with the main window";
  // No top-level widget may stay visible; the object name in the message tells which one did.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(MainWindowTest, RendersWithAnIntroductionPage) {
  TfrmMain& m = MakeMain();
  m.resize(1000, 640);
  m.show();
  const QImage picture = m.grab().toImage();
  SaveTestPicture(picture, "demo_main.png");
  // Banner colour at the top right, the tree's colour below the last node.
  EXPECT_TRUE(IsColor(picture, 990, 5, FromQColor(QColor(0, 102, 151))));
  EXPECT_TRUE(IsColor(picture, 20, 560, FromQColor(QColor(255, 255, 213))));
  m.SelectNode(RowOf("Function list"));
  SaveTestPicture(m.grab().toImage(), "demo_routines.png");
}

// A caption the tree cuts short shows whole as the node's tooltip; one that fits has none. (The
// tree's least width shows every caption whole; the test narrows it below that by hand.)
TEST_F(MainWindowTest, CutCaptionsShowWholeAsTooltips) {
  TfrmMain& m = MakeMain();
  m.resize(1000, 640);
  m.show();
  // Clearing the minimum width lets the splitter narrow the tree to 110 pixels, below what the
  // longest caption needs.
  m.TreeView1->setMinimumWidth(0);
  m.Splitter1->setSizes({110, 890});
  const int longest = RowOf("Higher order spectral analysis");
  QTreeWidgetItem* cut = m.Node(longest);
  QTreeWidgetItem* whole = m.Node(RowOf("Design"));
  // Lets the splitter and tree lay out before item rectangles are read.
  QApplication::processEvents();
  // At the centre of a node's row, TreeToolTip gives the full caption for the cut "Higher order
  // spectral analysis" and an empty string for "Design", which fits.
  EXPECT_EQ(m.TreeToolTip(m.TreeView1->visualItemRect(cut).center()), cut->text(0));
  EXPECT_EQ(m.TreeToolTip(m.TreeView1->visualItemRect(whole).center()), QString());
}
