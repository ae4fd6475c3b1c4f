#pragma once
// The demo program's main window: a tree of demos on the left, the selected demo's window on the
// "Example" tab and its unit's source on the "Source code" tab, a banner on top and navigation
// buttons below. Demo windows are created by class name from the form-class registry, one at a
// time, owned by this window.
//
// Choices:
// - The demo sources are C++: a unit's source is "<unit>.cpp" and the program's own source
//   "Sigdemo.cpp" marks the demo folder. A unit file is also found when its name differs from the
//   list's in letter case only.
// - The demo folder is "DemoPath" of "\Software\Halcyra" when set, else the first of
//   SourceFolderCandidates that holds "Sigdemo.cpp": the current directory, the program's folder
//   and the source folder the program was built from. A stored folder without "Sigdemo.cpp" is
//   stale: the source viewer deletes that value (and only that value).
// - A node whose class is not registered (its demo is not part of this build) gets a record with
//   no class and no unit: selecting it closes the shown demo and opens nothing, and it has no
//   "Source code" tab.
// - The "Source code" tab shows a demo's whole chain: the unit's source, then the source of each
//   helper unit of DemoWiringUnits that the unit's source or header includes ("#include
//   "demo/<helper>.h""), and of each helper those helpers include in turn, nearest first, each
//   once and under a comment line naming its file. Those helpers make components, charts, tools
//   and the live demos' timer; the other demo units hold window chrome only.
// - A source file that cannot be read leaves no viewer and forgets the remembered unit, so the
//   next visit tries again; the error is shown in a message box.
// - Closing the window ends the program: the demo window goes (and with its dialogs the editor
//   windows they opened), then every other window of the program is closed.
// - The window fires its start-up steps in its constructor; they run guarded, so a failure is
//   shown in a message box and the window is created all the same.

#include "platform/gui/Forms.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The record of a tree node whose line names a class.
struct TExampleInfo {
  TFormFactory FormClass;  // empty when the class is not registered
  std::string UnitName;    // empty for the top-level pages
};

// One line of the demo list, split.
struct TDemoLine {
  int Depth = 0;
  std::string Caption;    // the whole text when the line has no ";"
  bool HasRecord = false; // the line holds ";"
  std::string ClassName;
  std::string UnitName;
};

// Splits the demo list: one entry per non-empty line, depth = leading blanks. Raises Exception
// "Invalid level of line <n> of the demo list" for a line more than one level deeper than the
// line before it (or a first line that is not at depth 0).
std::vector<TDemoLine> ParseDemoList(const std::vector<std::string>& Lines);

// The demo list of the main window, in order.
const std::vector<std::string>& DemoListLines();

// The helper units whose source the "Source code" tab shows after a demo's own when the demo
// includes them.
extern const std::vector<std::string> DemoWiringUnits;

// The text of the "Source code" tab for Unit: its source in Folder and the sources of the helpers
// it runs on, as the class comment says; line breaks are single LF. Raises the file-open error
// when a file cannot be read.
QString DemoSourceText(const std::string& Folder, const std::string& Unit);

// The banner sentence, the link address and the start-up notice.
extern const char* const QuorbelMotto;
extern const char* const MakerAddress;
extern const char* const StartupNotice;
// The settings key of the demo and its value naming the source folder.
extern const char* const DemoKey;
extern const char* const DemoPathValue;

class TfrmMain : public TForm {
  ZUNDRA_CLASS(TfrmMain, TForm)
public:
  explicit TfrmMain(TComponent* AOwner = nullptr, QWidget* Parent = nullptr);
  ~TfrmMain() override;

  // Controls, by their names.
  QWidget* Panel2;              // banner
  QLabel* Image1;               // logo
  QLabel* Label1;               // caption of the selected node
  QLabel* Label2;               // motto
  QLabel* Label3;               // link
  QSplitter* Splitter1;
  QTreeWidget* TreeView1;
  QTabWidget* PageControl1;
  QWidget* TabForm;             // "Example"
  QWidget* TabSource;           // "Source code"
  QPushButton* btnConfig;
  QWidget* Panel1;              // bottom bar
  QPushButton* btnPrevious;
  QPushButton* btnNext;
  QPushButton* btnClose;
  QPushButton* btnHelp;
  QStatusBar* StatusBar1;
  QPlainTextEdit* Memo1;        // the demo list, hidden

  // The folders tried for the demo sources after "DemoPath" ("." is the current directory).
  std::vector<std::string> SourceFolderCandidates;

  // Nodes in list order (absolute index) and the record of each (nullptr: none).
  int NodeCount() const { return static_cast<int>(FNodes.size()); }
  QTreeWidgetItem* Node(int Index) const;
  const TExampleInfo* NodeInfo(int Index) const;
  // The absolute index of the selected node, -1 when none.
  int SelectedIndex() const;
  void SelectNode(int Index);

  // The demo window shown, the source viewer and the unit it holds.
  TForm* DemoWindow() const { return FDemoWindow; }
  QTextEdit* SourceViewer() const { return FSourceViewer; }
  const std::string& ViewerUnit() const { return FViewerUnit; }
  // The demo folder as found now; "" when there is none.
  std::string DemoFolder() const;
  // The tooltip of the tree at Pos (viewport pixels): the whole caption of the node there when
  // the tree shows it cut short, else empty.
  QString TreeToolTip(const QPoint& Pos) const;

  // Event handlers.
  void FormCreate();
  void FormClose();
  void TreeView1Change();
  void btnPreviousClick();
  void btnNextClick();
  void btnCloseClick();
  void PageControl1Change();
  void btnConfigClick();
  void Label3Click();
  void Label3MouseMove();
  void UnderlineOff();  // Panel2, Image1 and TreeView1 mouse moves

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildControls();
  QWidget* BuildBanner();
  QWidget* BuildBottomBar();
  void LoadTree();
  void ShowDemo(const TExampleInfo& Info);
  void ShowSource();
  void FreeSourceViewer();
  void SetLinkUnderline(bool On);

  std::vector<QTreeWidgetItem*> FNodes;
  std::vector<std::unique_ptr<TExampleInfo>> FInfos;
  QPointer<TForm> FDemoWindow;
  QTextEdit* FSourceViewer = nullptr;
  std::string FViewerUnit;
  bool FShown = false;
};
