#pragma once
// The base of the demo windows: the description on top, the charts in the middle and a bottom tool
// bar with the "Spectrum" button (the analyzer's editor window) and the "Chart" button (the chart
// editor), followed by each demo's own controls. A demo builds its components and wiring in its
// constructor, then runs its creation step through RunCreation: a failure there (for example a
// missing "bz.sfs") is shown in a message box and the window opens all the same.
//
// Choices:
// - The demo signal is "bz.sfs" in the program's folder (DemoSignalFile).
// - The numeric edits of the tool bar carry the registry path of the numeric core's dialogs but do
//   not store their values. A value typed into one acts when editing is finished (Return, the focus
//   leaving, a spin step); a step or a value set by code acts at once. An empty text, a text that is
//   no number, a number that is not finite (1e400), a fraction in an integer edit (1.5; "1e2" is
//   the whole number 100), a value outside the edit's limits or a value the demo refuses is not
//   applied: the message line under the tool bar says why, and leaving the edit shows the value in
//   force again. The message line keeps its one line of room while it is empty, so nothing above it
//   moves. A new view clears it before the demo handles it: a change of a tool-bar list or check
//   box, and a change made in a chart editor's window.
// - The description takes the height its text needs, up to two fifths of the window, and less where
//   that lets the charts fit without scrolling (down to two lines, scrolling its text); a splitter
//   between it and the charts lets the user give either more room.
// - The analyzer's editor window opens modeless, without a parent control; every change made in it
//   recomputes the spectrum from the data the analyzer already holds (Update). Each demo names the
//   analyzer it edits (the dialog's Source) in its own source.
// - The window holds chrome only; each demo's components, their links and its charts' tools are
//   made in the demo's own source or in the helpers shown beside it (demo/DemoCharts.h).

#include "charting/WavorasTee.h"
#include "charting/WavorasTeeAxisTool.h"
#include "charting/WavorasTeeMarkTools.h"
#include "components/WavorasDialogs.h"
#include "components/ZundraEditorForm.h"
#include "demo/BasicForm3.h"
#include "platform/chart/ChartEditor.h"
#include "platform/chart/Series.h"

#include <QToolButton>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class TSignal;
class TSignalRead;
class TSpectrumAnalyzer;
class TZundraFloatEdit;

// The demo signal beside the program.
std::string DemoSignalFile();

// The limits and step of a numeric edit; equal limits mean none.
struct TEditRange {
  double Value = 0;
  double Step = 1;
  double Min = 0;
  double Max = 0;
  bool Integer = false;
};

// Stores a new template Name in Store (the template store of a signal component: a generator's
// formulas, a filter's bands) holding Records, and makes it current.
template <class TStore, class TRecord>
void AddStoredTemplate(TStore* Store, const std::string& Name, std::initializer_list<TRecord> Records) {
  Store->AddTemplate(Name);
  for (const TRecord& record : Records) Store->Template()->Add(record);
}

class TDemoForm : public TBasicForm3 {
  ZUNDRA_CLASS(TDemoForm, TBasicForm3)
public:
  explicit TDemoForm(TComponent* AOwner, QWidget* Parent = nullptr);

  QSplitter* DescriptionSplitter;  // the description above, the charts below
  QWidget* BottomPanel;
  QLabel* MessageLine;              // why a value was not applied; hidden while empty, its room kept
  QToolButton* SpectrumEditButton;  // "Spectrum"
  QToolButton* ChartEditButton;     // "Chart"
  TChartEditor* ChartEditor;
  TSpectrumAnalyzerDialog* SpectrumAnalyzerDialog;

  void SpectrumEditButtonClick();
  void ChartEditButtonClick();

  // Places Chart in the chart area (with its legend hidden: a demo shows it where several series
  // need telling apart); the first chart placed is the "Chart" button's.
  void AddChart(TAnalysisChart* Chart);

protected:
  // A chart editor named Name for Chart (nullptr: set later); a change made in its window clears
  // the message line.
  TChartEditor* AddChartEditor(const char* Name, TChart* Chart);
  // A signal chart titled Title in the chart area.
  TSignalChart* AddSignalChart(const char* Name, const std::string& Title);

  // Controls of the tool bar, after the buttons, in the order made.
  QToolButton* AddToolButton(const char* Name, const std::string& Caption, std::function<void()> Click);
  TZundraFloatEdit* AddFloatEdit(const char* Name, const std::string& Label, const TEditRange& Range,
                                 std::function<void()> Change);
  QComboBox* AddComboBox(const char* Name, const std::string& Label, const std::vector<std::string>& Items,
                         std::function<void()> Change);
  QCheckBox* AddCheckBox(const char* Name, const std::string& Caption, Qt::CheckState State);
  // A text label of the tool bar.
  QLabel* AddLabel(const std::string& Label);

  // The description: each paragraph a line; a heading's bullet lines indented and bulleted.
  void Describe(const std::vector<std::string>& Paragraphs);
  void DescribeWithBullets(const std::string& Heading, const std::vector<std::string>& Bullets,
                           const std::vector<std::string>& After);

  // Runs the creation step guarded: a failure is shown and the window stays usable.
  void RunCreation(const std::function<void()>& Step);

  // Shows Text in the message line (an empty text hides it).
  void ShowMessage(const std::string& Text);

  // The charts' column, inside a scroll area: each chart keeps a readable height.
  QVBoxLayout* ChartArea;

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  // Gives the description the height its text needs, up to two fifths of the window, until the
  // user moves the splitter.
  void FitDescription();
  QHBoxLayout* FToolBar;
  bool FDescriptionSized = false;  // the user moved the splitter
};
