#pragma once
// The chart editor: a window over one chart's series list and main settings, opened modally by the
// TChartEditor component.
//
// What it edits, each change applied to the chart at once:
// - the series list in drawing order: move the selected series up, down or to the first place (a
//   chart bound to analysis components draws item i into series i, so the first place is the one
//   the first item refills); a series' check box is its Active flag; its title and its colour;
// - the chart's title;
// - the left and bottom axes: automatic scaling, or the minimum and maximum typed in (applied with
//   Return, when an edit loses the focus, and when the window closes). A range set here is the
//   user's: tools that scale axes leave it. The edits show the range in force.
// There is no Cancel: as the chart's own editor it edits the chart in place. A limit the window
// cannot use is refused in its message line (beside Close), which names the edit ("Left axis
// Maximum: 1e400 is not a finite number."); the next change that succeeds clears the line.

#include "platform/chart/Chart.h"
#include "platform/gui/Forms.h"

class QCheckBox;
class QLineEdit;
class TMessageLine;
class QListWidget;
class QPushButton;

class TChartEditorForm : public TForm {
  ZUNDRA_CLASS(TChartEditorForm, TForm)
public:
  TChartEditorForm(TComponent* AOwner, TChart* Chart, QWidget* Parent = nullptr);

  TChart* Chart() const { return FChart; }

  // The series page.
  QListWidget* SeriesList;
  QPushButton* FirstButton;
  QPushButton* UpButton;
  QPushButton* DownButton;
  QLineEdit* SeriesTitleEdit;
  QPushButton* ColorButton;
  // The chart page.
  QLineEdit* ChartTitleEdit;
  // Axis controls: index 0 the left axis, 1 the bottom axis.
  QCheckBox* AutomaticBox[2];
  QLineEdit* MinimumEdit[2];
  QLineEdit* MaximumEdit[2];
  QPushButton* CloseButton;
  TMessageLine* MessageLine;

  // Runs after each change the window made to the chart.
  TNotifyEvent OnChartChanged;

  // Moves series From to place To of the chart's list (the others keep their order) and selects it.
  void MoveSeries(int From, int To);
  // The series list shown again from the chart, keeping the selection where it can.
  void ReadSeries();

protected:
  // Applies limits typed but not yet applied.
  void closeEvent(QCloseEvent* Event) override;

private:
  QWidget* BuildSeriesPage();
  QWidget* BuildChartPage();
  TChartSeries* SelectedSeries() const;
  void SeriesSelected();
  void ReadAxis(int Index);
  void WriteAxis(int Index);
  void ApplyEditedAxes();
  // Why the limit typed in Edit of axis Index cannot be used, or nothing.
  std::string LimitRefusal(int Index, const QLineEdit& Edit, const char* Name) const;
  // A change made: the message line is cleared and OnChartChanged runs.
  void Changed();
  TChartAxis& EditedAxis(int Index);

  TChart* FChart;
  bool FReading = false;
};

// The editor window's caption for Chart: "Chart: <chart title>", or "Chart" for a chart without one.
std::string ChartEditorCaption(TChart& Chart);

// The chart editor component: Execute opens the editor window of Chart modally.
class TChartEditor : public TComponent {
  ZUNDRA_CLASS(TChartEditor, TComponent)
public:
  explicit TChartEditor(TComponent* AOwner);

  TChart* Chart() const { return FChart; }
  void SetChart(TChart* Value);
  // The window's caption; ChartEditorCaption when empty.
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  // Opens the editor window modally (through the ShowModal seam). Raises "Chart = nil" without a
  // chart.
  void Execute();

  // Runs after each change the editor window makes to the chart.
  TNotifyEvent OnChange;

  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TChart* FChart = nullptr;
  std::string FTitle;
};
