#pragma once
// The part the two mark tool editor windows share: the "Configuration" page with the marked series,
// the mark series, the mark mode, a button that clears the marks and the cursor switches, and the
// "Display" page that each window fills with its formats. Every control writes the tool at once;
// showing the window fills the controls from the tool (the edited object).
//
// Choices:
// - The series boxes list the chart's series as the chart editor does (SeriesDisplayName), in the
//   chart's order; a tool off any chart shows empty lists.
// - "Display coordinates" has no effect.
// - Shown as a window of its own, the editor has a "Close" button and closes with Escape too.

#include "charting/WavorasTee.h"  // the charts the tools draw on
#include "charting/WavorasTeeMarkTools.h"
#include "platform/gui/Forms.h"

#include <functional>
#include <string>

#include <QStringList>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

class TMarkToolEditor : public TForm {
  ZUNDRA_CLASS(TMarkToolEditor, TForm)
public:
  // SeriesCaption: "Spectrum:" or "Signal:"; Modes: the mark modes in ordinal order.
  TMarkToolEditor(TComponent* AOwner, QWidget* Parent, const char* SeriesCaption, const QStringList& Modes);

  // The edited tool, nullptr when the edited object is none.
  TCursorMarkTool* Tool() const;

  QTabWidget* Pages;
  QComboBox* SeriesBox;              // "Spectrum:" / "Signal:"
  QComboBox* MarkSeriesBox;          // "Mark series:"
  QComboBox* MarkModeBox;            // "Mark mode:"
  QPushButton* ClearButton;          // "Clear peaks"
  QCheckBox* DisplayCoordinatesBox;  // "Display coordinates"
  QCheckBox* CursorActiveBox;        // "Cursor active"
  QCheckBox* DoubleClickClearBox;    // "Clear peaks on double click"
  QGroupBox* FormatGroup;            // "Format" on the "Display" page

protected:
  void showEvent(QShowEvent* Event) override;
  // Fills the controls from the tool; derived windows add their own after calling it.
  virtual void Refresh();
  // The rows of the "Configuration" and "Display" pages.
  QVBoxLayout* ConfigurationLayout;
  QVBoxLayout* DisplayLayout;
  QFormLayout* FormatLayout;
  // Runs F on the tool while the window is not filling its controls.
  void Write(const std::function<void(TCursorMarkTool&)>& F);
  // The mark mode the tool has, as an ordinal; sets it from one.
  virtual int ToolMode() const = 0;
  virtual void SetToolMode(int Mode) = 0;

  bool FRefreshing = false;

private:
  void FillSeriesBox(QComboBox* Box, const TChartSeries* Current);
};
