#pragma once
// The editor window of an axis scale tool, opened by class name ("TAxisScaleToolEditor",
// registered at start-up) with the tool as its edited object. Every control writes the tool at
// once; showing the window fills the controls from the tool.
//
// Choices:
// - The "&Axis:" box lists the chart's four axes: "Left", "Bottom", "Right", "Top" (the chart has
//   no custom axes).
// - The margins are edits with up-downs that take integers 0..1000 only, so no text that is not an
//   integer ever reaches the tool.

#include "charting/WavorasTeeAxisTool.h"
#include "platform/gui/Forms.h"
#include "platform/vcl/UnitRegistration.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

class TAxisScaleToolEditor : public TForm {
  ZUNDRA_CLASS(TAxisScaleToolEditor, TForm)
public:
  explicit TAxisScaleToolEditor(TComponent* AOwner, QWidget* Parent = nullptr);

  // The edited tool, nullptr when it is not an axis scale tool.
  TAxisScaleTool* Tool() const;

  QComboBox* AxisBox;                // "&Axis:"
  QComboBox* ScaleModeBox;           // "Scale mode:"
  QSpinBox* UpperMarginEdit;         // "Upper margin:" [%]
  QSpinBox* LowerMarginEdit;         // "Lower margin:" [%]
  QCheckBox* AutomaticMinimumBox;    // "Automatic minimum"
  QCheckBox* AutomaticMaximumBox;    // "Automatic maximum"
  QCheckBox* DataIsSpectrumBox;      // "Data is frequency spectrum"
  QPushButton* ResetButton;          // "Reset peak hold"

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // Fills the controls from the tool: the mode, margins and check boxes only while it has an axis.
  void Refresh();
  // Runs F on the tool and its axis, while the window is not filling its controls and an axis is set.
  void WithAxis(const std::function<void(TAxisScaleTool&, TChartAxis&)>& F);

  bool FRefreshing = false;
};

// Registers TAxisScaleToolEditor as windows by name at start-up (platform/vcl/UnitRegistration.h).
ZUNDRA_REGISTERING_UNIT(AxisScaleToolEdit)
